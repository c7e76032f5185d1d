/*
 * Keeps the current page group fitted to the zoom and its two neighbours loaded ahead of a page
 * turn. setEdgeViewImage drives this: it refits or creates the neighbours, and each new group gets
 * a job on the page-load queue. The job carries descriptor copies to the worker, and its result
 * returns to the main loop, where ApplyPageLoad puts it into the group. bPagesPlaced records that
 * a group has received its result, so a load lost in a flush can be queued again. loadNextPage and
 * loadPreviousPage take the same path without the queue.
 */
#include "Classes/Kit/Views/ReadingFixedDocView.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Platform/Foundation/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <cmath>

// One preload: the group it fills and copies of the descriptors it needs,
// taken on the main thread when it is queued. The worker touches only the
// copies; the result goes back to the main loop.
struct CMKPageLoadJob : public CMKOperationDelegate {
    // Weak, so that a waiting load keeps neither the group nor the view alive. Run gives up
    // without the controller, Place without the view or the group.
    std::weak_ptr<CMKDocPageGroupView> group;
    std::weak_ptr<pf::CView> view;
    std::weak_ptr<CMKSceneDelegate> delegate;
    bool next = true;
    bool getData = false;
    // The current group's descriptors, for a preload that computes its own.
    std::shared_ptr<CMKDocPageData> fromLeft;
    std::shared_ptr<CMKDocPageData> fromRight;
    CMKPageImageLoad load;
    // The first descriptor could not be computed: nothing to place.
    bool empty = false;

    bool isNeedLoading(const std::shared_ptr<void>& target) override
    {
        // A group that is gone refuses the load. A controller that is gone does not, as Run checks
        // for it itself.
        if (group.expired())
            return false;
        const auto d = delegate.lock();
        return !d || d->isNeedLoadingPage(target);
    }

    // Any thread: descriptors (when asked) and images from the copies.
    void Run()
    {
        const auto d = delegate.lock();
        if (!d)
            return;
        if (getData) {
            const bool two = load.nViewLayout == 2 || load.nViewLayout == 3;
            if (next) {
                // The next pages start from the last one shown: after 4 and 5 the base is 5, which
                // gives 6 and 7. A missing right page is allowed, as at the end of a document;
                // only a missing left page makes the job empty.
                const auto base = two && fromRight ? fromRight : fromLeft;
                load.left = d->getNextPageDatafrom(base);
                load.right = two && load.left ? d->getNextPageDatafrom(load.left) : nullptr;
                empty = !load.left;
            } else {
                // Going back, the nearer page belongs on the right: before 4 and 5 come 3 on the
                // right and 2 on the left. Emptiness is judged by the nearer page, so a missing
                // left half does not drop the load.
                const auto prev = d->getPreviousPageDatafrom(fromLeft);
                load.left = two ? d->getPreviousPageDatafrom(prev) : prev;
                load.right = two ? prev : nullptr;
                empty = !prev;
            }
            if (empty)
                return;
        }
        d->loadPageImages(load);
    }

    // Main thread: the result into the group, when both are still there.
    void Place()
    {
        // The cast holds because MakePageLoad sets view from the reading view itself.
        const auto v = std::static_pointer_cast<CMKReadingFixedDocView>(view.lock());
        const auto g = group.lock();
        if (v && g)
            v->ApplyPageLoad(*g, *this);
    }
};

namespace {

// When this is off, QueuePageLoad accepts loads for the current group only.
std::atomic<bool> g_loadsNeighboursAhead{true};

constexpr float kFixedZoomTablet = 2.0f;
constexpr float kFixedZoomOther = 4.0f;
constexpr double kFixedZoomPoints = 1024;
constexpr double kReflowMinZoom = 0.1;
constexpr double kReflowMaxZoom = 6.0;

} // namespace

CMKReadingFixedDocView::CMKReadingFixedDocView(const pf::CRect& frame) : CMKDocView(frame) {}

CMKReadingFixedDocView::~CMKReadingFixedDocView()
{
    previousPage.reset();
    nextPage.reset();
}

// Make the view through this function: the constructor alone does not call InitDocView, so the
// view would have no recognizers.
std::shared_ptr<CMKReadingFixedDocView> CMKReadingFixedDocView::initWithFrame(const pf::CRect& frame)
{
    auto view = std::make_shared<CMKReadingFixedDocView>(frame);
    view->InitDocView();
    return view;
}

