/*
 * Drives the group table through taps, typed text and direct delegate calls, then checks its rows,
 * its list in memory and what reached the two doubles. SetUp installs a virtual clock and run loop
 * and fills the library double; Make builds the table, its stack and window from that; the tests
 * then act and read the results. Deletions and reorderings collect in the table until Done, while
 * new passcodes and added groups are written once they are confirmed. Screens are pushed and
 * popped over loop time, so a Settle comes before the top of the stack is checked.
 */
#include "Classes/BookManager/BookMgrGroupTableViewController.h"

#include "Classes/Settings/SettingUtilities.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/System/UsageStatistics.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/TouchDriver.h"
#include "Platform/Views/Window.h"
#include "tests/support/fonts/ResourceFontConfig.h"
#include "tests/support/render/PageCompare.h"
#include "tests/support/views/GroupTableDoubles.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

using Calls = std::vector<std::string>;

// The comma expression runs the font setup as a side effect of initialising this constant, ahead
// of the tests. The value is true whatever the call does, and the snapshot test reads it.
const bool kResourceFonts = (UseResourceFontConfig(), true);
const std::string kSnapshots = std::string(ORVIA_TEST_DATA_DIR) + "/Classes/BookManager/";

// Copies nothing until cairo has flushed its pending drawing, since the pixel data may be read
// directly only after that. The stride is passed along because a row in memory can be wider than
// its pixels.
ColourPicture PictureOf(const CImage& image)
{
    cairo_surface_t* s = image.Surface();
    cairo_surface_flush(s);
    return ColourOf(cairo_image_surface_get_data(s), image.PixelWidth(), image.PixelHeight(),
                    cairo_image_surface_get_stride(s));
}

// The table on a phone (or tablet) window as the root of a navigation
// controller, over the doubles: Local, Downloads, Novels (10), Poems (11,
// locked with 1234), Notes (12).
class GroupTableTest : public ::testing::Test {
protected:
    GroupTableTest() : loop(clock) {}
    void SetUp() override
    {
        // Kept before Make changes the device, so that TearDown can put it back for tests that
        // follow.
        saved = CurrentDevice();
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
        CUsageStatistics::Reset();
        // Custom groups get the ids 10, 11 and 12 in the order they are added here, and the tests
        // rely on those numbers.
        library->addCustom(u"Novels");
        library->addCustom(u"Poems", u"1234");
        library->addCustom(u"Notes");
        // Keyed by group id: id 1 gives Local its "7 books". Recent has id 0 and no entry, and its
        // label is expected to be empty.
        counts->counts = {{1, 7}, {2, 3}, {10, 2}, {11, 5}, {12, 0}};
    }
    // Views go first, while the clock and loop are still installed. Both of those are members of
    // the fixture, so the process-wide pointers to them must be cleared before it is destroyed.
    void TearDown() override
    {
        // The window is null when a test stops before Make.
        if (window)
            window->SetRootViewController(nullptr);
        window.reset();
        navigation.reset();
        table.reset();
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
        SetCurrentDevice(saved);
    }

    // Builds a new table, stack and window for one mode, current group and device. A second call
    // in a test replaces all three but keeps the doubles with their rows and recorded calls, so
    // tests clear the calls where old ones would get in the way.
    BookMgrGroupTableViewController& Make(int command = 0, int32_t current = 1,
                                          EDeviceProfile device = EDeviceProfile::kPhoneTall)
    {
        SetCurrentDevice(DeviceProfile(device));
        table = std::make_shared<BookMgrGroupTableViewController>();
        // Mode, groups, current group and both partners are set before the table goes into the
        // stack and window, so it has them when it comes on show.
        table->set_eCommandType(command);
        table->setArrGroup(library->getGroupArrayFromDatabase());
        table->setNCurrentGroupID(current);
        table->setDelegate(library);
        table->setLibrary(counts);
        navigation = CNavigationController::Create(table);
        const CDeviceFacts facts = CurrentDevice();
        window = CWindow::Create(MakeRect(0, 0, facts.screenWidth, facts.screenHeight));
        window->SetRootViewController(navigation);
        // The appearance calls are made by hand, and the layout pass after them gives the rows
        // their frames before a test taps or measures them.
        navigation->ViewWillAppear(false);
        navigation->ViewDidAppear(false);
        window->LayoutIfNeeded();
        return *table;
    }
    CTableView& Table() { return *table->tableView(); }
    // Gives null when the cell is not a group cell. Most callers dereference the result at once,
    // so the row has to exist and be on show.
    BookMgrGroupTableViewCell* Cell(int section, int row)
    {
        return dynamic_cast<BookMgrGroupTableViewCell*>(Table().CellForRow({section, row}));
    }
    // Made anew on each call, so touches go to the current window even after a second Make.
    CTouchDriver Fingers() { return CTouchDriver(*window, clock); }
    // Runs 0.6 seconds by the fixture's virtual clock, enough for a screen to be pushed or popped.
    void Settle() { loop.RunFor(0.6); }
    // Taps the middle of the view. The point is converted to window coordinates, which is where
    // the touch driver works, and the loop then settles.
    void Tap(CView& view)
    {
        const CRect b = view.Bounds();
        Fingers().Tap(view.ConvertPointTo(MakePoint(MidX(b), MidY(b)), window.get()));
        Settle();
    }
    // Lists the ids in arrGroup order with Recent at index 0. In normal mode a row of section 1 is
    // therefore at index row + 1: Poems, row 3, is arrGroup[4].
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const auto& g : table->arrGroup)
            ids.push_back(g->groupID());
        return ids;
    }
    // The passcode screen on top of the stack, typed into.
    void TypePasscode(const std::u16string& digits)
    {
        // Lets a push finish first; otherwise the passcode screen might not yet be at the top of
        // the stack.
        Settle();
        ASSERT_TRUE(table->passcodeViewController());
        ASSERT_EQ(navigation->TopViewController(), table->passcodeViewController());
        // Typing needs a focused field. As in other void helpers, a failed assertion here ends the
        // helper and not the test that called it.
        ASSERT_TRUE(Fingers().Type(digits));
        Settle();
    }

    // The device that was current before the test.
    CDeviceFacts saved;
    // Must be declared before the loop, which the constructor builds from it: members are
    // initialised in declaration order and destroyed in reverse.
    CVirtualClock clock;
    CRunLoop loop;
    // Acts as the table's delegate and as its store of groups. It keeps the rows and records each
    // write or choice as a string in calls.
    std::shared_ptr<CGroupLibraryDouble> library = std::make_shared<CGroupLibraryDouble>();
    // Supplies the book counts and records what the table asks of the library screen, such as
    // clearing the search bar or turning Edit on and off.
    std::shared_ptr<CGroupCountsDouble> counts = std::make_shared<CGroupCountsDouble>();
    std::shared_ptr<BookMgrGroupTableViewController> table;
    std::shared_ptr<CNavigationController> navigation;
    std::shared_ptr<CWindow> window;
};

} // namespace

