// Paths drawn through the PDF device on small buffers: a table of scenes,
// each checked by pixel probes and kept as a PNG in the build tree
// (device-scenes/pdf-path-*.png).
#include "Engine/PDF/Graphics/Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/PDF/Graphics/ClipMask.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Shading.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// Colours are 0xAARRGGBB, with an opaque alpha of FF in each of these four.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

struct Probe {
    int x, y; // device pixels
    uint32_t color;
    // Passed on to NearColor as the allowed difference. The default leaves room for rounding; the
    // alpha and blend scenes set tighter values.
    int tolerance = 8;
};

// Returns the space with one reference taken for the caller. Page stores it in the state, which
// gives the reference back when it is deleted.
CDPKColorSpace* DeviceRGB()
{
    CDPKValue name;
    name.SetName(DPKNames::DeviceRGB);
    CDPKColorSpace* space = CDPKColorSpace::Create(name);
    space->AddRef();
    return space;
}

// One page: a white target of the displayed size, the PDF device on it, the
// page's first state and the page-to-device matrix (y flipped).
class Page {
public:
    // Width and height are those of the displayed page, so a 100 x 60 page turned by 90 degrees is
    // built as Page(60, 100, 90). The matrix maps y to height - y: on a height of 100, page y 30
    // is device row 70. Path coordinates in the scenes count from the bottom, probe coordinates
    // from the top.
    Page(int width, int height, int rotation = 0)
        : target(width, height), toDevice{1, 0, 0, -1, 0, static_cast<double>(height)}
    {
        canvas = device.CreateTargetCanvas(1, &target.buffer, nullptr, nullptr);
        state = CDPKGState::Construct(CDPKGState::Create(), rotation,
                                      DPKRect{0, static_cast<double>(height), static_cast<double>(width), 0});
    }
    ~Page()
    {
        // Gives back the reference that NewPath took for each path. Members are destroyed after
        // this body has run, so the device still exists when the canvas is released through it.
        for (CDPKResourceObject* object : m_objects)
            object->Release();
        delete state;
        device.ReleaseCanvas(canvas);
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    CDPKPath* NewPath()
    {
        auto* path = static_cast<CDPKPath*>(CDPKResourceObject::Create(kDPKResourcePath));
        // The page keeps this reference until its destructor, so a scene can use the plain pointer
        // and need not release it.
        path->AddRef();
        m_objects.push_back(path);
        return path;
    }
    // The path as the full-rendering re handler stores a rectangle.
    static void Rect(CDPKPath* path, double x, double y, double w, double h)
    {
        // With positive w and h the corners run anticlockwise in page space. Two such rectangles
        // therefore add up to a winding number of 2 where they overlap, which the fill rule scenes
        // depend on.
        path->AddSegment(kDPKSegmentMove, x, y);
        path->AddSegment(kDPKSegmentLine, x + w, y);
        path->AddSegment(kDPKSegmentLine, x + w, y + h);
        path->AddSegment(kDPKSegmentLine, x, y + h);
        path->AddSegment(kDPKSegmentClose);
    }
    void SetFill(double r, double g, double b)
    {
        // The space is created once and then kept, since overwriting the pointer would lose a
        // reference. It follows that a pattern space already in the state stays there, and has to
        // be removed before a plain colour can take effect.
        if (state->fillColorSpace == nullptr)
            state->fillColorSpace = DeviceRGB();
        state->fillColor[0] = r;
        state->fillColor[1] = g;
        state->fillColor[2] = b;
    }
    void SetStroke(double r, double g, double b)
    {
        if (state->strokeColorSpace == nullptr)
            state->strokeColorSpace = DeviceRGB();
        state->strokeColor[0] = r;
        state->strokeColor[1] = g;
        state->strokeColor[2] = b;
    }
    // Stores both operators on the path, then draws it with the page's current state. Colours,
    // line style, CTM and clip thus have to be set before the call. A clip operator also affects
    // the paths drawn afterwards on the same page.
    int Draw(CDPKPath* path, int paint, int clip = kDPKClipNone, void* deviceValues = nullptr)
    {
        path->paintOp = paint;
        path->clipOp = clip;
        return path->Draw(&device, canvas, toDevice, nullptr, 4, state, deviceValues, nullptr);
    }
    // A filled rectangle in page space.
    void FillRect(double x, double y, double w, double h, double r, double g, double b)
    {
        CDPKPath* path = NewPath();
        Rect(path, x, y, w, h);
        // The colour stays in the state after this call, and the rectangle is subject to the CTM,
        // clip, alpha and blend mode in force.
        SetFill(r, g, b);
        Draw(path, kDPKPaintFill);
    }

    // Declared before the device and so destroyed after it: the pixel buffer outlives the device
    // that draws into it.
    PixelTarget target;
    CPDFDrawDevice device;
    CDrawCanvas* canvas = nullptr;
    CDPKGState* state = nullptr;
    DPKMatrix toDevice;

private:
    std::vector<CDPKResourceObject*> m_objects;
};

// One row of a scene table: what to draw, which pixels to probe, and the size and rotation of the
// page. The last three have defaults so that a row for an upright 100 x 100 page can leave them
// out.
struct Scene {
    std::string name;
    std::function<void(Page&)> draw;
    std::vector<Probe> probes;
    int width = 100;
    int height = 100;
    int rotation = 0;
};

void RunScenes(const std::vector<Scene>& scenes)
{
    for (const Scene& scene : scenes) {
        // A new page for each scene, so no clip, colour or matrix carries over to the next one.
        Page page(scene.width, scene.height, scene.rotation);
        // A failed ASSERT leaves RunScenes alone; the test that called it goes on.
        ASSERT_NE(page.canvas, nullptr);
        scene.draw(page);
        for (const Probe& p : scene.probes) {
            const uint32_t got = page.target.At(p.x, p.y);
            EXPECT_TRUE(NearColor(got, p.color, p.tolerance))
                << scene.name << " at (" << p.x << ", " << p.y << "): got " << std::hex << got << ", want " << p.color;
        }
        // Failed probes do not stop the loop, so the picture is saved for a failing scene too,
        // where it is needed most.
        page.target.SavePNG("pdf-path-" + scene.name);
    }
}

// Two squares wound the same way, the inner one inside the outer.
void NestedSquares(CDPKPath* path)
{
    // The outer square spans 10 to 90 and the inner 30 to 70. The ring has winding number 1 and
    // the centre 2, so the nonzero rule fills both and even-odd leaves the centre open. Probe (20,
    // 50) lies in the ring, (50, 50) in the centre.
    Page::Rect(path, 10, 10, 80, 80);
    Page::Rect(path, 30, 30, 40, 40);
}

// The corner sits at device (80, 80) and half the width is 15, so a miter reaches (95, 95). Probe
// (89, 89) is about 12.7 from the corner, within a round join of radius 15, but past the bevel
// line x + y = 175. Probe (93, 93) is about 18.4 away, which leaves only the miter to cover it.
void StrokeCorner(Page& page, int join, double miterLimit)
{
    CDPKPath* path = page.NewPath();
    path->AddSegment(kDPKSegmentMove, 20, 20);
    path->AddSegment(kDPKSegmentLine, 80, 20);
    path->AddSegment(kDPKSegmentLine, 80, 80);
    page.SetStroke(0, 0, 0);
    page.state->lineWidth = 30;
    page.state->lineJoin = join;
    page.state->miterLimit = miterLimit;
    page.Draw(path, kDPKPaintStroke);
}

// The line ends at x 30 and half the width is 10, so a round or square cap reaches x 20. Probe
// (21, 41) lies 9 to the left and 9 up from the end, about 12.7 away: outside the round cap,
// inside the square one.
void StrokeCap(Page& page, int cap)
{
    CDPKPath* path = page.NewPath();
    path->AddSegment(kDPKSegmentMove, 30, 50);
    path->AddSegment(kDPKSegmentLine, 70, 50);
    page.SetStroke(0, 0, 0);
    page.state->lineWidth = 20;
    page.state->lineCap = cap;
    page.Draw(path, kDPKPaintStroke);
}

// A horizontal line across the page at device row 50, dashed with values
// in user space under a CTM of the given scale.
void DashedLine(Page& page, std::vector<double> dash, double phase, double scale = 1, bool deviceValues = false)
{
    page.state->ConcatMatrix(scale, 0, 0, scale, 0, 0);
    CDPKPath* path = page.NewPath();
    path->AddSegment(kDPKSegmentMove, 0, 50 / scale);
    path->AddSegment(kDPKSegmentLine, 100 / scale, 50 / scale);
    page.SetStroke(0, 0, 0);
    page.state->lineWidth = 6 / scale;
    page.state->SetDash(dash.data(), static_cast<int>(dash.size()), phase);
    // Its value plays no part in the expectations; the address serves as a non-null deviceValues
    // argument. The scaled and phased scenes run both with and without it and expect the same
    // dashes.
    int marker = 0;
    page.Draw(path, kDPKPaintStroke, kDPKClipNone, deviceValues ? &marker : nullptr);
}

// On 0-10, off 10-20, on 20-30 along row 50.
std::vector<Probe> TenOnTenOff() { return {{5, 50, kBlack}, {15, 50, kWhite}, {25, 50, kBlack}, {35, 50, kWhite}}; }
// Probes 15 and 35 fall into the gaps of the ten-on, ten-off pattern, so a line that is still
// dashed fails here.
std::vector<Probe> Solid() { return {{5, 50, kBlack}, {15, 50, kBlack}, {35, 50, kBlack}}; }

// Fills the whole page red through whatever clip is in effect.
void FillPageRed(Page& page) { page.FillRect(0, 0, 100, 100, 1, 0, 0); }

} // namespace

