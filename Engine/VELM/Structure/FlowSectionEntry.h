// One line of the reflow table of contents: a section of the story or a
// group inside one, in the depth-first order the section numbers count.
#pragma once

#include <cstdint>

struct __EK_FLOWSECTIONENTRY {
    int32_t kind = 0;  // 0 a section, 1 a group
    int32_t index = 0; // the entry's own place in its array
    int32_t depth = 0; // 0 sections, 1 their groups, one more per level
    const wchar_t* name = nullptr; // the story's; null without a name
};
