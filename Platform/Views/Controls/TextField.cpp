/*
 * Holds one line of text, edits it at its end and draws it with an optional border and clear
 * button. Editing state is the first responder state: BecomeFirstResponder and
 * ResignFirstResponder ask the delegate, switch the state, then notify the delegate and send the
 * event. Typed and deleted characters both pass through Replace, which needs the field to be first
 * responder. Clear and SetText change the text by their own routes. Methods that call out to the
 * delegate hold a reference to the field, since such a call may release it.
 */
#include "Platform/Views/Controls/TextField.h"

#include <algorithm>

namespace pf {

namespace {
constexpr double kTextInset = 6;
// The clear button: a round grey mark with a white cross, at the right end.
constexpr double kClearButtonSide = 19;
} // namespace

CTextField::CTextField(const CRect& frame) : CControl(frame)
{
    m_style.font = CFont::SystemFont(CFont::kSystemFontSize);
    m_style.lineBreak = ELineBreakMode::kTruncateTail;
    m_style.numberOfLines = 1;
    m_style.centerVertically = true;
}

void CTextField::SetText(std::u16string text)
{
    m_text = std::move(text);
    SetNeedsDisplay();
}

void CTextField::SetPlaceholder(std::u16string placeholder)
{
    m_placeholder = std::move(placeholder);
    SetNeedsDisplay();
}

void CTextField::SetSecureTextEntry(bool secure)
{
    m_secure = secure;
    SetNeedsDisplay();
}

void CTextField::SetBorderStyle(ETextBorderStyle style)
{
    m_border = style;
    SetNeedsDisplay();
}

void CTextField::SetClearButtonMode(ETextFieldViewMode mode)
{
    m_clearButtonMode = mode;
    SetNeedsDisplay();
}

bool CTextField::ShowsClearButton() const
{
    // This comes before the mode, so even kAlways shows nothing over an empty field.
    if (m_text.empty()) {
        return false;
    }
    switch (m_clearButtonMode) {
    case ETextFieldViewMode::kNever:
        return false;
    case ETextFieldViewMode::kWhileEditing:
        return IsEditing();
    case ETextFieldViewMode::kUnlessEditing:
        return !IsEditing();
    case ETextFieldViewMode::kAlways:
        return true;
    }
    return false;
}

CRect CTextField::ClearButtonRect() const
{
    const CRect b = Bounds();
    // A field lower than 19 shrinks the button to its height. In a 100 by 30 field the button is
    // 19 square at x 75, y 5.5.
    const double side = std::min<double>(kClearButtonSide, b.size.height);
    return MakeRect(b.size.width - kTextInset - side, (b.size.height - side) / 2, side, side);
}

void CTextField::SetFont(const CFont& font)
{
    m_style.font = font;
    SetNeedsDisplay();
}

void CTextField::SetTextColor(const CColor& color)
{
    m_style.color = color;
    SetNeedsDisplay();
}

void CTextField::SetTextAlignment(ETextAlignment alignment)
{
    m_style.alignment = alignment;
    SetNeedsDisplay();
}

std::u16string CTextField::DisplayText() const
{
    if (!m_secure) {
        return m_text;
    }
    // Counts characters rather than UTF-16 units: a letter followed by one surrogate pair is three
    // units but gives two bullets.
    size_t characters = 0;
    for (char16_t c : m_text) {
        // The second half of a surrogate pair is no character of its own.
        if (c < 0xDC00 || c > 0xDFFF) {
            ++characters;
        }
    }
    return std::u16string(characters, u'\u2022');
}

bool CTextField::BecomeFirstResponder()
{
    // A field already editing reports success without asking or notifying the delegate again.
    if (IsFirstResponder()) {
        return true;
    }
    if (!CanBecomeFirstResponder()) {
        return false;
    }
    // Keeps the field alive through the delegate calls and the event, whose handlers may drop the
    // last outside reference.
    const auto self = weak_from_this().lock();
    if (auto d = Delegate(); d && !d->ShouldBeginEditing(*this)) {
        return false;
    }
    // The base class can still refuse after the delegate agreed; neither the begin notice nor the
    // event is sent then.
    if (!CView::BecomeFirstResponder()) {
        return false;
    }
    SetNeedsDisplay();
    if (auto d = Delegate()) {
        d->DidBeginEditing(*this);
    }
    SendActionsForControlEvents(kControlEventEditingDidBegin);
    return true;
}

bool CTextField::ResignFirstResponder()
{
    if (!IsFirstResponder()) {
        return false;
    }
    const auto self = weak_from_this().lock();
    // A refusal leaves the field editing, with nothing changed and nothing sent.
    if (auto d = Delegate(); d && !d->ShouldEndEditing(*this)) {
        return false;
    }
    CView::ResignFirstResponder();
    SetNeedsDisplay();
    if (auto d = Delegate()) {
        d->DidEndEditing(*this);
    }
    SendActionsForControlEvents(kControlEventEditingDidEnd);
    return true;
}

bool CTextField::CanPerformAction(const std::string& action) const
{
    // These are offered even when the field is empty or secure; copy and cut need visible text.
    if (action == "paste" || action == "select" || action == "selectAll") {
        return true;
    }
    // Secure text is never copied or cut out of the field.
    return !m_secure && !m_text.empty() && (action == "copy" || action == "cut");
}

// Start and length count UTF-16 units. The delegate is asked before the text changes, and
// editing-changed follows the change.
void CTextField::Replace(size_t start, size_t length, const std::u16string& text)
{
    if (!IsFirstResponder()) {
        return;
    }
    const auto self = weak_from_this().lock();
    if (auto d = Delegate(); d && !d->ShouldChangeCharacters(*this, start, length, text)) {
        return;
    }
    // The delegate may have changed the text meanwhile.
    start = std::min(start, m_text.size());
    // Start has to be clamped first, or the subtraction could wrap below zero. If the delegate cut
    // the text to 3 units, a request for start 5, length 1 becomes start 3, length 0.
    length = std::min(length, m_text.size() - start);
    m_text.replace(start, length, text);
    SetNeedsDisplay();
    SendActionsForControlEvents(kControlEventEditingChanged);
}

void CTextField::InsertText(const std::u16string& text)
{
    // Empty input stops here, so the delegate is not asked about a change that does nothing.
    if (!text.empty()) {
        Replace(m_text.size(), 0, text);
    }
}

void CTextField::DeleteBackward()
{
    if (m_text.empty()) {
        return;
    }
    size_t length = 1;
    const char16_t last = m_text.back();
    // A trail unit right after a lead unit is removed together with it, so no half pair is left
    // behind. For a letter and one pair, size 3, this calls Replace(1, 2); an unpaired half goes
    // alone.
    if (last >= 0xDC00 && last <= 0xDFFF && m_text.size() >= 2) {
        const char16_t lead = m_text[m_text.size() - 2];
        if (lead >= 0xD800 && lead <= 0xDBFF) {
            length = 2;
        }
    }
    Replace(m_text.size() - length, length, std::u16string());
}

void CTextField::Return()
{
    if (!IsFirstResponder()) {
        return;
    }
    const auto self = weak_from_this().lock();
    if (auto d = Delegate(); d && !d->ShouldReturn(*this)) {
        return;
    }
    // Only the event is sent: the text stays, and the field does not resign by itself here.
    SendActionsForControlEvents(kControlEventEditingDidEndOnExit);
}

void CTextField::Clear()
{
    const auto self = weak_from_this().lock();
    // The delegate is asked even when the text is already empty.
    if (auto d = Delegate(); d && !d->ShouldClear(*this)) {
        return;
    }
    if (!m_text.empty()) {
        m_text.clear();
        SetNeedsDisplay();
        // Clearing a field that is not being edited changes the text without an event.
        if (IsFirstResponder()) {
            SendActionsForControlEvents(kControlEventEditingChanged);
        }
    }
}

// The negative inset widens the target by 6 on each side, so a 19 square button answers within 31
// by 31.
bool CTextField::OnClearButton(const CPoint& point) const { return Contains(Inset(ClearButtonRect(), -6, -6), point); }

void CTextField::TouchBegan(const CPoint& point)
{
    // The button the finger came down on counts, whatever shows by the time
    // it lifts (a touch watcher above may end the editing first).
    m_clearTouched = ShowsClearButton() && OnClearButton(point);
    CControl::TouchBegan(point);
}

void CTextField::TouchEnded(const CPoint& point)
{
    // Read before the base class handles the end of the touch, so the result reflects the tracking
    // state during it.
    const bool tapped = IsTracking() && TouchInside(point);
    // Both the press and the lift must land on the button; sliding onto it from the text only
    // starts editing.
    const bool onClear = tapped && m_clearTouched && OnClearButton(point);
    // Reset before any outside code runs, so one press cannot count for a later touch.
    m_clearTouched = false;
    const auto self = weak_from_this().lock();
    CControl::TouchEnded(point);
    if (tapped) {
        // Editing starts before Clear so that clearing can send editing-changed. If the delegate
        // refuses editing, Clear still runs but sends no event.
        BecomeFirstResponder();
    }
    if (onClear) {
        Clear();
    }
}

void CTextField::Draw(CGraphicsContext& context, const CRect&)
{
    const CRect b = Bounds();
    switch (m_border) {
    case ETextBorderStyle::kNone:
        break;
    case ETextBorderStyle::kLine:
        context.SetStrokeColor(BlackColor());
        context.SetLineWidth(1);
        // Half the line width is inset, which keeps the stroke within the bounds.
        context.StrokeRect(Inset(b, 0.5, 0.5));
        break;
    case ETextBorderStyle::kBezel:
        context.SetFillColor(WhiteColor());
        context.FillRect(b);
        context.SetStrokeColor(MakeColor255(128, 128, 128));
        context.SetLineWidth(1);
        context.StrokeRect(Inset(b, 0.5, 0.5));
        break;
    case ETextBorderStyle::kRoundedRect:
        context.SetFillColor(WhiteColor());
        context.BeginPath();
        context.AddRoundedRect(Inset(b, 0.5, 0.5), 5);
        context.FillPath();
        context.SetStrokeColor(MakeColor255(192, 192, 192));
        context.SetLineWidth(1);
        context.BeginPath();
        context.AddRoundedRect(Inset(b, 0.5, 0.5), 5);
        context.StrokePath();
        break;
    }
    CRect textRect = Inset(b, kTextInset, 0);
    if (ShowsClearButton()) {
        const CRect button = ClearButtonRect();
        // Text stops 4 short of the button. In a field 100 wide that leaves 75 - 4 - 6 = 65, and a
        // very narrow field gets zero instead of a negative width.
        textRect.size.width = std::max<double>(0, button.origin.x - 4 - textRect.origin.x);
        context.SetFillColor(MakeColor255(178, 178, 178));
        context.FillEllipseInRect(button);
        // Insetting 30 percent on each side leaves the cross 40 percent of the button: 7.6 across
        // for a 19 button.
        const double inset = button.size.width * 0.3;
        const CRect cross = Inset(button, inset, inset);
        context.SetStrokeColor(WhiteColor());
        context.SetLineWidth(1.5);
        context.BeginPath();
        context.MoveToPoint(cross.origin.x, cross.origin.y);
        context.AddLineToPoint(cross.origin.x + cross.size.width, cross.origin.y + cross.size.height);
        context.MoveToPoint(cross.origin.x + cross.size.width, cross.origin.y);
        context.AddLineToPoint(cross.origin.x, cross.origin.y + cross.size.height);
        context.StrokePath();
    }
    if (m_text.empty()) {
        // A copy takes the grey, so the colour set for real text stays in m_style. The placeholder
        // is drawn as it is, even in secure entry.
        CTextStyle placeholder = m_style;
        placeholder.color = MakeColor255(199, 199, 205);
        DrawText(context, m_placeholder, textRect, placeholder);
    } else {
        DrawText(context, DisplayText(), textRect, m_style);
    }
}

} // namespace pf
