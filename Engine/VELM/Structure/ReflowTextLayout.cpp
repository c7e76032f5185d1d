// Laying reflow items out and reading the result: the build into flat glyph
// and line records, page measuring, rows, and the geometric queries.
#include "Engine/VELM/Structure/ReflowTextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Engine/Base/RWLock.h"
#include "Engine/Layout/Complex/IComplexBlockProcessor.h"
#include "Engine/Layout/Stream/IStreamBlockProcessor.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/StyleTable.h"

namespace {

// Bits 0, 2 and 3 of the layout engine's options.
constexpr unsigned kReflowLayoutOptions = 13;
// Without a style table a line may not begin with a space.
constexpr int kDefaultLeadingSpaceFlag = 1;
// Passed from Begin to Build and MeasurePage, which both turn it into kOk: having no text left at
// the offset is not an error.
constexpr int kNothingToLay = -1;

// Codes 1 to 3 count quarter turns, so 3 gives 270. Any other code, negative ones included, reads
// as upright.
int QuarterTurnsToDegrees(int code)
{
    switch (code) {
    case 1:
        return 90;
    case 2:
        return 180;
    case 3:
        return 270;
    default:
        return 0;
    }
}

CXEKFontCache* ReflowTextLayoutFontManagerOf(const CXEKNode& node)
{
    CXEKDocContext* context = node.GetContext();
    return context != nullptr ? context->GetFontCache() : nullptr;
}

// A null item or a negative length counts as 0, so a walk over the items cannot step backwards.
int32_t ItemLength(const CXEKHtmlItem* item) { return item != nullptr ? std::max(item->GetLength(), 0) : 0; }

int64_t TotalLength(const std::vector<CXEKHtmlItem*>& items)
{
    int64_t total = 0;
    for (const CXEKHtmlItem* item : items)
        total += ItemLength(item);
    return total;
}

// Whether the items go on past the offset. A page of a long story is built
// from the items up to it, not from all of them: the walk stops there.
bool ReachesPast(const std::vector<CXEKHtmlItem*>& items, int32_t offset)
{
    int64_t total = 0;
    for (const CXEKHtmlItem* item : items) {
        total += ItemLength(item);
        // Strictly past: with items of 3 and 4 characters, offset 6 still has text but offset 7 is
        // the end, and Begin then reports nothing to lay.
        if (total > offset)
            return true;
    }
    return false;
}

// A layout that stopped because the rectangle was full is as good as one that ran out of text; a
// bounded page of a long story normally ends that way.
bool LayoutSucceeded(int result) { return result == kComplexLayoutDone || result == kComplexLayoutFull; }

// Distance from the point to the box; 0 inside.
double DistanceToBox(double x, double y, const XEKLayoutLine& line)
{
    // For a box from (10, 0) to (50, 20), the point (53, 24) is 3 off across and 4 off down, so
    // the distance is 5.
    const double dx = x < line.x0 ? line.x0 - x : (x > line.x1 ? x - line.x1 : 0.0);
    const double dy = y < line.y0 ? line.y0 - y : (y > line.y1 ? y - line.y1 : 0.0);
    return std::sqrt(dx * dx + dy * dy);
}

void ShiftGlyph(XEKLayoutGlyph& glyph, double shift)
{
    glyph.originY += shift;
    glyph.y0 += shift;
    glyph.y1 += shift;
}

void FillCharEntry(const XEKLayoutGlyph& glyph, double dx, double dy, XEKLineGlyphInfo& entry)
{
    // Cleared first because callers reuse their arrays: the object values of an earlier image
    // entry must not stay behind in a character's. GetGlyphRange changes the kind afterwards for
    // images.
    entry = XEKLineGlyphInfo();
    entry.kind = kXEKLineGlyphChar;
    entry.visible = glyph.visible;
    entry.charCode = glyph.charCode;
    entry.originX = glyph.originX + dx;
    entry.originY = glyph.originY + dy;
    entry.x0 = glyph.x0 + dx;
    entry.y0 = glyph.y0 + dy;
    entry.x1 = glyph.x1 + dx;
    entry.y1 = glyph.y1 + dy;
}

} // namespace

