#include "Engine/PDF/Parser/Lexer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <new>
#include <utility>

#include "Engine/Base/NumberParse.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"

namespace {

// Byte classes. White space separates tokens; the stop set ends a name or a
// word. NUL, 11 and 12 are white space between tokens but not stops, so a
// word or name runs on through them (and a NUL between tokens starts a
// word); bytes 128-255 belong to words and names.
constexpr uint8_t kSpace = 1;
constexpr uint8_t kStop = 2;
constexpr uint8_t kDigit = 4;
constexpr uint8_t kHex = 8;

struct ClassTable {
    uint8_t c[256] = {};
};

constexpr ClassTable kClasses = [] {
    ClassTable t;
    // NUL separates tokens as white space does (some writers pad with it).
    constexpr int kSpaces[] = {0, 9, 10, 11, 12, 13, 32};
    constexpr int kStops[] = {0, 9, 10, 13, 32, '%', '(', ')', '/', '<', '>', '[', ']', '{', '}'};
    for (int b : kSpaces)
        t.c[b] |= kSpace;
    for (int b : kStops)
        t.c[b] |= kStop;
    for (int b = '0'; b <= '9'; ++b)
        t.c[b] |= kDigit | kHex;
    for (int b = 'a'; b <= 'f'; ++b)
        t.c[b] |= kHex;
    for (int b = 'A'; b <= 'F'; ++b)
        t.c[b] |= kHex;
    return t;
}();

inline bool IsSpace(int c) { return c >= 0 && (kClasses.c[c] & kSpace) != 0; }
inline bool IsStop(int c) { return (kClasses.c[c] & kStop) != 0; }
inline bool IsDigit(int c) { return c >= 0 && (kClasses.c[c] & kDigit) != 0; }
inline bool IsHex(int c) { return c >= 0 && (kClasses.c[c] & kHex) != 0; }

constexpr double kPowersOf10[CDPKLexer::kMaxFractionDigits + 1] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};

// The words with tokens of their own; every other word is a keyword.
bool SetWordToken(CDPKValue& token, const uint8_t* word, int length)
{
    struct Word {
        const char* text;
        int length;
        int marker; // -1: null, -2: true, -3: false
    };
    static constexpr Word kWords[] = {
        {"null", 4, -1},
        {"true", 4, -2},
        {"false", 5, -3},
        {"stream", 6, kDPKMarkerStream},
        {"endstream", 9, kDPKMarkerEndStream},
        {"trailer", 7, kDPKMarkerTrailer},
        {"startxref", 9, kDPKMarkerStartXref},
        {"xref", 4, kDPKMarkerXref},
        {"obj", 3, kDPKMarkerObj},
        {"endobj", 6, kDPKMarkerEndObj},
    };
    for (const Word& w : kWords) {
        if (w.length != length || std::memcmp(w.text, word, size_t(length)) != 0)
            continue;
        if (w.marker == -1)
            token.SetNull();
        else if (w.marker == -2 || w.marker == -3)
            token.SetBool(w.marker == -2);
        else
            token.SetMarker(w.marker);
        return true;
    }
    return false;
}

} // namespace

CDPKLexer::CDPKLexer(CDPKByteStream* source, CDPKNamePool* pool) : m_source(source), m_pool(pool)
{
    if (m_source != nullptr) {
        m_source->AddRef();
        m_source->Reset();
    }
    if (m_pool != nullptr)
        m_pool->AddRef();
}

CDPKLexer* CDPKLexer::Create(CDPKByteStream* source, CDPKNamePool* pool)
{
    return new (std::nothrow) CDPKLexer(source, pool);
}

CDPKLexer::~CDPKLexer()
{
    ReleaseSource();
    m_contents.Drop();
    if (m_pool != nullptr)
        m_pool->Release();
}

void CDPKLexer::ReleaseSource()
{
    if (m_source != nullptr) {
        m_source->Release();
        m_source = nullptr;
    }
    m_currentContent.Drop();
}

void CDPKLexer::Reset()
{
    m_cursor = m_end = m_read;
    if (m_source != nullptr)
        m_source->Reset();
}

int32_t CDPKLexer::Tell()
{
    if (m_source == nullptr)
        return -1;
    return m_source->Tell() - int32_t(m_end - m_cursor);
}

