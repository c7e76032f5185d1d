/*
 * Sorts the links of a page's entries into images, further feeds and book files, and hands the
 * page's result count to the parser. The constructor runs the whole parse; a link's relation and
 * type, weighed against the entry's present itemtype, decide whether it changes the entry or is
 * dropped.
 */
#include "Classes/BookStore/Parsers/ShucangXMLParseElementBookList.h"

#include "Classes/BookStore/Parsers/ShucangXMLParse.h"
#include "Platform/Foundation/Text.h"

ShucangXMLParseElementBookList::ShucangXMLParseElementBookList(const XMLAnswer& answer, ShucangXMLParse& delegate,
                                                               std::string_view root)
    : FeedXMLParseElement(delegate, root), m_delegate(delegate)
{
    // The run calls back into feedElementEnded, which uses m_delegate, so that member must be set
    // before this point.
    run(answer);
}

void ShucangXMLParseElementBookList::entryLink(const std::string& url, const pf::XmlAttributes& attributes)
{
    static const std::string kNone;
    const std::string* relValue = attribute(attributes, "rel");
    const std::string* typeValue = attribute(attributes, "type");
    const std::string& rel = relValue ? *relValue : kNone;
    const std::string& type = typeValue ? *typeValue : kNone;
    const int current = m_itemInfo->itemtype;
    // The relation is tested before the type, so a thumbnail or cover is not taken for a book
    // link, whatever type it carries.
    if (rel == kRelThumbnail) {
        m_itemInfo->strImageUrl = pf::FromUTF8(url);
    } else if (rel == kRelCover) {
        m_itemInfo->strCoverUrl = pf::FromUTF8(url);
    } else if (type == kTypeAtom) {
        if (m_bIsBookList) {
            auto link = std::make_shared<CustomStoreLinkInformation>();
            const std::string* title = attribute(attributes, "title");
            link->strTitle = title ? pf::FromUTF8(*title) : std::u16string();
            link->strUrl = pf::FromUTF8(url);
            m_itemInfo->arrayLinks.push_back(std::move(link));
        } else {
            takeLink(kItemFeed, url, false);
        }
    } else if (type == kTypeEpub) {
        if (current < kItemEpub)
            takeLink(kItemEpub, url, true);
    } else if (type == kTypeHtml) {
        // Before a book link is seen, a web page replaces any choice but a feed; afterwards it
        // replaces only types up to and including kItemFeed, so it cannot displace a higher-ranked
        // book file.
        if (m_bIsBookList ? current <= kItemFeed : current != kItemFeed)
            takeLink(kItemWebPage, url, false);
    } else if (type == kTypePdf) {
        if (current < kItemPdf)
            takeLink(kItemPdf, url, true);
    } else if (type == kTypeVelm) {
        if (current < kItemVelm)
            takeLink(kItemVelm, url, true);
    } else if (type == kTypeMobipocket) {
        if (current < kItemMobipocket)
            takeLink(kItemMobipocket, url, true);
    }
}

void ShucangXMLParseElementBookList::feedElementEnded(const std::string& elementName)
{
    if (elementName == "totalResults")
        m_delegate.totalCount(*this, countFromText(strContent()));
}
