#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

struct Event {
    std::string what;
    double at;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) { return os << e.what << "@" << e.at; }

class RunLoopTest : public ::testing::Test {
protected:
    RunLoopTest() : loop(clock)
    {
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
    }
    ~RunLoopTest() override
    {
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
    }
    void Note(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back({what, clock.Now()});
    }
    CVirtualClock clock;
    CRunLoop loop;
    std::mutex mutex;
    std::vector<Event> events;
};

TEST_F(RunLoopTest, TenVirtualMinutesRunInOrderWithoutWaiting)
{
    const auto start = std::chrono::steady_clock::now();
    CRunLoopToken timer = loop.ScheduleTimer(60, true, [&] { Note("tick"); });
    int target = 0;
    loop.PerformAfter(0.6, &target, "hide", [&] { Note("hide"); });
    loop.CancelPerforms(&target, "hide");
    std::atomic<bool> sleeping{false};
    DispatchBackground([&] {
        sleeping = true;
        SleepFor(2);
        PostToMain([&] { Note("woke"); });
    });
    while (!sleeping || clock.SleeperCount() == 0)
        std::this_thread::yield();
    clock.Advance(600);
    loop.RunOnce();

    std::vector<Event> expected{{"woke", 2}};
    for (int i = 1; i <= 10; ++i)
        expected.push_back({"tick", 60.0 * i});
    EXPECT_EQ(events, expected);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// A clock that goes while a thread sleeps on it lets the thread go instead
// of hanging in its own destruction (a sync pass asleep when the
// application's run ends).
TEST(VirtualClockTest, GoingWhileAThreadSleepsLetsItGo)
{
    auto clock = std::make_unique<CVirtualClock>();
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        clock->Sleep(3600);
        woke = true;
    });
    while (clock->SleeperCount() == 0)
        std::this_thread::yield();
    clock.reset();
    sleeper.join();
    EXPECT_TRUE(woke);
}

// The main thread is the one that advances a virtual clock: its own sleep
// (a close polling for a worker to end) lets the time pass at once, wakes
// the sleepers due by then and runs no timer in the middle of it; before, it
// waited for an advance that only it could make.
TEST_F(RunLoopTest, MainThreadSleepPassesTheTimeWithoutRunningTimers)
{
    loop.After(0.5, [&] { Note("timer"); });
    std::atomic<bool> woke{false};
    DispatchBackground([&] {
        SleepFor(1);
        woke = true;
    });
    while (clock.SleeperCount() == 0)
        std::this_thread::yield();
    std::atomic<bool> slept{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 5000 && !slept.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!slept.load())
            clock.Advance(3600); // lets a hung sleep go so the test can fail
    });
    SleepFor(0.6);
    slept = true;
    watchdog.join();
    EXPECT_DOUBLE_EQ(clock.Now(), 0.6);
    EXPECT_TRUE(events.empty()) << "a timer ran inside the sleep";
    SleepFor(0.6);
    while (!woke.load())
        std::this_thread::yield();
    loop.RunOnce();
    EXPECT_EQ(events, (std::vector<Event>{{"timer", 1.2}}));
}

TEST_F(RunLoopTest, DueOrderTiesAndPostsBeforeLaterTimers)
{
    loop.After(2, [&] { Note("b"); });
    loop.After(1, [&] {
        Note("a");
        loop.Post([&] { Note("posted by a"); });
    });
    loop.After(2, [&] { Note("c"); }); // same time as b: after it
    CRunLoopToken repeat = loop.ScheduleTimer(0.75, true, [&] { Note("r"); });
    clock.Advance(2);
    const std::vector<Event> expected{{"r", 0.75}, {"a", 1}, {"posted by a", 1}, {"r", 1.5}, {"b", 2}, {"c", 2}};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(clock.Now(), 2);
}

TEST_F(RunLoopTest, CancelByTargetAndKey)
{
    int first = 0, second = 0;
    struct Case {
        const void* target;
        std::string key;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {&first, "draw", {"first/zoom", "second/draw"}},
        {&first, "", {"second/draw"}},
        {&second, "draw", {"first/draw", "first/zoom"}},
        {&second, "other", {"first/draw", "first/zoom", "second/draw"}},
    };
    for (const Case& c : cases) {
        events.clear();
        loop.PerformAfter(1, &first, "draw", [&] { Note("first/draw"); });
        loop.PerformAfter(1, &first, "zoom", [&] { Note("first/zoom"); });
        loop.PerformAfter(1, &second, "draw", [&] { Note("second/draw"); });
        loop.After(0.5, [&] {}); // nothing cancels this
        loop.CancelPerforms(c.target, c.key);
        loop.CancelPerforms(nullptr); // an uncancellable call has no target
        clock.Advance(1);
        std::vector<std::string> fired;
        for (const Event& e : events)
            fired.push_back(e.what);
        EXPECT_EQ(fired, c.left) << c.key;
    }
}