TEST_F(GroupTableTest, NormalModeHasTheRecentRowApartAndMoveModeLeavesItOut)
{
    Make();
    // Six groups make 1 + 5 rows, as Recent has section 0 to itself.
    ASSERT_EQ(Table().NumberOfSections(), 2);
    EXPECT_EQ(Table().NumberOfRows(0), 1);
    EXPECT_EQ(Table().NumberOfRows(1), 5);
    EXPECT_EQ(Cell(0, 0)->stringValue(), u"Recent");
    EXPECT_EQ(Cell(1, 0)->stringValue(), u"Local");
    EXPECT_EQ(Cell(1, 1)->stringValue(), u"Downloads");
    EXPECT_EQ(table->titleLabel()->Text(), u"My Bookshelf");
    EXPECT_FALSE(table->editButton()->IsHidden());

    Make(BookMgrGroupTableViewController::kCommandMoving);
    // Recent goes together with its section, so the other groups keep their row numbers and move
    // from section 1 to section 0: Poems is {1, 3} in normal mode and {0, 3} here.
    ASSERT_EQ(Table().NumberOfSections(), 1);
    EXPECT_EQ(Table().NumberOfRows(0), 5);
    EXPECT_EQ(Cell(0, 0)->stringValue(), u"Local");
    EXPECT_EQ(Cell(0, 4)->stringValue(), u"Notes");
    EXPECT_EQ(table->titleLabel()->Text(), u"Move to Group");
    EXPECT_TRUE(table->editButton()->IsHidden());
    // Move mode: no lock button, no name to type into.
    EXPECT_TRUE(Cell(0, 3)->_lockSwitch->IsHidden());
    EXPECT_FALSE(Cell(0, 2)->_groupNameTextField->IsEnabled());
}

