/*
 * Gathers a page's painted items into lists, then flattens the visible ones into one array that is
 * read by index. AddList and AddItems fill the lists; Fill drops what lies outside the area, runs
 * each form, and writes the content of forms and Type 3 text between two copies of their item. The
 * lock covers the array and its clean starts, while the lists are used without it. Array entries
 * share their state pointers with the lists, so the array is good only as long as they are. A
 * separate cursor walks the lists' images.
 */
#include "Engine/PDF/Render/RenderCache.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Image/Image.h"
#include "Engine/Render/Font/CacheMutexGuard.h"

namespace {

// Load level of an image decoded for drawing.
constexpr int kImageLoadForDrawing = 2;
// A box whose top and right add up to less than this is taken whatever the
// area: an all-zero box means the object could not tell its extent.
constexpr double kUnknownBoxSum = 0.001;
// The items of forms and Type 3 glyphs a flattened list takes at most: forms
// or glyphs that draw each other many times over would otherwise multiply
// without end. The page's own items and the brackets around what is taken
// are always there, so that the rest of the page is drawn and every save
// is restored.
constexpr size_t kMaxNestedItems = size_t(1) << 21;

bool IsImageItem(const DPKPaintedItem& item)
{
    return item.object != nullptr && item.state != nullptr && item.object->GetKind() == kDPKResourceImage;
}

} // namespace

CDPKRenderCache::CDPKRenderCache(int ownerValue) : m_lock(MutexCreate()), m_ownerValue(ownerValue), m_listCursor(0) {}

CDPKRenderCache::~CDPKRenderCache()
{
    // Clear takes the lock, so the mutex has to outlive it.
    Clear();
    MutexDestroy(m_lock);
}

CDPKResourceUseList* CDPKRenderCache::AddList(const char* name, int key, int value)
{
    auto* list = new (std::nothrow) CDPKResourceUseList;
    if (list == nullptr)
        return nullptr;
    list->SetName(name != nullptr && *name != 0 ? name : nullptr);
    list->key = key;
    list->value = value;
    try {
        m_lists.emplace_back(list);
    } catch (const std::bad_alloc&) {
        // The vector allocates before it takes the pointer over, so when that throws the list is
        // still this method's to delete.
        delete list;
        return nullptr;
    }
    return list;
}

int CDPKRenderCache::AddEntry(const char* name, int key, int value)
{
    return AddList(name, key, value) != nullptr ? 1 : 0;
}

void CDPKRenderCache::AddItems(const DPKPaintedItem* items, int count)
{
    AddItems(m_lists.empty() ? nullptr : m_lists.back().get(), items, count);
}

void CDPKRenderCache::AddItems(CDPKResourceUseList* list, const DPKPaintedItem* items, int count)
{
    // The caller gives up every state it passes: an appended item's goes with the list, and that
    // of a refused item, or of one without an object or a list, is deleted here.
    for (int i = 0; i < count; ++i) {
        if (items[i].object == nullptr || list == nullptr || !list->Append(items[i], kDPKItemPageLevel))
            delete items[i].state;
    }
}

CDPKResourceUseList* CDPKRenderCache::FindEntry(int key, int value) const
{
    // A value of 0 matches nothing, even a list stored with 0. Among lists with equal key and
    // value the one added first wins.
    if (value == 0)
        return nullptr;
    for (const auto& list : m_lists)
        if (list->key == key && list->value == value)
            return list.get();
    return nullptr;
}

CDPKResourceUseList* CDPKRenderCache::FindEntryByName(int key, const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const auto& list : m_lists)
        if (list->key == key && list->GetName() != nullptr && std::string_view(list->GetName()) == name)
            return list.get();
    return nullptr;
}

CDPKResourceUseList* CDPKRenderCache::GetEntry(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_lists.size() ? m_lists[static_cast<size_t>(index)].get()
                                                                     : nullptr;
}

