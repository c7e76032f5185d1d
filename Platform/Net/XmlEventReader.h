// The platform's event-driven XML parser for network answers, over the
// engine's XML event reader with namespace processing: elements reported by
// local name (with their namespace URI and qualified name beside them), text
// and CDATA sections on callbacks of their own, the parse error's code and
// line, no external entities, and a stop from any callback. An exception
// out of a callback ends the parse as an error instead of unwinding through
// the parser.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace pf {

using XmlAttributes = std::map<std::string, std::string>;

class IXmlEventDelegate {
public:
    virtual ~IXmlEventDelegate() = default;
    // Attributes by their local name (a prefixed one by local name too).
    virtual void DidStartElement(const std::string& /*localName*/, const std::string& /*namespaceUri*/,
                                 const std::string& /*qualifiedName*/, const XmlAttributes& /*attributes*/)
    {
    }
    virtual void DidEndElement(const std::string& /*localName*/, const std::string& /*namespaceUri*/,
                               const std::string& /*qualifiedName*/)
    {
    }
    // Text in pieces as the parser splits it; entity references resolved.
    virtual void FoundCharacters(std::string_view /*text*/) {}
    // A whole CDATA section; its text reaches only this callback.
    virtual void FoundCDATA(std::string_view /*text*/) {}
    virtual void ParseErrorOccurred(int /*code*/, int /*line*/) {}
    virtual void DidEndDocument() {}
};

class CXmlEventParser {
public:
    explicit CXmlEventParser(IXmlEventDelegate& delegate);
    ~CXmlEventParser();
    CXmlEventParser(const CXmlEventParser&) = delete;
    CXmlEventParser& operator=(const CXmlEventParser&) = delete;

    // Parses the whole document: true when it ended well. A failure calls
    // ParseErrorOccurred (not after Abort) and leaves ErrorCode and
    // ErrorLine set.
    bool Parse(std::string_view bytes);
    // From a callback: no further event arrives.
    void Abort();

    // Expat's error code (kAborted after Abort), 0 without error.
    int ErrorCode() const { return m_errorCode; }
    int ErrorLine() const { return m_errorLine; }
    static constexpr int kAborted = 512;

private:
    class CReader;
    IXmlEventDelegate& m_delegate;
    std::unique_ptr<CReader> m_reader;
    bool m_aborted = false;
    int m_errorCode = 0;
    int m_errorLine = 0;
};

} // namespace pf
