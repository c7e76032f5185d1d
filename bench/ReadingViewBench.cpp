// ReadingViewSnapshot: a 1536 x 2048 reflow reading view showing a two-page
// spread (two 760 x 1000 page images, a sharp 512 x 512 tile over the left
// one, the column separator) rendered 500 times through the view tree,
// against the same picture composed from the same images by Cairo.
//
// ReadingViewTurns: 200 slide turns of a 640 x 960 fixed reading view on
// the virtual clock (the tap, the neighbour tiled, the 0.2 s offset
// animation, the commit, the next neighbour preloaded on the page-load
// queue), each followed by a snapshot, against the same 200 pictures
// composed by Cairo from the same page images at the offsets the turns
// ended on.
#include "Classes/Kit/Views/ReadingViewHarness.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <map>
#include <memory>

namespace ORVIA_UNITY_ID {

namespace {

using kitviews::CReadingViewHarness;
using kitviews::CTestPagesController;
using kitviews::PageImage;

// Page images made once; the controller hands out the same ones.
class CCachedPagesController : public CTestPagesController {
public:
    std::map<int, pf::CImage> images;
    pf::CImage Image(int page, pf::CSize size)
    {
        // The worker and the main thread both ask.
        std::lock_guard<std::mutex> hold(m_mutex);
        auto it = images.find(page);
        if (it == images.end())
            it = images.emplace(page, PageImage(page, size)).first;
        return it->second;
    }
    void loadPageImages(CMKPageImageLoad& load) override
    {
        if (load.left)
            load.leftImage = Image(load.left->nPageNumber(), ImageSize(*load.left));
        if (load.right)
            load.rightImage = Image(load.right->nPageNumber(), ImageSize(*load.right));
    }

private:
    std::mutex m_mutex;
};

void Paint(cairo_t* cr, const pf::CImage& image, double x, double y)
{
    cairo_set_source_surface(cr, image.Surface(), x, y);
    cairo_paint(cr);
}

constexpr int kSpreadRounds = 500;
constexpr int kTurns = 200;

struct Spread {
    CReadingViewHarness h;
    pf::CImage tile = PageImage(99, pf::MakeSize(512, 512));
    Spread()
    {
        h.controller->defaultSize = pf::MakeSize(760, 1000);
        h.controller->rawSizes = true;
        h.Open(2, 1, true, pf::MakeSize(1536, 2048));
        h.view->getCurrentReadingPageView()->leftData()->setRcPart(pf::MakeRect(100, 200, 512, 512));
        h.view->setPartViewImage(tile, pf::CImage{});
        h.loop.RunOnce();
        h.window->LayoutIfNeeded();
    }
};

void ReadingViewSnapshotOurs(benchmark::State& state)
{
    Spread spread;
    pf::BeginImageContext(pf::MakeSize(1536, 2048), true, 1);
    pf::CGraphicsContext& context = *pf::CurrentContext();
    for (auto _ : state) {
        for (int i = 0; i < kSpreadRounds; ++i) {
            spread.h.window->RenderInContext(context);
            benchmark::DoNotOptimize(context.Data());
        }
    }
    pf::EndImageContext();
}

void ReadingViewSnapshotRef(benchmark::State& state)
{
    Spread spread;
    // The same images at the places the view tree gives them.
    CMKDocPageGroupView* group = spread.h.view->getCurrentReadingPageView();
    const pf::CRect left = group->imageViewLeft()->ConvertRectTo(group->imageViewLeft()->Bounds(), nullptr);
    const pf::CRect right = group->imageViewRight()->ConvertRectTo(group->imageViewRight()->Bounds(), nullptr);
    const pf::CRect tile = group->imageViewLeft()->viewVisible()->ConvertRectTo(
        group->imageViewLeft()->viewVisible()->Bounds(), nullptr);
    pf::CImageView* separatorView = group->seperatedImageView();
    const pf::CRect separator = separatorView->ConvertRectTo(separatorView->Bounds(), nullptr);
    const pf::CImage leftImage = group->imageViewLeft()->Image();
    const pf::CImage rightImage = group->imageViewRight()->Image();
    const pf::CImage separatorImage = separatorView->Image();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1536, 2048);
    for (auto _ : state) {
        for (int i = 0; i < kSpreadRounds; ++i) {
            cairo_t* cr = cairo_create(surface);
            Paint(cr, leftImage, left.origin.x, left.origin.y);
            Paint(cr, rightImage, right.origin.x, right.origin.y);
            Paint(cr, spread.tile, tile.origin.x, tile.origin.y);
            cairo_save(cr);
            cairo_translate(cr, separator.origin.x, separator.origin.y);
            cairo_scale(cr, separator.size.width / separatorImage.PixelWidth(),
                        separator.size.height / separatorImage.PixelHeight());
            Paint(cr, separatorImage, 0, 0);
            cairo_restore(cr);
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        }
    }
    cairo_surface_destroy(surface);
}

struct Turns {
    CReadingViewHarness h;
    std::shared_ptr<CCachedPagesController> pages = std::make_shared<CCachedPagesController>();
    Turns()
    {
        h.controller = pages;
        pages->pageCount = kTurns + 2;
        pages->animationType = 2;
        // Every page rendered beforehand, as the reference has them.
        for (int page = 1; page <= kTurns + 2; ++page)
            pages->Image(page, pages->FittedSize(page, pf::MakeRect(0, 0, 640, 960), 0));
        h.Open(0, 1, false, pf::MakeSize(640, 960));
    }
    void Rewind()
    {
        pages->DrawPage(1);
        h.Settle();
    }
};

void ReadingViewTurnsOurs(benchmark::State& state)
{
    Turns turns;
    pf::BeginImageContext(pf::MakeSize(640, 960), true, 1);
    pf::CGraphicsContext& context = *pf::CurrentContext();
    for (auto _ : state) {
        state.PauseTiming();
        turns.Rewind();
        state.ResumeTiming();
        for (int i = 0; i < kTurns; ++i) {
            turns.h.view->scrollViewByArea(1);
            turns.h.clock.Advance(0.21);
            turns.h.Settle();
            turns.h.window->RenderInContext(context);
            benchmark::DoNotOptimize(context.Data());
        }
        if (turns.pages->currentPage != kTurns + 1)
            state.SkipWithError("the turns did not land on the last page");
    }
    pf::EndImageContext();
}

void ReadingViewTurnsRef(benchmark::State& state)
{
    Turns turns;
    // Where each page lands after its turn, and its image.
    CMKDocPageGroupView* group = turns.h.view->getCurrentReadingPageView();
    const pf::CRect at = group->imageViewLeft()->ConvertRectTo(group->imageViewLeft()->Bounds(), nullptr);
    std::vector<pf::CImage> images;
    for (int page = 2; page <= kTurns + 1; ++page)
        images.push_back(turns.pages->Image(page, at.size));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 960);
    for (auto _ : state) {
        for (const pf::CImage& image : images) {
            cairo_t* cr = cairo_create(surface);
            Paint(cr, image, at.origin.x, at.origin.y);
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        }
    }
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(ReadingViewSnapshotOurs)->Name("ReadingViewSnapshot/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadingViewSnapshotRef)->Name("ReadingViewSnapshot/ref")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadingViewTurnsOurs)->Name("ReadingViewTurns/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadingViewTurnsRef)->Name("ReadingViewTurns/ref")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace ORVIA_UNITY_ID
