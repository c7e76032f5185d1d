/*
 * Lists the entries of a site's index page and decides from an entry's type and link where a tap
 * leads. LoadView builds the client and points it and the parse relay at this screen;
 * ViewDidAppear sends the request, and the feed events append the rows one at a time. visitFailed
 * steers the loading: while it is set, an appearance asks for the list, and an answer or an entry
 * clears it. The private list derives from this class, so m_privatePage has to be set before
 * initList picks the title.
 */
#include "Classes/BookStore/Screens/BookStoreShucangPublicBookListViewController.h"

#include "Classes/BookStore/Screens/BookStoreShucangBookListViewController.h"
#include "Classes/Settings/SettingBookStoreShucang.h"
#include "Platform/Foundation/Bundle.h"

std::shared_ptr<BookStoreShucangPublicBookListViewController> BookStoreShucangPublicBookListViewController::init()
{
    auto list = std::make_shared<BookStoreShucangPublicBookListViewController>();
    list->initList();
    return list;
}

void BookStoreShucangPublicBookListViewController::initList()
{
    setCenterTitle(pf::CBundle::Main().LocalizedString(m_privatePage ? u"STRING_BOOKSTORE_SHUCANG_PRIVATE"
                                                                     : u"STRING_BOOKSTORE_SHUCANG_PUBLIC"));
}

BookStoreShucangProtocol* BookStoreShucangPublicBookListViewController::listClient() const
{
    const BookStoreBookListViewController* list = tableViewController();
    // Null both without a table controller and when its client is of another class, so one check
    // is enough for callers.
    return list ? dynamic_cast<BookStoreShucangProtocol*>(list->visitProtocol().get()) : nullptr;
}

void BookStoreShucangPublicBookListViewController::LoadView()
{
    BookStoreCustomBookMangerViewController::LoadView();
    BookStoreBookListViewController& list = *tableViewController();
    if (!list.visitProtocol()) {
        auto client = std::make_shared<BookStoreShucangProtocol>();
        // A password typed in this run signs the requests.
        const SettingBookStoreShucang::Text password = SettingBookStoreShucang::getSettingPassword();
        // Set here, before ViewDidAppear asks for the list. Without a password the stored
        // authorization stays as it was.
        if (password && !password->empty())
            SettingBookStoreShucang::setPrivateAuthorization(
                SettingBookStoreShucang::basicAuthorization(SettingBookStoreShucang::getSettingUser(), password));
        client->setDelegate(this);
        client->shucangParse().setDelegate(&m_parseRelay);
        list.setVisitProtocol(client);
    }
    if (pf::CTableView* table = list.tableView())
        table->rowHeight = kEntryRowHeight;
}

void BookStoreShucangPublicBookListViewController::ViewDidAppear(bool animated)
{
    if (!visitFailed())
        return;
    BookStoreBookMangerViewController::ViewDidAppear(animated);
    if (BookStoreShucangProtocol* client = listClient())
        client->getEntryList();
}

void BookStoreShucangPublicBookListViewController::listAnswered(pf::CHttpRequest& request)
{
    setVisitFailed(false);
    BookStoreBookMangerViewController::downloadDidFinish(request);
}

void BookStoreShucangPublicBookListViewController::feedEntry(const std::shared_ptr<CustomStoreItemInformation>& item)
{
    if (!item)
        return;
    tableViewController()->arrayBooks().emplace_back(item);
    reloadListData();
    setVisitFailed(false);
}

void BookStoreShucangPublicBookListViewController::feedSearchRequest(const StoreText& url)
{
    SettingBookStoreShucang::setSearchShucangRequest(url);
}

void BookStoreShucangPublicBookListViewController::DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    const auto item = itemAt(size_t(path.row));
    pf::CNavigationController* nav = NavigationController();
    // An entry that fails this test opens nothing; its row is still deselected below.
    if (item && nav && entryOpens(*item)) {
        if (item->itemtype == 3) {
            openHtmlEntry(*nav, *item, navDelegate());
        } else if (item->itemtype == 2) {
            // The private page has a tab of its own and is not pushed as a feed. Tab positions
            // count from 0, so 1 is the row with order 2 in the tab table.
            if (isShucangPage(item->strUrl, BookStoreShucangProtocol::kPrivatePage)) {
                switchToTab(1);
            } else {
                auto feed = BookStoreShucangBookListViewController::initWithTitle(item->strTitle.value_or(u""));
                // The address has to be in place before the push, because the feed's LoadView
                // requests it at once.
                feed->setStrUrl(item->strUrl.value_or(u""));
                feed->setNavController(navController());
                feed->setNavDelegate(navDelegate());
                nav->Push(feed, true);
            }
        }
    }
    table.DeselectRow(path);
}
