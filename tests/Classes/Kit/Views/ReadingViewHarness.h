// A test window holding a reading view fed by a controller that hands out
// numbered coloured pages, on a virtual clock with the main run loop
// installed. The controller answers as the document controller does for
// the calls the views make; page n of the book has its own colour, so a
// snapshot probe tells which page fills which slot.
#pragma once

#include "Classes/Kit/Core/DocPageData.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Views/ReadingReflowDocView.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/TouchDriver.h"
#include "Platform/Views/Window.h"
#include "support/kit/KitScope.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kitviews {

// The colour of page n: distinct for neighbouring numbers, opaque.
inline pf::CColor255 PageColor(int n)
{
    // Negative numbers, such as the -1 of an empty side, share page 0's colour. No channel exceeds
    // 239, so the casts lose nothing: page 1 gives 107, 161, 79. Red steps by 67 up or 133 down
    // from one page to the next, far more than SameColor tolerates.
    const int k = n < 0 ? 0 : n;
    return pf::CColor255{uint8_t(40 + (k * 67) % 200), uint8_t(30 + (k * 131) % 210), uint8_t(50 + (k * 29) % 190),
                         255};
}

// A page image of a size, filled with the page's colour; sizes that are no
// use as pictures give one pixel, long sides are cut at 2048 (1024 for
// pages that large on both sides, as only damaged books have).
inline pf::CImage PageImage(int page, pf::CSize size)
{
    // The cut does not keep proportions, since each side is limited by itself: 300 x 4096 becomes
    // 300 x 2048, while 3000 x 4000 becomes 1024 x 1024.
    const double cap = size.width > 2048 && size.height > 2048 ? 1024 : 2048;
    // The finite test comes before the conversion to int, which is undefined for NaN or infinity.
    // Fractions are dropped, so 409.6 gives 409.
    auto side = [cap](double v) { return std::isfinite(v) && v >= 1 ? int(std::min(v, cap)) : 1; };
    const int w = side(size.width), h = side(size.height);
    const pf::CColor255 c = PageColor(page);
    // One 32-bit word per pixel with red above green above blue; page 1 becomes 0xFF6BA14F.
    const uint32_t word = 0xFF000000u | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
    auto* pixels = new uint32_t[size_t(w) * size_t(h)];
    std::fill(pixels, pixels + size_t(w) * size_t(h), word);
    // The image takes over the buffer with a stride of four bytes per pixel. The deleter casts
    // back to uint32_t because an array must be deleted as the type it was allocated with.
    return pf::CImage::Adopt(reinterpret_cast<uint8_t*>(pixels), w, h, w * 4, pf::EPixelFormat::kOpaqueXRGB, 1,
                             [](uint8_t* p) { delete[] reinterpret_cast<uint32_t*>(p); });
}

// Stands in for the document controller towards the view and for the scroll delegate towards the
// platform. It answers paging questions by counting between 1 and pageCount, sizes and paints the
// pages itself, and records what the view reports so that tests can read it back. Callbacks that
// need the view lock the weak pointer first and cope with its absence.
class CTestPagesController : public CMKSceneDelegate, public pf::IScrollViewDelegate {
public:
    std::weak_ptr<CMKReadingFixedDocView> view;
    int pageCount = 20;
    // Each page's size in document units; pages without an entry take
    // defaultSize.
    pf::CSize defaultSize = pf::MakeSize(760, 1000);
    std::map<int, pf::CSize> sizes;
    // Hand the page sizes to the group unfitted (hostile books).
    bool rawSizes = false;
    // Open sets 0 for a fixed view and 1 for a reflow view; DrawPage renumbers the sides by layout
    // only under 0.
    int strategy = 0;
    int animationType = 2;
    bool whiteSeparator = false;
    bool loadingWanted = true;

    int currentPage = 0;
    int lastPageReports = 0;
    int firstPageReports = 0;
    int updates = 0;
    float lightDegree = 0;
    float savedLightDegree = 0;
    // Counts loads, not pages: a two-page spread adds one. It is atomic because preloads reach
    // loadPageImages through the loading queue, while DrawPage calls it directly.
    std::atomic<int> renders{0};
    std::vector<std::string> tags;

