// Queries of the structure document on its last reflow page and on the
// story: line boxes and contents, hit tests, range rectangles, stepping,
// reflow positions against the fixed pages, text and search.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/DoubleVector.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/TextHelpers.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageDistiller.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/Structure/ReflowTextLayout.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"

namespace {

// As a paragraph index this marks a place past the story, and as an element index it asks for the
// last element. The loops over paragraph indexes stop on it, because one more step would wrap to 0
// and start over.
constexpr uint32_t kStructureDocQueryAllBits = 0xFFFFFFFFu;

// Strict order by paragraph, then by element: {2, 9} comes before {3, 0}. Equal positions give
// false, so the range queries refuse an empty range along with a reversed one.
bool Before(const __EK_FLOWPOSITION& a, const __EK_FLOWPOSITION& b)
{
    return a.nParaIndex != b.nParaIndex ? a.nParaIndex < b.nParaIndex : a.nElemIndex < b.nElemIndex;
}

// Length in elements. A null paragraph, one whose items are not built and one with a negative
// total all count as 0, so callers skip them in the same way as an empty paragraph.
int64_t StructureDocQueryLengthOf(IXEKReflowParagraph* paragraph)
{
    return paragraph != nullptr && paragraph->GetItems() != nullptr ? std::max<int32_t>(paragraph->GetTotalLength(), 0)
                                                                    : 0;
}

// Clamped at 0 so that a running sum over items cannot go backwards.
int StructureDocQueryItemLength(const CXEKHtmlItem* item) { return item != nullptr ? std::max(item->GetLength(), 0) : 0; }

__EK_BOX ToBox(const CDoubleRect& r) { return {r.left, r.top, r.right, r.bottom}; }

CDoubleRect MapRect(const CFloatMatrix& matrix, double left, double top, double right, double bottom)
{
    CDoubleRect out;
    CFloatMatrix::TransformRect(out, matrix, CDoubleRect(left, top, right, bottom));
    return out;
}

// The leaves of a paragraph's items, in order.
void Leaves(IXEKReflowParagraph* paragraph, XEKHtmlItemList& out)
{
    // Cleared first, so a null or unbuilt paragraph leaves an empty list. The pointers are
    // borrowed from the paragraph's items and are good only while it keeps them.
    out.clear();
    if (paragraph == nullptr || paragraph->GetItems() == nullptr)
        return;
    for (CXEKHtmlItem* item : *paragraph->GetItems())
        if (item != nullptr)
            item->CollectLeaves(out);
}

// The page a leaf's elements come from.
int32_t PageOfItem(const CXEKHtmlItem* item)
{
    if (item == nullptr)
        return 0;
    if (item->GetKind() == kXEKItemText)
        return static_cast<const CXEKHtmlText*>(item)->pageID;
    if (item->GetKind() == kXEKItemImage)
        return static_cast<const CXEKHtmlImage*>(item)->pageID;
    // Other kinds of item carry no page here; 0 stands for no page ID, as it does in PageIDOf.
    return 0;
}

} // namespace

int CXEKStructureDoc::GetLineBox(int line, __EK_BOX* box, __EK_FLOWPOSITION* start)
{
    if (m_textLayout == nullptr)
        return kNoTextLayout;
    const auto& lines = m_textLayout->GetLines();
    // Added in 64 bits so that a large line number cannot overflow before the range check.
    const int64_t index = int64_t(line) + m_page.firstLine;
    if (line < 0 || index >= static_cast<int64_t>(lines.size()))
        return EngineResult::kInvalidArgument;
    const XEKLayoutLine& l = lines[static_cast<size_t>(index)];
    // The page's offsets are added in layout coordinates, before the matrix; adding them to the
    // mapped box would move it wrongly whenever the matrix scales or turns.
    if (box != nullptr)
        *box = ToBox(MapRect(m_textLayout->GetMatrix(), l.x0 + m_page.crossOrigin, l.y0 + m_page.shift,
                             l.x1 + m_page.crossOrigin, l.y1 + m_page.shift));
    if (start != nullptr) {
        CXEKPageHolder pages(m_owner);
        // firstGlyph counts from the start of the layout, which itself begins startOffset elements
        // into the start paragraph. With startOffset 40 and firstGlyph 25 the line begins 65
        // elements after the start of that paragraph.
        const int found = PositionOfOffset(&pages, m_page.startParagraph, m_page.startOffset + int64_t(l.firstGlyph),
                                           start);
        if (found != EngineResult::kOk)
            return found;
    }
    return EngineResult::kOk;
}

