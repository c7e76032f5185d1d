// Animations on the main run loop's clock. The tree shows end values at
// once (nothing in between is drawn headless); what an animation promises
// its caller is the timing of its completion.
//
// Both need the main run loop (SetMainRunLoop); without one, completions
// run at once, finished.
#pragma once

#include "Platform/Views/View.h"

#include <functional>
#include <memory>
#include <string>

namespace pf {

// Runs changes now; completion(true) after delay + duration. A completion
// whose owner (when given) has gone by then is dropped.
void AnimateWithDuration(double duration, double delay, const std::function<void()>& changes,
                         std::function<void(bool finished)> completion = {}, std::weak_ptr<void> owner = {});

// A transition of a view's layer ("pageCurl", "rippleEffect", ...), ending
// at endProgress (0..1). didStop(true) after the duration; a transition
// replaced on the same view before then stops at once with false. Nothing
// is called once the view has gone.
struct CTransition {
    std::string type;
    double duration = 0;
    float endProgress = 1;
    // The side the transition comes from: kTransitionFromRight and its
    // siblings, or empty for the type's own.
    std::string subtype;
};
constexpr const char* kTransitionFromRight = "fromRight";
constexpr const char* kTransitionFromLeft = "fromLeft";
constexpr const char* kTransitionFromTop = "fromTop";
constexpr const char* kTransitionFromBottom = "fromBottom";
void AddTransition(const std::shared_ptr<CView>& view, const CTransition& transition,
                   std::function<void(bool finished)> didStop = {});
// The transition running on the view, or an empty type when none is.
CTransition RunningTransition(const CView* view);

} // namespace pf
