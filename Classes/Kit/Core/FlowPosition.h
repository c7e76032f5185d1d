// A position in a reflowed story, as the kit keeps it: the paragraph and the
// element in it.
#pragma once

#include <cstdint>

struct CMKFlowPosition {
    uint32_t nParaIndex = 0;
    uint32_t nElemIndex = 0;
    bool operator==(const CMKFlowPosition&) const = default;
};
