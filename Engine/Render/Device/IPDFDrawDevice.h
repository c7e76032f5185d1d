// The drawing device of the PDF renderer. The caller keeps the target canvas
// and passes it to every operation; pens and brushes are made per request
// and owned by the caller; every fill, stroke, image and glyph is composed
// with the current blend mode.
#pragma once

#include <cstdint>

struct __EK_BITMAPBUFFER_DEV;
struct GlyphCoverageImage;
class CDoubleRect;
class CDrawBitmap;
class CDrawBrush;
class CDrawCanvas;
class CDrawPath;
class CDrawPen;
class CFloatMatrix;
class CPDFDrawBitmap;

class IPDFDrawDevice {
public:
    virtual ~IPDFDrawDevice() = default;

    virtual int IsValid() = 0;
    virtual CPDFDrawBitmap* BeginLayer(int width, int height) = 0;
    virtual void EndLayer() = 0;
    virtual CDrawCanvas* CreateTargetCanvas(int kind, __EK_BITMAPBUFFER_DEV* target, double* xResolution,
                                            double* yResolution) = 0;
    virtual void ReleaseCanvas(CDrawCanvas* canvas) = 0;
    virtual int SetDeviceOption(int option) = 0;
    virtual int GetDeviceOption() = 0;
    virtual void TranslateLayer(CDrawCanvas* canvas, int dx, int dy) = 0;
    virtual void SetBlendMode(int code) = 0;
    virtual int SaveCanvas(CDrawCanvas* canvas) = 0;
    virtual void RestoreCanvas(CDrawCanvas* canvas) = 0;
    virtual void GetResolution(double* x, double* y) = 0;
    virtual int ReservedA() = 0;
    virtual int ReservedB() = 0;
    virtual int Lock() = 0;
    virtual int Unlock() = 0;
    virtual int ReservedC() = 0;
    virtual int ReservedD() = 0;
    virtual void SetTextGamma(double gamma) = 0;
    virtual double GetTextGamma() = 0;
    virtual CDrawPath* CreatePath(CDrawPath* source) = 0;
    virtual void ClipRect(CDrawCanvas* canvas, const CDoubleRect* rect, int operation) = 0;
    virtual void ClipPath(CDrawCanvas* canvas, CDrawPath* path, int operation, int fillRule) = 0;
    // Points are float pairs; each polygon takes its count of them.
    virtual void ClipPolygons(CDrawCanvas* canvas, const float* points, const int* counts, int polygonCount,
                              int fillRule) = 0;
    virtual bool GetClipBounds(CDrawCanvas* canvas, CDoubleRect* bounds) = 0;
    // The newest layer takes the clip of the open layer that draws into
    // target, a bitmap of its size (nothing when none does).
    virtual void ClipLayerLike(CDrawBitmap* target) = 0;
    // Copies the pixels the current canvas holds from device pixel (left,
    // top) on, a rectangle of into's size, into into (pixels beyond the
    // canvas become transparent); false when the canvas maps device pixels
    // other than by a whole-pixel shift.
    virtual bool CopyBackdrop(CDrawCanvas* canvas, int left, int top, CDrawBitmap* into) = 0;
    virtual void StrokeRect(CDrawCanvas* canvas, CDrawPen* pen, const CDoubleRect* rect, int antiAlias, int, int) = 0;
    virtual void StrokePath(CDrawCanvas* canvas, CDrawPen* pen, CDrawPath* path, int antiAlias) = 0;
    virtual void FillRect(CDrawCanvas* canvas, CDrawBrush* brush, const CDoubleRect* rect, int fillRule, int antiAlias,
                          int, int) = 0;
    virtual void FillPath(CDrawCanvas* canvas, CDrawBrush* brush, CDrawPath* path, int fillRule, int antiAlias, int,
                          int, int, int outline) = 0;
    virtual void StrokePathWithBrush(CDrawCanvas* canvas, CDrawBrush* brush, CDrawPen* pen, CDrawPath* path, int,
                                     int antiAlias) = 0;
    virtual CPDFDrawBitmap* CreateBitmap(int width, int height) = 0;
    virtual CPDFDrawBitmap* CreateBitmapFromDIB(const void* header, const void* bits) = 0;
    virtual void DrawDIBRect(CDrawCanvas* canvas, const CDoubleRect* destination, double sourceLeft, double sourceTop,
                             double sourceRight, double sourceBottom, const void* header, const void* bits) = 0;
    // Colours are three bytes: blue, green, red.
    virtual void DrawDIBRectColorKey(CDrawCanvas* canvas, const uint8_t* low, const uint8_t* high,
                                     const CDoubleRect* destination, double sourceLeft, double sourceTop,
                                     double sourceRight, double sourceBottom, const void* header, const void* bits) = 0;
    // The same as DrawDIBRectColorKey with the destination given by value.
    virtual void DrawDIBColorKey(CDrawCanvas* canvas, const uint8_t* low, const uint8_t* high, CDoubleRect destination,
                                 double sourceLeft, double sourceTop, double sourceRight, double sourceBottom,
                                 const void* header, const void* bits) = 0;
    virtual void DrawDIBAt(CDrawCanvas* canvas, double x, double y, const void* header, const void* bits) = 0;
    virtual void DrawMaskDIBAt(CDrawCanvas* canvas, double x, double y, const void* header, const void* bits,
                               const uint8_t* color, int maskMode) = 0;
    virtual void DrawDIB(CDrawCanvas* canvas, const CFloatMatrix* matrix, const void* header, const void* bits,
                         const uint8_t* color, int maskMode, int, int, int encoded) = 0;
    virtual void DrawDIBWithStencil(CDrawCanvas* canvas, double x, double y, const void* header, const void* bits,
                                    const void* maskHeader, const void* maskBits) = 0;
    // Draws the bitmap at (x, y) through a mask bitmap whose top-left corner
    // lies at (maskX, maskY): where the mask is dark the image shows, where it
    // is light, or where the mask does not reach, nothing is drawn. In the
    // image-mask mode the image's dark samples take the colour first.
    virtual void DrawDIBMasked(CDrawCanvas* canvas, double x, double y, const void* header, const void* bits,
                               double maskX, double maskY, const void* maskHeader, const void* maskBits,
                               const uint8_t* color, int maskMode) = 0;
    virtual void DrawBitmapAlpha(CDrawCanvas* canvas, double x, double y, double alpha, CDrawBitmap* bitmap) = 0;
    virtual void DrawBitmapDarken(CDrawCanvas* canvas, double x, double y, double alpha, CDrawBitmap* bitmap) = 0;
    virtual void DrawGlyphBitmap(CDrawCanvas* canvas, const GlyphCoverageImage* glyph, int x, int y,
                                 uint32_t color) = 0;
    virtual CDrawBrush* CreateSolidBrush(const uint32_t* color) = 0;
    virtual CDrawBrush* CreateTiledBrush(CDrawBitmap* bitmap, int, double sourceX, double sourceY, double tileWidth,
                                         double tileHeight) = 0;
    virtual CDrawBrush* CreatePatternBrush(CDrawBitmap* bitmap, int, const CFloatMatrix* matrix) = 0;
    // Colours are four bytes: blue, green, red, alpha.
    virtual CDrawBrush* CreateLinearGradientBrush(double x0, double y0, double x1, double y1, const uint8_t* start,
                                                  const uint8_t* end) = 0;
    virtual int ReservedE() = 0;
    virtual CDrawPen* CreatePen() = 0;
    // A page that needs a transparency group is drawn through the canvas this
    // answers, which becomes the device's current one (the area is not used:
    // groups are composed on the current canvas).
    virtual CDrawCanvas* BeginGroup(CDrawCanvas* canvas, double left, double top, double right, double bottom) = 0;
    // Whether a group canvas is current, and that canvas: the one the caller
    // ends drawing on (layers are the device's own and never handed out).
    virtual bool HasPendingCanvas() = 0;
    virtual CDrawCanvas* GetCurrentCanvas() = 0;
};
