/*
 * Loads recommended books page by page and shows them as rows. LoadView makes the client and
 * connects it to this list and to the parse receiver; loadTask and ViewDidAppear send requests
 * through it. Each parsed record is appended to the table controller's arrayBooks(), which the row
 * methods read back by index. Tablets put two books in a row and phones one, so the row count, the
 * cell layout and the index sums must agree on that.
 */
#include "Classes/BookStore/Screens/StoreBookRowsViewController.h"

#include "Classes/BookStore/Screens/OrviaBookListBody.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Controls/ProgressView.h"

// The parser's side of the list: records in (with whether the library
// has each), count, end and failure on to the base.
class StoreBookRowsViewController::CParse final : public OrviaXMLParseDelegate {
public:
    explicit CParse(StoreBookRowsViewController& list) : m_list(list) {}
    uint32_t answeredCallbacks() const override
    {
        // Must list each callback overridden below, as these bits tell the parser what this
        // receiver answers.
        return kDidParseOrviaBookList | kParseBookListFailed | kTotalCount | kParseXmlEnd;
    }
    void didParseOrviaBookList(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& book) override
    {
        std::u16string path;
        // Both tests are needed: a book the library knows but whose file is gone counts as not on
        // the device.
        if (isBookExist(book->strIdentifier, &path) && pf::CFileManager::Exists(pf::ToUTF8(path))) {
            book->strBookPath = path;
            book->bookExpireDayStatus = OrviaBookInformation::kOnDevice;
        } else {
            book->bookExpireDayStatus = OrviaBookInformation::kNotOnDevice;
        }
        // Stored as its base type; CellForRow casts it back to OrviaBookInformation.
        m_list.tableViewController()->arrayBooks().emplace_back(std::shared_ptr<BookInformation>(book));
        m_list.reloadListData();
    }
    void parseBookListFailed(XMLParseElement&, const StoreText&) override { m_list.XMLParseBookListFailed(); }
    void totalCount(XMLParseElement&, const StoreNumber& count) override { m_list.XMLParseTotalCount(count); }
    void parseXmlEnd(XMLParseElement&, bool) override { m_list.XMLParseXmlEnd(); }

private:
    StoreBookRowsViewController& m_list;
};

// The receiver keeps a plain reference to this list, which is why the destructor unhooks it from
// the client.
StoreBookRowsViewController::StoreBookRowsViewController(StoreText host)
    : m_host(std::move(host)), m_parse(std::make_shared<CParse>(*this))
{
}

StoreBookRowsViewController::~StoreBookRowsViewController()
{
    // The client goes before the receivers it points at.
    if (m_client) {
        m_client->setDelegate(nullptr);
        m_client->orviaParse().setDelegate(nullptr);
    }
    // The table controller was given the same client in LoadView, so its link is cut too.
    if (tableViewController())
        tableViewController()->setVisitProtocol(nullptr);
    m_client.reset();
}

void StoreBookRowsViewController::LoadView()
{
    // The base goes first, as tableViewController() is used below without a null check.
    BookStoreBookMangerViewController::LoadView();
    m_client = std::make_shared<BookStoreOrviaProtocol>(m_host);
    m_client->setDelegate(this);
    // A raw pointer: m_parse keeps the receiver alive for as long as the list lives.
    m_client->orviaParse().setDelegate(m_parse.get());
    tableViewController()->setVisitProtocol(m_client);
}

void StoreBookRowsViewController::loadTask()
{
    BookStoreBookListViewController& list = *tableViewController();
    // The loaded count doubles as the page number. With 2 loaded, page 3 is asked for; if that
    // fails the count stays 3 and the next call asks for 3 again. Needs LoadView to have run,
    // since m_client is used unchecked.
    if (!visitFailed())
        list.setLoadedCount(list.loadedCount() + 1);
    m_client->getRecommendBookList(list.loadedCount());
}

void StoreBookRowsViewController::ViewDidAppear(bool animated)
{
    BookStoreBookMangerViewController::ViewDidAppear(animated);
    // Repeats the failed page without raising the count.
    if (visitFailed() && m_client)
        m_client->getRecommendBookList(tableViewController()->loadedCount());
}

int StoreBookRowsViewController::NumberOfRows(pf::CTableView&, int)
{
    const int books = int(tableViewController()->arrayBooks().size());
    // Rounded up so that an odd last book gets a row: 5 books make 3 rows.
    return pf::CurrentDevice().IsTablet() ? (books + 1) / 2 : books;
}

double StoreBookRowsViewController::HeightForRow(pf::CTableView&, const pf::CIndexPath&)
{
    return pf::CurrentDevice().IsTablet() ? kTabletRowHeight : kPhoneRowHeight;
}

std::shared_ptr<pf::CTableViewCell> StoreBookRowsViewController::CellForRow(pf::CTableView& table,
                                                                            const pf::CIndexPath& path)
{
    const bool tablet = pf::CurrentDevice().IsTablet();
    // Tablet cells are laid out for one orientation: they are reused only
    // within it.
    const std::string identifier = tablet ? currentOrientation() : kPhoneCellIdentifier;
    auto cell = table.DequeueReusableCell(identifier);
    if (!cell) {
        cell = pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, identifier);
        cell->selectionStyle = pf::CTableViewCell::kSelectionStyleNone;
        const double width = tablet ? table.Bounds().size.width / 2 : table.Bounds().size.width;
        const double height = tablet ? kTabletRowHeight : kPhoneRowHeight;
        // Bodies are made once per cell and found again by tag on reuse. On a table 768 wide the
        // tablet's second body starts at 384.
        for (int column = 0; column < (tablet ? 2 : 1); ++column) {
            auto body = OrviaBookListBody::Create(pf::MakeRect(column * width, 0, width, height));
            body->SetTag(column == 0 ? kFirstBodyTag : kSecondBodyTag);
            cell->AddSubview(body);
        }
    }
    const auto& books = tableViewController()->arrayBooks();
    for (int column = 0; column < (tablet ? 2 : 1); ++column) {
        auto* body = static_cast<OrviaBookListBody*>(cell->ViewWithTag(column == 0 ? kFirstBodyTag : kSecondBodyTag));
        // Tablet row 2 holds books 4 and 5; with 5 books, index 5 is past the end and the second
        // body is hidden.
        const size_t index = size_t(tablet ? path.row * 2 + column : path.row);
        if (!body)
            continue;
        if (index >= books.size()) {
            body->SetHidden(true);
            continue;
        }
        const auto book = books[index].as<OrviaBookInformation>();
        // Sets the flag both ways, as a reused body may still be hidden from an earlier row.
        body->SetHidden(!book);
        if (!book)
            continue;
        body->bgcolorDefault = path.row % 2 == 1;
        body->iphoneBody = !tablet;
        body->setBookInfo(book);
        // The status was fixed when the record was parsed; the disk is not looked at again while
        // scrolling.
        if (book->bookExpireDayStatus == OrviaBookInformation::kOnDevice) {
            body->buttonReadShowStatus = BookListBody::kStateRead;
            body->strBookPath = book->strBookPath.value_or(u"");
        } else {
            body->buttonReadShowStatus = BookListBody::kStateNotInLibrary;
        }
        body->setNavController(navController());
        body->setNavDelegate(navDelegate());
        body->initLayout();
        // Comes after initLayout, and a body may have no progress view.
        if (body->progressView())
            body->progressView()->SetProgress(book->progress);
    }
    return cell;
}
