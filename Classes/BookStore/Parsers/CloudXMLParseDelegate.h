// What the Cloud store's parser reports to its delegate. The first argument
// of each callback is the reader that met the event. Every callback is
// optional: the delegate names the ones it answers, the parser forwards only
// those, and where the store's alert policy says so it alerts the user
// itself for a failure the delegate does not answer.
#pragma once

#include "Classes/BookStore/Net/AnsweredCallbacks.h"
#include "Classes/BookStore/Records/BookInformation.h"
#include "Classes/BookStore/Records/ClassInformation.h"
#include "Classes/BookStore/Records/ShopInformation.h"
#include "Classes/BookStore/Records/SiteInformation.h"
#include "Classes/BookStore/Records/StoreText.h"

#include <cstdint>
#include <memory>

class XMLParseElement;

// The callbacks, one bit each.
struct CloudXMLParseCallbacks {
    enum Callback : uint32_t {
        kDidParseCloudBookList = 1u << 0,
        kDidParseBookInformation = 1u << 1,
        kParseBookListFailed = 1u << 2,
        kTotalCount = 1u << 3,
        kParseXmlEnd = 1u << 4,
        kDidLogin = 1u << 5,
        kLonginFailed = 1u << 6,
        kDidParseShopEntry = 1u << 7,
        kParseShopEntryFailed = 1u << 8,
        kDidParseClasses = 1u << 9,
        kParseClassesFailed = 1u << 10,
        kDidParseSearchBook = 1u << 11,
        kParseSearchBookFailed = 1u << 12,
        kDidParseOrderBook = 1u << 13,
        kParseOrderBookFailed = 1u << 14,
        kParseDownloadBookFailed = 1u << 15,
        kDidParseSiteList = 1u << 16,
        kParseSiteListFailed = 1u << 17,
        kDidParseDownloadBook = 1u << 18,
    };
};

class CloudXMLParseDelegate : public CloudXMLParseCallbacks,
                              public AnsweredCallbacks<CloudXMLParseCallbacks::Callback> {
public:
    virtual void didParseCloudBookList(XMLParseElement&, const std::shared_ptr<CloudBookInformation>&) {}
    virtual void didParseBookInformation(XMLParseElement&, const std::shared_ptr<CloudBookInformation>&) {}
    virtual void parseBookListFailed(XMLParseElement&, const StoreText& /*message*/) {}
    // The total of a paged list; none when its text is no number.
    virtual void totalCount(XMLParseElement&, const StoreNumber&) {}
    // The end of the document, with whether the answer reported a failure.
    virtual void parseXmlEnd(XMLParseElement&, bool /*error*/) {}
    virtual void didLogin(XMLParseElement&, const StoreText& /*token*/) {}
    virtual void longinFailed(XMLParseElement&, const StoreText& /*message*/) {}
    virtual void didParseShopEntry(XMLParseElement&, const std::shared_ptr<ShopInformation>&) {}
    virtual void parseShopEntryFailed(XMLParseElement&, const StoreText& /*message*/) {}
    virtual void didParseClasses(XMLParseElement&, const std::shared_ptr<ClassInformation>&) {}
    virtual void parseClassesFailed(XMLParseElement&, const StoreText& /*message*/) {}
    virtual void didParseSearchBook(XMLParseElement&, const std::shared_ptr<CloudBookInformation>&) {}
    virtual void parseSearchBookFailed(XMLParseElement&, const StoreText& /*message*/) {}
    // A successful order's pay-page address.
    virtual void didParseOrderBook(XMLParseElement&, const StoreText& /*payUrl*/) {}
    virtual void parseOrderBookFailed(XMLParseElement&, const StoreText& /*message*/) {}
    // The CloudXMLParse:parseDownloadBookFailed: callback.
    virtual void parseDownloadBookFailed(XMLParseElement&, const StoreText& /*message*/) {}
    // The CloudXMLParse:didParseDownloadBook:type: callback: a successful
    // download answer's book file (an absolute http or https address) and
    // its format ("PDF", "EPUB", "VELM", "TXT"; empty when neither the
    // answer nor the address tells).
    virtual void didParseDownloadBook(XMLParseElement&, const StoreText& /*url*/, const StoreText& /*type*/) {}
    virtual void didParseSiteList(XMLParseElement&, const std::shared_ptr<SiteInformation>&) {}
    virtual void parseSiteListFailed(XMLParseElement&, const StoreText& /*message*/) {}
};
