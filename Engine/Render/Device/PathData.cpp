/*
 * Records path geometry as two parallel streams, verbs and the points they consume, and turns them
 * into cairo path calls or into straight polylines. The building methods keep one rule that the
 * readers depend on: a non-empty path starts with a move, and a segment added after a close gets a
 * fresh move first. Replay and FlattenPathInto walk both streams in step, so a verb must be stored
 * with exactly the number of points it uses. Changes to the points mark the cached bounds dirty,
 * and Bounds recomputes them on demand.
 */
#include "Engine/Render/Device/PathData.h"

#include <algorithm>
#include <cmath>

namespace {

// Curve pieces per curve never exceed this, whatever the tolerance asks.
constexpr int kMaxCurvePieces = 1024;
// A rectangle (five verbs, four points) fits in this; an oval has six verbs but thirteen points,
// so its point list still grows.
constexpr size_t kFirstReserve = 8;

// A null matrix stands for the identity. The result is in double precision, so flattening adds no
// float rounding of its own.
FlatPoint Map(const cairo_matrix_t* m, const PathPoint& p)
{
    if (!m)
        return {p.x, p.y};
    return {m->xx * p.x + m->xy * p.y + m->x0, m->yx * p.x + m->yy * p.y + m->y0};
}

// Splitting a curve into n equal steps divides its deviation by n squared, hence the square root:
// a deviation of 1.5 with tolerance 0.1 gives sqrt(15) = 3.87, so 4 pieces. The negated tests also
// send NaN to a single piece.
int PiecesFor(double deviation, double tolerance)
{
    if (!(deviation > 0) || !(tolerance > 0))
        return 1;
    double n = std::ceil(std::sqrt(deviation / tolerance));
    // Must come before the cast, since converting a double too large for int is undefined; an
    // infinite count ends here too.
    if (!(n < kMaxCurvePieces))
        return kMaxCurvePieces;
    return std::max(1, static_cast<int>(n));
}

double Length(double x, double y) { return std::sqrt(x * x + y * y); }

} // namespace

int CPathData::PointCount(PathVerb verb)
{
    switch (verb) {
    case PathVerb::kMove:
    case PathVerb::kLine:
        return 1;
    case PathVerb::kQuad:
        return 2;
    case PathVerb::kCubic:
        return 3;
    case PathVerb::kClose:
        return 0;
    }
    // Reached only by a value that is none of the enumerators.
    return 0;
}

// Leaves the fill rule as it was. Clearing the vectors does not give up their capacity, so a
// reused path skips the first reserve.
void CPathData::Reset()
{
    m_verbs.clear();
    m_points.clear();
    m_lastMoveIndex = 0;
    m_boundsDirty = false;
    m_bounds = {0, 0, 0, 0};
}

void CPathData::MoveTo(float x, float y)
{
    m_boundsDirty = true;
    if (!m_verbs.empty() && m_verbs.back() == PathVerb::kMove) {
        m_points.back() = {x, y};
        return;
    }
    if (m_verbs.capacity() == 0) {
        // Most paths are a few segments (a rectangle is five verbs): one
        // allocation each instead of growing one element at a time.
        m_verbs.reserve(kFirstReserve);
        m_points.reserve(kFirstReserve);
    }
    // Taken before the push, so it is the index the new point is about to get. The branch above
    // needs no update because it overwrites the same slot.
    m_lastMoveIndex = m_points.size();
    m_verbs.push_back(PathVerb::kMove);
    m_points.push_back({x, y});
}

// After a close, the next segment starts from the closed figure's first point: move (1,1), line
// (5,1), close, line (5,5) stores a second move to (1,1) before the last line. Looking the start
// up by index means it follows any Transform made in between.
void CPathData::InjectMoveIfNeeded()
{
    if (m_verbs.empty()) {
        MoveTo(0, 0);
    } else if (m_verbs.back() == PathVerb::kClose) {
        PathPoint start = m_points[m_lastMoveIndex];
        MoveTo(start.x, start.y);
    }
}

void CPathData::LineTo(float x, float y)
{
    InjectMoveIfNeeded();
    m_verbs.push_back(PathVerb::kLine);
    m_points.push_back({x, y});
    m_boundsDirty = true;
}

void CPathData::QuadTo(float x1, float y1, float x2, float y2)
{
    InjectMoveIfNeeded();
    m_verbs.push_back(PathVerb::kQuad);
    m_points.push_back({x1, y1});
    m_points.push_back({x2, y2});
    m_boundsDirty = true;
}

void CPathData::CubicTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    InjectMoveIfNeeded();
    m_verbs.push_back(PathVerb::kCubic);
    m_points.push_back({x1, y1});
    m_points.push_back({x2, y2});
    m_points.push_back({x3, y3});
    m_boundsDirty = true;
}