TEST_F(GroupTableTest, RowsShowCountsLocksCheckMarkAndEditingControls)
{
    // Id 10 is Novels, at {1, 2}, so that row should carry the check mark and be remembered in
    // lastIndexPath.
    Make(0, 10);
    // Outside editing: counts, the check mark on the current group, a
    // locked group's lock picture instead of its count.
    EXPECT_EQ(Cell(1, 0)->_booksCountLabel->Text(), u"7 books");
    EXPECT_EQ(Cell(0, 0)->_booksCountLabel->Text(), u"");
    EXPECT_FALSE(Cell(1, 2)->_selectedImageView->IsHidden());
    EXPECT_TRUE(Cell(1, 0)->_selectedImageView->IsHidden());
    EXPECT_EQ(table->lastIndexPath, (CIndexPath{1, 2}));
    EXPECT_FALSE(Cell(1, 3)->_groupLockImageView->IsHidden());
    EXPECT_TRUE(Cell(1, 3)->_booksCountLabel->IsHidden());
    EXPECT_TRUE(Cell(1, 2)->_groupLockImageView->IsHidden());
    EXPECT_FALSE(Cell(1, 2)->_booksCountLabel->IsHidden());
    EXPECT_TRUE(Cell(1, 2)->_lockSwitch->IsHidden());
    EXPECT_EQ(Cell(1, 2)->_groupNameTextField->Frame().origin.x, 25);
    EXPECT_FALSE(Cell(1, 2)->_groupNameTextField->IsEnabled());

    table->changeEditing();
    EXPECT_TRUE(table->isEditing());
    EXPECT_TRUE(Table().IsEditing());
    EXPECT_EQ(table->editButton()->CurrentTitle(), u"Done");
    EXPECT_TRUE(table->addGroupButton()->IsHidden());
    BookMgrGroupTableViewCell& novels = *Cell(1, 2);
    // Moved right by 35 from x 25, which leaves room for the delete control at the left of the
    // row.
    EXPECT_EQ(novels._groupNameTextField->Frame().origin.x, 60);
    EXPECT_TRUE(novels._groupNameTextField->IsEnabled());
    // The two tags use different keys: the name field carries the group's id plus 500, the lock
    // button its row plus 1000. A lock tag thus names a position and can go stale when rows move
    // or are deleted.
    EXPECT_EQ(novels._groupNameTextField->Tag(), 10 + 500);
    EXPECT_EQ(novels._lockSwitch->Tag(), 2 + 1000);
    EXPECT_FALSE(novels._lockSwitch->IsHidden());
    EXPECT_FALSE(novels._groupUnlockImageView->IsHidden());
    EXPECT_TRUE(novels._booksCountLabel->IsHidden());
    EXPECT_TRUE(novels._selectedImageView->IsHidden());
    // Poems has a passcode, so it shows the closed lock where Novels shows the open one.
    EXPECT_TRUE(Cell(1, 3)->_groupUnlockImageView->IsHidden());
    EXPECT_FALSE(Cell(1, 3)->_groupLockImageView->IsHidden());
    // The fixed rows neither delete nor move; custom ones do both.
    for (const CIndexPath& fixed : {CIndexPath{0, 0}, CIndexPath{1, 0}, CIndexPath{1, 1}}) {
        EXPECT_EQ(table->EditingStyleForRow(Table(), fixed), ETableViewCellEditingStyle::kNone);
        EXPECT_FALSE(table->CanMoveRow(Table(), fixed));
        EXPECT_FALSE(Table().CellForRow(fixed)->ShowsReorderControl());
    }
    EXPECT_FALSE(Cell(1, 0)->_groupNameTextField->IsEnabled());
    EXPECT_EQ(table->EditingStyleForRow(Table(), {1, 2}), ETableViewCellEditingStyle::kDelete);
    EXPECT_TRUE(table->CanMoveRow(Table(), {1, 4}));
    EXPECT_TRUE(Cell(1, 4)->ShowsReorderControl());
}

TEST_F(GroupTableTest, ACustomGroupDraggedAboveRowTwoSnapsBackAndOrdersReachTheLibraryOnDone)
{
    Make();
    table->changeEditing();
    // Each case drags from {1, 4}. A target on Recent, Local or Downloads falls back to that
    // start, while {1, 2}, the first custom row, is accepted. {1, 9}, past the end, also comes to
    // {1, 4}, which is both the start and the last row.
    const struct {
        CIndexPath proposed;
        CIndexPath target;
    } targets[] = {
        {{1, 0}, {1, 4}}, {{1, 1}, {1, 4}}, {{0, 0}, {1, 4}}, {{1, 2}, {1, 2}}, {{1, 9}, {1, 4}},
    };
    for (const auto& t : targets)
        EXPECT_EQ(table->TargetIndexPathForMove(Table(), {1, 4}, t.proposed), t.target);
    // Notes dragged by its grip above Novels.
    const CRect from = Table().RectForRow({1, 4}), to = Table().RectForRow({1, 2});
    // The grip is taken to be 15 points in from the row's right edge. Both ends of the drag are
    // converted to window coordinates before the touch.
    const CPoint grip = Table().ConvertPointTo(MakePoint(MaxX(from) - 15, MidY(from)), window.get());
    const CPoint drop = Table().ConvertPointTo(MakePoint(MaxX(to) - 15, MidY(to)), window.get());
    Fingers().Drag(grip, drop, 0.4);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2, 12, 10, 11}));
    // Dragged up onto Local it comes back.
    const CRect notes = Table().RectForRow({1, 2}), local = Table().RectForRow({1, 0});
    Fingers().Drag(Table().ConvertPointTo(MakePoint(MaxX(notes) - 15, MidY(notes)), window.get()),
                   Table().ConvertPointTo(MakePoint(MaxX(local) - 15, MidY(local)), window.get()), 0.4);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2, 12, 10, 11}));
    // Stale moves change nothing.
    table->MoveRow(Table(), {1, 7}, {1, 2});
    // The move above names a source row that does not exist. This one has a real source, Novels at
    // row 3, but its destination is a fixed row.
    table->MoveRow(Table(), {1, 3}, {1, 0});
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2, 12, 10, 11}));
    EXPECT_TRUE(library->calls.empty());
    table->changeEditing();
    // Each entry reads id@order, the order being the group's index in arrGroup: Notes, dragged
    // from index 5 to 3, is written as 12@3.
    EXPECT_EQ(library->calls, Calls{"editDone 0@0 1@1 2@2 12@3 10@4 11@5"});
}

