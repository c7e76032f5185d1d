#include "Engine/Base/Charset.h"

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <mutex>
#include <new>
#include <shared_mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// glibc's iconv knows the engine's wide characters (UCS-4 in machine order) as
// "WCHAR_T"; 16-bit units in machine order are spelt with their byte order.
constexpr const char* kWide = "WCHAR_T";
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const char* kUnits16 = "UCS-2BE";
#else
constexpr const char* kUnits16 = "UCS-2LE";
#endif
// Stands for the locale's code set in the converter tables below.
constexpr const char* kLocale = nullptr;

constexpr size_t kCodesetSize = 260;

struct ConverterNames {
    const char* from;
    const char* to;
};

constexpr ConverterNames kTable1[kCodeConvertCount] = {
    {kLocale, kWide}, {"GBK", kWide},   {"BIG5", kWide},    {"SHIFT-JIS", kWide}, {"JOHAB", kWide},
    {"UTF-8", kWide}, {kWide, kLocale}, {kWide, "GBK"},     {kWide, "BIG5"},      {kWide, "SHIFT-JIS"},
    {kWide, "JOHAB"}, {kWide, "UTF-8"}, {kLocale, "UTF-8"}, {kLocale, kUnits16},
};

constexpr ConverterNames kTable2[kCodeConvert2Count] = {
    {kLocale, kWide}, {"GBK", kWide},  {"BIG5", kWide},  {"UTF-8", kWide},   {kWide, kLocale},
    {kWide, "GBK"},   {kWide, "BIG5"}, {kWide, "UTF-8"}, {kLocale, "UTF-8"}, {kLocale, "UTF-16"},
};

const iconv_t kInvalidHandle = reinterpret_cast<iconv_t>(-1);

// One table: a handle and a failed flag per converter, and the lock that
// serialises every conversion through the table. The general table uses a
// mutex, the layout table a reader-writer lock taken for writing.
template <typename Lock, size_t N>
struct TableRecord {
    const ConverterNames* names = nullptr;
    const char* (*codeset)() = nullptr;
    iconv_t handles[N];
    bool failed[N] = {};
    Lock lock;

    TableRecord(const ConverterNames* n, const char* (*cs)()) : names(n), codeset(cs)
    {
        for (auto& h : handles)
            h = kInvalidHandle;
    }

    // Called with the lock held.
    iconv_t Open(int converter)
    {
        if (converter < 0 || static_cast<size_t>(converter) >= N)
            return kInvalidHandle;
        if (handles[converter] != kInvalidHandle)
            return handles[converter];
        if (failed[converter])
            return kInvalidHandle;
        const ConverterNames& n = names[converter];
        const char* from = n.from ? n.from : codeset();
        const char* to = n.to ? n.to : codeset();
        iconv_t h = iconv_open(to, from);
        if (h == kInvalidHandle)
            failed[converter] = true;
        else
            handles[converter] = h;
        return h;
    }

    // Called with the lock held.
    void CloseAll()
    {
        for (auto& h : handles) {
            if (h != kInvalidHandle) {
                iconv_close(h);
                h = kInvalidHandle;
            }
        }
    }

    int Convert(int converter, const char** in, size_t* inLeft, char** out, size_t* outLeft)
    {
        if (converter < 0 || static_cast<size_t>(converter) >= N)
            return -1;
        int result = -1;
        int savedErrno = 0;
        {
            std::unique_lock<Lock> guard(lock);
            iconv_t h = Open(converter);
            if (h != kInvalidHandle) {
                size_t r = iconv(h, const_cast<char**>(in), inLeft, out, outLeft);
                savedErrno = errno;
                result = r == static_cast<size_t>(-1) ? -1 : static_cast<int>(r);
            } else {
                savedErrno = EBADF;
            }
        }
        errno = savedErrno;
        return result;
    }
};

using GeneralTable = TableRecord<std::mutex, kCodeConvertCount>;
using LayoutTable = TableRecord<std::shared_mutex, kCodeConvert2Count>;

