/*
 * Draws a text selection and sorts one finger's touches into handle drags, taps on the selection
 * and taps beside it. The rectangles set by setRectArray yield the caret points, the handle areas
 * and the handle images through PlaceCarets, and Draw paints from the same array. A gesture
 * recognizer feeds the touches in: touchesBegan decides whether a handle is taken, and the two
 * drag flags it sets steer the move, end and cancel steps. The view does not move its own carets
 * during a drag; they change when new rectangles arrive.
 */
#include "Classes/Kit/Views/SelectionView.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Views/SelectionGeometry.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Gestures.h"

#include <algorithm>

// Hands one finger's touches on the selection to the view. A touch that
// starts on a handle is claimed at once (the scroll view and the scene's
// presses then let it go); any other touch is watched without being
// claimed, so a press or a scroll over the selection still works.
class CMKSelectionTouchWatch : public pf::CGestureRecognizer {
public:
    explicit CMKSelectionTouchWatch(CMKSelectionView* view) : m_view(view)
    {
        // Cancellation arrives through the action and not through a touch override, so the other
        // states are ignored here.
        SetAction([this](pf::CGestureRecognizer& r) {
            if (r.State() == pf::EGestureState::kCancelled)
                m_view->touchesCancelled(r.Location());
        });
    }

protected:
    void TouchBegan(pf::CPoint point) override
    {
        m_view->touchesBegan(point);
        if (m_view->isDraggingHandle())
            Recognize(pf::EGestureState::kBegan);
    }
    void TouchMoved(pf::CPoint point) override
    {
        m_view->touchesMoved(point);
        if (m_view->isDraggingHandle())
            Change();
    }
    void TouchEnded(pf::CPoint point) override
    {
        // Read before the view handles the end of the touch, because EndDrag clears the flags. The
        // view is not asked again afterwards, as its delegate may have dropped it.
        const bool dragging = m_view->isDraggingHandle();
        m_view->touchesEnded(point);
        if (dragging)
            Finish();
        else
            Fail();
    }

private:
    CMKSelectionView* m_view; // the view owns the watch
};

namespace {

// Caret colour, line width and the selection's fill.
const pf::CColor kCaretColour = pf::MakeColor(0, 0, 1, 1);
const pf::CColor kSelectionFill = pf::MakeColor(0.05, 0.47, 0.85, 0.36);
// Handles are centred this far above the start and below the end point.
constexpr double kHandleOffset = 8;
constexpr double kHandleImageSide = 16;

// A handle point kept near the view, so that a far rectangle never puts a
// handle image millions of points away.
pf::CPoint NearBounds(const pf::CPoint& p, const pf::CRect& bounds)
{
    // The reach is 32 points: in a view 600 wide, an x of 5000 becomes 632 and an x of -900
    // becomes -32.
    const double reach = kHandleImageSide * 2;
    return pf::MakePoint(std::clamp<double>(p.x, pf::MinX(bounds) - reach, pf::MaxX(bounds) + reach),
                         std::clamp<double>(p.y, pf::MinY(bounds) - reach, pf::MaxY(bounds) + reach));
}

// The position given here is provisional, since the callers set the centre next. Without a path or
// a loadable picture the handle stays an empty 16 by 16 view; otherwise it takes the picture's
// size.
std::shared_ptr<pf::CImageView> MakeHandle(const pf::CPoint& p)
{
    auto handle = std::make_shared<pf::CImageView>(pf::MakeRect(p.x, p.y, kHandleImageSide, kHandleImageSide));
    const std::u16string& path = CMKSettingData::sharedSetting()->selectTextImagePath();
    if (!path.empty())
        handle->SetImage(pf::CImage::FromFile(pf::ToUTF8(path)));
    if (handle->Image())
        handle->SizeToFit();
    return handle;
}

} // namespace

CMKSelectionView::CMKSelectionView(const pf::CRect& frame) : pf::CView(frame) { SetBackgroundColor(std::nullopt); }

std::shared_ptr<CMKSelectionView> CMKSelectionView::initWithFrame(const pf::CRect& frame)
{
    auto view = std::make_shared<CMKSelectionView>(frame);
    // The touch watch is attached here and not in the constructor, so a view made without this
    // function gets no touches from it.
    view->m_watch = std::make_shared<CMKSelectionTouchWatch>(view.get());
    view->AddGestureRecognizer(view->m_watch);
    return view;
}

