/*
 * Paints axial, radial and triangle shadings and tiled bitmaps onto a canvas, and offers the
 * per-pixel painters for callers with their own buffers. The axial shading goes through a cairo
 * gradient; radial shadings, triangles and very large tile grids compute device pixels instead.
 * Those take a surface from NewPixelSurface, fill it, and hand it to ShowPixelSurface, which draws
 * it under an identity matrix and frees it. Work is first cut down to the clip bounds, so cost
 * follows what is visible rather than the size of the shape.
 */
#include "Engine/Render/Device/Shading.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/DoubleVector.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PathRaster.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// Lengths and steps no larger than this are treated as zero, which keeps them out of the divisions
// below.
constexpr double kEpsilon = 0.0001;
// Ring stops beyond this many repeat no visible detail.
constexpr int kMaxRings = 4096;
constexpr int kColorTableSize = 1024;
// A tiled area needing more tile draws than this is painted as a pattern.
constexpr int64_t kMaxTileDraws = 4096;
// Side of the largest pattern cell rendered for a huge tile grid.
constexpr int kMaxPatternSide = 2048;
// Tiny periods are still rendered at this many pixels, so the samples have some detail to pick
// from.
constexpr int kMinPatternSide = 8;

void AddShadingStop(cairo_pattern_t* pattern, double offset, const uint8_t* bgra)
{
    // Colours are stored as blue, green, red, alpha bytes, while cairo takes red first in 0..1 and
    // without premultiplied alpha.
    cairo_pattern_add_color_stop_rgba(pattern, std::clamp(offset, 0.0, 1.0), bgra[2] / 255.0, bgra[1] / 255.0,
                                      bgra[0] / 255.0, bgra[3] / 255.0);
}

bool ShadingFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Premultiplied colours of a stop list sampled evenly over 0..1. Where two
// stops share a position the later one starts the next stretch.
void BuildColorTable(const std::vector<RadialStop>& stops, uint32_t* table)
{
    for (int i = 0; i < kColorTableSize; ++i) {
        // Dividing by the size less one puts the first entry exactly at 0 and the last exactly at
        // 1.
        double x = static_cast<double>(i) / (kColorTableSize - 1);
        size_t seg = 0;
        // Moves past stops at or before x but leaves a following stop to blend with. With
        // positions 0, 0.5, 0.5, 1 and x at 0.6 the walk ends at the second 0.5, so the blend runs
        // from there to 1.
        while (seg + 2 < stops.size() && stops[seg + 1].position <= x)
            ++seg;
        const RadialStop& a = stops[seg];
        const RadialStop& b = stops[std::min(seg + 1, stops.size() - 1)];
        double span = b.position - a.position;
        // A stretch of zero width cannot be divided by; it switches straight to the later colour.
        // Positions outside the stretch are clamped to its end colours.
        double f = span > 0 ? std::clamp((x - a.position) / span, 0.0, 1.0) : (x >= b.position ? 1.0 : 0.0);
        unsigned c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = static_cast<unsigned>(std::lround(a.color[k] + (b.color[k] - a.color[k]) * f));
        // Blending is done on plain channels and alpha is multiplied in afterwards, as cairo's
        // ARGB32 surfaces hold premultiplied pixels.
        table[i] = PremultiplyARGB(c[3], c[2], c[1], c[0]);
    }
}

struct Box {
    // Starts inside out, so the first point added sets the four sides and a box without points
    // counts as empty.
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    void Add(double x, double y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    void AddCircle(double x, double y, double r)
    {
        r = std::fabs(r);
        Add(x - r, y - r);
        Add(x + r, y + r);
    }
};

// Draws a device-pixel surface at (x, y) whatever the canvas matrix.
void DrawDeviceSurface(CDrawCanvas& canvas, cairo_surface_t* surface, int width, int height, int x, int y)
{
    canvas.Save();
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    // The surface is already in device pixels; leaving the canvas matrix in place would transform
    // it a second time.
    canvas.SetMatrix(identity);
    CDrawPaint plain;
    plain.color = 0xFF000000;
    canvas.DrawSurface(surface, width, height, x, y, plain);
    canvas.Restore();
}

// A device-pixel surface whose pixels the caller writes directly; null when
// cairo cannot make it.
cairo_surface_t* NewPixelSurface(int width, int height, unsigned char** data, int* stride)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo returns an error surface rather than null, for example for an oversized image, so the
    // status has to be asked. The error surface still takes a destroy.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // cairo requires a flush before its pixels are touched directly, and the matching mark_dirty
    // in ShowPixelSurface before it draws from them again.
    cairo_surface_flush(surface);
    *data = cairo_image_surface_get_data(surface);
    *stride = cairo_image_surface_get_stride(surface);
    return surface;
}

// Draws the written pixels at (x, y) in device space and frees the surface.
void ShowPixelSurface(CDrawCanvas& canvas, cairo_surface_t* surface, int width, int height, int x, int y)
{
    cairo_surface_mark_dirty(surface);
    DrawDeviceSurface(canvas, surface, width, height, x, y);
    cairo_surface_destroy(surface);
}

// The device pixels a local rectangle covers, within the clip.
bool DeviceBoxOf(const CDrawCanvas& canvas, const Box& local, RegionBox* out)
{
    const cairo_matrix_t& m = canvas.Matrix();
    Box device;
    // Under a rotation or shear any corner can be the extreme one, so the four are transformed and
    // their bounding box is taken.
    double xs[2] = {local.left, local.right}, ys[2] = {local.top, local.bottom};
    for (double x : xs)
        for (double y : ys) {
            double px = x, py = y;
            cairo_matrix_transform_point(&m, &px, &py);
            device.Add(px, py);
        }
    RegionBox clip = canvas.Clip().Bounds();
    // The limits are applied while the values are still doubles; a huge coordinate converted to
    // int32_t first would be out of range.
    double l = std::max<double>(std::floor(device.left), clip.left);
    double t = std::max<double>(std::floor(device.top), clip.top);
    double r = std::min<double>(std::ceil(device.right), clip.right);
    double b = std::min<double>(std::ceil(device.bottom), clip.bottom);
    // Written as negated comparisons so that a NaN also ends here.
    if (!(l < r) || !(t < b))
        return false;
    *out = {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(b)};
    return true;
}

