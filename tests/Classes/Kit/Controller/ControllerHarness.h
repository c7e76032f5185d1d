// A document controller over a test engine of numbered coloured pages, in
// a window on a virtual clock with the main run loop installed. The engine
// records what the controller asks of it; page n has its own colour, so a
// snapshot probe tells which page shows.
#pragma once

#include "Classes/Kit/Controller/DocController.h"
#include "Classes/Kit/Core/DocEngine.h"
#include "Classes/Kit/Core/Lock.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/Base/DocStrategy.h"
#include "Classes/Kit/Views/ReadingReflowDocView.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/Window.h"
#include "support/kit/KitScope.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kitcontroller {

// Page 1 gives 40 + 67 = 107 red, 30 + 131 = 161 green and 50 + 29 = 79 blue. Each channel peaks
// at 239, so it fits a byte. Since 67 and 200 share no factor, red alone differs across any 200
// consecutive pages.
inline pf::CColor255 PageColor(int n)
{
    const int k = n < 0 ? 0 : n;
    return pf::CColor255{uint8_t(40 + (k * 67) % 200), uint8_t(30 + (k * 131) % 210), uint8_t(50 + (k * 29) % 190),
                         255};
}

// An image of the page's colour; small, since only its colour is probed.
inline pf::CImage ColourImage(int page, int w, int h)
{
    // A 320 x 480 request becomes 64 x 64, and a zero or negative size becomes 1, so the
    // allocation is never empty.
    w = std::clamp(w, 1, 64);
    h = std::clamp(h, 1, 64);
    const pf::CColor255 c = PageColor(page);
    // One pixel packed as XRGB with the top byte full; page 1 gives 0xFF6BA14F.
    const uint32_t word = 0xFF000000u | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
    auto* pixels = new uint32_t[size_t(w) * size_t(h)];
    std::fill(pixels, pixels + size_t(w) * size_t(h), word);
    // The image takes over the buffer, with rows of w * 4 bytes. The deleter casts back to
    // uint32_t because delete[] must see the type that was allocated.
    return pf::CImage::Adopt(reinterpret_cast<uint8_t*>(pixels), w, h, w * 4, pf::EPixelFormat::kOpaqueXRGB, 1,
                             [](uint8_t* p) { delete[] reinterpret_cast<uint32_t*>(p); });
}

// An engine of any format whose pages are 600 x 800 units.
class PagesEngine : public CMKDocEngine {
public:
    explicit PagesEngine(int32_t type = kMKDocVELM, uint32_t pages = 20, bool fixed = true, bool flow = false)
    {
        setDocType(type);
        if (fixed)
            _fixed = std::make_shared<CMKDocFixed>();
        if (flow)
            _flow = std::make_shared<CMKDocFlow>();
        // With both strategies present the engine starts in fixed; flow is current only when fixed
        // is false. At least one should be asked for, or the current strategy is null.
        _currentStrategy = fixed ? static_cast<CMKDocStrategy*>(_fixed.get()) : _flow.get();
        _nTotalPageNumber = pages;
    }
    // A catalog thread calls this object's operations: it ends before this
    // part goes, as every engine's does.
    ~PagesEngine() override { stopCatalogThreads(); }

    // Atomic because pages may be rendered off the test's thread while the test reads the counts.
    std::atomic<int> renders{0};
    std::atomic<int> rendersAfterClose{0};
    std::atomic<bool> closed{false};
    // Called inside each render, under the render lock (any thread).
    std::function<void(const CMKDocPageData&)> onRender;
    std::vector<int> actions;
    std::vector<pf::CValue> jumps;
    int64_t paraIndex = 0, elemIndex = 0;
    std::optional<std::u16string> title;
    int openResult = kMKOpened;

