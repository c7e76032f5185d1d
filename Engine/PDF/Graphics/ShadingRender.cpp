// Drawing of the four shading kinds on the PDF device.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/Function.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Path.h"
#include "Engine/PDF/Graphics/Shading.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/IPDFDrawDevice.h"
#include "Engine/Render/Device/Shading.h"
#include "Engine/Render/Image/PDFDrawBitmap.h"

namespace {

constexpr int kShadingClipIntersect = 1;
constexpr int kShadingRuleNonzero = 1;
constexpr int kGrid = 256;
constexpr double kAxialTolerance = 1.0 / 256;
constexpr double kRadialTolerance = 1.0 / 2560;
// A step whose colour changes by this many tolerances is looked into for an
// edge, which is placed to within 2^-kShadingEdgeHalvings of the step.
constexpr double kShadingEdgeFactor = 16;
constexpr int kShadingEdgeHalvings = 16;
// How many times the distance between its centres a tube of circles of one
// radius may extend.
constexpr double kMaxTube = 1e6;
// Function outputs of all functions of a shading.
constexpr int kOutputs = CDPKShading::kMaxFunctions + CDPKFunction::kMaxValues;
// Pixels a mesh may visit in all: every triangle of a hostile mesh may
// cover the whole bitmap.
constexpr int64_t kMaxMeshWork = int64_t(1) << 27;

double ClampShadingDevice(double v)
{
    if (std::isnan(v))
        return 0;
    return std::clamp(v, -CDPKPath::kMaxDeviceCoordinate, CDPKPath::kMaxDeviceCoordinate);
}

// Saves the canvas on construction when asked and restores it at the end.
class CCanvasSave {
public:
    CCanvasSave(IPDFDrawDevice* device, CDrawCanvas* context, bool saved)
        : m_device(device), m_context(context), m_saved(saved)
    {
    }
    ~CCanvasSave()
    {
        if (m_saved)
            m_device->RestoreCanvas(m_context);
    }
    CCanvasSave(const CCanvasSave&) = delete;
    CCanvasSave& operator=(const CCanvasSave&) = delete;

private:
    IPDFDrawDevice* m_device;
    CDrawCanvas* m_context;
    bool m_saved;
};

// The device's clip bounds, normalised; false when there is no clip area.
bool DeviceClip(IPDFDrawDevice* device, CDrawCanvas* context, CDoubleRect& box)
{
    if (!device->GetClipBounds(context, &box))
        return false;
    box.Normalize();
    return box.right > box.left && box.bottom > box.top && std::isfinite(box.Width()) && std::isfinite(box.Height());
}

// The bounding rectangle, in shading space, of the device rectangle's
// corners under the inverse of m; false for a singular m.
bool ClipInShadingSpace(const CDoubleRect& clip, const DPKMatrix& m, CDoubleRect& out, double corners[4][2])
{
    DPKMatrix inverse;
    if (!DPKInvertMatrix(m, inverse))
        return false;
    const double xs[4] = {clip.left, clip.right, clip.right, clip.left};
    const double ys[4] = {clip.top, clip.top, clip.bottom, clip.bottom};
    for (int i = 0; i < 4; ++i)
        DPKTransformPoint(xs[i], ys[i], corners[i][0], corners[i][1], inverse);
    out = CDoubleRect(corners[0][0], corners[0][1], corners[0][0], corners[0][1]);
    for (int i = 1; i < 4; ++i) {
        out.left = std::min(out.left, corners[i][0]);
        out.right = std::max(out.right, corners[i][0]);
        out.top = std::min(out.top, corners[i][1]);
        out.bottom = std::max(out.bottom, corners[i][1]);
    }
    return std::isfinite(out.left) && std::isfinite(out.right) && std::isfinite(out.top) &&
           std::isfinite(out.bottom);
}

bool Near(const double* a, const double* b, int count, double tolerance)
{
    for (int i = 0; i < count; ++i)
        if (!(std::fabs(a[i] - b[i]) < tolerance))
            return false;
    return true;
}

// An empty, transparent bitmap whose pixels the caller writes directly.
std::unique_ptr<CPDFDrawBitmap> ClearBitmap(IPDFDrawDevice* device, int width, int height)
{
    std::unique_ptr<CPDFDrawBitmap> bitmap(device->CreateBitmap(width, height));
    if (bitmap == nullptr || !bitmap->EnsureARGB32())
        return nullptr;
    CRasterBitmap& raster = bitmap->Raster();
    raster.BeginDirectAccess();
    for (int y = 0; y < raster.Height(); ++y)
        std::fill_n(raster.Row32(y), raster.Width(), 0u);
    raster.EndDirectAccess();
    raster.SetOpaque(false);
    return bitmap;
}

// Whole device pixels [x0, x1) x [y0, y1) of box within the clip; false when
// none are left.
bool PixelArea(const CDoubleRect& box, const CDoubleRect& clip, int& x0, int& y0, int& x1, int& y1)
{
    const double left = std::max(box.left, clip.left - 1);
    const double top = std::max(box.top, clip.top - 1);
    const double right = std::min(box.right, clip.right + 1);
    const double bottom = std::min(box.bottom, clip.bottom + 1);
    if (!(right > left && bottom > top))
        return false;
    x0 = static_cast<int>(std::floor(left));
    y0 = static_cast<int>(std::floor(top));
    x1 = static_cast<int>(std::ceil(right));
    y1 = static_cast<int>(std::ceil(bottom));
    return x1 > x0 && y1 > y0;
}

// Paints pixels [x0, x1) x [y0, y1) into a transparent bitmap through
// paint(pixels) and draws it with the state's fill alpha, composed with the
// device's blend mode.
template <typename Paint>
void DrawPixels(IPDFDrawDevice* device, CDrawCanvas* context, const CDPKGState& state, int x0, int y0, int x1, int y1,
                Paint paint)
{
    std::unique_ptr<CPDFDrawBitmap> bitmap = ClearBitmap(device, x1 - x0, y1 - y0);
    if (bitmap == nullptr)
        return;
    CRasterBitmap& raster = bitmap->Raster();
    raster.BeginDirectAccess();
    paint(ShadingPixels{raster.Pixels(), raster.Stride(), x0, y0, raster.Width(), raster.Height()});
    raster.EndDirectAccess();
    device->DrawBitmapAlpha(context, x0, y0, std::clamp(state.fillAlpha, 0.0, 1.0), bitmap.get());
}

ShadingRamp RampOf(const DPKShadingBands& bands)
{
    ShadingRamp ramp;
    ramp.bands = &bands;
    return ramp;
}

} // namespace