// Where a band search starts: the parameters of a ramp's bands cut into even
// cells, four a band, each with the first band whose end reaches the cell's
// start. On a radial gradient neighbouring pixels lie several narrow bands
// apart, and a search over all bands for most pixels was a fifth of the
// work; from the cell's band the pixel's is mostly a step or two away.
class BandIndex {
public:
    explicit BandIndex(const ShadingRamp& ramp)
    {
        // Without an index Find falls back to a plain binary search, so leaving the constructor
        // early costs speed and not correctness. Colour tables are looked up directly and have no
        // use for it.
        if (ramp.table != nullptr || ramp.bands == nullptr)
            return;
        const ShadingBands& bands = *ramp.bands;
        const int count = static_cast<int>(bands.ends.size());
        if (count < kSmallest)
            return;
        const double span = bands.ends.back() - bands.start;
        if (!(span > 0) || !std::isfinite(span))
            return;
        const int cells = kCellsPerBand * count;
        try {
            m_first.resize(static_cast<size_t>(cells));
        } catch (const std::bad_alloc&) {
            return;
        }
        m_start = bands.start;
        // Cells per unit of the parameter. Ten equal bands over 0..1 make 40 cells; cell 10 starts
        // at 0.25, and the first end to reach that is 0.3, so it stores band 2.
        m_scale = cells / span;
        int k = 0;
        for (int c = 0; c < cells; ++c) {
            const double cellStart = m_start + c / m_scale;
            // Cell starts and band ends both rise, so k need not go back and one pass fills the
            // index.
            while (k < count - 1 && bands.ends[static_cast<size_t>(k)] < cellStart)
                ++k;
            m_first[static_cast<size_t>(c)] = k;
        }
    }

    // The first band whose end reaches s (s within the bands), as a binary
    // search over them finds it.
    int Find(const double* ends, int count, double s) const
    {
        if (m_first.empty())
            return static_cast<int>(std::lower_bound(ends, ends + count, s) - ends);
        const double cell = (s - m_start) * m_scale;
        const size_t last = m_first.size() - 1;
        // Rounding can put the cell just outside the array at either end of the range, so it is
        // held between the first and last cell.
        int k = m_first[cell >= double(last) ? last : cell > 0 ? static_cast<size_t>(cell) : 0];
        // A cell start rounded past s starts beyond the answer: search all.
        if (k > 0 && !(ends[k - 1] < s))
            return static_cast<int>(std::lower_bound(ends, ends + count, s) - ends);
        // The walk needs no bounds test: s is no greater than the last end, so it stops there at
        // the latest.
        for (int step = 0; step < kWalk; ++step, ++k)
            if (!(ends[k] < s))
                return k;
        return static_cast<int>(std::lower_bound(ends + k, ends + count, s) - ends);
    }

private:
    static constexpr int kSmallest = 8;
    static constexpr int kCellsPerBand = 4;
    static constexpr int kWalk = 4;
    std::vector<int> m_first;
    double m_start = 0;
    double m_scale = 0;
};

// The colour of a ramp at s; 0 (transparent) outside its bands. hint is the
// band the previous pixel fell in: neighbouring pixels mostly share one or
// lie in the next, and the search starts there.
[[gnu::always_inline]] inline uint32_t RampColor(const ShadingRamp& ramp, const BandIndex& index, double s,
                                                 int& hint)
{
    // A table clamps s to its end colours rather than turning transparent. With 1024 entries, s =
    // 0.5 scales to 511.5 and rounds to entry 512.
    if (ramp.table != nullptr)
        return ramp.table[static_cast<size_t>(std::lround(std::clamp(s, 0.0, 1.0) * (ramp.tableSize - 1)))];
    const ShadingBands& bands = *ramp.bands;
    const double* ends = bands.ends.data();
    const int count = static_cast<int>(bands.ends.size());
    // The negated test also turns away NaN. Past this line some band is certain to hold s, which
    // the search in Find relies on.
    if (!(s >= bands.start) || count == 0 || s > ends[count - 1])
        return 0;
    // Band k holds (ends[k - 1], ends[k]]: the first end not below s.
    const auto holds = [&](int k) { return k >= 0 && k < count && s <= ends[k] && (k == 0 || s > ends[k - 1]); };
    // Tries the same band, then the next, then the previous one before a full search. The callers'
    // initial hint of -1 fails here, and the second test then looks at band 0.
    if (holds(hint))
        return bands.colors[hint];
    if (holds(hint + 1))
        return bands.colors[++hint];
    if (holds(hint - 1))
        return bands.colors[--hint];
    hint = index.Find(ends, count, s);
    return bands.colors[hint];
}

