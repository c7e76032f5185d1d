// What a page search takes and hands back: the options, and per hit its
// boxes on the page and the text around it.
#pragma once

#include <cstdint>

// Boxes handed out by the collector and by search: four doubles, left, top,
// right, bottom.
struct XEKTextBox {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

struct XEKSearchOptions {
    const wchar_t* keyword = nullptr;
    // 0 folds the page text and the keywords to lower case.
    uint8_t caseSensitive = 0;
    // Non-zero passes text and keywords through the width-folding hook.
    uint8_t foldWidth = 0;
    // Honoured only for keywords made of ASCII letters and digits.
    uint8_t wholeWord = 0;
    // Non-zero finds any of the keyword's space-separated words.
    uint8_t splitWords = 0;
    // Characters of context on each side of a hit; negative: none.
    int32_t contextLength = 20;
};

// One hit, in text order: its rectangles in page space, and the context
// around it (null when none was asked or it is empty) with the place of the
// match in it. Owned by the page until its next search or FreeTextRecords.
struct XEKSearchHit {
    XEKTextBox* rectangles = nullptr;
    int32_t rectangleCount = 0;
    wchar_t* context = nullptr;
    int32_t matchBegin = 0;
    int32_t matchLength = 0;
};

namespace XEKSearchResult {
constexpr int kFound = 1;
constexpr int kNone = 2;
constexpr int kFailed = 4;
} // namespace XEKSearchResult
