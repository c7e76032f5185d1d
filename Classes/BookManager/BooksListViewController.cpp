/*
 * Shows the current group's books as a table in two sections: section 0 is a single row with the
 * search bar, the switches and the clean button, section 1 has a row for each book in arrSrcData.
 * LoadView makes the table, and ViewDidLoad connects it and starts listening for the library
 * screen's commands, which switch editing on and off or delete the selection. The selection itself
 * belongs to the library screen; a row's _isSelected is a copy, refreshed when the row is built or
 * the editing state is animated. Taps and row callbacks are turned into books through BookAt and
 * passed on through libraryScreen(), which may be null.
 */
#include "Classes/BookManager/BooksListViewController.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Animation.h"
#include "Platform/Views/Application.h"

#include <algorithm>

using namespace pf;

namespace {

// How long the rows take to move aside for editing.
constexpr double kCellShiftSeconds = 0.2;
// The phone's platform bar lies over the top of the list from system 7 on,
// and the toolbar over its bottom on every device.
constexpr double kPhoneBarHeight = 45;
constexpr double kToolBarHeight = 44;

// For bands of colour behind other controls; without interaction they take no touches.
std::shared_ptr<CView> PlainView(const CRect& frame, const CColor& color)
{
    auto view = CView::Create(frame);
    view->SetBackgroundColor(color);
    view->SetUserInteractionEnabled(false);
    return view;
}

// The library screen as the list asks it.
class CListScreenOfManager : public BooksListLibraryScreen {
public:
    explicit CListScreenOfManager(BookManagerViewController& screen) : m_screen(screen) {}
    // The cover view plays no part in opening.
    void openBook(const std::shared_ptr<BookInfo>& book, CView*) override { m_screen.openBook(book); }
    void showBookInfoDetail(const std::shared_ptr<BookInfo>& book, CView* cover) override
    {
        m_screen.showBookInfoDetail(book, cover);
    }
    void deleteBook(const std::shared_ptr<BookInfo>& book) override { m_screen.deleteBook(book); }
    void addBooksToOperationArray(const std::shared_ptr<BookInfo>& book) override
    {
        m_screen.addBooksToOperationArray(book);
    }
    void removeBooksFromOperationArray(const std::shared_ptr<BookInfo>& book) override
    {
        m_screen.removeBooksFromOperationArray(book);
    }
    int getOperationState() override { return m_screen.getOperationState(); }
    bool inOperationArray(const std::shared_ptr<BookInfo>& book) override { return m_screen.inOperationArray(book); }
    bool isDownloading(const std::shared_ptr<BookInfo>& book) override { return m_screen.isDownloading(book.get()); }
    const CViewController* curBookMgrContententViewController() const override
    {
        return m_screen.curBookMgrContententViewController().get();
    }
    void displayBooksByGroupID(int groupID) override { m_screen.displayBooksByGroupID(groupID); }
    ViewPtr searchBar() override { return m_screen.searchBar(); }
    ViewPtr switchBettweenShelfAndList() override { return m_screen.switchBettweenShelfAndList(); }
    ViewPtr switchBettweenTimeAndABC() override { return m_screen.switchBettweenTimeAndABC(); }
    std::u16string getDisplayTitle(const BookInfo& book) override { return m_screen.getBookDisplayTitle(book); }
    void deleteBookSelection() override { m_screen.deleteBookSelection(); }
    std::optional<int32_t> currentGroupID() override
    {
        const auto& group = m_screen.curBookGroupInfo();
        // With no current group the result is empty, which compares unequal to any group number.
        return group ? std::optional<int32_t>(group->groupID()) : std::nullopt;
    }
    std::optional<std::u16string> lastSelectedPath() override
    {
        const auto& paths = m_screen.arrBooksOperation();
        // The most recently added path, or nothing when the selection is null or empty.
        // DeleteSelection works from the back and ends on that empty result.
        return paths && !paths->empty() ? std::optional<std::u16string>(paths->back()) : std::nullopt;
    }
    std::weak_ptr<ISearchBarDelegate> searchBarDelegate() override { return m_screen.searchBarDelegate(); }
    void didSelectSortingType(int index) override { m_screen.didSelectSortingType(index); }
    void toggleBookShelforBookList(int displayType) override { m_screen.toggleBookShelforBookList(displayType); }

private:
    BookManagerViewController& m_screen; // outlives its list
};

} // namespace

