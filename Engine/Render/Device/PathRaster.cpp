/*
 * Scan-converts a path into a region of whole pixels, where a pixel belongs if its centre lies
 * inside the path under its fill rule. The path is flattened into directed edges, which are sorted
 * by their top and swept downwards through an active list; the crossings of each row centre are
 * sorted and paired into spans. Runs of rows with unchanging spans become one band of boxes.
 * PathContainsPixel reuses the same sweep with a limit of one pixel, so hit tests and regions
 * agree.
 */
#include "Engine/Render/Device/PathRaster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Curves are flattened to a tenth of a pixel before scan conversion.
constexpr double kFlattenTolerance = 0.1;

// Stored top to bottom, so y0 is always less than y1 and x0 belongs to y0. The original direction
// survives in dir: 1 for downwards, -1 for upwards.
struct Edge {
    double x0, y0, y1;
    double dxdy;
    int dir;
};

struct Crossing {
    double x;
    int dir;
};

// The bounds are tested before the cast, so out-of-range values never reach it; NaN fails the
// first test and yields lo.
int64_t ClampToInt(double v, int64_t lo, int64_t hi)
{
    if (!(v > static_cast<double>(lo)))
        return lo;
    if (!(v < static_cast<double>(hi)))
        return hi;
    return static_cast<int64_t>(v);
}

// The first pixel whose centre lies at or after the coordinate.
int64_t FirstCentreAtOrAfter(double v, int64_t lo, int64_t hi) { return ClampToInt(std::ceil(v - 0.5), lo, hi); }

} // namespace

