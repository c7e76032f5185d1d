// ColorWheelDrag: 1,000 drag frames of the background knob round the colour
// wheel on a tablet, the custom colour screen (434 x 520) in the middle of a
// 768 x 1024 screen drawn whole once, then, each frame, the three places a
// knob's drag changes drawn again: the wheel, the preview box and the
// brightness strip. Ours through the screen's views as they follow the
// knob, each place redrawn from the screen's view tree; the reference
// through Cairo drawing in the same three places the same disc (its pixels
// made once, as the wheel keeps them), the two knob pictures, the preview
// box in the knob's colour and the strip's gradient. The text knob stands
// in the wheel's middle on both sides, out of the dragged knob's way. Both
// count frames and knob moves, and the pixels each frame draws.
//
// CustomBackgroundJpeg: a 4000 x 3000 JPEG picked, drawn stretched to the
// tablet's 768 x 1024 and written at quality 1.0 by the colour screen's
// save; the reference decodes it with libjpeg-turbo, scales it with Cairo
// and encodes the result with libjpeg-turbo at quality 100. Both count the
// pixels written.
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/ColorWheelViewController.h"
#include "Classes/Settings/ReadingEnvironment.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Views/Controls/ImageView.h"
#include "bench/BenchAgree.h"
#include "support/common/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kScreenWidth = 768;
constexpr int kScreenHeight = 1024;
constexpr int kFrames = 1000;
// One full turn in radians, used both for the drag's angles and to turn atan2 results into
// fractions of a turn.
constexpr double kTurn = 6.28318530717958647692;
// Where the form sheet lies on the tablet's screen.
constexpr double kSheetX = 167, kSheetY = 271;

// The finger's path: two turns round the wheel's centre at 80 points.
std::vector<pf::CPoint> DragPath(const pf::CPoint& centre)
{
    // Two turns over 1000 frames is 0.72 degrees a frame, about one point along the circle, so the
    // knob advances in small steps as under a slow finger. The points are in whatever coordinates
    // centre is given in.
    std::vector<pf::CPoint> path;
    for (int i = 0; i < kFrames; ++i) {
        const double a = kTurn * 2 * i / kFrames;
        path.push_back(pf::MakePoint(centre.x + 80 * std::cos(a), centre.y + 80 * std::sin(a)));
    }
    return path;
}

// Switches the current device to the tablet for one scope and puts the earlier one back on every
// way out, so later benchmarks are unaffected. It is declared before the screen, so the screen is
// built under the tablet profile and destroyed before the profile is restored.
class CTabletDevice {
public:
    CTabletDevice() : m_saved(pf::CurrentDevice())
    {
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    }
    ~CTabletDevice() { pf::SetCurrentDevice(m_saved); }

private:
    pf::CDeviceFacts m_saved;
};

void ColorWheelDragOurs(benchmark::State& state)
{
    const CTabletDevice tablet;
    auto screen = ColorWheelViewController::init();
    auto root = pf::CView::Create(pf::MakeRect(0, 0, kScreenWidth, kScreenHeight));
    root->SetBackgroundColor(pf::WhiteColor());
    screen->View()->SetFrame(pf::MakeRect(kSheetX, kSheetY, ColorWheelViewController::kTabletWidth,
                                          ColorWheelViewController::kTabletHeight));
    root->AddSubview(screen->View());
    // Layout runs before the wheel's centre and the three rectangles are read, since the path and
    // the redraw areas are computed from them once and reused for every frame.
    root->LayoutIfNeeded();
    ColorWheelView& wheel = *screen->colorWheel();
    wheel.setTextKnobCenter(wheel.wheelCenter());
    const std::vector<pf::CPoint> path = DragPath(wheel.wheelCenter());
    // The places the drag changes, on the screen.
    const pf::CView* places[] = {&wheel, screen->backgroundColorView(), screen->sliderView()};
    std::vector<pf::CRect> areas;
    double area = 0;
    for (const pf::CView* place : places) {
        // Converted to the root's coordinates because the root does the drawing. The areas are
        // summed one by one; at the context's scale of 1 the sum is the number of pixels a frame
        // draws.
        areas.push_back(place->ConvertRectTo(place->Bounds(), root.get()));
        area += double(areas.back().size.width) * areas.back().size.height;
    }
    pf::BeginImageContext(pf::MakeSize(kScreenWidth, kScreenHeight), true, 1);
    pf::CGraphicsContext& context = *pf::CurrentContext();
    // The one full drawing gives the later partial redraws a finished picture to land on. It
    // happens before the loop, so it is not timed.
    root->RenderInContext(context);
    int frames = 0, moves = 0;
    for (auto _ : state) {
        // Reset for each iteration, so the counters describe a single drag of 1000 frames and not
        // the sum over the iterations.
        frames = moves = 0;
        for (const pf::CPoint& p : path) {
            const pf::CPoint before = wheel.backgroundKnobCenter();
            wheel.TouchMoved(p);
            // A move is counted only if the knob's centre changed, so a touch that leaves the knob
            // where it was adds a frame but no move.
            moves += wheel.backgroundKnobCenter() == before ? 0 : 1;
            for (const pf::CRect& a : areas)
                root->RenderInContext(context, a);
            ++frames;
        }
        benchmark::DoNotOptimize(context.Data());
    }
    pf::EndImageContext();
    BenchAgree(state, "frames", frames, kFrames);
    state.counters["moves"] = moves;
    state.counters["pixels"] = area;
}
BENCHMARK(ColorWheelDragOurs)->Name("ColorWheelDrag/ours")->Unit(benchmark::kMillisecond)->Iterations(2);

