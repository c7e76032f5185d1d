// AnnotViewDraw: 1,000 annotation views over a 1536 x 2048 page image drawn
// through the view tree (250 highlights darkening the page under them, 250
// dashed underlines, 250 dashed strike-through lines, 250 pencil strokes of
// 200 points), against the same page and marks drawn by direct Cairo calls.
#include "Classes/Annotation/Views/AnnPencilView.h"
#include "Classes/Annotation/Views/AnnotationController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Views/Controls/ImageView.h"

#include <benchmark/benchmark.h>

#include "BenchRandom.h"

#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kWidth = 1536;
constexpr int kHeight = 2048;
// Four kinds of 250 give the 1,000 marks.
constexpr int kPerKind = 250;
constexpr int kStrokePoints = 200;

// The plain description of one mark, from which both sides work: the scene turns it into an
// annotation object and the reference draws it directly. The type decides which fields count: a
// pencil uses points, the others use rect, and style matters to the two line kinds alone.
struct Mark {
    int type;
    pf::CRect rect;                 // text marks
    std::vector<pf::CPoint> points; // pencils, in the parent
    pf::CColor color;
    int style;
};

// Draws a white page with black boxes of 9 x 16 at steps of 14 across and 32 down, which comes to
// 62 rows of 104 boxes. The dark and light areas give the darkening highlights both cases to work
// on.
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

// Holds what the two benchmarks share. The member initializers run before the constructor body, so
// the page image and the controller already exist when the device is set and the marks are made.
struct Scene {
    pf::CImage page = PageImage();
    std::vector<Mark> marks;
    // The same marks as views over the page, through the editing controller.
    std::shared_ptr<pf::CView> parent;
    std::shared_ptr<CMKAnnotationController> controller = CMKAnnotationController::Create();

    Scene()
    {
        // Lines in view points as a tablet draws them, at the page's zoom 1.
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
        // A fixed seed, so the marks are the same from run to run.
        BenchRandom r{7};
        const pf::CColor colours[] = {pf::MakeColor255(255, 239, 113), pf::MakeColor255(185, 233, 78),
                                      pf::MakeColor255(255, 0, 0), pf::MakeColor255(0, 96, 255)};
        // Marks are stored kind by kind, highlights first and pencils last. The reference paints
        // them in this order, so changing it changes which mark covers which where they overlap.
        for (int kind = 0; kind < 4; ++kind) {
            for (int i = 0; i < kPerKind; ++i) {
                Mark m;
                m.type = kind == 0   ? kMKAnnTypeHighlight
                         : kind == 1 ? kMKAnnTypeUnderline
                         : kind == 2 ? kMKAnnTypeCrossline
                                     : kMKAnnTypePencil;
                // Colours and styles cycle with i. For kind 2 and i = 5 the colour index is 7 % 4
                // = 3 and the style is 1 + 5 % 4 = 2. Styles must stay within 1 to 4, as the
                // reference indexes its dash tables with style - 1.
                m.color = colours[(kind + i) % 4];
                m.style = 1 + i % 4;
                // The ranges keep the mark on the page: x up to 1136 plus a width up to 360 ends
                // by 1496 of 1536, and y up to 1948 plus the height of 18 ends by 1966 of 2048.
                const double x = std::floor(r.Uniform(40, kWidth - 400)), y = std::floor(r.Uniform(40, kHeight - 100));
                m.rect = pf::MakeRect(x, y, std::floor(r.Uniform(60, 360)), 18);
                if (m.type == kMKAnnTypePencil) {
                    double px = x, py = y;
                    for (int p = 0; p < kStrokePoints; ++p) {
                        // A random walk from (x, y), with steps of up to 6 on both axes, held 10
                        // points inside the page edges.
                        px = std::clamp(px + r.Uniform(-6, 6), 10.0, kWidth - 10.0);
                        py = std::clamp(py + r.Uniform(-6, 6), 10.0, kHeight - 10.0);
                        m.points.push_back(pf::MakePoint(px, py));
                    }
                }
                marks.push_back(std::move(m));
            }
        }
        parent = pf::CView::Create(pf::MakeRect(0, 0, kWidth, kHeight));
        auto pageView = std::make_shared<pf::CImageView>(pf::MakeRect(0, 0, kWidth, kHeight));
        pageView->SetImage(page);
        parent->AddSubview(pageView);
        const pf::CRect pageRect = pf::MakeRect(0, 0, kWidth, kHeight);
        for (const Mark& m : marks) {
            std::shared_ptr<CMKAnnotationObject> object;
            if (m.type == kMKAnnTypePencil) {
                auto pencil = std::make_shared<CMKAnnPencilObject>();
                // Built from a copy of the points; m.points must stay filled, since the reference
                // strokes it.
                pencil->setDataArray({m.points.begin(), m.points.end()});
                pencil->setBDone(true);
                object = pencil;
            } else {
                std::shared_ptr<CMKAnnTextBlockObject> mark;
                if (m.type == kMKAnnTypeHighlight) {
                    mark = std::make_shared<CMKAnnHighlightObject>();
                } else {
                    // The first branch is converted to the base pointer by hand, because pointers
                    // to the two sibling classes have no common type for the conditional to take.
                    auto line = m.type == kMKAnnTypeUnderline
                                    ? std::shared_ptr<CMKAnnLineMarkObject>(std::make_shared<CMKAnnUnderlineObject>())
                                    : std::make_shared<CMKAnnCrosslineObject>();
                    line->setStyle(m.style);
                    mark = line;
                }
                mark->setDataArray({CMKGeometryValue(m.rect)});
                object = mark;
            }
            object->setColor(m.color);
            controller->showAnnotationInView(parent, {}, pageView, pageRect, 1, object, "page");
        }
    }
};

