/*
 * Keeps a list screen in step with its requests through a few shared flags and the list
 * controller's arrays. m_visitFailed starts out true and means a request is due: ViewDidAppear
 * then raises the overlay, and a reported count clears the flag. An answer enters at
 * downloadDidFinish, runs through the client's parser and comes back as the XMLParse events, which
 * lower the overlay and may put the prompt in place of the table. Rows, paging and the empty check
 * all read the same arrayBooks. LoadView has to run before the answer and paging methods, since it
 * makes the list controller they use.
 */
#include "Classes/BookStore/Screens/BookStoreBookMangerViewController.h"

#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/DRMParse.h"
#include "Classes/BookStore/Screens/StoreWaitingOverlay.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Transform.h"
#include "Platform/Views/Animation.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/Label.h"

#include <climits>
#include <cmath>

namespace {

std::u16string MangerLocalized(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

// The platform after 793 of Core Foundation lays the status bar over the
// screen: the store's bars start 20 points lower.
bool MangerUnderStatusBar() { return pf::CurrentDevice().coreFoundationVersion > 793; }

bool MangerLandscape() { return pf::IsLandscape(pf::CApplication::Shared().StatusBarOrientation()); }

// A count as the list keeps it: none, not a number or below 0 counts as
// 0, a count past an int's range as the largest int.
int MangerCount(const StoreNumber& count)
{
    // NaN needs its own test: it compares false both here and with INT_MAX below, so it would
    // reach the conversion, which is undefined for it.
    if (!count || std::isnan(*count) || *count <= 0)
        return 0;
    // Converting a double outside int's range is undefined, so the limit is applied first:
    // 3000000000 gives 2147483647, while 12.7 passes through and is cut to 12.
    if (*count >= double(INT_MAX))
        return INT_MAX;
    return int(*count);
}

} // namespace

BookStoreBookMangerViewController::BookStoreBookMangerViewController()
{
    // The tokens end the observations with the screen.
    pf::CNotificationCenter& center = pf::CNotificationCenter::Default();
    // The handlers capture a bare this and call virtual methods when a notification arrives, so a
    // subclass's override is reached although the base registers them. They can also run before
    // the view has loaded, which is why reloadtabData checks for the table.
    m_directionChange = center.Observe(BookStoreHeaderView::kDirectionChangeNotification, nullptr,
                                       [this](const pf::CNotification&) { reloadtabData(); });
    m_directionChangeByBookMgr = center.Observe(BookStoreHeaderView::kDirectionChangeByBookMgrNotification, nullptr,
                                                [this](const pf::CNotification&) { reloadtabData(); });
    m_finishDownload = center.Observe(kFinishDownLoadBookNotification, nullptr,
                                      [this](const pf::CNotification& n) { finishDownloadFile(n); });
    m_deleteBook =
        center.Observe(kDeleteBookNotification, nullptr, [this](const pf::CNotification& n) { deleteBook(n); });
}

BookStoreBookMangerViewController::~BookStoreBookMangerViewController()
{
    // The list controller is null if the view never loaded. Clearing the delegate keeps a client
    // that outlives the screen from calling back into it.
    if (m_tableViewController && m_tableViewController->visitProtocol())
        m_tableViewController->visitProtocol()->setDelegate(nullptr);
}

// ---- building ----

void BookStoreBookMangerViewController::LoadView()
{
    // initViews comes first because it makes the list and the title bar added below. The prompt is
    // added by initPrompt before both of them, so it lies beneath the table until
    // showNoBooksPrompt hides the table.
    pf::CViewController::LoadView();
    initViews();
    initPrompt();
    View()->AddSubview(m_tableViewController->View());
    View()->AddSubview(m_headerView);
    // The get-more bar stays hidden until DidScroll finds that the store has more records than are
    // loaded.
    m_tableViewController->refreshBar()->SetHidden(true);
}

void BookStoreBookMangerViewController::initViews()
{
    const pf::CDeviceFacts& device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    const bool under = MangerUnderStatusBar();
    // shared_from_this needs a shared_ptr that already owns the screen, so this work can't move
    // into the constructor.
    const auto self = std::static_pointer_cast<BookStoreBookMangerViewController>(shared_from_this());
    m_tableViewController = BookStoreBookListViewController::init();
    // The cast is unchecked: it relies on the list controller's view being a table view.
    pf::CTableView& table = *std::static_pointer_cast<pf::CTableView>(m_tableViewController->View());
    table.SetDataSource(std::static_pointer_cast<pf::ITableViewDataSource>(self));
    table.SetTableDelegate(std::static_pointer_cast<pf::ITableViewDelegate>(self));
    table.scrollEnabled = true;
    table.SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    m_currentOrientation = MangerLandscape() ? kLandscape : kPortrait;
    // On a tablet 1024 points high the table starts at 78 and is 888 high under the status bar,
    // ending at 966; otherwise it runs from 58 down to 1024. On a phone 480 points high it starts
    // at 64 or 44 and reaches the bottom either way.
    if (tablet)
        table.SetFrame(pf::MakeRect(0, under ? 78 : 58, device.screenWidth, device.screenHeight - (under ? 136 : 58)));
    else
        table.SetFrame(pf::MakeRect(0, under ? 64 : 44, 320, device.screenHeight - (under ? 64 : 44)));
    m_tableViewController->refreshBar()->setDelegate(std::static_pointer_cast<RefreshBarDelegate>(self));
    // Only an unset left or right title falls back to the localised text; one set to an empty
    // string is kept as it is.
    m_headerView = BookStoreHeaderView::initWithTitle(
        m_leftButtonTitle ? *m_leftButtonTitle : MangerLocalized(u"STRING_BACK"), m_centerTitle,
        m_rightButtonTitle ? *m_rightButtonTitle : MangerLocalized(u"STRING_BACKTO_BOOKSHELF"));
    m_headerView->setDelegate(std::static_pointer_cast<BookStoreHeaderViewDelegate>(self));
    // Uses the table's centre, so it must follow SetFrame above.
    m_tableViewController->refreshBar()->SetCenter(pf::MakePoint(table.Center().x, 40));
}

// Also called by showNoBooksPrompt, to make the prompt again after viewDidUnload has let it go.
void BookStoreBookMangerViewController::initPrompt()
{
    const bool tablet = pf::CurrentDevice().IsTablet();
    // Only the size lasts, as showNoBooksPrompt centres the prompt before showing it. Until then
    // the tablet frame spans -350 to 0 by -180 to 0, outside the view's top left corner.
    m_errorView =
        std::make_shared<ErrorView>(tablet ? pf::MakeRect(-350, -180, 350, 180) : pf::MakeRect(0, 0, 300, 160));
    View()->AddSubview(m_errorView);
}

// ---- appearing, rotating ----

void BookStoreBookMangerViewController::ViewDidAppear(bool)
{
    // An override that wants to know about a memory warning has to read ReceiveMemoryWarn before
    // it calls this method.
    m_receiveMemoryWarn = false;
    // True on the first appearance, after a failed connection and after dropList. Nothing is sent
    // from here, so the subclass must follow with its request, whose outcome takes the overlay
    // down again.
    if (m_visitFailed) {
        startWaiting();
        hidePrompt();
    } else if (pf::CTableView* table = m_tableViewController ? m_tableViewController->tableView() : nullptr) {
        table->ReloadData();
    }
}

void BookStoreBookMangerViewController::reloadtabData()
{
    // Phones keep the orientation that initViews recorded.
    if (pf::CurrentDevice().IsTablet())
        m_currentOrientation = MangerLandscape() ? kLandscape : kPortrait;
    if (m_tableViewController && m_tableViewController->tableView())
        m_tableViewController->tableView()->ReloadData();
}

// ---- the table ----

int BookStoreBookMangerViewController::NumberOfRows(pf::CTableView&, int)
{
    return m_tableViewController ? int(m_tableViewController->arrayBooks().size()) : 0;
}

std::shared_ptr<pf::CTableViewCell> BookStoreBookMangerViewController::CellForRow(pf::CTableView& table,
                                                                                  const pf::CIndexPath& path)
{
    auto cell = table.DequeueReusableCell(kDefaultCellIdentifier);
    if (!cell)
        cell = pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, kDefaultCellIdentifier);
    const auto& books = m_tableViewController->arrayBooks();
    // A row outside the list, or a record without a title, gives an empty text. The text is set in
    // every case, so a reused cell can't keep the title of its former row.
    const StoreText title =
        path.row >= 0 && size_t(path.row) < books.size() ? books[size_t(path.row)].strTitle() : StoreText();
    cell->TextLabel().SetText(title.value_or(u""));
    return cell;
}