TEST(PathTest, FillRules)
{
    RunScenes({
        {"fill-nonzero",
         [](Page& page) {
             CDPKPath* path = page.NewPath();
             NestedSquares(path);
             page.SetFill(0, 0, 0);
             page.Draw(path, kDPKPaintFill);
         },
         {{50, 50, kBlack}, {20, 50, kBlack}, {5, 5, kWhite}}},
        {"fill-evenodd",
         [](Page& page) {
             CDPKPath* path = page.NewPath();
             NestedSquares(path);
             page.SetFill(0, 0, 0);
             page.Draw(path, kDPKPaintFillEvenOdd);
         },
         {{50, 50, kWhite}, {20, 50, kBlack}, {5, 5, kWhite}}},
        {"fill-curves",
         [](Page& page) {
             // A circle of radius 40 from four curves, one of each kind.
             const double k = 40 * 0.5523;
             CDPKPath* path = page.NewPath();
             // The start point has to lie on the circle at (90, 50): the first curve takes it as
             // its beginning, and the last one ends there to close the outline.
             path->AddSegment(kDPKSegmentMove, 90, 50);
             path->AddSegment(kDPKSegmentCurve, 90, 50 + k, 50 + k, 90, 50, 90);
             path->AddSegment(kDPKSegmentCurve, 50 - k, 90, 10, 50 + k, 10, 50);
             // The y form gives the first control point and the end; the second control point
             // coincides with the end. The v form below leaves out the first one, which is the
             // current point. Both quarters are flatter than a true arc, but the probes near their
             // ends still fall inside.
             path->AddSegment(kDPKSegmentCurveY, 10, 50 - k, 50, 10);
             path->AddSegment(kDPKSegmentCurveV, 90, 50 - k, 90, 50);
             page.SetFill(0, 0, 1);
             page.Draw(path, kDPKPaintFill);
         },
         {{50, 50, kBlue},
          {50, 14, kBlue},
          {14, 50, kBlue},
          {86, 50, kBlue},
          {50, 86, kBlue},
          {16, 16, kWhite},
          {84, 84, kWhite},
          {16, 84, kWhite}}},
        {"fill-no-colour-space-is-black",
         [](Page& page) {
             // SetFill is not called, so the fill colour space is still null when the path is
             // drawn.
             CDPKPath* path = page.NewPath();
             Page::Rect(path, 20, 20, 60, 60);
             page.Draw(path, kDPKPaintFill);
         },
         {{50, 50, kBlack}, {10, 10, kWhite}}},
        {"close-fill-stroke",
         [](Page& page) {
             // An open triangle: b closes it, so its third side is stroked.
             CDPKPath* path = page.NewPath();
             path->AddSegment(kDPKSegmentMove, 20, 20);
             path->AddSegment(kDPKSegmentLine, 80, 20);
             path->AddSegment(kDPKSegmentLine, 20, 80);
             page.SetFill(1, 0, 0);
             page.SetStroke(0, 0, 1);
             page.state->lineWidth = 6;
             // The side along x 20 exists only through the closing, and probe (20, 50) lies on it.
             // The stroke is drawn over the fill: the probes on the three sides are blue where
             // half of the line covers red.
             page.Draw(path, kDPKPaintCloseFillStroke);
         },
         {{35, 70, kRed}, {20, 50, kBlue}, {50, 80, kBlue}, {50, 50, kBlue}, {70, 30, kWhite}}},
        {"close-returns-to-subpath-start",
         [](Page& page) {
             // After h the next line starts at the subpath's first point.
             CDPKPath* path = page.NewPath();
             path->AddSegment(kDPKSegmentMove, 20, 20);
             path->AddSegment(kDPKSegmentLine, 80, 20);
             path->AddSegment(kDPKSegmentLine, 80, 50);
             path->AddSegment(kDPKSegmentClose);
             // Starting from (20, 20) this line runs straight up x 20 and passes device (20, 30).
             // From the last drawn point (80, 50) it would miss that probe.
             path->AddSegment(kDPKSegmentLine, 20, 90);
             page.SetStroke(0, 0, 0);
             page.state->lineWidth = 4;
             page.Draw(path, kDPKPaintStroke);
         },
         {{20, 30, kBlack}, {50, 10, kWhite}}},
    });
}

