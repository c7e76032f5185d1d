#include "Engine/EPUB/XmlPart.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/Keywords.h"
#include "Engine/EPUB/Vocabulary.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kXmlPartFile = EngineResult::LocationFile::kEpubXmlReRead;
constexpr int kReReadFailed = Location(kXmlPartFile, 130);
constexpr int kReReadRewind = Location(kXmlPartFile, 150);
constexpr int kReReadEmpty = Location(kXmlPartFile, 153);
constexpr int kReReadLoad = Location(kXmlPartFile, 157);

constexpr size_t kChunk = 1024;

wchar_t Fold(wchar_t c, bool ignoreCase) { return ignoreCase ? EPKFoldAscii(c) : c; }

bool PartStartsWith(const wchar_t* text, const wchar_t* prefix)
{
    for (; *prefix != 0; ++text, ++prefix) {
        if (*text != *prefix)
            return false;
    }
    return true;
}

// Whether the separator of a scheme occurs in the text: its first character
// is found by the library's vector search, the rest compared where it stands.
bool HasSchemeSeparator(const wchar_t* text)
{
    for (const wchar_t* at = text; (at = std::wcschr(at, EPKKeywords::kSchemeSeparator[0])) != nullptr; ++at) {
        if (PartStartsWith(at, EPKKeywords::kSchemeSeparator))
            return true;
    }
    return false;
}

// Removes the "." and ".." segments of a path that begins with "/", in
// place, the way references are resolved on the web (RFC 3986, 5.2.4): a "."
// goes, a ".." also takes off the segment before it and stops at the root,
// and either one at the end leaves the path ending in "/". The new length.
size_t RemoveDotSegments(wchar_t* path, size_t length)
{
    size_t in = 0;
    size_t out = 0;
    while (in < length) {
        size_t end = in + 1;
        while (end < length && path[end] != L'/')
            ++end;
        const size_t segment = end - in - 1;
        const bool dot = segment == 1 && path[in + 1] == L'.';
        const bool dotDot = segment == 2 && path[in + 1] == L'.' && path[in + 2] == L'.';
        if (dotDot) {
            while (out > 0 && path[--out] != L'/') {
            }
        }
        if (dot || dotDot) {
            if (end == length)
                path[out++] = L'/';
        } else {
            std::wmemmove(path + out, path + in, end - in);
            out += end - in;
        }
        in = end;
    }
    return out;
}

// The code page of a declared encoding that Expat does not know but the
// engine reads after conversion; 0 for any other.
int CodePageOfEncoding(const char* name)
{
    if (name == nullptr)
        return 0;
    auto same = [name](const wchar_t* known) {
        size_t i = 0;
        for (; name[i] != 0 && known[i] != 0; ++i) {
            if (Fold(static_cast<wchar_t>(static_cast<unsigned char>(name[i])), true) != known[i])
                return false;
        }
        return name[i] == 0 && known[i] == 0;
    };
    for (const wchar_t* gbk : EPKKeywords::kGbkCharsets) {
        if (same(gbk))
            return kCodePageGBK;
    }
    return same(EPKKeywords::kBig5Charset) ? kCodePageBig5 : 0;
}

// The status of a read that left no code page pending.
int ResultOfRead(XmlReadStatus status)
{
    switch (status) {
    case XmlReadStatus::kOk:
        return EngineResult::kOk;
    case XmlReadStatus::kOutOfMemory:
    case XmlReadStatus::kHandlerFailed:
        return EngineResult::kOutOfMemory;
    case XmlReadStatus::kStreamRead:
        return EPKResult::kXmlStreamRead;
    default:
        return EPKResult::kXmlError;
    }
}

} // namespace

// The UTF-8 events end in a tail call to the part: the wide forms, which
// need a frame of their own, are made apart.
void CEPKXmlPart::CEvents::OnStartElement(const char* name, const char** attributes)
{
    CEPKXmlPart* part = Active();
    if (part == nullptr)
        return;
    if (part->m_utf8)
        part->OnStartElementUtf8(name, attributes);
    else
        StartWide(*part, name, attributes);
}

void CEPKXmlPart::CEvents::StartWide(CEPKXmlPart& part, const char* name, const char** attributes)
{
    const wchar_t* wideName = WidenName(name);
    part.OnStartElement(wideName, WidenAttributes(attributes));
}

