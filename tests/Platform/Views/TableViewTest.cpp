/*
 * Checks a table view from the outside: small in-memory data sources feed it rows, the tests
 * scroll, reload, delete, reorder and tap, and then compare frames, cells and the calls the
 * sources recorded. Time comes from a virtual clock, installed with a run loop before any touch is
 * sent and taken out at the end, because both are process-wide. The table works from counts it
 * read earlier, so a test that changes the rows does so first and then calls ReloadData or
 * DeleteRows. The three fixtures build on one another: a plain table, one in a window with swipe
 * to delete, and one in editing mode.
 */
#include "Platform/Views/TableView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/TouchDriver.h"
#include "Platform/Views/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Rows of two kinds (every fifth a "wide" one of 88 points) in sections.
class CSource : public ITableViewDataSource, public ITableViewDelegate {
public:
    // One entry per section. The braces make this a single section of 10,000 rows; parentheses
    // would make 10,000 sections without rows.
    std::vector<int> rows{10000};
    // made rises only when no spare cell was found, which is how the scrolling test tells reuse
    // from building.
    int made = 0, asked = 0;
    std::vector<CIndexPath> selected;

    int NumberOfSections(CTableView&) override { return int(rows.size()); }
    int NumberOfRows(CTableView&, int section) override { return rows[size_t(section)]; }
    std::shared_ptr<CTableViewCell> CellForRow(CTableView& table, const CIndexPath& path) override
    {
        ++asked;
        // Each kind has its own identifier, so a spare wide cell is not handed out for a plain
        // row: rows 0, 5 and 10 ask for "wide", 1 to 4 for "plain".
        const std::string id = path.row % 5 == 0 ? "wide" : "plain";
        auto cell = table.DequeueReusableCell(id);
        if (!cell) {
            ++made;
            cell = CTableViewCell::Create(ETableViewCellStyle::kSubtitle, id);
        }
        // Set outside the branch above, so that a reused cell loses the number of the row it
        // showed before.
        cell->SetTag(path.row);
        return cell;
    }
    // An empty title leaves a section with a header of height 0 and no bar.
    std::u16string TitleForHeader(CTableView&, int section) override { return section == 1 ? u"Later" : u""; }
    // A negative height leaves the choice to the table, whose own row height is 44 here.
    double HeightForRow(CTableView&, const CIndexPath& path) override { return path.row % 5 == 0 ? 88 : -1; }
    void DidSelectRow(CTableView&, const CIndexPath& path) override { selected.push_back(path); }
};

class TableViewTest : public ::testing::Test {
protected:
    // The members, table included, exist before this body runs; it connects them, one object
    // serving as both data source and delegate. The layout makes the table ask for its rows, so a
    // test starts with cells on screen.
    TableViewTest() : loop(clock)
    {
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
        table->SetDataSource(source);
        table->SetTableDelegate(source);
        table->LayoutIfNeeded();
    }
    // Runs before the members are destroyed, so the process-wide pointers are cleared while the
    // clock and the loop still exist.
    ~TableViewTest() override
    {
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
    }
    // Must stay ahead of loop, which is built from it: members are initialised in the order of
    // declaration.
    CVirtualClock clock;
    CRunLoop loop;
    std::shared_ptr<CSource> source = std::make_shared<CSource>();
    std::shared_ptr<CTableView> table = CTableView::Create(MakeRect(0, 0, 320, 480));
};

TEST_F(TableViewTest, ScrolledThroughTenThousandRowsReusesCells)
{
    // 2,000 rows of 88 and 8,000 of 44.
    EXPECT_EQ(table->ContentSize().height, 2000 * 88 + 8000 * 44);
    // Row 6 lies below a whole group of five rows (88 + 176 = 264) and the wide row 5 (88), so it
    // starts at 352.
    EXPECT_EQ(table->RectForRow({0, 6}), MakeRect(0, 88 + 4 * 44 + 88, 320, 44));
    const size_t onScreen = table->VisibleCells().size();
    EXPECT_EQ(onScreen, 9u); // 0..8 fill 480 points: 88+4*44+88+3*44 = 484
    size_t most = 0;
    // A step of 37 is shorter than the lowest row, so no row is jumped over. It shares no factor
    // with 264, the height of five rows, so the edges of the view cut the rows at every whole
    // point in turn.
    for (double y = 0; y <= table->MaximumOffset().y; y += 37) {
        table->SetContentOffset(MakePoint(0, y));
        // Spares count together with the visible cells; a pool that kept growing would otherwise
        // go unnoticed.
        most = std::max(most, table->VisibleCells().size() + table->ReusePoolSize());
        for (const auto& [path, cell] : table->VisibleCells()) {
            // The bounds move with the content offset, which lets cell frames, given in content
            // coordinates, be compared with them directly.
            ASSERT_TRUE(Intersects(cell->Frame(), table->Bounds()));
            ASSERT_EQ(cell->Tag(), path.row);
        }
    }
    // The visible cells (at most 12 rows of 44 in 480 points) and a spare
    // per identifier.
    EXPECT_LE(most, 12u + 2u);
    EXPECT_LE(source->made, 16);
    // The limit leaves out the two spares: a cell waiting in the pool must not remain a subview.
    EXPECT_LE(table->Subviews().size(), 12u);
}

