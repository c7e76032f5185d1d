#include "Engine/Render/Device/DeviceGeometry.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/IDrawPath.h"

#include <cmath>

namespace {

double RoundNearLowered(double v)
{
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

int AddTransformedRectToPath(const CFloatMatrix& matrix, const CDoubleRect& rect, IDrawPath* path)
{
    if (!path)
        return 0;
    CDoubleVector corners[4] = {
        {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
    for (CDoubleVector& p : corners)
        CFloatMatrix::TransformPoint(matrix, p);
    path->Reset();
    path->BeginFigure();
    path->MoveTo(corners[0].x, corners[0].y);
    for (int i = 1; i < 4; ++i)
        path->LineTo(corners[i].x, corners[i].y);
    return path->Close();
}

CDoubleRect& RoundRectOutToPixels(CDoubleRect& rect)
{
    SnapPair(rect.left, rect.right);
    SnapPair(rect.top, rect.bottom);
    return rect;
}
