// CDPKRenderCache: what a page's content became, kept so that the page can
// be drawn again at another scale or area without interpreting it again.
// A rendering run hands its painted items over in named batches (the page
// content, one per optional-content section, one per annotation appearance);
// before each drawing the cache flattens the visible batches into one item
// list in painting order, expanding forms, and the page renderer draws that.
// The same batches answer the page's image queries.
#pragma once

#include <memory>
#include <vector>

#include "Engine/Base/Mutex.h"
#include "Engine/PDF/Content/RenderTarget.h"
#include "Engine/PDF/Core/PageRenderCache.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Graphics/ResourceUseList.h"

class CDPKImage;

// One image of a page as its image queries hand it out. The pixel blocks
// stay the image's; they live as long as the page's render cache.
struct DPKImageRecord {
    int hasSoftMask = 0;
    const void* header = nullptr; // the bitmap header with its palette
    const void* bits = nullptr;   // rows, first image row first
    int width = 0;
    int height = 0;
    // The item's current matrix as scale x, rotation, skew, scale y, e, f.
    double matrix[6] = {};
    // The page box held by the item's graphics state.
    DPKRect box;
    const void* maskHeader = nullptr;
    const void* maskBits = nullptr;
};

class CDPKRenderCache final : public IDPKRenderTarget, public IDPKRenderCacheIterator {
public:
    explicit CDPKRenderCache(int ownerValue);
    ~CDPKRenderCache();
    CDPKRenderCache(const CDPKRenderCache&) = delete;
    CDPKRenderCache& operator=(const CDPKRenderCache&) = delete;

    // A new empty batch at the end: visible, named by a copy of name (none
    // for null or ""). 1, or 0 when it cannot be made.
    int AddEntry(const char* name, int key, int value) override;
    // The new batch itself; null when it cannot be made.
    CDPKResourceUseList* AddList(const char* name, int key, int value);
    // Appends to the batch added last a copy of every item with an object:
    // the object gains a reference, the state passes to the batch, the state
    // word becomes 1. States of items without object are deleted.
    void AddItems(const DPKPaintedItem* items, int count) override;
    static void AddItems(CDPKResourceUseList* list, const DPKPaintedItem* items, int count);

    // The first batch of the key with the value; null for value 0.
    CDPKResourceUseList* FindEntry(int key, int value) const;
    // The first batch of the key with the name; unnamed batches never match.
    CDPKResourceUseList* FindEntryByName(int key, const char* name) const;
    int GetEntryCount() const { return static_cast<int>(m_lists.size()); }
    CDPKResourceUseList* GetEntry(int index) const;
    // An object of the kind whose hit test matches the point key (x, y)
    // under its item's matrix, searched inside forms too; null when none.
    CDPKResourceObject* FindObject(int kind, const double* key) const;

    // Flattens the visible batches into the item list the renderer draws.
    // With takeAll clear, images and forms outside the visible area are
    // left out. Images are loaded for drawing; one that fails stays in the
    // list without object. Forms and Type 3 text are expanded: their own
    // items stand between two copies of their item.
    void Fill(bool takeAll);
    // Appends a form's items between two copies of the form's own item,
    // nested forms and Type 3 text the same way.
    void AddFormItems(CDPKResourceObject* form, CDPKGState* state, int word);

    // 0 while the cache is not ready and the page needs a group.
    int GetItemCount() const;
    // The first index from `from` on where an annotation's items start, or
    // -1: each annotation is drawn from the device state the page started
    // with, whatever clip the page content or the annotation before it left.
    int NextCleanStart(int from) const;
    // A copy; out of range gives an item without object and state.
    void GetItem(int index, DPKPaintedItem& out) const;
    void ClearItems();

    // The image iteration of the page's cache enumerator.
    int Rewind() override;
    int Next() override;
    int GetCurrent(DPKImageRecord* record) override;
    // Counts the images (inside forms too) into *count; fills a record each
    // when records is given. 1.
    int GetImages(DPKImageRecord* records, int* count);

    // Releases every batch and empties the item list.
    void Clear();

    void SetVisibleArea(const DPKRect& area) { m_area = area; }
    const DPKRect& VisibleArea() const { return m_area; }
    void SetGroupFlag(bool group) { m_group = group ? 1 : 0; }
    bool GroupFlag() const { return m_group != 0; }
    void SetReady(bool ready) { m_ready = ready ? 1 : 0; }
    bool IsReady() const { return m_ready != 0; }
    int OwnerValue() const { return m_ownerValue; }

private:
    void AddFormItems(CDPKResourceObject* form, CDPKGState* state, int word, int depth);
    // Appends what the glyph procedures of a Type 3 text object drew
    // between two copies of the text object's own item, glyphs that show
    // Type 3 text the same way.
    void AddGlyphItems(const DPKPaintedItem& text, int depth);
    // The items of a form's or a glyph's list (may be null), nested forms and
    // Type 3 text expanded, up to the nesting and item bounds.
    void AddNestedItems(const CDPKResourceUseList* list, int depth, bool inGlyph);
    // nested: an item of a form's or a glyph's own list, left out once the
    // list holds as many of those as it may.
    void Append(const DPKPaintedItem& item, bool nested = false);
    bool IsFull() const;
    // The next item appended starts an annotation's items.
    void MarkCleanStart();
    // Whether the item's box lies outside the visible area.
    bool IsCulled(const DPKPaintedItem& item) const;
    // Moves the image cursor from (list, item) to the next image; false at
    // the end of the batches.
    bool SeekImage(size_t list, int item);

    std::vector<std::unique_ptr<CDPKResourceUseList>> m_lists;
    MutexHandle m_lock;
    std::vector<DPKPaintedItem> m_items;
    // Ascending item indexes where an annotation's items start.
    std::vector<size_t> m_cleanStarts;
    int m_ownerValue;
    DPKRect m_area;
    uint8_t m_group = 0;
    uint8_t m_ready = 0;
    size_t m_nestedItems = 0;
    // The image iteration: a batch index (the end when past the last) and
    // the item index in it.
    size_t m_listCursor;
    int m_itemCursor = 0;
};

// Fills record from an image item that has a state; 0 for anything else.
int DPKFillImageRecord(const DPKPaintedItem& item, DPKImageRecord* record);