void CDPKLexer::Seek(int32_t position)
{
    m_cursor = m_end = m_read;
    if (m_source != nullptr)
        m_source->Seek(position);
}

bool CDPKLexer::AtEnd()
{
    if (m_cursor < m_end)
        return false;
    if (m_source != nullptr && !m_source->AtEnd())
        return false;
    if (m_contents.IsNone())
        return true;
    const CDPKArray* array = m_contents.GetArray();
    return array == nullptr || m_contentsIndex >= array->GetCount() - 1;
}

int32_t CDPKLexer::GetLength() { return m_source != nullptr ? m_source->GetLength() : 0; }

int CDPKLexer::GetStreamType() { return m_source != nullptr ? m_source->GetStreamType() : kDPKStreamEmpty; }

CDPKByteStream* CDPKLexer::GetBaseStream()
{
    if (m_source == nullptr)
        return nullptr;
    if (m_cursor < m_end)
        Seek(Tell());
    return m_source->GetBaseStream();
}

bool CDPKLexer::Refill()
{
    m_cursor = m_end = m_read;
    while (m_source != nullptr) {
        int32_t got = 0;
        m_source->Read(m_read, kBufferSize, &got);
        if (got > 0) {
            m_end = m_read + (got < kBufferSize ? got : kBufferSize);
            return true;
        }
        m_source->Restore();
        if (m_contents.IsNone() || !OpenNextContent())
            return false;
    }
    return false;
}

int CDPKLexer::Read(void* buffer, int32_t n, int32_t* count)
{
    if (count != nullptr)
        *count = 0;
    if (buffer == nullptr || n < 1)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t copied = 0;
    const int32_t buffered = int32_t(m_end - m_cursor);
    if (buffered > 0) {
        copied = buffered < n ? buffered : n;
        std::memcpy(out, m_cursor, size_t(copied));
        m_cursor += copied;
    }
    while (copied < n && m_source != nullptr) {
        int32_t got = 0;
        m_source->Read(out + copied, n - copied, &got);
        if (got > 0) {
            copied += got < n - copied ? got : n - copied;
            continue;
        }
        m_source->Restore();
        if (m_contents.IsNone() || !OpenNextContent())
            break;
    }
    if (count != nullptr)
        *count = copied;
    return copied > 0 ? 1 : 0;
}

void CDPKLexer::SkipLine()
{
    for (;;) {
        int c = NextByte();
        if (c == -1 || c == '\n')
            return;
        if (c == '\r') {
            if (PeekByte() == '\n')
                SkipByte();
            return;
        }
    }
}

void CDPKLexer::NextToken(CDPKValue& token)
{
    int c;
    for (;;) {
        c = NextByte();
        if (c == -1) {
            token.SetEndOfInput();
            return;
        }
        if (IsSpace(c))
            continue;
        if (c != '%')
            break;
        // A comment runs to the end of its line.
        do
            c = NextByte();
        while (c != -1 && c != '\n' && c != '\r');
    }
    switch (c) {
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
    case '+':
    case '-':
    case '.':
        ReadNumber(token, c);
        return;
    case '(':
        ReadLiteralString(token);
        return;
    case '<':
        if (PeekByte() == '<') {
            SkipByte();
            token.SetMarker(kDPKMarkerDictOpen);
        } else {
            ReadHexString(token);
        }
        return;
    case '>':
        if (PeekByte() == '>') {
            SkipByte();
            token.SetMarker(kDPKMarkerDictClose);
        } else {
            token.SetErrorToken();
        }
        return;
    case '[':
        token.SetMarker(kDPKMarkerArrayOpen);
        return;
    case ']':
        token.SetMarker(kDPKMarkerArrayClose);
        return;
    case ')':
    case '{':
    case '}':
        token.SetErrorToken();
        return;
    case '/':
        ReadName(token);
        return;
    default:
        ReadWord(token, c);
        return;
    }
}

