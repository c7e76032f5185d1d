// Fades and moves of the reading screen's views, each one platform view
// animation of the given duration. With the wait flag the call returns only
// once the animation has completed, running the caller's run loop in steps
// of at most 0.01 s meanwhile, so events and timers keep being served;
// without it the call returns at once.
//
// Main thread only: the waiting forms need the thread's running run loop.
#pragma once

#include "Platform/Views/View.h"

#include <memory>

class ReadingAnimation {
public:
    // The longest slice of run loop a waiting call runs at a time.
    static constexpr double kWaitStep = 0.01;

    // Alpha 0, then animated to 1.
    static void fadeIn(const pf::ViewPtr& view, float duration, bool wait);
    // Alpha 1, then animated to 0.
    static void fadeOut(const pf::ViewPtr& view, float duration, bool wait);
    // The centre animated up or down by length points.
    static void moveUp(const pf::ViewPtr& view, float duration, bool wait, float length);
    static void moveDown(const pf::ViewPtr& view, float duration, bool wait, float length);

private:
    static void Animate(const pf::ViewPtr& view, float duration, bool wait, const std::function<void()>& changes);
};
