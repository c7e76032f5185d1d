// A place in a page's text as the reading kit keeps a selection end.
#pragma once

#include <cstdint>

// A selection end as the kit keeps it: the text object's ID, the run's
// index in its unit and the character index in the run.
struct __EK_GREFELEMPOS {
    int32_t objectId = 0;
    uint32_t runIndex = 0;
    uint32_t charIndex = 0;
};
