/*
 * Holds a text and its style, measures them and draws them. The setters edit one shared style and
 * ask for a redraw. Draw and IsTextCut both go through DrawnStyle, which may shrink the font to
 * the current width, while SizeThatFits and SizeToFit measure with the unshrunk style.
 */
#include "Platform/Views/Controls/Label.h"

namespace pf {

CLabel::CLabel(const CRect& frame) : CView(frame)
{
    m_style.font = CFont::SystemFont(17);
    m_style.lineBreak = ELineBreakMode::kTruncateTail;
    m_style.numberOfLines = 1;
    m_style.centerVertically = true;
    SetBackgroundColor(WhiteColor());
    SetUserInteractionEnabled(false);
}

void CLabel::SetText(std::u16string text)
{
    m_text = std::move(text);
    SetNeedsDisplay();
}

void CLabel::SetStyle(const CTextStyle& style)
{
    // Replaces the whole style, including fonts, runs and shadow set earlier, so call it before
    // the single setters.
    m_style = style;
    SetNeedsDisplay();
}

void CLabel::SetFont(const CFont& font)
{
    m_style.font = font;
    SetNeedsDisplay();
}

void CLabel::SetTextColor(const CColor& color)
{
    m_style.color = color;
    SetNeedsDisplay();
}

void CLabel::SetTextAlignment(ETextAlignment alignment)
{
    m_style.alignment = alignment;
    SetNeedsDisplay();
}

void CLabel::SetNumberOfLines(int lines)
{
    // Negative counts are stored as 0.
    m_style.numberOfLines = lines < 0 ? 0 : lines;
    SetNeedsDisplay();
}

void CLabel::SetShadow(const CColor& color, const CSize& offset)
{
    m_style.shadowColor = color;
    m_style.shadowOffset = offset;
    SetNeedsDisplay();
}

void CLabel::SetTextRuns(std::vector<CTextRun> runs)
{
    // The runs belong to the style, not the text: SetText leaves them in place.
    m_style.runs = std::move(runs);
    SetNeedsDisplay();
}

void CLabel::SetCenterVertically(bool center)
{
    m_style.centerVertically = center;
    SetNeedsDisplay();
}

CSize CLabel::SizeThatFits(const CSize& size) const
{
    // Empty text has no height either, so SizeToFit collapses such a label to nothing.
    if (m_text.empty()) {
        return CSize{};
    }
    return MeasureText(m_text, m_style, size).size;
}

void CLabel::SizeToFit()
{
    const CRect f = Frame();
    const CSize s = SizeThatFits(CSize{});
    // The origin stays fixed here, not the centre as in CImageView.
    SetFrame(CRect{f.origin, s});
}

void CLabel::SetMinimumFontSize(double size)
{
    m_minimumFontSize = size;
    SetNeedsDisplay();
}

// Worked out afresh from m_style on each call, so a label that is widened regains its full font
// size.
CTextStyle CLabel::DrawnStyle() const { return ShrunkToFit(m_text, m_style, Bounds().size.width, m_minimumFontSize); }

bool CLabel::IsTextCut() const { return !m_text.empty() && MeasureText(m_text, DrawnStyle(), Bounds().size).truncated; }

void CLabel::Draw(CGraphicsContext& context, const CRect&)
{
    if (!m_text.empty()) {
        DrawText(context, m_text, Bounds(), DrawnStyle());
    }
}

} // namespace pf
