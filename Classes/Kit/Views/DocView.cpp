/*
 * Runs the scrolling view around the page groups, which are its subviews and are told apart by
 * tag. Layout creates the current group, asks the delegate for its page data and sets its page
 * views; rcInitFrame, nDocFormat and nViewLayout feed that and must be set earlier. While the user
 * scrolls, the offset is turned into the visible part of each page and stored in the page data,
 * with a flag for drawing only that part. Zoom, drag and animation state is shared through members
 * that the scroll notifications update. A touch watch placed ahead of the pan turns steep
 * one-finger moves into brightness changes and holds scrolling off meanwhile.
 */
#include "Classes/Kit/Views/DocView.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Views/Animation.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Forwards one finger's touches on the document view to its brightness
// swipe. It never recognizes, so the scroll view's own pan and the scene's
// taps see the same touches.
class CDocViewTouchWatch : public pf::CGestureRecognizer {
public:
    explicit CDocViewTouchWatch(CMKDocView* view) : m_view(view) {}

protected:
    void TouchBegan(pf::CPoint point) override { m_view->touchesBegan(point, NumberOfTouches()); }
    void TouchMoved(pf::CPoint point) override { m_view->touchesMoved(point, NumberOfTouches()); }
    void TouchEnded(pf::CPoint) override
    {
        // The view settles the swipe first, then failing ends this recognizer's turn without a
        // recognition.
        m_view->touchesEnded();
        Fail();
    }

private:
    CMKDocView* m_view; // the view owns the watch
};

// The tangent of 30 degrees: a steeper move is a brightness swipe.
constexpr double kDocViewVerticalSlope = 0.57735;
// Being above zero, this floor lets fNewLightDegree use 0 to mean that no swipe has happened.
constexpr float kDocViewLowestDegree = 0.2f;
// The document view's own offset animation.
constexpr double kDocViewOffsetAnimation = 0.2;

} // namespace

// Gesture setup is left to InitDocView, because weak_from_this yields nothing until a shared
// pointer owns the view. Create the view first, then call InitDocView.
CMKDocView::CMKDocView(const pf::CRect& frame) : CMKScrollView(frame)
{
    SetAutoresizesSubviews(true);
    SetUserInteractionEnabled(true);
    scrollEnabled = true;
    SetContentMode(pf::EContentMode::kRedraw);
    SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    SetBackgroundColor(pf::ClearColor());
    _offsetCount = 0;
}

CMKDocView::~CMKDocView()
{
    // The queue's work holds no view: cancel what waits, let the running
    // operation finish.
    if (_loadPageQueue) {
        // Cancelling comes before waiting; the other way round, the wait would last through the
        // whole backlog.
        _loadPageQueue->CancelAll();
        _loadPageQueue->WaitUntilAllFinished();
        _loadPageQueue.reset();
    }
}

void CMKDocView::InitDocView()
{
    Init();
    // The watch goes first, so that a steep first move switches scrolling
    // off before the pan may begin; a pan asked to begin then refuses.
    auto watch = std::make_shared<CDocViewTouchWatch>(this);
    // These shared pointers keep both recognizers alive while they are taken out of the view and
    // put back behind the watch.
    const auto pan = PanGestureRecognizer().shared_from_this();
    const auto pinch = PinchGestureRecognizer().shared_from_this();
    RemoveGestureRecognizer(pan.get());
    RemoveGestureRecognizer(pinch.get());
    AddGestureRecognizer(watch);
    AddGestureRecognizer(pan);
    AddGestureRecognizer(pinch);
    // The handler belongs to a recognizer that the view itself holds, so a strong pointer here
    // would form a cycle and the view would never be freed. With the view gone, the pan is
    // refused.
    std::weak_ptr<pf::CView> weak = weak_from_this();
    pan->SetShouldBegin([weak](pf::CGestureRecognizer&) {
        const auto self = std::static_pointer_cast<CMKDocView>(weak.lock());
        return self && self->scrollEnabled;
    });
}

