/*
 * Implements a zero-terminated wide string that owns its buffer, its conversions from and to
 * narrow text, and helpers for raw strings. SetConcat and Splice build the new text in a fresh
 * buffer and pass it to Adopt, which frees the old one, so the old text survives a failed
 * allocation. Empty strings may share one static buffer, which must be ruled out before writing or
 * freeing. The narrow copy made by GetMultiByte is kept beside the text and is not refreshed when
 * the text changes.
 */
#include "Engine/Base/WideString.h"

#include "Engine/Base/Charset.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <new>
#include <sys/mman.h>
#include <utility>
#include <wchar.h>

namespace {

// The buffer of every empty string. Never written, never freed.
wchar_t g_emptyBuffer[1] = {L'\0'};

// One below the int32_t maximum, so that a length plus its terminator still fits in an int32_t.
constexpr size_t kMaxLength = static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 1;
constexpr size_t kFormatBufferChars = 1024;

// Large buffers (whole books converted at once) are written soon after they
// are allocated; aligning them to huge pages and backing them with those turns
// thousands of page faults into a few. Only a hint: where the kernel declines,
// ordinary pages serve.
constexpr size_t kHugePage = size_t{2} << 20;
// 4 MB, which is 1,048,576 characters where wchar_t has four bytes. Smaller buffers come from
// plain malloc.
constexpr size_t kHugeHintBytes = 2 * kHugePage;

wchar_t* AllocChars(size_t count)
{
    // `count` includes the terminator, hence the extra one.
    if (count > kMaxLength + 1)
        return nullptr;
    size_t bytes = count * sizeof(wchar_t);
#ifdef MADV_HUGEPAGE
    if (bytes >= kHugeHintBytes) {
        void* p = nullptr;
        if (posix_memalign(&p, kHugePage, bytes) != 0)
            return nullptr;
        // The length is rounded down to whole huge pages: for 5 MB the hint covers the first 4 MB.
        madvise(p, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
        // Memory from posix_memalign is released with free just like malloc's, so the owner need
        // not know which branch served it.
        return static_cast<wchar_t*>(p);
    }
#endif
    return static_cast<wchar_t*>(std::malloc(bytes));
}

size_t SafeLen(const wchar_t* text) { return text ? std::wcslen(text) : 0; }

// Returns the difference of the first lowered pair that differs, or 0 when both texts end together
// or n characters agree. Null counts as an empty text.
int CompareLowered(const wchar_t* a, const wchar_t* b, size_t n)
{
    static const wchar_t kEmpty[1] = {L'\0'};
    if (!a)
        a = kEmpty;
    if (!b)
        b = kEmpty;
    for (size_t i = 0; i < n; ++i) {
        // The difference of two wint_t values may not fit in an int, so it is formed in 64 bits
        // and clamped below.
        int64_t ca = static_cast<int64_t>(std::towlower(static_cast<wint_t>(a[i])));
        int64_t cb = static_cast<int64_t>(std::towlower(static_cast<wint_t>(b[i])));
        // The zero test is what ends equal texts, giving a difference of 0. Without it the
        // unlimited call from WideCompareNoCase would run past both terminators.
        if (ca != cb || a[i] == L'\0') {
            int64_t d = ca - cb;
            if (d > std::numeric_limits<int>::max())
                return std::numeric_limits<int>::max();
            if (d < std::numeric_limits<int>::min())
                return std::numeric_limits<int>::min();
            return static_cast<int>(d);
        }
    }
    return 0;
}

} // namespace

// --- construction and lifetime ---------------------------------------------

CWideString::CWideString() : m_nLength(0), m_nRoom(0), m_pBuffer(g_emptyBuffer), m_pNarrow(nullptr) {}

CWideString::CWideString(const wchar_t* text) : CWideString() { AssignRaw(text); }

// Copies the text only. The narrow copy starts out null, because sharing the pointer would free it
// twice.
CWideString::CWideString(const CWideString& other) : CWideString()
{
    SetConcat(other.m_pBuffer, static_cast<size_t>(other.m_nLength), nullptr, 0);
}

CWideString::CWideString(const char* text, int codePage) : CWideString() { AssignMultiByte(text, codePage); }

CWideString::~CWideString()
{
    if (m_pBuffer != g_emptyBuffer)
        std::free(m_pBuffer);
    std::free(m_pNarrow);
}

// Returns to the shared buffer and leaves the narrow copy alone, unlike Clear. A room of 0 marks
// the shared buffer, and ClearKeepingRoom and AssignUTF8 rely on that to avoid writing to it.
void CWideString::SetEmpty()
{
    if (m_pBuffer != g_emptyBuffer)
        std::free(m_pBuffer);
    m_pBuffer = g_emptyBuffer;
    m_nLength = 0;
    m_nRoom = 0;
}

// Takes ownership of a buffer that free can release. `room` counts characters including the
// terminator. The old buffer is gone after this, so callers finish reading from it first; nothing
// is checked or terminated here.
void CWideString::Adopt(wchar_t* buffer, size_t length, size_t room)
{
    SetEmpty();
    m_pBuffer = buffer;
    m_nLength = static_cast<int32_t>(length);
    m_nRoom = static_cast<uint32_t>(room);
}

// Resetting the pointer matters as much as the free, since the destructor frees it again without a
// test. It can be const because the narrow copy is not part of the text.
void CWideString::FreeNarrow() const
{
    std::free(m_pNarrow);
    m_pNarrow = nullptr;
}

void CWideString::Clear()
{
    SetEmpty();
    FreeNarrow();
}

// Empties the text but keeps a buffer of up to `most` characters for the next assignment; a larger
// one is given back.
void CWideString::ClearKeepingRoom(size_t most)
{
    FreeNarrow();
    // Room includes the terminator: with `most` 100 a room of 101 is kept and one of 102 is freed.
    // Testing for 0 first keeps the write below away from the shared buffer.
    if (m_nRoom == 0 || m_nRoom - 1 > most) {
        SetEmpty();
        return;
    }
    m_pBuffer[0] = L'\0';
    m_nLength = 0;
}

// The common core of copying, appending and the + operators. It returns false, with the old text
// intact, when the result is too long or memory runs out.
bool CWideString::SetConcat(const wchar_t* a, size_t na, const wchar_t* b, size_t nb)
{
    // Subtracting from the limit cannot wrap once `na` has passed, whereas adding two large
    // lengths could.
    if (na > kMaxLength || nb > kMaxLength - na)
        return false;
    size_t total = na + nb;
    if (total == 0) {
        SetEmpty();
        return true;
    }
    wchar_t* buf = AllocChars(total + 1);
    if (!buf)
        return false;
    // a or b may point into the current buffer: copy before freeing it.
    if (na)
        std::wmemcpy(buf, a, na);
    if (nb)
        std::wmemcpy(buf + na, b, nb);
    buf[total] = L'\0';
    Adopt(buf, total, total + 1);
    return true;
}

// --- access ------------------------------------------------------------------

wchar_t CWideString::GetAt(uint32_t index) const
{
    return index < static_cast<uint32_t>(m_nLength) ? m_pBuffer[index] : L'\0';
}

void CWideString::SetAt(uint32_t index, wchar_t c)
{
    // The index of the terminator is refused as well, so this can shorten the text but never
    // lengthen it.
    if (index >= static_cast<uint32_t>(m_nLength))
        return;
    if (c == L'\0') {
        // A zero ends the text; keep the length in step with it.
        if (index == 0) {
            SetEmpty();
            return;
        }
        m_nLength = static_cast<int32_t>(index);
    }
    m_pBuffer[index] = c;
}

// Gives the caller a zero-filled buffer to write into. The length is n at once, whatever is
// written later. The string still owns the buffer, so the pointer ends with the next change that
// replaces it. Null is the answer for n of 0, which also empties the string, and for a failure,
// which leaves it unchanged.
wchar_t* CWideString::Allocate(uint32_t n)
{
    if (n == 0) {
        SetEmpty();
        return nullptr;
    }
    if (n > kMaxLength)
        return nullptr;
    wchar_t* buf = static_cast<wchar_t*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(wchar_t)));
    if (!buf)
        return nullptr;
    Adopt(buf, n, static_cast<size_t>(n) + 1);
    return buf;
}

