// The base of the two Atom feed readers (OPDS catalogues and the Shucang
// site): one reader per page, which turns every entry into a
// CustomStoreItemInformation, reports the feed's search, previous and next
// links, and resolves relative links against the page it was fetched from.
// What differs between the stores (which of an entry's links decides the
// entry, what the page's counts report) is left to the two readers.
//
// Link resolution: the base is the page's folder (its URL up to the last
// "/" of its path; a self link with an http or https address moves it); a
// reference with "://" is taken as it is, one starting with "/" goes after
// the page's origin, "../" steps up from the base (never above the origin)
// without moving the base for later links, "./" and any other reference go
// after the base and a "/". Only http and https results are kept: a link
// that resolves to another scheme (file:, javascript:) is dropped, so no feed
// can point a download or a web page at the device's files.
#pragma once

#include "Classes/BookStore/Parsers/XMLParseElement.h"
#include "Classes/BookStore/Records/CustomStoreItemInformation.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What a feed reader reports to the parser that made it; the parser passes
// each event on to its delegate when the delegate answers it.
class FeedXMLParseEvents {
public:
    virtual ~FeedXMLParseEvents() = default;
    virtual bool answersIsBookList() const = 0;
    virtual void didParseBookList(XMLParseElement& reader, const std::shared_ptr<CustomStoreItemInformation>& item) = 0;
    virtual void isBookList(XMLParseElement& reader) = 0;
    virtual void didParseSearchRequest(XMLParseElement& reader, const StoreText& url) = 0;
    virtual void didParsePreviousRequest(XMLParseElement& reader, const StoreText& url) = 0;
    virtual void didParseNextRequest(XMLParseElement& reader, const StoreText& url) = 0;
    virtual void parseBookListFailed(XMLParseElement& reader, const StoreText& message) = 0;
    virtual void parseXmlEnd(XMLParseElement& reader, bool error) = 0;
};

class FeedXMLParseElement : public XMLParseElement {
public:
    // The media types of the links that decide an entry.
    static constexpr std::string_view kTypeVelm = "application/x-velm";
    static constexpr std::string_view kTypeEpub = "application/epub+zip";
    static constexpr std::string_view kTypePdf = "application/pdf";
    static constexpr std::string_view kTypeHtml = "text/html";
    static constexpr std::string_view kTypeAtom = "application/atom+xml";
    static constexpr std::string_view kTypeMobipocket = "application/x-mobipocket-ebook";
    // What an entry leads to (itemtype), lowest rank first.
    enum ItemType : int {
        kItemNone = 0,
        kItemMobipocket = 1,
        kItemFeed = 2,
        kItemWebPage = 3,
        kItemPdf = 4,
        kItemEpub = 5,
        kItemVelm = 6,
    };

    const std::shared_ptr<CustomStoreItemInformation>& itemInfo() const { return m_itemInfo; }
    bool bEntryStart() const { return m_bEntryStart; }
    bool bIsBookList() const { return m_bIsBookList; }
    bool error() const { return m_error; }
    const std::optional<std::string>& strSelfRoot() const { return m_strSelfRoot; }
    const std::optional<std::string>& strCurrentRoot() const { return m_strCurrentRoot; }

    // The absolute http or https address of a reference on this page; none
    // when it resolves to another scheme or there is nothing to resolve it
    // against (a page address without "://").
    std::optional<std::string> normalizeUrl(std::string_view reference) const;
    // The folder of an address: up to the last "/" of its path (query and
    // fragment left out), the origin when the path has none.
    static std::string folderOf(std::string_view url);
    // The scheme, "://", host and port of an address with "://".
    static std::string originOf(std::string_view url);
    static bool isWebAddress(std::string_view url);
    // The alert of a page that does not parse, for a delegate that does not
    // take the failure.
    static void alertBookListFailed(const StoreText& message);

protected:
    // root: the page's absolute address, which gives the origin and the base.
    FeedXMLParseElement(FeedXMLParseEvents& events, std::string_view root);

    // The parse run, then the end of the page reported (also after a parse
    // error, so that every page ends).
    void run(const XMLAnswer& answer);

    // A link of the entry being read, its href resolved (the base and "/"
    // for a link without one): the reader decides what it sets.
    virtual void entryLink(const std::string& url, const pf::XmlAttributes& attributes) = 0;
    // The end of an element outside an entry (the page's counts).
    virtual void feedElementEnded(const std::string& /*elementName*/) {}

    // Takes the link as the entry's choice.
    void takeLink(int itemtype, const std::string& url, bool bookLink);
    // A count read from an element's text: none for what is no number or
    // is negative.
    static StoreNumber countFromText(std::string_view text);
    static const std::string* attribute(const pf::XmlAttributes& attributes, const char* name);

    FeedXMLParseEvents& m_events;
    std::shared_ptr<CustomStoreItemInformation> m_itemInfo;
    bool m_bEntryStart = false;
    bool m_bIsBookList = false;
    bool m_bIsAuthor = false;
    bool m_bSendBookListMessage = false;
    bool m_error = false;
    // Entries seen on the page.
    size_t m_entries = 0;
    std::optional<std::string> m_strSelfRoot;
    std::optional<std::string> m_strCurrentRoot;

private:
    void didStartElement(const std::string& elementName, const std::string& namespaceURI,
                         const std::string& qualifiedName, const pf::XmlAttributes& attributes) final;
    void didEndElement(const std::string& elementName, const std::string& namespaceURI,
                       const std::string& qualifiedName) final;
    void parseErrorOccurred(int code) final;
    void parserDidEndDocument() final;

    void feedLinkStarted(const pf::XmlAttributes& attributes);
    void entryElementEnded(const std::string& elementName);

    bool m_ended = false;
};
