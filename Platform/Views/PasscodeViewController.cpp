/*
 * Runs a passcode entry as a small state machine over one text field. An entry ends through
 * FieldChanged at the fourth digit in simple mode, or through ShouldReturn otherwise, and both
 * lead to Submit, which advances m_step, changes the prompt or reports to the delegate. A set
 * starts at kNew, while the other actions start at kCurrent and only a change goes on to kNew and
 * kConfirm. Once m_done is set by an outcome or by Cancel, further entries, edits and cancels are
 * ignored. The delegate is held weakly, so an outcome with no delegate left still ends the screen
 * but is reported to no one.
 */
#include "Platform/Views/PasscodeViewController.h"

#include "Platform/Foundation/Bundle.h"

#include <algorithm>

namespace pf {

namespace {

constexpr const char16_t* kPromptCurrent = u"STRING_PASSCODE_ENTER";
constexpr const char16_t* kPromptNew = u"STRING_PASSCODE_ENTER_NEW";
constexpr const char16_t* kPromptConfirm = u"STRING_PASSCODE_CONFIRM_NEW";
constexpr const char16_t* kPromptMismatch = u"STRING_PASSCODE_MISMATCH";
constexpr const char16_t* kPromptWrong = u"STRING_PASSCODE_WRONG";

// The application's table may word them; these stand in where it does not.
std::u16string PromptText(std::u16string_view key)
{
    static const struct {
        const char16_t* key;
        const char16_t* text;
    } kDefaults[] = {
        {kPromptCurrent, u"Enter the passcode"},      {kPromptNew, u"Enter a new passcode"},
        {kPromptConfirm, u"Enter it again"},          {kPromptMismatch, u"They differ: enter a new passcode"},
        {kPromptWrong, u"Wrong passcode, try again"},
    };
    // The view compares the characters with the table's key, not the pointers, so a key copied
    // into m_promptKey still matches. A key outside the table comes back as its own text.
    for (const auto& d : kDefaults)
        if (key == d.key)
            return CBundle::Main().LocalizedString(key, d.text);
    return std::u16string(key);
}

// Accepts only the ASCII digits; digits of other scripts are refused.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

} // namespace

std::shared_ptr<CPasscodeViewController>
CPasscodeViewController::Create(EPasscodeAction action, std::u16string passcode,
                                std::weak_ptr<IPasscodeViewControllerDelegate> delegate, bool simple)
{
    return std::make_shared<CPasscodeViewController>(action, std::move(passcode), std::move(delegate), simple);
}

CPasscodeViewController::CPasscodeViewController(EPasscodeAction action, std::u16string passcode,
                                                 std::weak_ptr<IPasscodeViewControllerDelegate> delegate, bool simple)
    : m_action(action), m_passcode(std::move(passcode)), m_delegate(std::move(delegate)), m_simple(simple)
{
    m_step = action == EPasscodeAction::kSetNew ? EStep::kNew : EStep::kCurrent;
    // Set directly because the label does not exist yet; ViewDidLoad shows whatever key is current
    // by then.
    m_promptKey = m_step == EStep::kNew ? kPromptNew : kPromptCurrent;
}

void CPasscodeViewController::ViewDidLoad()
{
    const ViewPtr& view = View();
    view->SetBackgroundColor(MakeColor(0.94, 0.93, 0.91));
    const double width = view->Bounds().size.width;
    m_cancel = CButton::Create(MakeRect(10, 8, 70, 30));
    m_cancel->SetTitle(CBundle::Main().LocalizedString(u"STRING_CANCEL", u"Cancel"), kControlStateNormal);
    m_cancel->SetTitleColor(MakeColor255(122, 83, 45), kControlStateNormal);
    m_cancel->SetFont(CFont::BoldSystemFont(15));
    // The handlers hold the controller weakly because it owns the button and the field: a strong
    // capture would form a cycle and keep all three alive.
    std::weak_ptr<CViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<CPasscodeViewController>(weak.lock()); };
    m_cancel->AddTarget(weak, kControlEventTouchUpInside, [self](CControl&) {
        if (auto me = self())
            me->Cancel();
    });
    view->AddSubview(m_cancel);
    m_prompt = CLabel::Create(MakeRect(0, 44, width, 30));
    m_prompt->SetBackgroundColor(std::nullopt);
    m_prompt->SetFont(CFont::BoldSystemFont(17));
    m_prompt->SetTextAlignment(ETextAlignment::kCenter);
    m_prompt->SetAutoresizingMask(kAutoresizingFlexibleWidth);
    view->AddSubview(m_prompt);
    // Centred by hand: a 320 wide view puts the field at (320 - 200) / 2 = 60. The flexible side
    // margins keep it centred when the width changes.
    m_field = CTextField::Create(MakeRect((width - 200) / 2, 82, 200, 36));
    m_field->SetSecureTextEntry(true);
    m_field->SetBorderStyle(ETextBorderStyle::kRoundedRect);
    m_field->SetTextAlignment(ETextAlignment::kCenter);
    m_field->SetFont(CFont::BoldSystemFont(22));
    m_field->SetAutoresizingMask(kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin);
    // The aliasing constructor shares the controller's ownership count while pointing at its
    // ITextFieldDelegate base.
    m_field->SetDelegate(std::shared_ptr<ITextFieldDelegate>(self(), this));
    m_field->AddTarget(weak, kControlEventEditingChanged, [self](CControl&) {
        if (auto me = self())
            me->FieldChanged();
    });
    view->AddSubview(m_field);
    Prompt(m_promptKey.c_str());
}