void CEPKXmlPart::CEvents::OnEndElement(const char* name)
{
    CEPKXmlPart* part = Active();
    if (part == nullptr)
        return;
    if (part->m_utf8)
        part->OnEndElementUtf8();
    else
        EndWide(*part, name);
}

void CEPKXmlPart::CEvents::EndWide(CEPKXmlPart& part, const char* name)
{
    part.OnEndElement(part.EndNamesWanted() ? WidenName(name) : nullptr);
}

void CEPKXmlPart::CEvents::OnCharacters(const char* text, size_t length)
{
    CEPKXmlPart* part = Active();
    if (part == nullptr)
        return;
    // Nothing is widened for a part that takes UTF-8 text, so it drops
    // what it does not want itself, with no call to ask it first.
    if (part->m_textUtf8)
        part->OnCharactersUtf8(text, length);
    else
        CharactersWide(*part, text, length);
}

void CEPKXmlPart::CEvents::CharactersWide(CEPKXmlPart& part, const char* text, size_t length)
{
    if (!part.CharactersWanted())
        return;
    size_t wideLength = 0;
    const wchar_t* wide = WidenText(text, length, &wideLength);
    part.OnCharacterData(wide, static_cast<int>(wideLength));
}

void CEPKXmlPart::CEvents::OnUnknownEncoding(const char* name)
{
    // A code page the engine knows is read again after conversion once
    // Expat has failed the chunk.
    m_part.m_codePage = CodePageOfEncoding(name);
    if (m_part.m_codePage != 0)
        m_part.m_stop = true;
}

CEPKXmlPart::CEPKXmlPart() = default;

CEPKXmlPart::~CEPKXmlPart() = default;

int CEPKXmlPart::OnStartElement(const wchar_t*, const wchar_t**) { return 0; }

int CEPKXmlPart::OnEndElement(const wchar_t*) { return 0; }

int CEPKXmlPart::OnCharacterData(const wchar_t*, int) { return 0; }

void CEPKXmlPart::OnStartElementUtf8(const char*, const char**) {}

void CEPKXmlPart::OnEndElementUtf8() {}

void CEPKXmlPart::OnCharactersUtf8(const char*, size_t) {}

const wchar_t* CEPKXmlPart::FindAttribute(const wchar_t** attributes, const wchar_t* name) const
{
    for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        if (NamesEqual(attributes[i], name))
            return attributes[i + 1];
    }
    return nullptr;
}

bool CEPKXmlPart::NamesEqual(const wchar_t* a, const wchar_t* b) const
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    if (!IgnoresCase())
        return std::wcscmp(a, b) == 0;
    for (; *a != 0 || *b != 0; ++a, ++b) {
        if (EPKFoldAscii(*a) != EPKFoldAscii(*b))
            return false;
    }
    return true;
}

bool CEPKXmlPart::StripPrefix(const wchar_t* name, const wchar_t* prefix, const wchar_t** local) const
{
    if (local != nullptr)
        *local = name;
    if (name == nullptr || prefix == nullptr || name == prefix || *name == 0 || *prefix == 0)
        return false;
    const bool fold = IgnoresCase();
    size_t i = 0;
    for (; prefix[i] != 0; ++i) {
        if (Fold(name[i], fold) != Fold(prefix[i], fold))
            return false;
    }
    if (name[i] != L':')
        return false;
    if (local != nullptr)
        *local = name + i + 1;
    return true;
}

int CEPKXmlPart::SwitchCodePage(int codePage)
{
    m_codePage = codePage;
    m_stop = true;
    m_events.Suspend();
    return 1;
}

int CEPKXmlPart::Parse(IEosStream* stream, bool foreignDtd) { return Read(stream, nullptr, foreignDtd); }

int CEPKXmlPart::Parse(IEosStream* stream, std::span<const unsigned char> whole, bool foreignDtd)
{
    return Read(stream, &whole, foreignDtd);
}

