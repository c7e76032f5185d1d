/*
 * Checks the mutex wrappers: null handles are tolerated, and four threads adding to one plain
 * counter lose no update.
 */
#include "Engine/Base/Mutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

TEST(MutexTest, NullHandleIsIgnored)
{
    MutexLock(nullptr);
    EXPECT_EQ(MutexUnlock(nullptr), 0);
    MutexDestroy(nullptr);
}

TEST(MutexTest, ExcludesOtherThreads)
{
    MutexHandle mutex = MutexCreate();
    ASSERT_NE(mutex, nullptr);
    long counter = 0; // deliberately not atomic: only the mutex protects it
    constexpr int kThreads = 4;
    constexpr int kRounds = 50000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                MutexLock(mutex);
                ++counter;
                MutexUnlock(mutex);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // 4 threads times 50000 rounds gives 200000; a lost update would leave the counter lower.
    EXPECT_EQ(counter, long{kThreads} * kRounds);

    MutexLock(mutex);
    // The owning thread itself gets EBUSY, so the mutex is not a recursive one that would let it
    // in again.
    EXPECT_EQ(pthread_mutex_trylock(mutex), EBUSY);
    EXPECT_EQ(MutexUnlock(mutex), 0);
    MutexDestroy(mutex);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
