// The base of every reader of a store answer: one reader per answer, made
// by a parse operation, which runs the platform's event-driven XML parser
// over the answer's bytes in its construction and is gone when the
// operation returns.
//
// Text is gathered the one way all readers rely on: every element start
// empties strContent, character data and CDATA sections are appended as
// they come, and a reader takes strContent at an element's end (so only a
// leaf element's text is whole). Elements are named by local name, with
// case; the namespace and the prefix are beside it.
#pragma once

#include "Classes/BookStore/Records/StoreText.h"
#include "Platform/Net/XmlEventReader.h"

#include <string>
#include <string_view>

namespace pf {
class CHttpRequest;
}

// One answer as the parse operations take it: the bytes, and the address
// they came from when the caller has it (for the log).
struct XMLAnswer {
    std::string_view data;
    std::string_view url;

    XMLAnswer(std::string_view bytes, std::string_view from = {}) : data(bytes), url(from) {}
    XMLAnswer(const std::string& bytes) : data(bytes) {}
    XMLAnswer(const char* bytes) : data(bytes) {}
    // The finished request's body and its address as first asked.
    XMLAnswer(const pf::CHttpRequest& request);
};

class XMLParseElement : protected pf::IXmlEventDelegate {
public:
    ~XMLParseElement() override;
    XMLParseElement(const XMLParseElement&) = delete;
    XMLParseElement& operator=(const XMLParseElement&) = delete;

    // The character data since the latest element start, as UTF-8 bytes.
    const std::string& strContent() const { return m_strContent; }
    // The same as a text of its own.
    StoreText contentText() const;

    bool success() const { return m_success; }
    void setSuccess(bool success) { m_success = success; }

    // Texts of the default parse-error handling.
    static constexpr const char* kErrorCodeFormat = "Unable to download data from web site(Error code %i)";
    static constexpr const char16_t* kErrorAlertTitle = u"Error loading content";

protected:
    XMLParseElement();

    // The parse run: logs the answer's address and size, then reads it to
    // its end on the calling thread, with namespaces on and no external
    // entities. Every handler below runs before it returns.
    void initWithXMLData(const XMLAnswer& answer);

    // The reader's handlers. strContent is already empty when
    // didStartElement runs.
    virtual void didStartElement(const std::string& /*elementName*/, const std::string& /*namespaceURI*/,
                                 const std::string& /*qualifiedName*/, const pf::XmlAttributes& /*attributes*/)
    {
    }
    virtual void didEndElement(const std::string& /*elementName*/, const std::string& /*namespaceURI*/,
                               const std::string& /*qualifiedName*/)
    {
    }
    // The default: the message of the parser's code logged and shown in an
    // alert; nothing reaches a delegate.
    virtual void parseErrorOccurred(int code);
    virtual void parserDidEndDocument() {}

    // The parser's error code, during the run (Expat's numbers).
    int parserErrorCode() const { return m_errorCode; }
    // The message of the default handling for a parser error code.
    static std::u16string errorMessage(int code);
    // A total or a price from gathered text: a decimal number, the whole
    // text; none for anything else.
    static StoreNumber numberFromText(std::string_view text);

private:
    void DidStartElement(const std::string& localName, const std::string& namespaceUri,
                         const std::string& qualifiedName, const pf::XmlAttributes& attributes) final;
    void DidEndElement(const std::string& localName, const std::string& namespaceUri,
                       const std::string& qualifiedName) final;
    void FoundCharacters(std::string_view text) final;
    void FoundCDATA(std::string_view text) final;
    void ParseErrorOccurred(int code, int line) final;
    void DidEndDocument() final;

    std::string m_strContent;
    bool m_success = false;
    int m_errorCode = 0;
};
