/*
 * Runs a store screen whose table has two layouts, chosen by m_isBookList: plain entry rows, or
 * book rows with a download state, two entries to a row on tablets. Rows are filled from the inner
 * list controller's array through itemAt. Beside the table it keeps the paging state and updates
 * an entry when its book is downloaded or deleted. It also runs the Shucang login, whose replies
 * arrive at the same callbacks as the list's: isLoginReply separates them, a successful login
 * leads to loadTask, and list replies go on to listAnswered or listFailed.
 */
#include "Classes/BookStore/Screens/BookStoreCustomBookMangerViewController.h"

#include "Classes/BookStore/Screens/BookStoreHtmlsViewController.h"
#include "Classes/BookStore/Screens/BookStoreOPDSBookListBody.h"
#include "Classes/BookStore/Screens/BookStoreShuCangCell.h"
#include "Classes/BookStore/Screens/BookStoreShucangBookListBody.h"
#include "Classes/BookStore/Screens/BookStoreShucangLoginViewController.h"
#include "Classes/Settings/SettingBookStoreShucang.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/TabBarController.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// One flag for the whole process: a login made on one screen counts for every other screen of this
// class.
std::atomic<bool>& CustomMangerLoginState()
{
    static std::atomic<bool> loggedIn{false};
    return loggedIn;
}

// A client whose connection may be calling back right now goes on the next
// turn of the loop; a running exchange is stopped at once.
void CustomMangerRetire(std::shared_ptr<BookStoreShucangProtocol>& client)
{
    if (!client)
        return;
    // The caller's pointer is emptied first, so from here on isLoginReply no longer takes any
    // reply for a login reply.
    std::shared_ptr<BookStoreShucangProtocol> gone = std::move(client);
    client.reset();
    gone->setDelegate(nullptr);
    // Nothing more of its exchange reaches the screen.
    if (NetConnection* connection = gone->netSession()) {
        connection->setDelegate(nullptr);
        // The cancel comes after both delegates are cleared, so whatever it reports itself goes
        // nowhere.
        if (connection->loading())
            connection->cancel();
    }
    // The posted block does nothing but hold the client; the last reference goes when the block is
    // destroyed. If the post is refused, the client is released here instead.
    if (!pf::PostToMain([gone] {}))
        gone.reset();
}

} // namespace

bool BookStoreCustomBookMangerViewController::getLoginState() { return CustomMangerLoginState(); }

void BookStoreCustomBookMangerViewController::setLoginState(bool loggedIn) { CustomMangerLoginState() = loggedIn; }

void BookStoreCustomBookMangerViewController::initWithTitle(const std::u16string& title)
{
    setCenterTitle(title);
    // Starts as an entry list at page 1 of 1, so hasMoreData() answers false until a larger page
    // count is set.
    m_isBookList = false;
    m_currentPageNo = 1;
    m_pageNoCount = 1;
}

std::shared_ptr<CustomStoreItemInformation> BookStoreCustomBookMangerViewController::itemAt(size_t index) const
{
    // Null covers a missing list as well as an index past the end. A negative row cast to size_t
    // becomes a huge number and ends up here too.
    const BookStoreBookListViewController* list = tableViewController();
    if (!list || index >= list->arrayBooks().size())
        return nullptr;
    return list->arrayBooks()[index].item();
}

void BookStoreCustomBookMangerViewController::reloadtabData()
{
    BookStoreBookMangerViewController::reloadtabData();
    if (tableViewController() && tableViewController()->tableView())
        tableViewController()->tableView()->ReloadData();
}

// ---- the two-mode table ----

int BookStoreCustomBookMangerViewController::NumberOfRows(pf::CTableView&, int)
{
    const BookStoreBookListViewController* list = tableViewController();
    if (!list)
        return 0;
    const int count = int(list->arrayBooks().size());
    // Rounds up so that an odd last entry gets its own row: 5 entries make 3 rows, 4 make 2, and
    // none make 0.
    if (m_isBookList && pf::CurrentDevice().IsTablet())
        return (count + 1) / 2;
    return count;
}

