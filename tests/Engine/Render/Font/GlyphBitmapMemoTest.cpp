/*
 * Checks a store of glyph bitmaps that is keyed first by a context (face, pixel size, load flags
 * and the like) and then by a glyph. An Add reserves the pixels and the caller fills them in
 * through PixelsOf. Stored pixels belong to a generation, which the memo drops as a whole when a
 * limit is reached or Clear is called. HandOut gives out pixels together with a hold on their
 * generation, and that hold has to be given back through Release.
 */
#include "Engine/Render/Font/GlyphBitmapMemo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Fields not set here keep their defaults, so two contexts built this way differ only by face and
// size. The tests pass addresses of plain ints as faces, so only the pointer value can matter.
GlyphMemoContext Context(const void* face, uint32_t pixels = 18)
{
    GlyphMemoContext context;
    context.face = face;
    context.pixelWidth = pixels;
    context.pixelHeight = pixels;
    context.loadFlags = 10;
    return context;
}

GlyphMemoGlyph Glyph(int unicode)
{
    GlyphMemoGlyph glyph;
    glyph.code = unicode;
    glyph.unicode = unicode;
    return glyph;
}

// FindContext gives -1 for a context it has not seen, and that -1 goes straight into Find, which
// has to answer null for it.
const GlyphMemoEntry* Find(const CGlyphBitmapMemo& memo, const GlyphMemoContext& context, const GlyphMemoGlyph& glyph)
{
    return memo.Find(memo.FindContext(context), glyph);
}

TEST(GlyphBitmapMemoTest, FindsWhatWasAddedUnderTheWholeKey)
{
    CGlyphBitmapMemo memo;
    int faceA = 0, faceB = 0;
    const GlyphMemoContext context = Context(&faceA);
    const GlyphMemoGlyph glyph = Glyph(0x4E2D);
    EXPECT_EQ(Find(memo, context, glyph), nullptr);
    GlyphMemoEntry* added = memo.Add(context, glyph, 3, 2, -1, 7);
    ASSERT_NE(added, nullptr);
    std::memcpy(memo.PixelsOf(*added), "abcdef", 6);
    const GlyphMemoEntry* found = Find(memo, context, glyph);
    ASSERT_EQ(found, added);
    EXPECT_EQ(found->width, 3);
    EXPECT_EQ(found->rows, 2);
    EXPECT_EQ(found->left, -1);
    EXPECT_EQ(found->top, 7);
    EXPECT_EQ(found->missing, 0);

    // Every field of the context and of the glyph tells entries apart.
    GlyphMemoContext contexts[6];
    for (GlyphMemoContext& c : contexts) {
        c = context;
    }
    // Each copy departs from the stored context in a single field, so a miss is down to that field
    // alone.
    contexts[0].face = &faceB;
    contexts[1].pixelWidth = 19;
    contexts[2].pixelHeight = 19;
    contexts[3].loadFlags = 4104;
    contexts[4].vertical = 1;
    contexts[5].convert = 1;
    for (const GlyphMemoContext& c : contexts) {
        EXPECT_EQ(memo.FindContext(c), -1);
        EXPECT_EQ(Find(memo, c, glyph), nullptr);
    }
    GlyphMemoGlyph glyphs[4];
    for (GlyphMemoGlyph& g : glyphs) {
        g = glyph;
    }
    glyphs[0].code = 1;
    glyphs[1].unicode = 1;
    glyphs[2].fallbackGlyph = 7;
    glyphs[3].codeOnly = 1;
    for (const GlyphMemoGlyph& g : glyphs) {
        EXPECT_EQ(Find(memo, context, g), nullptr);
    }

    // Neighbours in one context keep their own pixels.
    GlyphMemoEntry* next = memo.Add(context, glyphs[1], 2, 2, 0, 0);
    ASSERT_NE(next, nullptr);
    std::memcpy(memo.PixelsOf(*next), "wxyz", 4);
    EXPECT_EQ(std::memcmp(memo.PixelsOf(*Find(memo, context, glyph)), "abcdef", 6), 0);
    EXPECT_EQ(std::memcmp(memo.PixelsOf(*Find(memo, context, glyphs[1])), "wxyz", 4), 0);
    // 6 bytes for the 3 by 2 glyph plus 4 for the 2 by 2 one.
    EXPECT_EQ(memo.Bytes(), 10u);

    const GlyphMemoGlyph missing = Glyph(0x4E8C);
    // A missing glyph gets an entry of its own, so a lookup can tell "known to be missing" from
    // "not seen yet", which is null.
    memo.AddMissing(context, missing);
    found = Find(memo, context, missing);
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found->missing, 0);
    EXPECT_EQ(memo.Entries(), 3u);
    EXPECT_EQ(memo.Contexts(), 1u);

    const uint64_t generation = memo.Generation();
    memo.Clear();
    EXPECT_NE(memo.Generation(), generation);
    EXPECT_EQ(Find(memo, context, glyph), nullptr);
    EXPECT_EQ(memo.Entries(), 0u);
    EXPECT_EQ(memo.Bytes(), 0u);
    EXPECT_EQ(memo.Contexts(), 0u);
}

