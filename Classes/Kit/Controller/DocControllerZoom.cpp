// The document controller's view set-up, zoom, double tap, the settle rule
// and the scroll-view events of the active reading view.
#include "Classes/Kit/Controller/DocController.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Views/ReadingFixedDocView.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Views/EditMenu.h"

namespace {

// Each key names one delayed call on the main run loop. Together with the controller as target it
// lets CancelPerforms withdraw that call without touching the other two.
constexpr const char* kSettleKey = "delayDrawingFastMoving";
constexpr const char* kScaleKey = "drawScalePage";
constexpr const char* kPagesBreakKey = "startProcessPagesBreak";

void HideEditMenu()
{
    pf::CEditMenu& menu = pf::CEditMenu::Shared();
    if (menu.IsMenuVisible())
        menu.SetMenuVisible(false, false);
}

} // namespace

// Puts the view back to an unzoomed state for the new rectangle. The layout is set last, when
// frame, bounds, zoom, offset and content size already have their new values.
void CMKDocController::setViewlayout(const pf::CRect& rect, int layout)
{
    setCanDragPage();
    const auto view = ActiveView();
    if (!view)
        return;
    const auto engine = Engine();
    const double w = rect.size.width, h = rect.size.height;
    view->clearCachePages();
    if (engine)
        view->nDocFormat = engine->docType();
    view->rcInitFrame = pf::MakeRect(0, 0, w, h);
    view->bDrawPart = false;
    view->SetFrame(rect);
    view->SetBounds(pf::MakeRect(0, 0, w, h));
    {
        // While byCode lives, the zoom handlers see m_zoomByCode and return early. Without it,
        // setting the scale to 1.0 could be handled as a zoom of the reader's. The block ends the
        // guard right after the call.
        const CZoomByCode byCode(m_zoomByCode);
        view->SetZoomScale(1.0);
    }
    // The total zoom is kept apart from the view's own scale, so it has to be put back with it.
    _dZoomToRectScale = 1.0;
    view->SetContentOffset(pf::CPoint{});
    view->ptOffset = pf::CPoint{};
    view->SetContentSize(pf::MakeSize(w, h));
    view->setLayout(layout);
}

void CMKDocController::setCanDragPage()
{
    const auto view = ActiveView();
    const auto settings = CMKSettingData::sharedSetting();
    if (!view || !settings)
        return;
    view->bounces = settings->bEnableHorizontalPage() || settings->bEnableVerticalPage();
}

int CMKDocController::getPageAnimationType()
{
    const auto view = ActiveView();
    // An enlarged page or view layout 1 gives type 2 whatever the settings say. Otherwise the
    // setting decides, and 0 is the answer when there are no settings.
    if (_dZoomToRectScale > 1 || (view && view->nViewLayout == 1))
        return 2;
    const auto settings = CMKSettingData::sharedSetting();
    return settings ? settings->animationType() : 0;
}

bool CMKDocController::isShowWhiteSeperate()
{
    const auto settings = CMKSettingData::sharedSetting();
    // Missing settings count as day mode, so the answer is then true.
    return !(settings && settings->bNightMode());
}

void CMKDocController::alreadyLastPage()
{
    if (const auto d = delegate())
        d->alreadyLastPage();
}

void CMKDocController::alreadyFirstPage()
{
    if (const auto d = delegate())
        d->alreadyFirstPage();
}

void CMKDocController::setLightDegree(float degree)
{
    if (const auto d = delegate())
        d->setLightDegree(degree);
}

void CMKDocController::saveLightDegree(float degree)
{
    if (const auto d = delegate())
        d->saveLightDegree(degree);
}

void CMKDocController::didDraggedCleanOperation() { removeSelections(); }

// Each call withdraws the waiting one and starts the delay again, so a run of scroll events leads
// to one delayDrawingFastMoving, counted from the last event. Nothing is scheduled once the
// controller is closing.
void CMKDocController::ScheduleSettle(double delay)
{
    pf::CRunLoop* loop = pf::MainRunLoop();
    if (!loop || isClosing())
        return;
    loop->CancelPerforms(this, kSettleKey);
    // The waiting call must not extend the controller's life, so it holds a weak pointer and does
    // nothing if the controller has gone.
    std::weak_ptr<CMKDocController> weak = weak_from_this();
    loop->PerformAfter(
        delay, this, kSettleKey,
        [weak] {
            if (const auto self = weak.lock())
                self->delayDrawingFastMoving();
        },
        weak_from_this());
}

void CMKDocController::didScrollPageRect()
{
    const auto view = ActiveView();
    if (view && view->bDrawPart)
        ScheduleSettle(kSettleDelay);
}

