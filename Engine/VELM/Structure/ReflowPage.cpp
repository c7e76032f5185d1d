// Reflow pages of the structure document: which paragraphs a page lays out,
// how the laid-out column is fitted into the page box from a start position
// (forward or backward), what the page reports, and its drawing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/Structure/ReflowPaginator.h"
#include "Engine/VELM/Structure/ReflowTextLayout.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"

namespace {

// Coordinates closer than this are the same.
constexpr double kReflowPageTolerance = 0.0001;
// Marks an index or position that names no paragraph. GetLaidOutParagraph answers null for it, and
// the loops over paragraphs stop at it before the unsigned index wraps to 0.
constexpr uint32_t kAllBits = 0xFFFFFFFFu;
// The cache keeps at least this many elements of laid-out paragraphs.
constexpr uint64_t kMinCacheElements = 65536;

// A missing paragraph, one whose items are not built and a negative length all count as 0
// elements, so the sums in this file never shrink.
int64_t LengthOf(IXEKReflowParagraph* paragraph)
{
    return paragraph != nullptr && paragraph->GetItems() != nullptr ? std::max<int32_t>(paragraph->GetTotalLength(), 0)
                                                                    : 0;
}

int32_t ClampToInt(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

// The progression axis of a paint box: its top and bottom edges, where the
// start coordinate lies on it, and the cross-axis origin. Vertical writing
// mirrors the box so that its right edge becomes the top.
struct PageAxis {
    double top = 0;
    double bottom = 0;
    double start = 0;
    double cross = 0;
};

// In vertical writing an x becomes right - left - x. With left 50 and right 450, the right edge
// 450 maps to -50, the top, and the left edge 50 maps to 350, the bottom, so the extent stays 400
// and still runs downwards.
PageAxis AxisOf(const __EK_BOX& box, double start, int writingMode)
{
    if (writingMode == 1)
        return {-box.left, box.right - 2 * box.left, box.right - start - box.left, box.top};
    return {box.top, box.bottom, start, box.left};
}

// The page's items replaced by their leaves, as the laid-out lines name
// them; false when memory runs out (the items stay as they were).
bool XEKReplaceByLeaves(XEKHtmlItemList& items)
{
    // The leaves are gathered in a separate list and swapped in at the end, so a failure halfway
    // leaves the caller's list untouched.
    XEKHtmlItemList leaves;
    try {
        for (CXEKHtmlItem* item : items)
            item->CollectLeaves(leaves);
    } catch (const std::bad_alloc&) {
        return false;
    }
    items.swap(leaves);
    return true;
}

// The paragraph before `start` from which the paragraphs up to it hold at
// most `count` elements (start itself when the one before holds more).
uint32_t ParagraphBefore(CXEKStructureDoc& doc, CXEKPageHolder* pages, uint32_t start, int64_t count)
{
    // The paragraph that overruns the count is itself returned. With start 3, count 60 and lengths
    // of 30 for paragraph 2 and 40 for paragraph 1, paragraph 2 leaves 30, paragraph 1 exceeds
    // that, and the answer is 1. For a start above 0 the result is always smaller than the start,
    // which LayoutPage needs to make progress.
    uint32_t i = start;
    while (i > 0) {
        --i;
        const int64_t held = LengthOf(doc.GetLaidOutParagraph(pages, i));
        if (held > count)
            break;
        count -= held;
    }
    return i;
}

// Whether nothing with elements comes before the position: the page that
// starts there begins the book.
bool BeginsBook(CXEKStructureDoc& doc, CXEKPageHolder* pages, const __EK_FLOWPOSITION& start)
{
    // Earlier paragraphs without elements do not count, so a page that starts after some empty
    // paragraphs still begins the book. The position past the end never does.
    bool begins = start.nElemIndex == 0 && start.nParaIndex != kAllBits;
    for (uint32_t i = start.nParaIndex; begins && i > 0 && i != kAllBits;) {
        --i;
        begins = LengthOf(doc.GetLaidOutParagraph(pages, i)) == 0;
    }
    return begins;
}

// The shift that puts the page against its start when paging by direction:
// forward (1) the row of the start's character ends at the start coordinate
// or, already at the top, stays there; then the first row that reaches
// below the top (backward, 2) or starts on the page (forward) moves up to
// the top edge.
double ShiftForDirection(const CXEKTextLayout& layout, const PageAxis& axis, int direction, int64_t before)
{
    // The result is the full offset from layout to page coordinates, not a correction to add to an
    // earlier shift. The rows must already be laid out around the start position; before is the
    // number of elements in front of it.
    const auto& rows = layout.GetRows();
    const double top = axis.top;
    const double bottom = axis.bottom;
    double shift = 0;
    if (direction == 1 && axis.start - bottom >= -kReflowPageTolerance) {
        int32_t row = -1;
        // The character just before the start is looked up, as it is the last one the page should
        // hold. If its row ends at 830 and the start coordinate is 800, the first shift is -30.
        layout.LineOfChar(before >= 1 ? ClampToInt(before - 1) : 0, &row);
        if (row >= 0 && static_cast<size_t>(row) < rows.size()) {
            const XEKLayoutRow& held = rows[static_cast<size_t>(row)];
            shift = held.top - top < kReflowPageTolerance ? top - held.top : axis.start - held.bottom;
        }
    }
    // Continuing with a page from 50 to 800 and the shift of -30, a row with its top at 60 lands
    // at 30 and is passed over. The next one, at 90, lands at 60, so the shift becomes 50 - 90 =
    // -40 and the page opens with a whole row.
    for (const XEKLayoutRow& row : rows) {
        if (direction == 2) {
            if (row.bottom + shift - top > kReflowPageTolerance) {
                shift = top - row.top;
                break;
            }
        } else if (row.top + shift - top >= -kReflowPageTolerance) {
            // A row that would start at or below the bottom edge is not pulled up; the shift found
            // so far stays.
            if (row.top + shift - bottom < -kReflowPageTolerance)
                shift = top - row.top;
            break;
        }
    }
    return shift;
}

// How many more elements the page needs: the laid-out elements scaled by
// the share of the page their extent leaves uncovered.
int64_t ElementsToFill(size_t laidOut, double extentTop, double extentEnd, double top, double bottom)
{
    // The part of the page the layout covers. With 300 elements from 0 to 200 on a page from 0 to
    // 800 it is 200, so 600 are uncovered and the estimate is 300 * 600 / 200 = 900 elements.
    const double seen = std::min(extentEnd, bottom) - std::max(extentTop, top);
    // An empty extent or one wholly outside the page gives no usable ratio. The answer 0 still
    // lets the callers move on by at least one paragraph with elements, if there is one.
    if (!(seen >= 0 && extentTop < extentEnd))
        return 0;
    const double quotient = static_cast<double>(laidOut) * ((bottom - top) - seen) / (extentEnd - extentTop);
    // The cap keeps the conversion to an integer defined when a tiny extent makes the quotient
    // huge.
    return quotient > 0 ? static_cast<int64_t>(std::ceil(std::min(quotient, 1e15))) : 0;
}

// The page's lines: whole rows from the first below the top edge to the
// last that ends above the bottom edge (lastLine -1 when none does).
void PageLines(const std::vector<XEKLayoutRow>& rows, double shift, double top, double bottom, int32_t* firstLine,
               int32_t* lastLine)
{
    int32_t index = 0;
    bool counting = false;
    for (const XEKLayoutRow& row : rows) {
        if (!counting && row.bottom + shift - top <= kReflowPageTolerance) {
            *firstLine += row.lineCount;
            index += row.lineCount;
            continue;
        }
        counting = true;
        if (row.bottom + shift - bottom > kReflowPageTolerance)
            break;
        index += row.lineCount;
        *lastLine = index - 1;
    }
}

// The lines drawn: rows cut by an edge are drawn only when less than the
// overhang of them lies beyond it.
void DrawnLines(const std::vector<XEKLayoutRow>& rows, double shift, double top, double bottom, double overhang,
                int32_t* drawFirst, int32_t* drawLast)
{
    *drawFirst = 0;
    for (const XEKLayoutRow& row : rows) {
        // With top 50 and an overhang of 5, a cut row that ends at 54 shows only 4 units and is
        // skipped, while one that ends at 60 is drawn.
        if (row.top + shift - top < -kReflowPageTolerance &&
            row.bottom + shift - (top + overhang) <= -kReflowPageTolerance)
            *drawFirst += row.lineCount;
        else
            break;
    }
    *drawLast = -1;
    // Counted from the first row of the layout, including rows skipped at the top, because
    // drawLast is a line index in the whole layout.
    int32_t seen = 0;
    for (const XEKLayoutRow& row : rows) {
        // With bottom 800 and an overhang of 5, a row that starts at 794 is still drawn, one that
        // starts at 797 is not.
        if (row.bottom + shift - bottom <= kReflowPageTolerance ||
            row.top + shift - (bottom - overhang) <= kReflowPageTolerance) {
            seen += row.lineCount;
            *drawLast = seen - 1;
        } else {
            break;
        }
    }
}

} // namespace

void XEKPreloadItems(CXEKPageHolder* pages, const XEKHtmlItemList& items)
{
    // The layout and the drawing hold the font cache's lock while they ask
    // for a run's font; a page bound then would register its fonts under
    // the same lock. The pages are bound here, before either.
    XEKHtmlItemList leaves;
    for (CXEKHtmlItem* item : items) {
        if (item == nullptr)
            continue;
        leaves.clear();
        try {
            item->CollectLeaves(leaves);
        } catch (const std::bad_alloc&) {
            // If the leaves cannot be gathered, the item itself is asked to preload instead of
            // being passed over.
            leaves.assign(1, item);
        }
        for (CXEKHtmlItem* leaf : leaves)
            leaf->PreloadResources(pages);
    }
}

IXEKReflowParagraph* CXEKStorySource::GetReflowParagraph(uint32_t index) { return GetParagraph(index); }

// Without a style table the writing mode is 0, horizontal.
int CXEKStructureDoc::GetWritingMode() const { return m_styleTable != nullptr ? m_styleTable->GetSettingA() : 0; }

bool CXEKStructureDoc::EnsureTextLayout()
{
    if (m_textLayout == nullptr)
        m_textLayout.reset(new (std::nothrow) CXEKTextLayout(GetContext()));
    return m_textLayout != nullptr;
}

CXEKReflowPaginator* CXEKStructureDoc::EnsurePaginator()
{
    if (m_paginator == nullptr)
        m_paginator.reset(new (std::nothrow) CXEKReflowPaginator(this));
    return m_paginator.get();
}

void CXEKStructureDoc::ForgetPage()
{
    // Build is given a pointer to m_pageItems, so the layout is reset before that list is emptied.
    if (m_textLayout != nullptr)
        m_textLayout->Reset();
    m_pageItems.clear();
    // This also clears pageElements, the size estimate for the next page; LayoutPage saves it
    // beforehand and puts it back.
    m_page = XEKReflowPageState();
    m_pinned = false;
}

void CXEKStructureDoc::PinParagraphs(uint32_t first, uint32_t last)
{
    // The page's own paragraphs stay pinned too: the line queries read their
    // items until the next page replaces them.
    if (m_page.holdsItems) {
        // One range is kept, so the union also covers what lies between: a page of paragraphs 4 to
        // 6 and a request for 8 to 9 pin 4 to 9.
        first = std::min(first, m_page.startParagraph);
        last = std::max(last, m_page.lastParagraph);
    }
    m_pinned = true;
    m_pinFirst = first;
    m_pinLast = last;
}

// Narrows the pins to the current page once the range is settled. The fields of m_page must be set
// first; a page without items pins nothing.
void CXEKStructureDoc::UnpinToPage()
{
    m_pinned = m_page.holdsItems;
    m_pinFirst = m_page.startParagraph;
    m_pinLast = m_page.lastParagraph;
}

// Loads the paragraph, builds its items and enters it in the cache. Null means that the index
// names no paragraph that can be loaded, and the walks in this file take that as the end of the
// story.
IXEKReflowParagraph* CXEKStructureDoc::GetLaidOutParagraph(CXEKPageHolder* pages, uint32_t index)
{
    if (m_content == nullptr || index == kAllBits)
        return nullptr;
    if (m_cache != nullptr) {
        // The cache may keep twice the size of the current page, but not less than the minimum:
        // 50000 elements allow 100000, while 10000 allow 65536. Trimming comes before BuildItems,
        // so this trim cannot take the items the call is about to return.
        const uint64_t page = static_cast<uint64_t>(std::max<int64_t>(
            std::max<int64_t>(m_page.itemElements, m_page.pageElements), 0));
        m_cache->TrimTo(static_cast<uint32_t>(std::min<uint64_t>(std::max(2 * page, kMinCacheElements), kAllBits)));
    }
    if (m_content->EnsureParagraph(index, pages) != EngineResult::kOk)
        return nullptr;
    IXEKReflowParagraph* paragraph = m_content->GetReflowParagraph(index);
    if (paragraph == nullptr)
        return nullptr;
    paragraph->BuildItems(pages, m_reflowFlag);
    if (m_cache == nullptr)
        return paragraph;
    try {
        if (m_cacheEntries.size() <= index)
            m_cacheEntries.resize(static_cast<size_t>(index) + 1);
        auto& entry = m_cacheEntries[index];
        if (entry == nullptr)
            entry = std::make_unique<ReflowCacheEntry>(this, index);
        // Pointer and size are refreshed on each call, because the entry outlives a single request
        // and the paragraph's length is known only after BuildItems.
        entry->paragraph = paragraph;
        entry->size = static_cast<uint32_t>(LengthOf(paragraph));
        m_cache->Find(entry.get());
    } catch (const std::bad_alloc&) {
        // Without an entry the paragraph is simply not cached.
    }
    return paragraph;
}

// Gathers the items of the paragraphs first to last in order and sets m_page.itemElements to their
// total. If start and before are given, before receives the number of elements in front of the
// start position.
int64_t CXEKStructureDoc::CollectItems(CXEKPageHolder* pages, uint32_t first, uint32_t last, XEKHtmlItemList& items,
                                       const __EK_FLOWPOSITION* start, int64_t* before)
{
    items.clear();
    if (before != nullptr)
        *before = 0;
    if (last < first || m_content == nullptr || m_content->EnsureParagraph(first, pages) != EngineResult::kOk) {
        m_page.itemElements = 0;
        return 0;
    }
    // The result is not needed: if the story ends before last, the range is cut to the paragraphs
    // that exist just below.
    m_content->EnsureParagraph(last, pages);
    const uint32_t count = m_content->GetCount();
    // The test for 0 keeps count - 1 from wrapping round to the largest index.
    const uint32_t end = count == 0 ? first : std::min(last, count - 1);
    int64_t total = 0;
    for (uint32_t i = first; i <= end && i != kAllBits; ++i) {
        IXEKReflowParagraph* paragraph = GetLaidOutParagraph(pages, i);
        if (paragraph == nullptr || paragraph->GetItems() == nullptr)
            continue;
        try {
            items.insert(items.end(), paragraph->GetItems()->begin(), paragraph->GetItems()->end());
        } catch (const std::bad_alloc&) {
            // A partial list would put the offsets out of step with the paragraphs, so a failure
            // leaves an empty one.
            items.clear();
            m_page.itemElements = 0;
            return 0;
        }
        const int64_t length = LengthOf(paragraph);
        // With 120 elements in paragraph 4, 80 in paragraph 5 and a start at element 30 of
        // paragraph 5, before becomes 150. An element index beyond its paragraph counts only up to
        // the paragraph's length.
        if (start != nullptr && before != nullptr) {
            if (i < start->nParaIndex)
                *before += length;
            else if (i == start->nParaIndex)
                *before += std::min<int64_t>(length, start->nElemIndex);
        }
    }
    for (const CXEKHtmlItem* item : items)
        total += item != nullptr ? std::max(item->GetLength(), 0) : 0;
    m_page.itemElements = total;
    return total;
}

// Walks forward until the count is used up and answers the paragraph that exceeds it. After
// paragraph 4 with count 50, lengths of 30 and 40 leave 20 and then overrun, so the answer is 6. A
// count of 0 gives the next paragraph that has elements.
uint32_t CXEKStructureDoc::FindParagraphForElements(CXEKPageHolder* pages, uint32_t after, int64_t count,
                                                    bool* stopped)
{
    if (after == kAllBits)
        return kAllBits;
    for (uint32_t i = after + 1; i != kAllBits; ++i) {
        IXEKReflowParagraph* paragraph = GetLaidOutParagraph(pages, i);
        if (paragraph == nullptr) {
            if (stopped != nullptr)
                *stopped = true;
            // At the end of the story the last existing paragraph is returned, which can be after
            // itself. A caller that passes no stopped flag must therefore compare the answer with
            // the index it gave.
            return i - 1;
        }
        const int64_t length = LengthOf(paragraph);
        if (length > 0 && length > count)
            return i;
        // A break ends the search only for callers that ask for stopped. It is tested after the
        // count, so a paragraph that satisfies the count is returned without setting the flag.
        if (stopped != nullptr && paragraph->EndsWithBreak()) {
            *stopped = true;
            return i;
        }
        count -= length;
    }
    return kAllBits;
}

// Guesses the paragraphs a page needs from the element count of the previous page. The fraction is
// where the start lies on the page: 0 at the top asks only for what follows, 1 at the bottom only
// for what comes before.
void CXEKStructureDoc::EstimateRange(CXEKPageHolder* pages, uint32_t* first, uint32_t startElement, double fraction,
                                     uint32_t* last)
{
    const uint32_t start = *first;
    *last = start;
    const int64_t previous = m_page.pageElements;
    const int64_t length = LengthOf(GetLaidOutParagraph(pages, start));
    // Without a previous page or with an empty start paragraph there is nothing to scale, and the
    // range stays at that one paragraph.
    if (previous <= 0 || length <= 0)
        return;
    const int64_t element = std::min<int64_t>(startElement, length - 1);
    if (fraction > 0) {
        const int64_t back = static_cast<int64_t>(std::ceil(static_cast<double>(previous) * fraction));
        // The elements of the start paragraph in front of the position are already in the range,
        // so only the remainder is sought further back.
        if (back > element)
            *first = ParagraphBefore(*this, pages, start, back - element);
    }
    if (fraction < 1) {
        // The rest of the start paragraph is deducted: with 1000 elements on the previous page,
        // fraction 0 and a start at element 100 of 400, 1000 + 100 - 400 + 1 = 701 are still to be
        // found.
        const int64_t ahead =
            static_cast<int64_t>(std::ceil(static_cast<double>(previous) * (1 - fraction))) + element - length + 1;
        if (ahead >= 1)
            *last = FindParagraphForElements(pages, start, ahead, nullptr);
    }
}

// Turns an element offset counted from the start of paragraph first into a position.
int CXEKStructureDoc::PositionOfOffset(CXEKPageHolder* pages, uint32_t first, int64_t offset, __EK_FLOWPOSITION* out)
{
    if (m_content == nullptr || m_content->EnsureParagraph(first, pages) != EngineResult::kOk)
        return kNoParagraph;
    int64_t remaining = std::max<int64_t>(offset, 0);
    for (uint32_t i = first; i != kAllBits; ++i) {
        IXEKReflowParagraph* paragraph = GetLaidOutParagraph(pages, i);
        if (paragraph == nullptr)
            break;
        const int64_t length = LengthOf(paragraph);
        // The comparison is strict, so an offset equal to a paragraph's length belongs to the next
        // one that has elements: with lengths 30 and 20, offset 30 is element 0 of the second.
        // Offset 50, with nothing after it, falls through to the position past the end.
        if (length > remaining) {
            *out = {i, static_cast<uint32_t>(remaining)};
            return EngineResult::kOk;
        }
        remaining -= length;
    }
    *out = {kAllBits, kAllBits};
    return EngineResult::kOk;
}

// A position that names no paragraph counts as the end, which is also what PositionOfOffset
// reports past the last element. Trailing paragraphs without elements do not keep the end away.
bool CXEKStructureDoc::IsAtEnd(CXEKPageHolder* pages, const __EK_FLOWPOSITION& position)
{
    IXEKReflowParagraph* paragraph = GetLaidOutParagraph(pages, position.nParaIndex);
    if (paragraph == nullptr)
        return true;
    if (position.nElemIndex < LengthOf(paragraph))
        return false;
    for (uint32_t i = position.nParaIndex + 1; i != kAllBits; ++i) {
        IXEKReflowParagraph* next = GetLaidOutParagraph(pages, i);
        if (next == nullptr)
            return true;
        if (LengthOf(next) > 0)
            return false;
    }
    return true;
}

// Draws with the cross origin and shift stored in m_page, so both must be set before the call.
// Settings are made only once the target is attached, and a failed attach needs no detach.
int CXEKStructureDoc::DrawLines(CXEKPageHolder* pages, CDrawDevice* device, int targetKind, void* target,
                                unsigned flags, double gamma, int32_t first, int32_t last)
{
    if (!device->AttachTarget(targetKind, target, 0, nullptr, nullptr))
        return EngineResult::kFailed;
    device->SetRenderFlags(static_cast<int>(flags));
    device->SetTextGamma(gamma);
    m_textLayout->Draw(pages, device, first, last, 0, m_page.crossOrigin, m_page.shift);
    device->DetachTarget();
    return EngineResult::kOk;
}

int CXEKStructureDoc::LayOutRange(CXEKPageHolder* pages, uint32_t first, uint32_t last,
                                  const __EK_FLOWPOSITION& start, double startCoordinate, int64_t* before)
{
    // Pinning comes first because loading each further paragraph trims the cache, while the items
    // already gathered are still in use.
    PinParagraphs(first, last);
    CollectItems(pages, first, last, m_pageItems, &start, before);
    XEKPreloadItems(pages, m_pageItems);
    // A range without items is no error: the layout is left without lines, and LayoutPage widens
    // the range.
    if (m_pageItems.empty()) {
        m_textLayout->Reset();
        return EngineResult::kOk;
    }
    if (m_textLayout->Build(pages, &m_pageItems, ClampToInt(*before), startCoordinate, false) !=
        CXEKTextLayout::kOk) {
        // After a failed build the layout and the items no longer match, so the page is dropped
        // altogether.
        ForgetPage();
        return EngineResult::kFailed;
    }
    // Only after Build, which takes the original items; from here on the list matches what the
    // lines refer to.
    if (!XEKReplaceByLeaves(m_pageItems)) {
        ForgetPage();
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// Lays out a range of paragraphs around the start position, widens it until the rows cover the
// page from top to bottom or the story runs out, then derives the page's lines, positions and
// flags from the result. m_page describes the new page afterwards, also when nothing is drawn.
int CXEKStructureDoc::LayoutPage(CXEKPageHolder* pages, CDrawDevice* device, const __EK_FLOWRENDEROPTION& option,
                                 __EK_FLOWRENDERRESULT* result)
{
    *result = __EK_FLOWRENDERRESULT();
    if (m_content == nullptr || m_content->IsEmpty()) {
        result->bDocBegin = true;
        result->bDocEnd = true;
        return EngineResult::kOk;
    }
    // The scale test is negated so that a NaN is refused too. A missing device is accepted only
    // for measuring.
    if ((device == nullptr && !option.measureOnly) || !(option.scale > kReflowPageTolerance) || option.dpi < 1)
        return EngineResult::kInvalidArgument;
    const int writingMode = GetWritingMode();
    if (writingMode != 0 && writingMode != 1)
        return EngineResult::kFailed;
    const __EK_BOX& box = option.paintBox;
    const PageAxis axis = AxisOf(box, option.startCoordinate, writingMode);
    const double top = axis.top;
    const double bottom = axis.bottom;
    if (!(top < bottom) || std::fabs(top - bottom) <= kReflowPageTolerance)
        return EngineResult::kInvalidArgument;
    if (!EnsureTextLayout())
        return kNoTextLayout;
    // The estimate of the last page's size says how far back and ahead to
    // look; the fitting loop below only ever widens the range.
    const int64_t previousElements = m_page.pageElements;
    ForgetPage();
    m_page.pageElements = previousElements;
    CXEKTextLayout& layout = *m_textLayout;
    layout.SetSize(std::fabs(box.right - box.left), std::fabs(box.bottom - box.top));
    layout.SetResolution(option.dpi);
    layout.SetZoom(option.scale);

    // A start past the story is the empty page at the end of the book.
    if (m_content->EnsureParagraph(option.start.nParaIndex, pages) != EngineResult::kOk) {
        result->posStart = result->posEnd = option.start;
        result->bDocEnd = true;
        return EngineResult::kOk;
    }
    // For a page from 0 to 800, a start coordinate of 800 gives 1 and a start of 0 gives 0.
    const double fraction = (axis.start - top) / (bottom - top);
    uint32_t first = option.start.nParaIndex;
    uint32_t last = first;
    EstimateRange(pages, &first, option.start.nElemIndex, fraction, &last);

    double shift = 0;
    bool placed = false;
    bool docBegin = false;
    bool docEnd = false;
    int64_t before = 0;
    // A pass either ends the loop or extends the range: first moves to an earlier paragraph, last
    // to a later one, or the top gap is closed by a shift. As first cannot go below 0 and last
    // stops at the end of the story, the loop runs out.
    for (;;) {
        const int built = LayOutRange(pages, first, last, option.start, axis.start, &before);
        if (built != EngineResult::kOk)
            return built;
        const auto& lines = layout.GetLines();
        const auto& rows = layout.GetRows();
        const bool any = !lines.empty() && !rows.empty();
        // Without lines the extent is empty and sits at the top edge, so the top counts as covered
        // and the search goes on forwards.
        double extentTop = any ? lines.front().y0 + shift : top + shift;
        double extentEnd = any ? rows.back().bottom + shift : top + shift;
        bool coveredTop = extentTop - top <= kReflowPageTolerance;
        const int64_t need = coveredTop && extentEnd - bottom >= -kReflowPageTolerance
                                 ? 0
                                 : ElementsToFill(layout.GetGlyphs().size(), extentTop, extentEnd, top, bottom);
        // The shift for the direction is worked out once, on the first pass whose rows reach the
        // top edge. Doing it again after a widening would move a page that is already placed.
        // Direction 0 leaves the start at its coordinate.
        if (coveredTop && any && !placed && shift == 0 && option.direction != 0) {
            placed = true;
            shift = ShiftForDirection(layout, axis, option.direction, before);
            extentEnd = rows.back().bottom + shift;
        }
        if (!coveredTop) {
            if (first > 0) {
                first = ParagraphBefore(*this, pages, first, need);
            } else {
                // Nothing comes before paragraph 0, so the gap is closed by moving the text up:
                // with the extent starting at 120 and the top at 50, the shift changes by -70.
                docBegin = true;
                shift += top - extentTop;
                extentEnd += top - extentTop;
                coveredTop = true;
            }
        }
        const bool reachesBottom = extentEnd - bottom >= -kReflowPageTolerance;
        if (coveredTop && reachesBottom)
            break;
        // Only the top is still open here, and first has just been moved back, so the range is
        // laid out again.
        if (reachesBottom)
            continue;
        const uint32_t next = FindParagraphForElements(pages, last, need, nullptr);
        // No later paragraph is left. If the top is open as well, the loop still has to run with
        // the earlier first before the page is complete.
        if (next == kAllBits || next <= last) {
            docEnd = true;
            if (coveredTop)
                break;
            continue;
        }
        last = next;
    }

    const auto& lines = layout.GetLines();
    const auto& rows = layout.GetRows();
    m_page.startParagraph = first;
    m_page.lastParagraph = last;
    m_page.startOffset = 0;
    m_page.crossOrigin = axis.cross;
    m_page.shift = shift;
    m_page.holdsItems = !m_pageItems.empty();
    // The pins set during the search may cover more than the page; this must follow the
    // assignments above, which it reads.
    UnpinToPage();
    // No text at all was found: the page is empty and both positions stay at the requested start.
    // Only here do the flags found by the loop become the answer.
    if (lines.empty()) {
        m_page.firstLine = 0;
        m_page.lineCount = 0;
        m_page.pageElements = 0;
        result->posStart = result->posEnd = option.start;
        result->bDocBegin = docBegin;
        result->bDocEnd = docEnd;
        return EngineResult::kOk;
    }
    int32_t firstLine = 0;
    int32_t lastLine = -1;
    PageLines(rows, shift, top, bottom, &firstLine, &lastLine);
    const int32_t lineCount = lastLine >= firstLine ? lastLine - firstLine + 1 : 0;
    result->nRowCount = static_cast<unsigned>(lineCount);
    if (lineCount > 0 && static_cast<size_t>(lastLine) < lines.size()) {
        // Glyph offsets count from the start of paragraph first. With 120 and 80 elements in the
        // first two paragraphs, a page whose first glyph is 150 starts at element 30 of the
        // second.
        const int64_t from = lines[static_cast<size_t>(firstLine)].firstGlyph;
        const XEKLayoutLine& end = lines[static_cast<size_t>(lastLine)];
        // One past the last glyph, so posEnd is where the following page starts.
        const int64_t to = int64_t(end.firstGlyph) + end.glyphCount;
        PositionOfOffset(pages, first, from, &result->posStart);
        PositionOfOffset(pages, first, to, &result->posEnd);
        // Kept as the size estimate for the next call's EstimateRange.
        m_page.pageElements = to - from;
    } else {
        result->posStart = result->posEnd = option.start;
        m_page.pageElements = 0;
    }
    // The flags are judged from the final positions, because the laid-out range can reach the
    // start or end of the story while the page itself does not.
    result->bDocBegin = BeginsBook(*this, pages, result->posStart);
    result->bDocEnd = IsAtEnd(pages, result->posEnd);
    m_page.firstLine = firstLine;
    m_page.lineCount = lineCount;
    if (option.measureOnly || device == nullptr)
        return EngineResult::kOk;

    int32_t drawFirst = firstLine;
    int32_t drawLast = lastLine;
    // A negative overhang keeps to the whole rows of the page; otherwise cut rows at the edges may
    // be drawn too, without changing the lines or positions reported.
    if (option.overhang >= 0)
        DrawnLines(rows, shift, top, bottom, option.overhang, &drawFirst, &drawLast);
    if (drawLast < 0 || drawLast < drawFirst)
        return EngineResult::kOk;
    return DrawLines(pages, device, option.targetKind, option.target, option.renderFlags, option.textGamma.gamma,
                     drawFirst, drawLast);
}

int CXEKStructureDoc::RenderPage(__EK_FLOWRENDEROPTION* option, __EK_FLOWRENDERRESULT* result)
{
    if (option == nullptr || result == nullptr)
        return EngineResult::kInvalidArgument;
    if (!(option->scale > 0))
        return kBadScale;
    CXEKPageHolder pages(m_owner);
    if (option->measureOnly) {
        const int laid = LayoutPage(&pages, nullptr, *option, result);
        // The general failure is replaced by a location code of this method; more specific results
        // pass through unchanged.
        return laid == EngineResult::kFailed ? kLayoutFailed : laid;
    }
    if (option->target == nullptr)
        return kNoTarget;
    CDrawDevice* device = nullptr;
    const int made = CreateDrawDevice(option->targetKind, option->target, &device);
    if (made == EngineResult::kFailed)
        return kDeviceFailed;
    if (made != EngineResult::kOk) {
        // The device may have been created although the call failed, so it is released on this
        // path too.
        delete device;
        return made;
    }
    if (device == nullptr)
        return 7;
    const int laid = LayoutPage(&pages, device, *option, result);
    delete device;
    return laid == EngineResult::kFailed ? kLayoutFailed : laid;
}

int CXEKStructureDoc::RenderPageFrom(__EK_FLOWPAGEREQUEST* request, __EK_FLOWRENDERRESULT* result)
{
    if (request == nullptr || result == nullptr)
        return EngineResult::kInvalidArgument;
    __EK_FLOWRENDEROPTION option{};
    option.targetKind = request->targetKind;
    option.target = request->target;
    option.dpi = request->dpi;
    option.paintBox = request->paintBox;
    option.direction = 2;
    option.overhang = 65536.0;
    option.scale = 1.0;
    option.textGamma.gamma = 1.0;
    const int writingMode = GetWritingMode();
    if (writingMode != 0 && writingMode != 1)
        return EngineResult::kInvalidArgument;
    const __EK_BOX& box = request->paintBox;
    // The edge where the text begins and the edge where it ends: top and bottom in horizontal
    // writing, right and left in vertical writing.
    const double e = writingMode == 0 ? box.top : box.right;
    const double g = writingMode == 0 ? box.bottom : box.left;
    // Modes 0 and 2 begin the page at position A or B, placed at the leading edge. Mode 1 puts
    // position A at the far edge and fills the page backwards from it, which gives the page that
    // ends there.
    switch (request->mode) {
    case 0:
        option.start = request->positionA;
        option.startCoordinate = e;
        break;
    case 1:
        option.start = request->positionA;
        option.startCoordinate = g;
        option.direction = 1;
        break;
    case 2:
        option.start = request->positionB;
        option.startCoordinate = e;
        break;
    default:
        return EngineResult::kInvalidArgument;
    }
    option.overhang = (g - e) * request->cutFraction + e;
    option.scale = request->scale;
    option.renderFlags = request->renderFlags;
    option.textGamma.gamma = request->textGamma;
    option.measureOnly = request->measureOnly;
    return RenderPage(&option, result);
}

// Lays out a fixed range of paragraphs from the top of the box, without fitting it to the page
// height, and reports how many lines it takes.
int CXEKStructureDoc::RenderRange(__EK_FLOWRANGEOPTION* option, int* lineCount)
{
    if (option == nullptr || lineCount == nullptr)
        return EngineResult::kInvalidArgument;
    *lineCount = 0;
    if (!(option->scale > 0))
        return kBadScale;
    CXEKPageHolder pages(m_owner);
    CDrawDevice* device = nullptr;
    if (!option->measureOnly) {
        if (option->target == nullptr)
            return kNoTarget;
        const int made = CreateDrawDevice(option->targetKind, option->target, &device);
        if (made == EngineResult::kFailed)
            return kDeviceFailed;
        if (made != EngineResult::kOk) {
            delete device;
            return made;
        }
        if (device == nullptr)
            return 7;
    }
    // From here on the device is released on every return; the paths above had to delete it
    // themselves.
    std::unique_ptr<CDrawDevice> owned(device);
    if (!(option->scale > kReflowPageTolerance) || option->dpi < 1)
        return EngineResult::kInvalidArgument;
    const int writingMode = GetWritingMode();
    if (writingMode != 0 && writingMode != 1)
        return kLayoutFailed;
    // Only the edges and the cross origin are used here, so the start coordinate passed in has no
    // effect.
    const PageAxis axis = AxisOf(option->paintBox, option->paintBox.top, writingMode);
    if (!(axis.top < axis.bottom) || std::fabs(axis.top - axis.bottom) <= kReflowPageTolerance)
        return EngineResult::kInvalidArgument;
    if (!EnsureTextLayout())
        return kNoTextLayout;
    ForgetPage();
    CXEKTextLayout& layout = *m_textLayout;
    layout.SetSize(std::fabs(option->paintBox.right - option->paintBox.left),
                   std::fabs(option->paintBox.bottom - option->paintBox.top));
    layout.SetResolution(option->dpi);
    layout.SetZoom(option->scale);
    const uint32_t first = option->start.nParaIndex;
    // An end before the start is raised to the start, so at least the start paragraph is laid out.
    const uint32_t last = std::max(first, option->end.nParaIndex);
    PinParagraphs(first, last);
    CollectItems(&pages, first, last, m_pageItems, nullptr, nullptr);
    XEKPreloadItems(&pages, m_pageItems);
    if (m_pageItems.empty()) {
        ForgetPage();
        return EngineResult::kOk;
    }
    // The range begins at the start paragraph, so the element index within it is already the
    // offset into the items. It is capped at the total that CollectItems has just stored.
    const int64_t skipped = std::min<int64_t>(option->start.nElemIndex, m_page.itemElements);
    if (layout.Build(&pages, &m_pageItems, ClampToInt(skipped), axis.top, false) != CXEKTextLayout::kOk) {
        ForgetPage();
        return kLayoutFailed;
    }
    if (!XEKReplaceByLeaves(m_pageItems)) {
        ForgetPage();
        return EngineResult::kOutOfMemory;
    }
    const auto& lines = layout.GetLines();
    // The lines before the start element's line are not part of the range.
    const int32_t firstLine = layout.GetFirstLine();
    // If no line is left from the start element on, the range is empty; the page is dropped and
    // the line count stays 0.
    if (lines.empty() || static_cast<size_t>(firstLine) >= lines.size()) {
        ForgetPage();
        return EngineResult::kOk;
    }
    m_page.crossOrigin = axis.cross;
    m_page.shift = 0;
    m_page.firstLine = firstLine;
    m_page.lineCount = static_cast<int32_t>(lines.size()) - firstLine;
    m_page.startParagraph = first;
    m_page.lastParagraph = last;
    m_page.startOffset = 0;
    m_page.holdsItems = true;
    const XEKLayoutLine& end = lines.back();
    // The elements from the first counted line to the end: a last line with first glyph 180 and 20
    // glyphs, and a first line starting at glyph 50, give 150.
    m_page.pageElements = int64_t(end.firstGlyph) + end.glyphCount - lines[static_cast<size_t>(firstLine)].firstGlyph;
    UnpinToPage();
    *lineCount = m_page.lineCount;
    // When only measuring no device was made, and the stored page is already complete.
    if (device == nullptr)
        return EngineResult::kOk;
    if (DrawLines(&pages, device, option->targetKind, option->target, option->renderFlags, option->textGamma,
                  firstLine, static_cast<int32_t>(lines.size()) - 1) != EngineResult::kOk)
        return kAttachFailed;
    return EngineResult::kOk;
}
