// The window: the root of a screen's tree, through whose SendEvent every
// touch passes on its way to the recognizers and the control under it.
#pragma once

#include "Platform/Views/Gestures.h"
#include "Platform/Views/View.h"
#include "Platform/Views/ViewController.h"

namespace pf {

class CControl;

enum class ETouchPhase { kBegan, kMoved, kEnded, kCancelled };

struct CTouchEvent {
    ETouchPhase phase = ETouchPhase::kBegan;
    CPoint location; // in the window
    // A second finger down at the same time (pinches), in the window.
    bool hasSecond = false;
    CPoint second;
};

class CWindow : public CView {
public:
    explicit CWindow(const CRect& frame = MakeRect(0, 0, 768, 1024)) : CView(frame) {}
    static std::shared_ptr<CWindow> Create(const CRect& frame = MakeRect(0, 0, 768, 1024))
    {
        return std::make_shared<CWindow>(frame);
    }

    // Overridable to watch every touch; the base lays out what is pending
    // and routes it. Main thread only (checked in debug builds).
    virtual void SendEvent(const CTouchEvent& event);

    // The controller whose view fills the window (its view replaces the
    // previous root's).
    void SetRootViewController(const std::shared_ptr<CViewController>& controller);
    CViewController* RootViewController() const { return m_root.get(); }

    // The window's orientation: portrait keeps the frame it was made with,
    // landscape swaps its width and height. Turning asks the root
    // controller (supported orientations, should-autorotate), then sends
    // will-rotate, lays the tree out for the new size and sends did-rotate
    // after the duration on the clock. False when the root refuses.
    bool RotateTo(EInterfaceOrientation orientation, double duration = 0);
    EInterfaceOrientation Orientation() const { return m_orientation; }

    const char* ClassName() const override { return "CWindow"; }

private:
    static const CView* ExclusiveOwner(const CView* view);

    std::shared_ptr<CViewController> m_root;
    EInterfaceOrientation m_orientation = EInterfaceOrientation::kPortrait;
    CTouchDispatch m_dispatch;
    std::weak_ptr<CView> m_control; // the control tracking the finger
    // The touch's second finger is not routed: one of the two fingers
    // landed in an exclusive-touch view and the other outside it.
    bool m_secondWithheld = false;
};

} // namespace pf
