// SelectionViewDraw: a selection of 40 line rectangles with both carets and
// handles drawn 1,000 times through the view tree into a 1536 x 2048
// context, against the same fills, lines and handle images drawn by direct
// Cairo calls.
// SelectionMagnifier: 1,000 magnifier updates at moving points over a
// 1536 x 2048 page (the page rendered at 1.5 into the 115 x 115 magnifier,
// its frame image over it), against the same region scaled by direct Cairo
// calls from the page image with the same image on top.
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Views/MagnifyView.h"
#include "Classes/Kit/Views/SelectionView.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Views/Controls/ImageView.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kWidth = 1536;
constexpr int kHeight = 2048;
constexpr int kLines = 40;
constexpr int kRounds = 1000;
constexpr int kMagnifier = 115;
// The frame image is 5 wider than the magnifier, so it stands out by 2.5 on each side when both
// are centred.
constexpr int kGlass = 120;

std::string KitPicture(const char* name)
{
    return std::string(ORVIA_RESOURCE_DIR) + "/../OrviaKitResources.bundle/" + name;
}

// The selection's pictures from the kit bundle the build assembles.
bool UseKitPictures()
{
    // The paths go into the shared settings, so this runs before the views are made. The pictures
    // are loaded here just to find out whether they can be; on false the benchmarks skip.
    const auto settings = CMKSettingData::sharedSetting();
    settings->setSelectTextImagePath(pf::FromUTF8(KitPicture("BookView_ChangeSelectText.png")));
    settings->setSelectMagicGlassImagePath(pf::FromUTF8(KitPicture("BookView_Glass.png")));
    return pf::CImage::FromFile(KitPicture("BookView_ChangeSelectText.png")) &&
           pf::CImage::FromFile(KitPicture("BookView_Glass.png"));
}

// A selection that starts and ends in mid-line. The first rectangle runs from x 400 to 1476, the
// last from 60 to 900, the others from 60 to 1476. Tops go from 200 to 1760 in steps of 40 with a
// height of 30, so the rectangles don't overlap and stay on the page.
std::vector<pf::CRect> Lines()
{
    std::vector<pf::CRect> rects;
    for (int i = 0; i < kLines; ++i) {
        const double left = i == 0 ? 400 : 60;
        const double right = i == kLines - 1 ? 900 : kWidth - 60;
        rects.push_back(pf::MakeRect(left, 200 + i * 40, right - left, 30));
    }
    return rects;
}

// Stands in for a page of text: black 9 x 16 blocks, 104 to a row in 62 rows. Both magnifier
// benchmarks take their page from here, so they scale the same pixels.
pf::CImage PageImage()
{
    auto context = pf::CGraphicsContext::CreateBitmap(nullptr, kWidth, kHeight, 0, pf::EPixelFormat::kOpaqueXRGB);
    context->SetFillColor(pf::WhiteColor());
    context->FillRect(pf::MakeRect(0, 0, kWidth, kHeight));
    context->SetFillColor(pf::BlackColor());
    for (int y = 40; y < kHeight - 40; y += 32)
        for (int x = 40; x < kWidth - 40; x += 14)
            context->FillRect(pf::MakeRect(x, y, 9, 16));
    return context->MakeImage();
}

void SelectionViewDrawOurs(benchmark::State& state)
{
    if (!UseKitPictures()) {
        state.SkipWithError("no kit bundle");
        return;
    }
    auto view = CMKSelectionView::initWithFrame(pf::MakeRect(0, 0, kWidth, kHeight));
    view->setRectArray(Lines());
    // Makes the bitmap the current context until EndImageContext. The reference taken below is
    // used only between the two calls.
    if (!pf::BeginImageContext(pf::MakeSize(kWidth, kHeight), true, 1)) {
        state.SkipWithError("no context");
        return;
    }
    pf::CGraphicsContext& context = *pf::CurrentContext();
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i)
            view->RenderInContext(context);
        benchmark::DoNotOptimize(context.Data());
    }
    pf::EndImageContext();
}

// Draws the whole image into the given rectangle. The translation comes before the scale, so x and
// y stay in the caller's units: an image 32 wide drawn at w = 16 is scaled by 0.5 but still lands
// at x. Save and restore keep the scale and the source from reaching later calls.
void PaintImage(cairo_t* cr, cairo_surface_t* image, double x, double y, double w, double h)
{
    const double iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / iw, h / ih);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

void SelectionViewDrawRef(benchmark::State& state)
{
    if (!UseKitPictures()) {
        state.SkipWithError("no kit bundle");
        return;
    }
    // Loaded and laid out before the loop, so file reading and decoding are not timed.
    const pf::CImage handle = pf::CImage::FromFile(KitPicture("BookView_ChangeSelectText.png"));
    const std::vector<pf::CRect> lines = Lines();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    const pf::CRect a = lines.front(), b = lines.back();
    // The lower right corner of the last line, here (900, 1790), where the end caret stops and the
    // end handle hangs.
    const double endX = double(b.origin.x) + b.size.width, endY = double(b.origin.y) + b.size.height;
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            // The order is part of the picture: the translucent fill goes over the start caret,
            // while the end caret and the handles go over the fill. The surface is not cleared
            // between rounds, so the fill grows denser, which leaves the number of drawing calls
            // the same.
            cairo_set_line_width(cr, 1);
            cairo_set_source_rgba(cr, 0, 0, 1, 1);
            cairo_move_to(cr, a.origin.x, a.origin.y);
            cairo_line_to(cr, a.origin.x, double(a.origin.y) + a.size.height);
            cairo_stroke(cr);
            cairo_set_source_rgba(cr, 0.05, 0.47, 0.85, 0.36);
            // One fill per rectangle, 40 a round, instead of a single path holding them all.
            for (const pf::CRect& r : lines) {
                cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
                cairo_fill(cr);
            }
            cairo_set_source_rgba(cr, 0, 0, 1, 1);
            cairo_move_to(cr, endX, b.origin.y);
            cairo_line_to(cr, endX, endY);
            cairo_stroke(cr);
            // Both handles are centred on their carets. The first sits above the selection, from y
            // 184 to 200 around x 400; the second hangs below it, from 1790 to 1806 around x 900.
            PaintImage(cr, handle.Surface(), a.origin.x - 8, a.origin.y - 16, 16, 16);
            PaintImage(cr, handle.Surface(), endX - 8, endY, 16, 16);
        }
        // Cairo asks for a flush before a surface's pixels are accessed directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The finger's path: across and down the page.
