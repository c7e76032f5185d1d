/*
 * Builds the bookshelf screen and fills its table with covers. LoadView lays out the table, then
 * the header and the controls borrowed from the library screen; the order counts, since each later
 * step adds to or measures what an earlier one made. The table asks for rows, and CellForRow takes
 * the books from arrForBookBodys, which makes each cover's view when it is first asked for. What a
 * cover reports comes back through the delegate methods at the end and goes on through
 * libraryScreen(), which may be null and is checked at each use. rcFrame and
 * curInterfaceOrientation are the shared layout state that the library screen sets and the layout
 * code reads.
 */
#include "Classes/BookManager/BookShelfViewController.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/BookShelfLayout.h"
#include "Classes/BookManager/HandleImage.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Application.h"

#include <algorithm>

using namespace pf;

namespace {

bool IsTablet() { return CurrentDevice().IsTablet(); }
// 793 itself still counts as before system 7. The book list tests for greater than 793 to ask the
// opposite, so both screens agree at the boundary.
bool BeforeSystem7() { return CurrentDevice().coreFoundationVersion <= 793.0; }

// With no background colour set, what lies behind the picture can show through its transparent
// parts.
std::shared_ptr<CImageView> ShelfPicture(const CImage& image, const CRect& frame)
{
    auto view = std::make_shared<CImageView>(frame);
    view->SetImage(image);
    view->SetBackgroundColor(std::nullopt);
    return view;
}

// The library screen as the shelf asks it.
class CLibraryScreenOfManager : public BookShelfLibraryScreen {
public:
    explicit CLibraryScreenOfManager(BookManagerViewController& screen) : m_screen(screen) {}
    // The cover view plays no part in opening.
    void openBook(const std::shared_ptr<BookInfo>& book, CView*) override { m_screen.openBook(book); }
    void showBookInfoDetail(const std::shared_ptr<BookInfo>& book, CView* cover) override
    {
        m_screen.showBookInfoDetail(book, cover);
    }
    void deleteBook(const std::shared_ptr<BookInfo>& book) override { m_screen.deleteBook(book); }
    void addBooksToOperationArray(const std::shared_ptr<BookInfo>& book) override
    {
        // Asks first whether the path is already selected, so a repeated call from a cover leaves
        // the selection as it was.
        if (!inOperationArray(book)) {
            m_screen.addBooksToOperationArray(book);
        }
    }
    void removeBooksFromOperationArray(const std::shared_ptr<BookInfo>& book) override
    {
        m_screen.removeBooksFromOperationArray(book);
    }
    int getOperationState() override { return m_screen.eCommandType(); }
    bool inOperationArray(const std::shared_ptr<BookInfo>& book) override
    {
        const auto& paths = m_screen.arrBooksOperation();
        // Books are matched by path, not by object, so two BookInfo objects for one file count as
        // the same book. A null selection or a null book gives false.
        return paths && book && std::find(paths->begin(), paths->end(), book->path()) != paths->end();
    }
    bool isDownloading(const std::shared_ptr<BookInfo>& book) override { return m_screen.isDownloading(book.get()); }
    const CViewController* curBookMgrContententViewController() const override
    {
        // The bare pointer carries no ownership; it serves the identity test in
        // IsCurrentContentView.
        return m_screen.curBookMgrContententViewController().get();
    }
    void displayBooksByGroupID(int groupID) override { m_screen.displayBooksByGroupID(groupID); }
    ViewPtr searchBar() override { return m_screen.searchBar(); }
    ViewPtr switchBettweenShelfAndList() override { return m_screen.switchBettweenShelfAndList(); }
    ViewPtr switchBettweenTimeAndABC() override { return m_screen.switchBettweenTimeAndABC(); }

private:
    BookManagerViewController& m_screen; // outlives its shelf
};

} // namespace

