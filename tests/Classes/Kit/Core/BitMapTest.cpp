#include "Classes/Kit/Core/BitMap.h"

#include "support/kit/KitScope.h"

#include <gtest/gtest.h>

#include <limits>

namespace ORVIA_UNITY_ID {

// The buffer is the screen in pixels on either kind of device.
TEST(BitMapTest, SharedBufferIsTheScreenInPixels)
{
    const struct {
        pf::EDeviceProfile profile;
        int width, height;
    } cases[] = {
        {pf::EDeviceProfile::kPhone, 640, 960},
        {pf::EDeviceProfile::kPhoneTall, 640, 1136},
        {pf::EDeviceProfile::kTablet, 768, 1024},
        {pf::EDeviceProfile::kTabletRetina, 1536, 2048},
    };
    for (const auto& c : cases) {
        KitScope kit(c.profile);
        const std::shared_ptr<CMKBitMap> map = CMKBitMap::sharedBitMap();
        EXPECT_EQ(map, CMKBitMap::sharedBitMap());
        EXPECT_EQ(map->getMapSize(), (pf::CSize{float(c.width), float(c.height)}));
        EXPECT_EQ(map->imageSize(), c.width * c.height * 4);
        ASSERT_NE(CMKBitMap::getBitMapBytes(), nullptr);
        map->eraseMap();
        const uint8_t* bytes = map->getMapBytes();
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[map->imageSize() - 1], 0xFF);
    }
}

TEST(BitMapTest, ReleaseForgetsTheSharedBuffer)
{
    KitScope kit;
    const std::shared_ptr<CMKBitMap> first = CMKBitMap::sharedBitMap();
    CMKBitMap::releaseSharedBitMap();
    EXPECT_EQ(first->getMapBytes(), nullptr);
    EXPECT_EQ(first->getMapSize(), (pf::CSize{0, 0}));
    const std::shared_ptr<CMKBitMap> second = CMKBitMap::sharedBitMap();
    EXPECT_NE(first, second);
    EXPECT_NE(second->getMapBytes(), nullptr);
}

// The buffer grows to exactly the asked size when either side is larger,
// never shrinks, and is never left shorter than its size says.
TEST(BitMapTest, ResizeGrowsOnlyAndToExactlyTheAskedSize)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        pf::CSize asked;
        pf::CSize after;
        bool pixels;
    } cases[] = {
        {{640, 960}, {640, 960}, true},      // the same
        {{100, 100}, {640, 960}, true},      // smaller: unchanged
        {{640, 961}, {640, 961}, true},      // one row more
        {{700.9f, 10}, {700, 10}, true},     // wider: exactly the asked, shorter
        {{-5, -5}, {640, 960}, true},        // nonsense smaller: unchanged
        {{nan, nan}, {640, 960}, true},
        {{40000, 10}, {0, 0}, false},        // a side no image may have
        {{20000, 20000}, {0, 0}, false},     // past 2^28 pixels
    };
    for (const auto& c : cases) {
        KitScope kit(pf::EDeviceProfile::kPhone);
        const std::shared_ptr<CMKBitMap> map = CMKBitMap::sharedBitMap();
        map->reSizeMap(c.asked);
        EXPECT_EQ(map->getMapSize(), c.after) << c.asked.width << " x " << c.asked.height;
        EXPECT_EQ(map->imageSize(), int64_t(c.after.width) * int64_t(c.after.height) * 4);
        EXPECT_EQ(map->getMapBytes() != nullptr, c.pixels);
        if (c.pixels) {
            map->eraseMap();
            EXPECT_EQ(map->getMapBytes()[map->imageSize() - 1], 0xFF);
        }
    }
}

// After a refused size the next acceptable one makes a buffer again.
TEST(BitMapTest, RefusedSizeIsFollowedByAGoodOne)
{
    KitScope kit;
    CMKBitMap map;
    map.reSizeMap({1e9f, 1e9f});
    EXPECT_EQ(map.getMapBytes(), nullptr);
    map.eraseMap();
    map.reSizeMap({32, 16});
    EXPECT_NE(map.getMapBytes(), nullptr);
    EXPECT_EQ(map.getMapSize(), (pf::CSize{32, 16}));
}

}  // namespace ORVIA_UNITY_ID
