/*
 * Holds the texts and buttons of an alert and leaves showing, choosing and dismissing to the same
 * prompt helpers that action sheets use. The style decides how many input texts exist, so it must
 * be set before any text is stored.
 */
#include "Platform/Views/Alert.h"

#include "Platform/Views/ButtonPrompt.h"

namespace pf {

std::shared_ptr<CAlertView> CAlertView::Create(std::u16string title, std::u16string message,
                                               std::weak_ptr<IAlertViewDelegate> delegate, std::u16string cancelTitle,
                                               std::vector<std::u16string> otherTitles)
{
    std::shared_ptr<CAlertView> alert(new CAlertView());
    alert->m_title = std::move(title);
    alert->m_message = std::move(message);
    alert->m_delegate = std::move(delegate);
    // With an empty cancel title m_cancel stays -1 and the first other title takes index 0.
    if (!cancelTitle.empty()) {
        alert->m_cancel = 0;
        alert->m_buttons.push_back(std::move(cancelTitle));
    }
    for (auto& t : otherTitles) {
        alert->m_buttons.push_back(std::move(t));
    }
    return alert;
}

void CAlertView::SetStyle(EAlertViewStyle style)
{
    m_style = style;
    // Resizing keeps the texts that still fit. Going from login and password to plain keeps text 0
    // and drops text 1; going back gives an empty text 1. The default style drops them all.
    switch (style) {
    case EAlertViewStyle::kDefault:
        m_texts.clear();
        break;
    case EAlertViewStyle::kSecureTextInput:
    case EAlertViewStyle::kPlainTextInput:
        m_texts.resize(1);
        break;
    case EAlertViewStyle::kLoginAndPasswordInput:
        m_texts.resize(2);
        break;
    }
}

std::u16string CAlertView::TextAt(int index) const
{
    return index >= 0 && index < int(m_texts.size()) ? m_texts[size_t(index)] : std::u16string();
}

void CAlertView::SetTextAt(int index, std::u16string text)
{
    if (index >= 0 && index < int(m_texts.size())) {
        m_texts[size_t(index)] = std::move(text);
    }
}

std::u16string CAlertView::ButtonTitleAt(int index) const
{
    return index >= 0 && index < NumberOfButtons() ? m_buttons[size_t(index)] : std::u16string();
}

int CAlertView::AddButton(std::u16string title)
{
    m_buttons.push_back(std::move(title));
    // The new button goes last: after "Cancel" and "OK" it gets index 2. It does not become the
    // cancel button, even when the alert has none.
    return NumberOfButtons() - 1;
}

void CAlertView::Show() { ShowPrompt(*this, m_visible); }

// The count is read at the time of the choice, so buttons added after Create can be chosen.
void CAlertView::ChooseButton(int index) { ChoosePromptButton(*this, m_visible, NumberOfButtons(), m_delegate, index); }

void CAlertView::Dismiss(int index) { DismissPrompt(*this, m_visible, m_delegate, index); }

std::vector<std::shared_ptr<CAlertView>> CAlertView::VisibleAlerts() { return ShownPrompts<CAlertView>(); }

} // namespace pf