// The records are never destroyed: a conversion made by another static
// object's destructor after the exit handler must still find a valid lock. The
// exit handler closes the iconv handles only.
template <typename Table, CodeConvertTableId Id>
Table& TableRecordOf(const ConverterNames* names, const char* (*codeset)())
{
    static Table* table = [names, codeset] {
        auto* t = new Table(names, codeset);
        std::atexit([] { CodeConvertTableClose(Id); });
        return t;
    }();
    return *table;
}

GeneralTable& Table1() { return TableRecordOf<GeneralTable, kCodeConvertTable>(kTable1, GetLocaleCodeset); }

LayoutTable& Table2() { return TableRecordOf<LayoutTable, kCodeConvertTable2>(kTable2, GetLocaleCodesetW); }

// Runs action on the table's record with its lock held; false for an unknown
// table.
template <typename Action>
bool WithTableLocked(CodeConvertTableId table, Action action)
{
    if (table == kCodeConvertTable) {
        GeneralTable& t = Table1();
        std::unique_lock<std::mutex> guard(t.lock);
        action(t);
        return true;
    }
    if (table == kCodeConvertTable2) {
        LayoutTable& t = Table2();
        std::unique_lock<std::shared_mutex> guard(t.lock);
        action(t);
        return true;
    }
    return false;
}

void ReadLocaleCodeset(char* out)
{
    const char* name = std::setlocale(LC_CTYPE, "");
    LocaleNameToCodeset(name, out, kCodesetSize);
}

// Narrow text to a new wide array through one call of convert, which gets
// the input and output as iconv does; null when it fails.
template <typename Convert>
wchar_t* NarrowToWideArray(const char* text, Convert convert)
{
    if (!text)
        return nullptr;
    size_t len = std::strlen(text);
    if (len > std::numeric_limits<size_t>::max() / sizeof(wchar_t) - 2)
        return nullptr;
    wchar_t* result = new (std::nothrow) wchar_t[len + 2];
    if (!result)
        return nullptr;
    const char* in = text;
    size_t inLeft = len;
    char* out = reinterpret_cast<char*>(result);
    size_t outLeft = (len + 1) * sizeof(wchar_t);
    if (len > 0 && !convert(&in, &inLeft, &out, &outLeft)) {
        delete[] result;
        return nullptr;
    }
    *reinterpret_cast<wchar_t*>(out) = L'\0';
    return result;
}

// Wide to narrow in at most two attempts: 3 bytes per character first (enough
// for UTF-8 below U+10000 and the double-byte encodings), then 6 when input was
// left over; after the second attempt whatever was converted is kept. A
// conversion error gives null.
template <typename Convert>
char* WideToNarrowTwice(const wchar_t* text, size_t len, int converter, Convert convert, size_t* producedBytes)
{
    if (!text)
        return nullptr;
    if (len > (std::numeric_limits<size_t>::max() - 16) / (6 * sizeof(wchar_t)))
        return nullptr;
    if (len == 0) {
        char* empty = new (std::nothrow) char[1];
        if (empty) {
            empty[0] = '\0';
            *producedBytes = 0;
        }
        return empty;
    }
    for (int attempt = 1; attempt <= 2; ++attempt) {
        size_t alloc = attempt == 1 ? 3 * len + 4 : 2 * (3 * len + 4) + 1;
        size_t offered = attempt == 1 ? 3 * len + 3 : 6 * len + 6;
        char* result = new (std::nothrow) char[alloc];
        if (!result)
            return nullptr;
        const char* in = reinterpret_cast<const char*>(text);
        size_t inLeft = len * sizeof(wchar_t);
        char* out = result;
        size_t outLeft = offered;
        int r = convert(converter, &in, &inLeft, &out, &outLeft);
        bool tooSmall = r == -1 && errno == E2BIG;
        if (r == -1 && !tooSmall) {
            delete[] result;
            return nullptr;
        }
        if (inLeft > 0 && attempt == 1) {
            delete[] result;
            continue;
        }
        *out = '\0';
        *producedBytes = static_cast<size_t>(out - result);
        return result;
    }
    return nullptr;
}

// WideToNarrowTwice over zero-terminated text; null for null text.
template <typename Convert>
char* WideTextToNarrow(const wchar_t* text, int converter, Convert convert)
{
    if (!text)
        return nullptr;
    size_t produced = 0;
    return WideToNarrowTwice(text, std::wcslen(text), converter, convert, &produced);
}

