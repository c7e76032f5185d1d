#include "Platform/Net/XmlEventReader.h"

#include "Engine/Base/XmlEventReader.h"

#include <expat.h>

#include <algorithm>
#include <new>

namespace pf {

namespace {

// Expat joins URI and local name with this byte; it cannot occur in a name.
constexpr char kNamespaceSeparator = '\x01';
// What Expat is handed at a time.
constexpr size_t kFeedPiece = 64 * 1024;

struct SplitName {
    std::string uri;
    std::string local;
};

SplitName Split(const char* name)
{
    const std::string_view text(name);
    const size_t sep = text.find(kNamespaceSeparator);
    if (sep == std::string_view::npos)
        return {std::string(), std::string(text)};
    const std::string_view rest = text.substr(sep + 1);
    // With prefixes returned, the triplet is URI, local name, prefix.
    const size_t sep2 = rest.find(kNamespaceSeparator);
    return {std::string(text.substr(0, sep)), std::string(rest.substr(0, sep2))};
}

std::string Qualified(const char* name)
{
    const std::string_view text(name);
    const size_t sep = text.find(kNamespaceSeparator);
    if (sep == std::string_view::npos)
        return std::string(text);
    const std::string_view rest = text.substr(sep + 1);
    const size_t sep2 = rest.find(kNamespaceSeparator);
    if (sep2 == std::string_view::npos)
        return std::string(rest);
    return std::string(rest.substr(sep2 + 1)) + ":" + std::string(rest.substr(0, sep2));
}

} // namespace

// The engine's reader with the delegate's events: the text of a CDATA
// section is held back and handed over whole at its end.
class CXmlEventParser::CReader final : public CXmlEventReader {
public:
    explicit CReader(IXmlEventDelegate& delegate) : m_delegate(delegate) {}

    bool Begin()
    {
        m_inCData = false;
        m_cdata.clear();
        Settings settings;
        settings.namespaceSeparator = kNamespaceSeparator;
        settings.namespacePrefixes = true;
        settings.reportCDataSections = true;
        return CXmlEventReader::Begin(settings);
    }

protected:
    void OnStartElement(const char* name, const char** attributes) override
    {
        // Store answers run to hundreds of thousands of elements, most
        // without attributes: the names and the map are reused, not made anew.
        if (attributes && attributes[0]) {
            m_attributes.clear();
            for (const char** a = attributes; a[0] && a[1]; a += 2)
                m_attributes[Split(a[0]).local] = a[1];
        } else if (!m_attributes.empty()) {
            m_attributes.clear();
        }
        const bool spaced = SplitInto(name);
        m_delegate.DidStartElement(m_local, m_uri, spaced ? m_qualified : m_local, m_attributes);
    }

    void OnEndElement(const char* name) override
    {
        const bool spaced = SplitInto(name);
        m_delegate.DidEndElement(m_local, m_uri, spaced ? m_qualified : m_local);
    }

    void OnCharacters(const char* text, size_t length) override
    {
        if (m_inCData)
            m_cdata.append(text, length);
        else
            m_delegate.FoundCharacters(std::string_view(text, length));
    }

    void OnCDataSection(bool start) override
    {
        m_inCData = start;
        if (!start)
            m_delegate.FoundCDATA(m_cdata);
        m_cdata.clear();
    }

private:
    // The name's local part and namespace into the reused strings, and its
    // qualified form when it has a namespace (true); without one the local
    // name is the qualified one.
    bool SplitInto(const char* name)
    {
        const std::string_view text(name);
        const size_t sep = text.find(kNamespaceSeparator);
        if (sep == std::string_view::npos) {
            m_local.assign(text);
            m_uri.clear();
            return false;
        }
        SplitName split = Split(name);
        m_local = std::move(split.local);
        m_uri = std::move(split.uri);
        m_qualified = Qualified(name);
        return true;
    }

    IXmlEventDelegate& m_delegate;
    bool m_inCData = false;
    std::string m_cdata;
    std::string m_local;
    std::string m_uri;
    std::string m_qualified;
    XmlAttributes m_attributes;
};

CXmlEventParser::CXmlEventParser(IXmlEventDelegate& delegate) : m_delegate(delegate) {}

CXmlEventParser::~CXmlEventParser() = default;

void CXmlEventParser::Abort()
{
    if (m_aborted)
        return;
    m_aborted = true;
    if (m_reader)
        m_reader->Suspend();
}

bool CXmlEventParser::Parse(std::string_view bytes)
{
    m_aborted = false;
    m_errorCode = 0;
    m_errorLine = 0;
    if (!m_reader)
        m_reader.reset(new (std::nothrow) CReader(m_delegate));
    if (!m_reader || !m_reader->Begin()) {
        m_errorCode = XML_ERROR_NO_MEMORY;
        m_delegate.ParseErrorOccurred(m_errorCode, 0);
        return false;
    }
    // In pieces: Expat copies what it is given into a buffer of its own, and
    // a whole answer of many megabytes would go through fresh, cold memory
    // on every parse where one piece after another stays in the cache.
    XmlReadStatus status = XmlReadStatus::kOk;
    do {
        const size_t piece = std::min(bytes.size(), kFeedPiece);
        const bool last = piece == bytes.size();
        status = m_reader->Feed(bytes.data(), piece, last);
        bytes.remove_prefix(piece);
        if (last)
            break;
    } while (status == XmlReadStatus::kOk && !m_aborted);
    if (m_aborted) {
        m_errorCode = kAborted;
        m_errorLine = m_reader->CurrentLine();
        return false;
    }
    if (status != XmlReadStatus::kOk) {
        // A callback that failed stopped Expat, which then tells only that.
        m_errorCode = status == XmlReadStatus::kOutOfMemory ? XML_ERROR_NO_MEMORY : m_reader->ParserErrorCode();
        if (m_errorCode == 0)
            m_errorCode = XML_ERROR_ABORTED;
        m_errorLine = m_reader->CurrentLine();
        m_delegate.ParseErrorOccurred(m_errorCode, m_errorLine);
        return false;
    }
    m_delegate.DidEndDocument();
    return true;
}

} // namespace pf
