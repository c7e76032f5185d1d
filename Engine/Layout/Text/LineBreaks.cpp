/*
 * Classifies the line-break opportunities of a text run through the line-breaking library, whose
 * tables are initialised once per process, even when threads make their first calls together. Text
 * without U+FFFF goes to the library in place; other text goes through an altered copy.
 */
#include "Engine/Layout/Text/LineBreaks.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <linebreak.h>

static_assert(sizeof(wchar_t) == sizeof(utf32_t), "wide strings are UTF-32");

void FindLineBreaks(const wchar_t* text, size_t length, const char* language, char* breaks)
{
    static std::once_flag ready;
    std::call_once(ready, [] { init_linebreak(); });
    if (length == 0)
        return;
    const wchar_t* end = text + length;
    if (std::find(text, end, static_cast<wchar_t>(0xFFFF)) == end) {
        set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(text), length, language, breaks);
        return;
    }
    // The caller's text is const, so the replacement needs a copy. One unit replaces one unit, so
    // breaks[i] still belongs to text[i].
    std::vector<utf32_t> copy(text, end);
    std::replace(copy.begin(), copy.end(), static_cast<utf32_t>(0xFFFF), static_cast<utf32_t>(0xFFFD));
    set_linebreaks_utf32(copy.data(), length, language, breaks);
}
