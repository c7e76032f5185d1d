// What the library store's parser reports to its delegate. The first
// argument of each callback is the reader that met the event. Every callback
// is optional: the delegate names the ones it answers, the parser forwards
// only those, and where the store's alert policy says so it alerts the user
// itself for a failure the delegate does not answer.
#pragma once

#include "Classes/BookStore/Records/BookInformation.h"
#include "Classes/BookStore/Records/ClassInformation.h"
#include "Classes/BookStore/Records/ShopInformation.h"
#include "Classes/BookStore/Records/StoreText.h"

#include <cstdint>
#include <memory>

class XMLParseElement;

class OrviaXMLParseDelegate {
public:
    enum Callback : uint32_t {
        kDidParseOrviaBookList = 1u << 0,
        kParseBookListFailed = 1u << 1,
        kTotalCount = 1u << 2,
        kParseXmlEnd = 1u << 3,
        kDidParseClasses = 1u << 4,
        kParseClassesFailed = 1u << 5,
        kDidLogin = 1u << 6,
        kLonginFailed = 1u << 7,
        kDidParseBookInformation = 1u << 8,
        kDidParseSearchBook = 1u << 9,
        kParseSearchBookFailed = 1u << 10,
        kDidParseShopEntry = 1u << 11,
        kParseShopEntryFailed = 1u << 12,
        kParseTopicListFailed = 1u << 13,
        kDidParseTopicBookList = 1u << 14,
        kParseTopicBookListFailed = 1u << 15,
        kParseSrcLibListFailed = 1u << 16,
    };

    virtual ~OrviaXMLParseDelegate() = default;

    // The callbacks this delegate answers (a set of Callback bits).
    virtual uint32_t answeredCallbacks() const = 0;
    bool answers(Callback callback) const { return (answeredCallbacks() & callback) != 0; }

    // Each record of a book list.
    virtual void didParseOrviaBookList(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>&) {}
    // A failed or malformed book list; also a failed search, a malformed
    // category list or book detail.
    virtual void parseBookListFailed(XMLParseElement&, const StoreText& /*message*/) {}
    // The total of a paged list; none when its text is no number.
    virtual void totalCount(XMLParseElement&, const StoreNumber&) {}
    // The end of the document, with whether the answer reported a failure.
    virtual void parseXmlEnd(XMLParseElement&, bool /*error*/) {}
    virtual void didParseClasses(XMLParseElement&, const std::shared_ptr<ClassInformation>&) {}
    virtual void parseClassesFailed(XMLParseElement&, const StoreText& /*message*/) {}
    // A sign-in's token.
    virtual void didLogin(XMLParseElement&, const StoreText& /*token*/) {}
    virtual void longinFailed(XMLParseElement&, const StoreText& /*message*/) {}
    virtual void didParseBookInformation(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>&) {}
    virtual void didParseSearchBook(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>&) {}
    virtual void parseSearchBookFailed(XMLParseElement&, const StoreText& /*message*/) {}
    virtual void didParseShopEntry(XMLParseElement&, const std::shared_ptr<ShopInformation>&) {}
    virtual void parseShopEntryFailed(XMLParseElement&, const StoreText& /*message*/) {}
    virtual void parseTopicListFailed(XMLParseElement&, const StoreText& /*message*/) {}
    virtual void didParseTopicBookList(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>&) {}
    virtual void parseTopicBookListFailed(XMLParseElement&, const StoreText& /*message*/) {}
    virtual void parseSrcLibListFailed(XMLParseElement&, const StoreText& /*message*/) {}
};
