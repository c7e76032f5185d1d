// The document controller's page data, drawing, the drawing queue and the
// teardown of its queued work. Zoom and scrolling are in
// DocControllerZoom.cpp, positions and bookmarks in DocControllerPosition.cpp.
#include "Classes/Kit/Controller/DocController.h"

#include "Classes/Annotation/Views/AnnotationController.h"
#include "Classes/Kit/Core/Lock.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Views/MovieController.h"
#include "Classes/Kit/Views/ReadingFixedDocView.h"
#include "Platform/Foundation/Dispatch.h"

#include <cmath>

// One sharp redraw: copies of the visible pages' descriptors, rendered on
// the drawing queue, placed on the main loop when still current.
struct CMKSharpRender {
    // Controller, engine and view are held weakly, so a waiting render does not keep them alive;
    // the code that uses them locks each again and skips what has gone.
    std::weak_ptr<CMKDocController> controller;
    std::weak_ptr<CMKDocEngine> engine;
    std::weak_ptr<CMKReadingFixedDocView> view;
    std::shared_ptr<CMKDocPageData> left;
    std::shared_ptr<CMKDocPageData> right;
    pf::CImage leftImage;
    pf::CImage rightImage;
    // Where the view was scrolled when the job was made; PlaceSharpImages compares it with the
    // offset it finds on arrival.
    pf::CPoint offset;
    uint64_t generation = 0;
};

namespace {

constexpr const char* kDelayDrawingKey = "delayDrawingFastMoving";
constexpr const char* kDrawScaleKey = "drawScalePage";

// A page to render. Under the fixed strategy a page below 1 is the empty
// side of a spread; reflowed pages are always drawn (a TXT page is placed
// by its byte offset and numbered 0).
bool HasPage(const CMKDocPageData* data, const CMKDocEngine& engine)
{
    return data != nullptr && (data->nPageNumber() >= 1 || engine.getCurrentStrategy() != kMKStrategyFixed);
}

} // namespace

// The action tells the engine which descriptor to derive from the given one: 0 the previous page,
// 1 the next, 2 the same place worked out afresh; cleanCachePageData also passes 4 for some TXT
// books. Without a descriptor or an engine the result is null, which callers must expect.
std::shared_ptr<CMKDocPageData> CMKDocController::PageDataFrom(const std::shared_ptr<CMKDocPageData>& data,
                                                               int32_t action) const
{
    const auto engine = data ? Engine() : nullptr;
    if (!engine)
        return nullptr;
    return engine->getDocPageDatafrom(data.get(), action);
}

std::shared_ptr<CMKDocController> CMKDocController::init()
{
    // ObserveMenu comes after make_shared because weak_from_this is still empty inside a
    // constructor. The drawing methods also call shared_from_this, so a controller must be owned
    // by a shared_ptr.
    auto controller = std::make_shared<CMKDocController>();
    controller->ObserveMenu();
    return controller;
}

CMKDocController::CMKDocController()
    : _drawPartPageQueue(std::make_unique<pf::COperationQueue>(pf::COperationQueue::EMode::kThreads, 1))
{
}

CMKDocController::~CMKDocController()
{
    // The flag goes up first so that work checking isClosing stops early. Then the main loop drops
    // the performs registered under this pointer, and last the queue is emptied and waited for, so
    // that none of its operations outlives the members.
    m_closing.store(true);
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->CancelPerforms(this);
    _drawPartPageQueue->CancelAll();
    _drawPartPageQueue->WaitUntilAllFinished();
}

// View and engine are asked of the delegate at each call and not kept here. Both can be null once
// the delegate has gone, so a method takes the pointer once, tests it and works on that copy.
std::shared_ptr<CMKReadingFixedDocView> CMKDocController::ActiveView() const
{
    const auto d = delegate();
    return d ? d->getActiveDocView() : nullptr;
}

std::shared_ptr<CMKDocEngine> CMKDocController::Engine() const
{
    const auto d = delegate();
    return d ? d->getDocEngine() : nullptr;
}

// ---- page descriptors ----

std::shared_ptr<CMKDocPageData> CMKDocController::getPreviousPageDatafrom(const std::shared_ptr<CMKDocPageData>& data)
{
    return isClosing() ? nullptr : PageDataFrom(data, 0);
}