int CEPKXmlPart::Read(IEosStream* stream, const std::span<const unsigned char>* whole, bool foreignDtd)
{
    m_codePage = 0;
    m_stop = false;
    m_utf8 = ReadsUtf8();
    m_textUtf8 = m_utf8 || ReadsTextUtf8();
    if (stream == nullptr)
        return EngineResult::kInvalidArgument;
    if (stream->Open(kEosOpenRead) != EngineResult::kOk) {
        stream->Close();
        return EPKResult::kXmlStreamOpen;
    }
    CXmlEventReader::Settings settings;
    settings.skipUndeclaredEntities = foreignDtd;
    settings.replaceControlCharacters = true;
    int result = EngineResult::kOk;
    if (!m_events.Begin(settings)) {
        result = EngineResult::kOutOfMemory;
    } else {
        // The last chunk is never marked final: an unfinished document is no
        // error. A stopped reader has all it wanted from this file; only data
        // beyond the stop is an error.
        XmlReadStatus status = XmlReadStatus::kOk;
        if (whole != nullptr) {
            status = m_events.ReadDocument(whole->data(), whole->size());
        } else {
            status = m_events.ReadStream(stream, kChunk, false, nullptr);
            if (status == XmlReadStatus::kOk && m_codePage == 0)
                status = m_events.Flush();
        }
        if (status == XmlReadStatus::kOutOfMemory || status == XmlReadStatus::kHandlerFailed)
            result = EngineResult::kOutOfMemory;
        else if (m_codePage == 0)
            result = ResultOfRead(status);
    }
    if (result == EngineResult::kOk && m_codePage != 0) {
        settings.encoding = "utf-8";
        m_stop = false;
        if (!m_events.Begin(settings))
            result = EngineResult::kOutOfMemory;
        else
            result = Propagate(ReadInCodePage(stream), kReReadFailed);
    }
    m_stop = false;
    m_codePage = 0;
    stream->Close();
    return result;
}

int CEPKXmlPart::ReadInCodePage(IEosStream* stream)
{
    const int rewound = stream->SeekToBegin();
    if (rewound != EngineResult::kOk)
        return Propagate(rewound, kReReadRewind);
    if (stream->GetSize() < 1)
        return kReReadEmpty;
    unsigned char* raw = nullptr;
    int64_t length = 0;
    const int loaded = LoadStream(stream, &raw, &length);
    std::unique_ptr<unsigned char[]> bytes(raw);
    if (loaded != EngineResult::kOk)
        return Propagate(loaded, kReReadLoad);
    if (length < 1 || bytes == nullptr)
        return kReReadEmpty;
    bytes[static_cast<size_t>(length)] = 0;
    const CWideString wide(reinterpret_cast<const char*>(bytes.get()), m_codePage);
    bytes.reset();
    char* utf8 = nullptr;
    const int utf8Length = wide.IsEmpty() ? -1 : WideToUTF8Alloc(&utf8, wide.GetString(), wide.GetLength());
    std::unique_ptr<char[]> text(utf8);
    if (utf8Length <= 0 || text == nullptr)
        return EngineResult::kOutOfMemory;
    CXmlEventReader::ReplaceControlBytes(reinterpret_cast<uint8_t*>(text.get()), static_cast<size_t>(utf8Length));
    XmlReadStatus status = m_events.Feed(text.get(), static_cast<size_t>(utf8Length), false);
    if (status == XmlReadStatus::kOk)
        status = m_events.Flush();
    return ResultOfRead(status);
}

namespace {

#if defined(__SSE2__)
// Blanks of a block of UTF-8: the bytes 1 to 32, less line feeds and
// carriage returns where those are kept.
inline __m128i BlankBytes(__m128i block, bool keepLineEnds)
{
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, space), block);
    __m128i kept = _mm_cmpeq_epi8(block, _mm_setzero_si128());
    if (keepLineEnds)
        kept = _mm_or_si128(kept, _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')),
                                               _mm_cmpeq_epi8(block, _mm_set1_epi8('\r'))));
    return _mm_andnot_si128(kept, low);
}

