/*
 * Feeds passcode screens with entries and checks what their delegate hears for each action. The
 * first test is a table that submits whole entries directly. The second types through a real
 * window, navigation controller and touch driver, and so needs a clock and a run loop installed.
 * The third covers the return key, cancelling and a screen with no delegate. Results are compared
 * as one text log, so a missing, extra or misplaced report fails the test.
 */
#include "Platform/Views/PasscodeViewController.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/TouchDriver.h"
#include "Platform/Views/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Turns each report into a line of text, with the new passcode or the failure count added where
// there is one, so a whole exchange can be compared as a list.
class CReports : public IPasscodeViewControllerDelegate {
public:
    std::vector<std::string> log;
    void PasscodeCancelled(CPasscodeViewController&) override { log.push_back("cancelled"); }
    void PasscodeEntered(CPasscodeViewController&) override { log.push_back("entered"); }
    void PasscodeSet(CPasscodeViewController& s) override { log.push_back("set " + ToUTF8(s.NewPasscode())); }
    void PasscodeChanged(CPasscodeViewController& s) override { log.push_back("changed " + ToUTF8(s.NewPasscode())); }
    void PasscodeAttemptFailed(CPasscodeViewController&, int n) override { log.push_back("failed " + std::to_string(n)); }
    void PasscodeRemoved(CPasscodeViewController&) override { log.push_back("removed"); }
    void DeletionConfirmed(CPasscodeViewController&) override { log.push_back("delete"); }

    // Narrows each UTF-16 unit to one char, which is right only for ASCII text such as the digits
    // used here.
    static std::string ToUTF8(const std::u16string& s) { return std::string(s.begin(), s.end()); }
};

} // namespace

