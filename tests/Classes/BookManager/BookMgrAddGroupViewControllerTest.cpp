/*
 * Drives the screen that names a book group through a real window, navigation stack and touch
 * driver, with a recording delegate in place of the library. A name typed into the field decides
 * whether Done is enabled, and saving passes the group to the delegate, whose answer decides
 * whether the screen closes. Time comes from a virtual clock, so animations end only when a test
 * runs the loop. The fixture installs the clock, loop and device for the whole process and must
 * take them out again after each test.
 */
#include "Classes/BookManager/BookMgrAddGroupViewController.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/TouchDriver.h"
#include "Platform/Views/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// A delegate that writes its calls to a log as text, so that a test can compare both which calls
// came and their order. The test sets the answer to a save and the names already in use.
class CSaver : public BookMgrAddGroupDelegate {
public:
    std::vector<std::u16string> taken{u"Novels", u"Poems"};
    bool answer = true;
    std::vector<std::string> calls;
    bool saveGroup(BookGroupInfo& group, int order) override
    {
        // The call is logged before the answer is given, so a refused save still appears. Group 11
        // at order 4 gives "save 11 4".
        calls.push_back("save " + std::to_string(group.groupID()) + " " + std::to_string(order));
        return answer;
    }
    void setGroupArrayAndReloadData() override { calls.push_back("reload"); }
    bool isExistGroupByName(const std::u16string& name) override
    {
        // A blank name counts as existing, and so does an empty one, since no character is found
        // in either. This is how blank names keep Done off.
        if (name.find_first_not_of(u" \t\n") == std::u16string::npos)
            return true;
        // The comparison is exact: "Poems" is taken but "Poems " is not.
        return std::find(taken.begin(), taken.end(), name) != taken.end();
    }
    void resetPopoverPosition() override { calls.push_back("resetPopoverPosition"); }
};

class AddGroupTest : public ::testing::Test {
protected:
    // The loop runs on the clock, so the clock member must stay declared before the loop to be
    // built first.
    AddGroupTest() : loop(clock) {}
    void SetUp() override
    {
        // Open changes the device of the process, so the one in force is kept here for TearDown to
        // restore.
        saved = CurrentDevice();
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
    }
    void TearDown() override
    {
        // The controllers leave the window while the loop and clock are still installed, in case
        // their departure needs either.
        if (window)
            window->SetRootViewController(nullptr);
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
        SetCurrentDevice(saved);
    }
    // The screen pushed over a root, for the group of the name.
    BookMgrAddGroupViewController& Open(const BookText& name, EDeviceProfile device = EDeviceProfile::kPhoneTall)
    {
        SetCurrentDevice(DeviceProfile(device));
        // Each call builds a new screen, navigation stack and window in place of the earlier ones,
        // while the saver and its log carry over.
        screen = std::make_shared<BookMgrAddGroupViewController>();
        screen->groupInfo = std::make_shared<BookGroupInfo>();
        screen->groupInfo->setGroupID(11);
        screen->groupInfo->setGroupName(name);
        screen->groupInfo->set_groupPassword(u"1234");
        screen->nOrder = 4;
        screen->delegate = saver;
        screen->strPrompt = u"Group name";
        navigation = CNavigationController::Create(std::make_shared<CViewController>());
        window = CWindow::Create(MakeRect(0, 0, 320, 568));
        window->SetRootViewController(navigation);
        // Nothing else here makes the navigation controller appear, so its appearance calls are
        // made by hand before the push.
        navigation->ViewWillAppear(false);
        navigation->ViewDidAppear(false);
        navigation->Push(screen, false);
        window->LayoutIfNeeded();
        return *screen;
    }
    void Type(const std::u16string& text)
    {
        // The field is emptied first; otherwise the typed text would join the name that is already
        // there.
        screen->groupNameTextField->SetText(std::u16string());
        ASSERT_TRUE(CTouchDriver(*window, clock).Type(text));
    }

    CDeviceFacts saved;
    CVirtualClock clock;
    CRunLoop loop;
    std::shared_ptr<CSaver> saver = std::make_shared<CSaver>();
    std::shared_ptr<BookMgrAddGroupViewController> screen;
    std::shared_ptr<CNavigationController> navigation;
    std::shared_ptr<CWindow> window;
};

} // namespace

