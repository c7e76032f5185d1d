// The detail of an OPDS or Shucang entry: under the store's title bar, the
// entry's title, format, author, HTML summary and its further links (each
// opens the list of its feed), and the button that downloads the book or
// reads it. A download started here keeps the detail open with its
// progress; "read" closes the detail and opens the book once it has gone.
#pragma once

#include "Classes/BookStore/Records/CustomStoreItemInformation.h"
#include "Classes/BookStore/Screens/BookStoreBookDetailViewController.h"
#include "Classes/BookStore/Screens/BookStoreCustomBookMangerViewController.h"
#include "Classes/BookStore/Screens/BookStoreHeaderView.h"
#include "Classes/BookStore/Screens/BookStoreHtmlsViewController.h"
#include "Classes/BookStore/Screens/CustomStoreBookListBody.h"
#include "Platform/System/WebView.h"
#include "Platform/Views/TableView.h"

#include <memory>
#include <string>
#include <vector>

class BookStoreBaseProtocol;

class BookStoreCustomBookDetailViewController : public BookStoreBookDetailViewController,
                                                public pf::ITableViewDataSource,
                                                public pf::ITableViewDelegate,
                                                public BookStoreHeaderViewDelegate {
public:
    // The entry's download address and item type.
    const std::u16string& strUrl() const { return m_strUrl; }
    void setStrUrl(std::u16string url) { m_strUrl = std::move(url); }
    int filetype() const { return m_filetype; }
    void setFiletype(int type) { m_filetype = type; }
    const std::vector<std::shared_ptr<CustomStoreLinkInformation>>& arrayLinks() const { return m_arrayLinks; }

    pf::CLabel* labelFormat() const { return m_labelFormat.get(); }
    pf::CWebView* webAbstract() const { return m_webAbstract.get(); }
    pf::CTableView* tableLink() const { return m_tableLink.get(); }
    BookStoreHeaderView* headerView() const { return m_headerView.get(); }
    pf::CButton* actionButton() const { return bookButton(); }

    // The cell's record.
    std::shared_ptr<CustomStoreItemInformation> record() const;
    // "read" for state 2; the store's download for state 1.
    virtual void onActionButton();
    void onclickButton() override { onActionButton(); }
    void initButtonTitle();

    void leftButtonClicked() override;
    void rightButtonClicked() override { backToShelf(); }

    void didDownloadBook(const std::u16string& path) override;
    void parseError() override;

    // The link table: "STRING_LINK" above it on tablets.
    std::u16string TitleForHeader(pf::CTableView& table, int section) override;
    int NumberOfRows(pf::CTableView& table, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;

    const char* ClassName() const override { return "BookStoreCustomBookDetailViewController"; }

protected:
    void LoadView() override;
    void ViewDidLoad() override;
    // The record's fields and the running download, as the cell shows them.
    void fillFromCell();
    // The plain download of the book through the client, in the session
    // type of the store.
    void startPlainDownload(const std::shared_ptr<BookStoreBaseProtocol>& client, int32_t sessionType);
    // The list screen of a link (the store's feed screen).
    virtual std::shared_ptr<pf::CViewController> makeLinkList(const CustomStoreLinkInformation& link) = 0;

    // What a tap on an entry's cell opens: the detail of a book, or, for a
    // feed or a page laid out as a book cell, the store's feed screen or
    // the page; nothing for a link that may not be followed.
    template <class Detail, class Feed>
    static std::shared_ptr<pf::CViewController> makeForEntryCell(BookListBody& cell);
    // A feed screen of the store for a link, with the detail's links.
    template <class Feed>
    std::shared_ptr<pf::CViewController> makeFeedList(const CustomStoreLinkInformation& link)
    {
        auto list = Feed::initWithTitle(link.strTitle.value_or(u""));
        list->setStrUrl(link.strUrl.value_or(u""));
        list->setNavDelegate(navDelegate());
        list->setNavController(navController());
        return list;
    }

private:
    std::u16string m_strUrl;
    int m_filetype = 0;
    std::vector<std::shared_ptr<CustomStoreLinkInformation>> m_arrayLinks;
    std::shared_ptr<pf::CLabel> m_labelFormat;
    std::shared_ptr<pf::CWebView> m_webAbstract;
    std::shared_ptr<pf::CTableView> m_tableLink;
    std::shared_ptr<BookStoreHeaderView> m_headerView;
};

template <class Detail, class Feed>
std::shared_ptr<pf::CViewController> BookStoreCustomBookDetailViewController::makeForEntryCell(BookListBody& cell)
{
    auto* body = dynamic_cast<CustomStoreBookListBody*>(&cell);
    const auto item = body ? body->bookInfo() : nullptr;
    if (!item)
        return nullptr;
    if (item->itemtype == 2 || item->itemtype == 3) {
        if (!BookStoreCustomBookMangerViewController::entryOpens(*item))
            return nullptr;
        if (item->itemtype == 3) {
            auto page = BookStoreHtmlsViewController::initWithBarStatus(false);
            page->SetTitle(item->strTitle.value_or(u""));
            page->setWebRequestUrl(*item->strUrl);
            page->setNavDelegate(cell.navDelegate());
            return page;
        }
        auto feed = Feed::initWithTitle(item->strTitle.value_or(u""));
        feed->setStrUrl(*item->strUrl);
        feed->setNavController(cell.navController());
        feed->setNavDelegate(cell.navDelegate());
        return feed;
    }
    auto detail = Detail::init();
    detail->setBookBody(std::static_pointer_cast<BookListBody>(cell.shared_from_this()));
    detail->setNavController(cell.navController());
    detail->setStrIdentifier(item->strIdentifier.value_or(u""));
    detail->setStrUrl(item->strUrl.value_or(u""));
    detail->setFiletype(item->itemtype);
    detail->setNavDelegate(cell.navDelegate());
    return detail;
}