// The cone's parameter at (x, y) with the terms that do not depend on the
// point worked out once: cuy = uy / ratio, A = |u|^2 - dr^2 in those units.
[[gnu::always_inline]] inline bool ConeParameter(const RadialCone& cone, double A, double cuy, double x, double y,
                                                 double* s)
{
    // A point lies on the circle of s where A s^2 - 2 B s + C = 0.
    const double qx = x - cone.c0x, qy = cone.ratio == 1 ? y - cone.c0y : (y - cone.c0y) / cone.ratio;
    // Comes from setting the distance of q from the moving centre s*u equal to the radius r0 +
    // s*dr and collecting powers of s. For a common centre with r0 = 0 and dr = 10, the point
    // (5,0) gives A = -100, B = 0 and C = 25, so s is 0.5 or -0.5.
    const double B = qx * cone.ux + qy * cuy + cone.r0 * cone.dr;
    const double C = qx * qx + qy * qy - cone.r0 * cone.r0;
    // A root counts only if its circle has a radius of at least zero and lies in the permitted
    // range. In the example above -0.5 would mean radius -5 and is refused.
    const auto valid = [&](double t) { return cone.r0 + t * cone.dr >= 0 && t >= cone.low && t <= cone.high; };
    // When the radius changes as fast as the centre moves, the square term vanishes and C = 2 B s
    // is left. If B is near zero as well, no single s can be given.
    if (std::fabs(A) < 1e-9) {
        if (!(std::fabs(B) > 1e-12))
            return false;
        *s = C / (2 * B);
        return valid(*s);
    }
    const double disc = B * B - A * C;
    // A negative discriminant means that no circle of the family passes through the point.
    if (!(disc >= 0))
        return false;
    const double sq = std::sqrt(disc);
    const double t1 = (B + sq) / A, t2 = (B - sq) / A;
    // The larger parameter is preferred, so where circles overlap the later one shows. Sorting is
    // needed because a negative A swaps the two roots.
    const double hi = std::max(t1, t2), lo = std::min(t1, t2);
    if (valid(hi)) {
        *s = hi;
        return true;
    }
    *s = lo;
    return valid(lo);
}

// The axis must be stretched in y exactly as ConeParameter stretches the point, or the two would
// be in different spaces.
double ConeUy(const RadialCone& cone) { return cone.ratio == 1 ? cone.uy : cone.uy / cone.ratio; }

double ConeA(const RadialCone& cone, double cuy) { return cone.ux * cone.ux + cuy * cuy - cone.dr * cone.dr; }

bool RampUsable(const ShadingRamp& ramp)
{
    // The table takes precedence over bands, as it does in RampColor. Bands need one colour per
    // end, since the colour is read with the index found among the ends.
    if (ramp.table != nullptr)
        return ramp.tableSize > 0;
    return ramp.bands != nullptr && ramp.bands->ends.size() == ramp.bands->colors.size();
}

} // namespace

int ShadingBands::Find(double s) const
{
    // A parameter equal to the start belongs to band 0, and one equal to an end belongs to the
    // band that finishes there. Outside the range, and for NaN, the result is -1.
    if (!(s >= start) || ends.empty() || s > ends.back())
        return -1;
    return static_cast<int>(std::lower_bound(ends.begin(), ends.end(), s) - ends.begin());
}

bool RadialCone::ParameterAt(double x, double y, double* s) const
{
    // Works out the shared terms for a single point; PaintRadialPixels does that once for its
    // whole loop. On a false result *s may still have been overwritten.
    const double cuy = ConeUy(*this);
    return ConeParameter(*this, ConeA(*this, cuy), cuy, x, y, s);
}

void PaintAxialPixels(const ShadingPixels& pixels, double s0, double sx, double sy, const ShadingRamp& ramp)
{
    // An unusable ramp leaves the buffer as it was; otherwise every pixel is overwritten, with 0
    // where the ramp has no colour.
    if (!RampUsable(ramp))
        return;
    const BandIndex index(ramp);
    int hint = -1;
    for (int y = pixels.top; y < pixels.top + pixels.height; ++y) {
        uint32_t* row = pixels.Row(y);
        for (int x = pixels.left; x < pixels.left + pixels.width; ++x) {
            // The parameter is taken at the pixel centre: with s0 = 0, sx = 0.1 and sy = 0, the
            // pixel at x = 4 gets 0.45. It is computed afresh for each pixel, so no rounding error
            // builds up along a row.
            row[x - pixels.left] = RampColor(ramp, index, s0 + sx * (x + 0.5) + sy * (y + 0.5), hint);
        }
    }
}

void PaintRadialPixels(const ShadingPixels& pixels, const RadialCone& cone, const cairo_matrix_t* toLocal,
                       const CDoubleRect* local, const ShadingRamp& ramp)
{
    if (!RampUsable(ramp))
        return;
    const double cuy = ConeUy(cone), A = ConeA(cone, cuy);
    const BandIndex index(ramp);
    // The hint lives across rows as well as pixels; a wrong one costs a search but does not change
    // the colour.
    int hint = -1;
    for (int y = pixels.top; y < pixels.top + pixels.height; ++y) {
        uint32_t* row = pixels.Row(y);
        for (int x = pixels.left; x < pixels.left + pixels.width; ++x) {
            // Pixel centres are mapped back into the cone's space when a matrix is given; without
            // one the cone is in device coordinates already.
            double px = x + 0.5, py = y + 0.5;
            if (toLocal != nullptr)
                cairo_matrix_transform_point(toLocal, &px, &py);
            uint32_t& pixel = row[x - pixels.left];
            // Cleared first, so that leaving the rectangle or missing the cone results in a
            // transparent pixel.
            pixel = 0;
            // Left and top belong to the rectangle, right and bottom do not, so rectangles that
            // touch do not share pixels.
            if (local != nullptr && (px < local->left || px >= local->right || py < local->top || py >= local->bottom))
                continue;
            double s;
            if (ConeParameter(cone, A, cuy, px, py, &s))
                pixel = RampColor(ramp, index, s, hint);
        }
    }
}

bool PointInIntegerTriangle(int px, int py, const int* xs, const int* ys)
{
    bool positive = false;
    bool negative = false;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        // Widened before subtracting and multiplying, because the products of int coordinates can
        // exceed 32 bits.
        const int64_t ax = int64_t(xs[i]) - px;
        const int64_t ay = int64_t(ys[i]) - py;
        const int64_t bx = int64_t(xs[j]) - px;
        const int64_t by = int64_t(ys[j]) - py;
        // The sign tells which side of the edge the point is on. Inside, the three signs agree
        // apart from zeros, whichever way the triangle is wound, so points on the border count as
        // inside.
        const int64_t cross = ax * by - ay * bx;
        if (cross > 0) {
            positive = true;
        } else if (cross < 0) {
            // The dot product is positive when both ends lie in the same direction from the point.
            // For the edge (0,0) to (4,0), point (6,0) gives 12 and is rejected, while (2,0) gives
            // -4 and stays.
            negative = true;
        } else if (ax * bx + ay * by > 0) {
            // On the edge's line but beyond one of its ends.
            return false;
        }
    }
    return !(positive && negative);
}

