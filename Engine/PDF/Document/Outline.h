// CDPKOutline: the outline (bookmarks) of a PDF document. It holds the
// Outlines dictionary and a flat list of items that grows as children are
// asked for: an item's serial is its place in the list, its children are
// consecutive in First/Next order. A First/Next chain that comes back to an
// item of the same chain or of the item's ancestors ends there, and items
// nested deeper than kMaxDepth get no children, so a damaged file cannot
// make the walk endless.
#pragma once

#include <memory>
#include <vector>

#include "Engine/PDF/Action/Action.h"
#include "Engine/PDF/Document/IDPKOutline.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKParser;
class DPKCatalogState;

struct CDPKOutlineItem {
    // Item initialisation: title, action, First, Next and Count. False when
    // Count is no integer and First no dictionary (only the root then fails).
    bool Init(CDPKParser* itemParser, const CDPKValue& itemDictionary, DPKCatalogState* document);

    int refCount = 1;
    CDPKValue dictionary;
    CDPKParser* parser = nullptr; // not owned
    CDPKValue first;
    CDPKValue next;
    int serial = 0;
    int parent = 0;
    int stamp = 0;
    std::vector<int> children;
    std::unique_ptr<wchar_t[]> title;
    uint8_t expanded = 0;
    uint8_t open = 0;
    std::unique_ptr<CDPKAction> action;
};

class CDPKOutline final : public IDPKOutline {
public:
    // Items nested deeper than this below the root get no children.
    static constexpr int kMaxDepth = 64;
    // FindChildByPage chooses no item more pages than this before the page.
    static constexpr int kMaxPagesBack = 1000;

    CDPKOutline() = default;
    ~CDPKOutline() override = default;
    CDPKOutline(const CDPKOutline&) = delete;
    CDPKOutline& operator=(const CDPKOutline&) = delete;

    // The root item from the Outlines dictionary; false when it is unusable.
    bool Init(CDPKParser* parser, const CDPKValue& outlines, DPKCatalogState* document);

    void* GetInterface(int id) override;
    int GetChildCount() override;
    int GetChildTitle(int serial, __DPK_OUTLINEINFO* info) override;
    int HasChildAction(int serial) override;
    int GetChildAction(int serial, int ignored, int* kind, void* block) override;
    int GetChildPage(int serial) override;
    int FindChildByPage(int page) override;
    int GetRelatedItem(int serial, __DPK_OUTLINEINFO* info, int how) override;
    int AddRef() { return ++m_refCount; }
    int Release() override;

    // Appends the item's children to the list.
    void ExpandItem(CDPKOutlineItem& item);
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    // The item of a serial; null outside the list.
    CDPKOutlineItem* ItemAt(int serial);

private:
    void FillInfo(const CDPKOutlineItem& item, __DPK_OUTLINEINFO* info) const;
    int Depth(const CDPKOutlineItem& item) const;

    CDPKValue m_outlines;
    CDPKParser* m_parser = nullptr;        // not owned
    DPKCatalogState* m_document = nullptr; // not owned
    int m_refCount = 0;
    int m_expansions = 0;
    std::vector<std::unique_ptr<CDPKOutlineItem>> m_items;
    int m_nextSerial = 0;
};