double BookStoreCustomBookMangerViewController::HeightForRow(pf::CTableView&, const pf::CIndexPath&)
{
    if (!m_isBookList)
        return kEntryRowHeight;
    return pf::CurrentDevice().IsTablet() ? kTabletBookRowHeight : kPhoneBookRowHeight;
}

std::shared_ptr<pf::CTableViewCell> BookStoreCustomBookMangerViewController::CellForRow(pf::CTableView& table,
                                                                                        const pf::CIndexPath& path)
{
    if (m_isBookList)
        return getCustomSingleCell(table, path.row);
    // One identifier per row: a row's cell is filled once, so its
    // thumbnail is asked for once.
    const std::string identifier = "cell" + std::to_string(path.row);
    std::shared_ptr<pf::CTableViewCell> cell = table.DequeueReusableCell(identifier);
    if (!cell) {
        auto entry = BookStoreShuCangCell::initWithStyle(pf::ETableViewCellStyle::kSubtitle, identifier);
        if (const auto item = itemAt(size_t(path.row)))
            entry->initView(item->strImageUrl, item->strTitle, item->strContent);
        cell = entry;
    }
    cell->accessory = pf::ETableViewCellAccessory::kDisclosureIndicator;
    return cell;
}

std::shared_ptr<CustomStoreBookListBody> BookStoreCustomBookMangerViewController::makeBody(const pf::CRect& frame) const
{
    // The derived screen's class text picks the body. For any other text the result is null and
    // the callers create a cell without a body, which then stays blank.
    const char* kind = getClass();
    if (kind && std::strcmp(kind, "opds") == 0)
        return BookStoreOPDSBookListBody::Create(frame);
    if (kind && std::strcmp(kind, "shucang") == 0)
        return BookStoreShucangBookListBody::Create(frame);
    return nullptr;
}

void BookStoreCustomBookMangerViewController::setUpBody(CustomStoreBookListBody& body, size_t index, bool odd,
                                                        bool phone)
{
    // Runs each time a cell is shown, because the body may have served another entry before. Both
    // branches below set the button state for that reason. A missing item is accepted and gets the
    // download state.
    const auto item = itemAt(index);
    body.bgcolorDefault = odd;
    body.setBookInfo(item);
    body.iphoneBody = phone;
    if (item && item->bookExist) {
        body.buttonReadShowStatus = BookListBody::kStateRead;
        body.strBookPath = item->strBookPath.value_or(u"");
    } else {
        body.buttonReadShowStatus = BookListBody::kStateDownload;
    }
    body.setNavController(NavigationController());
    body.setNavDelegate(navDelegate());
    // Comes last, after the entry, state and controllers have been set on the body.
    body.initLayout();
}