namespace {

// Truncated toward zero into the rasteriser's coordinate range.
int32_t TruncateCoordinate(double d)
{
    // Converting NaN to an integer is undefined, so it gets a fixed value.
    if (std::isnan(d))
        return 0;
    // Clamped before the conversion so the result fits: 3.7 becomes 3, -3.7 becomes -3, and huge
    // values stop at the limit.
    return static_cast<int32_t>(
        std::clamp(std::trunc(d), -double(kRasterCoordinateLimit), double(kRasterCoordinateLimit)));
}

// Each channel of a Gouraud triangle is a plane: c = c0 + gx (x - x0) + gy (y - y0).
struct ColorPlanes {
    // Borrowed from the caller; the three vertices must outlive the planes.
    const GouraudVertex* v;
    double gx[4], gy[4];

    uint32_t At(int x, int y) const
    {
        unsigned c[4];
        for (int k = 0; k < 4; ++k) {
            // Evaluated at the pixel's integer coordinates, not at its centre, and measured from
            // vertex 0.
            const double value = v[0].channels[k] + gx[k] * (x - v[0].x) + gy[k] * (y - v[0].y);
            // A pixel can lie slightly outside the exact triangle, where the plane may run past
            // the channel range.
            c[k] = static_cast<unsigned>(std::clamp(static_cast<int>(value), 0, 255));
        }
        return PremultiplyARGB(c[3], c[2], c[1], c[0]);
    }
};

} // namespace

bool GouraudTriangleBox(const GouraudVertex* v, TriangleCoverage coverage, RegionBox* box)
{
    for (int i = 0; i < 3; ++i)
        if (!ShadingFinite({v[i].x, v[i].y}))
            return false;
    // The right and bottom sides are exclusive. With a largest x of 5.5 the truncated side is 5,
    // which would leave out pixel 5 although the path may cover its centre; path coverage
    // therefore ends at 6.
    const int extra = coverage == TriangleCoverage::kPathCoverage ? 1 : 0;
    *box = {TruncateCoordinate(std::min({v[0].x, v[1].x, v[2].x})),
            TruncateCoordinate(std::min({v[0].y, v[1].y, v[2].y})),
            TruncateCoordinate(std::max({v[0].x, v[1].x, v[2].x})) + extra,
            TruncateCoordinate(std::max({v[0].y, v[1].y, v[2].y})) + extra};
    return box->left < box->right && box->top < box->bottom;
}

int64_t PaintGouraudTriangle(const ShadingPixels& pixels, const GouraudVertex* v, TriangleCoverage coverage)
{
    RegionBox box;
    if (!GouraudTriangleBox(v, coverage, &box))
        return 0;
    // Rows are written without further bounds checks, so the box must lie within the buffer from
    // here on.
    box = {std::max(box.left, pixels.left), std::max(box.top, pixels.top),
           std::min(box.right, pixels.left + pixels.width), std::min(box.bottom, pixels.top + pixels.height)};
    if (box.left >= box.right || box.top >= box.bottom)
        return 0;
    // Twice the signed area. With the corners on one line the channels have no unique plane and
    // the division below would fail.
    const double det = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det))
        return 0;
    ColorPlanes planes{v, {}, {}};
    for (int k = 0; k < 4; ++k) {
        const double d1 = v[1].channels[k] - v[0].channels[k], d2 = v[2].channels[k] - v[0].channels[k];
        // Solves the two edge equations for the slopes. With corners (0,0), (10,0), (0,10) and
        // channel values 0, 100, 0 the determinant is 100, gx is 10 and gy is 0, so x = 3 gives
        // 30.
        planes.gx[k] = (d1 * (v[2].y - v[0].y) - d2 * (v[1].y - v[0].y)) / det;
        planes.gy[k] = (d2 * (v[1].x - v[0].x) - d1 * (v[2].x - v[0].x)) / det;
    }
    // The return value is the size of the clipped box, not the number of pixels coloured; it
    // measures the work done and is 0 when nothing was examined.
    const int64_t examined = int64_t(box.right - box.left) * (box.bottom - box.top);
    if (coverage == TriangleCoverage::kIntegerPoints) {
        int xs[3], ys[3];
        for (int i = 0; i < 3; ++i) {
            // Coverage is decided on truncated corners, while the colours still follow the exact
            // ones.
            xs[i] = TruncateCoordinate(v[i].x);
            ys[i] = TruncateCoordinate(v[i].y);
        }
        for (int y = box.top; y < box.bottom; ++y) {
            uint32_t* row = pixels.Row(y);
            for (int x = box.left; x < box.right; ++x)
                if (PointInIntegerTriangle(x, y, xs, ys))
                    row[x - pixels.left] = planes.At(x, y);
        }
        return examined;
    }
    CPathData path;
    path.MoveTo(static_cast<float>(v[0].x), static_cast<float>(v[0].y));
    path.LineTo(static_cast<float>(v[1].x), static_cast<float>(v[1].y));
    path.LineTo(static_cast<float>(v[2].x), static_cast<float>(v[2].y));
    path.Close();
    CRegion covered;
    // Passing the clipped box as the limit keeps the resulting region inside the buffer. Pixels
    // outside the region are not touched, so the caller has to clear them beforehand.
    RasterizePathToRegion(path, nullptr, box, &covered);
    const RegionBox* boxes = covered.Boxes();
    for (int i = 0, n = covered.BoxCount(); i < n; ++i)
        for (int y = boxes[i].top; y < boxes[i].bottom; ++y) {
            uint32_t* row = pixels.Row(y);
            for (int x = boxes[i].left; x < boxes[i].right; ++x)
                row[x - pixels.left] = planes.At(x, y);
        }
    return examined;
}