// Cairo returns a surface object even when the file cannot be read, with the error in its status,
// so callers must test cairo_surface_status and not compare with null. The caller owns the
// surface.
cairo_surface_t* BundlePng(const char* name)
{
    return cairo_image_surface_create_from_png(pf::CBundle::Main().PathForResource(name, "png").c_str());
}

void ColorWheelDragRef(benchmark::State& state)
{
    // The wheel's place on the screen and its disc, as the screen lays it
    // out on a tablet: 245 points from (63, 171) of the sheet.
    const double side = 245, radius = side / 2 - 1;
    const double wx = kSheetX + 63, wy = kSheetY + 171;
    // Screen coordinates: the wheel starts at (230, 442), so its centre is (352.5, 564.5).
    const pf::CPoint centre = pf::MakePoint(wx + side / 2, wy + side / 2);
    // The radius is 245 / 2 - 1 = 121.5, which makes the disc picture 243 pixels square.
    const int discSide = int(std::lround(2 * radius));
    cairo_surface_t* disc = cairo_image_surface_create(CAIRO_FORMAT_RGB24, discSide, discSide);
    {
        uint8_t* data = cairo_image_surface_get_data(disc);
        const int stride = cairo_image_surface_get_stride(disc);
        const double r = discSide / 2.0;
        for (int y = 0; y < discSide; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + size_t(stride) * size_t(y));
            for (int x = 0; x < discSide; ++x) {
                // Measured from the middle of the pixel, which keeps the disc symmetric about its
                // centre.
                const double dx = x + 0.5 - r, dy = y + 0.5 - r;
                // The angle as a fraction of a turn, shifted by a quarter, with floor wrapping it
                // into 0 to 1. Straight right gives 0 - 0.25, which becomes 0.75. Straight down,
                // where y grows, gives 0.25 - 0.25 = 0, the red end of the hue scale.
                double h = std::atan2(dy, dx) / kTurn - 0.25;
                h -= std::floor(h);
                // Saturation grows from 0 at the centre to 1 at the rim. Corner pixels beyond the
                // rim are held at 1 and do not show, because the disc is painted through a
                // circular clip.
                const pf::CColor c = pf::MakeColorHSB(h, std::min(1.0, std::hypot(dx, dy) / r), 1);
                // CAIRO_FORMAT_RGB24 stores a pixel as a native 32-bit word with red in bits 16 to
                // 23, green in 8 to 15 and blue in 0 to 7; the top byte is unused.
                row[x] = uint32_t(std::lround(c.red * 255)) << 16 | uint32_t(std::lround(c.green * 255)) << 8 |
                         uint32_t(std::lround(c.blue * 255));
            }
        }
        // The pixels were written behind Cairo's back, so it has to be told before the surface is
        // used as a source.
        cairo_surface_mark_dirty(disc);
    }
    cairo_surface_t* textKnob = BundlePng("BookView_fontColorNobSelected");
    cairo_surface_t* bgKnob = BundlePng("BookView_bgColorNobSelected");
    if (cairo_surface_status(textKnob) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(bgKnob) != CAIRO_STATUS_SUCCESS) {
        state.SkipWithError("no knob pictures (the application bundle)");
        return;
    }
    // This path is relative to the wheel's own corner, with its centre at (122.5, 122.5), unlike
    // centre above. wx and wy are added when the knob is drawn.
    const std::vector<pf::CPoint> path = DragPath(pf::MakePoint(side / 2, side / 2));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kScreenWidth, kScreenHeight);
    cairo_t* cr = cairo_create(surface);
    // The preview box and the upright strip, where the screen has them.
    const double bx = kSheetX + 54, by = kSheetY + 72, bw = 326, bh = 72, br = 6;
    const double sx = kSheetX + 339.5, sy = kSheetY + 188.5, sw = 25, sh = 230;
    // The same measure as in the other benchmark: 60,025 for the wheel, 23,472 for the box and
    // 5,750 for the strip, 89,247 in all.
    const double area = side * side + bw * bh + sw * sh;
    // Each place cleared and drawn inside its own bounds.
    const auto place = [cr](double x, double y, double w, double h) {
        // The restore drops the previous place's clip and the save opens a new state for this one.
        // Every call therefore needs a save already outstanding: the frame's own cairo_save
        // provides the first, and the cairo_restore at the frame's end closes the last.
        cairo_restore(cr);
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    };
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    int frames = 0, moves = 0;
    for (auto _ : state) {
        frames = moves = 0;
        // No knob origin on this path is -1, as they run from about 26 to 186, so the first frame
        // always counts as a move.
        double lastX = -1, lastY = -1;
        for (const pf::CPoint& p : path) {
            // The knob's centre kept 18 points inside the rim, its origin on
            // whole points.
            double dx = p.x - side / 2, dy = p.y - side / 2;
            const double d = std::hypot(dx, dy), limit = radius - 18;
            // The limit is 121.5 - 18 = 103.5. Beyond it the offset is scaled back along the same
            // direction, which keeps the hue. The path's radius of 80 stays below the limit.
            if (d > limit) {
                dx = dx / d * limit;
                dy = dy / d * limit;
            }
            // Subtracting 16.5 turns the knob's centre into its top left corner. The first point,
            // 80 to the right of the centre, gives 122.5 + 80 - 16.5 = 186 and 122.5 - 16.5 = 106.
            const double kx = std::trunc(side / 2 + dx - 16.5), ky = std::trunc(side / 2 + dy - 16.5);
            moves += kx == lastX && ky == lastY ? 0 : 1;
            lastX = kx;
            lastY = ky;
            // The same hue rule as for the disc's pixels, taken from the unrounded offset, so the
            // colour can change on a frame where the knob's whole-point origin does not.
            double h = std::atan2(dy, dx) / kTurn - 0.25;
            h -= std::floor(h);
            const double s = std::min(1.0, std::hypot(dx, dy) / radius);
            // The preview uses a brightness of 0.6, while the strip's upper end below uses the
            // same hue and saturation at full brightness.
            const pf::CColor colour = pf::MakeColorHSB(h, s, 0.6);
            cairo_save(cr);
            place(wx, wy, side, side);
            cairo_arc(cr, centre.x, centre.y, radius, 0, kTurn);
            cairo_clip(cr);
            cairo_set_source_surface(cr, disc, centre.x - radius, centre.y - radius);
            cairo_paint(cr);
            // The circular clip would cut the knob pictures at the rim. Resetting removes the
            // place's rectangle as well, so that is set again on the next lines.
            cairo_reset_clip(cr);
            cairo_rectangle(cr, wx, wy, side, side);
            cairo_clip(cr);
            // 106 is 122.5 - 16.5, which puts this knob's middle on the wheel's centre.
            cairo_set_source_surface(cr, textKnob, wx + 106, wy + 106);
            cairo_paint_with_alpha(cr, 0.5);
            cairo_set_source_surface(cr, bgKnob, wx + kx, wy + ky);
            cairo_paint(cr);
            place(bx, by, bw, bh);
            // The rounded box is four quarter arcs, from the top right corner clockwise. cairo_arc
            // joins each arc to the previous one with a straight line, which supplies the sides,
            // and cairo_close_path adds the last.
            cairo_new_path(cr);
            cairo_arc(cr, bx + bw - br, by + br, br, -kTurn / 4, 0);
            cairo_arc(cr, bx + bw - br, by + bh - br, br, 0, kTurn / 4);
            cairo_arc(cr, bx + br, by + bh - br, br, kTurn / 4, kTurn / 2);
            cairo_arc(cr, bx + br, by + br, br, kTurn / 2, 3 * kTurn / 4);
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
            cairo_fill(cr);
            place(sx, sy, sw, sh);
            const pf::CColor full = pf::MakeColorHSB(h, s, 1);
            // The gradient line runs from the bottom edge up, so stop 0, black, is at the bottom
            // and stop 1, the full colour, at the top.
            cairo_pattern_t* strip = cairo_pattern_create_linear(0, sy + sh, 0, sy);
            cairo_pattern_add_color_stop_rgb(strip, 0, 0, 0, 0);
            cairo_pattern_add_color_stop_rgb(strip, 1, full.red, full.green, full.blue);
            cairo_rectangle(cr, sx, sy, sw, sh);
            cairo_set_source(cr, strip);
            cairo_fill(cr);
            // The context holds its own reference to the source pattern. This drops the one from
            // creation, which would otherwise pile up with every frame.
            cairo_pattern_destroy(strip);
            cairo_restore(cr);
            ++frames;
        }
        // Pending drawing must be finished before the pixel memory is read directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_surface_destroy(disc);
    cairo_surface_destroy(textKnob);
    cairo_surface_destroy(bgKnob);
    BenchAgree(state, "frames", frames, kFrames);
    state.counters["moves"] = moves;
    state.counters["pixels"] = area;
}
BENCHMARK(ColorWheelDragRef)->Name("ColorWheelDrag/ref")->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- the picked picture ----

