#include "Engine/Render/Font/FreeTypeLibrary.h"

#include <gtest/gtest.h>

#include FT_CACHE_H
#include FT_GLYPH_H

#include "support/fonts/FreeTypeMemoryProbe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

FT_Error OpenFace(FTC_FaceID, FT_Library library, FT_Pointer path, FT_Face* face)
{
    return FT_New_Face(library, static_cast<const char*>(path), 0, face);
}

// FreeType's image cache must find again what it loaded: a second pass over
// the same glyphs hands back the very glyph objects of the first.
TEST(FreeTypeLibraryTest, ImageCacheKeepsWhatItLoaded)
{
    std::string path = ORVIA_RESOURCE_DIR "/Font/SimSun.ttf";
    FT_Library library = nullptr;
    ASSERT_EQ(CreateFreeTypeLibrary(&library), 0);
    FTC_Manager manager = nullptr;
    FTC_ImageCache images = nullptr;
    ASSERT_EQ(FTC_Manager_New(library, 4, 10, 1000000, &OpenFace, path.data(), &manager), 0);
    ASSERT_EQ(FTC_ImageCache_New(manager, &images), 0);
    FTC_ImageTypeRec type;
    type.face_id = path.data();
    type.width = 18;
    type.height = 18;
    type.flags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER;

    std::vector<FT_UInt> glyphs;
    for (FT_UInt g = 2000; g < 2600; g += 3) {
        glyphs.push_back(g);
    }
    std::vector<FT_Glyph> first;
    for (FT_UInt g : glyphs) {
        FT_Glyph glyph = nullptr;
        ASSERT_EQ(FTC_ImageCache_Lookup(images, &type, g, &glyph, nullptr), 0);
        first.push_back(glyph);
    }
    size_t same = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        FT_Glyph glyph = nullptr;
        ASSERT_EQ(FTC_ImageCache_Lookup(images, &type, glyphs[i], &glyph, nullptr), 0);
        same += glyph == first[i] ? 1 : 0;
    }
    EXPECT_EQ(same, glyphs.size());
    FTC_Manager_Done(manager);
    EXPECT_EQ(DestroyFreeTypeLibrary(library), 0);
    EXPECT_EQ(DestroyFreeTypeLibrary(nullptr), 0);
}

// Every block the library hands out is zero-filled, also one that reuses
// memory just freed with something else in it, and the grown part of a
// reallocated block.
TEST(FreeTypeLibraryTest, MemoryComesZeroFilled)
{
    FT_Library library = nullptr;
    ASSERT_EQ(CreateFreeTypeLibrary(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, ORVIA_RESOURCE_DIR "/Font/Arial.ttf", 0, &face), 0);
    FT_Memory memory = face->memory;
    EXPECT_TRUE(AllocatesZeroFilled(memory));
    for (long size : {24L, 200L, 4000L}) {
        auto* block = static_cast<unsigned char*>(memory->alloc(memory, size));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x11, static_cast<size_t>(size));
        block = static_cast<unsigned char*>(memory->realloc(memory, size, size * 3, block));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::count(block, block + size, 0x11), size);
        EXPECT_EQ(std::count(block + size, block + size * 3, 0), size * 2);
        memory->free(memory, block);
    }
    FT_Done_Face(face);
    EXPECT_EQ(DestroyFreeTypeLibrary(library), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