CXEKTextLayout::CXEKTextLayout(CXEKDocContext* context) : m_source(context)
{
    SetContext(context);
    CXEKFontCache* fontManager = context != nullptr ? context->GetFontCache() : nullptr;
    // A failed allocation leaves the engine null instead of throwing. PrepareProcessor then
    // refuses to make a processor, and Draw returns kBadArgument.
    m_fontEngine.reset(new (std::nothrow) CXEKLayoutFontEngine(fontManager));
    if (m_fontEngine)
        m_fontEngine->SetFontTable(&m_source.GetFontTable());
}

CXEKTextLayout::~CXEKTextLayout()
{
    // The processor was created with the addresses of m_source and the font engine, so it goes
    // before either of them.
    DestroyProcessor();
    m_source.Reset(nullptr, nullptr, 0);
}

void CXEKTextLayout::DestroyProcessor()
{
    if (m_processor != nullptr) {
        DestroyStreamBlockProcessor(m_processor);
        m_processor = nullptr;
    }
}

void CXEKTextLayout::Reset()
{
    // Drops the result of a build but keeps the processor and the font engine, which the next
    // build uses again.
    m_glyphs.clear();
    m_lines.clear();
    m_rows.clear();
    m_firstLine = 0;
    m_glyphBase = 0;
    m_items = nullptr;
}

// Returns 1 when the processor is ready, else 0. A bounded build lays out into the page rectangle
// itself; an unbounded one opens the side towards which lines stack, so the whole story fits in
// one layout.
int CXEKTextLayout::PrepareProcessor(bool bounded)
{
    CXEKStyleTable* table = m_source.GetStyleTable();
    // The table keeps its reflow settings in the order flags, hyphenation
    // language, writing mode, leading-space flag.
    m_writingMode = table != nullptr ? table->GetSettingA() : 0;
    __MP_BOX rect{0, 0, m_width, m_height};
    if (!bounded) {
        // Vertical lines stack across the page, so the right edge opens; horizontal lines stack
        // downwards, so the bottom does. For another writing mode there is no known side to open
        // and the build fails.
        if (m_writingMode == 1)
            rect.X1 = kUnbounded;
        else if (m_writingMode == 0)
            rect.Y1 = kUnbounded;
        else
            return 0;
    }
    m_rectRight = rect.X1;
    m_rectBottom = rect.Y1;
    // The processor is kept between builds and takes the new rectangle here. The settings below
    // are applied every time, since the style table can differ from one build to the next.
    if (m_processor != nullptr) {
        m_processor->SetLayoutRect(&rect);
    } else {
        if (!m_fontEngine)
            return 0;
        // The processor pulls its items through NextItem, called on m_source, so Begin has to
        // point m_source at the items before a layout runs.
        m_processor = CreateStreamBlockProcessor(&rect, kLayoutUnitPixel, m_resolution, &m_source,
                                                 &CXEKLayoutContext::NextItem, m_fontEngine.get());
        if (m_processor == nullptr)
            return 0;
    }
    m_processor->SetHyphenationLanguage(table != nullptr ? table->GetHyphenation() : 0);
    m_processor->SetWritingMode(m_writingMode);
    m_processor->SetLayoutOptions(kReflowLayoutOptions);
    m_processor->SetTrimLineStart(table != nullptr ? table->GetSettingB() : kDefaultLeadingSpaceFlag);
    return 1;
}

// Shared first half of Build and MeasurePage: it drops the old records, checks the arguments, and
// readies the processor and the item source. The result is kOk, kNothingToLay or an error, and the
// caller lays out only on kOk.
int CXEKTextLayout::Begin(CXEKPageHolder* pages, const std::vector<CXEKHtmlItem*>* items, int32_t start, bool bounded)
{
    m_glyphs.clear();
    m_lines.clear();
    m_rows.clear();
    m_firstLine = 0;
    // Written as negated comparisons so that a NaN width or zoom is refused as well as zero and
    // negative ones.
    if (!(m_width > 0) || !(m_zoom > 0) || start < 0)
        return kBadArgument;
    // The list is kept by pointer, not copied. GetGlyphRange and Draw walk it again later, so it
    // must outlive this layout's use and stay unchanged until the next build.
    m_items = items;
    // The story offset of glyph 0. A bounded page from offset 500 holds only its own glyphs, so
    // the base is 500; an unbounded build lays out from the story's beginning whatever the start,
    // so it is 0.
    m_glyphBase = bounded ? start : 0;
    if (items == nullptr || !ReachesPast(*items, start))
        return kNothingToLay;
    if (PrepareProcessor(bounded) != 1)
        return kFailed;
    m_source.Reset(pages, items, bounded ? start : 0);
    m_source.SetScale(m_zoom);
    m_source.SetDpi(m_resolution);
    m_source.SetLayoutSize(m_width, m_height);
    return kOk;
}

