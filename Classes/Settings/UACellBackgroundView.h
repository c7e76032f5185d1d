// The background of a grouped settings row: the rows of a group are drawn
// as one card, the first row with the card's top corners, the last with its
// bottom ones, a lone row with all four. The selected form is a deeper,
// translucent paper without an outline.
#pragma once

#include "Platform/Views/View.h"

#include <cstdint>

class UACellBackgroundView : public pf::CView {
public:
    // Where a row sits in its group; kPositionNone (and any value outside
    // 0..3) draws nothing.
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
    // Asks for a redraw only when the position changes.
    void setPosition(int32_t position);
    bool isSelectBackgroundView() const { return m_selected; }
    // Stored without a redraw: the owner sets it before the first draw.
    void setIsSelectBackgroundView(bool selected) { m_selected = selected; }
    bool IsOpaque() const { return false; }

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