bool CDPKShading::ClipToBBox(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& m) const
{
    if (!m_hasBBox)
        return false;
    std::unique_ptr<CDrawPath> path(device->CreatePath(nullptr));
    if (path == nullptr)
        return false;
    device->SaveCanvas(context);
    // All four corners, so that a rotated box clips to its own outline.
    const double xs[4] = {m_bbox[0], m_bbox[2], m_bbox[2], m_bbox[0]};
    const double ys[4] = {m_bbox[1], m_bbox[1], m_bbox[3], m_bbox[3]};
    double px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        DPKTransformPoint(xs[i], ys[i], px[i], py[i], m);
        px[i] = ClampShadingDevice(px[i]);
        py[i] = ClampShadingDevice(py[i]);
    }
    path->BeginFigure();
    for (int i = 0; i < 4; ++i)
        path->AddLine(px[i], py[i], px[(i + 1) % 4], py[(i + 1) % 4]);
    path->Close();
    device->ClipPath(context, path.get(), kShadingClipIntersect, kShadingRuleNonzero);
    return true;
}

int CDPKFunctionShading::Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix,
                              const DPKRect*, int, CDPKGState* state, void*, void*)
{
    if (device == nullptr || state == nullptr)
        return 0;
    DPKMatrix m;
    DPKMultiplyMatrix(state->ctm, objectMatrix, m);
    DPKMatrix toDevice;
    DPKMultiplyMatrix(matrix, m, toDevice);
    CCanvasSave save(device, context, ClipToBBox(device, context, m));

    const double dx = domain[2] - domain[0];
    const double dy = domain[3] - domain[1];
    DPKMatrix inverse;
    CDoubleRect clip;
    if (!(dx != 0 && dy != 0 && std::isfinite(dx) && std::isfinite(dy)) || !DPKInvertMatrix(toDevice, inverse) ||
        !DeviceClip(device, context, clip))
        return 1;
    // The domain's device box, normalised: under the y-down device the
    // domain's lower edge is the box's bottom.
    DPKRect box;
    DPKTransformRect(toDevice, DPKRect{domain[0], domain[1], domain[2], domain[3]}, box);
    CDoubleRect area(box.left, box.top, box.right, box.bottom);
    area.Normalize();
    int px0, py0, px1, py1;
    if (!PixelArea(area, clip, px0, py0, px1, py1))
        return 1;
    // The domain is sampled on a kGrid x kGrid grid, each cell at its upper
    // edge; each grid point is evaluated once.
    std::vector<uint32_t> cache(kGrid * kGrid, 0);
    std::vector<uint8_t> known(kGrid * kGrid, 0);
    DrawPixels(device, context, *state, px0, py0, px1, py1, [&](const ShadingPixels& pixels) {
        for (int y = py0; y < py1; ++y) {
            uint32_t* row = pixels.Row(y);
            for (int x = px0; x < px1; ++x) {
                double u, v;
                DPKTransformPoint(x + 0.5, y + 0.5, u, v, inverse);
                const double fu = (u - domain[0]) / dx;
                const double fv = (v - domain[1]) / dy;
                if (!(fu >= 0 && fu <= 1 && fv >= 0 && fv <= 1))
                    continue;
                const int iu = std::min(kGrid - 1, static_cast<int>(fu * kGrid));
                const int iv = std::min(kGrid - 1, static_cast<int>(fv * kGrid));
                const int cell = iv * kGrid + iu;
                if (!known[cell]) {
                    double in[CDPKFunction::kMaxValues] = {domain[0] + (iu + 1) / double(kGrid) * dx,
                                                           domain[1] + (iv + 1) / double(kGrid) * dy};
                    double out[kOutputs] = {};
                    Evaluate(in, out);
                    cache[cell] = PackColor(out);
                    known[cell] = 1;
                }
                row[x - px0] = cache[cell];
            }
        }
    });
    return 1;
}

