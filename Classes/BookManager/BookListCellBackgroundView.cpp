/*
 * Paints the row's bounds with a straight top-to-bottom gradient, always over the full height
 * whatever part is being redrawn.
 */
#include "Classes/BookManager/BookListCellBackgroundView.h"

void BookListCellBackgroundView::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    const pf::CRect b = Bounds();
    context.DrawLinearGradient(
        {{0, pf::MakeColor(kTopGrey, kTopGrey, kTopGrey)}, {1, pf::MakeColor(kBottomGrey, kBottomGrey, kBottomGrey)}},
        pf::MakePoint(b.origin.x, b.origin.y), pf::MakePoint(b.origin.x, b.origin.y + b.size.height), 0);
}