// ---- the answer ----

void BookStoreBookMangerViewController::downloadDidFinish(pf::CHttpRequest& request)
{
    BookStoreBaseProtocol* client = m_tableViewController ? m_tableViewController->visitProtocol().get() : nullptr;
    // Without a client or its parser the answer is dropped before any state changes.
    if (!client || !client->xmlParse())
        return;
    // The parse reports through callbacks that may reach a subclass which
    // lets this screen go: it stays alive until the answer is read.
    const auto keep = shared_from_this();
    // While this is set, reloadListData only notes its wish in m_reloadWanted, so 20 records that
    // each ask for a reload cost one reload after the parse.
    m_readingAnswer = true;
    client->xmlParse()->parseBookList(XMLAnswer(request));
    m_readingAnswer = false;
    // m_readingAnswer is already false here; were it still set, reloadListData would only note the
    // wish again and the table would not reload.
    if (m_reloadWanted) {
        m_reloadWanted = false;
        reloadListData();
    }
    if (pf::CView* footer = m_tableViewController->footerView())
        footer->SetHidden(false);
}

void BookStoreBookMangerViewController::XMLParseTotalCount(const StoreNumber& count)
{
    // Any count clears the failure, even 0: an empty store list is an answer, and the next
    // appearance doesn't ask again because of it.
    m_visitFailed = false;
    BookStoreBookListViewController& list = *m_tableViewController;
    // Ends a page load begun by beginDataSourceLoading. The flag drops before the bar is told, so
    // isDataSourceLoading already answers false during that call.
    if (list.loading()) {
        list.setLoading(false);
        list.refreshBar()->dataSourceDidLoad(*list.tableView());
    }
    // hasMoreData compares this total with the number of records loaded.
    list.setTotalBooks(MangerCount(count));
    if (list.totalBooks() == 0)
        showNoBooksPrompt(MangerLocalized(u"STRING_ERROR_SERVER_NO_DATA"),
                          MangerLocalized(u"STRING_ERROR_SERVER_FAILED_DETAIL"));
}

