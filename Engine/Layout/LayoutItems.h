// Item records of the styled processors: the runs, objects and groups that a
// caller hands to the complex block processor (directly or through the item
// callback of the stream and HTML processors).
#pragma once

#include <cmath>
#include <cstdint>

#include "Engine/Layout/LayoutTypes.h"

// Item kinds.
constexpr int kItemText = 0;
constexpr int kItemLineBreak = 1;   // ends a paragraph
constexpr int kItemObjectFirst = 2; // 2..5: objects with a box (images, graphics)
constexpr int kItemObject = 4;
constexpr int kItemObjectLast = 5;
constexpr int kItemRuby = 6;
constexpr int kItemUpright = 7;  // runs set horizontally as one unit
constexpr int kItemEmbedded = 8; // runs set as two or three stacked lines

// Font reference kinds.
constexpr int kFontByName = 0;
constexpr int kFontByFile = 1;
constexpr int kFontByHandle = 2;

// Margin slots, in the records' order.
constexpr int kMarginLeft = 0;
constexpr int kMarginRight = 1;
constexpr int kMarginTop = 2;
constexpr int kMarginBottom = 3;

// Lengths from a caller that are not numbers count as nothing.
inline double FiniteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

// The size of a box side, whichever way round its corners were given.
inline double SideLength(double from, double to) { return std::fabs(FiniteOrZero(to - from)); }

inline bool IsObjectKind(int kind) { return kind >= kItemObjectFirst && kind <= kItemObjectLast; }

inline bool IsGroupKind(int kind) { return kind >= kItemRuby && kind <= kItemEmbedded; }

// A nested run inside a ruby group, upright group or embedded block.
struct ComplexSubItem {
    int nKind = kItemText; // 4 an object, anything else text
    const wchar_t* pText = nullptr;
    int nTextLength = -1; // negative: up to the terminating zero
    int nFontRefKind = kFontByName;
    const wchar_t* pFont = nullptr; // name or path (reference kinds 0 and 1)
    int nFontHandle = 0;            // reference kind 2
    double dFontSize = 0;
    int nWeight = 1;
    int nStyle = 1;
    uint8_t bLowered = 0;
    uint8_t bRaised = 0;
    double dScriptSize = 0;
    __MP_BOX box;
    double margins[4] = {0, 0, 0, 0};
    int nBaselineMode = 0;
    int nBaselinePosition = 1000; // thousandths of the height above the baseline
    uint8_t bTurnsWithLine = 1;
};

// One input record of the complex block processor.
struct ComplexLayoutItem {
    int nKind = kItemText;
    int nAlignment = 0;       // 0 start, 1 end, 2 centre, 3 justified
    int nLineSpacingMode = 0; // 1 fixed pitch, otherwise proportional
    double dLineSpacing = 1.0;
    double dParaSpacing = 0;
    double dFirstLineIndent = 0; // in multiples of the font size
    const wchar_t* pText = nullptr;
    int nTextLength = -1;
    int nFontRefKind = kFontByName;
    const wchar_t* pFont = nullptr;
    int nFontHandle = 0;
    double dFontSize = 0;
    int nWeight = 1;
    int nStyle = 1;
    uint8_t bLowered = 0;
    uint8_t bRaised = 0;
    double dScriptSize = 0;
    double dTabWidth = 0; // multiples of the font size; negative: the font's own
    double dLetterSpacing = 0;
    double dWordSpacing = 0;
    __MP_BOX box;
    double margins[4] = {0, 0, 0, 0};
    int nBaselineMode = 0;
    int nBaselinePosition = 1000;
    uint8_t bTurnsWithLine = 1;
    const ComplexSubItem* pRubyText = nullptr;
    int nRubyTextCount = 0;
    const ComplexSubItem* pRubyBase = nullptr;
    int nRubyBaseCount = 0;
    int nRubyAlignment = 0; // 0 centre, 1 start, 2 end, 3 space between, 4 space around
    int nRubyPosition = 0;  // non-zero: the base runs form the upper line
    const ComplexSubItem* pNested = nullptr;
    int nNestedCount = 0;
    uint8_t bHeightNeutral = 1;
    int nLineCount = 2;
    int nProgress = 0;
    int nNestedCharCount = 0;
};

// The caller's nested objects that a StreamLayoutItem of kind 6, 7 or 8
// points to.
struct ComplexRubyGroup {
    const ComplexSubItem* pText = nullptr;
    int nTextCount = 0;
    const ComplexSubItem* pBase = nullptr;
    int nBaseCount = 0;
    int nAlignment = 0;
    int nPosition = 0;
};

struct ComplexUprightGroup {
    const ComplexSubItem* pRuns = nullptr;
    int nCount = 0;
    uint8_t bHeightNeutral = 1;
};

struct ComplexEmbeddedBlock {
    const ComplexSubItem* pRuns = nullptr;
    int nCount = 0;
    int nLineCount = 2;
    int nProgress = 0;
};

// Object placements of a StreamLayoutItem of kind 4.
constexpr int kPlacementFloat = 0;
constexpr int kPlacementBlock = 1;
constexpr int kPlacementInline = 2;

// The record an item callback fills. The processor passes the same record on
// every call and never resets it, so fields a callback leaves alone keep the
// previous item's values.
struct StreamLayoutItem {
    int nTextPosition = 1;
    int nKind = kItemText;
    int nBlockAlignment = 0; // block objects: 0 left, 1 right, 2 centred, 3 left
    const wchar_t* pText = nullptr;
    int nTextLength = -1;
    int nFontRefKind = kFontByName;
    const wchar_t* pFont = nullptr;
    int nFontHandle = 0;
    double dFontSize = 0;
    int nWeight = 1;
    int nStyle = 1;
    uint8_t bLowered = 0;
    uint8_t bRaised = 0;
    double dScriptSize = 0;
    double dBlockFirstLineIndent = 0;
    double dTabWidth = 0;
    int nBlockLineSpacingMode = 0;
    double dBlockLineSpacing = 1.0;
    double dBlockParaSpacing = 0;
    double dLetterSpacing = 0;
    double dWordSpacing = 0;
    int nAlignment = 0;
    double dFirstLineIndent = 0;
    int nLineSpacingMode = 0;
    double dLineSpacing = 1.0;
    double dParaSpacing = 0;
    __MP_BOX box;
    int nPlacement = kPlacementBlock;
    double margins[4] = {0, 0, 0, 0};
    int nBaselineMode = 0;
    int nBaselinePosition = 1000;
    uint8_t bTurnsWithLine = 1;
    // Kind 6: ComplexRubyGroup, 7: ComplexUprightGroup, 8: ComplexEmbeddedBlock.
    const void* pNested = nullptr;
};

// Fills the record with the next item and returns nonzero in its low byte, or
// returns 0 when there are no more items.
using ItemCallback = int (*)(void* userData, StreamLayoutItem* item);