// The scale to fit pages with: a zero, negative or non-finite dScale counts as 1, so it cannot
// reach zoomToFitScale.
double CMKReadingFixedDocView::Scale() const { return std::isfinite(dScale) && dScale > 0 ? dScale : 1.0; }

// ---- layout and zoom ----

void CMKReadingFixedDocView::initLayout()
{
    // Has to be set before initFixedLayout, whose resetZoomScale derives the zoom limits from it.
    _maxZoomScale = deviceString() == "iPad" ? kFixedZoomTablet : kFixedZoomOther;
    CMKDocView::initLayout();
    initFixedLayout();
}

void CMKReadingFixedDocView::initFixedLayout()
{
    resetZoomScale();
    nDisOfTwoPage = 10;
    turnstatus = kTurnNone;
}

void CMKReadingFixedDocView::initFlowLayout() { CMKDocView::initLayout(); }

void CMKReadingFixedDocView::resetZoomScale()
{
    // The limits below are relative to the page size at zoom 1, so an existing zoom is undone
    // first.
    if (ZoomScale() != 1)
        SetZoomScale(1);
    CMKDocPageGroupView* group = getCurrentReadingPageView();
    const pf::CRect z = group ? ZoomedFrame(*group) : pf::CRect{};
    const double W = Frame().size.width, H = Frame().size.height;
    const double zw = z.size.width, zh = z.size.height;
    const bool usable = std::isfinite(zw) && std::isfinite(zh) && zw > 0 && zh > 0 && W > 0 && H > 0;
    if (!usable) {
        // A page without a size cannot be measured: no zoom out, the base
        // zoom in.
        SetZoomLimits(1, _maxZoomScale);
        return;
    }
    // The lower limit lets a page larger than the view shrink until it fits, and the cap of 1
    // keeps a small page from being forced larger. The upper limit holds the zoomed side to
    // _maxZoomScale times 1024 points. Layout 1 measures the width only, the others the larger
    // side. With layout 1, a view 768 wide, a page 1536 wide and a base of 4, the limits are 0.5
    // and about 2.67.
    const double rw = zw / W, rh = zh / H;
    if (nViewLayout == 1)
        SetZoomLimits(std::min(1 / rw, 1.0), _maxZoomScale * kFixedZoomPoints / zw);
    else
        SetZoomLimits(std::min(1 / std::max(rw, rh), 1.0), _maxZoomScale * kFixedZoomPoints / std::max(zw, zh));
}

// Only the size of rect counts; the view goes to the origin. Frame, bounds and content get the
// same size, so there is nothing to scroll at zoom 1.
void CMKReadingFixedDocView::resetScrollViewSize(const pf::CRect& rect)
{
    const pf::CRect r = pf::MakeRect(0, 0, rect.size.width, rect.size.height);
    SetFrame(r);
    SetBounds(r);
    SetContentOffset(pf::CPoint{});
    SetContentSize(r.size);
    if (ZoomScale() != 1)
        SetZoomScale(1);
    SetZoomLimits(1, _maxZoomScale);
}

void CMKReadingFixedDocView::setToFitViewLayout()
{
    // Reset even when there is no current group, so that a group fitted later through Scale starts
    // at 1.
    dScale = 1.0;
    CMKDocPageGroupView* group = getCurrentReadingPageView();
    if (!group)
        return;
    group->SetFrame(group->rcCellOriginal());
    group->zoomToFitScale(1.0);
    SetContentSize(group->rcCellOriginal().size);
    centerImage();
}

// Scales the pages and their group relative to their present size, so calls multiply: 1.5 twice
// gives 2.25. dScale is not touched here.
void CMKReadingFixedDocView::setViewScale(double s)
{
    // A scale of nothing, or none at all, would collapse the pages.
    if (!(std::isfinite(s) && s > 0))
        return;
    CMKDocPageGroupView* group = getCurrentReadingPageView();
    if (!group)
        return;
    // Read before the pages are resized, so that the group's new frame is derived from its old
    // size.
    const pf::CRect groupBounds = group->Bounds();
    const pf::CRect groupFrame = group->Frame();
    for (CMKDocPageView* view : {group->imageViewLeft(), group->imageViewRight()}) {
        if (!view)
            continue;
        const pf::CRect f = view->Frame();
        const pf::CRect scaled = pf::MakeRect(double(f.origin.x) * s, double(f.origin.y) * s, double(f.size.width) * s,
                                              double(f.size.height) * s);
        view->setFrame(scaled);
        view->SetBounds(pf::MakeRect(0, 0, scaled.size.width, scaled.size.height));
        // The descriptor's page rectangle has to follow the view's frame, or the two would
        // disagree after the zoom.
        if (view->docPageData())
            view->docPageData()->setRcPage(view->Frame());
    }
    group->SetBounds(groupBounds);
    group->SetFrame(pf::MakeRect(0, 0, s * groupFrame.size.width, s * groupFrame.size.height));
    // Stored before the content size changes, so it is the offset that belonged to the old size.
    ptOffset = ContentOffset();
    SetContentSize(group->Frame().size);
}

