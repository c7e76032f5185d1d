/*
 * Changes the geometry and look of shape annotations in place. Each editor reaches its annotation
 * through m_target, cast down to the type its constructor accepted, and writes the private fields
 * as a friend. A setter that has stored something ends with MarkChanged, which must follow the
 * write. Input a setter refuses returns before that call and leaves the annotation as it was.
 * Point lists go through PointPairs, so strokes and vertices share one flat x, y layout.
 */
#include "Engine/PDF/Annot/ShapeEditors.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "Engine/PDF/Annot/ShapeAnnots.h"

namespace {

// A copy of count points as x, y pairs; none for null points.
std::vector<double> PointPairs(const DPKPoint* points, unsigned count)
{
    std::vector<double> pairs;
    // Tested before count is used, so null points with a count of 5 give an empty list and nothing
    // is read.
    if (points == nullptr)
        return pairs;
    // The cast comes before the doubling, so where size_t is 64 bits wide a count above 2147483647
    // does not wrap around.
    pairs.reserve(size_t(count) * 2);
    // The points (1, 2) and (3, 4) become 1, 2, 3, 4.
    for (unsigned i = 0; i < count; ++i)
        pairs.insert(pairs.end(), {points[i].x, points[i].y});
    return pairs;
}

} // namespace

CDPKMarkupAnnotEditor::CDPKMarkupAnnotEditor(CDPKMarkupAnnot* annotation) : CDPKMarkupBaseEditor(annotation) {}

void* CDPKMarkupAnnotEditor::QueryInterface(int id) { return CDPKMarkupBaseEditor::QueryInterface(id); }

void CDPKMarkupAnnotEditor::SetQuadPoints(unsigned count, const DPKQuad* quads)
{
    // An empty call is ignored and not taken as a request to clear: the old quadrilaterals stay
    // and no change is marked.
    if (count == 0 || quads == nullptr)
        return;
    auto* markup = static_cast<CDPKMarkupAnnot*>(m_target);
    DPKStoreQuadPoints(markup->GetRect(nullptr), quads, count, markup->m_quadPoints);
    MarkChanged();
}

CDPKInkAnnotEditor::CDPKInkAnnotEditor(CDPKInkAnnot* annotation) : CDPKMarkupBaseEditor(annotation) {}

// The static cast is unchecked. It holds because the constructor takes nothing but a CDPKInkAnnot;
// the matching helpers of the other editors rest on the same rule.
CDPKInkAnnot* CDPKInkAnnotEditor::Ink() const { return static_cast<CDPKInkAnnot*>(m_target); }

void* CDPKInkAnnotEditor::QueryInterface(int id) { return CDPKMarkupBaseEditor::QueryInterface(id); }

void CDPKInkAnnotEditor::AddStroke(const DPKPoint* points, unsigned count)
{
    Ink()->m_strokes.push_back(PointPairs(points, count));
    MarkChanged();
}

void CDPKInkAnnotEditor::InsertStroke(unsigned index, const DPKPoint* points, unsigned count)
{
    auto& strokes = Ink()->m_strokes;
    // Before the last stroke at most: appending is AddStroke's.
    const size_t at = strokes.empty() ? 0 : std::min<size_t>(index, strokes.size() - 1);
    // With strokes A, B, C an index of 9 is held to 2 and gives A, B, new, C. With no strokes the
    // position is 0, so the new stroke becomes the only one.
    strokes.insert(strokes.begin() + static_cast<std::ptrdiff_t>(at), PointPairs(points, count));
    MarkChanged();
}

void CDPKInkAnnotEditor::RemoveStroke(unsigned index)
{
    auto& strokes = Ink()->m_strokes;
    // The test also guards size() - 1, which would wrap to a huge number on an empty list. An
    // index past the end removes the last stroke: 9 on three strokes removes the third.
    if (!strokes.empty())
        strokes.erase(strokes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(index, strokes.size() - 1)));
    MarkChanged();
}

void CDPKInkAnnotEditor::MoveStroke(unsigned from, unsigned to)
{
    auto& strokes = Ink()->m_strokes;
    // Unlike insertion and removal, a move does not clamp: either index out of range, or two equal
    // ones, makes the call do nothing.
    if (from >= strokes.size() || to >= strokes.size() || from == to)
        return;
    std::vector<double> stroke = std::move(strokes[from]);
    strokes.erase(strokes.begin() + from);
    // The index is applied after the erase, so it is the stroke's final position. Moving 0 to 2 in
    // A, B, C, D leaves B, C, D and then gives B, C, A, D. As it was below the old size, it is at
    // most the new size, which is still a valid place to insert.
    strokes.insert(strokes.begin() + to, std::move(stroke));
    MarkChanged();
}

