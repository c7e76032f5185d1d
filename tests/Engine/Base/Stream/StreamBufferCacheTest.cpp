#include "Engine/Base/Stream/StreamBufferCache.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

TEST(StreamBufferCacheTest, KeepsWhatIsGivenBackUpToItsLimit)
{
    CStreamBufferCache cache(2);
    std::vector<std::unique_ptr<unsigned char[]>> taken;
    std::set<const unsigned char*> places;
    for (int i = 0; i < 3; ++i) {
        taken.push_back(cache.Take());
        ASSERT_TRUE(taken.back());
        places.insert(taken.back().get());
    }
    EXPECT_EQ(places.size(), 3u);
    EXPECT_EQ(cache.SpareCount(), 0u);
    for (auto& buffer : taken)
        cache.Give(std::move(buffer));
    cache.Give(nullptr);
    EXPECT_EQ(cache.SpareCount(), 2u); // the third was freed

    // Spares come back before anything new is made.
    auto again = cache.Take();
    EXPECT_EQ(places.count(again.get()), 1u);
    EXPECT_EQ(cache.SpareCount(), 1u);
    again[CStreamBufferCache::kBufferSize - 1] = 7; // the whole size is usable
    GiveStreamBuffer(&cache, again);
    EXPECT_FALSE(again);
    EXPECT_EQ(cache.SpareCount(), 2u);

    // Without a cache the helpers go to the heap.
    auto own = TakeStreamBuffer(nullptr);
    ASSERT_TRUE(own);
    GiveStreamBuffer(nullptr, own);
    EXPECT_FALSE(own);
}

TEST(StreamBufferCacheTest, SharedByThreads)
{
    CStreamBufferCache cache(3);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 2000; ++i) {
                auto a = cache.Take();
                auto b = cache.Take();
                ASSERT_TRUE(a && b);
                a[0] = b[0] = static_cast<unsigned char>(t);
                cache.Give(std::move(b));
                cache.Give(std::move(a));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Every buffer came back, and the cache kept no more than its room: two
    // when the threads happened never to overlap, three when they did.
    EXPECT_GE(cache.SpareCount(), 2u);
    EXPECT_LE(cache.SpareCount(), 3u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
