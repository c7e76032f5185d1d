#include "Engine/Render/Font/FreeTypeProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Engine/Render/Font/FontCache.h"

namespace ORVIA_UNITY_ID {

namespace {

// One library and manager for the process, whoever asks first; every cache
// that starts joins them.
TEST(FreeTypeProcessTest, StartedOnceForTheProcess)
{
    CFontCache cache;
    ASSERT_EQ(cache.StartFreeType(), CFontCache::kStarted);
    const CFreeTypeProcess& process = CFreeTypeProcess::Get(nullptr);
    EXPECT_EQ(process.StartResult(), CFreeTypeProcess::kStarted);
    EXPECT_EQ(&CFreeTypeProcess::Get(nullptr), &process);
    EXPECT_EQ(cache.Library(), process.Library());
    EXPECT_EQ(cache.Manager(), process.Manager());
    EXPECT_EQ(cache.ImageCache(), process.ImageCache());
    EXPECT_EQ(cache.SmallBitmapCache(), process.SmallBitmapCache());
    EXPECT_EQ(cache.CharmapCache(), process.CharmapCache());
    EXPECT_EQ(cache.ReleaseFaces(), 0);
    EXPECT_NE(process.Manager(), nullptr);
}

// The lock may be taken again by its holder (a step that takes it runs
// inside operations that hold it) and keeps every other thread out until the
// last hold ends.
TEST(FreeTypeProcessTest, LockIsRecursiveAndExcludesOtherThreads)
{
    std::atomic<bool> entered{false};
    std::thread other;
    {
        CFreeTypeHold outer;
        {
            CFreeTypeHold inner;
            other = std::thread([&] {
                CFreeTypeHold hold;
                entered = true;
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(entered.load());
    }
    other.join();
    EXPECT_TRUE(entered.load());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
