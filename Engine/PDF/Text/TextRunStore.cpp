#include "Engine/PDF/Text/TextRunStore.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Font/SimpleFont.h"
#include "Engine/PDF/Font/Type3Font.h"
#include "Engine/PDF/Graphics/GraphicsState.h"

namespace {

constexpr double kDirection = 0.001;
// A gap wider than this share of the run's thickness starts a new run.
constexpr double kBreakShare = 0.1;
// The first character's box: its height above and its depth below the
// baseline (or the widths across a vertical line), in font sizes.
constexpr double kAscent = 0.95;
constexpr double kDepth = 0.35;
// The runs looked back at, and the character pairs compared, for one glyph
// drawn twice.
constexpr int kDuplicateRuns = 10;
constexpr int kDuplicateComparisons = 4096;
// Merging: thickness ratio, line offset and gaps in shares of the thinner
// run.
constexpr double kThicknessRatio = 1.25;
constexpr double kSameLine = 0.25;
constexpr double kBackOverlap = 0.75;
// A script's line is at most this share of its base's, and it may start
// this share of its own thickness back over the base's end (an italic base).
constexpr double kScriptSize = 0.9;
constexpr double kScriptOverlap = 0.1;
// A gap is a word space beyond this share of the font's own space width:
// justified lines shrink their spaces to about four fifths of it, while
// kerning and italic corrections stay well below half.
constexpr double kShareOfSpace = 0.5;
// A gap of this share of the size is a word space whatever the font's own
// space: dot leaders and letter-spaced headings set their glyphs that far
// apart, and fonts with wide spaces (fixed pitch, or the default for fonts
// that tell none) would otherwise run them together.
constexpr double kWidestSpaceShare = 0.15;
// Space widths outside these shares of the em are no usable measure.
constexpr double kLeastSpace = 0.1;
constexpr double kMostSpace = 1.0;
// A font without a space width of its own: the space guessed from the middle
// of its glyph widths, when it has enough of them to tell.
constexpr double kSpaceOfMiddleWidth = 0.5;
constexpr size_t kLeastWidthsForSpace = 10;
// Neighbouring code points closer than this are taken as the same script,
// whose font size sets the space threshold.
constexpr uint32_t kSameScript = 16384;
constexpr double kClassTolerance = 1e-4;
constexpr wchar_t kRunStoreSpace = L' ';

// Start and end of an extent along one axis, in increasing order.
struct Extent {
    double low;
    double high;
};

Extent Sorted(double a, double b) { return a <= b ? Extent{a, b} : Extent{b, a}; }

double Overlap(Extent a, Extent b) { return std::min(a.high, b.high) - std::max(a.low, b.low); }

// Two runs of one line that the merging left apart: B begins beyond a word
// space after A's end, or lies wholly before A's start. Their words must not
// run together in the line's text.
bool ApartOnLine(const CDPKTextRun& a, const CDPKTextRun& b)
{
    const bool leftward = DPKSameTextClass(a.rotation, kDPKTextLeftward);
    const double gap = leftward ? a.x0 - b.x1 : b.x0 - a.x1;
    const bool before = leftward ? b.x0 >= a.x1 : b.x1 <= a.x0;
    return gap > std::min(a.spaceShare * a.fontSize, b.spaceShare * b.fontSize) || before;
}

// A sub- or superscript stands right after its base, smaller and off the
// base's line: it goes on that line, so a name and its index ("token" and a
// lowered "1") stay one word rather than two lines. The same holds for the
// base that follows a script.
bool ScriptBeside(const CDPKTextRun& a, const CDPKTextRun& b)
{
    if (!DPKSameTextClass(a.rotation, kDPKTextRightward) || !DPKSameTextClass(b.rotation, kDPKTextRightward))
        return false;
    const double ha = a.y1 - a.y0, hb = b.y1 - b.y0;
    const double smaller = std::min(ha, hb);
    if (!(smaller < kScriptSize * std::max(ha, hb)))
        return false;
    const double gap = b.x0 - a.x1;
    return gap > -kScriptOverlap * smaller && gap < kSameLine * smaller;
}

// The word-space share of the font size for text in this font: half its
// space width from Widths (or the standard metrics) where the font has one,
// else the default share. The width of code 32 counts when it is a width of
// its own, not the font's missing width.
double FontSpaceShare(const CDPKFont* font)
{
    // A composite font whose descendant names no known type keeps the kind
    // "other", which simple fonts share: only a simple font has a width table.
    if (font == nullptr || font->IsCID())
        return kDPKDefaultSpaceShare;
    switch (font->GetKind()) {
    case kDPKFontOther:
    case kDPKFontType1:
    case kDPKFontType1C:
    case kDPKFontTrueType:
        break;
    default:
        return kDPKDefaultSpaceShare;
    }
    const auto* simple = static_cast<const CDPKSimpleFont*>(font);
    const double width = simple->GetWidth(32);
    if (width >= kLeastSpace && width <= kMostSpace && width != simple->GetMissingWidth() / 1000)
        return kShareOfSpace * width;
    // Fonts that never show a space (subsets made for typeset text, whose
    // spaces are gaps) still tell their glyph widths: a word space runs about
    // half the middle one.
    std::vector<double> widths;
    widths.reserve(256);
    for (int code = 0; code < 256; ++code) {
        const double glyph = simple->GetWidth(code);
        if (glyph >= kLeastSpace && glyph <= kMostSpace)
            widths.push_back(glyph);
    }
    if (widths.size() < kLeastWidthsForSpace)
        return kDPKDefaultSpaceShare;
    const auto middle = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
    std::nth_element(widths.begin(), middle, widths.end());
    return kShareOfSpace * kSpaceOfMiddleWidth * *middle;
}

double SpaceShareOf(const CDPKFont* font) { return std::min(FontSpaceShare(font), kWidestSpaceShare); }

// A Type 3 font draws its glyphs in a space of its own choosing, so the text
// object's size says nothing of how tall its text is. Its advances do: the
// middle one of its nonzero widths (in text space) against the half em of an
// ordinary text face, turned from the horizontal to the vertical scale of
// the font matrix.
constexpr double kUsualWidth = 0.5;
constexpr double kLeastGlyphScale = 1.0 / 64;
constexpr double kMostGlyphScale = 64;

double GlyphSpaceScale(const CDPKType3Font& font)
{
    std::vector<double> widths;
    widths.reserve(256);
    for (int code = 0; code < 256; ++code) {
        const double width = std::fabs(font.GetWidth(code));
        if (width > 0 && std::isfinite(width))
            widths.push_back(width);
    }
    if (widths.empty())
        return 1;
    const auto middle = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
    std::nth_element(widths.begin(), middle, widths.end());
    double scale = *middle / kUsualWidth;
    const double* matrix = font.GetFontMatrix();
    if (matrix[0] != 0 && matrix[3] != 0)
        scale *= std::fabs(matrix[3] / matrix[0]);
    if (!std::isfinite(scale))
        return 1;
    return std::clamp(scale, kLeastGlyphScale, kMostGlyphScale);
}

} // namespace