// The first subview with the tag decides; if it is not a page group the result is null. The
// pointer carries no ownership, so don't use it after the group has been removed from the view.
CMKDocPageGroupView* CMKDocView::GroupWithTag(int tag) const
{
    for (const auto& view : Subviews()) {
        if (view->Tag() == tag)
            return dynamic_cast<CMKDocPageGroupView*>(view.get());
    }
    return nullptr;
}

// Same search, but the result keeps the group alive even after it leaves the view.
std::shared_ptr<CMKDocPageGroupView> CMKDocView::SharedGroupWithTag(int tag) const
{
    for (const auto& view : Subviews()) {
        if (view->Tag() == tag)
            return std::dynamic_pointer_cast<CMKDocPageGroupView>(view);
    }
    return nullptr;
}

// ---- creation and layout ----

void CMKDocView::setImageViewScaleView()
{
    // One thread means that the queued page loads run one after another. The queue is made once
    // and kept across later layouts.
    if (!_loadPageQueue)
        _loadPageQueue = std::make_unique<pf::COperationQueue>(pf::COperationQueue::EMode::kThreads, 1);
    const pf::CRect frame = pf::MakeRect(0, 0, rcInitFrame.size.width, rcInitFrame.size.height);
    // Repeated calls reuse the current group and only refresh its rectangle and format, so its
    // page views and their data survive a new layout.
    if (CMKDocPageGroupView* group = getCurrentReadingPageView()) {
        group->SetFrame(frame);
        group->rcInitFrame = frame;
        group->nDocFormat = nDocFormat;
        return;
    }
    auto group = CMKDocPageGroupView::initWithFrame(frame);
    group->SetTag(kMKPageGroupCurrent);
    const auto delegate = Delegate();
    // The delegate gets the group while it has its tag and frame but no page views, format or
    // rcInitFrame yet; it can't rely on those here.
    if (delegate)
        delegate->setPageData(*group, "Current");
    group->nDocFormat = nDocFormat;
    group->rcInitFrame = rcInitFrame;
    group->SetBackgroundColor(pf::ClearColor());
    group->bSeperateWhite = delegate && delegate->isShowWhiteSeperate();
    group->SetContentMode(pf::EContentMode::kScaleAspectFit);
    group->readingViewDelegate = readingDocDelegate;
    group->SetUserInteractionEnabled(true);
    // GroupWithTag searches the subviews, so the new group can't be found by its tag before this.
    AddSubview(group);
}

// The group must exist with its rectangle before setLayout divides that rectangle into pages,
// hence the order. The recorded zoom goes back to 1, and the background starts clear so that an
// earlier colour or pattern doesn't linger.
void CMKDocView::initLayout()
{
    setImageViewScaleView();
    dScale = 1.0;
    if (CMKDocPageGroupView* group = getCurrentReadingPageView())
        group->setLayout(nViewLayout);
    const auto delegate = Delegate();
    SetBackgroundColor(pf::ClearColor());
    if (delegate && delegate->getDocStrategy() == 1) {
        // The reader's colour when one is set, else its picture repeated.
        const auto settings = CMKSettingData::sharedSetting();
        if (settings->backgroundColor())
            SetBackgroundColor(settings->backgroundColor());
        else if (settings->backgroundImage())
            SetBackgroundPattern(settings->backgroundImage());
    }
}

void CMKDocView::setLayout(int layout)
{
    nViewLayout = layout;
    initLayout();
}

// Gives a neighbour the current group's rectangle, bounds and separator colour. Without a current
// group the neighbour is left as it is.
void CMKDocView::layoutPreviousPage(CMKDocPageGroupView& group)
{
    if (CMKDocPageGroupView* current = getCurrentReadingPageView())
        group.setOtherDatafrom(*current);
}

