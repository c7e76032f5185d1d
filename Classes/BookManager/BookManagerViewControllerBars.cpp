// The library screen's side of its bars, the list's selection, the sort
// menu and the title search: editing on and off, the selection with its
// count on the bar, the sort choices, the store and the get-books screen.
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/BookMgrSortingTableViewController.h"
#include "Classes/BookStore/Screens/BookStoreNavigationViewController.h"
#include "Classes/WifiTransfer/WifiAndCodeNavigationViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/ActionSheet.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Navigation.h"

#include <algorithm>

namespace {

constexpr const char16_t* kSortTypeDefaultsKey = u"bookSortType";
constexpr const char16_t* kReloadTableViewNotification = u"reloadTableView";

std::u16string SortMenuText(const char16_t* key) { return pf::CBundle::Main().LocalizedString(key); }

void PostCommand(const char16_t* name, pf::CValue object)
{
    pf::CNotification note;
    note.name = name;
    note.object = std::move(object);
    pf::CNotificationCenter::Default().Post(note);
}

// An empty text counts as blank too, since all_of holds over an empty range. The search relies on
// this to treat a cleared field like one holding only spaces.
bool Blank(const std::u16string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; });
}

// Equality of two book paths, their ends first: the selection's paths share
// their folders and differ in their names, so a pair that differs shows it
// in the last few characters. Deleting a large selection takes each book
// out of it.
bool SamePath(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    // The sizes are equal by now, so one split serves both paths. For 20 characters, positions 12
    // to 19 are compared first, then 0 to 11; a path of 8 or fewer has head 0 and is compared
    // whole in the first step.
    const size_t tail = std::min<size_t>(a.size(), 8);
    const size_t head = a.size() - tail;
    return a.compare(head, tail, b, head, tail) == 0 && a.compare(0, head, b, 0, head) == 0;
}

} // namespace

// The answers the screen gives to the delegates of the menus, the search
// field, the store and the get-books screen. Its life is the screen's; it
// reaches the screen only while that is alive.
class BookManagerViewController::CLibraryAnswers : public BookMgrSortingTableViewDelegate,
                                                   public pf::IActionSheetDelegate,
                                                   public pf::IPopoverControllerDelegate,
                                                   public pf::ISearchBarDelegate,
                                                   public BookStoreNavigationViewControllerDelegate,
                                                   public WifiAndCodeNavigationViewControllerDelegate {
public:
    explicit CLibraryAnswers(BookManagerViewController& screen) : m_screen(screen) {}

    void didSelectSortingType(int index) override { m_screen.didSelectSortingType(index); }
    void ClickedButtonAtIndex(pf::CActionSheet& sheet, int index) override
    {
        // The command goes back to editing before the choice is applied. On phones
        // displayBooksByGroupID stops short of reloading the views while the command is still
        // sorting, so the reverse order would leave the old order on screen.
        if (m_screen.m_eCommandType == kCommandSorting)
            m_screen.m_eCommandType = kCommandEditing;
        // The sheet's last button and a negative index choose nothing. With three buttons, 0 and 1
        // pass as sort choices and 2 does not.
        if (index >= 0 && index < sheet.NumberOfButtons() - 1)
            m_screen.didSelectSortingType(index);
    }
    void DidDismissPopover(pf::CPopoverController&) override
    {
        // A menu or group popover closed without a choice must not leave its command standing.
        // Other commands are left as they are.
        if (m_screen.m_eCommandType == kCommandSorting || m_screen.m_eCommandType == kCommandMoving)
            m_screen.m_eCommandType = kCommandEditing;
    }
    void TextDidChange(pf::CSearchBar&, const std::u16string& text) override { m_screen.searchBarTextDidChange(text); }
    // Searching for the text already searched costs nothing: searchBarTextDidChange returns when
    // it equals the last search.
    void SearchButtonClicked(pf::CSearchBar& bar) override { m_screen.searchBarTextDidChange(bar.Text()); }
    void flipsideViewControllerDidFinish(BookStoreNavigationViewController& store) override
    {
        m_screen.flipsideViewControllerDidFinish(store);
    }
    void flipsideViewControllerStartLoading(BookStoreNavigationViewController& store) override
    {
        m_screen.flipsideViewControllerStartLoading(store);
    }
    void openBookfromPath(const std::u16string& path, BookStoreNavigationViewController&) override
    {
        m_screen.openBookfromWebsite(path);
    }
    void rememberGroupIDWifiOpenning() override { m_screen.rememberGroupIDWifiOpenning(); }
    void recoverGroupIDWifiClosed() override { m_screen.recoverGroupIDWifiClosed(); }
    void flipsideWifiAndCodeViewControllerDidFinish(bool animated) override
    {
        m_screen.flipsideWifiAndCodeViewControllerDidFinish(animated);
    }
    void setWifiOpening(bool opening) override { m_screen.setWifiOpening(opening); }

private:
    BookManagerViewController& m_screen; // owns the answers
};

