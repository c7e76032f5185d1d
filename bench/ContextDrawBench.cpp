// ContextDraw: the platform's drawing context against Cairo and PangoCairo
// called directly, on the same 1536 x 2048 opaque page: 10,000 rounded
// rectangles filled and stroked, 2,000 pictures of 64 x 64 drawn into
// 48 x 48, and 2,000 short labels (Latin and CJK, one line, cut at the tail).
// Both sides lay out every label inside the timed loop.
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/TextLayout.h"

#include <benchmark/benchmark.h>

#include "BenchRandom.h"
#include "support/render/CairoReference.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Draws one fixed scene of boxes, pictures and labels through two drawing stacks and times a full
// redraw as one iteration. TheScene builds the shapes, pictures and strings once, and both sides
// read that same constant object, so they get identical geometry and colours. Each side owns its
// page buffer and sets up its context, style or patterns before the timed loop. The page is not
// cleared between iterations: each pass paints over the one before.
constexpr int kWidth = 1536;
constexpr int kHeight = 2048;

// The ranges drawn for x, y, w and h keep a box on the page: x is at most 1536 - 80 = 1456 and w
// at most 80, so the right edge stays within 1536.
struct Box {
    double x, y, w, h, radius, line;
    pf::CColor fill, stroke;
};

// Holds the same string twice, as UTF-16 for the platform's text call and as UTF-8 for Pango, so
// that neither side converts inside the timed loop.
struct Label {
    std::u16string text;
    std::string utf8;
    double x, y;
};

struct Scene {
    std::vector<Box> boxes;
    std::vector<pf::CImage> pictures;
    std::vector<std::pair<int, pf::CPoint>> placed; // picture, where
    std::vector<Label> labels;
    pf::CFont font = pf::CFont::Named("Helvetica", 14);

    Scene()
    {
        // A fixed seed, so the scene is the same from run to run. Adding or reordering draws from
        // it changes everything made after that point.
        BenchRandom r{11};
        auto colour = [&r] { return pf::MakeColor(r.Uniform(0, 1), r.Uniform(0, 1), r.Uniform(0, 1)); };
        for (int i = 0; i < 10000; ++i) {
            Box b{r.Uniform(0, kWidth - 80), r.Uniform(0, kHeight - 60), r.Uniform(20, 80), r.Uniform(16, 60),
                  r.Uniform(2, 10),          r.Uniform(0.5, 3),          colour(),          colour()};
            boxes.push_back(b);
        }
        // Eight pictures, each a diagonal gradient with a 48 x 48 ellipse in the middle. They are
        // shared by index among the 2,000 placements, so placement 13 shows picture 13 % 8 = 5.
        for (int i = 0; i < 8; ++i) {
            auto context = pf::CGraphicsContext::CreateBitmap(nullptr, 64, 64, 0, pf::EPixelFormat::kPremultipliedARGB);
            context->DrawLinearGradient({{0, colour()}, {1, colour()}}, pf::MakePoint(0, 0), pf::MakePoint(64, 64),
                                        pf::kGradientDrawsBeforeStart | pf::kGradientDrawsAfterEnd);
            context->SetFillColor(colour());
            context->FillEllipseInRect(pf::MakeRect(8, 8, 48, 48));
            pictures.push_back(context->MakeImage());
        }
        for (int i = 0; i < 2000; ++i) {
            placed.push_back({i % 8, pf::MakePoint(r.Uniform(0, kWidth - 48), r.Uniform(0, kHeight - 48))});
        }
        const char16_t* latin[] = {u"Chapter ", u"Page ", u"Bookmark ", u"Note "};
        const char16_t* cjk[] = {u"第", u"章节", u"书签", u"页码"};
        for (int i = 0; i < 2000; ++i) {
            Label label;
            // Odd labels are CJK and even ones Latin, each ending in its own number so that no two
            // texts are equal: label 2 is "Bookmark 2", label 3 is "页码一二三3".
            label.text = i % 2 ? std::u16string(cjk[i % 4]) + u"一二三" : std::u16string(latin[i % 4]);
            for (char c : std::to_string(i)) {
                label.text.push_back(static_cast<char16_t>(c));
            }
            label.x = r.Uniform(0, kWidth - 120);
            label.y = r.Uniform(0, kHeight - 20);
            // Must come after the digits are appended and before the label is moved into the list.
            label.utf8 = pf::ToUTF8(label.text);
            labels.push_back(std::move(label));
        }
    }
};

const Scene& TheScene()
{
    // Built on the first call, which both benchmarks make before their timed loops, so the cost of
    // building it is not measured.
    static const Scene scene;
    return scene;
}