void CDPKTextRunStore::Clear()
{
    m_current.reset();
    m_results.reset();
    m_ordered.clear();
    m_content.clear();
    m_memory.Release();
    m_hasLast = false;
    m_hasHint = false;
    m_blocks.clear();
    m_orderComparisons = 0;
    m_nesting = 0;
    m_hasArea = false;
    m_text = nullptr;
    m_state = nullptr;
    m_scaledFont = nullptr;
}

void DPKTextRunDelete::operator()(CDPKTextRun* run) const
{
    std::pmr::polymorphic_allocator<CDPKTextRun> allocator(memory);
    std::allocator_traits<decltype(allocator)>::destroy(allocator, run);
    allocator.deallocate(run, 1);
}

CDPKTextRunStore::RunPtr CDPKTextRunStore::NewRun(const CDPKTextRun* run)
{
    std::pmr::polymorphic_allocator<CDPKTextRun> allocator(&m_memory);
    CDPKTextRun* made = allocator.allocate(1);
    try {
        if (run != nullptr)
            ::new (made) CDPKTextRun(*run);
        else
            ::new (made) CDPKTextRun(&m_memory);
    } catch (...) {
        allocator.deallocate(made, 1);
        throw;
    }
    return RunPtr(made, DPKTextRunDelete{&m_memory});
}