// Makes the answers object on first use and keeps it in m_answers. The delegate getters hand out
// weak pointers, which would expire at once if the screen did not hold this strong one.
std::shared_ptr<BookManagerViewController::CLibraryAnswers> BookManagerViewController::Answers()
{
    if (!m_answers)
        m_answers = std::make_shared<CLibraryAnswers>(*this);
    return m_answers;
}

std::weak_ptr<pf::ISearchBarDelegate> BookManagerViewController::searchBarDelegate() { return Answers(); }

std::weak_ptr<pf::IPopoverControllerDelegate> BookManagerViewController::PopoverAnswers() { return Answers(); }

std::weak_ptr<WifiAndCodeNavigationViewControllerDelegate> BookManagerViewController::wifiAndCodeDelegate()
{
    return Answers();
}

// Brings the screen in line with the edit button, whose selected state is read here and not
// changed. Without a bar or a button the result is "not editing".
void BookManagerViewController::toggleEdit()
{
    if (m_popoverController && m_popoverController->IsPopoverVisible())
        m_popoverController->Dismiss(true);
    // The selection is dropped on entering as well as on leaving editing, and the bar's count
    // below goes to 0 with it.
    m_arrBooksOperation.reset();
    const bool editing = m_naviBar && m_naviBar->buttonEdit && m_naviBar->buttonEdit->IsSelected();
    if (m_naviBar) {
        m_naviBar->operationBooksCount = 0;
        m_naviBar->resetButtonsTitle();
        // The group cannot be changed from the bar while editing; its title turns grey to show it.
        m_naviBar->buttonGroup->SetEnabled(!editing);
        m_naviBar->groupTitleLabel->SetTextColor(editing ? pf::MakeColor(0.5, 0.5, 0.5) : pf::WhiteColor());
    }
    // The member is set before the posts, so an observer that asks the screen finds the same
    // command as the one it is sent. The table reload is posted after the command.
    m_eCommandType = editing ? kCommandEditing : kCommandNone;
    PostCommand(BooksListViewController::kCommandNotification, pf::CValue::Integer(m_eCommandType));
    PostCommand(kReloadTableViewNotification, pf::CValue());
}

// The order is a contract with didSelectSortingType, which takes index 0 as date added and any
// other index as title or file name. Both the tablet's menu and the phone's sheet show these
// strings by position.
std::vector<std::u16string> BookManagerViewController::getSortingStringArray() const
{
    return {SortMenuText(u"STRING_BOOKMGR_ORDER_BY_DATEADDED"), SortMenuText(u"STRING_BOOKMGR_ORDER_BY_TITLE")};
}

