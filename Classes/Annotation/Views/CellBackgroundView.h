// The card behind a row of the annotation list: the rows of one page are
// drawn as one rounded card, the first row with the card's top corners, the
// last with its bottom ones, a lone row with all four.
#pragma once

#include "Platform/Views/View.h"

#include <memory>

class CMKCellBackgroundView : public pf::CView {
public:
    // Where a row sits in its card.
    enum : int32_t { kPositionSingle = 0, kPositionTop = 1, kPositionBottom = 2, kPositionMiddle = 3 };
    static constexpr double kCornerRadius = 10;

    explicit CMKCellBackgroundView(const pf::CRect& frame = pf::CRect{});

    int32_t position() const { return m_position; }
    // Any other value draws nothing; a change redraws.
    void setPosition(int32_t position);
    // The card of a selected row, in the selected fill.
    bool isSelectedBackgroundView = false;

    // The card's outline in the view's bounds; empty for no card.
    static void AddCardPath(pf::CGraphicsContext& context, const pf::CRect& bounds, int32_t position);

    const char* ClassName() const override { return "CMKCellBackgroundView"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;

private:
    int32_t m_position = kPositionSingle;
};
