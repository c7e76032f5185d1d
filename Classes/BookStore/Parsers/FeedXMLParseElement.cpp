/*
 * Turns one Atom page into events for m_events while the platform's parser walks it. The
 * constructor takes the origin and the folder from the page's address, and run() then drives the
 * parse and sees that the page ends. m_bEntryStart splits the work: inside an entry, text fills
 * m_itemInfo and resolved links go to the derived reader's entryLink, while outside one, links
 * become search and paging events or move the base. Links resolve against the base of the moment,
 * so a self link affects only those that come after it.
 */
#include "Classes/BookStore/Parsers/FeedXMLParseElement.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/HttpHeaders.h"
#include "Platform/Views/Alert.h"

namespace {

constexpr std::string_view kSchemeEnd = "://";
constexpr std::string_view kParentStep = "../";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

} // namespace

FeedXMLParseElement::FeedXMLParseElement(FeedXMLParseEvents& events, std::string_view root) : m_events(events)
{
    // An address without "://" leaves both roots unset, and then only references that carry their
    // own scheme resolve.
    if (root.find(kSchemeEnd) != std::string_view::npos) {
        m_strSelfRoot = originOf(root);
        m_strCurrentRoot = folderOf(root);
    }
}

// The callbacks reach the pure virtual entryLink, so this class's constructor cannot call this; it
// has to wait until the derived reader is being constructed.
void FeedXMLParseElement::run(const XMLAnswer& answer)
{
    initWithXMLData(answer);
    // The platform's parser ends a page that does not parse without its
    // end: the page ends here then, so that whoever waits for it stops.
    if (!m_ended)
        m_events.parseXmlEnd(*this, m_error);
}

std::string FeedXMLParseElement::originOf(std::string_view url)
{
    const size_t scheme = url.find(kSchemeEnd);
    if (scheme == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, url.find_first_of("/?#", scheme + kSchemeEnd.size())));
}

std::string FeedXMLParseElement::folderOf(std::string_view url)
{
    const size_t scheme = url.find(kSchemeEnd);
    if (scheme == std::string_view::npos)
        return std::string(url);
    const size_t pathStart = url.find_first_of("/?#", scheme + kSchemeEnd.size());
    if (pathStart == std::string_view::npos || url[pathStart] != '/')
        return std::string(url.substr(0, pathStart));
    // A "/" in the query or the fragment is no folder.
    const std::string_view path = url.substr(0, url.find_first_of("?#", pathStart));
    return std::string(path.substr(0, path.rfind('/')));
}

bool FeedXMLParseElement::isWebAddress(std::string_view url)
{
    const size_t scheme = url.find(kSchemeEnd);
    if (scheme == std::string_view::npos)
        return false;
    const std::string_view name = url.substr(0, scheme);
    return pf::EqualsIgnoringAsciiCase(name, "http") || pf::EqualsIgnoringAsciiCase(name, "https");
}

std::optional<std::string> FeedXMLParseElement::normalizeUrl(std::string_view reference) const
{
    std::string url;
    if (reference.find(kSchemeEnd) != std::string_view::npos) {
        url = reference;
    } else if (StartsWith(reference, "/")) {
        if (!m_strSelfRoot)
            return std::nullopt;
        url = *m_strSelfRoot;
        url += reference;
    } else if (!m_strCurrentRoot) {
        return std::nullopt;
    } else if (StartsWith(reference, kParentStep)) {
        // Each step cuts the last folder off a copy of the base; the origin
        // is as far up as a page's links can reach.
        std::string_view base = *m_strCurrentRoot;
        const size_t origin = originOf(base).size();
        while (StartsWith(reference, kParentStep)) {
            reference.remove_prefix(kParentStep.size());
            const size_t cut = base.rfind('/');
            if (cut != std::string_view::npos && cut >= origin)
                base = base.substr(0, cut);
        }
        url.reserve(base.size() + 1 + reference.size());
        url += base;
        url += '/';
        url += reference;
    } else if (StartsWith(reference, "./")) {
        url = *m_strCurrentRoot;
        // Dropping only the dot keeps the "/" that joins the reference to the base.
        url += reference.substr(1);
    } else {
        url.reserve(m_strCurrentRoot->size() + 1 + reference.size());
        url += *m_strCurrentRoot;
        url += '/';
        url += reference;
    }
    // Tested on the result, not the reference, so a page whose own address has another scheme
    // yields no relative links either.
    if (!isWebAddress(url))
        return std::nullopt;
    return url;
}

StoreNumber FeedXMLParseElement::countFromText(std::string_view text)
{
    const StoreNumber count = numberFromText(text);
    if (count && *count < 0)
        return std::nullopt;
    return count;
}

const std::string* FeedXMLParseElement::attribute(const pf::XmlAttributes& attributes, const char* name)
{
    // The pointer refers into the caller's map and is valid only as long as that is. Null means a
    // missing attribute, as distinct from an empty one.
    const auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : &found->second;
}

void FeedXMLParseElement::takeLink(int itemtype, const std::string& url, bool bookLink)
{
    m_itemInfo->itemtype = itemtype;
    // A Mobipocket link records the type but leaves the address as it was.
    if (itemtype != kItemMobipocket)
        m_itemInfo->strUrl = pf::FromUTF8(url);
    if (bookLink)
        m_bIsBookList = true;
}