void BookStoreBookMangerViewController::XMLParseXmlEnd()
{
    queueStopWaiting();
    // Looks at the records held, not at the count: a store that reports 5 books but delivers none
    // still gets the prompt, while a later page that brings nothing leaves the earlier records on
    // show.
    if (m_tableViewController->arrayBooks().empty())
        showNoBooksPrompt(MangerLocalized(u"STRING_ERROR_SERVER_NO_DATA"),
                          MangerLocalized(u"STRING_ERROR_SERVER_FAILED_DETAIL"));
}

void BookStoreBookMangerViewController::XMLParseBookListFailed()
{
    // The overlay is only queued to go, so the prompt below is set up beneath it first.
    queueStopWaiting();
    showNoBooksPrompt(MangerLocalized(u"STRING_ERROR_SERVER_FAILED"),
                      MangerLocalized(u"STRING_ERROR_SERVER_FAILED_DETAIL"));
}

void BookStoreBookMangerViewController::didFailWithError(NetConnection&, const pf::CHttpError&)
{
    m_visitFailed = true;
    BookStoreBookListViewController& list = *m_tableViewController;
    // The get-more bar has to be released on failure too, or the list would go on reporting that
    // it is loading.
    if (list.loading()) {
        list.setLoading(false);
        list.refreshBar()->dataSourceDidLoad(*list.tableView());
    }
    queueStopWaiting();
    showNoBooksPrompt(MangerLocalized(u"STRING_ERROR_NETCONNECTION_WLAN_FAILED"),
                      MangerLocalized(u"STRING_ERROR_NETCONNECTION_WLAN_FAILED_DETAIL"));
}