CMKSelectionView::~CMKSelectionView()
{
    // The watch holds a raw pointer to this view, so it is detached before the view goes.
    m_delegate = nullptr;
    if (m_watch)
        RemoveGestureRecognizer(m_watch.get());
}

void CMKSelectionView::setRectArray(std::vector<pf::CRect> rects)
{
    m_rectArray = std::move(rects);
    PlaceCarets();
    SetNeedsDisplay();
}

bool CMKSelectionView::isInRect(const pf::CPoint& p, const pf::CRect& r)
{
    return r.origin.x < p.x && p.x < r.origin.x + r.size.width && r.origin.y < p.y && p.y < r.origin.y + r.size.height;
}

// Rectangles with non-finite values are passed over: if only the first of three is such, the
// result is 1 and 2. When none can be drawn the outputs are left untouched and must not be used.
bool CMKSelectionView::DrawableEnds(size_t* first, size_t* last) const
{
    bool found = false;
    for (size_t i = 0; i < m_rectArray.size(); ++i) {
        if (!MKIsFiniteRect(m_rectArray[i]))
            continue;
        if (!found)
            *first = i;
        *last = i;
        found = true;
    }
    return found;
}

// For a single rectangle (100, 200, 50, 20) the start point is (100, 200) with the handle area
// (95, 190, 10, 10), and the end point is (150, 220) with (145, 220, 10, 10). Without a drawable
// rectangle the previous values stay, which is why touchesBegan checks DrawableEnds itself.
void CMKSelectionView::PlaceCarets()
{
    size_t first = 0, last = 0;
    if (!DrawableEnds(&first, &last))
        return;
    const pf::CRect a = m_rectArray[first];
    m_ptStart = a.origin;
    m_rcStartRect = pf::MakeRect(a.origin.x - kHandleSide / 2, a.origin.y - kHandleSide, kHandleSide, kHandleSide);
    setStartPointViewPos(m_ptStart);
    const pf::CRect b = m_rectArray[last];
    m_ptEnd = pf::MakePoint(double(b.origin.x) + b.size.width, double(b.origin.y) + b.size.height);
    m_rcEndRect = pf::MakeRect(m_ptEnd.x - kHandleSide / 2, m_ptEnd.y, kHandleSide, kHandleSide);
    setEndPointViewPos(m_ptEnd);
}

void CMKSelectionView::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    size_t first = 0, last = 0;
    if (!DrawableEnds(&first, &last))
        return;
    // Repeated at drawing time because the handle images are clamped to the bounds, which may have
    // changed since the rectangles were set.
    PlaceCarets();
    const pf::CRect bounds = Bounds();
    const pf::CRect frame = Frame();
    context.SetLineWidth(1);
    context.SetStrokeColor(kCaretColour);
    // Carets are lines; only their part inside the view is drawn.
    const auto caret = [&](double x, double top, double height) {
        // The line is treated as a rectangle one point wide around x, so that it can be cut to the
        // bounds like the fills.
        const pf::CRect shown = MKVisiblePart(pf::MakeRect(x - 0.5, top, 1, height), bounds);
        if (pf::IsNull(shown))
            return;
        context.BeginPath();
        context.MoveToPoint(x, pf::MinY(shown));
        context.AddLineToPoint(x, pf::MaxY(shown));
        context.StrokePath();
    };
    const pf::CRect a = m_rectArray[first];
    caret(a.origin.x, a.origin.y, a.size.height);
    context.SetFillColor(kSelectionFill);
    for (size_t i = first; i <= last; ++i) {
        const pf::CRect& r = m_rectArray[i];
        const pf::CRect shown = MKVisiblePart(
            pf::MakeRect(r.origin.x - frame.origin.x, r.origin.y - frame.origin.y, r.size.width, r.size.height),
            bounds);
        if (!pf::IsNull(shown))
            context.FillRect(shown);
    }
    const pf::CRect b = m_rectArray[last];
    caret(double(b.origin.x) + b.size.width, b.origin.y, b.size.height);
}

// The image is made on the first call and reused later. Clamping comes before the offset: (100,
// 200) inside the view puts the centre at (100, 192).
void CMKSelectionView::setStartPointViewPos(const pf::CPoint& point)
{
    const pf::CPoint p = NearBounds(point, Bounds());
    if (!m_startPointView) {
        m_startPointView = MakeHandle(p);
        AddSubview(m_startPointView);
    }
    m_startPointView->SetCenter(pf::MakePoint(p.x, p.y - kHandleOffset));
}