// Takes whole blocks of 16 bytes of UTF-8 while the collapse only turns lone
// blanks into spaces in them, and stops at the first block that asks for
// more: a zero, a soft hyphen, two blanks in a row, or a blank that would
// open or continue a run the byte-wise steps decide on. Reads the byte after
// each block, at most the text's terminating zero.
template <class CloseRun>
void CollapseBlocks(const char*& p, const char* end, char*& out, const char* text, bool& inRun,
                    bool keepLineEnds, CloseRun closeRun)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i hyphenLead = _mm_set1_epi8(static_cast<char>(0xC2));
    const __m128i hyphenLast = _mm_set1_epi8(static_cast<char>(0xAD));
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i blank = BlankBytes(block, keepLineEnds);
        const __m128i softHyphen = _mm_and_si128(_mm_cmpeq_epi8(block, hyphenLead), _mm_cmpeq_epi8(next, hyphenLast));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, zero), softHyphen),
                                          _mm_and_si128(blank, BlankBytes(next, keepLineEnds)));
        if (_mm_movemask_epi8(stop) != 0)
            return;
        const unsigned blanks = static_cast<unsigned>(_mm_movemask_epi8(blank));
        if ((blanks & 1) != 0) {
            // Whether a blank at the start gives a space depends on what
            // came before.
            if (inRun || out == text)
                return;
        } else if (inRun) {
            closeRun();
        }
        // The store may reach no further than the block just read: out never
        // passes p.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_or_si128(_mm_andnot_si128(blank, block), _mm_and_si128(blank, space)));
        // A blank at the end may open a run with what follows: it starts the
        // next block instead.
        const ptrdiff_t taken = (blanks & 0x8000) != 0 ? 15 : 16;
        p += taken;
        out += taken;
    }
}
#endif

// Both forms of the collapse: Char is wchar_t (a character a unit) or char
// (UTF-8, where every byte of a character beyond ASCII is above 32, so only
// the soft hyphen needs its two bytes looked at). end is where the text's
// terminating zero is, for the UTF-8 form's blocks (null for the wide form).
template <class Char>
int CollapseText(Char* text, const Char* end, int mode, bool* endedVisible)
{
    using Unit = std::make_unsigned_t<Char>;
    auto unit = [](Char c) { return static_cast<uint32_t>(static_cast<Unit>(c)); };
    // The first unit of a soft hyphen, which stops the copying of a word,
    // and the units of a soft hyphen at p (0 for none).
    constexpr uint32_t kSoftHyphenStart = sizeof(Char) == 1 ? 0xC2 : 0x00AD;
    auto softHyphen = [&unit](const Char* p) -> int {
        if constexpr (sizeof(Char) == 1)
            return unit(p[0]) == 0xC2 && unit(p[1]) == 0xAD ? 2 : 0;
        else
            return unit(p[0]) == 0x00AD ? 1 : 0;
    };
    if (text == nullptr || *text == 0)
        return 0;
    Char* out = text;
    bool inRun = false;
    auto closeRun = [&] {
        // A run at the very start only stands for the gap after the text
        // before it.
        if (out != text || (endedVisible != nullptr && *endedVisible))
            *out++ = static_cast<Char>(' ');
        inRun = false;
    };
    const Char* p = text;
    while (*p != 0) {
        // Where the steps below give way to the blocks again (never, without
        // them).
        const Char* blocksAgain = nullptr;
#if defined(__SSE2__)
        if constexpr (sizeof(Char) == 1) {
            CollapseBlocks(p, end, out, text, inRun, mode == kCollapseKeepLineEnds, closeRun);
            if (*p == 0)
                break;
            blocksAgain = end - p > 16 ? p + 16 : nullptr;
        }
#else
        (void)end;
#endif
        do {
            if (!inRun) {
                // The characters of a word are copied in one loop.
                while (unit(*p) > 32 && unit(*p) != kSoftHyphenStart)
                    *out++ = *p++;
                if (*p == 0)
                    break;
            }
            const uint32_t c = unit(*p);
            const bool lineEnd = mode == kCollapseKeepLineEnds && (c == '\n' || c == '\r');
            if (c >= 1 && c <= 32 && !lineEnd) {
                inRun = true;
                ++p;
                continue;
            }
            // A soft hyphen only marks where a word may break.
            if (const int units = softHyphen(p)) {
                p += units;
                continue;
            }
            if (inRun)
                closeRun();
            *out++ = *p++;
        } while (*p != 0 && (blocksAgain == nullptr || p < blocksAgain));
    }
    if (inRun)
        closeRun();
    *out = 0;
    const int length = static_cast<int>(out - text);
    if (endedVisible != nullptr && length > 0)
        *endedVisible = unit(text[length - 1]) > 32;
    return length;
}

} // namespace

