/*
 * Turns touches into gestures. CTouchDispatch gathers the recognizers of the hit view and its
 * ancestors when a touch begins, then sends them its events in their own view's coordinates. The
 * base class guards the state, while the subclasses' touch hooks measure distance and time and
 * call Recognize, Change, Finish or Fail. Recognize checks the requirements, Enter takes the new
 * state and fails the rivals, and Act runs the action. A recognition that must wait is parked in
 * m_pending until RequirementSettled tries it again.
 */
#include "Platform/Views/Gestures.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/View.h"

#include <algorithm>
#include <cmath>

namespace pf {

namespace {

constexpr const char* kTimerKey = "gesture";

double Distance(CPoint a, CPoint b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

// Ended counts too: a tap goes straight there and keeps that state until it is reset, so those
// that require it to fail can still see that it won.
bool Recognizing(EGestureState s)
{
    return s == EGestureState::kBegan || s == EGestureState::kChanged || s == EGestureState::kEnded;
}

} // namespace

CGestureRecognizer::~CGestureRecognizer()
{
    if (CRunLoop* loop = MainRunLoop()) {
        loop->CancelPerforms(this, kTimerKey);
    }
}

void CGestureRecognizer::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled) {
        if (m_state == EGestureState::kBegan || m_state == EGestureState::kChanged) {
            // The action hears of the cancellation while the state still says so; Reset then puts
            // it back to possible.
            m_state = EGestureState::kCancelled;
            Act();
        }
        Reset();
    }
}

void CGestureRecognizer::RequireToFail(const std::shared_ptr<CGestureRecognizer>& other)
{
    if (!other || other.get() == this) {
        return;
    }
    // Both directions are weak, so two recognizers do not keep each other alive. This one must
    // already be owned by a shared_ptr, or the other gets an empty pointer and cannot report its
    // failure back.
    m_requirements.push_back(other);
    other->m_dependents.push_back(weak_from_this());
}

CPoint CGestureRecognizer::Centroid() const
{
    if (m_touches < 2) {
        return m_location;
    }
    return MakePoint((double(m_location.x) + m_second.x) / 2, (double(m_location.y) + m_second.y) / 2);
}

void CGestureRecognizer::SetSecondTouch(const CPoint* second)
{
    m_touches = second ? 2 : 1;
    if (second) {
        m_second = *second;
    }
}

bool CGestureRecognizer::IsTerminal() const
{
    return m_state == EGestureState::kEnded || m_state == EGestureState::kCancelled ||
           m_state == EGestureState::kFailed;
}

bool CGestureRecognizer::WantsTouch(CPoint point)
{
    if (!m_enabled || !m_view) {
        return false;
    }
    return !m_shouldReceive || m_shouldReceive(*this, point);
}

void CGestureRecognizer::BeginTouch(CPoint point,
                                    const std::shared_ptr<std::vector<std::weak_ptr<CGestureRecognizer>>>& set)
{
    // A finished recognizer starts afresh, but one still possible keeps its progress; that is how
    // a tap count survives from one touch to the next.
    if (IsTerminal()) {
        Reset();
    }
    m_set = set;
    m_location = point;
    // A pending recognizer has already seen its gesture and only waits for others, so further
    // touches must not reach its hooks.
    if (m_state == EGestureState::kPossible && !IsPending()) {
        TouchBegan(point);
    }
}

void CGestureRecognizer::MoveTouch(CPoint point)
{
    m_location = point;
    if (!IsTerminal() && !IsPending()) {
        TouchMoved(point);
    }
}

void CGestureRecognizer::EndTouch(CPoint point)
{
    m_location = point;
    if (!IsTerminal() && !IsPending()) {
        TouchEnded(point);
    }
}

void CGestureRecognizer::CancelTouch()
{
    if (m_state == EGestureState::kBegan || m_state == EGestureState::kChanged) {
        m_state = EGestureState::kCancelled;
        Act();
    } else if (m_state == EGestureState::kPossible) {
        // Also drops a recognition parked in m_pending, and lets the recognizers waiting on this
        // one go on.
        Fail();
    }
}

void CGestureRecognizer::Reset()
{
    if (CRunLoop* loop = MainRunLoop()) {
        loop->CancelPerforms(this, kTimerKey);
    }
    m_state = EGestureState::kPossible;
    m_pending = EGestureState::kPossible;
    DidReset();
}