void CMKDocController::didScrolledPage()
{
    const auto view = ActiveView();
    if (!view)
        return;
    view->didDraggedResetEdgeView();
    updatePageNumber();
    if (view->bDrawPart)
        ScheduleSettle(kSettleDelay);
}

void CMKDocController::didScroll()
{
    if (const auto view = ActiveView())
        view->didDraggedResetEdgeView();
}

void CMKDocController::doubleTap(const pf::CPoint& point)
{
    const auto view = ActiveView();
    if (!view)
        return;
    // The way back multiplies by the inverse of the total zoom: at 2.5 the factor is 0.4, and 2.5
    // * 0.4 is 1 again.
    if (_bZoomToRect) {
        view->zoomToRectByScale(static_cast<float>(1.0 / _dZoomToRectScale));
    } else {
        const auto d = delegate();
        // Half the initial frame is passed as the size to zoom to, so a frame of 800 by 600 gives
        // 400 by 300. Without a delegate both values are 0 and the point is used unconverted.
        const pf::CRect frame = d ? d->getInitialFrame() : pf::CRect{};
        pf::CView* scene = d ? d->getSceneView() : nullptr;
        const pf::CPoint inView = scene ? view->ConvertPointFrom(point, scene) : point;
        view->zoomToRectBydoubleTap(inView, frame.size.width * 0.5f, frame.size.height * 0.5f);
    }
    _bZoomToRect = !_bZoomToRect;
}

// ---- scroll-view events ----

std::shared_ptr<pf::CView> CMKDocController::ViewForZooming(pf::CScrollView&)
{
    const auto view = ActiveView();
    CMKDocPageGroupView* group = view ? view->getAnimationView() : nullptr;
    // The view hands out a plain pointer, while the scroll view wants a shared one.
    // shared_from_this joins the existing ownership instead of starting a second one.
    return group ? group->shared_from_this() : nullptr;
}

void CMKDocController::WillBeginZooming(pf::CScrollView&, pf::CView*)
{
    if (m_zoomByCode)
        return;
    if (const auto view = ActiveView()) {
        view->removePartView();
        view->scrollViewWillBeginZooming();
    }
}

void CMKDocController::DidScroll(pf::CScrollView&)
{
    const auto view = ActiveView();
    if (!view)
        return;
    stopPlayVideo();
    view->tilePages();
    view->disableHorizontalDragging();
}

void CMKDocController::WillBeginDragging(pf::CScrollView&)
{
    // Held from here to DidEndDragging, so that a tap reported during the drag can be swallowed by
    // hitOnText.
    _isIgnoringSingleTap = true;
    HideEditMenu();
    const auto view = ActiveView();
    if (!view)
        return;
    view->setLockedPosition();
    if (!view->getIsZooming())
        view->scrollViewWillBeginDragging();
}

void CMKDocController::DidEndDragging(pf::CScrollView&, bool decelerate)
{
    _isIgnoringSingleTap = false;
    HideEditMenu();
    const auto view = ActiveView();
    if (!view)
        return;
    view->setLockedPosition();
    // A drag that ends within a zoom schedules nothing here, since EndFixedZoom plans its own
    // drawing.
    if (view->getIsZooming())
        return;
    view->disableHorizontalDragging();
    view->scrollViewDidEndDragging(decelerate);
    // If the view still glides on, the settle is left to DidEndDecelerating.
    if (!decelerate && view->bDrawPart)
        ScheduleSettle(kSettleDelay);
}

void CMKDocController::WillBeginDecelerating(pf::CScrollView&)
{
    const auto view = ActiveView();
    if (!view || view->getIsZooming())
        return;
    view->disableHorizontalDragging();
    view->scrollViewWillBeginDecelerating();
}

void CMKDocController::DidEndScrollingAnimation(pf::CScrollView&)
{
    const auto view = ActiveView();
    if (!view || view->getIsZooming())
        return;
    view->setLockedPosition();
    view->scrollViewDidEndScrollingAnimation();
}

void CMKDocController::DidEndDecelerating(pf::CScrollView&)
{
    const auto view = ActiveView();
    if (!view)
        return;
    view->scrollViewDidEndDecelerating();
    if (view->bDrawPart)
        ScheduleSettle(kSettleDelay);
}