BooksListViewController::~BooksListViewController() = default;

// A screen set explicitly comes first; otherwise an adapter around bookManger() is made once and
// kept. Null when there is neither.
BooksListLibraryScreen* BooksListViewController::libraryScreen()
{
    if (m_library)
        return m_library;
    if (!bookManger())
        return nullptr;
    if (!m_libraryOfManager)
        m_libraryOfManager = std::make_unique<CListScreenOfManager>(*bookManger());
    return m_libraryOfManager.get();
}

bool BooksListViewController::Tablet() const { return CurrentDevice().IsTablet(); }

// A list without a data source counts as empty, so callers need no null test of their own.
int BooksListViewController::BookCount() const { return arrSrcData() ? int(arrSrcData()->size()) : 0; }

std::shared_ptr<BookInfo> BooksListViewController::BookAt(int row) const
{
    // Null for every row outside the data, including row 0 of an empty list, which a phone really
    // shows as a placeholder.
    return row >= 0 && row < BookCount() ? (*arrSrcData())[size_t(row)] : nullptr;
}

void BooksListViewController::LoadView()
{
    const bool tablet = Tablet();
    // Only a starting size; the flexible width and height let the view and its table follow their
    // parents.
    auto view = CView::Create(MakeRect(0, 0, tablet ? 768 : 320, tablet ? 1004 : 460));
    view->SetBackgroundColor(MakeColor255(235, 230, 226));
    view->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    SetView(view);
    m_table = CTableView::Create(view->Bounds());
    m_table->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    m_table->SetBackgroundColor(MakeColor255(235, 230, 226));
    // The bars lie over the list's edges: its rows start below the phone's
    // platform bar and end above the toolbar.
    const double top = !tablet && CurrentDevice().coreFoundationVersion > 793 ? kPhoneBarHeight : 0;
    // On a phone with the bar the insets are 45 above and 44 below, on a tablet 0 and 44.
    m_table->SetContentInset(CEdgeInsets{float(top), 0, float(kToolBarHeight), 0});
    // Starts at minus the top inset, for example -45, so the first row appears just below the bar
    // and not under it.
    m_table->SetContentOffset(MakePoint(0, -top));
    view->AddSubview(m_table);
}

void BooksListViewController::ViewDidLoad()
{
    setEDisplayType(kDisplayList);
    // The table gets pointers that share this object's count. A list not held by a shared_ptr
    // stays without data source and delegate.
    if (auto self = weak_from_this().lock()) {
        m_table->SetDataSource(std::shared_ptr<ITableViewDataSource>(self, this));
        m_table->SetTableDelegate(std::shared_ptr<ITableViewDelegate>(self, this));
    }
    m_table->showsVerticalScrollIndicator = false;
    m_table->scrollsToTop = true;
    if (!Tablet()) {
        // Added after the table so that it lies over the top edge, with interaction off so that
        // touches still reach the rows.
        auto shadow = std::make_shared<CImageView>(MakeRect(0, 0, 320, 5));
        shadow->SetImage(CImage::Named("BookListNaviShadow.png").Stretchable(1, 0));
        shadow->SetBackgroundColor(std::nullopt);
        shadow->SetUserInteractionEnabled(false);
        View()->AddSubview(shadow);
        auto header = CView::Create(CRect{});
        header->SetBackgroundColor(std::nullopt);
        m_table->SetTableHeaderView(header);
    }
    SetTitle(CBundle::Main().LocalizedString(u"STRING_BACKTO_BOOKSHELF"));
    // finishedDoAnnimation compares against this, so until it changes the end of row 0's animation
    // is what triggers the deletion.
    nLastDeleteRow = 0;
    // The observer must not own the list, or the list would live as long as its own subscription.
    std::weak_ptr<CViewController> weak = weak_from_this();
    m_commandToken = CNotificationCenter::Default().Observe(
        kCommandNotification, nullptr,
        [weak](const CNotification& note) {
            // The weak pointer is to the base class, and it came from this object, so the static
            // cast back to the list is valid. Nothing happens once the list is gone.
            if (auto self = std::static_pointer_cast<BooksListViewController>(weak.lock()))
                self->handleBookMgrCommandChanges(note.object);
        },
        weak);
    // Editing may have begun before the observer above existed, so the state is asked for once
    // here.
    bEdit = libraryScreen() && libraryScreen()->getOperationState() == BookManagerViewController::kCommandEditing;
}

