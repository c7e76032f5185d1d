// The story of a reflowable book as a table of contents: its kind, its
// paragraph count and its sections and groups in depth-first order, each
// with the fixed page and the paragraph it starts at, for callers that hold
// only the structure document's interface.
#pragma once

#include <cstdint>

#include "Engine/VELM/Structure/IXEKStructureDoc.h"

// 0 a structure document read from the book's story part, 1 one derived
// from the pages; -1 for null.
int XEKGetStoryMode(IXEKStructureDoc* doc);
// The paragraphs of the story; 0 for null.
uint32_t XEKGetStoryParagraphCount(IXEKStructureDoc* doc);

// A section (depth 0) or a structure group inside one (depth 1 and on).
struct XEKStoryOutlineEntry {
    int32_t depth = 0;
    // The story's; null when the entry has no name.
    const wchar_t* name = nullptr;
    // The page (from 1) of the first paragraph's first fragment; 0 when it
    // has none or the page is not in the book.
    uint32_t page = 0;
    // The first paragraph's place in the story, when hasParagraph.
    uint8_t hasParagraph = 0;
    uint32_t paragraph = 0;
};

// The story loaded and its entries in a new[] array (null and 0 when it has
// none): 0; 5 for a null argument or a structure document derived from the
// pages; the load's code; 8 without memory.
int XEKGetStoryOutline(IXEKStructureDoc* doc, XEKStoryOutlineEntry** entries, int* count);
void XEKFreeStoryOutline(XEKStoryOutlineEntry* entries);
