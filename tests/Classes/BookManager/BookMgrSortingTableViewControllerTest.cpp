/*
 * Checks a menu of sort orders: which row carries the check mark and what the delegate hears.
 * CMenu gives the menu its titles, current sort type and delegate before first asking for the
 * view, then lets a test tap and inspect rows by number. CAnswers keeps the reported indices in
 * order, so a test can tell a silent tap from a reported one.
 */
#include "Classes/BookManager/BookMgrSortingTableViewController.h"

#include <gtest/gtest.h>

#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

struct CAnswers : BookMgrSortingTableViewDelegate {
    std::vector<int> chosen;
    void didSelectSortingType(int index) override { chosen.push_back(index); }
};

struct CMenu {
    explicit CMenu(int current)
    {
        menu->arraySorting = {u"By Date Added", u"By Title"};
        menu->curSortingType = current;
        menu->delegate = answers;
        menu->View()->SetFrame(MakeRect(0, 0, 250, 124));
        menu->tableView()->LayoutIfNeeded();
    }
    // A row without a cell counts as unchecked.
    bool Checked(int row) const
    {
        const CTableViewCell* cell = menu->tableView()->CellForRow({0, row});
        return cell && cell->accessory == ETableViewCellAccessory::kCheckmark;
    }
    // Calls the row handler directly, so that a test can also tap a row the table does not have,
    // such as 5.
    void Tap(int row) { menu->DidSelectRow(*menu->tableView(), {0, row}); }

    std::shared_ptr<BookMgrSortingTableViewController> menu = std::make_shared<BookMgrSortingTableViewController>();
    std::shared_ptr<CAnswers> answers = std::make_shared<CAnswers>();
};

} // namespace

TEST(BookMgrSortingTableViewController, TheCurrentRowIsCheckedAndATapMovesTheMark)
{
    CMenu m(1);
    EXPECT_EQ(m.menu->tableView()->NumberOfRows(0), 2);
    EXPECT_FALSE(m.menu->tableView()->scrollEnabled);
    EXPECT_FALSE(m.Checked(0));
    EXPECT_TRUE(m.Checked(1));
    EXPECT_EQ(m.menu->tableView()->CellForRow({0, 1})->TextLabel().Text(), u"By Title");
    m.Tap(0);
    EXPECT_TRUE(m.Checked(0));
    EXPECT_FALSE(m.Checked(1));
    // The checked row again, and rows that do not exist, send nothing.
    m.Tap(0);
    m.Tap(5);
    EXPECT_EQ(m.answers->chosen, std::vector<int>{0});
    ASSERT_TRUE(m.menu->lastIndexPath());
    EXPECT_EQ(m.menu->lastIndexPath()->row, 0);
}

TEST(BookMgrSortingTableViewController, ASortTypeOutsideTheRowsChecksNone)
{
    // With two rows, 6 matches none, so the first tap has no old mark to clear.
    CMenu m(6);
    EXPECT_FALSE(m.Checked(0));
    EXPECT_FALSE(m.Checked(1));
    EXPECT_FALSE(m.menu->lastIndexPath());
    m.Tap(1);
    EXPECT_EQ(m.answers->chosen, std::vector<int>{1});
    EXPECT_TRUE(m.Checked(1));
    // Without a delegate a tap still moves the mark.
    m.menu->delegate.reset();
    m.Tap(0);
    EXPECT_TRUE(m.Checked(0));
}

}  // namespace ORVIA_UNITY_ID