void CMKDocView::layoutNextPage(CMKDocPageGroupView& group)
{
    if (CMKDocPageGroupView* current = getCurrentReadingPageView())
        group.setOtherDatafrom(*current);
}

// Moves the group to the origin at its present size, then lets centerImage shift it on whichever
// axis is smaller than the view.
void CMKDocView::resetImageViewScaleFrame()
{
    if (CMKDocPageGroupView* group = getCurrentReadingPageView()) {
        const pf::CRect f = group->Frame();
        group->SetFrame(pf::CRect{pf::CPoint{}, f.size});
    }
    centerImage();
}

void CMKDocView::clearImageView()
{
    // The neighbours go first, because clearing them still reads the current group for its frame
    // and for the content size.
    clearEdgeImage();
    if (CMKDocPageGroupView* group = getCurrentReadingPageView())
        group->RemoveFromSuperview();
}

// ---- page groups and page views ----

CMKDocPageView* CMKDocView::getImageViewFirst() const
{
    CMKDocPageGroupView* group = getCurrentReadingPageView();
    return group ? group->imageViewLeft() : nullptr;
}

CMKDocPageView* CMKDocView::getImageViewSecond() const
{
    CMKDocPageGroupView* group = getCurrentReadingPageView();
    return group ? group->imageViewRight() : nullptr;
}

pf::CRect CMKDocView::getImageViewFirstRect() const
{
    CMKDocPageView* view = getImageViewFirst();
    return view ? view->Frame() : pf::CRect{};
}

pf::CRect CMKDocView::getImageViewSecondRect() const
{
    CMKDocPageView* view = getImageViewSecond();
    return view ? view->Frame() : pf::CRect{};
}

// Only the left page's number is compared. Any other number gives the second view, which is null
// when one page is shown, so callers must allow for null.
CMKDocPageView* CMKDocView::getImageViewByNumber(int pageNumber) const
{
    CMKDocPageView* left = getImageViewFirst();
    if (left && left->docPageData() && left->docPageData()->nPageNumber() == pageNumber)
        return left;
    return getImageViewSecond();
}

pf::CRect CMKDocView::getRectFromPageNumber(int pageNumber) const
{
    CMKDocPageView* view = getImageViewByNumber(pageNumber);
    return view ? view->Frame() : pf::CRect{};
}

CMKDocPageView* CMKDocView::getImageViewByReflowPos(CMKDocPageGroupView* group, int, int) const
{
    return group ? group->imageViewLeft() : nullptr;
}

void CMKDocView::setIsDrawPart()
{
    if (CMKDocPageGroupView* group = getCurrentReadingPageView())
        group->setIsDrawPart(bDrawPart);
}

void CMKDocView::removePartView()
{
    if (CMKDocPageView* view = getImageViewFirst())
        view->removePartView();
    if (CMKDocPageView* view = getImageViewSecond())
        view->removePartView();
}

void CMKDocView::setNextReadingPageCellView(CMKDocPageGroupView& group)
{
    if (const auto delegate = Delegate())
        delegate->toNextDocPage(true, group);
}

void CMKDocView::setPreviousReadingPageCellView(CMKDocPageGroupView& group)
{
    if (const auto delegate = Delegate())
        delegate->toPreviousDocPage(true, group);
}

// ---- coordinates ----

CMKDocPageView* CMKDocView::getReadingDocPageByAniPoint(const pf::CPoint& point) const
{
    CMKDocPageView* left = getImageViewFirst();
    CMKDocPageView* right = getImageViewSecond();
    // The point is in the group's coordinates, with the left page starting at 0. The dividing line
    // itself belongs to the left page: with a left page 400 wide, x 400 is left and 401 is right.
    if (IsTwoPages() && right && left && point.x > left->Frame().size.width)
        return right;
    return left;
}