    int32_t openBookfromPath(const std::u16string& path) override
    {
        // The base call is kept for the state it sets, but its result is dropped: the caller gets
        // openResult, so a test can script a failed open.
        CMKDocEngine::openBookfromPath(path);
        return openResult;
    }
    int32_t openBookfromPath(const std::u16string& path, const std::optional<std::u16string>& code) override
    {
        CMKDocEngine::openBookfromPath(path, code);
        return openResult;
    }
    bool closeBook() override
    {
        const std::lock_guard<std::mutex> hold(m_guard);
        // Set before the base closes, so a render that begins during the closing already counts as
        // one after close.
        closed = true;
        return CMKDocEngine::closeBook();
    }
    pf::CImage getPageImage(CMKDocPageData* data) override
    {
        const auto lock = CMKLock::sharedInstance();
        const std::lock_guard<CMKPlainLock> render(lock->renderPageLock());
        if (closed)
            ++rendersAfterClose;
        ++renders;
        if (onRender)
            onRender(*data);
        // A partial draw takes its size from the part, not the whole page; the colour depends on
        // the page number alone.
        const pf::CRect r = data->bDrawPart() ? data->rcPart() : data->rcPage();
        return ColourImage(data->nPageNumber(), int(r.size.width), int(r.size.height));
    }
    std::shared_ptr<CMKDocPageData> getDocPageDatafrom(CMKDocPageData* data, int32_t action) override
    {
        {
            // The lock covers just the list, which Actions() may be copying from another thread.
            // The action is recorded even when data is null and the call yields nothing.
            const std::lock_guard<std::mutex> hold(m_guard);
            actions.push_back(action);
        }
        if (data == nullptr)
            return nullptr;
        const int64_t total = totalPageNumber();
        int64_t page = data->nPageNumber();
        // Action 0 steps back, 1 steps forward, 2 pulls the page into range, and other values keep
        // it. With 20 pages, action 1 on page 20 gives 21 and so null, while action 2 on page 25
        // gives page 20.
        if (action == 0)
            --page;
        else if (action == 1)
            ++page;
        else if (action == 2)
            page = std::clamp<int64_t>(page, 1, total);
        if (page < 1 || page > total)
            return nullptr;
        // The result is a new object made from data, so the caller's page number stays as it was.
        auto made = CMKDocPageData::initWithPageData(data);
        made->setNPageNumber(static_cast<int32_t>(page));
        return made;
    }
    bool canPageNext(CMKDocPageData* data) override { return data && data->nPageNumber() < int64_t(totalPageNumber()); }
    bool canPagePrevious(CMKDocPageData* data) override { return data && data->nPageNumber() > 1; }
    pf::CSize getPageSizeToView(int32_t, const pf::CRect& rect, int32_t fit) override
    {
        // Fit 1 matches the width and may overflow the height; other values fit the whole page. In
        // a 480 x 480 rectangle, fit 1 scales by 0.8 to 480 x 640, and the others by 0.6 to 360 x
        // 480.
        const double k = fit == 1 ? rect.size.width / 600.0 : std::min(rect.size.width / 600.0, rect.size.height / 800.0);
        return pf::MakeSize(std::floor(600 * k), std::floor(800 * k));
    }
    void gotoPosition(CMKDocPageData* data, const pf::CValue& position) override
    {
        // Copied so that later changes to the caller's dictionary do not alter the record.
        jumps.push_back(position.Copy());
        const pf::CValue page = position.Get(u"page");
        // A position without a page is recorded but moves nothing. The clamp keeps the narrowing
        // to 32 bits from wrapping; it does not hold the page within the book.
        if (data && !page.IsNull())
            data->setNPageNumber(static_cast<int32_t>(std::clamp<int64_t>(page.AsInteger(), INT32_MIN, INT32_MAX)));
    }
    int64_t getReflowParaIndex(CMKDocPageData*) override { return paraIndex; }
    int64_t getReflowElemIndex(CMKDocPageData*) override { return elemIndex; }
    std::optional<std::u16string> getBookMarkContentfromPage(CMKDocPageData*) override { return title; }

    // Returns a copy made under the lock; use it instead of reading actions directly while drawing
    // may be in progress.
    std::vector<int> Actions()
    {
        const std::lock_guard<std::mutex> hold(m_guard);
        return actions;
    }

private:
    std::mutex m_guard;
};

// The scene's side of the controller: the view and the engine.
class TestScene : public CMKDocControllerDelegate {
public:
    std::shared_ptr<CMKReadingFixedDocView> view;
    std::shared_ptr<CMKDocEngine> engine;
    std::shared_ptr<pf::CView> root;
    int drawings = 0;
    int lastPages = 0;

    std::shared_ptr<CMKReadingFixedDocView> getActiveDocView() override { return view; }
    std::shared_ptr<CMKDocEngine> getDocEngine() override { return engine; }
    pf::CView* getSceneView() override { return root.get(); }
    pf::CRect getInitialFrame() override { return root ? root->Frame() : pf::CRect{}; }
    int getDocStrategy() override { return engine ? engine->getCurrentStrategy() : 0; }
    void donePageDrawing() override { ++drawings; }
    void alreadyLastPage() override { ++lastPages; }
};

