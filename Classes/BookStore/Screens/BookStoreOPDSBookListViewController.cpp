#include "Classes/BookStore/Screens/BookStoreOPDSBookListViewController.h"

#include "Classes/BookStore/Clients/BookStoreOPDSProtocol.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Platform/Foundation/Device.h"

#include <climits>

std::shared_ptr<BookStoreOPDSBookListViewController>
BookStoreOPDSBookListViewController::initWithTitle(const std::u16string& title)
{
    auto feed = std::make_shared<BookStoreOPDSBookListViewController>();
    feed->BookStoreCustomBookMangerViewController::initWithTitle(title);
    return feed;
}

void BookStoreOPDSBookListViewController::LoadView()
{
    BookStoreCustomBookMangerViewController::LoadView();
    BookStoreBookListViewController& list = *tableViewController();
    if (!list.visitProtocol()) {
        auto client = std::make_shared<BookStoreOPDSProtocol>(BookStoreLoadedUserInfo::getCurrentLoadUserInfo().host());
        client->setDelegate(this);
        client->opdsParse().setDelegate(&m_parseRelay);
        list.setVisitProtocol(client);
    }
    if (pf::CTableView* table = list.tableView())
        table->rowHeight = kEntryRowHeight;
}

void BookStoreOPDSBookListViewController::requestPage()
{
    if (auto* client = dynamic_cast<BookStoreOPDSProtocol*>(tableViewController()->visitProtocol().get()))
        client->getBookList(strUrl());
}

void BookStoreOPDSBookListViewController::ViewDidAppear(bool animated)
{
    if (!visitFailed())
        return;
    BookStoreBookMangerViewController::ViewDidAppear(animated);
    requestPage();
}

void BookStoreOPDSBookListViewController::loadTask()
{
    // A page this list has read, or none given: nothing is asked, so a
    // page is never appended twice.
    const std::u16string next = nextUnreadPage();
    if (next.empty()) {
        endPendingLoadMore();
        hasMoreData();
        return;
    }
    // The page counts once it has come: a failed one leaves the number, so
    // the bar stays and the next pull asks the same link again.
    m_pagePulled = true;
    setStrUrl(next);
    requestPage();
}

void BookStoreOPDSBookListViewController::listAnswered(pf::CHttpRequest& request)
{
    setVisitFailed(false);
    if (m_pagePulled) {
        m_pagePulled = false;
        setCurrentPageNo(currentPageNo() + 1);
    }
    beginPage(strUrl());
    BookStoreBookMangerViewController::downloadDidFinish(request);
}

void BookStoreOPDSBookListViewController::feedEntry(const std::shared_ptr<CustomStoreItemInformation>& item)
{
    if (!item)
        return;
    takeLibraryState(*item);
    BookStoreBookListViewController& list = *tableViewController();
    list.arrayBooks().emplace_back(item);
    if (item->itemtype != 2)
        list.arrayBookSets().emplace_back(item);
    reloadListData();
}

void BookStoreOPDSBookListViewController::feedIsBookList()
{
    // Once a book is met the feed is laid out in book cells for good,
    // its navigation entries as well.
    setIsBookList(true);
}

void BookStoreOPDSBookListViewController::feedTotalPages(int64_t pages)
{
    setPageNoCount(int32_t(std::clamp<int64_t>(pages, 0, INT_MAX)));
    setVisitFailed(false);
    endPendingLoadMore();
}

void BookStoreOPDSBookListViewController::feedNextRequest(const StoreText& url)
{
    if (url && !url->empty())
        setStrNextRequest(*url);
}

void BookStoreOPDSBookListViewController::feedEnd()
{
    // A page without OpenSearch totals reports no count: its end ends a
    // running get-more all the same.
    endPendingLoadMore();
    XMLParseXmlEnd();
}

void BookStoreOPDSBookListViewController::DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    if (isBookList() && pf::CurrentDevice().IsTablet())
        return;
    if (pushFeedOf<BookStoreOPDSBookListViewController>(itemAt(size_t(path.row)).get()))
        return;
    BookStoreCustomBookMangerViewController::DidSelectRow(table, path);
}

void BookStoreOPDSBookListViewController::leftButtonClicked()
{
    if (pf::CNavigationController* nav = NavigationController())
        nav->Pop(true);
}