void CGestureRecognizer::After(double delay, std::function<void()> fn)
{
    // Without a main run loop nothing is scheduled, so a long press cannot begin.
    if (CRunLoop* loop = MainRunLoop()) {
        loop->PerformAfter(delay, this, kTimerKey, std::move(fn), weak_from_this());
    }
}

void CGestureRecognizer::Act()
{
    // The action may remove this recognizer from its view: keep it alive.
    const auto self = weak_from_this().lock();
    if (m_action) {
        // Copied because the action may call SetAction, which would otherwise destroy the function
        // while it runs.
        const Action action = m_action;
        action(*this);
    }
}

void CGestureRecognizer::Recognize(EGestureState state)
{
    if (m_state != EGestureState::kPossible || IsPending()) {
        return;
    }
    if (!m_view) {
        Fail();
        return;
    }
    // This pass comes first and covers the whole list: a requirement that has recognized must fail
    // this one even if an earlier entry is still undecided. A single loop could park it instead.
    for (const auto& weak : m_requirements) {
        const auto other = weak.lock();
        if (other && Recognizing(other->m_state)) {
            Fail();
            return;
        }
    }
    // Take a single tap that requires a double tap to fail. When the finger lifts, the double tap
    // is still possible, so the single tap parks kEnded here. If no second tap starts within 0.35
    // s, the double tap fails and RequirementSettled brings the single tap through; if one
    // completes, Enter fails the single tap.
    for (const auto& weak : m_requirements) {
        const auto other = weak.lock();
        if (other && other->m_state == EGestureState::kPossible) {
            m_pending = state;
            return;
        }
    }
    Enter(state);
}

void CGestureRecognizer::Enter(EGestureState state)
{
    m_pending = EGestureState::kPossible;
    // Asked while the state is still possible, so a refusal goes through Fail and releases the
    // recognizers waiting on this one.
    if (m_shouldBegin && !m_shouldBegin(*this)) {
        Fail();
        return;
    }
    const auto self = weak_from_this().lock();
    // Set before the rivals fail: their failure can make waiting recognizers try again, and those
    // must already see this one as recognized.
    m_state = state;
    // Recognizing takes the touch from the rest of its set.
    if (const auto set = m_set) {
        for (const auto& weak : *set) {
            const auto other = weak.lock();
            if (other && other.get() != this && other->m_state == EGestureState::kPossible) {
                other->Fail();
            }
        }
    }
    // A dependent may be outside this touch's set, for instance because it refused the touch, so
    // it is failed separately.
    for (const auto& weak : m_dependents) {
        if (const auto dependent = weak.lock(); dependent && dependent->m_state == EGestureState::kPossible) {
            dependent->Fail();
        }
    }
    // Last, so that the action finds the rivals already settled.
    Act();
}

void CGestureRecognizer::Fail()
{
    if (m_state != EGestureState::kPossible) {
        return;
    }
    const auto self = weak_from_this().lock();
    // The state changes before the dependents are told, because their new try at Recognize reads
    // it.
    m_state = EGestureState::kFailed;
    m_pending = EGestureState::kPossible;
    if (CRunLoop* loop = MainRunLoop()) {
        loop->CancelPerforms(this, kTimerKey);
    }
    // Copied, since settling a dependent can run its action, which may call RequireToFail and grow
    // this list.
    const auto dependents = m_dependents;
    for (const auto& weak : dependents) {
        if (const auto dependent = weak.lock()) {
            dependent->RequirementSettled();
        }
    }
}

void CGestureRecognizer::RequirementSettled()
{
    if (m_state != EGestureState::kPossible || !IsPending()) {
        return;
    }
    const EGestureState wanted = m_pending;
    // Cleared first, as Recognize returns at once while something is pending. It may be parked
    // again if another requirement is still undecided.
    m_pending = EGestureState::kPossible;
    Recognize(wanted);
}

void CGestureRecognizer::Change()
{
    if (m_state == EGestureState::kBegan || m_state == EGestureState::kChanged) {
        m_state = EGestureState::kChanged;
        Act();
    }
}

void CGestureRecognizer::Finish()
{
    if (m_state == EGestureState::kBegan || m_state == EGestureState::kChanged) {
        m_state = EGestureState::kEnded;
        Act();
    }
}

// ---- tap ----

void CTapGestureRecognizer::DidReset()
{
    m_taps = 0;
    // Makes a wait callback from before the reset stale.
    ++m_generation;
}