// A screen given with setLibraryScreen wins. Otherwise an adapter around bookManger() is made on
// the first call and reused, and with neither the result is null.
BookShelfLibraryScreen* BookShelfViewController::libraryScreen()
{
    if (m_library) {
        return m_library;
    }
    if (!bookManger()) {
        return nullptr;
    }
    if (!m_libraryOfManager) {
        m_libraryOfManager = std::make_unique<CLibraryScreenOfManager>(*bookManger());
    }
    return m_libraryOfManager.get();
}

// Const for callers, yet it may fill the slot, which is why m_slots is mutable. The reference
// returned points into the slot itself, so copy the pointer before erasing from or clearing the
// list. An index past the end gives a shared null instead of failing.
const std::shared_ptr<CView>& BookShelfBodyList::operator[](size_t index) const
{
    static const std::shared_ptr<CView> none;
    if (index >= m_slots.size())
        return none;
    Slot& slot = m_slots[index];
    if (!slot.view && slot.book && m_maker) {
        // When the maker returns null the slot keeps its book, so the next access tries again.
        slot.view = m_maker(slot.book);
        // The view holds its book from now on.
        if (slot.view)
            slot.book.reset();
    }
    return slot.view;
}

// Searches without making any view: a made slot is matched through its body's bookinfo, a waiting
// one through the book it still holds. The comparison is by object, so another BookInfo with the
// same path does not match.
bool BookShelfBodyList::eraseBook(const std::shared_ptr<BookInfo>& book)
{
    const auto found = std::find_if(m_slots.begin(), m_slots.end(), [&book](const Slot& slot) {
        if (slot.view) {
            // A view of another type has no bookinfo to compare and so never matches.
            const auto* body = dynamic_cast<const BookShelfBookBody*>(slot.view.get());
            return body != nullptr && body->bookinfo == book;
        }
        return slot.book == book;
    });
    if (found == m_slots.end())
        return false;
    m_slots.erase(found);
    return true;
}

size_t BookShelfBodyList::madeCount() const
{
    // Reads the slots directly; going through operator[] would make the very views being counted.
    return size_t(std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& slot) { return slot.view != nullptr; }));
}

// The maker runs when a cover is first asked for, not during construction, so a subclass's own
// makeBookBody is the one called.
BookShelfViewController::BookShelfViewController()
{
    setEDisplayType(kDisplayShelf);
    setNIndex(1);
    // The shelf outlives its list: the maker may call back into it.
    arrForBookBodys.setMaker([this](const std::shared_ptr<BookInfo>& book) { return makeBookBody(book); });
}

CImage BookShelfViewController::imageFromImage(const CImage& image, const CRect& pixelRect)
{
    return image.Part(pixelRect);
}

bool BookShelfViewController::StatusBarLandscape() const
{
    return IsLandscape(CApplication::Shared().StatusBarOrientation());
}

std::shared_ptr<CView> BookShelfViewController::makeBookBody(const std::shared_ptr<BookInfo>& book)
{
    auto body = BookShelfBookBody::Create();
    body->bookinfo = book;
    // Tied to the shelf's life when it is shared; a shelf on the stack (a
    // test's) answers nothing.
    if (auto self = weak_from_this().lock()) {
        // The aliasing constructor shares the shelf's own reference count while pointing at its
        // delegate base, so no second owner with a separate count arises.
        body->bookShelfDelegate =
            std::shared_ptr<BookShelfOpenBookDelegate>(self, static_cast<BookShelfOpenBookDelegate*>(this));
    }
    return body;
}

