// The stream block processor's enumerator: StreamOutputItem records in the
// caller's text positions and StreamLineRecord lines.
#pragma once

#include <cstdint>

#include "Engine/Layout/ILayoutEnumerator.h"
#include "Engine/Layout/LayoutTypes.h"

// One positioned record. Character, x, y, glyph index and scale mean
// something only for kind 0. A counting record of a measuring-only layout is
// visible with scale 1.0 and every other field 0.
struct StreamOutputItem {
    int nTextPosition = 0; // in the caller's text
    int nKind = 0;
    uint8_t bVisible = 0;
    int nChar = 0;
    double x = 0;
    double y = 0;
    int nGlyphIndex = 0;
    double dScale = 1.0;
    __MP_BOX box;
    int nExtraQuarterTurns = 0;
    int nLineQuarterTurns = 0;
};

struct StreamLineRecord {
    int nFirstTextPosition = 0;
    int nItemCount = 0;
    double dStart = 0;
    double dEnd = 0;
    double dTop = 0;
    double dBottom = 0;
    // In the record of a floating object: the line records that follow it
    // and are set beside it.
    int nBesideCount = 0;
};

class IStreamBlockLayoutEnumerator : public ILayoutEnumerator {
public:
    virtual int GetLineCount() = 0;
    virtual bool NextLine() = 0;
    virtual void GetLineInfo(StreamLineRecord* line) = 0;
};