// Lays out the items and copies the result into m_glyphs, m_lines and m_rows, on which the queries
// work. With nothing to lay it returns kOk and leaves them empty. An unbounded build places the
// line holding start at position.
int CXEKTextLayout::Build(CXEKPageHolder* pages, const std::vector<CXEKHtmlItem*>* items, int32_t start,
                          double position, bool bounded)
{
    const int begun = Begin(pages, items, start, bounded);
    if (begun == kNothingToLay)
        return kOk;
    if (begun != kOk)
        return begun;

    CXEKFontCache* fontManager = ReflowTextLayoutFontManagerOf(*this);
    {
        // Layout uses the shared font cache, so its lock is held for writing until the records
        // have been copied out.
        CRWLockGuard hold(fontManager != nullptr ? fontManager->GetLock() : CRWLock(), CRWLockGuard::kWrite);
        // False only for a page that begins in the middle of the story.
        const bool fresh = !bounded || start == 0;
        const int result = m_processor->LayoutStreamEx(&fresh, false);
        IStreamBlockLayoutEnumerator* enumerator = m_processor->GetLayoutEnumerator();
        if (!LayoutSucceeded(result) || enumerator == nullptr)
            return kFailed;

        double matrix[6];
        enumerator->GetMatrix(matrix);
        // The page width replaces the enumerator's own x offset, because in an unbounded vertical
        // build the layout rectangle's right edge is kUnbounded rather than the page's.
        if (m_writingMode == 1)
            matrix[4] = m_width;
        m_matrix.a = static_cast<float>(matrix[0]);
        m_matrix.b = static_cast<float>(matrix[1]);
        m_matrix.c = static_cast<float>(matrix[2]);
        m_matrix.d = static_cast<float>(matrix[3]);
        m_matrix.e = static_cast<float>(matrix[4]);
        m_matrix.f = static_cast<float>(matrix[5]);
        // A matrix that cannot be inverted leaves the identity as its inverse, not values from an
        // earlier build.
        if (!CFloatMatrix::Invert(m_matrix, m_inverse))
            m_inverse = CFloatMatrix();

        m_glyphs.reserve(static_cast<size_t>(std::max(enumerator->GetCharCount(), 0)));
        // Glyphs come before lines: CopyLines takes added hyphens back out of m_glyphs.
        CopyGlyphs(enumerator);
        CopyLines(enumerator);
        // The processor owns its enumerator; the records were copied out.
        enumerator->Reset();
    }
    if (!bounded)
        ShiftToStart(start, position);
    // Rows copy the tops and bottoms of their lines, so they are built after the shift.
    BuildRowGroups();
    return kOk;
}

void CXEKTextLayout::CopyGlyphs(IStreamBlockLayoutEnumerator* enumerator)
{
    enumerator->Reset();
    StreamOutputItem record;
    while (enumerator->NextChar()) {
        // A new record each time, so a field the enumerator leaves unset does not carry over from
        // the previous character.
        record = StreamOutputItem();
        enumerator->GetCharInfo(&record);
        XEKLayoutGlyph glyph;
        glyph.x0 = record.box.X0;
        glyph.y0 = record.box.Y0;
        glyph.x1 = record.box.X1;
        glyph.y1 = record.box.Y1;
        glyph.charCode = record.nChar;
        glyph.glyphIndex = record.nGlyphIndex;
        glyph.scale = record.dScale > 0 ? record.dScale : 1.0;
        glyph.visible = record.bVisible;
        glyph.boxRotation = QuarterTurnsToDegrees(record.nExtraQuarterTurns);
        glyph.glyphRotation = QuarterTurnsToDegrees(record.nLineQuarterTurns);
        // Only characters carry a pen position; objects are placed by box.
        if (record.nKind == kItemText) {
            // Other kinds keep the default pen position, which is why HitTest compares them by the
            // left edge of their box.
            glyph.originX = record.x;
            glyph.originY = record.y;
        }
        m_glyphs.push_back(glyph);
    }
}