class ControllerHarness {
public:
    explicit ControllerHarness(std::shared_ptr<PagesEngine> pages = std::make_shared<PagesEngine>())
        : kit(pf::EDeviceProfile::kPhone), loop(clock), engine(std::move(pages))
    {
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
    }
    ~ControllerHarness()
    {
        // Work is stopped before anything is released: the controller shuts down, the view's
        // operations are waited for, and the loop runs what they posted while their targets still
        // exist.
        if (controller)
            controller->shutDown();
        if (scene->view)
            scene->view->waitingOperation();
        loop.RunOnce();
        controller.reset();
        scene->view.reset();
        window.reset();
        // Releasing the objects may post more work, so the loop runs once more before it and the
        // clock are uninstalled. Both are members about to be destroyed, and the process-wide
        // pointers must not outlive them.
        loop.RunOnce();
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
    }
    ControllerHarness(const ControllerHarness&) = delete;
    ControllerHarness& operator=(const ControllerHarness&) = delete;

    // A phone-sized reading view of the layout, the controller wired as the
    // scene wires it, page 1 drawn.
    void Open(int layout = 0, bool reflow = false, pf::CSize size = pf::MakeSize(320, 480))
    {
        const pf::CRect frame = pf::MakeRect(0, 0, size.width, size.height);
        // The shared settings receive the frame and page size before any view is created, so
        // nothing built below meets the sizes of a previous test.
        CMKSettingData::sharedSetting()->setBoundryRect(frame);
        CMKSettingData::sharedSetting()->setPageSize(size);
        engine->openBookfromPath(u"/book");
        window = pf::CWindow::Create(frame);
        scene->root = pf::CView::Create(frame);
        window->AddSubview(scene->root);
        // The cast gives both branches of the conditional the same pointer type.
        scene->view = reflow ? std::static_pointer_cast<CMKReadingFixedDocView>(CMKReadingReflowDocView::initWithFrame(frame))
                             : CMKReadingFixedDocView::initWithFrame(frame);
        scene->engine = engine;
        scene->view->nDocFormat = engine->docType();
        // The scene already holds its view, root and engine here, because the controller reaches
        // them through this delegate.
        controller->setDelegate(scene);
        scene->view->readingDocDelegate = controller;
        scene->view->SetDelegate(controller);
        scene->root->AddSubview(scene->view);
        // The layout has to be in place before the first draw, which depends on it.
        controller->setViewlayout(frame, layout);
        controller->drawPageImage();
        Settle();
    }

    // Waits for both queues and runs what they posted.
    void Settle()
    {
        // Running the loop can queue new drawing, so one pass may not be enough. It stops early
        // once both queues are empty, and the limit of eight rounds keeps work that requeues
        // itself from hanging the test.
        for (int round = 0; round < 8; ++round) {
            controller->waitForDrawingQueue();
            if (auto* queue = scene->view ? scene->view->getPageLoadingQueue() : nullptr)
                queue->WaitUntilAllFinished();
            loop.RunOnce();
            // Fetched again because the loop may have run code that changed the view or its queue.
            const auto* queue = scene->view ? scene->view->getPageLoadingQueue() : nullptr;
            if (controller->drawingQueueCount() == 0 && (!queue || queue->Count() == 0))
                break;
        }
    }

    void Wait(double seconds)
    {
        // Time moves first, so timers that fall due are run by Settle; no real time is spent
        // waiting.
        clock.Advance(seconds);
        Settle();
    }

    int LeftPage() const
    {
        // Reads the page from the view, whereas CurrentPage asks the controller, so a test can
        // check that the two agree. Both give 0 when there is no page, which cannot be confused
        // with a real one, as pages start at 1.
        CMKDocPageGroupView* g = scene->view->getCurrentReadingPageView();
        return g && g->leftData() ? g->leftData()->nPageNumber() : 0;
    }
    int CurrentPage() const
    {
        const auto& d = controller->currentDocPageData();
        return d ? d->nPageNumber() : 0;
    }

    // The colour at a point of the window.
    pf::CColor255 ColourAt(double x, double y)
    {
        // Pending layout is applied first, or the snapshot could show old frames.
        window->LayoutIfNeeded();
        const pf::CImage image = pf::SnapshotView(*window);
        // Scales window units to pixels: in a 320-wide window with a 640-pixel image, x = 100
        // reads pixel 200. Keep x and y below the window's size, since the far edge maps one past
        // the last pixel.
        return image.PixelAt(int(x * image.PixelWidth() / window->Bounds().size.width),
                             int(y * image.PixelHeight() / window->Bounds().size.height));
    }

    // Declaration order matters: the kit scope exists before the controller is created, the loop
    // is built on the clock above it, and destruction runs in reverse, so the kit scope goes last.
    KitScope kit;
    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    std::shared_ptr<PagesEngine> engine;
    std::shared_ptr<TestScene> scene = std::make_shared<TestScene>();
    std::shared_ptr<CMKDocController> controller = CMKDocController::init();
    std::shared_ptr<pf::CWindow> window;
};

} // namespace kitcontroller
