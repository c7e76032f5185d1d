#include "Classes/BookManager/BooksListViewController.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/SearchBar.h"
#include "Platform/Views/Window.h"
#include "tests/support/views/ShelfFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// The library screen as the list sees it: it notes each call and keeps a
// selection of paths as the library screen does.
class CLibrary : public BooksListLibraryScreen {
public:
    std::vector<std::string> calls;
    // 0 makes a selected row open its book; kCommandEditing makes it add or remove the book.
    int state = 0;
    // Any group but the recent one will do as a default, so that the sort switch is shown and the
    // clear button is not.
    std::optional<int32_t> group = 1;
    const CViewController* front = nullptr;
    // Paths in the order they were added; the last one is what lastSelectedPath gives.
    std::vector<std::u16string> selection;
    // Paths that isDownloading answers yes for. A book has to be in here before the reload that
    // builds its row.
    std::set<std::u16string> downloads;
    // deleteBook takes the path out of the selection unless told not to.
    bool deleteDropsPath = true;
    std::shared_ptr<CSearchBar> bar = CSearchBar::Create(MakeRect(0, 0, 300, 44));
    ViewPtr shelfList = CView::Create(MakeRect(0, 0, 90, 30));
    ViewPtr timeTitle = CView::Create(MakeRect(0, 0, 90, 30));

    void openBook(const std::shared_ptr<BookInfo>& b, CView*) override { Note("open", b); }
    void showBookInfoDetail(const std::shared_ptr<BookInfo>& b, CView*) override { Note("detail", b); }
    void deleteBook(const std::shared_ptr<BookInfo>& b) override
    {
        Note("delete", b);
        if (deleteDropsPath)
            std::erase(selection, b->path());
    }
    void addBooksToOperationArray(const std::shared_ptr<BookInfo>& b) override
    {
        Note("add", b);
        selection.push_back(b->path());
    }
    void removeBooksFromOperationArray(const std::shared_ptr<BookInfo>& b) override
    {
        Note("remove", b);
        std::erase(selection, b->path());
    }
    int getOperationState() override { return state; }
    bool inOperationArray(const std::shared_ptr<BookInfo>& b) override
    {
        return std::find(selection.begin(), selection.end(), b->path()) != selection.end();
    }
    bool isDownloading(const std::shared_ptr<BookInfo>& b) override { return downloads.count(b->path()) > 0; }
    const CViewController* curBookMgrContententViewController() const override { return front; }
    void displayBooksByGroupID(int id) override { calls.push_back("group " + std::to_string(id)); }
    ViewPtr searchBar() override { return bar; }
    ViewPtr switchBettweenShelfAndList() override { return shelfList; }
    ViewPtr switchBettweenTimeAndABC() override { return timeTitle; }
    std::u16string getDisplayTitle(const BookInfo& b) override
    {
        // The marker "T:" proves that a row's title came from this call. Without a slash rfind
        // gives npos, and adding 1 wraps to 0, so the whole path is kept.
        return u"T:" + b.path().substr(b.path().rfind(u'/') + 1);
    }
    void deleteBookSelection() override { calls.push_back("deleteBookSelection"); }
    std::optional<int32_t> currentGroupID() override { return group; }
    std::optional<std::u16string> lastSelectedPath() override
    {
        // An empty selection gives no path, which tells the list that nothing is left to delete.
        return selection.empty() ? std::nullopt : std::optional<std::u16string>(selection.back());
    }
    std::weak_ptr<ISearchBarDelegate> searchBarDelegate() override { return {}; }
    void didSelectSortingType(int index) override { calls.push_back("sort " + std::to_string(index)); }
    void toggleBookShelforBookList(int type) override { calls.push_back("display " + std::to_string(type)); }

private:
    void Note(const char* what, const std::shared_ptr<BookInfo>& b)
    {
        // Notes the file name without its folder, so that expected lines do not depend on where
        // the test files lie.
        calls.push_back(std::string(what) + " " + (b ? ToUTF8(b->path().substr(b->path().rfind(u'/') + 1)) : "none"));
    }
};

