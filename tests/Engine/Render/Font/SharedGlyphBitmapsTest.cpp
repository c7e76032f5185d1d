/*
 * Fills CSharedGlyphBitmaps with made-up bitmaps and checks that each is found again under exactly
 * the key it was kept with. Keep takes pixels with a row distance, and Find hands them back
 * packed, together with their size and offsets. The tests also cover input the store refuses, the
 * fresh start when there are too many faces, and use from several threads. The last test covers
 * FontFileIdentity, the part of the key that ties a bitmap to a file on disk.
 */
#include "Engine/Render/Font/SharedGlyphBitmaps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

// A complete key with a known file identity; style, weight and slant keep their defaults. Tests
// start from it and change single fields, so a miss can be put down to the field that was changed.
SharedGlyphKey Key(uint32_t glyph = 7)
{
    SharedGlyphKey key;
    key.face.file.device = 3;
    key.face.file.inode = 41;
    key.face.file.size = 5000;
    key.face.file.modifiedSeconds = 1700000000;
    key.face.file.modifiedNanoseconds = 250;
    key.face.faceIndex = 0;
    key.pixelWidth = 16;
    key.pixelHeight = 16;
    key.loadFlags = 0x208;
    key.glyph = glyph;
    return key;
}

// A bitmap of the size whose pixels tell the glyph and the seed apart.
std::vector<uint8_t> Pixels(int width, int rows, int seed)
{
    // Each step adds 7 and the seed shifts the start by 13, modulo 256: seed 1 begins 13, 20, 27.
    // Seeds that differ by a multiple of 256 give the same pixels at the same size.
    std::vector<uint8_t> out(size_t(width) * size_t(rows));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint8_t(i * 7 + size_t(seed) * 13);
    return out;
}

TEST(SharedGlyphBitmapsTest, FindsACopyUnderTheWholeKeyOnly)
{
    CSharedGlyphBitmaps store;
    // Rows 6 bytes apart, 4 of them pixels: kept packed.
    std::vector<uint8_t> padded(6 * 3, 0xEE);
    const std::vector<uint8_t> packed = Pixels(4, 3, 1);
    for (int y = 0; y < 3; ++y)
        std::copy_n(packed.data() + y * 4, 4, padded.data() + y * 6);
    store.Keep(Key(), padded.data(), 6, SharedGlyphBitmap{4, 3, -1, 9});

    std::vector<uint8_t> pixels;
    SharedGlyphBitmap found;
    ASSERT_TRUE(store.Find(Key(), pixels, &found));
    EXPECT_EQ(found.width, 4);
    EXPECT_EQ(found.rows, 3);
    EXPECT_EQ(found.left, -1);
    EXPECT_EQ(found.top, 9);
    // The padding was filled with 0xEE, so a copy that took whole 6-byte rows would not match.
    EXPECT_EQ(pixels, packed);

    // Each part of the key on its own tells another bitmap.
    struct Case {
        const char* what;
        void (*change)(SharedGlyphKey&);
    } cases[] = {
        {"another device", [](SharedGlyphKey& k) { k.face.file.device = 4; }},
        {"another inode", [](SharedGlyphKey& k) { k.face.file.inode = 42; }},
        {"rewritten to another size", [](SharedGlyphKey& k) { k.face.file.size = 5001; }},
        {"rewritten the same second", [](SharedGlyphKey& k) { k.face.file.modifiedNanoseconds = 251; }},
        {"rewritten later", [](SharedGlyphKey& k) { k.face.file.modifiedSeconds += 1; }},
        {"another face", [](SharedGlyphKey& k) { k.face.faceIndex = 1; }},
        {"synthetic bold", [](SharedGlyphKey& k) { k.face.style = 1; }},
        {"another weight", [](SharedGlyphKey& k) { k.face.weight = 700; }},
        {"slanted", [](SharedGlyphKey& k) { k.face.italicAngle = 12; }},
        {"wider", [](SharedGlyphKey& k) { k.pixelWidth = 17; }},
        {"taller", [](SharedGlyphKey& k) { k.pixelHeight = 17; }},
        {"other load flags", [](SharedGlyphKey& k) { k.loadFlags = 0x8; }},
        {"another glyph", [](SharedGlyphKey& k) { k.glyph = 8; }},
    };
    for (const Case& c : cases) {
        // Starts from a fresh key on each pass, so the changes do not add up and each field has to
        // cause the miss by itself.
        SharedGlyphKey other = Key();
        c.change(other);
        EXPECT_FALSE(store.Find(other, pixels, &found)) << c.what;
    }
    // The failed searches left no entries behind.
    EXPECT_EQ(store.Entries(), 1u);
}