// Works out which pages share the screen with page p, writes them to the current group's
// descriptors and returns the first page of the pair. Layout 2 pairs 1-2, 3-4 and so on: p = 6
// gives left 5, right 6 and the answer 5. Layout 3 puts page 1 alone on the right, then pairs 2-3,
// 4-5: p = 5 gives left 4, right 5 and the answer 4. A side without a page gets -1, and a p below
// 1 counts as 1.
int CMKReadingFixedDocView::setPageCustomLayoutPageNumber(int p, const pf::CRect&)
{
    const int e = std::max(p, 1);
    int left = -1, right = -1, answer = e;
    switch (nViewLayout) {
    case 0:
    case 1:
        left = e;
        break;
    case 2:
        if (e % 2 == 1) {
            left = e;
            right = e + 1;
        } else {
            left = e - 1;
            right = e;
            answer = e - 1;
        }
        break;
    case 3:
        if (p <= 1) {
            right = 1;
            answer = 1;
        } else if (p % 2 == 1) {
            left = p - 1;
            right = p;
            answer = p - 1;
        } else {
            left = p;
            right = p + 1;
            answer = p;
        }
        break;
    default:
        break;
    }
    if (CMKDocPageGroupView* group = getCurrentReadingPageView()) {
        if (const auto d = group->leftData()) {
            d->setNPageNumber(left);
            d->setRcPage(group->imageViewLeft()->Frame());
        }
        if (const auto d = group->rightData()) {
            d->setNPageNumber(right);
            d->setRcPage(group->imageViewRight()->Frame());
        }
    }
    return answer;
}

void CMKReadingFixedDocView::setImageViewImage(const pf::CImage& left, const pf::CImage& right)
{
    CMKDocPageGroupView* group = getCurrentReadingPageView();
    if (!group)
        return;
    group->setLayerZeroImageNow(left, right);
    // The images came from the caller, so no preload is needed: setEdgeViewImage and the backlog
    // flush pass over a group marked as placed.
    group->bPagesPlaced = true;
    for (CMKDocPageView* view : {group->imageViewLeft(), group->imageViewRight()}) {
        if (view && view->docPageData())
            view->docPageData()->setRcPage(view->Frame());
    }
}

// Each image goes into the rcPart rectangle of its page's descriptor, so those rectangles must be
// set before the call. The right image is used only in the two-page layouts.
void CMKReadingFixedDocView::setPartViewImage(const pf::CImage& left, const pf::CImage& right)
{
    CMKDocPageGroupView* group = getCurrentReadingPageView();
    if (!group)
        return;
    if (CMKDocPageView* view = group->imageViewLeft(); view && view->docPageData())
        view->drawTitledLayerImage(left, view->docPageData()->rcPart());
    if (IsTwoPages()) {
        if (CMKDocPageView* view = group->imageViewRight(); view && view->docPageData())
            view->drawTitledLayerImage(right, view->docPageData()->rcPart());
    }
}

void CMKReadingFixedDocView::setCellViewBackground(CMKDocPageGroupView& group)
{
    for (CMKDocPageView* view : {group.imageViewLeft(), group.imageViewRight()}) {
        if (view)
            view->SetBackgroundColor(pf::WhiteColor());
    }
}

void CMKReadingFixedDocView::PrepareCellView(CMKDocPageGroupView& group)
{
    setCellViewBackground(group);
    const auto delegate = Delegate();
    // The separator belongs to strategy 1 alone. In any other case, a missing controller included,
    // it is removed, so a group does not keep one from an earlier strategy.
    if (delegate && delegate->getDocStrategy() == 1)
        group.setSperatedImage(delegate->isShowWhiteSeperate());
    else
        group.removeSeperatedImageView();
}

