// The devices' path object over the path geometry.
#pragma once

#include "Engine/Render/Device/IDrawPath.h"
#include "Engine/Render/Device/PathData.h"

#include <memory>

class CDrawPath : public IDrawPath {
public:
    CDrawPath();
    CDrawPath(const CDrawPath& other);
    CDrawPath& operator=(const CDrawPath&) = delete;

    // The geometry; never null.
    CPathData* Data() { return m_path; }
    const CPathData* Data() const { return m_path; }
    bool IsAwaitingFirstPoint() const { return m_awaitingFirstPoint; }

    void GetCurrentPoint(CDoubleVector* point) override;
    int MoveTo(double x, double y) override;
    int LineTo(double x, double y) override;
    int QuadTo(const CDoubleVector* control, const CDoubleVector* end) override;
    int CubicTo(const CDoubleVector* control1, const CDoubleVector* control2, const CDoubleVector* end) override;
    int AddArc(const CDoubleRect* oval, double startDegrees, double sweepDegrees, const CFloatMatrix* matrix) override;
    // The arc AddArc makes, continuing the current figure instead of
    // opening one of its own: a line joins the figure's last point to the
    // arc's start, so a rounded outline stays one figure and its Close ends
    // the whole outline. On a fresh figure the arc starts it.
    int ContinueArc(const CDoubleRect* oval, double startDegrees, double sweepDegrees, const CFloatMatrix* matrix);
    int Reset() override;
    int BeginFigure() override;
    int Close() override;
    int AddLine(double x0, double y0, double x1, double y1) override;
    int AddBezier(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3) override;
    int AddEllipse(double x, double y, double width, double height) override;
    int AddRectangle(double x, double y, double width, double height) override;
    int Rotate(double degrees) override;
    int AddPath(IDrawPath* source, const void* reserved) override;
    int SetFillRule(int rule) override;
    int GetBounds(CDoubleRect* bounds, double strokeWidth) override;
    CDrawPath* Clone() override;
    int Reverse() override;
    int Widen(IDrawPen* pen) override;
    int Flatten(double maxSegment, std::vector<CDoubleVector>* points, std::vector<int>* figureStarts) override;
    int Transform(const CFloatMatrix* matrix) override;
    int SnapToPixelRect() override;
    bool HitTest(double x, double y) override;
    bool HitTestStroke(double x, double y, IDrawPen* pen) override;

private:
    // Begins a segment at (x, y): a move on a fresh figure, or a line to it
    // when the path ends elsewhere.
    void JoinStart(double x, double y);

    // The geometry lives inside the path: a unit drawing one figure per
    // object makes and drops a path each time, and a second block per path
    // showed in the page pass. m_path keeps the checks of the path's
    // operations unchanged.
    CPathData m_data;
    CPathData* const m_path = &m_data;
    bool m_awaitingFirstPoint = true;
};

// The rasteriser's matrix from six floats a b c d e f.
cairo_matrix_t MatrixToGraphicsMatrix(const CFloatMatrix& matrix);
// Four doubles (left, top, right, bottom) as floats, in the same order.
PathBounds DoubleRectToFloatRect(const CDoubleRect& rect);
CDoubleVector FloatPointToDouble(float x, float y);

// A device coordinate as a whole pixel: half-way values go away from zero;
// values beyond the 32-bit range stop at its ends.
int32_t PixelFromCoordinate(double v);
