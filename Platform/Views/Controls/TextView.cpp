#include "Platform/Views/Controls/TextView.h"

namespace pf {

namespace {
// Room between the bounds and the text, as the platform's text views keep.
constexpr double kTextViewInset = 8;
} // namespace

CTextView::CTextView(const CRect& frame) : CTextField(frame) {}

void CTextView::Return() { InsertText(u"\n"); }

void CTextView::Draw(CGraphicsContext& context, const CRect&)
{
    CTextStyle style = Style();
    style.lineBreak = ELineBreakMode::kWordWrap;
    style.numberOfLines = 0;
    style.centerVertically = false;
    const CRect textRect = Inset(Bounds(), kTextViewInset, kTextViewInset);
    if (IsNull(textRect)) {
        return;
    }
    if (Text().empty()) {
        style.color = MakeColor255(199, 199, 205);
        DrawText(context, Placeholder(), textRect, style);
    } else {
        DrawText(context, Text(), textRect, style);
    }
}

} // namespace pf