TEST_F(TableViewTest, HeadersAndSectionsPlaceRows)
{
    // From the top: rows at 0-88 and 88-132, the header of section 1 at 132-154, then its rows at
    // 154-242, 242-286 and 286-330. The point at 250 below therefore hits the second row of
    // section 1.
    source->rows = {2, 3};
    table->ReloadData();
    EXPECT_EQ(table->RectForHeader(0), MakeRect(0, 0, 320, 0));
    EXPECT_EQ(table->RectForHeader(1), MakeRect(0, 132, 320, 22));
    EXPECT_EQ(table->RectForRow({1, 0}), MakeRect(0, 154, 320, 88));
    // Section 1 has rows 0 to 2; an index past the end gives the null rectangle.
    EXPECT_TRUE(IsNull(table->RectForRow({1, 3})));
    CIndexPath path;
    ASSERT_TRUE(table->IndexPathForPoint(MakePoint(5, 250), &path));
    EXPECT_EQ(path, (CIndexPath{1, 1}));
    EXPECT_FALSE(table->IndexPathForPoint(MakePoint(5, 140), &path)); // on the header
}

TEST_F(TableViewTest, TableHeaderViewStandsAboveTheRowsAndScrollsWithThem)
{
    source->rows = {3};
    table->ReloadData();
    // Only the height of this frame survives. The table replaces the origin and the width, and
    // every row moves down by 300.
    auto header = CView::Create(MakeRect(7, 9, 100, 300));
    table->SetTableHeaderView(header);
    EXPECT_EQ(header->Superview(), table.get());
    EXPECT_EQ(header->Frame(), MakeRect(0, 0, 320, 300)) << "the table's width, its own height";
    EXPECT_EQ(table->RectForRow({0, 0}), MakeRect(0, 300, 320, 88));
    EXPECT_EQ(table->ContentSize().height, 300 + 88 + 2 * 44);
    // 300 + 176 = 476 fits into 480 points, so all three rows are on screen.
    EXPECT_EQ(table->VisibleCells().size(), 3u);
    table->SetFrame(MakeRect(0, 0, 500, 480));
    table->ReloadData();
    EXPECT_EQ(header->Frame(), MakeRect(0, 0, 500, 300));
    // The local pointer still owns the view, so its superview can be read after the table has let
    // it go.
    table->SetTableHeaderView(nullptr);
    EXPECT_EQ(header->Superview(), nullptr);
    EXPECT_EQ(table->RectForRow({0, 0}), MakeRect(0, 0, 500, 88));
}

TEST_F(TableViewTest, TitledSectionsShowABarWhileInView)
{
    // The header of section 1 lies at 132-154 and section 2 begins at 330. Its 40 rows take 2,112
    // points, so the content is 2,442 high and an offset of 1500 is within range.
    source->rows = {2, 3, 40};
    table->ReloadData();
    EXPECT_EQ(table->HeaderViewForSection(0), nullptr); // untitled: no bar
    EXPECT_EQ(table->HeaderViewForSection(2), nullptr);
    CView* bar = table->HeaderViewForSection(1);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Frame(), table->RectForHeader(1));
    ASSERT_EQ(bar->Subviews().size(), 1u);
    auto* title = dynamic_cast<CLabel*>(bar->Subviews()[0].get());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Text(), u"Later");
    // Scrolled away, the bar goes; back, it comes again, once.
    table->SetContentOffset(MakePoint(0, 1500));
    EXPECT_EQ(table->HeaderViewForSection(1), nullptr);
    table->SetContentOffset(MakePoint(0, 100));
    ASSERT_NE(table->HeaderViewForSection(1), nullptr);
    // Every subview that is not a cell counts as a bar, so a second copy left over from before the
    // scroll would make this 2.
    size_t bars = 0;
    for (const auto& sub : table->Subviews()) {
        bars += dynamic_cast<CTableViewCell*>(sub.get()) == nullptr;
    }
    EXPECT_EQ(bars, 1u);
}