namespace {

// The clip bounds of the device grown back by the pixel the device takes
// off, as whole pixels; false when nothing is left.
bool ClipPixels(const CDoubleRect& clip, int& x0, int& y0, int& x1, int& y1)
{
    return PixelArea(clip, clip, x0, y0, x1, y1);
}

} // namespace

DPKShadingBands CDPKShading::MakeBands(double start, double end, double tolerance,
                                       const std::function<void(double, double*)>& colorAt) const
{
    const int components = std::min(m_colorSpace->GetComponentCount(), CDPKColorSpace::kMaxComponents);
    const auto evaluate = [&](double s, double* out) {
        std::fill_n(out, kOutputs, 0.0);
        colorAt(s, out);
    };
    DPKShadingBands bands;
    bands.start = start;
    // Ends the current band at s, painted in the mean of its end colours.
    const auto close = [&](double s, const double* from, const double* to) {
        double average[kOutputs];
        for (int i = 0; i < kOutputs; ++i)
            average[i] = (from[i] + to[i]) / 2;
        bands.ends.push_back(s);
        bands.colors.push_back(PackColor(average));
    };
    // One step from a (colour ca) to b (colour cb) whose colour changes by
    // more than the tolerance. A step that changes a lot is halved while one
    // half keeps its end's colour: a function with an edge inside the step
    // (a stitching function's bound) then keeps that edge sharp where it
    // lies instead of painting the mean across the step; a steep but smooth
    // step stops halving at once and takes its mean.
    const auto step = [&](double a, const double* ca, double b, const double* cb) {
        double lo = a, hi = b;
        double low[kOutputs], high[kOutputs], middle[kOutputs];
        std::copy_n(ca, kOutputs, low);
        std::copy_n(cb, kOutputs, high);
        if (!Near(ca, cb, components, tolerance * kShadingEdgeFactor)) {
            for (int i = 0; i < kShadingEdgeHalvings; ++i) {
                const double m = (lo + hi) / 2;
                evaluate(m, middle);
                if (Near(middle, low, components, tolerance)) {
                    lo = m;
                    std::copy_n(middle, kOutputs, low);
                } else if (Near(middle, high, components, tolerance)) {
                    hi = m;
                    std::copy_n(middle, kOutputs, high);
                } else {
                    break;
                }
            }
        }
        if (lo != a)
            close(lo, ca, low);
        if (hi != b) {
            close(hi, low, high);
            close(b, high, cb);
        } else {
            close(b, low, cb);
        }
    };
    double bandColor[kOutputs];
    double last[kOutputs];
    double color[kOutputs];
    evaluate(start, bandColor);
    std::copy_n(bandColor, kOutputs, last);
    double lastS = start;
    bool grown = false;
    for (int k = 1; k <= kMaxBands; ++k) {
        const double s = k == kMaxBands ? end : start + k / double(kMaxBands) * (end - start);
        evaluate(s, color);
        if (Near(color, bandColor, components, tolerance)) {
            if (k == kMaxBands) {
                close(s, bandColor, color);
                break;
            }
            lastS = s;
            std::copy_n(color, kOutputs, last);
            grown = true;
            continue;
        }
        // The colour left the tolerance within this step: the band ends at
        // the last step still inside it, and the step is a band of its own.
        if (grown) {
            close(lastS, bandColor, last);
            std::copy_n(last, kOutputs, bandColor);
        }
        step(lastS, bandColor, s, color);
        std::copy_n(color, kOutputs, bandColor);
        std::copy_n(color, kOutputs, last);
        lastS = s;
        grown = false;
    }
    return bands;
}