TEST(GlyphBitmapMemoTest, StartsOverWhenFull)
{
    CGlyphBitmapMemo memo;
    int face = 0;
    const GlyphMemoContext context = Context(&face);
    // At four bytes each, these entries must fit the byte budget together, or the memo would start
    // over before reaching the entry limit.
    for (size_t i = 0; i < CGlyphBitmapMemo::kMaxEntries; ++i) {
        ASSERT_NE(memo.Add(context, Glyph(static_cast<int>(i)), 2, 2, 0, 0), nullptr);
    }
    EXPECT_EQ(memo.Entries(), CGlyphBitmapMemo::kMaxEntries);
    EXPECT_NE(Find(memo, context, Glyph(0)), nullptr);
    // The code 1048576 is new to the memo as long as kMaxEntries is no larger than that. The Add
    // that finds the memo full still succeeds and leaves just its own entry.
    ASSERT_NE(memo.Add(context, Glyph(1 << 20), 2, 2, 0, 0), nullptr);
    EXPECT_EQ(memo.Entries(), 1u);
    EXPECT_EQ(Find(memo, context, Glyph(0)), nullptr);

    // So does the byte budget.
    memo.Clear();
    int added = 0;
    // Each glyph takes 40000 bytes. The loop stops once one more would pass the budget, so the
    // next Add, under the unused code -1, has to start over.
    while (memo.Bytes() + 200 * 200 <= CGlyphBitmapMemo::kByteBudget) {
        ASSERT_NE(memo.Add(context, Glyph(added++), 200, 200, 0, 0), nullptr);
    }
    ASSERT_NE(memo.Add(context, Glyph(-1), 200, 200, 0, 0), nullptr);
    EXPECT_EQ(memo.Entries(), 1u);

    // And running out of context numbers.
    memo.Clear();
    // One int for each context plus a spare gives distinct addresses to use as faces.
    std::vector<int> faces(CGlyphBitmapMemo::kMaxContexts + 1);
    for (size_t i = 0; i < CGlyphBitmapMemo::kMaxContexts; ++i) {
        ASSERT_NE(memo.Add(Context(&faces[i]), Glyph(65), 2, 2, 0, 0), nullptr);
    }
    EXPECT_EQ(memo.Contexts(), CGlyphBitmapMemo::kMaxContexts);
    EXPECT_NE(Find(memo, Context(&faces[0]), Glyph(65)), nullptr);
    ASSERT_NE(memo.Add(Context(&faces.back()), Glyph(65), 2, 2, 0, 0), nullptr);
    EXPECT_EQ(memo.Contexts(), 1u);
    EXPECT_EQ(Find(memo, Context(&faces[0]), Glyph(65)), nullptr);
    EXPECT_NE(Find(memo, Context(&faces.back()), Glyph(65)), nullptr);

    // What cannot be kept is refused without disturbing the rest.
    struct Refused {
        int width, rows, left, top;
    };
    const Refused refused[] = {
        {2000, 2000, 0, 0}, {0, 5, 0, 0}, {5, -1, 0, 0}, {70000, 1, 0, 0}, {4, 4, 40000, 0}, {4, 4, 0, -40000},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(memo.Add(context, Glyph(-2), r.width, r.rows, r.left, r.top), nullptr) << r.width << "x" << r.rows;
    }
    // The one entry left is that of the last face: a refusal neither adds anything nor makes the
    // memo start over.
    EXPECT_EQ(memo.Entries(), 1u);
}

