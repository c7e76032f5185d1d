// Line-break opportunities of a run of UTF-32 text, one action per
// character (the line-breaking library's LINEBREAK_* values).
#pragma once

#include <cstddef>

// Any code unit is accepted: the library takes U+FFFF for the end of its
// input and aborts on it anywhere but first, so such units are classed as
// U+FFFD instead. `breaks` holds `length` entries.
void FindLineBreaks(const wchar_t* text, size_t length, const char* language, char* breaks);
