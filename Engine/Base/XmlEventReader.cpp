#include "Engine/Base/XmlEventReader.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <expat.h>
#include <new>
#include <random>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"

namespace {

// Expat takes lengths as int: longer texts go to it in pieces of this size.
constexpr size_t kLargestFeed = size_t(1) << 30;

bool IsControl(uint32_t c) { return (c >= 1 && c <= 8) || c == 11 || c == 12 || (c >= 14 && c <= 31); }

// Expat salts its name hashes, so that a document cannot be made of names
// that all fall into one bucket; without a salt given it asks the kernel
// for one at every parse. One secret drawn for the process, stepped for
// each parse, keeps names as unforeseeable at one system call in all.
unsigned long NextHashSalt()
{
    static std::atomic<uint64_t> salt{[]() -> uint64_t {
        try {
            std::random_device source;
            return (static_cast<uint64_t>(source()) << 32) ^ source();
        } catch (...) {
            // No entropy source: the clock and an address still differ
            // from run to run.
            static const int here = 0;
            return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   reinterpret_cast<uintptr_t>(&here);
        }
    }()};
    const auto next = static_cast<unsigned long>(salt.fetch_add(0x9e3779b97f4a7c15ull, std::memory_order_relaxed));
    return next != 0 ? next : 1;
}

} // namespace

struct CXmlEventReader::Callbacks {
    // The reader of a callback, or null once the parse failed or was
    // suspended: Expat may still report an event after a stop (the end of
    // an empty element whose start stopped it).
    static CXmlEventReader* Live(void* data)
    {
        auto* self = static_cast<CXmlEventReader*>(data);
        return self->m_halted ? nullptr : self;
    }

    template <class Event>
    static void Guard(CXmlEventReader* self, Event event)
    {
        try {
            event();
        } catch (const std::bad_alloc&) {
            self->Fail(XmlReadStatus::kOutOfMemory);
        } catch (...) {
            self->Fail(XmlReadStatus::kHandlerFailed);
        }
    }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        CXmlEventReader* self = Live(data);
        if (self == nullptr)
            return;
        if (self->m_settings.maxDepth > 0 && self->m_depth >= self->m_settings.maxDepth) {
            self->Fail(XmlReadStatus::kTooDeep);
            return;
        }
        ++self->m_depth;
        Guard(self, [&] { self->OnStartElement(name, attributes); });
    }

    static void XMLCALL End(void* data, const XML_Char* name)
    {
        CXmlEventReader* self = Live(data);
        if (self == nullptr)
            return;
        if (self->m_depth > 0)
            --self->m_depth;
        Guard(self, [&] { self->OnEndElement(name); });
    }

    static void XMLCALL Text(void* data, const XML_Char* text, int length)
    {
        CXmlEventReader* self = Live(data);
        if (self == nullptr || length <= 0)
            return;
        Guard(self, [&] { self->OnCharacters(text, static_cast<size_t>(length)); });
    }

    static void XMLCALL StartCData(void* data)
    {
        CXmlEventReader* self = Live(data);
        if (self != nullptr)
            Guard(self, [&] { self->OnCDataSection(true); });
    }

    static void XMLCALL EndCData(void* data)
    {
        CXmlEventReader* self = Live(data);
        if (self != nullptr)
            Guard(self, [&] { self->OnCDataSection(false); });
    }

    // Supplies no byte mapping: Expat fails the document unless the
    // subclass suspended it.
    static int XMLCALL UnknownEncoding(void* data, const XML_Char* name, XML_Encoding*)
    {
        auto* self = static_cast<CXmlEventReader*>(data);
        Guard(self, [&] { self->OnUnknownEncoding(name); });
        return XML_STATUS_ERROR;
    }
};

CXmlEventReader::CXmlEventReader() = default;

CXmlEventReader::~CXmlEventReader()
{
    if (m_parser != nullptr)
        XML_ParserFree(m_parser);
}

void CXmlEventReader::OnUnknownEncoding(const char*) {}

void CXmlEventReader::OnCDataSection(bool) {}

int CXmlEventReader::ParserErrorCode() const
{
    return m_parser != nullptr ? static_cast<int>(XML_GetErrorCode(m_parser)) : XML_ERROR_NO_MEMORY;
}

int CXmlEventReader::CurrentLine() const
{
    return m_parser != nullptr ? static_cast<int>(XML_GetCurrentLineNumber(m_parser)) : 0;
}

