/*
 * Builds, edits and queries a path stored as verbs and float points, narrowing the callers' double
 * coordinates on the way in. The Add calls that extend a figure, and ContinueArc, go through
 * JoinStart, where m_awaitingFirstPoint decides between opening a new figure and joining the
 * current one, so methods that add to the path must leave that flag right for the next call.
 * Reverse and Flatten read the path through Steps, which gives every segment its start point and
 * makes closing lines explicit. The int methods return 0 when there is no path or an argument is
 * unusable.
 */
#include "Engine/Render/Device/DrawPath.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/DeviceGeometry.h"
#include "Engine/Render/Device/DrawPen.h"
#include "Engine/Render/Device/PathRaster.h"
#include "Engine/Render/Device/PathStroker.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// A gap no larger than this on both axes counts as already joined, so no tiny connecting line is
// added.
constexpr double kJoinTolerance = 0.0001;
constexpr double kIdentityTolerance = 0.0001;
// An edge counts as horizontal or vertical when its other coordinate moves
// less than this.
constexpr double kAxisTolerance = 1.0 / 4096;
// Caps the points made from one curve. At the cap, pieces can be longer than the requested
// segment: a length of 5000 with a maximum of 1 gives 1024 pieces, not 5000.
constexpr int kMaxFlattenPieces = 1024;

// The shift is tested as well as the scale, so a pure move by 0.5 is not identity and still gets
// applied. A NaN entry fails the comparisons and also counts as not identity.
bool IsNearIdentity(const CFloatMatrix& m)
{
    return std::fabs(m.a - 1) < kIdentityTolerance && std::fabs(m.b) < kIdentityTolerance &&
           std::fabs(m.c) < kIdentityTolerance && std::fabs(m.d - 1) < kIdentityTolerance &&
           std::fabs(m.e) < kIdentityTolerance && std::fabs(m.f) < kIdentityTolerance;
}

// One step of the path as the iteration reports it: its verb and points,
// points[0] being where the step starts.
struct Step {
    // The verb tells how many points after points[0] are meaningful; the rest stay zero.
    PathVerb verb;
    PathPoint points[4];
};

// Walks the path; a closed figure whose last point is not its first gets a
// line back to the start before its close.
std::vector<Step> Steps(const CPathData& path)
{
    std::vector<Step> steps;
    const std::vector<PathPoint>& pts = path.Points();
    size_t pi = 0;
    PathPoint current = {0, 0}, start = {0, 0};
    for (PathVerb verb : path.Verbs()) {
        Step s{verb, {current, {0, 0}, {0, 0}, {0, 0}}};
        int n = CPathData::PointCount(verb);
        for (int i = 0; i < n; ++i)
            s.points[i + 1] = pts[pi + i];
        pi += n;
        switch (verb) {
        case PathVerb::kMove:
            start = current = s.points[1];
            break;
        case PathVerb::kClose:
            // The comparison is exact. For move (0,0), line (10,0), line (10,10), close, a line
            // from (10,10) to (0,0) is reported first, then the close.
            if (current.x != start.x || current.y != start.y)
                steps.push_back(Step{PathVerb::kLine, {current, start, {0, 0}, {0, 0}}});
            // A segment that follows a close without a move starts from the figure's start.
            current = start;
            break;
        default:
            current = s.points[n];
            break;
        }
        steps.push_back(s);
    }
    return steps;
}

// The point count doubles as the index of the end point because points[0] holds the start.
PathPoint EndOf(const Step& s) { return s.points[CPathData::PointCount(s.verb)]; }

} // namespace

cairo_matrix_t MatrixToGraphicsMatrix(const CFloatMatrix& m)
{
    cairo_matrix_t out;
    cairo_matrix_init(&out, m.a, m.b, m.c, m.d, m.e, m.f);
    return out;
}

PathBounds DoubleRectToFloatRect(const CDoubleRect& rect)
{
    return {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
            static_cast<float>(rect.bottom)};
}

