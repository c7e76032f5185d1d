/*
 * Shows a text selection on a host view and relays the touches made on it. Each update through
 * addSelectionText resizes the selection view or builds it, does the same for the magnifier pair,
 * and then hands over the rectangles. Touch reports come back from the selection view through its
 * delegate interface and go on to this controller's own delegate if one is set. The start, end and
 * magnifier points are plain state that the owner has to set before the calls that read them. The
 * two magnifier views are made together and dropped together, which lets setMagnifyVisible use
 * both after MakeMagnifier.
 */
#include "Classes/Kit/Views/SelectionTextController.h"

#include "Classes/Kit/Views/DocPageView.h"
#include "Platform/Views/EditMenu.h"

namespace {

// A null view gives an empty weak pointer, so the getters return null for it. Any other view must
// already be owned by a shared_ptr, or shared_from_this has nothing to share.
std::weak_ptr<CMKDocPageView> WeakPage(CMKDocPageView* view)
{
    if (view == nullptr)
        return {};
    return std::static_pointer_cast<CMKDocPageView>(view->shared_from_this());
}

} // namespace

// The selection view is shared and may outlive this object, so its raw delegate pointer is cleared
// before the controller goes.
CMKSelectionTextController::~CMKSelectionTextController()
{
    if (m_selectionView) {
        m_selectionView->setSelectDelegate(nullptr);
        m_selectionView->RemoveFromSuperview();
    }
    DropMagnifier();
}

void CMKSelectionTextController::setFirstDocPageView(CMKDocPageView* view) { m_firstDocPageView = WeakPage(view); }

void CMKSelectionTextController::setSecondDocPageView(CMKDocPageView* view) { m_secondDocPageView = WeakPage(view); }

void CMKSelectionTextController::addSelectionText(const pf::CRect& frame, const std::vector<pf::CRect>& rects,
                                                  pf::CView& view)
{
    m_dataArray = rects;
    // The origin is dropped so that the overlay's coordinates equal those of the host view: a
    // frame of (30, 40, 600, 800) becomes (0, 0, 600, 800).
    const pf::CRect own = pf::MakeRect(0, 0, frame.size.width, frame.size.height);
    if (m_selectionView) {
        m_selectionView->SetFrame(own);
    } else {
        m_selectionView = CMKSelectionView::initWithFrame(own);
        m_selectionView->setSelectDelegate(this);
        m_selectionView->SetTag(kMKSelectionViewTag);
        view.AddSubview(m_selectionView);
        view.BringSubviewToFront(m_selectionView.get());
    }
    if (m_magnifyView) {
        // The magnify point is the lower left corner: with (200, 300) the frame is (200, 185, 115,
        // 115).
        m_magnifyView->SetFrame(pf::MakeRect(m_ptMagnify.x, m_ptMagnify.y - kMagnifySize, kMagnifySize, kMagnifySize));
    } else {
        m_magnifyView = MagnifyView::initWithFrame(pf::CRect{});
        m_magnifyView->SetTag(kMKMagnifyViewTag);
        view.AddSubview(m_magnifyView);
    }
    if (m_magnifyGlass) {
        m_magnifyGlass->SetFrame(pf::MakeRect(m_ptMagnify.x, m_ptMagnify.y - kGlassSize, kGlassSize, kGlassSize));
    } else {
        m_magnifyGlass = MagnifyGlass::initWithFrame(pf::CRect{});
        m_magnifyGlass->SetTag(kMKMagnifyGlassTag);
        view.InsertSubviewAbove(m_magnifyGlass, m_magnifyView.get());
    }
    m_magnifyView->setTouchPoint(m_ptMagnify);
    m_magnifyGlass->setTouchPoint(m_ptMagnify);
    m_selectionView->setRectArray(rects);
    m_magnifyView->SetNeedsDisplay();
    m_magnifyGlass->SetNeedsDisplay();
}