CDPKLineAnnotEditor::CDPKLineAnnotEditor(CDPKLineAnnot* annotation) : CDPKMarkupBaseEditor(annotation) {}

CDPKLineAnnot* CDPKLineAnnotEditor::Line() const { return static_cast<CDPKLineAnnot*>(m_target); }

void* CDPKLineAnnotEditor::QueryInterface(int id) { return CDPKMarkupBaseEditor::QueryInterface(id); }

void CDPKLineAnnotEditor::SetLine(const double* line)
{
    if (line == nullptr)
        return;
    // Exactly four numbers are read, so the caller's array must hold that many; GetLine returns
    // null for any other size.
    Line()->m_line.assign(line, line + 4);
    MarkChanged();
}

void CDPKLineAnnotEditor::SetInteriorColor(const double* values, unsigned count)
{
    DPKStoreColor(Line()->m_interior, values, count);
    MarkChanged();
}

// A nonzero selector writes the start ending and 0 the end one. The code is stored as it comes,
// with no range check.
void CDPKLineAnnotEditor::SetLineEnding(int code, int which)
{
    (which != 0 ? Line()->m_lineStart : Line()->m_lineEnd) = code;
    MarkChanged();
}

CDPKPolygonAnnotEditor::CDPKPolygonAnnotEditor(CDPKPolygonAnnot* annotation) : CDPKMarkupBaseEditor(annotation) {}

CDPKPolygonAnnot* CDPKPolygonAnnotEditor::Polygon() const { return static_cast<CDPKPolygonAnnot*>(m_target); }

void* CDPKPolygonAnnotEditor::QueryInterface(int id) { return CDPKMarkupBaseEditor::QueryInterface(id); }

void CDPKPolygonAnnotEditor::SetVertices(const DPKPoint* points, unsigned count)
{
    // The old vertices are replaced as a whole. Null points or a count of 0 therefore clear the
    // list, and this still counts as a change.
    Polygon()->m_vertices = PointPairs(points, count);
    MarkChanged();
}

void CDPKPolygonAnnotEditor::SetInteriorColor(const double* values, unsigned count)
{
    DPKStoreColor(Polygon()->m_interior, values, count);
    MarkChanged();
}

void CDPKPolygonAnnotEditor::SetBorderEffect(int flag, double intensity)
{
    // Only the low byte of the flag counts: 1 and -1 turn the effect on, while 256 becomes 0 and
    // turns it off.
    Polygon()->m_cloudy = static_cast<uint8_t>(flag) != 0;
    Polygon()->m_intensity = DPKClampIntensity(intensity);
    MarkChanged();
}

void CDPKPolygonAnnotEditor::SetLineEnding(int code, int which)
{
    (which != 0 ? Polygon()->m_lineStart : Polygon()->m_lineEnd) = code;
    MarkChanged();
}

CDPKSquareCircleAnnotEditor::CDPKSquareCircleAnnotEditor(CDPKSquareCircleAnnot* annotation)
    : CDPKMarkupBaseEditor(annotation)
{
}

CDPKSquareCircleAnnot* CDPKSquareCircleAnnotEditor::Shape() const
{
    return static_cast<CDPKSquareCircleAnnot*>(m_target);
}

void* CDPKSquareCircleAnnotEditor::QueryInterface(int id) { return CDPKMarkupBaseEditor::QueryInterface(id); }

void CDPKSquareCircleAnnotEditor::SetInteriorColor(const double* values, unsigned count)
{
    DPKStoreColor(Shape()->m_interior, values, count);
    MarkChanged();
}

void CDPKSquareCircleAnnotEditor::SetBorderEffect(int flag, double intensity)
{
    Shape()->m_cloudy = static_cast<uint8_t>(flag) != 0;
    Shape()->m_intensity = DPKClampIntensity(intensity);
    MarkChanged();
}

int CDPKSquareCircleAnnotEditor::SetRectDifferences(const DPKRect& differences)
{
    // The fit is tested against the rectangle as it is now. On a misfit the old differences stay,
    // nothing is marked changed and the caller gets 0.
    if (!DPKRectDifferencesFit(Shape()->GetRect(nullptr), differences))
        return 0;
    Shape()->m_differences = differences;
    MarkChanged();
    return 1;
}