const wchar_t* WideStringOrNull(const CWideString* s) { return s ? s->GetStringOrNull() : nullptr; }

// --- comparison ------------------------------------------------------------

int CWideString::Compare(const wchar_t* text) const
{
    // Null compares like an empty text.
    if (!text)
        return m_nLength ? 1 : 0;
    return std::wcscmp(m_pBuffer, text);
}

int CWideString::CompareNoCase(const wchar_t* text) const
{
    if (!text)
        return m_nLength ? 1 : 0;
    return WideCompareNoCase(m_pBuffer, text);
}

bool CWideString::operator==(const wchar_t* text) const
{
    if (!text || !*text)
        return m_nLength == 0;
    return std::wcscmp(m_pBuffer, text) == 0;
}

bool CWideString::operator==(const CWideString& other) const
{
    // Goes by the stored lengths, so characters behind an embedded zero count too. The overload
    // for raw text stops at the first zero.
    return m_nLength == other.m_nLength &&
           std::wmemcmp(m_pBuffer, other.m_pBuffer, static_cast<size_t>(m_nLength)) == 0;
}

// Orders by content. When either side is null the addresses decide, so two nulls are equivalent
// and wcscmp never receives one.
bool WideCStrLess::operator()(const wchar_t* a, const wchar_t* b) const
{
    if (a && b)
        return std::wcscmp(a, b) < 0;
    return a < b;
}

