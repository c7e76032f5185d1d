/*
 * Scrolls by moving the origin of the view's own bounds over the content, and zooms by putting a
 * scale transform on a view the delegate supplies. Drags and pinches arrive through the two
 * recognizers made in Init and end in SetContentOffset, which moves the bounds and tells the
 * delegate. The limits come from content size, insets and bounds, worked out afresh at each use.
 * Offsets take effect at once, even for glides and animated calls; the run loop only delays the
 * news that the motion has ended.
 */
#include "Platform/Views/ScrollView.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace pf {

CScrollView::CScrollView(const CRect& frame) : CView(frame) { SetClipsToBounds(true); }

// Kept apart from the constructor because weak_from_this() gives an empty pointer until a
// shared_ptr owns the view; Create calls it once that is so.
void CScrollView::Init()
{
    m_pan = std::make_shared<CPanGestureRecognizer>();
    // The view holds the recognizers and they hold these lambdas, so a strong pointer here would
    // form a cycle and the view would never be freed.
    std::weak_ptr<CView> weak = weak_from_this();
    m_pan->SetAction([weak](CGestureRecognizer& pan) {
        if (auto self = std::static_pointer_cast<CScrollView>(weak.lock())) {
            self->Panned(pan);
        }
    });
    AddGestureRecognizer(m_pan);
    m_pinch = std::make_shared<CPinchGestureRecognizer>();
    m_pinch->SetAction([weak](CGestureRecognizer& pinch) {
        if (auto self = std::static_pointer_cast<CScrollView>(weak.lock())) {
            self->Pinched(pinch);
        }
    });
    m_pinch->SetShouldBegin([weak](CGestureRecognizer&) {
        auto self = std::static_pointer_cast<CScrollView>(weak.lock());
        const auto d = self ? self->Delegate() : nullptr;
        return self && d && self->m_maxZoom > self->m_minZoom && d->ViewForZooming(*self) != nullptr;
    });
    AddGestureRecognizer(m_pinch);
}

// Returns false, with nothing changed, when the delegate offers no zoom view. The scale really
// used, after clamping, is left in m_zoomScale for the callers to read.
bool CScrollView::ApplyZoom(double scale)
{
    const auto d = Delegate();
    const auto zoom = d ? d->ViewForZooming(*this) : nullptr;
    if (!zoom) {
        return false;
    }
    const float s = static_cast<float>(std::clamp<double>(scale, m_minZoom, m_maxZoom));
    m_zoomScale = s;
    zoom->SetTransform(MakeScale(s, s));
    const CSize size = zoom->Bounds().size;
    const double w = double(size.width) * s, h = double(size.height) * s;
    // Half the scaled size as centre puts the view's top left at the content's 0,0. A 200 by 100
    // view at scale 2 gets the centre 200,100 and a content size of 400 by 200.
    zoom->SetCenter(MakePoint(w / 2, h / 2));
    m_contentSize = MakeSize(w, h);
    d->DidZoom(*this);
    return true;
}

// The point under the fingers' middle stays under it while the scale
// changes.
void CScrollView::Pinched(CGestureRecognizer& gesture)
{
    auto* pinch = static_cast<CPinchGestureRecognizer*>(&gesture);
    const auto d = Delegate();
    const auto zoom = d ? d->ViewForZooming(*this) : nullptr;
    if (!zoom) {
        return;
    }
    switch (pinch->State()) {
    case EGestureState::kBegan:
        m_zooming = true;
        m_pinchStartScale = m_zoomScale;
        d->WillBeginZooming(*this, zoom.get());
        [[fallthrough]];
    case EGestureState::kChanged: {
        // Centroid, offset and scale are read before ApplyZoom, which overwrites m_zoomScale and
        // lets the delegate run in DidZoom.
        const CPoint c = pinch->Centroid();
        const CPoint offset = ContentOffset();
        const double before = m_zoomScale;
        if (!ApplyZoom(double(m_pinchStartScale) * pinch->Scale())) {
            return;
        }
        // The change really made, after clamping: at a limit k is 1 and only the clamp below acts.
        // With c.x 150, offset 100 and k 2, the fingers are 50 into the view; the content point
        // moves to 300 and the offset becomes 250, so it still shows at 50.
        const double k = double(m_zoomScale) / before;
        const double vx = double(c.x) - offset.x, vy = double(c.y) - offset.y;
        SetContentOffset(Clamped(MakePoint(double(c.x) * k - vx, double(c.y) * k - vy)));
        break;
    }
    case EGestureState::kEnded:
    case EGestureState::kCancelled:
        m_zooming = false;
        SetContentOffset(Clamped(ContentOffset()));
        d->DidEndZooming(*this, zoom.get(), m_zoomScale);
        break;
    default:
        break;
    }
}

CPoint CScrollView::MinimumOffset() const { return MakePoint(-m_inset.left, -m_inset.top); }

