// Records that cross the layout engine's boundary: its rectangle, the line and
// character records its enumerators report, glyph metrics and length units.
#pragma once

#include <cstdint>

#include "Engine/Render/Font/GlyphMetrics.h"

// The engine's rectangle: left, top, right, bottom.
struct __MP_BOX {
    double X0 = 0;
    double Y0 = 0;
    double X1 = 0;
    double Y1 = 0;
};

// One laid-out line. Positions are layout coordinates (origin at the
// rectangle's top left, before the enumerator's matrix).
struct __MP_LINEINFO {
    int nFirstTextIndex = 0;
    int nFirstItemIndex = 0;
    int nItemCount = 0;
    double dStart = 0;
    double dEnd = 0;
    double dBaseline = 0;
    double dAscent = 0;
    double dDescent = 0; // the line's bottom is baseline minus descent
};

// One output record of the simple enumerator.
struct __MP_CHARINFO {
    int nChar = 0;
    uint8_t bVisible = 0;
    uint8_t bInserted = 0; // not in the text (a hyphen added at a break)
    double x = 0;
    double y = 0;
    int nWide = 0;
    int nReserved = 0;
    int nRotated = 0;
    __MP_BOX box;
    unsigned nVerticalGlyph = 0;
};


// How far a squeezed glyph moves back: the blank it lost is taken from both
// sides in proportion to the leading bearing. A glyph whose ink fills (or
// overflows) its advance has no blank to share and does not move.
inline double SqueezeShift(double fullAdvance, double advance, double bearing, double ink)
{
    const double blank = fullAdvance - ink;
    if (!(blank > 1e-9)) {
        return 0;
    }
    return (fullAdvance - advance) * bearing / blank;
}

// Unit codes of a font engine made by the layout engine, with a resolution in
// dots per inch (below 1 means 72).
enum LayoutUnit {
    kLayoutUnitPixel = 0,
    kLayoutUnitPoint = 1,
    kLayoutUnitCentimetre = 2,
    kLayoutUnitMillimetre = 3,
    kLayoutUnitInch = 4,
};