bool CXmlEventReader::Begin(const Settings& settings)
{
    m_settings = settings;
    m_settings.encoding = nullptr; // the caller's text, used only here
    m_failure = XmlReadStatus::kOk;
    m_suspended = false;
    m_halted = false;
    m_depth = 0;
    m_bytesRead = 0;
    m_unitForm = UnitForm::kUnknown;
    m_hasCarry = false;
    if (m_parser != nullptr && m_parserSeparator != settings.namespaceSeparator) {
        XML_ParserFree(m_parser);
        m_parser = nullptr;
    }
    if (m_parser == nullptr) {
        m_parserSeparator = settings.namespaceSeparator;
        m_parser = m_parserSeparator != 0 ? XML_ParserCreateNS(settings.encoding, m_parserSeparator)
                                          : XML_ParserCreate(settings.encoding);
        if (m_parser == nullptr)
            return false;
    } else if (!XML_ParserReset(m_parser, settings.encoding)) {
        return false;
    }
    XML_SetHashSalt(m_parser, NextHashSalt());
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, Callbacks::Start, Callbacks::End);
    XML_SetCharacterDataHandler(m_parser, Callbacks::Text);
    if (m_parserSeparator != 0)
        XML_SetReturnNSTriplet(m_parser, settings.namespacePrefixes ? XML_TRUE : XML_FALSE);
    if (settings.reportCDataSections)
        XML_SetCdataSectionHandler(m_parser, Callbacks::StartCData, Callbacks::EndCData);
    XML_SetUnknownEncodingHandler(m_parser, Callbacks::UnknownEncoding, this);
    XML_SetReparseDeferralEnabled(m_parser, XML_TRUE);
    if (settings.skipUndeclaredEntities)
        XML_UseForeignDTD(m_parser, XML_TRUE);
    return true;
}

void CXmlEventReader::Fail(XmlReadStatus status)
{
    if (m_failure != XmlReadStatus::kOk)
        return;
    m_failure = status;
    m_halted = true;
    XML_StopParser(m_parser, XML_FALSE);
}

void CXmlEventReader::Suspend()
{
    m_suspended = true;
    m_halted = true;
    // A whole document has nothing to resume: it is stopped for good, which
    // also spares Expat counting the lines of what it has read (it counts
    // them when a parse returns, unless the parse failed).
    if (m_parser != nullptr)
        XML_StopParser(m_parser, m_wholeDocument ? XML_FALSE : XML_TRUE);
}

XmlReadStatus CXmlEventReader::StatusOfParse(int expatStatus)
{
    if (m_failure != XmlReadStatus::kOk)
        return m_failure;
    if (expatStatus != XML_STATUS_ERROR)
        return XmlReadStatus::kOk;
    switch (XML_GetErrorCode(m_parser)) {
    case XML_ERROR_SUSPENDED:
        return XmlReadStatus::kSuspended;
    case XML_ERROR_NO_MEMORY:
        return XmlReadStatus::kOutOfMemory;
    default:
        return XmlReadStatus::kMalformed;
    }
}

XmlReadStatus CXmlEventReader::Feed(const void* data, size_t length, bool final)
{
    if (m_parser == nullptr)
        return XmlReadStatus::kOutOfMemory;
    if (m_failure != XmlReadStatus::kOk)
        return m_failure;
    const char* bytes = static_cast<const char*>(data);
    do {
        const size_t piece = length < kLargestFeed ? length : kLargestFeed;
        const bool last = piece == length;
        m_bytesRead += piece;
        const XmlReadStatus status = StatusOfParse(
            XML_Parse(m_parser, bytes, static_cast<int>(piece), last && final ? XML_TRUE : XML_FALSE));
        if (status != XmlReadStatus::kOk)
            return status;
        bytes += piece;
        length -= piece;
    } while (length > 0);
    return XmlReadStatus::kOk;
}

