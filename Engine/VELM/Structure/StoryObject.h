// The common base of the items a story fragment holds (pieces, markers and
// ruby groups): each turns itself into reflow items for a page, remembers
// how many it made last time, and can be asked where a page position lies in
// what it makes. Paragraphs count their text through those counts, so a
// child's count always matches the items it left in the paragraph's list.
#pragma once

#include <cstdint>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/DoubleVector.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/Structure/HtmlItem.h"

class CXEKPage;
class CXEKPageHolder;
class CXMLWriter;

// Kinds a fragment child reports.
constexpr int kXEKStoryPiece = 0;
constexpr int kXEKStoryMarker = 1;
constexpr int kXEKStoryRuby = 2;

// One position record per collected item: the page object, line and index
// the item starts at (all 0 for items that stand for no page text).
using XEKStoryPosition = XEKCharMapEntry;
using XEKStoryPositions = XEKCharMap;

class CXEKStoryObjectBase : public CXEKNode {
public:
    int GetTypeCode() const override { return 47; }
    // 0 the object; nothing else.
    void* QueryInterface(int interfaceId) { return interfaceId == 0 ? this : nullptr; }

    virtual int GetKind() const = 0;

    // Appends the item's reflow items for the page and keeps their number;
    // the number appended. positions (or null) gets the items' records.
    virtual int Collect(XEKHtmlItemList& list, CXEKPage* page, CXEKPageHolder* pages, int mode,
                        XEKStoryPositions* positions = nullptr);
    // The items with, when positions is given, one record per item.
    virtual void CollectItems(XEKHtmlItemList& list, CXEKPage* page, CXEKPageHolder* pages, int mode,
                              XEKStoryPositions* positions) = 0;
    // The index of the collected item at the position: 1 on an exact match
    // or when some item starts in the same page object, else 0.
    int FindPosition(CXEKPage* page, int mode, const XEKStoryPosition& position, int* index);
    // Record n (the last one past the end): 1, or 0 when the item makes none.
    int GetPositionAt(CXEKPage* page, int mode, int n, XEKStoryPosition* out);

    // What the last Collect appended; a paragraph lowers it when it drops
    // one of those items and raises it when it adds a line end for it.
    int32_t GetCollectedCount() const { return m_collected; }
    void AdjustCollectedCount(int32_t delta) { m_collected += delta; }

    // Where the item sits on its page; a point for items without extent.
    virtual CDoubleRect GetBox() const { return {}; }
    bool HasExtent() const;
    // Hit queries from the reflow view: whether the item shows the page
    // character, its offset (within the item) at the point, and the item's
    // action at the offset (0 when it has none).
    virtual bool ContainsCharacter(int32_t) const { return false; }
    virtual bool HitAt(int mode, const CDoubleVector& point, int32_t* offset)
    {
        (void)mode, (void)point, (void)offset;
        return false;
    }
    virtual int ActAt(CXEKPage* page, int mode, int32_t offset, int flag)
    {
        (void)page, (void)mode, (void)offset, (void)flag;
        return 0;
    }

protected:
    int32_t m_collected = 0;
};

// What the companion of a piece or ruby group gives the fragment writer:
// the attributes and content of the element the fragment has opened.
class IXEKStoryItemWriter {
public:
    virtual ~IXEKStoryItemWriter() = default;
    virtual int Write(CXMLWriter* writer, int32_t profile, int32_t version) = 0;
};

// The kind of a fragment child: 0 piece, 1 marker, 2 ruby group; -1 for
// anything else.
int XEKStoryItemKind(const CXEKNode* child);
