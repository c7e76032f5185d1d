/*
 * Lists the top level of an OPDS catalogue and opens its entries. LoadView() gives the inner list
 * a protocol client whose parser reports to m_parseRelay. getEntryList() sends the request, and
 * parsed entries arrive in feedEntry(), which appends them to arrayBooks(), the array CellForRow()
 * and DidSelectRow() index by row. The visit-failed flag steers loading: while it is set,
 * appearing requests the feed, and the first entry clears it.
 */
#include "Classes/BookStore/Screens/BookStoreOPDSPublicBookListViewController.h"

#include "Classes/BookStore/Clients/BookStoreOPDSProtocol.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/BookStore/Screens/BookStoreCustomBookMangerViewController.h"
#include "Classes/BookStore/Screens/BookStoreOPDSBookListViewController.h"
#include "Classes/BookStore/Screens/BookStoreShuCangCell.h"

std::shared_ptr<BookStoreOPDSPublicBookListViewController>
BookStoreOPDSPublicBookListViewController::initWithTitle(const std::u16string& title)
{
    auto list = std::make_shared<BookStoreOPDSPublicBookListViewController>();
    list->setCenterTitle(title);
    return list;
}

void BookStoreOPDSPublicBookListViewController::LoadView()
{
    BookStoreBookMangerViewController::LoadView();
    BookStoreBookListViewController& list = *tableViewController();
    // A list that already has a client keeps it, together with the delegates set on it.
    if (!list.visitProtocol()) {
        // The store list made the catalogue's address the current host.
        auto client = std::make_shared<BookStoreOPDSProtocol>(BookStoreLoadedUserInfo::getCurrentLoadUserInfo().host());
        client->setDelegate(this);
        client->opdsParse().setDelegate(&m_parseRelay);
        list.setVisitProtocol(client);
    }
    if (pf::CTableView* table = list.tableView())
        table->rowHeight = kRowHeight;
}

void BookStoreOPDSPublicBookListViewController::getEntryList()
{
    if (!visitFailed() || !tableViewController())
        return;
    // The cast gives null for an absent client as well as for one of another kind; in both cases
    // nothing is requested.
    if (auto* client = dynamic_cast<BookStoreOPDSProtocol*>(tableViewController()->visitProtocol().get()))
        client->getEntryList();
}

void BookStoreOPDSPublicBookListViewController::ViewDidAppear(bool animated)
{
    // Coming back from a deeper level with entries already listed ends here, so neither a new
    // request nor the base class's ViewDidAppear() runs.
    if (!visitFailed())
        return;
    getEntryList();
    BookStoreBookMangerViewController::ViewDidAppear(animated);
}

void BookStoreOPDSPublicBookListViewController::feedEntry(const std::shared_ptr<CustomStoreItemInformation>& item)
{
    if (!item)
        return;
    BookStoreBookListViewController& list = *tableViewController();
    list.arrayBooks().emplace_back(item);
    // Types 2 and 3, which DidSelectRow() opens as a feed or an HTML page, stay out of
    // arrayBookSets(). Other types go into both arrays, so an index into arrayBookSets() need not
    // match a table row.
    if (item->itemtype != 2 && item->itemtype != 3)
        list.arrayBookSets().emplace_back(item);
    reloadListData();
    hidePrompt();
    setVisitFailed(false);
}

std::shared_ptr<pf::CTableViewCell> BookStoreOPDSPublicBookListViewController::CellForRow(pf::CTableView& table,
                                                                                          const pf::CIndexPath& path)
{
    std::shared_ptr<BookStoreShuCangCell> cell =
        std::dynamic_pointer_cast<BookStoreShuCangCell>(table.DequeueReusableCell(kCellIdentifier));
    if (!cell)
        cell = BookStoreShuCangCell::initWithStyle(pf::ETableViewCellStyle::kSubtitle, kCellIdentifier);
    const auto& books = tableViewController()->arrayBooks();
    // The sign is tested before the cast, since a row of -1 would turn into a huge size_t.
    if (path.row >= 0 && size_t(path.row) < books.size()) {
        // The item also goes to the cell as keeper, so a thumbnail that has arrived is stored in
        // it and shown again without another request.
        const auto& item = books[size_t(path.row)].item();
        if (item)
            cell->initView(item->strImageUrl, item->strTitle, item->strContent, item);
    }
    return cell;
}

void BookStoreOPDSPublicBookListViewController::DidSelectRow(pf::CTableView&, const pf::CIndexPath& path)
{
    const auto& books = tableViewController()->arrayBooks();
    if (path.row < 0 || size_t(path.row) >= books.size() || !books[size_t(path.row)].item())
        return;
    const CustomStoreItemInformation& item = *books[size_t(path.row)].item();
    pf::CNavigationController* nav = NavigationController();
    if (!nav || !BookStoreCustomBookMangerViewController::entryOpens(item))
        return;
    // Type 3 opens an HTML page and type 2 pushes a feed screen one level down; a row of another
    // type does nothing, even when entryOpens() accepts it.
    if (item.itemtype == 3) {
        BookStoreCustomBookMangerViewController::openHtmlEntry(*nav, item, navDelegate());
    } else if (item.itemtype == 2) {
        auto feed = BookStoreOPDSBookListViewController::initWithTitle(item.strTitle.value_or(u""));
        feed->setStrUrl(item.strUrl.value_or(u""));
        feed->setNavController(navController());
        feed->setNavDelegate(navDelegate());
        nav->Push(feed, true);
    }
}
