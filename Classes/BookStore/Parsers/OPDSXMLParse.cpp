/*
 * Each parse call builds a reader on the stack whose constructor does the whole parse, so the
 * delegate must be set beforehand and hears everything before the call returns. The page and shop
 * readers report back through this object, which forwards what the delegate answers.
 */
#include "Classes/BookStore/Parsers/OPDSXMLParse.h"

#include "Classes/BookStore/Parsers/OPDSXMLParseElementBookList.h"
#include "Classes/BookStore/Parsers/OPDSXMLParseElementShopEntry.h"

void OPDSXMLParse::parseBookList(const XMLAnswer& answer) { parseBookList(answer, answer.url); }

void OPDSXMLParse::parseBookList(const XMLAnswer& answer, std::string_view root)
{
    // The reader dies with this call, so a delegate must not keep the reference it receives.
    const OPDSXMLParseElementBookList reader(answer, *this, root);
}

void OPDSXMLParse::parseShopEntry(const XMLAnswer& answer, const StoreText& url)
{
    const OPDSXMLParseElementShopEntry reader(answer, *this, url);
}

void OPDSXMLParse::parseLogin(const XMLAnswer& answer) { const OPDSXMLParseElementLogin reader(answer); }

void OPDSXMLParse::totalPages(XMLParseElement& reader, int64_t pages)
{
    if (answers(OPDSXMLParseDelegate::kTotalPages))
        m_delegate->totalPages(reader, pages);
}

void OPDSXMLParse::didParseShopEntry(XMLParseElement& reader, const std::shared_ptr<ShopInformation>& shop)
{
    if (answers(OPDSXMLParseDelegate::kDidParseShopEntry))
        m_delegate->didParseShopEntry(reader, shop);
}

void OPDSXMLParse::parseShopEntryFailed(XMLParseElement& reader, const StoreText& message)
{
    // Unlike a failed page, this has no alert to fall back on.
    if (answers(OPDSXMLParseDelegate::kParseShopEntryFailed))
        m_delegate->parseShopEntryFailed(reader, message);
}
