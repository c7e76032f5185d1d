// PdfPathDraw: 10,000 filled, stroked and every third one dashed path
// objects of lines and curves drawn through CDPKPath::Draw with a graphics
// state on a 1536 x 2048 page, against the same device paths, brushes and
// pens made and drawn directly on the PDF drawing device. Both sides build
// every path, brush and pen inside the timed loop.
#include <benchmark/benchmark.h>

#include "BenchRandom.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Path.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/DrawPen.h"
#include "Engine/Render/Device/PDFDrawDevice.h"

namespace ORVIA_UNITY_ID {

namespace {

// Shapes() builds one list of random closed figures, and both benchmarks walk that same list, so
// they draw identical geometry, colours and widths. Trace() turns a shape into a fixed series of
// callbacks; one side appends engine path segments with them, the other device path calls. Each
// benchmark draws into its own Target, a white bitmap with a device and canvas. Coordinates stay
// in page space with y up until the matrix on one side, or the callbacks on the other, flip them.
constexpr int kPageWidth = 1536;
constexpr int kPageHeight = 2048;
constexpr int kPoints = 10;

// A closed figure in page space (y up): a move, then line, curve, line,
// curve around a centre.
struct Shape {
    // Each row is an x, y pair.
    double points[kPoints][2];
    double fill[3];
    double stroke[3];
    double width;
    bool dashed;
};

// Built on the first call and kept for the process, so later rounds and the other benchmark reuse
// the same 10,000 shapes.
const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> out(10000);
        BenchRandom r{19};
        for (size_t n = 0; n < out.size(); ++n) {
            Shape& s = out[n];
            const double cx = r.Uniform(30, kPageWidth - 30), cy = r.Uniform(30, kPageHeight - 30);
            const double radius = r.Uniform(8, 30);
            for (int i = 0; i < kPoints; ++i) {
                // Ten points stand 36 degrees apart, each with its own distance from the centre.
                // That distance reaches 30 * 1.2 = 36 while a centre may lie 30 from an edge, so a
                // point can fall up to 6 units off the page.
                const double a = i * 2 * M_PI / kPoints, rr = radius * r.Uniform(0.6, 1.2);
                s.points[i][0] = cx + rr * std::cos(a);
                s.points[i][1] = cy + rr * std::sin(a);
            }
            for (int c = 0; c < 3; ++c) {
                s.fill[c] = r.Uniform(0, 1);
                s.stroke[c] = r.Uniform(0, 1);
            }
            s.width = r.Uniform(0.8, 3);
            // Indices 0, 3, 6 up to 9999 are dashed, 3334 shapes in all.
            s.dashed = n % 3 == 0;
        }
        return out;
    }();
    return shapes;
}

constexpr double kDash[2] = {4, 2};

// Segments of a shape: point 0, then a line to 1, a curve through 2 and 3 to
// 4, a line to 5, a curve through 6 and 7 to 8, a line to 9 and a close.
template <typename Move, typename Line, typename Curve, typename Close>
void Trace(const Shape& s, Move move, Line line, Curve curve, Close close)
{
    // Curve callbacks get two control points and the end point only; the start is wherever the
    // previous segment ended.
    const auto& p = s.points;
    move(p[0][0], p[0][1]);
    line(p[1][0], p[1][1]);
    curve(p[2][0], p[2][1], p[3][0], p[3][1], p[4][0], p[4][1]);
    line(p[5][0], p[5][1]);
    curve(p[6][0], p[6][1], p[7][0], p[7][1], p[8][0], p[8][1]);
    line(p[9][0], p[9][1]);
    close();
}

uint32_t Argb(const double* rgb)
{
    // Components must lie in 0 to 1, as a larger one would spill into the next channel. Fractions
    // are cut off: {1, 0.5, 0} gives 0xFFFF7F00.
    return 0xFF000000u | uint32_t(rgb[0] * 255) << 16 | uint32_t(rgb[1] * 255) << 8 | uint32_t(rgb[2] * 255);
}

// Member order matters: the buffer points into pixels and the canvas is made from device and
// buffer, so each must be initialised after what it uses. The destructor body runs before members
// are destroyed, so the canvas is released while its device still exists.
struct Target {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kPageWidth) * kPageHeight, 0xFFFFFFFF);
    __EK_BITMAPBUFFER_DEV buffer{kPageWidth,     kPageHeight, kBitmapFormatOpaque,
                                 kPageWidth * 4, 96,          reinterpret_cast<unsigned char*>(pixels.data())};
    CPDFDrawDevice device;
    CDrawCanvas* canvas = device.CreateTargetCanvas(1, &buffer, nullptr, nullptr);
    ~Target() { device.ReleaseCanvas(canvas); }
};