// Caps 0, 1 and 2 are butt, round and square; joins 0, 1 and 2 are miter, round and bevel. A miter
// over its limit falls back to a bevel, so the cut scene expects the same two white probes as the
// bevel scene.
TEST(PathTest, CapsJoinsAndMiterLimits)
{
    // Device probes: beyond the line's end (25, 50); at the corner of a square
    // cap but outside a round one (21, 41).
    // The corner stroke: (89, 89) lies inside a round join but beyond a bevel,
    // (93, 93) inside only a miter.
    RunScenes({
        {"cap-butt", [](Page& page) { StrokeCap(page, 0); }, {{50, 50, kBlack}, {25, 50, kWhite}, {21, 41, kWhite}}},
        {"cap-round", [](Page& page) { StrokeCap(page, 1); }, {{50, 50, kBlack}, {25, 50, kBlack}, {21, 41, kWhite}}},
        {"cap-square", [](Page& page) { StrokeCap(page, 2); }, {{50, 50, kBlack}, {25, 50, kBlack}, {21, 41, kBlack}}},
        {"join-miter", [](Page& page) { StrokeCorner(page, 0, 10); }, {{89, 89, kBlack}, {93, 93, kBlack}}},
        {"join-round", [](Page& page) { StrokeCorner(page, 1, 10); }, {{89, 89, kBlack}, {93, 93, kWhite}}},
        {"join-bevel", [](Page& page) { StrokeCorner(page, 2, 10); }, {{89, 89, kWhite}, {93, 93, kWhite}}},
        // A right angle needs a limit of at least 1.414 for its miter.
        {"miter-limit-cut", [](Page& page) { StrokeCorner(page, 0, 1.2); }, {{89, 89, kWhite}, {93, 93, kWhite}}},
        {"miter-limit-kept", [](Page& page) { StrokeCorner(page, 0, 1.5); }, {{89, 89, kBlack}, {93, 93, kBlack}}},
    });
}