std::shared_ptr<pf::CTableViewCell> BookStoreCustomBookMangerViewController::getCustomSingleCell(pf::CTableView& table,
                                                                                                 int row)
{
    const bool tablet = pf::CurrentDevice().IsTablet();
    // Shading goes by row, so on tablets both entries of a row share it.
    const bool odd = row % 2 == 1;
    if (!tablet) {
        std::shared_ptr<pf::CTableViewCell> cell = table.DequeueReusableCell(kPhoneBookCellIdentifier);
        if (!cell) {
            cell = pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, kPhoneBookCellIdentifier);
            if (auto body = makeBody(pf::MakeRect(0, 0, cell->Bounds().size.width, kPhoneBookRowHeight))) {
                body->SetTag(kBodyTag);
                cell->AddSubview(body);
            }
        }
        cell->selectionStyle = pf::CTableViewCell::kSelectionStyleNone;
        // The body is looked up by its tag, so new and reused cells take the same path.
        if (auto* body = dynamic_cast<CustomStoreBookListBody*>(cell->ViewWithTag(kBodyTag)))
            setUpBody(*body, size_t(row), odd, true);
        return cell;
    }
    // Two entries a row; the bodies' tags tell the two orientations apart.
    const bool portrait = currentOrientation() == kPortrait;
    const int leftTag = portrait ? kBodyTag : kLandscapeBodyTag;
    const int rightTag = portrait ? kRightBodyTag : kLandscapeRightBodyTag;
    // The orientation is the reuse identifier, which keeps separate pools of cells. The bodies'
    // widths are fixed at creation, so a portrait cell reused in landscape would have the wrong
    // halves.
    std::shared_ptr<pf::CTableViewCell> cell = table.DequeueReusableCell(currentOrientation());
    if (!cell) {
        cell = pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, currentOrientation());
        // Whole points keep the seam between the halves sharp: a table 703 wide gives two bodies
        // of 351 and leaves 1 point over.
        const double half = std::floor(table.Bounds().size.width / 2);
        if (auto left = makeBody(pf::MakeRect(0, 0, half, kTabletBookRowHeight))) {
            left->SetTag(leftTag);
            cell->AddSubview(left);
        }
        if (auto right = makeBody(pf::MakeRect(half, 0, half, kTabletBookRowHeight))) {
            right->SetTag(rightTag);
            cell->AddSubview(right);
        }
    }
    cell->selectionStyle = pf::CTableViewCell::kSelectionStyleNone;
    // Row 2 shows entries 4 and 5. With only 5 entries in the list, index 5 has no item and the
    // right half is hidden.
    const size_t first = size_t(row) * 2;
    if (auto* left = dynamic_cast<CustomStoreBookListBody*>(cell->ViewWithTag(leftTag)))
        setUpBody(*left, first, odd, false);
    if (auto* right = dynamic_cast<CustomStoreBookListBody*>(cell->ViewWithTag(rightTag))) {
        // A reused cell may have been the odd last row with its right half hidden, so it is shown
        // again before the check.
        right->SetHidden(false);
        if (itemAt(first + 1))
            setUpBody(*right, first + 1, odd, false);
        else
            right->SetHidden(true);
    }
    return cell;
}

void BookStoreCustomBookMangerViewController::DidSelectRow(pf::CTableView&, const pf::CIndexPath& path)
{
    // On tablets a book row holds two entries, so the row number neither tells which was tapped
    // nor equals an entry's index.
    if (m_isBookList && pf::CurrentDevice().IsTablet())
        return;
    const auto item = itemAt(size_t(path.row));
    // Item type 3 is the kind opened as a web page. Other types are ignored here, as is an address
    // that may not be loaded.
    if (item && item->itemtype == 3 && entryOpens(*item) && NavigationController())
        openHtmlEntry(*NavigationController(), *item, navDelegate());
}

void BookStoreCustomBookMangerViewController::openHtmlEntry(pf::CNavigationController& nav,
                                                            const CustomStoreItemInformation& item,
                                                            BookStoreNavigationViewControllerBackDelegate* navDelegate)
{
    auto page = BookStoreHtmlsViewController::initWithBarStatus(false);
    page->SetTitle(item.strTitle.value_or(u""));
    // The address is not checked here; callers are expected to have asked entryOpens() first.
    page->setWebRequestUrl(item.strUrl.value_or(u""));
    page->setNavDelegate(navDelegate);
    nav.Push(page, true);
}

bool BookStoreCustomBookMangerViewController::entryOpens(const CustomStoreItemInformation& item)
{
    return item.strUrl && !item.strUrl->empty() &&
           BookStoreHtmlsViewController::isLoadableAddress(pf::ToUTF8(*item.strUrl));
}

bool BookStoreCustomBookMangerViewController::isShucangPage(const StoreText& url, std::u16string_view path)
{
    if (!url)
        return false;
    std::u16string bare = *url;
    // Drops query and fragment, so that "list?page=2" compares as "list". Without either mark
    // find_first_of gives npos and the whole text stays. The rest must equal one of the two forms
    // pageUrl() builds for the path.
    bare = bare.substr(0, bare.find_first_of(u"?#"));
    return bare == BookStoreShucangProtocol::pageUrl(path, false) ||
           bare == BookStoreShucangProtocol::pageUrl(path, true);
}

