// What the Shucang parser reports to its delegate: the feed events of the
// OPDS parser, with the page's result count in place of a page count. The
// first argument of each callback is the reader that met the event. Every
// callback is optional: the delegate names the ones it answers; for a page
// that does not parse and a delegate that does not take the failure, the
// parser alerts the user itself.
#pragma once

#include "Classes/BookStore/Net/AnsweredCallbacks.h"
#include "Classes/BookStore/Records/CustomStoreItemInformation.h"
#include "Classes/BookStore/Records/StoreText.h"

#include <cstdint>
#include <memory>

class XMLParseElement;

// The callbacks, one bit each.
struct ShucangXMLParseCallbacks {
    enum Callback : uint32_t {
        kDidParseBookList = 1u << 0,
        kIsBookList = 1u << 1,
        kDidParseSearchRequest = 1u << 2,
        kDidParsePreviousRequest = 1u << 3,
        kDidParseNextRequest = 1u << 4,
        kTotalCount = 1u << 5,
        kParseBookListFailed = 1u << 6,
        kParseXmlEnd = 1u << 7,
    };
};

class ShucangXMLParseDelegate : public ShucangXMLParseCallbacks,
                                public AnsweredCallbacks<ShucangXMLParseCallbacks::Callback> {
public:
    virtual void didParseBookList(XMLParseElement&, const std::shared_ptr<CustomStoreItemInformation>&) {}
    virtual void isBookList(XMLParseElement&) {}
    virtual void didParseSearchRequest(XMLParseElement&, const StoreText& /*url*/) {}
    virtual void didParsePreviousRequest(XMLParseElement&, const StoreText& /*url*/) {}
    virtual void didParseNextRequest(XMLParseElement&, const StoreText& /*url*/) {}
    // The page's "totalResults"; none when it is no count.
    virtual void totalCount(XMLParseElement&, const StoreNumber&) {}
    virtual void parseBookListFailed(XMLParseElement&, const StoreText& /*message*/) {}
    virtual void parseXmlEnd(XMLParseElement&, bool /*error*/) {}
};
