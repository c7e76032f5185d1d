// The library screen's groups on the shelf and the list: the current group,
// its books handed to the front view, the shelf/list switch, the tablet's
// group strip and the frames of the screen's views.
#include "Classes/BookManager/BookManagerViewController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Navigation.h"

namespace {

bool IsPlatform7(const pf::CDeviceFacts& device) { return device.coreFoundationVersion > 793; }

} // namespace

// Loads the group's details and tells the library data which group is current. Without library
// data no group is current afterwards, so callers check m_curBookGroupInfo before using it.
void BookManagerViewController::setCurrentBookGroupByID(int32_t groupID)
{
    m_curBookGroupInfo.reset();
    if (!m_bookSrcData)
        return;
    m_curBookGroupInfo = m_bookSrcData->getBookGroupInfoByID(groupID);
    m_bookSrcData->setCurrentGroupID(groupID);
}

// Takes the book list away from the views before the screen replaces it, since reloadBooksToMgr
// hands them the same shared list. The front view may be the shelf or the list and is then given
// null twice.
void BookManagerViewController::DropLists()
{
    if (m_shelf)
        m_shelf->setArrSrcData(nullptr);
    if (m_list)
        m_list->setArrSrcData(nullptr);
    if (m_front)
        m_front->setArrSrcData(nullptr);
}

// Reads a group's books afresh and shows them, dropping the selection. It does not change the
// current group: callers switching groups call setCurrentBookGroupByID first.
void BookManagerViewController::displayBooksByGroupID(int32_t groupID)
{
    m_arrBooksOperation.reset();
    DropLists();
    m_arrBooksDisplay.reset();
    if (m_bookSrcData)
        m_arrBooksDisplay = std::make_shared<BookInfoList>(m_bookSrcData->getBooksByGroupID(groupID));
    // On phones an open move or sort keeps the views' lists until the next reload.
    if (!IsTablet() && (m_eCommandType == kCommandMoving || m_eCommandType == kCommandSorting))
        return;
    reloadBooksToMgr(true);
}

// Reads the books on the calling thread and has the main thread do the reload, waiting for it to
// finish.
void BookManagerViewController::getBooksFromGroupIDThread(int32_t groupID)
{
    if (m_shelf)
        m_shelf->setArrSrcData(nullptr);
    if (m_list)
        m_list->setArrSrcData(nullptr);
    auto books =
        std::make_shared<BookInfoList>(m_bookSrcData ? m_bookSrcData->getBooksByGroupID(groupID) : BookInfoList());
    if (m_front)
        m_front->setArrSrcData(nullptr);
    m_arrBooksDisplay = std::move(books);
    // The task holds a shared pointer to the screen, which keeps it alive until the reload has
    // run. The screen must therefore be owned by a shared pointer.
    auto self = std::static_pointer_cast<BookManagerViewController>(shared_from_this());
    // If the task could not be posted, the reload runs right here, so the new list is still shown.
    if (!pf::PostToMainAndWait([self] { self->reloadBooksToMgr(true); }))
        reloadBooksToMgr(true);
}

// Hands the display list to the front view and the shelf, making a front view first if there is
// none. Only true also redraws the table; false or no value just passes on the data.
void BookManagerViewController::reloadBooksToMgr(std::optional<bool> reloadTable)
{
    reAddSubView();
    if (m_front) {
        m_front->setNIndex(m_nShowBookIndex);
        m_front->setArrSrcData(m_arrBooksDisplay);
    }
    // The shelf's bodies are rebuilt even when the list is in front, so they match the display
    // list when the shelf comes back.
    if (m_shelf) {
        // The views are made as their rows come on screen.
        m_shelf->arrForBookBodys.clear();
        if (m_arrBooksDisplay) {
            m_shelf->arrForBookBodys.reserve(m_arrBooksDisplay->size());
            for (const auto& book : *m_arrBooksDisplay)
                m_shelf->arrForBookBodys.pushBook(book);
        }
    }
    if (reloadTable != true || !m_front)
        return;
    // The list reloads its section 1 alone, without animation; the shelf reloads whole.
    if (m_front == m_list)
        m_list->reloadSection(1, BooksListViewController::kRowAnimationNone);
    else if (m_shelf)
        m_shelf->reloadData();
}