void DrawAxialShading(CDrawCanvas& canvas, const AxialShadingParams& p)
{
    double dx = p.endX - p.startX, dy = p.endY - p.startY;
    // With both components this small the axis has no usable direction, and nothing is drawn.
    if (!ShadingFinite({p.startX, p.startY, p.endX, p.endY}) || (std::fabs(dx) <= kEpsilon && std::fabs(dy) <= kEpsilon))
        return;
    // The points are turned by this angle and the canvas by its opposite, so the picture stays in
    // place while the axis becomes horizontal. The extend cases below can then cut with upright
    // rectangles, which relies on the axis running left to right.
    double theta = VectorAngle(1, 0, dx, -dy);
    CFloatMatrix turn;
    turn.a = static_cast<float>(std::cos(theta));
    turn.b = static_cast<float>(std::sin(theta));
    turn.c = -turn.b;
    turn.d = turn.a;
    CDoubleVector start(p.startX, p.startY), end(p.endX, p.endY);
    CDoubleVector farPoint = end;
    // Repeating modes stretch the gradient over one period instead of the whole axis. An axis of
    // length 100 with period 25 gets its far point a quarter of the way along and shows four
    // periods; the clip still uses the real end.
    if ((p.mapMode == 1 || p.mapMode == 2) && p.period > 0 && std::isfinite(p.period))
        farPoint = start + (end - start) * (p.period / std::hypot(dx, dy));
    CFloatMatrix::TransformPoint(turn, start);
    CFloatMatrix::TransformPoint(turn, end);
    CFloatMatrix::TransformPoint(turn, farPoint);

    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, farPoint.x, farPoint.y);
    // Order matters: cairo keeps stops of equal offset in the order added, so a caller's stop at 0
    // follows the start colour and one at 1 precedes the end colour.
    AddShadingStop(pattern, 0, p.startColor);
    if (p.stops && p.stopCount > 0)
        for (int i = 0; i < p.stopCount; ++i)
            AddShadingStop(pattern, static_cast<float>(p.stops[i].position), p.stops[i].color);
    AddShadingStop(pattern, 1, p.endColor);
    cairo_pattern_set_extend(pattern, p.mapMode == 1   ? CAIRO_EXTEND_REPEAT
                                      : p.mapMode == 2 ? CAIRO_EXTEND_REFLECT
                                                       : CAIRO_EXTEND_PAD);
    CDrawPaint paint;
    paint.antiAlias = true;
    paint.shader = CPaintShader(pattern);

    canvas.Save();
    canvas.Rotate(-theta * 180 / M_PI);
    CDoubleRect clip;
    // Asked for after the rotation, because the rectangles below are in the turned coordinates.
    if (canvas.GetLocalClipBounds(&clip, 1)) {
        // The gradient itself has no ends, so a side that is not extended is cut off: 0 cuts both,
        // 1 leaves the start side open, 2 the end side, and other values cut nothing.
        switch (p.extend) {
        case 0:
            canvas.ClipRect(start.x, clip.top, end.x, clip.bottom, RegionOp::kIntersect);
            break;
        case 1:
            canvas.ClipRect(clip.left, clip.top, end.x, clip.bottom, RegionOp::kIntersect);
            break;
        case 2:
            canvas.ClipRect(start.x, clip.top, clip.right, clip.bottom, RegionOp::kIntersect);
            break;
        default:
            break;
        }
        canvas.DrawRect(clip.left, clip.top, clip.right, clip.bottom, paint);
    }
    canvas.Restore();
}

std::vector<RadialStop> RadialShadingStops(const RadialShadingParams& p)
{
    std::vector<RadialStop> stops;
    double distance = std::hypot(p.endX - p.startX, p.endY - p.startY);
    double radii = std::fabs(p.endRadius - p.startRadius);
    // Stop positions are measured along the larger of centre distance and radius change, so
    // concentric circles still have a length to divide.
    double D = std::max(distance, radii);
    if (!std::isfinite(D) || std::fabs(D) <= kEpsilon)
        return stops;
    double a = D;
    if ((p.mapMode == 1 || p.mapMode == 2) && p.period >= kEpsilon && std::isfinite(p.period)) {
        // The period is given along the line between the centres. When the radii differ by more,
        // it is scaled to match: distance 50, radius change 100 and period 10 give 20. Concentric
        // circles have no such line and keep a single period.
        if (std::fabs(D - distance) <= kEpsilon)
            a = p.period;
        else if (distance > kEpsilon)
            a = D * p.period / distance;
    }
    double n = D / a;
    if (n > kMaxRings)
        n = kMaxRings;
    int b = static_cast<int>(n);
    double f = n - b;
    bool exact = std::fabs(f) < kEpsilon;
    // A repeating ramp needs two stops at each jump, and a remainder adds one partial stop. Length
    // 100 with period 40 has 2 whole periods and half of one, so the repeat mode makes 6 stops and
    // the reflecting mode 4.
    int count = b + (p.mapMode == 1 ? b : 0) + (exact ? 1 : 2);
    for (int i = 0; i < count; ++i) {
        // In repeat mode this counts 0, 1, 1, 2, 2, 3, so the end of one period and the start of
        // the next fall on the same multiple.
        int k = p.mapMode == 1 ? i - i / 2 : i;
        RadialStop s;
        // The slack keeps a last whole period that rounding pushed just past the length from being
        // taken for a partial one.
        if (k * a <= D * (1 + 1e-9)) {
            std::copy_n(i % 2 == 0 ? p.startColor : p.endColor, 4, s.color);
            s.position = k * a / D;
            // Copied rather than recomputed so both stops of a jump are exactly equal, and
            // BuildColorTable sees a stretch of zero width.
            if (p.mapMode == 1 && i % 2 == 0 && i >= 2)
                s.position = stops[i - 1].position;
        } else {
            s.position = 1.0;
            // When reflecting, even stops carry the start colour, so a partial stretch that ends
            // on one runs from the end colour back towards it.
            bool backwards = p.mapMode == 2 && i % 2 == 0;
            const uint8_t* from = backwards ? p.endColor : p.startColor;
            const uint8_t* to = backwards ? p.startColor : p.endColor;
            // The ramp breaks off inside a period, so its last colour is the blend reached there.
            // For length 100 and period 40 the remainder is 0.5 and the colour is halfway.
            for (int c = 0; c < 4; ++c)
                s.color[c] =
                    static_cast<uint8_t>(std::clamp(static_cast<int>(from[c] + (to[c] - from[c]) * f), 0, 255));
        }
        s.position = std::min(s.position, 1.0);
        stops.push_back(s);
    }
    return stops;
}