TEST_F(TableViewTest, DeletionsThatDoNotAddUpReloadWholeAndLog)
{
    source->rows = {5};
    table->ReloadData();
    std::vector<std::string> logged;
    // The lambda refers to the local vector, so the previous sink is put back before that goes out
    // of scope. The line is copied into a string, as a view does not own its text.
    LogSink before = SetLogSink([&](ELogLevel, std::string_view line) { logged.emplace_back(line); });
    // The source drops the row before the table is told. The table then checks its old count
    // against the new one: 5 - 1 = 4 agrees, so nothing is logged.
    source->rows = {4};
    table->DeleteRows({{0, 2}});
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(table->NumberOfRows(0), 4);
    // The data source forgot to drop the row: reload, logged, no crash.
    table->DeleteRows({{0, 1}});
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(table->NumberOfRows(0), 4);
    EXPECT_EQ(table->VisibleCells().size(), 4u);
    // Section 3 does not exist and row -1 is no row; the two bad paths together add one log line,
    // not two.
    table->DeleteRows({{3, 0}, {0, -1}}); // out of range: the same
    EXPECT_EQ(logged.size(), 2u);
    SetLogSink(before);
}

TEST_F(TableViewTest, TapsSelectUnlessSelectionIsOff)
{
    auto root = CView::Create(MakeRect(0, 0, 320, 480));
    root->AddSubview(table);
    CTouchDispatch dispatch;
    // The finger stays down for 0.05 seconds, and the half second afterwards keeps one tap apart
    // from the next.
    auto tap = [&](CPoint p) {
        dispatch.Began(*root, p);
        clock.Advance(0.05);
        dispatch.Ended(p);
        clock.Advance(0.5);
    };
    tap(MakePoint(100, 100)); // row 1 (88..132)
    ASSERT_EQ(source->selected, (std::vector<CIndexPath>{{0, 1}}));
    EXPECT_TRUE(table->CellForRow({0, 1})->IsSelected());
    table->allowsSelection = false;
    // 150 lies on row 2 (132-176), which would have been selected before the switch was turned
    // off.
    tap(MakePoint(100, 150));
    EXPECT_EQ(source->selected.size(), 1u);
    // The data source is weak: gone, the table shows nothing.
    source.reset();
    table->ReloadData();
    EXPECT_TRUE(table->VisibleCells().empty());
}

// ---- row reordering ----

// Five named rows; the first stays put, the others move. A row let go on
// the first comes back.
class CReorderSource : public ITableViewDataSource, public ITableViewDelegate {
public:
    std::vector<std::string> items{"a", "b", "c", "d", "e"};
    std::vector<std::pair<CIndexPath, CIndexPath>> moves;

    int NumberOfRows(CTableView&, int) override { return int(items.size()); }
    std::shared_ptr<CTableViewCell> CellForRow(CTableView&, const CIndexPath& path) override
    {
        auto cell = CTableViewCell::Create(ETableViewCellStyle::kDefault, "row");
        // Each char is widened to one UTF-16 unit, which is right only for ASCII names such as
        // these.
        cell->TextLabel().SetText(std::u16string(items[size_t(path.row)].begin(), items[size_t(path.row)].end()));
        return cell;
    }
    bool CanMoveRow(CTableView&, const CIndexPath& path) override { return path.row > 0; }
    // The target row counts in the list as it stands once the item has been taken out, hence erase
    // before insert. Moving 1 to 3 in abcde gives acde, then acdbe. The item is copied first
    // because the erase destroys it.
    void MoveRow(CTableView&, const CIndexPath& from, const CIndexPath& to) override
    {
        moves.emplace_back(from, to);
        std::string item = items[size_t(from.row)];
        items.erase(items.begin() + from.row);
        items.insert(items.begin() + to.row, item);
    }
    CIndexPath TargetIndexPathForMove(CTableView&, const CIndexPath& from, const CIndexPath& proposed) override
    {
        // Answering with the starting path means "stay": the table then does not call MoveRow at
        // all.
        return proposed.row == 0 ? from : proposed;
    }
};