    pf::CSize SizeOf(int page) const
    {
        const auto it = sizes.find(page);
        return it == sizes.end() ? defaultSize : it->second;
    }

    // The page fitted into the rectangle (by its width under fit 1).
    pf::CSize FittedSize(int page, const pf::CRect& rect, int fit) const
    {
        const pf::CSize s = SizeOf(page);
        // The comparison is negated so that NaN sides leave here too, along with zero and negative
        // ones, before they are divided by.
        if (rawSizes || !(s.width > 0 && s.height > 0))
            return s;
        // A 400 x 1000 page in a 768 x 1024 rectangle scales by min(1.92, 1.024) and becomes 409 x
        // 1024. Under fit 1 it scales by 1.92 to 768 x 1920 and may be taller than the rectangle.
        const double k = fit == 1 ? rect.size.width / double(s.width)
                                  : std::min(rect.size.width / double(s.width), rect.size.height / double(s.height));
        return pf::MakeSize(std::floor(s.width * k), std::floor(s.height * k));
    }

    // The size of a descriptor's page image: the page fitted into rcPage,
    // as a strategy renders it.
    pf::CSize ImageSize(const CMKDocPageData& d) const
    {
        return FittedSize(d.nPageNumber(), d.rcPage(), d.nFitType());
    }

    static std::shared_ptr<CMKDocPageData> Page(int number)
    {
        auto d = std::make_shared<CMKDocPageData>();
        d->setNPageNumber(number);
        return d;
    }

    int getDocStrategy() override { return strategy; }
    bool isShowWhiteSeperate() override { return whiteSeparator; }
    bool canPageNext() override
    {
        auto v = view.lock();
        CMKDocPageGroupView* g = v ? v->getCurrentReadingPageView() : nullptr;
        return g && canPageNextfrom(*g);
    }
    bool canPageNextfrom(CMKDocPageGroupView& group) override
    {
        // The right side holds the higher number of a spread, so it decides when present: with 9
        // pages, spread 8-9 has no next. Single-page groups fall back to the left side.
        const auto d = group.rightData() ? group.rightData() : group.leftData();
        return d && d->nPageNumber() < pageCount;
    }
    bool canPagePreviousfrom(CMKDocPageGroupView& group) override
    {
        // Under layout 3 page 1 stands beside a left side numbered -1, which fails the test as it
        // should, so nothing comes before that spread.
        const auto d = group.leftData();
        return d && d->nPageNumber() > 1;
    }
    std::shared_ptr<CMKDocPageData> getNextPageDatafrom(const std::shared_ptr<CMKDocPageData>& d) override
    {
        if (!d || d->nPageNumber() >= pageCount)
            return nullptr;
        // The number is set on a new descriptor, leaving the caller's as it was. An empty side
        // counts as 0, so the page after -1 is 1.
        auto next = CMKDocPageData::initWithPageData(d.get());
        next->setNPageNumber(std::max(d->nPageNumber(), 0) + 1);
        return next;
    }
    std::shared_ptr<CMKDocPageData> getPreviousPageDatafrom(const std::shared_ptr<CMKDocPageData>& d) override
    {
        if (!d || d->nPageNumber() <= 1)
            return nullptr;
        auto previous = CMKDocPageData::initWithPageData(d.get());
        previous->setNPageNumber(d->nPageNumber() - 1);
        return previous;
    }
    void setPageCellFrame(CMKDocPageGroupView& group) override
    {
        auto v = view.lock();
        const pf::CRect rect = v ? v->getIntialDocPageRect() : pf::CRect{};
        // Only layout 1 fits by width. The choice is also stored in each descriptor, because
        // ImageSize reads it from there when the picture is rendered.
        const int fit = v && v->nViewLayout == 1 ? 1 : 0;
        pf::CSize left, right;
        if (const auto d = group.leftData()) {
            d->setNFitType(fit);
            // An empty side (page -1) normally has no entry in sizes and so takes defaultSize. Its
            // slot keeps its room, and page 1 stays on the right under layout 3.
            left = FittedSize(d->nPageNumber(), rect, fit);
        }
        if (const auto d = group.rightData()) {
            d->setNFitType(fit);
            right = FittedSize(d->nPageNumber(), rect, fit);
        }
        group.setBaseRectfromSize(left, right);
    }
    void setPageData(CMKDocPageGroupView&, const std::string& tag) override { tags.push_back(tag); }
    // Stops only loads that ask first. DrawPage calls loadPageImages without asking, so the
    // current page is still rendered when this is false.
    bool isNeedLoadingPage(const std::shared_ptr<void>&) override { return loadingWanted; }
    void loadPageImages(CMKPageImageLoad& load) override
    {
        ++renders;
        // An empty side (page -1) has nothing to render.
        if (load.left && load.left->nPageNumber() >= 1)
            load.leftImage = PageImage(load.left->nPageNumber(), ImageSize(*load.left));
        if (load.right && load.right->nPageNumber() >= 1)
            load.rightImage = PageImage(load.right->nPageNumber(), ImageSize(*load.right));
    }
    void setLightDegree(float degree) override { lightDegree = degree; }
    void saveLightDegree(float degree) override { savedLightDegree = degree; }
    int getPageAnimationType() override { return animationType; }
    void alreadyLastPage() override { ++lastPageReports; }
    void alreadyFirstPage() override { ++firstPageReports; }
    void updatePageNumber() override
    {
        ++updates;
        auto v = view.lock();
        CMKDocPageGroupView* g = v ? v->getCurrentReadingPageView() : nullptr;
        if (!g)
            return;
        const auto left = g->leftData(), right = g->rightData();
        // The left page names the spread unless that side is empty: -1 and 1 report 1, 4 and 5
        // report 4. With neither side the result is 0.
        currentPage = left && left->nPageNumber() >= 1 ? left->nPageNumber() : right ? right->nPageNumber() : 0;
    }
    void dragScrolledPage() override
    {
        if (auto v = view.lock()) {
            // The edge groups are reset before the number is read, so the number comes from the
            // group that is current after the turn.
            v->didDraggedResetEdgeView();
            updatePageNumber();
        }
    }

