// Recording delegates of the two feed parsers for their tests, fuzzer and
// benchmark: every event as a line of one log, in the order it came, and
// every entry record kept. A delegate answers every callback unless told
// which (answered), so that the relays' forwarding and alerts can be seen.
#pragma once

#include "Classes/BookStore/Parsers/OPDSXMLParseDelegate.h"
#include "Classes/BookStore/Parsers/ShucangXMLParseDelegate.h"
#include "Platform/Foundation/Text.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Turns delegate callbacks into plain text lines, so a test can compare a whole parse with a list
// of expected strings. The two recorder classes inherit the log and its formatters from here, and
// their overrides append a tag and the formatted arguments. Entries and shops are also kept as
// shared pointers, for checks on fields the text leaves out or blurs. The log only grows, so a
// recorder reused for a second parse holds the events of both.
struct FeedEvents {
    std::vector<std::string> log;
    std::vector<std::shared_ptr<CustomStoreItemInformation>> items;
    std::vector<std::shared_ptr<ShopInformation>> shops;
    int ends = 0;

    // A missing text becomes "nil" while an empty one stays empty, so the log keeps the two apart.
    static std::string Text(const StoreText& text) { return text ? pf::ToUTF8(*text) : std::string("nil"); }
    static std::string Number(const StoreNumber& number)
    {
        if (!number)
            return "nil";
        char text[48];
        // Seventeen significant digits carry a double without loss, and whole numbers stay short:
        // 12 prints as "12", 0.1 as "0.10000000000000001". The longest such output is about 24
        // characters, well inside the buffer.
        std::snprintf(text, sizeof text, "%.17g", *number);
        return text;
    }
    // An entry as one line: type, id, title, authors, link, image, cover,
    // and the further links.
    static std::string Entry(const CustomStoreItemInformation& item)
    {
        std::string line = std::to_string(item.itemtype) + " " + Text(item.strIdentifier) + " " + Text(item.strTitle) +
                           " [" + Text(item.strAuthor) + "] " + Text(item.strUrl);
        // Image and cover are left out when nil or empty alike, so expected lines stay short; a
        // test that must tell those two states apart has to look at the record in items.
        if (item.strImageUrl && !item.strImageUrl->empty())
            line += " image=" + Text(item.strImageUrl);
        if (item.strCoverUrl && !item.strCoverUrl->empty())
            line += " cover=" + Text(item.strCoverUrl);
        for (const auto& link : item.arrayLinks)
            line += " +" + Text(link->strTitle) + "=" + Text(link->strUrl);
        return line;
    }
    void Entry(const std::shared_ptr<CustomStoreItemInformation>& item)
    {
        // The pointer is shared, not the record copied: a later change to the record shows in
        // items, while the log line keeps the values of this moment. The item must not be null, as
        // it is dereferenced next.
        items.push_back(item);
        log.push_back("entry " + Entry(*item));
    }
    void End(bool error)
    {
        // Counted apart from the log so that a parse ending twice, or not at all, is easy to
        // assert.
        ++ends;
        log.push_back(std::string("end ") + (error ? "1" : "0"));
    }
    // The lines of one kind ("entry", "pages" ...), without the kind.
    std::vector<std::string> Of(const std::string& kind) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : log) {
            // The match is anchored at position 0 and includes the space, so "shop" does not pick
            // up "shopFailed ..." lines. "pages 3" asked for as "pages" yields "3"; a bare
            // "isBookList" yields an empty string, so the size of the result still counts the
            // events.
            if (line.rfind(kind + " ", 0) == 0)
                lines.push_back(line.substr(kind.size() + 1));
            else if (line == kind)
                lines.push_back(std::string());
        }
        return lines;
    }
};

class OPDSRecorder final : public OPDSXMLParseDelegate, public FeedEvents {
public:
    // All bits set claims every callback. Clearing a bit changes only what answeredCallbacks
    // reports; the overrides log regardless, so a call made despite a cleared bit still shows up.
    uint32_t answered = ~0u;
    uint32_t answeredCallbacks() const override { return answered; }
    void didParseShopEntry(XMLParseElement&, const std::shared_ptr<ShopInformation>& shop) override
    {
        shops.push_back(shop);
        // Fields are joined by single spaces without quoting, so a title with spaces blurs the
        // borders; use shops when exact fields matter.
        log.push_back("shop " + Text(shop->url) + " " + Number(shop->type) + " " + Text(shop->serverid) + " " +
                      Text(shop->title) + " " + Text(shop->description) + " " + Text(shop->image));
    }
    void parseShopEntryFailed(XMLParseElement&, const StoreText& message) override
    {
        log.push_back("shopFailed " + Text(message));
    }
    void didParseBookList(XMLParseElement&, const std::shared_ptr<CustomStoreItemInformation>& item) override
    {
        Entry(item);
    }
    void isBookList(XMLParseElement&) override { log.push_back("isBookList"); }
    void didParseSearchRequest(XMLParseElement&, const StoreText& url) override
    {
        log.push_back("search " + Text(url));
    }
    void didParsePreviousRequest(XMLParseElement&, const StoreText& url) override
    {
        log.push_back("previous " + Text(url));
    }
    void didParseNextRequest(XMLParseElement&, const StoreText& url) override { log.push_back("next " + Text(url)); }
    void totalPages(XMLParseElement&, int64_t pages) override { log.push_back("pages " + std::to_string(pages)); }
    void parseBookListFailed(XMLParseElement&, const StoreText& message) override
    {
        log.push_back("failed " + Text(message));
    }
    void parseXmlEnd(XMLParseElement&, bool error) override { End(error); }
};

class ShucangRecorder final : public ShucangXMLParseDelegate, public FeedEvents {
public:
    // A mask of its own, read by this parser's delegate interface; the bits of the other
    // recorder's interface need not mean the same here.
    uint32_t answered = ~0u;
    uint32_t answeredCallbacks() const override { return answered; }
    void didParseBookList(XMLParseElement&, const std::shared_ptr<CustomStoreItemInformation>& item) override
    {
        Entry(item);
    }
    void isBookList(XMLParseElement&) override { log.push_back("isBookList"); }
    void didParseSearchRequest(XMLParseElement&, const StoreText& url) override
    {
        log.push_back("search " + Text(url));
    }
    void didParsePreviousRequest(XMLParseElement&, const StoreText& url) override
    {
        log.push_back("previous " + Text(url));
    }
    void didParseNextRequest(XMLParseElement&, const StoreText& url) override { log.push_back("next " + Text(url)); }
    // The count arrives as an optional number, so a missing one is logged as "count nil", unlike
    // the plain integer behind the other recorder's "pages" lines.
    void totalCount(XMLParseElement&, const StoreNumber& count) override { log.push_back("count " + Number(count)); }
    void parseBookListFailed(XMLParseElement&, const StoreText& message) override
    {
        log.push_back("failed " + Text(message));
    }
    void parseXmlEnd(XMLParseElement&, bool error) override { End(error); }
};
