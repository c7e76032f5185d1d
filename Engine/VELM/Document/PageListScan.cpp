#include "Engine/VELM/Document/PageListScan.h"

#include <array>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Nested sets deeper than this are read by the binder, which knows its own
// limit.
constexpr int kPlainSetDepth = 32;
// Attributes a plain tag may carry (the binder ignores names it does not
// know, but so many are no writer's).
constexpr size_t kPlainAttributes = 8;
// Beyond this the count would not fit the document's page numbers.
constexpr uint64_t kPlainMostPages = 0x7fffffff;

// What a byte may be in the plain form: bit 1 space, bit 2 a name's first
// byte, bit 4 a name's byte, bit 8 a byte of an attribute value (printable
// ASCII or space, never markup or the start of a reference).
constexpr std::array<uint8_t, 256> MakePlainClasses()
{
    std::array<uint8_t, 256> classes{};
    for (int c = 0x20; c < 0x7f; ++c)
        classes[c] = 8;
    classes['<'] = 0;
    classes['&'] = 0;
    for (int c : {' ', '\t', '\r', '\n'})
        classes[c] = 1 | 8;
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[c] |= 2 | 4;
    for (int c = 'a'; c <= 'z'; ++c)
        classes[c] |= 2 | 4;
    classes['_'] |= 2 | 4;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] |= 4;
    classes['-'] |= 4;
    classes['.'] |= 4;
    return classes;
}

constexpr std::array<uint8_t, 256> kPlainClasses = MakePlainClasses();

inline bool IsPlainClass(char c, uint8_t what) { return (kPlainClasses[static_cast<unsigned char>(c)] & what) != 0; }

// The end of an attribute value from p: its closing quote, or null when a
// byte on the way may not stand in a plain value or the text ends first.
// Values are most of a page list: sixteen bytes are looked at a step.
const char* PlainValueEnd(const char* p, const char* end, char quote)
{
#if defined(__SSE2__)
    const __m128i quotes = _mm_set1_epi8(quote);
    const __m128i low = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7f);
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    for (; end - p >= 16; p += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed: bytes beyond ASCII are negative, so below 0x20 as well.
        const __m128i odd = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(b, low), _mm_cmpeq_epi8(b, del)),
                                         _mm_or_si128(_mm_cmpeq_epi8(b, lt), _mm_cmpeq_epi8(b, amp)));
        const auto quoteAt = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, quotes)));
        const auto oddAt = static_cast<unsigned>(_mm_movemask_epi8(odd));
        if ((quoteAt | oddAt) == 0)
            continue;
        // The first mark decides; a space character among the odd bytes is
        // allowed and looked at one byte at a time from there.
        const unsigned first = static_cast<unsigned>(__builtin_ctz(quoteAt | oddAt));
        if ((quoteAt >> first) & 1u)
            return p + first;
        p += first;
        break;
    }
#endif
    for (; p < end; ++p) {
        if (*p == quote)
            return p;
        if (!IsPlainClass(*p, 8))
            return nullptr;
    }
    return nullptr;
}

class CPlainPageScan {
public:
    explicit CPlainPageScan(std::string_view text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    bool Run(uint32_t* pages)
    {
        int depth = 0;
        uint64_t count = 0;
        while (m_at < m_end) {
            if (IsPlainClass(*m_at, 1)) {
                ++m_at;
                continue;
            }
            if (Take("</PageSet")) {
                SkipSpace();
                if (!Take(">") || depth == 0)
                    return false;
                --depth;
            } else if (TakeName("<PageSet")) {
                bool empty = false;
                if (!Attributes("Count", nullptr, &empty))
                    return false;
                if (!empty && ++depth > kPlainSetDepth)
                    return false;
            } else if (TakeName("<Page")) {
                bool empty = false;
                if (!Attributes("ID", "BaseLoc", &empty))
                    return false;
                if (!empty) {
                    SkipSpace();
                    if (!Take("</Page"))
                        return false;
                    SkipSpace();
                    if (!Take(">"))
                        return false;
                }
                if (++count > kPlainMostPages)
                    return false;
            } else {
                return false;
            }
        }
        if (depth != 0)
            return false;
        *pages = static_cast<uint32_t>(count);
        return true;
    }

private:
    size_t Left() const { return static_cast<size_t>(m_end - m_at); }

    template <size_t N>
    bool Take(const char (&text)[N])
    {
        constexpr size_t size = N - 1;
        if (Left() < size || std::memcmp(m_at, text, size) != 0)
            return false;
        m_at += size;
        return true;
    }

    // The tag's name, then what may follow a name.
    template <size_t N>
    bool TakeName(const char (&tag)[N])
    {
        constexpr size_t size = N - 1;
        if (Left() <= size || std::memcmp(m_at, tag, size) != 0)
            return false;
        const char next = m_at[size];
        if (!IsPlainClass(next, 1) && next != '/' && next != '>')
            return false;
        m_at += size;
        return true;
    }

    size_t SkipSpace()
    {
        const char* from = m_at;
        while (m_at < m_end && IsPlainClass(*m_at, 1))
            ++m_at;
        return static_cast<size_t>(m_at - from);
    }

    // The attributes through the tag's end; each required name present
    // once. *empty: the tag closed itself.
    bool Attributes(const char* first, const char* second, bool* empty)
    {
        std::array<std::string_view, kPlainAttributes> seen{};
        size_t count = 0;
        for (;;) {
            const size_t space = SkipSpace();
            if (Take("/>")) {
                *empty = true;
                break;
            }
            if (Take(">")) {
                *empty = false;
                break;
            }
            if (space == 0 || m_at >= m_end || !IsPlainClass(*m_at, 2) || count == kPlainAttributes)
                return false;
            const char* start = m_at;
            while (m_at < m_end && IsPlainClass(*m_at, 4))
                ++m_at;
            const std::string_view name(start, static_cast<size_t>(m_at - start));
            for (size_t n = 0; n < count; ++n) {
                if (seen[n] == name)
                    return false;
            }
            seen[count++] = name;
            SkipSpace();
            if (!Take("="))
                return false;
            SkipSpace();
            if (m_at >= m_end || (*m_at != '\'' && *m_at != '"'))
                return false;
            const char quote = *m_at++;
            const char* closing = PlainValueEnd(m_at, m_end, quote);
            if (closing == nullptr)
                return false;
            m_at = closing + 1;
        }
        const auto present = [&](const char* name) {
            if (name == nullptr)
                return true;
            for (size_t n = 0; n < count; ++n) {
                if (seen[n] == name)
                    return true;
            }
            return false;
        };
        return present(first) && present(second);
    }

    const char* m_at;
    const char* m_end;
};

} // namespace

bool XEKCountPlainPages(std::string_view content, uint32_t* pages)
{
    *pages = 0;
    return CPlainPageScan(content).Run(pages);
}