TEST_F(AddGroupTest, DoneIsOnOnlyForANameThatIsNeitherBlankNorTaken)
{
    // The group's own name is in the taken list too, so Done starts off until the name is changed.
    Open(u"Poems");
    ASSERT_TRUE(screen->groupNameTextField);
    EXPECT_TRUE(screen->groupNameTextField->IsFirstResponder());
    EXPECT_EQ(screen->groupNameTextField->Text(), u"Poems");
    EXPECT_EQ(screen->groupNameTextField->Placeholder(), u"Group name");
    EXPECT_FALSE(screen->doneItem()->IsEnabled());
    EXPECT_EQ(screen->NavigationItem()->rightBarButtonItem.get(), screen->doneItem());
    const struct {
        std::u16string text;
        bool done;
    } names[] = {{u"   ", false},   {u"\n", false},    {u"Novels", false},
                 {u"Poems", false}, {u"Poems ", true}, {u"Songs", true}};
    for (const auto& n : names) {
        Type(n.text);
        EXPECT_EQ(screen->doneItem()->IsEnabled(), n.done);
    }
    // The field's clear button, tapped where it shows, empties the name
    // and takes Done away (the table hears the touch too, and closes the
    // keyboard; the tap on the field opens it again).
    CTextField& field = *screen->groupNameTextField;
    // The last name typed was "Songs", so the field has text to clear.
    ASSERT_TRUE(field.ShowsClearButton());
    const CRect button = field.ClearButtonRect();
    // The button's rectangle is in the field's coordinates; converting to nullptr gives the window
    // point that the touch driver needs.
    const CPoint centre = field.ConvertPointTo(
        MakePoint(button.origin.x + button.size.width / 2, button.origin.y + button.size.height / 2), nullptr);
    CTouchDriver(*window, clock).Tap(centre);
    EXPECT_EQ(field.Text(), u"");
    EXPECT_TRUE(field.IsFirstResponder());
    EXPECT_FALSE(screen->doneItem()->IsEnabled());
    // A blank name never shows in the field of a new group.
    Open(u"  ");
    EXPECT_EQ(screen->groupNameTextField->Text(), u"");
    Open(std::nullopt);
    EXPECT_EQ(screen->groupNameTextField->Text(), u"");
}

TEST_F(AddGroupTest, ASavedNameClosesTheScreenAndARefusedOneLeavesItOpen)
{
    Open(u"Poems");
    Type(u"Songs");
    saver->answer = false;
    screen->saveGroupName();
    loop.RunFor(0.6);
    // A refusal stops after the save: no reload is asked for, the typed name stays in the field
    // and the group keeps its old name.
    EXPECT_EQ(saver->calls, std::vector<std::string>{"save 11 4"});
    EXPECT_EQ(navigation->TopViewController(), screen.get());
    EXPECT_EQ(screen->groupNameTextField->Text(), u"Songs");
    EXPECT_EQ(screen->groupInfo->groupName(), u"Poems");
    saver->answer = true;
    saver->calls.clear();
    screen->saveGroupName();
    loop.RunFor(0.6);
    // The reload must follow the save, so that the list is read again only once the new name is
    // accepted.
    EXPECT_EQ(saver->calls, (std::vector<std::string>{"save 11 4", "reload"}));
    EXPECT_NE(navigation->TopViewController(), screen.get());
    EXPECT_EQ(screen->groupInfo->groupName(), u"Songs");
    // Renaming must leave the rest of the group alone, its password included.
    EXPECT_EQ(screen->groupInfo->_groupPassword(), u"1234");
    // A save asked for with a taken name saves nothing.
    Open(u"Poems");
    saver->calls.clear();
    Type(u"Novels");
    // Called directly, past the Done button, which shows that saveGroupName checks the name
    // itself.
    screen->saveGroupName();
    EXPECT_TRUE(saver->calls.empty());
}

TEST_F(AddGroupTest, ATouchOnTheTableOrTheBackgroundClosesTheKeyboard)
{
    Open(u"Poems", EDeviceProfile::kTablet);
    EXPECT_EQ(screen->contentSizeForViewInPopover(), MakeSize(320, 420));
    ASSERT_TRUE(screen->groupNameTextField->IsFirstResponder());
    // A point in the 320 by 568 window that lies on the table, away from the text field.
    CTouchDriver(*window, clock).Tap(MakePoint(160, 300));
    EXPECT_FALSE(screen->groupNameTextField->IsFirstResponder());
    // The touch's close and the end of editing each place the popover again.
    ASSERT_FALSE(saver->calls.empty());
    // Only the kind of call is checked, not the number, as closing the keyboard can place the
    // popover more than once.
    for (const std::string& call : saver->calls)
        EXPECT_EQ(call, "resetPopoverPosition");
    ASSERT_TRUE(screen->groupNameTextField->BecomeFirstResponder());
    screen->backgroundTap();
    EXPECT_FALSE(screen->groupNameTextField->IsFirstResponder());
    // Once the screen has gone the notification reaches it no more.
    navigation->Pop(false);
    saver->calls.clear();
    CNotification note;
    note.name = BookMgrAddGroupTableView::kCloseKeyBoardNotification;
    // The fixture still owns the popped screen, so silence here means it stopped listening when it
    // left, not that it was destroyed.
    CNotificationCenter::Default().Post(note);
    EXPECT_TRUE(saver->calls.empty());
}

} // namespace ORVIA_UNITY_ID