// Converts in two stages, superview to group and then group to page, since the page can be chosen
// only once the point is in group coordinates. With no current group the point comes back
// unchanged.
pf::CPoint CMKDocView::convertPointFromSuperView(const pf::CPoint& point) const
{
    CMKDocPageGroupView* group = getCurrentReadingPageView();
    if (!group)
        return point;
    const pf::CPoint inGroup = group->ConvertPointFrom(point, Superview());
    CMKDocPageView* page = getReadingDocPageByAniPoint(inGroup);
    return page ? page->ConvertPointFrom(inGroup, group) : inGroup;
}

// Takes a point already in the group's coordinates, unlike getPageNumberfromPoint, which takes one
// in the superview's. Zero means that there is no page or no page data.
int CMKDocView::getPageNumberfromAnimationViewPoint(const pf::CPoint& point) const
{
    CMKDocPageView* page = getReadingDocPageByAniPoint(point);
    return page && page->docPageData() ? page->docPageData()->nPageNumber() : 0;
}

int CMKDocView::getPageNumberfromPoint(const pf::CPoint& point) const
{
    CMKDocPageGroupView* group = getCurrentReadingPageView();
    if (!group)
        return 0;
    return getPageNumberfromAnimationViewPoint(group->ConvertPointFrom(point, Superview()));
}

// Uses the size of rect and ignores its origin. For 400 by 600 at dScale 2 in a 1024 by 768 view
// the result is 800 by 1200 at 112, 0: centred across, and from the top where it is taller than
// the view.
pf::CRect CMKDocView::getZoomedFrameFromOriginal(const pf::CRect& rect) const
{
    const double W = rcInitFrame.size.width, H = rcInitFrame.size.height;
    const float w = static_cast<float>(double(rect.size.width) * dScale);
    const float h = static_cast<float>(double(rect.size.height) * dScale);
    const double x = w < W ? (W - w) * 0.5 : 0;
    const double y = h < H ? (H - h) * 0.5 : 0;
    return pf::MakeRect(x, y, w, h);
}

pf::CRect CMKDocView::getIntialDocPageRect() const
{
    if (IsTwoPages())
        return pf::MakeRect(0, 0, double(rcInitFrame.size.width) * 0.5, rcInitFrame.size.height);
    return rcInitFrame;
}

// The zoomed counterpart of getIntialDocPageRect. One page keeps the unscaled origin of
// rcInitFrame; of two pages, the left half is returned from the zero origin.
pf::CRect CMKDocView::getKeepZoomedDocPageRect() const
{
    const double W = rcInitFrame.size.width, H = rcInitFrame.size.height;
    if (IsTwoPages())
        return pf::MakeRect(0, 0, double(static_cast<float>(W * dScale)) * 0.5, H * dScale);
    return pf::MakeRect(rcInitFrame.origin.x, rcInitFrame.origin.y, W * dScale, H * dScale);
}

// ---- zoom, scroll and animation ----

void CMKDocView::zoomToRectByScale(float scale) { SetZoomScale(scale, true); }

void CMKDocView::zoomToRectBydoubleTap(const pf::CPoint& point, float width, float height)
{
    // The rectangle is centred on the tap: a tap at 300, 400 with 200 by 100 asks for 200, 350,
    // 200, 100.
    ZoomToRect(pf::MakeRect(point.x - width * 0.5, point.y - height * 0.5, width, height), true);
}

void CMKDocView::setOffsetAnimation(const pf::CPoint& point)
{
    // Counts the animations under way; endAnimation takes one off. The completion ignores its
    // finished flag, so an interrupted animation is counted off as well.
    ++_offsetCount;
    std::weak_ptr<pf::CView> weak = weak_from_this();
    pf::AnimateWithDuration(
        kDocViewOffsetAnimation, 0, [this, point] { SetContentOffset(point); },
        [weak](bool) {
            if (const auto self = std::static_pointer_cast<CMKDocView>(weak.lock()))
                self->endAnimation();
        },
        weak);
}