// Dash values and phase are in user space and grow with the CTM. Arrays that cannot form a
// pattern, because they are empty, sum to zero or hold a negative value, are expected to give a
// solid line and not to hide it.
TEST(PathTest, Dashes)
{
    RunScenes({
        {"dash-plain",
         [](Page& page) {
             DashedLine(page, {10, 10}, 0);
         },
         TenOnTenOff()},
        {"dash-scaled",
         [](Page& page) {
             DashedLine(page, {5, 5}, 0, 2);
         },
         TenOnTenOff()},
        {"dash-scaled-device-values",
         [](Page& page) {
             DashedLine(page, {5, 5}, 0, 2, true);
         },
         TenOnTenOff()},
        {"dash-phase",
         [](Page& page) {
             // A phase of 2.5 at scale 2 skips 5 pixels of the first dash. The line is on from 0
             // to 5, off to 15, on to 25 and off to 35.
             DashedLine(page, {5, 5}, 2.5, 2);
         },
         {{2, 50, kBlack}, {10, 50, kWhite}, {20, 50, kBlack}, {30, 50, kWhite}}},
        {"dash-phase-device-values",
         [](Page& page) {
             DashedLine(page, {5, 5}, 2.5, 2, true);
         },
         {{2, 50, kBlack}, {10, 50, kWhite}, {20, 50, kBlack}, {30, 50, kWhite}}},
        // One value means equal dashes and gaps.
        {"dash-single-value", [](Page& page) { DashedLine(page, {10}, 0); }, TenOnTenOff()},
        {"dash-odd-count",
         [](Page& page) {
             // An odd array is run through twice before it repeats, so 20 units of values make a
             // period of 40, with dashes and gaps swapped in the second half.
             DashedLine(page, {10, 5, 5}, 0);
         },
         // 10 on 5 off 5 on, then 10 off 5 on 5 off.
         {{5, 50, kBlack},
          {12, 50, kWhite},
          {17, 50, kBlack},
          {25, 50, kWhite},
          {32, 50, kBlack},
          {37, 50, kWhite},
          {45, 50, kBlack}}},
        {"dash-all-zero",
         [](Page& page) {
             // The pattern has no length, so stepping along it would never reach the end of the
             // line.
             DashedLine(page, {0, 0}, 0);
         },
         Solid()},
        {"dash-negative",
         [](Page& page) {
             DashedLine(page, {-5, 10}, 0);
         },
         Solid()},
        {"dash-empty", [](Page& page) { DashedLine(page, {}, 0); }, Solid()},
    });
}

TEST(PathTest, Clips)
{
    RunScenes({
        {"clip-nonzero",
         [](Page& page) {
             CDPKPath* clip = page.NewPath();
             NestedSquares(clip);
             // Paints nothing itself; the path serves only to limit the red fill that follows.
             page.Draw(clip, kDPKPaintNone, kDPKClipNonzero);
             FillPageRed(page);
         },
         {{50, 50, kRed}, {20, 50, kRed}, {5, 5, kWhite}}},
        {"clip-evenodd",
         [](Page& page) {
             CDPKPath* clip = page.NewPath();
             NestedSquares(clip);
             page.Draw(clip, kDPKPaintNone, kDPKClipEvenOdd);
             FillPageRed(page);
         },
         {{50, 50, kWhite}, {20, 50, kRed}, {5, 5, kWhite}}},
        // The clip takes its rule from W / W* alone, not from the fill.
        {"clip-evenodd-with-nonzero-fill",
         [](Page& page) {
             CDPKPath* clip = page.NewPath();
             NestedSquares(clip);
             page.SetFill(0, 0, 0);
             // The fill is not limited by its own clip: the centre turns black first, then the
             // even-odd clip keeps the red out of it. Applying the clip before painting would
             // leave the centre white.
             page.Draw(clip, kDPKPaintFill, kDPKClipEvenOdd);
             FillPageRed(page);
         },
         {{50, 50, kBlack}, {20, 50, kRed}, {5, 5, kWhite}}},
        {"clip-nonzero-with-evenodd-fill",
         [](Page& page) {
             CDPKPath* clip = page.NewPath();
             NestedSquares(clip);
             page.SetFill(0, 0, 0);
             // The reverse case: the even-odd fill leaves the centre white, and red reaches it
             // afterwards because the clip is nonzero.
             page.Draw(clip, kDPKPaintFillEvenOdd, kDPKClipNonzero);
             FillPageRed(page);
         },
         {{50, 50, kRed}, {20, 50, kRed}, {5, 5, kWhite}}},
        {"clip-replayed-by-mask",
         [](Page& page) {
             // q <left half> W n <red page> Q <blue band>, recorded and then
             // played back from the clip mask.
             CDPKClipMask mask;
             // One mask is recorded here and drawn twice. The Draw ahead of the clip has to act as
             // the save and the one after the red page as the restore, so the order of these calls
             // matters.
             mask.RecordSave();
             mask.PushBit();
             mask.ClearRange();
             mask.Draw(&page.device, page.canvas, page.toDevice, nullptr, 0, page.state, nullptr, nullptr);
             CDPKPath* clip = page.NewPath();
             Page::Rect(clip, 0, 0, 50, 100);
             page.Draw(clip, kDPKPaintNone, kDPKClipNonzero);
             FillPageRed(page);
             mask.Draw(&page.device, page.canvas, page.toDevice, nullptr, 0, page.state, nullptr, nullptr);
             // The band crosses the whole page. It reaches x 80, where the red was held back, only
             // if the clip is gone by now.
             page.FillRect(0, 40, 100, 20, 0, 0, 1);
         },
         {{20, 20, kRed}, {80, 20, kWhite}, {20, 50, kBlue}, {80, 50, kBlue}}},
    });
}

TEST(PathTest, PageRotations)
{
    // A 100 x 60 page with a red mark at its bottom-left and a blue one at
    // its top-left corner, shown under each rotation.
    auto marks = [](Page& page) {
        // Both marks are placed in unrotated page space; the CTM that Construct made for the
        // rotation moves them. At 90 the point (5, 5) goes to (5, 95) and, after the flip, to
        // device (5, 5).
        page.FillRect(0, 0, 10, 10, 1, 0, 0);
        page.FillRect(0, 50, 10, 10, 0, 0, 1);
    };
    RunScenes({
        {"rotate-0", marks, {{5, 55, kRed}, {5, 5, kBlue}, {95, 5, kWhite}}, 100, 60, 0},
        {"rotate-90", marks, {{5, 5, kRed}, {55, 5, kBlue}, {5, 95, kWhite}}, 60, 100, 90},
        {"rotate-180", marks, {{95, 5, kRed}, {95, 55, kBlue}, {5, 55, kWhite}}, 100, 60, 180},
        {"rotate-270", marks, {{55, 95, kRed}, {5, 95, kBlue}, {55, 5, kWhite}}, 60, 100, 270},
    });
}