std::shared_ptr<CMKDocPageData> CMKDocController::getNextPageDatafrom(const std::shared_ptr<CMKDocPageData>& data)
{
    return isClosing() ? nullptr : PageDataFrom(data, 1);
}

std::shared_ptr<CMKDocPageData> CMKDocController::resetCurrentPageDatafrom(const std::shared_ptr<CMKDocPageData>& data)
{
    // Unlike the two lookups above, this one still answers while the controller is closing.
    return PageDataFrom(data, 2);
}

std::shared_ptr<CMKDocPageData> CMKDocController::getResetPageData()
{
    const auto view = ActiveView();
    if (!view)
        return nullptr;
    const pf::CSize size = view->getIntialDocPageRect().size;
    if (auto data = CMKDocPageData::sharedWithDocFormat(view->nDocFormat, size))
        return data;
    // A format whose engine registered no descriptor of its own pages with
    // the plain one.
    auto data = std::make_shared<CMKDocPageData>();
    data->setRcPage(pf::MakeRect(0, 0, size.width, size.height));
    // Copies the rectangle set on the line before, so the two calls must stay in this order.
    data->setRcViewMinimumPage(data->rcPage());
    return data;
}

void CMKDocController::setCurrentPageData()
{
    const auto data = getResetPageData();
    if (!data)
        return;
    // A strategy that cannot place the descriptor keeps the fresh one, so
    // the reader still has a page.
    auto reset = resetCurrentPageDatafrom(data);
    if (!reset)
        reset = data;
    reset->setBDrawPart(false);
    _currentDocPageData = reset;
}

void CMKDocController::setPageData(CMKDocPageGroupView& group, const std::string& tag)
{
    // Creates the tag's slots on first use. A side for which the group has no descriptor keeps
    // what the tag held before.
    CPageSlots& slots = _docDocViewPageData[tag];
    if (const auto left = group.leftData())
        slots.left = left;
    if (const auto right = group.rightData())
        slots.right = right;
}

const CMKDocController::CPageSlots* CMKDocController::pageDataForTag(const std::string& tag) const
{
    // Looks up without inserting, because canPageNext and canPagePrevious take a null result as
    // the sign to fall back to "Current". The pointer leads into the map, so it is for immediate
    // use.
    const auto it = _docDocViewPageData.find(tag);
    return it == _docDocViewPageData.end() ? nullptr : &it->second;
}

bool CMKDocController::canPageNext()
{
    const auto engine = Engine();
    if (!engine)
        return false;
    const CPageSlots* slots = pageDataForTag("Next");
    if (!slots)
        slots = pageDataForTag("Current");
    if (!slots)
        return false;
    // The right page is the later one of a spread, so it decides; the left one stands in when
    // there is no right. With 6 and 7 stored, the engine is asked about 7.
    const auto& data = slots->right ? slots->right : slots->left;
    return data && engine->canPageNext(data.get());
}

bool CMKDocController::canPagePrevious()
{
    const auto engine = Engine();
    if (!engine)
        return false;
    const CPageSlots* slots = pageDataForTag("Previous");
    if (!slots)
        slots = pageDataForTag("Current");
    // Going back depends on the earlier page of the spread, so only the left slot counts and a
    // right page alone gives false.
    return slots && slots->left && engine->canPagePrevious(slots->left.get());
}

bool CMKDocController::canPageNextfrom(CMKDocPageGroupView& group)
{
    const auto engine = Engine();
    // Asks the same question of the group's own pages, without the slots stored by tag, so it also
    // works for a group that updatePageNumber has not recorded.
    const auto data = group.rightData() ? group.rightData() : group.leftData();
    return engine && data && engine->canPageNext(data.get());
}

bool CMKDocController::canPagePreviousfrom(CMKDocPageGroupView& group)
{
    const auto engine = Engine();
    const auto data = group.leftData();
    return engine && data && engine->canPagePrevious(data.get());
}