int WideCompareNoCase(const wchar_t* a, const wchar_t* b)
{
    if (a == b)
        return 0;
    return CompareLowered(a, b, std::numeric_limits<size_t>::max());
}

int WideCompareNoCaseN(const wchar_t* a, const wchar_t* b, size_t n)
{
    if (n == 0 || a == b)
        return 0;
    return CompareLowered(a, b, n);
}

// --- search ------------------------------------------------------------------

int CWideString::Find(const wchar_t* pattern, uint32_t start) const
{
    // A start equal to the length is allowed. It points at the terminator, where an empty pattern
    // matches and any other fails.
    if (start > static_cast<uint32_t>(m_nLength))
        return -1;
    if (!pattern || !*pattern)
        return static_cast<int>(start);
    const wchar_t* hit = std::wcsstr(m_pBuffer + start, pattern);
    return hit ? static_cast<int>(hit - m_pBuffer) : -1;
}

int CWideString::FindChar(wchar_t c, uint32_t start) const
{
    // A zero character makes an empty pattern, for which Find answers `start`.
    const wchar_t pattern[2] = {c, L'\0'};
    return Find(pattern, start);
}

int CWideString::FindNarrowChar(char c, uint32_t start) const
{
    wchar_t wide[2] = {L'\0', L'\0'};
    // A byte that does not convert on its own in the locale's code page is reported as not found.
    if (ConvertMultiByteToWide(&c, 1, wide, 1, kCodePageLocale) == -1)
        return -1;
    return FindChar(wide[0], start);
}

int CWideString::ReverseFind(wchar_t c) const
{
    // The index is signed so that the loop can end below 0; an empty text starts at -1 and skips
    // it.
    for (int32_t i = m_nLength - 1; i >= 0; --i) {
        if (m_pBuffer[i] == c)
            return i;
    }
    return -1;
}