void CDPKTextRunStore::BeginRun(const CDPKGState* state, const CDPKFontResource* text)
{
    if (m_current) {
        ++m_nesting;
        return;
    }
    m_text = text;
    m_state = state;
    OpenRun();
}

void CDPKTextRunStore::OpenRun()
{
    double size = m_text != nullptr ? m_text->GetDeviceFontSize(m_state) : 0;
    if (m_text != nullptr && m_text->font != nullptr && m_text->font->GetKind() == kDPKFontType3) {
        if (m_text->font != m_scaledFont) {
            m_scaledFont = m_text->font;
            m_glyphScale = GlyphSpaceScale(*static_cast<const CDPKType3Font*>(m_text->font));
        }
        size *= m_glyphScale;
    }
    m_fontSize = std::isfinite(size) ? size : 0;
    try {
        m_current = NewRun(nullptr);
        m_current->fontSize = m_fontSize;
        const CDPKFont* font = m_text != nullptr ? m_text->font : nullptr;
        if (font != m_spacedFont || font == nullptr) {
            m_spacedFont = font;
            m_spaceShare = SpaceShareOf(font);
        }
        m_current->spaceShare = m_spaceShare;
    } catch (const std::bad_alloc&) {
        m_current.reset();
    }
}

void CDPKTextRunStore::AddGlyph(const CDPKGState* state, double x, double y, double advanceX, double advanceY,
                                const uint32_t* codes, int count)
{
    if (!m_current)
        return;
    m_state = state;
    CDPKTextRun* run = m_current.get();
    const int n = run->Count();
    if (n >= 1) {
        const double b = run->boundaries.back();
        const double w = run->x1 - run->x0, h = run->y1 - run->y0;
        bool split = false;
        if (run->rotation == kDPKTextUpward) {
            split = run->y0 >= y && b == run->y1 ? run->y0 - (y + advanceY) > kBreakShare * w
                                                 : y - b - std::fabs(advanceY) > kBreakShare * w;
        } else if (run->rotation == kDPKTextDownward) {
            split = y >= run->y1 && b == run->y0 ? (y + advanceY) - run->y1 > kBreakShare * w
                                                 : b - (std::fabs(advanceY) + y) > kBreakShare * w;
        } else {
            split = x - b > kBreakShare * h;
        }
        if (split) {
            const bool nested = m_nesting > 0;
            EndRun();
            if (nested)
                ++m_nesting;
            else
                OpenRun();
            if (!m_current)
                return;
            run = m_current.get();
        }
    }
    if (count < 1 || codes == nullptr)
        return;
    const DPKMatrix ctm = state != nullptr ? state->ctm : DPKMatrix{};
    const double dx = (advanceX * ctm.a + advanceY * ctm.c) / count;
    const double dy = (advanceX * ctm.b + advanceY * ctm.d) / count;
    const double fs = run->fontSize;
    for (int t = 0; t < count; ++t) {
        const double xt = x + t * dx, yt = y + t * dy;
        if (run->Count() == 0) {
            if (dy > kDirection) {
                run->x0 = xt - kAscent * fs;
                run->x1 = xt + kDepth * fs;
                run->y0 = yt;
                run->y1 = yt + kAscent * fs;
            } else {
                run->x0 = xt;
                run->x1 = xt + kAscent * fs;
                if (dy < -kDirection) {
                    run->y0 = yt;
                    run->y1 = yt + kAscent * fs;
                } else if (dx < -kDirection) {
                    run->y0 = yt - kAscent * fs;
                    run->y1 = yt;
                } else {
                    run->y0 = yt - kDepth * fs;
                    run->y1 = yt + kAscent * fs;
                }
            }
        }
        if (IsDuplicate(xt, yt, dx, dy, codes[t]))
            continue;
        try {
            run->AddChar(state, xt, yt, dx, dy, codes[t]);
        } catch (const std::bad_alloc&) {
            return;
        }
    }
}

