#include "Engine/PDF/Graphics/Path.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Engine/Base/DoubleVector.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Shading.h"
#include "Engine/PDF/Graphics/TilingPattern.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/DrawPen.h"
#include "Engine/Render/Device/IPDFDrawDevice.h"

namespace {

constexpr int kClipIntersect = 1;
constexpr int kRuleEvenOdd = 0;
constexpr int kRuleNonzero = 1;
constexpr int kAntiAliasBit = 4;
constexpr int kDashSolid = 1;
constexpr int kDashDashed = 3;
// Dash lengths relative to the line width that are this small or smaller
// become kTinyDash.
constexpr double kDashEpsilon = 1e-4;
constexpr double kTinyDash = 0.001;
// Narrower lines take their dashes unscaled.
constexpr double kThinLine = 0.05;
// The narrowest line drawn, in device pixels: zero-width and narrower lines
// take this width, so they stay visible but faint. Wider lines are drawn at
// their own width, so a hairline grid keeps its weight on the page.
constexpr double kFaintestLine = 0.2;

// A coordinate truncated toward zero, the ends of the 32-bit range for values
// beyond it.
int32_t TruncateCoordinate(double v)
{
    if (std::isnan(v))
        return 0;
    if (v <= -2147483648.0)
        return INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

double ClampDevice(double v) { return std::clamp(v, -CDPKPath::kMaxDeviceCoordinate, CDPKPath::kMaxDeviceCoordinate); }

bool Fills(int paint)
{
    return paint == kDPKPaintFill || paint == kDPKPaintFillEvenOdd || paint == kDPKPaintFillStroke ||
           paint == kDPKPaintFillStrokeEvenOdd || paint == kDPKPaintCloseFillStroke ||
           paint == kDPKPaintCloseFillStrokeEvenOdd;
}

bool Strokes(int paint) { return paint >= kDPKPaintStroke && paint <= kDPKPaintCloseFillStrokeEvenOdd; }

bool FillsNonzero(int paint)
{
    return paint == kDPKPaintFill || paint == kDPKPaintFillStroke || paint == kDPKPaintCloseFillStroke;
}

// 0xAARRGGBB of the components in the space (black without a space) and the
// alpha, each channel x 255 truncated.
uint32_t DeviceColor(const CDPKColorSpace* space, const double* components, double alpha)
{
    double rgb[3] = {0, 0, 0};
    if (space != nullptr)
        space->ToRGB(components, rgb, 0);
    uint8_t bgra[4];
    DPKPackRGB(rgb[0], rgb[1], rgb[2], bgra);
    // An alpha outside 0..1 from a file would wrap around in the byte.
    const auto alphaByte = static_cast<uint32_t>(DPKClampUnit(alpha) * 255);
    return alphaByte << 24 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
}

// PDF join and cap codes to the pen's: round and the bevel / projecting
// square swap places.
int PenJoin(int join) { return join == 1 ? 2 : join == 2 ? 1 : 0; }
int PenCap(int cap) { return cap == 1 ? 2 : cap == 2 ? 1 : 0; }

class CDeviceBlend {
public:
    CDeviceBlend(IPDFDrawDevice* device, int mode) : m_device(device) { DPKSetDeviceBlendMode(mode, device); }
    ~CDeviceBlend() { DPKResetDeviceBlendMode(m_device); }
    CDeviceBlend(const CDeviceBlend&) = delete;
    CDeviceBlend& operator=(const CDeviceBlend&) = delete;

private:
    IPDFDrawDevice* m_device;
};

} // namespace

int CDPKPath::CoordinateCount(int kind)
{
    switch (kind) {
    case kDPKSegmentMove:
    case kDPKSegmentLine:
        return 2;
    case kDPKSegmentCurve:
        return 6;
    case kDPKSegmentCurveV:
    case kDPKSegmentCurveY:
    case kDPKSegmentRect:
        return 4;
    default:
        return 0;
    }
}

void CDPKPath::IncludePoint(double x, double y)
{
    const int32_t ix = TruncateCoordinate(x);
    const int32_t iy = TruncateCoordinate(y);
    if (m_box[0] == -1 || x < m_box[0])
        m_box[0] = ix;
    if (m_box[1] == -1 || y < m_box[1])
        m_box[1] = iy;
    if (m_box[2] == -1 || x > m_box[2])
        m_box[2] = ix;
    if (m_box[3] == -1 || y > m_box[3])
        m_box[3] = iy;
}

void CDPKPath::AddSegment(int kind, double x1, double y1, double x2, double y2, double x3, double y3)
{
    const double values[6] = {x1, y1, x2, y2, x3, y3};
    const int count = CoordinateCount(kind);
    m_records.push_back(DPKPathRecord{kind, 0.0});
    for (int i = 0; i < count; ++i)
        m_records.push_back(DPKPathRecord{kind, values[i]});
    switch (kind) {
    case kDPKSegmentMove:
    case kDPKSegmentLine:
        IncludePoint(x1, y1);
        break;
    case kDPKSegmentCurve:
        m_linesOnly = 0;
        IncludePoint(x3, y3);
        break;
    case kDPKSegmentCurveV:
    case kDPKSegmentCurveY:
        // The last pair stored is the end point.
        m_linesOnly = 0;
        IncludePoint(x2, y2);
        break;
    case kDPKSegmentRect:
        // Opposite corners bound all four.
        IncludePoint(x1, y1);
        IncludePoint(x1 + x2, y1 + y2);
        break;
    default:
        break;
    }
}

void CDPKPath::GetBBox(DPKRect* rect, CDPKGState*)
{
    if (rect == nullptr)
        return;
    rect->left = m_box[0];
    rect->top = m_box[1];
    rect->right = m_box[2];
    rect->bottom = m_box[3];
}

bool CDPKPath::BuildDevicePath(CDrawPath& path, const DPKMatrix& matrix, double* length) const
{
    double curX = 0, curY = 0;
    double startX = 0, startY = 0;
    double total = 0;
    bool finite = true;
    // A device point: NaN and infinities make the whole path undrawable,
    // huge values are held at the rasteriser's range.
    auto point = [&](double x, double y) {
        double dx = 0, dy = 0;
        DPKTransformPoint(x, y, dx, dy, matrix);
        if (!std::isfinite(dx) || !std::isfinite(dy))
            finite = false;
        return CDoubleVector(ClampDevice(dx), ClampDevice(dy));
    };
    auto advance = [&](const CDoubleVector& from, const CDoubleVector& to) {
        total += std::hypot(to.x - from.x, to.y - from.y);
    };

    const size_t n = m_records.size();
    size_t i = 0;
    while (i < n && finite) {
        const int kind = m_records[i].kind;
        ++i;
        const int count = CoordinateCount(kind);
        if (i + static_cast<size_t>(count) > n)
            break;
        double v[6] = {0, 0, 0, 0, 0, 0};
        for (int k = 0; k < count; ++k)
            v[k] = m_records[i + static_cast<size_t>(k)].value;
        i += static_cast<size_t>(count);
        const CDoubleVector current(curX, curY);
        switch (kind) {
        case kDPKSegmentMove: {
            const CDoubleVector p = point(v[0], v[1]);
            path.MoveTo(p.x, p.y);
            curX = startX = p.x;
            curY = startY = p.y;
            break;
        }
        case kDPKSegmentLine: {
            const CDoubleVector p = point(v[0], v[1]);
            path.AddLine(curX, curY, p.x, p.y);
            advance(current, p);
            curX = p.x;
            curY = p.y;
            break;
        }
        case kDPKSegmentCurve:
        case kDPKSegmentCurveV:
        case kDPKSegmentCurveY: {
            CDoubleVector c1, c2, end;
            if (kind == kDPKSegmentCurve) {
                c1 = point(v[0], v[1]);
                c2 = point(v[2], v[3]);
                end = point(v[4], v[5]);
            } else if (kind == kDPKSegmentCurveV) {
                c1 = current;
                c2 = point(v[0], v[1]);
                end = point(v[2], v[3]);
            } else {
                c1 = point(v[0], v[1]);
                end = point(v[2], v[3]);
                c2 = end;
            }
            path.AddBezier(curX, curY, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
            // The control polygon is never shorter than the curve.
            advance(current, c1);
            advance(c1, c2);
            advance(c2, end);
            curX = end.x;
            curY = end.y;
            break;
        }
        case kDPKSegmentRect: {
            // Four transformed corners, so the rectangle turns with a
            // rotating or skewing matrix.
            const CDoubleVector p0 = point(v[0], v[1]);
            const CDoubleVector p1 = point(v[0] + v[2], v[1]);
            const CDoubleVector p2 = point(v[0] + v[2], v[1] + v[3]);
            const CDoubleVector p3 = point(v[0], v[1] + v[3]);
            path.MoveTo(p0.x, p0.y);
            path.LineTo(p1.x, p1.y);
            path.LineTo(p2.x, p2.y);
            path.LineTo(p3.x, p3.y);
            path.Close();
            advance(p0, p1);
            advance(p1, p2);
            advance(p2, p3);
            advance(p3, p0);
            curX = startX = p0.x;
            curY = startY = p0.y;
            break;
        }
        case kDPKSegmentClose:
            path.Close();
            advance(current, CDoubleVector(startX, startY));
            // A closed subpath leaves the current point at its start.
            curX = startX;
            curY = startY;
            break;
        default:
            break;
        }
    }
    if (length != nullptr)
        *length = total;
    return finite;
}

void CDPKPath::SetUpPen(CDrawPen& pen, const CDPKGState& state, const DPKMatrix& matrix, bool deviceValues,
                        double pathLength) const
{
    double scale = DPKScaleLength(matrix, 1.0);
    if (!std::isfinite(scale))
        scale = 1.0;
    scale = std::min(scale, kMaxPenWidth);
    double width = std::fabs(state.lineWidth);
    if (!std::isfinite(width))
        width = 0.0;
    // The pen scales a width in user units itself (its transform below).
    const double penScale = deviceValues ? 1.0 : scale;
    double penWidth = deviceValues ? width * scale : width;
    if (penWidth * penScale > kMaxPenWidth)
        penWidth = kMaxPenWidth / penScale;

    pen.SetColor(DeviceColor(state.strokeColorSpace, state.strokeColor, state.strokeAlpha));
    pen.SetMinimumWidth(kFaintestLine);
    pen.SetWidth(penWidth);
    // The miter limit is a ratio of lengths, the same at every scale.
    pen.SetMiterLimit(std::min(state.miterLimit, kMaxMiterLimit));
    pen.SetLineJoin(PenJoin(state.lineJoin));

    // Dashes go to the pen in device units: each value scaled by the matrix,
    // with values that vanish next to the line width kept just visible.
    std::vector<double> dashes;
    bool dashed = state.dashArray != nullptr && state.dashCount > 0;
    double sum = 0;
    for (int i = 0; dashed && i < state.dashCount; ++i) {
        const double v = state.dashArray[i];
        // A negative or non-numeric length makes no pattern.
        if (!(v >= 0) || !std::isfinite(v))
            dashed = false;
        sum += v;
    }
    // All zeros would be millions of empty dashes: draw solid.
    if (!(sum > 0) || !std::isfinite(sum))
        dashed = false;
    double phase = 0;
    if (dashed) {
        const double unit = deviceValues ? 1.0 : (width < kThinLine ? 1.0 : width);
        auto toDevice = [&](double v) {
            double relative = v * scale / unit;
            if (std::fabs(relative) <= kDashEpsilon)
                relative = kTinyDash;
            return relative * unit;
        };
        dashes.reserve(static_cast<size_t>(state.dashCount) * 2);
        for (int i = 0; i < state.dashCount; ++i)
            dashes.push_back(toDevice(state.dashArray[i]));
        // An odd count means the array repeats: [3] is 3 on, 3 off.
        if (dashes.size() % 2 != 0)
            dashes.insert(dashes.end(), dashes.begin(), dashes.end());
        double period = 0;
        for (double d : dashes)
            period += d;
        const double pieces = pathLength / period;
        const double deviceWidth = std::max(penWidth * penScale, kFaintestLine);
        if (!(period > 0) || !std::isfinite(period) || pieces > kMaxDashPeriods || pieces * deviceWidth > kMaxDashWork)
            dashed = false;
        // A phase of many periods is the same as its remainder.
        phase = std::isfinite(state.dashPhase) && dashed ? std::fmod(toDevice(state.dashPhase), period) : 0.0;
    }
    pen.SetLineCap(PenCap(state.lineCap));
    if (dashed) {
        pen.SetDashes(dashes.data(), static_cast<int>(dashes.size()), phase);
        pen.SetDashStyle(kDashDashed);
    } else {
        pen.SetDashStyle(kDashSolid);
    }
    // The pen's own transform: a width in user units grows with the matrix.
    if (!deviceValues)
        pen.SetScale(static_cast<float>(penScale), 0.0f);
}

void CDPKPath::PaintShadingIn(IPDFDrawDevice* device, CDrawCanvas* context, CDrawPath& area, int rule,
                              CDPKResourceObject* pattern, const DPKMatrix& objectMatrix, const DPKRect* clip,
                              int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2)
{
    device->SaveCanvas(context);
    device->ClipPath(context, &area, kClipIntersect, rule);
    // The shading lies in the pattern's space: its Matrix over the default
    // space of the content it is used in, whatever the current transform at
    // the fill.
    const DPKMatrix ctm = state->ctm;
    DPKMultiplyMatrix(static_cast<CDPKShading*>(pattern)->patternMatrix, state->baseMatrix, state->ctm);
    {
        CDeviceBlend blend(device, state->blendMode);
        pattern->Draw(device, context, objectMatrix, clip, drawFlags, state, passThrough1, passThrough2);
    }
    state->ctm = ctm;
    device->RestoreCanvas(context);
}

int CDPKPath::Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix, const DPKRect* clip,
                   int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2)
{
    if (device == nullptr || state == nullptr)
        return 0;
    DPKMatrix matrix;
    DPKMultiplyMatrix(state->ctm, objectMatrix, matrix);
    std::unique_ptr<CDrawPath> path(device->CreatePath(nullptr));
    if (path == nullptr)
        return 0;
    double length = 0;
    if (!BuildDevicePath(*path, matrix, &length))
        return 1;
    const int paint = paintOp;
    if (paint == kDPKPaintCloseStroke || paint == kDPKPaintCloseFillStroke || paint == kDPKPaintCloseFillStrokeEvenOdd)
        path->Close();
    const int antiAlias = drawFlags & kAntiAliasBit;

    if (Fills(paint)) {
        const int rule = FillsNonzero(paint) ? kRuleNonzero : kRuleEvenOdd;
        const CDPKColorSpace* space = state->fillColorSpace;
        if (space != nullptr && space->GetFamily() == kDPKFamilyPattern) {
            CDPKResourceObject* pattern = state->fillPattern;
            // A shading pattern paints the shading inside the path.
            if (pattern != nullptr && pattern->GetKind() == kDPKResourceShading) {
                PaintShadingIn(device, context, *path, rule, pattern, objectMatrix, clip, drawFlags, state,
                               passThrough1, passThrough2);
            } else if (auto* tiling = dynamic_cast<CDPKTilingPattern*>(pattern); tiling != nullptr) {
                std::unique_ptr<CDrawBrush> brush(tiling->CreateBrush(device));
                if (brush != nullptr) {
                    CDeviceBlend blend(device, state->blendMode);
                    device->FillPath(context, brush.get(), path.get(), rule, antiAlias, 0, 0, 0, 0);
                }
            }
        } else {
            const uint32_t color = DeviceColor(space, state->fillColor, state->fillAlpha);
            std::unique_ptr<CDrawBrush> brush(device->CreateSolidBrush(&color));
            if (brush != nullptr) {
                CDeviceBlend blend(device, state->blendMode);
                device->FillPath(context, brush.get(), path.get(), rule, antiAlias, 0, 0, 0, 0);
            }
        }
    }

    if (Strokes(paint)) {
        const CDPKColorSpace* space = state->strokeColorSpace;
        bool plainPen = true;
        if (space != nullptr && space->GetFamily() == kDPKFamilyPattern) {
            // A shading stroke pattern strokes with the plain pen; a tiling
            // one with a pen painted by the pattern's brush.
            CDPKResourceObject* pattern = state->strokePattern;
            plainPen = false;
            // A shading stroke pattern paints the shading inside the
            // stroke's outline.
            if (pattern != nullptr && pattern->GetKind() == kDPKResourceShading) {
                std::unique_ptr<CDrawPen> pen(device->CreatePen());
                if (pen != nullptr) {
                    SetUpPen(*pen, *state, matrix, passThrough1 != nullptr, length);
                    CDrawPath outline(*path);
                    if (outline.Widen(pen.get()) != 0)
                        PaintShadingIn(device, context, outline, kRuleNonzero, pattern, objectMatrix, clip, drawFlags,
                                       state, passThrough1, passThrough2);
                }
            }
            if (auto* tiling = dynamic_cast<CDPKTilingPattern*>(pattern); tiling != nullptr) {
                std::unique_ptr<CDrawBrush> brush(tiling->CreateBrush(device));
                std::unique_ptr<CDrawPen> pen(brush != nullptr ? device->CreatePen() : nullptr);
                if (pen != nullptr) {
                    SetUpPen(*pen, *state, matrix, passThrough1 != nullptr, length);
                    CDeviceBlend blend(device, state->blendMode);
                    device->StrokePathWithBrush(context, brush.get(), pen.get(), path.get(), 0, antiAlias);
                }
            }
        }
        if (plainPen) {
            std::unique_ptr<CDrawPen> pen(device->CreatePen());
            if (pen != nullptr) {
                SetUpPen(*pen, *state, matrix, passThrough1 != nullptr, length);
                CDeviceBlend blend(device, state->blendMode);
                device->StrokePath(context, pen.get(), path.get(), antiAlias);
            }
        }
    }

    if (clipOp == kDPKClipNonzero || clipOp == kDPKClipEvenOdd)
        device->ClipPath(context, path.get(), kClipIntersect, clipOp == kDPKClipNonzero ? kRuleNonzero : kRuleEvenOdd);
    return 1;
}