TEST(TableViewReorder, RowsDraggedByTheirGripsMoveAndTheDelegateMaySendThemBack)
{
    CVirtualClock clock;
    CRunLoop loop(clock);
    SetProcessClock(&clock);
    SetMainRunLoop(&loop);
    // The rows are 44 high, as this source gives no heights. A finger let go at 152 is over row 3,
    // at 54 over row 1, and at 400 it is past the end at 220, which counts as row 4. 110 is the
    // middle of row 2, so that drag covers no distance.
    const struct {
        const char* name;
        int row;      // whose grip is dragged
        double toY;   // where the finger lets go, in the table
        bool editing;
        std::string order;
        size_t moves;
    } cases[] = {
        {"down two rows", 1, 3 * 44 + 20, true, "acdbe", 1},
        {"up to row 1", 4, 44 + 10, true, "aebcd", 1},
        {"onto the fixed row: back", 3, 10, true, "abcde", 0},
        {"below every row: the last", 2, 400, true, "abdec", 1},
        {"let go where it started", 2, 2 * 44 + 22, true, "abcde", 0},
        {"not editing: no grips", 2, 10, false, "abcde", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = CWindow::Create(MakeRect(0, 0, 320, 480));
        auto table = CTableView::Create(MakeRect(0, 0, 320, 480));
        // A new source for each case, so that an order changed by one drag does not reach the
        // next.
        auto source = std::make_shared<CReorderSource>();
        table->SetDataSource(source);
        table->SetTableDelegate(source);
        window->AddSubview(table);
        table->SetEditing(c.editing);
        // The cells have to be laid out before they are looked up and their grips aimed at.
        window->LayoutIfNeeded();
        CTableViewCell* fixed = table->CellForRow({0, 0});
        ASSERT_TRUE(fixed);
        // CanMoveRow refuses row 0, so it has no grip even while the table is being edited.
        EXPECT_FALSE(fixed->ShowsReorderControl());
        CTableViewCell* cell = table->CellForRow({0, c.row});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->ShowsReorderControl(), c.editing);
        const CRect row = table->RectForRow({0, c.row});
        // The middle of the grip at the right edge. The table fills the window from its origin and
        // is not scrolled, so a table point is also the window point the driver needs.
        const CPoint grip = MakePoint(MaxX(row) - CTableViewCell::kReorderControlWidth / 2, MidY(row));
        CTouchDriver(*window, clock).Drag(grip, MakePoint(grip.x, c.toY), 0.4);
        EXPECT_FALSE(table->IsReordering());
        std::string order;
        for (const auto& item : source->items)
            order += item;
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(source->moves.size(), c.moves);
        // The table asked for its rows again: they show the new order.
        EXPECT_EQ(table->CellForRow({0, 1})->TextLabel().Text(), std::u16string(1, char16_t(c.order[1])));
    }
    SetMainRunLoop(nullptr);
    SetProcessClock(nullptr);
}

TEST(TableViewReorder, LeavingEditingHidesTheGripsOfRowsOnScreen)
{
    auto table = CTableView::Create(MakeRect(0, 0, 320, 480));
    auto source = std::make_shared<CReorderSource>();
    table->SetDataSource(source);
    table->LayoutIfNeeded();
    // The control does not exist until editing first asks for it.
    EXPECT_EQ(table->CellForRow({0, 1})->ReorderControl(), nullptr);
    table->SetEditing(true);
    ASSERT_TRUE(table->CellForRow({0, 1})->ShowsReorderControl());
    EXPECT_EQ(table->CellForRow({0, 1})->ReorderControl()->Frame(),
              MakeRect(320 - CTableViewCell::kReorderControlWidth, 0, CTableViewCell::kReorderControlWidth, 44));
    table->SetEditing(false);
    EXPECT_FALSE(table->CellForRow({0, 1})->ShowsReorderControl());
    // A point outside every row proposes the nearest one.
    CIndexPath path;
    // Unlike IndexPathForPoint, this finds a row for points above and below them all. Row 0 is
    // proposed although it cannot move; turning it down is left to TargetIndexPathForMove.
    ASSERT_TRUE(table->ProposedIndexPathForPoint(MakePoint(10, -30), &path));
    EXPECT_EQ(path, (CIndexPath{0, 0}));
    ASSERT_TRUE(table->ProposedIndexPathForPoint(MakePoint(10, 1000), &path));
    EXPECT_EQ(path, (CIndexPath{0, 4}));
}