void CMKReadingFixedDocView::setNextReadingPageCellView(CMKDocPageGroupView& group)
{
    PrepareCellView(group);
    CMKDocView::setNextReadingPageCellView(group);
}

void CMKReadingFixedDocView::setPreviousReadingPageCellView(CMKDocPageGroupView& group)
{
    PrepareCellView(group);
    CMKDocView::setPreviousReadingPageCellView(group);
}

// ---- neighbours and the preload ----

void CMKReadingFixedDocView::layoutNextPage(CMKDocPageGroupView& group)
{
    CMKDocView::layoutNextPage(group);
    if (const auto delegate = Delegate())
        delegate->setPageCellFrame(group);
    // Only a group larger than the initial frame in both directions gets the initial rectangle.
    // With a frame of 768 by 1024, a group of 1536 by 1000 still takes the keep-zoomed one,
    // because its height fits.
    const pf::CRect z = ZoomedFrame(group);
    const pf::CRect r = z.size.width <= rcInitFrame.size.width || z.size.height <= rcInitFrame.size.height
                            ? getKeepZoomedDocPageRect()
                            : getIntialDocPageRect();
    for (const auto& d : {group.leftData(), group.rightData()}) {
        if (d)
            d->setRcPage(r);
    }
}

void CMKReadingFixedDocView::layoutPreviousPage(CMKDocPageGroupView& group) { layoutNextPage(group); }

std::shared_ptr<CMKDocPageGroupView> CMKReadingFixedDocView::NewNeighbourGroup()
{
    auto group = CMKDocPageGroupView::initWithFrame(rcInitFrame);
    group->nDocFormat = nDocFormat;
    group->SetBackgroundColor(PreloadComputesData() ? pf::ClearColor() : pf::WhiteColor());
    // The delegate pointer made from this shares the view's existing ownership and merely points
    // at its delegate base, so no second, independent owner arises. The view must already be held
    // by a shared_ptr, or shared_from_this throws.
    std::shared_ptr<CMKReadingFixedDocView> self = std::static_pointer_cast<CMKReadingFixedDocView>(shared_from_this());
    group->cellViewDelegate =
        std::shared_ptr<CMKDocPageGroupViewDelegate>(self, static_cast<CMKDocPageGroupViewDelegate*>(this));
    group->readingViewDelegate = readingDocDelegate;
    group->rcInitFrame = rcInitFrame;
    group->setLayout(nViewLayout);
    return group;
}

std::shared_ptr<CMKDocPageGroupView> CMKReadingFixedDocView::createNextPageView()
{
    CMKDocPageGroupView* current = getCurrentReadingPageView();
    const auto delegate = Delegate();
    std::shared_ptr<CMKDocPageGroupView> group;
    // When the preload computes the descriptors itself, the group goes out without them and
    // ApplyPageLoad fills them in. Otherwise they are found here on the main thread, and the
    // answer is null when there is no next page, before any group is made.
    if (PreloadComputesData()) {
        group = NewNeighbourGroup();
    } else {
        if (!current || !delegate)
            return nullptr;
        std::shared_ptr<CMKDocPageData> left, right;
        if (IsTwoPages()) {
            left =
                delegate->getNextPageDatafrom(current->imageViewRight() ? current->rightData() : current->leftData());
            right = left ? delegate->getNextPageDatafrom(left) : nullptr;
        } else {
            left = delegate->getNextPageDatafrom(current->leftData());
        }
        if (!left)
            return nullptr;
        group = NewNeighbourGroup();
        group->imageViewLeft()->setDocPageData(left);
        if (group->imageViewRight())
            group->imageViewRight()->setDocPageData(right);
    }
    // Layout comes before queueing: MakePageLoad copies the descriptors, so the page rectangles
    // set by the layout must already be in them.
    layoutNextPage(*group);
    QueuePageLoad(group, true);
    return group;
}

std::shared_ptr<CMKDocPageGroupView> CMKReadingFixedDocView::createPreviousPageView()
{
    CMKDocPageGroupView* current = getCurrentReadingPageView();
    const auto delegate = Delegate();
    std::shared_ptr<CMKDocPageGroupView> group;
    if (PreloadComputesData()) {
        group = NewNeighbourGroup();
    } else {
        if (!current || !delegate)
            return nullptr;
        const auto d = delegate->getPreviousPageDatafrom(current->leftData());
        if (!d)
            return nullptr;
        group = NewNeighbourGroup();
        // Same placing as in the job's Run: d is the page nearest to the current one and goes
        // right, the page before it goes left.
        if (IsTwoPages()) {
            group->imageViewLeft()->setDocPageData(delegate->getPreviousPageDatafrom(d));
            if (group->imageViewRight())
                group->imageViewRight()->setDocPageData(d);
        } else {
            group->imageViewLeft()->setDocPageData(d);
        }
    }
    layoutPreviousPage(*group);
    QueuePageLoad(group, false);
    return group;
}

