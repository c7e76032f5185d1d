// The reader of one OPDS catalogue page. An entry's links decide what it
// leads to by the rank of their media types (a VELM book, EPUB, PDF, a web
// page, another feed, a Mobipocket book, highest first); a later link
// replaces the choice unless the current one ranks higher, so of two links
// of one rank the later wins. Thumbnails and covers are the links whose
// "rel" contains those words.
//
// The page count comes from the OpenSearch "totalResults" and
// "itemsPerPage": once both are known it is the total divided by the items
// per page, rounded up (0 for a total of 0); a count that is no number, or
// is negative, is unknown. A page with no entry and no total reports 0
// pages at its end.
#pragma once

#include "Classes/BookStore/Parsers/FeedXMLParseElement.h"

class OPDSXMLParse;

class OPDSXMLParseElementBookList final : public FeedXMLParseElement {
public:
    // Reads the whole page, reporting to the parser, before it returns.
    OPDSXMLParseElementBookList(const XMLAnswer& answer, OPDSXMLParse& delegate, std::string_view root);

    const StoreNumber& totalResults() const { return m_totalResults; }
    const StoreNumber& itemsPerPage() const { return m_itemsPerPage; }

    // The pages of a total at so many per page, rounded up, within the
    // range of the count.
    static int64_t pageCount(double total, double perPage);

private:
    void entryLink(const std::string& url, const pf::XmlAttributes& attributes) override;
    void feedElementEnded(const std::string& elementName) override;
    void reportPages();

    OPDSXMLParse& m_delegate;
    StoreNumber m_totalResults = 0.0;
    StoreNumber m_itemsPerPage = 0.0;
    // A "totalResults" that read as a count.
    bool m_totalRead = false;
};