const Scene& TheScene()
{
    // Built once, by whichever benchmark runs first, and ahead of its timed loop.
    static const Scene scene;
    return scene;
}

// The tablet's view points of a width of one point.
double LineWidth() { return 1.0 / 72 * 132; }

void AnnotViewDrawOurs(benchmark::State& state)
{
    const Scene& scene = TheScene();
    // The bitmap becomes the current context until EndImageContext below, so the reference taken
    // from CurrentContext must not be used after that call.
    if (!pf::BeginImageContext(pf::MakeSize(kWidth, kHeight), true, 1)) {
        state.SkipWithError("no context");
        return;
    }
    pf::CGraphicsContext& context = *pf::CurrentContext();
    for (auto _ : state) {
        scene.parent->RenderInContext(context);
        benchmark::DoNotOptimize(context.Data());
    }
    pf::EndImageContext();
}

void SetColor(cairo_t* cr, const pf::CColor& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

void AnnotViewDrawRef(benchmark::State& state)
{
    const Scene& scene = TheScene();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* page = cairo_pattern_create_for_surface(scene.page.Surface());
    // Indexed by style - 1, with dashCounts telling how many entries of the row are used. A count
    // of 0 turns dashing off, so style 1 is solid; style 4 runs 8 on, 4 off, 2 on, 4 off.
    const double dashes[4][4] = {{0}, {8, 4}, {2, 5}, {8, 4, 2, 4}};
    const int dashCounts[4] = {0, 2, 2, 4};
    for (auto _ : state) {
        // Painting the opaque page first wipes the marks of the previous pass, so passes do not
        // build up on one another.
        cairo_set_source(cr, page);
        cairo_paint(cr);
        for (const Mark& m : scene.marks) {
            const pf::CRect& r = m.rect;
            // Paired with the restore below, so that a mark's clip, operator, dashes and line
            // width do not carry over to the next one.
            cairo_save(cr);
            if (m.type == kMKAnnTypeHighlight) {
                cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
                // Clipping consumes the path, which is why the rectangle is added again before the
                // fill.
                cairo_clip(cr);
                cairo_set_source(cr, page);
                // Puts the bare page back inside the clip, so the darkening works on the page and
                // not on marks drawn there earlier.
                cairo_paint(cr);
                // Darken keeps the smaller value per channel: on white the mark's colour shows,
                // and on a black box the black stays.
                cairo_set_operator(cr, CAIRO_OPERATOR_DARKEN);
                SetColor(cr, m.color);
                cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
                cairo_fill(cr);
            } else if (m.type == kMKAnnTypePencil) {
                SetColor(cr, m.color);
                cairo_set_line_width(cr, LineWidth());
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                // Relies on at least one point; the scene gives a pencil 200. They form a single
                // path, stroked once.
                cairo_move_to(cr, m.points[0].x, m.points[0].y);
                for (size_t i = 1; i < m.points.size(); ++i)
                    cairo_line_to(cr, m.points[i].x, m.points[i].y);
                cairo_stroke(cr);
            } else {
                SetColor(cr, m.color);
                cairo_set_line_width(cr, LineWidth());
                cairo_set_dash(cr, dashes[m.style - 1], dashCounts[m.style - 1], 0);
                // For a rect at y = 100 with height 18, an underline runs at 118 and a
                // strike-through at 109.
                const double y =
                    m.type == kMKAnnTypeUnderline ? r.origin.y + r.size.height : r.origin.y + r.size.height / 2;
                cairo_move_to(cr, r.origin.x, y);
                cairo_line_to(cr, r.origin.x + r.size.width, y);
                cairo_stroke(cr);
            }
            cairo_restore(cr);
        }
        // Cairo requires a flush before the pixel data is read directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    // The pattern holds its own reference to the page's surface, so destroying it leaves the
    // scene's image usable.
    cairo_pattern_destroy(page);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(AnnotViewDrawOurs)->Name("AnnotViewDraw/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(AnnotViewDrawRef)->Name("AnnotViewDraw/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