void CXEKTextLayout::CopyLines(IStreamBlockLayoutEnumerator* enumerator)
{
    enumerator->Reset();
    StreamLineRecord record;
    while (enumerator->NextLine()) {
        record = StreamLineRecord();
        enumerator->GetLineInfo(&record);
        XEKLayoutLine line;
        // Clamped before the cast; a negative position would otherwise become a huge unsigned
        // index.
        line.firstGlyph = static_cast<uint32_t>(std::max(record.nFirstTextPosition, 0));
        line.glyphCount = static_cast<uint32_t>(std::max(record.nItemCount, 0));
        line.x0 = record.dStart;
        line.x1 = record.dEnd;
        line.y0 = record.dTop;
        line.y1 = record.dBottom;
        line.rowShare = std::max(record.nBesideCount, 0);
        line.trailing.scale = 1.0;
        if (!m_lines.empty()) {
            // A hyphen added at a break has no place in the text: the next
            // line starts one record early. It moves out of the vector onto
            // the line it ends, so glyph indexes stay text positions.
            XEKLayoutLine& previous = m_lines.back();
            const uint64_t previousEnd = uint64_t(previous.firstGlyph) + previous.glyphCount;
            // Say a line starts at 0 with 11 records, the last a hyphen, and the next line starts
            // at 10. Since 10 is below 11, record 10 becomes the first line's trailing glyph, its
            // count drops to 10, and the erase brings the next line's first character down to
            // index 10. The copy has to precede the erase.
            if (line.firstGlyph < previousEnd && previous.glyphCount > 0 && line.firstGlyph < m_glyphs.size()) {
                previous.trailing = m_glyphs[line.firstGlyph];
                --previous.glyphCount;
                m_glyphs.erase(m_glyphs.begin() + line.firstGlyph);
            }
        }
        m_lines.push_back(line);
    }
}

// Moves the whole layout vertically so that the line holding start has its top at position. If
// that line's top is at 300 and position is 0, everything moves by -300 and earlier lines end up
// above it. When no line reaches start, nothing moves and m_firstLine stays 0.
void CXEKTextLayout::ShiftToStart(int32_t start, double position)
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const XEKLayoutLine& line = m_lines[i];
        if (int64_t(line.firstGlyph) + line.glyphCount <= start)
            continue;
        m_firstLine = static_cast<int32_t>(i);
        // Worked out before the loops, since they change the very line it is read from.
        const double shift = position - line.y0;
        for (XEKLayoutGlyph& glyph : m_glyphs)
            ShiftGlyph(glyph, shift);
        for (XEKLayoutLine& each : m_lines) {
            each.y0 += shift;
            each.y1 += shift;
            // Trailing glyphs are no longer in m_glyphs, so the loop above missed them.
            ShiftGlyph(each.trailing, shift);
        }
        return;
    }
}

// Finds where a page from start ends, without copying glyphs or lines. Begin has already cleared
// the records of an earlier build, so the queries find no lines afterwards.
int CXEKTextLayout::MeasurePage(CXEKPageHolder* pages, const std::vector<CXEKHtmlItem*>* items, int32_t start,
                                int32_t* endOffset, int32_t* textEnded)
{
    const int begun = Begin(pages, items, start, true);
    if (begun == kNothingToLay) {
        // With no text left, the page ends where it starts and textEnded is 0, not 1.
        if (endOffset != nullptr)
            *endOffset = start;
        if (textEnded != nullptr)
            *textEnded = 0;
        return kOk;
    }
    if (begun != kOk)
        return begun;
    CXEKFontCache* fontManager = ReflowTextLayoutFontManagerOf(*this);
    CRWLockGuard hold(fontManager != nullptr ? fontManager->GetLock() : CRWLock(), CRWLockGuard::kWrite);
    const bool fresh = start == 0;
    const int result = m_processor->LayoutStreamEx(&fresh, true);
    IStreamBlockLayoutEnumerator* enumerator = m_processor->GetLayoutEnumerator();
    if (!LayoutSucceeded(result) || enumerator == nullptr)
        return kFailed;
    // The processor counts from the page's first character; pagination goes
    // on from the offset in the items.
    const int64_t end = int64_t(start) + std::max(enumerator->GetCharCount(), 0);
    const int64_t total = TotalLength(*items);
    // From start 500, a count of 320 gives 820; with 800 characters in the items, 800 is reported
    // and textEnded is 1.
    if (endOffset != nullptr)
        *endOffset = static_cast<int32_t>(std::min<int64_t>(end, total));
    if (textEnded != nullptr)
        *textEnded = end >= total ? 1 : 0;
    return kOk;
}

