// The parser of the Shucang site's pages (its public and private book
// lists and search results, Atom feeds in the OPDS manner).
#pragma once

#include "Classes/BookStore/Parsers/FeedXMLParseRelay.h"
#include "Classes/BookStore/Parsers/ShucangXMLParseDelegate.h"
#include "Classes/BookStore/Parsers/XMLParse.h"

class ShucangXMLParse final : public XMLParse, public FeedXMLParseRelay<ShucangXMLParseDelegate> {
public:
    // A page; the answer's address is the page's, against which its
    // relative links resolve.
    void parseBookList(const XMLAnswer& answer) override;
    void parseBookList(const XMLAnswer& answer, std::string_view root);

    // The page's result count.
    void totalCount(XMLParseElement& reader, const StoreNumber& count);
};
