// A Cloud store row: the price over the button, the Cloud download road
// (state 1) and the buy road (state 3): an order for the logged-in user
// whose answer names the pay page, shown as a sheet until its Done. A
// logged-out user is shown the Cloud login instead.
#pragma once

#include "Classes/BookStore/Parsers/CloudXMLParseDelegate.h"
#include "Classes/BookStore/Screens/BookStoreHtmlsViewController.h"
#include "Classes/BookStore/Screens/OrviaCloudCommonedBookListBody.h"

#include <memory>
#include <string>

class BookStoreCloudProtocol;
class cloudLoginClickDelegate;

class BookStoreCloudPayHtmlViewController;

class CloudBookListBody : public OrviaCloudCommonedBookListBody,
                          public BookStoreHtmlViewControllerDelegate,
                          public CloudXMLParseDelegate {
public:
    // protocolStatus: the body's requests are cover requests, an order is
    // under way, the pay page was closed.
    static constexpr int kStatusCovers = 0;
    static constexpr int kStatusOrdering = 2;
    static constexpr int kStatusPaid = 3;

    explicit CloudBookListBody(const pf::CRect& frame);
    ~CloudBookListBody() override;
    static std::shared_ptr<CloudBookListBody> Create(const pf::CRect& frame)
    {
        return std::make_shared<CloudBookListBody>(frame);
    }

    cloudLoginClickDelegate* loginDelegate() const { return m_loginDelegate; }
    void setLoginDelegate(cloudLoginClickDelegate* delegate) { m_loginDelegate = delegate; }
    int protocolStatus() const { return m_protocolStatus; }
    const std::shared_ptr<BookStoreCloudProtocol>& protocolOrderBook() const { return m_protocolOrderBook; }
    pf::CLabel* labelPrice() const { return m_labelPrice.get(); }

    void initContent() override;
    void onClickButton() override;
    void actionDetail() override;
    void changeToRead() override { TakeLibraryPath(); }

    // The order's answer: the pay page's address, shown in a sheet. The
    // parser's form of the callback stays reachable beside it.
    using CloudXMLParseDelegate::didParseOrderBook;
    void didParseOrderBook(const StoreText& payUrl);
    // The pay page shown last (null when none was or it is gone).
    std::shared_ptr<BookStoreCloudPayHtmlViewController> payPage() const { return m_payPage.lock(); }
    // The body's own requests (its cover) and, as a download's delegate,
    // the Cloud store's refusal of the download.
    uint32_t answeredCallbacks() const override
    {
        return RequestSessionCallbacks::kDownloadDidFinish | RequestSessionCallbacks::kDidFailWithError |
               CloudXMLParseCallbacks::kParseDownloadBookFailed;
    }
    // The store refused the book: its download ends without a transfer, and
    // the row offers the download again.
    void parseDownloadBookFailed(XMLParseElement& reader, const StoreText& message) override;
    // The pay page was closed with Done.
    void doneViewHtml(BookStoreHtmlsViewController& page) override;

    const char* ClassName() const override { return "CloudBookListBody"; }

private:
    class OrderRelay;
    void StartCloudDownload();
    void OrderBook();
    void OrderFailed(const pf::CHttpError& error);

    cloudLoginClickDelegate* m_loginDelegate = nullptr;
    int m_protocolStatus = kStatusCovers;
    std::shared_ptr<BookStoreCloudProtocol> m_protocolOrderBook;
    std::unique_ptr<OrderRelay> m_orderRelay;
    std::shared_ptr<pf::CLabel> m_labelPrice;
    // The title of the book the running order is for: the body may show
    // another by the time the pay page opens.
    std::u16string m_orderedTitle;
    std::weak_ptr<BookStoreCloudPayHtmlViewController> m_payPage;
};
