// Alerts: a title, a message, buttons (the cancel button first, at index 0)
// and optional text inputs. Headless, a shown alert waits in the list of
// visible alerts until a button is chosen (a tap or the driver) or it is
// dismissed in code.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pf {

class CAlertView;

enum class EAlertViewStyle { kDefault, kSecureTextInput, kPlainTextInput, kLoginAndPasswordInput };

// Every method has a default that does nothing.
class IAlertViewDelegate {
public:
    virtual ~IAlertViewDelegate() = default;
    virtual void ClickedButtonAtIndex(CAlertView&, int /*index*/) {}
    virtual void WillDismissWithButtonIndex(CAlertView&, int /*index*/) {}
    virtual void DidDismissWithButtonIndex(CAlertView&, int /*index*/) {}
};

class CAlertView : public std::enable_shared_from_this<CAlertView> {
public:
    // The cancel title (empty for none) becomes button 0; the others follow.
    static std::shared_ptr<CAlertView> Create(std::u16string title, std::u16string message,
                                              std::weak_ptr<IAlertViewDelegate> delegate, std::u16string cancelTitle,
                                              std::vector<std::u16string> otherTitles);

    const std::u16string& Title() const { return m_title; }
    const std::u16string& Message() const { return m_message; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    EAlertViewStyle Style() const { return m_style; }
    // Sets the number of text inputs: one, one secure, or login and password.
    void SetStyle(EAlertViewStyle style);
    // Indices past the inputs of the style read and change nothing.
    std::u16string TextAt(int index) const;
    void SetTextAt(int index, std::u16string text);

    int NumberOfButtons() const { return int(m_buttons.size()); }
    // -1 without a cancel button.
    int CancelButtonIndex() const { return m_cancel; }
    std::u16string ButtonTitleAt(int index) const;
    int AddButton(std::u16string title);

    bool IsVisible() const { return m_visible; }
    void Show();
    // A button chosen: clicked, will dismiss, did dismiss. An index out of
    // range, or an alert not shown, does nothing.
    void ChooseButton(int index);
    // Dismissed in code: will and did dismiss, without a click.
    void Dismiss(int index);

    // The alerts shown and not yet dismissed, oldest first.
    static std::vector<std::shared_ptr<CAlertView>> VisibleAlerts();

private:
    CAlertView() = default;

    std::u16string m_title, m_message;
    std::weak_ptr<IAlertViewDelegate> m_delegate;
    std::vector<std::u16string> m_buttons;
    std::vector<std::u16string> m_texts;
    int m_cancel = -1;
    int m_tag = 0;
    EAlertViewStyle m_style = EAlertViewStyle::kDefault;
    bool m_visible = false;
};

} // namespace pf