// Gathers lines standing side by side into rows. Each row takes at least one line and no line is
// skipped, so the line counts add up to m_lines, as LineOfChar needs.
void CXEKTextLayout::BuildRowGroups()
{
    m_rows.clear();
    const size_t count = m_lines.size();
    size_t i = 0;
    while (i < count) {
        const XEKLayoutLine& line = m_lines[i];
        XEKLayoutRow row{line.y0, line.y1, 1};
        size_t j = i + 1;
        const size_t last = std::min(count - 1, i + static_cast<size_t>(line.rowShare));
        while (j <= last && j < count && m_lines[j].y1 <= line.y1) {
            // Only the top can grow; the loop condition keeps joined lines from passing the
            // bottom.
            row.top = std::min(row.top, m_lines[j].y0);
            ++row.lineCount;
            ++j;
        }
        m_rows.push_back(row);
        i = j;
    }
}

// Returns the first line that ends past the index, counting lines through the rows to give the row
// as well. An index past the end gives the last line with a row one past the last; without lines
// that is -1 and row 0.
int32_t CXEKTextLayout::LineOfChar(int32_t index, int32_t* row) const
{
    int32_t line = 0;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        for (int32_t k = 0; k < m_rows[r].lineCount && static_cast<size_t>(line) < m_lines.size(); ++k, ++line) {
            const XEKLayoutLine& each = m_lines[static_cast<size_t>(line)];
            if (int64_t(each.firstGlyph) + each.glyphCount > index) {
                if (row != nullptr)
                    *row = static_cast<int32_t>(r);
                return line;
            }
        }
    }
    if (row != nullptr)
        *row = static_cast<int32_t>(m_rows.size());
    return static_cast<int32_t>(m_lines.size()) - 1;
}

// On entry count is the room in out, on return the number of entries written. Each glyph is
// matched to its item, which decides the entry's kind.
int CXEKTextLayout::GetGlyphRange(int32_t lineIndex, double dx, double dy, bool withoutTrailing, XEKLineGlyphInfo* out,
                                  int32_t* count) const
{
    if (lineIndex < 0 || static_cast<size_t>(lineIndex) >= m_lines.size() || m_items == nullptr || m_glyphs.empty() ||
        out == nullptr || count == nullptr)
        return kFailed;
    const XEKLayoutLine& line = m_lines[static_cast<size_t>(lineIndex)];
    // Kept apart because count is overwritten next, while the trailing glyph below depends on the
    // room the caller gave.
    const int32_t requested = std::max(*count, 0);
    const int32_t wanted = static_cast<int32_t>(std::min<int64_t>(requested, line.glyphCount));
    *count = wanted;

    // Items are counted in the story's offsets, glyphs from the build's start.
    const int64_t first = int64_t(line.firstGlyph);
    const int64_t end = std::min<int64_t>(first + wanted, static_cast<int64_t>(m_glyphs.size()));
    int64_t glyph = first;
    // With a base of 500 and items of 300 and 400 characters, the items cover -500 to -200 and
    // -200 to 200, so glyph 0 belongs to the second.
    int64_t itemStart = -m_glyphBase;
    int32_t written = 0;
    for (const CXEKHtmlItem* item : *m_items) {
        if (glyph >= end)
            break;
        const int64_t itemEnd = itemStart + ItemLength(item);
        if (itemEnd <= glyph) {
            itemStart = itemEnd;
            continue;
        }
        const int kind = item->GetKind();
        const int64_t stop = std::min(itemEnd, end);
        for (; glyph < stop; ++glyph) {
            const XEKLayoutGlyph& g = m_glyphs[static_cast<size_t>(glyph)];
            XEKLineGlyphInfo& entry = out[written++];
            FillCharEntry(g, dx, dy, entry);
            if (kind == kXEKItemBreak) {
                // A break reads as a line feed, whatever code the layout gave it.
                entry.charCode = 10;
            } else if (kind == kXEKItemImage) {
                const auto* image = static_cast<const CXEKHtmlImage*>(item);
                entry.kind = kXEKLineGlyphObject;
                entry.objectValue[0] = image->objectID;
                entry.objectValue[1] = image->unitID;
            }
            // Ruby and group characters are written as the characters they
            // are, so every entry counted back is one the caller can read.
        }
        itemStart = itemEnd;
    }
    // Glyphs the items do not reach (a story shorter than its layout) are
    // still the line's.
    for (; glyph < end; ++glyph)
        FillCharEntry(m_glyphs[static_cast<size_t>(glyph)], dx, dy, out[written++]);
    *count = written;
    // The trailing glyph goes one past the returned count and is not included in it. A line of 10
    // glyphs needs room for at least 11.
    if (!withoutTrailing && line.trailing.charCode != 0 && requested > static_cast<int32_t>(line.glyphCount))
        FillCharEntry(line.trailing, dx, dy, out[written]);
    return kOk;
}

