// The complex block processor's enumerator: positioned LayoutOutputItem
// records and __MP_LINEINFO lines.
#pragma once

#include <cstdint>

#include "Engine/Layout/ILayoutEnumerator.h"
#include "Engine/Layout/LayoutTypes.h"

// One positioned character, object or group record. x, y, glyph index and
// scale mean something only for kind 0.
struct LayoutOutputItem {
    int nChar = 0; // 0 for objects and group records without a character
    uint8_t bVisible = 0;
    uint8_t bInserted = 0; // not in the text (a hyphen added at a break)
    double x = 0;          // glyph origin along the line
    double y = 0;          // baseline across the line
    int nGlyphIndex = 0;   // the vertical substitute glyph, 0 when none
    double dScale = 1.0;   // below 1 for records of a shrunk upright group
    int nKind = 0;
    __MP_BOX box;
    int nItemIndex = 0;
    // Quarter turns applied so that the glyph or object stands upright on
    // the page in a vertical line.
    int nExtraQuarterTurns = 0;
    // Quarter turns of the glyph or object with the line.
    int nLineQuarterTurns = 0;
};

class IComplexBlockLayoutEnumerator : public ILayoutEnumerator {
public:
    // Like NextChar, line by line; moving to a line also moves the record
    // position to the line's first record.
    virtual bool NextLine() = 0;
    virtual void GetLineInfo(__MP_LINEINFO* line) = 0;
};
