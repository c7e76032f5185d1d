// The group container: made with the running library screen's mode, groups
// and current group, on phones and in the tablet's popover.
#include "Classes/Settings/BookMgrGroupContentViewController.h"

#include "Classes/BookManager/BookMgrGroupTableViewController.h"
#include "tests/support/views/LibraryScreenFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Adds two helpers to the library fixture. Groups are stored first, then the library screen and
// the container are made, so the container finds the groups in place.
class GroupContainerTest : public LibraryScreenFixture {
protected:
    // Stores a group straight in the database and then lets go of the handle. Call it before
    // Screen(), as the phone test does. A failed assertion leaves only this helper, so the calling
    // test still goes on.
    void AddGroup(const char* name, int order)
    {
        Open();
        BookGroupInfo group;
        group.setGroupName(pf::FromUTF8(name));
        ASSERT_TRUE(database->insertGroupInfo(group, order));
        database.reset();
    }
    // The cast is unchecked and the pointer is dereferenced, so call this after initViewForiPhone
    // or initViewForiPad, as the tests here do.
    BookMgrGroupTableViewController& TableOf(BookMgrGroupContentViewController& container)
    {
        return static_cast<BookMgrGroupTableViewController&>(*container.groupTableViewController());
    }
};

} // namespace

TEST_F(GroupContainerTest, PhoneTakesTheLibraryScreensGroupsModeAndCurrentGroup)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhoneTall));
    AddGroup("Novels", 3);
    BookManagerViewController& library = Screen();
    // Group and mode are set before the container is initialised, because the table is expected to
    // hold both right afterwards.
    library.setCurrentBookGroupByID(kDownloadGroupID);
    library.setECommandType(BookManagerViewController::kCommandMoving);
    auto container = BookMgrGroupContentViewController::init();
    auto stack = pf::CNavigationController::Create(container);
    container->initViewForiPhone();
    EXPECT_TRUE(stack->IsNavigationBarHidden());
    BookMgrGroupTableViewController& table = TableOf(*container);
    EXPECT_EQ(table.eCommandType(), BookManagerViewController::kCommandMoving);
    EXPECT_EQ(table.nCurrentGroupID, kDownloadGroupID);
    // Three built-in groups plus Novels, which sits at index 3. The tablet test adds no group and
    // counts three.
    ASSERT_EQ(table.arrGroup.size(), 4u);
    EXPECT_EQ(table.arrGroup[0]->groupID(), kRecentGroupID);
    EXPECT_EQ(table.arrGroup[3]->groupName(), u"Novels");
    // The link back to the container is weak, so it is locked before the comparison.
    EXPECT_EQ(table.bookMgrGroupContentViewController.lock(), container);
    // The settings background at the back, the table's view in front.
    const auto& subviews = container->View()->Subviews();
    ASSERT_EQ(subviews.size(), 2u);
    EXPECT_EQ(subviews[1], table.View());
    EXPECT_EQ(container->contentSizeForViewInPopover(), pf::CSize{});
    EXPECT_FALSE(container->navigationForiPad());
    // The move mode's Cancel closes the container it was presented in.
    library.PresentViewController(stack, false);
    ASSERT_EQ(library.PresentedViewController(), stack.get());
    table.topLeftButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    // Gives the dismissal a second of loop time to finish before the library is checked.
    loop.RunFor(1);
    EXPECT_FALSE(library.PresentedViewController());
}

TEST_F(GroupContainerTest, TabletPutsTheTableAtTheRootOfABarlessStack)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    Screen();
    auto container = BookMgrGroupContentViewController::init();
    container->initViewForiPad();
    EXPECT_EQ(container->contentSizeForViewInPopover(), pf::MakeSize(320, 392));
    const auto& stack = container->navigationForiPad();
    ASSERT_TRUE(stack);
    EXPECT_TRUE(stack->IsNavigationBarHidden());
    ASSERT_EQ(stack->ViewControllers().size(), 1u);
    EXPECT_EQ(stack->ViewControllers()[0], container->groupTableViewController());
    EXPECT_EQ(container->View()->Subviews().back(), stack->View());
    EXPECT_EQ(TableOf(*container).arrGroup.size(), 3u);
}

TEST_F(GroupContainerTest, WithoutALibraryScreenTheTableIsEmptyButWhole)
{
    // Screen() is not called here, so there is no library to take groups, mode or current group
    // from.
    auto container = BookMgrGroupContentViewController::init();
    container->initViewForiPhone();
    BookMgrGroupTableViewController& table = TableOf(*container);
    EXPECT_TRUE(table.arrGroup.empty());
    // With no groups even the first section, which otherwise holds the recent row, has no rows.
    EXPECT_EQ(table.tableView()->NumberOfRows(0), 0);
    EXPECT_EQ(table.tableView()->NumberOfRows(1), 0);
    // A stale rename request or a tap on nothing changes nothing.
    table.updateGroup(pf::CValue::Integer(0));
    table.DidSelectRow(*table.tableView(), {1, 0});
    table.addBooksGroup();
    // Adding still works on an empty list: the new row is its one group.
    EXPECT_EQ(table.arrGroup.size(), 1u);
}

}  // namespace ORVIA_UNITY_ID