void CMKDocView::endAnimation()
{
    // Counting down comes before the zoom test, so that the count stays balanced when a zoom
    // suppresses the rest.
    --_offsetCount;
    if (bBeganZooming)
        return;
    setLockedPosition();
    scrollViewDidEndScrollingAnimation();
}

void CMKDocView::setLockedPosition() { ptWhenDragging = ContentOffset(); }

// Puts x back to the position last locked by setLockedPosition and leaves y free. It holds off
// during a zoom, which has to move the offset on both axes.
void CMKDocView::disableHorizontalDragging()
{
    if (CMKSettingData::sharedSetting()->bDirectionReverse() && !bDraggedEnd && !bBeganZooming)
        SetContentOffset(pf::MakePoint(ptWhenDragging.x, ContentOffset().y));
}

// Each axis is handled alone. Where the group is smaller, it is centred and the offset on that
// axis is zeroed, so that the two don't add up; where it is larger, it starts at 0 and keeps the
// offset. Flooring keeps whole points: (1024 - 801) / 2 = 111.5 becomes 111.
void CMKDocView::centerImage()
{
    CMKDocPageGroupView* group = getCurrentReadingPageView();
    if (!group)
        return;
    const double W = rcInitFrame.size.width, H = rcInitFrame.size.height;
    const pf::CSize g = group->Frame().size;
    double x = 0, y = 0;
    if (g.width < W) {
        x = std::floor((W - g.width) * 0.5);
        SetContentOffset(pf::MakePoint(0, ContentOffset().y));
    }
    if (g.height < H) {
        y = std::floor((H - g.height) * 0.5);
        SetContentOffset(pf::MakePoint(ContentOffset().x, 0));
    }
    group->SetFrame(pf::MakeRect(x, y, g.width, g.height));
}

void CMKDocView::setDrawPartStatus()
{
    // setDrawPartRect reads ptOffset rather than the live offset, so the offset has to be saved
    // first.
    ptOffset = ContentOffset();
    setDrawPartRect();
}

void CMKDocView::setDrawPartRect()
{
    CMKDocPageGroupView* group = getCurrentReadingPageView();
    if (!group)
        return;
    const auto left = group->leftData();
    const auto right = group->rightData();
    const pf::CRect leftFrame = getImageViewFirstRect();
    const pf::CRect rightFrame = getImageViewSecondRect();
    if (left)
        left->setRcPart(Frame());
    const pf::CSize g = group->Frame().size;
    const float x = std::min(ptOffset.x, g.width), y = std::min(ptOffset.y, g.height);
    const float w = Frame().size.width, h = Frame().size.height;
    const pf::CRect r = pf::MakeRect(x, y, w, h);
    // Drawing a part needs a group larger than the window on both axes. If either side fits, the
    // whole group is recorded as the part and partial drawing is switched off.
    if (!(g.width > w && g.height > h)) {
        for (const auto& d : {left, right}) {
            if (d)
                d->setRcPart(group->Frame());
        }
        bDrawPart = false;
        setIsDrawPart();
        return;
    }
    // The member goes first, because setIsDrawPart copies it into the page data.
    bDrawPart = true;
    setIsDrawPart();
    if (IsTwoPages()) {
        const double lw = leftFrame.size.width;
        // Starts from the stored parts, so a window that meets neither case below leaves them as
        // they were.
        pf::CRect leftPart = left ? left->rcPart() : pf::CRect{};
        pf::CRect rightPart = right ? right->rcPart() : pf::CRect{};
        if (pf::Intersects(r, leftFrame)) {
            if (pf::Contains(leftFrame, r)) {
                leftPart = r;
                rightPart = pf::CRect{};
            } else {
                // The window spans both pages, and each part is in its own page's coordinates.
                // With a left page 1000 wide and a window 600 wide at x 700, the left part runs
                // from 700 for 300 points and the right from 0 for 700 + 600 - 1000 = 300.
                leftPart = pf::MakeRect(x, y, lw - x, h);
                rightPart = pf::MakeRect(0, y, double(x) + w - lw, h);
            }
        } else if (pf::Contains(rightFrame, r)) {
            // An empty part marks the page that is out of sight. For the right page the left one's
            // width comes off x: 1200 with a left page of 1000 becomes 200.
            leftPart = pf::CRect{};
            rightPart = pf::MakeRect(x - lw, y, w, h);
        }
        if (left)
            left->setRcPart(leftPart);
        if (right)
            right->setRcPart(rightPart);
    } else if (left && group->imageViewLeft()) {
        left->setRcPart(group->ConvertRectTo(r, group->imageViewLeft()));
    }
}

