/*
 * Maps rectangles through a matrix into four-corner paths, which keep rotation and skew, and snaps
 * rectangles to whole pixels. FillRect builds on the path helper, using a temporary path that it
 * releases after the fill.
 */
#include "Engine/Render/Device/DeviceGeometry.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/Render/Device/IDrawPath.h"

#include <cmath>

namespace {

double RoundNearLowered(double v)
{
    // Rounds the absolute value and restores the sign, so 2.49995 gives 3 and -2.5 gives -3.
    double r = std::trunc(std::fabs(v) + 0.5001);
    return v < 0 ? -r : r;
}

void SnapPair(double& low, double& high)
{
    double a = RoundNearLowered(low), b = RoundNearLowered(high);
    if (a != b) {
        low = a;
        high = b;
        return;
    }
    // Both edges rounded to the same pixel, so the one holding their midpoint is used: 2.6 and 3.2
    // both round to 3, the midpoint 2.9 gives k = 2, and the result is 2 to 3.
    double k = std::floor((low + high) / 2 + 0.0001);
    if (low <= high) {
        low = k;
        high = k + 1;
    } else {
        high = k;
        low = k + 1;
    }
}

} // namespace

void TransformRectCorners(const CFloatMatrix& matrix, const CDoubleRect& rect, CDoubleVector corners[4])
{
    corners[0] = {rect.left, rect.top};
    corners[1] = {rect.right, rect.top};
    corners[2] = {rect.right, rect.bottom};
    corners[3] = {rect.left, rect.bottom};
    for (int i = 0; i < 4; ++i)
        CFloatMatrix::TransformPoint(matrix, corners[i]);
}

int AddTransformedRectToPath(const CFloatMatrix& matrix, const CDoubleRect& rect, IDrawPath* path)
{
    if (!path)
        return 0;
    CDoubleVector corners[4];
    TransformRectCorners(matrix, rect, corners);
    path->Reset();
    path->BeginFigure();
    path->MoveTo(corners[0].x, corners[0].y);
    for (int i = 1; i < 4; ++i)
        path->LineTo(corners[i].x, corners[i].y);
    return path->Close();
}

void IDrawDevice::FillRect(const CFloatMatrix& matrix, const CDoubleRect& rect)
{
    CDrawPath* path = CreatePath(nullptr);
    if (path == nullptr)
        return;
    AddTransformedRectToPath(matrix, rect, path);
    FillPath(path);
    ReleaseObject(path);
}

CDoubleRect& RoundRectOutToPixels(CDoubleRect& rect)
{
    SnapPair(rect.left, rect.right);
    SnapPair(rect.top, rect.bottom);
    return rect;
}