void DrawRadialShading(CDrawCanvas& canvas, const RadialShadingParams& p)
{
    if (!ShadingFinite({p.startX, p.startY, p.endX, p.endY, p.startRadius, p.endRadius, p.eccentricity, p.angle}))
        return;
    std::vector<RadialStop> stops = RadialShadingStops(p);
    if (stops.size() < 2)
        return;
    std::vector<uint32_t> table(kColorTableSize);
    BuildColorTable(stops, table.data());

    canvas.Save();
    CDoubleRect clip;
    if (!canvas.GetLocalClipBounds(&clip, 1)) {
        canvas.Restore();
        return;
    }
    double c0x = p.startX, c0y = p.startY, c1x = p.endX, c1y = p.endY;
    double r0 = p.startRadius, r1 = p.endRadius;
    bool ellipse = std::fabs(p.eccentricity) >= kEpsilon;
    if (ellipse) {
        // Moves the origin to the start centre and turns the canvas so the ellipse axes lie along
        // x and y; the cone then needs a scale in y alone.
        canvas.Translate(p.startX, p.startY);
        canvas.Rotate(p.angle);
        double alpha = std::fmod(p.angle, 360.0) * M_PI / 180.0;
        double dx = p.endX - p.startX, dy = p.endY - p.startY;
        c0x = c0y = 0;
        // The end centre is turned the opposite way to the canvas so it stays in place. At 90
        // degrees an offset of (0,10) becomes (10,0).
        c1x = dx * std::cos(alpha) + dy * std::sin(alpha);
        c1y = dy * std::cos(alpha) - dx * std::sin(alpha);
        // The earlier bounds belong to the untransformed coordinates and have to be fetched again.
        if (!canvas.GetLocalClipBounds(&clip, 1)) {
            canvas.Restore();
            return;
        }
    }
    bool extendStart = (p.extend & 1) != 0, extendEnd = (p.extend & 2) != 0;
    double ux = c1x - c0x, uy = c1y - c0y, dr = r1 - r0;
    double distance = std::hypot(ux, uy);

    // The rectangle the rings can reach.
    Box rect;
    rect.AddCircle(c0x, c0y, r0);
    rect.AddCircle(c1x, c1y, r1);
    // Going back from the start the radius shrinks to zero at a single point, which bounds that
    // extension. With radii 10 and 30 and centres 40 apart it lies 20 before the start.
    if (extendStart && r1 > r0)
        rect.Add(c0x - ux * r0 / (r1 - r0), c0y - uy * r0 / (r1 - r0));
    if (extendEnd && r1 < r0)
        rect.Add(c1x + ux * r1 / (r0 - r1), c1y + uy * r1 / (r0 - r1));
    bool whole = false;
    auto widen = [&](bool startSide) {
        // If the radius changes faster than the centre moves, the circles are nested and the
        // growing ones end up covering the whole plane, so the clip is the only bound.
        if (std::fabs(dr) > distance) {
            whole = true;
            return;
        }
        double t;
        // Finds the parameter at which the centre leaves the clip, along x unless the axis is
        // nearly vertical. Towards the end with ux positive that is the right side, towards the
        // start the left.
        if (std::fabs(ux) > kEpsilon)
            t = (((ux > 0) != startSide ? clip.right : clip.left) - c0x) / ux;
        else
            t = (((uy > 0) != startSide ? clip.bottom : clip.top) - c0y) / uy;
        double r = r0 + t * dr;
        // A horizontal component of zero in both directions makes t non-finite, and a circle
        // without positive radius adds nothing.
        if (std::isfinite(t) && r > 0)
            rect.AddCircle(c0x + t * ux, c0y + t * uy, r);
    };
    if (extendStart && r1 <= r0)
        widen(true);
    if (extendEnd && r1 >= r0)
        widen(false);
    if (whole)
        rect = Box{clip.left, clip.top, clip.right, clip.bottom};
    // Only what the clip shows is painted.
    rect.left = std::floor(std::max(rect.left, clip.left));
    rect.top = std::floor(std::max(rect.top, clip.top));
    rect.right = std::ceil(std::min(rect.right, clip.right));
    rect.bottom = std::ceil(std::min(rect.bottom, clip.bottom));
    RegionBox device;
    if (!(rect.left < rect.right) || !(rect.top < rect.bottom) || !DeviceBoxOf(canvas, rect, &device)) {
        canvas.Restore();
        return;
    }

    cairo_matrix_t inverse = canvas.Matrix();
    // A matrix that flattens the drawing has no inverse, so pixels could not be traced back to the
    // shading.
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) {
        canvas.Restore();
        return;
    }
    // Ellipses become circles when their minor axis is stretched.
    double ratio = ellipse ? std::sqrt(std::max(1e-8, 1 - std::min(1.0, p.eccentricity * p.eccentricity))) : 1.0;
    // Extending a side lifts its limit on the parameter; the table then clamps to the end colour
    // out there. The y component goes in unscaled because the cone code applies the ratio itself.
    const RadialCone cone{c0x, c0y, ux, uy, r0, dr, extendStart ? -HUGE_VAL : 0.0, extendEnd ? HUGE_VAL : 1.0, ratio};
    int width = device.right - device.left, height = device.bottom - device.top;
    unsigned char* data = nullptr;
    int stride = 0;
    cairo_surface_t* surface = NewPixelSurface(width, height, &data, &stride);
    if (!surface) {
        canvas.Restore();
        return;
    }
    ShadingRamp ramp;
    ramp.table = table.data();
    ramp.tableSize = kColorTableSize;
    const CDoubleRect bounds(rect.left, rect.top, rect.right, rect.bottom);
    // Writes every pixel of the surface, so no clearing is needed beforehand. The bounds keep a
    // rotated rectangle from filling the whole device box.
    PaintRadialPixels(ShadingPixels{data, stride, device.left, device.top, width, height}, cone, &inverse, &bounds,
                      ramp);
    ShowPixelSurface(canvas, surface, width, height, device.left, device.top);
    canvas.Restore();
}