TEST(TableViewReorder, ARowWhoseDataWentMidDragIsNotMoved)
{
    CVirtualClock clock;
    CRunLoop loop(clock);
    SetProcessClock(&clock);
    SetMainRunLoop(&loop);
    {
        // The block ends the life of the views and of the touch dispatch while the clock and the
        // run loop are still installed.
        auto root = CView::Create(MakeRect(0, 0, 320, 480));
        auto table = CTableView::Create(MakeRect(0, 0, 320, 480));
        auto source = std::make_shared<CReorderSource>();
        table->SetDataSource(source);
        table->SetTableDelegate(source);
        root->AddSubview(table);
        table->SetEditing(true);
        root->LayoutIfNeeded();
        // The last row's grip taken and dragged up ...
        const CRect row = table->RectForRow({0, 4});
        CPoint finger = MakePoint(MaxX(row) - 10, MidY(row));
        CTouchDispatch touch;
        touch.Began(*root, finger);
        // Ten moves of 15 points take the finger from 198, the middle of row 4, up to 48, which is
        // over row 1. Letting go there would normally move the row.
        for (int i = 0; i < 10; ++i) {
            clock.Advance(1.0 / 60);
            finger.y -= 15;
            touch.Moved(finger);
        }
        ASSERT_TRUE(table->IsReordering());
        // ... while its entry goes.
        source->items.resize(3);
        table->ReloadData();
        touch.Ended(finger);
        EXPECT_FALSE(table->IsReordering());
        EXPECT_TRUE(source->moves.empty());
        EXPECT_EQ(source->items, (std::vector<std::string>{"a", "b", "c"}));
    }
    SetMainRunLoop(nullptr);
    SetProcessClock(nullptr);
}

} // namespace
}  // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {
namespace {

// Rows deleted through the editing style: one row may not be deleted.
class CDeletingSource : public CSource {
public:
    std::vector<CIndexPath> committed;
    // Read on every question, so a test can change it while a button is already showing.
    int undeletable = 3;
    ETableViewCellEditingStyle EditingStyleForRow(CTableView&, const CIndexPath& path) override
    {
        return path.row == undeletable ? ETableViewCellEditingStyle::kNone : ETableViewCellEditingStyle::kDelete;
    }
    void CommitEditingStyle(CTableView& table, ETableViewCellEditingStyle style, const CIndexPath& path) override
    {
        if (style == ETableViewCellEditingStyle::kDelete) {
            committed.push_back(path);
            // The count has to drop before the reload, which reads it. Heights depend on the row
            // number alone, so the rows on screen keep their places after a deletion.
            --rows[size_t(path.section)];
            table.ReloadData();
        }
    }
};

class TableSwipeTest : public TableViewTest {
protected:
    // The base constructor has already connected its own source; this one takes its place, and the
    // reload makes the table read from it.
    TableSwipeTest()
    {
        table->SetDataSource(deleting);
        table->SetTableDelegate(deleting);
        table->allowsSwipeToDelete = true;
        window->AddSubview(table);
        table->ReloadData();
    }
    // The button belongs to a cell, while the fingers touch the window, so its middle is converted
    // to window coordinates.
    CPoint ButtonMiddle() const
    {
        CButton* button = table->DeleteConfirmationButton();
        const CRect r = button->ConvertRectTo(button->Bounds(), window.get());
        return MakePoint(MidX(r), MidY(r));
    }
    std::shared_ptr<CDeletingSource> deleting = std::make_shared<CDeletingSource>();
    // Declared before the driver, which is built with a reference to it. Both are destroyed before
    // the base destructor removes the clock.
    std::shared_ptr<CWindow> window = CWindow::Create(MakeRect(0, 0, 320, 480));
    CTouchDriver fingers{*window, clock};
};

} // namespace