// The overlay goes after the callback under way has returned (the prompt
// is up by then).
void BookStoreBookMangerViewController::queueStopWaiting()
{
    // The queued call holds the screen weakly: it doesn't prolong the screen's life, and does
    // nothing if the screen has gone by then.
    std::weak_ptr<pf::CViewController> weak = weak_from_this();
    const bool queued = pf::PostToMain([weak] {
        if (const auto self = weak.lock())
            static_cast<BookStoreBookMangerViewController&>(*self).stopWaiting();
    });
    // Without a main loop to queue on, the overlay still goes.
    if (!queued)
        stopWaiting();
}

// ---- overlay and prompt ----

void BookStoreBookMangerViewController::startWaiting()
{
    // The table must not scroll under the overlay; stopWaiting turns scrolling on again, so each
    // start needs a stop.
    if (pf::CTableView* table = m_tableViewController ? m_tableViewController->tableView() : nullptr)
        table->scrollEnabled = false;
    // Made on first use, and again after viewDidUnload has dropped a hidden one.
    if (!m_baseAlert) {
        m_baseAlert = MakeStoreWaitingOverlay(*View());
        View()->AddSubview(m_baseAlert);
    }
    m_baseAlert->SetHidden(false);
    View()->BringSubviewToFront(m_baseAlert.get());
}

void BookStoreBookMangerViewController::stopWaiting()
{
    // Does no harm when called twice or before any overlay exists.
    if (pf::CTableView* table = m_tableViewController ? m_tableViewController->tableView() : nullptr)
        table->scrollEnabled = true;
    if (m_baseAlert)
        m_baseAlert->SetHidden(true);
}

void BookStoreBookMangerViewController::showNoBooksPrompt(const std::u16string& mainTitle,
                                                          const std::u16string& detailTitle)
{
    // The prompt may have been dropped while hidden by a memory warning.
    if (!m_errorView)
        initPrompt();
    const pf::CRect bounds = View()->Bounds();
    m_errorView->SetCenter(pf::MakePoint(pf::MidX(bounds), pf::MidY(bounds)));
    m_errorView->setErrMainTitle(mainTitle);
    m_errorView->setDetailTitle(detailTitle);
    // The prompt takes the table's place even when earlier pages are loaded; hidePrompt brings the
    // table back with its records.
    m_tableViewController->View()->SetHidden(true);
    m_errorView->SetHidden(false);
    m_errorView->initView();
}

void BookStoreBookMangerViewController::hidePrompt()
{
    if (m_tableViewController)
        m_tableViewController->View()->SetHidden(false);
    if (m_errorView)
        m_errorView->SetHidden(true);
}

void BookStoreBookMangerViewController::reloadListData()
{
    // Reached when a parser event asks for a reload; downloadDidFinish makes good on it once the
    // parse returns.
    if (m_readingAnswer) {
        m_reloadWanted = true;
        return;
    }
    if (m_tableViewController && m_tableViewController->tableView())
        m_tableViewController->tableView()->ReloadData();
}

// ---- toasts ----

void BookStoreBookMangerViewController::presentSheetAtMid(const std::u16string& text)
{
    const pf::CDeviceFacts& device = pf::CurrentDevice();
    const double extent = pf::IsLandscape(InterfaceOrientation()) ? device.screenWidth : device.screenHeight;
    presentSheet(text, (extent - 50) / 2);
}

