#include "Engine/VELM/Binding/ExpatPartParser.h"

#include <cstring>
#include <expat.h>
#include <memory>
#include <new>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Binding/SaxHandler.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kFile = EngineResult::LocationFile::kXEKExpatParser;
constexpr int kStreamReadFailed = Location(kFile, 10);
constexpr int kBufferCreateFailed = Location(kFile, 20);
constexpr int kBufferOpenFailed = Location(kFile, 21);
constexpr int kBufferParseFailed = Location(kFile, 22);

} // namespace

struct CXEKExpatPartParser::Callbacks {
    // No exception may cross Expat's C frames: a throwing handler stops the
    // parse, which then fails.
    template <class Event>
    static void Guard(CXEKExpatPartParser* self, Event event)
    {
        try {
            event();
        } catch (const std::bad_alloc&) {
            self->m_outOfMemory = true;
            XML_StopParser(self->m_parser, XML_FALSE);
        } catch (...) {
            self->m_threw = true;
            XML_StopParser(self->m_parser, XML_FALSE);
        }
    }

    // Expat still reports the end of an empty element whose start stopped
    // the parser.
    static CXEKExpatPartParser* Live(void* data)
    {
        auto* self = static_cast<CXEKExpatPartParser*>(data);
        return self->m_threw || self->m_outOfMemory ? nullptr : self;
    }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        CXEKExpatPartParser* self = Live(data);
        if (self == nullptr)
            return;
        if (self->m_skipDepth > 0) {
            ++self->m_skipDepth;
            return;
        }
        if (self->m_handler == nullptr)
            return;
        Guard(self, [&] {
            self->FlushText();
            const size_t end = WidenUTF8Into(self->m_wide, name, std::strlen(name), 0);
            self->m_elementName.assign(self->m_wide.data(), end);
            if (self->m_handler->OnStartElement(self->m_elementName.c_str()) != 0) {
                self->m_elementName.clear();
                self->m_skipDepth = 1;
                return;
            }
            for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr;
                 i += 2) {
                const size_t valueAt = WidenUTF8Into(self->m_wide, attributes[i], std::strlen(attributes[i]), 0) + 1;
                WidenUTF8Into(self->m_wide, attributes[i + 1], std::strlen(attributes[i + 1]), valueAt);
                self->m_handler->OnAttribute(self->m_wide.data(), CXEKBindValue::Text(self->m_wide.data() + valueAt));
            }
        });
    }

    static void XMLCALL End(void* data, const XML_Char* name)
    {
        CXEKExpatPartParser* self = Live(data);
        if (self == nullptr)
            return;
        if (self->m_skipDepth > 0) {
            --self->m_skipDepth;
            return;
        }
        if (self->m_handler == nullptr)
            return;
        Guard(self, [&] {
            self->FlushText();
            WidenUTF8Into(self->m_wide, name, std::strlen(name), 0);
            self->m_handler->OnEndElement(self->m_wide.data());
        });
    }

    static void XMLCALL Text(void* data, const XML_Char* text, int length)
    {
        CXEKExpatPartParser* self = Live(data);
        if (self == nullptr || self->m_handler == nullptr || self->m_skipDepth > 0 || length <= 0)
            return;
        Guard(self, [&] {
            const size_t end = WidenUTF8Into(self->m_wide, text, static_cast<size_t>(length), 0);
            self->m_pending.append(self->m_wide.data(), end);
        });
    }
};

CXEKExpatPartParser::CXEKExpatPartParser() { m_parser = XML_ParserCreate(nullptr); }

CXEKExpatPartParser::~CXEKExpatPartParser()
{
    if (m_parser != nullptr)
        XML_ParserFree(m_parser);
}

IXEKPartParser* CXEKExpatPartParser::SetHandler(CXEKSaxEvents* handler)
{
    m_handler = handler;
    return this;
}

IXEKPartParser* CXEKExpatPartParser::SetUserData(void* userData)
{
    m_userData = userData;
    return this;
}

