/*
 * Loads the library store's recommended books page by page into the table controller's list.
 * LoadView connects the client to this list and to the parse receiver, loadTask asks for pages,
 * and the receiver appends records and passes count, end and failure on.
 */
#include "Classes/BookStore/Screens/StoreTitleListViewController.h"

// The parser's side of the list: records in, count, end and failure on to
// the base.
class StoreTitleListViewController::CParse final : public OrviaXMLParseDelegate {
public:
    explicit CParse(StoreTitleListViewController& list) : m_list(list) {}
    uint32_t answeredCallbacks() const override
    {
        return kDidParseOrviaBookList | kParseBookListFailed | kTotalCount | kParseXmlEnd;
    }
    void didParseOrviaBookList(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& book) override
    {
        // The record is stored as parsed, with no look at whether the library has the book. The
        // table is reloaded after each one, so rows appear while the page is still being read.
        m_list.tableViewController()->arrayBooks().emplace_back(std::shared_ptr<BookInformation>(book));
        m_list.reloadListData();
    }
    void parseBookListFailed(XMLParseElement&, const StoreText&) override { m_list.XMLParseBookListFailed(); }
    void totalCount(XMLParseElement&, const StoreNumber& count) override { m_list.XMLParseTotalCount(count); }
    void parseXmlEnd(XMLParseElement&, bool) override { m_list.XMLParseXmlEnd(); }

private:
    StoreTitleListViewController& m_list;
};

StoreTitleListViewController::StoreTitleListViewController(StoreText host)
    : m_host(std::move(host)), m_parse(std::make_shared<CParse>(*this))
{
}

StoreTitleListViewController::~StoreTitleListViewController()
{
    // The client goes before the receivers it points at.
    if (m_client) {
        m_client->setDelegate(nullptr);
        m_client->orviaParse().setDelegate(nullptr);
    }
    // The table controller may not exist if the view was never loaded.
    if (tableViewController())
        tableViewController()->setVisitProtocol(nullptr);
    m_client.reset();
}

void StoreTitleListViewController::LoadView()
{
    BookStoreBookMangerViewController::LoadView();
    m_client = std::make_shared<BookStoreOrviaProtocol>(m_host);
    m_client->setDelegate(this);
    // The client gets a raw pointer; m_parse owns the receiver.
    m_client->orviaParse().setDelegate(m_parse.get());
    tableViewController()->setVisitProtocol(m_client);
}

void StoreTitleListViewController::loadTask()
{
    BookStoreBookListViewController& list = *tableViewController();
    // After a failure the count stays, so page 3 is asked for again instead of page 4.
    if (!visitFailed())
        list.setLoadedCount(list.loadedCount() + 1);
    m_client->getRecommendBookList(list.loadedCount());
}

void StoreTitleListViewController::ViewDidAppear(bool animated)
{
    BookStoreBookMangerViewController::ViewDidAppear(animated);
    // A failed page is asked for again when the screen returns, with the count unchanged.
    if (visitFailed() && m_client)
        m_client->getRecommendBookList(tableViewController()->loadedCount());
}
