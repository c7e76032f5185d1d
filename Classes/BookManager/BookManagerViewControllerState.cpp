// The library screen's restored state and its background rescan.
#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/LastBookRecord.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Views/Navigation.h"

void BookManagerViewController::initBookMgrState()
{
    m_nGroupIDWifiOpenning = -1;
    // A record of another shape is no record: the defaults then.
    if (const auto record = LastBookRecord::readForLibrary(BookSrcData::getOppointedPlistPath()))
        RestoreFromRecord(*record);
    else
        RestoreDefaults();

    afterGroupChanged();
    if (m_shelf)
        m_shelf->setArrSrcData(nullptr);
    if (m_list)
        m_list->setArrSrcData(nullptr);
    reloadBooksToMgr(std::nullopt);
    getBooksFromGroupIDThread(getCurrentBookGroupID());

    for (const auto& element : {m_switchShelfList, m_switchTimeABC})
        if (element)
            element->set_delegate(this);
    if (m_shelf)
        m_shelf->sortType = m_sortType;
    if (m_switchTimeABC) {
        m_switchTimeABC->set_curStatus(m_sortType);
        m_switchTimeABC->setSwitchRectPosition();
    }
    if (m_switchShelfList) {
        m_switchShelfList->set_curStatus(m_eDisplayType);
        m_switchShelfList->setSwitchRectPosition();
    }
    // The toolbar was loaded showing the shelf: it shows the view restored.
    if (m_toolBar && m_front)
        m_front == m_list ? m_toolBar->showListStatus() : m_toolBar->showShelfStatus();
}

void BookManagerViewController::RestoreFromRecord(const LastBookRecord& record)
{
    if (!record.mode) {
        initBookShelfViewController();
        MakeFront(m_shelf);
        m_shelf->setScrollToTopWhenTap(true);
    } else if (*record.mode != 0) {
        initBooksListViewController();
        MakeFront(m_list);
        m_list->setScrollToTopWhenTap(true);
    } else {
        initBookShelfViewController();
        MakeFront(m_shelf);
    }
    m_eDisplayType = m_front->eDisplayType();

    if (!record.groupID) {
        setCurrentBookGroupByID(kLocalGroupID);
        TellRecent(false);
        return;
    }
    RestoreGroup(*record.groupID);
}

void BookManagerViewController::RestoreGroup(int64_t groupID)
{
    if (!m_curBookGroupInfo)
        setCurrentBookGroupByID(static_cast<int32_t>(groupID));
    // A group that is gone (deleted since) comes back as an empty record:
    // the local books are shown, and the model is told so.
    if (!m_curBookGroupInfo || m_curBookGroupInfo->groupID() != groupID)
        setCurrentBookGroupByID(kLocalGroupID);
    const bool recent = getCurrentBookGroupID() == kRecentGroupID;
    TellRecent(recent);
    if (recent && m_naviBar) {
        m_naviBar->buttonEdit->SetEnabled(false);
        if (!IsTablet())
            m_naviBar->editImageInIphone->SetAlpha(0.5);
    }
    if (m_curBookGroupInfo && m_curBookGroupInfo->_groupPassword()) {
        // A locked group is not shown at start: the local books are, and the
        // model keeps the locked group as its current one.
        m_isPrivateGroup = true;
        m_curBookGroupInfo = m_bookSrcData ? m_bookSrcData->getBookGroupInfoByID(kLocalGroupID) : nullptr;
    }
}

void BookManagerViewController::RestoreDefaults()
{
    switch (m_eDisplayType) {
    case kDisplayList:
        initBooksListViewController();
        MakeFront(m_list);
        m_list->setScrollToTopWhenTap(true);
        break;
    case kDisplayShelf:
        initBookShelfViewController();
        MakeFront(m_shelf);
        m_shelf->setScrollToTopWhenTap(true);
        setCurrentBookGroupByID(getCurrentBookGroupID());
        break;
    default:
        initBookShelfViewController();
        MakeFront(m_shelf);
        m_shelf->setScrollToTopWhenTap(true);
        m_eDisplayType = m_shelf->eDisplayType();
        setCurrentBookGroupByID(kLocalGroupID);
        m_shelf->isRecentBooksGroup(false);
        return;
    }
    // Without a current group the local books are shown.
    if (!m_curBookGroupInfo)
        setCurrentBookGroupByID(kLocalGroupID);
    TellRecent(getCurrentBookGroupID() == kRecentGroupID);
}

