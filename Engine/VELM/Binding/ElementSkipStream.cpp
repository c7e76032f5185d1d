#include "Engine/VELM/Binding/ElementSkipStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORVIA_SKIP_AVX2 1
#endif

namespace {

constexpr size_t kSkipStreamPiece = 65536;
// The first pieces are smaller, so that the first bytes come soon: what
// reads the stream starts on them while the rest is made.
constexpr size_t kSkipStreamFirstPiece = 8192;

bool IsXmlSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Most tags of the content tell at their first letter that they are not
// the element's: a tag whose name does not begin with the first letter of
// the name. Markup declarations, instructions and markup cut short are
// never sure.
inline bool SurelyOtherTag(const uint8_t* lt, size_t rest, uint8_t first)
{
    if (rest < 3)
        return false;
    const uint8_t c = lt[1];
    if (c == '!' || c == '?')
        return false;
    return (c == '/' ? lt[2] : c) != first;
}

#if defined(ORVIA_SKIP_AVX2)
// The block scan of NextMarkupInside thirty-two places at once, on
// processors that have the instructions: the first place whose '<' may
// open markup of the name (its first letter and its last at their places,
// after "<" or "</"; or "<!", "<?"), or where too few bytes are left to
// look that far.
__attribute__((target("avx2"))) const uint8_t* SkipCandidateAvx2(const uint8_t* p, const uint8_t* end,
                                                                  const std::string& name, uint32_t* marks)
{
    const size_t length = name.size();
    const __m256i open = _mm256_set1_epi8('<');
    const __m256i slash = _mm256_set1_epi8('/');
    const __m256i letter = _mm256_set1_epi8(name.front());
    const __m256i last = _mm256_set1_epi8(name.back());
    const __m256i bang = _mm256_set1_epi8('!');
    const __m256i query = _mm256_set1_epi8('?');
    for (; end - p >= static_cast<ptrdiff_t>(34 + length); p += 32) {
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2));
        const __m256i openEnd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + length));
        const __m256i closeEnd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + length + 1));
        const __m256i opening = _mm256_and_si256(_mm256_cmpeq_epi8(b1, letter), _mm256_cmpeq_epi8(openEnd, last));
        const __m256i closing = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(b1, slash), _mm256_cmpeq_epi8(b2, letter)),
                                                 _mm256_cmpeq_epi8(closeEnd, last));
        const __m256i after = _mm256_or_si256(_mm256_or_si256(opening, closing),
                                              _mm256_or_si256(_mm256_cmpeq_epi8(b1, bang), _mm256_cmpeq_epi8(b1, query)));
        const auto found = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(b0, open), after)));
        if (found != 0) {
            *marks = found;
            return p;
        }
    }
    *marks = 0;
    return p;
}

bool SkipHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

bool SkipStartsWith(const uint8_t* in, size_t size, std::string_view text)
{
    return size >= text.size() && std::memcmp(in, text.data(), text.size()) == 0;
}

} // namespace

CXEKElementSkipper::CXEKElementSkipper(std::string name) : m_name(std::move(name))
{
    m_headSize = std::min<size_t>(m_name.size(), sizeof m_head);
    std::memcpy(&m_head, m_name.data(), m_headSize);
    m_headMask = m_headSize == sizeof m_head ? ~uint64_t{0} : (uint64_t{1} << (8 * m_headSize)) - 1;
}

