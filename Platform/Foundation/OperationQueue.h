// Operations and queues. An operation is a block with a priority and a
// cancel flag: cancelling only marks it (a running operation finishes its
// work; a pending one is finished without running). A queue runs at most
// its limit of operations at once, taking pending ones by priority, then
// arrival; it can be suspended, re-prioritised and cancelled as a whole.
// Three ways to run: worker threads, the main run loop, or manual stepping
// on the caller's thread (for tests).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pf {

class CRunLoop;

enum class EOperationState { kPending, kExecuting, kFinished };

// Queue priorities as the application names them.
constexpr int kPriorityVeryLow = -8;
constexpr int kPriorityLow = -4;
constexpr int kPriorityNormal = 0;
constexpr int kPriorityHigh = 4;
constexpr int kPriorityVeryHigh = 8;

class COperation {
public:
    // The block may read IsCancelled() to stop early.
    explicit COperation(std::function<void(COperation&)> block, int priority = kPriorityNormal);

    void Cancel() { m_cancelled.store(true); }
    bool IsCancelled() const { return m_cancelled.load(); }
    EOperationState State() const;
    int Priority() const;
    // Re-orders the operation while it is pending.
    void SetPriority(int priority);
    void WaitUntilFinished();

private:
    friend class COperationQueue;
    void Run();
    void Finish();

    std::function<void(COperation&)> m_block;
    std::atomic<bool> m_cancelled{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
    EOperationState m_state = EOperationState::kPending;
    int m_priority;
    uint64_t m_arrival = 0;
};

class COperationQueue {
public:
    enum class EMode { kThreads, kMainLoop, kManual };
    explicit COperationQueue(EMode mode = EMode::kThreads, int maxConcurrent = 1, CRunLoop* loop = nullptr);
    // Cancels what is pending and waits for what runs.
    ~COperationQueue();
    COperationQueue(const COperationQueue&) = delete;
    COperationQueue& operator=(const COperationQueue&) = delete;

    std::shared_ptr<COperation> Add(std::function<void(COperation&)> block, int priority = kPriorityNormal);
    void Add(std::shared_ptr<COperation> operation);
    void CancelAll();
    // Operations pending or running, in queue order (running first).
    std::vector<std::shared_ptr<COperation>> Operations() const;
    size_t Count() const;
    void SetMaxConcurrent(int limit);
    void SetSuspended(bool suspended);
    bool IsSuspended() const;
    // Blocks until nothing is pending or running (a manual queue steps itself).
    void WaitUntilAllFinished();
    // Manual queues: runs the next operation on the caller; false when none.
    bool RunNext();

private:
    std::shared_ptr<COperation> TakeNextLocked();
    void Schedule();
    void Execute(const std::shared_ptr<COperation>& op);
    // A thread worker's wait for more work; null when none came in time, the
    // queue stops or has more workers than its limit.
    std::shared_ptr<COperation> AwaitWorkLocked(std::unique_lock<std::mutex>& lock);
    static constexpr std::chrono::milliseconds kIdleWorkerLinger{2000};

    EMode m_mode;
    CRunLoop* m_loop;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<COperation>> m_pending;
    std::vector<std::shared_ptr<COperation>> m_running;
    std::vector<std::thread> m_threads;
    int m_limit;
    int m_active = 0; // workers alive, the idle ones among them
    int m_idle = 0;
    bool m_suspended = false;
    bool m_stopping = false;
    uint64_t m_nextArrival = 1;
    // Calls posted to the main loop check it: the queue may be gone by then.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace pf
