// The PDF engine's geometry: one affine matrix type and one rectangle type
// with the free functions every drawing path calls. The matrix order and the
// multiplication order are fixed here for the whole engine, together with the
// rounding rules the bitmap and image code rely on. Beside them sit a few
// small helpers the content code shares: hexadecimal codes, the subset-font
// tag, rectangle disjointness and the blend mode handed to the device.
#pragma once

#include <cstdint>

class IPDFDrawDevice;

// a b c d e f as in a "cm" operand list: the 3x3 matrix with rows (a b 0),
// (c d 0), (e f 1), applied to row vectors, so (x, y) maps to
// (a x + c y + e, b x + d y + f).
struct DPKMatrix {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double e = 0;
    double f = 0;
};

// In page and user space (y upwards) top is the larger y, bottom the smaller.
struct DPKRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// A point in user space (a path's, a stroke's, a vertex).
struct DPKPoint {
    double x = 0;
    double y = 0;
};

// A quadrilateral: four corners x1 y1 ... x4 y4 in the order a caller gives.
struct DPKQuad {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
};

struct DPKIntPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The images of the unit square's corners (0,0), (0,1), (1,1), (1,0).
struct DPKIntCorners {
    DPKIntPoint points[4];
};

struct DPKIntBox {
    int32_t minX = 0;
    int32_t minY = 0;
    int32_t maxX = 0;
    int32_t maxY = 0;
};

// Rounds halves away from zero, (int)(x + 0.5) or (int)(x - 0.5). A value
// beyond the 32-bit range (a hostile matrix) saturates and NaN gives 0, where
// a plain conversion would be undefined.
int32_t DPKRoundHalfAway(double x);
// Truncates toward zero, (int)x, saturating in the same way: a number read
// from a file (a width, an operand) may lie far beyond 32 bits.
int32_t DPKTruncateToInt32(double x);

// out = m1 x m2: applying out applies m1 first, then m2. out must not be
// either operand.
void DPKMultiplyMatrix(const DPKMatrix& m1, const DPKMatrix& m2, DPKMatrix& out);
void DPKTransformPoint(double x, double y, double& outX, double& outY, const DPKMatrix& m);
// The linear part only.
void DPKTransformVector(const DPKMatrix& m, double dx, double dy, double& outDx, double& outDy);
// The bounding rectangle of the four mapped corners. Only a left edge taken
// from a later corner is rounded; the bitmap code depends on that.
void DPKTransformRect(const DPKMatrix& m, const DPKRect& in, DPKRect& out);
// 0 when |a d - b c| <= 1e-4 (out untouched), else 1 with the inverse in out.
int DPKInvertMatrix(const DPKMatrix& m, DPKMatrix& out);
void DPKIdentityMatrix(DPKMatrix& m);
// The unit square's corners rounded, and the rounded bounds of the unrounded
// corners.
void DPKUnitSquareToDevice(const DPKMatrix& m, DPKIntCorners& corners, DPKIntBox& box);
// Linear part diag(scale x, scale y) x skew x rotation (angles in radians),
// then e and f.
void DPKComposeMatrix(double scaleX, double rotation, double skew, double scaleY, double e, double f, DPKMatrix& out);
// The inverse of DPKComposeMatrix; always fills all six outputs, also for a
// degenerate matrix.
void DPKDecomposeMatrix(const DPKMatrix& m, double& scaleX, double& rotation, double& skew, double& scaleY, double& e,
                        double& f);
// Length of (len, 0), respectively (0, len), under the linear part.
double DPKTransformedLengthX(const DPKMatrix& m, double len);
double DPKTransformedLengthY(const DPKMatrix& m, double len);
// len x sqrt(((a + c)^2 + (b + d)^2) / 2): the engine's mean scale of a
// matrix, for line widths, dash lengths and radii.
double DPKScaleLength(const DPKMatrix& m, double len);

// Accumulates hexadecimal digits from the start of text into a wrapping
// 32-bit value, which is always written; 1 when a digit was read.
int DPKParseHex(const char* text, int32_t& value);
// 1 when text begins with six letters 'A'..'Z' and '+'.
int DPKIsSubsetFontName(const wchar_t* text);
// 1 when the rectangles do not overlap; touching counts as disjoint.
int DPKRectsDisjoint(const DPKRect& r1, const DPKRect& r2);

// The graphics state's blend mode to the device: the modes 2-16 (the
// separable ones, then Hue, Saturation, Color and Luminosity) pass as they
// are, everything else (Normal, unknown names) as normal blending, 0.
void DPKSetDeviceBlendMode(int mode, IPDFDrawDevice* device);
void DPKResetDeviceBlendMode(IPDFDrawDevice* device);