XmlReadStatus CXmlEventReader::ReadStream(IEosStream* stream, size_t chunk, bool final, int* streamResult)
{
    if (streamResult != nullptr)
        *streamResult = EngineResult::kOk;
    if (m_parser == nullptr)
        return XmlReadStatus::kOutOfMemory;
    if (stream == nullptr || chunk == 0 || chunk >= static_cast<size_t>(INT_MAX))
        return XmlReadStatus::kStreamRead;
    auto failedRead = [streamResult](int result) {
        if (streamResult != nullptr)
            *streamResult = result;
        return XmlReadStatus::kStreamRead;
    };
    for (;;) {
        if (m_failure != XmlReadStatus::kOk)
            return m_failure;
        if (m_suspended) {
            // Expat takes nothing more; what is left of the stream decides
            // whether the stop came before its end.
            uint8_t probe = 0;
            int64_t got = 0;
            const int read = stream->Read(&probe, 1, &got);
            if (read != EngineResult::kOk)
                return failedRead(read);
            return got == 0 ? XmlReadStatus::kOk : XmlReadStatus::kSuspended;
        }
        // One byte more than a chunk: room for a carried byte of a cut unit.
        auto* buffer = static_cast<uint8_t*>(XML_GetBuffer(m_parser, static_cast<int>(chunk + 1)));
        if (buffer == nullptr)
            return StatusOfParse(XML_STATUS_ERROR) == XmlReadStatus::kSuspended ? XmlReadStatus::kSuspended
                                                                                : XmlReadStatus::kOutOfMemory;
        size_t held = 0;
        if (m_hasCarry) {
            buffer[held++] = m_carry;
            m_hasCarry = false;
        }
        int64_t got = 0;
        const int read = stream->Read(buffer + held, static_cast<int64_t>(chunk), &got);
        if (read != EngineResult::kOk)
            return failedRead(read);
        if (got < 0 || got > static_cast<int64_t>(chunk))
            return failedRead(EngineResult::kOk);
        if (got == 0 && !final)
            return XmlReadStatus::kOk;
        const bool last = final && static_cast<size_t>(got) < chunk;
        held += static_cast<size_t>(got);
        m_bytesRead += static_cast<uint64_t>(got);
        size_t ready = held;
        if (m_settings.replaceControlCharacters) {
            ready = ScrubChunk(buffer, held);
            if (ready < held) {
                m_carry = buffer[ready];
                m_hasCarry = true;
            }
        }
        const XmlReadStatus status =
            StatusOfParse(XML_ParseBuffer(m_parser, static_cast<int>(ready), last ? XML_TRUE : XML_FALSE));
        if (status != XmlReadStatus::kOk || last)
            return status;
    }
}

XmlReadStatus CXmlEventReader::ReadDocument(const void* data, size_t length)
{
    if (m_parser == nullptr)
        return XmlReadStatus::kOutOfMemory;
    if (m_failure != XmlReadStatus::kOk)
        return m_failure;
    if (data == nullptr && length > 0)
        return XmlReadStatus::kStreamRead;
    if (length >= static_cast<size_t>(INT_MAX))
        return XmlReadStatus::kOutOfMemory;
    // A lone byte tells no unit form to scrub by: it stays unread, as a
    // stream read leaves it waiting for a second byte.
    if (m_settings.replaceControlCharacters && length < 2)
        length = 0;
    const int size = static_cast<int>(length);
    auto* buffer = static_cast<uint8_t*>(XML_GetBuffer(m_parser, size > 0 ? size : 1));
    if (buffer == nullptr)
        return StatusOfParse(XML_STATUS_ERROR) == XmlReadStatus::kSuspended ? XmlReadStatus::kOk
                                                                            : XmlReadStatus::kOutOfMemory;
    m_bytesRead += length;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (length == 0) {
    } else if (!m_settings.replaceControlCharacters) {
        std::memcpy(buffer, bytes, length);
    } else if (UnitFormOf(bytes, length) == UnitForm::kBytes) {
        // The copy into Expat's buffer is the scrub's pass.
        CopyReplacingControlBytes(buffer, bytes, length);
    } else {
        // An odd last byte of UTF-16 is half a unit and stays as it is.
        std::memcpy(buffer, bytes, length);
        ScrubChunk(buffer, length);
    }
    // Not final: an unfinished document stays open for Flush, as a stream
    // read leaves it.
    m_wholeDocument = true;
    const int status = XML_ParseBuffer(m_parser, size, XML_FALSE);
    m_wholeDocument = false;
    if (m_failure != XmlReadStatus::kOk)
        return m_failure;
    if (m_suspended)
        return XmlReadStatus::kOk;
    const XmlReadStatus parsed = StatusOfParse(status);
    return parsed == XmlReadStatus::kOk ? Flush() : parsed;
}