// Builds a job on the main thread, from the current group's descriptors when the job has to
// compute its own, otherwise from those of the group being filled. Layout and format are stored
// too, so a later change does not reach a waiting job. Without a current group there is nothing to
// compute from; the job is then marked empty, and callers must check that before Run.
std::shared_ptr<CMKPageLoadJob> CMKReadingFixedDocView::MakePageLoad(const std::shared_ptr<CMKDocPageGroupView>& group,
                                                                     bool next, bool getData)
{
    auto job = std::make_shared<CMKPageLoadJob>();
    job->group = group;
    job->view = weak_from_this();
    job->delegate = readingDocDelegate;
    job->next = next;
    job->getData = getData;
    job->load.nViewLayout = nViewLayout;
    job->load.nDocFormat = nDocFormat;
    if (getData) {
        if (CMKDocPageGroupView* current = getCurrentReadingPageView()) {
            job->fromLeft = CMKDocPageData::copyForDocFormat(nDocFormat, current->leftData());
            job->fromRight = current->imageViewRight()
                                 ? CMKDocPageData::copyForDocFormat(nDocFormat, current->rightData())
                                 : nullptr;
        } else {
            job->empty = true;
        }
    } else {
        job->load.left = CMKDocPageData::copyForDocFormat(nDocFormat, group->leftData());
        job->load.right = CMKDocPageData::copyForDocFormat(nDocFormat, group->rightData());
    }
    return job;
}

void CMKReadingFixedDocView::setLoadsNeighboursAhead(bool on) { g_loadsNeighboursAhead.store(on); }

void CMKReadingFixedDocView::QueuePageLoad(const std::shared_ptr<CMKDocPageGroupView>& group, bool next)
{
    if (!_loadPageQueue || (!g_loadsNeighboursAhead.load() && group.get() != getCurrentReadingPageView()))
        return;
    // A group that has its descriptors (a reflowed one loaded before and
    // flushed) only needs its images.
    const bool getData = PreloadComputesData() && !group->leftData();
    auto job = MakePageLoad(group, next, getData);
    // A snapshot taken before the new operation is added, so its last entry is an earlier request
    // and not this one.
    const std::vector<std::shared_ptr<pf::COperation>> queued = _loadPageQueue->Operations();
    int priority = pf::kPriorityNormal;
    if (getData) {
        // Each reflowed page is computed from the one before: the older
        // pending request goes first, nothing is dropped.
        if (queued.size() > 1)
            queued.back()->SetPriority(pf::kPriorityVeryHigh);
    } else {
        // The newest request first; a backlog is flushed. The groups still
        // shown or cached whose images the flush dropped are queued again,
        // or a turn would bring up a page never rendered.
        if (queued.size() > 1)
            queued.back()->SetPriority(pf::kPriorityNormal);
        if (_loadPageQueue->Count() > 3 && !m_requeueing) {
            _loadPageQueue->CancelAll();
            // The calls below come back into this same branch; the flag stops them from flushing
            // the loads that were just queued again.
            m_requeueing = true;
            const std::shared_ptr<CMKDocPageGroupView> shown = SharedGroupWithTag(kMKPageGroupCurrent);
            for (const auto& kept : {shown, nextPage, previousPage}) {
                // The group this call is for is left out, since it is added further down. Any kept
                // group other than previousPage is loaded as a next one.
                if (kept && kept != group && !kept->bPagesPlaced)
                    QueuePageLoad(kept, kept != previousPage);
            }
            m_requeueing = false;
        }
        priority = pf::kPriorityVeryHigh;
    }
    auto operation = CMKOperation::initWithTarget(
        std::static_pointer_cast<void>(job),
        [](const std::shared_ptr<void>& target, const std::shared_ptr<void>&) {
            auto* load = static_cast<CMKPageLoadJob*>(target.get());
            // Tested before and after Run: a job can be empty from the start, with no current
            // group, or become empty in Run, when there is no page in that direction.
            if (load->empty)
                return;
            load->Run();
            if (load->empty)
                return;
            // The posted function holds the job, and with it the loaded images, until the main
            // loop gets to it. If the post is not accepted, the result is placed at once on this
            // thread.
            auto held = std::static_pointer_cast<CMKPageLoadJob>(target);
            if (!pf::PostToMain([held] { held->Place(); }))
                held->Place();
        },
        job);
    operation->setOperationDelegate(job);
    operation->SetPriority(priority);
    group->loadOperation = operation;
    _loadPageQueue->Add(operation);
}

