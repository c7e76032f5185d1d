/*
 * Builds a stroke outline by laying simple closed shapes over each other: a quadrilateral along a
 * segment, a wedge or circle at a corner, a cap at an open end. StrokeToPath flattens the source
 * into figures, Dash cuts a figure into open pieces when there is a pattern, and Stroker turns the
 * figures or pieces into shapes that PieceWriter appends to the output. Overlaps stay in place, so
 * the result depends on the winding rule StrokeToPath sets and on polygons that share one
 * direction.
 */
#include "Engine/Render/Device/PathStroker.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Strokes of paths with more figures than this are not worth outlining.
constexpr size_t kMaxDashPieces = 1 << 20;

struct Vec {
    double x, y;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double Len(Vec a) { return std::sqrt(Dot(a, a)); }

class PieceWriter {
public:
    explicit PieceWriter(CPathData* out) : m_out(out) {}

    // A closed polygon, turned so its signed area is positive.
    void Polygon(std::initializer_list<Vec> points)
    {
        std::vector<Vec> p(points);
        double area = 0;
        // The shoelace sum gives twice the signed area: (0,0), (2,0), (2,1), (0,1) sums to 4 for
        // an area of 2. Only its sign and whether it is zero matter here.
        for (size_t i = 0; i < p.size(); ++i)
            area += Cross(p[i], p[(i + 1) % p.size()]);
        if (area == 0)
            return;
        if (area < 0)
            std::reverse(p.begin(), p.end());
        m_out->MoveTo(static_cast<float>(p[0].x), static_cast<float>(p[0].y));
        for (size_t i = 1; i < p.size(); ++i)
            m_out->LineTo(static_cast<float>(p[i].x), static_cast<float>(p[i].y));
        m_out->Close();
    }
    void Circle(Vec c, double r)
    {
        m_out->AddOval(static_cast<float>(c.x - r), static_cast<float>(c.y - r), static_cast<float>(c.x + r),
                       static_cast<float>(c.y + r));
    }

private:
    CPathData* m_out;
};

struct Stroker {
    double hw;
    const CDrawPaint& paint;
    PieceWriter& out;

    // The direction must have unit length; the result is a quarter turn of it, half a stroke width
    // long, so (1,0) gives (0,hw).
    Vec Normal(Vec d) const { return Vec{-d.y, d.x} * hw; }

    void Join(Vec v, Vec d0, Vec d1)
    {
        double cross = Cross(d0, d1), dot = Dot(d0, d1);
        if (paint.join == LineJoin::kRound) {
            // A straight continuation needs no circle, but a reversal also has a zero cross
            // product, so the negative dot product picks it out.
            if (std::fabs(cross) > 1e-12 || dot < 0)
                out.Circle(v, hw);
            return;
        }
        if (std::fabs(cross) < 1e-12)
            return; // straight on, or a full turn that no join can fill
        // The gap opens on the side away from the turn. From (1,0) to (0,1) the cross product is
        // 1, so side is -1 and the wedge runs from v+(0,-hw) to v+(hw,0).
        double side = cross > 0 ? -1 : 1;
        Vec a = v + Normal(d0) * side, b = v + Normal(d1) * side;
        // One over the cosine of half the turning angle, which is the miter length in half widths.
        // A right-angle turn has dot 0 and gives about 1.414; sharper turns give more, until the
        // miter limit sends them to the bevel below.
        double ratio = 1.0 / std::sqrt(std::max(1e-12, (1 + dot) / 2));
        if (paint.join == LineJoin::kMiter && ratio <= paint.miterLimit) {
            Vec bisector = Normal(d0) + Normal(d1);
            double bl = Len(bisector);
            if (bl > 0) {
                Vec m = v + bisector * (side * hw * ratio / bl);
                out.Polygon({v, a, m, b});
                return;
            }
        }
        out.Polygon({v, a, b});
    }

    void Cap(Vec p, Vec outward)
    {
        if (paint.cap == LineCap::kRound) {
            out.Circle(p, hw);
        } else if (paint.cap == LineCap::kSquare) {
            Vec n = Normal(outward), e = outward * hw;
            out.Polygon({p + n, p + n + e, p - n + e, p - n});
        }
    }