// Alpha and blend mode are set in the state before a fill and apply to what is already on the
// page. Half-transparent red over white keeps red at 255 and brings green and blue to 128, hence
// 0xFFFF8080.
TEST(PathTest, AlphaAndBlendModes)
{
    RunScenes({
        {"fill-alpha",
         [](Page& page) {
             page.state->fillAlpha = 0.5;
             page.FillRect(20, 20, 60, 60, 1, 0, 0);
         },
         {{50, 50, 0xFFFF8080, 3}, {10, 10, kWhite}}},
        {"stroke-alpha",
         [](Page& page) {
             page.state->strokeAlpha = 0.5;
             CDPKPath* path = page.NewPath();
             path->AddSegment(kDPKSegmentMove, 10, 50);
             path->AddSegment(kDPKSegmentLine, 90, 50);
             page.SetStroke(0, 0, 1);
             page.state->lineWidth = 10;
             page.Draw(path, kDPKPaintStroke);
         },
         {{50, 50, 0xFF8080FF, 3}}},
        // An alpha from a file beyond 1 is opaque, not wrapped around.
        {"fill-alpha-out-of-range",
         [](Page& page) {
             page.state->fillAlpha = 1.5;
             page.FillRect(20, 20, 60, 60, 1, 0, 0);
         },
         {{50, 50, kRed, 1}}},
    });

    // Backdrop (0.8, 0.4, 0.2) under source (0.4, 0.6, 1.0) for every number
    // SetBlendMode gives; unknown names draw normal.
    const uint32_t normal = 0xFF6699FF;
    // Worked for Multiply: 0.8 * 0.4 = 0.32 gives 0x52, 0.4 * 0.6 = 0.24 gives 0x3D and 0.2 * 1.0
    // = 0.2 gives 0x33. Difference takes 0.4, 0.2 and 0.8, which gives 0x66, 0x33 and 0xCC.
    const struct {
        const char* name;
        uint32_t color;
    } modes[] = {
        {"Normal", normal},        {"Multiply", 0xFF523D33},   {"Screen", 0xFFE0C2FF},     {"Overlay", 0xFFC27A66},
        {"Darken", 0xFF666633},    {"Lighten", 0xFFCC99FF},    {"ColorDodge", 0xFFFFFFFF}, {"ColorBurn", 0xFF800033},
        {"HardLight", 0xFFA385FF}, {"SoftLight", 0xFFC47272},  {"Difference", 0xFF6633CC}, {"Exclusion", 0xFF8F85CC},
        {"Hue", 0xFF5083E9},       {"Saturation", 0xFFCC6633}, {"Color", 0xFF5083E9},      {"Luminosity", 0xFFE27C49},
        {"Unknown", normal},
    };
    std::vector<Scene> scenes;
    for (const auto& m : modes) {
        // Captured by value below, because the lambda runs in RunScenes after this loop variable
        // is gone.
        const std::string mode = m.name;
        scenes.push_back({"blend-" + mode,
                          [mode](Page& page) {
                              page.FillRect(0, 0, 100, 100, 0.8, 0.4, 0.2);
                              // Set after the backdrop is drawn, which would otherwise blend with
                              // the white page. Probe (10, 10) outside the inner square checks
                              // that the backdrop kept its own colour.
                              page.state->SetBlendMode(mode.c_str());
                              page.FillRect(20, 20, 60, 60, 0.4, 0.6, 1.0);
                          },
                          {{50, 50, m.color, 4}, {10, 10, 0xFFCC6633, 1}}});
    }
    RunScenes(scenes);
}