TEST_F(GroupTableTest, TwoDeletionsThenDoneRemoveBothInOrderThenWriteTheRest)
{
    Make();
    table->changeEditing();
    // The lower row goes first, so row 2 still means Novels in the next call. The other way round,
    // Notes would have moved up to row 3.
    table->CommitEditingStyle(Table(), ETableViewCellEditingStyle::kDelete, {1, 4}); // Notes
    table->CommitEditingStyle(Table(), ETableViewCellEditingStyle::kDelete, {1, 2}); // Novels
    // Fixed rows, stale rows and the locked group (it asks first) do not go.
    table->CommitEditingStyle(Table(), ETableViewCellEditingStyle::kDelete, {1, 0});
    table->CommitEditingStyle(Table(), ETableViewCellEditingStyle::kDelete, {1, 9});
    // Row 2 is Poems now that Novels is gone, and a style other than delete leaves it alone.
    table->CommitEditingStyle(Table(), ETableViewCellEditingStyle::kInsert, {1, 2});
    EXPECT_EQ(table->arrWillRemoveGroupID, (std::vector<int32_t>{12, 10}));
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2, 11}));
    EXPECT_EQ(Table().NumberOfRows(1), 3);
    // Nothing reaches the library before Done.
    EXPECT_TRUE(library->calls.empty());
    table->changeEditing();
    // Removals come first, in the order they were made, and the remaining groups are then numbered
    // without gaps: Poems goes from 4 to 3.
    EXPECT_EQ(library->calls, (Calls{"remove 12", "remove 10", "editDone 0@0 1@1 2@2 11@3"}));
    EXPECT_TRUE(table->arrWillRemoveGroupID.empty());
    // One event for each of the two deleted groups.
    EXPECT_EQ(CUsageStatistics::Events(), (std::vector<std::string>{"MANAGER_REMOVEGROUP label=iPhone Less than 5",
                                                                    "MANAGER_REMOVEGROUP label=iPhone Less than 5"}));
}

TEST_F(GroupTableTest, AGroupAddedInTheListIsSavedOnlyWithANewName)
{
    Make();
    Tap(*table->addGroupButton());
    ASSERT_TRUE(table->isAddingBooksGroup());
    EXPECT_EQ(Table().NumberOfRows(1), 6);
    // A provisional id: with six groups it is 6 + 1 = 7. It serves until the save, after which the
    // list is reloaded and holds the id the library gave.
    EXPECT_EQ(table->arrGroup.back()->groupID(), 7); // n + 1
    EXPECT_FALSE(table->saveButton()->IsHidden());
    EXPECT_TRUE(table->editButton()->IsHidden());
    EXPECT_TRUE(table->addGroupButton()->IsHidden());
    EXPECT_FALSE(table->saveButton()->IsEnabled());
    CTextField* field = Cell(1, 5)->_groupNameTextField.get();
    // The new row's field takes the keyboard by itself, which is why the typing below needs no
    // tap.
    ASSERT_TRUE(field->IsFirstResponder());
    // Blank covers newlines, tabs and the wide space U+3000 as well as plain spaces. A taken name
    // must match exactly: "Novels" is refused, while "Novels " with a trailing space counts as
    // new.
    const struct {
        std::u16string text;
        bool save;
    } names[] = {
        {u"   ", false}, {u" \n\t\u3000", false}, {u"Novels", false}, {u"Novels ", true}, {u"Plays", true},
    };
    for (const auto& n : names) {
        // Typing adds to the text already there, so the field is emptied before each case.
        field->SetText(std::u16string());
        ASSERT_TRUE(Fingers().Type(n.text));
        EXPECT_EQ(table->saveButton()->IsEnabled(), n.save) << std::string(n.text.begin(), n.text.end());
        // The name is kept just as typed, spaces included, even when it cannot be saved.
        EXPECT_EQ(table->tempGroupName(), n.text);
    }
    // The keyboard capitalises the words of a group name.
    field->SetText(std::u16string());
    ASSERT_TRUE(Fingers().Type(u"old tales"));
    EXPECT_EQ(table->tempGroupName(), u"Old Tales");
    field->SetText(u"  ");
    // Text set by code is followed by this call made by hand, so that the table takes up the new
    // text and updates its Save button.
    table->textFieldChanging(*field);
    // A blank name: the return key is refused and nothing is saved.
    EXPECT_FALSE(table->ShouldReturn(*field));
    EXPECT_TRUE(table->isAddingBooksGroup());
    field->SetText(u"Plays");
    table->textFieldChanging(*field);
    Tap(*table->saveButton());
    EXPECT_FALSE(table->isAddingBooksGroup());
    EXPECT_EQ(library->calls, Calls{"add Plays 7"});
    // Reloaded from the library: the new group with its own id.
    ASSERT_EQ(table->arrGroup.size(), 7u);
    EXPECT_EQ(table->arrGroup.back()->groupID(), library->rows.back().id);
    EXPECT_EQ(CUsageStatistics::Events(), std::vector<std::string>{"MANAGER_ADDGROUP label=iPhone Between 5 and 10"});
    EXPECT_FALSE(table->addGroupButton()->IsHidden());
    EXPECT_FALSE(table->editButton()->IsHidden());
}

