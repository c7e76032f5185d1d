#include "Engine/VELM/Binding/ExpatPartParser.h"

#include <cstring>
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

constexpr int kExpatPartParserFile = EngineResult::LocationFile::kXEKExpatParser;
constexpr int kStreamReadFailed = Location(kExpatPartParserFile, 10);
constexpr int kBufferParseFailed = Location(kExpatPartParserFile, 22);

} // namespace

void CXEKExpatPartParser::OnStartElement(const char* name, const char** attributes)
{
    if (m_skipDepth > 0) {
        ++m_skipDepth;
        return;
    }
    if (m_handler == nullptr)
        return;
    FlushText();
    m_elementName = WidenName(name);
    const int answer = m_handler->OnStartElement(m_elementName.c_str());
    if (answer != 0) {
        m_elementName.clear();
        m_skipDepth = 1;
        if (answer == kXEKSaxStopReading) {
            m_stopped = true;
            Suspend();
        }
        return;
    }
    const wchar_t** wide = WidenAttributes(attributes);
    for (size_t i = 0; wide[i] != nullptr && wide[i + 1] != nullptr; i += 2)
        m_handler->OnAttribute(wide[i], CXEKBindValue::Text(wide[i + 1]));
}

void CXEKExpatPartParser::OnEndElement(const char* name)
{
    if (m_skipDepth > 0) {
        --m_skipDepth;
        return;
    }
    if (m_handler == nullptr)
        return;
    FlushText();
    m_handler->OnEndElement(WidenName(name));
}

void CXEKExpatPartParser::OnCharacters(const char* text, size_t length)
{
    if (m_handler == nullptr || m_skipDepth > 0)
        return;
    size_t wideLength = 0;
    const wchar_t* wide = WidenText(text, length, &wideLength);
    m_pending.append(wide, wideLength);
}

CXEKExpatPartParser::CXEKExpatPartParser() = default;

CXEKExpatPartParser::~CXEKExpatPartParser() = default;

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

bool CXEKExpatPartParser::BeginPart()
{
    m_elementName.clear();
    m_pending.clear();
    m_skipDepth = 0;
    m_stopped = false;
    return Begin();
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
    m_reported.swap(m_pending);
    m_pending.clear();
    m_handler->OnCharacters(CXEKBindValue::Text(m_reported.c_str()));
}

int CXEKExpatPartParser::ParseStream(IEosStream* stream) { return ParseStreamInChunks(stream, kChunkSize); }

int CXEKExpatPartParser::ParseStreamInChunks(IEosStream* stream, size_t chunk)
{
    if (stream == nullptr)
        return EngineResult::kInvalidArgument;
    if (!BeginPart())
        return EngineResult::kOutOfMemory;
    if (!StartDocument())
        return EngineResult::kFailed;
    int streamResult = EngineResult::kOk;
    XmlReadStatus status = ReadStream(stream, chunk, true, &streamResult);
    // A stop the handler asked for leaves the rest of the stream unread.
    if (m_stopped && status == XmlReadStatus::kSuspended)
        status = XmlReadStatus::kOk;
    // A missing buffer, a failed read or a handler that threw end the parse
    // at once, without the end of the document.
    switch (status) {
    case XmlReadStatus::kOutOfMemory:
        return EngineResult::kOutOfMemory;
    case XmlReadStatus::kHandlerFailed:
        return EngineResult::kFailed;
    case XmlReadStatus::kStreamRead:
        return streamResult != EngineResult::kOk ? Propagate(streamResult, kStreamReadFailed) : kStreamReadFailed;
    default:
        break;
    }
    if (!EndDocument())
        return EngineResult::kFailed;
    return status == XmlReadStatus::kOk ? EngineResult::kOk : EngineResult::kFailed;
}

int CXEKExpatPartParser::ParseText(const wchar_t* text)
{
    if (text == nullptr)
        return EngineResult::kInvalidArgument;
    if (!BeginPart())
        return EngineResult::kOutOfMemory;
    if (!StartDocument())
        return EngineResult::kFailed;
    // The reader is told no encoding, so the text goes to it as UTF-8
    // whatever the locale's code set is.
    char* utf8 = nullptr;
    const int length = *text == 0 ? 0 : WideToUTF8Alloc(&utf8, text, -1);
    std::unique_ptr<char[]> owned(utf8);
    if (length < 0)
        return EngineResult::kFailed;
    return FeedWhole(owned ? owned.get() : "", static_cast<size_t>(length));
}

int CXEKExpatPartParser::ParseWrappedStream(ISXCStream*) { return EngineResult::kNotSupported; }

int CXEKExpatPartParser::ParseBuffer(const void* data, int64_t size)
{
    if (data == nullptr || size <= 0)
        return EngineResult::kInvalidArgument;
    // Bytes already in memory go to Expat as they are: no stream around
    // them and no chunk buffer of its own to fill.
    return Propagate(ParseBytes(data, static_cast<size_t>(size)), kBufferParseFailed);
}

int CXEKExpatPartParser::ParseBytes(const void* data, size_t size)
{
    if (!BeginPart())
        return EngineResult::kOutOfMemory;
    if (!StartDocument())
        return EngineResult::kFailed;
    return FeedWhole(data, size);
}

int CXEKExpatPartParser::FeedWhole(const void* data, size_t size)
{
    XmlReadStatus status = Feed(data, size, true);
    // A stop the handler asked for leaves the rest of the bytes unread.
    if (m_stopped && status == XmlReadStatus::kSuspended)
        status = XmlReadStatus::kOk;
    if (status == XmlReadStatus::kOutOfMemory)
        return EngineResult::kOutOfMemory;
    if (status == XmlReadStatus::kHandlerFailed)
        return EngineResult::kFailed;
    if (!EndDocument())
        return EngineResult::kFailed;
    return status == XmlReadStatus::kOk ? EngineResult::kOk : EngineResult::kFailed;
}
