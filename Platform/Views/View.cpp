/*
 * Maintains a tree of views with its geometry, layout, hit testing, first responder and drawing. A
 * superview owns its subviews through shared pointers while each subview points back with a raw
 * one, so Attach and Detach must change both sides together. The frame is not stored but computed
 * from centre, bounds and transform; the setters compare it before and after to tell the observer.
 * ToSuperview is the one mapping that conversion, hit testing and rendering share. The subview
 * list runs from back to front: drawing follows it forwards, hit testing backwards.
 */
#include "Platform/Views/View.h"

#include "Platform/Views/Gestures.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>
#include <cstdio>

namespace pf {

namespace {

// Views whose Draw is running on this thread: a render started from inside
// one of them leaves them out instead of recursing.
thread_local std::vector<const CView*> t_drawing;

bool IsDrawing(const CView* view) { return std::find(t_drawing.begin(), t_drawing.end(), view) != t_drawing.end(); }

// The area an area-limited render draws in, in the context's device space;
// null while a whole render runs.
thread_local CRect t_renderArea = NullRect();

// One axis of autoresizing: the superview's extent grew by delta; the
// flexible parts of (near margin, size, far margin) share the change in
// proportion to their current lengths, or equally when those are all zero.
void ResizeAxis(double oldSuper, double delta, bool flexNear, bool flexSize, bool flexFar, double* origin, double* size)
{
    // The old lengths are copied first, because every share must be worked out from them even
    // after the origin has been written.
    const double nearPart = *origin;
    const double sizePart = *size;
    const double farPart = oldSuper - *origin - *size;
    const int flexible = int(flexNear) + int(flexSize) + int(flexFar);
    if (flexible == 0 || delta == 0) {
        return;
    }
    double total = 0;
    total += flexNear ? nearPart : 0;
    total += flexSize ? sizePart : 0;
    total += flexFar ? farPart : 0;
    // With near 10, size 60, far 30 and a superview growing from 100 to 150, flexible size and far
    // margin total 90: the size gains 50 * 60 / 90, about 33.3. The far margin is not written; it
    // gets the remaining 16.7 by itself.
    auto share = [&](double part) { return total != 0 ? delta * part / total : delta / flexible; };
    if (flexNear) {
        *origin += share(nearPart);
    }
    // Shrinking stops at zero, so a superview that collapses cannot give a negative size.
    if (flexSize) {
        *size = std::max(0.0, *size + share(sizePart));
    }
}

} // namespace

CView::CView(const CRect& frame)
{
    // A null frame counts as an empty one at the origin. A frame of (10, 20; 100, 50) gives the
    // centre (60, 45) and bounds of (0, 0; 100, 50).
    const CRect r = Standardize(IsNull(frame) ? CRect{} : frame);
    m_center = MakePoint(double(r.origin.x) + r.size.width / 2.0, double(r.origin.y) + r.size.height / 2.0);
    m_bounds = CRect{{0, 0}, r.size};
}

CView::~CView()
{
    // Others may still own a subview after this view has gone, so its raw back pointer must be
    // cleared or it would dangle.
    for (const ViewPtr& view : m_subviews) {
        view->m_superview = nullptr;
    }
    // Their pending timers must not act for a view that has gone.
    for (const auto& recognizer : m_gestures) {
        recognizer->m_view = nullptr;
        recognizer->Reset();
    }
}

void CView::AddGestureRecognizer(const std::shared_ptr<CGestureRecognizer>& recognizer)
{
    if (!recognizer || recognizer->m_view == this) {
        return;
    }
    // A recognizer serves one view at a time; leaving the old view also resets it, so no
    // half-finished gesture comes along.
    if (recognizer->m_view) {
        recognizer->m_view->RemoveGestureRecognizer(recognizer.get());
    }
    recognizer->m_view = this;
    m_gestures.push_back(recognizer);
}

void CView::RemoveGestureRecognizer(const CGestureRecognizer* recognizer)
{
    auto it = std::find_if(m_gestures.begin(), m_gestures.end(), [&](const auto& r) { return r.get() == recognizer; });
    if (it != m_gestures.end()) {
        (*it)->m_view = nullptr;
        (*it)->Reset();
        // The list may hold the last reference, so erasing comes after the recognizer's final use.
        m_gestures.erase(it);
    }
}

CRect CView::Frame() const
{
    const double w = m_bounds.size.width, h = m_bounds.size.height;
    if (IsIdentity(m_transform)) {
        return MakeRect(m_center.x - w / 2, m_center.y - h / 2, w, h);
    }
    // Under a transform the frame is the box around the transformed bounds: 100 by 50 after a
    // quarter turn has a frame of 50 by 100 about the same centre.
    const CRect around = Apply(m_transform, MakeRect(-w / 2, -h / 2, w, h));
    return Offset(around, m_center.x, m_center.y);
}

void CView::SetFrame(const CRect& frame)
{
    if (IsNull(frame)) {
        return;
    }
    const CRect old = Frame();
    const CRect r = Standardize(frame);
    m_center = MakePoint(double(r.origin.x) + r.size.width / 2.0, double(r.origin.y) + r.size.height / 2.0);
    // With a transform set only the centre moves, since the frame is then a surrounding box and
    // not the view's own size. The bounds' origin is kept in either case.
    if (IsIdentity(m_transform) && !(r.size == m_bounds.size)) {
        const CSize oldSize = m_bounds.size;
        m_bounds.size = r.size;
        BoundsSizeChanged(oldSize);
    }
    // Told last, so the observer sees subviews that have already been autoresized.
    FrameChanged(old);
}

void CView::SetBounds(const CRect& bounds)
{
    if (IsNull(bounds)) {
        return;
    }
    const CRect old = Frame();
    const CSize oldSize = m_bounds.size;
    m_bounds = Standardize(bounds);
    // A change of the bounds' origin alone shifts what is seen without autoresizing. The centre
    // stays put, so a new size spreads to both sides: widening from 100 to 120 about x = 60 moves
    // the left edge from 10 to 0.
    if (!(oldSize == m_bounds.size)) {
        BoundsSizeChanged(oldSize);
    }
    FrameChanged(old);
}

void CView::SetCenter(const CPoint& center)
{
    const CRect old = Frame();
    m_center = center;
    FrameChanged(old);
}

void CView::SetTransform(const CAffineTransform& transform)
{
    const CRect old = Frame();
    m_transform = transform;
    FrameChanged(old);
}

void CView::FrameChanged(const CRect& old)
{
    const CRect now = Frame();
    if (m_frameObserver && !(now == old)) {
        // A copy: the observer may replace itself.
        auto observer = m_frameObserver;
        observer(old, now);
    }
}

void CView::BoundsSizeChanged(const CSize& old)
{
    SetNeedsLayout();
    SetNeedsDisplay();
    if (!m_autoresizesSubviews) {
        return;
    }
    // A copy: a subview's frame observer may change the list.
    const std::vector<ViewPtr> subviews = m_subviews;
    for (const ViewPtr& view : subviews) {
        // Each subview whose size changes comes back here through SetFrame, so the resize travels
        // down the tree at once.
        view->Autoresize(old, m_bounds.size);
    }
}

void CView::Autoresize(const CSize& oldSuper, const CSize& newSuper)
{
    if (m_autoresizing == kAutoresizingNone) {
        return;
    }
    const CRect f = Frame();
    double x = f.origin.x, y = f.origin.y, w = f.size.width, h = f.size.height;
    const unsigned m = m_autoresizing;
    ResizeAxis(oldSuper.width, double(newSuper.width) - oldSuper.width, m & kAutoresizingFlexibleLeftMargin,
               m & kAutoresizingFlexibleWidth, m & kAutoresizingFlexibleRightMargin, &x, &w);
    ResizeAxis(oldSuper.height, double(newSuper.height) - oldSuper.height, m & kAutoresizingFlexibleTopMargin,
               m & kAutoresizingFlexibleHeight, m & kAutoresizingFlexibleBottomMargin, &y, &h);
    // Goes through SetFrame, so a subview with a transform follows with its centre only and keeps
    // its size.
    SetFrame(MakeRect(x, y, w, h));
}

CView* CView::ViewWithTag(int tag)
{
    // The view itself comes first, then each subview's whole branch from back to front; among
    // equal tags the first one met wins.
    if (m_tag == tag) {
        return this;
    }
    for (const ViewPtr& view : m_subviews) {
        if (CView* found = view->ViewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

void CView::Detach()
{
    CView* parent = m_superview;
    if (!parent) {
        return;
    }
    // Called while the view is still in the list and linked, so the superview can still look at it
    // in place. The list is searched only afterwards, as the callback may have changed it.
    parent->WillRemoveSubview(this);
    auto& list = parent->m_subviews;
    auto it = std::find_if(list.begin(), list.end(), [&](const ViewPtr& v) { return v.get() == this; });
    if (it != list.end()) {
        // Keep this view alive while its superview lets go of it.
        ViewPtr self = *it;
        list.erase(it);
        // Cleared before the callback, which must already see the view without a superview.
        m_superview = nullptr;
        DidMoveToSuperview();
    }
}

void CView::Attach(const ViewPtr& view, size_t index)
{
    // A view cannot go into itself or into one of its own descendants, since that would close a
    // loop of owners. IsDescendantOf counts the view itself, which covers the first case.
    if (!view || IsDescendantOf(view.get())) {
        return;
    }
    // The argument may refer to an entry of the very list changed below, so a copy is used from
    // here on.
    ViewPtr keep = view;
    if (view->m_superview == this) {
        // Moving within this view: no removal callbacks.
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        const size_t from = size_t(it - m_subviews.begin());
        m_subviews.erase(it);
        // The index was meant for the list before the erase. Moving b to 3 in a, b, c, d erases
        // slot 1 and inserts at 2, giving a, c, b, d, with b still just before d.
        if (index > from) {
            --index;
        }
        m_subviews.insert(m_subviews.begin() + std::ptrdiff_t(std::min(index, m_subviews.size())), keep);
        return;
    }
    keep->Detach();
    // The size is read after Detach, whose callbacks may have changed this list; an index past the
    // end appends.
    m_subviews.insert(m_subviews.begin() + std::ptrdiff_t(std::min(index, m_subviews.size())), keep);
    keep->m_superview = this;
    keep->DidMoveToSuperview();
    DidAddSubview(keep.get());
}

// For a view already here the index drops by one after the erase, so adding it again brings it to
// the front.
void CView::AddSubview(const ViewPtr& view) { Attach(view, m_subviews.size()); }

void CView::InsertSubviewAt(const ViewPtr& view, size_t index) { Attach(view, index); }

namespace {
// Answers the list's size when the view is not in it, and the callers rely on that as their mark
// for not found.
size_t IndexOf(const std::vector<ViewPtr>& list, const CView* view)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const ViewPtr& v) { return v.get() == view; });
    return size_t(it - list.begin());
}
} // namespace

void CView::InsertSubviewAbove(const ViewPtr& view, const CView* sibling)
{
    const size_t at = IndexOf(m_subviews, sibling);
    // An unknown sibling puts the view at the front; InsertSubviewBelow does the same, as its
    // index is then the list's size.
    Attach(view, at == m_subviews.size() ? at : at + 1);
}

void CView::InsertSubviewBelow(const ViewPtr& view, const CView* sibling)
{
    Attach(view, IndexOf(m_subviews, sibling));
}

void CView::ExchangeSubviews(size_t first, size_t second)
{
    if (first < m_subviews.size() && second < m_subviews.size()) {
        // Only the order changes, so no callbacks run; an index out of range leaves the list
        // alone.
        std::swap(m_subviews[first], m_subviews[second]);
    }
}

void CView::BringSubviewToFront(const CView* view)
{
    const size_t at = IndexOf(m_subviews, view);
    if (at < m_subviews.size()) {
        // The copy keeps the view alive between the erase and the insertion, when the list no
        // longer owns it.
        ViewPtr keep = m_subviews[at];
        m_subviews.erase(m_subviews.begin() + std::ptrdiff_t(at));
        m_subviews.push_back(keep);
    }
}

void CView::SendSubviewToBack(const CView* view)
{
    const size_t at = IndexOf(m_subviews, view);
    if (at < m_subviews.size()) {
        ViewPtr keep = m_subviews[at];
        m_subviews.erase(m_subviews.begin() + std::ptrdiff_t(at));
        m_subviews.insert(m_subviews.begin(), keep);
    }
}

void CView::RemoveFromSuperview()
{
    // The superview may hold the last reference to this view.
    ViewPtr self;
    if (m_superview) {
        const auto& list = m_superview->m_subviews;
        const size_t at = IndexOf(list, this);
        if (at < list.size()) {
            self = list[at];
        }
    }
    Detach();
}

bool CView::IsDescendantOf(const CView* view) const
{
    for (const CView* v = this; v; v = v->m_superview) {
        if (v == view) {
            return true;
        }
    }
    return false;
}

CView* CView::Root()
{
    CView* v = this;
    while (v->m_superview) {
        v = v->m_superview;
    }
    return v;
}

void CView::SetAlpha(double alpha) { m_alpha = static_cast<float>(std::clamp(alpha, 0.0, 1.0)); }

void CView::SetShadowOpacity(double opacity) { m_shadowOpacity = static_cast<float>(std::clamp(opacity, 0.0, 1.0)); }

void CView::LayoutIfNeeded()
{
    if (m_needsLayout) {
        // Cleared before the call, so a request made during layout is kept for the next pass
        // instead of being wiped.
        m_needsLayout = false;
        LayoutSubviews();
    }
    // A copy: layout may add or remove subviews.
    const std::vector<ViewPtr> subviews = m_subviews;
    for (const ViewPtr& view : subviews) {
        // Subviews follow their superview, so sizes set by its layout are taken up in the same
        // pass.
        view->LayoutIfNeeded();
    }
}

CAffineTransform CView::ToSuperview() const
{
    // Bounds to the anchor at the bounds' middle, then the transform, then
    // the centre in the superview.
    const double ax = double(m_bounds.origin.x) + m_bounds.size.width / 2.0;
    const double ay = double(m_bounds.origin.y) + m_bounds.size.height / 2.0;
    // With bounds (0, 30; 100, 50) and centre (60, 45), the point (0, 30) becomes (-50, -25) about
    // the anchor and lands at (10, 20). This is how the bounds' origin works as a scroll offset.
    return Concat(Concat(MakeTranslation(-ax, -ay), m_transform), MakeTranslation(m_center.x, m_center.y));
}

CAffineTransform CView::ToRoot() const
{
    CAffineTransform t = IdentityTransform();
    // Stops before the root's own mapping, so the result is in the root's bounds coordinates,
    // whatever its centre or transform.
    for (const CView* v = this; v->m_superview; v = v->m_superview) {
        t = Concat(t, v->ToSuperview());
    }
    return t;
}

CPoint CView::ConvertPointTo(const CPoint& point, const CView* view) const
{
    // The way leads through the root, so both views must be in the same tree. A null view means
    // the root's coordinates.
    const CPoint inRoot = Apply(ToRoot(), point);
    return view ? Apply(Invert(view->ToRoot()), inRoot) : inRoot;
}

CPoint CView::ConvertPointFrom(const CPoint& point, const CView* view) const
{
    const CPoint inRoot = view ? Apply(view->ToRoot(), point) : point;
    return Apply(Invert(ToRoot()), inRoot);
}

CRect CView::ConvertRectTo(const CRect& rect, const CView* view) const
{
    if (IsNull(rect)) {
        return rect;
    }
    CAffineTransform t = ToRoot();
    if (view) {
        // The mappings are joined before the rectangle is touched. Boxing it in root coordinates
        // first and again in the target would enlarge it when a view on the way is rotated.
        t = Concat(t, Invert(view->ToRoot()));
    }
    return Apply(t, rect);
}

CRect CView::ConvertRectFrom(const CRect& rect, const CView* view) const
{
    if (IsNull(rect)) {
        return rect;
    }
    CAffineTransform t = view ? view->ToRoot() : IdentityTransform();
    t = Concat(t, Invert(ToRoot()));
    return Apply(t, rect);
}

bool CView::PointInside(const CPoint& point) const { return Contains(m_bounds, point); }

CView* CView::HitTest(const CPoint& point)
{
    // Takes the whole branch out of hit testing, subviews included.
    if (m_hidden || !m_interaction || m_alpha < 0.01f) {
        return nullptr;
    }
    const bool inside = PointInside(point);
    // A point outside still reaches the subviews when m_hitsOutside is set, unless clipping hides
    // what lies there.
    if (!inside && (!m_hitsOutside || m_clips)) {
        return nullptr;
    }
    // A copy: a subclass's hit test may change the tree.
    const std::vector<ViewPtr> subviews = m_subviews;
    // Runs from the last subview, which is drawn on top, so the view seen at the point gets it.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        const CPoint inChild = Apply(Invert((*it)->ToSuperview()), point);
        if (CView* hit = (*it)->HitTest(inChild)) {
            return hit;
        }
    }
    // Even with m_hitsOutside the view claims no outside point for itself; only its subviews can.
    return inside ? this : nullptr;
}