// Copies the n-th piece between separators, counted from 1. Pieces may be empty: "a,,c" split at
// "," gives "a", "" and "c", and n = 4 returns -1 with `out` untouched.
int CWideString::GetField(const wchar_t* separator, int n, CWideString& out) const
{
    if (n < 1)
        return -1;
    size_t sepLen = SafeLen(separator);
    const wchar_t* pos = m_pBuffer;
    const wchar_t* end = m_pBuffer + m_nLength;
    for (;;) {
        // An empty separator cannot split: the whole text is the one piece.
        const wchar_t* hit = sepLen ? std::wcsstr(pos, separator) : nullptr;
        const wchar_t* pieceEnd = hit ? hit : end;
        if (n == 1) {
            // The temporary lets a failed allocation return before `out` is changed.
            CWideString piece;
            if (!piece.SetConcat(pos, static_cast<size_t>(pieceEnd - pos), nullptr, 0))
                return -1;
            out = piece;
            return 0;
        }
        if (!hit)
            return -1;
        --n;
        pos = hit + sepLen;
    }
}

// --- changes -----------------------------------------------------------------

void CWideString::Append(const wchar_t* text)
{
    size_t n = SafeLen(text);
    // Every append copies the whole text into a new buffer of exact size, so building a long text
    // in many small steps gets slow.
    if (n)
        SetConcat(m_pBuffer, static_cast<size_t>(m_nLength), text, n);
}

void CWideString::Append(const CWideString& other)
{
    if (other.m_nLength)
        SetConcat(m_pBuffer, static_cast<size_t>(m_nLength), other.m_pBuffer, static_cast<size_t>(other.m_nLength));
}

void CWideString::AppendChar(wchar_t c)
{
    // A zero character would end the text where the length says it goes on.
    if (c != L'\0')
        SetConcat(m_pBuffer, static_cast<size_t>(m_nLength), &c, 1);
}

void CWideString::AppendNarrow(const char* text)
{
    if (!text || !*text)
        return;
    size_t len = std::strlen(text);
    if (len > kMaxLength)
        return;
    wchar_t* tmp = AllocChars(len + 2);
    if (!tmp)
        return;
    const char* in = text;
    size_t inLeft = len;
    char* out = reinterpret_cast<char*>(tmp);
    size_t outLeft = (len + 2) * sizeof(wchar_t);
    // What converted before a bad sequence is appended.
    CodeConvert(CodePageToConverter(kCodePageLocale, kConvertDecode), &in, &inLeft, &out, &outLeft);
    // The converter moves `out` past what it wrote, so the distance from the start is the number
    // of characters, even when it stopped early.
    size_t produced = static_cast<size_t>(reinterpret_cast<wchar_t*>(out) - tmp);
    if (produced)
        SetConcat(m_pBuffer, static_cast<size_t>(m_nLength), tmp, produced);
    std::free(tmp);
}

// The common core of Insert and Delete. Callers guarantee that index + removeCount does not exceed
// the length; it is not checked here. On failure the text is unchanged.
bool CWideString::Splice(uint32_t index, uint32_t removeCount, const wchar_t* text, size_t textLen)
{
    size_t len = static_cast<size_t>(m_nLength);
    size_t newLen = len - removeCount + textLen;
    // `textLen` is tested on its own as well, so that a sum that wrapped around cannot pass.
    if (textLen > kMaxLength || newLen > kMaxLength)
        return false;
    if (newLen == 0) {
        SetEmpty();
        return true;
    }
    wchar_t* buf = AllocChars(newLen + 1);
    if (!buf)
        return false;
    std::wmemcpy(buf, m_pBuffer, index);
    if (textLen)
        std::wmemcpy(buf + index, text, textLen);
    // Moves the tail behind the gap. Deleting 3 characters at index 2 of "abcdefg" keeps "ab" and
    // copies 7 - 2 - 3 = 2 characters from index 5, giving "abfg".
    std::wmemcpy(buf + index + textLen, m_pBuffer + index + removeCount, len - index - removeCount);
    buf[newLen] = L'\0';
    Adopt(buf, newLen, newLen + 1);
    return true;
}

