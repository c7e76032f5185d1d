/*
 * Walks the text with repeated find calls and builds a one-line excerpt around each match. The
 * sides are cut as views into the text and only then joined into a string, so a hit no longer
 * depends on the text.
 */
#include "Engine/TXT/TxtSearch.h"

#include <algorithm>
#include <new>

#include "Engine/Base/EngineResult.h"

namespace {

constexpr size_t kContextChars = 20;

} // namespace

int FindTxtHits(std::wstring_view text, std::wstring_view query, std::vector<TxtHit>& hits)
{
    hits.clear();
    // An empty query would match without moving the search on, so the loop below would not
    // advance.
    if (query.empty()) {
        return EngineResult::kOk;
    }
    try {
        // Stepping by the query's length keeps matches from overlapping: "aa" in "aaaa" gives 0
        // and 2, not 1.
        for (size_t at = text.find(query); at != std::wstring_view::npos; at = text.find(query, at + query.size())) {
            // Unsigned: with at = 5, a plain at - 20 would wrap round.
            const size_t beforeStart = at > kContextChars ? at - kContextChars : 0;
            std::wstring_view before = text.substr(beforeStart, at - beforeStart);
            const size_t lineStart = before.find_last_of(L'\n');
            if (lineStart != std::wstring_view::npos) {
                before.remove_prefix(lineStart + 1);
            }
            std::wstring_view after = text.substr(at + query.size(), kContextChars);
            const size_t lineEnd = after.find(L'\n');
            if (lineEnd != std::wstring_view::npos) {
                after = after.substr(0, lineEnd);
            }
            TxtHit hit;
            hit.index = at;
            hit.context = (before.size() == kContextChars ? L"..." : L"") + std::wstring(before) +
                          std::wstring(text.substr(at, query.size())) + std::wstring(after) +
                          (after.size() == kContextChars ? L"..." : L"");
            // Both sides stop at a line feed, so one found here came with the query.
            std::replace_if(
                hit.context.begin(), hit.context.end(),
                [](wchar_t c) { return c == L'\t' || c == L'\n' || c == L'\f'; }, L' ');
            hits.push_back(std::move(hit));
        }
    } catch (const std::bad_alloc&) {
        hits.clear();
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}
