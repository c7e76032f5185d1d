// Talking to a server of the test's own on 127.0.0.1 over a real socket:
// raw bytes out, everything back, while the test's run loop serves.
#pragma once

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <string>

// Sends the bytes and reads until the peer closes or nothing comes for the
// wait (seconds); "<no connection>" when none can be made.
std::string RawExchange(uint16_t port, const std::string& bytes, double wait = 2);

// Runs f on a thread of its own while the loop serves, up to a minute;
// gives f's result.
template <class F>
auto RunOffLoop(pf::CRunLoop& loop, F&& f)
{
    auto future = std::async(std::launch::async, [f = std::forward<F>(f)]() mutable {
        auto result = f();
        // The finished client wakes the loop, which otherwise sleeps to its next timer.
        pf::PostToMain([] {});
        return result;
    });
    loop.RunUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60);
    return future.get();
}
