// The parser of OPDS catalogues: a catalogue page (an Atom feed with
// OpenSearch counts) read into entry records with their chosen links, the
// page's search, previous and next links and its page count; the
// catalogue's description when a shop is added; a login answer.
#pragma once

#include "Classes/BookStore/Parsers/FeedXMLParseRelay.h"
#include "Classes/BookStore/Parsers/OPDSXMLParseDelegate.h"
#include "Classes/BookStore/Parsers/XMLParse.h"

class OPDSXMLParse final : public XMLParse, public FeedXMLParseRelay<OPDSXMLParseDelegate> {
public:
    // A catalogue page; the answer's address is the page's, against which
    // its relative links resolve.
    void parseBookList(const XMLAnswer& answer) override;
    void parseBookList(const XMLAnswer& answer, std::string_view root);
    // The catalogue's description, for the shop at url.
    void parseShopEntry(const XMLAnswer& answer, const StoreText& url);
    // Reports nothing; an answer that does not parse gets the default alert.
    void parseLogin(const XMLAnswer& answer) override;

    // The events of the OPDS readers beyond the feed's.
    void totalPages(XMLParseElement& reader, int64_t pages);
    void didParseShopEntry(XMLParseElement& reader, const std::shared_ptr<ShopInformation>& shop);
    void parseShopEntryFailed(XMLParseElement& reader, const StoreText& message);
};