void DrawTriangleShading(CDrawCanvas& canvas, const TriangleShadingParams& p)
{
    GouraudVertex v[3];
    for (int i = 0; i < 3; ++i) {
        // The vertices are used as device coordinates; the canvas matrix plays no part in this
        // method.
        v[i].x = p.vertices[i].x;
        v[i].y = p.vertices[i].y;
        std::copy_n(p.vertices[i].color, 4, v[i].channels);
    }
    RegionBox box;
    if (!GouraudTriangleBox(v, TriangleCoverage::kPathCoverage, &box))
        return;
    // No pixel beyond what the clip can show is evaluated.
    RegionBox clip = canvas.Clip().Bounds();
    // The triangle's box is already held to the raster limit, so the width and height taken from
    // the intersection cannot overflow.
    box = {std::max(box.left, clip.left), std::max(box.top, clip.top), std::min(box.right, clip.right),
           std::min(box.bottom, clip.bottom)};
    if (box.left >= box.right || box.top >= box.bottom)
        return;
    int width = box.right - box.left, height = box.bottom - box.top;
    unsigned char* data = nullptr;
    int stride = 0;
    cairo_surface_t* surface = NewPixelSurface(width, height, &data, &stride);
    if (!surface)
        return;
    // PaintGouraudTriangle leaves uncovered pixels alone, so they must start out transparent.
    for (int y = 0; y < height; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride), width, 0u);
    PaintGouraudTriangle(ShadingPixels{data, stride, box.left, box.top, width, height}, v,
                         TriangleCoverage::kPathCoverage);
    ShowPixelSurface(canvas, surface, width, height, box.left, box.top);
}

namespace {

// Cell sizes are positive. Bit 1 of reflect mirrors the odd columns and bit 2 the odd rows.
struct TileGrid {
    double cellWidth, cellHeight;
    int reflect;
};

// Draws the tile of cell (i, j), mirrored as the reflect mode asks and cut to
// its cell.
void DrawCell(CDrawCanvas& canvas, CRasterBitmap& tile, const TileGrid& g, int64_t i, int64_t j,
              const CDrawPaint& paint)
{
    bool mirrorX = (g.reflect & 1) && (i & 1), mirrorY = (g.reflect & 2) && (j & 1);
    // A tile larger than its cell is cut, and a smaller one leaves the rest of the cell empty
    // instead of being stretched.
    double w = std::min<double>(tile.Width(), g.cellWidth), h = std::min<double>(tile.Height(), g.cellHeight);
    canvas.Save();
    // A mirrored cell is drawn backwards from its far edge. For column 1 of width 10 the origin
    // moves to 20, and x from 0 to 10 then lands on 20 down to 10.
    canvas.Translate(mirrorX ? (i + 1) * g.cellWidth : i * g.cellWidth,
                     mirrorY ? (j + 1) * g.cellHeight : j * g.cellHeight);
    canvas.Scale(mirrorX ? -1 : 1, mirrorY ? -1 : 1);
    CDoubleRect part(0, 0, w, h);
    canvas.DrawImageRect(tile, &part, part, paint);
    canvas.Restore();
}

// A huge grid: one period of cells is rendered once, and every pixel of the
// area samples it at its place in the period. The rasteriser's own repeat
// cannot serve here: pattern coordinates of tiny periods overflow its fixed
// point range.
void PaintTilePattern(CDrawCanvas& canvas, CRasterBitmap& tile, const TileGrid& g, const CDoubleRect& area,
                      const CDrawPaint& imagePaint)
{
    // Mirroring repeats after two cells, so the period must hold a plain and a mirrored one.
    int cellsX = (g.reflect & 1) ? 2 : 1, cellsY = (g.reflect & 2) ? 2 : 1;
    double periodX = cellsX * g.cellWidth, periodY = cellsY * g.cellHeight;
    // Cells get a few pixels each however small they are, and an even count
    // keeps mirrored cells on whole pixels.
    auto side = [](double period) {
        // A period of 3 gets 8 pixels, 101 gets 102, and 5000 is held at 2048. The upper limit is
        // even, so the rounding below does not exceed it.
        int s = static_cast<int>(std::clamp(std::ceil(period), double(kMinPatternSide), double(kMaxPatternSide)));
        return s + (s & 1);
    };
    int sx = side(periodX), sy = side(periodY);
    CRasterBitmap cell;
    if (!cell.Allocate(sx, sy, RasterFormat::kARGB32))
        return;
    // Gaps around small tiles show this transparent background.
    for (int y = 0; y < sy; ++y)
        std::fill_n(cell.Row32(y), sx, 0u);
    {
        CDrawCanvas cellCanvas(&cell);
        if (!cellCanvas.IsValid())
            return;
        // The rendered cell is stretched to its pixel size here, and the sampling below undoes it
        // by working in fractions of a period.
        cellCanvas.Scale(sx / periodX, sy / periodY);
        for (int j = 0; j < cellsY; ++j)
            for (int i = 0; i < cellsX; ++i)
                DrawCell(cellCanvas, tile, g, i, j, imagePaint);
    }
    RegionBox device;
    // The device box can be larger than a rotated area; the clip that DrawTiledBitmap has set
    // removes the excess.
    if (!DeviceBoxOf(canvas, Box{area.left, area.top, area.right, area.bottom}, &device))
        return;
    cairo_matrix_t inverse = canvas.Matrix();
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS)
        return;
    int width = device.right - device.left, height = device.bottom - device.top;
    unsigned char* data = nullptr;
    int stride = 0;
    cairo_surface_t* surface = NewPixelSurface(width, height, &data, &stride);
    if (!surface) {
        return;
    }
    auto place = [](double v, double period, int size) {
        // fmod keeps the sign of its argument, so negative places are moved up by a period. With
        // period 4 and size 8, -1 becomes 3 and then pixel 6. A tiny negative value can round up
        // to the full period, which the clamp brings back to the last pixel.
        double f = std::fmod(v, period);
        if (f < 0)
            f += period;
        return std::clamp(static_cast<int>(f / period * size), 0, size - 1);
    };
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            double u = device.left + x + 0.5, v = device.top + y + 0.5;
            cairo_matrix_transform_point(&inverse, &u, &v);
            row[x] =
                std::isfinite(u) && std::isfinite(v) ? cell.Row32(place(v, periodY, sy))[place(u, periodX, sx)] : 0;
        }
    }
    ShowPixelSurface(canvas, surface, width, height, device.left, device.top);
}

} // namespace

