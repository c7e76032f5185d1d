/*
 * Runs blocks by priority on worker threads, on a run loop or by hand. Add stamps an arrival
 * number and puts the operation in m_pending; a worker or RunNext moves it to m_running through
 * TakeNextLocked, and Execute runs it with the queue's mutex released, then removes it. One
 * condition variable, m_changed, serves idle workers, the destructor and WaitUntilAllFinished,
 * which is why it is signalled with notify_all. Locks are taken queue first, then operation, so an
 * operation's own methods must not lock the queue.
 */
#include "Platform/Foundation/OperationQueue.h"

#include "Platform/Foundation/RunLoop.h"

#include <algorithm>

namespace pf {

COperation::COperation(std::function<void(COperation&)> block, int priority)
    : m_block(std::move(block)), m_priority(priority)
{
}

EOperationState COperation::State() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

int COperation::Priority() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_priority;
}

void COperation::SetPriority(int priority)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_priority = priority;
}

// Must not be called from the operation's own block: the state turns to finished after the block
// returns, so the wait would not end.
void COperation::WaitUntilFinished()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [&] { return m_state == EOperationState::kFinished; });
}

// The mutex is held just for the state change, so the block can call State, Priority or
// SetPriority on its own operation without locking twice.
void COperation::Run()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = EOperationState::kExecuting;
    }
    // A cancelled operation finishes without running its block.
    if (!IsCancelled() && m_block)
        m_block(*this);
    Finish();
}

void COperation::Finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = EOperationState::kFinished;
    m_block = nullptr; // lets go of what the block holds
    m_finished.notify_all();
}

COperationQueue::COperationQueue(EMode mode, int maxConcurrent, CRunLoop* loop)
    : m_mode(mode), m_loop(loop), m_limit(std::max(1, maxConcurrent))
{
}

COperationQueue::~COperationQueue()
{
    CancelAll();
    std::vector<std::thread> threads;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
        // Workers lower m_active under the mutex as their last use of the queue, so at zero the
        // threads can be joined outside the lock. A posted main-loop call may be due on this very
        // thread, so it is not waited for.
        if (m_mode == EMode::kThreads)
            m_changed.wait(lock, [&] { return m_active == 0; });
        threads.swap(m_threads);
        // Pending operations go straight to finished, which wakes callers blocked in
        // WaitUntilFinished.
        for (auto& op : m_pending)
            op->Finish();
        m_pending.clear();
    }
    for (auto& t : threads)
        t.join();
}

std::shared_ptr<COperation> COperationQueue::Add(std::function<void(COperation&)> block, int priority)
{
    auto op = std::make_shared<COperation>(std::move(block), priority);
    Add(op);
    return op;
}

void COperationQueue::Add(std::shared_ptr<COperation> operation)
{
    if (!operation)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        operation->m_arrival = m_nextArrival++;
        m_pending.push_back(std::move(operation));
    }
    Schedule();
}

std::shared_ptr<COperation> COperationQueue::TakeNextLocked()
{
    if (m_pending.empty() || m_suspended || m_stopping)
        return nullptr;
    // Less means lower priority, or equal priority and later arrival. With (priority 0, arrival
    // 1), (4, 2) and (4, 3) the pick is arrival 2. The list is kept unsorted because SetPriority
    // can change a pending operation at any time.
    auto best = std::max_element(m_pending.begin(), m_pending.end(), [](const auto& a, const auto& b) {
        const int pa = a->Priority(), pb = b->Priority();
        return pa != pb ? pa < pb : a->m_arrival > b->m_arrival;
    });
    std::shared_ptr<COperation> op = *best;
    m_pending.erase(best);
    m_running.push_back(op);
    return op;
}

void COperationQueue::Execute(const std::shared_ptr<COperation>& op)
{
    op->Run();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running.erase(std::find(m_running.begin(), m_running.end(), op));
    m_changed.notify_all();
}