std::string CView::Description() const
{
    const CRect f = Frame();
    char text[256];
    std::snprintf(text, sizeof text, "<%s: %p; frame = (%g %g; %g %g); tag = %d>", ClassName(),
                  static_cast<const void*>(this), double(f.origin.x), double(f.origin.y), double(f.size.width),
                  double(f.size.height), m_tag);
    return text;
}

namespace {
// A weak reference, so a view that is destroyed simply stops being first responder and leaves no
// dangling pointer.
std::weak_ptr<CView>& FirstResponderSlot()
{
    static std::weak_ptr<CView> slot;
    return slot;
}

// Set while the first responder resigns to make way for another: the
// keyboard's coming or going is decided once the new one is in.
bool& HandingOver()
{
    static bool handingOver = false;
    return handingOver;
}
} // namespace

// The temporary owner ends with this call, so the caller gets a plain pointer and must hold the
// view itself if it runs code that could release it.
CView* CView::FirstResponder() { return FirstResponderSlot().lock().get(); }

bool CView::BecomeFirstResponder()
{
    if (IsFirstResponder()) {
        return true;
    }
    if (!CanBecomeFirstResponder()) {
        return false;
    }
    CView* current = FirstResponder();
    // Read before resigning, because the current view may no longer exist afterwards.
    const bool keyboardWasUp = current && current->ShowsKeyboard();
    if (current) {
        HandingOver() = true;
        const bool resigned = current->ResignFirstResponder();
        HandingOver() = false;
        if (!resigned) {
            return false;
        }
    }
    // Needs a view owned by a shared pointer; otherwise the slot stays empty.
    FirstResponderSlot() = weak_from_this();
    // Posted only when the keyboard's state changes: from one text field to another nothing is
    // sent, and from a field to a view without a keyboard just the hide notification.
    if (ShowsKeyboard() != keyboardWasUp) {
        CNotificationCenter::Default().Post(ShowsKeyboard() ? kKeyboardWillShowNotification
                                                            : kKeyboardWillHideNotification);
    }
    return true;
}