// The bands follow the colour: a band grows step by step (of kMaxBands steps
// over the parameter range) while every component stays within the
// tolerance of its starting colour, and is painted in the mean of its two
// end colours. Bands are rasterised at pixel centres into one bitmap, which
// paints what filling each band without anti-aliasing would, in one draw.
int CDPKAxialShading::Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix,
                           const DPKRect*, int, CDPKGState* state, void*, void*)
{
    if (device == nullptr || state == nullptr)
        return 0;
    DPKMatrix m;
    DPKMultiplyMatrix(state->ctm, objectMatrix, m);
    CCanvasSave save(device, context, ClipToBBox(device, context, m));
    CDoubleRect clip, r;
    double corners[4][2];
    DPKMatrix inverse;
    if (!DeviceClip(device, context, clip) || !ClipInShadingSpace(clip, m, r, corners) ||
        !DPKInvertMatrix(m, inverse))
        return 1;

    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double dd = dx * dx + dy * dy;
    if (!(dd > 0) || !std::isfinite(dd))
        return 1;
    const auto param = [&](double px, double py) { return ((px - x0) * dx + (py - y0) * dy) / dd; };
    const double rx[4] = {r.left, r.right, r.right, r.left};
    const double ry[4] = {r.top, r.top, r.bottom, r.bottom};
    double smin = param(rx[0], ry[0]);
    double smax = smin;
    for (int i = 1; i < 4; ++i) {
        const double s = param(rx[i], ry[i]);
        smin = std::min(smin, s);
        smax = std::max(smax, s);
    }
    if (smin < 0 && !extendStart)
        smin = 0;
    if (smax > 1 && !extendEnd)
        smax = 1;
    if (!(smax > smin) || !std::isfinite(smax - smin))
        return 1;

    const DPKShadingBands bands = MakeBands(smin, smax, kAxialTolerance, [&](double s, double* out) {
        const double t = s < 0 ? t0 : s > 1 ? t1 : t0 + (t1 - t0) * s;
        EvalFunctionsA(t, out);
    });
    int px0, py0, px1, py1;
    if (!ClipPixels(clip, px0, py0, px1, py1))
        return 1;
    // s is affine in the device point.
    const double sx = (inverse.a * dx + inverse.b * dy) / dd;
    const double sy = (inverse.c * dx + inverse.d * dy) / dd;
    const double s0 = ((inverse.e - x0) * dx + (inverse.f - y0) * dy) / dd;
    DrawPixels(device, context, *state, px0, py0, px1, py1,
               [&](const ShadingPixels& pixels) { PaintAxialPixels(pixels, s0, sx, sy, RampOf(bands)); });
    return 1;
}

// Rings between circles that move and grow with s: a point takes the colour
// of the band holding the largest s whose circle passes through it, which
// is where the later ring covers the earlier ones.
namespace {

// Whether the matrix maps circles onto circles: a turn and an even scale,
// mirrored or not.
bool KeepsCircles(const DPKMatrix& m)
{
    const double scale = std::max({std::fabs(m.a), std::fabs(m.b), std::fabs(m.c), std::fabs(m.d)});
    const double tolerance = 1e-6 * scale;
    return (std::fabs(m.a - m.d) <= tolerance && std::fabs(m.b + m.c) <= tolerance) ||
           (std::fabs(m.a + m.d) <= tolerance && std::fabs(m.b - m.c) <= tolerance);
}

} // namespace