// ---- what the library screen calls ----

void BooksListViewController::reloadSection(int section, int)
{
    // Recorded before the reload. The second argument, the row animation, is not used.
    m_lastReloadedSection = section;
    ++m_reloads;
    // Loads the view when that has not happened yet; m_table is null before.
    View();
    m_table->ReloadSection(section);
}

// Forces the view to load, where the shelf's reloadData leaves an unloaded table alone.
void BooksListViewController::reloadData()
{
    ++m_reloads;
    View();
    m_table->ReloadData();
}

void BooksListViewController::setEditing(bool editing, bool animated)
{
    // Rows built from now on take this state in BookRow. The rows already on screen change here
    // only when the change is animated.
    bEdit = editing;
    if (animated && IsViewLoaded())
        setEditAnimation();
}

void BooksListViewController::reDrawPages(const void*)
{
    // Section 1 holds the books; the search row in section 0 is left alone.
    reloadSection(1, kRowAnimationNone);
    const CRect f = View()->Frame();
    const bool landscape = IsLandscape(CApplication::Shared().StatusBarOrientation());
    // Moves the view's top to 12 in landscape and 0 in portrait, and keeps its size.
    View()->SetFrame(MakeRect(0, landscape ? 12 : 0, f.size.width, f.size.height));
}

void BooksListViewController::setScrollToTopWhenTap(bool on)
{
    // Kept as well as applied, so the setting can be read back without asking the table.
    m_scrollToTop = on;
    View();
    m_table->scrollsToTop = on;
}

void BooksListViewController::scrollToBottom()
{
    const int n = BookCount();
    // Lists shorter than the device's minimum are not scrolled.
    if (n < (Tablet() ? kTabletScrollMinimum : kPhoneScrollMinimum))
        return;
    View();
    // Books are in section 1 and rows count from 0, so with 30 books the target is row 29.
    m_table->ScrollToRowAtTop({1, n - 1}, true);
}

void BooksListViewController::scrollToPosition(int row)
{
    // Remembers the row asked for even when the checks below refuse to scroll to it.
    m_scrolledTo = row;
    const int n = BookCount();
    // A row outside the present data is refused, since the table has no such row to go to.
    if (n < (Tablet() ? kTabletScrollMinimum : kPhoneScrollMinimum) || row < 0 || row >= n)
        return;
    View();
    m_table->ScrollToRowAtTop({1, row}, false);
}

// Called again by SearchRow for each search row it builds, as well as from outside. The time/title
// switch and the clean button share a place, so one is hidden when the other shows.
void BooksListViewController::isRecentBooksGroup(bool recent)
{
    BookMgrContentBaseViewController::isRecentBooksGroup(recent);
    if (libraryScreen()) {
        if (const ViewPtr sort = libraryScreen()->switchBettweenTimeAndABC())
            sort->SetHidden(recent);
    }
    // Null until the first search row has been built.
    if (_cleanRecentBooksButtonBackgroundView)
        _cleanRecentBooksButtonBackgroundView->SetHidden(!recent);
}

void BooksListViewController::cleanRecentBooks()
{
    // Stored before the group is asked for, so the new time is already in place when the library
    // screen shows the recent group again. No history record is removed here.
    ORGloble::userDefaults().Set(kRecentTimeSpanKey, CValue::Text(CDate::Now().Description()));
    if (libraryScreen())
        libraryScreen()->displayBooksByGroupID(kRecentGroupID);
    reloadData();
}