void CTapGestureRecognizer::TouchBegan(CPoint point)
{
    if (NumberOfTouches() > 1) {
        Fail();
        return;
    }
    // Later taps are measured from the first one's start, so a series cannot drift across the view
    // tap by tap.
    if (m_taps == 0) {
        m_start = point;
    } else if (Distance(point, m_start) > kAllowedMovement) {
        Fail();
        return;
    }
    ++m_generation; // the wait for this tap is over
}

void CTapGestureRecognizer::TouchMoved(CPoint point)
{
    if (NumberOfTouches() > 1 || Distance(point, m_start) > kAllowedMovement) {
        Fail();
    }
}

void CTapGestureRecognizer::TouchEnded(CPoint point)
{
    if (Distance(point, m_start) > kAllowedMovement) {
        Fail();
        return;
    }
    // A required count of zero or less is treated as one tap.
    if (++m_taps >= std::max(1, numberOfTapsRequired)) {
        Recognize(EGestureState::kEnded);
        return;
    }
    // For a double tap starting from generation 0, the first touch makes it 1 and its end makes it
    // 2, which the callback keeps. A second touch within the interval makes it 3, so the callback
    // does nothing; otherwise 2 still matches and the recognizer fails.
    const unsigned generation = ++m_generation;
    After(kTapInterval, [this, generation] {
        if (generation == m_generation) {
            Fail();
        }
    });
}

// ---- long press ----

void CLongPressGestureRecognizer::TouchBegan(CPoint point)
{
    if (NumberOfTouches() > 1) {
        Fail();
        return;
    }
    m_start = point;
    const unsigned generation = ++m_generation;
    // Time alone begins this gesture, with no touch event needed; drifting too far or lifting
    // early fails it first.
    After(minimumPressDuration, [this, generation] {
        if (generation == m_generation) {
            Recognize(EGestureState::kBegan);
        }
    });
}

void CLongPressGestureRecognizer::TouchMoved(CPoint point)
{
    if (State() == EGestureState::kPossible) {
        // The limit holds only until the press begins. After that each move, however far, is
        // reported as a change.
        if (Distance(point, m_start) > allowableMovement) {
            Fail();
        }
        return;
    }
    Change();
}

void CLongPressGestureRecognizer::TouchEnded(CPoint)
{
    ++m_generation;
    if (State() == EGestureState::kPossible) {
        Fail();
        return;
    }
    Finish();
}

// ---- pan ----

CPoint CPanGestureRecognizer::Translation() const
{
    // Measured in the view's own bounds, unlike the velocity, which uses root coordinates.
    const CPoint c = Centroid();
    return MakePoint(double(c.x) - m_start.x, double(c.y) - m_start.y);
}

void CPanGestureRecognizer::TouchBegan(CPoint)
{
    m_start = Centroid();
    m_last = InRoot(Centroid());
    m_lastTime = ProcessClock().Now();
    m_velocity = CPoint{};
}

// A scroll view's bounds move with the finger: speeds are measured where
// they do not, in the root's coordinates.
CPoint CPanGestureRecognizer::InRoot(CPoint point) const
{
    return View() ? View()->ConvertPointTo(point, nullptr) : point;
}

void CPanGestureRecognizer::Track()
{
    const CPoint c = InRoot(Centroid());
    const double now = ProcessClock().Now();
    const double dt = now - m_lastTime;
    // A move of 12 points in 0.016 s gives 750 points per second. Two events at the same clock
    // time keep the previous speed instead of dividing by zero.
    if (dt > 0) {
        m_velocity = MakePoint((double(c.x) - m_last.x) / dt, (double(c.y) - m_last.y) / dt);
    }
    m_last = c;
    m_lastTime = now;
}

void CPanGestureRecognizer::TouchMoved(CPoint)
{
    // Tracked even before the pan begins, so that the action has a velocity to read on its first
    // call.
    Track();
    if (State() == EGestureState::kPossible) {
        // The distance already covered stays in the translation, so a pan that begins here at once
        // starts with at least 10 points.
        if (Distance(Centroid(), m_start) >= kStartDistance) {
            Recognize(EGestureState::kBegan);
        }
        return;
    }
    Change();
}

void CPanGestureRecognizer::TouchEnded(CPoint)
{
    // A finger that rested before lifting throws nothing.
    if (ProcessClock().Now() - m_lastTime > 0.05) {
        m_velocity = CPoint{};
    }
    if (State() == EGestureState::kPossible) {
        Fail();
        return;
    }
    Finish();
}

