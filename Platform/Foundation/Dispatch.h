// The main thread's run loop, a background queue, detached threads and a
// sleep on the process clock.
#pragma once

#include "Platform/Foundation/RunLoop.h"

#include <functional>

namespace pf {

// Installs the main run loop (made on the main thread, which it names);
// null removes it. The loop must outlive its use.
void SetMainRunLoop(CRunLoop* loop);
CRunLoop* MainRunLoop();
// True on the main loop's thread (false when none is installed).
bool IsMainThread();

// Posts to the main loop; false when none is installed.
bool PostToMain(std::function<void()> fn);
// Runs inline on the main thread, else posts and waits; false without a main loop.
bool PostToMainAndWait(std::function<void()> fn);

// Runs fn on a background thread of a shared queue, in submission order of
// starting.
void DispatchBackground(std::function<void()> fn);
// Runs fn on a new detached thread.
void DetachThread(std::function<void()> fn);
// The calling thread does background work from now on: woken, it waits for
// the thread running on its processor to give way instead of taking the
// processor from it at once.
void RunThreadInBackground();

// Sleeps the calling thread on the process clock (a virtual clock wakes it
// when a test advances past the wake-up time; on the main thread, which
// advances it, the time passes at once).
void SleepFor(double seconds);

} // namespace pf
