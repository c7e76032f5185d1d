// The kind of a layer, with the word as written when it is none of the
// known kinds.
#pragma once

#include <cstdint>

#include "Engine/Base/WideString.h"

struct XEKLayerType {
    int32_t kind = 4; // body
    CWideString name;
};