float BooksListViewController::getReadingProcess(const BookInfo& book)
{
    if (!booksrcdata())
        return 0;
    // Leaves the history lookup to the book data. A book without a page total is passed as 0.
    return booksrcdata()->getReadingProcess(book.path(), book.totalNo().value_or(0));
}

// For callers that already hold the history record, as BookRow does, so that it need not be read a
// second time. Gives 0 without book data.
float BooksListViewController::ReadingProcess(const BookInfo& book, const BookHistoryInfo* history)
{
    if (!booksrcdata())
        return 0;
    return booksrcdata()->getReadingProcess(book.path(), book.totalNo().value_or(0), history);
}

void BooksListViewController::handleBookMgrCommandChanges(const CValue& command)
{
    // A notification that carries no command changes nothing.
    if (command.IsNull())
        return;
    switch (command.AsInteger()) {
    case BookManagerViewController::kCommandNone:
    case BookManagerViewController::kCommandEditing:
        // Both commands come here because both change the rows' layout: editing moves them aside,
        // none moves them back.
        bEdit = command.AsInteger() == BookManagerViewController::kCommandEditing;
        setEditAnimation();
        return;
    case BookManagerViewController::kCommandDeleteConfirmed:
        DeleteSelection();
        return;
    default:
        return;
    }
}

// The library screen removes each deleted book's path from the selection.
// A path it leaves there (its record gone since a rescan, or not deleted)
// is dropped here, so the loop ends after at most one turn per path.
void BooksListViewController::DeleteSelection()
{
    BooksListLibraryScreen* screen = libraryScreen();
    // The command reaches this list even while another content view is in front, and only the one
    // in front may act on the selection.
    if (!screen || screen->curBookMgrContententViewController() != this)
        return;
    // Say A and B are selected and A has no record. B is last, is deleted, and its path goes; A is
    // then last, cannot be deleted and is dropped below; the selection is empty and the loop ends.
    while (const std::optional<std::u16string> path = screen->lastSelectedPath()) {
        const auto book = booksrcdata() ? booksrcdata()->getBookInfoByPath(*path) : nullptr;
        if (book)
            DeleteBookDelegate(book);
        // The same path still at the end means the deletion did not take it out.
        if (screen->lastSelectedPath() == path) {
            // Removal takes a book, and this path may have no record, so a book holding nothing
            // but the path stands in for it.
            auto stale = std::make_shared<BookInfo>();
            stale->setPath(*path);
            screen->removeBooksFromOperationArray(stale);
            // Without this exit a path that cannot be removed would keep the loop running for
            // ever.
            if (screen->lastSelectedPath() == path)
                return;
        }
    }
}

void BooksListViewController::setEditAnimation()
{
    // An empty list on a phone shows only a placeholder, which has nothing to move.
    if (!IsViewLoaded() || (!Tablet() && BookCount() == 0))
        return;
    std::vector<BookListViewCell*> rows;
    for (const auto& [path, cell] : m_table->VisibleCells()) {
        auto* row = dynamic_cast<BookListViewCell*>(cell.get());
        // Skips the search row and any cell that is not a book row.
        if (path.section != 1 || !row)
            continue;
        // The selection may have changed since the row was built, so it is read again before the
        // row is drawn for the new state. A row without a book keeps its old mark.
        if (const auto book = BookAt(row->_nRow))
            row->_isSelected = InOperationArray(book);
        rows.push_back(row);
    }
    // Copied so that the block depends on neither the list nor a later change of bEdit.
    const bool editing = bEdit;
    AnimateWithDuration(kCellShiftSeconds, 0, [rows, editing] {
        for (BookListViewCell* row : rows)
            row->applyEditing(editing);
    });
}

// ---- table ----

int BooksListViewController::NumberOfRows(CTableView&, int section)
{
    if (section == 0)
        return 1;
    const int n = BookCount();
    // An empty phone list still has one row, which BookRow fills with a blank cell; a tablet has
    // none. Code that takes a row in section 1 for a book must allow for this.
    return n == 0 && !Tablet() ? 1 : n;
}