// ---- pinch ----

void CPinchGestureRecognizer::DidReset()
{
    m_startDistance = 0;
    m_scale = 1;
}

void CPinchGestureRecognizer::TouchBegan(CPoint)
{
    // Zero means that no starting distance is known yet; TouchMoved fills it in once two fingers
    // are down.
    m_startDistance = NumberOfTouches() > 1 ? Distance(LocationOfTouch(0), LocationOfTouch(1)) : 0;
    m_scale = 1;
}

void CPinchGestureRecognizer::TouchMoved(CPoint)
{
    if (NumberOfTouches() < 2) {
        return;
    }
    const double d = Distance(LocationOfTouch(0), LocationOfTouch(1));
    // The second finger may land after the first: the first move with both sets the base, and the
    // positive base keeps the divisions below valid.
    if (m_startDistance <= 0) {
        m_startDistance = d;
        return;
    }
    if (State() == EGestureState::kPossible) {
        // Spreading or closing both count. From 100 points apart, 104 is too little, 108 begins
        // with a scale of 1.08 and 92 with 0.92.
        if (std::abs(d - m_startDistance) >= kStartDistance) {
            m_scale = d / m_startDistance;
            Recognize(EGestureState::kBegan);
        }
        return;
    }
    m_scale = d / m_startDistance;
    Change();
}

void CPinchGestureRecognizer::TouchEnded(CPoint)
{
    if (State() == EGestureState::kPossible) {
        Fail();
        return;
    }
    Finish();
}

// ---- dispatch ----

void CTouchDispatch::Began(CView& root, CPoint point, const CPoint* second)
{
    m_root = root.weak_from_this();
    m_recognizers.clear();
    // A new vector for each touch, not the old one cleared, because recognizers from an earlier
    // touch may still hold that one.
    m_set = std::make_shared<std::vector<std::weak_ptr<CGestureRecognizer>>>();
    // Nearest first is also the order of delivery: if two recognizers could recognize on the same
    // event, the inner one comes first and fails the outer, unless it has to wait.
    for (CView* view = root.HitTest(point); view; view = view->Superview()) {
        const CPoint local = view->ConvertPointFrom(point, &root);
        // A copy, as WantsTouch calls a function that may change the view's recognizers.
        const auto recognizers = view->GestureRecognizers();
        for (const auto& r : recognizers) {
            if (r->WantsTouch(local)) {
                m_recognizers.push_back(r);
                m_set->push_back(r);
            }
        }
    }
    Each([&](CGestureRecognizer& r, CPoint p) { r.BeginTouch(p, m_set); }, point, second);
}

void CTouchDispatch::Moved(CPoint point, const CPoint* second)
{
    Each([](CGestureRecognizer& r, CPoint p) { r.MoveTouch(p); }, point, second);
}

void CTouchDispatch::Ended(CPoint point, const CPoint* second)
{
    Each([](CGestureRecognizer& r, CPoint p) { r.EndTouch(p); }, point, second);
}

void CTouchDispatch::Cancelled()
{
    // The point is only a filler: CancelTouch takes none, so Location keeps the last real one.
    Each([](CGestureRecognizer& r, CPoint) { r.CancelTouch(); }, CPoint{}, nullptr);
}

bool CTouchDispatch::IsRecognizing() const
{
    for (const auto& weak : m_recognizers) {
        const auto r = weak.lock();
        if (r && (r->State() == EGestureState::kBegan || r->State() == EGestureState::kChanged)) {
            return true;
        }
    }
    return false;
}

void CTouchDispatch::Each(const std::function<void(CGestureRecognizer&, CPoint)>& fn, CPoint point,
                          const CPoint* second)
{
    const auto root = m_root.lock();
    // Copies: a recognizer's action may change the list or the tree.
    const auto recognizers = m_recognizers;
    for (const auto& weak : recognizers) {
        const auto r = weak.lock();
        // A recognizer taken off its view in the meantime hears no more.
        if (!r || !r->View() || !root) {
            continue;
        }
        // Set before the call, since the hooks read NumberOfTouches and Centroid, and converted
        // for each recognizer because their views differ.
        if (second) {
            const CPoint local = r->View()->ConvertPointFrom(*second, root.get());
            r->SetSecondTouch(&local);
        } else {
            r->SetSecondTouch(nullptr);
        }
        fn(*r, r->View()->ConvertPointFrom(point, root.get()));
    }
}

} // namespace pf
