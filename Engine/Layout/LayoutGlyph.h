// The per-record glyph of a line being built by the complex block processor
// and its run and embedded-block layouts: a character, an inline object or a
// group place holder, with everything the line emission needs.
#pragma once

#include <cstdint>

#include "Engine/Layout/LayoutTypes.h"

struct LayoutGlyph {
    int nChar = 0;  // 0 for an inline object
    int nClass = 0; // 1 when the character is wide
    uint8_t bVisible = 1;
    uint8_t bInserted = 0;   // not in the text (a hyphen added at a break)
    uint8_t bExpandable = 1; // a justification gap may go before it
    double dPen = 0;         // start along the line
    double dCross = 0;       // kerning's cross part, then the baseline plus it
    int nItemIndex = 0;
    int nKind = 0;
    __MP_BOX box; // objects and group place holders
    double dTopMargin = 0;
    double dBottomMargin = 0;
    int nBaselineMode = 0;
    double dBaselineOffset = 0; // part of the object above the baseline
    uint8_t bTurnsWithLine = 1;
    uint8_t bHeightNeutral = 1;
    int nGroupCount = 0; // place holders: records of the group
    int nReserved = 0;
    int nRotated = 0; // vertical writing: turned with the line
    GlyphMetrics metrics{0, 0, 0, 1.0, 0, 0, 0, 0};
    double dAdvance = 0;
    // Positive: the advance the record may be squeezed to; -1: squeezed.
    double dSqueezeTarget = 0;
    double dFullAdvance = 0;
    double dFontLineHeight = 0;
    double dFontAscent = 0;
    double dFontDescent = 0;
    int nVerticalGlyph = 0;
    double dFontSize = 0;
    double dScale = 0;
    uint8_t bRaised = 0;
    uint8_t bLowered = 0;

    // Kept by the complex processor beside the fields above: the ink extent
    // along the line (for squeezing), the advance before any adjustment (for
    // the line end), and the line height an upright group is fitted into.
    double dInk = 0;
    double dNaturalAdvance = 0;
    double dLineHeightForGroup = 0;
};
