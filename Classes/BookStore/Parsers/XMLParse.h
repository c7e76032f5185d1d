// The base of the store parsers: one per store kind, kept by its client and
// reused for every answer. A parse operation makes the reader of its answer,
// which reads the bytes and reports every record, total, failure and the
// document's end through the parser to its delegate before the operation
// returns. The base's operations do nothing: a store's parser overrides
// those its store answers.
#pragma once

#include "Classes/BookStore/Parsers/XMLParseElement.h"

class XMLParse {
public:
    virtual ~XMLParse() = default;

    virtual void parseBookList(const XMLAnswer& /*answer*/) {}
    virtual void parseBookClasses(const XMLAnswer& /*answer*/) {}
    virtual void parseLogin(const XMLAnswer& /*answer*/) {}
    virtual void parseBookInformation(const XMLAnswer& /*answer*/) {}
    virtual void parseSearchBook(const XMLAnswer& /*answer*/) {}
    virtual void parseTopicList(const XMLAnswer& /*answer*/) {}
    virtual void parseTopicBookList(const XMLAnswer& /*answer*/) {}
    virtual void parseSrcLibList(const XMLAnswer& /*answer*/) {}
};