double BooksListViewController::HeightForRow(CTableView&, const CIndexPath& path)
{
    if (path.section == 0)
        return BookListSearchCell::kHeight;
    // The phone's placeholder gets the height of a book row too.
    return Tablet() ? BookListViewCell::kTabletRowHeight : BookListViewCell::kPhoneRowHeight;
}

std::shared_ptr<CTableViewCell> BooksListViewController::CellForRow(CTableView& table, const CIndexPath& path)
{
    return path.section == 0 ? SearchRow(table) : BookRow(table, path.row);
}

void BooksListViewController::PlaceSearchControls(BookListSearchCell& cell)
{
    BooksListLibraryScreen* screen = libraryScreen();
    if (!screen)
        return;
    const bool tablet = Tablet();
    const bool landscape = IsLandscape(CApplication::Shared().StatusBarOrientation());
    if (const ViewPtr bar = screen->searchBar()) {
        // In landscape the bar is wider but still clear of the switches: it ends at 550 and the
        // first switch stands at 750; in portrait it ends at 450 with the switch at 500.
        bar->SetFrame(!tablet ? MakeRect(10, 60, 300, 44) : MakeRect(100, 43, landscape ? 450 : 350, 44));
        // ResignSearchField finds the bar again by this tag.
        bar->SetTag(kSearchFieldTag);
        if (auto* field = dynamic_cast<CSearchBar*>(bar.get()))
            field->SetDelegate(screen->searchBarDelegate());
        // Moved only when elsewhere: a move would end the typing in it.
        if (bar->Superview() != &cell)
            cell.AddSubview(bar);
    }
    // Set on each build, so a reused cell points at the screen in use now.
    cell.bookManager = screen;
    const ViewPtr sort = screen->switchBettweenTimeAndABC();
    const ViewPtr shelfList = screen->switchBettweenShelfAndList();
    // Changes only the origin; the size stays as the library screen made it.
    const auto move = [](const ViewPtr& view, double x, double y) {
        if (view) {
            const CSize size = view->Frame().size;
            view->SetFrame(MakeRect(x, y, size.width, size.height));
        }
    };
    if (tablet) {
        move(sort, landscape ? 850 : 600, 50);
        move(shelfList, landscape ? 750 : 500, 50);
    } else {
        move(sort, 172, 19);
        move(shelfList, 40, 19);
    }
    // The same test as for the bar: a switch already in this cell is left in place, one in the
    // shelf's header or another cell is moved here.
    for (const ViewPtr& view : {shelfList, sort})
        if (view && view->Superview() != &cell)
            cell.AddSubview(view);
}

void BooksListViewController::MakeCleanButton()
{
    // Made once and kept for the life of the list. Later search rows take the same view over, with
    // the position found at the first build.
    if (_cleanRecentBooksButtonBackgroundView)
        return;
    const bool tablet = Tablet();
    const CImage frame = CImage::Named("SwitchBackGround.png");
    const ViewPtr sort = libraryScreen() ? libraryScreen()->switchBettweenTimeAndABC() : nullptr;
    // Takes the place of the time/title switch, so PlaceSearchControls has to move that switch
    // first. Without it the portrait position is used.
    const CPoint anchor = sort ? sort->Frame().origin : (tablet ? MakePoint(600, 50) : MakePoint(172, 19));
    // Tablets use a fixed 75 by 32; phones use the picture's own size, 50 to the right of the
    // switch's origin.
    const CRect backgroundFrame = tablet ? MakeRect(anchor.x, anchor.y, 75, 32)
                                         : MakeRect(anchor.x + 50, anchor.y, frame.Size().width, frame.Size().height);
    _cleanRecentBooksButtonBackgroundView = std::make_shared<CImageView>(backgroundFrame);
    _cleanRecentBooksButtonBackgroundView->SetImage(frame);
    _cleanRecentBooksButtonBackgroundView->SetBackgroundColor(std::nullopt);
    // Needed for the button inside to receive touches at all.
    _cleanRecentBooksButtonBackgroundView->SetUserInteractionEnabled(true);
    // Starts 1 in from the corner, so an edge of the background stays visible around the button.
    const CRect buttonFrame = tablet ? MakeRect(1, 1, 73, 29)
                                     : MakeRect(1, 1, backgroundFrame.size.width - 2, backgroundFrame.size.height - 2);
    _cleanRecentBooksButton = CButton::Create(buttonFrame);
    _cleanRecentBooksButton->SetBackgroundImage(CImage::Named("OrangeButton.png"), kControlStateNormal);
    _cleanRecentBooksButton->SetBackgroundImage(CImage::Named("OrangeButtonPressed.png"), kControlStateHighlighted);
    const CImage trash = CImage::Named("TrashCan.png");
    auto icon = std::make_shared<CImageView>(MakeRect((buttonFrame.size.width - trash.Size().width) / 2,
                                                      (buttonFrame.size.height - trash.Size().height) / 2,
                                                      trash.Size().width, trash.Size().height));
    icon->SetImage(trash);
    icon->SetBackgroundColor(std::nullopt);
    icon->SetUserInteractionEnabled(false);
    _cleanRecentBooksButton->AddSubview(icon);
    // The list owns the button, so a strong pointer in the handler would keep the list alive
    // through its own child.
    std::weak_ptr<CViewController> weak = weak_from_this();
    _cleanRecentBooksButton->AddTarget(weak, kControlEventTouchUpInside, [this, weak](CControl&) {
        if (weak.lock())
            cleanRecentBooks();
    });
    _cleanRecentBooksButtonBackgroundView->AddSubview(_cleanRecentBooksButton);
}

