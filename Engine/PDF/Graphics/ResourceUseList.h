// CDPKResourceUseList: a named list of painted items in painting order, each
// a drawable resource object with the graphics state it was painted with.
// The page keeps one per content batch ("PageContent", an optional-content
// section, an annotation appearance) and draws them later.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDPKGState;
class CDPKResourceObject;

// Content runs nest (forms, pattern cells, Type 3 glyph procedures,
// appearances) at most this deep, and so do the item lists they leave.
constexpr int kDPKMaxNestedRuns = 32;

// State word of an item.
constexpr int32_t kDPKItemPageLevel = 1;
constexpr int32_t kDPKItemNested = 2;

struct DPKImageRecord;

struct DPKPaintedItem {
    // One reference held by the list the item is in.
    CDPKResourceObject* object = nullptr;
    // The state snapshot taken when the item was painted, or none; owned by
    // the list.
    CDPKGState* state = nullptr;
    int32_t stateWord = 0;
};

class CDPKResourceUseList {
public:
    // Batch kinds of the key.
    static constexpr int kKeyPageContent = 1;
    static constexpr int kKeyAnnotation = 2;

    CDPKResourceUseList() { Init(); }
    CDPKResourceUseList(const CDPKResourceUseList&) = delete;
    CDPKResourceUseList& operator=(const CDPKResourceUseList&) = delete;

    // No name, key 0, no items, visible, value 0, cursor 0.
    void Init();
    int Count() const { return static_cast<int>(m_items.size()); }
    // A copy of the item; an index outside the list gives an item without
    // object and state.
    void GetAt(int index, DPKPaintedItem& out) const;
    // Appends the item: its state word becomes 2, its object gains a
    // reference and its state now belongs to the list; 1. An item without
    // object is refused with 0 and its state stays the caller's.
    int Add(const DPKPaintedItem& item);
    // Releases every item's object, deletes every item's state and empties
    // the list.
    void ReleaseAll();
    // Frees the name and the item storage; objects and states must have been
    // released before (ReleaseAll).
    void Destroy();

    // Appends the item with the state word: its object gains a reference
    // and its state now belongs to the list. False (nothing kept) without
    // object or memory.
    bool Append(const DPKPaintedItem& item, int32_t stateWord);
    // The first object of the kind with a state whose hit test matches the
    // point key[0], key[1] under the state's matrix. An image that is part
    // of a Type 3 glyph ends the search without a result.
    CDPKResourceObject* FindObject(int kind, const double* key) const;
    // Counts the image items that have a state into *count, filling
    // records[*count - 1] for each when records is given. The records are
    // the render cache's: this walk is defined beside them, in
    // Render/RenderCache.cpp.
    void CollectImages(DPKImageRecord* records, int* count) const;

    const char* GetName() const { return m_name ? m_name->c_str() : nullptr; }
    void SetName(const char* name);
    int key = 0;
    uint8_t visible = 1;
    int value = 0;

private:
    // Forms inside forms are searched this deep.
    static constexpr int kMaxFormDepth = 32;

    // The items a form item's run painted under the item's state; null for
    // any other item.
    static const CDPKResourceUseList* FormItems(const DPKPaintedItem& item);
    CDPKResourceObject* FindObjectAt(int kind, const double* key, int depth) const;
    void CollectImagesAt(DPKImageRecord* records, int* count, int depth) const;

    std::unique_ptr<std::string> m_name;
    std::vector<DPKPaintedItem> m_items;
};
