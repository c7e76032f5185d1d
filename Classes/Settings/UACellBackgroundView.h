// The background of a grouped settings row: the rows of a group are drawn
// as one rounded card, the first row with the card's top corners, the last
// with its bottom ones, a lone row with all four. The highlighted form is
// the selected row's gradient.
#pragma once

#include "Platform/Views/View.h"

#include <cstdint>

class UACellBackgroundView : public pf::CView {
public:
    // Where a row sits in its group; kPositionNone draws nothing.
    enum : int32_t {
        kPositionNone = -1,
        kPositionSingle = 0,
        kPositionTop = 1,
        kPositionBottom = 2,
        kPositionMiddle = 3
    };
    static constexpr double kCornerRadius = 10;

    explicit UACellBackgroundView(const pf::CRect& frame = pf::CRect{});

    int32_t position() const { return m_position; }
    // Any value outside -1..3 draws nothing, as -1 does.
    void setPosition(int32_t position);
    bool isSelectBackgroundView() const { return m_selected; }
    void setIsSelectBackgroundView(bool selected);

    // The corner radii of a position: top left, top right, bottom right,
    // bottom left; false for a position that draws nothing.
    static bool CornerRadii(int32_t position, double radii[4]);
    // Paints the card into the rectangle: a cell that holds this view as its
    // background without adding it paints it so.
    void DrawCard(pf::CGraphicsContext& context, const pf::CRect& bounds) const;

    const char* ClassName() const override { return "UACellBackgroundView"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;

private:
    int32_t m_position = kPositionSingle;
    bool m_selected = false;
};