void BookManagerViewController::TellRecent(bool recent)
{
    if (m_shelf)
        m_shelf->isRecentBooksGroup(recent);
    if (m_list)
        m_list->isRecentBooksGroup(recent);
}

void BookManagerViewController::MakeFront(const std::shared_ptr<BookMgrContentBaseViewController>& view)
{
    m_front = view;
}

void BookManagerViewController::checkBookState()
{
    // The guard is set and cleared on the main thread only, so a request
    // while a rescan runs is dropped: one rescan, one indicator.
    if (!m_bfinishedCheckedBookState || !m_bookSrcData || !pf::MainRunLoop())
        return;
    m_bfinishedCheckedBookState = false;
    m_rescanRunning = true;
    ++m_rescansStarted;
    // The screen keeps itself alive until the main thread has taken the
    // rescan's end over, so its last reference is always let go there: a
    // screen (its views, the kit's teardown) never ends on the rescan thread.
    m_rescanKeepAlive = shared_from_this();
    pf::DetachThread([this] { checkBookStatePool(); });
}

void BookManagerViewController::checkBookStatePool()
{
    pf::PostToMain([this] { startWaitingForLoading(); });
    const bool changed = m_bookSrcData->checkBooks();
    if (changed) {
        pf::Log(pf::ELogLevel::kInfo, "changed -----checkBooks");
        pf::PostToMainAndWait([this] { RescanChanged(); });
    }
    // Nothing of the screen is touched here after this post.
    pf::PostToMain([this] { RescanFinished(); });
}

void BookManagerViewController::RescanChanged()
{
    if (m_shelf)
        m_shelf->setArrSrcData(nullptr);
    if (m_list)
        m_list->setArrSrcData(nullptr);
    if (m_front)
        m_front->setArrSrcData(nullptr);
    if (m_eBooksArrayType == 0)
        m_arrBooksDisplay = std::make_shared<BookInfoList>(m_bookSrcData->getBooksByGroupID(getCurrentBookGroupID()));
    else
        m_arrBooksDisplay.reset();
    if (ORAppState::activeScreenKind() == ORAppState::kScreenLibrary && m_bInitToolbar)
        reloadBooksToMgr(true);
}

void BookManagerViewController::RescanFinished()
{
    m_bfinishedCheckedBookState = true;
    ++m_rescansFinished;
    stopWaitingForLoading();
    m_rescanRunning = false;
    // May be the last reference: nothing of the screen is used after it.
    const auto keep = std::move(m_rescanKeepAlive);
}

void BookManagerViewController::startWaitingForLoading()
{
    pf::CNavigationController* navigation = NavigationController();
    if (!navigation)
        return;
    const pf::ViewPtr& host = navigation->View();
    if (pf::CView* old = host->ViewWithTag(kIndicatorTag))
        old->RemoveFromSuperview();
    const pf::CDeviceFacts device = pf::CurrentDevice();
    double w = device.screenWidth, h = device.screenHeight;
    if (pf::IsLandscape(InterfaceOrientation()))
        std::swap(w, h);
    auto holder = pf::CView::Create(pf::MakeRect((w - 30) / 2, (h - 30 - 44) / 2 + 20, 30, 30));
    holder->SetTag(kIndicatorTag);
    holder->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                pf::kAutoresizingFlexibleTopMargin | pf::kAutoresizingFlexibleBottomMargin);
    m_activityIndicator = pf::CActivityIndicatorView::Create(pf::EActivityIndicatorStyle::kWhite);
    m_activityIndicator->SetFrame(pf::MakeRect(0, 0, 30, 30));
    holder->AddSubview(m_activityIndicator);
    host->AddSubview(holder);
    m_activityIndicator->StartAnimating();
}

void BookManagerViewController::stopWaitingForLoading()
{
    if (m_activityIndicator)
        m_activityIndicator->StopAnimating();
    m_activityIndicator.reset();
    if (pf::CNavigationController* navigation = NavigationController()) {
        if (pf::CView* holder = navigation->View()->ViewWithTag(kIndicatorTag))
            holder->RemoveFromSuperview();
    }
    if (m_front && m_front == m_list)
        m_list->reloadSection(1, BooksListViewController::kRowAnimationNone);
    else if (m_front && m_front == m_shelf)
        m_shelf->reloadData();
}
