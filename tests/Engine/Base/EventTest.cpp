/*
 * Checks the event calls on one thread and across several: a signal stays set until a reset, a
 * wait with a limit gives up when its time is over, and one signal frees every blocked thread.
 * Tests that need an event create their own and destroy it last, after joining the threads that
 * use it. The result kEventWaitFailed covers both a refused null event and a wait that ran out.
 */
#include "Engine/Base/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Clock = std::chrono::steady_clock;

TEST(EventTest, NullEventIsRefused)
{
    // Null must be turned down before any blocking, or this unlimited wait would hang the test.
    EXPECT_EQ(EventWait(nullptr, kEventWaitForever), kEventWaitFailed);
    EXPECT_EQ(EventWait(nullptr, 0), kEventWaitFailed);
    EXPECT_EQ(EventSignal(nullptr), 0);
    EXPECT_EQ(EventReset(nullptr), 0);
    EventDestroy(nullptr);
}

TEST(EventTest, StaysSignalledUntilReset)
{
    CEvent* event = EventCreate();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(EventWait(event, 0), kEventWaitFailed);
    EXPECT_EQ(EventSignal(event), 1);
    // A wait does not use the signal up, so repeated waits succeed.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(EventWait(event, 0), kEventWaitSignalled);
    EXPECT_EQ(EventWait(event, kEventWaitForever), kEventWaitSignalled);
    EXPECT_EQ(EventReset(event), 1);
    EXPECT_EQ(EventWait(event, 0), kEventWaitFailed);
    EventDestroy(event);
}

TEST(EventTest, TimedWaitRunsOutOnAClearFlag)
{
    CEvent* event = EventCreate();
    ASSERT_NE(event, nullptr);
    const auto start = Clock::now();
    EXPECT_EQ(EventWait(event, 30), kEventWaitFailed);
    // No upper bound is checked, as a busy machine may wake the thread late.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
    EventDestroy(event);
}

TEST(EventTest, SignalFromAnotherThreadEndsTimedAndUnlimitedWaits)
{
    for (int limit : {kEventWaitForever, 60000}) {
        SCOPED_TRACE(limit);
        CEvent* event = EventCreate();
        ASSERT_NE(event, nullptr);
        std::thread signaller([event] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EventSignal(event);
        });
        EXPECT_EQ(EventWait(event, limit), kEventWaitSignalled);
        signaller.join();
        EventDestroy(event);
    }
}

TEST(EventTest, OneSignalReleasesEveryWaiter)
{
    CEvent* event = EventCreate();
    ASSERT_NE(event, nullptr);
    constexpr int kWaiters = 4;
    std::atomic<int> started{0};
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            started.fetch_add(1);
            if (EventWait(event, kEventWaitForever) == kEventWaitSignalled)
                woken.fetch_add(1);
        });
    }
    // The count is raised before each wait begins, so it proves only that the threads run, hence
    // the pause below.
    while (started.load() < kWaiters)
        std::this_thread::yield();
    // Let every waiter block on the condition before the one signal.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EventSignal(event);

    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (woken.load() < kWaiters && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(woken.load(), kWaiters);

    // Should some waiter still sleep, wake it so that the test can end.
    while (woken.load() < kWaiters) {
        EventSignal(event);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A waiter still blocked would make this join hang, so the loop above signals until all have
    // woken.
    for (auto& t : waiters)
        t.join();
    EventDestroy(event);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