// Which drags show the Delete button, and on which row (rows: 0 is 0-88,
// 1 is 88-132, 3 is 176-220).
TEST_F(TableSwipeTest, ASwipeLeftOnADeletableRowShowsTheButton)
{
    // The drag on row 0 drifts 10 points down over 130 to the left and still counts as a swipe. 20
    // points to the left are too few, with or without a long way down.
    const struct {
        const char* name;
        CPoint from, to;
        bool allowed;
        int row; // -1: no button
    } cases[] = {
        {"leftwards on row 1", {300, 110}, {200, 110}, true, 1},
        {"leftwards on row 0", {250, 40}, {120, 50}, true, 0},
        {"row 3 may not be deleted", {300, 200}, {200, 200}, true, -1},
        {"rightwards", {100, 110}, {250, 110}, true, -1},
        {"too short", {300, 110}, {280, 110}, true, -1},
        {"mostly downwards", {300, 110}, {280, 300}, true, -1},
        {"the table does not allow it", {300, 110}, {200, 110}, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table->allowsSwipeToDelete = c.allowed;
        // The cases share one table, so each starts from the top with its rows read anew.
        table->SetContentOffset(MakePoint(0, 0));
        table->ReloadData();
        fingers.Drag(c.from, c.to, 0.3);
        ASSERT_EQ(table->SwipedRow().has_value(), c.row >= 0);
        if (c.row >= 0) {
            EXPECT_EQ(*table->SwipedRow(), (CIndexPath{0, c.row}));
            EXPECT_EQ(table->DeleteConfirmationButton()->Superview(), table->CellForRow({0, c.row}));
            EXPECT_EQ(table->ContentOffset(), MakePoint(0, 0)) << "a swipe does not scroll";
        }
        EXPECT_TRUE(deleting->committed.empty());
        EXPECT_TRUE(deleting->selected.empty());
    }
}

// The button deletes its row through the data source; a tap elsewhere puts
// it away without selecting, and the next tap selects again.
TEST_F(TableSwipeTest, TheButtonDeletesAndATapElsewherePutsItAway)
{
    fingers.Drag(MakePoint(300, 110), MakePoint(200, 110), 0.3);
    ASSERT_TRUE(table->SwipedRow());
    fingers.Tap(ButtonMiddle());
    EXPECT_EQ(deleting->committed, (std::vector<CIndexPath>{{0, 1}}));
    EXPECT_EQ(deleting->rows[0], 9999);
    EXPECT_FALSE(table->SwipedRow());
    // The table keeps the button object after use; having no superview is what shows it is put
    // away.
    EXPECT_EQ(table->DeleteConfirmationButton()->Superview(), nullptr);
    EXPECT_TRUE(deleting->selected.empty());

    fingers.Wait(1);
    fingers.Drag(MakePoint(300, 150), MakePoint(200, 150), 0.3);
    ASSERT_TRUE(table->SwipedRow());
    fingers.Wait(1);
    // 240 lies on row 4 (220-264), not on row 2, whose button is showing.
    fingers.Tap(MakePoint(100, 240));
    EXPECT_FALSE(table->SwipedRow());
    EXPECT_TRUE(deleting->selected.empty()) << "the tap only put the button away";
    fingers.Wait(1);
    fingers.Tap(MakePoint(100, 240));
    EXPECT_EQ(deleting->selected, (std::vector<CIndexPath>{{0, 4}}));

    // A scroll puts it away as well; a row that stopped being deletable
    // since the swipe is not deleted.
    fingers.Wait(1);
    fingers.Drag(MakePoint(300, 110), MakePoint(200, 110), 0.3);
    ASSERT_TRUE(table->SwipedRow());
    table->SetContentOffset(MakePoint(0, 10));
    EXPECT_FALSE(table->SwipedRow());
    table->SetContentOffset(MakePoint(0, 0));
    fingers.Wait(1);
    fingers.Drag(MakePoint(300, 110), MakePoint(200, 110), 0.3);
    ASSERT_TRUE(table->SwipedRow());
    // Changed while the button is up and without a reload: the style must be asked for again at
    // the tap, not remembered from the swipe. The one commit counted below is the earlier one.
    deleting->undeletable = 1;
    fingers.Tap(ButtonMiddle());
    EXPECT_EQ(deleting->committed.size(), 1u);
}


// The editing table's round minus at the left of each deletable row: a tap
// shows the row's Delete button, which deletes through the data source; a
// tap anywhere else puts the button away and does nothing more.
class TableDeleteControlTest : public TableSwipeTest {
protected:
    // With swiping off, the minus is the only way left to bring up the Delete button. The layout
    // gives the cells their controls before a test looks for them.
    TableDeleteControlTest()
    {
        table->allowsSwipeToDelete = false;
        table->SetEditing(true);
        window->LayoutIfNeeded();
    }
    CPoint Middle(CView& view) const
    {
        const CRect r = view.ConvertRectTo(view.Bounds(), window.get());
        return MakePoint(MidX(r), MidY(r));
    }
    // The row has to be on screen and deletable, since the cell and its control are used without a
    // check.
    CPoint Minus(int row) { return Middle(*table->CellForRow({0, row})->DeleteControl()); }
    bool Turned(int row)
    {
        const CImage shown = table->CellForRow({0, row})->DeleteControl()->CurrentImage();
        // Compares surfaces, not pixels, and so relies on a named picture giving the same surface
        // each time. The validity check keeps a missing picture from passing as the turned one.
        return shown.IsValid() && shown.Surface() == CImage::Named(CTableViewCell::kDeleteControlTurnedPicture).Surface();
    }
};

TEST_F(TableDeleteControlTest, OnlyDeletableRowsOfAnEditedTableShowTheMinus)
{
    // Rows 0 to 5 end at 352, so all of them are on screen; row 3 is the one without a minus.
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        CTableViewCell* cell = table->CellForRow({0, row});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->ShowsDeleteControl(), row != deleting->undeletable);
        if (cell->ShowsDeleteControl()) {
            EXPECT_EQ(cell->DeleteControl()->Frame(), MakeRect(0, 0, CTableViewCell::kDeleteControlWidth,
                                                               cell->Bounds().size.height));
            EXPECT_TRUE(cell->DeleteControl()->CurrentImage().IsValid()) << "the picture comes from the bundle";
            // The cell's own texts move right of the control.
            EXPECT_GE(cell->TextLabel().Frame().origin.x, CTableViewCell::kDeleteControlWidth);
        }
    }
    table->SetEditing(false);
    window->LayoutIfNeeded();
    for (const auto& [path, cell] : table->VisibleCells())
        EXPECT_FALSE(cell->ShowsDeleteControl()) << path.row;
    EXPECT_LT(table->CellForRow({0, 1})->TextLabel().Frame().origin.x, CTableViewCell::kDeleteControlWidth);
}