// Returns the length afterwards. A bad index, an empty text or a failed allocation shows only as
// an unchanged length.
int CWideString::Insert(uint32_t index, const wchar_t* text)
{
    size_t n = SafeLen(text);
    if (index <= static_cast<uint32_t>(m_nLength) && n)
        Splice(index, 0, text, n);
    return m_nLength;
}

int CWideString::InsertChar(uint32_t index, wchar_t c)
{
    const wchar_t text[2] = {c, L'\0'};
    return Insert(index, text);
}

int CWideString::Delete(uint32_t index, uint32_t count)
{
    uint32_t len = static_cast<uint32_t>(m_nLength);
    if (index >= len || count == 0)
        return m_nLength;
    // Compared this way round because index + count could wrap for a huge count, which here simply
    // means up to the end.
    if (count > len - index)
        count = len - index;
    Splice(index, count, nullptr, 0);
    return m_nLength;
}

void CWideString::TrimRight(wchar_t c)
{
    if (c == L'\0')
        return;
    int32_t cut = m_nLength;
    while (cut > 0 && m_pBuffer[cut - 1] == c)
        --cut;
    // Also the exit for an empty string, whose shared buffer must not be written below.
    if (cut == m_nLength)
        return;
    if (cut == 0) {
        SetEmpty();
        return;
    }
    // Shortens in place: no allocation that could fail, and the room stays available.
    m_pBuffer[cut] = L'\0';
    m_nLength = cut;
}

// --- assignment --------------------------------------------------------------

bool CWideString::AssignRaw(const wchar_t* text)
{
    size_t n = SafeLen(text);
    if (n == 0) {
        Clear();
        return true;
    }
    // `text` may point into this string's own buffer, since SetConcat copies before it frees.
    return SetConcat(text, n, nullptr, 0);
}

// Exchanges pointers only, so it cannot fail. Two strings on the shared empty buffer need no
// special case, as the buffer is the same for both.
void CWideString::Swap(CWideString& other) noexcept
{
    std::swap(m_nLength, other.m_nLength);
    std::swap(m_nRoom, other.m_nRoom);
    std::swap(m_pBuffer, other.m_pBuffer);
    std::swap(m_pNarrow, other.m_pNarrow);
}

CWideString& CWideString::operator=(const wchar_t* text)
{
    AssignRaw(text);
    return *this;
}

CWideString& CWideString::operator=(const CWideString& other)
{
    // True for self-assignment and for two strings on the shared empty buffer; there is nothing to
    // copy in either case.
    if (other.m_pBuffer == m_pBuffer)
        return *this;
    FreeNarrow();
    SetConcat(other.m_pBuffer, static_cast<size_t>(other.m_nLength), nullptr, 0);
    return *this;
}

CWideString& CWideString::operator=(const char* text)
{
    AssignMultiByte(text, kCodePageLocale);
    return *this;
}

void CWideString::AssignChar(wchar_t c)
{
    if (c == L'\0') {
        Clear();
        return;
    }
    SetConcat(&c, 1, nullptr, 0);
}

void CWideString::SetUTF8(const char* text)
{
    // The old narrow copy is freed before the bytes are read, so `text` must not come from this
    // string's own GetMultiByte.
    FreeNarrow();
    AssignMultiByte(text, kCodePageUTF8);
}

