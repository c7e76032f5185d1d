// The geometry under a drawing path: figures of moves, lines, quadratic and
// cubic curves and closes over 32-bit float points, with a fill rule. It is
// replayed into the rasteriser for drawing and scan-converted into regions
// for clipping and hit tests.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

enum class PathVerb : uint8_t { kMove, kLine, kQuad, kCubic, kClose };
enum class PathFillRule : uint8_t { kWinding, kEvenOdd };

struct PathPoint {
    float x;
    float y;
};

struct PathBounds {
    float left;
    float top;
    float right;
    float bottom;
};

class CPathData {
public:
    // Number of points each verb consumes.
    static int PointCount(PathVerb verb);

    void Reset();
    // A move straight after a move replaces it.
    void MoveTo(float x, float y);
    // Segments without a figure begin one at the last figure's start, or at
    // (0, 0) in an empty path.
    void LineTo(float x, float y);
    void QuadTo(float x1, float y1, float x2, float y2);
    void CubicTo(float x1, float y1, float x2, float y2, float x3, float y3);
    void Close();

    // Closed figures, clockwise on the y-down page.
    void AddRect(float left, float top, float right, float bottom);
    void AddOval(float left, float top, float right, float bottom);
    // The arc of the oval from the start angle over the sweep (degrees,
    // positive towards +y), as a new figure; nothing for an empty oval or a
    // zero sweep.
    void AddArc(float left, float top, float right, float bottom, double startDegrees, double sweepDegrees);
    void Append(const CPathData& other);
    void Transform(const cairo_matrix_t& matrix);

    bool IsEmpty() const { return m_verbs.empty(); }
    // The last point, or false for an empty path.
    bool LastPoint(PathPoint* point) const;
    // The bounds of every point, control points included; zeros when empty.
    PathBounds Bounds() const;

    PathFillRule FillRule() const { return m_fillRule; }
    void SetFillRule(PathFillRule rule) { m_fillRule = rule; }

    const std::vector<PathVerb>& Verbs() const { return m_verbs; }
    const std::vector<PathPoint>& Points() const { return m_points; }

    // Appends the figures to the context's current path (user space).
    void Replay(cairo_t* cr) const;
    // True when every coordinate is a finite number.
    bool IsFinite() const;

private:
    void InjectMoveIfNeeded();
    void ArcSegments(float cx, float cy, float rx, float ry, double start, double sweep, bool move);

    std::vector<PathVerb> m_verbs;
    std::vector<PathPoint> m_points;
    PathFillRule m_fillRule = PathFillRule::kWinding;
    // Index of the point that began the current figure.
    size_t m_lastMoveIndex = 0;
    mutable PathBounds m_bounds = {0, 0, 0, 0};
    mutable bool m_boundsDirty = false;
};

// Walks the figures with curves split into straight pieces no further than
// the tolerance from the curve (in the units of the points after the
// optional matrix). The callback receives each figure as a polyline; closed
// tells whether the figure ended in a close.
template <typename Fn>
void FlattenPath(const CPathData& path, const cairo_matrix_t* matrix, double tolerance, Fn&& figure);

struct FlatPoint {
    double x;
    double y;
};

// Non-template core of FlattenPath: returns figures as start offsets into a
// point list.
void FlattenPathInto(const CPathData& path, const cairo_matrix_t* matrix, double tolerance,
                     std::vector<FlatPoint>* points, std::vector<size_t>* figureStarts,
                     std::vector<bool>* figureClosed);

template <typename Fn>
void FlattenPath(const CPathData& path, const cairo_matrix_t* matrix, double tolerance, Fn&& figure)
{
    std::vector<FlatPoint> points;
    std::vector<size_t> starts;
    std::vector<bool> closed;
    FlattenPathInto(path, matrix, tolerance, &points, &starts, &closed);
    for (size_t i = 0; i < starts.size(); ++i) {
        size_t end = i + 1 < starts.size() ? starts[i + 1] : points.size();
        figure(points.data() + starts[i], end - starts[i], closed[i]);
    }
}