size_t CXEKElementSkipper::AtMarkup(const uint8_t* in, size_t size, bool final, std::string& out)
{
    const bool keep = Keeping();
    const auto other = [&] {
        if (keep)
            out.push_back('<');
        return size_t{1};
    };
    if (size < 2)
        return final ? other() : 0;
    if (in[1] == '!' || in[1] == '?') {
        // Enough bytes to tell "<![CDATA[" and "<!DOCTYPE" apart.
        if (size < 9 && !final)
            return 0;
        const auto until = [&](size_t opening, const char* closing) {
            if (keep)
                out.append(reinterpret_cast<const char*>(in), opening);
            m_after = m_state;
            m_until = closing;
            m_state = State::kUntil;
            return opening;
        };
        if (SkipStartsWith(in, size, "<!--"))
            return until(4, "-->");
        if (SkipStartsWith(in, size, "<![CDATA["))
            return until(9, "]]>");
        if (SkipStartsWith(in, size, "<?"))
            return until(2, "?>");
        if (keep && SkipStartsWith(in, size, "<!DOCTYPE")) {
            out.push_back('<');
            m_state = State::kPassAll;
            return 1;
        }
        return other();
    }
    // A tag: of the name when the name and a delimiter follow. Most tags
    // differ within the bytes at hand and pass at once.
    const bool closing = in[1] == '/';
    const size_t at = closing ? 2 : 1;
    const size_t name = m_name.size();
    const size_t avail = size - at;
    if (std::memcmp(in + at, m_name.data(), std::min(avail, name)) != 0)
        return other();
    if (avail <= name)
        return final ? other() : 0;
    const uint8_t next = in[at + name];
    if (closing && !keep && (IsXmlSpace(next) || next == '>')) {
        if (m_depth == 1 && m_capturing) {
            m_capture->append(reinterpret_cast<const char*>(m_captureFrom), static_cast<size_t>(in - m_captureFrom));
            m_capturing = false;
        }
        m_state = State::kEndTag;
        return at + name;
    }
    if (!closing && (IsXmlSpace(next) || next == '>' || next == '/')) {
        // The element stays, empty: its reader still learns it is there.
        if (keep) {
            ++m_startTags;
            out.append("<").append(m_name);
            if (!m_keepStartTags)
                out.append("/>");
        }
        m_tagKept = keep && m_keepStartTags;
        m_quote = 0;
        m_slash = false;
        m_state = State::kStartTag;
        return at + name;
    }
    return other();
}

size_t CXEKElementSkipper::InStartTag(const uint8_t* in, size_t size, std::string& out)
{
    // A kept tag goes out as read up to its '>', which becomes "/>".
    const auto keptUpTo = [&](size_t end) {
        if (m_tagKept)
            out.append(reinterpret_cast<const char*>(in), end);
    };
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = in[i];
        if (m_quote != 0) {
            if (c == static_cast<uint8_t>(m_quote))
                m_quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            m_quote = static_cast<char>(c);
            m_slash = false;
        } else if (c == '>') {
            keptUpTo(i);
            if (m_tagKept)
                out.append(m_slash ? ">" : "/>");
            if (!m_slash) {
                ++m_depth;
                m_skipped = true;
                if (m_depth == 1 && m_capture != nullptr && m_startTags == 1 && m_tagKept) {
                    m_capturing = true;
                    m_captureFrom = in + i + 1;
                }
            }
            m_tagKept = false;
            m_state = m_depth > 0 ? State::kInside : State::kText;
            return i + 1;
        } else {
            m_slash = c == '/';
        }
    }
    keptUpTo(size);
    return size;
}

bool CXEKElementSkipper::MayBeOwnMarkup(const uint8_t* lt, size_t rest) const
{
    // Too few bytes to tell, a comment, CDATA section or instruction: the
    // caller looks (and waits for more when it must).
    if (rest < 2 || lt[1] == '!' || lt[1] == '?')
        return true;
    const bool closing = lt[1] == '/';
    const size_t at = closing ? 2 : 1;
    const size_t name = m_name.size();
    // Most tags of the content differ within the name's first eight bytes:
    // one load tells them.
    if (rest >= at + sizeof m_head) {
        uint64_t head = 0;
        std::memcpy(&head, lt + at, sizeof head);
        if ((head & m_headMask) != m_head)
            return false;
    }
    if (rest <= at + name)
        return rest <= at || std::memcmp(lt + at, m_name.data(), rest - at) == 0;
    if (std::memcmp(lt + at, m_name.data(), name) != 0)
        return false;
    const uint8_t next = lt[at + name];
    return IsXmlSpace(next) || next == '>' || (!closing && next == '/');
}