TEST_F(GroupTableTest, ALibraryThatRefusesTheNewGroupLeavesTheListAsStored)
{
    Make();
    // The double still records the attempted write but does not keep it.
    library->refuseWrites = true;
    table->addBooksGroup();
    Fingers().Type(u"Plays");
    // The return key is accepted because the name itself is good; it is the library that refuses.
    // The list then drops the provisional row and is back to six, and no event is counted.
    EXPECT_TRUE(table->ShouldReturn(*Cell(1, 5)->_groupNameTextField));
    EXPECT_EQ(library->calls, Calls{"add Plays 7"});
    EXPECT_EQ(table->arrGroup.size(), 6u);
    EXPECT_TRUE(CUsageStatistics::Events().empty());
}

TEST_F(GroupTableTest, ALockedGroupAsksForItsPasscodeInNormalModeOnly)
{
    Make();
    const CRect poems = Table().RectForRow({1, 3});
    // Lands 5 points in from the row's left edge, clear of the name field that starts at x 25.
    Fingers().Tap(Table().ConvertPointTo(MakePoint(MinX(poems) + 5, MidY(poems)), window.get()));
    EXPECT_TRUE(library->chosen.empty());
    ASSERT_TRUE(table->passcodeViewController());
    EXPECT_EQ(table->passcodeViewController()->Action(), EPasscodeAction::kEnter);
    EXPECT_TRUE(table->passcodeViewController()->IsSimple());
    EXPECT_EQ(table->passcodeViewController()->contentSizeForViewInPopover, MakeSize(320, 50));
    // The group waiting for its passcode remembers its row, so the choice can be completed once
    // the digits are right: lastIndexPath then becomes {1, 3}.
    EXPECT_EQ(table->passcodeGroup()->_indexPathInTableView().row, 3);
    TypePasscode(u"1233");
    EXPECT_TRUE(library->chosen.empty());
    // A wrong passcode keeps the screen up, so the right one can be typed into it next.
    EXPECT_EQ(table->passcodeViewController()->FailedAttempts(), 1);
    TypePasscode(u"1234");
    EXPECT_EQ(library->calls, Calls{"select 11"});
    EXPECT_EQ(table->lastIndexPath, (CIndexPath{1, 3}));
    EXPECT_EQ(counts->calls, (Calls{"clearSearchBar", "edit on"}));

    Make(BookMgrGroupTableViewController::kCommandMoving);
    library->calls.clear();
    // Moving books into a locked group asks for no passcode; the choice goes straight to the
    // library.
    table->DidSelectRow(Table(), {0, 3});
    EXPECT_FALSE(table->passcodeViewController());
    EXPECT_EQ(library->calls, Calls{"select 11"});
    // A cancelled passcode screen goes and nothing is chosen.
    Make();
    library->calls.clear();
    table->DidSelectRow(Table(), {1, 3});
    Settle();
    table->passcodeViewController()->Cancel();
    Settle();
    EXPECT_EQ(navigation->TopViewController(), table.get());
    EXPECT_TRUE(library->calls.empty());
    // The recent row turns the library's Edit off.
    table->DidSelectRow(Table(), {0, 0});
    EXPECT_EQ(library->calls, Calls{"select 0"});
    EXPECT_EQ(counts->calls.back(), "edit off");
}

