// Search in a plain text: every place a text occurs, with the text around it
// as a reader's list of hits shows it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One place the search text occurs at, with the text around it: up to 20
// characters on each side that stay within the line, and "..." on a side
// that was cut there at 20. Tabs and line ends inside become spaces, so the
// context fits on a line of its own.
struct TxtHit {
    size_t index = 0; // in the text
    std::wstring context;
};

// Every occurrence into hits, left to right, each search going on after the
// last match; letters are compared as they are. 0, or 8 when memory runs out
// (hits then empty). An empty query finds nothing.
int FindTxtHits(std::wstring_view text, std::wstring_view query, std::vector<TxtHit>& hits);