pf::CPoint Finger(int i)
{
    // The remainders keep x in 100 to 1435 and y in 200 to 1847. For i = 40, 1480 % 1336 = 144
    // gives x 244, and 2120 % 1648 = 472 gives y 672. The magnifier shows about 38 page units to
    // each side of the point (57.5 / 1.5), so its region never leaves the page.
    return pf::MakePoint(100 + (i * 37) % (kWidth - 200), 200 + (i * 53) % (kHeight - 400));
}

void SelectionMagnifierOurs(benchmark::State& state)
{
    if (!UseKitPictures()) {
        state.SkipWithError("no kit bundle");
        return;
    }
    auto holder = pf::CView::Create(pf::MakeRect(0, 0, kWidth, kHeight));
    auto page = std::make_shared<pf::CImageView>(pf::MakeRect(0, 0, kWidth, kHeight));
    page->SetImage(PageImage());
    holder->AddSubview(page);
    // The frame image is drawn over the magnifier's picture, not inside it.
    auto magnify = MagnifyView::initWithFrame(pf::CRect{});
    auto glass = MagnifyGlass::initWithFrame(pf::CRect{});
    // Only the magnifier joins the holder, beside the page; the glass stays outside the tree and
    // is rendered by its own call.
    holder->AddSubview(magnify);
    magnify->SetFrame(pf::MakeRect(0, 0, kMagnifier, kMagnifier));
    glass->SetFrame(pf::MakeRect(0, 0, kGlass, kGlass));
    if (!pf::BeginImageContext(pf::MakeSize(kMagnifier, kMagnifier), false, 1)) {
        state.SkipWithError("no context");
        return;
    }
    pf::CGraphicsContext& context = *pf::CurrentContext();
    const double inset = (kGlass - kMagnifier) / 2.0;
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            const pf::CPoint p = Finger(i);
            magnify->setTouchPoint(p);
            glass->setTouchPoint(p);
            magnify->RenderInContext(context);
            // Shifting by 2.5 puts the centre of the 120-wide glass, 60, on the magnifier's
            // centre, 57.5. Without the restore the shift would add up from round to round.
            context.SaveGState();
            context.TranslateCTM(-inset, -inset);
            glass->RenderInContext(context);
            context.RestoreGState();
        }
        benchmark::DoNotOptimize(context.Data());
    }
    pf::EndImageContext();
}

void SelectionMagnifierRef(benchmark::State& state)
{
    if (!UseKitPictures()) {
        state.SkipWithError("no kit bundle");
        return;
    }
    const pf::CImage pageImage = PageImage();
    const pf::CImage glass = pf::CImage::FromFile(KitPicture("BookView_Glass.png"));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kMagnifier, kMagnifier);
    cairo_t* cr = cairo_create(surface);
    const double inset = (kGlass - kMagnifier) / 2.0;
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            const pf::CPoint p = Finger(i);
            // Cairo can only narrow a clip, so the save and restore around it are what open it
            // again for the frame image and the next round.
            cairo_save(cr);
            // The magnifier's rounded clip, its frame line, the page region.
            cairo_new_path(cr);
            cairo_arc(cr, kMagnifier / 2.0, kMagnifier / 2.0, kMagnifier / 2.0, 0, 2 * M_PI);
            cairo_clip(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_set_line_width(cr, 1);
            cairo_rectangle(cr, 4, 4, kMagnifier - 8, kMagnifier - 8);
            cairo_stroke(cr);
            // Read from the last call to the first: the finger's point moves to the origin, is
            // scaled, then goes to the middle. A page x lands at (x - p.x) * 1.5 + 57.5, so for
            // p.x = 100 the page's 100 falls on 57.5 and its 120 on 87.5.
            cairo_translate(cr, kMagnifier / 2.0, kMagnifier / 2.0);
            cairo_scale(cr, 1.5, 1.5);
            cairo_translate(cr, -p.x, -p.y);
            cairo_set_source_surface(cr, pageImage.Surface(), 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            // The frame image clipped round, as its view clips it.
            cairo_save(cr);
            cairo_new_path(cr);
            // Same centre as the magnifier's clip but with radius 60, so it reaches 2.5 past the
            // surface's edges and cuts off just the corners.
            cairo_arc(cr, kMagnifier / 2.0, kMagnifier / 2.0, kGlass / 2.0, 0, 2 * M_PI);
            cairo_clip(cr);
            PaintImage(cr, glass.Surface(), -inset, -inset, kGlass, kGlass);
            cairo_restore(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

// One iteration is 1,000 rounds, so a time in milliseconds also reads as microseconds per draw or
// update.
BENCHMARK(SelectionViewDrawOurs)->Name("SelectionViewDraw/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SelectionViewDrawRef)->Name("SelectionViewDraw/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(SelectionMagnifierOurs)->Name("SelectionMagnifier/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SelectionMagnifierRef)->Name("SelectionMagnifier/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