CDoubleVector FloatPointToDouble(float x, float y) { return CDoubleVector(x, y); }

// Rounds halves away from zero: 2.5 becomes 3, -2.5 becomes -3 and 2.4 becomes 2.
int32_t PixelFromCoordinate(double v)
{
    double r = v >= 0 ? v + 0.5 : v - 0.5;
    // Converting an out-of-range double to int32_t is undefined, so the value is clamped first.
    // The negated test also catches NaN, which comes out as INT32_MIN.
    if (!(r > -2147483648.0))
        return INT32_MIN;
    if (!(r < 2147483647.0))
        return INT32_MAX;
    return static_cast<int32_t>(r);
}

CDrawPath::CDrawPath() = default;

// The base is built afresh, and m_path is left out of the list because a copied pointer would have
// the clone edit the source's path. The pending-figure flag is copied so the clone continues where
// the source stood.
CDrawPath::CDrawPath(const CDrawPath& other)
    : IDrawPath(), m_data(other.m_data), m_awaitingFirstPoint(other.m_awaitingFirstPoint)
{
}

void CDrawPath::GetCurrentPoint(CDoubleVector* point)
{
    if (!point)
        return;
    // Without a path the reported point is (0,0).
    PathPoint p = {0, 0};
    if (m_path)
        m_path->LastPoint(&p);
    *point = CDoubleVector(p.x, p.y);
}

int CDrawPath::MoveTo(double x, double y)
{
    if (!m_path)
        return 0;
    m_path->MoveTo(static_cast<float>(x), static_cast<float>(y));
    // A figure now has its first point, so a following AddLine joins to it and does not open
    // another figure.
    m_awaitingFirstPoint = false;
    return 1;
}

int CDrawPath::LineTo(double x, double y)
{
    if (!m_path)
        return 0;
    m_path->LineTo(static_cast<float>(x), static_cast<float>(y));
    m_awaitingFirstPoint = false;
    return 1;
}

int CDrawPath::QuadTo(const CDoubleVector* control, const CDoubleVector* end)
{
    if (!m_path || !control || !end)
        return 0;
    m_path->QuadTo(static_cast<float>(control->x), static_cast<float>(control->y), static_cast<float>(end->x),
                   static_cast<float>(end->y));
    m_awaitingFirstPoint = false;
    return 1;
}

int CDrawPath::CubicTo(const CDoubleVector* c1, const CDoubleVector* c2, const CDoubleVector* end)
{
    if (!m_path || !c1 || !c2 || !end)
        return 0;
    m_path->CubicTo(static_cast<float>(c1->x), static_cast<float>(c1->y), static_cast<float>(c2->x),
                    static_cast<float>(c2->y), static_cast<float>(end->x), static_cast<float>(end->y));
    m_awaitingFirstPoint = false;
    return 1;
}

int CDrawPath::AddArc(const CDoubleRect* oval, double startDegrees, double sweepDegrees, const CFloatMatrix* matrix)
{
    if (!m_path || !oval)
        return 0;
    PathBounds r = DoubleRectToFloatRect(*oval);
    // The arc is built in a path of its own so that the matrix moves only the arc and not the
    // figures already present.
    if (matrix && !IsNearIdentity(*matrix)) {
        CPathData arc;
        arc.AddArc(r.left, r.top, r.right, r.bottom, startDegrees, sweepDegrees);
        arc.Transform(MatrixToGraphicsMatrix(*matrix));
        m_path->Append(arc);
    } else {
        m_path->AddArc(r.left, r.top, r.right, r.bottom, startDegrees, sweepDegrees);
    }
    m_awaitingFirstPoint = false;
    return 1;
}

