/*
 * Runs posted calls, timed entries and descriptor callbacks on the thread that made the loop.
 * RunUntil repeats three steps: RunOnce does the work that is ready, the caller's condition is
 * tested, and Wait sleeps until the nearer of the deadline and the next due time. One mutex guards
 * the three lists, and callbacks run with it released, so they may post, schedule, cancel or run
 * the loop again. Posting or adding an entry writes to an eventfd that Wait polls, which cuts a
 * sleep short.
 */
#include "Platform/Foundation/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pf {

namespace {

// On a virtual clock an idle run gives other threads this long (real time)
// to post before it moves the clock on by itself.
constexpr int kVirtualIdleMilliseconds = 5;

} // namespace

CRunLoopToken& CRunLoopToken::operator=(CRunLoopToken&& other) noexcept
{
    if (this != &other) {
        Invalidate();
        m_loop = std::move(other.m_loop);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

void CRunLoopToken::Invalidate()
{
    // The lock fails once the loop has dropped m_self, so a token may outlive its loop. It fails
    // for a moved-from token too, although the defaulted move constructor leaves the old id in it.
    if (auto loop = m_loop.lock())
        (*loop)->Remove(m_id);
    m_loop.reset();
    m_id = 0;
}

bool CRunLoopToken::IsValid() const
{
    auto loop = m_loop.lock();
    // False for a one-shot timer already inside its own callback, since FireOneDue erases the
    // entry before calling.
    return loop && (*loop)->Has(m_id);
}

CRunLoop::CRunLoop(IClock& clock)
    : m_clock(clock), m_thread(std::this_thread::get_id()), m_self(std::make_shared<CRunLoop*>(this))
{
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_clock.IsVirtual())
        static_cast<CVirtualClock&>(m_clock).AddClient(this);
}

CRunLoop::~CRunLoop()
{
    if (m_clock.IsVirtual())
        static_cast<CVirtualClock&>(m_clock).RemoveClient(this);
    // Expires the weak pointer in each token, so a later Invalidate does nothing instead of
    // reaching a destroyed loop.
    m_self.reset();
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

void CRunLoop::Wake()
{
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
    }
}

void CRunLoop::Post(std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.push_back(std::move(fn));
        // Under the lock: once the loop can take the call, the posting thread
        // touches neither the loop nor its clock again.
        Wake();
        if (m_clock.IsVirtual() && !IsLoopThread())
            static_cast<CVirtualClock&>(m_clock).NotePosted();
    }
}

void CRunLoop::PostAndWait(std::function<void()> fn)
{
    // Waiting here on the loop's own thread would deadlock: the posted call could only run after
    // the wait ended.
    if (IsLoopThread()) {
        fn();
        return;
    }
    // Shared because std::function needs a copyable callable and a promise can only be moved.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    Post([fn = std::move(fn), done] {
        fn();
        done->set_value();
    });
    finished.wait();
}

uint64_t CRunLoop::AddTimed(double delay, double interval, const void* target, std::string key, bool cancellable,
                            std::function<void()> fn, std::weak_ptr<void> owner)
{
    // A weak pointer that never had an owner is ordered equal to an empty one.
    const std::weak_ptr<void> none;
    // Tells "no owner given" from "owner already gone". expired() is true for both, and without
    // the flag FireOneDue would drop every entry that has no owner.
    const bool hasOwner = owner.owner_before(none) || none.owner_before(owner);
    const double now = m_clock.Now();
    uint64_t id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextId++;
        m_timed.push_back(Timed{id, m_nextSeq++, now + std::max(0.0, delay), interval, target, std::move(key),
                                cancellable, hasOwner, std::move(owner),
                                std::make_shared<std::function<void()>>(std::move(fn))});
    }
    Wake();
    return id;
}

void CRunLoop::PerformAfter(double delay, const void* target, std::string key, std::function<void()> fn,
                            std::weak_ptr<void> owner)
{
    AddTimed(delay, 0, target, std::move(key), true, std::move(fn), std::move(owner));
}

void CRunLoop::CancelPerforms(const void* target, std::string_view key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_timed, [&](const Timed& t) {
        // After and ScheduleTimer also store a null target; the cancellable flag keeps a cancel
        // with a null target from removing their entries.
        return t.cancellable && t.interval <= 0 && t.target == target && (key.empty() || t.key == key);
    });
}

void CRunLoop::After(double delay, std::function<void()> fn)
{
    AddTimed(delay, 0, nullptr, std::string(), false, std::move(fn), {});
}

CRunLoopToken CRunLoop::ScheduleTimer(double interval, bool repeats, std::function<void()> fn,
                                      std::weak_ptr<void> owner)
{
    // A repeating timer needs a positive period; a tiny one would starve the loop.
    const double period = repeats ? std::max(interval, 1e-4) : 0;
    // Only the period is clamped, not the first delay: a repeating timer with interval 0 is due at
    // once, then every 0.0001 seconds.
    const uint64_t id = AddTimed(interval, period, nullptr, std::string(), false, std::move(fn), std::move(owner));
    return CRunLoopToken(m_self, id);
}

CRunLoopToken CRunLoop::AddReadSource(int fd, std::function<void()> fn) { return AddSource(fd, POLLIN, std::move(fn)); }

CRunLoopToken CRunLoop::AddWriteSource(int fd, std::function<void()> fn)
{
    return AddSource(fd, POLLOUT, std::move(fn));
}

CRunLoopToken CRunLoop::AddSource(int fd, short events, std::function<void()> fn)
{
    uint64_t id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextId++;
        m_sources.push_back(Source{id, fd, events, std::make_shared<std::function<void()>>(std::move(fn))});
    }
    Wake();
    return CRunLoopToken(m_self, id);
}

