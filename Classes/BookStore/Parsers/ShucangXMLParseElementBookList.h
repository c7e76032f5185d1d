// The reader of one Shucang page, a variant of the OPDS catalogue reader.
// An entry's book links replace the current choice only when it ranks
// lower, so of two links of one rank the earlier stays; thumbnails and
// covers are the links of exactly the OPDS relations. Once a book link was
// seen on the page, a feed link of a later entry is one of that entry's
// further links (arrayLinks) instead of making it a navigation entry. The
// page's "totalResults" is reported as it reads.
#pragma once

#include "Classes/BookStore/Parsers/FeedXMLParseElement.h"

class ShucangXMLParse;

class ShucangXMLParseElementBookList final : public FeedXMLParseElement {
public:
    static constexpr std::string_view kRelThumbnail = "http://opds-spec.org/thumbnail";
    static constexpr std::string_view kRelCover = "http://opds-spec.org/cover";

    // Reads the whole page, reporting to the parser, before it returns.
    ShucangXMLParseElementBookList(const XMLAnswer& answer, ShucangXMLParse& delegate, std::string_view root);

private:
    void entryLink(const std::string& url, const pf::XmlAttributes& attributes) override;
    void feedElementEnded(const std::string& elementName) override;

    ShucangXMLParse& m_delegate;
};