void CDPKLexer::ReadNumber(CDPKValue& token, int first)
{
    // While the digits stay below 2^53 the whole part is exact in a double,
    // and the sum with the fraction below is the cheap path nearly every
    // number of a file takes. A longer whole part goes to ReadLongNumber,
    // which rounds its full digit string correctly.
    constexpr uint64_t kExactBound = uint64_t(1) << 53;
    // A sign of either kind leads a number, as writers may put one before
    // any number ("+8", "+.5").
    const bool negative = first == '-';
    const bool sign = negative || first == '+';
    uint64_t whole = 0;
    int c = first;
    if (first != '.') {
        if (!sign)
            whole = uint64_t(first - '0');
        while (IsDigit(c = PeekByte())) {
            SkipByte();
            whole = whole * 10u + uint64_t(c - '0');
            if (whole >= kExactBound) {
                ReadLongNumber(token, negative, whole);
                return;
            }
        }
        if (c != '.') {
            // Beyond 32 bits an integer saturates at the nearest 32-bit
            // value rather than wrapping into one of the other sign.
            const uint64_t limit = negative ? uint64_t(INT32_MAX) + 1u : uint64_t(INT32_MAX);
            const uint64_t magnitude = whole < limit ? whole : limit;
            token.SetInteger(negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude));
            return;
        }
        SkipByte();
    }
    uint32_t fraction = 0;
    int digits = 0;
    while (IsDigit(c = PeekByte())) {
        SkipByte();
        if (digits < kMaxFractionDigits) {
            fraction = fraction * 10u + uint32_t(c - '0');
            ++digits;
        }
    }
    const double value = double(whole) + double(fraction) / kPowersOf10[digits];
    CDPKReal::Create(token, -1, 0, negative ? -value : value);
}

void CDPKLexer::ReadLongNumber(CDPKValue& token, bool negative, uint64_t leading)
{
    // Accumulating digit by digit in a double rounds at every step once the
    // value passes 2^53, and the steps add up: the exact whole text the
    // writer gives such a real would read back as a neighbouring double.
    // The digits are gathered as text and rounded once instead.
    //
    // A whole part of more than 309 digits is beyond the largest double
    // whatever they are, so those need no room.
    constexpr int kMaxWholeDigits = 309;
    char text[kMaxWholeDigits + 1 + kMaxFractionDigits];
    int used = int(std::to_chars(text, text + kMaxWholeDigits, leading).ptr - text);
    bool beyond = false;
    int c;
    while (IsDigit(c = PeekByte())) {
        SkipByte();
        if (used < kMaxWholeDigits)
            text[used++] = char(c);
        else
            beyond = true;
    }
    if (c != '.') {
        // An integer this long is far past 32 bits: it saturates.
        token.SetInteger(negative ? INT32_MIN : INT32_MAX);
        return;
    }
    SkipByte();
    text[used++] = '.';
    int digits = 0;
    while (IsDigit(c = PeekByte())) {
        SkipByte();
        if (digits < kMaxFractionDigits) {
            text[used++] = char(c);
            ++digits;
        }
    }
    // Past the largest double the value is infinite.
    double value = HUGE_VAL;
    if (!beyond && std::from_chars(text, text + used, value).ec != std::errc())
        value = HUGE_VAL;
    CDPKReal::Create(token, -1, 0, negative ? -value : value);
}

void CDPKLexer::FlushString(CDPKValue& token, int& used)
{
    if (token.IsString()) {
        if (used > 0)
            token.GetString()->Append(m_token, used);
    } else {
        CDPKString::Create(token, nullptr, 0, 0, 0, m_token, used);
    }
    used = 0;
}

void CDPKLexer::ReadLiteralString(CDPKValue& token)
{
    token.SetNone();
    int used = 0;
    int depth = 1;
    for (;;) {
        int c = NextByte();
        if (c == -1)
            break;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                break;
        } else if (c == '\\') {
            c = NextByte();
            switch (c) {
            case -1:
                goto done;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            case '\n':
                continue;
            case '\r':
                if (PeekByte() == '\n')
                    SkipByte();
                continue;
            default:
                if (c >= '0' && c <= '7') {
                    int value = c - '0';
                    for (int i = 0; i < 2; ++i) {
                        int d = PeekByte();
                        if (d < '0' || d > '7')
                            break;
                        SkipByte();
                        value = value * 8 + (d - '0');
                    }
                    c = value & 0xFF;
                }
                break;
            }
        }
        if (used == kBufferSize)
            FlushString(token, used);
        m_token[used++] = uint8_t(c);
    }
done:
    FlushString(token, used);
}