std::shared_ptr<CTableViewCell> BooksListViewController::SearchRow(CTableView& table)
{
    auto cell =
        std::dynamic_pointer_cast<BookListSearchCell>(table.DequeueReusableCell(BookListSearchCell::kReuseIdentifier));
    if (!cell) {
        cell = BookListSearchCell::loadFromLayout(Tablet());
        if (!Tablet()) {
            // The backdrop seen when the table is pulled down, and the
            // band behind the switches.
            cell->AddSubview(PlainView(MakeRect(0, -300, 320, 300), MakeColor255(56, 44, 35)));
            cell->AddSubview(PlainView(MakeRect(0, 0, 320, 54), MakeColor255(136, 115, 102)));
            // Covers the last point of the 54 point band, so it has to be added after it. The
            // white line follows directly below, at 54.
            cell->AddSubview(PlainView(MakeRect(0, 53, 320, 1), MakeColor255(97, 77, 64)));
            cell->AddSubview(PlainView(MakeRect(0, 54, 320, 1), WhiteColor()));
        }
        cell->selectionStyle = CTableViewCell::kSelectionStyleNone;
        cell->SetBackgroundColor(MakeColor255(235, 230, 226));
    }
    // The field and switches are placed again even in a reused row: the
    // shelf takes them into its header while it is shown.
    PlaceSearchControls(*cell);
    MakeCleanButton();
    // Added on every build, since the single button has to move to whichever cell is now the
    // search row, and after the switches so that it lies over them.
    cell->AddSubview(_cleanRecentBooksButtonBackgroundView);
    const std::optional<int32_t> group = libraryScreen() ? libraryScreen()->currentGroupID() : std::nullopt;
    // The button and switch may have been hidden or shown for another group, so the state is set
    // again for the current one. With no group the comparison is false and the switch shows.
    isRecentBooksGroup(group == kRecentGroupID);
    return cell;
}