void CMKReadingFixedDocView::ApplyPageLoad(CMKDocPageGroupView& group, CMKPageLoadJob& job)
{
    // Set whether or not the images could be made, so that setEdgeViewImage does not request an
    // unreadable page again and again.
    group.bPagesPlaced = true;
    if (job.getData) {
        if (job.next) {
            if (CMKDocPageGroupView* current = getCurrentReadingPageView())
                current->SetBackgroundColor(pf::ClearColor());
        }
        if (CMKDocPageView* left = group.imageViewLeft())
            left->setDocPageData(job.load.left);
        if (CMKDocPageView* right = group.imageViewRight())
            right->setDocPageData(job.load.right);
    } else {
        // The images were made from copies: what they found goes to the
        // descriptors the views hold.
        const std::pair<CMKDocPageView*, CMKDocPageData*> made[] = {{group.imageViewLeft(), job.load.left.get()},
                                                                    {group.imageViewRight(), job.load.right.get()}};
        for (const auto& [view, copy] : made) {
            if (view && view->docPageData() && copy)
                view->docPageData()->setBUnreadable(copy->bUnreadable());
        }
    }
    const auto delegate = Delegate();
    PrepareCellView(group);
    if (delegate)
        delegate->setPageCellFrame(group);
    // Fitted before and after the images are set: they go into pages already at the current scale,
    // and the pages are at that scale again afterwards.
    group.zoomToFitScale(Scale());
    group.setLayerZeroImageNow(job.load.leftImage, job.load.rightImage);
    group.zoomToFitScale(Scale());
    // The base versions are called by name: the overrides in this class would run PrepareCellView
    // a second time.
    if (job.next)
        CMKDocView::setNextReadingPageCellView(group);
    else
        CMKDocView::setPreviousReadingPageCellView(group);
}

// Does the queue's work at once on the calling thread, so the images are in the group on return
// and the caller waits for them to be made. The group must be held by a shared_ptr, since the job
// needs a weak reference to it. An empty job leaves the group as it was.
void CMKReadingFixedDocView::loadNextPage(CMKDocPageGroupView& group, bool getData)
{
    auto shared = std::static_pointer_cast<CMKDocPageGroupView>(group.shared_from_this());
    auto job = MakePageLoad(shared, true, getData);
    if (job->empty)
        return;
    job->Run();
    if (!job->empty)
        ApplyPageLoad(group, *job);
}

// The counterpart of loadNextPage: with next false, Run walks backwards when it computes
// descriptors, and ApplyPageLoad finishes with the previous-page step.
void CMKReadingFixedDocView::loadPreviousPage(CMKDocPageGroupView& group, bool getData)
{
    auto shared = std::static_pointer_cast<CMKDocPageGroupView>(group.shared_from_this());
    auto job = MakePageLoad(shared, false, getData);
    if (job->empty)
        return;
    job->Run();
    if (!job->empty)
        ApplyPageLoad(group, *job);
}

bool CMKReadingFixedDocView::IsLoading(const CMKDocPageGroupView& group) const
{
    // The group refers to its operation weakly, so one that no longer exists reads as not loading,
    // just like a cancelled or finished one.
    const std::shared_ptr<pf::COperation> operation = group.loadOperation.lock();
    return operation && !operation->IsCancelled() && operation->State() != pf::EOperationState::kFinished;
}

bool CMKReadingFixedDocView::isNeedLoading(const std::shared_ptr<void>& target)
{
    const auto delegate = Delegate();
    return !delegate || delegate->isNeedLoadingPage(target);
}

void CMKReadingFixedDocView::waitingOperation()
{
    if (!_loadPageQueue)
        return;
    // Cancelling first keeps the wait from covering the whole backlog. Results already posted to
    // the main loop are not withdrawn; they are still placed later if their view and group exist.
    _loadPageQueue->CancelAll();
    _loadPageQueue->WaitUntilAllFinished();
}