// Content smaller than the bounds would put the maximum below the minimum, which std::clamp does
// not allow. Content 300 high in bounds of 480 without insets gives -180, raised to 0, so 0 is the
// one offset to settle on.
CPoint CScrollView::MaximumOffset() const
{
    const CRect b = Bounds();
    const double x = double(m_contentSize.width) + m_inset.right - b.size.width;
    const double y = double(m_contentSize.height) + m_inset.bottom - b.size.height;
    const CPoint low = MinimumOffset();
    return MakePoint(std::max<double>(x, low.x), std::max<double>(y, low.y));
}

CPoint CScrollView::Clamped(const CPoint& offset) const
{
    const CPoint low = MinimumOffset(), high = MaximumOffset();
    return MakePoint(std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y));
}

void CScrollView::SetContentOffset(const CPoint& offset, bool animated)
{
    // Counted even when the offset stays the same, so a delegate that sets the present offset
    // again at a drag's end still stops the content there.
    ++m_offsetSets;
    const CRect b = Bounds();
    if (!(offset == b.origin)) {
        SetBounds(CRect{offset, b.size});
        ContentOffsetChanged();
        if (auto d = Delegate()) {
            d->DidScroll(*this);
        }
    }
    // Outside the test above, so an animated call to the offset already shown still gets its end
    // notice.
    if (animated) {
        EndAnimationLater();
    }
}

void CScrollView::EndAnimationLater()
{
    CRunLoop* loop = MainRunLoop();
    std::weak_ptr<CView> weak = weak_from_this();
    auto end = [weak] {
        if (auto self = std::static_pointer_cast<CScrollView>(weak.lock())) {
            if (auto d = self->Delegate()) {
                d->DidEndScrollingAnimation(*self);
            }
        }
    };
    if (loop) {
        loop->PerformAfter(kAnimationDuration, this, "scroll animation", end, weak_from_this());
    } else {
        end();
    }
}

void CScrollView::Panned(CGestureRecognizer& pan)
{
    if (!scrollEnabled) {
        return;
    }
    auto* p = static_cast<CPanGestureRecognizer*>(&pan);
    const auto d = Delegate();
    switch (pan.State()) {
    case EGestureState::kBegan:
        m_dragging = true;
        // Recorded before the delegate is told, so an offset it sets in WillBeginDragging counts
        // as a shift and not as the finger's motion.
        m_panOffset = ContentOffset();
        m_panShift = CPoint{};
        if (d) {
            d->WillBeginDragging(*this);
        }
        [[fallthrough]];
    case EGestureState::kChanged: {
        // The pan's points are in the scrolled bounds, so its translation
        // holds the scroll made so far: the finger moved t less that.
        // Offsets someone else set during the drag (a delegate placing
        // content beside) moved the bounds under the finger too: that part
        // of t is not the finger's, and those offsets stand.
        const CPoint t = p->Translation();
        const CPoint now = ContentOffset();
        // Say the finger moves up 10 from offset 0: t.y is -10 and the target 10. At 5 further up,
        // the bounds have moved by 10, so t.y reads -5 and the target is 15. If a delegate then
        // adds 50 while the finger rests, the offset is 65, t.y 45 + 5 = 50 less none of it the
        // finger's: the shift is 50 and the target stays 65.
        m_panShift =
            MakePoint(double(m_panShift.x) + now.x - m_panOffset.x, double(m_panShift.y) + now.y - m_panOffset.y);
        CPoint target =
            MakePoint(double(now.x) - (double(t.x) - m_panShift.x), double(now.y) - (double(t.y) - m_panShift.y));
        if (!bounces) {
            target = Clamped(target);
        }
        // The target is stored, not the offset found after the call: if DidScroll moves the
        // content, the difference shows up in the next step's shift.
        m_panOffset = target;
        SetContentOffset(target);
        break;
    }
    case EGestureState::kEnded:
    case EGestureState::kCancelled: {
        m_dragging = false;
        CPoint settle = Clamped(ContentOffset());
        if (pagingEnabled) {
            const CSize page = Bounds().size;
            // Rounds to the nearest page: with pages 320 wide, 500 / 320 is 1.56, which rounds to
            // 2 and gives 640. A page without width is skipped, as it would divide by zero.
            if (page.width > 0) {
                settle.x = static_cast<float>(std::round(settle.x / page.width) * page.width);
            }
            if (page.height > 0) {
                settle.y = static_cast<float>(std::round(settle.y / page.height) * page.height);
            }
            // The rounded page may lie past the end, as 640 does where the maximum is 500.
            settle = Clamped(settle);
        }
        // A throw glides on: the content travels a share of the speed,
        // within the limits (to the nearest page when paging).
        const CPoint v = p->Velocity();
        const bool thrown =
            pan.State() == EGestureState::kEnded && std::hypot(double(v.x), double(v.y)) >= kDecelerationSpeed;
        if (thrown) {
            const CPoint now = ContentOffset();
            // Half of speed times duration is the way covered when slowing evenly to rest: 800
            // points per second over 0.5 seconds gives 200. It is subtracted because the offset
            // grows as the finger moves up or left.
            CPoint glide = Clamped(MakePoint(double(now.x) - v.x * kDecelerationDuration / 2,
                                             double(now.y) - v.y * kDecelerationDuration / 2));
            if (pagingEnabled) {
                const CSize page = Bounds().size;
                if (page.width > 0) {
                    glide.x = static_cast<float>(std::round(glide.x / page.width) * page.width);
                }
                if (page.height > 0) {
                    glide.y = static_cast<float>(std::round(glide.y / page.height) * page.height);
                }
                glide = Clamped(glide);
            }
            settle = glide;
        }
        const bool moves = !(settle == ContentOffset());
        // A throw against a limit moves nothing, so it is not reported as a deceleration.
        const bool decelerates = thrown && moves;
        // A delegate that sets the offset itself as the drag ends, or as
        // the glide begins, stops the content there: its offset stands.
        const uint64_t sets = m_offsetSets;
        if (d) {
            d->DidEndDragging(*this, decelerates);
        }
        if (decelerates) {
            m_decelerating = true;
            if (d) {
                d->WillBeginDecelerating(*this);
            }
            if (m_offsetSets == sets) {
                SetContentOffset(settle);
            }
            // Scheduled even if the delegate took over the offset, since this is what clears
            // m_decelerating.
            auto end = [weak = weak_from_this()] {
                if (auto self = std::static_pointer_cast<CScrollView>(weak.lock())) {
                    self->m_decelerating = false;
                    if (auto dd = self->Delegate()) {
                        dd->DidEndDecelerating(*self);
                    }
                }
            };
            if (CRunLoop* loop = MainRunLoop()) {
                loop->PerformAfter(kDecelerationDuration, this, "deceleration", end, weak_from_this());
            } else {
                end();
            }
        } else if (moves && m_offsetSets == sets) {
            SetContentOffset(settle, true);
        }
        break;
    }
    default:
        break;
    }
}