void DrawTiledBitmap(CDrawCanvas& canvas, CRasterBitmap& tile, double xStep, double yStep, double originX,
                     double originY, const CDoubleRect& areaIn, int reflect, const CFloatMatrix* matrix,
                     const CDrawPaint& imagePaint)
{
    if (!tile.HasPixels() || tile.Width() < 1 || tile.Height() < 1)
        return;
    if (!ShadingFinite({xStep, yStep, originX, originY, areaIn.left, areaIn.top, areaIn.right, areaIn.bottom}))
        return;
    TileGrid g;
    // A step near zero means tiles laid edge to edge, and the sign of a step is dropped. This is
    // what makes the later divisions by the cell size possible.
    g.cellWidth = std::fabs(xStep) > kEpsilon ? std::fabs(xStep) : tile.Width();
    g.cellHeight = std::fabs(yStep) > kEpsilon ? std::fabs(yStep) : tile.Height();
    g.reflect = reflect;
    CDoubleRect area = areaIn;
    area.Normalize();
    double ox = originX, oy = originY;
    // Move the origin by whole pairs of cells to at or before the area, so
    // mirrored columns and rows keep their parity.
    if (std::fabs(area.left - ox) > kEpsilon)
        ox += 2 * g.cellWidth * (std::trunc((area.left - ox) * 0.5 / g.cellWidth) - (ox > area.left ? 1 : 0));
    // With height 10 and origin 0, an area starting at 45 moves the origin to 40. An origin of 50
    // for an area starting at 0 goes to -10, where the extra pair is needed because truncation
    // rounds towards zero.
    if (std::fabs(area.top - oy) > kEpsilon)
        oy += 2 * g.cellHeight * (std::trunc((area.top - oy) * 0.5 / g.cellHeight) - (oy > area.top ? 1 : 0));
    // Checked again because a very large quotient times the cell size can leave the finite range.
    if (!ShadingFinite({ox, oy}))
        return;

    canvas.Save();
    cairo_matrix_t m;
    if (matrix)
        cairo_matrix_init(&m, matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f);
    else
        cairo_matrix_init_identity(&m);
    // Replaces the canvas matrix rather than adding to it, so without a matrix the area is in
    // device coordinates.
    canvas.SetMatrix(m);
    canvas.Translate(ox, oy);
    // From here on cell (0, 0) starts at the origin and the area at or after it, which is why the
    // first column and row below are not allowed under 0.
    CDoubleRect cellArea(area.left - ox, area.top - oy, area.right - ox, area.bottom - oy);
    canvas.ClipRect(cellArea.left, cellArea.top, cellArea.right, cellArea.bottom, RegionOp::kIntersect);
    CDoubleRect visible;
    if (!canvas.GetLocalClipBounds(&visible, 1)) {
        canvas.Restore();
        return;
    }
    // Only cells the clip can show are visited.
    double cols = std::ceil(cellArea.right / g.cellWidth), rows = std::ceil(cellArea.bottom / g.cellHeight);
    // One more cell is taken on either side to absorb rounding, then the range is cut to the cells
    // that the area touches.
    double i0 = std::max(0.0, std::floor(visible.left / g.cellWidth) - 1);
    double i1 = std::min(cols, std::ceil(visible.right / g.cellWidth) + 1);
    double j0 = std::max(0.0, std::floor(visible.top / g.cellHeight) - 1);
    double j1 = std::min(rows, std::ceil(visible.bottom / g.cellHeight) + 1);
    if (!(i0 < i1) || !(j0 < j1)) {
        canvas.Restore();
        return;
    }
    // Multiplied as doubles, since the number of cells can exceed the integer range.
    if ((i1 - i0) * (j1 - j0) > double(kMaxTileDraws)) {
        PaintTilePattern(canvas, tile, g, cellArea, imagePaint);
    } else {
        for (auto j = static_cast<int64_t>(j0); j < static_cast<int64_t>(j1); ++j)
            for (auto i = static_cast<int64_t>(i0); i < static_cast<int64_t>(i1); ++i)
                DrawCell(canvas, tile, g, i, j, imagePaint);
    }
    canvas.Restore();
}
