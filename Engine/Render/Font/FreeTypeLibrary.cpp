/*
 * Puts the C heap behind FreeType's memory callbacks so that new blocks, and the added tail of
 * grown ones, read as zero. Creation hands that record to FT_New_Library and publishes the library
 * only once it is set up; destruction ends it through FT_Done_Library.
 */
#include "Engine/Render/Font/FreeTypeLibrary.h"

#include <cstdlib>
#include <cstring>

#include FT_MODULE_H

namespace {

void* ZeroAlloc(FT_Memory, long size) { return size > 0 ? std::calloc(1, static_cast<size_t>(size)) : nullptr; }

void Free(FT_Memory, void* block) { std::free(block); }

void* ZeroRealloc(FT_Memory, long currentSize, long newSize, void* block)
{
    if (newSize <= 0) {
        return nullptr;
    }
    auto* grown = static_cast<char*>(std::realloc(block, static_cast<size_t>(newSize)));
    // realloc leaves the bytes past the old size undefined: growing from 16 to 40 bytes clears
    // bytes 16 to 39.
    if (grown != nullptr && newSize > currentSize) {
        const long kept = currentSize > 0 ? currentSize : 0;
        std::memset(grown + kept, 0, static_cast<size_t>(newSize - kept));
    }
    return grown;
}

// Shared by every library the engine makes, on any thread: FreeType only
// reads the record, so it is constant.
const FT_MemoryRec_ g_zeroMemory = {nullptr, &ZeroAlloc, &Free, &ZeroRealloc};

} // namespace

FT_Error CreateFreeTypeLibrary(FT_Library* library)
{
    *library = nullptr;
    FT_Library created = nullptr;
    const FT_Error error = FT_New_Library(const_cast<FT_Memory>(&g_zeroMemory), &created);
    if (error != 0) {
        return error;
    }
    // Properties belong to modules, so the modules are registered first.
    FT_Add_Default_Modules(created);
    FT_Set_Default_Properties(created);
    *library = created;
    return 0;
}

FT_Error DestroyFreeTypeLibrary(FT_Library library) { return library != nullptr ? FT_Done_Library(library) : 0; }
