// A run loop: posted calls, delayed performs cancellable by target and key,
// timers and file-descriptor sources, run on the loop's thread. Runs nest:
// work may run the loop again until a condition holds. On a virtual clock the
// clock's Advance runs the timed work at its due times; a run waiting for
// time with nothing to do moves the virtual clock to the next due time.
#pragma once

#include "Platform/Foundation/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pf {

class CRunLoop;

// Invalidates its timer or source when it goes away (or on Invalidate).
class CRunLoopToken {
public:
    CRunLoopToken() = default;
    CRunLoopToken(CRunLoopToken&&) noexcept = default;
    CRunLoopToken& operator=(CRunLoopToken&& other) noexcept;
    ~CRunLoopToken() { Invalidate(); }
    void Invalidate();
    bool IsValid() const;

private:
    friend class CRunLoop;
    CRunLoopToken(std::weak_ptr<CRunLoop*> loop, uint64_t id) : m_loop(std::move(loop)), m_id(id) {}
    std::weak_ptr<CRunLoop*> m_loop;
    uint64_t m_id = 0;
};

class CRunLoop final : public IClockClient {
public:
    // The loop belongs to the thread that makes it.
    explicit CRunLoop(IClock& clock);
    ~CRunLoop() override;
    CRunLoop(const CRunLoop&) = delete;
    CRunLoop& operator=(const CRunLoop&) = delete;

    IClock& Clock() const { return m_clock; }
    bool IsLoopThread() const { return std::this_thread::get_id() == m_thread; }

    // Any thread: runs fn on the loop's thread at its next turn, in posting order.
    void Post(std::function<void()> fn);
    // Runs fn inline on the loop's thread, else posts it and waits for it.
    void PostAndWait(std::function<void()> fn);

    // A call after delay seconds that CancelPerforms can withdraw; it is
    // dropped unfired when owner (when given) is gone by then.
    void PerformAfter(double delay, const void* target, std::string key, std::function<void()> fn,
                      std::weak_ptr<void> owner = {});
    // Withdraws the pending performs of target with the key (every key when
    // it is empty).
    void CancelPerforms(const void* target, std::string_view key = {});
    // A delayed call nothing can withdraw.
    void After(double delay, std::function<void()> fn);

    // A one-shot or repeating timer; repeating timers keep their phase (a
    // late fire does not shift later ones).
    CRunLoopToken ScheduleTimer(double interval, bool repeats, std::function<void()> fn,
                                std::weak_ptr<void> owner = {});
    // Calls fn on the loop's thread whenever fd is readable.
    CRunLoopToken AddReadSource(int fd, std::function<void()> fn);
    // Calls fn on the loop's thread whenever fd takes more bytes (a socket
    // with a reply still to send); invalidate it once the reply is out.
    CRunLoopToken AddWriteSource(int fd, std::function<void()> fn);

    // Runs the loop until done() holds (true) or the clock passes timeout
    // seconds from now (false). Re-entrant.
    bool RunUntil(const std::function<bool()>& done, double timeout);
    // Runs for the given seconds of the clock.
    void RunFor(double seconds);
    // Runs what is posted and due now, without waiting.
    void RunOnce();

    // IClockClient
    double NextDue() override;
    void RunDue() override;

private:
    friend class CRunLoopToken;
    struct Timed {
        uint64_t id;
        uint64_t seq;
        double due;
        double interval; // > 0 for a repeating timer
        const void* target;
        std::string key;
        bool cancellable;
        bool hasOwner;
        std::weak_ptr<void> owner;
        std::shared_ptr<std::function<void()>> fn;
    };
    struct Source {
        uint64_t id;
        int fd;
        short events; // POLLIN or POLLOUT
        std::shared_ptr<std::function<void()>> fn;
    };

    uint64_t AddTimed(double delay, double interval, const void* target, std::string key, bool cancellable,
                      std::function<void()> fn, std::weak_ptr<void> owner);
    CRunLoopToken AddSource(int fd, short events, std::function<void()> fn);
    void Remove(uint64_t id);
    bool Has(uint64_t id);
    bool RunPosted();
    bool FireOneDue(double now);
    void Wait(double seconds);
    void Wake();

    IClock& m_clock;
    std::thread::id m_thread;
    std::shared_ptr<CRunLoop*> m_self;
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_posted;
    std::vector<Timed> m_timed;
    std::vector<Source> m_sources;
    uint64_t m_nextId = 1;
    uint64_t m_nextSeq = 1;
    int m_wakeFd = -1;
};

} // namespace pf
