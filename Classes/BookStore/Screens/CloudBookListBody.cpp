/*
 * Runs a store row whose button either downloads its book or orders it, depending on the button
 * state. A download registers a session in the shared queue with this body as its delegate, fills
 * the shared temporary book record and then sends the request. An order uses a client of its own,
 * whose answer passes through the relay and its parse delegate back to the body, which presents
 * the pay page in a sheet. Closing that page moves the status on. Clients, relay and pay page hold
 * plain pointers to each other, so these are cleared before an object is replaced or destroyed.
 */
#include "Classes/BookStore/Screens/CloudBookListBody.h"

#include "Classes/BookStore/BookStoreBookTemporaryInfo.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/Clients/BookStoreCloudProtocol.h"
#include "Classes/BookStore/DRMParse.h"
#include "Classes/BookStore/Parsers/CloudXMLParse.h"
#include "Classes/BookStore/Parsers/CloudXMLParseDelegate.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/BookStore/Screens/BookStoreCloudPayHtmlViewController.h"
#include "Classes/BookStore/Screens/BookStoreOrviaCloudBookMangerViewController.h"
#include "Classes/BookStore/Screens/CloudLoginClickDelegate.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Alert.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/Navigation.h"

namespace {

std::u16string CloudBodyLocalized(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

} // namespace

// The order's answers reach the body through their own receiver, so that a
// cover answer or failure arriving meanwhile is never taken for the order's
// (and an order's never for a cover's).
class CloudBookListBody::OrderRelay final : public RequestSessionDelegate {
public:
    // The body owns the relay through m_orderRelay, so the plain reference stays valid for the
    // relay's whole life. Construction only stores the reference, which is why the body can pass
    // itself from its own initializer list.
    explicit OrderRelay(CloudBookListBody& body) : m_body(body), m_parse(body) {}

    CloudXMLParseDelegate* parseDelegate() { return &m_parse; }

    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError; }
    void downloadDidFinish(pf::CHttpRequest& request) override
    {
        // The local copy keeps the client alive until parseOrderBook returns, even if
        // m_protocolOrderBook is replaced or cleared during the callbacks it makes.
        const std::shared_ptr<BookStoreCloudProtocol> client = m_body.m_protocolOrderBook;
        if (!client)
            return;
        client->cloudParse().setDelegate(&m_parse);
        client->cloudParse().parseOrderBook(XMLAnswer(request));
    }
    void didFailWithError(NetConnection&, const pf::CHttpError& error) override { m_body.OrderFailed(error); }

private:
    // The body is a CloudXMLParseDelegate too, but among the parser's callbacks it answers just
    // the download refusal. The order's parse therefore reports to this separate object, which
    // answers the order callback alone and passes on the pay address without the element.
    class Parse final : public CloudXMLParseDelegate {
    public:
        explicit Parse(CloudBookListBody& body) : m_body(body) {}
        uint32_t answeredCallbacks() const override { return kDidParseOrderBook; }
        void didParseOrderBook(XMLParseElement&, const StoreText& payUrl) override { m_body.didParseOrderBook(payUrl); }

    private:
        CloudBookListBody& m_body;
    };

    CloudBookListBody& m_body;
    Parse m_parse;
};

CloudBookListBody::CloudBookListBody(const pf::CRect& frame)
    : OrviaCloudCommonedBookListBody(frame), m_orderRelay(std::make_unique<OrderRelay>(*this))
{
}

CloudBookListBody::~CloudBookListBody()
{
    // A pay page still up outlives the row: its Done then tells no one.
    if (const auto page = m_payPage.lock())
        page->setDelegate(nullptr);
    // The client is shared and may outlive the row. Both of its pointers lead into the relay,
    // which dies with this body, so both must be cleared here.
    if (m_protocolOrderBook) {
        m_protocolOrderBook->setDelegate(nullptr);
        m_protocolOrderBook->cloudParse().setDelegate(nullptr);
    }
}

void CloudBookListBody::initContent()
{
    OrviaCloudCommonedBookListBody::initContent();
    // One price label, however often the body is laid out again.
    if (m_labelPrice)
        m_labelPrice->RemoveFromSuperview();
    // The label takes the button's frame as it stands after the base class has laid out the row,
    // moved up by 40. A button at y = 90 gives a label at y = 50 with the same width and height.
    pf::CRect frame = actionButton()->Frame();
    frame.origin.y -= 40;
    m_labelPrice = pf::CLabel::Create(frame);
    m_labelPrice->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_labelPrice->SetBackgroundColor(pf::ClearColor());
    // A missing record or one of another type makes the cast null, and the label then stays
    // without text. A price of 12.5 is shown as "12.50".
    const auto* cloud = dynamic_cast<const CloudBookInformation*>(m_bookInfo.get());
    if (cloud && cloud->price)
        m_labelPrice->SetText(pf::Format(u"%.2f", {*cloud->price}));
    AddSubview(m_labelPrice);
}

void CloudBookListBody::onClickButton()
{
    if (buttonReadShowStatus == kStateDownload) {
        StartCloudDownload();
    } else if (buttonReadShowStatus == kStateBuy) {
        // Ordering needs the login's token, so a logged-out user is sent to the login through the
        // delegate. The tap is not remembered: the user has to press the button again afterwards.
        if (BookStoreOrviaCloudBookMangerViewController::getLoginState())
            OrderBook();
        else if (m_loginDelegate)
            m_loginDelegate->showCloudLogin();
    } else {
        BookListBody::onClickButton();
    }
}

