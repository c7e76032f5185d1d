// The plain records through which a page hands out its text, selections and
// search matches, so that no caller needs the text page itself. Rectangles of whole page points are stored
// left, bottom, right, top; a match's rectangles are the engine's double
// rectangles (DPKRect: left, top, right, bottom).
#pragma once

#include <cstdint>

#include "Engine/PDF/Graphics/Geometry.h"

struct __DPK_IRECT {
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t top = 0;
};

// A search request. The option bytes: case sensitive, whole word, split
// words (the pattern's words each searched, the earliest match taken).
struct __DPK_SEARCHOPTION {
    const wchar_t* pattern = nullptr;
    uint8_t caseSensitive = 0;
    uint8_t wholeWord = 0;
    uint8_t splitWords = 0;
    // Characters of context on each side of a match; the second integer is
    // handed on unused.
    int32_t context = 0;
    int32_t reserved = 0;
};

// One match: a rectangle per text span, the spans' text (the match with its
// context) and where the match lies in it.
struct __DPK_SEARCHRESULT {
    DPKRect* rects = nullptr;
    int32_t rectCount = 0;
    const wchar_t* text = nullptr;
    int32_t matchOffset = 0;
    int32_t matchLength = 0;
};