class BooksListViewControllerTest : public ShelfFixture {
protected:
    // Takes this test's window out of the shared application while the window still exists.
    ~BooksListViewControllerTest() override { CApplication::Shared().Reset(); }

    // A list of n books (covers 100 x 200) in a window of the device.
    void Make(EDeviceProfile profile, int books)
    {
        // Must precede CurrentDevice, which reports the device chosen here.
        UseDevice(profile);
        const CDeviceFacts device = CurrentDevice();
        window = CWindow::Create(MakeRect(0, 0, device.screenWidth, device.screenHeight));
        CApplication::Shared().SetKeyWindow(window);
        list = std::make_shared<BooksListViewController>();
        // The library is set before the books and the reload, because the rows are filled from its
        // answers.
        list->setLibraryScreen(&library);
        library.front = list.get();
        auto shown = std::make_shared<BookInfoList>();
        for (int i = 0; i < books; ++i) {
            const std::string name = "book" + std::to_string(i);
            shown->push_back(Book(name + ".velm", Cover(name + ".png", 100, 200)));
        }
        list->setArrSrcData(shown);
        // The list's view gets the full window here; 768 or 320 in the expected frames is this
        // width.
        list->View()->SetFrame(window->Bounds());
        window->AddSubview(list->View());
        list->reloadData();
        window->LayoutIfNeeded();
    }
    // Gives null when there is no cell for the row or when it is not a book cell, such as the
    // quiet row of an empty group. Ask again after a reload, since the row may then be another
    // cell.
    BookListViewCell* Row(int row) { return dynamic_cast<BookListViewCell*>(list->tableview()->CellForRow({1, row})); }
    // Calls the selection handler directly, so no touch or hit test takes part.
    void TapRow(int row) { list->DidSelectRow(*list->tableview(), {1, row}); }

    // Outlives the list, which points to it, because members are destroyed in reverse order.
    CLibrary library;
    std::shared_ptr<CWindow> window;
    std::shared_ptr<BooksListViewController> list;
};

} // namespace

// A tall picture fills the height and keeps the slot's top: 300 x 600 on a tablet gives 50 x 100,
// centred in the 75 wide slot at 30 + 12.5 = 42.5. A wide one fills the width and is centred in
// the row instead: 600 x 300 gives 75 x 37.5, at (133 - 37.5) / 2 = 47.75. 80 x 100 is less tall
// than the slot's 3:4, so it too takes the width.
TEST(BookListViewCellCover, FramesFollowThePicturesShapeAndUnreadableOnesGetTheSlot)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double w, h;
        bool tablet;
        CRect frame;
    } cases[] = {
        {300, 600, true, MakeRect(42.5, 16, 50, 100)},
        {600, 300, true, MakeRect(30, 47.75, 75, 37.5)},
        {600, 300, false, MakeRect(4, 24.75, 51, 25.5)},
        {300, 600, false, MakeRect(13, 3, 34, 68)},
        // Tall but wide enough to take the width rule.
        {80, 100, true, MakeRect(30, 19.625, 75, 93.75)},
        {100, 100, false, MakeRect(4, 12, 51, 51)},
        // Unreadable, empty and unmeasurable pictures: the fixed frame.
        {0, 0, true, MakeRect(30, 16, 75, 100)},
        {0, 500, true, MakeRect(30, 16, 75, 100)},
        {500, 0, false, MakeRect(4, 3, 51, 68)},
        {nan, 10, false, MakeRect(4, 3, 51, 68)},
        {std::numeric_limits<double>::infinity(), 10, true, MakeRect(30, 16, 75, 100)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BookListViewCell::coverFrame(MakeSize(c.w, c.h), c.tablet), c.frame) << c.w << "x" << c.h;
}

TEST_F(BooksListViewControllerTest, SectionsAndRowHeights)
{
    Make(EDeviceProfile::kTablet, 3);
    CTableView& table = *list->tableview();
    EXPECT_EQ(table.NumberOfSections(), 2);
    EXPECT_EQ(table.NumberOfRows(0), 1);
    EXPECT_EQ(table.NumberOfRows(1), 3);
    EXPECT_EQ(table.RectForRow({0, 0}).size.height, 110);
    EXPECT_EQ(table.RectForRow({1, 2}).size.height, 133);
    // A tablet with no books has no rows at all below the search row.
    Make(EDeviceProfile::kTablet, 0);
    EXPECT_EQ(list->tableview()->NumberOfRows(1), 0);
}