    // The full draw of the current group at page p, as the document
    // controller makes it after a jump (the cached neighbours dropped).
    void DrawPage(int p)
    {
        // Runs wholly on the calling thread, without the loading queue, so the current page has
        // its picture on return. Nothing happens if the view has no current group yet.
        auto v = view.lock();
        CMKDocPageGroupView* group = v ? v->getCurrentReadingPageView() : nullptr;
        if (!group)
            return;
        v->clearCachePages();
        group->imageViewLeft()->setDocPageData(Page(p));
        if (group->imageViewRight())
            group->imageViewRight()->setDocPageData(Page(p + 1));
        // The layout may shift the numbers just given: under layout 3, p = 3 turns 3 and 4 into 2
        // and 3. A reflow view keeps p and p + 1.
        if (strategy == 0)
            v->setPageCustomLayoutPageNumber(p, pf::CRect{});
        setPageData(*group, "Current");
        // Must precede loadPageImages, since the fit type set here decides the size of the
        // rendered pictures.
        setPageCellFrame(*group);
        group->zoomToFitScale(v->dScale);
        CMKPageImageLoad load;
        load.left = group->leftData();
        load.right = group->rightData();
        loadPageImages(load);
        v->setImageViewImage(load.leftImage, load.rightImage);
        updatePageNumber();
        v->setEdgeViewImage();
    }