void RasterizePathToRegion(const CPathData& path, const cairo_matrix_t* matrix, const RegionBox& limitIn, CRegion* out)
{
    // Emptied up front, so each early return below leaves an empty region.
    out->SetEmpty();
    RegionBox limit = {std::max(limitIn.left, -kRasterCoordinateLimit), std::max(limitIn.top, -kRasterCoordinateLimit),
                       std::min(limitIn.right, kRasterCoordinateLimit),
                       std::min(limitIn.bottom, kRasterCoordinateLimit)};
    if (limit.left >= limit.right || limit.top >= limit.bottom || path.IsEmpty())
        return;

    std::vector<Edge> edges;
    bool finite = true;
    double minY = HUGE_VAL, maxY = -HUGE_VAL;
    FlattenPath(path, matrix, kFlattenTolerance, [&](const FlatPoint* pts, size_t count, bool) {
        // Filling closes every figure.
        for (size_t i = 0; i < count; ++i) {
            const FlatPoint& a = pts[i];
            const FlatPoint& b = pts[(i + 1) % count];
            // This return leaves only the current figure's callback; the flag then discards the
            // whole path after flattening.
            if (!std::isfinite(a.x) || !std::isfinite(a.y)) {
                finite = false;
                return;
            }
            // A horizontal edge adds no crossing, and its slope would divide by zero.
            if (a.y == b.y)
                continue;
            Edge e;
            if (a.y < b.y) {
                e = {a.x, a.y, b.y, (b.x - a.x) / (b.y - a.y), 1};
            } else {
                e = {b.x, b.y, a.y, (a.x - b.x) / (a.y - b.y), -1};
            }
            minY = std::min(minY, e.y0);
            maxY = std::max(maxY, e.y1);
            edges.push_back(e);
        }
    });
    if (!finite || edges.empty())
        return;

    // Rows are half-open: a path from 2.2 to 4.5 covers rows 2 and 3, since the centre of row 4
    // lies exactly on the lower end.
    int64_t rowBegin = std::max<int64_t>(limit.top, FirstCentreAtOrAfter(minY, INT32_MIN, INT32_MAX));
    int64_t rowEnd = std::min<int64_t>(limit.bottom, FirstCentreAtOrAfter(maxY, INT32_MIN, INT32_MAX));
    if (rowBegin >= rowEnd)
        return;

    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    bool evenOdd = path.FillRule() == PathFillRule::kEvenOdd;
    std::vector<RegionBox> boxes;
    std::vector<const Edge*> active;
    std::vector<Crossing> crossings;
    size_t next = 0;
    int64_t y = rowBegin;
    while (y < rowEnd) {
        double yc = static_cast<double>(y) + 0.5;
        while (next < edges.size() && edges[next].y0 <= yc) {
            active.push_back(&edges[next]);
            ++next;
        }
        // An edge ending exactly on the centre is dropped while one starting there was just added,
        // so a vertex shared by two edges in line counts once.
        active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->y1 <= yc; }),
                     active.end());
        // Rows between events repeat while every active edge is vertical.
        double nextEvent = next < edges.size() ? edges[next].y0 : HUGE_VAL;
        bool vertical = true;
        crossings.clear();
        for (const Edge* e : active) {
            if (e->y0 > yc)
                continue;
            nextEvent = std::min(nextEvent, e->y1);
            if (e->dxdy != 0)
                vertical = false;
            crossings.push_back({e->x0 + (yc - e->y0) * e->dxdy, e->dir});
        }
        int64_t bandEnd = y + 1;
        // The band reaches to the next edge start or end: a rectangle from y 10 to 20 becomes a
        // single band. With no active edge it jumps the gap to the next one. The lower bound y + 1
        // guarantees progress.
        if (vertical)
            bandEnd = std::clamp<int64_t>(FirstCentreAtOrAfter(nextEvent, INT32_MIN, INT32_MAX), y + 1, rowEnd);
        if (crossings.empty() && next >= edges.size())
            break;
        if (crossings.size() == 2) {
            if (crossings[1].x < crossings[0].x)
                std::swap(crossings[0], crossings[1]);
        } else {
            std::sort(crossings.begin(), crossings.end(),
                      [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        }
        int winding = 0;
        size_t bandStart = boxes.size();
        for (size_t i = 0; i < crossings.size(); ++i) {
            bool wasInside = evenOdd ? (winding & 1) != 0 : winding != 0;
            winding += evenOdd ? 1 : crossings[i].dir;
            bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
            if (!wasInside && inside) {
                // Find where this span ends.
                size_t j = i + 1;
                // Runs ahead on a copy of the winding until the path is left again, so crossings
                // within a filled area do not split the span.
                int w = winding;
                for (; j < crossings.size(); ++j) {
                    w += evenOdd ? 1 : crossings[j].dir;
                    if (evenOdd ? (w & 1) == 0 : w == 0)
                        break;
                }
                if (j >= crossings.size())
                    break;
                // The same centre rule applies across: crossings at 1.2 and 3.5 give pixels 1 and
                // 2.
                int64_t x0 = std::max<int64_t>(FirstCentreAtOrAfter(crossings[i].x, INT32_MIN, INT32_MAX), limit.left);
                int64_t x1 = std::min<int64_t>(FirstCentreAtOrAfter(crossings[j].x, INT32_MIN, INT32_MAX), limit.right);
                if (x0 < x1) {
                    // Spans that touch after rounding are joined. Comparing with bandStart keeps
                    // the join from reaching into a box of an earlier band.
                    if (boxes.size() > bandStart && boxes.back().right >= x0)
                        boxes.back().right = static_cast<int32_t>(std::max<int64_t>(boxes.back().right, x1));
                    else
                        boxes.push_back({static_cast<int32_t>(x0), static_cast<int32_t>(y), static_cast<int32_t>(x1),
                                         static_cast<int32_t>(bandEnd)});
                }
                winding = w;
                // Resumes after the crossing that ended the span, with the winding outside again.
                i = j;
            }
        }
        y = bandEnd;
    }
    out->SetBoxes(boxes.data(), static_cast<int>(boxes.size()));
}

// Tests the pixel's centre in the path's own coordinates, as no matrix is given.
bool PathContainsPixel(const CPathData& path, int32_t x, int32_t y)
{
    // The box below needs x + 1 and y + 1, which would overflow at the maximum.
    if (x == INT32_MAX || y == INT32_MAX)
        return false;
    CRegion region;
    RasterizePathToRegion(path, nullptr, RegionBox{x, y, x + 1, y + 1}, &region);
    return !region.IsEmpty();
}
