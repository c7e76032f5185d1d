// The view tree: rectangles that hold subviews, lay them out, take touches
// and draw through the graphics layer.
//
// A view's geometry is its centre (in the superview's bounds), its bounds
// (whose origin is the scroll offset of what it shows) and a transform about
// its centre; the frame is derived from them. A superview holds its subviews;
// a subview knows its superview without holding it, and a superview that
// goes away leaves its subviews without one.
//
// A view in no window may be built and drawn on any thread; one tree is used
// by one thread at a time.
#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Transform.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pf {

// Which of a subview's margins and sizes follow its superview's size.
constexpr unsigned kAutoresizingNone = 0;
constexpr unsigned kAutoresizingFlexibleLeftMargin = 1;
constexpr unsigned kAutoresizingFlexibleWidth = 2;
constexpr unsigned kAutoresizingFlexibleRightMargin = 4;
constexpr unsigned kAutoresizingFlexibleTopMargin = 8;
constexpr unsigned kAutoresizingFlexibleHeight = 16;
constexpr unsigned kAutoresizingFlexibleBottomMargin = 32;

enum class EContentMode {
    kScaleToFill,
    kScaleAspectFit,
    kScaleAspectFill,
    kRedraw,
    kCenter,
    kTop,
    kBottom,
    kLeft,
    kRight,
    kTopLeft,
    kTopRight,
    kBottomLeft,
    kBottomRight
};

class CView;
class CGestureRecognizer;
using ViewPtr = std::shared_ptr<CView>;

class CView : public std::enable_shared_from_this<CView> {
public:
    explicit CView(const CRect& frame = CRect{});
    virtual ~CView();
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    static ViewPtr Create(const CRect& frame = CRect{}) { return std::make_shared<CView>(frame); }

    // The bounding box of the transformed bounds, in the superview's bounds.
    CRect Frame() const;
    // Moves the centre to the rectangle's middle and, while the transform is
    // the identity, takes its size as the bounds' size.
    void SetFrame(const CRect& frame);
    CRect Bounds() const { return m_bounds; }
    void SetBounds(const CRect& bounds);
    CPoint Center() const { return m_center; }
    void SetCenter(const CPoint& center);
    CAffineTransform Transform() const { return m_transform; }
    void SetTransform(const CAffineTransform& transform);

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    // This view or the first descendant with the tag, depth first in
    // subview order.
    CView* ViewWithTag(int tag);

    CView* Superview() const { return m_superview; }
    const std::vector<ViewPtr>& Subviews() const { return m_subviews; }
    // Each takes the view out of its old superview first. A view is never
    // made a subview of itself or of one of its descendants; null is ignored.
    void AddSubview(const ViewPtr& view);
    // Indices past the end append.
    void InsertSubviewAt(const ViewPtr& view, size_t index);
    // A sibling that is not a subview of this view appends.
    void InsertSubviewAbove(const ViewPtr& view, const CView* sibling);
    void InsertSubviewBelow(const ViewPtr& view, const CView* sibling);
    // Indices out of range change nothing.
    void ExchangeSubviews(size_t first, size_t second);
    void BringSubviewToFront(const CView* view);
    void SendSubviewToBack(const CView* view);
    void RemoveFromSuperview();
    // True for the view itself too.
    bool IsDescendantOf(const CView* view) const;
    // The topmost ancestor (this view when it has no superview).
    CView* Root();