int General(int converter, const char** in, size_t* inLeft, char** out, size_t* outLeft)
{
    return CodeConvert(converter, in, inLeft, out, outLeft);
}

int Layout(int converter, const char** in, size_t* inLeft, char** out, size_t* outLeft)
{
    return CodeConvert2(converter, in, inLeft, out, outLeft);
}

int LayoutDecoder(int encoding)
{
    switch (encoding) {
    case kLayoutEncodingUTF8:
        return kConv2UTF8ToWide;
    case kLayoutEncodingGBK:
        return kConv2GBKToWide;
    case kLayoutEncodingBig5:
        return kConv2Big5ToWide;
    default:
        return kConv2LocaleToWide;
    }
}

int LayoutEncoder(int encoding)
{
    switch (encoding) {
    case kLayoutEncodingUTF8:
        return kConv2WideToUTF8;
    case kLayoutEncodingGBK:
        return kConv2WideToGBK;
    case kLayoutEncodingBig5:
        return kConv2WideToBig5;
    default:
        return kConv2WideToLocale;
    }
}

// One character of UTF-8 at p into o; advances both, or returns EILSEQ or
// EINVAL (cut off by the end of input) without moving. Lead bytes C2-DF,
// E0-EF, F0-F7, F8-FB and FC-FD start 2 to 6 byte forms: like the converter,
// every value up to 0x7FFFFFFF is taken, overlong forms and surrogates are not.
inline int DecodeUTF8Step(const unsigned char*& p, const unsigned char* end, wchar_t*& o)
{
    uint32_t c = *p;
    if (c < 0x80) {
        *o++ = static_cast<wchar_t>(c);
        ++p;
        return 0;
    }
    ptrdiff_t count;
    uint32_t ch;
    if (c >= 0xC2 && c < 0xE0) {
        count = 2;
        ch = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        count = 3;
        ch = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        count = 4;
        ch = c & 0x07;
    } else if ((c & 0xFC) == 0xF8) {
        count = 5;
        ch = c & 0x03;
    } else if ((c & 0xFE) == 0xFC) {
        count = 6;
        ch = c & 0x01;
    } else {
        return EILSEQ;
    }
    if (end - p < count) {
        // Cut off only when every byte left continues the form.
        ptrdiff_t i = 1;
        while (p + i < end && (p[i] & 0xC0) == 0x80)
            ++i;
        return p + i == end ? EINVAL : EILSEQ;
    }
    ptrdiff_t i = 1;
    for (; i < count; ++i) {
        uint32_t b = p[i];
        if ((b & 0xC0) != 0x80)
            break;
        ch = (ch << 6) | (b & 0x3F);
    }
    if (i < count || (count > 2 && (ch >> (5 * count - 4)) == 0) || (ch >= 0xD800 && ch <= 0xDFFF))
        return EILSEQ;
    *o++ = static_cast<wchar_t>(ch);
    p += count;
    return 0;
}

#if defined(__SSE2__)
// Eight and four ASCII bytes at p widened to as many characters at o.
inline void WidenEight(wchar_t* o, const unsigned char* p)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i units = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi16(units, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4), _mm_unpackhi_epi16(units, zero));
}

inline void WidenFour(wchar_t* o, const unsigned char* p)
{
    uint32_t word;
    std::memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i units = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi16(units, zero));
}

inline uint64_t HighBitsOfEight(const unsigned char* p)
{
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word & 0x8080808080808080ull;
}

inline uint32_t HighBitsOfFour(const unsigned char* p)
{
    uint32_t word;
    std::memcpy(&word, p, 4);
    return word & 0x80808080u;
}

// Widens ASCII bytes at p eight and then four at a time, as far as whole
// groups are ASCII and the output has room for them; writes nothing beyond
// the characters it gives. What the decoder's blocks leave is mostly a
// short ASCII tail: these groups spare it the one-character steps.
inline void WidenAsciiGroups(const unsigned char*& p, const unsigned char* end, wchar_t*& o, const wchar_t* oend)
{
    while (end - p >= 8 && oend - o >= 8 && HighBitsOfEight(p) == 0) {
        WidenEight(o, p);
        p += 8;
        o += 8;
    }
    if (end - p >= 4 && oend - o >= 4 && HighBitsOfFour(p) == 0) {
        WidenFour(o, p);
        p += 4;
        o += 4;
    }
}