void CRunLoop::Remove(uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Timers and sources draw ids from one counter, so an id matches at most one entry across both
    // lists.
    std::erase_if(m_timed, [&](const Timed& t) { return t.id == id; });
    std::erase_if(m_sources, [&](const Source& s) { return s.id == id; });
}

bool CRunLoop::Has(uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_timed.begin(), m_timed.end(), [&](const Timed& t) { return t.id == id; }) ||
           std::any_of(m_sources.begin(), m_sources.end(), [&](const Source& s) { return s.id == id; });
}

bool CRunLoop::RunPosted()
{
    bool ran = false;
    for (;;) {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Calls posted while this batch runs land in the emptied list and form the next batch,
            // so posting order holds.
            batch.swap(m_posted);
        }
        if (batch.empty())
            return ran;
        ran = true;
        for (auto& fn : batch)
            fn();
    }
}

bool CRunLoop::FireOneDue(double now)
{
    std::shared_ptr<std::function<void()>> fn;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto best = m_timed.end();
        for (auto it = m_timed.begin(); it != m_timed.end(); ++it) {
            if (it->due <= now &&
                (best == m_timed.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq)))
                best = it;
        }
        if (best == m_timed.end())
            return false;
        // True although nothing ran: RunDue must go on to the next due entry.
        if (best->hasOwner && best->owner.expired()) {
            m_timed.erase(best);
            return true;
        }
        // This reference keeps the callable alive if the callback invalidates its own token or the
        // list reallocates.
        fn = best->fn;
        if (best->interval > 0) {
            // Keep the phase: the next fire is a whole number of periods on.
            double next = best->due + best->interval;
            // Due 10, interval 2, now 15: next is 12, 1.5 periods behind, rounded up to 2, giving
            // 16. The small addend pushes an exact multiple past now: at 14 the result is 16 too.
            if (next <= now)
                next += std::ceil((now - next) / best->interval + 1e-9) * best->interval;
            // Rounding can still leave next at or before now when the numbers are large; the phase
            // is then given up so that the timer moves on.
            if (next <= now)
                next = now + best->interval;
            best->due = next;
            best->seq = m_nextSeq++;
        } else {
            // Erased before the call, so a nested run cannot fire it twice.
            m_timed.erase(best);
        }
    }
    (*fn)();
    return true;
}

double CRunLoop::NextDue()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    double next = -1;
    for (const Timed& t : m_timed) {
        if (next < 0 || t.due < next)
            next = t.due;
    }
    return next;
}

void CRunLoop::RunDue()
{
    RunPosted();
    while (FireOneDue(m_clock.Now()))
        RunPosted();
}

void CRunLoop::RunOnce()
{
    RunDue();
    std::vector<Source> sources;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied because callbacks may add or remove sources while the results are walked.
        sources = m_sources;
    }
    if (sources.empty())
        return;
    std::vector<pollfd> fds;
    for (const Source& s : sources)
        fds.push_back(pollfd{s.fd, s.events, 0});
    if (poll(fds.data(), fds.size(), 0) <= 0)
        return;
    for (size_t i = 0; i < fds.size(); ++i) {
        // An earlier callback in this pass may have removed the source, hence the second look by
        // id. Hang-up and error are reported by poll unasked and go to the same callback.
        if ((fds[i].revents & (sources[i].events | POLLHUP | POLLERR)) && Has(sources[i].id)) {
            (*sources[i].fn)();
            RunPosted();
        }
    }
}

void CRunLoop::Wait(double seconds)
{
    std::vector<pollfd> fds;
    fds.push_back(pollfd{m_wakeFd, POLLIN, 0});
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A post made after this check still writes the eventfd, so the poll below returns at
        // once.
        if (!m_posted.empty())
            return;
        for (const Source& s : m_sources)
            fds.push_back(pollfd{s.fd, s.events, 0});
    }
    const bool isVirtual = m_clock.IsVirtual();
    int timeout;
    // Real waits round up, 0.0042 seconds to 5 ms, so the loop does not spin just before a due
    // time. The cap of 60000 ms is harmless because RunUntil computes the wait again.
    if (isVirtual)
        timeout = kVirtualIdleMilliseconds;
    else
        timeout = static_cast<int>(std::min(std::ceil(std::max(0.0, seconds) * 1000.0), 60000.0));
    const int ready = poll(fds.data(), fds.size(), timeout);
    if (fds[0].revents & POLLIN) {
        uint64_t count;
        [[maybe_unused]] const ssize_t n = read(m_wakeFd, &count, sizeof count);
    }
    // Time moves only when poll timed out. RunUntil limits seconds to the next due time, so no
    // entry is jumped over.
    if (ready == 0 && isVirtual)
        static_cast<CVirtualClock&>(m_clock).AdvanceTo(m_clock.Now() + seconds);
}

bool CRunLoop::RunUntil(const std::function<bool()>& done, double timeout)
{
    const double deadline = m_clock.Now() + std::max(0.0, timeout);
    for (;;) {
        RunOnce();
        // Tested after a turn, so even a timeout of 0 runs the ready work once.
        if (done && done())
            return true;
        const double now = m_clock.Now();
        if (now >= deadline)
            return false;
        double wait = deadline - now;
        const double next = NextDue();
        if (next >= 0)
            wait = std::min(wait, std::max(0.0, next - now));
        Wait(wait);
    }
}

void CRunLoop::RunFor(double seconds) { RunUntil(nullptr, seconds); }

} // namespace pf