// Offers the sort choices, in a popover on tablets and in an action sheet on phones. Both report
// to the object from Answers(), which passes the chosen index to didSelectSortingType.
void BookManagerViewController::toggleSort()
{
    m_eCommandType = kCommandSorting;
    if (m_popoverController && m_popoverController->IsPopoverVisible())
        m_popoverController->Dismiss(true);
    if (IsTablet()) {
        auto menu = std::make_shared<BookMgrSortingTableViewController>();
        menu->arraySorting = getSortingStringArray();
        menu->curSortingType = m_sortType;
        menu->delegate = Answers();
        auto holder = pf::CNavigationController::Create(menu);
        holder->SetNavigationBarHidden(true);
        m_popoverController = pf::CPopoverController::Create(holder);
        m_popoverController->SetPopoverContentSize(pf::MakeSize(250, 124));
        m_popoverController->SetDelegate(Answers());
        // The anchor follows the sort button's x, or 0 without a bar. Its y runs from -44 to -14,
        // above the top of this view, so the arrow points up out of the library's content.
        const double x = m_naviBar ? m_naviBar->getSortButtonPoint().x : 0;
        m_popoverController->PresentFromRect(pf::MakeRect(x, -44, 48, 30), *View(), pf::kPopoverArrowUp, true);
        return;
    }
    const auto sheet = pf::CActionSheet::Create(u"", Answers(), SortMenuText(u"STRING_DELETEBOOK_BUTTON_CANCEL"), u"",
                                                getSortingStringArray());
    // The navigation controller's view is preferred as the sheet's host; the screen's own view
    // serves when there is no navigation controller.
    pf::CNavigationController* navigation = NavigationController();
    sheet->ShowInView(navigation ? *navigation->View() : *View());
}

// Turns a menu position into a sort type, records it for the current group and shows the books
// again in that order. Without a current group nothing changes.
void BookManagerViewController::didSelectSortingType(int index)
{
    if (!m_curBookGroupInfo)
        return;
    // The recent group keeps its order by last reading: setSortType ignores the index here. The
    // choice goes neither to the library data nor to the defaults, and the books are just read
    // again.
    if (m_curBookGroupInfo->groupID() == kRecentGroupID) {
        m_curBookGroupInfo->setESortType(index);
        setSortType(index);
        displayBooksByGroupID(kRecentGroupID);
        return;
    }
    // Any index but 0 means sorting by name, and the file name setting decides which name. With
    // m_displayFileName[0] on, index 1 gives kSortByFileName; with it off, kSortByTitle.
    const int type = index == 0 ? kSortByDateAdded : (m_displayFileName[0] ? kSortByFileName : kSortByTitle);
    m_curBookGroupInfo->setESortType(type);
    setSortType(type);
    // The group's new order is written before the books are read again below.
    if (m_bookSrcData)
        m_bookSrcData->updateGroupInfoSortingType(*m_curBookGroupInfo);
    // With no list, or with fewer than two books, there is nothing to reorder. The choice has been
    // stored by now and holds for later displays.
    if (!m_arrBooksDisplay || m_arrBooksDisplay->size() < 2)
        return;
    // Type 1 means the display holds search results, so the search is repeated in the new order;
    // displaying the group would replace the results with all its books. Without a last search or
    // a library source the display list stays null.
    if (m_eBooksArrayType == 1) {
        DropLists();
        m_arrBooksDisplay.reset();
        if (m_lastSearch && m_bookSrcData)
            m_arrBooksDisplay = std::make_shared<BookInfoList>(
                m_bookSrcData->searchBooksByKey(*m_lastSearch, m_sortType, m_curBookGroupInfo->groupID()));
        reloadBooksToMgr(true);
        return;
    }
    displayBooksByGroupID(m_curBookGroupInfo->groupID());
}

// Sets the order used for the next reading of books. A choice is also saved in the user defaults
// and copied to the shelf if there is one.
void BookManagerViewController::setSortType(int type)
{
    // In the recent group the argument is ignored and the function returns before the defaults are
    // written, so visiting that group does not overwrite the saved choice.
    if (m_curBookGroupInfo && m_curBookGroupInfo->groupID() == kRecentGroupID) {
        m_sortType = kSortByLastReading;
        return;
    }
    ORGloble::userDefaults().Set(kSortTypeDefaultsKey, pf::CValue::Integer(type));
    m_sortType = type;
    if (m_shelf)
        m_shelf->sortType = type;
}

