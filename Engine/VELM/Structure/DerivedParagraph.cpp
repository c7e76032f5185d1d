/*
 * Keeps the runs of one paragraph in two parallel forms: the item list, which owns the items, and
 * records that tie each item to its page and box. AddRun fills both, Finish closes the paragraph,
 * and the lookups then walk the records, adding up item lengths to turn points into text offsets
 * and back.
 */
#include "Engine/VELM/Structure/DerivedParagraph.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/Node.h"

namespace {

int32_t SumDerivedParagraphLengths(const XEKHtmlItemList* items)
{
    // The sum is kept in 64 bits and capped at INT32_MAX, so very long text cannot overflow into a
    // negative length.
    int64_t total = 0;
    if (items != nullptr) {
        for (const CXEKHtmlItem* item : *items)
            total += item->GetLength();
    }
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

} // namespace

int CXEKDerivedParagraph::AddRun(CXEKHtmlItem* item, int32_t pageID, const CDoubleRect& box)
{
    try {
        if (m_items == nullptr)
            m_items = new XEKHtmlItemList();
        if (item == nullptr)
            return EngineResult::kOk;
        // Room for the record is made before the list takes the item. If either step throws, the
        // item is in neither container and can be deleted here; after both, the push_back of the
        // record needs no memory.
        m_records.reserve(m_records.size() + 1);
        m_items->push_back(item);
    } catch (const std::bad_alloc&) {
        delete item;
        return EngineResult::kOutOfMemory;
    }
    m_records.push_back({item, pageID, box});
    m_totalLength = static_cast<int32_t>(std::min<int64_t>(int64_t(m_totalLength) + item->GetLength(), INT32_MAX));
    return EngineResult::kOk;
}

void CXEKDerivedParagraph::Finish()
{
    if (m_items != nullptr && !m_items->empty())
        m_items->back()->AppendNewline();
    // AppendNewline may change the last item's length, so the running total from AddRun is
    // replaced by a new count.
    m_totalLength = SumDerivedParagraphLengths(m_items);
}

void CXEKDerivedParagraph::CollectIds(std::set<int32_t>& ids) const
{
    for (const Record& record : m_records)
        ids.insert(record.pageID);
}

int CXEKDerivedParagraph::FreeItems()
{
    // The records go first because they point at items the list owns.
    m_records.clear();
    XEKDeleteOwnedList(m_items);
    m_totalLength = 0;
    return EngineResult::kOk;
}

bool CXEKDerivedParagraph::HasFragmentOnPage(int32_t pageID) const
{
    if (pageID <= 0)
        return false;
    return std::any_of(m_records.begin(), m_records.end(), [&](const Record& r) { return r.pageID == pageID; });
}

bool CXEKDerivedParagraph::OffsetOfPage(int32_t pageID, int32_t* offset) const
{
    if (!HasFragmentOnPage(pageID))
        return false;
    // The derived story closes its paragraphs at the end of each page, so a paragraph found on a
    // page also starts there, at offset 0.
    if (offset != nullptr)
        *offset = 0;
    return true;
}

// The result is the start of a run, not a place inside it: with runs of 5, 7 and 4 characters, a
// point in the third gives 12. Without a run on the page it returns false, with distance DBL_MAX
// and offset 0.
bool CXEKDerivedParagraph::OffsetAtPoint(int32_t pageID, double x, double y, double* distance, int32_t* offset) const
{
    if (pageID < 1)
        return false;
    double best = DBL_MAX;
    int64_t bestOffset = 0;
    int64_t start = 0;
    for (const Record& record : m_records) {
        const int64_t length = record.item->GetLength();
        if (record.pageID == pageID) {
            const CDoubleRect& box = record.box;
            if (box.left <= x && x <= box.right && box.top <= y && y <= box.bottom) {
                best = 0;
                bestOffset = start;
                break;
            }
            // The nearest run by its top-left corner; the earlier run wins a
            // tie.
            const double d = std::hypot(x - box.left, y - box.top);
            if (d < best) {
                best = d;
                bestOffset = start;
            }
        }
        start += length;
    }
    if (distance != nullptr)
        *distance = best;
    if (offset != nullptr)
        *offset = static_cast<int32_t>(std::min<int64_t>(bestOffset, INT32_MAX));
    return best != DBL_MAX;
}

int CXEKDerivedParagraph::PointOfOffset(uint32_t offset, int32_t* pageID, CDoubleVector* point) const
{
    if (point != nullptr)
        *point = {0, 0};
    if (pageID != nullptr)
        *pageID = 0;
    int64_t start = 0;
    for (const Record& record : m_records) {
        const int64_t length = record.item->GetLength();
        // An empty run holds no offset, and its length would be a zero divisor below.
        if (length <= 0)
            continue;
        // With runs of 5 and 7 characters, offset 8 falls in the second at fraction 3/7. An offset
        // past the end matches no run and leaves the zero point and page 0, still with kOk.
        if (offset < start + length) {
            // The fraction OffsetAtPoint of a structure paragraph reads back.
            const double fraction = static_cast<double>(offset - start) / static_cast<double>(length);
            if (point != nullptr)
                *point = XEKPointInBox(record.box.left, record.box.top, record.box.bottom, fraction);
            if (pageID != nullptr)
                *pageID = record.pageID;
            break;
        }
        start += length;
    }
    return EngineResult::kOk;
}
