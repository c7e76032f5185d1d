#include "Engine/Render/Font/GlyphBitmapMemo.h"

#include <gtest/gtest.h>

namespace {

GlyphMemoKey Key(const void* face, int unicode, uint32_t pixels = 18)
{
    GlyphMemoKey key;
    key.face = face;
    key.pixelWidth = pixels;
    key.pixelHeight = pixels;
    key.loadFlags = 10;
    key.code = unicode;
    key.unicode = unicode;
    return key;
}

TEST(GlyphBitmapMemoTest, FindsWhatWasAddedUnderTheWholeKey)
{
    CGlyphBitmapMemo memo;
    int faceA = 0, faceB = 0;
    const GlyphMemoKey a = Key(&faceA, 0x4E2D);
    EXPECT_EQ(memo.Find(a, a.Hash()), nullptr);
    GlyphBitmapBlock* block = memo.Add(a, a.Hash(), 3, 2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->width, 3);
    EXPECT_EQ(block->rows, 2);
    EXPECT_FALSE(block->missing);
    EXPECT_EQ(memo.Find(a, a.Hash()), block);

    // Every field of the key tells entries apart.
    GlyphMemoKey variants[8];
    for (GlyphMemoKey& v : variants) {
        v = a;
    }
    variants[0].face = &faceB;
    variants[1].pixelWidth = 19;
    variants[2].loadFlags = 4104;
    variants[3].code = 1;
    variants[4].codeOnly = 1;
    variants[5].fallbackGlyph = 7;
    variants[6].vertical = 1;
    variants[7].convert = 1;
    for (const GlyphMemoKey& v : variants) {
        EXPECT_EQ(memo.Find(v, v.Hash()), nullptr);
    }

    const GlyphMemoKey missing = Key(&faceA, 0x4E8C);
    memo.AddMissing(missing, missing.Hash());
    const GlyphBitmapBlock* found = memo.Find(missing, missing.Hash());
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->missing);
    EXPECT_EQ(memo.Entries(), 2u);

    memo.Clear();
    EXPECT_EQ(memo.Find(a, a.Hash()), nullptr);
    EXPECT_EQ(memo.Entries(), 0u);
    EXPECT_EQ(memo.Bytes(), 0u);
}

TEST(GlyphBitmapMemoTest, StartsOverWhenFull)
{
    CGlyphBitmapMemo memo;
    int face = 0;
    for (size_t i = 0; i < CGlyphBitmapMemo::kMaxEntries; ++i) {
        const GlyphMemoKey k = Key(&face, static_cast<int>(i));
        ASSERT_NE(memo.Add(k, k.Hash(), 2, 2), nullptr);
    }
    EXPECT_EQ(memo.Entries(), CGlyphBitmapMemo::kMaxEntries);
    const GlyphMemoKey first = Key(&face, 0);
    EXPECT_NE(memo.Find(first, first.Hash()), nullptr);
    const GlyphMemoKey more = Key(&face, 1 << 20);
    ASSERT_NE(memo.Add(more, more.Hash(), 2, 2), nullptr);
    EXPECT_EQ(memo.Entries(), 1u);
    EXPECT_EQ(memo.Find(first, first.Hash()), nullptr);

    // The byte budget starts it over as well; a single huge bitmap is never
    // kept.
    memo.Clear();
    size_t added = 0;
    while (memo.Bytes() + 200 * 200 + sizeof(GlyphBitmapBlock) <= CGlyphBitmapMemo::kByteBudget) {
        const GlyphMemoKey k = Key(&face, static_cast<int>(added++), 200);
        ASSERT_NE(memo.Add(k, k.Hash(), 200, 200), nullptr);
    }
    const GlyphMemoKey over = Key(&face, -1, 200);
    ASSERT_NE(memo.Add(over, over.Hash(), 200, 200), nullptr);
    EXPECT_EQ(memo.Entries(), 1u);
    const GlyphMemoKey huge = Key(&face, -2, 2000);
    EXPECT_EQ(memo.Add(huge, huge.Hash(), 2000, 2000), nullptr);
    EXPECT_EQ(memo.Add(huge, huge.Hash(), 0, 5), nullptr);
}

} // namespace