void CMKDocController::scrollViewDidEndZooming(float scale)
{
    // The platform reports the zooms the controller and the views set by
    // code as well (back to 1 while a zoom end is handled): only the
    // reader's zooms are zoom ends.
    const auto view = ActiveView();
    if (!view || isClosing() || m_zoomByCode)
        return;
    // Covers the rest of the method, including the resetZoomScale calls in both branches, so that
    // a zoom reported because of them does not enter here again.
    const CZoomByCode byCode(m_zoomByCode);
    // A settle planned before this zoom would draw for the old scale. The fixed layout branch
    // plans a new one where it is needed.
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->CancelPerforms(this, kSettleKey);
    clearSelectionsOrAnns();
    const auto engine = Engine();
    if (engine && engine->getCurrentStrategy() == kMKStrategyReflow) {
        EndReflowZoom(*view, *engine, scale);
        return;
    }
    EndFixedZoom(*view, scale);
}

void CMKDocController::EndReflowZoom(CMKReadingFixedDocView& view, CMKDocEngine& engine, float scale)
{
    // In reflow the scale goes to the engine and the view's own zoom is reset, so the pages are
    // drawn anew at the new scale instead of being enlarged. Cached pages and page data are
    // dropped before drawPageImage, or the old scale could show again.
    engine.setCurrentPageScale(scale);
    view.resetZoomScale();
    view.scrollViewDidEndZooming();
    view.ptOffset = pf::CPoint{};
    view.waitingOperation();
    view.clearCachePages();
    const auto settings = CMKSettingData::sharedSetting();
    if (settings && (engine.docType() == kMKDocEPUB || engine.docType() == kMKDocTXT)) {
        // The pages of the old scale are void.
        settings->setPagesBreakInfo(std::nullopt);
        // An answer of 1 leaves page breaks switched off and plans no work. Any other answer
        // switches them on and starts startProcessPagesBreak after kScaleDrawDelay. A further zoom
        // within that time replaces the waiting call.
        if (engine.eGeneratePageBreak() == 1) {
            settings->setBEnablePagesBreak(false);
        } else {
            settings->setBEnablePagesBreak(true);
            if (pf::CRunLoop* loop = pf::MainRunLoop()) {
                std::weak_ptr<CMKDocController> weak = weak_from_this();
                loop->CancelPerforms(this, kPagesBreakKey);
                loop->PerformAfter(
                    kScaleDrawDelay, this, kPagesBreakKey,
                    [weak] {
                        if (const auto self = weak.lock())
                            self->startProcessPagesBreak();
                    },
                    weak_from_this());
            }
        }
    }
    cleanCachePageData();
    drawPageImage();
}

void CMKDocController::EndFixedZoom(CMKReadingFixedDocView& view, float scale)
{
    cancelDrawPartQueueOperation();
    // The view's own zoom is reset after each zoom end, so scale is relative to the last one and
    // the total is the product: 1.5 followed by 1.2 gives 1.8.
    _dZoomToRectScale *= static_cast<double>(scale);
    _bZoomToRect = _dZoomToRectScale > 1;
    view.removePartView();
    stopPlayVideo();
    // At or below the minimum the total is set to exactly 1.0 rather than left as the product. A
    // total of 2.0 with a scale of 0.4 would otherwise stay at 0.8, below the fitted size.
    if (scale <= view.MinimumZoomScale()) {
        // Back at the fitted size.
        _bZoomToRect = false;
        _dZoomToRectScale = 1.0;
        view.dScale = 1.0;
        view.resetZoomScale();
        view.setToFitViewLayout();
        view.ptOffset = view.ContentOffset();
        view.scrollViewDidEndZooming();
        view.setLockedPosition();
        showPagesAnnInfo();
        return;
    }
    // The offset is read before the scale is applied and reset, and put back afterwards, so that
    // the place the reader zoomed to survives those steps.
    const pf::CPoint offset = view.ContentOffset();
    view.dScale = _dZoomToRectScale;
    view.setViewScale(scale);
    view.resetZoomScale();
    view.resetImageViewScaleFrame();
    view.SetContentOffset(offset);
    view.ptOffset = offset;
    view.setEdgeViewImage();
    view.scrollViewDidEndZooming();
    view.setDrawPartStatus();
    view.setLockedPosition();
    pf::CRunLoop* loop = pf::MainRunLoop();
    if (!loop)
        return;
    std::weak_ptr<CMKDocController> weak = weak_from_this();
    // bDrawPart is read only after setDrawPartStatus has run for the new scale. If it is set, the
    // settle call does the drawing after kZoomSettleDelay, otherwise drawScalePage runs after
    // kScaleDrawDelay.
    if (view.bDrawPart) {
        ScheduleSettle(kZoomSettleDelay);
    } else {
        loop->CancelPerforms(this, kScaleKey);
        loop->PerformAfter(
            kScaleDrawDelay, this, kScaleKey,
            [weak] {
                if (const auto self = weak.lock())
                    self->drawScalePage();
            },
            weak_from_this());
    }
}
