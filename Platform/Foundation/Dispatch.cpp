#include "Platform/Foundation/Dispatch.h"

#include "Platform/Foundation/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sched.h>

namespace pf {

namespace {

std::atomic<CRunLoop*>& MainLoop()
{
    static std::atomic<CRunLoop*> loop{nullptr};
    return loop;
}

// Worker threads that live for the process; the queue is never destroyed, so
// no worker outlives what it reads at exit.
class CBackgroundQueue {
public:
    static CBackgroundQueue& Shared()
    {
        static CBackgroundQueue* queue = new CBackgroundQueue;
        return *queue;
    }

    void Submit(std::function<void()> fn)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(fn));
        if (m_idle == 0 && m_threads < kMaxThreads) {
            ++m_threads;
            std::thread([this] { Work(); }).detach();
        } else {
            m_ready.notify_one();
        }
    }

private:
    static constexpr int kMaxThreads = 8;

    void Work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_ready.wait(lock, [&] { return !m_tasks.empty(); });
            --m_idle;
            std::function<void()> fn = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            fn();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_tasks;
    int m_threads = 0;
    int m_idle = 0;
};

} // namespace

void SetMainRunLoop(CRunLoop* loop) { MainLoop().store(loop); }

CRunLoop* MainRunLoop() { return MainLoop().load(); }

bool IsMainThread()
{
    CRunLoop* loop = MainRunLoop();
    return loop && loop->IsLoopThread();
}

bool PostToMain(std::function<void()> fn)
{
    CRunLoop* loop = MainRunLoop();
    if (!loop)
        return false;
    loop->Post(std::move(fn));
    return true;
}

bool PostToMainAndWait(std::function<void()> fn)
{
    CRunLoop* loop = MainRunLoop();
    if (!loop)
        return false;
    loop->PostAndWait(std::move(fn));
    return true;
}

void DispatchBackground(std::function<void()> fn) { CBackgroundQueue::Shared().Submit(std::move(fn)); }

void DetachThread(std::function<void()> fn) { std::thread(std::move(fn)).detach(); }

void RunThreadInBackground()
{
#if defined(__linux__)
    // The batch policy keeps the thread's share of the processor and drops
    // only its claim to run the moment it wakes; a refusal leaves it as it was.
    const sched_param normal{};
    (void)sched_setscheduler(0, SCHED_BATCH, &normal);
#endif
}

void SleepFor(double seconds)
{
    IClock& clock = ProcessClock();
    // A virtual clock moves only when the main thread advances it, so a sleep
    // there would wait for itself (a close polling for a worker thread hung
    // so): the main thread's sleep lets the time pass instead, and gives the
    // threads it may be waiting for a moment of real time.
    if (clock.IsVirtual() && IsMainThread()) {
        if (auto* virtualClock = dynamic_cast<CVirtualClock*>(&clock)) {
            virtualClock->Pass(seconds);
            std::this_thread::sleep_for(std::chrono::duration<double>(std::clamp(seconds, 0.0, 0.001)));
            return;
        }
    }
    clock.Sleep(seconds);
}

} // namespace pf