// A view holds the generation its pixels were cut from: they stay intact when
// the memo starts over or goes, on whichever thread the view lets go, and the
// storage goes with the last holder.
TEST(GlyphBitmapMemoTest, HandedOutPixelsLiveUntilLetGo)
{
    // The count covers all generations alive, not just this test's, so the checks are relative to
    // the starting value.
    const size_t before = CGlyphBitmapGeneration::LiveCount();
    int face = 0;
    const GlyphMemoContext context = Context(&face);
    CGlyphBitmapGeneration* first = nullptr;
    CGlyphBitmapGeneration* second = nullptr;
    const uint8_t* firstPixels = nullptr;
    const uint8_t* secondPixels = nullptr;
    {
        CGlyphBitmapMemo memo;
        GlyphMemoEntry* entry = memo.Add(context, Glyph(1), 2, 2, 0, 0);
        ASSERT_NE(entry, nullptr);
        std::memcpy(memo.PixelsOf(*entry), "\x01\x02\x03\x04", 4);
        firstPixels = memo.HandOut(*entry, &first);
        EXPECT_EQ(CGlyphBitmapGeneration::LiveCount(), before + 1);

        memo.Clear();
        // The hold keeps the old generation alive through Clear, and no new one is counted until
        // the next Add.
        EXPECT_EQ(CGlyphBitmapGeneration::LiveCount(), before + 1);
        entry = memo.Add(context, Glyph(1), 2, 2, 0, 0);
        ASSERT_NE(entry, nullptr);
        std::memcpy(memo.PixelsOf(*entry), "\x05\x06\x07\x08", 4);
        secondPixels = memo.HandOut(*entry, &second);
        EXPECT_NE(first, second);
        EXPECT_EQ(CGlyphBitmapGeneration::LiveCount(), before + 2);
    }
    // The memo is gone by now and only the two holds keep these pixels readable, so the comparison
    // must come before the releases.
    EXPECT_EQ(std::memcmp(firstPixels, "\x01\x02\x03\x04", 4), 0);
    EXPECT_EQ(std::memcmp(secondPixels, "\x05\x06\x07\x08", 4), 0);
    std::thread([&] { CGlyphBitmapGeneration::Release(first); }).join();
    EXPECT_EQ(CGlyphBitmapGeneration::LiveCount(), before + 1);
    std::thread([&] { CGlyphBitmapGeneration::Release(second); }).join();
    EXPECT_EQ(CGlyphBitmapGeneration::LiveCount(), before);

    // A generation whose views all went on the retiring thread goes with it.
    {
        CGlyphBitmapMemo memo;
        GlyphMemoEntry* entry = memo.Add(context, Glyph(1), 2, 2, 0, 0);
        ASSERT_NE(entry, nullptr);
        for (int i = 0; i < 3; ++i) {
            CGlyphBitmapGeneration* holder = nullptr;
            // Each HandOut is a hold of its own and needs its own Release. With all three given
            // back the count still stands at one more than before, because the memo keeps its
            // current generation until the block ends.
            memo.HandOut(*entry, &holder);
            CGlyphBitmapGeneration::Release(holder);
        }
        EXPECT_EQ(CGlyphBitmapGeneration::LiveCount(), before + 1);
    }
    EXPECT_EQ(CGlyphBitmapGeneration::LiveCount(), before);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
