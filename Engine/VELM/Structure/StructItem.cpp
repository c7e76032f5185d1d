// A paragraph of the story part: its reflow items, made from the pages its
// fragments point to, and the mapping between character offsets in them and
// points on those pages.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/PageDistiller.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"

namespace {

constexpr int kStructItemFile = EngineResult::LocationFile::kXEKStructItem;
// The paragraph's methods return these beside kOk and the shared engine results, so the value
// itself tells which check refused. Callers can compare with EngineResult::kOk for success and
// keep the rest for the report.
constexpr int kPointWithoutItems = EngineResult::Location(kStructItemFile, 340);
constexpr int kReferenceWithoutItems = EngineResult::Location(kStructItemFile, 360);
constexpr int kReferenceWithoutObjects = EngineResult::Location(kStructItemFile, 361);
constexpr int kActionWithoutItems = EngineResult::Location(kStructItemFile, 413);
constexpr int kActionRefused = EngineResult::Location(kStructItemFile, 448);
constexpr int kActionNoChild = EngineResult::Location(kStructItemFile, 459);
constexpr int kParagraphWithoutStructureDoc = EngineResult::Location(kStructItemFile, 599);

// A fraction found from a point comes back as the offset it was made from,
// though the division lost a last bit on the way.
constexpr double kOffsetRounding = 1e-6;

// Gather asks this of the last item to decide whether the paragraph still needs a newline. A page
// break ends the line as well as a plain break does.
bool EndsLine(const CXEKHtmlItem* item)
{
    return item->GetKind() == kXEKItemBreak || item->GetKind() == kXEKItemPageBreak || item->IsParagraphEnd() != 0;
}

} // namespace

// The fraction runs down the left edge: with top 100, bottom 140 and fraction 0.25 the point is at
// y 110. Values outside 0 to 1 land on the ends, which PointOfOffset relies on. NaN is replaced
// first because std::clamp would hand it back unchanged.
CDoubleVector XEKPointInBox(double left, double top, double bottom, double fraction)
{
    const double f = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    return {left, top + std::fabs(bottom - top) * f};
}

CXEKStructItem::~CXEKStructItem()
{
    FreeItems();
    delete name;
    XEKDeleteOwnedList(fragment);
}

// Registers the paragraph with the structure document. A missing context, a missing document and a
// refusal by AddParagraph give the same code, so the reason of the refusal does not reach the
// caller.
int CXEKStructItem::FinishLoad()
{
    CXEKDocContext* context = GetContext();
    CXEKStructureDoc* doc = context != nullptr ? context->GetStructureDoc() : nullptr;
    if (doc == nullptr)
        return kParagraphWithoutStructureDoc;
    const int result = doc->AddParagraph(this);
    return result == EngineResult::kOk ? EngineResult::kOk : kParagraphWithoutStructureDoc;
}

void* CXEKStructItem::QueryInterface(int interfaceId)
{
    switch (interfaceId) {
    case 0:
    case kParagraphInterfaceId:
        return this;
    case kMemberInterfaceId:
        // The pointer leaves as void*, so it has to be cast to the requested interface here: a
        // base may lie at another address than the object, and the caller can only cast back to
        // that same type.
        return static_cast<IXEKReflowParagraph*>(this);
    case IXEKStructItemEdit::kInterfaceId: {
        // The edit interface is implemented by a separate element rather than by the paragraph,
        // and is asked for on demand. Null means that it could not be had.
        CXEKStructItemElement* element = EnsureElement();
        return element != nullptr ? static_cast<IXEKStructItemEdit*>(element) : nullptr;
    }
    default:
        return nullptr;
    }
}

const wchar_t* CXEKStructItem::GetName() const { return name != nullptr ? name->GetStringOrNull() : nullptr; }

// The loops of this file index the fragment list directly and depend on GetFragmentCount being 0
// when there is no list.
CXEKFragment* CXEKStructItem::GetFragment(int n) const
{
    return n >= 0 && n < GetFragmentCount() ? (*fragment)[static_cast<size_t>(n)] : nullptr;
}

