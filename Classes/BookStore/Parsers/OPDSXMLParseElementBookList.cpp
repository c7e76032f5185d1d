/*
 * Picks one target link for each catalogue entry and works out how many pages the results fill.
 * The base reader walks the XML and calls in here with an entry's link, which may replace the
 * target chosen so far, and with the end of feed elements, two of which supply the counts. Both
 * paths work on state held by the reader: the current entry's record and the two counts. The whole
 * run takes place inside the constructor.
 */
#include "Classes/BookStore/Parsers/OPDSXMLParseElementBookList.h"

#include "Classes/BookStore/Parsers/OPDSXMLParse.h"
#include "Platform/Foundation/Text.h"

#include <cmath>
#include <cstdint>
#include <limits>

OPDSXMLParseElementBookList::OPDSXMLParseElementBookList(const XMLAnswer& answer, OPDSXMLParse& delegate,
                                                         std::string_view root)
    : FeedXMLParseElement(delegate, root), m_delegate(delegate)
{
    // Reading starts in this body because virtual calls made while the base is still under
    // construction would not reach the overrides of this class.
    run(answer);
}

// Call only while m_itemInfo holds an entry's record, since both the rank check and the image
// addresses use it.
void OPDSXMLParseElementBookList::entryLink(const std::string& url, const pf::XmlAttributes& attributes)
{
    static const std::string kNone;
    const std::string* relValue = attribute(attributes, "rel");
    const std::string* typeValue = attribute(attributes, "type");
    const std::string& rel = relValue ? *relValue : kNone;
    const std::string& type = typeValue ? *typeValue : kNone;
    const int current = m_itemInfo->itemtype;
    // Image links are sorted out before the types are looked at, so they never compete for the
    // target. A rel with both words counts as a thumbnail.
    if (rel.find("thumbnail") != std::string::npos) {
        m_itemInfo->strImageUrl = pf::FromUTF8(url);
    } else if (rel.find("cover") != std::string::npos) {
        m_itemInfo->strCoverUrl = pf::FromUTF8(url);
    } else if (type.find(kTypeAtom) != std::string::npos && rel != "related" && rel != "contents" &&
               current <= kItemFeed) {
        // The feed type is searched for, not compared, so a type with parameters after it still
        // matches; the other types must match exactly.
        takeLink(kItemFeed, url, false);
    } else if (type == kTypeEpub && current <= kItemEpub) {
        takeLink(kItemEpub, url, true);
    } else if (type == kTypeHtml && rel != "alternate" && rel != "related" && current <= kItemWebPage) {
        // A web page gives way to a feed link only on a page without books.
        if (m_bIsBookList ? current <= kItemFeed : current != kItemFeed)
            takeLink(kItemWebPage, url, false);
    } else if (type == kTypePdf && current <= kItemPdf) {
        takeLink(kItemPdf, url, true);
    } else if (type == kTypeVelm && current <= kItemVelm) {
        takeLink(kItemVelm, url, true);
    } else if (type == kTypeMobipocket && current <= kItemMobipocket) {
        takeLink(kItemMobipocket, url, true);
    }
}

int64_t OPDSXMLParseElementBookList::pageCount(double total, double perPage)
{
    // 45 results at 20 per page give 2.25, so 3 pages. The negated test below also sends a NaN to
    // the maximum, as casting it would be undefined.
    const double pages = std::ceil(total / perPage);
    // 2^63 itself is beyond the count's range.
    if (!(pages < 9223372036854775808.0))
        return std::numeric_limits<int64_t>::max();
    return pages > 0 ? static_cast<int64_t>(pages) : 0;
}

void OPDSXMLParseElementBookList::reportPages()
{
    if (!m_totalResults || !m_itemsPerPage)
        return;
    // Truncation makes a total of 0.5 report 0 pages, where rounding up would give 1. A per-page
    // count below 1 reports nothing, which also keeps zero out of the division.
    if (std::trunc(*m_totalResults) == 0)
        m_delegate.totalPages(*this, 0);
    else if (*m_itemsPerPage >= 1)
        m_delegate.totalPages(*this, pageCount(*m_totalResults, *m_itemsPerPage));
}

void OPDSXMLParseElementBookList::feedElementEnded(const std::string& elementName)
{
    if (elementName == "totalResults") {
        m_totalResults = countFromText(strContent());
        // Stays false for a total that is no count, so a page without entries still reports 0
        // pages when its feed ends.
        m_totalRead = m_totalResults.has_value();
        reportPages();
    } else if (elementName == "itemsPerPage") {
        m_itemsPerPage = countFromText(strContent());
        reportPages();
    } else if (elementName == "feed" && m_entries == 0 && !m_totalRead) {
        // A page with nothing on it and no count: no pages.
        m_delegate.totalPages(*this, 0);
    }
}