    bool IsHidden() const { return m_hidden; }
    void SetHidden(bool hidden) { m_hidden = hidden; }
    float Alpha() const { return m_alpha; }
    // Clamped to 0..1.
    void SetAlpha(double alpha);
    // None: nothing is painted under the content.
    std::optional<CColor> BackgroundColor() const { return m_background; }
    // A colour replaces a pattern background and a pattern a colour.
    void SetBackgroundColor(std::optional<CColor> color)
    {
        m_background = color;
        m_backgroundPattern = CImage();
    }
    // A background of the picture repeated from the bounds' origin, in
    // points (the picture's size over its scale); an empty picture clears
    // it.
    const CImage& BackgroundPattern() const { return m_backgroundPattern; }
    void SetBackgroundPattern(const CImage& image)
    {
        m_backgroundPattern = image;
        if (image)
            m_background.reset();
    }
    bool ClipsToBounds() const { return m_clips; }
    void SetClipsToBounds(bool clips) { m_clips = clips; }
    bool IsUserInteractionEnabled() const { return m_interaction; }
    void SetUserInteractionEnabled(bool enabled) { m_interaction = enabled; }
    // A touch landing in an exclusive view (or a view inside it) is not
    // shared with a finger elsewhere: of two fingers that land one in it
    // and one outside, the window routes only the first.
    bool IsExclusiveTouch() const { return m_exclusiveTouch; }
    void SetExclusiveTouch(bool exclusive) { m_exclusiveTouch = exclusive; }
    // A view that does not clip draws subviews that hang outside its
    // bounds; with this set they take touches there too (the view itself
    // does not).
    void SetHitTestsOutsideBounds(bool on) { m_hitsOutside = on; }
    EContentMode ContentMode() const { return m_contentMode; }
    void SetContentMode(EContentMode mode) { m_contentMode = mode; }

