/*
 * Changes a view's alpha or centre inside one platform animation and, if asked, holds the caller
 * until it has ended. The four public calls set a starting alpha where one is needed and hand a
 * block of changes to Animate. Animate checks the duration, starts the animation and does the
 * waiting; a null view leaves nothing to do.
 */
#include "Classes/BookViewer/ReadingAnimation.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Animation.h"

#include <cmath>

void ReadingAnimation::Animate(const pf::ViewPtr& view, float duration, bool wait, const std::function<void()>& changes)
{
    if (!view)
        return;
    // A duration the clock cannot reach counts as none.
    const double seconds = std::isfinite(duration) && duration > 0 ? double(duration) : 0.0;
    // Shared with the completion block, which may run after this call has returned. Without the
    // wait flag it starts false, so the loop below ends before its first step.
    auto running = std::make_shared<bool>(wait);
    pf::AnimateWithDuration(seconds, 0, changes, [running](bool) { *running = false; });
    pf::CRunLoop* loop = pf::MainRunLoop();
    // Off the loop's own thread the animation has been started but is not waited for, whatever the
    // wait flag says.
    if (!loop || !loop->IsLoopThread())
        return;
    while (*running)
        loop->RunUntil([running] { return !*running; }, kWaitStep);
}

void ReadingAnimation::fadeIn(const pf::ViewPtr& view, float duration, bool wait)
{
    if (view)
        view->SetAlpha(0);
    Animate(view, duration, wait, [view] { view->SetAlpha(1.0); });
}

void ReadingAnimation::fadeOut(const pf::ViewPtr& view, float duration, bool wait)
{
    if (view)
        view->SetAlpha(1.0);
    Animate(view, duration, wait, [view] { view->SetAlpha(0); });
}

void ReadingAnimation::moveUp(const pf::ViewPtr& view, float duration, bool wait, float length)
{
    Animate(view, duration, wait, [view, length] {
        const pf::CPoint c = view->Center();
        view->SetCenter(pf::MakePoint(c.x, double(c.y) - length));
    });
}

void ReadingAnimation::moveDown(const pf::ViewPtr& view, float duration, bool wait, float length)
{
    Animate(view, duration, wait, [view, length] {
        const pf::CPoint c = view->Center();
        view->SetCenter(pf::MakePoint(c.x, double(c.y) + length));
    });
}