TEST(PathTest, RectanglesAndHostileCoordinates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    RunScenes({
        {"rect-follows-rotation",
         [](Page& page) {
             // A 40 x 40 square turned by 45 degrees about the page's centre.
             const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
             // Half the diagonal is about 28.3, so (50, 24), 26 from the centre, is inside. (32,
             // 32) is about 25 away across a side, where the square reaches only 20. Filling the
             // upright bounding box instead would turn that probe black.
             page.state->ConcatMatrix(c, s, -s, c, 50, 50);
             CDPKPath* path = page.NewPath();
             path->AddSegment(kDPKSegmentRect, -20, -20, 40, 40);
             page.Draw(path, kDPKPaintFill);
         },
         {{50, 50, kBlack}, {50, 24, kBlack}, {24, 50, kBlack}, {32, 32, kWhite}, {68, 68, kWhite}}},
        {"nan-coordinate-drops-the-path",
         [nan](Page& page) {
             CDPKPath* path = page.NewPath();
             Page::Rect(path, 10, 10, 80, 80);
             // The rectangle before it is complete and valid, yet one bad coordinate drops the
             // whole path and not just this segment.
             path->AddSegment(kDPKSegmentLine, nan, 50);
             page.Draw(path, kDPKPaintFill);
         },
         {{50, 50, kWhite}}},
        {"infinite-coordinate-drops-the-path",
         [inf](Page& page) {
             CDPKPath* path = page.NewPath();
             Page::Rect(path, 10, 10, inf, 80);
             page.Draw(path, kDPKPaintFill);
         },
         {{50, 50, kWhite}}},
        {"huge-coordinates-are-held",
         [](Page& page) {
             CDPKPath* path = page.NewPath();
             // The rectangle runs from -1e30 to 1e30. Huge but finite values are kept and still
             // cover the page from edge to edge, unlike an infinite one, which drops the path.
             Page::Rect(path, -1e30, 40, 2e30, 20);
             page.Draw(path, kDPKPaintFill);
         },
         {{50, 50, kBlack}, {1, 50, kBlack}, {98, 50, kBlack}, {50, 20, kWhite}}},
        {"non-numeric-dash-draws-solid",
         [nan](Page& page) {
             CDPKPath* path = page.NewPath();
             path->AddSegment(kDPKSegmentMove, 0, 50);
             path->AddSegment(kDPKSegmentLine, 100, 50);
             page.state->lineWidth = 6;
             // The second value is finite, so it is the NaN entry and the NaN phase that have to
             // be caught. The line comes out solid.
             const double dash[2] = {nan, 1e300};
             page.state->SetDash(dash, 2, nan);
             page.Draw(path, kDPKPaintStroke);
         },
         Solid()},
        {"non-numeric-width-and-miter",
         [nan](Page& page) {
             CDPKPath* path = page.NewPath();
             path->AddSegment(kDPKSegmentMove, 10, 50);
             path->AddSegment(kDPKSegmentLine, 90, 50);
             path->AddSegment(kDPKSegmentLine, 90, 10);
             // The state takes these values as they are, so Draw has to cope with them. The probe
             // lies far from both lines, so the scene asks for a drawing that returns and does not
             // flood the page; how the stroke itself looks is left open.
             page.state->lineWidth = nan;
             page.state->miterLimit = nan;
             page.state->lineJoin = 77;
             page.state->lineCap = -3;
             page.Draw(path, kDPKPaintStroke);
         },
         {{50, 20, kWhite}}},
    });
}

TEST(PathTest, DashesTooFineForTheirPathDrawSolid)
{
    // 1e-5 units on a path millions of units long would be billions of dash
    // pieces; 0.01 units under a pen thousands of pixels wide, tens of
    // thousands of pieces each covering the page. Both come out solid, and
    // quickly.
    const struct {
        const char* name;
        // Page units are pixels here, so all but 100 units of each line lie outside the target.
        // The effort still depends on the full length: 1000 units with a period of 0.02 make 50000
        // dashes.
        double from, to, width, dash;
        bool deviceValues;
    } cases[] = {
        {"long path", -4e6, 4e6, 4, 1e-5, false},
        {"wide pen", -500, 500, 16000, 0.01, true},
    };
    for (const auto& c : cases) {
        Page page(100, 100);
        CDPKPath* path = page.NewPath();
        path->AddSegment(kDPKSegmentMove, c.from, 50);
        path->AddSegment(kDPKSegmentLine, c.to, 50);
        const double dash[2] = {c.dash, c.dash};
        page.state->SetDash(dash, 2, 0);
        page.state->lineWidth = c.width;
        int marker = 0;
        page.Draw(path, kDPKPaintStroke, kDPKClipNone, c.deviceValues ? &marker : nullptr);
        // Dashes and gaps are equally long and much finer than a pixel, so drawing them would
        // average to grey. Close to black means that the line was drawn solid.
        for (int x : {10, 50, 90})
            EXPECT_TRUE(NearColor(page.target.At(x, 50), kBlack, 8)) << c.name << " " << x;
    }
}

TEST(PathTest, SegmentsAndBoundingBox)
{
    // A segment is stored as one leading record plus one for each coordinate: a move or line takes
    // 3, a full curve 7, v, y and rectangle 5, close and unknown kinds 1. So move and line make 6,
    // move and curve 10.
    const struct {
        const char* name;
        std::function<void(CDPKPath*)> build;
        // Order is smallest x, smallest y, largest x, largest y, so top holds the smaller y here.
        // Control points are left out, fractions are cut towards zero (3.7 to 3, -2.9 to -2), and
        // a path without points gives -1 throughout.
        std::vector<int> box;
        bool linesOnly;
        size_t records;
    } cases[] = {
        {"line",
         [](CDPKPath* p) {
             p->AddSegment(kDPKSegmentMove, 10, 10);
             p->AddSegment(kDPKSegmentLine, 20, 30);
         },
         {10, 10, 20, 30},
         true,
         6},
        {"curve end point only",
         [](CDPKPath* p) {
             p->AddSegment(kDPKSegmentMove, 0, 0);
             p->AddSegment(kDPKSegmentCurve, 100, 100, -50, 200, 10, 20);
         },
         {0, 0, 10, 20},
         false,
         10},
        {"v curve",
         [](CDPKPath* p) {
             p->AddSegment(kDPKSegmentMove, 5, 5);
             p->AddSegment(kDPKSegmentCurveV, 100, 100, 7, 9);
         },
         {5, 5, 7, 9},
         false,
         8},
        {"y curve",
         [](CDPKPath* p) { p->AddSegment(kDPKSegmentCurveY, 100, 100, 3.7, -2.9); },
         {3, -2, 3, -2},
         false,
         5},
        {"rectangle", [](CDPKPath* p) { p->AddSegment(kDPKSegmentRect, 0, 0, 100, 50); }, {0, 0, 100, 50}, true, 5},
        {"close and unknown kinds",
         [](CDPKPath* p) {
             p->AddSegment(kDPKSegmentClose);
             p->AddSegment(9, 1, 2);
         },
         {-1, -1, -1, -1},
         true,
         2},
        {"hostile values",
         [](CDPKPath* p) {
             // Values beyond int are held at its limits. The NaN in the next segment leaves the x
             // range alone, while its y of 4 still counts and becomes the bottom.
             p->AddSegment(kDPKSegmentMove, 1e300, -1e300);
             p->AddSegment(kDPKSegmentLine, std::numeric_limits<double>::quiet_NaN(), 4);
         },
         {INT32_MAX, INT32_MIN, INT32_MAX, 4},
         true,
         6},
    };
    for (const auto& c : cases) {
        CDPKPath path;
        c.build(&path);
        DPKRect box;
        path.GetBBox(&box, nullptr);
        EXPECT_EQ((std::vector<int>{int(box.left), int(box.top), int(box.right), int(box.bottom)}), c.box) << c.name;
        EXPECT_EQ(path.IsLinesOnly(), c.linesOnly) << c.name;
        EXPECT_EQ(path.GetRecords().size(), c.records) << c.name;
    }
    CDPKPath path;
    path.AddSegment(kDPKSegmentCurve, 1, 2, 3, 4, 5, 6);
    const auto& records = path.GetRecords();
    ASSERT_EQ(records.size(), 7u);
    // The leading record carries the kind and the value 0; the coordinates follow in argument
    // order. Coordinate records repeat the kind, so a reader has to count them to find the next
    // segment.
    EXPECT_EQ(records[0].value, 0.0);
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].kind, kDPKSegmentCurve);
        if (i > 0) {
            EXPECT_EQ(records[i].value, double(i));
        }
    }
}