// Adds no point, so the bounds stay valid. A close on an empty path or straight after another
// close is dropped.
void CPathData::Close()
{
    if (m_verbs.empty() || m_verbs.back() == PathVerb::kClose)
        return;
    m_verbs.push_back(PathVerb::kClose);
}

void CPathData::AddRect(float left, float top, float right, float bottom)
{
    MoveTo(left, top);
    LineTo(right, top);
    LineTo(right, bottom);
    LineTo(left, bottom);
    Close();
}

void CPathData::AddOval(float left, float top, float right, float bottom)
{
    // Written as negated comparisons so that NaN edges are rejected along with empty or reversed
    // ones.
    if (!(right > left) || !(bottom > top))
        return;
    float cx = (left + right) / 2, cy = (top + bottom) / 2;
    ArcSegments(cx, cy, (right - left) / 2, (bottom - top) / 2, 0.0, 2 * M_PI, true);
    Close();
}

void CPathData::AddArc(float left, float top, float right, float bottom, double startDegrees, double sweepDegrees)
{
    if (!(right > left) || !(bottom > top) || sweepDegrees == 0 || !std::isfinite(startDegrees) ||
        !std::isfinite(sweepDegrees))
        return;
    // Holds the sweep to one full turn in either direction, which also limits ArcSegments to four
    // curves.
    sweepDegrees = std::clamp(sweepDegrees, -360.0, 360.0);
    float cx = (left + right) / 2, cy = (top + bottom) / 2;
    double start = std::fmod(startDegrees, 360.0) * M_PI / 180.0;
    ArcSegments(cx, cy, (right - left) / 2, (bottom - top) / 2, start, sweepDegrees * M_PI / 180.0, true);
}

// Draws the arc as cubics of at most a quarter turn each, with k setting the length of the control
// arms, about 0.5523 for a quarter. A negative sweep makes both step and k negative, which
// reverses the direction without a special case.
void CPathData::ArcSegments(float cx, float cy, float rx, float ry, double start, double sweep, bool move)
{
    // The small subtraction absorbs rounding, so a full turn gives 4 segments and not 5; a sweep
    // of 270 degrees gives 3.
    int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
    double step = sweep / segments;
    double k = 4.0 / 3.0 * std::tan(step / 4);
    double a0 = start;
    double c0 = std::cos(a0), s0 = std::sin(a0);
    if (move)
        MoveTo(static_cast<float>(cx + rx * c0), static_cast<float>(cy + ry * s0));
    for (int i = 0; i < segments; ++i) {
        // Computed from the start each time, not by adding up steps, so rounding errors do not
        // accumulate.
        double a1 = start + step * (i + 1);
        double c1 = std::cos(a1), s1 = std::sin(a1);
        CubicTo(static_cast<float>(cx + rx * (c0 - k * s0)), static_cast<float>(cy + ry * (s0 + k * c0)),
                static_cast<float>(cx + rx * (c1 + k * s1)), static_cast<float>(cy + ry * (s1 - k * c1)),
                static_cast<float>(cx + rx * c1), static_cast<float>(cy + ry * s1));
        c0 = c1;
        s0 = s1;
    }
}

// Takes over the figures but not the other path's fill rule. The other path's last move index is
// shifted by the points already here: with 4 points present, its index 0 becomes 4.
void CPathData::Append(const CPathData& other)
{
    if (other.m_verbs.empty())
        return;
    size_t base = m_points.size();
    m_verbs.insert(m_verbs.end(), other.m_verbs.begin(), other.m_verbs.end());
    m_points.insert(m_points.end(), other.m_points.begin(), other.m_points.end());
    m_lastMoveIndex = base + other.m_lastMoveIndex;
    m_boundsDirty = true;
}

void CPathData::Transform(const cairo_matrix_t& m)
{
    for (PathPoint& p : m_points) {
        // Both coordinates are copied first because the new y needs the old x.
        double x = p.x, y = p.y;
        p.x = static_cast<float>(m.xx * x + m.xy * y + m.x0);
        p.y = static_cast<float>(m.yx * x + m.yy * y + m.y0);
    }
    m_boundsDirty = true;
}

// Reports the last stored point, which after a close is not the figure's start: AddRect(0, 0, 10,
// 5) leaves (0, 5). The point argument may be null to ask only whether there is one.
bool CPathData::LastPoint(PathPoint* point) const
{
    if (m_points.empty())
        return false;
    if (point)
        *point = m_points.back();
    return true;
}

// A const call may still write the cached bounds, so simultaneous calls on one path need outside
// ordering.
PathBounds CPathData::Bounds() const
{
    if (m_boundsDirty) {
        m_boundsDirty = false;
        if (m_points.empty()) {
            m_bounds = {0, 0, 0, 0};
        } else {
            PathBounds b = {m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y};
            for (const PathPoint& p : m_points) {
                b.left = std::min(b.left, p.x);
                b.top = std::min(b.top, p.y);
                b.right = std::max(b.right, p.x);
                b.bottom = std::max(b.bottom, p.y);
            }
            m_bounds = b;
        }
    }
    return m_bounds;
}