void BookStoreBookMangerViewController::presentSheet(const std::u16string& text, double y)
{
    pf::CView* root = m_navController ? m_navController->View().get() : View().get();
    // The tag marks a toast in progress. It is looked for under the navigation controller as well
    // as in this view, and a second text is dropped, not queued.
    if (root->ViewWithTag(kToastTag) || View()->ViewWithTag(kToastTag))
        return;
    const pf::CDeviceFacts& device = pf::CurrentDevice();
    const double extent = pf::IsLandscape(InterfaceOrientation()) ? device.screenHeight : device.screenWidth;
    auto toast = pf::CLabel::Create(pf::MakeRect((extent - 200) / 2, y, 200, 50));
    toast->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
    toast->SetTag(kToastTag);
    toast->SetAlpha(0.8);
    toast->SetCornerRadius(8);
    toast->SetClipsToBounds(true);
    toast->SetBackgroundColor(pf::BlackColor());
    toast->SetTextColor(pf::WhiteColor());
    toast->SetTextAlignment(pf::ETextAlignment::kCenter);
    toast->SetText(text);
    const pf::CRect bounds = View()->Bounds();
    toast->SetCenter(pf::MakePoint(pf::MidX(bounds), pf::MidY(bounds)));
    View()->AddSubview(toast);
    View()->BringSubviewToFront(toast.get());
    if (pf::CRunLoop* loop = pf::MainRunLoop()) {
        // The timer holds the screen weakly, so leaving the screen within the second doesn't keep
        // it alive.
        std::weak_ptr<pf::CViewController> weak = weak_from_this();
        loop->After(kToastSeconds, [weak] {
            if (const auto self = weak.lock())
                static_cast<BookStoreBookMangerViewController&>(*self).performDismiss();
        });
    }
}

void BookStoreBookMangerViewController::performDismiss()
{
    pf::CView* found = View()->ViewWithTag(kToastTag);
    if (!found)
        return;
    pf::ViewPtr toast;
    // ViewWithTag gives a bare pointer, so the shared one is looked up among the direct subviews;
    // the animation needs it to keep the toast alive while it fades.
    for (const auto& sub : View()->Subviews()) {
        if (sub.get() == found)
            toast = sub;
    }
    if (!toast)
        return;
    std::weak_ptr<pf::CView> weak = toast;
    pf::AnimateWithDuration(
        kToastFadeSeconds, 0,
        [toast] {
            toast->SetTransform(pf::MakeScale(0.1, 0.1));
            toast->SetAlpha(0);
        },
        [weak](bool) {
            // Only now is the tag free again: with 1.0 second on show and 0.3 of fading, another
            // toast is refused for about 1.3 seconds.
            if (const auto shown = weak.lock())
                shown->RemoveFromSuperview();
        });
}

// ---- the library ----

bool BookStoreBookMangerViewController::isBookExist(const StoreText& identifier, std::u16string* path)
{
    // An unset identifier, no library and an empty path all answer false, and in each case *path
    // is left untouched.
    if (!identifier)
        return false;
    const std::shared_ptr<IBookStoreLibrary> library =
        BookStoreDownloadingSessions::getCurrentDownloadSessions().library();
    if (!library)
        return false;
    // The library is asked under the file-name form of the identifier, so callers pass the store's
    // own form.
    const std::u16string found = library->getDownloadBook(DRMParse::normalizeFileName(*identifier));
    if (found.empty())
        return false;
    if (path)
        *path = found;
    return true;
}

std::u16string BookStoreBookMangerViewController::getPathByIdentifier(const StoreText& identifier)
{
    // Starts empty because isBookExist writes it only when the book is found.
    std::u16string path;
    isBookExist(identifier, &path);
    return path;
}

// ---- the get-more bar ----

void BookStoreBookMangerViewController::beginDataSourceLoading(RefreshBar&)
{
    // Set before the request is made, so an outcome that arrives during loadTask still finds a
    // load to end. XMLParseTotalCount, didFailWithError or dropList clears it.
    m_tableViewController->setLoading(true);
    callbackToloadData();
}

void BookStoreBookMangerViewController::callbackToloadData() { loadTask(); }

