/*
 * Supplies time either from the system's clocks or from a virtual clock that is moved by hand. In
 * the virtual clock one mutex guards the time, the sleepers and the clients, and one condition
 * variable serves sleeping threads, the advancing thread and the destructor, so each waiter tests
 * its own condition. AdvanceTo goes from one due time to the next, waking a sleeper or running a
 * client at each, and calls clients with the mutex free. ProcessClock hands out the installed
 * clock, or the system clock when there is none.
 */
#include "Platform/Foundation/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace pf {

namespace {

// How long (real time) an advance waits for a woken sleeper to post work or
// sleep again before it goes on.
constexpr int kWokenGraceMilliseconds = 50;

} // namespace

double CSystemClock::Now() const
{
    // The steady clock never runs backwards, but its zero is arbitrary: only differences between
    // two readings mean something.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CSystemClock::DateNow() const
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void CSystemClock::Sleep(double seconds)
{
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

CVirtualClock::CVirtualClock(double start) : m_now(start) {}

CVirtualClock::~CVirtualClock()
{
    // A condition variable may not go while a thread waits on it: wake the
    // sleepers and wait until each has left Sleep.
    std::unique_lock<std::mutex> lock(m_mutex);
    // Set under the lock, so a Sleep that gets the lock later returns without joining the list.
    m_closing = true;
    for (const auto& sleeper : m_sleepers)
        sleeper->woken = true;
    m_changed.notify_all();
    // The wait releases the mutex, which lets each sleeper take itself off the list; its closing
    // notification wakes this wait.
    m_changed.wait(lock, [&] { return m_sleepers.empty(); });
}

double CVirtualClock::Now() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

double CVirtualClock::DateNow() const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_wallDates)
            return m_now;
    }
    return CSystemClock().DateNow();
}

void CVirtualClock::SetWallDates(bool wall)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wallDates = wall;
}

void CVirtualClock::Sleep(double seconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_closing)
        return;
    auto sleeper = std::make_shared<Sleeper>();
    // A negative duration counts as zero, and even a zero sleep blocks until an advance or Pass
    // reaches its due time.
    sleeper->due = m_now + std::max(0.0, seconds);
    m_sleepers.push_back(sleeper);
    // Wakes an AdvanceTo that is waiting to see whether the thread it woke sleeps again.
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return sleeper->woken; });
    // Only the sleeping thread removes its entry, so the search finds it. AdvanceTo watches for
    // this removal.
    m_sleepers.erase(std::find(m_sleepers.begin(), m_sleepers.end(), sleeper));
    // Tell the advancing thread this sleeper is running again.
    m_changed.notify_all();
}

size_t CVirtualClock::SleeperCount() const
{
    // A woken sleeper stays listed until its thread gets the mutex again, so it is left out of the
    // count.
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<size_t>(
        std::count_if(m_sleepers.begin(), m_sleepers.end(), [](const auto& s) { return !s->woken; }));
}

void CVirtualClock::Advance(double seconds) { AdvanceTo(Now() + seconds); }

void CVirtualClock::AdvanceTo(double target)
{
    // One event per turn, with everything looked up afresh, because the work just done may have
    // added more. From 0 to 10 with a sleeper due at 3 and a timer at 5, the time goes to 3, 5 and
    // then 10.
    for (;;) {
        std::vector<IClockClient*> clients;
        std::shared_ptr<Sleeper> sleeper;
        double sleeperDue = -1;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            clients = m_clients;
            for (const auto& s : m_sleepers) {
                if (!s->woken && (sleeperDue < 0 || s->due < sleeperDue)) {
                    sleeperDue = s->due;
                    sleeper = s;
                }
            }
        }
        // Clients are asked without the lock: their work may read the clock.
        IClockClient* client = nullptr;
        double clientDue = -1;
        for (IClockClient* c : clients) {
            const double due = c->NextDue();
            if (due >= 0 && (clientDue < 0 || due < clientDue)) {
                clientDue = due;
                client = c;
            }
        }
        // On a tie the sleeper goes first.
        const bool sleeperFirst = sleeper && sleeperDue <= target && (!client || sleeperDue <= clientDue);
        if (sleeperFirst) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Overdue work does not turn the time back.
            m_now = std::max(m_now, sleeperDue);
            sleeper->woken = true;
            m_changed.notify_all();
            // Wait for the sleeper to leave Sleep so that what it does next
            // happens at its own time.
            m_changed.wait(
                lock, [&] { return std::find(m_sleepers.begin(), m_sleepers.end(), sleeper) == m_sleepers.end(); });
            // Give the woken thread a moment to post or sleep again, then run
            // what it posted before anything due later.
            const uint64_t posts = m_posts;
            const size_t sleepers = m_sleepers.size();
            // A thread that does neither costs the full grace period in real time, after which the
            // advance goes on.
            m_changed.wait_for(lock, std::chrono::milliseconds(kWokenGraceMilliseconds),
                               [&] { return m_posts != posts || m_sleepers.size() > sleepers; });
            lock.unlock();
            // A post does not say which client it went to, so all are run. The mutex is free by
            // now, as their work may read the clock.
            for (IClockClient* c : clients)
                c->RunDue();
            continue;
        }
        if (client && clientDue <= target) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Set before RunDue so the work sees its own due time. RunDue must use up the work
                // due, or NextDue would name the same time on every turn.
                m_now = std::max(m_now, clientDue);
            }
            client->RunDue();
            continue;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now = std::max(m_now, target);
        return;
    }
}

void CVirtualClock::Pass(double seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closing)
        return;
    // The time moves in one jump: from 10, Pass(2) wakes sleepers due at 11 and 12 together, and
    // both see 12.
    m_now += std::max(0.0, seconds);
    for (const auto& sleeper : m_sleepers) {
        if (sleeper->due <= m_now)
            sleeper->woken = true;
    }
    m_changed.notify_all();
}

void CVirtualClock::NotePosted()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A running count, so AdvanceTo can tell new posts from those before its wait.
    ++m_posts;
    m_changed.notify_all();
}

void CVirtualClock::AddClient(IClockClient* client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The pointer is not owned. RemoveClient drops every entry equal to it.
    m_clients.push_back(client);
}

void CVirtualClock::RemoveClient(IClockClient* client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
}

namespace {

CSystemClock& SystemClock()
{
    static CSystemClock clock;
    return clock;
}

std::atomic<IClock*>& CurrentClock()
{
    static std::atomic<IClock*> clock{nullptr};
    return clock;
}

} // namespace

IClock& ProcessClock()
{
    // Loaded once, so the null test and the use see the same pointer even if the clock is changed
    // meanwhile.
    IClock* clock = CurrentClock().load();
    return clock ? *clock : SystemClock();
}

// Null brings back the system clock.
void SetProcessClock(IClock* clock) { CurrentClock().store(clock); }

} // namespace pf