void CDPKLexer::ReadHexString(CDPKValue& token)
{
    token.SetNone();
    int used = 0;
    int high = -1;
    for (;;) {
        int c = NextByte();
        if (c == -1 || c == '>')
            break;
        if (IsSpace(c))
            continue;
        // Anything that is no hexadecimal digit counts as 0.
        const int digit = HexDigitValue(c);
        if (high < 0) {
            high = digit;
            continue;
        }
        if (used == kBufferSize)
            FlushString(token, used);
        m_token[used++] = uint8_t(high * 16 + digit);
        high = -1;
    }
    if (high >= 0) {
        if (used == kBufferSize)
            FlushString(token, used);
        m_token[used++] = uint8_t(high * 16);
    }
    FlushString(token, used);
}

void CDPKLexer::ReadName(CDPKValue& token)
{
    int used = 0;
    for (;;) {
        int c = PeekByte();
        if (c == -1 || IsStop(c))
            break;
        SkipByte();
        if (c == '#' && IsHex(PeekByte())) {
            c = HexDigitValue(NextByte());
            if (IsHex(PeekByte()))
                c = c * 16 + HexDigitValue(NextByte());
        }
        // Bytes past the limit are read and dropped: the name stays one
        // token, known by its first kMaxWord bytes wherever it is written
        // (a resource name of 200 bytes names the same entry in the content
        // and in the dictionary).
        if (used < kMaxWord)
            m_token[used++] = uint8_t(c);
    }
    m_token[used] = 0;
    token.SetName(InternName(used));
}

const char* CDPKLexer::InternName(int length)
{
    uint32_t hash = 2166136261u;
    for (int i = 0; i < length; ++i)
        hash = (hash ^ m_token[i]) * 16777619u;
    CachedName& cached = m_names[(hash ^ (hash >> 16)) % kNameCacheSize];
    if (cached.length == length && std::memcmp(cached.handle, m_token, size_t(length)) == 0)
        return cached.handle;
    const char* text = reinterpret_cast<const char*>(m_token);
    const char* handle = nullptr;
    if (m_pool != nullptr) {
        handle = m_pool->Intern(text);
    } else {
        handle = DPKFindBuiltinName(text);
        if (handle == nullptr)
            handle = DPKNames::Empty;
    }
    // A name with a NUL inside is known by its bytes up to the NUL; only a
    // handle that holds all the bytes may answer later lookups.
    if (std::strlen(handle) == size_t(length)) {
        cached.handle = handle;
        cached.length = length;
    }
    return handle;
}

void CDPKLexer::ReadWord(CDPKValue& token, int first)
{
    int used = 0;
    m_token[used++] = uint8_t(first);
    for (;;) {
        int c = PeekByte();
        if (c == -1 || IsStop(c))
            break;
        SkipByte();
        if (used == kMaxWord)
            break;
        m_token[used++] = uint8_t(c);
    }
    if (SetWordToken(token, m_token, used)) {
        if (token.GetMarker() == kDPKMarkerStream) {
            m_streamEnds[1] = m_streamEnds[0];
            m_streamEnds[0] = Tell();
        }
        return;
    }
    char keyword[4] = {};
    for (int i = 0; i < 3 && i < used; ++i)
        keyword[i] = char(m_token[i]);
    token.SetKeyword(keyword);
}

bool CDPKLexer::OpenNextContent()
{
    ReleaseSource();
    const CDPKArray* array = m_contents.GetArray();
    if (array == nullptr)
        return false;
    // Elements that are no stream, or whose data cannot be opened, are
    // passed over: a page draws what its other streams hold.
    while (++m_contentsIndex < array->GetCount()) {
        CDPKValue element;
        array->GetAt(element, m_contentsIndex);
        if (element.GetTag() != kDPKTagStreamObject)
            continue;
        CDPKByteStream* decoded = static_cast<CDPKStream*>(element.GetObject())->OpenDecoded();
        if (decoded == nullptr)
            continue;
        m_currentContent = std::move(element);
        m_source = decoded; // the reference OpenDecoded gave
        m_source->Reset();
        return true;
    }
    return false;
}

CDPKLexer* CDPKLexer::CreateForContents(const CDPKValue& contents, CDPKNamePool* pool)
{
    CDPKLexer* lexer = new (std::nothrow) CDPKLexer(nullptr, pool);
    if (lexer == nullptr)
        return nullptr;
    lexer->m_contents = contents;
    lexer->m_contentsIndex = -1;
    lexer->OpenNextContent();
    return lexer;
}