// The delete control of the editing table: only custom groups show the
// round minus; tapped, it brings up the row's Delete button, which deletes
// the group as editing goes on (the library hears of it on Done); a tap
// elsewhere cancels; a locked group asks for its passcode first.
TEST_F(GroupTableTest, TheMinusThenDeleteRemovesACustomGroupAndATapElsewhereCancels)
{
    Make();
    for (const CIndexPath& row : {CIndexPath{0, 0}, CIndexPath{1, 2}})
        EXPECT_FALSE(Table().CellForRow(row)->ShowsDeleteControl()) << "no control outside editing";
    table->changeEditing();
    // Gives the delete controls their frames before they are measured and tapped.
    window->LayoutIfNeeded();
    for (const CIndexPath& fixed : {CIndexPath{0, 0}, CIndexPath{1, 0}, CIndexPath{1, 1}})
        EXPECT_FALSE(Table().CellForRow(fixed)->ShowsDeleteControl()) << fixed.section << "," << fixed.row;
    for (int row = 2; row <= 4; ++row) {
        ASSERT_TRUE(Cell(1, row)->ShowsDeleteControl()) << row;
        // Left of the name field, which moved to x 60.
        EXPECT_LE(MaxX(Cell(1, row)->DeleteControl()->Frame()), Cell(1, row)->_groupNameTextField->Frame().origin.x);
    }
    // Cancelled by a tap on another row's name field: nothing goes and the
    // field does not take the keyboard.
    Tap(*Cell(1, 4)->DeleteControl());
    // SwipedRow is the row whose Delete button is out. It is empty again once the tap elsewhere
    // has cancelled.
    ASSERT_EQ(Table().SwipedRow(), (std::optional<CIndexPath>{{1, 4}}));
    Tap(*Cell(1, 2)->_groupNameTextField);
    EXPECT_FALSE(Table().SwipedRow());
    EXPECT_FALSE(Cell(1, 2)->_groupNameTextField->IsFirstResponder());
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2, 10, 11, 12}));
    // Notes deleted by its minus and the Delete button.
    Tap(*Cell(1, 4)->DeleteControl());
    // The button is there only while a row is waiting for confirmation, so it is checked before it
    // is dereferenced.
    ASSERT_TRUE(Table().DeleteConfirmationButton());
    Tap(*Table().DeleteConfirmationButton());
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2, 10, 11}));
    EXPECT_EQ(table->arrWillRemoveGroupID, std::vector<int32_t>{12});
    EXPECT_EQ(Table().NumberOfRows(1), 4);
    EXPECT_TRUE(library->calls.empty());
    // Poems is locked: its Delete button asks for the passcode.
    Tap(*Cell(1, 3)->DeleteControl());
    Tap(*Table().DeleteConfirmationButton());
    ASSERT_TRUE(table->passcodeViewController());
    EXPECT_EQ(table->passcodeViewController()->Action(), EPasscodeAction::kConfirmDelete);
    TypePasscode(u"1234");
    // The right passcode completes the deletion, with no second tap on Delete.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2, 10}));
    Tap(*table->editButton());
    EXPECT_EQ(library->calls, (Calls{"remove 12", "remove 11", "editDone 0@0 1@1 2@2 10@3"}));
}

TEST_F(GroupTableTest, LockingUnlockingAndDeletingALockedGroupGoThroughThePasscodeScreen)
{
    Make();
    table->changeEditing();
    // Novels locked: typed twice, written at once, counted.
    Tap(*Cell(1, 2)->_lockSwitch);
    ASSERT_TRUE(table->passcodeViewController());
    EXPECT_EQ(table->passcodeViewController()->Action(), EPasscodeAction::kSetNew);
    // A new passcode is asked for twice. The helper checks on its second call that the screen is
    // still on top, so one entry alone does not close it.
    TypePasscode(u"2468");
    TypePasscode(u"2468");
    EXPECT_EQ(navigation->TopViewController(), table.get());
    ASSERT_TRUE(library->find(10));
    // Already in the library although editing goes on, unlike deletions and orders, which wait for
    // Done.
    EXPECT_EQ(library->find(10)->passcode, u"2468");
    EXPECT_EQ(CUsageStatistics::Events(), std::vector<std::string>{"MANAGER_ENCRYPTIONGROUP label=iPhone"});
    // Poems unlocked with its passcode.
    table->groupLockSwitch(1003); // row 3's lock button
    EXPECT_EQ(table->passcodeViewController()->Action(), EPasscodeAction::kRemove);
    TypePasscode(u"1234");
    EXPECT_EQ(library->find(11)->passcode, u"");
    // The table's own list has lost the passcode too, not just the stored group.
    EXPECT_FALSE(BookMgrGroupTableViewController::hasPasscode(*table->arrGroup[4]));
    // Novels, locked now, deleted: asked first, gone on Done.
    library->calls.clear();
    table->CommitEditingStyle(Table(), ETableViewCellEditingStyle::kDelete, {1, 2});
    ASSERT_TRUE(table->passcodeViewController());
    EXPECT_EQ(table->passcodeViewController()->Action(), EPasscodeAction::kConfirmDelete);
    // All six groups stay in the list until the passcode has been typed.
    EXPECT_EQ(Ids().size(), 6u);
    TypePasscode(u"2468");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2, 11, 12}));
    table->changeEditing();
    EXPECT_EQ(library->calls, (Calls{"remove 10", "editDone 0@0 1@1 2@2 11@3 12@4"}));
    // Stale lock tags do nothing.
    for (int tag : {0, 999, 1000, 1001, 1005, 50000, -7})
        table->groupLockSwitch(tag);
    // The tags just sent were below 1000, on the fixed rows (1000 and 1001) or past the last row.
    // After the deletion section 1 has rows 0 to 3, so 1005 points at nothing.
    EXPECT_FALSE(table->passcodeViewController());
}