// Widens a text of 4 to 15 bytes at once when all of it is ASCII (as short
// texts mostly are): two groups, overlapping, cover it. False, having
// written nothing, otherwise.
inline bool WidenShortAscii(wchar_t* out, const unsigned char* p, size_t length)
{
    if (length >= 8) {
        if ((HighBitsOfEight(p) | HighBitsOfEight(p + length - 8)) != 0)
            return false;
        WidenEight(out, p);
        WidenEight(out + length - 8, p + length - 8);
        return true;
    }
    if ((HighBitsOfFour(p) | HighBitsOfFour(p + length - 4)) != 0)
        return false;
    WidenFour(out, p);
    WidenFour(out + length - 4, p + length - 4);
    return true;
}
#endif

} // namespace

int CodeConvert(int converter, const char** in, size_t* inLeft, char** out, size_t* outLeft)
{
    if (converter < 0 || converter >= kCodeConvertCount)
        return -1;
    return Table1().Convert(converter, in, inLeft, out, outLeft);
}

int CodeConvert2(int converter, const char** in, size_t* inLeft, char** out, size_t* outLeft)
{
    if (converter < 0 || converter >= kCodeConvert2Count)
        return -1;
    return Table2().Convert(converter, in, inLeft, out, outLeft);
}

int CodePageToConverter(int codePage, int direction)
{
    bool decode = direction == kConvertDecode;
    switch (codePage) {
    case kCodePageUTF8:
        return decode ? kConvUTF8ToWide : kConvWideToUTF8;
    case kCodePageShiftJIS:
        return decode ? kConvShiftJISToWide : kConvWideToShiftJIS;
    case kCodePageGBK:
        return decode ? kConvGBKToWide : kConvWideToGBK;
    case kCodePageJohab:
        return decode ? kConvJohabToWide : kConvWideToJohab;
    case kCodePageBig5:
        return decode ? kConvBig5ToWide : kConvWideToBig5;
    default:
        return decode ? kConvLocaleToWide : kConvWideToLocale;
    }
}