// Assigns `length` bytes that need no terminator, reusing the present buffer where it has room. On
// false the old wide text stays. As in SetUTF8, `text` must not be this string's own narrow copy.
bool CWideString::AssignUTF8(const char* text, size_t length)
{
    FreeNarrow();
    // The string ends at a zero, as every other assignment ends it.
    if (text == nullptr)
        length = 0;
    else if (const void* zero = std::memchr(text, 0, length))
        length = static_cast<size_t>(static_cast<const char*>(zero) - text);
    if (length > kMaxLength)
        return false;
    // A byte a character at most: a buffer with that room is filled in
    // place, and keeps its room whatever the text's length.
    if (length < m_nRoom) {
        // A room of 0 never gets here, so the shared empty buffer is not written.
        wchar_t* end = length != 0 ? WidenUTF8To(m_pBuffer, length + 1, text, length) : m_pBuffer;
        *end = L'\0';
        m_nLength = static_cast<int32_t>(end - m_pBuffer);
        return true;
    }
    if (length == 0) {
        SetEmpty();
        return true;
    }
    // A string assigned again and again (a record reused run after run)
    // grows its room as a vector does, so that it soon fits most texts; a
    // string's first buffer is exact, and text beyond ASCII gives the rest
    // back.
    const bool grows = m_nRoom != 0;
    size_t room = length + 1;
    // With a room of 11, a text of 15 bytes needs 16 and gets 22; one of 30 bytes needs 31, more
    // than double, and gets exactly that. Near the length limit the doubling is skipped.
    if (grows && room < 2 * static_cast<size_t>(m_nRoom) && 2 * static_cast<size_t>(m_nRoom) <= kMaxLength + 1)
        room = 2 * static_cast<size_t>(m_nRoom);
    wchar_t* buf = AllocChars(room);
    if (!buf)
        return false;
    const size_t count = static_cast<size_t>(WidenUTF8To(buf, length + 1, text, length) - buf);
    // Only a string without a buffer goes back to the shared one here; a string that is growing
    // keeps its new room even for an empty result.
    if (count == 0 && !grows) {
        std::free(buf);
        SetEmpty();
        return true;
    }
    // Buffers at or above the huge-page threshold are left at full size, since realloc does not
    // promise to keep their alignment.
    if (!grows && count < length && length + 1 < kHugeHintBytes / sizeof(wchar_t)) {
        // If realloc fails the original block is still valid, so it is kept with its larger room.
        if (auto* shrunk = static_cast<wchar_t*>(std::realloc(buf, (count + 1) * sizeof(wchar_t)))) {
            buf = shrunk;
            room = count + 1;
        }
    }
    Adopt(buf, count, room);
    return true;
}

void CWideString::SetFromUTF16(const uint16_t* units, int byteCount)
{
    if (!units || byteCount < 2) {
        Clear();
        return;
    }
    // An odd last byte is dropped: 7 bytes hold 3 units. The text then ends at the first zero
    // unit, if there is one.
    size_t count = static_cast<size_t>(byteCount) / 2;
    size_t n = 0;
    while (n < count && units[n] != 0)
        ++n;
    if (n == 0) {
        Clear();
        return;
    }
    wchar_t* buf = AllocChars(n + 1);
    if (!buf)
        return;
    // Units are widened one for one, so a surrogate pair stays two separate characters.
    for (size_t i = 0; i < n; ++i)
        buf[i] = static_cast<wchar_t>(units[i]);
    buf[n] = L'\0';
    Adopt(buf, n, n + 1);
}

