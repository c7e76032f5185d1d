// The text commands of PDF books: text (each page's text in content order, a
// line feed between lines, a form feed between pages) and search (every
// match of the words on each page with its rectangles and context).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Engine/PDF/PDFEngine.h"
#include "tools/FrontEnd.h"

// The text and search commands over any paged book, so every format prints
// the same forms. A page source fills page n's text (content order, a line
// feed after each line), false when the page cannot be read; a searcher
// appends page n's matches of the query, rectangles in page points
// (left, bottom, right, top; y from 0 at the page's top downward negative).
struct TextMatch {
    std::vector<DPKRect> rects;
    std::wstring text;
    int matchOffset = 0;
    int matchLength = 0;
};
using PageTextSource = std::function<bool(int page, std::wstring& text)>;
using PageSearcher = std::function<bool(int page, const wchar_t* query, std::vector<TextMatch>& matches)>;
int WritePagesText(const CommandRun& run, int pages, const PageTextSource& pageText);
int SearchPages(const CommandRun& run, int pages, const PageSearcher& searchPage);