int CDrawPath::ContinueArc(const CDoubleRect* oval, double startDegrees, double sweepDegrees,
                           const CFloatMatrix* matrix)
{
    if (!m_path || !oval)
        return 0;
    PathBounds r = DoubleRectToFloatRect(*oval);
    CPathData arc;
    arc.AddArc(r.left, r.top, r.right, r.bottom, startDegrees, sweepDegrees);
    // An empty arc counts as success and leaves both the path and the pending-figure flag as they
    // were; pts[0] below needs at least one point.
    if (arc.IsEmpty())
        return 1;
    if (matrix && !IsNearIdentity(*matrix))
        arc.Transform(MatrixToGraphicsMatrix(*matrix));
    // The arc's own figure is a move followed by curves: the move becomes
    // the join, the curves follow on the current figure.
    const std::vector<PathVerb>& verbs = arc.Verbs();
    const std::vector<PathPoint>& pts = arc.Points();
    JoinStart(pts[0].x, pts[0].y);
    size_t p = 1;
    // pts[0] went to the join, so curves read from index 1, three points each. An arc of two
    // curves has seven points: p is 1, then 4, and the loop ends at 7.
    for (size_t i = 1; i < verbs.size() && p + 2 < pts.size(); ++i, p += 3)
        m_path->CubicTo(pts[p].x, pts[p].y, pts[p + 1].x, pts[p + 1].y, pts[p + 2].x, pts[p + 2].y);
    m_awaitingFirstPoint = false;
    return 1;
}

int CDrawPath::Reset()
{
    if (!m_path)
        return 0;
    m_path->Reset();
    m_awaitingFirstPoint = true;
    return 1;
}

int CDrawPath::BeginFigure()
{
    if (!m_path)
        return 0;
    m_path->MoveTo(0, 0);
    // Keeps the flag set although a move was just written, so JoinStart issues its own move and
    // draws no line from (0,0). A direct LineTo does start at (0,0).
    m_awaitingFirstPoint = true;
    return 1;
}

int CDrawPath::Close()
{
    if (!m_path)
        return 0;
    m_path->Close();
    // The next joined segment opens a new figure and is not tied to the closed one.
    m_awaitingFirstPoint = true;
    return 1;
}

// Opens a figure when one is pending or the path has no last point, draws a connecting line when
// there is a gap, and otherwise adds nothing. It uses m_path unchecked, so callers test it first.
void CDrawPath::JoinStart(double x, double y)
{
    PathPoint last;
    if (m_awaitingFirstPoint || !m_path->LastPoint(&last)) {
        m_path->MoveTo(static_cast<float>(x), static_cast<float>(y));
    } else if (std::fabs(last.x - x) > kJoinTolerance || std::fabs(last.y - y) > kJoinTolerance) {
        m_path->LineTo(static_cast<float>(x), static_cast<float>(y));
    }
}

int CDrawPath::AddLine(double x0, double y0, double x1, double y1)
{
    if (!m_path)
        return 0;
    // Calls that share end points form one figure: after Reset, (0,0)-(10,0) and then
    // (10,0)-(10,5) store one move and two lines.
    JoinStart(x0, y0);
    m_path->LineTo(static_cast<float>(x1), static_cast<float>(y1));
    m_awaitingFirstPoint = false;
    return 1;
}

int CDrawPath::AddBezier(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3)
{
    if (!m_path)
        return 0;
    JoinStart(x0, y0);
    m_path->CubicTo(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                    static_cast<float>(x3), static_cast<float>(y3));
    m_awaitingFirstPoint = false;
    return 1;
}

int CDrawPath::AddEllipse(double x, double y, double width, double height)
{
    if (!m_path)
        return 0;
    CDoubleRect r(x, y, x + width, y + height);
    // A negative width or height would put the edges in the wrong order, so they are normalised
    // first; AddRectangle has no such step and passes its corners on as given.
    r.Normalize();
    m_path->AddOval(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                    static_cast<float>(r.bottom));
    // The ellipse is a complete figure, so whatever is joined next must start its own.
    m_awaitingFirstPoint = true;
    return 1;
}

