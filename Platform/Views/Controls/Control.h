// Controls: views with a state (highlighted, selected, disabled) that send
// actions for events such as a touch lifted inside them.
#pragma once

#include "Platform/Views/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace pf {

// State bits; kControlStateNormal is none of them.
constexpr unsigned kControlStateNormal = 0;
constexpr unsigned kControlStateHighlighted = 1;
constexpr unsigned kControlStateDisabled = 2;
constexpr unsigned kControlStateSelected = 4;

// Event bits.
constexpr unsigned kControlEventTouchDown = 1u << 0;
constexpr unsigned kControlEventTouchDragInside = 1u << 2;
constexpr unsigned kControlEventTouchDragOutside = 1u << 3;
constexpr unsigned kControlEventTouchUpInside = 1u << 6;
constexpr unsigned kControlEventTouchUpOutside = 1u << 7;
constexpr unsigned kControlEventTouchCancel = 1u << 8;
constexpr unsigned kControlEventValueChanged = 1u << 12;
constexpr unsigned kControlEventEditingDidBegin = 1u << 16;
constexpr unsigned kControlEventEditingChanged = 1u << 17;
constexpr unsigned kControlEventEditingDidEnd = 1u << 18;
constexpr unsigned kControlEventEditingDidEndOnExit = 1u << 19;

class CControl : public CView {
public:
    using Action = std::function<void(CControl&)>;

    explicit CControl(const CRect& frame = CRect{}) : CView(frame) {}

    bool IsEnabled() const { return !(m_state & kControlStateDisabled); }
    void SetEnabled(bool enabled) { SetStateBit(kControlStateDisabled, !enabled); }
    bool IsSelected() const { return m_state & kControlStateSelected; }
    void SetSelected(bool selected) { SetStateBit(kControlStateSelected, selected); }
    bool IsHighlighted() const { return m_state & kControlStateHighlighted; }
    void SetHighlighted(bool highlighted) { SetStateBit(kControlStateHighlighted, highlighted); }
    unsigned State() const { return m_state; }
    bool IsTracking() const { return m_tracking; }

    // The action runs for the events while the target lives; a target that
    // has gone takes its actions with it.
    void AddTarget(std::weak_ptr<void> target, unsigned events, Action action);
    // Every action of the target for any of the events.
    void RemoveTarget(const void* target, unsigned events);
    // Runs the actions of the events in the order they were added; an
    // action may remove targets or the control itself.
    void SendActionsForControlEvents(unsigned events);

    // A touch in the bounds' coordinates, from the touch handling: a touch
    // that starts in an enabled control highlights it while it is inside
    // (with some slack) and ends in up-inside or up-outside.
    // Controls that track the finger themselves (slider, switch, segments)
    // extend these and call the base.
    virtual void TouchBegan(const CPoint& point);
    virtual void TouchMoved(const CPoint& point);
    virtual void TouchEnded(const CPoint& point);
    virtual void TouchCancelled();

    const char* ClassName() const override { return "CControl"; }

protected:
    virtual void StateChanged() { SetNeedsDisplay(); }
    // Whether a moving touch counts as inside: the bounds grown by the
    // slack fingers get.
    bool TouchInside(const CPoint& point) const;

private:
    void SetStateBit(unsigned bit, bool on);

    struct CTarget {
        std::weak_ptr<void> target;
        bool hadTarget = false;
        unsigned events = 0;
        Action action;
    };
    std::vector<CTarget> m_targets;
    unsigned m_state = kControlStateNormal;
    bool m_tracking = false;
};

} // namespace pf