int CollapseWhiteSpace(wchar_t* text, int mode, bool* endedVisible)
{
    return CollapseText<wchar_t>(text, nullptr, mode, endedVisible);
}

int CollapseWhiteSpaceUtf8(char* text, size_t length, int mode, bool* endedVisible)
{
    return CollapseText<char>(text, text != nullptr ? text + length : nullptr, mode, endedVisible);
}

namespace {

// Whether a path may hold a "." or ".." segment: some segment starts with a
// dot (a name such as ".hidden" answers yes too, and takes the full road).
// Only the path counts; a query or fragment ends the scan.
bool MayHoldDotSegment(const wchar_t* path, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = path[i];
        if (c == L'?' || c == L'#')
            return false;
        if (c == L'.' && (i == 0 || path[i - 1] == L'/'))
            return true;
    }
    return false;
}

} // namespace

int ResolveHref(CWideString& out, const wchar_t* href, const wchar_t* base)
{
    if (href == nullptr)
        href = L"";
    if (*href != 0 && (HasSchemeSeparator(href + 1) ||
                       PartStartsWith(href, EPKKeywords::kMailto) || href[0] == L'#')) {
        out = href;
        return 0;
    }
    // A relative href is joined to the folder of the base (up to its last
    // "/", none when that is its first character or there is none) below a
    // root "/" of the package, so that dot segments that climb past the top
    // of the package stop there; the root is taken off again afterwards.
    const bool absolute = href[0] == L'/';
    const wchar_t* folder = base != nullptr ? base : L"";
    size_t folderLength = 0;
    if (!absolute) {
        folderLength = std::wcslen(folder);
        while (folderLength > 0 && folder[folderLength - 1] != L'/')
            --folderLength;
        folderLength = folderLength > 1 ? folderLength - 1 : 0;
    }
    const size_t hrefLength = std::wcslen(href);
    // Nearly every href of a book names its file plainly: with no segment
    // that starts with a dot on either side there is nothing to resolve, and
    // the join is written straight out.
    if (!absolute && !MayHoldDotSegment(folder, folderLength) && !MayHoldDotSegment(href, hrefLength)) {
        const size_t total = folderLength + (folderLength > 0 ? 1 : 0) + hrefLength;
        if (total == 0) {
            out.Clear();
            return 1;
        }
        wchar_t* buffer = out.Allocate(static_cast<uint32_t>(total));
        if (buffer == nullptr)
            throw std::bad_alloc();
        std::wmemcpy(buffer, folder, folderLength);
        if (folderLength > 0)
            buffer[folderLength] = L'/';
        std::wmemcpy(buffer + folderLength + (folderLength > 0 ? 1 : 0), href, hrefLength);
        return 1;
    }
    const size_t joined = absolute ? hrefLength : 1 + folderLength + (folderLength > 0 ? 1 : 0) + hrefLength;
    std::wstring path;
    path.reserve(joined);
    if (!absolute) {
        path += L'/';
        path.append(folder, folderLength);
        if (folderLength > 0)
            path += L'/';
    }
    path.append(href, hrefLength);
    // Only the path is resolved; a query or fragment stays as written.
    // (A plain scan: find_first_of asks wmemchr about each character, and
    // every link and sheet of a book comes through here.)
    size_t pathEnd = 0;
    while (pathEnd < path.size() && path[pathEnd] != L'?' && path[pathEnd] != L'#')
        ++pathEnd;
    const size_t resolved = RemoveDotSegments(path.data(), pathEnd);
    path.erase(resolved, pathEnd - resolved);
    const size_t skip = absolute ? 0 : 1;
    const size_t total = path.size() - skip;
    if (total == 0) {
        out.Clear();
        return 1;
    }
    wchar_t* buffer = out.Allocate(static_cast<uint32_t>(total));
    if (buffer == nullptr)
        throw std::bad_alloc();
    std::wmemcpy(buffer, path.data() + skip, total);
    return 1;
}