int CDrawPath::AddRectangle(double x, double y, double width, double height)
{
    if (!m_path)
        return 0;
    m_path->AddRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
                    static_cast<float>(y + height));
    m_awaitingFirstPoint = true;
    return 1;
}

int CDrawPath::Rotate(double degrees)
{
    if (!m_path)
        return 0;
    cairo_matrix_t m;
    // The turn is about the origin, not the centre of the path, and cairo takes radians.
    cairo_matrix_init_rotate(&m, degrees * M_PI / 180.0);
    m_path->Transform(m);
    return 1;
}

int CDrawPath::AddPath(IDrawPath* source, const void*)
{
    // A null source or another IDrawPath implementation gives null here and the call returns 0.
    auto* other = dynamic_cast<CDrawPath*>(source);
    if (!m_path || !other || !other->m_path)
        return 0;
    // Appending a path to itself would read the same arrays that are growing, so a copy is
    // appended.
    if (other == this) {
        CPathData copy = *m_path;
        m_path->Append(copy);
    } else {
        m_path->Append(*other->m_path);
    }
    m_awaitingFirstPoint = true;
    return 1;
}

int CDrawPath::SetFillRule(int rule)
{
    if (!m_path)
        return 0;
    // 1 selects winding and 0 even-odd; other values keep the current rule and still return 1.
    if (rule == 1)
        m_path->SetFillRule(PathFillRule::kWinding);
    else if (rule == 0)
        m_path->SetFillRule(PathFillRule::kEvenOdd);
    return 1;
}

int CDrawPath::GetBounds(CDoubleRect* bounds, double strokeWidth)
{
    if (!m_path || !bounds || strokeWidth < 0)
        return 0;
    PathBounds b = m_path->Bounds();
    // A stroke lies half on each side of the line: edges at 10 and 20 with a width of 4 give 8 and
    // 22.
    double half = strokeWidth / 2;
    *bounds = CDoubleRect(b.left - half, b.top - half, b.right + half, b.bottom + half);
    return 1;
}

// The caller owns the result and must check for null, which means the object could not be
// allocated.
CDrawPath* CDrawPath::Clone() { return new (std::nothrow) CDrawPath(*this); }

int CDrawPath::Reverse()
{
    if (!m_path)
        return 0;
    // The steps are a copy, so they survive the Reset below; the fill rule is saved and put back
    // around it.
    std::vector<Step> steps = Steps(*m_path);
    PathFillRule rule = m_path->FillRule();
    m_path->Reset();
    m_path->SetFillRule(rule);
    bool closed = false, started = false;
    // Walking backwards meets a figure's close first and its move last, so the close is remembered
    // until the move. Move A, lines to B and C, close becomes move A, lines to C, B and A, close.
    // The order of the figures is reversed too, and a move with no segments disappears.
    for (size_t i = steps.size(); i-- > 0;) {
        const Step& s = steps[i];
        switch (s.verb) {
        case PathVerb::kClose:
            closed = true;
            break;
        case PathVerb::kMove:
            if (started && closed)
                m_path->Close();
            closed = started = false;
            break;
        default: {
            if (!started) {
                PathPoint end = EndOf(s);
                m_path->MoveTo(end.x, end.y);
                started = true;
            }
            // Each segment now ends at its old start, and a cubic's two control points swap
            // places.
            const PathPoint* p = s.points;
            if (s.verb == PathVerb::kLine)
                m_path->LineTo(p[0].x, p[0].y);
            else if (s.verb == PathVerb::kQuad)
                m_path->QuadTo(p[1].x, p[1].y, p[0].x, p[0].y);
            else
                m_path->CubicTo(p[2].x, p[2].y, p[1].x, p[1].y, p[0].x, p[0].y);
            break;
        }
        }
    }
    return 1;
}

