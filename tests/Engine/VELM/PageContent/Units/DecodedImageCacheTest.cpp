#include "Engine/VELM/PageContent/Units/DecodedImageCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "Engine/Render/Image/DrawBitmap.h"

namespace ORVIA_UNITY_ID {

namespace {

// Opaque pixels that differ from one another and from seed to seed.
std::unique_ptr<CDrawBitmap> Picture(int width, int height, uint32_t seed)
{
    auto picture = std::make_unique<CDrawBitmap>(width, height);
    CRasterBitmap& raster = picture->Raster();
    uint32_t value = seed * 2654435761u;
    for (int y = 0; y < height; ++y)
        std::generate_n(raster.Row32(y), width, [&value] { return 0xFF000000u | ++value; });
    raster.SetOpaque(true);
    return picture;
}

bool SamePixels(CDrawBitmap& a, CDrawBitmap& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (a.Raster().Row32(y)[x] != b.Raster().Row32(y)[x])
                return false;
    return true;
}

TEST(DecodedImageCacheTest, KeepsCopiesPerOwnerAndSource)
{
    CXEKDecodedImageCache cache;
    int owner = 0, other = 0, source = 0, newer = 0;
    auto picture = Picture(48, 36, 1);
    EXPECT_EQ(cache.Find(&owner, &source), nullptr);
    cache.Keep(&owner, &source, *picture);
    EXPECT_EQ(cache.GetBytes(), size_t(48 * 36 * 4));

    // A copy with the same pixels and opacity; changing it leaves the kept
    // one alone.
    std::unique_ptr<CDrawBitmap> found = cache.Find(&owner, &source);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(SamePixels(*found, *picture));
    EXPECT_TRUE(found->Raster().IsOpaque());
    found->Raster().Row32(0)[0] = 0;
    std::unique_ptr<CDrawBitmap> again = cache.Find(&owner, &source);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(SamePixels(*again, *picture));

    // Another owner, or the owner with another source, finds nothing.
    EXPECT_EQ(cache.Find(&other, &source), nullptr);
    EXPECT_EQ(cache.Find(&owner, &newer), nullptr);
    // A new picture for the owner replaces the old one.
    auto second = Picture(10, 10, 2);
    cache.Keep(&owner, &newer, *second);
    EXPECT_EQ(cache.GetBytes(), size_t(10 * 10 * 4));
    EXPECT_EQ(cache.Find(&owner, &source), nullptr);
    found = cache.Find(&owner, &newer);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(SamePixels(*found, *second));

    cache.Forget(&owner);
    EXPECT_EQ(cache.Find(&owner, &newer), nullptr);
    EXPECT_EQ(cache.GetBytes(), 0u);
    cache.Forget(&owner);
}

TEST(DecodedImageCacheTest, LargePicturesAndTheBudget)
{
    CXEKDecodedImageCache cache;
    int source = 0;
    // Above the pixel limit nothing is kept; nor a picture without pixels.
    int big = 0, empty = 0;
    cache.Keep(&big, &source, *Picture(257, 256, 3));
    EXPECT_EQ(cache.Find(&big, &source), nullptr);
    cache.Keep(&empty, &source, CDrawBitmap());
    EXPECT_EQ(cache.GetBytes(), 0u);

    // The largest pictures kept, more than the budget holds: the least
    // recently used go first and the total stays within the budget.
    constexpr size_t kPicture = size_t(256) * 256 * 4;
    const size_t fits = CXEKDecodedImageCache::kBudgetBytes / kPicture;
    std::vector<int> owners(fits + 2);
    auto picture = Picture(256, 256, 4);
    for (size_t i = 0; i < owners.size(); ++i) {
        cache.Keep(&owners[i], &source, *picture);
        if (i == 0)
            continue;
        // The first stays in use, so the second is the oldest.
        EXPECT_NE(cache.Find(&owners[0], &source), nullptr) << i;
    }
    EXPECT_LE(cache.GetBytes(), CXEKDecodedImageCache::kBudgetBytes);
    EXPECT_EQ(cache.GetBytes(), fits * kPicture);
    EXPECT_NE(cache.Find(&owners[0], &source), nullptr);
    EXPECT_EQ(cache.Find(&owners[1], &source), nullptr);
    EXPECT_EQ(cache.Find(&owners[2], &source), nullptr);
    EXPECT_NE(cache.Find(&owners.back(), &source), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