const uint8_t* CXEKElementSkipper::NextMarkupInside(const uint8_t* from, size_t size) const
{
    // Nothing of the content is kept: every tag that is not one of the
    // element's own is passed over here, where a large outline of small
    // tags spends its time. Blocks of 16 bytes pass at once unless they
    // hold markup that may be the element's, instead of a search call per
    // tag.
    const uint8_t* end = from + size;
    const uint8_t* p = from;
    const bool quick = !m_name.empty();
    const uint8_t first = quick ? static_cast<uint8_t>(m_name[0]) : 0;
#if defined(ORVIA_SKIP_AVX2)
    if (quick && SkipHasAvx2()) {
        for (;;) {
            uint32_t marks = 0;
            p = SkipCandidateAvx2(p, end, m_name, &marks);
            if (marks == 0)
                break;
            for (; marks != 0; marks &= marks - 1) {
                const uint8_t* lt = p + __builtin_ctz(marks);
                if (MayBeOwnMarkup(lt, static_cast<size_t>(end - lt)))
                    return lt;
            }
            p += 32;
        }
    }
#endif
#if defined(__SSE2__)
    if (quick) {
        // A '<' counts only when the name's first letter follows it (or
        // follows "</"), or a '!' or '?' does: three loads a byte apart
        // tell it for sixteen places at once.
        const __m128i open = _mm_set1_epi8('<');
        const __m128i slash = _mm_set1_epi8('/');
        const __m128i letter = _mm_set1_epi8(static_cast<char>(first));
        const __m128i bang = _mm_set1_epi8('!');
        const __m128i query = _mm_set1_epi8('?');
        for (; end - p >= 18; p += 16) {
            const auto* at = reinterpret_cast<const __m128i*>(p);
            const __m128i b0 = _mm_loadu_si128(at);
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
            const __m128i after = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b1, letter), _mm_cmpeq_epi8(b1, bang)),
                                               _mm_or_si128(_mm_cmpeq_epi8(b1, query),
                                                            _mm_and_si128(_mm_cmpeq_epi8(b1, slash),
                                                                          _mm_cmpeq_epi8(b2, letter))));
            auto marks =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(b0, open), after)));
            for (; marks != 0; marks &= marks - 1) {
                const uint8_t* lt = p + __builtin_ctz(marks);
                if (MayBeOwnMarkup(lt, static_cast<size_t>(end - lt)))
                    return lt;
            }
        }
    }
#endif
    for (; p < end; ++p) {
        p = static_cast<const uint8_t*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        if (p == nullptr)
            return nullptr;
        if (!(quick && SurelyOtherTag(p, static_cast<size_t>(end - p), first)) &&
            MayBeOwnMarkup(p, static_cast<size_t>(end - p)))
            return p;
    }
    return nullptr;
}

size_t CXEKElementSkipper::Filter(const uint8_t* in, size_t size, bool final, std::string& out)
{
    if (m_capturing)
        m_captureFrom = in;
    const size_t used = FilterPiece(in, size, final, out);
    // The piece's left-out bytes up to where the scan stopped; the rest
    // comes again at the front of the next piece.
    if (m_capturing)
        m_capture->append(reinterpret_cast<const char*>(m_captureFrom), static_cast<size_t>(in + used - m_captureFrom));
    return used;
}

