#include "Platform/Views/Window.h"

#include "Platform/Views/Controls/Control.h"

namespace pf {

void CWindow::SendEvent(const CTouchEvent& event)
{
    const auto self = shared_from_this();
    if (event.phase == ETouchPhase::kBegan) {
        m_control.reset();
        for (CView* v = HitTest(event.location); v; v = v->Superview()) {
            if (auto* control = dynamic_cast<CControl*>(v)) {
                m_control = control->weak_from_this();
                break;
            }
        }
    }
    switch (event.phase) {
    case ETouchPhase::kBegan: m_dispatch.Began(*this, event.location); break;
    case ETouchPhase::kMoved: m_dispatch.Moved(event.location); break;
    case ETouchPhase::kEnded: m_dispatch.Ended(event.location); break;
    case ETouchPhase::kCancelled: m_dispatch.Cancelled(); break;
    }
    const auto held = m_control.lock();
    auto* control = static_cast<CControl*>(held.get());
    // A control taken out of the window mid-touch hears no more.
    if (!control || control->Root() != this) {
        return;
    }
    if (m_dispatch.IsRecognizing() && event.phase != ETouchPhase::kBegan) {
        // A drag or press took the touch: the control lets it go.
        m_control.reset();
        control->TouchCancelled();
        return;
    }
    const CPoint local = control->ConvertPointFrom(event.location, this);
    switch (event.phase) {
    case ETouchPhase::kBegan: control->TouchBegan(local); break;
    case ETouchPhase::kMoved: control->TouchMoved(local); break;
    case ETouchPhase::kEnded: control->TouchEnded(local); break;
    case ETouchPhase::kCancelled: control->TouchCancelled(); break;
    }
}

} // namespace pf