bool CView::ResignFirstResponder()
{
    if (!IsFirstResponder()) {
        return false;
    }
    // Emptied before the notification, so its observers no longer find this view as first
    // responder.
    FirstResponderSlot().reset();
    if (ShowsKeyboard() && !HandingOver()) {
        CNotificationCenter::Default().Post(kKeyboardWillHideNotification);
    }
    return true;
}

void CView::Draw(CGraphicsContext&, const CRect&) {}

void CView::RenderInContext(CGraphicsContext& context)
{
    context.SaveGState();
    // Puts the bounds' origin at the context's origin. The view's own centre and transform are
    // left out here; only its subviews are placed by theirs.
    context.TranslateCTM(-double(m_bounds.origin.x), -double(m_bounds.origin.y));
    DrawLayer(context);
    context.RestoreGState();
}

void CView::RenderInContext(CGraphicsContext& context, const CRect& area)
{
    if (IsNull(area) || IsEmpty(area))
        return;
    context.SaveGState();
    context.TranslateCTM(-double(m_bounds.origin.x), -double(m_bounds.origin.y));
    context.ClipToRect(area);
    // A Draw may itself start an area render, so the outer area is kept and put back afterwards.
    const CRect outer = t_renderArea;
    // Held in device space so that views at any depth, each with its own coordinates, can be
    // compared with it.
    t_renderArea = Apply(context.GetCTM(), area);
    DrawLayer(context);
    t_renderArea = outer;
    context.RestoreGState();
}