TEST_F(RunLoopTest, NothingFiresForAGoneOwner)
{
    auto owner = std::make_shared<int>(1);
    CRunLoopToken timer = loop.ScheduleTimer(
        1, true, [&] { Note("timer"); }, owner);
    loop.PerformAfter(
        1, nullptr, "k", [&] { Note("perform"); }, owner);
    clock.Advance(1);
    EXPECT_EQ(events.size(), 2u);
    owner.reset();
    clock.Advance(5);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_FALSE(timer.IsValid());
}

TEST_F(RunLoopTest, TokenEndsItsTimer)
{
    {
        CRunLoopToken timer = loop.ScheduleTimer(1, true, [&] { Note("t"); });
        clock.Advance(2.5);
    }
    clock.Advance(5);
    EXPECT_EQ(events.size(), 2u);
    CRunLoopToken oneShot = loop.ScheduleTimer(1, false, [&] { Note("once"); });
    EXPECT_TRUE(oneShot.IsValid());
    clock.Advance(3);
    EXPECT_EQ(events.back(), (Event{"once", 8.5}));
    EXPECT_FALSE(oneShot.IsValid());
}

TEST_F(RunLoopTest, NestedRunsWaitForAFlagOnTheVirtualClock)
{
    // An animation's completion clears a flag; the caller runs the loop in
    // short steps until it is cleared, and timers keep firing meanwhile.
    bool animating = true;
    loop.After(0.3, [&] { animating = false; });
    CRunLoopToken tick = loop.ScheduleTimer(0.1, true, [&] { Note("tick"); });
    loop.After(0.05, [&] {
        Note("start");
        while (animating)
            loop.RunUntil([&] { return !animating; }, 0.01);
        Note("done");
    });
    clock.Advance(0.05);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().what, "start");
    EXPECT_EQ(events.back(), (Event{"done", 0.3}));
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.what == "tick"; }), 2);

    // A run with a condition that never holds returns false at its timeout.
    const double before = clock.Now();
    EXPECT_FALSE(loop.RunUntil([] { return false; }, 1));
    EXPECT_DOUBLE_EQ(clock.Now(), before + 1);
}

TEST_F(RunLoopTest, ReadSourceFiresWhenReadable)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string got;
    CRunLoopToken source = loop.AddReadSource(fds[0], [&] {
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, static_cast<size_t>(n));
    });
    loop.RunOnce();
    EXPECT_TRUE(got.empty());
    ASSERT_EQ(write(fds[1], "hi", 2), 2);
    loop.RunOnce();
    EXPECT_EQ(got, "hi");
    source.Invalidate();
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    loop.RunOnce();
    EXPECT_EQ(got, "hi");
    close(fds[0]);
    close(fds[1]);
}

// Work from other threads needs real time: the virtual clock would move on
// while the other thread is still starting.
TEST(RunLoopSystemClockTest, PostAndWaitRunsInlineOnMainAndWaitsElsewhere)
{
    CSystemClock clock;
    CRunLoop loop(clock);
    SetMainRunLoop(&loop);
    EXPECT_TRUE(IsMainThread());
    bool inlineRan = false;
    PostToMainAndWait([&] { inlineRan = true; });
    EXPECT_TRUE(inlineRan);

    std::atomic<bool> finished{false};
    std::atomic<bool> offMain{false};
    std::atomic<bool> ranOnMain{false};
    DetachThread([&] {
        offMain = !IsMainThread();
        PostToMainAndWait([&] { ranOnMain = IsMainThread(); });
        // The loop checks its condition when it has run something.
        PostToMain([&] { finished = true; });
    });
    EXPECT_TRUE(loop.RunUntil([&] { return finished.load(); }, 600));
    EXPECT_TRUE(offMain);
    EXPECT_TRUE(ranOnMain);
    SetMainRunLoop(nullptr);
}

TEST(RunLoopSystemClockTest, RepeatingTimerKeepsItsPhase)
{
    CSystemClock clock;
    CRunLoop loop(clock);
    std::vector<double> fires;
    const double start = clock.Now();
    CRunLoopToken timer = loop.ScheduleTimer(0.02, true, [&] {
        fires.push_back(clock.Now() - start);
        if (fires.size() == 1)
            clock.Sleep(0.05); // makes the loop late
    });
    loop.RunUntil([&] { return fires.size() >= 3; }, 5);
    ASSERT_GE(fires.size(), 3u);
    // The missed fire comes once, late; the next is back on the 20 ms grid
    // (80 ms), not a burst of the fires missed while the loop was busy.
    EXPECT_GE(fires[1], 0.07 - 1e-3);
    EXPECT_GE(fires[2], 0.08 - 1e-3);
}

TEST(BackgroundThreadTest, OnlyTheCallingThreadTurnsBackground)
{
    const int before = sched_getscheduler(0);
    int inside = -1;
    std::thread worker([&] {
        pf::RunThreadInBackground();
        inside = sched_getscheduler(0);
    });
    worker.join();
    EXPECT_EQ(inside, SCHED_BATCH);
    EXPECT_EQ(sched_getscheduler(0), before);
}

} // namespace

} // namespace ORVIA_UNITY_ID
