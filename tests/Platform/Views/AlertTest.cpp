/*
 * Checks alert views, from button order and callbacks to text fields, and the shared pasteboard.
 * An alert takes choices only while it is shown; a valid one calls the delegate three times and
 * takes the alert off the visible list.
 */
#include "Platform/Views/Alert.h"
#include "Platform/Views/Pasteboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

class CListener : public IAlertViewDelegate {
public:
    std::vector<std::string> calls;
    void ClickedButtonAtIndex(CAlertView& a, int i) override { Note("clicked", a, i); }
    void WillDismissWithButtonIndex(CAlertView& a, int i) override { Note("will dismiss", a, i); }
    void DidDismissWithButtonIndex(CAlertView& a, int i) override { Note("did dismiss", a, i); }
    // Puts the callback, button and alert tag in one string, so a single comparison covers the
    // order, the index and which alert called.
    void Note(const char* what, CAlertView& a, int i)
    {
        calls.push_back(std::string(what) + " " + std::to_string(i) + " tag " + std::to_string(a.Tag()));
    }
};

TEST(AlertTest, ChoosingAButtonCallsBackInOrder)
{
    auto listener = std::make_shared<CListener>();
    // Cancel takes index 0 and the other buttons follow, unlike an action sheet, where Cancel
    // comes last.
    auto alert = CAlertView::Create(u"Delete", u"Delete this book?", listener, u"Cancel", {u"OK"});
    alert->SetTag(7);
    EXPECT_EQ(alert->CancelButtonIndex(), 0);
    EXPECT_EQ(alert->ButtonTitleAt(1), u"OK");
    alert->ChooseButton(1); // not shown yet: nothing
    EXPECT_TRUE(listener->calls.empty());
    alert->Show();
    ASSERT_EQ(CAlertView::VisibleAlerts().size(), 1u);
    alert->ChooseButton(2); // out of range: nothing
    alert->ChooseButton(-1);
    EXPECT_TRUE(listener->calls.empty());
    alert->ChooseButton(1);
    EXPECT_EQ(listener->calls,
              (std::vector<std::string>{"clicked 1 tag 7", "will dismiss 1 tag 7", "did dismiss 1 tag 7"}));
    EXPECT_TRUE(CAlertView::VisibleAlerts().empty());
    EXPECT_FALSE(alert->IsVisible());
}

TEST(AlertTest, TextInputsFollowTheStyleAndDelegateIsWeak)
{
    auto listener = std::make_shared<CListener>();
    // Without a cancel title there is no cancel button, so Open moves up to index 0, the one
    // chosen at the end.
    auto alert = CAlertView::Create(u"Password", u"", listener, u"", {u"Open"});
    EXPECT_EQ(alert->CancelButtonIndex(), -1);
    alert->SetStyle(EAlertViewStyle::kLoginAndPasswordInput);
    alert->SetTextAt(1, u"secret");
    // This style has two fields, 0 and 1. Writing to a third is dropped and reading it gives an
    // empty string.
    alert->SetTextAt(2, u"ignored");
    EXPECT_EQ(alert->TextAt(1), u"secret");
    EXPECT_EQ(alert->TextAt(2), u"");
    alert->SetStyle(EAlertViewStyle::kSecureTextInput);
    EXPECT_EQ(alert->TextAt(1), u"");
    alert->Show();
    listener.reset();
    alert->ChooseButton(0); // the delegate went: dismissed quietly
    EXPECT_FALSE(alert->IsVisible());
}

TEST(AlertTest, PasteboardKeepsTheLastString)
{
    CPasteboard& board = CPasteboard::General();
    // The board is shared by the whole process, so the count is compared with its starting value,
    // not with zero.
    const long before = board.ChangeCount();
    board.SetString(U"first");
    board.SetString(U"\U0001F4D6 second");
    EXPECT_EQ(board.String(), std::u32string(U"\U0001F4D6 second"));
    EXPECT_EQ(board.ChangeCount(), before + 2);
}

} // namespace
}  // namespace ORVIA_UNITY_ID
