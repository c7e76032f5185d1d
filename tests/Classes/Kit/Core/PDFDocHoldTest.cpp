// The PDF document lock lets a thread that waits for it go before a walker
// that asks to wait, and never makes a holder wait for itself.
#include "Classes/Kit/Core/PDFDocHold.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace ORVIA_UNITY_ID {

namespace {

void WaitUntil(const std::function<bool()>& done)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

} // namespace

TEST(PDFDocHoldTest, AWalkerLetsAWaitingThreadTakeTheLockFirst)
{
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::atomic<bool> waiterGotIt{false};
    std::atomic<bool> walkerPassed{false};
    std::atomic<bool> waiterHadItFirst{false};
    // A render holds the lock; another waits for it.
    std::thread holder([&] {
        const CMKPDFDocHold hold;
        held = true;
        WaitUntil([&] { return release.load(); });
    });
    WaitUntil([&] { return held.load(); });
    std::thread waiter([&] {
        const CMKPDFDocHold hold;
        waiterGotIt = true;
    });
    WaitUntil([] { return CMKPDFDocHold::Waiting() == 1; });
    ASSERT_EQ(CMKPDFDocHold::Waiting(), 1);
    // The walker asks before its next call: it waits for the waiter.
    // Once the walker holds the lock, the waiter has had it and let it go
    // only if it went first.
    std::thread walker([&] {
        CMKPDFDocHold::LetWaitersFirst();
        walkerPassed = true;
        const CMKPDFDocHold hold;
        waiterHadItFirst = waiterGotIt.load();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(walkerPassed.load());
    release = true;
    holder.join();
    waiter.join();
    walker.join();
    EXPECT_TRUE(waiterHadItFirst.load());
    EXPECT_EQ(CMKPDFDocHold::Waiting(), 0);
}

TEST(PDFDocHoldTest, AHolderThatAsksDoesNotWaitForThoseWaitingOnIt)
{
    std::atomic<bool> waiterGotIt{false};
    std::thread waiter;
    {
        const CMKPDFDocHold hold;
        waiter = std::thread([&] {
            const CMKPDFDocHold inner;
            waiterGotIt = true;
        });
        WaitUntil([] { return CMKPDFDocHold::Waiting() == 1; });
        // Nested as a catalog call inside another kit call would be.
        CMKPDFDocHold::LetWaitersFirst();
        const CMKPDFDocHold again;
        EXPECT_FALSE(waiterGotIt.load());
    }
    waiter.join();
    EXPECT_TRUE(waiterGotIt.load());
    // Nobody waits: it returns at once.
    CMKPDFDocHold::LetWaitersFirst();
}

}  // namespace ORVIA_UNITY_ID