TEST_F(TableDeleteControlTest, MinusThenDeleteRemovesTheRowThroughTheDataSource)
{
    fingers.Tap(Minus(1));
    ASSERT_TRUE(table->SwipedRow());
    // The minus uses the same state as a swipe, so the row and its button are read in the same
    // way.
    EXPECT_EQ(*table->SwipedRow(), (CIndexPath{0, 1}));
    EXPECT_EQ(table->DeleteConfirmationButton()->Superview(), table->CellForRow({0, 1}));
    EXPECT_TRUE(Turned(1));
    EXPECT_TRUE(deleting->committed.empty()) << "the minus only asks";
    fingers.Wait(1);
    fingers.Tap(ButtonMiddle());
    EXPECT_EQ(deleting->committed, (std::vector<CIndexPath>{{0, 1}}));
    EXPECT_EQ(deleting->rows[0], 9999);
    EXPECT_FALSE(table->SwipedRow());
    EXPECT_TRUE(deleting->selected.empty());
}

TEST_F(TableDeleteControlTest, MinusThenATapElsewhereCancels)
{
    const struct {
        const char* name;
        int row;      // whose minus is tapped first
        int elsewhere; // negative: the body of row 4; else that row's minus
    } cases[] = {
        {"a row's body", 2, -1},
        {"another row's minus", 2, 4},
        {"the same minus again", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fingers.Wait(1);
        fingers.Tap(Minus(c.row));
        ASSERT_TRUE(table->SwipedRow());
        fingers.Wait(1);
        // Tapping the minus of row 4 only closes row 2; it does not open row 4 in the same tap, so
        // no row is left swiped.
        fingers.Tap(c.elsewhere >= 0 ? Minus(c.elsewhere) : MakePoint(200, 240));
        EXPECT_FALSE(table->SwipedRow());
        EXPECT_EQ(table->DeleteConfirmationButton()->Superview(), nullptr);
        EXPECT_FALSE(Turned(c.row));
        EXPECT_TRUE(deleting->committed.empty());
        EXPECT_TRUE(deleting->selected.empty()) << "an edited table selects nothing";
    }
    // Leaving editing puts a showing button away too.
    fingers.Wait(1);
    fingers.Tap(Minus(1));
    ASSERT_TRUE(table->SwipedRow());
    table->SetEditing(false);
    EXPECT_FALSE(table->SwipedRow());
    EXPECT_TRUE(deleting->committed.empty());
}

}  // namespace ORVIA_UNITY_ID
