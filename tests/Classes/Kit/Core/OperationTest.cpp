/*
 * Follows an operation from creation to its finished state, with a target that records its calls
 * and a delegate that says whether the work is still wanted. Running it asks the delegate, asks
 * once more just before the call, then invokes the target's method with the stored argument.
 * Whatever stops the work on the way, be it a cancel, a refusal, a missing target or an exception,
 * the operation must still end finished and not executing. Most tests use a manual queue, where
 * nothing runs until RunNext is called on the test's own thread; the last one needs a real worker.
 */
#include "Classes/Kit/Core/Operation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

// A page group standing for the views' targets: it records its calls.
struct Target {
    // One entry per call, so a single comparison checks both how often the target ran and with
    // which argument; a null argument is written as "nil".
    std::vector<std::string> calls;
    bool throws = false;
    void load(const std::shared_ptr<void>& arg)
    {
        // The cast is valid only because the arguments passed in these tests are null or come from
        // Arg, which stores a std::string. Another type behind the void pointer would be undefined
        // behaviour.
        calls.push_back(arg ? *static_cast<std::string*>(arg.get()) : std::string("nil"));
        // Thrown after the call is recorded, so a failing target can still be shown to have been
        // reached.
        if (throws)
            throw std::runtime_error("page failed");
    }
};

// Answers isNeedLoading: as told, counting the questions.
struct Delegate : CMKOperationDelegate {
    bool wanted = true;
    int asked = 0;
    bool isNeedLoading(const std::shared_ptr<void>&) override
    {
        ++asked;
        return wanted;
    }
};

// The shared pointer to void keeps the deleter of the string it was made from, so the string is
// destroyed properly although its type is hidden.
std::shared_ptr<void> Arg(const char* text) { return std::make_shared<std::string>(text); }

TEST(OperationTest, RunsTheTargetOnceAndEndsFinished)
{
    auto target = std::make_shared<Target>();
    auto delegate = std::make_shared<Delegate>();
    const auto op = CMKOperation::initWithTarget(target, &Target::load, Arg("page 3"));
    op->setOperationDelegate(delegate);
    EXPECT_FALSE(op->isFinished());
    EXPECT_FALSE(op->isExecuting());
    pf::COperationQueue queue(pf::COperationQueue::EMode::kManual);
    queue.Add(op);
    EXPECT_TRUE(queue.RunNext());
    EXPECT_EQ(target->calls, std::vector<std::string>{"page 3"});
    EXPECT_TRUE(op->isFinished());
    EXPECT_FALSE(op->isExecuting());
    // Asked before the work and again right before the target runs.
    EXPECT_EQ(delegate->asked, 2);
}

// Work that is not wanted, whatever the reason, never reaches the target and
// still ends finished.
TEST(OperationTest, UnwantedWorkEndsFinishedWithoutTheTarget)
{
    // Streamed into the failure messages as a number, so 0 means kCancelled and 4 means
    // kTargetGone.
    enum Why { kCancelled, kQueueCancelled, kNotNeeded, kNoMethod, kTargetGone };
    for (const Why why : {kCancelled, kQueueCancelled, kNotNeeded, kNoMethod, kTargetGone}) {
        auto target = std::make_shared<Target>();
        auto delegate = std::make_shared<Delegate>();
        std::shared_ptr<CMKOperation> op =
            why == kNoMethod ? CMKOperation::initWithTarget(target, nullptr, Arg("x"))
                             : CMKOperation::initWithTarget(target, &Target::load, Arg("x"));
        op->setOperationDelegate(delegate);
        pf::COperationQueue queue(pf::COperationQueue::EMode::kManual);
        queue.Add(op);
        // The reasons are applied after Add and before the first RunNext: CancelAll can reach only
        // what is already queued, and the others must strike an operation that is waiting.
        if (why == kCancelled)
            op->cancel();
        if (why == kQueueCancelled)
            queue.CancelAll();
        if (why == kNotNeeded)
            delegate->wanted = false;
        // Taken before the reset, as it is the one way left to see that the target really died
        // while the operation was still queued.
        const std::weak_ptr<Target> watch = target;
        if (why == kTargetGone)
            target.reset();
        while (queue.RunNext()) {
        }
        EXPECT_TRUE(op->isFinished()) << why;
        EXPECT_FALSE(op->isExecuting()) << why;
        if (target) {
            EXPECT_TRUE(target->calls.empty()) << why;
        }
        // Ending without work is not the same as being cancelled: for kNotNeeded, kNoMethod and
        // kTargetGone the operation finishes with isCancelled false.
        EXPECT_EQ(op->isCancelled(), why == kCancelled || why == kQueueCancelled) << why;
        EXPECT_TRUE(why != kTargetGone || watch.expired());
    }
}

