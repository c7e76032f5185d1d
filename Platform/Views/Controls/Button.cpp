/*
 * Stores a button's looks per state and paints the one that applies. DisplayState reduces the
 * control's state bits to a single state, and Lookup finds the value for it or falls back to the
 * normal one. Draw then lays down background, image and title in that order, each over the last.
 * Touches and actions are the base control's work.
 */
#include "Platform/Views/Controls/Button.h"

#include "Platform/Views/Controls/ImageView.h"

namespace pf {

CButton::CButton(const CRect& frame) : CControl(frame)
{
    m_style.font = CFont::BoldSystemFont(15);
    m_style.alignment = ETextAlignment::kCenter;
    m_style.lineBreak = ELineBreakMode::kTruncateMiddle;
    m_style.numberOfLines = 1;
    m_style.centerVertically = true;
    m_titleColors[kControlStateNormal] = WhiteColor();
}

unsigned CButton::DisplayState() const
{
    // Bits can be set together: selected and highlighted make 5, which is shown as highlighted, 1.
    // A value stored under a combined key such as 5 is therefore never drawn.
    const unsigned s = State();
    if (s & kControlStateDisabled) {
        return kControlStateDisabled;
    }
    if (s & kControlStateHighlighted) {
        return kControlStateHighlighted;
    }
    return s & kControlStateSelected;
}

template <class T>
T CButton::Lookup(const std::map<unsigned, T>& values, unsigned state, T fallback)
{
    // An entry counts even when its value is empty: an empty title set for a state hides the
    // normal title there instead of falling back to it.
    auto it = values.find(state);
    if (it == values.end()) {
        it = values.find(kControlStateNormal);
    }
    return it == values.end() ? fallback : it->second;
}

void CButton::SetTitle(const std::u16string& title, unsigned state)
{
    m_titles[state] = title;
    SetNeedsDisplay();
}

void CButton::SetTitleColor(const CColor& color, unsigned state)
{
    m_titleColors[state] = color;
    SetNeedsDisplay();
}

void CButton::SetImage(const CImage& image, unsigned state)
{
    m_images[state] = image;
    SetNeedsDisplay();
}

void CButton::SetBackgroundImage(const CImage& image, unsigned state)
{
    m_backgrounds[state] = image;
    SetNeedsDisplay();
}

std::u16string CButton::Title(unsigned state) const { return Lookup(m_titles, state, std::u16string()); }
CColor CButton::TitleColor(unsigned state) const { return Lookup(m_titleColors, state, WhiteColor()); }
CImage CButton::Image(unsigned state) const { return Lookup(m_images, state, CImage()); }
CImage CButton::BackgroundImage(unsigned state) const { return Lookup(m_backgrounds, state, CImage()); }

void CButton::SetFont(const CFont& font)
{
    m_style.font = font;
    SetNeedsDisplay();
}

void CButton::SetMinimumFontSize(double size)
{
    m_minimumFontSize = size;
    SetNeedsDisplay();
}

bool CButton::IsTitleCut() const
{
    const std::u16string title = CurrentTitle();
    const CRect bounds = Bounds();
    // Shrinks the title with the same inputs as Draw, so the answer matches what is painted;
    // change both together.
    return !title.empty() &&
           MeasureText(title, ShrunkToFit(title, m_style, bounds.size.width, m_minimumFontSize), bounds.size).truncated;
}

void CButton::Draw(CGraphicsContext& context, const CRect&)
{
    const CRect bounds = Bounds();
    const CImage background = CurrentBackgroundImage();
    // A background set for the normal state alone also serves the highlighted one, and then the
    // darkening below is not applied.
    if (background.IsValid()) {
        context.DrawImageUpright(bounds, background);
    } else if (IsHighlighted()) {
        // The flat look: a darkening while pressed.
        context.SetFillColor(MakeColor(0, 0, 0, 0.25));
        context.FillRect(bounds);
    }
    const CImage image = CurrentImage();
    if (image.IsValid()) {
        // Centred at its own size, never scaled: an image 100 wide in a button 60 wide starts at x
        // = -20.
        context.DrawImageUpright(ContentRect(EContentMode::kCenter, image.Size(), bounds), image);
    }
    const std::u16string title = CurrentTitle();
    if (!title.empty()) {
        // Shrinking works on a copy, so m_style keeps the full font size and a button made wider
        // later gets it back.
        CTextStyle style = ShrunkToFit(title, m_style, bounds.size.width, m_minimumFontSize);
        style.color = CurrentTitleColor();
        DrawText(context, title, bounds, style);
    }
}

} // namespace pf
