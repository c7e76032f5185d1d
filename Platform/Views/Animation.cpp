/*
 * Applies changes at once and leaves only the completion to the main run loop. Transitions sit in
 * a map keyed by view address, at most one per view: AddTransition enters one, and its timer or a
 * replacement removes it through StopTransition. The weak pointer in the entry, not the address,
 * tells whether the view still lives.
 */
#include "Platform/Views/Animation.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include <map>

namespace pf {

namespace {

constexpr const char* kTransitionKey = "transition";

struct CRunning {
    CTransition transition;
    std::function<void(bool)> didStop;
    std::weak_ptr<CView> view;
};

// Transitions by view; the main thread's alone, as the window's tree is.
std::map<const CView*, CRunning>& Running()
{
    static std::map<const CView*, CRunning> running;
    return running;
}

void StopTransition(const CView* view, bool finished)
{
    auto it = Running().find(view);
    if (it == Running().end()) {
        return;
    }
    // Taken out of the map before the callback runs, so a didStop that adds a new transition to
    // the same view does not have its entry erased here.
    CRunning stopped = std::move(it->second);
    Running().erase(it);
    // A view that went takes its callback with it (its address may be a
    // new view's by now).
    if (stopped.didStop && !stopped.view.expired()) {
        stopped.didStop(finished);
    }
}

} // namespace

void AnimateWithDuration(double duration, double delay, const std::function<void()>& changes,
                         std::function<void(bool finished)> completion, std::weak_ptr<void> owner)
{
    if (changes) {
        changes();
    }
    if (!completion) {
        return;
    }
    CRunLoop* loop = MainRunLoop();
    // Negative times count as zero: a duration of 0.3 with a delay of -1 waits 0.3.
    const double wait = std::max(0.0, duration) + std::max(0.0, delay);
    if (!loop) {
        completion(true);
        return;
    }
    loop->PerformAfter(
        wait, nullptr, "animation", [completion = std::move(completion)] { completion(true); }, std::move(owner));
}

void AddTransition(const std::shared_ptr<CView>& view, const CTransition& transition,
                   std::function<void(bool finished)> didStop)
{
    if (!view) {
        return;
    }
    CRunLoop* loop = MainRunLoop();
    if (loop) {
        // The old timer shares this key. Left pending, a 1 second timer replaced at 0.5 would end
        // the new transition after only 0.5 seconds.
        loop->CancelPerforms(view.get(), kTransitionKey);
    }
    StopTransition(view.get(), false);
    CRunning running;
    running.transition = transition;
    running.didStop = std::move(didStop);
    running.view = view;
    Running()[view.get()] = std::move(running);
    if (!loop) {
        // With no loop to time it, the entry ends here and didStop(true) runs before AddTransition
        // returns.
        StopTransition(view.get(), true);
        return;
    }
    // The timer carries only the address, which is looked up and not dereferenced, so it does not
    // keep the view alive.
    const CView* key = view.get();
    loop->PerformAfter(std::max(0.0, transition.duration), key, kTransitionKey, [key] { StopTransition(key, true); });
}

CTransition RunningTransition(const CView* view)
{
    auto it = Running().find(view);
    if (it == Running().end() || it->second.view.expired()) {
        return CTransition{};
    }
    return it->second.transition;
}

} // namespace pf
