#include "Platform/Net/XmlEventReader.h"

#include <expat.h>

#include <algorithm>
#include <limits>

namespace pf {

namespace {

// Expat joins URI and local name with this byte; it cannot occur in a name.
constexpr char kNamespaceSeparator = '\x01';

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

struct CXmlEventParser::Callbacks {
    static CXmlEventParser& Self(void* user) { return *static_cast<CXmlEventParser*>(user); }

    static void Start(void* user, const XML_Char* name, const XML_Char** attributes)
    {
        CXmlEventParser& self = Self(user);
        if (self.m_aborted)
            return;
        XmlAttributes map;
        for (const XML_Char** a = attributes; a && a[0] && a[1]; a += 2)
            map[Split(a[0]).local] = a[1];
        const SplitName split = Split(name);
        self.m_delegate.DidStartElement(split.local, split.uri, Qualified(name), map);
    }

    static void End(void* user, const XML_Char* name)
    {
        CXmlEventParser& self = Self(user);
        if (self.m_aborted)
            return;
        const SplitName split = Split(name);
        self.m_delegate.DidEndElement(split.local, split.uri, Qualified(name));
    }

    static void Characters(void* user, const XML_Char* text, int length)
    {
        CXmlEventParser& self = Self(user);
        if (self.m_aborted || length <= 0)
            return;
        if (self.m_inCData) {
            self.m_cdata.append(text, static_cast<size_t>(length));
            return;
        }
        self.m_delegate.FoundCharacters(std::string_view(text, static_cast<size_t>(length)));
    }

    static void StartCData(void* user)
    {
        CXmlEventParser& self = Self(user);
        self.m_inCData = true;
        self.m_cdata.clear();
    }

    static void EndCData(void* user)
    {
        CXmlEventParser& self = Self(user);
        self.m_inCData = false;
        if (!self.m_aborted)
            self.m_delegate.FoundCDATA(self.m_cdata);
        self.m_cdata.clear();
    }

    // An external entity is never fetched: its reference stays empty.
    static int External(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        return XML_STATUS_OK;
    }
};

CXmlEventParser::CXmlEventParser(IXmlEventDelegate& delegate) : m_delegate(delegate) {}

CXmlEventParser::~CXmlEventParser()
{
    if (m_parser)
        XML_ParserFree(m_parser);
}

void CXmlEventParser::Abort()
{
    if (m_aborted)
        return;
    m_aborted = true;
    if (m_parser)
        XML_StopParser(m_parser, XML_FALSE);
}

bool CXmlEventParser::Parse(std::string_view bytes)
{
    if (m_parser)
        XML_ParserFree(m_parser);
    m_aborted = false;
    m_inCData = false;
    m_errorCode = 0;
    m_errorLine = 0;
    m_parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
    if (!m_parser) {
        m_errorCode = XML_ERROR_NO_MEMORY;
        m_delegate.ParseErrorOccurred(m_errorCode, 0);
        return false;
    }
    XML_SetReturnNSTriplet(m_parser, 1);
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, Callbacks::Start, Callbacks::End);
    XML_SetCharacterDataHandler(m_parser, Callbacks::Characters);
    XML_SetCdataSectionHandler(m_parser, Callbacks::StartCData, Callbacks::EndCData);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(m_parser, Callbacks::External);
    // Expat takes an int length: feed large answers in pieces.
    constexpr size_t kPiece = size_t(1) << 30;
    XML_Status status = XML_STATUS_OK;
    size_t offset = 0;
    do {
        const size_t piece = std::min(kPiece, bytes.size() - offset);
        const bool final = offset + piece == bytes.size();
        status = XML_Parse(m_parser, bytes.data() + offset, static_cast<int>(piece), final);
        offset += piece;
    } while (status == XML_STATUS_OK && offset < bytes.size());
    if (m_aborted) {
        m_errorCode = kAborted;
        m_errorLine = static_cast<int>(XML_GetCurrentLineNumber(m_parser));
        return false;
    }
    if (status != XML_STATUS_OK) {
        m_errorCode = static_cast<int>(XML_GetErrorCode(m_parser));
        m_errorLine = static_cast<int>(XML_GetCurrentLineNumber(m_parser));
        m_delegate.ParseErrorOccurred(m_errorCode, m_errorLine);
        return false;
    }
    m_delegate.DidEndDocument();
    return true;
}

} // namespace pf
