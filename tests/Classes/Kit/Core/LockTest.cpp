#include "Classes/Kit/Core/Lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

TEST(LockTest, SharedInstanceIsOneForAllThreads)
{
    std::vector<std::shared_ptr<CMKLock>> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = CMKLock::sharedInstance(); });
    for (auto& t : threads)
        t.join();
    for (const auto& lock : seen)
        EXPECT_EQ(lock, CMKLock::sharedInstance());
}

// The render lock keeps two threads' page work apart; the EPUB lock is a
// lock of its own, taken after it.
TEST(LockTest, RenderLockSerialisesAndNestsTheEpubLock)
{
    const std::shared_ptr<CMKLock> lock = CMKLock::sharedInstance();
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                lock->lockAction();
                lock->lockEPUBAction();
                const int now = ++inside;
                most = std::max(most.load(), now);
                EXPECT_TRUE(lock->renderPageLock().isHeldByCurrentThread());
                --inside;
                lock->unlockEPUBAction();
                lock->unlockAction();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(most.load(), 1);
    EXPECT_FALSE(lock->renderPageLock().isHeldByCurrentThread());
}

TEST(LockTest, TryLockFailsWhileAnotherThreadHoldsIt)
{
    CMKLock lock;
    lock.lockAction();
    bool taken = true;
    std::thread([&] { taken = lock.renderPageLock().try_lock(); }).join();
    EXPECT_FALSE(taken);
    // The EPUB lock is free all the while.
    std::thread([&] {
        taken = lock.ePUBLock().try_lock();
        if (taken)
            lock.ePUBLock().unlock();
    }).join();
    EXPECT_TRUE(taken);
    lock.unlockAction();
    std::lock_guard<CMKPlainLock> guard(lock.renderPageLock());
    EXPECT_TRUE(lock.renderPageLock().isHeldByCurrentThread());
}

// Taking a lock the thread already holds would hang the reader: it stops
// with a message instead.
TEST(LockTest, TakingTheHeldLockAgainStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CMKLock lock;
            lock.lockAction();
            lock.lockAction();
        },
        "render lock is taken again");
}

}  // namespace ORVIA_UNITY_ID