constexpr int kPictureWidth = 4000;
// The picture's 4:3 shape differs from the screen's 3:4, so filling the screen scales the width by
// 0.192 and the height by about 0.341.
constexpr int kPictureHeight = 3000;

// A 4000 x 3000 JPEG of soft gradients, written once per process.
const std::string& PickedJpeg()
{
    // Static like the path, so the folder is still there whenever a later call hands out the
    // stored path.
    static ScratchFolder folder;
    // The lambda runs on the first call only. If encoding fails it yields an empty path, which the
    // reference then reports as a picture it cannot open.
    static const std::string path = [] {
        const std::string file = folder.Join("picked.jpg");
        auto* pixels = new uint32_t[size_t(kPictureWidth) * kPictureHeight];
        // Red follows x, green follows y and blue is a sawtooth along the diagonal. At x = 1000, y
        // = 1500 they are 63, 127 and 17500 % 256 = 92.
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x)
                pixels[size_t(y) * kPictureWidth + size_t(x)] = uint32_t(x * 255 / kPictureWidth) << 16 |
                                                                uint32_t(y * 255 / kPictureHeight) << 8 |
                                                                uint32_t((x + y) * 7 % 256);
        // The image takes over the buffer and frees it through the deleter, so there is no delete
        // here. The deleter casts back to uint32_t because delete[] must see the type that new[]
        // allocated.
        const pf::CImage image = pf::CImage::Adopt(reinterpret_cast<uint8_t*>(pixels), kPictureWidth, kPictureHeight,
                                                   kPictureWidth * 4, pf::EPixelFormat::kOpaqueXRGB, 1,
                                                   [](uint8_t* p) { delete[] reinterpret_cast<uint32_t*>(p); });
        std::vector<uint8_t> jpeg;
        if (pf::EncodeJPEG(image, 0.9, &jpeg) != 0)
            return std::string();
        folder.WriteFile("picked.jpg", jpeg);
        return file;
    }();
    return path;
}