// Sizes come from rcFrame as it stands now, while its origin is not used. The top is 61 on
// tablets, 45 on phones before system 7 and 0 on later phones.
void BookShelfViewController::LoadView()
{
    const bool tablet = IsTablet();
    const bool landscape = StatusBarLandscape();
    auto view =
        CView::Create(MakeRect(0, tablet ? 61 : (BeforeSystem7() ? 45 : 0), rcFrame.size.width, rcFrame.size.height));
    view->SetBackgroundColor(BlackColor());
    // Has to come before MakeHeader, which reads the width through View().
    SetView(view);

    m_shelfTableView = BookShelfTableView::Create(MakeRect(0, 0, rcFrame.size.width, rcFrame.size.height));
    const auto self = weak_from_this().lock();
    // A shelf not held by a shared_ptr gives the table no data source or delegates, so it shows no
    // books.
    if (self) {
        m_shelfTableView->SetDataSource(std::shared_ptr<ITableViewDataSource>(self, this));
        m_shelfTableView->SetTableDelegate(std::shared_ptr<ITableViewDelegate>(self, this));
        m_shelfTableView->setTouchDelegate(std::shared_ptr<BookShelfTableViewTouchDelegate>(self, this));
    }
    // Touches are for the covers themselves, which report through their delegate; DidSelectRow is
    // empty.
    m_shelfTableView->allowsSelection = false;
    m_shelfTableView->rowHeight = tablet ? BookShelfLayout::kTabletRowHeight : BookShelfLayout::kPhoneRowHeight;
    m_shelfTableView->SetContentInset(BookShelfLayout::contentInsets(tablet, landscape, CurrentDevice().screenHeight));

    const double screenWidth = CurrentDevice().screenWidth;
    if (tablet) {
        const CImage corner = CImage::Named("BookMgrNaviConner2.0.png");
        _leftConnerView = ShelfPicture(corner, MakeRect(0, 0, 39.5, 20.5));
        // The right corner is the left one's picture mirrored, placed so that it ends at the
        // screen's edge.
        _rightConnerView = ShelfPicture(HandleImage::rotateImage(corner, HandleImage::kUpMirrored),
                                        MakeRect(screenWidth - 39.5, 0, 39.5, 20.5));
        view->AddSubview(_leftConnerView);
        view->AddSubview(_rightConnerView);
    }
    view->AddSubview(m_shelfTableView);
    // 79 is the width of the two 39.5 point corners together, so on a screen 768 wide the first
    // argument is 689.
    m_bottomShadow = ShelfPicture(CImage::Named("BookMgrNaviShadow2.0.png").Stretchable(int(screenWidth - 79), 0),
                                  tablet ? MakeRect(0, 0, landscape ? 1024 : 768, 40) : MakeRect(0, 0, 320, 15));
    // The shadow is added after the table and lies over its top edge; without interaction it
    // leaves touches there to the table.
    m_bottomShadow->SetUserInteractionEnabled(false);
    view->AddSubview(m_bottomShadow);

    MakeHeader(tablet);
    addSwitchView();
    addSearchBar();
    MakeCleanButton(tablet);
    // The header goes in with its controls already placed, and the starting offset is set last,
    // when inset and header are both known to the table.
    m_shelfTableView->SetTableHeaderView(m_tableHeaderView);
    m_shelfTableView->SetContentOffset(BookShelfLayout::firstContentOffset(tablet));
}

