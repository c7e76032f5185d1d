/*
 * Builds and rearranges the views for one screenful: a group with one or two page views, their
 * images, and the column separator. Geometry flows from rcInitFrame: setLayout makes and places
 * the page views, setBaseRectfromSize fits them to the real page sizes and stores the unscaled
 * frames, and zoomToFitScale multiplies those stored frames. So the rectangle has to be set before
 * the layout, and the base sizes before a zoom. Images may come from other threads and are carried
 * to the main thread, while the geometry calls act at once on the caller's thread. A separate
 * helper works out the next scroll step inside a zoomed page.
 */
#include "Classes/Kit/Views/DocPageView.h"

#include "Classes/Kit/Views/PageViewGeometry.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"

#include <algorithm>
#include <cmath>

namespace {

// What a page whose image cannot be made shows instead of a blank.
constexpr std::u16string_view kUnreadableKey = u"STRING_PAGE_CANNOT_BE_SHOWN";
constexpr std::u16string_view kUnreadableText = u"This page cannot be shown.";

// Runs fn for the view on the main thread: at once when this is it (or no
// main loop is installed, as in a tree built off screen), else posted; a
// view gone by the time the post runs is left alone.
template <class V, class Fn>
void OnMainForPageView(const std::shared_ptr<V>& view, Fn fn)
{
    // On the main thread the change is finished when the caller gets control back; from another
    // thread it is still pending then, so such a caller can't read the result straight away.
    if (pf::IsMainThread() || pf::MainRunLoop() == nullptr) {
        fn(*view);
        return;
    }
    // A weak pointer keeps a waiting post from prolonging the view's life. The lock inside the
    // post then holds the view until fn has returned.
    std::weak_ptr<V> weak = view;
    pf::PostToMain([weak, fn = std::move(fn)]() mutable {
        if (const std::shared_ptr<V> held = weak.lock())
            fn(*held);
    });
}

// A usable page size: both sides finite and above zero.
bool IsUsablePageSize(const pf::CSize& size)
{
    // The finite test is needed beside the comparison, since an infinite side would pass "> 0" and
    // spread into every frame computed from it.
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

// Scales the origin along with the size, so that the second page of a pair stays against the
// first: a page at x 400, 400 wide, goes at scale 2 to x 800, 800 wide.
pf::CRect ScaledPageRect(const pf::CRect& r, double s)
{
    return pf::MakeRect(double(r.origin.x) * s, double(r.origin.y) * s, double(r.size.width) * s,
                        double(r.size.height) * s);
}

} // namespace

// ---- page view ----

CMKDocPageView::CMKDocPageView(const pf::CRect& frame) : pf::CImageView(pf::Integral(frame))
{
    SetUserInteractionEnabled(true);
    MKInstallPageViewGeometry();
}

CMKDocPageView::~CMKDocPageView() = default;

void CMKDocPageView::setFrame(const pf::CRect& frame) { SetFrame(pf::Integral(frame)); }

// The unreadable text needs both an empty image and page data that reports the failure. An empty
// image alone, as for a page still loading, leaves the view blank, and a real image takes an
// earlier text away.
void CMKDocPageView::drawBackgroundImage(const pf::CImage& image)
{
    SetImage(image);
    ShowUnreadable(!image && m_docPageData && m_docPageData->bUnreadable());
    if (m_viewVisible)
        BringSubviewToFront(m_viewVisible.get());
    SetNeedsDisplay();
}

// Makes the label on first need and keeps it for later calls; passing false removes it. The frame
// is set again on each showing, because the page view may have been resized since the label was
// made.
void CMKDocPageView::ShowUnreadable(bool unreadable)
{
    if (!unreadable) {
        if (m_unreadable) {
            m_unreadable->RemoveFromSuperview();
            m_unreadable.reset();
        }
        return;
    }
    const pf::CRect bounds = Bounds();
    const pf::CRect frame = pf::MakeRect(0, 0, bounds.size.width, bounds.size.height);
    if (!m_unreadable) {
        m_unreadable = pf::CLabel::Create(frame);
        m_unreadable->SetText(pf::CBundle::Main().LocalizedString(kUnreadableKey, kUnreadableText));
        m_unreadable->SetTextAlignment(pf::ETextAlignment::kCenter);
        m_unreadable->SetNumberOfLines(0);
        m_unreadable->SetCenterVertically(true);
        m_unreadable->SetTextColor(pf::MakeColor(0.3, 0.3, 0.3, 1));
        m_unreadable->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
        AddSubview(m_unreadable);
    }
    m_unreadable->SetFrame(frame);
}

void CMKDocPageView::drawTitledLayerImage(const pf::CImage& image, const pf::CRect& rect)
{
    // shared_from_this needs a view already owned by a shared pointer, so this can't be called
    // from a constructor or on a view made on the stack.
    auto self = std::static_pointer_cast<CMKDocPageView>(shared_from_this());
    OnMainForPageView(self,
                      [image, rect](CMKDocPageView& view) { view.drawTitledLayerImageOnMainThread(image, rect); });
}

void CMKDocPageView::drawTitledLayerImageOnMainThread(const pf::CImage& image, const pf::CRect& rect)
{
    // The old tile goes before the new one is added, which keeps the page at one tile at most.
    removePartView();
    auto tile = initWithFrame(rect);
    tile->SetClipsToBounds(true);
    AddSubview(tile);
    tile->setFrame(rect);
    // setFrame rounds the frame to whole points, while the bounds keep the exact size asked for.
    // The tile has no page data of its own, so an empty image never brings up the unreadable text
    // inside it.
    tile->SetBounds(pf::MakeRect(0, 0, rect.size.width, rect.size.height));
    tile->drawBackgroundImage(image);
    m_viewVisible = std::move(tile);
}

void CMKDocPageView::removePartView()
{
    if (!m_viewVisible)
        return;
    m_viewVisible->RemoveFromSuperview();
    m_viewVisible.reset();
}

// ---- page group ----

CMKDocPageGroupView::CMKDocPageGroupView(const pf::CRect& frame) : pf::CView(frame)
{
    m_rcCellOriginal = frame;
    SetUserInteractionEnabled(true);
    std::lock_guard<std::mutex> hold(m_conditionloadPages);
    m_isloadingPages = false;
}

// leftView and rightView hand out shared ownership, so a page view may outlive its group.
// Detaching both here leaves no such view attached to a group that is gone.
CMKDocPageGroupView::~CMKDocPageGroupView()
{
    removeSeperatedImageView();
    for (auto* view : {m_left.get(), m_right.get()}) {
        if (view) {
            view->SetBackgroundColor(std::nullopt);
            view->RemoveFromSuperview();
        }
    }
}

void CMKDocPageGroupView::setRcCellOriginal(const pf::CRect& rect) { m_rcCellOriginal = pf::Integral(rect); }

// The format is copied once, at creation, so the group's nDocFormat has to be set before setLayout
// first makes the page views.
std::shared_ptr<CMKDocPageView> CMKDocPageGroupView::MakePageView(const pf::CRect& frame)
{
    auto view = CMKDocPageView::initWithFrame(frame);
    view->SetClipsToBounds(true);
    view->nDocFormat = nDocFormat;
    AddSubview(view);
    return view;
}

// Existing page views are reused with their data and images, and missing ones are created. The
// sizes come from rcInitFrame, which must be set first: 1024 by 768 in layout 2 gives two pages of
// 512 by 768, the right one at x 512.
void CMKDocPageGroupView::setLayout(int layout)
{
    m_nViewLayout = layout;
    const double x = rcInitFrame.origin.x, y = rcInitFrame.origin.y;
    const double w = rcInitFrame.size.width, h = rcInitFrame.size.height;
    if (layout == 2 || layout == 3) {
        const pf::CRect left = pf::MakeRect(0, 0, w * 0.5, h);
        const pf::CRect right = pf::MakeRect(w * 0.5, 0, w * 0.5, h);
        if (m_left)
            m_left->setFrame(left);
        else
            m_left = MakePageView(left);
        if (m_right)
            m_right->setFrame(right);
        else
            m_right = MakePageView(right);
        if (auto d = m_left->docPageData())
            d->setRcPart(m_left->Frame());
        // The visible part is counted from the page's own corner, not the group's, hence the zero
        // origin for the right page. The left page starts at zero in the group anyway.
        if (auto d = m_right->docPageData())
            d->setRcPart(pf::MakeRect(0, 0, m_right->Frame().size.width, m_right->Frame().size.height));
    } else {
        const pf::CRect whole = pf::MakeRect(0, 0, w, h);
        if (m_left) {
            m_left->setFrame(whole);
            if (auto d = m_left->docPageData())
                d->setRcPart(pf::MakeRect(x, y, w, h));
        } else {
            m_left = MakePageView(whole);
            if (auto d = m_left->docPageData())
                d->setRcPart(m_left->Frame());
        }
        // Going back to one page drops the group's hold on the right view and, with it, on that
        // view's page data; rightData is null from here on.
        if (m_right) {
            m_right->RemoveFromSuperview();
            m_right.reset();
        }
    }
    for (const auto& d : {leftData(), rightData()}) {
        if (d)
            d->setNFitType(layout == 1 ? 1 : 0);
    }
}

// Works at scale 1. In a 1024 by 768 view, pages of 400 by 600 and 400 by 500 give bounds of 800
// by 600, the right page at y 50, and a cell rectangle at 112, 84. A pair larger than the view on
// one axis gets origin 0 there instead of a negative one.
void CMKDocPageGroupView::setBaseRectfromSize(pf::CSize left, pf::CSize right)
{
    const double W = rcInitFrame.size.width, H = rcInitFrame.size.height;
    const bool two = m_nViewLayout == 2 || m_nViewLayout == 3;
    if (two && IsUsablePageSize(left) && IsUsablePageSize(right) && m_left && m_right) {
        const double lw = left.width, lh = left.height, rw = right.width, rh = right.height;
        const double wsum = lw + rw, hmax = std::max(lh, rh);
        SetBounds(pf::MakeRect(0, 0, wsum, hmax));
        m_left->setFrame(pf::MakeRect(0, (hmax - lh) * 0.5, lw, lh));
        m_right->setFrame(pf::MakeRect(lw, (hmax - rh) * 0.5, rw, rh));
        setRcCellOriginal(pf::MakeRect((std::max(wsum, W) - wsum) * 0.5, (std::max(hmax, H) - hmax) * 0.5, wsum, hmax));
    } else if (two && m_left && m_right) {
        // A page without a usable size takes the other's, or half the view
        // when neither has one.
        pf::CSize size = IsUsablePageSize(right) ? right : left;
        if (!IsUsablePageSize(size))
            size = pf::MakeSize(W * 0.5, H);
        const double w = size.width, h = size.height;
        SetBounds(pf::MakeRect(0, 0, 2 * w, h));
        m_left->setFrame(pf::MakeRect(0, 0, w, h));
        m_right->setFrame(pf::MakeRect(w, 0, w, h));
        setRcCellOriginal(pf::MakeRect((std::max(2 * w, W) - 2 * w) * 0.5, (std::max(h, H) - h) * 0.5, 2 * w, h));
    } else if (m_left) {
        // One page without a usable size fills the view. This branch also serves a two-page layout
        // whose right view is not there.
        if (!IsUsablePageSize(left))
            left = pf::MakeSize(W, H);
        const double lw = left.width, lh = left.height;
        setRcCellOriginal(pf::MakeRect(lw < W ? (W - lw) * 0.5 : 0, lh < H ? (H - lh) * 0.5 : 0, lw, lh));
        m_left->setFrame(pf::MakeRect(0, 0, lw, lh));
    }
    for (auto* view : {m_left.get(), m_right.get()}) {
        if (view == nullptr)
            continue;
        // This frame is the base for zoomToFitScale, so it has to be stored after the pages were
        // placed above.
        if (auto d = view->docPageData())
            d->setRcViewMinimumPage(view->Frame());
        view->SetNeedsDisplay();
    }
}

void CMKDocPageGroupView::zoomToFitScale(double scale)
{
    // A scale from a damaged size or a failed zoom keeps the base size.
    if (!(std::isfinite(scale) && scale >= 0))
        scale = 1;
    // Bounds and page frames both start from stored unscaled values, never from the current ones,
    // so repeated zooms don't multiply up: scale 2 followed by 3 ends at 3, not 6.
    SetBounds(
        pf::MakeRect(0, 0, double(m_rcCellOriginal.size.width) * scale, double(m_rcCellOriginal.size.height) * scale));
    for (auto* view : {m_left.get(), m_right.get()}) {
        if (view == nullptr || !view->docPageData())
            continue;
        const pf::CRect frame = ScaledPageRect(view->docPageData()->rcViewMinimumPage(), scale);
        view->setFrame(frame);
        view->docPageData()->setRcPage(frame);
    }
}

// Passes on the rectangle, bounds and separator colour but neither the layout code nor the page
// views; setLayout still has to be called on this group.
void CMKDocPageGroupView::setOtherDatafrom(const CMKDocPageGroupView& other)
{
    rcInitFrame = other.rcInitFrame;
    SetBounds(other.Bounds());
    bSeperateWhite = other.bSeperateWhite;
}

void CMKDocPageGroupView::setIsDrawPart(bool drawPart)
{
    for (const auto& d : {leftData(), rightData()}) {
        if (d)
            d->setBDrawPart(drawPart);
    }
}

void CMKDocPageGroupView::setLayerZeroImage(const pf::CImage& left, const pf::CImage& right)
{
    auto self = std::static_pointer_cast<CMKDocPageGroupView>(shared_from_this());
    OnMainForPageView(self, [left, right](CMKDocPageGroupView& group) { group.setLayerZeroImageNow(left, right); });
}

void CMKDocPageGroupView::setLayerZeroImageNow(const pf::CImage& left, const pf::CImage& right)
{
    for (auto* view : {m_left.get(), m_right.get()}) {
        if (view)
            view->SetBackgroundColor(pf::ClearColor());
    }
    if (m_left)
        m_left->drawBackgroundImage(left);
    // The layout is read when the change runs, not when it was posted, so a right image that
    // arrives after a switch to one page is dropped.
    if ((m_nViewLayout == 2 || m_nViewLayout == 3) && m_right)
        m_right->drawBackgroundImage(right);
    SetBackgroundColor(pf::ClearColor());
    for (auto* view : {m_left.get(), m_right.get()}) {
        if (view)
            view->SetNeedsDisplay();
    }
}

// Layout 2 alone has a separator; any other layout removes it. A colour change discards the old
// view so that the code below builds one with the other picture.
void CMKDocPageGroupView::setSperatedImage(bool white)
{
    if (m_nViewLayout != 2) {
        removeSeperatedImageView();
        return;
    }
    if (white != bSeperateWhite) {
        bSeperateWhite = white;
        removeSeperatedImageView();
    }
    if (!m_separator) {
        const pf::CRect b = Bounds();
        const pf::CBundle kit = pf::CBundle::Main().KitBundle();
        const pf::CImage image =
            pf::CImage::FromFile(kit.PathForResource(white ? "reflowseperated_white" : "reflowseperated", "png"));
        // A strip 3 points wide and 768 high, centred on the bounds: at 1024 by 768 it sits at
        // 510.5, 0. With lower bounds its y is negative and it overhangs evenly. The place is
        // worked out at creation only.
        m_separator = std::make_shared<pf::CImageView>(
            pf::MakeRect((double(b.size.width) - 3) * 0.5, (double(b.size.height) - 768) * 0.5, 3, 768));
        m_separator->SetBackgroundColor(pf::ClearColor());
        m_separator->SetImage(image);
        AddSubview(m_separator);
    }
    BringSubviewToFront(m_separator.get());
}

void CMKDocPageGroupView::removeSeperatedImageView()
{
    if (!m_separator)
        return;
    m_separator->RemoveFromSuperview();
    m_separator.reset();
}

void CMKDocPageGroupView::loadNextPage(bool getData)
{
    if (auto delegate = cellViewDelegate.lock())
        delegate->loadNextPage(*this, getData);
}

void CMKDocPageGroupView::loadPreviousPage(bool getData)
{
    if (auto delegate = cellViewDelegate.lock())
        delegate->loadPreviousPage(*this, getData);
}

// ---- stepping through a zoomed page ----

pf::CRect ScrollToNextRectObject::getNextRect(const pf::CRect& page, int area, const pf::CPoint& point,
                                              const pf::CRect& window)
{
    // The room d is the distance from the window's edge to the page's edge on the chosen side.
    // Less than one point counts as none, which keeps rounding remains from producing a tiny last
    // step.
    const double ox = point.x, oy = point.y;
    const double fw = window.size.width, fh = window.size.height;
    double d = 0;
    switch (area) {
    case 0:
        d = ox - page.origin.x;
        break;
    case 1:
        d = double(page.origin.x) + page.size.width - ox - fw;
        break;
    case 2:
        d = oy - page.origin.y;
        break;
    case 3:
        d = double(page.origin.y) + page.size.height - oy - fh;
        break;
    default:
        return pf::CRect{};
    }
    // Also a NaN room, or a window without size, ends the stepping.
    if (!(d >= 1))
        return pf::CRect{};
    const double span = area < 2 ? fw : fh;
    double step = d;
    if (!(d < span)) {
        if (!(span > 0))
            return pf::CRect{};
        // Splits the room into equal steps shorter than the window, so the last one lands on the
        // page's edge. With 700 points left and a window of 300, floor(2.33) + 1 = 3 steps of
        // 233.3; the next call finds 466.7 left and again gives 233.3. Room of exactly 300 gives
        // two steps of 150.
        step = d / (std::floor(d / span) + 1);
    }
    switch (area) {
    case 0:
        return pf::MakeRect(ox - step, oy, step, fh);
    case 1:
        return pf::MakeRect(ox + step, oy, step, fh);
    case 2:
        return pf::MakeRect(ox, oy - step, fw, step);
    default:
        return pf::MakeRect(ox, oy + step, fw, step);
    }
}