    unsigned AutoresizingMask() const { return m_autoresizing; }
    void SetAutoresizingMask(unsigned mask) { m_autoresizing = mask; }
    bool AutoresizesSubviews() const { return m_autoresizesSubviews; }
    void SetAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }

    // Layer looks: a rounded background and clip, a border drawn above the
    // subviews, and a shadow under the background.
    float CornerRadius() const { return m_cornerRadius; }
    void SetCornerRadius(double radius) { m_cornerRadius = static_cast<float>(radius < 0 ? 0 : radius); }
    float BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(double width) { m_borderWidth = static_cast<float>(width < 0 ? 0 : width); }
    CColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(const CColor& color) { m_borderColor = color; }
    CColor ShadowColor() const { return m_shadowColor; }
    void SetShadowColor(const CColor& color) { m_shadowColor = color; }
    CSize ShadowOffset() const { return m_shadowOffset; }
    void SetShadowOffset(const CSize& offset) { m_shadowOffset = offset; }
    float ShadowOpacity() const { return m_shadowOpacity; }
    void SetShadowOpacity(double opacity);

    void SetNeedsDisplay() { m_needsDisplay = true; }
    bool NeedsDisplay() const { return m_needsDisplay; }
    void SetNeedsLayout() { m_needsLayout = true; }
    bool NeedsLayout() const { return m_needsLayout; }
    // Lays out this view when it needs it, then its subviews, top down.
    void LayoutIfNeeded();

    // Points from this view's bounds to another view's bounds; null means
    // the root of this view's tree. Views of different trees meet at their
    // roots' coordinates.
    CPoint ConvertPointTo(const CPoint& point, const CView* view) const;
    CPoint ConvertPointFrom(const CPoint& point, const CView* view) const;
    // The bounding box of the converted corners.
    CRect ConvertRectTo(const CRect& rect, const CView* view) const;
    CRect ConvertRectFrom(const CRect& rect, const CView* view) const;

    // Whether the point (in the bounds) lies in the bounds.
    virtual bool PointInside(const CPoint& point) const;
    // The deepest visible, interacting view under the point (in the bounds),
    // front subviews first; null when the point is outside or the view is
    // hidden, almost transparent or not interacting.
    virtual CView* HitTest(const CPoint& point);

    // Recognizers read the touches that land in this view or its subviews.
    // A recognizer belongs to one view at a time; removing it in its own
    // action is safe.
    void AddGestureRecognizer(const std::shared_ptr<CGestureRecognizer>& recognizer);
    void RemoveGestureRecognizer(const CGestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<CGestureRecognizer>>& GestureRecognizers() const { return m_gestures; }

    // The one view that takes typing and edit commands (main thread). A
    // view that goes away stops being it.
    static CView* FirstResponder();
    virtual bool CanBecomeFirstResponder() const { return false; }
    // False when the view cannot become it or the current one refuses to
    // resign; true when it already is.
    virtual bool BecomeFirstResponder();
    // False when the view is not the first responder.
    virtual bool ResignFirstResponder();
    bool IsFirstResponder() const { return FirstResponder() == this; }
    // ---- the keyboard ----
    // Views that take typing bring up the keyboard as first responder. It
    // comes when such a view takes over from none (or from a view without
    // it) and goes when it resigns with no such view taking over; the
    // notifications are posted then, object null. Moving from one field
    // to another keeps the keyboard up and posts nothing.
    static constexpr const char16_t* kKeyboardWillShowNotification = u"KeyboardWillShowNotification";
    static constexpr const char16_t* kKeyboardWillHideNotification = u"KeyboardWillHideNotification";
    virtual bool ShowsKeyboard() const { return false; }
    // Whether the view performs an edit menu action ("copy", "paste"...).
    virtual bool CanPerformAction(const std::string& /*action*/) const { return false; }

    // Told old and new frame whenever the frame changes.
    void SetFrameObserver(std::function<void(const CRect&, const CRect&)> observer)
    {
        m_frameObserver = std::move(observer);
    }

    // The class name, the address (unique among living views), frame and tag.
    std::string Description() const;
    virtual const char* ClassName() const { return "CView"; }

    // Draws the view and its visible subviews into the context, the bounds'
    // origin at the context's current origin. A view whose drawing renders
    // one of its ancestors is left out of that picture rather than drawn
    // into itself again.
    void RenderInContext(CGraphicsContext& context);
    // The same picture, drawn only inside area (in the bounds): what lies
    // outside it in the context is left as it was, and views whose bounds
    // (and shadow) lie wholly outside it are passed over, drawing beyond
    // their bounds or not. For a screen whose change is known to lie in a
    // few places, redrawn there alone.
    void RenderInContext(CGraphicsContext& context, const CRect& area);

protected:
    // The view's own content, over its background and under its subviews,
    // in its bounds' coordinates.
    virtual void Draw(CGraphicsContext& context, const CRect& rect);
    virtual void LayoutSubviews() {}
    virtual void DidAddSubview(CView*) {}
    virtual void WillRemoveSubview(CView*) {}
    virtual void DidMoveToSuperview() {}

private:
    void Detach();
    void Attach(const ViewPtr& view, size_t index);
    void BoundsSizeChanged(const CSize& old);
    void Autoresize(const CSize& oldSuper, const CSize& newSuper);
    void FrameChanged(const CRect& old);
    // This view's bounds to its superview's bounds.
    CAffineTransform ToSuperview() const;
    CAffineTransform ToRoot() const;
    void Render(CGraphicsContext& context);
    void DrawLayer(CGraphicsContext& context);

    CView* m_superview = nullptr;
    std::vector<ViewPtr> m_subviews;
    CPoint m_center;
    CRect m_bounds;
    CAffineTransform m_transform = IdentityTransform();
    int m_tag = 0;
    bool m_hidden = false;
    float m_alpha = 1;
    std::optional<CColor> m_background;
    CImage m_backgroundPattern;
    bool m_clips = false;
    bool m_interaction = true;
    bool m_exclusiveTouch = false;
    bool m_hitsOutside = false;
    EContentMode m_contentMode = EContentMode::kScaleToFill;
    unsigned m_autoresizing = kAutoresizingNone;
    bool m_autoresizesSubviews = true;
    float m_cornerRadius = 0;
    float m_borderWidth = 0;
    CColor m_borderColor = BlackColor();
    CColor m_shadowColor = BlackColor();
    CSize m_shadowOffset{0, -3};
    float m_shadowOpacity = 0;
    bool m_needsDisplay = true;
    bool m_needsLayout = true;
    std::function<void(const CRect&, const CRect&)> m_frameObserver;
    std::vector<std::shared_ptr<CGestureRecognizer>> m_gestures;
};

} // namespace pf