void CView::Render(CGraphicsContext& context)
{
    if (m_hidden || m_alpha <= 0 || IsDrawing(this)) {
        return;
    }
    context.SaveGState();
    context.ConcatCTM(ToSuperview());
    DrawLayer(context);
    context.RestoreGState();
}

// The layer in its bounds' coordinates: shadow, background, content and
// subviews (clipped when asked), then the border.
void CView::DrawLayer(CGraphicsContext& context)
{
    const CRect bounds = m_bounds;
    // Under an area-limited render a view wholly outside the area skips its
    // own drawing (its shadow counted), and a clipping one its subviews too.
    bool outside = false;
    if (!IsNull(t_renderArea)) {
        CRect reach = bounds;
        if (m_shadowOpacity > 0)
            reach = Union(reach, Offset(bounds, m_shadowOffset.width, m_shadowOffset.height));
        // A view outside that does not clip goes on to its subviews, since they may reach into the
        // area.
        outside = !Intersects(Apply(context.GetCTM(), reach), t_renderArea);
        if (outside && m_clips)
            return;
    }
    context.SaveGState();
    // Multiplied into the inherited alpha, so a view of 0.5 inside another of 0.5 draws at 0.25.
    context.SetAlpha(context.Alpha() * m_alpha);
    auto addShape = [&](const CRect& r) {
        context.BeginPath();
        if (m_cornerRadius > 0) {
            context.AddRoundedRect(r, m_cornerRadius);
        } else {
            context.AddRect(r);
        }
    };
    // The shadow is the background's shape, shifted and without blur, so a view without a visible
    // background casts none.
    if (!outside && m_shadowOpacity > 0 && m_background && m_background->alpha > 0) {
        CColor shadow = m_shadowColor;
        shadow.alpha *= m_shadowOpacity;
        context.SetFillColor(shadow);
        addShape(Offset(bounds, m_shadowOffset.width, m_shadowOffset.height));
        context.FillPath();
    }
    if (!outside && m_background && m_background->alpha > 0) {
        context.SetFillColor(*m_background);
        addShape(bounds);
        context.FillPath();
    }
    if (!outside && m_backgroundPattern) {
        const CSize tile = m_backgroundPattern.Size();
        if (tile.width > 0 && tile.height > 0) {
            context.SaveGState();
            addShape(bounds);
            context.Clip();
            // Tiles are laid as a bitmap context lays them (y up); turned
            // over at the origin, the picture's first row lies at the top.
            context.TranslateCTM(bounds.origin.x, bounds.origin.y);
            context.ScaleCTM(1, -1);
            // With a tile 20 high the rectangle runs from -20 to 0, which the flip turns into 0 to
            // 20 below the bounds' top edge.
            context.DrawTiledImage(MakeRect(0, -tile.height, tile.width, tile.height), m_backgroundPattern);
            context.RestoreGState();
        }
    }
    // A state of its own for the clip, which is dropped again before the border is stroked.
    context.SaveGState();
    if (m_clips) {
        addShape(bounds);
        context.Clip();
    }
    if (!outside) {
        t_drawing.push_back(this);
        context.SaveGState();
        Draw(context, bounds);
        context.RestoreGState();
        t_drawing.pop_back();
        // A view skipped as outside the area does not get here and keeps its flag.
        m_needsDisplay = false;
    }
    // A copy, because drawing a subview may change the list during the walk.
    const std::vector<ViewPtr> subviews = m_subviews;
    for (const ViewPtr& view : subviews) {
        view->Render(context);
    }
    context.RestoreGState();
    if (!outside && m_borderWidth > 0) {
        context.SetStrokeColor(m_borderColor);
        context.SetLineWidth(m_borderWidth);
        // The border lies inside the bounds.
        const double half = m_borderWidth / 2.0;
        // A stroke is centred on its path, so the path moves in by half the width. A border of 4
        // on 100 by 50 runs along 96 by 46, and a corner radius of 10 becomes 8, which puts the
        // outer edge back at 10.
        const CRect inner = Inset(bounds, half, half);
        // A border too thick for the bounds leaves no inner rectangle, and then nothing is
        // stroked.
        if (!IsNull(inner)) {
            context.BeginPath();
            if (m_cornerRadius > 0) {
                context.AddRoundedRect(inner, std::max(0.0, m_cornerRadius - half));
            } else {
                context.AddRect(inner);
            }
            context.StrokePath();
        }
    }
    context.RestoreGState();
}

} // namespace pf