// Text drawn a second time a little aside, to look bold, must not read
// twice. A finished run whose box meets the current one and holds the same
// character where the new one falls makes the new one a duplicate: the two
// extents along the line overlap by at least three times their offset, and
// across the line their tops differ by at most a third of their overlap.
bool CDPKTextRunStore::IsDuplicate(double x, double y, double dx, double dy, uint32_t code) const
{
    const CDPKTextRun& run = *m_current;
    const bool vertical = std::fabs(dy) > kDirection;
    const double size = std::max(run.fontSize, 0.0);
    // The new character along the line; a glyph without advance takes the
    // box's nominal width.
    const double along = vertical ? y : x;
    const double advance = vertical ? dy : dx;
    const Extent mine = Sorted(along, along + (std::fabs(advance) > kDirection ? advance : kAscent * size));
    const Extent across = vertical ? Extent{run.x0, run.x1} : Extent{run.y0, run.y1};
    int looked = 0;
    int comparisons = 0;
    for (auto it = m_content.rbegin(); it != m_content.rend() && looked < kDuplicateRuns; ++it, ++looked) {
        const CDPKTextRun& other = **it;
        if (other.Count() == 0 || other.x0 > run.x1 || run.x0 > other.x1 || other.y0 > run.y1 || run.y0 > other.y1)
            continue;
        const Extent otherAcross = vertical ? Extent{other.x0, other.x1} : Extent{other.y0, other.y1};
        const double acrossOverlap = Overlap(across, otherAcross);
        const double topOffset = std::fabs(across.high - otherAcross.high);
        if (!(acrossOverlap > 0) || !(topOffset * 3 <= acrossOverlap))
            continue;
        for (int i = 0; i < other.Count(); ++i) {
            if (++comparisons > kDuplicateComparisons)
                return false;
            if (other.codes[static_cast<size_t>(i)] != code)
                continue;
            const Extent theirs = Sorted(other.StartOf(i), other.boundaries[static_cast<size_t>(i)]);
            const double overlap = Overlap(mine, theirs);
            const double offset = std::fabs(mine.low - theirs.low);
            if (overlap > 0 && overlap >= 3 * offset)
                return true;
        }
    }
    return false;
}

void CDPKTextRunStore::SetVisibleArea(double left, double bottom, double right, double top)
{
    m_area[0] = std::min(left, right);
    m_area[1] = std::min(bottom, top);
    m_area[2] = std::max(left, right);
    m_area[3] = std::max(bottom, top);
    m_hasArea = true;
}

void CDPKTextRunStore::EndRun()
{
    if (m_nesting > 0) {
        --m_nesting;
        return;
    }
    if (!m_current)
        return;
    RunPtr run = std::move(m_current);
    if (run->Count() == 0)
        return;
    if (m_hasArea && (run->x1 <= m_area[0] || run->x0 >= m_area[2] || run->y1 <= m_area[1] || run->y0 >= m_area[3]))
        return;
    try {
        RunPtr copy = NewRun(run.get());
        copy->leftward = 0;
        m_content.push_back(std::move(copy));
        InsertOrdered(std::move(run));
    } catch (const std::bad_alloc&) {
        // The run is lost; the others stay.
    }
}

