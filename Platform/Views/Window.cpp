#include "Platform/Views/Window.h"

#include "Platform/Views/Controls/Control.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/TabBarController.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include <cassert>

namespace pf {

namespace {
// A window's tree belongs to the main thread; other threads post to it.
void CheckMainThread() { assert(!MainRunLoop() || IsMainThread()); }
} // namespace

void CWindow::SetRootViewController(const std::shared_ptr<CViewController>& controller)
{
    CheckMainThread();
    if (m_root && m_root->IsViewLoaded()) {
        m_root->View()->RemoveFromSuperview();
    }
    m_root = controller;
    if (!controller) {
        return;
    }
    const ViewPtr& view = controller->View();
    view->SetFrame(Bounds());
    view->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    InsertSubviewAt(view, 0);
    controller->m_orientation = m_orientation;
    view->LayoutIfNeeded();
}

std::vector<std::shared_ptr<CViewController>> CWindow::RotationChain(size_t* decider) const
{
    std::vector<std::shared_ptr<CViewController>> chain;
    *decider = 0;
    bool sheetSeen = false;
    std::shared_ptr<CViewController> at = m_root;
    // A presentation cannot loop (a presented controller presents nothing
    // already shown), but a bound keeps a broken tree from hanging.
    for (int depth = 0; at && depth < 64; ++depth) {
        chain.push_back(at);
        if (!sheetSeen) {
            *decider = chain.size() - 1;
        }
        CViewController* presenter = at.get();
        if (!at->m_presented) {
            CViewController* child = nullptr;
            if (auto* navigation = dynamic_cast<CNavigationController*>(at.get())) {
                child = navigation->TopViewController();
            } else if (auto* tabs = dynamic_cast<CTabBarController*>(at.get())) {
                child = tabs->SelectedViewController();
            }
            presenter = child ? child : at.get();
        }
        at = presenter->m_presented;
        // A form sheet leaves the screen below it in charge of turning; it
        // and what it presents still hear of the turn.
        sheetSeen = sheetSeen || (at && presenter->m_dimming);
    }
    return chain;
}

bool CWindow::TurnDevice(EInterfaceOrientation orientation, double duration)
{
    m_deviceOrientation = orientation;
    return RotateTo(orientation, duration);
}

bool CWindow::RotateTo(EInterfaceOrientation orientation, double duration)
{
    CheckMainThread();
    if (orientation == m_orientation) {
        return true;
    }
    size_t decider = 0;
    const std::vector<std::shared_ptr<CViewController>> chain = RotationChain(&decider);
    if (decider < chain.size()) {
        CViewController& front = *chain[decider];
        if (!(front.SupportedInterfaceOrientations() & OrientationMask(orientation)) || !front.ShouldAutorotate()) {
            return false;
        }
    }
    const EInterfaceOrientation from = m_orientation;
    m_deviceOrientation = orientation;
    for (const auto& controller : chain) {
        controller->WillRotateToInterfaceOrientation(orientation, duration);
    }
    m_orientation = orientation;
    const CRect frame = Frame();
    if (IsLandscape(from) != IsLandscape(orientation)) {
        SetFrame(MakeRect(frame.origin.x, frame.origin.y, frame.size.height, frame.size.width));
    }
    LayoutIfNeeded();
    for (const auto& controller : chain) {
        controller->WillAnimateRotationToInterfaceOrientation(orientation, duration);
    }
    auto finish = [chain, from, orientation] {
        for (const auto& controller : chain) {
            controller->m_orientation = orientation;
            controller->DidRotateFromInterfaceOrientation(from);
        }
    };
    CRunLoop* loop = MainRunLoop();
    if (duration > 0 && loop) {
        loop->After(duration, finish);
    } else {
        finish();
    }
    return true;
}

// The nearest exclusive-touch view holding the view (itself included), or
// null.
const CView* CWindow::ExclusiveOwner(const CView* view)
{
    for (; view; view = view->Superview()) {
        if (view->IsExclusiveTouch()) {
            return view;
        }
    }
    return nullptr;
}

void CWindow::SendEvent(const CTouchEvent& event)
{
    CheckMainThread();
    const auto self = shared_from_this();
    // A screen changed since the last event (a list shown, rows tiled)
    // is placed now, before any hit test: a touch lands on what the next
    // drawing shows, as a device lays out before every frame.
    LayoutIfNeeded();
    if (event.phase == ETouchPhase::kBegan) {
        m_control.reset();
        CView* hit = HitTest(event.location);
        for (CView* v = hit; v; v = v->Superview()) {
            if (auto* control = dynamic_cast<CControl*>(v)) {
                m_control = control->weak_from_this();
                break;
            }
        }
        m_secondWithheld = event.hasSecond && ExclusiveOwner(hit) != ExclusiveOwner(HitTest(event.second));
    }
    const CPoint* second = event.hasSecond && !m_secondWithheld ? &event.second : nullptr;
    // A press recognized on the clock, between events, has taken the touch
    // as well: the lift that ends it must not reach the control.
    const bool wasRecognizing = m_dispatch.IsRecognizing();
    switch (event.phase) {
    case ETouchPhase::kBegan:
        m_dispatch.Began(*this, event.location, second);
        break;
    case ETouchPhase::kMoved:
        m_dispatch.Moved(event.location, second);
        break;
    case ETouchPhase::kEnded:
        m_dispatch.Ended(event.location, second);
        break;
    case ETouchPhase::kCancelled:
        m_dispatch.Cancelled();
        break;
    }
    const auto held = m_control.lock();
    auto* control = static_cast<CControl*>(held.get());
    // A control taken out of the window mid-touch hears no more.
    if (!control || control->Root() != this) {
        return;
    }
    if ((wasRecognizing || m_dispatch.IsRecognizing()) && event.phase != ETouchPhase::kBegan) {
        // A drag or press took the touch: the control lets it go.
        m_control.reset();
        control->TouchCancelled();
        return;
    }
    const CPoint local = control->ConvertPointFrom(event.location, this);
    switch (event.phase) {
    case ETouchPhase::kBegan:
        control->TouchBegan(local);
        break;
    case ETouchPhase::kMoved:
        control->TouchMoved(local);
        break;
    case ETouchPhase::kEnded:
        control->TouchEnded(local);
        break;
    case ETouchPhase::kCancelled:
        control->TouchCancelled();
        break;
    }
}

} // namespace pf
