// What the structure document asks of every paragraph of a reflowed book,
// whether the story part gave it or the page text was walked to derive it:
// its reflow items, and the mapping between character offsets in them and
// points on the fixed pages.
#pragma once

#include <cstdint>

#include "Engine/Base/DoubleVector.h"
#include "Engine/VELM/Structure/HtmlItem.h"

class CXEKNode;
class CXEKPageHolder;
struct __EK_GREFELEMPOS;

class IXEKReflowParagraph {
public:
    virtual ~IXEKReflowParagraph() = default;

    // Makes the items once, taking pages through the holder.
    virtual void BuildItems(CXEKPageHolder* pages, int mode) = 0;
    // Null before the items are made.
    virtual XEKHtmlItemList* GetItems() = 0;
    // Drops the items; 0.
    virtual int FreeItems() = 0;
    virtual int32_t GetTotalLength() const = 0;
    virtual bool FirstFragmentOnPage(int32_t pageID) const = 0;
    virtual bool HasFragmentOnPage(int32_t pageID) const = 0;
    // The offset nearest the page point, with its distance (0 inside an
    // item's box); false when nothing of the paragraph lies on the page.
    virtual bool OffsetAtPoint(int32_t pageID, double x, double y, double* distance, int32_t* offset) const = 0;
    virtual bool PieceHitAt(int mode, int32_t pageID, int32_t character, const CDoubleVector& point,
                            int32_t* offset) = 0;
    // The offset of the paragraph's text on the page.
    virtual bool OffsetOfPage(int32_t pageID, int32_t* offset) const = 0;
    // The page and the point of the character at the offset.
    virtual int PointOfOffset(uint32_t offset, int32_t* pageID, CDoubleVector* point) const = 0;
    virtual int PieceActionAt(CXEKPageHolder* pages, uint32_t offset, int32_t* pageID, int flag) = 0;
    // The offset of the element that shows the character the reference
    // names on the page (the object's nearest character of that run when
    // the very one made no element); false when none of the object's
    // characters on the page are in the paragraph.
    virtual bool GetElementOfObject(CXEKPageHolder* pages, int32_t pageID, const __EK_GREFELEMPOS& reference,
                                    int32_t* element) = 0;
    // The page and the page character (object, run, index) the element at
    // the offset shows; elements without a character of their own answer
    // with the nearest one before them (else after). 0, or a nonzero code
    // when the paragraph has no items or nothing of it comes from a page
    // object.
    virtual int GetElementPoint(CXEKPageHolder* pages, uint32_t offset, int32_t* pageID,
                                __EK_GREFELEMPOS* reference) = 0;
    virtual bool EndsWithBreak() const = 0;
    // The story item that made the character at the offset; null beyond
    // the text.
    virtual CXEKNode* PieceAtOffset(uint32_t offset) const = 0;
};

// The point a fraction of the way down a box (clamped to the box): where a
// paragraph puts a character of a vertical run of text.
CDoubleVector XEKPointInBox(double left, double top, double bottom, double fraction);