void BookManagerViewController::reAddSubView()
{
    // With a front view in place nothing is made, and the stored display type is brought in line
    // with it.
    if (m_front) {
        m_eDisplayType = m_front->eDisplayType();
        return;
    }
    switch (m_eDisplayType) {
    // When no display has been chosen yet, the shelf is made and the local group becomes current.
    // The cases for a chosen display leave the group as it is.
    case kDisplayNotChosen:
        if (m_shelf)
            return;
        initBookShelfViewController();
        MakeFront(m_shelf);
        m_shelf->setScrollToTopWhenTap(true);
        m_eDisplayType = m_shelf->eDisplayType();
        setCurrentBookGroupByID(kLocalGroupID);
        return;
    case kDisplayList:
        if (m_list)
            return;
        initBooksListViewController();
        MakeFront(m_list);
        m_list->setScrollToTopWhenTap(true);
        m_eDisplayType = m_list->eDisplayType();
        return;
    case kDisplayShelf:
        if (m_shelf)
            return;
        initBookShelfViewController();
        MakeFront(m_shelf);
        m_shelf->setScrollToTopWhenTap(true);
        m_eDisplayType = m_shelf->eDisplayType();
        return;
    default:
        return;
    }
}

// Makes the shelf once; later calls return at once. This also keeps ClearShelfOfTheBar from adding
// its inset a second time.
void BookManagerViewController::initBookShelfViewController()
{
    if (m_shelf)
        return;
    m_shelf = std::make_shared<BookShelfViewController>();
    // Set before getBookShelfViewBounds is asked below: as soon as the shelf exists, that method
    // reads the orientation from it and no longer from the screen.
    if (IsTablet())
        m_shelf->curInterfaceOrientation = InterfaceOrientation();
    m_shelf->setBookManger(this);
    m_shelf->rcFrame = getBookShelfViewBounds();
    m_shelf->resizeToCurrentUIInterfaceOrientation(InterfaceOrientation());
    View()->AddSubview(m_shelf->View());
    m_shelf->setBooksrcdata(m_bookSrcData);
    ClearShelfOfTheBar();
    // The shelf has just been added above the bars, so they are raised again.
    BringBarsToFront();
}

void BookManagerViewController::initBooksListViewController()
{
    if (m_list)
        return;
    m_list = std::make_shared<BooksListViewController>();
    m_list->setBookManger(this);
    const pf::CRect bounds = View()->Bounds();
    m_list->View()->SetFrame(bounds);
    View()->AddSubview(m_list->View());
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const double w = bounds.size.width, h = bounds.size.height;
    // The top strip is taken off the height as well, so the list still ends at the view's bottom:
    // on a tablet view 748 high, system 7 gives y 81 and height 667, earlier ones 61 and 687.
    // Phones from system 7 on keep the full bounds set above.
    if (device.IsTablet())
        m_list->View()->SetFrame(IsPlatform7(device) ? pf::MakeRect(0, 81, w, h - 81) : pf::MakeRect(0, 61, w, h - 61));
    else if (!IsPlatform7(device))
        m_list->View()->SetFrame(pf::MakeRect(0, 45, w, h - 45));
    m_list->setBooksrcdata(m_bookSrcData);
    BringBarsToFront();
}

