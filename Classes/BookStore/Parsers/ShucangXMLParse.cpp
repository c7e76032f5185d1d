/*
 * Makes a reader for each page and passes on the count it finds. The reader finishes its work in
 * its constructor, so the local one is spent once made.
 */
#include "Classes/BookStore/Parsers/ShucangXMLParse.h"

#include "Classes/BookStore/Parsers/ShucangXMLParseElementBookList.h"

void ShucangXMLParse::parseBookList(const XMLAnswer& answer) { parseBookList(answer, answer.url); }

void ShucangXMLParse::parseBookList(const XMLAnswer& answer, std::string_view root)
{
    const ShucangXMLParseElementBookList reader(answer, *this, root);
}

void ShucangXMLParse::totalCount(XMLParseElement& reader, const StoreNumber& count)
{
    if (answers(ShucangXMLParseDelegate::kTotalCount))
        m_delegate->totalCount(reader, count);
}
