// A colour as a colour group gives it: a value and, for an indexed colour
// space, the index into its table. Units, shadings, draw parameters, form
// controls and outline entries all hold their colours this way.
#pragma once

#include <cstdint>

#include "Engine/Base/ColorValue.h"

struct XEKColorEntry {
    XEKColorEntry() = default;
    ~XEKColorEntry() { delete value; }
    XEKColorEntry(const XEKColorEntry&) = delete;
    XEKColorEntry& operator=(const XEKColorEntry&) = delete;

    CColorValue* value = nullptr;
    int32_t index = -1;
};