// The delegate changes its mind between the two questions: doAction asks
// again and leaves the target alone.
TEST(OperationTest, DoActionAsksAgain)
{
    struct Fickle : CMKOperationDelegate {
        int asked = 0;
        // Yes to the first question and no to the second, since asked is raised before it is
        // compared with 1.
        bool isNeedLoading(const std::shared_ptr<void>&) override { return ++asked == 1; }
    };
    auto target = std::make_shared<Target>();
    auto delegate = std::make_shared<Fickle>();
    const auto op = CMKOperation::initWithTarget(target, &Target::load, nullptr);
    op->setOperationDelegate(delegate);
    // Called directly, without a queue. The first answer lets main go on to doAction, the second
    // stops it there, and the finished state is set all the same.
    op->main();
    EXPECT_EQ(delegate->asked, 2);
    EXPECT_TRUE(target->calls.empty());
    EXPECT_TRUE(op->isFinished());
}

// What the target throws ends this operation only; the queue runs the next.
TEST(OperationTest, ThrowingTargetEndsFinishedAndTheQueueGoesOn)
{
    auto failing = std::make_shared<Target>();
    failing->throws = true;
    auto next = std::make_shared<Target>();
    pf::COperationQueue queue(pf::COperationQueue::EMode::kManual);
    const auto first = CMKOperation::initWithTarget(failing, &Target::load, nullptr);
    const auto second = CMKOperation::initWithTarget(next, &Target::load, Arg("next"));
    queue.Add(first);
    queue.Add(second);
    // The exception must not leave RunNext, or this loop would end the test before the second
    // operation had its turn.
    while (queue.RunNext()) {
    }
    EXPECT_EQ(failing->calls, std::vector<std::string>{"nil"});
    EXPECT_TRUE(first->isFinished());
    EXPECT_FALSE(first->isExecuting());
    EXPECT_EQ(next->calls, std::vector<std::string>{"next"});
}

// Neither the target nor the delegate is kept alive by the operation.
TEST(OperationTest, HoldsNeitherTargetNorDelegate)
{
    auto target = std::make_shared<Target>();
    auto delegate = std::make_shared<Delegate>();
    const auto op = CMKOperation::initWithTarget(target, &Target::load, nullptr);
    op->setOperationDelegate(delegate);
    const std::weak_ptr<Target> t = target;
    const std::weak_ptr<Delegate> d = delegate;
    target.reset();
    delegate.reset();
    EXPECT_TRUE(t.expired());
    EXPECT_TRUE(d.expired());
    // A delegate that is gone reads back as null, so whoever fetches it has to check before use.
    EXPECT_EQ(op->operationDelegate(), nullptr);
}

// On a queue of threads the target runs while isExecuting reads true.
TEST(OperationTest, ExecutingWhileTheTargetRuns)
{
    struct Probe {
        std::shared_ptr<CMKOperation> self;
        bool executing = false;
        // Reads the state from inside the call, the one moment at which it should be true.
        void load(const std::shared_ptr<void>&) { executing = self->isExecuting(); }
    };
    auto probe = std::make_shared<Probe>();
    // Set before the operation is queued, because the worker thread reads self as soon as it
    // starts.
    probe->self = CMKOperation::initWithTarget(probe, &Probe::load, nullptr);
    const std::shared_ptr<CMKOperation> op = probe->self;
    {
        pf::COperationQueue queue(pf::COperationQueue::EMode::kThreads, 1);
        queue.Add(op);
        // The wait has to come before the checks: executing is a plain bool written on the worker
        // thread.
        queue.WaitUntilAllFinished();
    }
    EXPECT_TRUE(probe->executing);
    EXPECT_TRUE(op->isFinished());
    probe->self.reset();
}

}  // namespace ORVIA_UNITY_ID