// Children are placed by the view's width, not by the header's own 350. The height chosen here is
// read back from the frame when the screen turns.
void BookShelfViewController::MakeHeader(bool tablet)
{
    const double width = View()->Bounds().size.width;
    const double height = tablet ? 529 : 510;
    m_tableHeaderView = CView::Create(MakeRect(0, 0, 350, height));
    m_tableHeaderView->SetBackgroundColor(std::nullopt);
    // The crop is in pixels: on tablets 1058 is twice the header's 529 points, on phones 510
    // pixels fill 510 points.
    const CImage wood = imageFromImage(CImage::Named(BookShelfCell::kWoodPicture),
                                       tablet ? MakeRect(0, 0, 2046, 1058) : MakeRect(0, 0, 640, 510));
    const double margin = tablet ? 52 : 20;
    // The wood leaves the margin free on both sides: 768 - 2 * 52 = 664 on a portrait tablet, 320
    // - 2 * 20 = 280 on a phone. The resize method repeats the tablet margin as 52 and 104, so
    // change them together.
    _headerViewBackgroundView = ShelfPicture(wood, MakeRect(margin, 0, width - 2 * margin, height));
    m_tableHeaderView->AddSubview(_headerViewBackgroundView);
    // Phones get no line and _lineView stays null there, so code outside the tablet branches must
    // not use it.
    if (tablet) {
        _lineView = CView::Create(MakeRect(100, height - 4, width - 200, 2));
        _lineView->SetBackgroundColor(BlackColor());
        _lineView->SetAlpha(0.2);
        m_tableHeaderView->AddSubview(_lineView);
    }
    // The left rim ends exactly where the wood begins: 39 + 13 = 52 on tablets, 11 + 9 = 20 on
    // phones. The right rim starts where the wood ends.
    const double rimWidth = tablet ? 13 : 9;
    _headerViewLeftRim =
        ShelfPicture(CImage::Named("BookShelfTopLeftRim2.0"), MakeRect(tablet ? 39 : 11, 0, rimWidth, height));
    _headerViewRightRim =
        ShelfPicture(CImage::Named("BookShelfTopRightRim2.0"), MakeRect(width - margin, 0, rimWidth, height));
    m_tableHeaderView->AddSubview(_headerViewLeftRim);
    m_tableHeaderView->AddSubview(_headerViewRightRim);
}

void BookShelfViewController::addSwitchView()
{
    if (!libraryScreen() || !m_tableHeaderView) {
        return;
    }
    const bool tablet = IsTablet();
    const bool landscape = StatusBarLandscape();
    const ViewPtr shelfList = libraryScreen()->switchBettweenShelfAndList();
    const ViewPtr timeTitle = libraryScreen()->switchBettweenTimeAndABC();
    // Changes the origin and keeps the size the library screen gave the control. A control the
    // screen does not offer is skipped.
    const auto place = [&](const ViewPtr& view, double x, double y) {
        if (!view) {
            return;
        }
        const CSize size = view->Frame().size;
        view->SetFrame(MakeRect(x, y, size.width, size.height));
        m_tableHeaderView->AddSubview(view);
    };
    if (tablet) {
        // Both switches move 250 to the right in landscape, which keeps them 100 apart.
        place(shelfList, landscape ? 750 : 500, 439);
        place(timeTitle, landscape ? 850 : 600, 439);
    } else {
        place(shelfList, 40, 420);
        place(timeTitle, 172, 420);
    }
}

void BookShelfViewController::addSearchBar()
{
    if (!libraryScreen() || !m_tableHeaderView) {
        return;
    }
    const ViewPtr bar = libraryScreen()->searchBar();
    if (!bar) {
        return;
    }
    // The bar grows in landscape without reaching the shelf/list switch: it ends at 100 + 450 =
    // 550 with the switch at 750, and in portrait at 450 with the switch at 500.
    bar->SetFrame(IsTablet() ? MakeRect(100, 429, StatusBarLandscape() ? 450 : 350, 50) : MakeRect(30, 460, 260, 50));
    m_tableHeaderView->AddSubview(bar);
}