void CMKDocController::setPageCellFrame(CMKDocPageGroupView& group)
{
    const auto view = ActiveView();
    const pf::CRect rect = view ? view->getIntialDocPageRect() : pf::CRect{};
    // Only layout 1 uses fit type 1. The same value measures the pages and is then stored in their
    // descriptors, so the two agree.
    const int fit = view && view->nViewLayout == 1 ? 1 : 0;
    const auto engine = Engine();
    pf::CSize left, right;
    const auto leftData = group.leftData(), rightData = group.rightData();
    if (engine && leftData)
        left = engine->getPageSizeToView(leftData->nPageNumber(), rect, fit);
    // The right page is measured only when the group has a view to show it in; otherwise its size
    // stays at the default passed to setBaseRectfromSize.
    if (engine && rightData && group.imageViewRight())
        right = engine->getPageSizeToView(rightData->nPageNumber(), rect, fit);
    for (const auto& data : {leftData, rightData}) {
        if (data)
            data->setNFitType(fit);
    }
    group.setBaseRectfromSize(left, right);
}

void CMKDocController::updatePageNumber()
{
    const auto view = ActiveView();
    if (!view)
        return;
    // The slots are filled before the choice below, because canPageNext reads them and would
    // otherwise answer for the spread shown before.
    if (CMKDocPageGroupView* g = view->getCurrentReadingPageView())
        setPageData(*g, "Current");
    if (const auto g = view->getPreviousPageView())
        setPageData(*g, "Previous");
    if (const auto g = view->getNextPageView())
        setPageData(*g, "Next");
    CMKDocPageGroupView* group = view->getCurrentReadingPageView();
    const auto left = group ? group->leftData() : nullptr;
    const auto right = group ? group->rightData() : nullptr;
    // The group shown has no page at all, so the cached pages are dropped and the page is drawn
    // anew. drawPageImage calls back here only when one of its page views has received a
    // descriptor.
    if (!left && !right) {
        removeSelections();
        view->clearCachePages();
        drawPageImage();
        return;
    }
    std::shared_ptr<CMKDocPageData> chosen = left;
    if (view->nViewLayout > 1) {
        // With two pages shown, the left one normally counts as current. In a fixed layout the
        // right one takes over when the left is missing, numbered below 1, or nothing follows: 0
        // and 1 give 1, 4 and 5 give 4, and 8 and 9 at the end of the book give 9.
        if (getDocStrategy() == 0) {
            if (!left || left->nPageNumber() < 1 || !canPageNext())
                chosen = right ? right : left;
        } else if (!canPageNext() && right) {
            chosen = right;
        }
    }
    // The choice can be null, for instance in layout 1 without a left page; the current descriptor
    // then stays as it was.
    if (chosen)
        _currentDocPageData = chosen;
    if (const auto d = delegate())
        d->changedPage();
}

bool CMKDocController::isNeedLoading(const std::shared_ptr<void>&) { return !isClosing(); }

void CMKDocController::loadPageImages(CMKPageImageLoad& load)
{
    if (isClosing())
        return;
    const auto engine = Engine();
    if (!engine)
        return;
    // Closing is checked again before each page, since it can begin while the other page is being
    // rendered.
    if (HasPage(load.left.get(), *engine) && !isClosing()) {
        load.leftImage = engine->getPageImage(load.left.get());
        // An empty image marks the page unreadable only while the controller is open; during the
        // teardown a missing image says nothing about the page.
        load.left->setBUnreadable(!load.leftImage && !isClosing());
    }
    if (HasPage(load.right.get(), *engine) && !isClosing()) {
        load.rightImage = engine->getPageImage(load.right.get());
        load.right->setBUnreadable(!load.rightImage && !isClosing());
    }
}

// ---- drawing ----

pf::CRect CMKDocController::PageRectFor(const CMKReadingFixedDocView& view, const CMKDocPageGroupView& group) const
{
    const pf::CRect zoomed = view.getZoomedFrameFromOriginal(group.rcCellOriginal());
    // One side that fits is enough for the zoomed rectangle. With an initial frame of 768 by 1024,
    // a cell zoomed to 1536 by 1000 takes the first branch, and one zoomed to 1536 by 2048 gets
    // the initial page rectangle.
    if (zoomed.size.width <= view.rcInitFrame.size.width || zoomed.size.height <= view.rcInitFrame.size.height)
        return view.getKeepZoomedDocPageRect();
    return view.getIntialDocPageRect();
}