    // IScrollViewDelegate: the platform's notifications passed on.
    void DidScroll(pf::CScrollView&) override
    {
        if (auto v = view.lock())
            v->tilePages();
    }
    void WillBeginDragging(pf::CScrollView&) override
    {
        if (auto v = view.lock())
            v->scrollViewWillBeginDragging();
    }
    void DidEndDragging(pf::CScrollView&, bool decelerate) override
    {
        if (auto v = view.lock())
            v->scrollViewDidEndDragging(decelerate);
    }
    void WillBeginDecelerating(pf::CScrollView&) override
    {
        if (auto v = view.lock())
            v->scrollViewWillBeginDecelerating();
    }
    void DidEndDecelerating(pf::CScrollView&) override
    {
        if (auto v = view.lock())
            v->scrollViewDidEndDecelerating();
    }
    void DidEndScrollingAnimation(pf::CScrollView&) override
    {
        if (auto v = view.lock())
            v->scrollViewDidEndScrollingAnimation();
    }
    std::shared_ptr<pf::CView> ViewForZooming(pf::CScrollView&) override
    {
        auto v = view.lock();
        CMKDocPageGroupView* g = v ? v->getCurrentReadingPageView() : nullptr;
        return g ? g->shared_from_this() : nullptr;
    }
    void WillBeginZooming(pf::CScrollView&, pf::CView*) override
    {
        if (auto v = view.lock())
            v->scrollViewWillBeginZooming();
    }
    void DidEndZooming(pf::CScrollView&, pf::CView*, float) override
    {
        if (auto v = view.lock())
            v->scrollViewDidEndZooming();
    }
};

// The window, clock, loop, view and controller of one test.
class CReadingViewHarness {
public:
    explicit CReadingViewHarness(pf::EDeviceProfile profile = pf::EDeviceProfile::kTablet) : kit(profile), loop(clock)
    {
        // Both slots are process-wide and point into this object. A harness built while another
        // lives takes them over, so finish driving the older one first.
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
    }
    ~CReadingViewHarness()
    {
        // The order matters: outstanding loads are dealt with while the view exists, then view and
        // window go, then one loop pass runs what is still posted. Only after that are the loop
        // and clock uninstalled, as that work may still use them.
        if (view)
            view->waitingOperation();
        view.reset();
        window.reset();
        loop.RunOnce();
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
    }
    CReadingViewHarness(const CReadingViewHarness&) = delete;
    CReadingViewHarness& operator=(const CReadingViewHarness&) = delete;

    CMKSettingData& Settings() { return *CMKSettingData::sharedSetting(); }

    // A reading view filling a window of the size, laid out and showing page.
    void Open(int layout, int page = 1, bool reflow = false, pf::CSize size = pf::MakeSize(768, 1024))
    {
        const pf::CRect frame = pf::MakeRect(0, 0, size.width, size.height);
        window = pf::CWindow::Create(frame);
        // The cast gives both branches of the conditional the same pointer type.
        view = reflow ? std::static_pointer_cast<CMKReadingFixedDocView>(CMKReadingReflowDocView::initWithFrame(frame))
                      : CMKReadingFixedDocView::initWithFrame(frame);
        // The controller needs its view before it becomes the delegate, because its callbacks look
        // the view up through this pointer.
        controller->view = view;
        controller->strategy = reflow ? 1 : 0;
        view->readingDocDelegate = controller;
        view->SetDelegate(controller);
        window->AddSubview(view);
        AddTapAreas();
        view->rcInitFrame = frame;
        // The layout is set before the draw, since both the page numbering and the fit in DrawPage
        // follow it.
        view->setLayout(layout);
        controller->DrawPage(page);
        view->resetZoomScale();
        Settle();
    }

    // The scene's tap rule: the quarters of the screen, while no offset
    // animation runs.
    void AddTapAreas()
    {
        auto tap = std::make_shared<pf::CTapGestureRecognizer>();
        // The view holds the recognizer, so a strong pointer in its action would keep the view
        // alive for ever. The raw this is sound because the harness lets go of the view in its
        // destructor.
        std::weak_ptr<CMKReadingFixedDocView> weak = view;
        tap->SetAction([weak, this](pf::CGestureRecognizer& r) {
            auto v = weak.lock();
            if (!v || v->getOffsestCount() != 0)
                return;
            // Areas are measured in window coordinates, so scrolling or zooming the content does
            // not move them.
            const pf::CPoint p = v->ConvertPointTo(r.Location(), window.get());
            const double w = window->Bounds().size.width, h = window->Bounds().size.height;
            int area = -1;
            // The sides are tested first and so own the corners. In a 768 x 1024 window (100, 50)
            // is area 0, (384, 100) is area 2, and the centre (384, 512) is no area and records no
            // answer.
            if (p.x < w / 4)
                area = 0;
            else if (p.x > w * 3 / 4)
                area = 1;
            else if (p.y < h / 4)
                area = 2;
            else if (p.y > h * 3 / 4)
                area = 3;
            if (area >= 0)
                tapAnswers.push_back(v->scrollViewByArea(area));
        });
        view->AddGestureRecognizer(tap);
    }