// Looks for a line containing the point, then for the nearest one, then for the glyph in it. The
// index counts from the build's first glyph, not from the story's start.
int CXEKTextLayout::HitTest(double x, double y, int32_t first, int32_t count, double dx, double dy,
                            int32_t* index) const
{
    if (m_lines.empty() || index == nullptr)
        return kFailed;
    x -= dx;
    y -= dy;
    const int64_t from = std::clamp<int64_t>(first, 0, static_cast<int64_t>(m_lines.size()) - 1);
    // A count below 1 still searches one line, and the 64-bit sum cannot overflow for large
    // arguments.
    const int64_t to =
        std::clamp<int64_t>(int64_t(first) + std::max(count, 1) - 1, from, static_cast<int64_t>(m_lines.size()) - 1);
    int64_t found = -1;
    for (int64_t i = from; i <= to && found < 0; ++i) {
        const XEKLayoutLine& line = m_lines[static_cast<size_t>(i)];
        if (x >= line.x0 && x <= line.x1 && y >= line.y0 && y <= line.y1)
            found = i;
    }
    if (found < 0) {
        double best = std::numeric_limits<double>::infinity();
        for (int64_t i = from; i <= to; ++i) {
            const double distance = DistanceToBox(x, y, m_lines[static_cast<size_t>(i)]);
            // Strictly less, so the earlier of two equally near lines is taken.
            if (distance < best) {
                best = distance;
                found = i;
            }
        }
    }
    // Reached when no distance is below infinity, as for a point infinitely far away.
    if (found < 0)
        found = from;
    const XEKLayoutLine& line = m_lines[static_cast<size_t>(found)];
    std::vector<XEKLineGlyphInfo> entries;
    try {
        // The extra entry keeps the pointer non-null for a line without glyphs; GetGlyphRange
        // refuses a null array.
        entries.resize(size_t(line.glyphCount) + 1);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    int32_t written = static_cast<int32_t>(line.glyphCount);
    // The offsets are 0 because they were already taken off the point.
    if (GetGlyphRange(static_cast<int32_t>(found), 0, 0, true, entries.data(), &written) != kOk)
        written = 0;
    int32_t before = 0;
    while (before < written) {
        const XEKLineGlyphInfo& entry = entries[static_cast<size_t>(before)];
        const double edge = entry.kind == kXEKLineGlyphChar ? entry.originX : entry.x0;
        // With pen positions 10, 20 and 30, x = 24 stops at the third glyph and the index is the
        // second's. A point left of the first glyph gives the first.
        if (edge > x)
            break;
        ++before;
    }
    *index = static_cast<int32_t>(line.firstGlyph) + (before != 0 ? before - 1 : 0);
    return kOk;
}

// Lays out from the first item into one bounded box at zoom 1. The size and zoom set here stay in
// force for later builds.
int CXEKTextLayout::LayOutParagraph(CXEKPageHolder* pages, const std::vector<CXEKHtmlItem*>* items, double width,
                                    double height)
{
    SetSize(width, height);
    SetZoom(1.0);
    return Build(pages, items, 0, 0, true);
}