namespace {

// The line position of a run for ordered insertion: where it starts across
// the line and how thick it is.
struct Across {
    double start;
    double thickness;
};

Across AcrossOf(const CDPKTextRun& r)
{
    if (r.IsHorizontal())
        return {r.y0, r.y1 - r.y0};
    return {r.x0, r.x1 - r.x0};
}

// The marks across a run's line that ordered insertion compares with: a
// fifth, a half and four fifths of its thickness.
struct LineMarks {
    double c20;
    double c50;
    double c80;
};

LineMarks MarksOf(const CDPKTextRun& r)
{
    const Across a = AcrossOf(r);
    return {a.start + 0.2 * a.thickness, a.start + 0.5 * a.thickness, a.start + 0.8 * a.thickness};
}

// Whether the last run inserted lets r follow it directly.
bool Admits(const CDPKTextRun& last, const CDPKTextRun& r, const LineMarks& m)
{
    if (r.rotation == kDPKTextUpward)
        return m.c50 <= last.x1 && (m.c20 <= last.x0 || last.y0 <= r.y1);
    if (r.rotation == kDPKTextDownward)
        return last.x0 <= m.c50 && (last.x1 <= m.c80 || r.y0 <= last.y1);
    return m.c50 <= last.y1 && (m.c20 <= last.y0 || last.x0 <= r.x1);
}

// Whether n reads after r: r goes before the first such run.
bool GoesAfter(const CDPKTextRun& r, const LineMarks& m, const CDPKTextRun& n)
{
    if (r.rotation == kDPKTextUpward)
        return n.x1 < m.c50 || (n.x0 < m.c20 && r.y1 < n.y0);
    if (r.rotation == kDPKTextDownward)
        return n.x0 > m.c50 || (n.x1 > m.c80 && n.y1 < r.y0);
    return n.y1 < m.c50 || (n.y0 < m.c20 && r.x1 < n.x0);
}

// Whether some run of a block may read after r: GoesAfter for the block's
// extreme edges. A block that answers no holds no such run, so the search
// for r's place passes it over whole.
bool MayGoAfter(const CDPKTextRun& r, const LineMarks& m, const CDPKTextRunStore::OrderBlock& b)
{
    if (r.rotation == kDPKTextUpward)
        return b.low.x1 < m.c50 || (b.low.x0 < m.c20 && r.y1 < b.high.y0);
    if (r.rotation == kDPKTextDownward)
        return b.high.x0 > m.c50 || (b.high.x1 > m.c80 && b.low.y1 < r.y0);
    return b.low.y1 < m.c50 || (b.low.y0 < m.c20 && r.x1 < b.high.x0);
}

// Blocks of the ordered list hold about the square root of its length, at
// least this many runs, and are split at twice that.
constexpr size_t kLeastBlockRuns = 32;

size_t BlockRuns(size_t total)
{
    return std::max(kLeastBlockRuns, static_cast<size_t>(std::sqrt(static_cast<double>(total))));
}

} // namespace

void CDPKTextRunStore::OrderBlock::Include(const CDPKTextRun& r)
{
    // Edges that are no number never compare true, so they widen nothing.
    const auto lower = [](double& bound, double v) {
        if (v < bound)
            bound = v;
    };
    const auto higher = [](double& bound, double v) {
        if (v > bound)
            bound = v;
    };
    lower(low.x0, r.x0);
    lower(low.x1, r.x1);
    lower(low.y0, r.y0);
    lower(low.y1, r.y1);
    higher(high.x0, r.x0);
    higher(high.x1, r.x1);
    higher(high.y0, r.y0);
    higher(high.y1, r.y1);
}

void CDPKTextRunStore::RebuildBlocks()
{
    m_blocks.clear();
    const size_t size = BlockRuns(m_ordered.size());
    for (auto it = m_ordered.begin(); it != m_ordered.end(); ++it) {
        if (m_blocks.empty() || m_blocks.back().count >= size)
            m_blocks.push_back(OrderBlock{it});
        m_blocks.back().count++;
        m_blocks.back().Include(**it);
        if (m_hasLast && it == m_lastInserted)
            m_lastBlock = m_blocks.size() - 1;
    }
}