void BookShelfViewController::MakeCleanButton(bool tablet)
{
    const CImage frame = CImage::Named("SwitchBackGround.png");
    const ViewPtr timeTitle = libraryScreen() ? libraryScreen()->switchBettweenTimeAndABC() : nullptr;
    // The button takes the place of the time/title switch, so addSwitchView has to run first.
    // Without that switch it falls back to the portrait position used there.
    const CPoint anchor = timeTitle ? timeTitle->Frame().origin : (tablet ? MakePoint(600, 439) : MakePoint(172, 420));
    const CRect backgroundFrame = tablet ? MakeRect(anchor.x, anchor.y, 75, 32)
                                         : MakeRect(anchor.x + 50, anchor.y, frame.Size().width, frame.Size().height);
    m_cleanBackground = ShelfPicture(frame, backgroundFrame);
    // A parent that takes no touches would keep them from the button inside it.
    m_cleanBackground->SetUserInteractionEnabled(true);
    // Leaves a rim of the background visible around the button. On phones the button is the
    // picture's size less 2 each way, from an origin of 1, 1.
    const CRect buttonFrame = tablet ? MakeRect(1, 1, 73, 29)
                                     : MakeRect(1, 1, backgroundFrame.size.width - 2, backgroundFrame.size.height - 2);
    m_cleanRecentBooksButton = CButton::Create(buttonFrame);
    m_cleanRecentBooksButton->SetBackgroundImage(CImage::Named("OrangeButton.png"), kControlStateNormal);
    m_cleanRecentBooksButton->SetBackgroundImage(CImage::Named("OrangeButtonPressed.png"), kControlStateHighlighted);
    const CImage trash = CImage::Named("TrashCan.png");
    auto icon = ShelfPicture(trash, MakeRect((buttonFrame.size.width - trash.Size().width) / 2,
                                             (buttonFrame.size.height - trash.Size().height) / 2, trash.Size().width,
                                             trash.Size().height));
    // Keeps the icon from catching the touches meant for the button under it.
    icon->SetUserInteractionEnabled(false);
    m_cleanRecentBooksButton->AddSubview(icon);
    // The shelf owns the button, so a strong pointer in its handler would keep the shelf alive
    // through its own child. The handler locks the weak one before it uses this.
    std::weak_ptr<CViewController> weak = weak_from_this();
    m_cleanRecentBooksButton->AddTarget(weak, kControlEventTouchUpInside, [this, weak](CControl&) {
        if (weak.lock()) {
            cleanRecentBooks();
        }
    });
    m_cleanBackground->AddSubview(m_cleanRecentBooksButton);
    // isRecentBooksGroup may have been called before this button existed, so the first state comes
    // from what the base class reports.
    m_cleanBackground->SetHidden(!showsRecentBooksGroup());
    m_tableHeaderView->AddSubview(m_cleanBackground);
}

void BookShelfViewController::setRcFrame(const CRect& frame)
{
    // Stored before View() is used, because that call may load the view and LoadView takes its
    // sizes from rcFrame.
    rcFrame = frame;
    CRect placed = frame;
    if (!IsTablet() && BeforeSystem7()) {
        // Only the placed copy moves down, for example from 0 to 45; rcFrame keeps the frame as it
        // was given.
        placed.origin.y += 45;
    }
    View()->SetFrame(placed);
}

// The time/title switch and the clean button share one place in the header, so exactly one of them
// is meant to show: the button for the recent group, the switch for the others.
void BookShelfViewController::isRecentBooksGroup(bool recent)
{
    BookMgrContentBaseViewController::isRecentBooksGroup(recent);
    if (libraryScreen()) {
        if (const ViewPtr timeTitle = libraryScreen()->switchBettweenTimeAndABC()) {
            timeTitle->SetHidden(recent);
        }
    }
    // Null until LoadView has run; MakeCleanButton then picks up the state.
    if (m_cleanBackground) {
        m_cleanBackground->SetHidden(!recent);
    }
}

// Removes no history record itself. It stores the present time as text first, so the new value is
// in place when the library screen is asked to show the recent group again, and then reloads the
// rows.
void BookShelfViewController::cleanRecentBooks()
{
    ORGloble::userDefaults().Set(kRecentTimeSpanKey, CValue::Text(CDate::Now().Description()));
    if (libraryScreen()) {
        libraryScreen()->displayBooksByGroupID(kRecentGroupID);
    }
    reloadData();
}

// Reached from the table's touch delegate and from the start of a drag, so it has to cope with a
// missing screen or search bar.
void BookShelfViewController::searchBarResignFirstResponder()
{
    if (libraryScreen()) {
        if (const ViewPtr bar = libraryScreen()->searchBar()) {
            bar->ResignFirstResponder();
        }
    }
}

void BookShelfViewController::reloadData()
{
    // Counts every request, also those made before the table exists; such a call does not load the
    // view.
    ++m_reloads;
    if (m_shelfTableView) {
        m_shelfTableView->ReloadData();
    }
}

