/*
 * Composes affine maps for row vectors and takes a matrix apart into rotation, skew, scale and
 * offset. The fixed-point builders all go through AboutPoint, and FromImageMapping uses them to
 * undo one part at a time. It treats the matrix as mapping the unit square onto the image and
 * measures each part on what the previous step left, so the order of rotation, skew and scale
 * matters.
 */
#include "Engine/Base/AffineMatrix.h"

#include <cmath>
#include <numbers>

CAffineMatrix CAffineMatrix::Then(const CAffineMatrix& other) const
{
    // This offset is already applied when the other map runs, so it goes through its linear part
    // too: a shift by (3, 0) followed by doubling gives (6, 0).
    const CDoubleVector moved = other.linear.Transform(CDoubleVector(offset.dx, offset.dy));
    return {linear * other.linear, CDoubleOffset(moved.x + other.offset.dx, moved.y + other.offset.dy)};
}

CDoubleVector CAffineMatrix::Transform(const CDoubleVector& p) const
{
    const CDoubleVector q = linear.Transform(p);
    return {q.x + offset.dx, q.y + offset.dy};
}

CAffineMatrix CAffineMatrix::AboutPoint(const CLinearMatrix& l, const CDoubleVector& c)
{
    // With l doubling both axes and c = (10, 10), the shift is (-10, -10), and c maps to 20 - 10 =
    // 10 again.
    const CDoubleVector shift = c - l.Transform(c);
    return {l, CDoubleOffset(shift.x, shift.y)};
}

CAffineMatrix CAffineMatrix::RotationAbout(double angle, const CDoubleVector& c)
{
    return AboutPoint(CLinearMatrix::Rotation(angle), c);
}

CAffineMatrix CAffineMatrix::SkewAbout(double angle, const CDoubleVector& c)
{
    return AboutPoint(CLinearMatrix::Skew(angle), c);
}

CAffineMatrix CAffineMatrix::ScalingAbout(double sx, double sy, const CDoubleVector& c)
{
    return AboutPoint(CLinearMatrix::Scaling(sx, sy), c);
}

namespace {

// Scale of one axis: the mapped extent over the rectangle's extent. A zero
// extent keeps only the direction; a zero scale would make the later
// un-scaling divide by zero.
double AxisScale(double mapped, double extent)
{
    double scale;
    if (extent == 0)
        scale = mapped < 0 ? -1 : 1;
    else
        scale = mapped / extent;
    return scale == 0 ? 0.001 : scale;
}

} // namespace

void CAffineMatrix::FromImageMapping(CImageMapping& out, double left, double top, double right, double bottom,
                                     const CAffineMatrix& m)
{
    out = CImageMapping();
    CAffineMatrix work = m;
    const CDoubleVector& r0 = work.linear.row0;
    const CDoubleVector& r1 = work.linear.row1;
    const CDoubleVector zero;
    // Without any extent there is no direction to measure; out keeps its defaults.
    if (r0 == zero && r1 == zero)
        return;

    // The angle that turns row 0 onto the positive x axis, or row 1 onto the positive y axis when
    // row 0 is zero. Row 0 = (0, 2) gives -90 degrees, reported as 270.
    double rotation = r0 == zero ? std::atan2(r1.x, r1.y) : std::atan2(-r0.y, r0.x);
    // The image of the point (0.5, 0.5). It must be taken before work changes, because r0 and r1
    // refer to work's rows.
    const CDoubleVector centre = (r0 + r1) * 0.5 + CDoubleVector(work.offset.dx, work.offset.dy);
    work = work.Then(RotationAbout(rotation, centre));

    constexpr double kTwoPi = 2 * std::numbers::pi;
    if (rotation < 0)
        rotation += kTwoPi;
    // A tiny negative angle plus a full turn can round to exactly a full turn.
    if (rotation >= kTwoPi)
        rotation = 0;

    const double det = work.linear.Determinant();
    double skew = det != 0 ? std::atan2(work.linear.row0.Dot(work.linear.row1), det) : 0;
    // Folding by half a turn keeps the tangent and leaves a mirrored image to a negative scaleY:
    // rows (1, 0) and (1, -1) give 135 degrees, folded to -45.
    if (skew > std::numbers::pi / 2)
        skew -= std::numbers::pi;
    else if (skew <= -std::numbers::pi / 2)
        skew += std::numbers::pi;
    work = work.Then(SkewAbout(-skew, centre));

    const double scaleX = AxisScale(work.linear.row0.x, right - left);
    const double scaleY = AxisScale(work.linear.row1.y, bottom - top);
    work = work.Then(ScalingAbout(1 / scaleX, 1 / scaleY, centre));

    constexpr double kDegrees = 180 / std::numbers::pi;
    // The offset is measured after un-scaling about the centre: a width of 100 at left 0, mapped
    // to 0..200, gives scaleX 2 and offsetX 50.
    out.offsetX = work.offset.dx - left;
    out.offsetY = work.offset.dy - top;
    out.scaleX = scaleX;
    out.scaleY = scaleY;
    out.skew = skew * kDegrees;
    out.rotation = rotation * kDegrees;
}