void PdfPathDrawOurs(benchmark::State& state)
{
    Target target;
    CDPKGState* gstate = CDPKGState::Construct(CDPKGState::Create(), 0, DPKRect{0, kPageHeight, kPageWidth, 0});
    CDPKValue rgb;
    rgb.SetName(DPKNames::DeviceRGB);
    gstate->fillColorSpace = CDPKColorSpace::Create(rgb);
    gstate->fillColorSpace->AddRef();
    gstate->strokeColorSpace = CDPKColorSpace::Create(rgb);
    gstate->strokeColorSpace->AddRef();
    gstate->lineJoin = 1;
    // Flips y for the bitmap's top-down rows: page y 100 becomes 2048 - 100 = 1948.
    const DPKMatrix toDevice{1, 0, 0, -1, 0, kPageHeight};
    for (auto _ : state) {
        for (const Shape& s : Shapes()) {
            auto* path = static_cast<CDPKPath*>(CDPKResourceObject::Create(kDPKResourcePath));
            path->AddRef();
            Trace(
                s, [&](double x, double y) { path->AddSegment(kDPKSegmentMove, x, y); },
                [&](double x, double y) { path->AddSegment(kDPKSegmentLine, x, y); },
                [&](double x1, double y1, double x2, double y2, double x3, double y3) {
                    path->AddSegment(kDPKSegmentCurve, x1, y1, x2, y2, x3, y3);
                },
                [&] { path->AddSegment(kDPKSegmentClose); });
            for (int c = 0; c < 3; ++c) {
                gstate->fillColor[c] = s.fill[c];
                gstate->strokeColor[c] = s.stroke[c];
            }
            gstate->lineWidth = s.width;
            // One graphics state serves every shape, so the dash is set even for solid ones;
            // otherwise shape 1 would keep the pattern of shape 0.
            gstate->SetDash(s.dashed ? kDash : nullptr, s.dashed ? 2 : 0, 0);
            path->paintOp = kDPKPaintFillStroke;
            path->Draw(&target.device, target.canvas, toDevice, nullptr, 4, gstate, nullptr, nullptr);
            path->Release();
        }
    }
    delete gstate;
}

void PdfPathDrawRef(benchmark::State& state)
{
    Target target;
    IPDFDrawDevice& device = target.device;
    for (auto _ : state) {
        for (const Shape& s : Shapes()) {
            std::unique_ptr<CDrawPath> path(device.CreatePath(nullptr));
            // The current point, already flipped. The device path wants each segment's start as
            // well as its end, which Trace() does not pass, so every callback stores its end here
            // for the next.
            double cx = 0, cy = 0;
            Trace(
                s,
                [&](double x, double y) {
                    cx = x;
                    cy = kPageHeight - y;
                    path->MoveTo(cx, cy);
                },
                [&](double x, double y) {
                    path->AddLine(cx, cy, x, kPageHeight - y);
                    cx = x;
                    cy = kPageHeight - y;
                },
                [&](double x1, double y1, double x2, double y2, double x3, double y3) {
                    path->AddBezier(cx, cy, x1, kPageHeight - y1, x2, kPageHeight - y2, x3, kPageHeight - y3);
                    cx = x3;
                    cy = kPageHeight - y3;
                },
                [&] { path->Close(); });
            const uint32_t fill = Argb(s.fill);
            // The brush is made from a pointer to the colour, hence the named local. Path, brush
            // and pen are freed at the end of each shape, so their destruction is timed too.
            std::unique_ptr<CDrawBrush> brush(device.CreateSolidBrush(&fill));
            device.FillPath(target.canvas, brush.get(), path.get(), 1, 4, 0, 0, 0, 0);
            std::unique_ptr<CDrawPen> pen(device.CreatePen());
            pen->SetColor(Argb(s.stroke));
            pen->SetWidth(s.width);
            pen->SetMiterLimit(10);
            pen->SetLineJoin(2);
            pen->SetLineCap(0);
            if (s.dashed) {
                pen->SetDashes(kDash, 2, 0);
                pen->SetDashStyle(3);
            } else {
                pen->SetDashStyle(1);
            }
            pen->SetScale(1, 0);
            device.StrokePath(target.canvas, pen.get(), path.get(), 4);
        }
    }
}

} // namespace

// One iteration draws the whole list, so a reported 50 ms would mean 5 microseconds a shape.
BENCHMARK(PdfPathDrawOurs)->Name("PdfPathDraw/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PdfPathDrawRef)->Name("PdfPathDraw/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
