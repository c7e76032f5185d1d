// What the OPDS parser reports to its delegate. The first argument of each
// callback is the reader that met the event. Every callback is optional:
// the delegate names the ones it answers and the parser forwards only those;
// for a page that does not parse and a delegate that does not take the
// failure, the parser alerts the user itself.
#pragma once

#include "Classes/BookStore/Net/AnsweredCallbacks.h"
#include "Classes/BookStore/Records/CustomStoreItemInformation.h"
#include "Classes/BookStore/Records/ShopInformation.h"
#include "Classes/BookStore/Records/StoreText.h"

#include <cstdint>
#include <memory>

class XMLParseElement;

// The callbacks, one bit each.
struct OPDSXMLParseCallbacks {
    enum Callback : uint32_t {
        kDidParseShopEntry = 1u << 0,
        kParseShopEntryFailed = 1u << 1,
        kDidParseBookList = 1u << 2,
        kIsBookList = 1u << 3,
        kDidParseSearchRequest = 1u << 4,
        kDidParsePreviousRequest = 1u << 5,
        kDidParseNextRequest = 1u << 6,
        kTotalPages = 1u << 7,
        kParseBookListFailed = 1u << 8,
        kParseXmlEnd = 1u << 9,
    };
};

class OPDSXMLParseDelegate : public OPDSXMLParseCallbacks, public AnsweredCallbacks<OPDSXMLParseCallbacks::Callback> {
public:
    // The catalogue's own description.
    virtual void didParseShopEntry(XMLParseElement&, const std::shared_ptr<ShopInformation>&) {}
    // The catalogue's address gives no OPDS feed.
    virtual void parseShopEntryFailed(XMLParseElement&, const StoreText& /*message*/) {}
    // Each entry of a page, at its end, in page order.
    virtual void didParseBookList(XMLParseElement&, const std::shared_ptr<CustomStoreItemInformation>&) {}
    // Once per page, before the first entry reported after a book link.
    virtual void isBookList(XMLParseElement&) {}
    // The page's search template, previous and next pages (absolute
    // addresses; none for a link without href).
    virtual void didParseSearchRequest(XMLParseElement&, const StoreText& /*url*/) {}
    virtual void didParsePreviousRequest(XMLParseElement&, const StoreText& /*url*/) {}
    virtual void didParseNextRequest(XMLParseElement&, const StoreText& /*url*/) {}
    // The number of pages of the catalogue's results.
    virtual void totalPages(XMLParseElement&, int64_t /*pages*/) {}
    virtual void parseBookListFailed(XMLParseElement&, const StoreText& /*message*/) {}
    // The end of the page, with whether it failed.
    virtual void parseXmlEnd(XMLParseElement&, bool /*error*/) {}
};
