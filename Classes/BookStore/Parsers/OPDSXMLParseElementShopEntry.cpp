/*
 * Reads a catalogue's top-level feed into one shop record and hands it to the parser. The
 * constructor runs the whole parse: the start of the feed creates the record, the ends of its
 * elements fill it, and the first entry or the end of the document reports it. The m_extract flag
 * is what separates the feed's own fields from those of its entries, which use the same element
 * names. Failure and end of page are reported separately, the failure first.
 */
#include "Classes/BookStore/Parsers/OPDSXMLParseElementShopEntry.h"

#include "Classes/BookStore/Parsers/OPDSXMLParse.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Text.h"

OPDSXMLParseElementShopEntry::OPDSXMLParseElementShopEntry(const XMLAnswer& answer, OPDSXMLParse& delegate,
                                                           const StoreText& url)
    : m_delegate(delegate), m_url(url)
{
    // The events arrive during this call, so m_ended is already settled when it returns and the
    // end is reported from one place or the other, not both.
    initWithXMLData(answer);
    // The platform's parser ends a page that does not parse without its end.
    if (!m_ended)
        m_delegate.parseXmlEnd(*this, m_error);
}

void OPDSXMLParseElementShopEntry::didStartElement(const std::string& elementName, const std::string& /*namespaceURI*/,
                                                   const std::string& /*qualifiedName*/,
                                                   const pf::XmlAttributes& attributes)
{
    // The record is created together with m_extract, so wherever that flag is true m_shopinfo can
    // be used without a check.
    if (elementName == "feed") {
        m_shopinfo = std::make_shared<ShopInformation>();
        m_shopinfo->url = m_url;
        m_shopinfo->type = 2;
        m_extract = true;
    } else if (elementName == "entry") {
        // Closes the record before it is reported: the entry's own id, title and content would
        // otherwise overwrite the shop's. Feed fields that come after the first entry are ignored
        // for the same reason.
        m_extract = false;
        reportShop();
    } else if (m_extract && elementName == "link") {
        const auto rel = attributes.find("rel");
        const auto href = attributes.find("href");
        if (rel != attributes.end() && rel->second == "thumbnail" && href != attributes.end())
            m_shopinfo->image = pf::FromUTF8(href->second);
    }
}

void OPDSXMLParseElementShopEntry::didEndElement(const std::string& elementName, const std::string& /*namespaceURI*/,
                                                 const std::string& /*qualifiedName*/)
{
    if (!m_extract)
        return;
    if (elementName == "id")
        m_shopinfo->serverid = contentText();
    else if (elementName == "title")
        m_shopinfo->title = contentText();
    else if (elementName == "content")
        m_shopinfo->description = contentText();
}

void OPDSXMLParseElementShopEntry::reportShop()
{
    // Once: a catalogue of many entries is one shop.
    if (!m_shopinfo || m_reported)
        return;
    // Set before the callback, so the end of the document does not report the shop again.
    m_reported = true;
    m_delegate.didParseShopEntry(*this, m_shopinfo);
}

void OPDSXMLParseElementShopEntry::fail()
{
    // Set before the callback, so a delegate that asks the reader for error() already sees the
    // failure; parseXmlEnd passes on the same flag.
    m_error = true;
    m_delegate.parseShopEntryFailed(*this, pf::CBundle::Main().LocalizedString(u"STRING_BOOKSTORE_NOTOPDSSITE"));
}

// The failure can follow a shop already reported, when the XML breaks after the first entry.
void OPDSXMLParseElementShopEntry::parseErrorOccurred(int /*code*/) { fail(); }

void OPDSXMLParseElementShopEntry::parserDidEndDocument()
{
    m_ended = true;
    // A catalogue without entries still describes itself; an answer without
    // a feed is no catalogue.
    if (m_shopinfo)
        reportShop();
    else
        fail();
    m_delegate.parseXmlEnd(*this, m_error);
}