void CDPKTextRunStore::PlaceOrdered(size_t block, RunList::iterator before, RunPtr run)
{
    const auto at = m_ordered.insert(before, std::move(run));
    if (m_blocks.empty()) {
        m_blocks.push_back(OrderBlock{at});
        block = 0;
    } else if (before == m_blocks[block].first) {
        m_blocks[block].first = at;
    }
    OrderBlock& home = m_blocks[block];
    home.count++;
    home.Include(**at);
    m_lastInserted = at;
    m_hasLast = true;
    m_lastBlock = block;
    const size_t size = BlockRuns(m_ordered.size());
    if (home.count <= 2 * size)
        return;
    // The block grew too long: its second half becomes a block of its own.
    OrderBlock front{home.first};
    auto it = home.first;
    for (; front.count < home.count / 2; ++it) {
        front.count++;
        front.Include(**it);
    }
    OrderBlock back{it};
    for (size_t i = front.count; i < home.count; ++i, ++it) {
        back.count++;
        back.Include(**it);
        if (it == m_lastInserted)
            m_lastBlock = block + 1;
    }
    m_blocks[block] = front;
    m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(block) + 1, back);
}

void CDPKTextRunStore::InsertOrdered(RunPtr run)
{
    if (m_blocks.empty() && !m_ordered.empty())
        RebuildBlocks();
    const CDPKTextRun& r = *run;
    const LineMarks marks = MarksOf(r);
    // The hint is always the run that follows the last one inserted (none
    // when that one ends the list), so both quick places lie right after it,
    // in its block.
    if (!m_hasLast || Admits(**m_lastInserted, r, marks)) {
        ++m_orderComparisons;
        if (!m_hasHint || GoesAfter(r, marks, **m_hint)) {
            PlaceOrdered(m_hasLast ? m_lastBlock : 0, m_hasLast ? std::next(m_lastInserted) : m_ordered.begin(),
                         std::move(run));
            return;
        }
    }
    // Scan from the head for the first run that reads after r, a block at a
    // time.
    size_t block = m_blocks.empty() ? 0 : m_blocks.size() - 1;
    RunList::iterator at = m_ordered.end();
    for (size_t k = 0; k < m_blocks.size() && at == m_ordered.end(); ++k) {
        ++m_orderComparisons;
        if (!MayGoAfter(r, marks, m_blocks[k]))
            continue;
        auto it = m_blocks[k].first;
        for (size_t i = 0; i < m_blocks[k].count; ++i, ++it) {
            ++m_orderComparisons;
            if (GoesAfter(r, marks, **it)) {
                at = it;
                block = k;
                break;
            }
        }
    }
    m_hasHint = at != m_ordered.end();
    m_hint = at;
    PlaceOrdered(block, at, std::move(run));
}

void CDPKTextRunStore::MergeOrdered() { Merge(m_ordered, true); }

void CDPKTextRunStore::MergeContentOrder() { Merge(m_content, false); }