std::shared_ptr<CTableViewCell> BooksListViewController::BookRow(CTableView& table, int row)
{
    const bool tablet = Tablet();
    // The blank cell is not a BookListViewCell, so the casts in setEditAnimation and DidSelectRow
    // pass over it.
    if (!tablet && BookCount() == 0) {
        auto empty = CTableViewCell::Create(ETableViewCellStyle::kDefault, "");
        empty->selectionStyle = CTableViewCell::kSelectionStyleNone;
        return empty;
    }
    auto cell =
        std::dynamic_pointer_cast<BookListViewCell>(table.DequeueReusableCell(BookListViewCell::kReuseIdentifier));
    if (!cell)
        cell = BookListViewCell::loadFromLayout(tablet);
    const std::shared_ptr<BookInfo> book = BookAt(row);
    if (!book || book->path().empty())
        return cell;
    BooksListLibraryScreen* screen = libraryScreen();
    // The row number is renewed with the book, because a reused cell still has its former row and
    // setEditAnimation looks the book up by it.
    cell->_bookInfo = book;
    cell->_nRow = row;
    if (auto self = weak_from_this().lock())
        cell->_cellDelegate =
            std::shared_ptr<BookListViewCellDelegate>(self, static_cast<BookListViewCellDelegate*>(this));
    // Without a library screen the plain title is used, and a missing title, author or publisher
    // becomes empty text, which also clears what a reused cell showed.
    cell->_bookName->SetText(screen ? screen->getDisplayTitle(*book) : book->title().value_or(u""));
    cell->_bookAuthor->SetText(book->author().value_or(u""));
    cell->_publisher->SetText(book->publisher().value_or(u""));

    // A new badge is made on every build, so the former one has to go or badges would pile up in a
    // reused cell.
    if (cell->_progressView) {
        cell->_progressView->SetHidden(true);
        cell->_progressView->RemoveFromSuperview();
    }
    const double width = cell->Bounds().size.width;
    // 70 wide and starting 100 from the right edge, which leaves 30 free beside it: in a cell 320
    // wide it runs from 220 to 290.
    cell->_progressView = BookListReadingProgressView::initWithFrame(MakeRect(width - 100, 20, 70, 70));
    cell->_progressView->setBookPath(book->path());
    // The record is read once per row build and gives both the badge's
    // "NEW" (a book without one) and its fraction: the history table has
    // no index on the book, so each read is a walk over it.
    const std::shared_ptr<BookHistoryInfo> history = BookHistory(book->path());
    // A record without a date was never read: the badge shows "NEW".
    const bool read = history != nullptr && history->date && !history->date->empty();
    // Answers from the flag worked out above and ignores the path, so the badge causes no further
    // reading of the history.
    cell->_progressView->setHistoryQuery([read](const std::u16string&) { return read; });
    cell->AddSubview(cell->_progressView);
    cell->_progressView->setProgressFloat(ReadingProcess(*book, history.get()));

    // Set before applyEditing, the same order that setEditAnimation keeps.
    cell->_isSelected = InOperationArray(book);
    const bool download = IsDownloading(book);
    if (cell->_downloadingProcess)
        cell->_downloadingProcess->SetHidden(!download);
    // A book without a cover path gets an empty picture, which also replaces the one a reused cell
    // had.
    cell->setCoverPicture(book->coverPath() ? CImage::FromFile(ToUTF8(*book->coverPath())) : CImage{}, !download);
    cell->handleDownloadStatus();
    cell->applyEditing(bEdit);
    // Even rows, starting with the first, are light grey and odd ones white.
    cell->SetBackgroundColor(row % 2 ? WhiteColor() : MakeColor255(247, 247, 247));
    return cell;
}

bool BooksListViewController::WillSelectRow(CTableView&, const CIndexPath& path)
{
    // A tap on any row, the search row included, ends the typing. The search row then refuses the
    // selection, so DidSelectRow is not reached for it.
    ResignSearchField();
    return path.section != 0;
}

void BooksListViewController::DidSelectRow(CTableView& table, const CIndexPath& path)
{
    // Ends the highlight at once; an editing selection is shown by the row's own picture instead.
    table.DeselectRow(path);
    if (path.section != 1 || (!Tablet() && BookCount() == 0))
        return;
    const std::shared_ptr<BookInfo> book = BookAt(path.row);
    // May be null. Only the editing branch needs the cell, so opening a book works without it.
    auto* cell = dynamic_cast<BookListViewCell*>(table.CellForRow(path));
    if (!book || !libraryScreen())
        return;
    // Goes by the library screen's present command, not by bEdit, which is this list's copy.
    switch (getOperationState()) {
    case BookManagerViewController::kCommandEditing:
        if (!cell)
            return;
        // The flag decides the direction and is flipped last. A tap on an unselected row shows the
        // selected picture, adds the book and leaves the flag true; the next tap undoes all three.
        if (cell->_isSelected) {
            cell->_selectedImageView->SetImage(CImage::Named("NotSelectedBook.png"));
            RemoveFromOperationArray(book);
        } else {
            cell->_selectedImageView->SetImage(CImage::Named("SelectedBook.png"));
            AddToOperationArray(book);
        }
        cell->_isSelected = !cell->_isSelected;
        return;
    case BookManagerViewController::kCommandNone:
        // No cover view is passed, since a row opens its book without one.
        OpenBookFromBookShelf(book, nullptr);
        return;
    // Under every other command a tap does nothing beyond ending the highlight.
    default:
        return;
    }
}