// Sets frames only and does not call reloadData. The orientation is stored first because
// CellForRow places covers by it.
void BookShelfViewController::resizeToCurrentUIInterfaceOrientation(EInterfaceOrientation orientation)
{
    curInterfaceOrientation = orientation;
    const bool tablet = IsTablet();
    if (tablet) {
        View()->SetFrame(MakeRect(0, BeforeSystem7() ? 61 : 81, rcFrame.size.width, rcFrame.size.height));
        // Read after the frame is set, since everything below follows from the new width. At 1024
        // the wood is 920 wide, the right rim starts at 972 and the line is 824 wide.
        const double width = View()->Bounds().size.width;
        // MakeHeader makes the header and its parts together, so this one test covers them all on
        // a tablet.
        if (m_tableHeaderView) {
            const double height = m_tableHeaderView->Frame().size.height;
            _headerViewBackgroundView->SetFrame(MakeRect(52, 0, width - 104, height));
            const CRect rim = _headerViewRightRim->Frame();
            _headerViewRightRim->SetFrame(MakeRect(width - 52, rim.origin.y, rim.size.width, rim.size.height));
            _lineView->SetFrame(MakeRect(100, height - 4, width - 200, 2));
        }
    } else {
        View()->SetFrame(MakeRect(0, BeforeSystem7() ? 45 : 0, rcFrame.size.width, rcFrame.size.height));
    }
    if (m_shelfTableView) {
        m_shelfTableView->SetFrame(MakeRect(0, 0, rcFrame.size.width, rcFrame.size.height));
    }
    if (tablet) {
        // The shadow and the right corner follow the screen's width, not rcFrame's. A corner 39.5
        // wide moves to 984.5 in landscape and 728.5 in portrait.
        const double screen = IsLandscape(orientation) ? 1024 : 768;
        if (m_bottomShadow) {
            m_bottomShadow->SetFrame(MakeRect(0, 0, screen, 40));
        }
        if (_rightConnerView) {
            const CRect corner = _rightConnerView->Frame();
            _rightConnerView->SetFrame(
                MakeRect(screen - corner.size.width, corner.origin.y, corner.size.width, corner.size.height));
        }
    } else if (m_bottomShadow) {
        m_bottomShadow->SetFrame(MakeRect(0, 0, 320, 15));
    }
}

// Makes the view if it was still waiting. Null past the end, when the maker gave none, or when the
// view is not a BookShelfBookBody.
BookShelfBookBody* BookShelfViewController::BodyAt(size_t index) const
{
    return index < arrForBookBodys.size() ? dynamic_cast<BookShelfBookBody*>(arrForBookBodys[index].get()) : nullptr;
}

int BookShelfViewController::NumberOfRows(CTableView&, int)
{
    // size() includes the books whose views are not made yet, so counting rows builds no covers.
    return BookShelfLayout::numberOfRows(int(arrForBookBodys.size()), IsTablet(), StatusBarLandscape());
}

double BookShelfViewController::HeightForRow(CTableView&, const CIndexPath&)
{
    return IsTablet() ? BookShelfLayout::kTabletRowHeight : BookShelfLayout::kPhoneRowHeight;
}