void CustomBackgroundJpegOurs(benchmark::State& state)
{
    const CTabletDevice tablet;
    static ScratchFolder home;
    // Points the application's container at a scratch folder before the screen is created, so the
    // saved background lands there.
    ORGloble::setContainerHome(home.Path());
    const std::string& picked = PickedJpeg();
    auto screen = ColorWheelViewController::init();
    int64_t pixels = 0;
    for (auto _ : state) {
        // Loading from the file stays inside the loop, since the reference also opens and decodes
        // the JPEG on each iteration.
        const pf::CImage image = pf::CImage::FromFile(picked);
        if (!image || !screen->saveCustomImageBackground(image)) {
            state.SkipWithError("the picture was not written");
            break;
        }
    }
    // The result is read back from disk after timing. A file that cannot be loaded gives -1, which
    // cannot equal the expected 768 x 1024 = 786,432. The path is asked for before the container
    // home is reset.
    const pf::CImage written = pf::CImage::FromFile(ColorWheelViewController::customBackgroundPath());
    pixels = written ? int64_t(written.PixelWidth()) * written.PixelHeight() : -1;
    ORGloble::setContainerHome({});
    BenchAgree(state, "pixels", double(pixels), double(kScreenWidth) * kScreenHeight);
}
BENCHMARK(CustomBackgroundJpegOurs)->Name("CustomBackgroundJpeg/ours")->Unit(benchmark::kMillisecond)->Iterations(5);

