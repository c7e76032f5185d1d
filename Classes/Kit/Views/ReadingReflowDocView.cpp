/*
 * Adapts the fixed reading view to reflowed pages by overriding its layout, zoom and image steps.
 * Both pages of the current group share one page number and the initial page rectangle, whatever
 * rectangle the caller passes. The delegate's answers decide whether the column separator shows,
 * and the images then go on to the fixed view.
 */
#include "Classes/Kit/Views/ReadingReflowDocView.h"

#include "Classes/Kit/Core/SettingData.h"

namespace {
constexpr double kReflowViewMinZoom = 0.1;
constexpr double kReflowViewMaxZoom = 6.0;
} // namespace

std::shared_ptr<CMKReadingReflowDocView> CMKReadingReflowDocView::initWithFrame(const pf::CRect& frame)
{
    // Setup waits until make_shared returns, since virtual calls from a base constructor would not
    // reach this class's overrides.
    auto view = std::make_shared<CMKReadingReflowDocView>(frame);
    view->InitDocView();
    return view;
}

void CMKReadingReflowDocView::initLayout()
{
    initFlowLayout();
    const auto delegate = Delegate();
    if (CMKDocPageGroupView* group = getCurrentReadingPageView())
        group->setSperatedImage(delegate && delegate->isShowWhiteSeperate());
    nDisOfTwoPage = 0;
    resetZoomScale();
}

void CMKReadingReflowDocView::resetZoomScale()
{
    if (ZoomScale() != 1)
        SetZoomScale(1);
    SetZoomLimits(kReflowViewMinZoom, kReflowViewMaxZoom);
}

void CMKReadingReflowDocView::resetScrollViewSize(const pf::CRect& rect)
{
    CMKReadingFixedDocView::resetScrollViewSize(rect);
    // Comes after the base call, so the reflow limits stand whatever the base set.
    SetZoomLimits(kReflowViewMinZoom, kReflowViewMaxZoom);
}

int CMKReadingReflowDocView::setPageCustomLayoutPageNumber(int page, const pf::CRect&)
{
    CMKDocPageGroupView* group = getCurrentReadingPageView();
    if (!group)
        return page;
    // Page 7 gives both descriptors 7, not 7 and 8; a missing one is skipped.
    for (const auto& d : {group->leftData(), group->rightData()}) {
        if (d) {
            d->setNPageNumber(page);
            d->setRcPage(getIntialDocPageRect());
        }
    }
    return group->leftData() ? group->leftData()->nPageNumber() : page;
}

void CMKReadingReflowDocView::setImageViewImage(const pf::CImage& left, const pf::CImage& right)
{
    CMKDocPageGroupView* group = getCurrentReadingPageView();
    const auto delegate = Delegate();
    // Without a delegate, or under the fixed layout, the group loses its separator instead.
    if (group && delegate && delegate->getDocStrategy() == 1) {
        group->setSperatedImage(delegate->isShowWhiteSeperate());
        if (!delegate->canPageNext()) {
            // The last page: no column to separate, the book's background
            // around it.
            group->removeSeperatedImageView();
            const auto& color = CMKSettingData::sharedSetting()->backgroundColor();
            SetBackgroundColor(color ? *color : pf::ClearColor());
        }
    } else if (group) {
        group->removeSeperatedImageView();
    }
    // Runs on every path, even with no group, after the separator is settled.
    CMKReadingFixedDocView::setImageViewImage(left, right);
}

void CMKReadingReflowDocView::setCellViewBackground(CMKDocPageGroupView& group)
{
    for (CMKDocPageView* view : {group.imageViewLeft(), group.imageViewRight()}) {
        if (view)
            view->SetBackgroundColor(pf::ClearColor());
    }
}

void CMKReadingReflowDocView::scrollViewDidEndZooming()
{
    // Replaces the fixed view's handler, which is not called.
    bBeganZooming = false;
    bounces = false;
    SetContentInset(pf::CEdgeInsets{});
}