// Switches between shelf and list, making the wanted view on first use and hiding the other.
// Asking for the display already in front changes nothing beyond closing the keyboard and checking
// the book state.
void BookManagerViewController::toggleBookShelforBookList(int displayType)
{
    if (m_searchBar)
        m_searchBar->ResignFirstResponder();
    if (m_front)
        m_eDisplayType = m_front->eDisplayType();
    checkBookState();
    if (m_front && displayType == m_front->eDisplayType())
        return;
    // A half-done move, deletion or sort does not carry over to the other view; editing itself
    // does.
    if (m_eCommandType == kCommandMoving || m_eCommandType == kCommandDeleteConfirmed ||
        m_eCommandType == kCommandSorting)
        m_eCommandType = kCommandEditing;
    if (displayType == kDisplayList) {
        initBooksListViewController();
        MakeFront(m_list);
        m_eDisplayType = m_list->eDisplayType();
        if (m_eCommandType == kCommandEditing)
            m_list->setEditing(true, true);
        // No value is passed, so only the data is handed over; the list is reloaded whole a few
        // lines below instead of by section.
        reloadBooksToMgr(std::nullopt);
        if (m_shelf)
            m_shelf->View()->SetHidden(true);
        m_list->reloadData();
    } else if (displayType == kDisplayShelf) {
        initBookShelfViewController();
        // This must precede MakeFront: the view going out of front is still reachable through
        // m_front.
        if (m_front) {
            m_front->cleanPages();
            m_front->setScrollToTopWhenTap(false);
        }
        MakeFront(m_shelf);
        m_shelf->setScrollToTopWhenTap(true);
        m_eDisplayType = m_shelf->eDisplayType();
        reloadBooksToMgr(true);
        if (m_list)
            m_list->View()->SetHidden(true);
        m_shelf->addSearchBar();
        m_shelf->addSwitchView();
        m_shelf->isRecentBooksGroup(getCurrentBookGroupID() == kRecentGroupID);
    } else {
        // An unknown display type leaves before m_front is used below, where it may be null.
        return;
    }
    View()->BringSubviewToFront(m_front->View().get());
    m_front->View()->SetHidden(false);
    View()->ExchangeSubviews(0, 1);
    // The front view was just raised above everything else, so the bars have to follow it.
    BringBarsToFront();
}

void BookManagerViewController::afterGroupChanged()
{
    // No current group, or a group without a name, gives an empty title.
    const std::u16string name =
        m_curBookGroupInfo ? m_curBookGroupInfo->groupName().value_or(std::u16string()) : std::u16string();
    if (m_naviBar)
        m_naviBar->groupTitleLabel->SetText(name);
    if (IsTablet()) {
        // The strip moves to the page that holds the current group before it is drawn.
        if (m_bookSrcData)
            m_nGroupCountFromIndex = m_bookSrcData->getGroupInfoPageIndex(getCurrentBookGroupID(), kGroupsPerPage);
        setCustomGroupStatus();
    } else {
        pf::Log(pf::ELogLevel::kInfo, pf::ToUTF8(name));
    }
}

// Posts whether the strip can page back and forward, then fills it with the groups from
// m_nGroupCountFromIndex on.
void BookManagerViewController::setCustomGroupStatus()
{
    if (!m_bookSrcData)
        return;
    const int n = m_bookSrcData->getGroupInfoCount();
    const int s = m_nGroupCountFromIndex;
    auto post = [](const char16_t* name, bool on) {
        pf::CNotification note;
        note.name = name;
        note.object = pf::CValue::Boolean(on);
        pf::CNotificationCenter::Default().Post(note);
    };
    // If a page held 4 of 10 groups, start 4 would allow both ways (0 >= 0, 8 < 10), while start 8
    // would allow only going back (12 < 10 fails).
    post(BookMgrCustomGroupView::kEnabledPrevGroupPageButtonNotification, s - kGroupsPerPage >= 0);
    post(BookMgrCustomGroupView::kEnabledNextGroupPageButtonNotification, s + kGroupsPerPage < n);
    if (s < 0)
        m_nGroupCountFromIndex = 0;
    // A last page of one group is shown from one group earlier.
    int from = m_nGroupCountFromIndex;
    // With 9 groups and start 8, the strip shows groups 7 and 8. Only the local start moves;
    // paging goes on from 8. With a single group it becomes -1, which the max below brings back to
    // 0.
    if (n - from == 1)
        from -= 1;
    BookGroupList groups = m_bookSrcData->getGroupInfoRange(std::max(0, from), kGroupsPerPage);
    // An empty range leaves the strip as it was.
    if (!groups.empty() && m_toolBar)
        m_toolBar->resetCustomBookGroupStatus(&groups, getCurrentBookGroupID());
}

void BookManagerViewController::gotoPrevGroupPage()
{
    // May fall below 0; setCustomGroupStatus then puts it back to 0.
    m_nGroupCountFromIndex -= kGroupsPerPage;
    setCustomGroupStatus();
}

void BookManagerViewController::gotoNextGroupPage()
{
    // There is no upper check here: setCustomGroupStatus posts the next button off once start plus
    // page size reaches the number of groups.
    m_nGroupCountFromIndex += kGroupsPerPage;
    setCustomGroupStatus();
}