// Each Keep breaks one rule: an unknown file, no width, rows of 3 bytes for 4 pixels, no pixels,
// and a bitmap of 160000 bytes. All are dropped without an error, so the entry count is what shows
// it.
TEST(SharedGlyphBitmapsTest, KeepsNothingItCannotNameOrHold)
{
    CSharedGlyphBitmaps store;
    const std::vector<uint8_t> pixels = Pixels(4, 4, 2);
    SharedGlyphKey unknown = Key();
    unknown.face.file = FontFileIdentity{};
    store.Keep(unknown, pixels.data(), 4, SharedGlyphBitmap{4, 4, 0, 4});
    store.Keep(Key(1), pixels.data(), 4, SharedGlyphBitmap{0, 4, 0, 4});
    store.Keep(Key(2), pixels.data(), 3, SharedGlyphBitmap{4, 4, 0, 4});
    store.Keep(Key(3), nullptr, 4, SharedGlyphBitmap{4, 4, 0, 4});
    // Larger than the memo takes.
    const std::vector<uint8_t> huge(400 * 400);
    store.Keep(Key(4), huge.data(), 400, SharedGlyphBitmap{400, 400, 0, 0});
    EXPECT_EQ(store.Entries(), 0u);
    std::vector<uint8_t> out;
    SharedGlyphBitmap found;
    EXPECT_FALSE(store.Find(unknown, out, &found));
}

TEST(SharedGlyphBitmapsTest, ManyFacesStartOverAndKeepWorking)
{
    CSharedGlyphBitmaps store;
    const std::vector<uint8_t> pixels = Pixels(3, 3, 3);
    // Runs one past the limit on purpose. The keys differ only in face index, so each pass brings
    // a new face, and the last one no longer fits.
    for (size_t i = 0; i <= CSharedGlyphBitmaps::kMaxFaces; ++i) {
        SharedGlyphKey key = Key();
        key.face.faceIndex = int(i);
        store.Keep(key, pixels.data(), 3, SharedGlyphBitmap{3, 3, 0, 3});
    }
    // The face after the last one that fits started everything over.
    EXPECT_EQ(store.Entries(), 1u);
    std::vector<uint8_t> out;
    SharedGlyphBitmap found;
    SharedGlyphKey last = Key();
    last.face.faceIndex = int(CSharedGlyphBitmaps::kMaxFaces);
    EXPECT_TRUE(store.Find(last, out, &found));
    EXPECT_EQ(out, pixels);
    // Key() has face index 0, the first face kept, which went when the store started over.
    SharedGlyphKey first = Key();
    EXPECT_FALSE(store.Find(first, out, &found));
}

// Documents on several threads draw from the store and fill it at once;
// every bitmap found is the one kept under its key.
TEST(SharedGlyphBitmapsTest, ThreadsShareOneStore)
{
    CSharedGlyphBitmaps store;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, &wrong] {
            std::vector<uint8_t> out;
            for (int round = 0; round < 3; ++round) {
                for (uint32_t glyph = 1; glyph < 600; ++glyph) {
                    // The side depends on the glyph, so that mixed-up bitmaps show. Pixel patterns
                    // repeat for glyphs 256 or 512 apart, but neither number is a multiple of 9,
                    // so the sides of such glyphs differ.
                    const int side = 2 + int(glyph % 9);
                    SharedGlyphKey key = Key(glyph);
                    // Spreads the glyphs over three faces. The index follows from the glyph, so
                    // each glyph still has exactly one key.
                    key.face.faceIndex = int(glyph % 3);
                    SharedGlyphBitmap found;
                    if (store.Find(key, out, &found)) {
                        if (found.width != side || out != Pixels(side, side, int(glyph)))
                            wrong.fetch_add(1);
                        continue;
                    }
                    const std::vector<uint8_t> pixels = Pixels(side, side, int(glyph));
                    // Several threads can miss the same key and keep it at once. They bring equal
                    // pixels, so it does not matter whose copy stays.
                    store.Keep(key, pixels.data(), side, SharedGlyphBitmap{side, side, 0, side});
                }
            }
        });
    }
    // Joining first makes sure that the counts below are read after the last thread has finished.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // One entry for each glyph from 1 to 599, however many threads kept it.
    EXPECT_EQ(store.Entries(), 599u);
}

TEST(SharedGlyphBitmapsTest, FileIdentityFollowsTheFileOnDisk)
{
    ScratchFolder folder;
    folder.WriteFile("face.ttf", std::vector<uint8_t>(100, 1));
    const std::string path = folder.Join("face.ttf");
    FontFileIdentity before;
    ASSERT_TRUE(before.Read(path.c_str()));
    EXPECT_TRUE(before.Known());
    EXPECT_EQ(before.size, 100);
    FontFileIdentity again;
    ASSERT_TRUE(again.Read(path.c_str()));
    EXPECT_EQ(again, before);
    // The new content is 120 bytes instead of 100, so the identities differ by size even if both
    // writes get the same time stamp.
    folder.WriteFile("face.ttf", std::vector<uint8_t>(120, 1));
    FontFileIdentity after;
    ASSERT_TRUE(after.Read(path.c_str()));
    EXPECT_NE(after, before);

    // A failed Read returns false and leaves the identity unknown, and the store keeps nothing
    // under an unknown identity.
    FontFileIdentity none;
    EXPECT_FALSE(none.Read(folder.Join("absent.ttf").c_str()));
    EXPECT_FALSE(none.Known());
    EXPECT_FALSE(none.Read(folder.Path().c_str())); // a folder is no font file
    EXPECT_FALSE(none.Read(nullptr));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
