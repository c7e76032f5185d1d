// Clocks of the application: seconds on a monotonic process clock. The system
// clock follows real time; the virtual clock moves only when a test advances
// it, and then fires what falls due in between, in order, each seeing its own
// due time, so timing rules are tested without waiting.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace pf {

class IClock {
public:
    virtual ~IClock() = default;
    virtual double Now() const = 0;
    // Blocks the calling thread for the given seconds of this clock.
    virtual void Sleep(double seconds) = 0;
    virtual bool IsVirtual() const { return false; }
    // The date: seconds since 1970-01-01 00:00:00 UTC. The virtual clock's
    // time counts as one, so a test starts it at the date it wants.
    virtual double DateNow() const { return Now(); }
};

class CSystemClock final : public IClock {
public:
    double Now() const override;
    void Sleep(double seconds) override;
    double DateNow() const override;
};

// Something that keeps timed work on a virtual clock (a run loop).
class IClockClient {
public:
    virtual ~IClockClient() = default;
    // The earliest due time of its work, or a negative value for none.
    virtual double NextDue() = 0;
    // Runs the work due at or before the clock's present time.
    virtual void RunDue() = 0;
};

class CVirtualClock final : public IClock {
public:
    explicit CVirtualClock(double start = 0);
    // Threads still asleep on the clock are let go (their sleeps end early)
    // before it goes, and a sleep asked for while it goes returns at once;
    // a sleep asked for after it has gone is the caller's fault.
    ~CVirtualClock() override;
    double Now() const override;
    // Blocks until the clock is advanced past the wake-up time.
    void Sleep(double seconds) override;
    bool IsVirtual() const override { return true; }
    // The date is the clock's time unless the clock drives a real user's
    // session headless: then timers and animations keep the virtual time,
    // and the dates stored for the user (reading, adding, bookmarks) are the
    // wall clock's.
    double DateNow() const override;
    void SetWallDates(bool wall);

    // Moves time forward by seconds: every client's work and every sleeper
    // falling due on the way runs at its due time, earliest first (a sleeper
    // before timers due at the same time); call it on the clients' thread.
    void Advance(double seconds);
    // The same up to an absolute time (nothing when it is not later).
    void AdvanceTo(double time);
    // Time passes on the clients' own thread while it is busy (it sleeps):
    // the present moves on and sleepers due by then wake, but no client
    // work runs until that thread advances the clock again.
    void Pass(double seconds);

    void AddClient(IClockClient* client);
    void RemoveClient(IClockClient* client);
    // Sleepers currently blocked in Sleep (tests wait for a thread to sleep).
    size_t SleeperCount() const;
    // A client tells of work posted from another thread, so that an advance
    // that woke a sleeper runs what the sleeper posts at the sleeper's time.
    void NotePosted();

private:
    struct Sleeper {
        double due;
        bool woken = false;
    };
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    double m_now;
    uint64_t m_posts = 0;
    bool m_closing = false;
    bool m_wallDates = false;
    std::vector<IClockClient*> m_clients;
    std::vector<std::shared_ptr<Sleeper>> m_sleepers;
};

// The clock the application's timing uses; the system clock unless a test
// installs another (it must outlive its use).
IClock& ProcessClock();
void SetProcessClock(IClock* clock);

} // namespace pf