void CloudBookListBody::StartCloudDownload()
{
    // A record of another type ends the call before ShowDownloading, so the row keeps its button
    // and no session is queued.
    const auto cloud = std::dynamic_pointer_cast<CloudBookInformation>(m_bookInfo);
    if (!cloud)
        return;
    ShowDownloading();
    const BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    auto client = std::make_shared<BookStoreCloudProtocol>(login.host());
    client->drmParse()->setStrAction(std::u16string());
    // The session is queued before downloadBook is called, so that the queue already knows the
    // client and this body as its delegate when answers start to come.
    BookStoreDownloadingSessions::getCurrentDownloadSessions().addDownloadSession(
        cloud->strIdentifier.value_or(std::u16string()), DownloadSession::kTypeCloud, DownloadSession::kDownloadDirect,
        client, AsDownloadDelegate());
    // The book's store values go to the shared record before the request:
    // the request takes them for this download alone, so that a download
    // started before the answer cannot give its values to this book.
    BookStoreBookTemporaryInfo& pending = BookStoreBookTemporaryInfo::getBookTemporaryInfo();
    pending.setTitle(cloud->strTitle);
    pending.setPublisher(cloud->strPublisher);
    pending.setAuthor(cloud->strCreator);
    client->downloadBook(cloud->strBookId, login.token());
    startDownBookBackShelf();
}

void CloudBookListBody::OrderBook()
{
    if (!m_bookInfo)
        return;
    const BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    // All orders of this row share one relay. The earlier client is detached first, so that its
    // late answer cannot be read as the answer to the new order.
    if (m_protocolOrderBook) {
        m_protocolOrderBook->setDelegate(nullptr);
        m_protocolOrderBook->cloudParse().setDelegate(nullptr);
    }
    m_protocolOrderBook = std::make_shared<BookStoreCloudProtocol>(login.host());
    m_protocolOrderBook->setDelegate(m_orderRelay.get());
    m_protocolOrderBook->cloudParse().setDelegate(m_orderRelay->parseDelegate());
    m_protocolStatus = kStatusOrdering;
    // Copied now and not when the answer arrives, because the record in m_bookInfo may have been
    // exchanged by then.
    m_orderedTitle = m_bookInfo->strTitle.value_or(std::u16string());
    m_protocolOrderBook->orderBook(m_bookInfo->strIdentifier, login.token());
}

void CloudBookListBody::OrderFailed(const pf::CHttpError& error)
{
    pf::CAlertView::Create(CloudBodyLocalized(u"STRING_BOOKSTORE_NETERROR"), pf::FromUTF8(error.description), {},
                           CloudBodyLocalized(u"BUTTON_OK"), {})
        ->Show();
}

void CloudBookListBody::didParseOrderBook(const StoreText& payUrl)
{
    // The sheet is presented by the navigation controller, so without one the answer is dropped
    // and the status stays as it was.
    if (!navController())
        return;
    auto page = BookStoreCloudPayHtmlViewController::initWithBarStatus(true);
    page->setDelegate(this);
    page->SetTitle(m_orderedTitle);
    page->setWebRequestUrl(payUrl.value_or(std::u16string()));
    auto sheet = pf::CNavigationController::Create(page);
    sheet->SetNavigationBarHidden(true);
    sheet->modalPresentationStyle = pf::EModalPresentationStyle::kFormSheet;
    // At most one pay page reports to the row. Without this, Done on an earlier page would change
    // the status while the newer order is still open.
    if (const auto earlier = m_payPage.lock())
        earlier->setDelegate(nullptr);
    // Held weakly: the presented sheet owns the page, and lock() gives null once the page is gone.
    m_payPage = page;
    navController()->PresentViewController(sheet, true);
}

void CloudBookListBody::parseDownloadBookFailed(XMLParseElement&, const StoreText&)
{
    // The refusal names no book: once its session has left the queue, the
    // row offers its book again unless that book still downloads (the body
    // may show another book by now).
    const std::weak_ptr<pf::CView> weak = weak_from_this();
    // The work runs in a later turn of the main queue, when the row may be gone. The weak pointer
    // is tested first because the captured this is a plain pointer. A hidden progress view means
    // the row no longer shows a download, so there is nothing to reset.
    pf::PostToMain([weak, this] {
        if (!weak.lock() || !progressView() || progressView()->IsHidden())
            return;
        const StoreText identifier = m_bookInfo ? m_bookInfo->strIdentifier : StoreText();
        // The queue is asked by the normalized file name and not by the raw identifier. If that
        // book is still loading, its progress stays on show.
        if (identifier && BookStoreDownloadingSessions::getCurrentDownloadSessions().isLoading(
                              DRMParse::normalizeFileName(*identifier)))
            return;
        ShowButtonState(kStateDownload);
    });
}

void CloudBookListBody::doneViewHtml(BookStoreHtmlsViewController&) { m_protocolStatus = kStatusPaid; }

void CloudBookListBody::actionDetail()
{
    // ShowDetail receives the address of this local, so the tint is valid only until the call
    // returns.
    const pf::CColor tint = pf::MakeColor255(137, 101, 81);
    ShowDetail(EDetailKind::kCloud, true, pf::CBundle::Main().LocalizedString(u"BOOKLIST_BOOK_DETAIL"), &tint);
}
