/*
 * Wraps a text field and a cancel button and passes their events on to one delegate. The field's
 * editing and return callbacks come through CFieldDelegate, while text changes and cancel taps
 * come through targets added in Wire. The delegate is held weakly and locked anew for each event,
 * so events without one go unreported.
 */
#include "Platform/Views/Controls/SearchBar.h"

#include <algorithm>

namespace pf {

class CSearchBar::CFieldDelegate : public ITextFieldDelegate {
public:
    explicit CFieldDelegate(CSearchBar& bar) : m_bar(bar) {}
    bool ShouldBeginEditing(CTextField&) override
    {
        const auto d = m_bar.Delegate();
        // Without a delegate, editing is allowed.
        return !d || d->ShouldBeginEditing(m_bar);
    }
    void DidBeginEditing(CTextField&) override
    {
        if (const auto d = m_bar.Delegate()) {
            d->TextDidBeginEditing(m_bar);
        }
    }
    void DidEndEditing(CTextField&) override
    {
        if (const auto d = m_bar.Delegate()) {
            d->TextDidEndEditing(m_bar);
        }
    }
    bool ShouldReturn(CTextField&) override
    {
        if (const auto d = m_bar.Delegate()) {
            d->SearchButtonClicked(m_bar);
        }
        return true;
    }

private:
    CSearchBar& m_bar; // the bar owns this delegate
};

// Only builds the parts. They are added and connected in Wire, because weak_from_this is still
// empty while the constructor runs; a bar made without Create therefore has no subviews and
// reports nothing.
CSearchBar::CSearchBar(const CRect& frame)
    : CView(MakeRect(frame.origin.x, frame.origin.y, frame.size.width,
                     frame.size.height > 0 ? frame.size.height : kHeight))
{
    m_field = CTextField::Create();
    m_field->SetBorderStyle(ETextBorderStyle::kRoundedRect);
    m_cancel = CButton::Create();
    m_cancel->SetTitle(u"Cancel", kControlStateNormal);
    m_cancel->SetTitleColor(MakeColor255(0, 122, 255), kControlStateNormal);
    m_cancel->SetHidden(true);
}

std::shared_ptr<CSearchBar> CSearchBar::Create(const CRect& frame)
{
    auto bar = std::make_shared<CSearchBar>(frame);
    bar->Wire();
    return bar;
}

// Needs the bar's shared owner: the field and the button report back to it.
void CSearchBar::Wire()
{
    m_fieldDelegate = std::make_shared<CFieldDelegate>(*this);
    m_field->SetDelegate(m_fieldDelegate);
    AddSubview(m_field);
    AddSubview(m_cancel);
    const std::weak_ptr<CView> weak = weak_from_this();
    // The handlers capture a plain this, and the bar is handed over weakly, so the controls it
    // owns don't keep it alive in turn.
    m_field->AddTarget(weak, kControlEventEditingChanged, [this](CControl&) {
        if (const auto d = Delegate()) {
            d->TextDidChange(*this, m_field->Text());
        }
    });
    m_cancel->AddTarget(weak, kControlEventTouchUpInside, [this](CControl&) {
        if (const auto d = Delegate()) {
            d->CancelButtonClicked(*this);
        }
    });
    SetNeedsLayout();
}

void CSearchBar::SetText(const std::u16string& text)
{
    // Setting the same text reports nothing, which also lets a delegate set the text again from
    // TextDidChange without endless recursion once it stays the same.
    if (text == m_field->Text()) {
        return;
    }
    m_field->SetText(text);
    if (const auto d = Delegate()) {
        d->TextDidChange(*this, text);
    }
}

void CSearchBar::SetShowsCancelButton(bool shows, bool)
{
    m_showsCancel = shows;
    m_cancel->SetHidden(!shows);
    SetNeedsLayout();
    LayoutIfNeeded();
}

void CSearchBar::SetBackgroundHidden(bool hidden)
{
    m_backgroundHidden = hidden;
    SetNeedsDisplay();
}

void CSearchBar::SetTintColor(const CColor& color)
{
    m_tint = color;
    SetNeedsDisplay();
}

// In 320 by 44 with the cancel button shown, the field is 320 - 16 - 64 = 240 wide and 28 high at
// (8, 8), and the button fills the last 64 points. A bar 30 high shrinks the field to 26, and the
// max calls stop a tiny bar from giving negative sizes.
void CSearchBar::LayoutSubviews()
{
    const CRect b = Bounds();
    const double cancel = m_showsCancel ? kCancelWidth : 0;
    const double fieldHeight = std::min(28.0, double(b.size.height) - 4);
    m_field->SetFrame(MakeRect(8, (b.size.height - fieldHeight) / 2, std::max(0.0, b.size.width - 16 - cancel),
                               std::max(0.0, fieldHeight)));
    m_cancel->SetFrame(MakeRect(b.size.width - cancel, 0, cancel, b.size.height));
}

void CSearchBar::Draw(CGraphicsContext& context, const CRect&)
{
    if (!m_backgroundHidden) {
        context.SetFillColor(m_tint);
        context.FillRect(Bounds());
    }
}

} // namespace pf