void FeedXMLParseElement::didStartElement(const std::string& elementName, const std::string& /*namespaceURI*/,
                                          const std::string& /*qualifiedName*/, const pf::XmlAttributes& attributes)
{
    if (!m_bEntryStart) {
        if (elementName == "entry") {
            // A fresh record for each entry keeps those already handed to the delegate from being
            // overwritten.
            m_itemInfo = std::make_shared<CustomStoreItemInformation>();
            m_itemInfo->strUrl = std::u16string();
            m_bEntryStart = true;
            ++m_entries;
        } else if (elementName == "link") {
            feedLinkStarted(attributes);
        }
        return;
    }
    if (elementName == "author") {
        m_bIsAuthor = true;
    } else if (elementName == "link") {
        const std::string* href = attribute(attributes, "href");
        if (const std::optional<std::string> url = normalizeUrl(href ? std::string_view(*href) : std::string_view()))
            entryLink(*url, attributes);
    }
}

void FeedXMLParseElement::feedLinkStarted(const pf::XmlAttributes& attributes)
{
    const std::string* rel = attribute(attributes, "rel");
    if (!rel)
        return;
    const std::string* href = attribute(attributes, "href");
    if (*rel == "self") {
        if (!href)
            return;
        // A relative self link is joined to the origin, not to the current folder. Without an
        // origin the text stays empty, fails the web test and leaves the base alone.
        std::string self;
        if (href->find(kSchemeEnd) != std::string::npos) {
            self = *href;
        } else if (m_strSelfRoot) {
            self = *m_strSelfRoot;
            if (!StartsWith(*href, "/"))
                self += '/';
            self += *href;
        }
        // A self link elsewhere than the web leaves the page's own folder.
        if (isWebAddress(self))
            m_strCurrentRoot = folderOf(self);
        return;
    }
    // Stays null for relations that are not reported, including a search link of any type but
    // Atom.
    void (FeedXMLParseEvents::*report)(XMLParseElement&, const StoreText&) = nullptr;
    const std::string* type = attribute(attributes, "type");
    if (*rel == "search") {
        if (type && *type == kTypeAtom)
            report = &FeedXMLParseEvents::didParseSearchRequest;
    } else if (*rel == "previous") {
        report = &FeedXMLParseEvents::didParsePreviousRequest;
    } else if (*rel == "next") {
        report = &FeedXMLParseEvents::didParseNextRequest;
    }
    if (!report)
        return;
    // A link without an href is reported with no address, but one whose href does not resolve is
    // not reported at all.
    if (!href) {
        (m_events.*report)(*this, std::nullopt);
    } else if (const std::optional<std::string> url = normalizeUrl(*href)) {
        (m_events.*report)(*this, pf::FromUTF8(*url));
    }
}

void FeedXMLParseElement::didEndElement(const std::string& elementName, const std::string& /*namespaceURI*/,
                                        const std::string& /*qualifiedName*/)
{
    if (m_bEntryStart)
        entryElementEnded(elementName);
    else
        feedElementEnded(elementName);
}

void FeedXMLParseElement::entryElementEnded(const std::string& elementName)
{
    // Never null here, since the record is made before m_bEntryStart is raised.
    CustomStoreItemInformation& item = *m_itemInfo;
    if (elementName == "title") {
        item.strTitle = contentText();
    } else if (elementName == "content") {
        item.strContent = contentText();
    } else if (elementName == "author") {
        m_bIsAuthor = false;
    } else if (elementName == "name") {
        // A name outside an author element, such as a contributor's, is not taken.
        if (!m_bIsAuthor)
            return;
        // Two authors "A" and "B" become "A; B"; an empty first name is replaced, so no separator
        // leads the text.
        if (!item.strAuthor || item.strAuthor->empty()) {
            item.strAuthor = contentText();
        } else {
            *item.strAuthor += u"; ";
            *item.strAuthor += pf::FromUTF8(strContent());
        }
    } else if (elementName == "id") {
        const std::string& id = strContent();
        const size_t slash = id.rfind('/');
        std::string identifier = slash == std::string::npos ? id : id.substr(slash + 1);
        for (char& c : identifier) {
            if (c == ':')
                c = '.';
        }
        item.strIdentifier = pf::FromUTF8(identifier);
    } else if (elementName == "entry") {
        // Sent at most once per page, and ahead of the entry that triggers it. The flag is raised
        // only when the delegate answers the event.
        if (m_bIsBookList && !m_bSendBookListMessage && m_events.answersIsBookList()) {
            m_bSendBookListMessage = true;
            m_events.isBookList(*this);
        }
        m_events.didParseBookList(*this, m_itemInfo);
        m_bEntryStart = false;
        m_bIsAuthor = false;
    }
}

void FeedXMLParseElement::parseErrorOccurred(int /*code*/)
{
    // Set before reporting, so that the end event, from the parser or from run(), carries the
    // error.
    m_error = true;
    m_events.parseBookListFailed(*this, pf::CBundle::Main().LocalizedString(u"STRING_BOOKSTORE_XMLERROR"));
}

void FeedXMLParseElement::parserDidEndDocument()
{
    // Tells run() not to report a second end.
    m_ended = true;
    m_events.parseXmlEnd(*this, m_error);
}

void FeedXMLParseElement::alertBookListFailed(const StoreText& message)
{
    const pf::CBundle& bundle = pf::CBundle::Main();
    pf::CAlertView::Create(bundle.LocalizedString(u"STRING_BOOKSTORE_BOOKLISTERROR"),
                           message.value_or(std::u16string()), {}, bundle.LocalizedString(u"BUTTON_OK"), {})
        ->Show();
}