void LocaleNameToCodeset(const char* localeName, char* out, size_t outSize)
{
    if (!out || outSize == 0)
        return;
    const char* dot = localeName ? std::strchr(localeName, '.') : nullptr;
    const char* src = dot ? dot + 1 : "UTF-8";
    size_t n = 0;
    for (; src[n] && src[n] != '@' && n + 1 < outSize; ++n) {
        char c = src[n];
        out[n] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    out[n] = '\0';
}

const char* GetLocaleCodeset()
{
    static char codeset[kCodesetSize];
    static std::once_flag once;
    std::call_once(once, [] {
        ReadLocaleCodeset(codeset);
        // glibc reports "utf8"; iconv's canonical spelling has the hyphen.
        if (std::strcmp(codeset, "UTF8") == 0)
            std::strcpy(codeset, "UTF-8");
    });
    return codeset;
}

const char* GetLocaleCodesetW()
{
    static char codeset[kCodesetSize];
    static std::once_flag once;
    std::call_once(once, [] { ReadLocaleCodeset(codeset); });
    return codeset;
}

int ConvertMultiByteToWide(const char* in, int inBytes, wchar_t* out, int outChars, int codePage)
{
    if (!in || !out || inBytes < 0 || outChars < 0)
        return -1;
    const char* src = in;
    size_t srcLeft = static_cast<size_t>(inBytes);
    char* dst = reinterpret_cast<char*>(out);
    size_t dstLeft = static_cast<size_t>(outChars) * sizeof(wchar_t);
    return CodeConvert(CodePageToConverter(codePage, kConvertDecode), &src, &srcLeft, &dst, &dstLeft);
}

int ConvertWideToMultiByte(const wchar_t* in, int inChars, char* out, int outBytes, int codePage)
{
    if (!in || !out || inChars < 0 || outBytes < 0)
        return -1;
    const char* src = reinterpret_cast<const char*>(in);
    size_t srcLeft = static_cast<size_t>(inChars) * sizeof(wchar_t);
    char* dst = out;
    size_t dstLeft = static_cast<size_t>(outBytes);
    return CodeConvert(CodePageToConverter(codePage, kConvertEncode), &src, &srcLeft, &dst, &dstLeft);
}

int DecodeUTF8(const char** in, size_t* inLeft, wchar_t** out, size_t* outLeft)
{
    if (!in || !*in || !inLeft || !out || !*out || !outLeft) {
        errno = EINVAL;
        return -1;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*in);
    const unsigned char* const end = p + *inLeft;
    wchar_t* o = *out;
    wchar_t* const oend = o + *outLeft;
    int err = 0;
#if defined(__SSE2__)
    // Blocks of 16 bytes while input and output have room for a whole block:
    // ASCII bytes are widened in place, runs of 2-byte forms (Cyrillic, Greek)
    // decoded eight at a time and of 3-byte forms (CJK) five at a time,
    // anything else goes one character through the scalar step.
    const __m128i zero = _mm_setzero_si128();
    const __m128i pairMask = _mm_set1_epi16(static_cast<short>(0xC0E0));
    const __m128i pairBits = _mm_set1_epi16(static_cast<short>(0x80C0));
    const __m128i leadBits = _mm_set1_epi16(0x1F);
    const __m128i lastBits = _mm_set1_epi16(0x3F);
    const __m128i smallest = _mm_set1_epi16(0x80);
    const __m128i tripleMask = _mm_setr_epi8(
        static_cast<char>(0xF0), static_cast<char>(0xC0), static_cast<char>(0xC0), static_cast<char>(0xF0),
        static_cast<char>(0xC0), static_cast<char>(0xC0), static_cast<char>(0xF0), static_cast<char>(0xC0),
        static_cast<char>(0xC0), static_cast<char>(0xF0), static_cast<char>(0xC0), static_cast<char>(0xC0),
        static_cast<char>(0xF0), static_cast<char>(0xC0), static_cast<char>(0xC0), 0);
    const __m128i tripleBits = _mm_setr_epi8(
        static_cast<char>(0xE0), static_cast<char>(0x80), static_cast<char>(0x80), static_cast<char>(0xE0),
        static_cast<char>(0x80), static_cast<char>(0x80), static_cast<char>(0xE0), static_cast<char>(0x80),
        static_cast<char>(0x80), static_cast<char>(0xE0), static_cast<char>(0x80), static_cast<char>(0x80),
        static_cast<char>(0xE0), static_cast<char>(0x80), static_cast<char>(0x80), 0);
    while (end - p >= 16 && oend - o >= 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block));
        if ((high & 1) == 0) {
            // Leading ASCII bytes: widen all 16, keep as many as are ASCII; the
            // characters written beyond them are overwritten by what follows.
            unsigned ascii = high ? static_cast<unsigned>(__builtin_ctz(high)) : 16;
            __m128i lo16 = _mm_unpacklo_epi8(block, zero);
            __m128i hi16 = _mm_unpackhi_epi8(block, zero);
            __m128i* dst = reinterpret_cast<__m128i*>(o);
            _mm_storeu_si128(dst + 0, _mm_unpacklo_epi16(lo16, zero));
            _mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(lo16, zero));
            _mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(hi16, zero));
            _mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(hi16, zero));
            p += ascii;
            o += ascii;
            continue;
        }
        // A lead byte 110xxxxx at each even place, a continuation 10xxxxxx
        // after it: as 16-bit units, the character's bits are the lead's low
        // five and the next byte's low six.
        const unsigned pairMatch =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(block, pairMask), pairBits)));
        const unsigned pairBytes = static_cast<unsigned>(__builtin_ctz(~pairMatch)) & ~1u;
        if (pairBytes != 0) {
            const __m128i chars = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(block, leadBits), 6),
                                               _mm_and_si128(_mm_srli_epi16(block, 8), lastBits));
            // Overlong forms (leads C0 and C1) among the pairs taken.
            const unsigned overlong = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi16(chars, smallest)));
            if ((overlong & ((1u << pairBytes) - 1)) != 0)
                break; // the scalar step reports the exact place
            __m128i* dst = reinterpret_cast<__m128i*>(o);
            _mm_storeu_si128(dst + 0, _mm_unpacklo_epi16(chars, zero));
            _mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(chars, zero));
            p += pairBytes;
            o += pairBytes / 2;
            continue;
        }
        unsigned match =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(block, tripleMask), tripleBits)));
        unsigned run = static_cast<unsigned>(__builtin_ctz(~match)); // matching leading bytes
        unsigned triples = (run > 15 ? 15 : run) / 3;
        if (triples) {
            uint32_t bad = 0;
            for (unsigned k = 0; k < triples; ++k) {
                const unsigned char* q = p + 3 * k;
                uint32_t ch = (static_cast<uint32_t>(q[0] & 0x0F) << 12) | (static_cast<uint32_t>(q[1] & 0x3F) << 6) |
                              (q[2] & 0x3Fu);
                // Overlong forms and surrogates.
                bad |= static_cast<uint32_t>(ch < 0x800) | static_cast<uint32_t>((ch & 0xF800) == 0xD800);
                o[k] = static_cast<wchar_t>(ch);
            }
            if (bad)
                break; // the scalar step reports the exact place
            p += 3 * triples;
            o += triples;
            continue;
        }
        err = DecodeUTF8Step(p, end, o);
        if (err)
            break;
    }
    if (!err)
        WidenAsciiGroups(p, end, o, oend);