int CDrawPath::Widen(IDrawPen* pen)
{
    auto* drawPen = dynamic_cast<CDrawPen*>(pen);
    if (!m_path || !drawPen)
        return 0;
    // The outline goes to a separate path because the stroker is still reading *m_path while it
    // writes.
    CPathData outline;
    StrokeToPath(*m_path, drawPen->Paint(), &outline);
    *m_path = std::move(outline);
    return 1;
}

int CDrawPath::Flatten(double maxSegment, std::vector<CDoubleVector>* points, std::vector<int>* figureStarts)
{
    if (!m_path || !points || !figureStarts)
        return 0;
    points->clear();
    figureStarts->clear();
    // With a maximum of 10, a length of 25 gives ceil(2.5) = 3 pieces. A zero, negative or NaN
    // maximum gives one piece, which reduces a curve to its chord.
    auto pieces = [&](double polygonLength) {
        if (!(maxSegment > 0) || !(polygonLength > maxSegment))
            return 1;
        double n = std::ceil(polygonLength / maxSegment);
        return n > kMaxFlattenPieces ? kMaxFlattenPieces : static_cast<int>(n);
    };
    auto dist = [](PathPoint a, PathPoint b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); };
    for (const Step& s : Steps(*m_path)) {
        const PathPoint* p = s.points;
        switch (s.verb) {
        case PathVerb::kMove:
            // Records the index of the figure's first point: figures of 4 and 3 points give 0 and
            // 4.
            figureStarts->push_back(static_cast<int>(points->size()));
            points->emplace_back(p[1].x, p[1].y);
            break;
        case PathVerb::kLine:
            points->emplace_back(p[1].x, p[1].y);
            break;
        case PathVerb::kQuad: {
            // A piece is no longer than the curve's greatest speed over its
            // share of the parameter.
            int n = pieces(2 * std::max(dist(p[0], p[1]), dist(p[1], p[2])));
            // Starts at 1 because the previous step already emitted the start point; at i = n, t
            // is 1 and the point is the curve's end.
            for (int i = 1; i <= n; ++i) {
                double t = double(i) / n, u = 1 - t;
                points->emplace_back(u * u * p[0].x + 2 * u * t * p[1].x + t * t * p[2].x,
                                     u * u * p[0].y + 2 * u * t * p[1].y + t * t * p[2].y);
            }
            break;
        }
        case PathVerb::kCubic: {
            // A cubic's speed is at most three times its longest control leg. Legs of 10, 20 and
            // 10 with a maximum of 10 give 60 / 10 = 6 pieces.
            int n = pieces(3 * std::max({dist(p[0], p[1]), dist(p[1], p[2]), dist(p[2], p[3])}));
            for (int i = 1; i <= n; ++i) {
                double t = double(i) / n, u = 1 - t;
                double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                points->emplace_back(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
                                     a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y);
            }
            break;
        }
        // Adds no point, since Steps has already reported any line back to the start.
        case PathVerb::kClose:
            break;
        }
    }
    return 1;
}

int CDrawPath::Transform(const CFloatMatrix* matrix)
{
    if (!m_path)
        return 0;
    // Nothing to apply still counts as success.
    if (!matrix || IsNearIdentity(*matrix))
        return 1;
    m_path->Transform(MatrixToGraphicsMatrix(*matrix));
    return 1;
}