// Calls visit with the fragment, the child, and the start offset and length of its text, until
// visit returns true. Items carry no link to their child: ownership follows from order and counts
// alone. With a child of two items (lengths 5 and 3), a piece of one (4) and a child of one (6),
// the visits get start 0, length 8 and then start 12, length 6. Items and counts must therefore
// come from the same kind of build.
template <class Visit>
void CXEKStructItem::WalkChildren(Visit visit) const
{
    if (m_items == nullptr || fragment == nullptr)
        return;
    size_t item = 0;
    int64_t start = 0;
    for (CXEKFragment* f : *fragment) {
        for (int i = 0; i < f->GetChildCount(); ++i) {
            // A piece's items are passed over: the children after it own
            // the items after its own.
            if (const auto* piece = dynamic_cast<const CXEKPiece*>(f->GetChild(i))) {
                const size_t count =
                    std::min(static_cast<size_t>(std::max(piece->itemCount, 0)), m_items->size() - item);
                // The piece gets no visit, but its text still takes up offsets. Leaving it out of
                // start would shift the children after it.
                for (size_t k = item; k < item + count; ++k)
                    start += (*m_items)[k]->GetLength();
                item += count;
                continue;
            }
            auto* child = dynamic_cast<CXEKStoryObjectBase*>(f->GetChild(i));
            // A node that is neither a piece nor a story object has no count, so it takes no items
            // from the list.
            if (child == nullptr)
                continue;
            // Counts are trusted only as far as the list goes.
            const size_t count =
                std::min(static_cast<size_t>(std::max(child->GetCollectedCount(), 0)), m_items->size() - item);
            int64_t length = 0;
            for (size_t k = item; k < item + count; ++k)
                length += (*m_items)[k]->GetLength();
            // The counters move on only after the visit, so the visitor sees where this child
            // begins.
            if (visit(*f, *child, start, length))
                return;
            item += count;
            start += length;
        }
    }
}