// Removes the neighbours and takes from the offset the room that those before the current page
// occupied. With a left group 1024 wide at 0 and a gap of 20, offset 1044 becomes 0. The right and
// lower neighbours lie beyond the current page and need no correction.
void CMKDocView::clearEdgeImage()
{
    double ox = ContentOffset().x, oy = ContentOffset().y;
    CMKDocPageGroupView* current = getCurrentReadingPageView();
    if (current)
        current->SetFrame(getZoomedFrameFromOriginal(current->rcCellOriginal()));
    if (CMKDocPageGroupView* l = getLeftReadingPageView()) {
        // The neighbour's frame has to be read before it is removed, since removal may free the
        // group behind this plain pointer.
        ox -= double(l->Frame().origin.x) + l->Frame().size.width + nDisOfTwoPage;
        l->RemoveFromSuperview();
    }
    if (CMKDocPageGroupView* r = getRightReadingPageView())
        r->RemoveFromSuperview();
    if (CMKDocPageGroupView* u = getUpReadingPageView()) {
        oy -= double(u->Frame().origin.y) + u->Frame().size.height + nDisOfTwoPage;
        u->RemoveFromSuperview();
    }
    if (CMKDocPageGroupView* d = getDownReadingPageView())
        d->RemoveFromSuperview();
    SetContentOffset(pf::MakePoint(ox, oy));
    if (current)
        SetContentSize(current->Frame().size);
    SetBounds(pf::MakeRect(0, 0, Frame().size.width, Frame().size.height));
}

// Copies the settings into members, so it has to be called again after they change.
void CMKDocView::updateTurnPageStatus()
{
    const auto settings = CMKSettingData::sharedSetting();
    bHorizontalTurnPage = settings->bEnableHorizontalPage();
    bVerticalTurnPage = settings->bEnableVerticalPage();
    bLockedPageDirection = settings->bDirectionReverse();
}

// ---- scroll notifications ----

void CMKDocView::scrollViewWillBeginZooming() { bBeganZooming = true; }
// While the flag is up, endAnimation skips its closing work and disableHorizontalDragging does
// nothing.
void CMKDocView::scrollViewDidEndZooming() { bBeganZooming = false; }

void CMKDocView::scrollViewWillBeginDragging()
{
    bDraggedEnd = false;
    setDrawPartStatus();
}

// The visible part is measured again at each stage of a scroll, as the offset may have moved since
// the last one.
void CMKDocView::scrollViewDidEndDragging(bool) { setDrawPartStatus(); }
void CMKDocView::scrollViewWillBeginDecelerating() { setDrawPartStatus(); }
void CMKDocView::scrollViewDidEndDecelerating() { setDrawPartStatus(); }

// ---- brightness swipe ----

void CMKDocView::touchesBegan(const pf::CPoint& point, int touchCount)
{
    // A touch with more fingers leaves the start point and the pending degree of an earlier single
    // touch alone.
    if (touchCount != 1)
        return;
    ptGestureStart = point;
    fNewLightDegree = 0;
}

