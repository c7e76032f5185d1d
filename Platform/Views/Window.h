// The window: the root of a screen's tree, through whose SendEvent every
// touch passes on its way to the recognizers and the control under it.
#pragma once

#include "Platform/Views/Gestures.h"
#include "Platform/Views/View.h"

namespace pf {

class CControl;

enum class ETouchPhase { kBegan, kMoved, kEnded, kCancelled };

struct CTouchEvent {
    ETouchPhase phase = ETouchPhase::kBegan;
    CPoint location; // in the window
};

class CWindow : public CView {
public:
    explicit CWindow(const CRect& frame = MakeRect(0, 0, 768, 1024)) : CView(frame) {}
    static std::shared_ptr<CWindow> Create(const CRect& frame = MakeRect(0, 0, 768, 1024))
    {
        return std::make_shared<CWindow>(frame);
    }

    // Overridable to watch every touch; the base routes it.
    virtual void SendEvent(const CTouchEvent& event);

    const char* ClassName() const override { return "CWindow"; }

private:
    CTouchDispatch m_dispatch;
    std::weak_ptr<CView> m_control; // the control tracking the finger
};

} // namespace pf