#endif
    while (!err && p < end) {
        if (o == oend) {
            err = E2BIG;
            break;
        }
        err = DecodeUTF8Step(p, end, o);
    }
    *inLeft = static_cast<size_t>(end - p);
    *in = reinterpret_cast<const char*>(p);
    *outLeft = static_cast<size_t>(oend - o);
    *out = o;
    if (err) {
        errno = err;
        return -1;
    }
    return 0;
}

void AppendUTF8(std::string& out, uint32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        const char bytes[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 2);
    } else if (c < 0x10000) {
        const char bytes[3] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                               static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 3);
    } else {
        const char bytes[4] = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                               static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 4);
    }
}

wchar_t* WidenUTF8To(wchar_t* out, size_t room, const char* utf8, size_t length)
{
    size_t ascii = 0;
    // Shorter texts than the decoder's blocks are mostly ASCII: copied
    // here, without the decoder's set-up.
    if (length < 16) {
#if defined(__SSE2__)
        if (length >= 4 && WidenShortAscii(out, reinterpret_cast<const unsigned char*>(utf8), length)) {
            out[length] = 0;
            return out + length;
        }
#endif
        // Eight bytes at a time while all are ASCII, then byte by byte.
        for (; ascii + 8 <= length; ascii += 8) {
            uint64_t word;
            std::memcpy(&word, utf8 + ascii, 8);
            if ((word & 0x8080808080808080ull) != 0)
                break;
            for (size_t k = 0; k < 8; ++k)
                out[ascii + k] = static_cast<wchar_t>(static_cast<unsigned char>(utf8[ascii + k]));
        }
        while (ascii < length && static_cast<unsigned char>(utf8[ascii]) < 0x80) {
            out[ascii] = static_cast<wchar_t>(utf8[ascii]);
            ++ascii;
        }
    }
    const char* in = utf8 + ascii;
    size_t inLeft = length - ascii;
    out += ascii;
    size_t outLeft = room - 1 - ascii;
    if (inLeft > 0)
        DecodeUTF8(&in, &inLeft, &out, &outLeft);
    *out = 0;
    return out;
}

size_t WidenUTF8Into(std::vector<wchar_t>& buffer, const char* utf8, size_t length, size_t offset)
{
    // UTF-8 never gives more characters than bytes.
    if (buffer.size() < offset + length + 1)
        buffer.resize(offset + length + 1);
    return static_cast<size_t>(WidenUTF8To(buffer.data() + offset, length + 1, utf8, length) - buffer.data());
}

