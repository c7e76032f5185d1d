// A virtual process clock for one test, moved on by a thread of its own
// whenever a thread sleeps on it: waits in steps of the process clock (a
// close polling for a worker) then take no real time.
#pragma once

#include "Platform/Foundation/Clock.h"

#include <atomic>
#include <thread>

class VirtualClockDriver {
public:
    explicit VirtualClockDriver(double step = 0.1) : m_step(step)
    {
        pf::SetProcessClock(&m_clock);
        m_thread = std::thread([this] {
            while (!m_done.load()) {
                if (m_clock.SleeperCount() > 0)
                    m_clock.Advance(m_step);
                std::this_thread::yield();
            }
        });
    }
    ~VirtualClockDriver()
    {
        m_done = true;
        m_thread.join();
        pf::SetProcessClock(nullptr);
    }
    VirtualClockDriver(const VirtualClockDriver&) = delete;
    VirtualClockDriver& operator=(const VirtualClockDriver&) = delete;

    double Now() const { return m_clock.Now(); }

private:
    pf::CVirtualClock m_clock;
    double m_step;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};
