// Shadings and tiled images of the drawing device: axial and radial
// gradients, Gouraud triangles and an image repeated over an area.
#pragma once

#include <cstdint>
#include <vector>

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