XmlReadStatus CXmlEventReader::Flush()
{
    if (m_parser == nullptr)
        return XmlReadStatus::kOutOfMemory;
    if (m_failure != XmlReadStatus::kOk)
        return m_failure;
    XML_ParsingStatus parsing{};
    XML_GetParsingStatus(m_parser, &parsing);
    if (parsing.parsing != XML_PARSING)
        return XmlReadStatus::kOk;
    XML_SetReparseDeferralEnabled(m_parser, XML_FALSE);
    const XmlReadStatus status = StatusOfParse(XML_ParseBuffer(m_parser, 0, XML_FALSE));
    XML_SetReparseDeferralEnabled(m_parser, XML_TRUE);
    return status;
}

void CXmlEventReader::ReplaceControlBytes(uint8_t* bytes, size_t count) { CopyReplacingControlBytes(bytes, bytes, count); }

void CXmlEventReader::CopyReplacingControlBytes(uint8_t* to, const uint8_t* from, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    // Every chunk of a chapter passes through here: blocks of 16 bytes find
    // the control bytes at once (below 32, but not 0, tab, line feed or
    // carriage return); in place, only a block that holds one is written.
    const __m128i below = _mm_set1_epi8(31);
    const __m128i zero = _mm_setzero_si128();
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i space = _mm_set1_epi8(' ');
    const bool inPlace = to == from;
    for (; i + 16 <= count; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, below), block);
        const __m128i kept = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, zero), _mm_cmpeq_epi8(block, tab)),
            _mm_or_si128(_mm_cmpeq_epi8(block, lineFeed), _mm_cmpeq_epi8(block, carriageReturn)));
        const __m128i control = _mm_andnot_si128(kept, low);
        if (_mm_movemask_epi8(control) == 0) {
            if (!inPlace)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), block);
            continue;
        }
        const __m128i replaced =
            _mm_or_si128(_mm_andnot_si128(control, block), _mm_and_si128(control, space));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), replaced);
    }
#endif
    for (; i < count; ++i)
        to[i] = from[i] < 32 && IsControl(from[i]) ? uint8_t(' ') : from[i];
}

CXmlEventReader::UnitForm CXmlEventReader::UnitFormOf(const uint8_t* bytes, size_t count)
{
    if (m_unitForm == UnitForm::kUnknown && count >= 2) {
        const unsigned first = bytes[0];
        const unsigned second = bytes[1];
        if ((first == 0xFE && second == 0xFF) || (first == 0x00 && second == '<'))
            m_unitForm = UnitForm::kUtf16BE;
        else if ((first == 0xFF && second == 0xFE) || (first == '<' && second == 0x00))
            m_unitForm = UnitForm::kUtf16LE;
        else
            m_unitForm = UnitForm::kBytes;
    }
    return m_unitForm;
}

size_t CXmlEventReader::ScrubChunk(uint8_t* bytes, size_t count)
{
    // Too little to tell the form: wait for more.
    const UnitForm form = UnitFormOf(bytes, count);
    if (form == UnitForm::kUnknown)
        return 0;
    if (form == UnitForm::kBytes) {
        ReplaceControlBytes(bytes, count);
        return count;
    }
    const size_t high = form == UnitForm::kUtf16BE ? 0 : 1;
    const size_t whole = count & ~size_t(1);
    for (size_t i = 0; i < whole; i += 2) {
        const uint32_t unit = (uint32_t(bytes[i + high]) << 8) | bytes[i + 1 - high];
        if (IsControl(unit)) {
            bytes[i + high] = 0;
            bytes[i + 1 - high] = ' ';
        }
    }
    return whole;
}

const wchar_t* CXmlEventReader::WidenName(const char* name)
{
    // Expat hands out well-formed UTF-8 only; should anything be left, the
    // text simply ends there.
    WidenUTF8Into(m_name, name, std::strlen(name), 0);
    return m_name.data();
}

const wchar_t** CXmlEventReader::WidenAttributes(const char** attributes)
{
    size_t offset = 0;
    m_attributeOffsets.clear();
    for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr; ++i) {
        m_attributeOffsets.push_back(offset);
        offset = WidenUTF8Into(m_attributeText, attributes[i], std::strlen(attributes[i]), offset) + 1;
    }
    m_attributes.clear();
    for (size_t at : m_attributeOffsets)
        m_attributes.push_back(m_attributeText.data() + at);
    m_attributes.push_back(nullptr);
    return m_attributes.data();
}

const wchar_t* CXmlEventReader::WidenText(const char* text, size_t length, size_t* wideLength)
{
    const size_t end = WidenUTF8Into(m_text, text, length, 0);
    if (wideLength != nullptr)
        *wideLength = end;
    return m_text.data();
}