size_t CXEKElementSkipper::FilterPiece(const uint8_t* in, size_t size, bool final, std::string& out)
{
    size_t at = 0;
    while (at < size) {
        const uint8_t* from = in + at;
        const size_t left = size - at;
        switch (m_state) {
        case State::kPassAll:
            out.append(reinterpret_cast<const char*>(from), left);
            return size;
        case State::kText:
        case State::kInside: {
            const uint8_t* lt = m_state == State::kInside ? NextMarkupInside(from, left)
                                                          : static_cast<const uint8_t*>(std::memchr(from, '<', left));
            const size_t plain = lt != nullptr ? static_cast<size_t>(lt - from) : left;
            if (Keeping())
                out.append(reinterpret_cast<const char*>(from), plain);
            at += plain;
            if (lt == nullptr)
                return size;
            const size_t used = AtMarkup(lt, size - at, final, out);
            if (used == 0)
                return at; // the markup is cut by the end of the piece
            at += used;
            break;
        }
        case State::kUntil: {
            const std::string_view view(reinterpret_cast<const char*>(from), left);
            const std::string_view closing(m_until);
            const size_t found = view.find(closing);
            size_t take = 0;
            if (found != std::string_view::npos) {
                take = found + closing.size();
                m_state = m_after;
            } else {
                // The last bytes may begin the closing mark.
                take = final ? left : (left >= closing.size() ? left - (closing.size() - 1) : 0);
            }
            if (Keeping())
                out.append(view.data(), take);
            at += take;
            if (found == std::string_view::npos)
                return at;
            break;
        }
        case State::kStartTag:
            at += InStartTag(from, left, out);
            break;
        case State::kEndTag: {
            const auto* gt = static_cast<const uint8_t*>(std::memchr(from, '>', left));
            if (gt == nullptr)
                return size;
            at += static_cast<size_t>(gt - from) + 1;
            --m_depth;
            m_state = m_depth > 0 ? State::kInside : State::kText;
            break;
        }
        }
    }
    return at;
}

int CXEKElementSkipStream::Refill()
{
    m_out.clear();
    m_outAt = 0;
    const size_t piece = m_piece == 0 ? kSkipStreamFirstPiece : m_piece;
    m_piece = std::min(piece * 2, kSkipStreamPiece);
    // The inner stream writes over the room: it is not cleared first.
    if (m_held + piece > m_inRoom) {
        const size_t room = m_held + std::max(piece, kSkipStreamPiece);
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[room]);
        if (grown == nullptr)
            return EngineResult::kOutOfMemory;
        if (m_held > 0)
            std::memcpy(grown.get(), m_in.get(), m_held);
        m_in = std::move(grown);
        m_inRoom = room;
    }
    int64_t got = 0;
    const int read = m_inner->Read(m_in.get() + m_held, static_cast<int64_t>(piece), &got);
    if (read != EngineResult::kOk)
        return read;
    if (got < 0 || got > static_cast<int64_t>(piece))
        return EngineResult::kFailed;
    const bool final = got == 0;
    const size_t size = m_held + static_cast<size_t>(got);
    const size_t used = m_skipper.Filter(m_in.get(), size, final, m_out);
    m_held = size - used;
    std::memmove(m_in.get(), m_in.get() + used, m_held);
    m_innerDone = final;
    return EngineResult::kOk;
}

int CXEKElementSkipStream::Read(void* buffer, int64_t count, int64_t* read)
{
    if (const int refused = CheckReadArguments(buffer, count, read, m_inner != nullptr); refused != 0)
        return refused;
    auto* to = static_cast<uint8_t*>(buffer);
    int64_t given = 0;
    // Whole reads until the end: a reader takes a short read for the end.
    while (given < count) {
        if (m_outAt < m_out.size()) {
            given += static_cast<int64_t>(TakeHeld(reinterpret_cast<const uint8_t*>(m_out.data()), m_out.size(),
                                                   &m_outAt, to + given, count - given));
            continue;
        }
        if (m_innerDone)
            break;
        if (m_stop != nullptr && m_stop->load(std::memory_order_acquire))
            return EngineResult::kFailed;
        const int result = Refill();
        if (result != EngineResult::kOk)
            return result;
    }
    *read = given;
    m_delivered += given;
    return EngineResult::kOk;
}

#undef ORVIA_SKIP_AVX2
