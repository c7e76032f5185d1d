// DPKFontListEntry: one loaded font as the document hands it out, in the
// list of the fonts a document uses.
#pragma once

#include <cstdint>

// The fields keep the order of the record the engine's callers know;
// pointers are the platform's width.
struct DPKFontListEntry {
    // Embedded font name when the font has a program, else its lookup name
    // (new[], freed by the holder of the list).
    wchar_t* name = nullptr;
    int32_t kind = 0; // DPKFontKind
    uint8_t embedded = 0;
    int32_t reserved = -1;
    // The encoding name ("Build-In", "Custom", ...), new[].
    wchar_t* encodingName = nullptr;
    int32_t reserved2 = 0;
};

// The name the document's callers know the entries of its used-font list by.
using DPKUsedFontEntry = DPKFontListEntry;
