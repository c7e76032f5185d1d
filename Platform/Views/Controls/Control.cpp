/*
 * Turns touches into state changes and events, and events into actions. TouchBegan opens tracking,
 * and the other touch handlers do nothing without it. Each handler updates tracking and highlight
 * before it sends its event, so actions see the new state. Sending walks a copy of the target
 * list, and afterwards drops entries whose target has died.
 */
#include "Platform/Views/Controls/Control.h"

#include <algorithm>

namespace pf {

namespace {
// How far outside its bounds a finger may stray and still count as inside.
constexpr double kTouchSlack = 70;
} // namespace

void CControl::SetStateBit(unsigned bit, bool on)
{
    // StateChanged runs only on a real change, so repeated moves inside the control do not ask for
    // a redraw each time.
    const unsigned old = m_state;
    m_state = on ? (m_state | bit) : (m_state & ~bit);
    if (old != m_state) {
        StateChanged();
    }
}

void CControl::AddTarget(std::weak_ptr<void> target, unsigned events, Action action)
{
    // An empty std::function throws when called, so it is never stored.
    if (!action || events == 0) {
        return;
    }
    CTarget t;
    // An action added without a target stays; one with a target goes with it.
    const std::weak_ptr<void> none;
    t.hadTarget = target.owner_before(none) || none.owner_before(target);
    t.target = std::move(target);
    t.events = events;
    t.action = std::move(action);
    m_targets.push_back(std::move(t));
}

void CControl::RemoveTarget(const void* target, unsigned events)
{
    for (CTarget& t : m_targets) {
        const auto held = t.target.lock();
        // A null target matches entries added without one, and also those whose target has died,
        // since lock() gives null for both.
        if (held.get() == target) {
            t.events &= ~events;
        }
    }
    std::erase_if(m_targets, [](const CTarget& t) { return t.events == 0; });
}

void CControl::SendActionsForControlEvents(unsigned events)
{
    // The control and the list may go in an action: work from copies.
    const auto self = weak_from_this().lock();
    // Because of the copy, an action added during the send waits for the next one, and an action
    // removed during it still runs this time if its target lives.
    const std::vector<CTarget> targets = m_targets;
    for (const CTarget& t : targets) {
        if (!(t.events & events)) {
            continue;
        }
        std::shared_ptr<void> held = t.target.lock();
        if (t.hadTarget && !held) {
            continue;
        }
        t.action(*this);
    }
    std::erase_if(m_targets, [](const CTarget& t) { return t.hadTarget && t.target.expired(); });
}

bool CControl::TouchInside(const CPoint& point) const
{
    // A negative inset grows the rectangle: a control 100 wide accepts x from -70 to 170.
    return Contains(Inset(Bounds(), -kTouchSlack, -kTouchSlack), point);
}

void CControl::TouchBegan(const CPoint& point)
{
    // A touch must start within the control proper; the slack applies only once it is tracked.
    if (!IsEnabled() || !PointInside(point)) {
        return;
    }
    m_tracking = true;
    SetHighlighted(true);
    SendActionsForControlEvents(kControlEventTouchDown);
}

void CControl::TouchMoved(const CPoint& point)
{
    if (!m_tracking) {
        return;
    }
    const bool inside = TouchInside(point);
    SetHighlighted(inside);
    SendActionsForControlEvents(inside ? kControlEventTouchDragInside : kControlEventTouchDragOutside);
}

void CControl::TouchEnded(const CPoint& point)
{
    if (!m_tracking) {
        return;
    }
    // Cleared before the event goes out, so a cancel arriving from within an action is ignored.
    m_tracking = false;
    SetHighlighted(false);
    SendActionsForControlEvents(TouchInside(point) ? kControlEventTouchUpInside : kControlEventTouchUpOutside);
}

void CControl::TouchCancelled()
{
    if (!m_tracking) {
        return;
    }
    m_tracking = false;
    SetHighlighted(false);
    SendActionsForControlEvents(kControlEventTouchCancel);
}

} // namespace pf