void CMKDocController::drawPageImage()
{
    if (isClosing())
        return;
    const auto view = ActiveView();
    if (!view)
        return;
    const auto engine = Engine();
    if (engine)
        engine->updateBookSettings();
    stopPlayVideo();
    clearSelectionsOrAnns();
    view->removePartView();
    CMKDocPageGroupView* group = view->getCurrentReadingPageView();
    if (!group)
        return;
    // Only a missing descriptor is made here, so a redraw keeps the reader's page.
    if (!_currentDocPageData)
        setCurrentPageData();
    CMKDocPageView* first = group->imageViewLeft();
    CMKDocPageView* second = group->imageViewRight();
    if (first)
        first->setDocPageData(_currentDocPageData);
    // The second page is derived from the first at each draw, so the two stay consecutive. Where
    // there is no next page, null replaces the descriptor of the earlier spread.
    if (second)
        second->setDocPageData(getNextPageDatafrom(_currentDocPageData));
    const bool fixed = getDocStrategy() == 0;
    const auto settings = CMKSettingData::sharedSetting();
    if (fixed && _currentDocPageData)
        view->setPageCustomLayoutPageNumber(_currentDocPageData->nPageNumber(),
                                            settings ? settings->boundryRect() : pf::CRect{});
    setPageData(*group, "Current");
    // Framing reads the group's descriptors, so it follows their assignment, and PageRectFor reads
    // the group's original cell, so it follows the framing and the zoom.
    setPageCellFrame(*group);
    group->zoomToFitScale(view->dScale);

    const pf::CRect rect = PageRectFor(*view, *group);
    pf::CImage images[2];
    CMKDocPageView* pages[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const auto data = pages[i] ? pages[i]->docPageData() : nullptr;
        if (!data)
            continue;
        // The rectangle and the whole-page flag must be in the descriptor before getPageImage,
        // which receives nothing else to render by.
        data->setRcPage(rect);
        data->setBDrawPart(false);
        if (engine && HasPage(data.get(), *engine)) {
            images[i] = engine->getPageImage(data.get());
            data->setBUnreadable(!images[i]);
        }
    }
    view->setImageViewImage(images[0], images[1]);
    // The zoom limits follow the page now shown (a zoom under way keeps its
    // own: the limits are reset when it ends).
    if (view->ZoomScale() == 1)
        view->resetZoomScale();
    // Without this test a draw that found no descriptor would enter updatePageNumber, which draws
    // again when the group is empty, and the two could call each other without end.
    if ((first && first->docPageData()) || (second && second->docPageData()))
        updatePageNumber();
    view->setEdgeViewImage();

    pf::CRunLoop* loop = pf::MainRunLoop();
    // Reflowed pages get no sharp redraw, so their annotations are placed by a call of their own.
    // For fixed pages that happens at the end of the redraw queued below.
    if (!fixed) {
        std::weak_ptr<CMKDocController> weak = weak_from_this();
        pf::PostToMain([weak] {
            if (const auto self = weak.lock())
                self->showPagesAnnInfo();
        });
    } else if (loop) {
        loop->CancelPerforms(this, kDelayDrawingKey);
        // Not cancellable: the sharp redraw it queues decides by itself
        // whether there is anything to draw.
        std::weak_ptr<CMKDocController> weak = weak_from_this();
        loop->After(kSettleDelay, [weak] {
            if (const auto self = weak.lock())
                self->delayDrawingFastMoving();
        });
    }
    if (const auto d = delegate())
        d->donePageDrawing();
}

void CMKDocController::setGroupViewImage(bool, CMKDocPageGroupView& group)
{
    // The reading view prepared the group on its page-load queue: the
    // descriptors, the page sizes (setPageCellFrame) and the images
    // (loadPageImages) are in place. What is left is the pass over its
    // pages that places their annotations.
    if (isClosing() || !Engine())
        return;
    if (const auto view = ActiveView())
        view->updateTurnPageStatus();
    showAnnotationOnDocPageView(group.imageViewLeft());
    showAnnotationOnDocPageView(group.imageViewRight());
}