// Adds a book's path to the selection, making the selection when there is none. A null book or an
// empty path is ignored. Paths stand for books throughout the selection, so two BookInfo objects
// with the same path count as the same book.
void BookManagerViewController::addBooksToOperationArray(const std::shared_ptr<BookInfo>& book)
{
    if (!book || book->path().empty())
        return;
    if (!m_arrBooksOperation) {
        m_arrBooksOperation = std::make_shared<std::deque<std::u16string>>();
        // A selection just started holds one path and cannot repeat. The flag is cleared here
        // because it may still be set from an earlier selection.
        m_selectionRepeats = false;
    } else if (!m_selectionRepeats) {
        // Once a repeat has been found the flag stays set until a new selection starts, so later
        // additions skip this search. Adding a, b, a sets it at the third.
        const std::u16string& path = book->path();
        m_selectionRepeats = std::any_of(m_arrBooksOperation->begin(), m_arrBooksOperation->end(),
                                         [&path](const std::u16string& entry) { return SamePath(entry, path); });
    }
    // A repeated path is still added and counts on the bar: a, b, a shows 3.
    m_arrBooksOperation->push_back(book->path());
    if (m_naviBar) {
        m_naviBar->operationBooksCount = static_cast<int>(m_arrBooksOperation->size());
        m_naviBar->resetButtonsTitle();
    }
}

// Takes a book out of the selection and brings the bar's count up to date. deleteBook calls it for
// each book it deletes and then checks whether the selection is gone.
void BookManagerViewController::removeBooksFromOperationArray(const std::shared_ptr<BookInfo>& book)
{
    if (!m_arrBooksOperation || !book)
        return;
    const std::u16string& path = book->path();
    // One by one: an entry at either end goes without moving the others.
    auto& paths = *m_arrBooksOperation;
    // With repeats, each entry holding the path must go: a, b, a without a leaves b. Without
    // repeats at most one entry can match, so the search stops at the first.
    if (m_selectionRepeats) {
        for (auto it = paths.begin(); it != paths.end();)
            it = SamePath(*it, path) ? paths.erase(it) : std::next(it);
    } else if (const auto it = std::find_if(paths.begin(), paths.end(),
                                            [&path](const std::u16string& entry) { return SamePath(entry, path); });
               it != paths.end()) {
        paths.erase(it);
    }
    if (m_naviBar) {
        // The count is taken before the reset below, while the deque still exists.
        m_naviBar->operationBooksCount = static_cast<int>(m_arrBooksOperation->size());
        m_naviBar->resetButtonsTitle();
    }
    // An emptied selection becomes null, not an empty deque. deleteBook tests for null to know
    // that the last selected book has gone, so this must stay.
    if (m_arrBooksOperation->empty())
        m_arrBooksOperation.reset();
}

bool BookManagerViewController::inOperationArray(const std::shared_ptr<BookInfo>& book) const
{
    return m_arrBooksOperation && book &&
           std::find(m_arrBooksOperation->begin(), m_arrBooksOperation->end(), book->path()) !=
               m_arrBooksOperation->end();
}

void BookManagerViewController::searchBarResignFirstResponder()
{
    if (m_searchBar)
        m_searchBar->ResignFirstResponder();
}

// Runs a search in the current group as the text changes, and goes back to the group's books when
// it is cleared. For example "war" searches, then "" shows the group again and forgets the search,
// and a second "" returns at once.
void BookManagerViewController::searchBarTextDidChange(const std::u16string& text)
{
    std::optional<std::u16string> previous;
    if (m_lastSearch) {
        // A blank last search is compared as empty text, so going from spaces to an empty field
        // starts nothing.
        previous = Blank(*m_lastSearch) ? std::u16string() : *m_lastSearch;
    } else if (Blank(text)) {
        return;
    }
    if (previous == text)
        return;
    const int32_t group = getCurrentBookGroupID();
    if (!Blank(text)) {
        // Type 1 marks the display as search results. Sorting, deleting and moving read it to
        // decide whether to edit these results or read the group again.
        m_eBooksArrayType = 1;
        // The views share the display list with the screen, so they let go of it before it is
        // replaced.
        DropLists();
        m_arrBooksDisplay.reset();
        m_lastSearch = text;
        if (m_bookSrcData)
            m_arrBooksDisplay =
                std::make_shared<BookInfoList>(m_bookSrcData->searchBooksByKey(text, m_sortType, group));
        reloadBooksToMgr(true);
        return;
    }
    // Back to type 0, the group's own books. displayBooksByGroupID also drops the selection.
    m_eBooksArrayType = 0;
    displayBooksByGroupID(group);
    m_lastSearch.reset();
}

