// The reader of an OPDS catalogue's description (its top-level feed) for
// the store list: the feed's id, title, content and thumbnail link make the
// shop's record, reported once, at the first entry or at the end of a feed
// without entries. An answer with no feed element, or one that does not
// parse, is no OPDS catalogue.
#pragma once

#include "Classes/BookStore/Parsers/XMLParseElement.h"
#include "Classes/BookStore/Records/ShopInformation.h"

#include <memory>

class OPDSXMLParse;

class OPDSXMLParseElementShopEntry final : public XMLParseElement {
public:
    OPDSXMLParseElementShopEntry(const XMLAnswer& answer, OPDSXMLParse& delegate, const StoreText& url);

    bool error() const { return m_error; }

private:
    void didStartElement(const std::string& elementName, const std::string& namespaceURI,
                         const std::string& qualifiedName, const pf::XmlAttributes& attributes) override;
    void didEndElement(const std::string& elementName, const std::string& namespaceURI,
                       const std::string& qualifiedName) override;
    void parseErrorOccurred(int code) override;
    void parserDidEndDocument() override;
    void reportShop();
    void fail();

    OPDSXMLParse& m_delegate;
    StoreText m_url;
    std::shared_ptr<ShopInformation> m_shopinfo;
    bool m_extract = false;
    bool m_reported = false;
    bool m_ended = false;
    bool m_error = false;
};

// The reader of an OPDS login answer: nothing is reported; an answer that
// does not parse gets the framework's default alert.
class OPDSXMLParseElementLogin final : public XMLParseElement {
public:
    explicit OPDSXMLParseElementLogin(const XMLAnswer& answer) { initWithXMLData(answer); }
};