std::shared_ptr<COperation> COperationQueue::AwaitWorkLocked(std::unique_lock<std::mutex>& lock)
{
    // A worker out of work stays a little while: starting a thread for each
    // burst of work (every page turn queues one) costs more than the work.
    ++m_idle;
    std::shared_ptr<COperation> op;
    // The predicate itself takes the work under the lock, so no other worker can claim it between
    // wake-up and return. A timeout, a stop or a lowered limit leaves op null, and the worker
    // ends.
    m_changed.wait_for(lock, kIdleWorkerLinger, [&] {
        if (m_stopping || m_active > m_limit)
            return true;
        op = TakeNextLocked();
        return op != nullptr;
    });
    --m_idle;
    return op;
}

void COperationQueue::Schedule()
{
    if (m_mode == EMode::kManual)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Idle workers take new work first; threads start only for the rest.
    if (m_idle > 0 && !m_pending.empty())
        m_changed.notify_all();
    while (m_active < m_limit && m_pending.size() > static_cast<size_t>(m_idle) && !m_suspended && !m_stopping) {
        ++m_active;
        auto worker = [this] {
            for (;;) {
                std::shared_ptr<COperation> op;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    // With 3 workers and the limit lowered to 2, the next worker to get here skips
                    // the take and leaves. Giving up and lowering m_active share one locked
                    // section, so a later Add sees the free slot. Main-loop workers do not linger,
                    // as that would block the loop.
                    if (m_active <= m_limit && !(op = TakeNextLocked()) && m_mode == EMode::kThreads)
                        op = AwaitWorkLocked(lock);
                    if (!op) {
                        --m_active;
                        m_changed.notify_all();
                        return;
                    }
                }
                Execute(op);
            }
        };
        if (m_mode == EMode::kThreads) {
            m_threads.emplace_back(worker);
        } else if (m_loop) {
            m_loop->Post([life = std::weak_ptr<int>(m_life), worker] {
                if (!life.expired())
                    worker();
            });
        } else {
            // With no loop to post to, the slot is given back and the operations stay pending;
            // without the break this would loop forever.
            --m_active;
            break;
        }
    }
    // Finished workers' threads are joined as new ones start.
    if (m_mode == EMode::kThreads && m_threads.size() > static_cast<size_t>(4 * m_limit) && m_active == 0) {
        // With m_active at zero the workers have released the mutex for the last time, so joining
        // while holding it cannot deadlock.
        for (auto& t : m_threads)
            t.join();
        m_threads.clear();
    }
}

// Pending operations stay in the list until they are taken, so Count does not drop at once.
void COperationQueue::CancelAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& op : m_pending)
        op->Cancel();
    for (auto& op : m_running)
        op->Cancel();
}

std::vector<std::shared_ptr<COperation>> COperationQueue::Operations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::shared_ptr<COperation>> all = m_running;
    std::vector<std::shared_ptr<COperation>> pending = m_pending;
    std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
        const int pa = a->Priority(), pb = b->Priority();
        return pa != pb ? pa > pb : a->m_arrival < b->m_arrival;
    });
    all.insert(all.end(), pending.begin(), pending.end());
    return all;
}

size_t COperationQueue::Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending.size() + m_running.size();
}

void COperationQueue::SetMaxConcurrent(int limit)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_limit = std::max(1, limit);
    }
    Schedule();
}

void COperationQueue::SetSuspended(bool suspended)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_suspended = suspended;
    }
    Schedule();
}

bool COperationQueue::IsSuspended() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_suspended;
}

void COperationQueue::WaitUntilAllFinished()
{
    if (m_mode == EMode::kManual) {
        while (RunNext()) {
        }
        return;
    }
    // Blocking the loop's own thread would keep the posted workers from running, so the loop is
    // pumped instead.
    if (m_mode == EMode::kMainLoop && m_loop && m_loop->IsLoopThread()) {
        m_loop->RunUntil([&] { return Count() == 0; }, 1e9);
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // A suspended queue takes nothing more, so this wait then ends with operations still pending
    // once the running ones are done.
    m_changed.wait(lock, [&] { return (m_pending.empty() || m_suspended) && m_running.empty(); });
}

bool COperationQueue::RunNext()
{
    std::shared_ptr<COperation> op;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        op = TakeNextLocked();
    }
    if (!op)
        return false;
    Execute(op);
    return true;
}

} // namespace pf