// Makes the items of all fragments into list and leaves the children's counts matching them, which
// WalkChildren needs later. The order matters: collect, note owners, close the last line, drop
// inner page breaks, and only then write sources, since their index has to be the offset in the
// finished text.
void CXEKStructItem::Gather(CXEKPageHolder* pages, int mode, XEKHtmlItemList& list,
                            std::vector<XEKElementSource>* sources)
{
    // With sources, the page and the page characters of every item, kept
    // in step with the list.
    std::vector<XEKCharMap> itemChars;
    std::vector<int32_t> itemPages;
    std::vector<XEKCharMap>* chars = sources != nullptr ? &itemChars : nullptr;
    // The child each item came from, so a dropped item lowers its count.
    std::vector<CXEKStoryObjectBase*> owners;
    for (int n = 0; n < GetFragmentCount(); ++n) {
        CXEKFragment* f = (*fragment)[static_cast<size_t>(n)];
        CXEKPage* page = f->GetPage(pages);
        if (page != nullptr)
            f->CollectChildren(list, page, pages, mode, chars);
        if (chars != nullptr) {
            // Items that came without a character map get an empty one, so both vectors stay as
            // long as the list.
            itemChars.resize(list.size());
            // The fill value goes only to the entries added now, so items of earlier fragments
            // keep their own page.
            itemPages.resize(list.size(), f->pageID);
        }
        for (int i = 0; i < f->GetChildCount(); ++i) {
            // A piece's items keep their places in the owner list, so the
            // items after them lead back to their own children.
            if (auto* piece = dynamic_cast<CXEKPiece*>(f->GetChild(i))) {
                if (page == nullptr)
                    piece->itemCount = 0;
                owners.insert(owners.end(), static_cast<size_t>(std::max(piece->itemCount, 0)), nullptr);
                continue;
            }
            auto* child = dynamic_cast<CXEKStoryObjectBase*>(f->GetChild(i));
            if (child == nullptr)
                continue;
            // A page that cannot be had leaves its children without text,
            // whatever an earlier build counted for them.
            if (page == nullptr)
                child->AdjustCollectedCount(-child->GetCollectedCount());
            owners.insert(owners.end(), static_cast<size_t>(std::max(child->GetCollectedCount(), 0)), child);
        }
    }
    // The counts may not add up to the list's length. Cutting or padding with null makes owners[i]
    // valid for each item in the erase loop below.
    owners.resize(list.size(), nullptr);
    if (!list.empty() && !EndsLine(list.back()) && GetFragmentCount() > 0) {
        CXEKFragment* last = fragment->back();
        const size_t before = list.size();
        last->AppendNewline(list);
        // The new item is noted under the last child, keeping owners as long as the list. If that
        // child is a piece, the cast gives null and no count is touched later.
        if (list.size() > before)
            owners.push_back(dynamic_cast<CXEKStoryObjectBase*>(last->GetChild(last->GetChildCount() - 1)));
        if (chars != nullptr) {
            itemChars.resize(list.size());
            itemPages.resize(list.size(), last->pageID);
        }
    }
    // Page breaks inside a paragraph are where the fixed pages turned, not
    // where the text asks for one; only a last one stays.
    for (size_t i = list.size() >= 2 ? list.size() - 1 : 0; i-- > 0;) {
        if (list[i]->GetKind() != kXEKItemPageBreak)
            continue;
        delete list[i];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        // Without this the child would claim one item too many, and WalkChildren would give it the
        // first item of the next child.
        if (owners[i] != nullptr)
            owners[i]->AdjustCollectedCount(-1);
        owners.erase(owners.begin() + static_cast<std::ptrdiff_t>(i));
        if (chars != nullptr) {
            itemChars.erase(itemChars.begin() + static_cast<std::ptrdiff_t>(i));
            itemPages.erase(itemPages.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (sources == nullptr)
        return;
    sources->clear();
    // One record per element; an element without a character of its own
    // (a line end, a marker's space) takes the one before it.
    XEKElementSource last;
    for (size_t i = 0; i < list.size(); ++i) {
        const int length = std::max(list[i]->GetLength(), 0);
        for (int c = 0; c < length; ++c) {
            if (static_cast<size_t>(c) < itemChars[i].size() && itemChars[i][static_cast<size_t>(c)].objectID != 0)
                last = {itemPages[i], itemChars[i][static_cast<size_t>(c)]};
            else if (last.at.objectID == 0)
                last.pageID = itemPages[i];
            sources->push_back(last);
        }
    }
}

// Builds once: while items exist a further call does nothing, even with another mode, so FreeItems
// has to come first. The other queries answer from the result, and without it they report failure
// or nothing found.
void CXEKStructItem::BuildItems(CXEKPageHolder* pages, int mode)
{
    if (m_items != nullptr || pages == nullptr)
        return;
    m_items = new (std::nothrow) XEKHtmlItemList();
    if (m_items == nullptr)
        return;
    // Kept because ElementSources must repeat the build with the same mode, and PieceActionAt
    // passes it to the child.
    m_mode = mode;
    Gather(pages, mode, *m_items, nullptr);
    // Items without a style take that of the item before them, and leading ones take the first
    // style found: none, A, none, B, none becomes A, A, A, B, B. If no item has a style, all stay
    // null.
    auto styled = std::find_if(m_items->begin(), m_items->end(), [](const CXEKHtmlItem* i) { return i->style; });
    CXEKPieceStyle* first = styled != m_items->end() ? (*styled)->style : nullptr;
    CXEKPieceStyle* previous = first;
    for (CXEKHtmlItem* item : *m_items) {
        if (item->style == nullptr)
            item->style = previous;
        previous = item->style;
    }
    CXEKPieceStyle* paragraphStyle = nullptr;
    const CXEKDocContext* context = GetContext();
    if (context != nullptr && context->GetCurrentStyleTable() != nullptr)
        paragraphStyle = context->GetCurrentStyleTable()->FindStyle(styleID);
    // An unknown styleID or a missing table falls back to the first style in the text, which may
    // itself be null.
    if (paragraphStyle == nullptr)
        paragraphStyle = first;
    int64_t total = 0;
    for (CXEKHtmlItem* item : *m_items) {
        item->paragraphStyle = paragraphStyle;
        total += item->GetLength();
    }
    // Summed in 64 bits and capped, so a huge paragraph cannot wrap to a negative length.
    m_totalLength = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

int CXEKStructItem::FreeItems()
{
    XEKDeleteOwnedList(m_items);
    m_totalLength = 0;
    return EngineResult::kOk;
}

// Tells whether the paragraph begins on the page; HasFragmentOnPage also accepts one that only
// continues there.
bool CXEKStructItem::FirstFragmentOnPage(int32_t pageID) const
{
    return GetFragmentCount() > 0 && fragment->front()->pageID == pageID;
}

bool CXEKStructItem::HasFragmentOnPage(int32_t pageID) const
{
    for (int n = 0; n < GetFragmentCount(); ++n) {
        if ((*fragment)[static_cast<size_t>(n)]->pageID == pageID)
            return true;
    }
    return false;
}

// Gather leaves a page break in the last place only, so looking at the last item is enough. False
// before BuildItems.
bool CXEKStructItem::EndsWithBreak() const
{
    return m_items != nullptr && !m_items->empty() && m_items->back()->GetKind() == kXEKItemPageBreak;
}

// Gives the offset at which the paragraph's first fragment on the page begins. A fragment's length
// counts items, not characters, so RangeOfItems turns it into an offset: with 3 items of lengths
// 10, 10 and 5 on page 7, page 8 begins at 25. When no fragment is on the page, offset is left as
// it was.
bool CXEKStructItem::OffsetOfPage(int32_t pageID, int32_t* offset) const
{
    int64_t itemsBefore = 0;
    for (int n = 0; n < GetFragmentCount(); ++n) {
        const CXEKFragment* f = (*fragment)[static_cast<size_t>(n)];
        if (f->pageID == pageID) {
            int32_t begin = 0;
            // With to at 0 the range is empty, and begin is the length of all items before the
            // fragment.
            RangeOfItems(static_cast<int32_t>(std::min<int64_t>(itemsBefore, INT32_MAX)), 0, &begin, nullptr);
            if (offset != nullptr)
                *offset = begin;
            return true;
        }
        itemsBefore += f->GetLength();
    }
    return false;
}

// The inverse of OffsetAtPoint. A child with start 20 and length 8 and a box from 100 to 140 puts
// offset 22 at fraction 0.25, so y 110. An offset past the end gives the bottom of the last box.
int CXEKStructItem::PointOfOffset(uint32_t offset, int32_t* pageID, CDoubleVector* point) const
{
    if (m_items == nullptr || GetFragmentCount() == 0)
        return kPointWithoutItems;
    // The page of the fragment whose items hold the offset; a child with an
    // extent of its own below tells the point too.
    int32_t page = fragment->front()->pageID;
    int64_t itemsBefore = 0;
    for (int n = 0; n < GetFragmentCount(); ++n) {
        const CXEKFragment* f = (*fragment)[static_cast<size_t>(n)];
        itemsBefore += f->GetLength();
        int32_t end = 0;
        RangeOfItems(0, static_cast<int32_t>(std::min<int64_t>(itemsBefore, INT32_MAX)), nullptr, &end);
        // Set before the test, so an offset beyond all items ends with the last fragment's page.
        page = f->pageID;
        if (offset < static_cast<uint32_t>(std::max(end, 0)))
            break;
    }
    const CXEKStoryObjectBase* current = nullptr;
    double fraction = 0;
    WalkChildren([&](const CXEKFragment& f, CXEKStoryObjectBase& child, int64_t start, int64_t length) {
        if (child.HasExtent()) {
            // Remembers the latest child with an extent. If the offset falls in a later child
            // without one, the point comes from this box, and the page is taken from the same
            // child so the two agree.
            current = &child;
            page = f.pageID;
            fraction = 0;
        }
        if (offset < start + length) {
            // The same fraction of the child's whole run of text that
            // OffsetAtPoint reads back.
            if (current == &child)
                fraction = static_cast<double>(offset - start) / static_cast<double>(length);
            return true;
        }
        if (current != nullptr)
            fraction = 1;
        return false;
    });
    if (pageID != nullptr)
        *pageID = page;
    if (point != nullptr) {
        if (current == nullptr) {
            *point = {0, 0};
        } else {
            const CDoubleRect box = current->GetBox();
            *point = XEKPointInBox(box.left, box.top, box.bottom, fraction);
        }
    }
    return EngineResult::kOk;
}

// A point inside a box gives an offset by its height in the box, and x plays no part in it.
// Otherwise the nearest box on the page wins and the start of its text is given. The distance lets
// a caller compare paragraphs. On false, both outputs are untouched.
bool CXEKStructItem::OffsetAtPoint(int32_t pageID, double x, double y, double* distance, int32_t* offset) const
{
    if (m_items == nullptr || GetFragmentCount() == 0 || pageID <= 0)
        return false;
    double best = DBL_MAX;
    bool any = false;
    bool inside = false;
    WalkChildren([&](const CXEKFragment& f, CXEKStoryObjectBase& child, int64_t start, int64_t length) {
        if (f.pageID != pageID || !child.HasExtent())
            return false;
        const CDoubleRect box = child.GetBox();
        if (box.left <= x && x <= box.right && box.top <= y && y <= box.bottom) {
            const double height = std::fabs(box.bottom - box.top);
            // From here f is the fraction and hides the fragment of the same name. A box without
            // height counts as its top, which avoids a division by zero.
            const double f = height > 0 ? std::clamp((y - box.top) / height, 0.0, 1.0) : 0.0;
            if (distance != nullptr)
                *distance = 0;
            // For length 8, a fraction that came back just under 0.25 would give 1.999 and so on,
            // and floor would make it 1; the small addition brings it back to 2.
            if (offset != nullptr)
                *offset = static_cast<int32_t>(start + static_cast<int64_t>(std::floor(length * f + kOffsetRounding)));
            inside = true;
            return true;
        }
        const double d = DistancePointToRect({x, y}, box);
        // The comparison is strict, so of two boxes equally far away the earlier in reading order
        // stays.
        if (d < best) {
            best = d;
            any = true;
            if (distance != nullptr)
                *distance = d;
            if (offset != nullptr)
                *offset = static_cast<int32_t>(start);
        }
        return false;
    });
    return inside || any;
}

bool CXEKStructItem::PieceHitAt(int mode, int32_t pageID, int32_t character, const CDoubleVector& point,
                                int32_t* offset)
{
    bool hit = false;
    WalkChildren([&](const CXEKFragment& f, CXEKStoryObjectBase& child, int64_t start, int64_t) {
        if (f.pageID != pageID || !child.ContainsCharacter(character))
            return false;
        int32_t inner = 0;
        // Holding the character is not enough: when the child refuses the point, the walk goes on,
        // as a later child on the page may hold the same character.
        if (!child.HitAt(mode, point, &inner))
            return false;
        if (offset != nullptr)
            *offset = static_cast<int32_t>(start + inner);
        hit = true;
        return true;
    });
    return hit;
}

// Runs the child's action for the offset. A child without an extent is passed over even when the
// offset is in its text, which ends in kActionNoChild, while kActionRefused means that a child was
// found but returned 0. The page is written in both the accepted and the refused case.
int CXEKStructItem::PieceActionAt(CXEKPageHolder* pages, uint32_t offset, int32_t* pageID, int flag)
{
    if (pages == nullptr)
        return EngineResult::kInvalidArgument;
    if (m_items == nullptr || GetFragmentCount() == 0)
        return kActionWithoutItems;
    int result = kActionNoChild;
    WalkChildren([&](const CXEKFragment& f, CXEKStoryObjectBase& child, int64_t start, int64_t length) {
        // The lower bound is needed too: an offset within a piece's items lies before the next
        // child's start and must not be taken for its text.
        if (!child.HasExtent() || offset >= start + length || offset < start)
            return false;
        if (pageID != nullptr)
            *pageID = f.pageID;
        const int32_t inner = static_cast<int32_t>(std::max<int64_t>(offset - start, 0));
        result = child.ActAt(f.GetPage(pages), m_mode, inner, flag) != 0 ? EngineResult::kOk : kActionRefused;
        return true;
    });
    return result;
}

// Null when the offset is past the end or in the items of a piece. A child with no text covers no
// offset, so it cannot be found.
CXEKNode* CXEKStructItem::PieceAtOffset(uint32_t offset) const
{
    CXEKNode* found = nullptr;
    WalkChildren([&](const CXEKFragment&, CXEKStoryObjectBase& child, int64_t start, int64_t length) {
        if (offset < start || offset >= start + length)
            return false;
        found = &child;
        return true;
    });
    return found;
}

// The index in the result is the character offset in the paragraph. BuildItems must have run,
// since m_mode comes from it. Gather also sets the children's counts again, and using the same
// mode keeps them in step with m_items. Each call repeats the whole layout, so it is costly in a
// loop.
std::vector<XEKElementSource> CXEKStructItem::ElementSources(CXEKPageHolder* pages)
{
    std::vector<XEKElementSource> sources;
    if (m_items == nullptr || pages == nullptr)
        return sources;
    // The items are made again with their characters rather than kept with
    // them: only a position query needs them, and reflowing a book lays
    // out every paragraph.
    XEKHtmlItemList list;
    try {
        Gather(pages, m_mode, list, &sources);
    } catch (const std::bad_alloc&) {
        sources.clear();
    }
    // These items are a second set, separate from m_items. The loop stands after the catch so that
    // those made before an allocation failed are freed too.
    for (CXEKHtmlItem* item : list)
        delete item;
    return sources;
}

// Turns an object, run and character on a page into an offset. If a run has characters 0, 1 and 3
// and 2 is asked for, the element of 1 is given. The object's first element serves when the run is
// absent or starts after the character.
bool CXEKStructItem::GetElementOfObject(CXEKPageHolder* pages, int32_t pageID, const __EK_GREFELEMPOS& reference,
                                        int32_t* element)
{
    const std::vector<XEKElementSource> sources = ElementSources(pages);
    // The very character, else the nearest before it in its run, else the
    // object's first element on the page.
    int64_t inRun = -1;
    int64_t inObject = -1;
    // Elements that stand for the same character (a line end after it)
    // leave the first of them found.
    int32_t nearest = -1;
    for (size_t i = 0; i < sources.size(); ++i) {
        const XEKElementSource& s = sources[i];
        if (s.pageID != pageID || s.at.objectID != reference.objectId)
            continue;
        if (inObject < 0)
            inObject = static_cast<int64_t>(i);
        if (static_cast<uint32_t>(s.at.line) != reference.runIndex)
            continue;
        if (static_cast<uint32_t>(s.at.index) == reference.charIndex) {
            inRun = static_cast<int64_t>(i);
            break;
        }
        // The strict comparison with nearest keeps the first of several elements with the same
        // index, and the start value -1 lets index 0 qualify.
        if (static_cast<uint32_t>(s.at.index) < reference.charIndex && s.at.index > nearest) {
            inRun = static_cast<int64_t>(i);
            nearest = s.at.index;
        }
    }
    const int64_t found = inRun >= 0 ? inRun : inObject;
    if (found < 0 || found > INT32_MAX)
        return false;
    if (element != nullptr)
        *element = static_cast<int32_t>(found);
    return true;
}

// The way back from GetElementOfObject: an offset becomes page, object, run and character. An
// offset past the end is taken as the last element.
int CXEKStructItem::GetElementPoint(CXEKPageHolder* pages, uint32_t offset, int32_t* pageID,
                                    __EK_GREFELEMPOS* reference)
{
    if (m_items == nullptr)
        return kReferenceWithoutItems;
    const std::vector<XEKElementSource> sources = ElementSources(pages);
    if (sources.empty())
        return kReferenceWithoutItems;
    const size_t at = std::min<size_t>(offset, sources.size() - 1);
    // Elements before the first character (a leading space) take the first
    // one after them.
    size_t found = at;
    // Gather carries the last character forward, so objectID 0 occurs only before the first one.
    // Reaching the end here therefore means that no element of the paragraph has a character.
    while (found < sources.size() && sources[found].at.objectID == 0)
        ++found;
    if (found == sources.size())
        return kReferenceWithoutObjects;
    const XEKElementSource& s = sources[found];
    if (pageID != nullptr)
        *pageID = s.pageID;
    if (reference != nullptr) {
        reference->objectId = s.at.objectID;
        reference->runIndex = static_cast<uint32_t>(std::max(s.at.line, 0));
        reference->charIndex = static_cast<uint32_t>(std::max(s.at.index, 0));
    }
    return EngineResult::kOk;
}

// Tells whether a piece of this paragraph on the page refers to the object, either by its own id
// or through one of the blocks around it. Several fragments may lie on one page, so a fragment
// without a match does not end the search.
bool CXEKStructItem::ContainsPiece(int32_t pageID, const CXEKPageObject* object) const
{
    if (object == nullptr)
        return false;
    for (int n = 0; n < GetFragmentCount(); ++n) {
        const CXEKFragment* f = (*fragment)[static_cast<size_t>(n)];
        if (f->pageID != pageID)
            continue;
        for (int i = 0; i < f->GetChildCount(); ++i) {
            const auto* piece = dynamic_cast<const CXEKPiece*>(f->GetChild(i));
            if (piece == nullptr)
                continue;
            // Pieces name blocks at any depth: every block round the object
            // is asked for.
            if (piece->GetReference() != nullptr && piece->GetReference()->ReferencesId(object->id))
                return true;
            for (const CXEKNode* up = object->GetParent(); up != nullptr; up = up->GetParent()) {
                // Blocks without a positive id are stepped over, but the climb goes on to their
                // parents.
                const auto* holder = dynamic_cast<const CXEKPageBlock*>(up);
                if (holder != nullptr && holder->id > 0 && piece->FindBlock(holder->id, object->id))
                    return true;
            }
        }
    }
    return false;
}

// Turns the item range from (included) to to (excluded) into character offsets. With lengths 4, 1
// and 6, the range 1 to 3 gives begin 4 and end 11. Indexes outside the list are cut to it, and a
// to below from gives an empty range with end equal to begin. Without items the outputs are not
// written.
int CXEKStructItem::RangeOfItems(int32_t from, int32_t to, int32_t* begin, int32_t* end) const
{
    if (m_items == nullptr)
        return EngineResult::kFailed;
    const size_t size = m_items->size();
    const size_t a = std::min(static_cast<size_t>(std::max(from, 0)), size);
    const size_t b = std::max(a, std::min(static_cast<size_t>(std::max(to, 0)), size));
    int64_t before = 0;
    int64_t inside = 0;
    for (size_t i = 0; i < a; ++i)
        before += (*m_items)[i]->GetLength();
    for (size_t i = a; i < b; ++i)
        inside += (*m_items)[i]->GetLength();
    if (begin != nullptr)
        *begin = static_cast<int32_t>(before);
    if (end != nullptr)
        *end = static_cast<int32_t>(before + inside);
    return EngineResult::kOk;
}

// Appends the paragraphs in reading order and leaves what out already held. A group of P1, a
// nested group of P2 and P3, and P4 gives P1, P2, P3, P4. A null story or section list counts as
// empty.
void XEKCollectParagraphs(const std::vector<CXEKSection*>* story, std::vector<CXEKStructItem*>& out)
{
    // A stack rather than recursion: sub-sections nest as deep as the part
    // says.
    std::vector<std::pair<const CXEKStructGroup*, size_t>> pending;
    for (const CXEKSection* section : story != nullptr ? *story : std::vector<CXEKSection*>()) {
        for (const CXEKStructGroup* group :
             section->section != nullptr ? *section->section : std::vector<CXEKStructGroup*>()) {
            pending.push_back({group, 0});
            while (!pending.empty()) {
                auto& [current, next] = pending.back();
                if (current->items == nullptr || next >= current->items->size()) {
                    pending.pop_back();
                    continue;
                }
                // The index is advanced and the item copied out before anything is pushed:
                // push_back may move the stack's storage, after which current and next no longer
                // refer to valid entries.
                CXEKNode* item = (*current->items)[next++];
                if (auto* paragraph = dynamic_cast<CXEKStructItem*>(item))
                    out.push_back(paragraph);
                else if (const auto* nested = dynamic_cast<const CXEKStructGroup*>(item))
                    pending.push_back({nested, 0});
            }
        }
    }
}