void CMKDocController::drawScalePage()
{
    if (isClosing())
        return;
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->CancelPerforms(this, kDrawScaleKey);
    _drawPartPageQueue->CancelAll();
    // The counter is shared with the sharp redraws, so raising it also voids a render already
    // under way. If this request takes 8 and another raises the counter to 9 before the main loop
    // gets here, the one holding 8 draws nothing.
    const uint64_t generation = ++m_generation;
    // The full draw changes the view tree, so the queue's turn hands it to
    // the main loop; a newer request by then makes it void.
    std::weak_ptr<CMKDocController> weak = weak_from_this();
    // The operation holds its target weakly: the job rides along as its
    // argument too, so it lives until the operation has run.
    auto job = std::make_shared<int>(0);
    auto operation = CMKOperation::initWithTarget(
        job,
        [weak, generation](const std::shared_ptr<void>&, const std::shared_ptr<void>&) {
            pf::PostToMain([weak, generation] {
                const auto self = weak.lock();
                if (self && !self->isClosing() && self->m_generation.load() == generation)
                    self->drawPageImage();
            });
        },
        job);
    operation->setOperationDelegate(shared_from_this());
    operation->SetPriority(pf::kPriorityNormal);
    _drawPartPageQueue->Add(operation);
}

void CMKDocController::delayDrawingFastMoving()
{
    if (isClosing())
        return;
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->CancelPerforms(this, kDelayDrawingKey);
    _drawPartPageQueue->CancelAll();
    // Raised before drawPartPageImage, which copies the counter into its job; afterwards the new
    // job itself would count as stale.
    ++m_generation;
    drawPartPageImage();
}

void CMKDocController::drawPartPageImage()
{
    if (isClosing() || getDocStrategy() == 1)
        return;
    const auto view = ActiveView();
    if (!view)
        return;
    stopPlayVideo();
    // The annotation views go for the time of the redraw. Both the short way out below and
    // PlaceSharpImages end in showPagesAnnInfo to bring them back, and a new early return after
    // this line would have to do the same.
    removeAnnotationViews();
    const pf::CPoint offset = view->ContentOffset();
    view->setDrawPartStatus();
    const auto settings = CMKSettingData::sharedSetting();
    if (_currentDocPageData)
        view->setPageCustomLayoutPageNumber(_currentDocPageData->nPageNumber(),
                                            settings ? settings->boundryRect() : pf::CRect{});
    // Read only after setDrawPartStatus and the page layout have been brought up to date. When no
    // part is to be drawn, the annotations alone are placed and nothing is queued.
    if (!view->bDrawPart) {
        showPagesAnnInfo();
        return;
    }
    auto job = std::make_shared<CMKSharpRender>();
    job->controller = weak_from_this();
    job->engine = Engine();
    job->view = view;
    job->offset = offset;
    job->generation = m_generation.load();
    CMKDocPageView* first = view->getImageViewFirst();
    CMKDocPageView* second = view->getImageViewSecond();
    // The render works on copies because the main thread may change the views' descriptors in the
    // meantime.
    job->left = first ? CMKDocPageData::copyForDocFormat(view->nDocFormat, first->docPageData(), true) : nullptr;
    job->right = second ? CMKDocPageData::copyForDocFormat(view->nDocFormat, second->docPageData(), true) : nullptr;
    auto operation = CMKOperation::initWithTarget(
        job,
        [](const std::shared_ptr<void>& target, const std::shared_ptr<void>&) {
            const auto render = std::static_pointer_cast<CMKSharpRender>(target);
            if (const auto engine = render->engine.lock()) {
                // Pages below 1 are skipped without asking for the strategy, as HasPage would,
                // since strategy 1 has already returned above.
                if (render->left && render->left->nPageNumber() >= 1)
                    render->leftImage = engine->getPageImage(render->left.get());
                if (render->right && render->right->nPageNumber() >= 1)
                    render->rightImage = engine->getPageImage(render->right.get());
            }
            // Posted even when the engine has gone and the images are empty, because
            // PlaceSharpImages also restores the annotations. Capturing the job keeps its images
            // until then.
            pf::PostToMain([render] {
                if (const auto self = render->controller.lock())
                    self->PlaceSharpImages(render);
            });
        },
        job);
    operation->setOperationDelegate(shared_from_this());
    operation->SetPriority(pf::kPriorityHigh);
    _drawPartPageQueue->Add(operation);
}