void CMKSelectionView::setEndPointViewPos(const pf::CPoint& point)
{
    const pf::CPoint p = NearBounds(point, Bounds());
    if (!m_endPointView) {
        m_endPointView = MakeHandle(p);
        AddSubview(m_endPointView);
    }
    m_endPointView->SetCenter(pf::MakePoint(p.x, p.y + kHandleOffset));
}

double CMKSelectionView::TapMargin() const { return pf::CurrentDevice().IsTablet() ? kTabletMargin : kPhoneMargin; }

void CMKSelectionView::touchesBegan(const pf::CPoint& point)
{
    const auto grown = [](const pf::CRect& r) {
        // Both sides of the area take the handle rectangle's width.
        return pf::MakeRect(r.origin.x - kHandleReach, r.origin.y - kHandleReach, r.size.width + 2 * kHandleReach,
                            r.size.width + 2 * kHandleReach);
    };
    size_t first = 0, last = 0;
    // Without a rectangle there is no handle to take.
    if (!DrawableEnds(&first, &last))
        return;
    // The start handle is tested first and wins where the areas overlap. For a rectangle (100,
    // 200, 20, 20) the grown areas are (75, 170, 50, 50) and (95, 200, 50, 50), so a touch at
    // (110, 210) takes the start.
    if (isInRect(point, grown(m_rcStartRect))) {
        // Set even without a delegate, since the touch watch claims the touch by this flag.
        m_bChangedStartPoint = true;
        if (m_delegate)
            m_delegate->beginChangeSelectStartPoint(point, m_ptEnd);
    } else if (isInRect(point, grown(m_rcEndRect))) {
        m_bChangedEndPoint = true;
        if (m_delegate)
            m_delegate->beginChangeSelectEndPoint(m_ptStart, point);
    }
}

void CMKSelectionView::touchesMoved(const pf::CPoint& point)
{
    if (!m_delegate)
        return;
    if (m_bChangedStartPoint)
        m_delegate->changingSelectStartPoint(point, m_ptEnd);
    else if (m_bChangedEndPoint)
        m_delegate->changingSelectEndPoint(m_ptStart, point);
}

// Call this only while a handle is dragged: when the start flag is off, the drag is taken to be
// the end handle's. The flags change before the delegate is called.
void CMKSelectionView::EndDrag(const pf::CPoint& point)
{
    // The delegate may drop this view: nothing is touched after the call.
    ReadingSelectViewDelegate* delegate = m_delegate;
    if (m_bChangedStartPoint) {
        m_bChangedStartPoint = false;
        m_isInCurrentRect = true;
        if (delegate)
            delegate->didChangedSelectStartPoint(point, m_ptEnd);
    } else {
        m_bChangedEndPoint = false;
        m_isInCurrentRect = true;
        if (delegate)
            delegate->didChangedSelectEndPoint(m_ptStart, point);
    }
}

void CMKSelectionView::touchesEnded(const pf::CPoint& point)
{
    if (isDraggingHandle()) {
        EndDrag(point);
        return;
    }
    // Keeps the view alive while the delegate runs, as it may release the last other reference in
    // answer to the tap.
    const auto self = shared_from_this();
    ReadingSelectViewDelegate* delegate = m_delegate;
    const double m = TapMargin();
    for (const pf::CRect& r : m_rectArray) {
        // On a phone the margin of 10 turns (100, 200, 50, 20) into (90, 190, 70, 40). The first
        // match ends the search.
        if (isInRect(point,
                     pf::MakeRect(r.origin.x - m, r.origin.y - m, r.size.width + 2 * m, r.size.height + 2 * m))) {
            m_isInCurrentRect = true;
            if (delegate)
                delegate->showSelectionMenu();
            return;
        }
    }
    m_isInCurrentRect = false;
    if (delegate)
        delegate->removeSelectionView(this);
}

// A cancelled drag is reported like a finished one at the last point. Any other cancelled touch is
// passed on only if the last completed touch was not on the selection.
void CMKSelectionView::touchesCancelled(const pf::CPoint& point)
{
    if (isDraggingHandle()) {
        EndDrag(point);
        return;
    }
    if (!m_isInCurrentRect && m_delegate)
        m_delegate->selectCancelled(point);
}
