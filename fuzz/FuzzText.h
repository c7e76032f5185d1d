// Wide text from the rest of a fuzz input, for the text parsers: one
// character per byte, or four bytes per character (any 32-bit value, also
// those no character has). Cut at the first zero, as a C string would be.
#pragma once

#include <cstring>
#include <string>

#include "fuzz/FuzzInput.h"

inline std::wstring TakeWideText(FuzzInput& in, bool fourBytes)
{
    std::wstring text;
    const uint8_t* p = in.Rest();
    size_t n = in.Left();
    if (fourBytes) {
        for (size_t i = 0; i + 4 <= n; i += 4) {
            uint32_t v;
            std::memcpy(&v, p + i, 4);
            if (v == 0)
                break;
            text.push_back(wchar_t(v));
        }
    } else {
        for (size_t i = 0; i < n && p[i] != 0; ++i)
            text.push_back(wchar_t(p[i]));
    }
    in.Take(n);
    return text;
}