void CMKDocController::PlaceSharpImages(const std::shared_ptr<CMKSharpRender>& job)
{
    if (isClosing())
        return;
    const auto view = job->view.lock();
    if (!view || view != ActiveView())
        return;
    const pf::CPoint now = view->ContentOffset();
    view->setDrawPartStatus();
    // Both directions must be within the limit, so a purely vertical scroll is enough to reject
    // the picture.
    const bool still = std::fabs(double(now.x) - job->offset.x) < kStillDistance &&
                       std::fabs(double(now.y) - job->offset.y) < kStillDistance;
    // A newer request, a page that moved or a zoom that ended makes the
    // picture stale: the newer request or the next settle draws anew.
    if (_bZoomToRect && still && job->generation == m_generation.load()) {
        view->setPartViewImage(job->leftImage, job->rightImage);
        ++m_sharpShown;
    }
    // Reached whether or not the picture was used, as the annotation views were removed when the
    // job was made.
    showPagesAnnInfo();
}

// Leaves the generation as it is, so a picture already handed to the main loop can still be
// placed.
void CMKDocController::cancelDrawPartQueueOperation() { _drawPartPageQueue->CancelAll(); }

size_t CMKDocController::drawingQueueCount() const { return _drawPartPageQueue->Count(); }

// Covers the queue only: what an operation has posted to the main loop may still be pending when
// this returns.
void CMKDocController::waitForDrawingQueue() { _drawPartPageQueue->WaitUntilAllFinished(); }

// The destructor's sequence for a controller that is still referenced; running both does no harm.
// It must not be called from an operation of the drawing queue, which would then wait for itself.
void CMKDocController::shutDown()
{
    m_closing.store(true);
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->CancelPerforms(this);
    _drawPartPageQueue->CancelAll();
    _drawPartPageQueue->WaitUntilAllFinished();
}

void CMKDocController::cleanCachePageData()
{
    const auto engine = Engine();
    if (!engine)
        return;
    // Waits for a page render running on another thread before the
    // engine's caches go.
    {
        const auto lock = CMKLock::sharedInstance();
        lock->lockAction();
        lock->unlockAction();
    }
    removeSelections();
    engine->cleanCacheData();
    const auto settings = CMKSettingData::sharedSetting();
    if (engine->docType() == kMKDocTXT)
        engine->updateBookSettings();
    if (!_currentDocPageData) {
        setCurrentPageData();
        return;
    }
    _currentDocPageData->setBDrawPart(false);
    const pf::CRect page =
        pf::MakeRect(0, 0, settings ? settings->pageSize().width : 0, settings ? settings->pageSize().height : 0);
    // All three rectangles get the same page size, so nothing of a zoomed part remains in the
    // descriptor. Without settings the size is zero.
    _currentDocPageData->setRcPage(page);
    _currentDocPageData->setRcPart(page);
    _currentDocPageData->setRcViewMinimumPage(page);
    int action = 2;
    if (engine->docType() == kMKDocTXT && settings) {
        const auto& breaks = settings->pagesBreakInfo();
        // Action 4 needs a TXT book whose break list starts with something other than -1. A list
        // starting with 0 gives 4, while an empty one or one starting with -1 stays with 2.
        if (breaks && !breaks->empty() && breaks->front() != -1)
            action = 4;
    }
    // If the engine cannot place the descriptor, the old one stays, already carrying the new
    // rectangles.
    if (auto moved = PageDataFrom(_currentDocPageData, action))
        _currentDocPageData = std::move(moved);
}

void CMKDocController::switchStrategy()
{
    const auto engine = Engine();
    if (!_currentDocPageData || !engine)
        return;
    stopPlayVideo();
    // The engine changes over before the view's cached pages go, so that pages prepared afterwards
    // follow the new strategy.
    engine->switchStrategy(_currentDocPageData.get());
    if (const auto view = ActiveView())
        view->clearCachePages();
}

int CMKDocController::getDocStrategy()
{
    const auto engine = Engine();
    // Without an engine the answer is 0, which the drawing methods treat as the fixed layout.
    return engine ? engine->getCurrentStrategy() : 0;
}
