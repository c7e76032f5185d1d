// The complex block processor: one block of styled items (runs in several
// fonts, line breaks, objects, ruby, upright and embedded groups) laid out
// into lines. Only the stream and HTML processors create one.
#pragma once

#include "Engine/Layout/Complex/IComplexBlockLayoutEnumerator.h"
#include "Engine/Layout/IMercPart.h"
#include "Engine/Layout/LayoutItems.h"

// Layout results of the styled processors.
constexpr int kComplexLayoutDone = 1;   // the block is finished
constexpr int kComplexLayoutFull = 2;   // the area is full, more content remains
constexpr int kComplexLayoutNoFont = 3; // no item or no usable font at a position
constexpr int kComplexLayoutEmpty = 4;  // nothing to lay out
constexpr int kComplexLayoutTooBig = 5; // the area cannot hold even the first line

class IComplexBlockProcessor : public IMercPart {
public:
    IComplexBlockLayoutEnumerator* GetLayoutEnumerator() override = 0;
    virtual int LayoutItems(const ComplexLayoutItem* items, int count, bool measureOnly, bool allowOverflow) = 0;
    // freshStart: the first paragraph begins as a new paragraph (its
    // first-line indent applies).
    virtual int LayoutItemsEx(const ComplexLayoutItem* items, int count, const bool* freshStart, bool measureOnly,
                              bool allowOverflow) = 0;
};