void BookStoreCustomBookMangerViewController::switchToTab(int index)
{
    pf::CNavigationController* nav = NavigationController();
    // Outside a tab bar, or without a navigation controller, the call does nothing.
    if (pf::CTabBarController* bar = nav ? nav->TabBarController() : nullptr)
        bar->SetSelectedIndex(index);
}

// ---- paging ----

std::u16string BookStoreCustomBookMangerViewController::nextUnreadPage() const
{
    // A page already read counts as no next page. If page A leads to B and B back to A, paging
    // stops after B instead of going round for ever.
    if (m_strNextRequest.empty() || pageRead(m_strNextRequest))
        return {};
    return m_strNextRequest;
}

bool BookStoreCustomBookMangerViewController::hasMoreData()
{
    // Both conditions must hold: the count promises more and there is an unread address. Asking
    // also has a side effect, since the refresh bar is hidden on a negative answer and is not
    // shown again here.
    const bool more = m_currentPageNo < m_pageNoCount && !nextUnreadPage().empty();
    if (!more && tableViewController() && tableViewController()->refreshBar())
        tableViewController()->refreshBar()->SetHidden(true);
    return more;
}

void BookStoreCustomBookMangerViewController::beginPage(const std::u16string& url)
{
    // Marks the address as read when its request begins and forgets the old next address. Until
    // the reply supplies a new one, hasMoreData() answers false, so the same page is not asked for
    // twice.
    m_readPages.insert(url);
    m_strNextRequest.clear();
}

void BookStoreCustomBookMangerViewController::endPendingLoadMore()
{
    BookStoreBookListViewController* list = tableViewController();
    // Acts only while a load is marked as running, so it can be called on any way out of the
    // login.
    if (!list || !list->loading())
        return;
    list->setLoading(false);
    if (list->refreshBar() && list->tableView())
        list->refreshBar()->dataSourceDidLoad(*list->tableView());
}

void BookStoreCustomBookMangerViewController::takeLibraryState(CustomStoreItemInformation& item)
{
    std::u16string path;
    // The library decides by identifier whether the entry is offered for reading; setUpBody later
    // turns this into the button's state and path.
    if (isBookExist(item.strIdentifier, &path)) {
        item.bookExist = true;
        item.strBookPath = path;
    } else {
        item.bookExist = false;
    }
}

// ---- downloaded state ----

void BookStoreCustomBookMangerViewController::markEntry(const pf::CNotification& notification, bool exists)
{
    // Plain entry rows show no download state, so there is nothing to update in that layout.
    if (!m_isBookList || !tableViewController())
        return;
    const std::u16string* identifier = notification.object.TextValue();
    if (!identifier)
        return;
    for (const StoreListRecord& record : tableViewController()->arrayBooks()) {
        const auto& item = record.item();
        // An entry without an identifier never equals the text and is skipped. The first match
        // ends the search.
        if (!item || item->strIdentifier != *identifier)
            continue;
        item->strBookPath = getPathByIdentifier(item->strIdentifier);
        item->bookExist = exists;
        // The entry objects are shared with the list, so changing one in place and reloading is
        // enough.
        reloadListData();
        return;
    }
}

void BookStoreCustomBookMangerViewController::finishDownloadFile(const pf::CNotification& notification)
{
    markEntry(notification, true);
}

void BookStoreCustomBookMangerViewController::deleteBook(const pf::CNotification& notification)
{
    markEntry(notification, false);
}

// ---- the Shucang login exchange ----

void BookStoreCustomBookMangerViewController::showLogin()
{
    auto login = BookStoreShucangLoginViewController::init();
    login->setDelegate(std::static_pointer_cast<BookStoreCustomBookMangerViewController>(shared_from_this()));
    auto wrapper = pf::CNavigationController::Create(login);
    wrapper->SetNavigationBarHidden(true);
    if (pf::CurrentDevice().IsTablet())
        wrapper->modalPresentationStyle = pf::EModalPresentationStyle::kFormSheet;
    // Without a presenter the login is simply not shown, and the screen built above is released on
    // return.
    if (pf::CViewController* presenter = loginPresenter())
        presenter->PresentViewController(wrapper, true);
}