TEST(PathTest, DrawNeedsADeviceAndAState)
{
    Page page(10, 10);
    CDPKPath* path = page.NewPath();
    Page::Rect(path, 0, 0, 10, 10);
    // Set by hand because Page::Draw, which normally does so, passes the page's own device and
    // state and could not pass null.
    path->paintOp = kDPKPaintFill;
    EXPECT_EQ(path->Draw(nullptr, page.canvas, page.toDevice, nullptr, 0, page.state, nullptr, nullptr), 0);
    EXPECT_EQ(path->Draw(&page.device, page.canvas, page.toDevice, nullptr, 0, nullptr, nullptr, nullptr), 0);
    // A refused draw returns 0 and leaves all 10 x 10 pixels white. The same call with both
    // arguments returns 1 and covers them in black, since no fill colour space is set.
    EXPECT_EQ(page.target.Count(kWhite), 100);
    EXPECT_EQ(path->Draw(&page.device, page.canvas, page.toDevice, nullptr, 0, page.state, nullptr, nullptr), 1);
    EXPECT_EQ(page.target.Count(kBlack), 100);
}

namespace {

// Stands in for a shading: paints green over everything the clip lets
// through, and counts its draws.
// A shading (the fill reads its pattern matrix) that floods the clip green.
class FloodShading final : public CDPKShading {
public:
    // Reports whatever kind the constructor was given, so one class can stand for a shading or for
    // a tiling pattern that has no cell to draw.
    int GetKind() const override { return m_kind; }
    int Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix&, const DPKRect*, int, CDPKGState*, void*,
             void*) override
    {
        ++draws;
        const uint32_t green = 0xFF00FF00;
        std::unique_ptr<CDrawBrush> brush(device->CreateSolidBrush(&green));
        // Far larger than the 100 x 100 page. What stays unpainted was therefore held back by the
        // clip and not by the edge of this rectangle.
        const CDoubleRect all(-1000, -1000, 1000, 1000);
        device->FillRect(context, brush.get(), &all, 1, 4, 0, 0);
        return 1;
    }
    explicit FloodShading(int kind) : m_kind(kind) {}
    // Read by the tests after drawing, while they or the state still hold a reference to the
    // object.
    int draws = 0;

private:
    int m_kind;
};

// Like DeviceRGB, returns the space with one reference that the caller has to pass on or release.
CDPKColorSpace* PatternSpace()
{
    CDPKValue name;
    name.SetName(DPKNames::Pattern);
    CDPKColorSpace* space = CDPKColorSpace::Create(name);
    space->AddRef();
    return space;
}

} // namespace

TEST(PathTest, PatternFills)
{
    constexpr uint32_t kGreen = 0xFF00FF00;
    const struct {
        const char* name;
        int patternKind; // 0: no pattern set
        int draws;
        uint32_t ring;
    } cases[] = {
        {"shading", kDPKResourceShading, 1, kGreen},
        {"tiling-without-cell", kDPKResourceTilingPattern, 0, kWhite},
        {"no-pattern", 0, 0, kWhite},
    };
    for (const auto& c : cases) {
        Page page(100, 100);
        auto* pattern = new FloodShading(c.patternKind);
        // The test's own reference, which keeps the object readable when the pattern is not put
        // into the state. A second one is taken below for the state.
        pattern->AddRef();
        if (c.patternKind != 0) {
            page.state->fillPattern = pattern;
            pattern->AddRef();
        }
        page.state->fillColorSpace = PatternSpace();
        CDPKPath* path = page.NewPath();
        NestedSquares(path);
        // With the even-odd rule the ring is painted and the centre stays white, so the clip made
        // for the shading has to follow the same rule as the fill.
        page.Draw(path, kDPKPaintFillEvenOdd);
        EXPECT_EQ(pattern->draws, c.draws) << c.name;
        // The shading paints only inside the path, and the clip is gone
        // afterwards.
        page.state->fillColorSpace->Release();
        // SetFill creates an RGB space only when the pointer is null, so without this the red fill
        // would still go through the pattern. The Release above gives up the state's reference
        // first.
        page.state->fillColorSpace = nullptr;
        // Lies outside both squares, at device rows 92 to 99. It turns red at (4, 96) only if the
        // pattern's clip no longer applies.
        page.FillRect(0, 0, 8, 8, 1, 0, 0);
        EXPECT_TRUE(NearColor(page.target.At(20, 50), c.ring, 8)) << c.name;
        EXPECT_TRUE(NearColor(page.target.At(50, 50), kWhite, 8)) << c.name;
        EXPECT_TRUE(NearColor(page.target.At(50, 5), kWhite, 8)) << c.name;
        EXPECT_TRUE(NearColor(page.target.At(4, 96), kRed, 8)) << c.name;
        page.target.SavePNG(std::string("pdf-path-pattern-") + c.name);
        pattern->Release();
    }
}