void CMKSelectionTextController::MakeMagnifier(pf::CView& view)
{
    if (m_magnifyView)
        return;
    m_magnifyView = MagnifyView::initWithFrame(
        pf::MakeRect(m_ptMagnify.x, m_ptMagnify.y - kMagnifySize, kMagnifySize, kMagnifySize));
    view.AddSubview(m_magnifyView);
    m_magnifyView->SetTag(kMKMagnifyViewTag);
    // A leftover frame image is taken down first, so the host view does not keep an orphan beside
    // the new one.
    if (m_magnifyGlass)
        m_magnifyGlass->RemoveFromSuperview();
    m_magnifyGlass =
        MagnifyGlass::initWithFrame(pf::MakeRect(m_ptMagnify.x, m_ptMagnify.y - kGlassSize, kGlassSize, kGlassSize));
    m_magnifyGlass->SetTag(kMKMagnifyGlassTag);
    view.InsertSubviewAbove(m_magnifyGlass, m_magnifyView.get());
}

void CMKSelectionTextController::DropMagnifier()
{
    if (m_magnifyView)
        m_magnifyView->RemoveFromSuperview();
    if (m_magnifyGlass)
        m_magnifyGlass->RemoveFromSuperview();
    m_magnifyView.reset();
    m_magnifyGlass.reset();
}

void CMKSelectionTextController::setMagnifyVisible(bool visible, pf::CView& view)
{
    if (!visible) {
        DropMagnifier();
        return;
    }
    MakeMagnifier(view);
    m_magnifyView->setTouchPoint(m_ptMagnify);
    m_magnifyGlass->setTouchPoint(m_ptMagnify);
}

// The points, the rectangles and the page views stay as they were; hasSelection turns false
// because the pointer is reset.
void CMKSelectionTextController::removeAllSelection()
{
    pf::CEditMenu& menu = pf::CEditMenu::Shared();
    if (menu.IsMenuVisible())
        menu.SetMenuVisible(false, false);
    DropMagnifier();
    if (m_selectionView) {
        m_selectionView->setSelectDelegate(nullptr);
        m_selectionView->RemoveFromSuperview();
        m_selectionView.reset();
    }
}

// False when the second page is unset, gone or the same view as the first. The first page is not
// required to be alive.
bool CMKSelectionTextController::crossLeftAndRightPage() const
{
    const auto second = m_secondDocPageView.lock();
    return second != nullptr && second != m_firstDocPageView.lock();
}

void CMKSelectionTextController::beginChangeSelectStartPoint(const pf::CPoint& p, const pf::CPoint&)
{
    if (m_delegate)
        m_delegate->beginchangeStartPoint(p, m_ptEnd);
}

void CMKSelectionTextController::beginChangeSelectEndPoint(const pf::CPoint&, const pf::CPoint& q)
{
    if (m_delegate)
        m_delegate->beginchangeEndPoint(m_ptStart, q);
}

void CMKSelectionTextController::changingSelectStartPoint(const pf::CPoint& p, const pf::CPoint&)
{
    if (m_delegate)
        m_delegate->changeStartPoint(p, m_ptEnd);
}

void CMKSelectionTextController::changingSelectEndPoint(const pf::CPoint&, const pf::CPoint& q)
{
    if (m_delegate)
        m_delegate->changeEndPoint(m_ptStart, q);
}

// The magnifier is dropped after the report, so the delegate must not destroy this controller
// during the call.
void CMKSelectionTextController::didChangedSelectStartPoint(const pf::CPoint& p, const pf::CPoint&)
{
    if (m_delegate)
        m_delegate->didChangedStartPoint(p, m_ptEnd);
    DropMagnifier();
}

void CMKSelectionTextController::didChangedSelectEndPoint(const pf::CPoint&, const pf::CPoint& q)
{
    if (m_delegate)
        m_delegate->didChangedEndPoint(m_ptStart, q);
    DropMagnifier();
}

void CMKSelectionTextController::selectCancelled(const pf::CPoint& point)
{
    if (m_delegate)
        m_delegate->selectCancelled(point);
}

void CMKSelectionTextController::removeSelectionView(pf::CView* view)
{
    if (m_delegate)
        m_delegate->cancelSelectText(view);
}

void CMKSelectionTextController::showSelectionMenu()
{
    if (m_delegate)
        m_delegate->showSelectionMenu();
}
