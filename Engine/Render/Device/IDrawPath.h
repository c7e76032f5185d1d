// The devices' path: figures of lines and curves, built by the engines and
// handed to a device to fill, stroke or clip with.
#pragma once

#include "Engine/Render/IDrawObject.h"

#include <vector>

class CDoubleRect;
class CDoubleVector;
class CFloatMatrix;
class IDrawPen;

// Operations that change the path answer 1, or 0 when the path has no
// storage.
class IDrawPath : public IDrawObject {
public:
    virtual void GetCurrentPoint(CDoubleVector* point) = 0;
    virtual int MoveTo(double x, double y) = 0;
    virtual int LineTo(double x, double y) = 0;
    virtual int QuadTo(const CDoubleVector* control, const CDoubleVector* end) = 0;
    virtual int CubicTo(const CDoubleVector* control1, const CDoubleVector* control2, const CDoubleVector* end) = 0;
    virtual int AddArc(const CDoubleRect* oval, double startDegrees, double sweepDegrees,
                       const CFloatMatrix* matrix) = 0;
    virtual int Reset() = 0;
    virtual int BeginFigure() = 0;
    virtual int Close() = 0;
    virtual int AddLine(double x0, double y0, double x1, double y1) = 0;
    virtual int AddBezier(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual int AddEllipse(double x, double y, double width, double height) = 0;
    virtual int AddRectangle(double x, double y, double width, double height) = 0;
    virtual int Rotate(double degrees) = 0;
    // The second argument is not used.
    virtual int AddPath(IDrawPath* source, const void* reserved) = 0;
    // 1 non-zero winding, 0 even-odd; other values change nothing.
    virtual int SetFillRule(int rule) = 0;
    virtual int GetBounds(CDoubleRect* bounds, double strokeWidth) = 0;
    virtual IDrawPath* Clone() = 0;
    virtual int Reverse() = 0;
    virtual int Widen(IDrawPen* pen) = 0;
    virtual int Flatten(double maxSegment, std::vector<CDoubleVector>* points, std::vector<int>* figureStarts) = 0;
    virtual int Transform(const CFloatMatrix* matrix) = 0;
    virtual int SnapToPixelRect() = 0;
    virtual bool HitTest(double x, double y) = 0;
    virtual bool HitTestStroke(double x, double y, IDrawPen* pen) = 0;
};
