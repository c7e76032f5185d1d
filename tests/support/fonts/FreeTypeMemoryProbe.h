// Whether a FreeType library's memory comes zero-filled, which its cache
// subsystem relies on. Header-only: the test executables that use it link
// FreeType themselves.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Every block asked of the memory is zero-filled, also one that reuses a
// block the system allocator has just taken back with something else in it.
inline bool AllocatesZeroFilled(FT_Memory memory)
{
    for (long size : {24L, 200L, 4000L}) {
        void* dirty = std::malloc(static_cast<size_t>(size));
        if (dirty == nullptr) {
            return false;
        }
        std::memset(dirty, 0xA5, static_cast<size_t>(size));
        std::free(dirty);
        auto* block = static_cast<unsigned char*>(memory->alloc(memory, size));
        if (block == nullptr) {
            return false;
        }
        const bool zero = std::count(block, block + size, 0) == size;
        memory->free(memory, block);
        if (!zero) {
            return false;
        }
    }
    return true;
}