    void Polyline(std::vector<Vec> pts, bool closed)
    {
        // Drop repeated points; a figure that stays on one spot is a dot.
        std::vector<Vec> p;
        for (const Vec& v : pts)
            if (p.empty() || v.x != p.back().x || v.y != p.back().y)
                p.push_back(v);
        // The closing segment is made by index wrap-around, so a last point equal to the first
        // would give a segment without direction.
        if (closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y)
            p.pop_back();
        if (p.empty())
            return;
        if (p.size() == 1) {
            if (paint.cap == LineCap::kRound)
                out.Circle(p[0], hw);
            else if (paint.cap == LineCap::kSquare)
                out.Polygon({{p[0].x - hw, p[0].y - hw},
                             {p[0].x + hw, p[0].y - hw},
                             {p[0].x + hw, p[0].y + hw},
                             {p[0].x - hw, p[0].y + hw}});
            return;
        }
        size_t segments = closed ? p.size() : p.size() - 1;
        std::vector<Vec> dirs(segments);
        for (size_t i = 0; i < segments; ++i) {
            Vec d = p[(i + 1) % p.size()] - p[i];
            // Dividing by the length relies on repeated points having been dropped above.
            dirs[i] = d * (1.0 / Len(d));
            Vec n = Normal(dirs[i]);
            Vec a = p[i], b = p[(i + 1) % p.size()];
            out.Polygon({a + n, b + n, b - n, a - n});
        }
        for (size_t i = 1; i < segments; ++i)
            Join(p[i], dirs[i - 1], dirs[i]);
        if (closed) {
            Join(p[0], dirs[segments - 1], dirs[0]);
        } else {
            Cap(p.front(), dirs.front() * -1);
            Cap(p.back(), dirs.back());
        }
    }
};

// Splits a polyline into the pieces the dash pattern keeps.
template <typename Emit>
void Dash(const std::vector<Vec>& pts, bool closed, const std::vector<double>& dashes, double phase, Emit&& emit,
          size_t* budget)
{
    double total = 0;
    for (double d : dashes)
        total += d;
    size_t index = 0;
    double offset = std::fmod(phase, total);
    if (offset < 0)
        offset += total;
    // Finds the dash in which the path starts. With dashes {4, 2} and phase 5, one step leaves
    // offset 1 in entry 1, so the path begins in a gap with 1 unit remaining.
    while (offset >= dashes[index]) {
        offset -= dashes[index];
        index = (index + 1) % dashes.size();
    }
    double remaining = dashes[index] - offset;
    bool on = index % 2 == 0;
    std::vector<Vec> piece;
    if (on)
        piece.push_back(pts[0]);
    size_t count = closed ? pts.size() : pts.size() - 1;
    for (size_t i = 0; i < count; ++i) {
        Vec a = pts[i], b = pts[(i + 1) % pts.size()];
        double len = Len(b - a), at = 0;
        while (len - at > remaining) {
            at += remaining;
            Vec p = a + (b - a) * (at / len);
            if (on) {
                // A dash of length zero yields two equal points here, which Polyline reduces to a
                // dot.
                piece.push_back(p);
                if ((*budget)-- == 0)
                    return;
                emit(piece);
                piece.clear();
            } else {
                piece.assign(1, p);
            }
            on = !on;
            index = (index + 1) % dashes.size();
            remaining = dashes[index];
        }
        // What is left of the current dash carries over to the next segment, so the pattern runs
        // on around corners instead of restarting.
        remaining -= len - at;
        if (on)
            piece.push_back(b);
    }
    if (on && piece.size() > 1)
        emit(piece);
}

} // namespace

void StrokeToPath(const CPathData& source, const CDrawPaint& paint, CPathData* out)
{
    // The output is cleared before the source is read, so the two must be different objects. A
    // non-finite width or source then leaves an empty path.
    out->Reset();
    out->SetFillRule(PathFillRule::kWinding);
    double width = paint.strokeWidth > 0 ? paint.strokeWidth : 1.0;
    if (!std::isfinite(width) || !source.IsFinite())
        return;
    PieceWriter writer(out);
    Stroker stroker{width / 2, paint, writer};
    // Flattening error scales with the width within bounds: width 1 allows 0.02, width 10 is held
    // at 0.1.
    double tolerance = std::clamp(width * 0.02, 0.01, 0.1);
    bool dashed = !paint.dashes.empty();
    size_t budget = kMaxDashPieces;
    FlattenPath(source, nullptr, tolerance, [&](const FlatPoint* pts, size_t count, bool closed) {
        std::vector<Vec> poly;
        for (size_t i = 0; i < count; ++i)
            poly.push_back({pts[i].x, pts[i].y});
        if (!dashed || poly.size() < 2) {
            stroker.Polyline(poly, closed);
            return;
        }
        // Pieces are stroked as open even when the figure is closed, so dash ends get caps.
        Dash(
            poly, closed, paint.dashes, paint.dashPhase,
            [&](const std::vector<Vec>& piece) { stroker.Polyline(piece, false); }, &budget);
    });
}