void CScrollView::SetZoomLimits(double minimum, double maximum)
{
    // A minimum of zero or less becomes 1, so limits of 0 and 0.5 end as 1 and 1. The present
    // scale is left alone until the next zoom.
    m_minZoom = static_cast<float>(minimum > 0 ? minimum : 1);
    m_maxZoom = static_cast<float>(std::max<double>(maximum, m_minZoom));
}

void CScrollView::SetZoomScale(double scale, bool animated)
{
    const auto d = Delegate();
    const auto zoom = d ? d->ViewForZooming(*this) : nullptr;
    if (!zoom) {
        return;
    }
    d->WillBeginZooming(*this, zoom.get());
    ApplyZoom(scale);
    // Zoomed out, an offset the smaller content no longer reaches would
    // leave the view's far part empty.
    if (const CPoint offset = ContentOffset(); Clamped(offset) != offset)
        SetContentOffset(Clamped(offset));
    // The scale is read when the end runs, so a further zoom within the animation time changes
    // what is reported.
    auto end = [weak = weak_from_this(), zoomWeak = std::weak_ptr<CView>(zoom)] {
        auto self = std::static_pointer_cast<CScrollView>(weak.lock());
        auto view = zoomWeak.lock();
        if (self && view) {
            if (auto dd = self->Delegate()) {
                dd->DidEndZooming(*self, view.get(), self->m_zoomScale);
            }
        }
    };
    CRunLoop* loop = MainRunLoop();
    if (animated && loop) {
        loop->PerformAfter(kAnimationDuration, this, "zoom animation", end, weak_from_this());
    } else {
        end();
    }
}

void CScrollView::ZoomToRect(const CRect& rect, bool animated)
{
    if (IsEmpty(rect)) {
        return;
    }
    const CSize b = Bounds().size;
    // The smaller ratio lets the whole rectangle fit: 160 by 160 in bounds of 320 by 480 gives 2
    // and 3, so 2. An empty rectangle has returned above, before it could divide by zero.
    const double scale = std::clamp<double>(std::min(b.width / double(Width(rect)), b.height / double(Height(rect))),
                                            m_minZoom, m_maxZoom);
    SetZoomScale(scale, animated);
    // Uses the scale SetZoomScale left behind, which stays the old one when there is no zoom view.
    // At scale 2 a rectangle centred on x 200 has its middle at 400, and bounds 320 wide then
    // start at 240.
    const double cx = MidX(rect) * double(m_zoomScale), cy = MidY(rect) * double(m_zoomScale);
    SetContentOffset(Clamped(MakePoint(cx - b.width / 2.0, cy - b.height / 2.0)), false);
}

} // namespace pf
