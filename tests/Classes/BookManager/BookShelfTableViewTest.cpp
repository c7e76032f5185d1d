/*
 * Checks that the table reloads when the notification is posted and that a touch beginning on it
 * reaches the touch delegate while scrolling still works. One object serves as data source and
 * delegate and counts both kinds of call, so each effect is read from a counter.
 */
#include "Classes/BookManager/BookShelfTableView.h"

#include "Platform/Views/TouchDriver.h"
#include "tests/support/views/ShelfFixture.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

class CRows : public ITableViewDataSource, public BookShelfTableViewTouchDelegate {
public:
    int asked = 0, resigned = 0;
    int NumberOfRows(CTableView&, int) override { return 100; }
    std::shared_ptr<CTableViewCell> CellForRow(CTableView&, const CIndexPath&) override
    {
        // Counting the cells asked for makes a reload visible from outside.
        ++asked;
        return CTableViewCell::Create(ETableViewCellStyle::kDefault, "row");
    }
    void searchBarResignFirstResponder() override { ++resigned; }
};

class BookShelfTableViewTest : public ShelfFixture {};

} // namespace

TEST_F(BookShelfTableViewTest, ReloadsOnTheNotificationAndHandsBeganTouchesOnWithoutTakingThem)
{
    auto rows = std::make_shared<CRows>();
    auto window = CWindow::Create();
    auto table = BookShelfTableView::Create(MakeRect(0, 0, 768, 1024));
    EXPECT_FALSE(table->BackgroundColor().has_value());
    table->SetDataSource(rows);
    table->setTouchDelegate(rows);
    window->AddSubview(table);
    table->LayoutIfNeeded();
    const int first = rows->asked;
    EXPECT_GT(first, 0);
    CNotificationCenter::Default().Post(BookShelfTableView::kReloadNotification);
    // Post returns after the reload, which asks for the same visible rows again, hence exactly
    // double.
    EXPECT_EQ(rows->asked, 2 * first);

    CTouchDriver touches(*window, clock);
    touches.Tap(MakePoint(100, 100));
    EXPECT_EQ(rows->resigned, 1);
    // A drag still scrolls the table.
    touches.Drag(MakePoint(100, 900), MakePoint(100, 500), 0.3);
    EXPECT_EQ(rows->resigned, 2);
    EXPECT_GT(table->ContentOffset().y, 300);
    // The window holds the table as a subview, so both pointers must go before the table can be
    // destroyed.
    table.reset();
    window.reset();
    CNotificationCenter::Default().Post(BookShelfTableView::kReloadNotification); // nobody left to reload
}

}  // namespace ORVIA_UNITY_ID