void CustomBackgroundJpegRef(benchmark::State& state)
{
    const std::string& picked = PickedJpeg();
    static ScratchFolder out;
    const std::string target = out.Join("Custom_Background.jpg");
    int64_t pixels = 0;
    for (auto _ : state) {
        FILE* file = std::fopen(picked.c_str(), "rb");
        if (!file) {
            state.SkipWithError("no picture");
            return;
        }
        jpeg_decompress_struct d;
        jpeg_error_mgr derr;
        d.err = jpeg_std_error(&derr);
        jpeg_create_decompress(&d);
        jpeg_stdio_src(&d, file);
        jpeg_read_header(&d, TRUE);
        // Must be set after the header is read, which picks a default, and before decompression
        // starts. BGRX bytes match Cairo's RGB24 words on a little-endian machine, so rows can be
        // decoded straight into the surface without conversion.
        d.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&d);
        cairo_surface_t* source =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(d.output_width), int(d.output_height));
        uint8_t* data = cairo_image_surface_get_data(source);
        const int stride = cairo_image_surface_get_stride(source);
        while (d.output_scanline < d.output_height) {
            // Cairo chooses the stride, so each row is found through it and not through width
            // times 4.
            JSAMPROW row = data + size_t(d.output_scanline) * size_t(stride);
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        std::fclose(file);
        cairo_surface_mark_dirty(source);
        cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kScreenWidth, kScreenHeight);
        cairo_t* cr = cairo_create(scaled);
        // The scale has to come before cairo_set_source_surface, because Cairo fixes a source to
        // the transformation in force when it is set.
        cairo_scale(cr, double(kScreenWidth) / kPictureWidth, double(kScreenHeight) / kPictureHeight);
        cairo_set_source_surface(cr, source, 0, 0);
        // The filter belongs to the pattern that cairo_set_source_surface has just made, so it can
        // only be chosen after that call.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Completes the drawing into scaled, whose pixels the encoder reads directly below.
        cairo_surface_flush(scaled);
        cairo_surface_destroy(source);
        // Quality 100 into memory, then the file.
        jpeg_compress_struct c;
        jpeg_error_mgr cerr;
        c.err = jpeg_std_error(&cerr);
        jpeg_create_compress(&c);
        unsigned char* bytes = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&c, &bytes, &size);
        c.image_width = kScreenWidth;
        c.image_height = kScreenHeight;
        // Four bytes per pixel to match the surface; with JCS_EXT_BGRX the encoder ignores the
        // fourth.
        c.input_components = 4;
        c.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 100, TRUE);
        jpeg_start_compress(&c, TRUE);
        uint8_t* rows = cairo_image_surface_get_data(scaled);
        const int rowStride = cairo_image_surface_get_stride(scaled);
        while (c.next_scanline < c.image_height) {
            JSAMPROW row = rows + size_t(c.next_scanline) * size_t(rowStride);
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        cairo_surface_destroy(scaled);
        FILE* written = std::fopen(target.c_str(), "wb");
        if (written) {
            std::fwrite(bytes, 1, size, written);
            std::fclose(written);
        }
        // The buffer came from jpeg_mem_dest's own allocation and is released once per iteration,
        // after its bytes have gone to the file.
        std::free(bytes);
        pixels = int64_t(kScreenWidth) * kScreenHeight;
    }
    BenchAgree(state, "pixels", double(pixels), double(kScreenWidth) * kScreenHeight);
}
BENCHMARK(CustomBackgroundJpegRef)->Name("CustomBackgroundJpeg/ref")->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

} // namespace ORVIA_UNITY_ID