bool BookStoreBookMangerViewController::hasMoreData()
{
    BookStoreBookListViewController& list = *m_tableViewController;
    // With 20 records of 45 there is more, with 45 of 45 there isn't. A negative total is raised
    // to 0 first, as it would turn into a huge size_t and promise pages without end.
    const bool more = list.arrayBooks().size() < size_t(std::max(0, list.totalBooks()));
    // Asking has a side effect: once the list is complete, the bar is hidden.
    if (!more && list.refreshBar())
        list.refreshBar()->SetHidden(true);
    return more;
}

bool BookStoreBookMangerViewController::isDataSourceLoading() { return m_tableViewController->loading(); }

void BookStoreBookMangerViewController::endDataSourceLoading(RefreshBar&)
{
    if (m_tableViewController->tableView())
        m_tableViewController->tableView()->ReloadData();
}

void BookStoreBookMangerViewController::DidScroll(pf::CScrollView& scrollView)
{
    // When nothing is left to load, hasMoreData has already hidden the bar, so leaving here is
    // enough.
    if (!m_tableViewController || !hasMoreData())
        return;
    RefreshBar& bar = *m_tableViewController->refreshBar();
    bar.SetHidden(false);
    bar.scrollViewDidScroll(scrollView);
}

void BookStoreBookMangerViewController::DidEndDragging(pf::CScrollView& scrollView, bool)
{
    if (!m_tableViewController)
        return;
    RefreshBar& bar = *m_tableViewController->refreshBar();
    // A hidden bar isn't told of the release, so letting go of a complete list can't start another
    // load through it.
    if (!bar.IsHidden())
        bar.scrollViewDidEndDragging(scrollView);
}

// ---- the title bar ----

void BookStoreBookMangerViewController::leftButtonClicked()
{
    if (m_navController)
        m_navController->Pop(true);
}

void BookStoreBookMangerViewController::rightButtonClicked()
{
    if (m_navDelegate)
        m_navDelegate->flipsideViewControllerDidFinish();
}

// ---- memory ----

bool BookStoreBookMangerViewController::isVisibleScreen() const
{
    // The navigation controller whose stack holds the screen (a tab's own,
    // inside the store); the store's when it holds none.
    const pf::CNavigationController* navigation = NavigationController() ? NavigationController() : m_navController;
    // A screen with no navigation controller at all counts as not visible, so viewDidUnload drops
    // its list.
    return navigation && navigation->TopViewController() == this;
}

void BookStoreBookMangerViewController::dropList()
{
    if (!m_tableViewController)
        return;
    BookStoreBookListViewController& list = *m_tableViewController;
    // The page counter, the loading flag and both arrays go back together with m_visitFailed: the
    // next appearance then asks again and fills an empty list from the first page.
    list.setLoadedCount(1);
    list.setLoading(false);
    m_visitFailed = true;
    list.arrayBooks().clear();
    // The feed screens' second list holds the same records: kept, the
    // reload from page 1 would list them twice.
    list.arrayBookSets().clear();
    // The table has to learn at once that its rows are gone, as NumberOfRows now answers 0.
    if (list.tableView())
        list.tableView()->ReloadData();
}

void BookStoreBookMangerViewController::viewDidUnload()
{
    // The screen on show keeps its records, since no new appearance would come to load them again.
    if (!isVisibleScreen())
        dropList();
    // An overlay still showing belongs to a running request and stays; a hidden one can go, as
    // startWaiting makes another.
    if (m_baseAlert && m_baseAlert->IsHidden()) {
        m_baseAlert->RemoveFromSuperview();
        m_baseAlert.reset();
    }
    if (m_errorView && m_errorView->IsHidden()) {
        m_errorView->RemoveFromSuperview();
        m_errorView.reset();
    }
}

void BookStoreBookMangerViewController::didReceiveMemoryWarning()
{
    // The call is virtual, so a subclass's own clean-up runs too, before the flag is set.
    viewDidUnload();
    m_receiveMemoryWarn = true;
}