    // Waits for the preloads and places what they made.
    void Settle()
    {
        // A loop pass may itself queue new loads, so waiting and running alternate until the queue
        // is empty. Eight rounds bound the work if it keeps refilling. Needs a view, so Open comes
        // first.
        for (int round = 0; round < 8; ++round) {
            if (auto* queue = view->getPageLoadingQueue())
                queue->WaitUntilAllFinished();
            loop.RunOnce();
            if (!view->getPageLoadingQueue() || view->getPageLoadingQueue()->Count() == 0)
                break;
        }
    }

    // Time passes on the clock, then the preloads settle.
    void Wait(double seconds)
    {
        // The clock moves first so that the loop pass inside Settle sees the new time.
        clock.Advance(seconds);
        Settle();
    }

    pf::CPoint Quarter(int area) const
    {
        // Points lie a tenth in from an edge and halfway along it, well inside the matching area
        // of AddTapAreas: area 3 of a 768 x 1024 window gives (384, 921.6). Numbers other than 0
        // to 2 give the bottom.
        const pf::CSize s = window->Bounds().size;
        switch (area) {
        case 0: return pf::MakePoint(s.width * 0.1, s.height * 0.5);
        case 1: return pf::MakePoint(s.width * 0.9, s.height * 0.5);
        case 2: return pf::MakePoint(s.width * 0.5, s.height * 0.1);
        default: return pf::MakePoint(s.width * 0.5, s.height * 0.9);
        }
    }

    // The page number shown by a current group's side (0 when none).
    int LeftPage() const
    {
        CMKDocPageGroupView* g = view->getCurrentReadingPageView();
        // An empty side answers -1, not 0, because its descriptor exists; 0 means there is no
        // group or no descriptor.
        return g && g->leftData() ? g->leftData()->nPageNumber() : 0;
    }
    int RightPage() const
    {
        CMKDocPageGroupView* g = view->getCurrentReadingPageView();
        return g && g->rightData() ? g->rightData()->nPageNumber() : 0;
    }

    pf::CImage Snapshot(const std::string& name)
    {
        // Pending layout is finished first so that the picture shows final frames. The PNG is only
        // a copy for people to look at, written under the working directory; failing to encode or
        // open it does not affect the returned image.
        window->LayoutIfNeeded();
        pf::CImage image = pf::SnapshotView(*window);
        std::vector<uint8_t> png;
        std::filesystem::create_directories("kit/views");
        if (pf::SnapshotPNG(*window, 1, &png) == 0) {
            if (FILE* f = std::fopen(("kit/views/" + name + ".png").c_str(), "wb")) {
                std::fwrite(png.data(), 1, png.size(), f);
                std::fclose(f);
            }
        }
        return image;
    }

    KitScope kit;
    // Declared before the loop, which is constructed from it and must be destroyed first.
    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    // Exists from construction, so a test can set page count, sizes or flags before Open draws
    // with them.
    std::shared_ptr<CTestPagesController> controller = std::make_shared<CTestPagesController>();
    std::shared_ptr<pf::CWindow> window;
    std::shared_ptr<CMKReadingFixedDocView> view;
    std::vector<bool> tapAnswers;
    pf::CTouchDriver Touch() { return pf::CTouchDriver(*window, clock); }
};

inline bool SameColor(pf::CColor255 a, pf::CColor255 b)
{
    // Alpha is not compared, so a test for an empty slot has to check it separately. The tolerance
    // of 2 per channel absorbs small rounding in drawing.
    return std::abs(int(a.red) - b.red) <= 2 && std::abs(int(a.green) - b.green) <= 2 &&
           std::abs(int(a.blue) - b.blue) <= 2;
}

} // namespace kitviews
