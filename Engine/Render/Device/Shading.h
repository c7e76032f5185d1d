// Shadings and tiled images of the drawing device: axial and radial
// gradients, Gouraud triangles and an image repeated over an area; and the
// pixel rasterisers under them, open to shadings that bring their own bands
// and pixel coverage.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct RegionBox;
class CDrawCanvas;
class CDoubleRect;
class CDrawPaint;
class CFloatMatrix;
class CRasterBitmap;

// Colours are four bytes in memory order (blue, green, red, alpha), not
// premultiplied.
struct ShadingStop {
    double position;
    uint8_t color[4];
};

struct AxialShadingParams {
    int mapMode; // 0 pad, 1 repeat, 2 reflect
    double period;
    int extend; // 0 between the ends, 1 also before the start, 2 also after the end, 3 both
    double startX, startY;
    uint8_t startColor[4];
    double endX, endY;
    uint8_t endColor[4];
    const ShadingStop* stops;
    int stopCount;
};

struct RadialShadingParams {
    int mapMode;
    double period;
    int extend; // bit 0 beyond the start circle, bit 1 beyond the end circle
    double startX, startY;
    uint8_t startColor[4];
    double endX, endY;
    uint8_t endColor[4];
    const void* unusedStops;
    int unusedStopCount;
    double eccentricity; // 0 for circles
    double angle;        // degrees, the direction of the ellipses' major axis
    double startRadius, endRadius;
};

struct TriangleShadingVertex {
    double x, y;
    uint8_t color[4];
};

struct TriangleShadingParams {
    TriangleShadingVertex vertices[3];
};

// A block of device pixels the gradient rasterisers write: rows of 32-bit
// premultiplied words, the block's first pixel at device (left, top).
struct ShadingPixels {
    uint8_t* data;
    int stride; // bytes from one row to the next
    int left, top, width, height;

    uint32_t* Row(int deviceY) const
    {
        return reinterpret_cast<uint32_t*>(data + static_cast<size_t>(deviceY - top) * stride);
    }
};

// Colours along a gradient's parameter in bands of one colour: band k holds
// the parameters above ends[k - 1] (from start for the first) up to ends[k].
struct ShadingBands {
    double start = 0;
    std::vector<double> ends;
    std::vector<uint32_t> colors;

    // The band holding s, or -1 outside them all.
    int Find(double s) const;
};

// How a gradient's parameter becomes a pixel: through bands, or through a
// table of colours sampled evenly over 0..1 (the nearest sample, parameters
// beyond the ends taking the end samples).
struct ShadingRamp {
    const ShadingBands* bands = nullptr;
    const uint32_t* table = nullptr;
    int tableSize = 0;
};

// The circles of a radial gradient: centre (c0x + s ux, c0y + s uy), radius
// r0 + s dr, for s from low to high (infinite for an extended side). y
// distances are divided by ratio, which turns ellipses whose major axis
// lies along x into circles.
struct RadialCone {
    double c0x, c0y, ux, uy, r0, dr;
    double low, high;
    double ratio = 1;

    // The largest s whose circle of non-negative radius passes through
    // (x, y): where the later circle covers the earlier ones. False where no
    // circle of the range does.
    bool ParameterAt(double x, double y, double* s) const;
};

// Pixel centres of the block painted through the ramp, parameter
// s = s0 + sx x + sy y; pixels outside every band are left as they are.
void PaintAxialPixels(const ShadingPixels& pixels, double s0, double sx, double sy, const ShadingRamp& ramp);
// Pixel centres of the block painted through the ramp at the cone's
// parameter. toLocal (null for none) maps a device point into the cone's
// space; local (null for none) bounds what is painted, in that space.
// Pixels no circle reaches are set transparent.
void PaintRadialPixels(const ShadingPixels& pixels, const RadialCone& cone, const cairo_matrix_t* toLocal,
                       const CDoubleRect* local, const ShadingRamp& ramp);

// A vertex of a Gouraud triangle in device pixels; channels blue, green,
// red, alpha on the 0..255 scale, not premultiplied.
struct GouraudVertex {
    double x, y;
    double channels[4];
};

// Which pixels a Gouraud triangle paints. kPathCoverage: those the
// triangle's path covers without anti-aliasing, over a box that takes in the
// vertices' last column and row, so that neighbouring triangles of a mesh
// meet without gaps. kIntegerPoints: the integer points inside the triangle
// of the vertices truncated to integers (PointInIntegerTriangle), up to but
// not including the maximum of each axis.
enum class TriangleCoverage { kPathCoverage, kIntegerPoints };

// The device pixels a triangle may paint under the coverage rule, before
// any clip; false when there are none.
bool GouraudTriangleBox(const GouraudVertex* vertices, TriangleCoverage coverage, RegionBox* box);
// Paints the covered pixels of the triangle that lie in the block, each in
// the plane through the three vertex colours evaluated at the pixel's
// integer position, channels truncated to 0..255 and premultiplied. Returns
// the number of pixels whose coverage was examined.
int64_t PaintGouraudTriangle(const ShadingPixels& pixels, const GouraudVertex* vertices, TriangleCoverage coverage);
// True when the integer point lies in the triangle of the three integer
// vertices: all edge cross products of one sign, and a point on an edge's
// line only between that edge's ends.
bool PointInIntegerTriangle(int px, int py, const int* xs, const int* ys);

void DrawAxialShading(CDrawCanvas& canvas, const AxialShadingParams& params);
void DrawRadialShading(CDrawCanvas& canvas, const RadialShadingParams& params);
void DrawTriangleShading(CDrawCanvas& canvas, const TriangleShadingParams& params);

// Reflect mode: 0 none, 1 columns, 2 rows, 3 both. A grid of more cells than
// the device will draw one by one is painted as a repeating pattern.
void DrawTiledBitmap(CDrawCanvas& canvas, CRasterBitmap& tile, double xStep, double yStep, double originX,
                     double originY, const CDoubleRect& area, int reflect, const CFloatMatrix* matrix,
                     const CDrawPaint& imagePaint);

// One stop of the radial shading's ring list, exposed for its tests.
struct RadialStop {
    double position;
    uint8_t color[4];
};
// The stops that make the rings of a radial shading from its map mode and
// period; empty when the shading draws nothing.
std::vector<RadialStop> RadialShadingStops(const RadialShadingParams& params);