// Replaces the text with the decoded bytes. Unlike SetConcat it does not keep the old text on
// failure: a bad sequence, an excessive length or a lack of memory clears the string and returns
// false.
bool CWideString::AssignMultiByte(const char* text, int codePage)
{
    if (!text || !*text) {
        Clear();
        return true;
    }
    size_t bytes = std::strlen(text);
    // Every decoder yields at most one character per byte.
    if (bytes > kMaxLength - 1) {
        Clear();
        return false;
    }
    // The bound above keeps bytes + 2 within the kMaxLength + 1 characters that AllocChars
    // accepts.
    wchar_t* buf = AllocChars(bytes + 2);
    if (!buf) {
        Clear();
        return false;
    }
    const char* in = text;
    size_t inLeft = bytes;
    wchar_t* end = buf;
    int converter = CodePageToConverter(codePage, kConvertDecode);
    int r;
    if (converter == kConvUTF8ToWide) {
        // Whole books arrive as UTF-8: decoded in-house, same result as the converter.
        size_t outLeft = bytes + 2;
        r = DecodeUTF8(&in, &inLeft, &end, &outLeft);
    } else {
        char* out = reinterpret_cast<char*>(buf);
        size_t outLeft = (bytes + 2) * sizeof(wchar_t);
        r = CodeConvert(converter, &in, &inLeft, &out, &outLeft);
        end = reinterpret_cast<wchar_t*>(out);
    }
    if (r == -1) {
        std::free(buf);
        Clear();
        return false;
    }
    size_t produced = static_cast<size_t>(end - buf);
    if (produced == 0) {
        std::free(buf);
        Clear();
        return true;
    }
    buf[produced] = L'\0';
    size_t room = bytes + 2;
    // Give back what the one-character-per-byte estimate overshot.
    if (produced < bytes) {
        // Three bytes that decode to two characters shrink the room from 5 to 3. A failed realloc
        // leaves the larger block in use.
        if (void* shrunk = std::realloc(buf, (produced + 1) * sizeof(wchar_t))) {
            buf = static_cast<wchar_t*>(shrunk);
            room = produced + 1;
        }
    }
    Adopt(buf, produced, room);
    return true;
}

// --- concatenation and substrings ------------------------------------------

CWideString operator+(const CWideString& a, const CWideString& b)
{
    CWideString r;
    // If the join fails the result is empty, never a part of the text; the other + operators
    // behave the same.
    r.SetConcat(a.m_pBuffer, static_cast<size_t>(a.m_nLength), b.m_pBuffer, static_cast<size_t>(b.m_nLength));
    return r;
}

CWideString operator+(const CWideString& a, const wchar_t* b)
{
    CWideString r;
    r.SetConcat(a.m_pBuffer, static_cast<size_t>(a.m_nLength), b, SafeLen(b));
    return r;
}

CWideString operator+(const wchar_t* a, const CWideString& b)
{
    CWideString r;
    r.SetConcat(a, SafeLen(a), b.m_pBuffer, static_cast<size_t>(b.m_nLength));
    return r;
}

CWideString operator+(const CWideString& a, wchar_t c)
{
    CWideString r;
    // A zero character is passed with a count of 0, so the result is a plain copy of `a`.
    r.SetConcat(a.m_pBuffer, static_cast<size_t>(a.m_nLength), &c, c != L'\0' ? 1 : 0);
    return r;
}

CWideString CWideString::Mid(uint32_t start, uint32_t count) const
{
    CWideString r;
    uint32_t len = static_cast<uint32_t>(m_nLength);
    if (start >= len || count == 0)
        return r;
    // Cuts the count to what is there: Mid(3, 10) of "abcde" gives "de".
    if (count > len - start)
        count = len - start;
    r.SetConcat(m_pBuffer + start, count, nullptr, 0);
    return r;
}

CWideString CWideString::Left(uint32_t n) const
{
    uint32_t len = static_cast<uint32_t>(m_nLength);
    return Mid(0, n < len ? n : len);
}

CWideString CWideString::Right(uint32_t n) const
{
    uint32_t len = static_cast<uint32_t>(m_nLength);
    // Has to come before the subtraction below, which would wrap for n greater than the length.
    if (n >= len)
        return *this;
    return Mid(len - n, n);
}

// --- formatting and narrow text ---------------------------------------------