void CPasscodeViewController::ViewDidAppear(bool)
{
    if (m_field && !m_done)
        m_field->BecomeFirstResponder();
}

void CPasscodeViewController::Prompt(const char16_t* key)
{
    // The key is kept even when there is no label, so PromptKey() is right before the view loads.
    m_promptKey = key;
    if (m_prompt)
        m_prompt->SetText(PromptText(m_promptKey));
}

bool CPasscodeViewController::ShouldChangeCharacters(CTextField& field, size_t start, size_t length,
                                                     const std::u16string& replacement)
{
    // After the outcome no edit is let in; outside simple mode any edit is allowed until then.
    if (m_done || !m_simple)
        return !m_done;
    // One character that is no digit refuses the whole replacement, so pasting "12a" adds nothing.
    // A deletion has an empty replacement and passes.
    for (char16_t c : replacement)
        if (!IsDigit(c))
            return false;
    const size_t size = field.Text().size();
    // Clamps the range to the text so the subtraction cannot wrap. With "123", replacing one
    // character at 1 by "45" keeps 3 - 1 = 2 and gives 4, which is allowed; "456" would give 5 and
    // is refused.
    const size_t from = std::min(start, size);
    const size_t kept = size - std::min(length, size - from);
    return kept + replacement.size() <= kSimpleLength;
}

bool CPasscodeViewController::ShouldReturn(CTextField& field)
{
    if (!m_simple && !m_done)
        Submit(field.Text());
    return false;
}

void CPasscodeViewController::FieldChanged()
{
    // Clearing the field in Submit cannot start another entry from here, since an empty text is
    // not four long.
    if (m_simple && m_field && m_field->Text().size() == kSimpleLength)
        Submit(m_field->Text());
}

void CPasscodeViewController::Failed()
{
    // Counts only well-formed wrong entries, because Submit drops the others first. The step stays
    // at kCurrent, so the next entry is compared again.
    ++m_failed;
    Prompt(kPromptWrong);
    if (auto d = Delegate())
        d->PasscodeAttemptFailed(*this, m_failed);
}

void CPasscodeViewController::Submit(std::u16string typed)
{
    if (m_done)
        return;
    // Keeps the controller alive to the end of the call, as a delegate may drop the last other
    // reference while handling the report.
    const auto keep = weak_from_this().lock();
    // Emptied before the checks, so a malformed entry is cleared too.
    if (m_field)
        m_field->SetText(std::u16string());
    // An entry that is no passcode of the mode is not an attempt.
    bool wellFormed = !typed.empty();
    if (m_simple) {
        wellFormed = typed.size() == kSimpleLength;
        for (char16_t c : typed)
            wellFormed = wellFormed && IsDigit(c);
    }
    if (!wellFormed)
        return;
    switch (m_step) {
    case EStep::kCurrent:
        if (typed != m_passcode) {
            Failed();
            return;
        }
        if (m_action == EPasscodeAction::kChange) {
            m_step = EStep::kNew;
            Prompt(kPromptNew);
            return;
        }
        // Set before the delegate is called, so a Submit or Cancel made from inside the report
        // returns at once.
        m_done = true;
        if (auto d = Delegate()) {
            if (m_action == EPasscodeAction::kRemove)
                d->PasscodeRemoved(*this);
            else if (m_action == EPasscodeAction::kConfirmDelete)
                d->DeletionConfirmed(*this);
            else
                d->PasscodeEntered(*this);
        }
        return;
    case EStep::kNew:
        m_firstEntry = typed;
        m_step = EStep::kConfirm;
        Prompt(kPromptConfirm);
        return;
    case EStep::kConfirm:
        if (typed != m_firstEntry) {
            // Both entries are asked for again: after "1234" then "1243", the next entry counts as
            // a new first one and is not compared with "1234".
            m_firstEntry.clear();
            m_step = EStep::kNew;
            Prompt(kPromptMismatch);
            return;
        }
        // Stored before the report so that the delegate can read it through NewPasscode().
        m_newPasscode = typed;
        m_done = true;
        if (auto d = Delegate()) {
            if (m_action == EPasscodeAction::kChange)
                d->PasscodeChanged(*this);
            else
                d->PasscodeSet(*this);
        }
        return;
    }
}

void CPasscodeViewController::Cancel()
{
    if (m_done)
        return;
    // Set before the field gives up focus and the delegate hears, so neither can lead to a second
    // outcome.
    m_done = true;
    const auto keep = weak_from_this().lock();
    if (m_field)
        m_field->ResignFirstResponder();
    if (auto d = Delegate())
        d->PasscodeCancelled(*this);
}

} // namespace pf