void ContextDrawOurs(benchmark::State& state)
{
    const Scene& scene = TheScene();
    // Starts as opaque white. The context draws straight into this memory, so the buffer is
    // declared first and outlives it.
    std::vector<uint32_t> page(static_cast<size_t>(kWidth) * kHeight, 0xFFFFFFFF);
    auto context =
        pf::CGraphicsContext::CreateBitmap(page.data(), kWidth, kHeight, kWidth * 4, pf::EPixelFormat::kOpaqueXRGB);
    pf::CTextStyle style;
    style.font = scene.font;
    style.lineBreak = pf::ELineBreakMode::kTruncateTail;
    style.numberOfLines = 1;
    for (auto _ : state) {
        for (const Box& b : scene.boxes) {
            context->SetFillColor(b.fill);
            context->SetStrokeColor(b.stroke);
            context->SetLineWidth(b.line);
            // Starts a new path for each box, so that the rectangles before it are not filled and
            // stroked again.
            context->BeginPath();
            context->AddRoundedRect(pf::MakeRect(b.x, b.y, b.w, b.h), b.radius);
            context->DrawPath(pf::EPathDrawingMode::kFillStroke);
        }
        for (const auto& [picture, at] : scene.placed) {
            context->DrawImage(pf::MakeRect(at.x, at.y, 48, 48), scene.pictures[picture]);
        }
        for (const Label& label : scene.labels) {
            pf::DrawText(*context, label.text, pf::MakeRect(label.x, label.y, 120, 20), style);
        }
        benchmark::DoNotOptimize(page.data());
    }
}

void ContextDrawRef(benchmark::State& state)
{
    const Scene& scene = TheScene();
    std::vector<uint32_t> page(static_cast<size_t>(kWidth) * kHeight, 0xFFFFFFFF);
    cairo_t* cr = CreateFlippedRgb24Context(page.data(), kWidth, kHeight);
    PangoContext* pango = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting is off and antialiasing is plain grey, so glyph shapes and advances are not snapped
    // to the pixel grid.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Pango keeps its own copy of the options, which is why they can be destroyed on the next
    // line.
    pango_cairo_context_set_font_options(pango, options);
    cairo_font_options_destroy(options);
    // The Pango context came from the font map and not from the Cairo context, so it has to be
    // told the transformation and surface it will draw with.
    pango_cairo_update_context(cr, pango);
    std::vector<cairo_pattern_t*> patterns;
    for (const pf::CImage& picture : scene.pictures) {
        patterns.push_back(cairo_pattern_create_for_surface(picture.Surface()));
        // Samples taken beyond the picture's edge repeat the edge pixel; without this the filter
        // would blend the border with transparency.
        cairo_pattern_set_extend(patterns.back(), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(patterns.back(), CAIRO_FILTER_GOOD);
    }
    for (auto _ : state) {
        for (const Box& b : scene.boxes) {
            cairo_new_path(cr);
            AddRoundedRectPath(cr, b.x, b.y, b.x + b.w, b.y + b.h, b.radius);
            cairo_set_source_rgba(cr, b.fill.red, b.fill.green, b.fill.blue, 1);
            // Keeps the path for the stroke below, which then clears it.
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, b.line);
            cairo_set_source_rgba(cr, b.stroke.red, b.stroke.green, b.stroke.blue, 1);
            cairo_stroke(cr);
        }
        for (const auto& [picture, at] : scene.placed) {
            // The first row at the top of the rectangle in y-up space.
            cairo_matrix_t m;
            // A pattern matrix maps page space to picture space, the reverse of a drawing matrix.
            // For a picture at (100, 200), the point (100, 248) gives (0, 0) and (148, 200) gives
            // (64, 64), so the 48-unit square covers all 64 x 64 pixels with the y axis turned
            // over. It is set anew for each placement because placements share the pattern.
            cairo_matrix_init(&m, 64.0 / 48, 0, 0, -64.0 / 48, -at.x * 64.0 / 48, (at.y + 48) * 64.0 / 48);
            cairo_pattern_set_matrix(patterns[picture], &m);
            cairo_set_source(cr, patterns[picture]);
            cairo_rectangle(cr, at.x, at.y, 48, 48);
            cairo_fill(cr);
        }
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        for (const Label& label : scene.labels) {
            PangoLayout* layout = pango_layout_new(pango);
            pango_layout_set_text(layout, label.utf8.data(), static_cast<int>(label.utf8.size()));
            pango_layout_set_font_description(layout, scene.font.Description());
            // Pango measures in units of 1/1024, so 120 is multiplied by PANGO_SCALE. With
            // ellipsizing on and no height set, a paragraph stays on one line, which matches
            // numberOfLines = 1 and kTruncateTail on the other side.
            pango_layout_set_width(layout, 120 * PANGO_SCALE);
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            cairo_move_to(cr, label.x, label.y);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
        }
        benchmark::DoNotOptimize(page.data());
    }
    for (cairo_pattern_t* pattern : patterns) {
        cairo_pattern_destroy(pattern);
    }
    g_object_unref(pango);
    cairo_destroy(cr);
}

} // namespace

BENCHMARK(ContextDrawOurs)->Name("ContextDraw/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ContextDrawRef)->Name("ContextDraw/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
