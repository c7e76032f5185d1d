/*
 * Checks the operation queue in its manual, threaded and main-loop modes. Blocks are added with a
 * priority and then run by waiting on the queue, by worker threads or by a turn of the run loop.
 * What they leave in local vectors and counters is compared with the expected result. The blocks
 * capture those locals by reference, so their work must have ended before the locals go.
 */
#include "Platform/Foundation/OperationQueue.h"

#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

TEST(OperationQueueTest, PendingRunByPriorityThenArrival)
{
    struct Case {
        std::vector<int> priorities; // in arrival order
        std::vector<int> order;      // indices in running order
    };
    // In the second case index 3 (priority 8) runs first, then index 1 (priority 4), then the two
    // zeros in arrival order, 0 and 2.
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 2}},
        {{0, 4, 0, 8}, {3, 1, 0, 2}},
        {{-8, -4, 0, 4, 8}, {4, 3, 2, 1, 0}},
        {{4, 0, 4}, {0, 2, 1}},
    };
    for (const Case& c : cases) {
        COperationQueue queue(COperationQueue::EMode::kManual);
        std::vector<int> ran;
        for (size_t i = 0; i < c.priorities.size(); ++i)
            queue.Add([&ran, i](COperation&) { ran.push_back(static_cast<int>(i)); }, c.priorities[i]);
        EXPECT_EQ(queue.Count(), c.priorities.size());
        queue.WaitUntilAllFinished();
        EXPECT_EQ(ran, c.order);
        EXPECT_EQ(queue.Count(), 0u);
    }
}

TEST(OperationQueueTest, CancelMarksAndReprioritiseReorders)
{
    COperationQueue queue(COperationQueue::EMode::kManual);
    std::vector<std::string> ran;
    auto a = queue.Add([&](COperation&) { ran.push_back("a"); });
    auto b = queue.Add([&](COperation&) { ran.push_back("b"); });
    auto c = queue.Add([&](COperation&) { ran.push_back("c"); });
    c->SetPriority(kPriorityHigh);
    b->Cancel();
    // The raised c moves ahead of a, and the cancelled b stays listed until the queue is drained.
    EXPECT_EQ(queue.Operations(), (std::vector<std::shared_ptr<COperation>>{c, a, b}));
    queue.WaitUntilAllFinished();
    EXPECT_EQ(ran, (std::vector<std::string>{"c", "a"}));
    // A cancelled operation ends as finished although its block was not called.
    EXPECT_EQ(b->State(), EOperationState::kFinished);

    // Cancelling everything stops pending work; a running operation sees the
    // flag and finishes its own way.
    bool sawCancel = false;
    queue.Add([&](COperation& self) {
        queue.CancelAll();
        sawCancel = self.IsCancelled();
    });
    queue.Add([&](COperation&) { ran.push_back("never"); });
    queue.WaitUntilAllFinished();
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(ran.size(), 2u);
}

TEST(OperationQueueTest, ThreadsRespectTheLimitAndSuspension)
{
    COperationQueue queue(COperationQueue::EMode::kThreads, 2);
    std::atomic<int> running{0}, peak{0}, done{0};
    // Suspending before the first Add makes the two checks below hold whatever the timing of the
    // threads.
    queue.SetSuspended(true);
    for (int i = 0; i < 20; ++i) {
        queue.Add([&](COperation&) {
            const int now = ++running;
            int seen = peak.load();
            // A failed exchange reloads seen, so the loop ends once now is stored or another
            // thread has stored a peak at least as high.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::yield();
            --running;
            ++done;
        });
    }
    EXPECT_EQ(queue.Count(), 20u);
    EXPECT_EQ(done.load(), 0);
    queue.SetSuspended(false);
    queue.WaitUntilAllFinished();
    EXPECT_EQ(done.load(), 20);
    EXPECT_LE(peak.load(), 2);
    EXPECT_EQ(queue.Count(), 0u);
}

TEST(OperationQueueTest, MainLoopQueueRunsOnTheLoop)
{
    CVirtualClock clock;
    CRunLoop loop(clock);
    COperationQueue queue(COperationQueue::EMode::kMainLoop, 1, &loop);
    std::vector<int> ran;
    queue.Add([&](COperation&) { ran.push_back(1); });
    queue.Add([&](COperation&) { ran.push_back(2); }, kPriorityHigh);
    EXPECT_TRUE(ran.empty());
    loop.RunOnce();
    EXPECT_EQ(ran, (std::vector<int>{2, 1}));
}

TEST(OperationQueueTest, DestroyingAQueueCancelsPendingWork)
{
    std::atomic<int> ran{0};
    // Keeps the operation alive past its queue, so its final state can be read.
    std::shared_ptr<COperation> pending;
    {
        COperationQueue queue(COperationQueue::EMode::kThreads, 1);
        queue.SetSuspended(true);
        pending = queue.Add([&](COperation&) { ++ran; });
    }
    EXPECT_EQ(ran.load(), 0);
    EXPECT_TRUE(pending->IsCancelled());
    EXPECT_EQ(pending->State(), EOperationState::kFinished);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