void CDPKTextRunStore::Merge(RunList& list, bool ordered)
{
    // Merging unlinks runs, so the insertion marks point nowhere afterwards.
    if (ordered) {
        m_hasLast = false;
        m_hasHint = false;
        m_blocks.clear();
    }
    auto it = list.begin();
    while (it != list.end()) {
        auto next = std::next(it);
        if (next == list.end())
            break;
        CDPKTextRun& a = **it;
        const CDPKTextRun& b = **next;
        if (!DPKSameTextClass(a.rotation, b.rotation)) {
            it = next;
            continue;
        }
        const bool vertical = !a.IsHorizontal();
        if (ordered && std::fabs(a.fontSize - b.fontSize) > 0.5 * std::min(a.fontSize, b.fontSize)) {
            it = next;
            continue;
        }
        const double ta = vertical ? a.x1 - a.x0 : ordered ? std::fabs(a.y1 - a.y0) : a.y1 - a.y0;
        const double tb = vertical ? b.x1 - b.x0 : ordered ? std::fabs(b.y1 - b.y0) : b.y1 - b.y0;
        const double tmin = std::min(ta, tb), tmax = std::max(ta, tb);
        if (!(tmax < kThicknessRatio * tmin)) {
            it = next;
            continue;
        }
        const double aLow = vertical ? a.x0 : a.y0, aHigh = vertical ? a.x1 : a.y1;
        const double bLow = vertical ? b.x0 : b.y0, bHigh = vertical ? b.x1 : b.y1;
        bool sameLine;
        if (ordered) {
            sameLine = bHigh > aLow && std::fabs(bLow - aLow) < kSameLine * tmin;
        } else {
            const bool touches = (bLow >= aLow && bLow <= aHigh) || (bHigh >= aLow && bHigh <= aHigh);
            sameLine = touches && std::fabs((aLow + aHigh) / 2 - (bLow + bHigh) / 2) < kSameLine * tmin;
        }
        if (!sameLine) {
            it = next;
            continue;
        }
        const bool leftward = DPKSameTextClass(a.rotation, kDPKTextLeftward);
        double gap;
        if (DPKSameTextClass(a.rotation, kDPKTextUpward))
            gap = b.y0 - a.y1;
        else if (DPKSameTextClass(a.rotation, kDPKTextDownward))
            gap = a.y0 - b.y1;
        else if (leftward && !ordered)
            gap = a.x0 - b.x1;
        else
            gap = b.x0 - a.x1;
        bool close;
        if (vertical)
            close = -kBackOverlap * tmin < gap && gap < tmin;
        else if (ordered)
            close = (gap >= 0 && gap < tmin) || (gap < 0 && a.x0 - b.x1 < kSameLine * tmin);
        else
            close = gap < tmin;
        if (!close) {
            it = next;
            continue;
        }
        // B's start edge along the line, where a space before it ends.
        double bStart;
        if (DPKSameTextClass(a.rotation, kDPKTextUpward))
            bStart = b.y0;
        else if (DPKSameTextClass(a.rotation, kDPKTextDownward))
            bStart = b.y1;
        else if (leftward && !ordered)
            bStart = b.x1;
        else
            bStart = b.x0;
        const uint32_t last = a.codes.back(), first = b.codes.front();
        const uint32_t distance = last > first ? last - first : first - last;
        // The word space is judged by the two runs' own size: the size of
        // whichever run the page began last (a heading, a page number) says
        // nothing about the gap between these two.
        const double threshold = distance <= kSameScript
                                     ? std::min(a.spaceShare * a.fontSize, b.spaceShare * b.fontSize)
                                     : kDPKDefaultSpaceShare * tmin;
        const bool space = gap > threshold;
        try {
            a.Reserve(a.Count() + b.Count() + (space ? 1 : 0));
            if (space) {
                a.codes.push_back(static_cast<uint32_t>(kRunStoreSpace));
                a.boundaries.push_back(bStart);
            } else if (gap < 0) {
                if (ordered && !vertical) {
                    a.boundaries.back() = bStart;
                } else {
                    const double end = a.boundaries.back();
                    for (auto r = a.boundaries.rbegin();
                         r != a.boundaries.rend() && std::fabs(*r - end) <= kClassTolerance; ++r)
                        *r = bStart;
                }
            }
            a.codes.insert(a.codes.end(), b.codes.begin(), b.codes.end());
            a.boundaries.insert(a.boundaries.end(), b.boundaries.begin(), b.boundaries.end());
            // The next gap follows B's last glyph: its font's space judges it.
            a.spaceShare = b.spaceShare;
        } catch (const std::bad_alloc&) {
            it = next;
            continue;
        }
        if (vertical) {
            a.y0 = std::min(a.y0, b.y0);
            a.y1 = std::max(a.y1, b.y1);
        } else {
            if (!ordered)
                a.x0 = std::min(a.x0, b.x0);
            a.x1 = std::max(a.x1, b.x1);
        }
        list.erase(next);
    }
}

