/*
 * Loads one Shucang feed page by page into the table of the base screen. LoadView creates the
 * client, connects it and the parse relay to this screen and asks for the first page; the feed
 * events then append rows and store the address of the next page. A pull runs loadTask, which
 * moves the page count and the address on before requestPage sends the request. m_asking stays set
 * from a request until its answer or failure.
 */
#include "Classes/BookStore/Screens/BookStoreShucangBookListViewController.h"

#include "Classes/Settings/SettingBookStoreShucang.h"
#include "Platform/Foundation/Device.h"

std::shared_ptr<BookStoreShucangBookListViewController>
BookStoreShucangBookListViewController::initWithTitle(const std::u16string& title)
{
    auto feed = std::make_shared<BookStoreShucangBookListViewController>();
    // The static method of the same name hides the inherited one, so the base class is named to
    // reach it.
    feed->BookStoreCustomBookMangerViewController::initWithTitle(title);
    return feed;
}

void BookStoreShucangBookListViewController::LoadView()
{
    BookStoreCustomBookMangerViewController::LoadView();
    BookStoreBookListViewController& list = *tableViewController();
    // With a client already in place the feed has been asked for, so loading the view again does
    // not repeat the first request.
    if (!list.visitProtocol()) {
        auto client = std::make_shared<BookStoreShucangProtocol>();
        client->setDelegate(this);
        client->shucangParse().setDelegate(&m_parseRelay);
        list.setVisitProtocol(client);
        requestPage();
    }
    if (pf::CTableView* table = list.tableView())
        table->rowHeight = kEntryRowHeight;
}

void BookStoreShucangBookListViewController::requestPage()
{
    auto* client = dynamic_cast<BookStoreShucangProtocol*>(tableViewController()->visitProtocol().get());
    if (!client)
        return;
    m_asking = true;
    client->getBookList(strUrl());
}

void BookStoreShucangBookListViewController::ViewDidAppear(bool animated)
{
    BookStoreBookMangerViewController::ViewDidAppear(animated);
    // Asked again only after a failure, with no request still running and the count still at the
    // first page.
    if (visitFailed() && !m_asking && tableViewController()->loadedCount() == 1)
        requestPage();
}

bool BookStoreShucangBookListViewController::hasMoreData()
{
    const bool more = !nextUnreadPage().empty();
    // This query has a side effect: once no unread page is left, it hides the refresh bar.
    if (!more && tableViewController() && tableViewController()->refreshBar())
        tableViewController()->refreshBar()->SetHidden(true);
    return more;
}

void BookStoreShucangBookListViewController::loadTask()
{
    // Returns before the count and the address move, so the same page is still the next one after
    // the login.
    if (!getLoginState()) {
        showLogin();
        return;
    }
    const std::u16string next = nextUnreadPage();
    if (next.empty()) {
        endPendingLoadMore();
        return;
    }
    BookStoreBookListViewController& list = *tableViewController();
    // Raised before the request because listFailed reads it: going from 1 to 2 makes a failed
    // second page end the pull instead of showing the prompt.
    list.setLoadedCount(list.loadedCount() + 1);
    setStrUrl(next);
    requestPage();
}

void BookStoreShucangBookListViewController::listAnswered(pf::CHttpRequest& request)
{
    m_asking = false;
    setVisitFailed(false);
    beginPage(strUrl());
    BookStoreBookMangerViewController::downloadDidFinish(request);
}

void BookStoreShucangBookListViewController::listFailed(NetConnection& connection, const pf::CHttpError& error)
{
    m_asking = false;
    // Only the first page shows the prompt; a later one ends the pull.
    if (tableViewController()->loadedCount() == 1)
        BookStoreCustomBookMangerViewController::listFailed(connection, error);
    else
        endPendingLoadMore();
}

void BookStoreShucangBookListViewController::feedEntry(const std::shared_ptr<CustomStoreItemInformation>& item)
{
    if (!item)
        return;
    takeLibraryState(*item);
    tableViewController()->arrayBooks().emplace_back(item);
    reloadListData();
}

void BookStoreShucangBookListViewController::feedNextRequest(const StoreText& url)
{
    // A missing or empty link leaves the stored address unchanged.
    if (url && !url->empty())
        setStrNextRequest(*url);
}

void BookStoreShucangBookListViewController::feedSearchRequest(const StoreText& url)
{
    SettingBookStoreShucang::setSearchSubclassRequest(url);
}

void BookStoreShucangBookListViewController::feedEnd()
{
    // A page without a count still ends a running pull.
    endPendingLoadMore();
    XMLParseXmlEnd();
}

void BookStoreShucangBookListViewController::DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    // A tablet ignores row taps once the feed holds books.
    if (isBookList() && pf::CurrentDevice().IsTablet())
        return;
    if (pushFeedOf<BookStoreShucangBookListViewController>(itemAt(size_t(path.row)).get()))
        return;
    BookStoreCustomBookMangerViewController::DidSelectRow(table, path);
}

void BookStoreShucangBookListViewController::leftButtonClicked()
{
    if (pf::CNavigationController* nav = NavigationController())
        nav->Pop(true);
}