std::shared_ptr<CTableViewCell> BookShelfViewController::CellForRow(CTableView& table, const CIndexPath& path)
{
    // Row 0 has its own identifier, so its cell is never handed to another row, nor another row's
    // cell to it.
    const std::string identifier = path.row == 0 ? BookShelfCell::kHeaderIdentifier : BookShelfCell::kCellIdentifier;
    std::shared_ptr<BookShelfCell> cell =
        std::dynamic_pointer_cast<BookShelfCell>(table.DequeueReusableCell(identifier));
    if (cell) {
        // A reused cell still holds the covers of its former row. The list is copied because each
        // removal changes the cell's own; the body list goes on holding the views.
        const auto subviews = cell->contentView().Subviews();
        for (const ViewPtr& view : subviews) {
            view->RemoveFromSuperview();
        }
    } else {
        cell = BookShelfCell::Create(identifier);
        cell->resizeToCurrentUIInterfaceOrientation(curInterfaceOrientation);
        cell->accessory = ETableViewCellAccessory::kNone;
    }
    const bool tablet = IsTablet();
    const bool landscape = IsLandscape(curInterfaceOrientation);
    const int perRow = BookShelfLayout::booksPerRow(tablet, landscape);
    // With 3 books a row, row 2 starts at index 6 and takes 6 to 8. If there are only 8 books the
    // loop stops after 7, leaving the last place empty.
    const size_t first = size_t(path.row) * size_t(perRow);
    for (size_t i = first; i < first + size_t(perRow) && i < arrForBookBodys.size(); ++i) {
        BookShelfBookBody* body = BodyAt(i);
        if (!body) {
            continue;
        }
        const CSize size = BookShelfLayout::coverSize(body->coverPicture().Size(), tablet);
        // i - first is the cover's column within the row.
        body->setFrame(BookShelfLayout::bodyFrame(int(i - first), size, tablet, landscape));
        body->initBodyImage();
        body->drawBookCover();
        cell->contentView().AddSubview(arrForBookBodys[i]);
    }
    return cell;
}

void BookShelfViewController::WillDisplayCell(CTableView&, CTableViewCell& cell, const CIndexPath&)
{
    // The table gives each row its height; the shelf's own cells stand half
    // a point taller on tablets, over the next row's top.
    if (IsTablet()) {
        const CRect frame = cell.Frame();
        cell.SetFrame(MakeRect(frame.origin.x, frame.origin.y, frame.size.width, BookShelfCell::kTabletHeight));
    }
}

void BookShelfViewController::OpenBookFromBookShelf(const std::shared_ptr<BookInfo>& book, CView* cover)
{
    // A null book stops here, while the calls below pass the book on as they got it.
    if (libraryScreen() && book) {
        libraryScreen()->openBook(book, cover);
    }
}

void BookShelfViewController::ShowBookInfoDetail(const std::shared_ptr<BookInfo>& book, CView* cover)
{
    if (libraryScreen()) {
        libraryScreen()->showBookInfoDetail(book, cover);
    }
}

void BookShelfViewController::DeleteBookDelegate(const std::shared_ptr<BookInfo>& book)
{
    if (libraryScreen()) {
        libraryScreen()->deleteBook(book);
    }
}

void BookShelfViewController::AddToOperationArray(const std::shared_ptr<BookInfo>& book)
{
    if (libraryScreen()) {
        libraryScreen()->addBooksToOperationArray(book);
    }
}

void BookShelfViewController::RemoveFromOperationArray(const std::shared_ptr<BookInfo>& book)
{
    if (libraryScreen()) {
        libraryScreen()->removeBooksFromOperationArray(book);
    }
}

// Answers 0 when there is no library screen to ask.
int BookShelfViewController::getOperationState() { return libraryScreen() ? libraryScreen()->getOperationState() : 0; }

bool BookShelfViewController::InOperationArray(const std::shared_ptr<BookInfo>& book)
{
    return libraryScreen() && libraryScreen()->inOperationArray(book);
}

bool BookShelfViewController::IsDownloading(const std::shared_ptr<BookInfo>& book)
{
    return libraryScreen() && libraryScreen()->isDownloading(book);
}

bool BookShelfViewController::IsCurrentContentView()
{
    // Compares objects, so it holds only while this very shelf is the content view in front.
    return libraryScreen() && libraryScreen()->curBookMgrContententViewController() == this;
}

std::shared_ptr<BookHistoryInfo> BookShelfViewController::BookHistory(const std::u16string& path)
{
    // Null when there is no book data to ask.
    return booksrcdata() ? booksrcdata()->getTheBookHistory(path, 0) : nullptr;
}