void CDPKTextRunStore::GetContentText(int separateLines, CWideString& out) const
{
    if (m_content.empty())
        return;
    std::wstring text;
    const CDPKTextRun* previous = nullptr;
    const bool horizontal = DPKIsHorizontalTextClass(m_content.front()->rotation);
    for (const auto& entry : m_content) {
        const CDPKTextRun& b = *entry;
        if (previous != nullptr && horizontal && separateLines != 0) {
            const CDPKTextRun& a = *previous;
            const bool inside = (b.y1 >= a.y0 && b.y1 <= a.y1) || (b.y0 >= a.y0 && b.y0 <= a.y1);
            const double centres = std::fabs((a.y0 + a.y1) / 2 - (b.y0 + b.y1) / 2);
            const double smaller = std::min(a.y1 - a.y0, b.y1 - b.y0);
            if (a.y1 < b.y0 || b.y1 < a.y0 || (inside && centres > kSameLine * smaller && !ScriptBeside(a, b)))
                text += L'\n';
            else if (ApartOnLine(a, b) && !text.empty() && text.back() != L' ' && b.Count() > 0 && b.codes[0] != 32)
                text += L' ';
        }
        DPKAppendCodePoints(b.codes.data(), b.Count(), text);
        previous = &b;
    }
    out.Append(text.c_str());
}

void CDPKTextRunStore::GetTextInRect(double left, double bottom, double right, double top, CWideString& out) const
{
    std::wstring text;
    bool lineFeeds = false;
    bool appended = false;
    double lastEnd = 0;
    const CDPKTextRun* previous = nullptr;
    for (const auto& entry : m_ordered) {
        const CDPKTextRun& r = *entry;
        const double centre = (r.y0 + r.y1) / 2;
        // Runs above the rectangle are passed over: the list starts at the
        // page's top, so stopping there would lose every line below.
        if (centre > top || !(centre > bottom && r.x0 < right && r.x1 > left))
            continue;
        // Characters count by their centre along the line.
        const bool horizontal = r.IsHorizontal();
        const double low = horizontal ? left : bottom, high = horizontal ? right : top;
        int first = -1, last = -1;
        for (int i = 0; i < r.Count(); ++i) {
            const double middle = (r.StartOf(i) + r.boundaries[static_cast<size_t>(i)]) / 2;
            if (first < 0 && !(middle < low))
                first = i;
            if (first >= 0 && !(middle > high))
                last = i;
        }
        if (first < 0 || last < 0)
            continue;
        if (appended) {
            if (r.StartOf(first) < lastEnd || (previous != nullptr && r.y0 > previous->y1)) {
                text += L'\n';
                lineFeeds = true;
            } else {
                text += L"    ";
            }
        }
        for (int i = first; i <= last; ++i)
            DPKAppendCodePoints(&r.codes[static_cast<size_t>(i)], 1, text);
        appended = true;
        lastEnd = r.boundaries[static_cast<size_t>(last)];
        previous = &r;
    }
    if (lineFeeds)
        text += L'\n';
    out.Append(text.c_str());
}

bool CDPKTextRunStore::IsOnText(double x, double y) const
{
    return std::any_of(m_content.begin(), m_content.end(),
                       [&](const RunPtr& r) { return r->x0 < x && x < r->x1 && r->y0 < y && y < r->y1; });
}

CDPKTextSpanList* CDPKTextRunStore::NewResults()
{
    m_results.reset();
    try {
        m_results = std::make_unique<CDPKTextSpanList>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return m_results.get();
}