// The single row stands for no book. Handlers that use the row number as an index into the books
// must stop before they do, in the normal state, while editing and when the command changes; an
// empty call list shows that none went through.
TEST_F(BooksListViewControllerTest, PhoneWithAnEmptyGroupShowsOneQuietRow)
{
    Make(EDeviceProfile::kPhoneTall, 0);
    CTableView& table = *list->tableview();
    ASSERT_EQ(table.NumberOfRows(1), 1);
    EXPECT_EQ(table.RectForRow({1, 0}).size.height, 75);
    CTableViewCell* empty = table.CellForRow({1, 0});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->selectionStyle, CTableViewCell::kSelectionStyleNone);
    EXPECT_EQ(dynamic_cast<BookListViewCell*>(empty), nullptr);
    TapRow(0);
    library.state = BookShelfBookBody::kCommandEditing;
    TapRow(0);
    list->handleBookMgrCommandChanges(CValue::Integer(1));
    EXPECT_TRUE(library.calls.empty());
}

TEST_F(BooksListViewControllerTest, BookRowShowsTitleAuthorBadgeAndCover)
{
    Make(EDeviceProfile::kTablet, 2);
    BookListViewCell* row = Row(1);
    ASSERT_NE(row, nullptr);
    // The title is the library's answer, not the bare file name.
    EXPECT_EQ(row->_bookName->Text(), u"T:book1.velm");
    EXPECT_EQ(row->_nRow, 1);
    EXPECT_EQ(row->_icon->Frame(), MakeRect(42.5, 16, 50, 100));
    EXPECT_FLOAT_EQ(row->_icon->BorderWidth(), 1.0f);
    // No reading record: the badge says so, placed by the cell's layout.
    row->LayoutIfNeeded();
    EXPECT_EQ(row->_progressView->Caption(), u"NEW");
    // The badge hangs from the right edge, 160 points in: 768 - 160 = 608.
    EXPECT_EQ(row->_progressView->Frame(), MakeRect(768 - 160, 30, 70, 70));
    EXPECT_EQ(row->_progressView->Superview(), row);
    // Even rows are grey, odd rows white.
    EXPECT_EQ(Row(0)->BackgroundColor(), std::optional<CColor>(MakeColor255(247, 247, 247)));
    EXPECT_EQ(row->BackgroundColor(), std::optional<CColor>(WhiteColor()));
    // A rebuilt row holds one badge, the new one.
    list->reloadData();
    int badges = 0;
    // The cast gives null for other views, so each badge adds 1 and the rest add 0.
    for (const ViewPtr& view : Row(1)->Subviews())
        badges += dynamic_cast<BookListReadingProgressView*>(view.get()) != nullptr;
    EXPECT_EQ(badges, 1);
}

// Outside editing a tap opens the book. While editing, the same tap switches the row's mark and
// tells the library, so a second tap undoes the first.
TEST_F(BooksListViewControllerTest, TapsOpenOrSelectByTheCommandState)
{
    Make(EDeviceProfile::kTablet, 3);
    TapRow(1);
    EXPECT_EQ(library.calls, (std::vector<std::string>{"open book1.velm"}));
    library.calls.clear();
    library.state = BookShelfBookBody::kCommandEditing;
    TapRow(2);
    EXPECT_TRUE(Row(2)->_isSelected);
    TapRow(2);
    EXPECT_FALSE(Row(2)->_isSelected);
    EXPECT_EQ(library.calls, (std::vector<std::string>{"add book2.velm", "remove book2.velm"}));
    // The search row is never selected.
    EXPECT_FALSE(list->WillSelectRow(*list->tableview(), {0, 0}));
    EXPECT_TRUE(list->WillSelectRow(*list->tableview(), {1, 0}));
}

