// The kit's document engine as the annotation stores see it: the bridge that
// hands platform text to the engine, whose interfaces take zero-terminated
// 32-bit wide strings.
#pragma once

#include <string>

class CMKDocEngine {
public:
    // A new zero-terminated UTF-32 copy of text for an engine call, owned by
    // the caller until deallocWChar; null only when memory is exhausted.
    static wchar_t* allocWCharWithString(std::u16string_view text);
    // Frees a string from allocWCharWithString; null is allowed.
    static void deallocWChar(wchar_t* text);
};