// One store is made on first use and kept for later visits, so its delegate is set just once.
void BookManagerViewController::presentStore()
{
    if (!m_store) {
        m_store = BookStoreNavigationViewController::init();
        m_store->setDelegate(std::weak_ptr<BookStoreNavigationViewControllerDelegate>(Answers()));
    }
    PresentViewController(m_store, true);
}

// The content views are added after the bars: the bars stay on top.
void BookManagerViewController::BringBarsToFront()
{
    // Only a loaded bar that sits directly in this view is raised; a bar hosted elsewhere is left
    // alone.
    if (m_toolBar && m_toolBar->IsViewLoaded() && m_toolBar->View()->Superview() == View().get())
        View()->BringSubviewToFront(m_toolBar->View().get());
    // The navigation bar is raised after the tool bar and so lies above it where they overlap.
    if (m_naviBar && m_naviBar->IsViewLoaded() && m_naviBar->View()->Superview() == View().get())
        View()->BringSubviewToFront(m_naviBar->View().get());
    // The bar's status follows the front view. Without a front view it is left as it was.
    if (m_toolBar && m_front)
        m_front == m_list ? m_toolBar->showListStatus() : m_toolBar->showShelfStatus();
}

void BookManagerViewController::PlaceToolBar()
{
    if (!m_toolBar)
        return;
    // Phones: along the screen's bottom, as the platform's tool bar sits; the
    // library view keeps the short phone's height on a tall one.
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const pf::CRect bounds = View()->Bounds();
    double bottom = bounds.size.height;
    // On phones the bottom comes from the screen, whose height in landscape is the device's width.
    // The 20 is the y at which resetNavigationController places this view, so the result is in the
    // view's coordinates: a 568 point screen gives 548 in portrait.
    if (!device.IsTablet())
        bottom = (pf::IsLandscape(pf::CApplication::Shared().StatusBarOrientation()) ? device.screenWidth
                                                                                     : device.screenHeight) -
                 20;
    const pf::CRect frame =
        pf::MakeRect(0, bottom - BookMgrToolBarView::kHeight, bounds.size.width, BookMgrToolBarView::kHeight);
    m_toolBar->View()->SetFrame(frame);
    m_toolBar->resetRect(frame);
    // On a tall phone the bar hangs below the library view's bounds: it
    // takes its touches where it is drawn.
    View()->SetHitTestsOutsideBounds(!device.IsTablet());
    BringBarsToFront();
}

// From system 7 on the phone's navigation bar lies over the top of the
// shelf, which fills the screen: its header and first shelf start below
// the bar.
void BookManagerViewController::ClearShelfOfTheBar()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    BookShelfTableView* table = m_shelf ? m_shelf->shelfTableView() : nullptr;
    if (!table || device.IsTablet() || device.coreFoundationVersion <= 793)
        return;
    pf::CEdgeInsets insets = table->ContentInset();
    // The bar's height is added to the present inset, so a second run on the same table would push
    // the shelf down twice. initBookShelfViewController calls this once, just after making the
    // shelf.
    insets.top += BookMgrNavigationBarView::kPhoneHeight;
    table->SetContentInset(insets);
    const pf::CPoint offset = table->ContentOffset();
    // The inset alone does not move what is on screen. The offset goes back by the same height:
    // from 0 to minus the bar's height, which puts the header right below the bar.
    table->SetContentOffset(pf::MakePoint(offset.x, offset.y - BookMgrNavigationBarView::kPhoneHeight));
}