TEST_F(GroupTableTest, RenamingInPlaceKeepsDoneOffWhileTheNameIsBlankOrTaken)
{
    Make();
    table->changeEditing();
    BookGroupName& novels = *Cell(1, 2)->_groupNameTextField;
    ASSERT_TRUE(novels.BecomeFirstResponder());
    // Typed into Novels' own field: its own name is allowed, while blank names and those of other
    // groups are not. The Done button, rightButtonEnabled and the return key have to agree in each
    // case.
    const struct {
        std::u16string text;
        bool done;
    } names[] = {
        {u"", false}, {u"  ", false}, {u"Notes", false}, {u"Poems", false}, {u"Novels", true}, {u"Fiction", true},
    };
    for (const auto& n : names) {
        novels.SetText(n.text);
        table->textFieldChanging(novels);
        EXPECT_EQ(table->editButton()->IsEnabled(), n.done);
        EXPECT_EQ(table->rightButtonEnabled(), n.done);
        EXPECT_EQ(table->ShouldReturn(novels), n.done);
    }
    // Two groups may not end up with one name either.
    BookGroupName& notes = *Cell(1, 4)->_groupNameTextField;
    // Novels was left as "Fiction" by the last case above. That name is not saved yet, but it
    // already counts as taken.
    notes.SetText(u"Fiction");
    table->textFieldChanging(notes);
    EXPECT_FALSE(table->editButton()->IsEnabled());
    // With a clashing name in the list, Done does not end editing, so nothing is written until
    // Notes has a name of its own.
    table->changeEditing(); // refused
    EXPECT_TRUE(table->isEditing());
    notes.SetText(u"Memos");
    table->textFieldChanging(notes);
    table->changeEditing();
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(library->find(10)->name, u"Fiction");
    EXPECT_EQ(library->find(12)->name, u"Memos");
}

TEST_F(GroupTableTest, TheRenameScreenKeepsThePasscodeAndStaleIndexesOpenNothing)
{
    Make();
    // The index counts into arrGroup. Six groups give 0 to 5, so 6 is the first one past the end;
    // a null value opens nothing either.
    for (const CValue& stale : {CValue(), CValue::Integer(-1), CValue::Integer(6), CValue::Integer(1000000)}) {
        table->updateGroup(stale);
        EXPECT_FALSE(table->addGroupScreen());
    }
    // A cell asks for the rename screen of its group (row 3: Poems).
    Cell(1, 3)->modifyGroupName();
    Settle();
    window->LayoutIfNeeded();
    const auto screen = table->addGroupScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(navigation->TopViewController(), screen.get());
    EXPECT_EQ(table->eOperationType, BookMgrGroupTableViewController::kOperationRenaming);
    // Row 3 plus one for Recent: the order is the index in arrGroup, not the table row.
    EXPECT_EQ(screen->nOrder, 4);
    ASSERT_TRUE(screen->groupNameTextField);
    EXPECT_EQ(screen->groupNameTextField->Text(), u"Poems");
    // Done stays off while the name is unchanged.
    EXPECT_FALSE(screen->doneItem()->IsEnabled());
    // The same name, or another group's, is refused by the table too.
    EXPECT_FALSE(table->saveGroup(*screen->groupInfo, 4));
    // Typed after the existing "Poems". Unlike the field in the list, this one leaves the words in
    // lower case.
    ASSERT_TRUE(Fingers().Type(u" and songs"));
    EXPECT_TRUE(screen->doneItem()->IsEnabled());
    screen->saveGroupName();
    Settle();
    // The group's id and its order. The checks after it show that a rename leaves the id and
    // passcode as they were.
    EXPECT_EQ(library->calls, Calls{"update 11 4"});
    EXPECT_EQ(library->find(11)->name, u"Poems and songs");
    EXPECT_EQ(library->find(11)->passcode, u"1234");
    EXPECT_EQ(navigation->TopViewController(), table.get());
    EXPECT_EQ(table->arrGroup[4]->groupName(), u"Poems and songs");
}

TEST_F(GroupTableTest, HostileNamesAreStoredAndShownWithoutBreakingTheRows)
{
    // Ten thousand characters, to check that the field's width has a limit and that long names are
    // compared in full.
    const std::u16string longName(10000, u'\u4e66');
    library->addCustom(longName);
    library->addCustom(u"O'Brien \"quotes\"; DROP TABLE x; --");
    // The first character lies beyond U+FFFF and takes two UTF-16 units, which must stay together
    // on the way through the library and the cell.
    library->addCustom(u"\U0001F4DA emoji \u00e9");
    library->addCustom(u"line\nends");
    Make();
    ASSERT_EQ(Table().NumberOfRows(1), 9);
    window->LayoutIfNeeded();
    // Nine rows need scrolling, so the last one is brought into view before the cells near the end
    // are read.
    Table().ScrollToRow({1, 8}, ETableViewScrollPosition::kBottom, false);
    window->LayoutIfNeeded();
    EXPECT_EQ(Cell(1, 5)->stringValue(), longName);
    // The field keeps its width, whatever the name's length.
    EXPECT_LE(Cell(1, 5)->_groupNameTextField->Frame().size.width, 170);
    EXPECT_EQ(Cell(1, 6)->stringValue(), u"O'Brien \"quotes\"; DROP TABLE x; --");
    EXPECT_EQ(Cell(1, 7)->stringValue(), u"\U0001F4DA emoji \u00e9");
    // Each name taken is refused as a new one, the long one too.
    table->addBooksGroup();
    // Rows 0 to 8 were taken, so the new group is at row 9.
    CTextField* field = Cell(1, 9)->_groupNameTextField.get();
    ASSERT_TRUE(field);
    field->SetText(longName);
    table->textFieldChanging(*field);
    EXPECT_FALSE(table->saveButton()->IsEnabled());
    // Differs from the stored name in its last character alone, so a comparison cut short would
    // wrongly find it taken.
    field->SetText(longName + u"!");
    table->textFieldChanging(*field);
    EXPECT_TRUE(table->saveButton()->IsEnabled());
    // While a group is being added, a second call to addBooksGroup saves it instead of opening
    // another row.
    table->addBooksGroup();
    EXPECT_EQ(library->rows.back().name, longName + u"!");
}