bool CXEKExpatPartParser::Begin()
{
    if (m_parser == nullptr)
        return false;
    if (m_used && !XML_ParserReset(m_parser, nullptr))
        return false;
    m_used = true;
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, Callbacks::Start, Callbacks::End);
    XML_SetCharacterDataHandler(m_parser, Callbacks::Text);
    m_elementName.clear();
    m_pending.clear();
    m_skipDepth = 0;
    m_threw = false;
    m_outOfMemory = false;
    return true;
}

bool CXEKExpatPartParser::StartDocument()
{
    if (m_handler == nullptr)
        return true;
    try {
        m_handler->OnStartDocument(); // its answer does not stop the parse
        return true;
    } catch (...) {
        return false;
    }
}

bool CXEKExpatPartParser::EndDocument()
{
    if (m_handler == nullptr)
        return true;
    try {
        m_handler->OnEndDocument();
        return true;
    } catch (...) {
        return false;
    }
}

void CXEKExpatPartParser::FlushText()
{
    if (m_pending.empty())
        return;
    // The handler may throw; the run is reported once either way.
    const std::wstring text = std::move(m_pending);
    m_pending.clear();
    m_handler->OnCharacters(CXEKBindValue::Text(text.c_str()));
}

int CXEKExpatPartParser::ParseStream(IEosStream* stream)
{
    if (stream == nullptr)
        return EngineResult::kInvalidArgument;
    if (!Begin())
        return EngineResult::kOutOfMemory;
    if (!StartDocument())
        return EngineResult::kFailed;
    bool failed = false;
    for (;;) {
        void* buffer = XML_GetBuffer(m_parser, kChunkSize);
        if (buffer == nullptr)
            return EngineResult::kOutOfMemory;
        int64_t got = 0;
        const int read = stream->Read(buffer, kChunkSize, &got);
        if (read != EngineResult::kOk)
            return Propagate(read, kStreamReadFailed);
        if (got < 0 || got > kChunkSize)
            return kStreamReadFailed;
        const bool final = got < kChunkSize;
        const XML_Status status = XML_ParseBuffer(m_parser, static_cast<int>(got), final ? XML_TRUE : XML_FALSE);
        if (m_outOfMemory)
            return EngineResult::kOutOfMemory;
        if (m_threw)
            return EngineResult::kFailed;
        if (status == XML_STATUS_ERROR) {
            failed = true;
            break;
        }
        if (final)
            break;
    }
    if (!EndDocument())
        return EngineResult::kFailed;
    return failed ? EngineResult::kFailed : EngineResult::kOk;
}

int CXEKExpatPartParser::ParseText(const wchar_t* text)
{
    if (m_parser == nullptr)
        return EngineResult::kFailed;
    if (text == nullptr)
        return EngineResult::kInvalidArgument;
    if (!Begin())
        return EngineResult::kOutOfMemory;
    if (!StartDocument())
        return EngineResult::kFailed;
    // Expat is told no encoding, so the text goes to it as UTF-8 whatever
    // the locale's code set is.
    char* utf8 = nullptr;
    const int length = *text == 0 ? 0 : WideToUTF8Alloc(&utf8, text, -1);
    std::unique_ptr<char[]> owned(utf8);
    if (length < 0)
        return EngineResult::kFailed;
    const XML_Status status = XML_Parse(m_parser, owned ? owned.get() : "", length, XML_TRUE);
    if (m_outOfMemory)
        return EngineResult::kOutOfMemory;
    if (m_threw)
        return EngineResult::kFailed;
    if (!EndDocument())
        return EngineResult::kFailed;
    return status == XML_STATUS_ERROR ? EngineResult::kFailed : EngineResult::kOk;
}

int CXEKExpatPartParser::ParseWrappedStream(ISXCStream*) { return EngineResult::kNotSupported; }

int CXEKExpatPartParser::ParseBuffer(const void* data, int64_t size)
{
    return ParseBufferAsStream(*this, data, size, {kBufferCreateFailed, kBufferOpenFailed, kBufferParseFailed});
}
