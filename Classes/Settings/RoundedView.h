// A filled rectangle with rounded corners and a border, used as a cell
// background, a panel frame and behind alert-like panels. Corners and sides
// can be picked: a square corner draws its two lines, and a side left out of
// drawnBordersSides is neither stroked nor given room inside the bounds.
#pragma once

#include "Platform/Views/View.h"

#include <optional>

class RoundedView : public pf::CView {
public:
    // The corners, clockwise from the top right.
    enum : unsigned { kCornerTopRight = 1, kCornerBottomRight = 2, kCornerBottomLeft = 4, kCornerTopLeft = 8 };
    enum : unsigned { kSideRight = 1, kSideLeft = 2, kSideTop = 4, kSideBottom = 8 };
    static constexpr unsigned kAllCorners = 15;
    static constexpr unsigned kAllSides = 15;
    static constexpr double kDefaultCornerRadius = 15;
    static constexpr double kDefaultBorderWidth = 1;

    RoundedView(const pf::CRect& frame, const pf::CColor& fillColor, const pf::CColor& borderColor);
    // The form an interface file makes: no colours until they are set, and
    // a missing colour paints nothing.
    explicit RoundedView(const pf::CRect& frame = pf::CRect{});

    const std::optional<pf::CColor>& fillColor() const { return m_fillColor; }
    void setFillColor(const pf::CColor& color) { m_fillColor = color; }
    const std::optional<pf::CColor>& borderColor() const { return m_borderColor; }
    void setBorderColor(const pf::CColor& color) { m_borderColor = color; }

    // Each setter asks for a redraw.
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    unsigned roundedCorners() const { return m_roundedCorners; }
    void setRoundedCorners(unsigned corners);
    unsigned drawnBordersSides() const { return m_drawnBordersSides; }
    void setDrawnBordersSides(unsigned sides);

    // Adds the outline of the rectangle to the context's path, starting at
    // the middle of the left side and going clockwise. With respect set, a
    // square corner's line on a side that is not drawn is left out: what was
    // built so far is stroked and the pen jumps to the line's end.
    void addPathToContext(pf::CGraphicsContext& context, const pf::CRect& rect, bool respectDrawnBorder) const;

    // The shape drawRect fills and strokes inside the rectangle: inset by
    // half the border width on each drawn side.
    pf::CRect ShapeRect(const pf::CRect& rect) const;
    // Fills and strokes the shape into the rectangle: what the view draws,
    // for an owner that paints it as its own background.
    void drawRect(pf::CGraphicsContext& context, const pf::CRect& rect) const;

    const char* ClassName() const override { return "RoundedView"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override { drawRect(context, rect); }

private:
    void CommonSetUp();

    std::optional<pf::CColor> m_fillColor;
    std::optional<pf::CColor> m_borderColor;
    double m_borderWidth = kDefaultBorderWidth;
    double m_cornerRadius = kDefaultCornerRadius;
    unsigned m_roundedCorners = kAllCorners;
    unsigned m_drawnBordersSides = kAllSides;
};
