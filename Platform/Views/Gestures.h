// Gesture recognizers: taps, long presses and pans read from one finger's
// touches and the main run loop's clock, with require-to-fail ordering.
//
// A recognizer starts possible. Discrete ones (tap) end recognized or
// failed; continuous ones (long press, pan) go began, changed..., ended.
// A recognizer that must wait for others to fail holds its recognition
// until they have failed, and fails when one of them recognizes. When one
// recognizer of a touch's set recognizes, the others still possible fail.
#pragma once

#include "Platform/Graphics/Geometry.h"

#include <functional>
#include <memory>
#include <vector>

namespace pf {

class CView;

enum class EGestureState { kPossible, kBegan, kChanged, kEnded, kCancelled, kFailed };

class CGestureRecognizer : public std::enable_shared_from_this<CGestureRecognizer> {
public:
    using Action = std::function<void(CGestureRecognizer&)>;

    virtual ~CGestureRecognizer();

    // Called for began, changed, ended (a discrete recognition) and
    // cancelled.
    void SetAction(Action action) { m_action = std::move(action); }
    // Asked before leaving possible; false fails the recognizer.
    void SetShouldBegin(std::function<bool(CGestureRecognizer&)> fn) { m_shouldBegin = std::move(fn); }
    // Asked for each new touch (in the view's bounds); false keeps the
    // touch from this recognizer.
    void SetShouldReceiveTouch(std::function<bool(CGestureRecognizer&, CPoint)> fn) { m_shouldReceive = std::move(fn); }
    EGestureState State() const { return m_state; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // The view it is attached to, or null.
    CView* View() const { return m_view; }
    // This recognizer waits for other to fail before it recognizes.
    void RequireToFail(const std::shared_ptr<CGestureRecognizer>& other);
    // The latest touch point in the view's bounds.
    CPoint Location() const { return m_location; }
    // One finger, or two while a second is down (pinches).
    int NumberOfTouches() const { return m_touches; }
    // Touch 0 is Location(); touch 1 the second finger's point.
    CPoint LocationOfTouch(int index) const { return index == 1 && m_touches > 1 ? m_second : m_location; }
    // The middle of the fingers down.
    CPoint Centroid() const;
    // The second finger for the calls that follow (none: count 1).
    void SetSecondTouch(const CPoint* second);

    // From the touch dispatch: points in the view's bounds; time from the
    // process clock.
    bool WantsTouch(CPoint point);
    void BeginTouch(CPoint point, const std::shared_ptr<std::vector<std::weak_ptr<CGestureRecognizer>>>& set);
    void MoveTouch(CPoint point);
    void EndTouch(CPoint point);
    void CancelTouch();
    // Back to possible, forgetting the touches so far.
    void Reset();

protected:
    virtual void TouchBegan(CPoint) {}
    virtual void TouchMoved(CPoint) {}
    virtual void TouchEnded(CPoint) {}
    virtual void DidReset() {}
    // Asks to leave possible for began (continuous) or ended (discrete).
    void Recognize(EGestureState state);
    void Fail();
    void Change();
    void Finish();
    // A call on the main run loop after delay seconds, withdrawn by a reset.
    void After(double delay, std::function<void()> fn);
    bool IsPending() const { return m_pending != EGestureState::kPossible; }

private:
    friend class CView;
    void Enter(EGestureState state);
    void RequirementSettled();
    void Act();
    bool IsTerminal() const;

    Action m_action;
    std::function<bool(CGestureRecognizer&)> m_shouldBegin;
    std::function<bool(CGestureRecognizer&, CPoint)> m_shouldReceive;
    EGestureState m_state = EGestureState::kPossible;
    EGestureState m_pending = EGestureState::kPossible;
    bool m_enabled = true;
    CView* m_view = nullptr;
    CPoint m_location;
    CPoint m_second;
    int m_touches = 1;
    std::vector<std::weak_ptr<CGestureRecognizer>> m_requirements;
    std::vector<std::weak_ptr<CGestureRecognizer>> m_dependents;
    std::shared_ptr<std::vector<std::weak_ptr<CGestureRecognizer>>> m_set;
};

// Recognized when the required taps end close together in time and place.
class CTapGestureRecognizer : public CGestureRecognizer {
public:
    int numberOfTapsRequired = 1;
    // Longest wait from one tap's end to the next tap's start.
    static constexpr double kTapInterval = 0.35;
    // Farthest a finger may move during the taps.
    static constexpr double kAllowedMovement = 10;

protected:
    void TouchBegan(CPoint point) override;
    void TouchMoved(CPoint point) override;
    void TouchEnded(CPoint point) override;
    void DidReset() override;

private:
    int m_taps = 0;
    CPoint m_start;
    unsigned m_generation = 0;
};

// Begins when a finger stays down, nearly still, for the minimum duration.
class CLongPressGestureRecognizer : public CGestureRecognizer {
public:
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;

protected:
    void TouchBegan(CPoint point) override;
    void TouchMoved(CPoint point) override;
    void TouchEnded(CPoint point) override;
    void DidReset() override { ++m_generation; }

private:
    CPoint m_start;
    unsigned m_generation = 0;
};

// Begins when the fingers' middle has moved far enough; reports the
// translation and the speed of the last movement.
class CPanGestureRecognizer : public CGestureRecognizer {
public:
    static constexpr double kStartDistance = 10;
    // From the touch's start to the fingers' latest middle.
    CPoint Translation() const;
    // Points per second over the last movement, in the root view's
    // coordinates (0 when the finger rested before lifting).
    CPoint Velocity() const { return m_velocity; }

protected:
    void TouchBegan(CPoint point) override;
    void TouchMoved(CPoint point) override;
    void TouchEnded(CPoint point) override;

private:
    void Track();
    CPoint InRoot(CPoint point) const;

    CPoint m_start;
    CPoint m_last;
    double m_lastTime = 0;
    CPoint m_velocity;
};

// Begins when two fingers' distance has changed enough; the scale is the
// distance over the starting one.
class CPinchGestureRecognizer : public CGestureRecognizer {
public:
    static constexpr double kStartDistance = 8;
    double Scale() const { return m_scale; }

protected:
    void TouchBegan(CPoint point) override;
    void TouchMoved(CPoint point) override;
    void TouchEnded(CPoint point) override;
    void DidReset() override;

private:
    double m_startDistance = 0;
    double m_scale = 1;
};

// One finger's touches sent to the recognizers of the view under it and of
// that view's ancestors (nearest first).
class CTouchDispatch {
public:
    // second: a second finger down at the same time, or null.
    void Began(CView& root, CPoint point, const CPoint* second = nullptr);
    void Moved(CPoint point, const CPoint* second = nullptr);
    void Ended(CPoint point, const CPoint* second = nullptr);
    void Cancelled();
    // Whether a continuous recognizer of this touch has begun (a view's own
    // touch handling then gives the touch up).
    bool IsRecognizing() const;

private:
    void Each(const std::function<void(CGestureRecognizer&, CPoint)>& fn, CPoint point, const CPoint* second);

    std::weak_ptr<CView> m_root;
    std::vector<std::weak_ptr<CGestureRecognizer>> m_recognizers;
    std::shared_ptr<std::vector<std::weak_ptr<CGestureRecognizer>>> m_set;
};

} // namespace pf