void BookManagerViewController::groupChangedFromCustomView(const pf::CValue& groupID)
{
    checkBookState();
    if (groupID.IsNull())
        return;
    const auto id = static_cast<int32_t>(groupID.AsInteger());
    // The button is marked even when its group is already current, as the return below comes after
    // it.
    if (m_toolBar)
        m_toolBar->resetButtonSelected(id);
    if (m_curBookGroupInfo && id == m_curBookGroupInfo->groupID())
        return;
    // Another group ends a search and starts from its first book, as choosing on the group screen
    // does.
    m_eBooksArrayType = 0;
    m_nShowBookIndex = 0;
    setCurrentBookGroupByID(id);
    displayBooksByGroupID(id);
}

// After a book is closed, scrolls the list to its row. This needs the list in front and a
// remembered path; if the path is not among the displayed books the list stays where it is.
void BookManagerViewController::handlecloseBook()
{
    if (!m_front || m_front != m_list || !m_curBookInfoPath || !m_arrBooksDisplay || m_arrBooksDisplay->empty())
        return;
    for (size_t i = 0; i < m_arrBooksDisplay->size(); ++i) {
        const auto& book = (*m_arrBooksDisplay)[i];
        if (book && book->path() == *m_curBookInfoPath) {
            m_list->scrollToPosition(static_cast<int>(i));
            return;
        }
    }
}

void BookManagerViewController::setShelfPageString(const std::u16string& text)
{
    if (m_toolBar)
        m_toolBar->bookshelfInfo->setPageNumberText(text);
}

pf::CRect BookManagerViewController::getBookShelfViewBounds() const
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    if (device.IsTablet()) {
        const double y = IsPlatform7(device) ? 81 : 61;
        // Before the shelf exists the screen's orientation is used, afterwards the shelf's own,
        // which may differ from the screen's during a turn.
        const pf::EInterfaceOrientation orientation =
            m_shelf ? m_shelf->curInterfaceOrientation : InterfaceOrientation();
        return pf::IsLandscape(orientation) ? pf::MakeRect(0, y, 1024, 748) : pf::MakeRect(0, y, 768, 1004);
    }
    // Phones get the portrait size whatever the orientation.
    return device.IsTallPhone() ? pf::MakeRect(0, 0, 320, 568) : pf::MakeRect(0, 0, 320, 480);
}

void BookManagerViewController::resetNavigationController()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const pf::EInterfaceOrientation o = pf::CApplication::Shared().StatusBarOrientation();
    // Any orientation other than the two portrait ones is laid out as landscape.
    const bool landscape =
        o != pf::EInterfaceOrientation::kPortrait && o != pf::EInterfaceOrientation::kPortraitUpsideDown;
    pf::CNavigationController* navigation = NavigationController();
    // A navigation controller without a bar is treated as none, so the checks below cover both
    // cases.
    if (navigation && !navigation->NavigationBar())
        navigation = nullptr;
    if (device.IsTablet()) {
        const double width = landscape ? 1024 : 768;
        View()->SetFrame(landscape ? pf::MakeRect(0, 20, 1024, 748) : pf::MakeRect(0, 20, 768, 1004));
        if (IsPlatform7(device) && navigation)
            navigation->NavigationBar()->SetFrame(pf::MakeRect(0, 20, width, 61));
        return;
    }
    const double width = landscape ? 480 : 320;
    View()->SetFrame(landscape ? pf::MakeRect(0, 20, 480, 300) : pf::MakeRect(0, 20, 320, 460));
    if (navigation)
        navigation->NavigationBar()->SetFrame(pf::MakeRect(0, 20, width, 45));
}

void BookManagerViewController::DidRotateFromInterfaceOrientation(pf::EInterfaceOrientation from)
{
    // The sort menu's arrow points at where its button was before the turn.
    if (IsTablet() && m_popoverController && m_popoverController->IsPopoverVisible())
        m_popoverController->Dismiss(true);
    // The frame is stored before the front view hears of the turn, so a shelf in front finds the
    // new one.
    if (m_shelf)
        m_shelf->rcFrame = getBookShelfViewBounds();
    if (m_front)
        m_front->didRotateFromInterfaceOrientation(from);
}

void BookManagerViewController::viewDidLayoutSubviews()
{
    // Sizes the shelf by its own stored orientation, not the status bar's, to agree with
    // getBookShelfViewBounds.
    if (m_shelf)
        m_shelf->resizeToCurrentUIInterfaceOrientation(m_shelf->curInterfaceOrientation);
}