void CMKReadingFixedDocView::clearCachePages()
{
    // Cancelled without waiting. A job that is still running knows its group only weakly, so once
    // the neighbours are released below, its result has no group to go to unless something else
    // holds it.
    if (_loadPageQueue)
        _loadPageQueue->CancelAll();
    if (CMKDocPageGroupView* current = getCurrentReadingPageView())
        current->SetFrame(ZoomedFrame(*current));
    for (int tag : {kMKPageGroupLeft, kMKPageGroupRight, kMKPageGroupUp, kMKPageGroupDown}) {
        if (CMKDocPageGroupView* group = GroupWithTag(tag))
            group->RemoveFromSuperview();
    }
    previousPage.reset();
    nextPage.reset();
}

void CMKReadingFixedDocView::clearImageView()
{
    clearCachePages();
    clearEdgeImage();
    CMKDocView::clearImageView();
}

// Brings the current group and both neighbours to the present zoom. The current group is fitted
// first, and the content size is then taken from its new frame.
void CMKReadingFixedDocView::setEdgeViewImage()
{
    CMKDocPageGroupView* current = getCurrentReadingPageView();
    if (!current)
        return;
    current->SetFrame(ZoomedFrame(*current));
    current->zoomToFitScale(Scale());
    SetContentSize(current->Frame().size);
    centerImage();
    const auto delegate = Delegate();
    // A group whose preload was flushed with a backlog, and that was turned
    // to or is still cached, is loaded again.
    const std::shared_ptr<CMKDocPageGroupView> shown = SharedGroupWithTag(kMKPageGroupCurrent);
    for (const auto& group : {shown, nextPage, previousPage}) {
        // IsLoading keeps a group whose load is still waiting or running from being queued twice.
        if (group && !group->bPagesPlaced && !IsLoading(*group))
            QueuePageLoad(group, group != previousPage);
    }
    // A cached neighbour only needs refitting to the scale. A new one is made when there is none
    // and the controller says that a page follows; the previous side below works the same way.
    if (nextPage) {
        nextPage->SetFrame(ZoomedFrame(*nextPage));
        nextPage->zoomToFitScale(Scale());
    } else if (delegate && delegate->canPageNextfrom(*current)) {
        nextPage = createNextPageView();
        if (nextPage)
            delegate->setPageData(*nextPage, "Next");
    }
    if (previousPage) {
        previousPage->SetFrame(ZoomedFrame(*previousPage));
        previousPage->zoomToFitScale(Scale());
    } else if (delegate && delegate->canPagePreviousfrom(*current)) {
        previousPage = createPreviousPageView();
        if (previousPage)
            delegate->setPageData(*previousPage, "Previous");
    }
}

// The point is in the current group's coordinates, and each output pointer may be null. If no page
// view matches the number found, hitStart receives the point unconverted. The result is true in
// either case, so it does not tell whether a page was hit.
bool CMKReadingFixedDocView::getSelectInfoByPoint(const pf::CPoint& point, int* pageNumber, pf::CPoint* hitStart,
                                                  pf::CRect* rect)
{
    const int number = getPageNumberfromAnimationViewPoint(point);
    if (pageNumber)
        *pageNumber = number;
    CMKDocPageView* view = getImageViewByNumber(number);
    CMKDocPageGroupView* group = getCurrentReadingPageView();
    if (hitStart)
        *hitStart = view && group ? view->ConvertPointFrom(point, group) : point;
    if (rect)
        *rect = getRectFromPageNumber(number);
    return true;
}

void CMKReadingFixedDocView::scrollViewWillBeginZooming()
{
    CMKDocView::scrollViewWillBeginZooming();
    // The neighbours only leave the screen here. Unlike in clearCachePages, previousPage and
    // nextPage keep their groups, so the loaded pages outlast the zoom.
    for (int tag : {kMKPageGroupLeft, kMKPageGroupRight, kMKPageGroupUp, kMKPageGroupDown}) {
        if (CMKDocPageGroupView* group = GroupWithTag(tag))
            group->RemoveFromSuperview();
    }
    bounces = true;
}

void CMKReadingFixedDocView::scrollViewDidEndZooming()
{
    CMKDocView::scrollViewDidEndZooming();
    if (const auto delegate = Delegate())
        delegate->resetDragStatus();
}