int UTF8ToWideAlloc(wchar_t** result, const char* text, int byteCount)
{
    if (!result)
        return -1;
    *result = nullptr;
    if (!text || byteCount < -1)
        return -1;
    size_t len = byteCount == -1 ? std::strlen(text) : static_cast<size_t>(byteCount);
    if (len > static_cast<size_t>(std::numeric_limits<int>::max()) - 1)
        return -1;
    wchar_t* buf = new (std::nothrow) wchar_t[len + 1];
    if (!buf)
        return -1;
    const char* in = text;
    size_t inLeft = len;
    wchar_t* end = buf;
    size_t outLeft = len + 1;
    if (len > 0 && DecodeUTF8(&in, &inLeft, &end, &outLeft) == -1) {
        delete[] buf;
        return -1;
    }
    *end = L'\0';
    *result = buf;
    return static_cast<int>(end - buf);
}

int WideToUTF8Alloc(char** result, const wchar_t* text, int count)
{
    if (!result)
        return -1;
    *result = nullptr;
    if (!text || count < -1)
        return -1;
    size_t len = count == -1 ? std::wcslen(text) : static_cast<size_t>(count);
    size_t produced = 0;
    char* buf = WideToNarrowTwice(text, len, kConvWideToUTF8, General, &produced);
    if (!buf)
        return -1;
    if (produced > static_cast<size_t>(std::numeric_limits<int>::max())) {
        delete[] buf;
        return -1;
    }
    *result = buf;
    return static_cast<int>(produced);
}

wchar_t* NarrowToWidePath(const char* text, int codePage)
{
    const int first = CodePageToConverter(codePage, kConvertDecode);
    return NarrowToWideArray(text, [first](const char** in, size_t* inLeft, char** out, size_t* outLeft) {
        // Text of unknown origin: what converted before a failure stays, and the
        // rest is tried in the next encoding from where the last one stopped.
        static constexpr int kFallbacks[] = {kConvGBKToWide, kConvUTF8ToWide, kConvBig5ToWide, kConvShiftJISToWide,
                                             kConvJohabToWide};
        bool ok = CodeConvert(first, in, inLeft, out, outLeft) != -1;
        for (size_t i = 0; !ok && i < sizeof(kFallbacks) / sizeof(kFallbacks[0]); ++i)
            ok = CodeConvert(kFallbacks[i], in, inLeft, out, outLeft) != -1;
        return ok;
    });
}

char* WideToNarrowPath(const wchar_t* text, int codePage)
{
    return WideTextToNarrow(text, CodePageToConverter(codePage, kConvertEncode), General);
}

wchar_t* MultiByteToWideAlloc(const char* text, int encoding)
{
    const int converter = LayoutDecoder(encoding);
    return NarrowToWideArray(text, [converter](const char** in, size_t* inLeft, char** out, size_t* outLeft) {
        return CodeConvert2(converter, in, inLeft, out, outLeft) != -1;
    });
}

char* WideToMultiByteAlloc(const wchar_t* text, int encoding)
{
    return WideTextToNarrow(text, LayoutEncoder(encoding), Layout);
}

iconv_t CodeConvertTableOpen(CodeConvertTableId table, int converter)
{
    iconv_t handle = kInvalidHandle;
    WithTableLocked(table, [&](auto& t) { handle = t.Open(converter); });
    return handle;
}

void CodeConvertTableClose(CodeConvertTableId table)
{
    WithTableLocked(table, [](auto& t) { t.CloseAll(); });
}

long DecodeReplacing(DecodeStep step, const unsigned char* data, size_t size, wchar_t* out)
{
    constexpr wchar_t kReplacement = 0xFFFD;
    const char* in = reinterpret_cast<const char*>(data);
    size_t inLeft = size;
    wchar_t* o = out;
    size_t outLeft = size;
    while (inLeft > 0) {
        errno = 0;
        if (step(&in, &inLeft, &o, &outLeft) != -1)
            break;
        if (errno != EILSEQ && errno != EINVAL)
            return -1;
        if (outLeft == 0)
            return -1;
        *o++ = kReplacement;
        --outLeft;
        ++in;
        --inLeft;
    }
    return o - out;
}