bool CPathData::IsFinite() const
{
    for (const PathPoint& p : m_points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    return true;
}

// The current point is tracked for the quadratic case. A close does not reset it, which is fine
// because the next verb after a close is a move. The fill rule is not passed to cairo here.
void CPathData::Replay(cairo_t* cr) const
{
    const PathPoint* p = m_points.data();
    PathPoint current = {0, 0};
    for (PathVerb verb : m_verbs) {
        switch (verb) {
        case PathVerb::kMove:
            cairo_move_to(cr, p[0].x, p[0].y);
            current = p[0];
            ++p;
            break;
        case PathVerb::kLine:
            cairo_line_to(cr, p[0].x, p[0].y);
            current = p[0];
            ++p;
            break;
        case PathVerb::kQuad: {
            // A quadratic curve is the cubic with controls two thirds of the
            // way towards its control point.
            double x1 = current.x + 2.0 / 3.0 * (p[0].x - current.x);
            double y1 = current.y + 2.0 / 3.0 * (p[0].y - current.y);
            // From (0,0) by way of (3,3) to (6,0), the cubic controls come out as (2,2) and (4,2).
            double x2 = p[1].x + 2.0 / 3.0 * (p[0].x - p[1].x);
            double y2 = p[1].y + 2.0 / 3.0 * (p[0].y - p[1].y);
            cairo_curve_to(cr, x1, y1, x2, y2, p[1].x, p[1].y);
            current = p[1];
            p += 2;
            break;
        }
        case PathVerb::kCubic:
            cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            current = p[2];
            p += 3;
            break;
        case PathVerb::kClose:
            cairo_close_path(cr);
            break;
        }
    }
}

// Replaces the contents of all three outputs. The starts and closed flags run in parallel, one
// entry per figure, and a figure ends where the next one starts or at the end of the points.
// Points are mapped before splitting, so an enlarging matrix yields more pieces.
void FlattenPathInto(const CPathData& path, const cairo_matrix_t* matrix, double tolerance,
                     std::vector<FlatPoint>* points, std::vector<size_t>* figureStarts, std::vector<bool>* figureClosed)
{
    points->clear();
    figureStarts->clear();
    figureClosed->clear();
    const std::vector<PathPoint>& src = path.Points();
    size_t pi = 0;
    FlatPoint current = {0, 0};
    FlatPoint start = {0, 0};
    bool open = false;
    auto begin = [&](FlatPoint p) {
        figureStarts->push_back(points->size());
        figureClosed->push_back(false);
        points->push_back(p);
        start = current = p;
        open = true;
    };
    for (PathVerb verb : path.Verbs()) {
        switch (verb) {
        case PathVerb::kMove:
            begin(Map(matrix, src[pi++]));
            break;
        case PathVerb::kLine: {
            if (!open)
                begin(start);
            current = Map(matrix, src[pi++]);
            points->push_back(current);
            break;
        }
        case PathVerb::kQuad: {
            if (!open)
                begin(start);
            FlatPoint p0 = current, p1 = Map(matrix, src[pi]), p2 = Map(matrix, src[pi + 1]);
            pi += 2;
            // A quadratic strays from its chord by a quarter of this second difference: (0,0),
            // (4,8), (8,0) gives 16, so a deviation of 4, and at tolerance 0.1 that makes 7
            // pieces.
            double dd = Length(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
            int n = PiecesFor(dd / 4, tolerance);
            // Starts at 1 because the curve's first point is already in the list; the last step
            // has t = 1 and lands on the end point.
            for (int i = 1; i <= n; ++i) {
                double t = static_cast<double>(i) / n, u = 1 - t;
                points->push_back(
                    {u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
            }
            current = p2;
            break;
        }
        case PathVerb::kCubic: {
            if (!open)
                begin(start);
            FlatPoint p0 = current, p1 = Map(matrix, src[pi]), p2 = Map(matrix, src[pi + 1]),
                      p3 = Map(matrix, src[pi + 2]);
            pi += 3;
            // The larger of the two second differences bounds the cubic's bending, and three
            // quarters of it bounds the distance from the chord.
            double dd = std::max(Length(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                                 Length(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
            int n = PiecesFor(dd * 3 / 4, tolerance);
            for (int i = 1; i <= n; ++i) {
                double t = static_cast<double>(i) / n, u = 1 - t;
                double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                points->push_back(
                    {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
            }
            current = p3;
            break;
        }
        case PathVerb::kClose:
            // The start point is not repeated at the end; the flag alone says that the figure is
            // closed.
            if (open) {
                figureClosed->back() = true;
                open = false;
                current = start;
            }
            break;
        }
    }
}