TEST_F(BooksListViewControllerTest, EditingShiftsVisibleAndLaterRowsAndMarksTheSelection)
{
    Make(EDeviceProfile::kPhoneTall, 30);
    // Selected before editing begins: row 1 is on screen at that moment, while row 25 is far below
    // and has no shift to take part in.
    library.selection = {(*list->arrSrcData())[1]->path(), (*list->arrSrcData())[25]->path()};
    library.state = BookShelfBookBody::kCommandEditing;
    list->handleBookMgrCommandChanges(CValue::Integer(1));
    ASSERT_TRUE(list->bEdit);
    for (int r : {0, 1, 2}) {
        BookListViewCell* row = Row(r);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->_animationView->Frame().origin.x, 34) << r;
        // The content moves right by 34 and loses 34 at both ends: 320 - 68 = 252.
        EXPECT_EQ(row->_animationView->Frame().size.width, 320 - 68) << r;
        EXPECT_FALSE(row->_selectedImageView->IsHidden());
        EXPECT_EQ(row->_isSelected, r == 1) << r;
        EXPECT_EQ(row->selectionStyle, CTableViewCell::kSelectionStyleNone);
    }
    // A row scrolled in later comes shifted and marked.
    list->tableview()->ScrollToRowAtTop({1, 25}, false);
    window->LayoutIfNeeded();
    ASSERT_NE(Row(25), nullptr);
    EXPECT_EQ(Row(25)->_animationView->Frame().origin.x, 34);
    EXPECT_TRUE(Row(25)->_isSelected);
    // Leaving editing shifts back and hides the marks.
    list->handleBookMgrCommandChanges(CValue::Integer(0));
    EXPECT_EQ(Row(25)->_animationView->Frame(), MakeRect(0, 0, 320, 75));
    EXPECT_TRUE(Row(25)->_selectedImageView->IsHidden());
    EXPECT_EQ(Row(25)->selectionStyle, CTableViewCell::kSelectionStyleBlue);
}

TEST_F(BooksListViewControllerTest, DeletingTheSelectionEndsAlsoWhenARecordIsGone)
{
    Make(EDeviceProfile::kTablet, 2);
    // No library model: no record is found for any path, as after a rescan
    // removed them; each path leaves the selection and the loop ends.
    library.selection = {u"/gone/a.velm", u"/gone/b.velm"};
    // The library now keeps the path on a delete, so the list has to drop it itself. Otherwise
    // lastSelectedPath would give the same path over and over.
    library.deleteDropsPath = false;
    list->handleBookMgrCommandChanges(CValue::Integer(3));
    EXPECT_TRUE(library.selection.empty());
    // Not the list in front: nothing is deleted.
    library.selection = {u"/gone/c.velm"};
    library.front = nullptr;
    // Both the shelf and the list can hear the command, so the one that is not in front has to
    // leave the selection alone.
    list->handleBookMgrCommandChanges(CValue::Integer(3));
    EXPECT_EQ(library.selection.size(), 1u);
}

TEST_F(BooksListViewControllerTest, RecentGroupShowsTheClearButtonThatEmptiesIt)
{
    // Set before Make, whose reload decides between clear button and sort switch.
    library.group = kRecentGroupID;
    Make(EDeviceProfile::kPhoneTall, 2);
    ASSERT_NE(list->cleanRecentBooksButtonBackgroundView(), nullptr);
    EXPECT_FALSE(list->cleanRecentBooksButtonBackgroundView()->IsHidden());
    EXPECT_TRUE(library.timeTitle->IsHidden());
    EXPECT_EQ(library.bar->Frame(), MakeRect(10, 60, 300, 44));
    EXPECT_EQ(library.bar->Tag(), BooksListViewController::kSearchFieldTag);
    EXPECT_EQ(library.timeTitle->Frame().origin, MakePoint(172, 19));
    EXPECT_EQ(library.shelfList->Frame().origin, MakePoint(40, 19));
    // The button saves the current time and asks for group 0; the list does not remove books
    // itself.
    list->cleanRecentBooksButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_EQ(library.calls, (std::vector<std::string>{"group 0"}));
    EXPECT_FALSE(ORGloble::userDefaults().Text(BooksListViewController::kRecentTimeSpanKey).empty());
    // Another group: the sort switch is back, the clear button gone.
    library.group = 1;
    list->reloadData();
    EXPECT_TRUE(list->cleanRecentBooksButtonBackgroundView()->IsHidden());
    EXPECT_FALSE(library.timeTitle->IsHidden());
}