TEST_F(GroupTableTest, TabletSizesAndTheDelegatesPopoverCalls)
{
    Make(0, 1, EDeviceProfile::kTablet);
    EXPECT_EQ(table->contentSizeForViewInPopover(), MakeSize(320, 344));
    EXPECT_EQ(Table().Frame(), MakeRect(1, 46, 318, 334));
    EXPECT_EQ(Table().ContentInset().top, -20);
    EXPECT_EQ(Table().ContentInset().bottom, 50);
    EXPECT_FALSE(table->topLeftButton());
    // Recorded while Make put the table on show, before the test did anything itself.
    EXPECT_EQ(library->calls, Calls{"resetPopoverRect"});
    table->resetPopoverPosition();
    // The popover grows from 344 to 420 when its position is reset.
    EXPECT_EQ(table->contentSizeForViewInPopover(), MakeSize(320, 420));
    // A choice closes the popover.
    library->calls.clear();
    table->DidSelectRow(Table(), {1, 1});
    EXPECT_EQ(counts->calls.back(), "dismissPopover");
    EXPECT_EQ(library->calls, Calls{"select 2"});
    // An add on a tablet refreshes the group strip.
    table->addBooksGroup();
    Fingers().Type(u"Plays");
    table->addBooksGroup();
    EXPECT_EQ(library->calls, (Calls{"select 2", "add Plays 7", "resetCustomGroupView"}));

    Make(0, 1, EDeviceProfile::kPhone);
    // The table starts at y 65 and ends at 65 + 415 = 480.
    EXPECT_EQ(Table().Frame(), MakeRect(0, 65, 320, 415));
    EXPECT_EQ(Table().ContentInset().bottom, 80);
    ASSERT_TRUE(table->topLeftButton());
    EXPECT_EQ(table->topLeftButton()->Frame(), MakeRect(10, 28, 50, 30));
    EXPECT_EQ(table->topLeftButton()->CurrentTitle(), u"Close");
}

TEST_F(GroupTableTest, ModesLookAsTheirSnapshotsOnPhoneAndTablet)
{
    ASSERT_TRUE(kResourceFonts);
    // Normal, editing and move mode on each of the two devices. The name is also the snapshot's
    // file name.
    const struct {
        const char* name;
        EDeviceProfile device;
        int command;
        bool editing;
    } cases[] = {
        {"groups-phone-normal", EDeviceProfile::kPhoneTall, 0, false},
        {"groups-phone-editing", EDeviceProfile::kPhoneTall, 0, true},
        {"groups-phone-move", EDeviceProfile::kPhoneTall, BookMgrGroupTableViewController::kCommandMoving, false},
        {"groups-tablet-normal", EDeviceProfile::kTablet, 0, false},
        {"groups-tablet-editing", EDeviceProfile::kTablet, 0, true},
        {"groups-tablet-move", EDeviceProfile::kTablet, BookMgrGroupTableViewController::kCommandMoving, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.command, 10, c.device);
        if (c.editing)
            table->changeEditing();
        // As the container shows it: the settings background behind, and
        // on tablets the popover's height.
        const ViewPtr& view = table->View();
        // The size the container gives its popover; on phones the view keeps the frame it got from
        // the window.
        if (c.device == EDeviceProfile::kTablet)
            view->SetFrame(MakeRect(0, 0, 320, 392));
        auto background = SettingUtilities::sharedInstance().getGeneralSettingBackgroundImageView();
        background->SetFrame(view->Bounds());
        // Index 0 puts the background behind the table's own views, so it does not cover the rows.
        view->InsertSubviewAt(background, 0);
        view->LayoutIfNeeded();
        // This full-size picture only has to exist. The one compared with the stored file is taken
        // at half scale.
        const CImage shot = SnapshotView(*view);
        ASSERT_TRUE(shot);
        // The check mark of Novels shows outside editing only.
        BookMgrGroupTableViewCell* novels = Cell(c.command ? 0 : 1, 2);
        ASSERT_TRUE(novels);
        EXPECT_EQ(novels->_selectedImageView->IsHidden(), c.editing);
        EXPECT_TRUE(MatchesSnapshot(PictureOf(SnapshotView(*view, 0.5f)), kSnapshots + c.name + ".png"));
    }
}

}  // namespace ORVIA_UNITY_ID