void CWideString::Format(const wchar_t* format, ...)
{
    if (!format) {
        Clear();
        return;
    }
    wchar_t buf[kFormatBufferChars];
    va_list args;
    va_start(args, format);
    // Unlike vsnprintf, vswprintf returns a negative value when the result does not fit, so a text
    // of 1024 characters or more clears the string instead of being cut. The output goes to a
    // local buffer first, so the arguments may refer to this string's own text.
    int n = std::vswprintf(buf, kFormatBufferChars, format, args);
    va_end(args);
    if (n <= 0) {
        Clear();
        return;
    }
    AssignRaw(buf);
}

// Encodes the text into a buffer that the string owns. The pointer is good until the next call or
// until something else drops the narrow copy, such as Clear or a copy assignment; callers must not
// free it. Null means that memory ran out.
const char* CWideString::GetMultiByte(int codePage) const
{
    FreeNarrow();
    size_t len = static_cast<size_t>(m_nLength);
    int converter = CodePageToConverter(codePage, kConvertEncode);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Three bytes per character on the first try and six on the second: for 10 characters 33
        // and then 66, plus one for the terminator.
        size_t outSize = (attempt == 1 ? 3 : 6) * (len + 1);
        char* buf = static_cast<char*>(std::malloc(outSize + 1));
        if (!buf)
            return nullptr;
        if (len == 0) {
            buf[0] = '\0';
            m_pNarrow = buf;
            return buf;
        }
        const char* in = reinterpret_cast<const char*>(m_pBuffer);
        size_t inLeft = len * sizeof(wchar_t);
        char* out = buf;
        size_t outLeft = outSize;
        int r = CodeConvert(converter, &in, &inLeft, &out, &outLeft);
        // E2BIG only says that the output is full. Other errors, such as a character the code page
        // cannot express, give an empty text rather than a partial one.
        if (r == -1 && errno != E2BIG) {
            buf[0] = '\0';
            m_pNarrow = buf;
            return buf;
        }
        // Input left over means the buffer was too small. Only the first attempt is repeated; the
        // second returns what fitted.
        if (inLeft > 0 && attempt == 1) {
            std::free(buf);
            continue;
        }
        *out = '\0';
        m_pNarrow = buf;
        return buf;
    }
    return nullptr;
}

// --- free functions on zero-terminated strings ------------------------------

wchar_t* WideStrDupN(const wchar_t* text, int n)
{
    if (!text)
        return nullptr;
    // With a limit, wcsnlen looks at no more than n characters, so `text` needs no terminator
    // within them. A negative n means the whole text.
    size_t len = n < 0 ? std::wcslen(text) : ::wcsnlen(text, static_cast<size_t>(n));
    // Allocated with new[], so the caller releases the copy with delete[], not free.
    wchar_t* copy = new (std::nothrow) wchar_t[len + 1];
    if (!copy)
        return nullptr;
    std::wmemcpy(copy, text, len);
    copy[len] = L'\0';
    return copy;
}

void WideStrDup(wchar_t** dest, const wchar_t* text)
{
    // The previous *dest is overwritten without being freed. It becomes null for a null text or
    // when memory runs out.
    if (dest)
        *dest = WideStrDupN(text, -1);
}

int WideStrCopyN(wchar_t* dest, size_t destSize, const wchar_t* source, size_t n)
{
    if (!dest || destSize == 0)
        return -1;
    size_t count = source ? ::wcsnlen(source, n) : 0;
    // A longer source is cut to fit and the result is still 0: a destination of 4 receives "abc"
    // from "abcde".
    if (count > destSize - 1)
        count = destSize - 1;
    if (count)
        std::wmemcpy(dest, source, count);
    dest[count] = L'\0';
    return 0;
}

int StrCopyN(char* dest, size_t destSize, const char* source, size_t n)
{
    if (!dest || destSize == 0)
        return -1;
    // Counts bytes, so a cut can fall inside a multibyte character. A null source gives an empty
    // text.
    size_t count = source ? strnlen(source, n) : 0;
    if (count > destSize - 1)
        count = destSize - 1;
    if (count)
        std::memcpy(dest, source, count);
    dest[count] = '\0';
    return 0;
}