// Replaces the path only if it is a single axis-aligned rectangle; otherwise it returns 0 before
// anything has been changed.
int CDrawPath::SnapToPixelRect()
{
    if (!m_path)
        return 0;
    const std::vector<PathVerb>& verbs = m_path->Verbs();
    const std::vector<PathPoint>& pts = m_path->Points();
    if (verbs.size() < 4 || verbs[0] != PathVerb::kMove)
        return 0;
    size_t lines = 0;
    while (1 + lines < verbs.size() && verbs[1 + lines] == PathVerb::kLine)
        ++lines;
    size_t rest = 1 + lines;
    bool closeFollows = rest < verbs.size() && verbs[rest] == PathVerb::kClose;
    // Four lines may end the path or be followed by one final close. Three lines need that close,
    // because it supplies the fourth side.
    if (lines == 4) {
        if (rest < verbs.size() && !(closeFollows && rest + 1 == verbs.size()))
            return 0;
    } else if (lines == 3) {
        if (!closeFollows || rest + 1 != verbs.size())
            return 0;
    } else {
        return 0;
    }
    // The corners, closed back to the start.
    std::vector<PathPoint> corners(pts.begin(), pts.begin() + 1 + static_cast<ptrdiff_t>(lines));
    // The fourth line must come back to the start. With three lines the start is added again, so
    // either way there are five corners and four edges to test.
    if (lines == 4) {
        if (std::fabs(corners[4].x - corners[0].x) >= kAxisTolerance ||
            std::fabs(corners[4].y - corners[0].y) >= kAxisTolerance)
            return 0;
    } else {
        corners.push_back(corners[0]);
    }
    // Edges must alternate in direction. For (0,0), (10,0), (10,5), (0,5), edges 0 and 2 keep y
    // and edges 1 and 3 keep x, so the horizontal-first test passes.
    auto matches = [&](bool horizontalFirst) {
        for (size_t i = 0; i < 4; ++i) {
            double dx = std::fabs(corners[i + 1].x - corners[i].x), dy = std::fabs(corners[i + 1].y - corners[i].y);
            bool horizontal = (i % 2 == 0) == horizontalFirst;
            if (horizontal ? dy >= kAxisTolerance : dx >= kAxisTolerance)
                return false;
        }
        return true;
    };
    if (!matches(true) && !matches(false))
        return 0;
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const PathPoint& p : corners) {
        minX = std::min<double>(minX, p.x);
        maxX = std::max<double>(maxX, p.x);
        minY = std::min<double>(minY, p.y);
        maxY = std::max<double>(maxY, p.y);
    }
    // Remembers which corner the figure started from, with ties going to left and top. This must
    // come before the Reset, while the old extents are at hand.
    bool startLeft = corners[0].x - minX <= maxX - corners[0].x;
    bool startTop = corners[0].y - minY <= maxY - corners[0].y;
    CDoubleRect r(minX, minY, maxX, maxY);
    RoundRectOutToPixels(r);
    PathFillRule rule = m_path->FillRule();
    m_path->Reset();
    m_path->SetFillRule(rule);
    m_path->AddRect(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                    static_cast<float>(r.bottom));
    // Leaves the current point at the corner matching the old start, so segments added later
    // continue from there.
    m_path->MoveTo(static_cast<float>(startLeft ? r.left : r.right), static_cast<float>(startTop ? r.top : r.bottom));
    return 1;
}

bool CDrawPath::HitTest(double x, double y)
{
    if (!m_path)
        return false;
    // Tests a whole pixel, not the exact position: x values of 9.5 and 10.4 both test pixel 10.
    return PathContainsPixel(*m_path, PixelFromCoordinate(x), PixelFromCoordinate(y));
}

bool CDrawPath::HitTestStroke(double x, double y, IDrawPen* pen)
{
    if (!m_path)
        return false;
    // Without a pen the outline is a hairline.
    static const CDrawPaint kHairline = [] {
        CDrawPaint paint;
        paint.style = PaintStyle::kStroke;
        paint.strokeWidth = 0;
        return paint;
    }();
    // A pen of another class gives null just as a missing one does, so both fall back to the
    // hairline.
    auto* drawPen = dynamic_cast<CDrawPen*>(pen);
    CPathData outline;
    // The stroke is turned into a fillable outline and tested like a filled shape; the outline is
    // local, so the path itself is unchanged.
    StrokeToPath(*m_path, drawPen ? drawPen->Paint() : kHairline, &outline);
    return PathContainsPixel(outline, PixelFromCoordinate(x), PixelFromCoordinate(y));
}