CDPKResourceObject* CDPKRenderCache::FindObject(int kind, const double* key) const
{
    for (const auto& list : m_lists) {
        CDPKResourceObject* found = list->FindObject(kind, key);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

bool CDPKRenderCache::IsCulled(const DPKPaintedItem& item) const
{
    const int kind = item.object->GetKind();
    if (item.state == nullptr)
        return false;
    DPKMatrix toPage = item.state->ctm;
    if (kind == kDPKResourceForm) {
        const auto* form = static_cast<const CDPKForm*>(item.object);
        // A form that is a soft mask's group is drawn into the mask.
        if (form->GetSharedGroup() != nullptr)
            return false;
        DPKMultiplyMatrix(form->GetMatrix(), item.state->ctm, toPage);
    } else if (kind != kDPKResourceImage) {
        return false;
    }
    DPKRect own;
    item.object->GetBBox(&own, item.state);
    // Every corner is carried over, so that a turned or sheared object is
    // never dropped while a part of it shows.
    DPKRect box;
    DPKTransformRect(toPage, own, box);
    if (box.top + box.right < kUnknownBoxSum)
        return false;
    // Strict comparisons keep a box that merely touches the area. For an area from 0 to 612
    // across, an image from 612 to 700 stays and one from 613 is dropped.
    return box.left > m_area.right || m_area.top < box.bottom || box.right < m_area.left || box.top < m_area.bottom;
}

bool CDPKRenderCache::IsFull() const { return m_nestedItems >= kMaxNestedItems; }

void CDPKRenderCache::Append(const DPKPaintedItem& item, bool nested)
{
    // Only nested items are counted and limited. Brackets and the page's own items come with
    // nested false, so they are added even when the limit of 2097152 is reached.
    if (nested) {
        if (IsFull())
            return;
        ++m_nestedItems;
    }
    const CCacheMutexGuard scope(m_lock);
    try {
        m_items.push_back(item);
    } catch (const std::bad_alloc&) {
    }
}

void CDPKRenderCache::Fill(bool takeAll)
{
    // Copied out before any form runs: form->Render is given this cache, and the second loop then
    // does not depend on the lists staying as they are.
    std::vector<DPKPaintedItem> taken;
    // Where each annotation's items start among the taken ones.
    std::vector<size_t> annotationStarts;
    for (const auto& list : m_lists) {
        if (list->visible == 0)
            continue;
        if (list->key == CDPKResourceUseList::kKeyAnnotation)
            annotationStarts.push_back(taken.size());
        for (int i = 0; i < list->Count(); ++i) {
            DPKPaintedItem item;
            list->GetAt(i, item);
            if (item.object == nullptr || (!takeAll && IsCulled(item)))
                continue;
            taken.push_back(item);
        }
    }
    {
        const CCacheMutexGuard scope(m_lock);
        m_items.clear();
        m_cleanStarts.clear();
    }
    m_nestedItems = 0;
    size_t nextStart = 0;
    for (size_t t = 0; t < taken.size(); ++t) {
        DPKPaintedItem item = taken[t];
        // Turns a start among the taken items into one in the array, where forms and glyphs shift
        // the positions. If the page took 5 items, one annotation none and the next 2, both starts
        // are 5; both are passed at t = 5, and MarkCleanStart keeps one.
        for (; nextStart < annotationStarts.size() && annotationStarts[nextStart] <= t; ++nextStart)
            MarkCleanStart();
        if (item.object->GetKind() == kDPKResourceForm) {
            // The form runs its content for the item's state now; what it
            // paints goes between the form's two items.
            auto* form = static_cast<CDPKForm*>(item.object);
            if (form->Render(this, item.state, nullptr, DPK_MODE_RENDER))
                AddFormItems(form, item.state, kDPKItemNested);
            continue;
        }
        if (item.object->GetKind() == kDPKResourceImage) {
            auto* image = static_cast<CDPKImage*>(item.object);
            // An image that cannot be loaded keeps its place as an item without an object, which
            // the renderer passes over.
            if (image->IsDecoded() || image->Load(kImageLoadForDrawing))
                item.stateWord = kDPKItemNested;
            else
                item.object = nullptr;
        }
        if (CDPKFontResource::GlyphItemsOf(item.object) != nullptr) {
            AddGlyphItems(item, 0);
            continue;
        }
        Append(item);
    }
}

void CDPKRenderCache::AddFormItems(CDPKResourceObject* form, CDPKGState* state, int word)
{
    AddFormItems(form, state, word, 0);
}

void CDPKRenderCache::AddFormItems(CDPKResourceObject* form, CDPKGState* state, int word, int depth)
{
    // Both brackets are the same item; the renderer tells them apart by the form's draw state.
    // Without a use list for the state, the pair stands with nothing between.
    Append(DPKPaintedItem{form, state, word});
    AddNestedItems(form->GetKind() == kDPKResourceForm ? static_cast<CDPKForm*>(form)->FindUseList(state) : nullptr,
                   depth, false);
    Append(DPKPaintedItem{form, state, word});
}

void CDPKRenderCache::AddGlyphItems(const DPKPaintedItem& text, int depth)
{
    Append(text);
    AddNestedItems(CDPKFontResource::GlyphItemsOf(text.object), depth, true);
    Append(text);
}

void CDPKRenderCache::AddNestedItems(const CDPKResourceUseList* list, int depth, bool inGlyph)
{
    // IsFull is tested here as well as in Append because brackets are not counted: without it,
    // forms past the limit would still add their pairs. At the depth limit the loop does not
    // start, so a form that draws itself ends in an empty pair.
    for (int i = 0; list != nullptr && depth < CDPKContentInterpreter::kMaxNestedRuns && i < list->Count() && !IsFull();
         ++i) {
        DPKPaintedItem inner;
        list->GetAt(i, inner);
        if (inner.object == nullptr)
            continue;
        // A glyph keeps its forms' items between their brackets already (the
        // form's own list is in glyph space): there a form is a bracket.
        if (inner.object->GetKind() == kDPKResourceForm && !inGlyph) {
            AddFormItems(inner.object, inner.state, inner.stateWord, depth + 1);
        } else if (CDPKFontResource::GlyphItemsOf(inner.object) != nullptr) {
            AddGlyphItems(inner, depth + 1);
        } else {
            Append(inner, true);
        }
    }
}

void CDPKRenderCache::MarkCleanStart()
{
    const CCacheMutexGuard scope(m_lock);
    try {
        // Nothing may have been added since the last mark, so an equal one is left out. The marks
        // thus rise strictly, as NextCleanStart's binary search needs.
        if (m_cleanStarts.empty() || m_cleanStarts.back() != m_items.size())
            m_cleanStarts.push_back(m_items.size());
    } catch (const std::bad_alloc&) {
    }
}

int CDPKRenderCache::NextCleanStart(int from) const
{
    const CCacheMutexGuard scope(m_lock);
    const size_t first = static_cast<size_t>(std::max(from, 0));
    // With marks 5 and 9, from 5 gives 5, from 6 gives 9 and from 10 gives -1; a negative from
    // counts as 0.
    const auto found = std::lower_bound(m_cleanStarts.begin(), m_cleanStarts.end(), first);
    return found != m_cleanStarts.end() ? static_cast<int>(*found) : -1;
}

int CDPKRenderCache::GetItemCount() const
{
    // With m_group set, the count stays 0 until m_ready is set too, so a reader does not walk an
    // array still being built. Without a group it tells what is there so far.
    if (m_ready == 0 && m_group != 0)
        return 0;
    const CCacheMutexGuard scope(m_lock);
    return static_cast<int>(m_items.size());
}

void CDPKRenderCache::GetItem(int index, DPKPaintedItem& out) const
{
    const CCacheMutexGuard scope(m_lock);
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
        out = DPKPaintedItem{};
    else
        out = m_items[static_cast<size_t>(index)];
}

void CDPKRenderCache::ClearItems()
{
    const CCacheMutexGuard scope(m_lock);
    m_items.clear();
    m_cleanStarts.clear();
    m_ready = 0;
}

bool CDPKRenderCache::SeekImage(size_t list, int item)
{
    // The given item index holds for the first list only; later lists start at 0. With images at
    // item 1 of list 0 and item 0 of list 1, Rewind stops at the first, and Next tries item 2,
    // leaves the list and stops at the second. Forms are not entered, unlike in GetImages.
    for (; list < m_lists.size(); ++list, item = 0) {
        const CDPKResourceUseList& batch = *m_lists[list];
        for (; item < batch.Count(); ++item) {
            DPKPaintedItem candidate;
            batch.GetAt(item, candidate);
            if (IsImageItem(candidate)) {
                m_listCursor = list;
                m_itemCursor = item;
                return true;
            }
        }
    }
    // A list index equal to the number of lists means no current image, and Next and GetCurrent
    // both answer 0 for it.
    m_listCursor = m_lists.size();
    m_itemCursor = 0;
    return false;
}

int CDPKRenderCache::Rewind() { return SeekImage(0, 0) ? 1 : 0; }

int CDPKRenderCache::Next()
{
    if (m_listCursor >= m_lists.size())
        return 0;
    return SeekImage(m_listCursor, m_itemCursor + 1) ? 1 : 0;
}

int CDPKRenderCache::GetCurrent(DPKImageRecord* record)
{
    if (m_listCursor >= m_lists.size())
        return 0;
    DPKPaintedItem item;
    m_lists[m_listCursor]->GetAt(m_itemCursor, item);
    return DPKFillImageRecord(item, record);
}

int CDPKRenderCache::GetImages(DPKImageRecord* records, int* count)
{
    // The count runs on from list to list: with 2 and 3 images, the second list fills records 2 to
    // 4. With null records the images are only counted, which tells how much room the array needs.
    int found = 0;
    for (const auto& list : m_lists)
        list->CollectImages(records, &found);
    if (count != nullptr)
        *count = found;
    return 1;
}

void CDPKRenderCache::Clear()
{
    for (const auto& list : m_lists) {
        list->ReleaseAll();
        list->Destroy();
    }
    m_lists.clear();
    m_listCursor = 0;
    m_itemCursor = 0;
    const CCacheMutexGuard scope(m_lock);
    m_items.clear();
    m_cleanStarts.clear();
}

void CDPKResourceUseList::CollectImages(DPKImageRecord* records, int* count) const
{
    CollectImagesAt(records, count, 0);
}

void CDPKResourceUseList::CollectImagesAt(DPKImageRecord* records, int* count, int depth) const
{
    for (const DPKPaintedItem& item : m_items) {
        if (item.object == nullptr)
            continue;
        // Images inside a form come before those of the items after it, and the depth limit ends
        // the descent when forms contain each other.
        if (const CDPKResourceUseList* inner = FormItems(item); inner != nullptr && depth < kMaxFormDepth)
            inner->CollectImagesAt(records, count, depth + 1);
        if (item.state == nullptr || item.object->GetKind() != kDPKResourceImage)
            continue;
        ++*count;
        if (records != nullptr)
            DPKFillImageRecord(item, &records[*count - 1]);
    }
}

int DPKFillImageRecord(const DPKPaintedItem& item, DPKImageRecord* record)
{
    if (!IsImageItem(item) || record == nullptr)
        return 0;
    auto* image = static_cast<CDPKImage*>(item.object);
    // Done before the reads below, so that the header and bits are taken after decoding.
    if (image->HoldsSamples())
        image->DecodeAtTargetSize();
    *record = DPKImageRecord{};
    record->header = image->GetHeader();
    record->bits = image->GetBits();
    if (CDPKImage* mask = image->GetSoftMaskImage(); mask != nullptr && image->HasSoftMask()) {
        record->hasSoftMask = 1;
        record->maskHeader = mask->GetHeader();
        record->maskBits = mask->GetBits();
    }
    record->width = image->GetWidth();
    record->height = image->GetHeight();
    double* m = record->matrix;
    DPKDecomposeMatrix(item.state->ctm, m[0], m[1], m[2], m[3], m[4], m[5]);
    record->box = item.state->pageBox;
    return 1;
}