// The line's elements from the layout, with the page each comes from.
static int FillLineElements(const CXEKTextLayout& layout, const XEKHtmlItemList& items, int32_t index, double dx,
                            double dy, std::vector<__EK_FLOWELEMINFO>& out)
{
    const XEKLayoutLine& line = layout.GetLines()[static_cast<size_t>(index)];
    std::vector<XEKLineGlyphInfo> glyphs;
    try {
        glyphs.resize(size_t(line.glyphCount) + 1);
        // The list gets its full size here, so it has one entry for each glyph of the line
        // whatever happens below.
        out.assign(line.glyphCount, __EK_FLOWELEMINFO{1, 1, 0, 0, 0, 0, 0, {}});
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    int32_t written = static_cast<int32_t>(line.glyphCount);
    // If the glyphs cannot be read, the entries keep their default values and the call still
    // succeeds.
    if (line.glyphCount > 0 && layout.GetGlyphRange(index, dx, dy, true, glyphs.data(), &written) != 0)
        written = 0;
    // Page IDs by walking the items to the line's first element once.
    size_t item = 0;
    // item and itemStart carry over from one element to the next. Offsets only grow along the
    // line, so one walk over the items serves the whole line.
    int64_t itemStart = 0;
    for (int32_t i = 0; i < written && static_cast<size_t>(i) < out.size(); ++i) {
        const XEKLineGlyphInfo& g = glyphs[static_cast<size_t>(i)];
        __EK_FLOWELEMINFO& e = out[static_cast<size_t>(i)];
        e.elementType = g.kind;
        e.visible = g.visible;
        e.character = static_cast<uint32_t>(g.charCode);
        e.startX = g.originX;
        e.startY = g.originY;
        e.objectID = g.objectValue[0];
        e.boundary = {g.x0, g.y0, g.x1, g.y1};
        const int64_t offset = int64_t(line.firstGlyph) + i;
        // Steps past items that end at or before the element, empty ones included. With lengths 3,
        // 0 and 4, offset 3 passes the first two and lands on the third.
        while (item < items.size() && itemStart + StructureDocQueryItemLength(items[item]) <= offset)
            itemStart += StructureDocQueryItemLength(items[item++]);
        if (item < items.size())
            e.pageID = PageOfItem(items[item]);
    }
    return EngineResult::kOk;
}

// The positions and boundaries are in layout coordinates with the page's offsets added, not yet
// mapped by the matrix. GetLineInfo maps them itself, and GetRangeRectsOfKind joins them first and
// maps the result.
int CXEKStructureDoc::GetLineElements(int line, std::vector<__EK_FLOWELEMINFO>& out)
{
    out.clear();
    if (m_textLayout == nullptr)
        return kNoTextLayout;
    const int64_t index = int64_t(line) + m_page.firstLine;
    if (line < 0 || index >= static_cast<int64_t>(m_textLayout->GetLines().size()))
        return EngineResult::kInvalidArgument;
    return FillLineElements(*m_textLayout, m_pageItems, static_cast<int32_t>(index), m_page.crossOrigin, m_page.shift,
                            out);
}

// On success with elements given, the caller owns the new[] array. The count is reported even when
// elements is null, and an empty line succeeds with count 0 and no array.
int CXEKStructureDoc::GetLineInfo(int line, __EK_BOX* box, __EK_FLOWPOSITION* start, int* count,
                                  __EK_FLOWELEMINFO** elements)
{
    if (count != nullptr)
        *count = 0;
    if (elements != nullptr)
        *elements = nullptr;
    const int boxed = GetLineBox(line, box, start);
    if (boxed != EngineResult::kOk)
        return boxed;
    std::vector<__EK_FLOWELEMINFO> list;
    const int filled = GetLineElements(line, list);
    if (filled != EngineResult::kOk)
        return filled;
    if (count != nullptr)
        *count = static_cast<int>(list.size());
    if (list.empty() || elements == nullptr)
        return EngineResult::kOk;
    auto* array = new (std::nothrow) __EK_FLOWELEMINFO[list.size()];
    if (array == nullptr) {
        // The count was already reported above; it goes back to 0 so that it does not promise
        // entries in a null array.
        if (count != nullptr)
            *count = 0;
        return EngineResult::kOutOfMemory;
    }
    const CFloatMatrix& matrix = m_textLayout->GetMatrix();
    for (size_t i = 0; i < list.size(); ++i) {
        __EK_FLOWELEMINFO e = list[i];
        // Only elements of kind 1 have their start point mapped; the others keep theirs in layout
        // coordinates, while the boundary below is mapped for each element.
        if (e.elementType == 1) {
            CDoubleVector point(e.startX, e.startY);
            CFloatMatrix::TransformPoint(matrix, point);
            e.startX = point.x;
            e.startY = point.y;
        }
        e.boundary = ToBox(MapRect(matrix, e.boundary.left, e.boundary.top, e.boundary.right, e.boundary.bottom));
        array[i] = e;
    }
    *elements = array;
    return EngineResult::kOk;
}

// Finds the line by y alone; x just has to be positive. The lines are expected to run down the
// page, since the first one that reaches the point answers.
int CXEKStructureDoc::GetLineIndexAt(__EK_POS* point, int* line)
{
    if (m_textLayout == nullptr)
        return kNoTextLayout;
    // Written as a negated comparison so that a NaN coordinate is refused too.
    if (point == nullptr || line == nullptr || !(point->x > 0) || !(point->y > 0))
        return EngineResult::kInvalidArgument;
    if (m_page.lineCount <= 0)
        return EngineResult::kFailed;
    double previousBottom = 0;
    for (int i = 0; i < m_page.lineCount; ++i) {
        __EK_BOX box;
        const int found = GetLineBox(i, &box, nullptr);
        if (found != EngineResult::kOk)
            return found;
        // A point in the gap belongs to the nearer line.
        if (i > 0 && point->y <= box.top - (box.top - previousBottom) / 2) {
            *line = i - 1;
            return EngineResult::kOk;
        }
        if (point->y <= box.bottom) {
            *line = i;
            return EngineResult::kOk;
        }
        previousBottom = box.bottom;
    }
    *line = m_page.lineCount;
    // Below the last line the answer is lineCount, one past the last line of the page, and still a
    // success; callers must check for it before using it as a line.
    return EngineResult::kOk;
}

// Turns two points on the page into a range of story positions whose end is exclusive. The points
// are not sorted, so from has to be the earlier one in reading order.
int CXEKStructureDoc::HitTestLine(__EK_POS* from, __EK_POS* to, __EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end)
{
    if (m_textLayout == nullptr || m_textLayout->GetGlyphs().empty() || m_page.lineCount <= 0)
        return kNoTextLayout;
    if (from == nullptr || to == nullptr || start == nullptr || end == nullptr)
        return EngineResult::kInvalidArgument;
    int32_t offsets[2] = {0, 0};
    const __EK_POS* points[2] = {from, to};
    for (int i = 0; i < 2; ++i) {
        // The points arrive in page coordinates while the layout tests in its own, hence the
        // inverse matrix; the page's offsets go into the hit test itself.
        CDoubleVector p(points[i]->x, points[i]->y);
        CFloatMatrix::TransformPoint(m_textLayout->GetInverseMatrix(), p);
        const int hit = m_textLayout->HitTest(p.x, p.y, m_page.firstLine, m_page.lineCount, m_page.crossOrigin,
                                              m_page.shift, &offsets[i]);
        if (hit != CXEKTextLayout::kOk)
            return hit == CXEKTextLayout::kNoMemory ? EngineResult::kOutOfMemory : kNoTextLayout;
    }
    CXEKPageHolder pages(m_owner);
    const int first = PositionOfOffset(&pages, m_page.startParagraph, m_page.startOffset + int64_t(offsets[0]), start);
    if (first != EngineResult::kOk)
        return first;
    // One is added to make the end exclusive: hits on elements 4 and 9 give the range 4 to 10, and
    // two hits on the same element still select that element.
    return PositionOfOffset(&pages, m_page.startParagraph, m_page.startOffset + int64_t(offsets[1]) + 1, end);
}

// Rectangles covering the elements from start up to but not including end, in page coordinates.
// Kind 0 takes elements of every kind, another value just that kind. The caller owns the new[]
// array; kNoRange means nothing on this page matched.
int CXEKStructureDoc::GetRangeRectsOfKind(__EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end, int kind, __EK_BOX** rects,
                                          int* count)
{
    if (rects != nullptr)
        *rects = nullptr;
    if (count != nullptr)
        *count = 0;
    if (m_textLayout == nullptr || m_page.lineCount <= 0)
        return kNoTextLayout;
    if (start == nullptr || end == nullptr || rects == nullptr || count == nullptr || !Before(*start, *end))
        return EngineResult::kInvalidArgument;
    CXEKPageHolder pages(m_owner);
    // Element offsets from the page's start paragraph, so that lines and
    // positions compare in one measure.
    auto offsetOf = [&](const __EK_FLOWPOSITION& pos) -> int64_t {
        // Sums the paragraphs between the page's start paragraph and the position. With start
        // paragraph 5 of length 30, position {6, 4} is offset 34. A position before the start
        // paragraph becomes -1, which the clamping below turns into the start of the page.
        int64_t offset = 0;
        for (uint32_t i = m_page.startParagraph; i < pos.nParaIndex && i != kStructureDocQueryAllBits; ++i) {
            IXEKReflowParagraph* paragraph = GetLaidOutParagraph(&pages, i);
            if (paragraph == nullptr)
                break;
            offset += StructureDocQueryLengthOf(paragraph);
        }
        return pos.nParaIndex < m_page.startParagraph ? -1 : offset + pos.nElemIndex;
    };
    const auto& lines = m_textLayout->GetLines();
    const int64_t startOffset = offsetOf(*start);
    const int64_t endOffset = offsetOf(*end);
    // Adds startOffset because offsetOf counts from the beginning of the start paragraph, while
    // firstGlyph counts from the beginning of the layout.
    auto lineFirst = [&](int i) {
        return int64_t(lines[static_cast<size_t>(m_page.firstLine + i)].firstGlyph) + m_page.startOffset;
    };
    int first = 0;
    while (first < m_page.lineCount && lineFirst(first) <= startOffset)
        ++first;
    if (first == m_page.lineCount) {
        // Every line starts at or before start: the last may still hold it.
        const XEKLayoutLine& last = lines[static_cast<size_t>(m_page.firstLine + m_page.lineCount - 1)];
        if (lineFirst(m_page.lineCount - 1) + last.glyphCount <= startOffset)
            return kNoRange;
    }
    first = std::max(first - 1, 0);
    std::vector<CDoubleRect> found;
    for (int i = first; i < m_page.lineCount && lineFirst(i) < endOffset; ++i) {
        std::vector<__EK_FLOWELEMINFO> elements;
        const int filled = GetLineElements(i, elements);
        if (filled != EngineResult::kOk)
            return filled;
        const int64_t base = lineFirst(i);
        // Cuts the range to this line. For a line that begins at 20 with 25 elements, the range 30
        // to 50 gives elements 10 to 24; a line wholly inside the range gives all of its elements.
        const int64_t from = std::clamp<int64_t>(startOffset - base, 0, static_cast<int64_t>(elements.size()));
        const int64_t to = std::clamp<int64_t>(endOffset - base, 0, static_cast<int64_t>(elements.size()));
        // Starts closed on each line, so a rectangle cannot reach over two lines.
        bool open = false;
        for (int64_t k = from; k < to; ++k) {
            const __EK_FLOWELEMINFO& e = elements[static_cast<size_t>(k)];
            // An element of another kind ends the current rectangle, so that the next match does
            // not stretch it across the element left out.
            if (kind != 0 && e.elementType != kind) {
                open = false;
                continue;
            }
            const CDoubleRect b(e.boundary.left, e.boundary.top, e.boundary.right, e.boundary.bottom);
            if (open) {
                CDoubleRect& r = found.back();
                // A new rectangle starts only if the bottoms differ by at least half the smaller
                // height and the shared height is at most that half. Spans 100 to 110 and 94 to
                // 104 differ by 6 and share 4, against a half of 5, so they split; 96 to 106
                // differs by 4 and is joined.
                const double half = std::min(r.bottom - r.top, b.bottom - b.top) / 2;
                const double overlap =
                    (r.bottom - r.top) + (b.bottom - b.top) - (std::max(r.bottom, b.bottom) - std::min(r.top, b.top));
                if (!(std::fabs(r.bottom - b.bottom) >= half && overlap <= half)) {
                    CDoubleRect::Union(r, r, b);
                    continue;
                }
            }
            try {
                found.push_back(b);
            } catch (const std::bad_alloc&) {
                return EngineResult::kOutOfMemory;
            }
            open = true;
        }
    }
    if (found.empty())
        return kNoRange;
    auto* array = new (std::nothrow) __EK_BOX[found.size()];
    if (array == nullptr)
        return EngineResult::kOutOfMemory;
    // Mapped only after joining: the tests on bottoms and heights above hold in layout coordinates
    // and would fail under a matrix that turns the page.
    for (size_t i = 0; i < found.size(); ++i)
        array[i] = ToBox(MapRect(m_textLayout->GetMatrix(), found[i].left, found[i].top, found[i].right,
                                 found[i].bottom));
    *rects = array;
    *count = static_cast<int>(found.size());
    return EngineResult::kOk;
}

// Steps to the next element, passing over paragraphs without elements. The position is changed in
// place: after a failed step past the last paragraph it no longer holds the old place, so a caller
// that needs it keeps a copy.
int CXEKStructureDoc::GetNextPosition(__EK_FLOWPOSITION* pos)
{
    if (pos == nullptr)
        return EngineResult::kInvalidArgument;
    // Both fields with all bits set mark the end of the story, from which there is no next step.
    if (pos->nParaIndex == kStructureDocQueryAllBits && pos->nElemIndex == kStructureDocQueryAllBits)
        return kPastTheStory;
    CXEKPageHolder pages(m_owner);
    IXEKReflowParagraph* paragraph = GetLaidOutParagraph(&pages, pos->nParaIndex);
    if (paragraph == nullptr)
        return kNoParagraph;
    // Compared in 64 bits so that adding 1 to the largest element index does not wrap. In a
    // paragraph of 5 elements, 3 goes to 4, and 4 goes on to the next paragraph.
    if (int64_t(pos->nElemIndex) + 1 < StructureDocQueryLengthOf(paragraph)) {
        ++pos->nElemIndex;
        return EngineResult::kOk;
    }
    pos->nElemIndex = 0;
    for (;;) {
        // Stops one short of the reserved index, so a step can neither produce the mark nor wrap
        // to paragraph 0.
        if (pos->nParaIndex == kStructureDocQueryAllBits - 1)
            return kPastTheStory;
        ++pos->nParaIndex;
        IXEKReflowParagraph* next = GetLaidOutParagraph(&pages, pos->nParaIndex);
        if (next == nullptr)
            return kPastTheStory;
        if (StructureDocQueryLengthOf(next) > 0)
            return EngineResult::kOk;
    }
}

// The mirror of GetNextPosition, except that a failed step leaves the position as it was.
int CXEKStructureDoc::GetPrevPosition(__EK_FLOWPOSITION* pos)
{
    if (pos == nullptr)
        return EngineResult::kInvalidArgument;
    // Inside a paragraph nothing is laid out and the index is not compared with the length; an
    // element index past the end just goes down by one.
    if (pos->nElemIndex > 0) {
        --pos->nElemIndex;
        return EngineResult::kOk;
    }
    if (pos->nParaIndex == 0)
        return kNoStoryBegin;
    CXEKPageHolder pages(m_owner);
    // The test comes before the decrement because the index is unsigned. From {7, 0}, with
    // paragraph 6 empty and paragraph 5 of length 12, the result is {5, 11}.
    for (uint32_t i = pos->nParaIndex; i > 0;) {
        --i;
        const int64_t length = StructureDocQueryLengthOf(GetLaidOutParagraph(&pages, i));
        if (length > 0) {
            *pos = {i, static_cast<uint32_t>(length - 1)};
            return EngineResult::kOk;
        }
    }
    return kNoStoryBegin;
}

// The page ID of a page index of the owner: 5 out of range, the location
// code without an ID.
static int PageIDOf(CXEKDoc* owner, int pageIndex, int32_t* pageID, int missing)
{
    // Page indexes run from 1 to the page count inclusive, so 0 is refused.
    if (owner == nullptr || pageIndex < 1 || static_cast<uint32_t>(pageIndex) > owner->GetPageCountValue())
        return EngineResult::kInvalidArgument;
    *pageID = owner->GetPageId(static_cast<uint32_t>(pageIndex));
    return *pageID == 0 ? missing : EngineResult::kOk;
}

// The first story position that lies on a fixed page. The walk begins at paragraph 0 and loads the
// story as far as it has to, so a late page, or one no paragraph lies on, can cost reading the
// whole story.
int CXEKStructureDoc::GetPositionOfPage(int pageIndex, __EK_FLOWPOSITION* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    int32_t pageID = 0;
    if (const int found = PageIDOf(m_owner, pageIndex, &pageID, kNoPageIndex); found != EngineResult::kOk)
        return found;
    if (m_content == nullptr)
        return kNoPageContent;
    CXEKPageHolder pages(m_owner);
    for (uint32_t i = 0; m_content->EnsureParagraph(i, &pages) == EngineResult::kOk; ++i) {
        IXEKReflowParagraph* paragraph = m_content->GetReflowParagraph(i);
        // The fragments answer this without a layout, so only paragraphs that touch the page are
        // laid out below.
        if (paragraph == nullptr || !paragraph->HasFragmentOnPage(pageID))
            continue;
        paragraph = GetLaidOutParagraph(&pages, i);
        int32_t offset = 0;
        // A paragraph may touch the page and still give no offset on it; the search then goes on
        // with the next one.
        if (paragraph != nullptr && paragraph->OffsetOfPage(pageID, &offset)) {
            *out = {i, static_cast<uint32_t>(std::max(offset, 0))};
            return EngineResult::kOk;
        }
    }
    return kNotOnPage;
}

// The position nearest to a point on a fixed page. A paragraph at distance 0, within a small
// tolerance, answers at once; otherwise the smallest distance wins. When nothing on the page
// answers, out is left untouched.
int CXEKStructureDoc::GetPositionAtPoint(int pageIndex, double x, double y, __EK_FLOWPOSITION* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    int32_t pageID = 0;
    if (const int found = PageIDOf(m_owner, pageIndex, &pageID, kNoPageIndex); found != EngineResult::kOk)
        return found;
    if (m_content == nullptr)
        return kNoPageContent;
    CXEKPageHolder pages(m_owner);
    bool hit = false;
    double best = 0;
    for (uint32_t i = 0; m_content->EnsureParagraph(i, &pages) == EngineResult::kOk; ++i) {
        IXEKReflowParagraph* paragraph = m_content->GetReflowParagraph(i);
        if (paragraph == nullptr || !paragraph->HasFragmentOnPage(pageID)) {
            // The paragraphs of a page follow each other: past them, done.
            if (hit)
                return EngineResult::kOk;
            continue;
        }
        paragraph = GetLaidOutParagraph(&pages, i);
        double distance = 0;
        int32_t offset = 0;
        if (paragraph == nullptr || !paragraph->OffsetAtPoint(pageID, x, y, &distance, &offset))
            continue;
        if (std::fabs(distance) <= 0.0001) {
            *out = {i, static_cast<uint32_t>(std::max(offset, 0))};
            return EngineResult::kOk;
        }
        // The strict comparison keeps the earlier paragraph when two are equally far away.
        if (!hit || distance < best) {
            hit = true;
            best = distance;
            *out = {i, static_cast<uint32_t>(std::max(offset, 0))};
        }
    }
    return hit ? EngineResult::kOk : kNotOnPage;
}

// Shared first step of the two object lookups. The page is fetched through the caller's holder,
// which both callers keep for their whole walk, rather than through a holder local to this method.
int CXEKStructureDoc::FixedPage(CXEKPageHolder& pages, int pageIndex, int32_t* pageID, CXEKPage** page)
{
    if (const int found = PageIDOf(m_owner, pageIndex, pageID, kNoPageIndex); found != EngineResult::kOk)
        return found;
    if (m_content == nullptr)
        return kNoPageContent;
    *page = pages.GetPage(*pageID);
    return *page != nullptr ? EngineResult::kOk : kNoPage;
}

// Answers with the start of the paragraph that holds the named object, element 0, not with the
// object's own element.
int CXEKStructureDoc::GetPositionOfNamedObject(int pageIndex, const wchar_t* name, __EK_FLOWPOSITION* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    // Derived paragraphs hold no pieces to name objects.
    if (m_mode != 0)
        return EngineResult::kFailed;
    CXEKPageHolder pages(m_owner);
    int32_t pageID = 0;
    CXEKPage* page = nullptr;
    if (const int found = FixedPage(pages, pageIndex, &pageID, &page); found != EngineResult::kOk)
        return found;
    CXEKPageBlock* block = nullptr;
    const CXEKPageObject* object = page->FindObjectByName(name, &block);
    if (object == nullptr || block == nullptr)
        return kNoNamedObject;
    for (uint32_t i = 0; m_content->EnsureParagraph(i, &pages) == EngineResult::kOk; ++i) {
        const CXEKStructItem* item = m_content->GetStoryItem(i);
        // Works on the story item's fragments and pieces, so no paragraph is laid out; the page
        // test comes first as a filter.
        if (item != nullptr && item->HasFragmentOnPage(pageID) && item->ContainsPiece(pageID, object)) {
            *out = {i, 0};
            return EngineResult::kOk;
        }
    }
    return kNotOnPage;
}

int CXEKStructureDoc::GetPositionOfElement(int pageIndex, __EK_GREFELEMPOS* reference, __EK_FLOWPOSITION* out)
{
    if (reference == nullptr || out == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKPageHolder pages(m_owner);
    int32_t pageID = 0;
    CXEKPage* page = nullptr;
    if (const int found = FixedPage(pages, pageIndex, &pageID, &page); found != EngineResult::kOk)
        return found;
    // Checked before the walk, so that an unknown object gets its own code instead of kNotOnPage
    // after a search through the story.
    if (page->GetObjectById(reference->objectId) == nullptr)
        return kNoReferencedObject;
    bool onPage = false;
    for (uint32_t i = 0; m_content->EnsureParagraph(i, &pages) == EngineResult::kOk; ++i) {
        IXEKReflowParagraph* paragraph = m_content->GetReflowParagraph(i);
        if (paragraph == nullptr || !paragraph->HasFragmentOnPage(pageID)) {
            // The paragraphs of a page follow each other: past them, done.
            if (onPage)
                break;
            continue;
        }
        // Set before the element test: a paragraph on the page counts even if it does not hold the
        // object, so the walk stops soon after the page's last paragraph.
        onPage = true;
        paragraph = GetLaidOutParagraph(&pages, i);
        int32_t element = 0;
        if (paragraph != nullptr && paragraph->GetElementOfObject(&pages, pageID, *reference, &element)) {
            *out = {i, static_cast<uint32_t>(std::max(element, 0))};
            return EngineResult::kOk;
        }
    }
    return kNotOnPage;
}

// Clears the point first, so a failed lookup leaves a default point and not an old one.
// GetPointOfPosition does the same with its reference.
int CXEKStructureDoc::GetPageOfPosition(__EK_FLOWPOSITION* pos, int* pageIndex, __EK_POS* point)
{
    if (point == nullptr)
        return EngineResult::kInvalidArgument;
    *point = __EK_POS();
    return FixedPageOfPosition(pos, pageIndex, point, nullptr);
}

int CXEKStructureDoc::GetPointOfPosition(__EK_FLOWPOSITION* pos, int* pageIndex, __EK_GREFELEMPOS* reference)
{
    if (reference == nullptr)
        return EngineResult::kInvalidArgument;
    *reference = __EK_GREFELEMPOS();
    return FixedPageOfPosition(pos, pageIndex, nullptr, reference);
}

// The way back from a story position to a fixed page. A non-null reference selects the lookup of
// the page element; otherwise the point is looked up. The page index is set to 1 early and keeps
// that value if a later step fails.
int CXEKStructureDoc::FixedPageOfPosition(const __EK_FLOWPOSITION* pos, int* pageIndex, __EK_POS* point,
                                          __EK_GREFELEMPOS* reference)
{
    if (pos == nullptr || pageIndex == nullptr)
        return EngineResult::kInvalidArgument;
    *pageIndex = 1;
    if (m_content == nullptr)
        return kNoPageContent;
    CXEKPageHolder pages(m_owner);
    uint32_t paragraph = pos->nParaIndex;
    uint32_t element = pos->nElemIndex;
    // A position past the story falls back to its last element: with 12 paragraphs, {20, 3}
    // becomes the last element of paragraph 11. The count is complete here, because the request
    // fails only once the story has ended.
    if (m_content->EnsureParagraph(paragraph, &pages) != EngineResult::kOk) {
        const uint32_t count = m_content->GetCount();
        if (count == 0)
            return kNoParagraph;
        paragraph = count - 1;
        element = kStructureDocQueryAllBits;
    }
    int32_t pageID = 0;
    CDoubleVector where;
    if (reference != nullptr) {
        // The page character of the very paragraph: no going back.
        IXEKReflowParagraph* laid = GetLaidOutParagraph(&pages, paragraph);
        if (StructureDocQueryLengthOf(laid) <= 0)
            return kNoElements;
        if (const int found = laid->GetElementPoint(&pages, element, &pageID, reference); found != EngineResult::kOk)
            return found;
    } else {
        bool found = false;
        // Counts down with the test before the decrement, since the index is unsigned. If
        // paragraph 8 has no elements and paragraph 7 has 30, the answer comes from element 29 of
        // paragraph 7.
        for (uint32_t i = paragraph + 1; i > 0 && !found;) {
            --i;
            IXEKReflowParagraph* laid = GetLaidOutParagraph(&pages, i);
            const int64_t length = StructureDocQueryLengthOf(laid);
            if (length <= 0)
                continue;
            // Earlier paragraphs answer with their last element.
            const uint32_t at = i == paragraph ? static_cast<uint32_t>(std::min<int64_t>(element, length - 1))
                                               : static_cast<uint32_t>(length - 1);
            // Only the first paragraph with elements is asked; if it has no point to give, the
            // lookup ends instead of going further back.
            if (laid->PointOfOffset(at, &pageID, &where) != EngineResult::kOk)
                return kNotOnPage;
            found = true;
        }
        if (!found)
            return kNoParagraph;
    }
    const uint32_t index = m_owner != nullptr ? m_owner->GetPageIndex(pageID) : 0;
    if (index == 0)
        return kNoPageIndex;
    *pageIndex = static_cast<int>(index);
    if (point != nullptr)
        *point = {where.x, where.y};
    return EngineResult::kOk;
}

// The text from start up to but not including end, with nothing added between paragraphs. The
// caller owns the new[] buffer; length leaves out the terminating 0. A range without text is a
// failure, with text null and length 0.
int CXEKStructureDoc::GetText(__EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end, wchar_t** text, int* length)
{
    if (start == nullptr || end == nullptr || text == nullptr || length == nullptr || !Before(*start, *end))
        return EngineResult::kInvalidArgument;
    if (m_content == nullptr)
        return EngineResult::kFailed;
    *text = nullptr;
    *length = 0;
    CXEKPageHolder pages(m_owner);
    std::wstring out;
    // Paragraph by paragraph, so that only one paragraph's leaves are held
    // while the cache may trim the others.
    for (uint32_t i = start->nParaIndex; i <= end->nParaIndex && i != kStructureDocQueryAllBits; ++i) {
        // Pinned before it is laid out, as its leaves are read below. Each way out of the loop
        // leads through UnpinToPage; a new early return must do the same.
        PinParagraphs(i, i);
        IXEKReflowParagraph* paragraph = GetLaidOutParagraph(&pages, i);
        if (paragraph == nullptr)
            break;
        XEKHtmlItemList leaves;
        try {
            Leaves(paragraph, leaves);
        } catch (const std::bad_alloc&) {
            UnpinToPage();
            return EngineResult::kOutOfMemory;
        }
        // Only the first and last paragraphs are cut. For {2, 5} to {4, 3}, paragraph 2 gives its
        // elements from 5 on, paragraph 3 all of them, and paragraph 4 elements 0 to 2.
        const int64_t from = i == start->nParaIndex ? start->nElemIndex : 0;
        const int64_t to = i == end->nParaIndex ? int64_t(end->nElemIndex) : INT64_MAX;
        int64_t at = 0;
        for (const CXEKHtmlItem* leaf : leaves) {
            const int64_t size = StructureDocQueryItemLength(leaf);
            const int64_t leafEnd = at + size;
            if (leafEnd > from && at < to) {
                std::wstring piece;
                if (leaf->GetKind() == kXEKItemText) {
                    piece = static_cast<const CXEKHtmlText*>(leaf)->text.GetString();
                    // Turns the range into offsets within the leaf: for a leaf that begins at 10
                    // with size 8, the range 12 to 15 gives characters 2 to 4. The end is also
                    // limited by the text itself, so the cut holds if the item's length is larger.
                    const int64_t cutFrom = std::max<int64_t>(from - at, 0);
                    const int64_t cutTo = std::min<int64_t>(to - at, static_cast<int64_t>(piece.size()));
                    piece = cutTo > cutFrom ? piece.substr(static_cast<size_t>(cutFrom),
                                                           static_cast<size_t>(cutTo - cutFrom))
                                            : std::wstring();
                } else if (leaf->GetKind() == kXEKItemImage) {
                    CWideString inner;
                    // An image that the range touches gives its whole text; it is not cut to the
                    // range.
                    CXEKHtmlImage::GetText(inner, *static_cast<const CXEKHtmlImage*>(leaf), &pages);
                    if (inner.GetString() != nullptr)
                        piece = inner.GetString();
                }
                try {
                    out += piece;
                } catch (const std::bad_alloc&) {
                    UnpinToPage();
                    return EngineResult::kOutOfMemory;
                }
            }
            at = leafEnd;
            if (at >= to)
                break;
        }
    }
    UnpinToPage();
    if (out.empty())
        return EngineResult::kFailed;
    auto* copy = new (std::nothrow) wchar_t[out.size() + 1];
    if (copy == nullptr)
        return EngineResult::kOutOfMemory;
    std::copy(out.begin(), out.end(), copy);
    copy[out.size()] = 0;
    *text = copy;
    *length = static_cast<int>(out.size());
    return EngineResult::kOk;
}

// Searches one paragraph per call, taking hits that start at or after the element in pos, and
// moves pos to the next paragraph, so a caller repeats the call until kEnd. On kHits the caller
// owns the array and the context string of each hit, all made with new[].
int CXEKStructureDoc::Search(__EK_FLOWSEARCHOPTION* option, __EK_FLOWPOSITION* pos, __EK_FLOWSEARCHRESULT** hits,
                             int* count)
{
    constexpr int kHits = 0, kNone = 1, kEnd = 2, kUnusable = 3;
    if (hits != nullptr)
        *hits = nullptr;
    if (count != nullptr)
        *count = 0;
    if (option == nullptr || pos == nullptr || hits == nullptr || count == nullptr || option->text == nullptr ||
        *option->text == 0)
        return kUnusable;
    // With anyWord each word of the query is looked for on its own; otherwise the query is a
    // single word, spaces included. A query that splits into no words is unusable.
    const std::wstring query(option->text);
    std::vector<std::wstring> words;
    if (option->anyWord)
        XEKSplitWords(query, words);
    else
        words.push_back(query);
    if (words.empty())
        return kUnusable;
    const uint32_t index = pos->nParaIndex;
    CXEKPageHolder pages(m_owner);
    IXEKReflowParagraph* paragraph = GetLaidOutParagraph(&pages, index);
    // Past the last paragraph the position goes back to the start, so a further call begins the
    // search again.
    if (paragraph == nullptr) {
        *pos = {0, 0};
        return kEnd;
    }
    XEKHtmlItemList leaves;
    Leaves(paragraph, leaves);
    // The text of the text leaves, and where each leaf's text starts in it
    // and among the paragraph's elements.
    std::wstring text;
    // Text offsets and element offsets drift apart because images count as elements but add no
    // text. After a leaf of 5 characters and an image of length 1, the next leaf has textStart 5
    // and elementStart 6, so character 7 is element 8.
    struct TextLeaf {
        int64_t textStart;
        int64_t elementStart;
    };
    std::vector<TextLeaf> textLeaves;
    int64_t elements = 0;
    for (const CXEKHtmlItem* leaf : leaves) {
        if (leaf->GetKind() == kXEKItemText) {
            textLeaves.push_back({static_cast<int64_t>(text.size()), elements});
            // The text leaves are joined without a mark where an image stood, so a word can match
            // across it.
            text += static_cast<const CXEKHtmlText*>(leaf)->text.GetString();
        }
        elements += StructureDocQueryItemLength(leaf);
    }
    const __EK_FLOWPOSITION next{index + 1, 0};
    if (text.empty()) {
        *pos = next;
        return kNone;
    }
    // The contexts show the paragraph as written, not lower-cased.
    const std::wstring original = text;
    if (!option->matchCase) {
        // Lower-casing must keep the number of characters, because offsets found in this text are
        // used to cut the context from the original.
        XEKToLower(text);
        for (std::wstring& word : words)
            XEKToLower(word);
    }
    // Whole words only make sense for a query of letters and digits.
    const bool whole = option->wholeWord && std::all_of(query.begin(), query.end(), [](wchar_t c) {
                           return XEKIsAsciiAlnum(static_cast<uint32_t>(c));
                       });
    auto elementOf = [&](int64_t t) {
        // The text leaf holding character t; past the end the last leaf.
        size_t k = 0;
        while (k + 1 < textLeaves.size() && textLeaves[k + 1].textStart <= t)
            ++k;
        return textLeaves[k].elementStart + (t - textLeaves[k].textStart);
    };
    std::vector<__EK_FLOWSEARCHRESULT> found;
    const int64_t size = static_cast<int64_t>(text.size());
    auto release = [&] {
        for (__EK_FLOWSEARCHRESULT& hit : found)
            delete[] hit.context;
    };
    for (int from = 0;;) {
        const std::wstring* word = nullptr;
        const int at = XEKFindFirstOf(text, words, from, &word);
        if (at < 0 || word == nullptr)
            break;
        // Moves on by one character, not by the word's length, so overlapping hits count: "aa" is
        // found twice in "aaa".
        from = at + 1;
        const int64_t n = static_cast<int64_t>(word->size());
        // The characters on both sides must not be letters or digits, and the edge of the text
        // counts as a border: "cat" is dropped in "cat5" and kept in "cat,".
        if (whole && ((at > 0 && XEKIsAsciiAlnum(static_cast<uint32_t>(text[static_cast<size_t>(at - 1)]))) ||
                      (at + n < size && XEKIsAsciiAlnum(static_cast<uint32_t>(text[static_cast<size_t>(at + n)])))))
            continue;
        const int64_t startElement = elementOf(at);
        if (startElement < pos->nElemIndex)
            continue;
        // A hit that ends the text ends right after its last element.
        const int64_t endElement = at + n < size ? elementOf(at + n) : elementOf(at + n - 1) + 1;
        // A negative context gives just the hit. Otherwise the window is 2 * context + n long from
        // its clamped start, so room missing in front is added behind: with context 10, a hit of 3
        // at offset 4 shows 4 characters before it and up to 16 after.
        const int64_t contextStart = option->context >= 0 ? std::max<int64_t>(0, at - option->context) : at;
        const int64_t contextLength =
            option->context >= 0 ? std::min<int64_t>(2 * int64_t(option->context) + n, size - contextStart) : n;
        auto* context = new (std::nothrow) wchar_t[static_cast<size_t>(contextLength) + 1];
        if (context == nullptr) {
            // The vector does not own the context strings, so each failure path after the first
            // hit has to free them by hand.
            release();
            *pos = next;
            return EngineResult::kOutOfMemory;
        }
        std::copy_n(original.begin() + contextStart, contextLength, context);
        context[contextLength] = 0;
        try {
            found.push_back({index, static_cast<unsigned>(startElement), index, static_cast<unsigned>(endElement),
                             context, static_cast<int>(at - contextStart), static_cast<int>(n)});
        } catch (const std::bad_alloc&) {
            delete[] context;
            release();
            *pos = next;
            return EngineResult::kOutOfMemory;
        }
    }
    *pos = next;
    if (found.empty())
        return kNone;
    auto* array = new (std::nothrow) __EK_FLOWSEARCHRESULT[found.size()];
    if (array == nullptr) {
        // Not an unusable query: the caller may try the paragraph again.
        release();
        return EngineResult::kOutOfMemory;
    }
    // Copies the context pointers, not the strings; they now belong to the caller's array, so
    // release must not run on this path.
    std::copy(found.begin(), found.end(), array);
    *hits = array;
    *count = static_cast<int>(found.size());
    return kHits;
}

// The style of the leaf that holds the element, or null for a missing paragraph or an element past
// its end.
CXEKPieceStyle* CXEKStructureDoc::GetElementStyle(__EK_FLOWPOSITION* pos)
{
    if (pos == nullptr || m_content == nullptr)
        return nullptr;
    CXEKPageHolder pages(m_owner);
    IXEKReflowParagraph* paragraph = GetLaidOutParagraph(&pages, pos->nParaIndex);
    XEKHtmlItemList leaves;
    Leaves(paragraph, leaves);
    int64_t at = 0;
    for (const CXEKHtmlItem* leaf : leaves) {
        at += StructureDocQueryItemLength(leaf);
        // The sum already includes this leaf, so empty leaves cannot answer. With lengths 4, 0 and
        // 3, element 4 gets the style of the third leaf.
        if (at > pos->nElemIndex)
            return leaf->style;
    }
    return nullptr;
}