TEST(PasscodeViewController, EachActionReportsWhatWasTyped)
{
    // Each case gives the stored passcode, the entries submitted in order and the full list of
    // reports expected. In "change", 1112 misses the stored 1111 and gives "failed 1", 1111 then
    // matches silently, and 2222 typed twice gives "changed 2222".
    const struct {
        const char* name;
        EPasscodeAction action;
        std::u16string passcode;
        std::vector<std::u16string> entries;
        std::vector<std::string> reports;
    } cases[] = {
        {"set, typed twice", EPasscodeAction::kSetNew, u"", {u"1234", u"1234"}, {"set 1234"}},
        {"set, the second differs: asked again", EPasscodeAction::kSetNew, u"", {u"1234", u"4321", u"5555", u"5555"},
         {"set 5555"}},
        {"enter, right", EPasscodeAction::kEnter, u"0420", {u"0420"}, {"entered"}},
        {"enter, wrong twice then right", EPasscodeAction::kEnter, u"0420", {u"0421", u"0042", u"0420"},
         {"failed 1", "failed 2", "entered"}},
        // Compared as text: the same number with another zero is wrong.
        {"enter, digits are text", EPasscodeAction::kEnter, u"0007", {u"7000"}, {"failed 1"}},
        {"change", EPasscodeAction::kChange, u"1111", {u"1112", u"1111", u"2222", u"2222"}, {"failed 1", "changed 2222"}},
        {"remove", EPasscodeAction::kRemove, u"9876", {u"9876"}, {"removed"}},
        {"remove, wrong", EPasscodeAction::kRemove, u"9876", {u"9875"}, {"failed 1"}},
        {"delete", EPasscodeAction::kConfirmDelete, u"3141", {u"3141"}, {"delete"}},
        // An entry that is no four digits is no attempt.
        {"simple mode ignores short entries", EPasscodeAction::kEnter, u"1234", {u"12", u"abcd", u"1234"}, {"entered"}},
        // Once reported, the screen takes nothing more.
        {"nothing after the end", EPasscodeAction::kEnter, u"1234", {u"1234", u"1234"}, {"entered"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log and screen for each case, so failure counts and finished screens don't carry
        // over.
        auto reports = std::make_shared<CReports>();
        // The last argument chooses simple mode, where an entry is exactly four digits; false, as
        // in the last test, allows any text.
        auto screen = CPasscodeViewController::Create(c.action, c.passcode, reports, true);
        for (const auto& entry : c.entries)
            screen->Submit(entry);
        EXPECT_EQ(reports->log, c.reports);
    }
}

TEST(PasscodeViewController, TypingFourDigitsEndsAnEntryAndTheFieldTakesDigitsOnly)
{
    CVirtualClock clock;
    CRunLoop loop(clock);
    SetProcessClock(&clock);
    SetMainRunLoop(&loop);
    {
        // The inner block destroys the screen, the navigation controller and the window before the
        // run loop and clock are uninstalled below.
        auto reports = std::make_shared<CReports>();
        auto screen = CPasscodeViewController::Create(EPasscodeAction::kSetNew, u"", reports, true);
        auto navigation = CNavigationController::Create(screen);
        auto window = CWindow::Create(MakeRect(0, 0, 320, 480));
        window->SetRootViewController(navigation);
        // The appearance calls are made by hand here, and the field is expected to have the
        // keyboard focus after them.
        navigation->ViewWillAppear(false);
        navigation->ViewDidAppear(false);
        ASSERT_TRUE(screen->Field()->IsFirstResponder());
        EXPECT_EQ(screen->PromptKey(), u"STRING_PASSCODE_ENTER_NEW");
        CTouchDriver keys(*window, clock);
        // The letter is dropped and doesn't count towards the four digits: "12a3" leaves "123".
        ASSERT_TRUE(keys.Type(u"12a3"));
        EXPECT_EQ(screen->Field()->Text(), u"123");
        ASSERT_TRUE(keys.Type(u"45"));
        // The fourth digit ended the entry; the fifth began the next.
        EXPECT_EQ(screen->Step(), CPasscodeViewController::EStep::kConfirm);
        EXPECT_EQ(screen->PromptKey(), u"STRING_PASSCODE_CONFIRM_NEW");
        EXPECT_EQ(screen->Field()->Text(), u"5");
        // Removes the leftover 5. Otherwise the confirming entry would be 5123 and would not match
        // the first, 1234.
        keys.DeleteBackward();
        ASSERT_TRUE(keys.Type(u"1234"));
        EXPECT_EQ(reports->log, std::vector<std::string>{"set 1234"});
        EXPECT_EQ(screen->NewPasscode(), u"1234");
        // Takes the navigation controller out of the window while the clock and run loop are still
        // installed.
        window->SetRootViewController(nullptr);
    }
    SetMainRunLoop(nullptr);
    SetProcessClock(nullptr);
}

TEST(PasscodeViewController, CancelReportsOnceAndAFullModeEntryEndsWithReturn)
{
    auto reports = std::make_shared<CReports>();
    auto screen = CPasscodeViewController::Create(EPasscodeAction::kEnter, u"open sesame", reports, false);
    // Asking for the view loads it, so this comes before the field is filled.
    screen->View();
    // Any text in full mode, ended by the return key.
    screen->Field()->SetText(u"open sesame");
    // The return key submits the text even though the answer is false.
    EXPECT_FALSE(screen->ShouldReturn(*screen->Field()));
    EXPECT_EQ(reports->log, std::vector<std::string>{"entered"});

    // Shares the log with the first screen, so "entered" is still at its head in the comparison
    // below.
    auto other = CPasscodeViewController::Create(EPasscodeAction::kRemove, u"1234", reports, true);
    other->View();
    // The button cancels first; the direct Cancel and the correct passcode after it add nothing,
    // as the screen has already reported.
    other->CancelButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    other->Cancel();
    other->Submit(u"1234");
    EXPECT_EQ(reports->log, (std::vector<std::string>{"entered", "cancelled"}));
    // Without a delegate nothing breaks.
    auto alone = CPasscodeViewController::Create(EPasscodeAction::kChange, u"1234", {}, true);
    // The entry misses the stored 1234, so it is counted by the screen itself, with no delegate to
    // tell.
    alone->Submit(u"0000");
    EXPECT_EQ(alone->FailedAttempts(), 1);
}

}  // namespace ORVIA_UNITY_ID