void BookStoreCustomBookMangerViewController::closeLogin()
{
    // Only what is presented: with nothing up there is nothing to close.
    pf::CViewController* presenter = loginPresenter();
    if (presenter && presenter->PresentedViewController())
        presenter->DismissViewController(true);
}

void BookStoreCustomBookMangerViewController::cancelLogin()
{
    closeLogin();
    // The load that asked for the login will not go on, so the list has to leave its loading state
    // as well.
    endPendingLoadMore();
}

void BookStoreCustomBookMangerViewController::shuCangLogin(const std::u16string& userName,
                                                           const std::u16string& password)
{
    closeLogin();
    startWaiting();
    // An earlier exchange is ended before the new client replaces it, so a late reply to the old
    // login cannot pass for an answer to this one.
    CustomMangerRetire(m_visitProtocol);
    m_visitProtocol = std::make_shared<BookStoreShucangProtocol>();
    m_visitProtocol->setDelegate(this);
    SettingBookStoreShucang::setSettingUser(userName);
    SettingBookStoreShucang::setSettingPassword(password);
    // Saving is separate from the settings above: without "remember", the name is saved with an
    // empty password, while the current session still has the real one.
    SettingBookStoreShucang::saveShucangUserName(userName, m_bRememberPassword ? password : std::u16string());
    // Every byte of the UTF-8 form of both is in the value.
    SettingBookStoreShucang::setPrivateAuthorization(SettingBookStoreShucang::basicAuthorization(userName, password));
    // Sent last, once the name, password and authorization value are all in place.
    m_visitProtocol->login();
}

// Clears the client's delegate pointer to this screen and stops a running exchange.
void BookStoreCustomBookMangerViewController::dropLoginClient() { CustomMangerRetire(m_visitProtocol); }

bool BookStoreCustomBookMangerViewController::isLoginReply(const NetConnection* connection,
                                                           const pf::CHttpRequest* request) const
{
    // Told apart by the connection: a reply of the list that comes while
    // an exchange runs is the list's.
    const NetConnection* exchange = m_visitProtocol ? m_visitProtocol->netSession() : nullptr;
    // With no exchange running, every reply belongs to the list.
    if (!exchange)
        return false;
    // The connection decides when the caller has one. The finish callback knows only the request,
    // so there the request objects are compared by address.
    return connection ? connection == exchange : exchange->request().get() == request;
}

void BookStoreCustomBookMangerViewController::downloadDidFinish(pf::CHttpRequest& request)
{
    if (!isLoginReply(nullptr, &request)) {
        listAnswered(request);
        return;
    }
    // Has to follow the check above, which needs the client. This callback may come from that
    // client's own connection, hence the deferred release. The list is then loaded under the new
    // login state.
    CustomMangerRetire(m_visitProtocol);
    setLoginState(true);
    loadTask();
}

void BookStoreCustomBookMangerViewController::didFailWithError(NetConnection& connection, const pf::CHttpError& error)
{
    if (!isLoginReply(&connection, nullptr)) {
        listFailed(connection, error);
        return;
    }
    // Replaces the name and password that shuCangLogin() set for the session; what
    // saveShucangUserName() stored is not touched here.
    SettingBookStoreShucang::setSettingUser(u"");
    SettingBookStoreShucang::setSettingPassword(u"");
    CustomMangerRetire(m_visitProtocol);
    setLoginState(false);
    // The overlay of the exchange comes down with its failure.
    stopWaiting();
    presentSheetAtMid(pf::CBundle::Main().LocalizedString(u"STRING_BOOKSTORE_LOGINFAILED"));
    // Closes a login screen that is still up and ends the pending load, as when the user cancels.
    cancelLogin();
}

// Does nothing by default; a screen that sends list requests overrides it to read the reply.
void BookStoreCustomBookMangerViewController::listAnswered(pf::CHttpRequest&) {}

void BookStoreCustomBookMangerViewController::listFailed(NetConnection& connection, const pf::CHttpError& error)
{
    // Unless overridden, a failed list request gets the base screen's handling, apart from the
    // login's failure path.
    BookStoreBookMangerViewController::didFailWithError(connection, error);
}
