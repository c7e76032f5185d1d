// The passcode screen: one controller for one action on one guarded thing
// (setting a passcode, entering it, changing it, entering it to remove it or
// to confirm a deletion). It compares what is typed with the passcode it was
// given, as text, and reports the outcome to its delegate; it keeps nothing
// and writes nothing. In simple mode a passcode is four digits and each
// entry ends with its fourth digit; otherwise the return key ends it.
// Pushed on a navigation stack by its user, which pops it. Main thread only.
#pragma once

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/TextField.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <string>

namespace pf {

class CPasscodeViewController;

// What the screen asks for.
enum class EPasscodeAction {
    kSetNew = 0,        // a new passcode, typed twice
    kEnter = 1,         // the passcode
    kChange = 2,        // the passcode, then a new one twice
    kRemove = 3,        // the passcode, to remove it
    kConfirmDelete = 4, // the passcode, to delete what it guards
};

// Every report has a default that does nothing.
class IPasscodeViewControllerDelegate {
public:
    virtual ~IPasscodeViewControllerDelegate() = default;
    virtual void PasscodeCancelled(CPasscodeViewController&) {}
    virtual void PasscodeEntered(CPasscodeViewController&) {}
    // NewPasscode() holds it.
    virtual void PasscodeSet(CPasscodeViewController&) {}
    virtual void PasscodeChanged(CPasscodeViewController&) {}
    virtual void PasscodeAttemptFailed(CPasscodeViewController&, int /*failedAttempts*/) {}
    virtual void PasscodeRemoved(CPasscodeViewController&) {}
    virtual void DeletionConfirmed(CPasscodeViewController&) {}
};

class CPasscodeViewController : public CViewController, public ITextFieldDelegate {
public:
    static constexpr size_t kSimpleLength = 4;
    // The steps the prompt shows.
    enum class EStep { kCurrent, kNew, kConfirm };

    // The delegate is kept weakly.
    static std::shared_ptr<CPasscodeViewController> Create(EPasscodeAction action, std::u16string passcode,
                                                           std::weak_ptr<IPasscodeViewControllerDelegate> delegate,
                                                           bool simple);
    CPasscodeViewController(EPasscodeAction action, std::u16string passcode,
                            std::weak_ptr<IPasscodeViewControllerDelegate> delegate, bool simple);

    EPasscodeAction Action() const { return m_action; }
    bool IsSimple() const { return m_simple; }
    EStep Step() const { return m_step; }
    int FailedAttempts() const { return m_failed; }
    // The passcode chosen by a set or a change, once reported.
    const std::u16string& NewPasscode() const { return m_newPasscode; }
    // The prompt's localisation key for the step (and the last mistake).
    const std::u16string& PromptKey() const { return m_promptKey; }

    // One entry as if typed and ended; the field is emptied for the next
    // (the text is taken by value: it may be the field's own).
    void Submit(std::u16string typed);
    // The Cancel button.
    void Cancel();

    // The size a popover that shows the screen takes; 0 by 0: the view's.
    CSize contentSizeForViewInPopover;

    CTextField* Field() const { return m_field.get(); }
    CLabel* PromptLabel() const { return m_prompt.get(); }
    CButton* CancelButton() const { return m_cancel.get(); }

    // ITextFieldDelegate: digits only in simple mode, at most four; the
    // return key ends an entry otherwise.
    bool ShouldChangeCharacters(CTextField& field, size_t start, size_t length,
                                const std::u16string& replacement) override;
    bool ShouldReturn(CTextField& field) override;

    void ViewDidAppear(bool animated) override;
    const char* ClassName() const override { return "CPasscodeViewController"; }

protected:
    void ViewDidLoad() override;

private:
    void FieldChanged();
    void Prompt(const char16_t* key);
    void Failed();
    std::shared_ptr<IPasscodeViewControllerDelegate> Delegate() const { return m_delegate.lock(); }

    EPasscodeAction m_action;
    std::u16string m_passcode;
    std::weak_ptr<IPasscodeViewControllerDelegate> m_delegate;
    bool m_simple;
    EStep m_step = EStep::kCurrent;
    int m_failed = 0;
    bool m_done = false;
    std::u16string m_firstEntry;
    std::u16string m_newPasscode;
    std::u16string m_promptKey;
    std::shared_ptr<CTextField> m_field;
    std::shared_ptr<CLabel> m_prompt;
    std::shared_ptr<CButton> m_cancel;
};

} // namespace pf