void BooksListViewController::ResignSearchField()
{
    // May run before the table exists. The bar is looked up inside the table, so while the shelf
    // has it in its header it is not found and is left alone.
    if (m_table) {
        if (CView* field = m_table->ViewWithTag(kSearchFieldTag))
            field->ResignFirstResponder();
    }
}

// ---- forwarded to the library screen ----

void BooksListViewController::OpenBookFromBookShelf(const std::shared_ptr<BookInfo>& book, CView* cover)
{
    // A null book stops here, as it does for the details and the deletion below; the two selection
    // calls pass on whatever they are given.
    if (libraryScreen() && book)
        libraryScreen()->openBook(book, cover);
}

void BooksListViewController::ShowBookInfoDetail(const std::shared_ptr<BookInfo>& book, CView* cover)
{
    if (libraryScreen() && book)
        libraryScreen()->showBookInfoDetail(book, cover);
}

void BooksListViewController::DeleteBookDelegate(const std::shared_ptr<BookInfo>& book)
{
    if (libraryScreen() && book)
        libraryScreen()->deleteBook(book);
}

void BooksListViewController::AddToOperationArray(const std::shared_ptr<BookInfo>& book)
{
    if (libraryScreen())
        libraryScreen()->addBooksToOperationArray(book);
}

void BooksListViewController::RemoveFromOperationArray(const std::shared_ptr<BookInfo>& book)
{
    if (libraryScreen())
        libraryScreen()->removeBooksFromOperationArray(book);
}

// Answers 0 when there is no library screen.
int BooksListViewController::getOperationState() { return libraryScreen() ? libraryScreen()->getOperationState() : 0; }

bool BooksListViewController::InOperationArray(const std::shared_ptr<BookInfo>& book)
{
    return libraryScreen() && libraryScreen()->inOperationArray(book);
}

bool BooksListViewController::IsDownloading(const std::shared_ptr<BookInfo>& book)
{
    return libraryScreen() && libraryScreen()->isDownloading(book);
}

bool BooksListViewController::IsCurrentContentView()
{
    // True only while this very object is the content view in front.
    return libraryScreen() && libraryScreen()->curBookMgrContententViewController() == this;
}

std::shared_ptr<BookHistoryInfo> BooksListViewController::BookHistory(const std::u16string& path)
{
    // Null when there is no book data, which BookRow then treats as a book never read.
    return booksrcdata() ? booksrcdata()->getTheBookHistory(path, 0) : nullptr;
}

// ---- rows ----

void BooksListViewController::deleteSelectedBookIndex(int row)
{
    // The row is an index into the data as it is now; one that is no longer there is ignored.
    if (const auto book = BookAt(row))
        DeleteBookDelegate(book);
}

void BooksListViewController::finishedDoAnnimation(int row)
{
    // Each row reports the end of its own animation, and only the one noted in nLastDeleteRow
    // starts the deletion, so the selection is not deleted once per row.
    if (row == nLastDeleteRow && libraryScreen())
        libraryScreen()->deleteBookSelection();
}

void BooksListViewController::showBookInfoDetailFromCell(int row, CView* cover)
{
    // While editing, a touch on a row is about the selection, so no details open.
    if (bEdit)
        return;
    if (const auto book = BookAt(row))
        ShowBookInfoDetail(book, cover);
}

bool BooksListViewController::isTheBook(int row, const std::u16string& identifier)
{
    const auto book = BookAt(row);
    // A book without an identifier matches nothing, not even an empty text, and a row outside the
    // data gives false.
    return book && book->identifer() && *book->identifer() == identifier;
}
