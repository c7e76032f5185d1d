// A view that shows part of a larger content: the bounds' origin is the
// content offset. Fingers drag it through its own pan recognizer; it can
// zoom one view of the delegate's within limits.
#pragma once

#include "Platform/Views/Gestures.h"
#include "Platform/Views/View.h"

#include <cstdint>
#include <memory>

namespace pf {

class CScrollView;

struct CEdgeInsets {
    float top = 0, left = 0, bottom = 0, right = 0;

    bool operator==(const CEdgeInsets&) const = default;
};

// Every method has a default that does nothing (or has no zoom view).
class IScrollViewDelegate {
public:
    virtual ~IScrollViewDelegate() = default;
    virtual void DidScroll(CScrollView&) {}
    virtual void WillBeginDragging(CScrollView&) {}
    virtual void DidEndDragging(CScrollView&, bool /*decelerate*/) {}
    virtual void WillBeginDecelerating(CScrollView&) {}
    virtual void DidEndDecelerating(CScrollView&) {}
    virtual void DidEndScrollingAnimation(CScrollView&) {}
    virtual std::shared_ptr<CView> ViewForZooming(CScrollView&) { return nullptr; }
    virtual void WillBeginZooming(CScrollView&, CView*) {}
    virtual void DidZoom(CScrollView&) {}
    virtual void DidEndZooming(CScrollView&, CView*, float /*scale*/) {}
};

class CScrollView : public CView {
public:
    // How long the animated forms take on the clock.
    static constexpr double kAnimationDuration = 0.3;
    // A finger lifted faster than this (points per second) throws the
    // content on, which glides for the deceleration time.
    static constexpr double kDecelerationSpeed = 100;
    static constexpr double kDecelerationDuration = 0.5;

    explicit CScrollView(const CRect& frame = CRect{});
    static std::shared_ptr<CScrollView> Create(const CRect& frame = CRect{})
    {
        auto view = std::make_shared<CScrollView>(frame);
        view->Init();
        return view;
    }

    // Kept weakly.
    void SetDelegate(std::weak_ptr<IScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }

    CPoint ContentOffset() const { return Bounds().origin; }
    // Tells the delegate it scrolled when the offset changes; animated, the
    // end of the animation follows on the clock. Set by the delegate as a
    // drag ends or a glide begins, the offset stops the content there.
    void SetContentOffset(const CPoint& offset, bool animated = false);
    CSize ContentSize() const { return m_contentSize; }
    void SetContentSize(const CSize& size) { m_contentSize = size; }
    CEdgeInsets ContentInset() const { return m_inset; }
    void SetContentInset(const CEdgeInsets& inset) { m_inset = inset; }
    // The offsets a drag may settle on: from -inset to content + inset less
    // the bounds.
    CPoint MinimumOffset() const;
    CPoint MaximumOffset() const;

    bool pagingEnabled = false;
    bool bounces = true;
    bool scrollEnabled = true;
    bool delaysContentTouches = true;

    float ZoomScale() const { return m_zoomScale; }
    float MinimumZoomScale() const { return m_minZoom; }
    float MaximumZoomScale() const { return m_maxZoom; }
    // The maximum is at least the minimum.
    void SetZoomLimits(double minimum, double maximum);
    // Clamped to the limits; scales the delegate's zoom view about the
    // content's top left and grows the content size with it (the offset
    // kept within the new content).
    void SetZoomScale(double scale, bool animated = false);
    // The rectangle (in the zoom view's bounds) filling the bounds as far as
    // the limits allow, centred.
    void ZoomToRect(const CRect& rect, bool animated);

    CPanGestureRecognizer& PanGestureRecognizer() { return *m_pan; }
    // Zooms the delegate's zoom view with two fingers when the limits
    // allow any zoom.
    CPinchGestureRecognizer& PinchGestureRecognizer() { return *m_pinch; }
    bool IsDragging() const { return m_dragging; }
    bool IsDecelerating() const { return m_decelerating; }
    bool IsZooming() const { return m_zooming; }

    const char* ClassName() const override { return "CScrollView"; }

protected:
    // After every change of the offset, before the delegate hears of it.
    virtual void ContentOffsetChanged() {}
    void Init();

private:
    void Panned(CGestureRecognizer& pan);
    void Pinched(CGestureRecognizer& pinch);
    // Scales the zoom view and the content; no delegate calls but DidZoom.
    bool ApplyZoom(double scale);
    CPoint Clamped(const CPoint& offset) const;
    std::shared_ptr<IScrollViewDelegate> Delegate() const { return m_delegate.lock(); }
    void EndAnimationLater();

    std::weak_ptr<IScrollViewDelegate> m_delegate;
    CSize m_contentSize;
    CEdgeInsets m_inset;
    float m_zoomScale = 1, m_minZoom = 1, m_maxZoom = 1;
    std::shared_ptr<CPanGestureRecognizer> m_pan;
    std::shared_ptr<CPinchGestureRecognizer> m_pinch;
    bool m_dragging = false;
    bool m_decelerating = false;
    bool m_zooming = false;
    float m_pinchStartScale = 1;
    // Counts SetContentOffset calls, so a drag's end sees whether its
    // delegate placed the content.
    uint64_t m_offsetSets = 0;
    // The offset the pan's last step set, and what others moved the
    // offset by since the drag began.
    CPoint m_panOffset;
    CPoint m_panShift;
};

} // namespace pf