TEST_F(BooksListViewControllerTest, SearchRowTakesTheFieldBackFromTheShelf)
{
    Make(EDeviceProfile::kTablet, 2);
    auto elsewhere = CView::Create();
    // Adding the bar to another view moves it there, as happens when the shelf shows it. The
    // reload then has to bring it back into the search row.
    elsewhere->AddSubview(library.bar);
    list->reloadData();
    EXPECT_NE(library.bar->Superview(), elsewhere.get());
    EXPECT_EQ(library.bar->Frame(), MakeRect(100, 43, 350, 44));
    EXPECT_EQ(library.timeTitle->Frame().origin, MakePoint(600, 50));
}

TEST_F(BooksListViewControllerTest, DownloadPausedAndResumedByCoverTaps)
{
    Make(EDeviceProfile::kTablet, 0);
    auto book = Book("store.velm", Cover("store.png", 100, 200));
    // Both parts are needed: the library counts the path as a download, and the queue holds an
    // entry under the book's identifier.
    library.downloads.insert(book->path());
    CTestDownload::Add(queue, *book->identifer(), 1, nullptr);
    list->setArrSrcData(std::make_shared<BookInfoList>(BookInfoList{book}));
    list->reloadData();
    BookListViewCell* row = Row(0);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(book->isDownloadFile());
    EXPECT_TRUE(book->isDownloading());
    ASSERT_NE(row->darkerLayer, nullptr);
    ASSERT_NE(row->_downloadingProcess, nullptr);
    // Measured inside the 50 x 100 cover: 10 from the left, right and bottom edges and 11 high, so
    // y is 79 and the width 30.
    EXPECT_EQ(row->_downloadingProcess->Frame(), MakeRect(10, 100 - 10 - 11, 50 - 20, 11));
    EXPECT_FLOAT_EQ(row->_icon->BorderWidth(), 0.0f);
    // The pause mark may not exist before the first pause, so null is as good as hidden.
    EXPECT_TRUE(row->_pauseImageView == nullptr || row->_pauseImageView->IsHidden());

    row->_icon->SendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_FALSE(book->isDownloading());
    ASSERT_NE(row->_pauseImageView, nullptr);
    EXPECT_FALSE(row->_pauseImageView->IsHidden());
    // Centred on the cover: 25 - 6.25 = 18.75 across and 50 - 12.5 = 37.5 down.
    EXPECT_EQ(row->_pauseImageView->Frame(), MakeRect(50 / 2 - 12.5 / 2, 100 / 2 - 25.0 / 2, 12.5, 25));
    EXPECT_TRUE(queue.startedIdentifiers().empty());
    // A paused download stays in the queue among those not started, which is what lets the next
    // tap resume it.
    EXPECT_EQ(queue.notStartedIdentifiers(), std::vector<std::u16string>{*book->identifer()});

    row->_icon->SendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_TRUE(book->isDownloading());
    EXPECT_TRUE(row->_pauseImageView->IsHidden());
    // The same identifier is back among the started ones; the book was not entered a second time.
    EXPECT_EQ(queue.startedIdentifiers(), std::vector<std::u16string>{*book->identifer()});
    EXPECT_TRUE(library.calls.empty()) << "no detail screen for a download";
}

