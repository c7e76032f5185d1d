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
    // landscape swaps its width and height. Turning asks the front
    // controller (supported orientations, should-autorotate): the root, or
    // the last one presented full screen over it or over a container's
    // visible child. Then every controller of that chain, root first, is
    // sent will-rotate; the tree is laid out for the new size; they are
    // sent will-animate, and did-rotate after the duration on the clock.
    // False when the front controller refuses.
    bool RotateTo(EInterfaceOrientation orientation, double duration = 0);
    EInterfaceOrientation Orientation() const { return m_orientation; }
    // The way the device is held: turning it tries the window's turn, which
    // a locked screen refuses; true when the window turned with it.
    bool TurnDevice(EInterfaceOrientation orientation, double duration = 0);
    EInterfaceOrientation DeviceOrientation() const { return m_deviceOrientation; }
    // The window tries again to follow the device (a lock released).
    bool AttemptRotationToDeviceOrientation() { return RotateTo(m_deviceOrientation); }

    const char* ClassName() const override { return "CWindow"; }

private:
    static const CView* ExclusiveOwner(const CView* view);
    // The controllers a turn concerns, root first; decider is the index of
    // the one asked whether to turn.
    std::vector<std::shared_ptr<CViewController>> RotationChain(size_t* decider) const;

    std::shared_ptr<CViewController> m_root;
    EInterfaceOrientation m_orientation = EInterfaceOrientation::kPortrait;
    EInterfaceOrientation m_deviceOrientation = EInterfaceOrientation::kPortrait;
    CTouchDispatch m_dispatch;
    std::weak_ptr<CView> m_control; // the control tracking the finger
    // The touch's second finger is not routed: one of the two fingers
    // landed in an exclusive-touch view and the other outside it.
    bool m_secondWithheld = false;
};

} // namespace pf