int CDPKRadialShading::Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix,
                            const DPKRect*, int, CDPKGState* state, void*, void*)
{
    if (device == nullptr || state == nullptr)
        return 0;
    DPKMatrix m;
    DPKMultiplyMatrix(state->ctm, objectMatrix, m);
    CCanvasSave save(device, context, ClipToBBox(device, context, m));
    CDoubleRect clip, r;
    double corners[4][2];
    if (!DeviceClip(device, context, clip) || !ClipInShadingSpace(clip, m, r, corners))
        return 1;

    double cx0, cy0, cx1, cy1;
    DPKTransformPoint(x0, y0, cx0, cy0, m);
    DPKTransformPoint(x1, y1, cx1, cy1, m);
    const double dr0 = DPKScaleLength(m, r0);
    const double dr1 = DPKScaleLength(m, r1);
    const double diagonal = std::hypot(corners[2][0] - corners[0][0], corners[2][1] - corners[0][1]);

    double sStart = 0;
    double sEnd = 1;
    // Circles of one radius extend as a tube: far enough along the centres'
    // line to leave the clip on either side.
    const double centres = std::hypot(x1 - x0, y1 - y0);
    const double tube = centres > 0 ? std::min((diagonal + std::fabs(r0)) / centres + 1, kMaxTube) : 0;
    if (extendStart) {
        if (r1 > r0)
            sStart = -r0 / (r1 - r0);
        else if (r1 == r0)
            sStart = -tube;
        else if ((diagonal - r0) / (r1 - r0) <= 0)
            sStart = -kMaxExtension;
    }
    if (extendEnd) {
        if (r0 > r1)
            sEnd = r0 / (r0 - r1);
        else if (r1 == r0)
            sEnd = 1 + tube;
        else if (r1 > r0 && (diagonal - r0) / (r1 - r0) >= 1)
            sEnd = kMaxExtension;
    }
    if (!std::isfinite(sStart) || !std::isfinite(sEnd) || !(sEnd > sStart))
        return 1;
    for (double v : {cx0, cy0, cx1, cy1, dr0, dr1})
        if (!std::isfinite(v))
            return 1;

    const double tLow = std::min(t0, t1);
    const double tHigh = std::max(t0, t1);
    const auto colorAt = [&](double s, double* out) {
        EvalFunctionsB(std::clamp(t0 + (t1 - t0) * s, tLow, tHigh), out);
    };
    // The bands step through the circles between the two given ones; each
    // extension keeps its end's colour and is one band, so that a long
    // extension takes no steps from the gradient.
    DPKShadingBands bands = MakeBands(std::max(sStart, 0.0), std::min(sEnd, 1.0), kRadialTolerance, colorAt);
    const auto endColor = [&](double s) {
        double out[kOutputs] = {};
        colorAt(s, out);
        return PackColor(out);
    };
    try {
        if (sStart < 0) {
            bands.ends.insert(bands.ends.begin(), 0.0);
            bands.colors.insert(bands.colors.begin(), endColor(0));
            bands.start = sStart;
        }
        if (sEnd > 1) {
            bands.ends.push_back(sEnd);
            bands.colors.push_back(endColor(1));
        }
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // Under a matrix that does not keep circles circles (a pattern Matrix
    // scaled unevenly or sheared), the cone is solved in shading space for
    // each device pixel: the rings are ellipses on the device.
    if (!KeepsCircles(m)) {
        DPKMatrix inverse;
        int px0, py0, px1, py1;
        if (!DPKInvertMatrix(m, inverse) || !ClipPixels(clip, px0, py0, px1, py1))
            return 1;
        const cairo_matrix_t toLocal{inverse.a, inverse.b, inverse.c, inverse.d, inverse.e, inverse.f};
        const RadialCone local{x0, y0, x1 - x0, y1 - y0, r0, r1 - r0, sStart, sEnd};
        DrawPixels(device, context, *state, px0, py0, px1, py1, [&](const ShadingPixels& pixels) {
            PaintRadialPixels(pixels, local, &toLocal, nullptr, RampOf(bands));
        });
        return 1;
    }
    // Only the box of the first and the last circle can be painted.
    const auto circleBox = [&](double s) {
        const double x = cx0 + s * (cx1 - cx0);
        const double y = cy0 + s * (cy1 - cy0);
        const double radius = std::max(0.0, dr0 + s * (dr1 - dr0));
        return CDoubleRect(x - radius, y - radius, x + radius, y + radius);
    };
    CDoubleRect area;
    CDoubleRect::Union(area, circleBox(sStart), circleBox(sEnd));
    int px0, py0, px1, py1;
    if (!PixelArea(area, clip, px0, py0, px1, py1))
        return 1;

    // Circles stay circles on the device, so the cone is solved in device
    // space.
    const RadialCone cone{cx0, cy0, cx1 - cx0, cy1 - cy0, dr0, dr1 - dr0, sStart, sEnd};
    DrawPixels(device, context, *state, px0, py0, px1, py1, [&](const ShadingPixels& pixels) {
        PaintRadialPixels(pixels, cone, nullptr, nullptr, RampOf(bands));
    });
    return 1;
}

int DPKPointInTriangle(int px, int py, const int* xs, const int* ys)
{
    return PointInIntegerTriangle(px, py, xs, ys) ? 1 : 0;
}

namespace {

struct DeviceVertex {
    double x;
    double y;
    const double* rgb;
    int flag;
};

// Paints one triangle into the mesh's pixels: the integer points inside the
// triangle of the truncated vertices, each in the plane through the three
// vertex colours. work is charged with the pixels examined.
void RasterizeTriangle(const ShadingPixels& pixels, const DeviceVertex* v, int64_t& work)
{
    GouraudVertex triangle[3];
    for (int i = 0; i < 3; ++i) {
        triangle[i].x = v[i].x;
        triangle[i].y = v[i].y;
        for (int c = 0; c < 3; ++c)
            triangle[i].channels[2 - c] = v[i].rgb[c] * 255;
        triangle[i].channels[3] = 255;
    }
    work -= PaintGouraudTriangle(pixels, triangle, TriangleCoverage::kPathCoverage);
}

// Walks the mesh's vertices and paints the triangles they form.
void RasterizeMesh(const ShadingPixels& pixels, const std::vector<DeviceVertex>& points)
{
    int64_t work = kMaxMeshWork;
    // The last three vertices: a flag 0 vertex starts a triangle of three
    // new ones, flag 1 continues from the last two, flag 2 from the first
    // and the last.
    DeviceVertex u{}, v{}, w{};
    int stage = 0;
    bool formed = false;
    for (size_t i = 0; i < points.size() && work > 0; ++i) {
        const DeviceVertex& p = points[i];
        if (stage == 0) {
            const int flag = p.flag;
            if (flag == 0) {
                u = p;
                stage = 1;
            } else if (flag == 1 && formed) {
                const DeviceVertex triangle[3] = {v, w, p};
                RasterizeTriangle(pixels, triangle, work);
                u = v;
                v = w;
                w = p;
            } else if (flag == 2 && formed) {
                const DeviceVertex triangle[3] = {u, w, p};
                RasterizeTriangle(pixels, triangle, work);
                v = w;
                w = p;
            }
        } else if (stage == 1) {
            v = p;
            stage = 2;
        } else {
            w = p;
            const DeviceVertex triangle[3] = {u, v, w};
            RasterizeTriangle(pixels, triangle, work);
            formed = true;
            stage = 0;
        }
    }
}

} // namespace

int CDPKMeshShading::Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix,
                          const DPKRect*, int, CDPKGState* state, void*, void*)
{
    if (device == nullptr || state == nullptr)
        return 0;
    if (m_vertices.empty())
        return 1;
    DPKMatrix m;
    DPKMultiplyMatrix(state->ctm, objectMatrix, m);
    std::vector<DeviceVertex> points;
    try {
        points.resize(m_vertices.size());
    } catch (const std::bad_alloc&) {
        return 1;
    }
    CDoubleRect box;
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        double x, y;
        DPKTransformPoint(m_vertices[i].x, m_vertices[i].y, x, y, m);
        points[i] =
            DeviceVertex{ClampShadingDevice(x), ClampShadingDevice(y), m_vertices[i].rgb, static_cast<int>(m_vertices[i].flag)};
        if (i == 0) {
            box = CDoubleRect(points[i].x, points[i].y, points[i].x, points[i].y);
        } else {
            box.left = std::min(box.left, points[i].x);
            box.right = std::max(box.right, points[i].x);
            box.top = std::min(box.top, points[i].y);
            box.bottom = std::max(box.bottom, points[i].y);
        }
    }
    CDoubleRect clip;
    int px0, py0, px1, py1;
    if (!DeviceClip(device, context, clip) || !PixelArea(box, clip, px0, py0, px1, py1))
        return 1;
    DrawPixels(device, context, *state, px0, py0, px1, py1,
               [&](const ShadingPixels& pixels) { RasterizeMesh(pixels, points); });
    return 1;
}