void CMKDocView::touchesMoved(const pf::CPoint& point, int touchCount)
{
    const auto settings = CMKSettingData::sharedSetting();
    if (settings->bEnableVerticalPage() || !settings->bEnableAjustLightDegreeByGesture() || touchCount != 1)
        return;
    const double dx = double(point.x) - ptGestureStart.x, dy = double(point.y) - ptGestureStart.y;
    // The test for dx of 0 avoids a division by zero on a straight vertical move. A move of 100
    // across and 60 down gives 0.6 and counts; 50 down gives 0.5 and doesn't.
    const bool vertical = dy != 0 && (dx == 0 || std::fabs(dy) / std::fabs(dx) >= kDocViewVerticalSlope);
    if (!vertical)
        return;
    // This is what makes the pan refuse to begin. It stays off until touchesEnded, even if the
    // finger later turns sideways.
    scrollEnabled = false;
    delaysContentTouches = false;
    const double screenHeight = pf::CurrentDevice().screenHeight;
    if (!(screenHeight > 0))
        return;
    // The distance counts in whole points before it is doubled.
    float degree = settings->viewDegree();
    // A smaller y is an upward move and brightens. The sum starts from the saved degree and the
    // whole distance, not from the last move, so repeated calls don't pile up. On a screen 1000
    // high, from 0.5, moving up 100.7 points gives 0.5 + 200 / 1000 = 0.7; moving down 300 would
    // give -0.1 and stops at 0.2.
    if (point.y < ptGestureStart.y) {
        degree += static_cast<float>(2 * static_cast<int>(ptGestureStart.y - point.y)) / float(screenHeight);
        degree = std::min(degree, 1.0f);
    } else {
        degree -= static_cast<float>(2 * static_cast<int>(point.y - ptGestureStart.y)) / float(screenHeight);
        degree = std::max(degree, kDocViewLowestDegree);
    }
    fNewLightDegree = degree;
    // Shows the brightness during the swipe; it is saved when the touch ends.
    if (const auto delegate = Delegate())
        delegate->setLightDegree(degree);
}

void CMKDocView::touchesEnded()
{
    // A touch without a swipe has left the degree at 0, so a plain tap or scroll saves nothing.
    // After a swipe the saved degree becomes the starting point of the next one.
    if (fNewLightDegree > 0) {
        if (const auto delegate = Delegate())
            delegate->saveLightDegree(fNewLightDegree);
        CMKSettingData::sharedSetting()->setViewDegree(fNewLightDegree);
        fNewLightDegree = 0;
    }
    // Runs at the end of any touch, swipe or not, so scrolling can't stay locked after a swipe.
    scrollEnabled = true;
    delaysContentTouches = true;
}

// ---- device ----

std::string CMKDocView::deviceString()
{
    static const std::map<std::string, std::string> kModels = {
        {"iPhone1,1", "iPhone 1G"},        {"iPhone1,2", "iPhone 3G"},
        {"iPhone2,1", "iPhone 3GS"},       {"iPhone3,1", "iPhone 4"},
        {"iPhone4,1", "iPhone 4S"},        {"iPhone5,2", "iPhone 5"},
        {"iPhone3,2", "Verizon iPhone 4"}, {"iPod1,1", "iPod Touch 1G"},
        {"iPod2,1", "iPod Touch 2G"},      {"iPod3,1", "iPod Touch 3G"},
        {"iPod4,1", "iPod Touch 4G"},      {"iPad1,1", "iPad"},
        {"iPad2,1", "iPad 2 (WiFi)"},      {"iPad2,2", "iPad 2 (GSM)"},
        {"iPad2,3", "iPad 2 (CDMA)"},      {"i386", "Simulator"},
        {"x86_64", "Simulator"},
    };
    const std::string machine = pf::CurrentDevice().machine;
    const auto it = kModels.find(machine);
    if (it != kModels.end())
        return it->second;
    // A model that is not in the table is returned as its raw identifier, so callers get text they
    // may not know. The note is logged on each such call.
    pf::Log(pf::ELogLevel::kInfo, "NOTE: Unknown device type: " + machine);
    return machine;
}