// The two endings differ: a failure keeps the book and pauses it so that it can be resumed, while
// an unusable file makes the list delete the book through the library.
TEST_F(BooksListViewControllerTest, FailedDownloadPausesAndAnUnusableOneIsDeleted)
{
    Make(EDeviceProfile::kPhoneTall, 0);
    auto book = Book("store.velm", Cover("store.png", 60, 80));
    library.downloads.insert(book->path());
    const CTestDownload download = CTestDownload::Add(queue, *book->identifer(), 1, nullptr);
    list->setArrSrcData(std::make_shared<BookInfoList>(BookInfoList{book}));
    list->reloadData();
    ASSERT_TRUE(book->isDownloading());
    download.Progress(0.25f);
    EXPECT_FLOAT_EQ(float(Row(0)->_downloadingProcess->Progress()), 0.25f);
    download.Failed(u"store.velm");
    EXPECT_FALSE(book->isDownloading());
    EXPECT_FALSE(Row(0)->_pauseImageView->IsHidden());
    // The queue has to agree with the book's own flag, or a later tap would act on the wrong
    // state.
    EXPECT_FALSE(queue.isLoading(*book->identifer()));

    // Resumed with the row as its delegate; then the file turns out
    // unusable: the book is deleted from the library.
    Row(0)->_icon->SendActionsForControlEvents(kControlEventTouchUpInside);
    ASSERT_TRUE(queue.isLoading(*book->identifer()));
    // Cleared so that the delete is the one call left to compare.
    library.calls.clear();
    download.Unusable(u"bad file");
    EXPECT_EQ(library.calls, (std::vector<std::string>{"delete store.velm"}));
}

// The cell keeps the direction in sorttype and turns it over with each press: true sends 0, false
// sends 2, and the third press is back at 0.
TEST_F(BooksListViewControllerTest, SearchRowSortToggleSendsZeroThenTwo)
{
    Make(EDeviceProfile::kPhoneTall, 1);
    auto* search = dynamic_cast<BookListSearchCell*>(list->tableview()->CellForRow({0, 0}));
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->sorttype);
    search->buttonSort->SendActionsForControlEvents(kControlEventTouchUpInside);
    search->buttonSort->SendActionsForControlEvents(kControlEventTouchUpInside);
    search->buttonSort->SendActionsForControlEvents(kControlEventTouchUpInside);
    search->buttonSwitchView->SendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_EQ(library.calls, (std::vector<std::string>{"sort 0", "sort 2", "sort 0", "display 0"}));
}

TEST_F(BooksListViewControllerTest, ScrollingNeedsEnoughBooks)
{
    Make(EDeviceProfile::kPhoneTall, 3);
    // Three books are too few, so the offset is -45 and not the top of row 2.
    list->scrollToPosition(2);
    EXPECT_EQ(list->tableview()->ContentOffset().y, -45);
    Make(EDeviceProfile::kPhoneTall, 20);
    list->scrollToPosition(10);
    // With 20 books the wanted row comes to the top, so the offset equals the row's own y.
    EXPECT_EQ(list->tableview()->ContentOffset().y, list->tableview()->RectForRow({1, 10}).origin.y);
    // Position 99 lies past the last of the 20 books; the call has to cope with it and return.
    list->scrollToPosition(99);
    EXPECT_EQ(list->scrollsToTopWhenTapped(), true);
}

} // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {

// Four ways to have no picture: an empty file, one that breaks off in its header, plain text, and
// a path with no file. Each row must still appear with the fixed cover frame, and its cover must
// still answer a tap.
TEST_F(BooksListViewControllerTest, UnreadableCoversGetTheFixedFrame)
{
    Make(EDeviceProfile::kTablet, 0);
    // The explicit length of 16 keeps the zero bytes in the truncated file; as a plain string it
    // would end after the first 8.
    const struct {
        const char* name;
        std::string bytes;
    } covers[] = {
        {"empty.png", ""},
        {"truncated.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)},
        {"text.png", "not a picture at all"},
    };
    auto shown = std::make_shared<BookInfoList>();
    for (const auto& c : covers)
        shown->push_back(Book(std::string(c.name) + ".velm", FromUTF8(folder.WriteFile(c.name, c.bytes))));
    // This path is joined but no file is written there.
    shown->push_back(Book("missing.velm", FromUTF8(folder.Join("missing.png"))));
    list->setArrSrcData(shown);
    list->reloadData();
    for (int row = 0; row < int(shown->size()); ++row) {
        ASSERT_NE(Row(row), nullptr) << row;
        EXPECT_EQ(Row(row)->_icon->Frame(), MakeRect(30, 16, 75, 100)) << row;
    }
    // A tap on such a cover still asks for the book's details.
    Row(0)->_icon->SendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_EQ(library.calls, (std::vector<std::string>{"detail empty.png.velm"}));
}

} // namespace ORVIA_UNITY_ID