// A shading stroke pattern paints the shading inside the stroke's outline
// (10 wide about y 50) and nowhere else; a tiling pattern without its cell
// strokes nothing.
TEST(PathTest, ShadingStrokePatternPaintsInsideTheStroke)
{
    for (int kind : {kDPKResourceShading, kDPKResourceTilingPattern}) {
        Page page(100, 100);
        auto* shading = new FloodShading(kind);
        // This one reference is handed to the state. The test keeps none, so draws has to be read
        // while the page exists.
        shading->AddRef();
        page.state->strokePattern = shading;
        page.state->strokeColorSpace = PatternSpace();
        page.state->lineWidth = 10;
        CDPKPath* path = page.NewPath();
        path->AddSegment(kDPKSegmentMove, 10, 50);
        path->AddSegment(kDPKSegmentLine, 90, 50);
        page.Draw(path, kDPKPaintStroke);
        const bool shaded = kind == kDPKResourceShading;
        EXPECT_EQ(shading->draws, shaded ? 1 : 0);
        // An exact comparison is possible because this pixel lies wholly inside the stroke, which
        // spans rows 45 to 55. Row 40 is above it, and x 5 lies before the line's start at 10.
        EXPECT_EQ(page.target.At(50, 50), shaded ? 0xFF00FF00 : kWhite) << kind;
        EXPECT_EQ(page.target.At(50, 40), kWhite) << kind;
        EXPECT_EQ(page.target.At(5, 50), kWhite) << kind;
    }
}

TEST(PathTest, FarApartCoordinatesStayInTheRasterisersRange)
{
    // A CTM from hostile content throws the points millions of pixels apart;
    // their differences overflowed the rasteriser's fixed point and crashed
    // the third fill below (a pdf_path fuzz find, replayed here).
    Page page(64, 64, 90);
    int deviceValues = 1;
    // Builds a new path for each call but draws on the same page, so the clip of one call is still
    // there for the next. The calls depend on their order and cannot be split up.
    auto draw = [&](const std::vector<std::pair<int, std::vector<double>>>& segments, int clip, bool device) {
        CDPKPath* path = page.NewPath();
        for (const auto& [kind, v] : segments) {
            std::vector<double> six = v;
            // AddSegment takes six coordinates here, so shorter lists are filled up with zeros; a
            // line uses the first two.
            six.resize(6, 0.0);
            path->AddSegment(kind, six[0], six[1], six[2], six[3], six[4], six[5]);
        }
        return page.Draw(path, kDPKPaintCloseFillStrokeEvenOdd, clip, device ? &deviceValues : nullptr);
    };
    const std::pair<int, std::vector<double>> curve{kDPKSegmentCurve, {0, 0, 0, 0, 0, -475.984375}};
    const std::pair<int, std::vector<double>> rect1{kDPKSegmentRect, {-224, -451.96875, -402.125, -415.6875}};
    const std::pair<int, std::vector<double>> line{kDPKSegmentLine, {-389.890625, -478.125}};
    const std::pair<int, std::vector<double>> rect2{kDPKSegmentRect, {32.015625, 2, -327.921875, -394}};
    page.SetFill(1, 1, 1);
    page.state->SetCTM(-478.09375, 477.875, 0, -33.90625, 0, 64);
    EXPECT_EQ(draw({{kDPKSegmentCurve, {0, 0, 0, -422, 50, -451.75}}, rect2}, kDPKClipEvenOdd, false), 1);
    page.device.SaveCanvas(page.canvas);
    // Factors above 200000 turn page coordinates of a few hundred into millions: the corner (-224,
    // -451.96875) of rect1 gets an x of about -154 million. The coordinates are finite, so the
    // checks for NaN and infinity do not drop them.
    page.state->SetCTM(228588.57421875, -212281.03515625, 228469.05078125, -212093.22412109375, 225518.31591796875,
                       -225359.607421875);
    EXPECT_EQ(draw({curve, rect1, line, {kDPKSegmentRect, {32.015625, 0.296875, 8.25, -397.296875}}, rect2},
                   kDPKClipEvenOdd, true),
              1);
    page.device.SaveCanvas(page.canvas);
    // Runs under the same CTM and on top of the clips left by the two calls before. Only the
    // return value is checked: the draw has to finish and report 1, whatever ends up on the 64 x
    // 64 target.
    EXPECT_EQ(draw({curve,
                    rect1,
                    line,
                    {kDPKSegmentRect, {32.015625, 2, -325.390625, -192.015625}},
                    {kDPKSegmentCurve, {0, 0, 0, 0, 0, -386}}},
                   kDPKClipNonzero, true),
              1);
}

}  // namespace ORVIA_UNITY_ID
