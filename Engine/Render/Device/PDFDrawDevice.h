// The PDF renderer's drawing device.
#pragma once

#include "Engine/Base/Mutex.h"
#include "Engine/Render/Device/DrawPaint.h"
#include "Engine/Render/Device/GlyphBlend.h"
#include "Engine/Render/Device/IPDFDrawDevice.h"

#include <cairo.h>

#include <memory>
#include <vector>

class CDrawCanvas;

// The option, blend mode and text gamma are held once per device, not per canvas: their setters
// take no canvas, so a value stays in force until it is set again. The inline accessors read and
// write their fields without taking m_mutex, so threads that share a device have to order these
// calls themselves.
class CPDFDrawDevice : public IPDFDrawDevice {
public:
    // The mask mode that tints an image as an image mask.
    static constexpr int kImageMaskMode = 12060490;

    CPDFDrawDevice();
    // Has no body here because destroying m_layers deletes canvases through unique_ptr, which
    // needs the full CDrawCanvas type, and this header itself only forward-declares it.
    ~CPDFDrawDevice() override;
    // m_layers owns its canvases and cannot be copied, and a copied device would also hold the
    // same raw m_groupCanvas as the first one.
    CPDFDrawDevice(const CPDFDrawDevice&) = delete;
    CPDFDrawDevice& operator=(const CPDFDrawDevice&) = delete;

    int IsValid() override { return 1; }
    CPDFDrawBitmap* BeginLayer(int width, int height) override;
    void EndLayer() override;
    CDrawCanvas* CreateTargetCanvas(int kind, __EK_BITMAPBUFFER_DEV* target, double* xResolution,
                                    double* yResolution) override;
    void ReleaseCanvas(CDrawCanvas* canvas) override;
    // Returns the value just stored, not the previous one: SetDeviceOption(3) yields 3. A caller
    // that wants to put the old option back must read GetDeviceOption first.
    int SetDeviceOption(int option) override { return m_option = option; }
    int GetDeviceOption() override { return m_option; }
    void TranslateLayer(CDrawCanvas* canvas, int dx, int dy) override;
    // Keeps the code as given, even outside 1 to 12, where BlendModeOperator falls back to source
    // over.
    void SetBlendMode(int code) override { m_blendMode = code; }
    int SaveCanvas(CDrawCanvas* canvas) override;
    void RestoreCanvas(CDrawCanvas* canvas) override;
    void GetResolution(double* x, double* y) override;
    // The Reserved methods answer with constants and touch no state. ReservedB answers 1 where the
    // other four answer 0, so they are not interchangeable.
    int ReservedA() override { return 0; }
    int ReservedB() override { return 1; }
    int Lock() override;
    int Unlock() override;
    int ReservedC() override { return 0; }
    int ReservedD() override { return 0; }
    // Updates m_gamma alone. The glyph table fields are left as they are, so code that relies on
    // the table has to compare m_glyphTableGamma with the current gamma before using it.
    void SetTextGamma(double gamma) override { m_gamma.Set(gamma); }
    double GetTextGamma() override { return m_gamma.Gamma(); }
    CDrawPath* CreatePath(CDrawPath* source) override;
    void ClipRect(CDrawCanvas* canvas, const CDoubleRect* rect, int operation) override;
    void ClipPath(CDrawCanvas* canvas, CDrawPath* path, int operation, int fillRule) override;
    // Neither array carries its length: polygonCount bounds counts, and the extent of points
    // follows from the counts added together.
    void ClipPolygons(CDrawCanvas* canvas, const float* points, const int* counts, int polygonCount,
                      int fillRule) override;
    bool GetClipBounds(CDrawCanvas* canvas, CDoubleRect* bounds) override;
    void ClipLayerLike(CDrawBitmap* target) override;
    bool CopyBackdrop(CDrawCanvas* canvas, int left, int top, CDrawBitmap* into) override;
    void StrokeRect(CDrawCanvas* canvas, CDrawPen* pen, const CDoubleRect* rect, int antiAlias, int, int) override;
    void StrokePath(CDrawCanvas* canvas, CDrawPen* pen, CDrawPath* path, int antiAlias) override;
    void FillRect(CDrawCanvas* canvas, CDrawBrush* brush, const CDoubleRect* rect, int fillRule, int antiAlias, int,
                  int) override;
    void FillPath(CDrawCanvas* canvas, CDrawBrush* brush, CDrawPath* path, int fillRule, int antiAlias, int, int, int,
                  int outline) override;
    void StrokePathWithBrush(CDrawCanvas* canvas, CDrawBrush* brush, CDrawPen* pen, CDrawPath* path, int,
                             int antiAlias) override;
    CPDFDrawBitmap* CreateBitmap(int width, int height) override;
    // The header and the pixels come as two untyped pointers without a size, so the extent of the
    // pixel data can only be worked out from the header.
    CPDFDrawBitmap* CreateBitmapFromDIB(const void* header, const void* bits) override;
    void DrawDIBRect(CDrawCanvas* canvas, const CDoubleRect* destination, double sourceLeft, double sourceTop,
                     double sourceRight, double sourceBottom, const void* header, const void* bits) override;
    void DrawDIBRectColorKey(CDrawCanvas* canvas, const uint8_t* low, const uint8_t* high,
                             const CDoubleRect* destination, double sourceLeft, double sourceTop, double sourceRight,
                             double sourceBottom, const void* header, const void* bits) override;
    void DrawDIBColorKey(CDrawCanvas* canvas, const uint8_t* low, const uint8_t* high, CDoubleRect destination,
                         double sourceLeft, double sourceTop, double sourceRight, double sourceBottom,
                         const void* header, const void* bits) override;
    void DrawDIBAt(CDrawCanvas* canvas, double x, double y, const void* header, const void* bits) override;
    void DrawMaskDIBAt(CDrawCanvas* canvas, double x, double y, const void* header, const void* bits,
                       const uint8_t* color, int maskMode) override;
    // Places the image by a matrix, where the other DIB calls take a point or a rectangle.
    void DrawDIB(CDrawCanvas* canvas, const CFloatMatrix* matrix, const void* header, const void* bits,
                 const uint8_t* color, int maskMode, int, int, int encoded) override;
    void DrawDIBWithStencil(CDrawCanvas* canvas, double x, double y, const void* header, const void* bits,
                            const void* maskHeader, const void* maskBits) override;
    void DrawDIBMasked(CDrawCanvas* canvas, double x, double y, const void* header, const void* bits, double maskX,
                       double maskY, const void* maskHeader, const void* maskBits, const uint8_t* color,
                       int maskMode) override;
    void DrawBitmapAlpha(CDrawCanvas* canvas, double x, double y, double alpha, CDrawBitmap* bitmap) override;
    void DrawBitmapDarken(CDrawCanvas* canvas, double x, double y, double alpha, CDrawBitmap* bitmap) override;
    void DrawGlyphBitmap(CDrawCanvas* canvas, const GlyphCoverageImage* glyph, int x, int y, uint32_t color) override;
    CDrawBrush* CreateSolidBrush(const uint32_t* color) override;
    CDrawBrush* CreateTiledBrush(CDrawBitmap* bitmap, int, double sourceX, double sourceY, double tileWidth,
                                 double tileHeight) override;
    CDrawBrush* CreatePatternBrush(CDrawBitmap* bitmap, int, const CFloatMatrix* matrix) override;
    CDrawBrush* CreateLinearGradientBrush(double x0, double y0, double x1, double y1, const uint8_t* start,
                                          const uint8_t* end) override;
    int ReservedE() override { return 0; }
    CDrawPen* CreatePen() override;
    CDrawCanvas* BeginGroup(CDrawCanvas* canvas, double left, double top, double right, double bottom) override;
    // Tests the same pointer that GetCurrentCanvas returns, so the two always agree. It is one
    // slot, not a stack: the device remembers at most one group canvas at a time.
    bool HasPendingCanvas() override { return m_groupCanvas != nullptr; }
    CDrawCanvas* GetCurrentCanvas() override { return m_groupCanvas; }

    // Gives the raw code as it was set; BlendModeOperator turns it into a cairo operator.
    int BlendMode() const { return m_blendMode; }
    // When set, the canvases CreateTargetCanvas makes start as opaque white
    // pages whatever the target held, instead of the target's own pixels
    // made opaque: one pass that writes the page, where a caller's clear
    // and the opaque pass would be two.
    void SetWhiteTargets(bool white) { m_whiteTargets = white; }

private:
    CDrawCanvas* Current(CDrawCanvas* given);
    CDrawPaint BlendedImagePaint() const;
    // Takes the arguments of DrawBitmapAlpha and DrawBitmapDarken plus the cairo operator to
    // composite with.
    void DrawBitmapWithAlpha(CDrawCanvas* canvas, double x, double y, double alpha, CDrawBitmap* bitmap,
                             cairo_operator_t op);
    // The destination is a reference here, so a caller that holds a rectangle pointer, as
    // DrawDIBRect does, must have a real rectangle before it calls.
    void DrawDIBPart(CDrawCanvas* canvas, const uint8_t* low, const uint8_t* high, const CDoubleRect& destination,
                     double sourceLeft, double sourceTop, double sourceRight, double sourceBottom, const void* header,
                     const void* bits);

    MutexHandle m_mutex;
    // Owns its canvases: removing an entry deletes the canvas and leaves raw pointers to it
    // dangling. Growth of the vector moves the owning pointers but not the canvases, so raw
    // pointers survive that.
    std::vector<std::unique_ptr<CDrawCanvas>> m_layers;
    // The canvas BeginGroup made current, until it is released.
    CDrawCanvas* m_groupCanvas = nullptr;
    int m_option = 0;
    // Starts at 0, outside the named codes, so a fresh device composes source over.
    int m_blendMode = 0;
    // Kept per axis, so the horizontal and vertical resolution may differ.
    double m_resolutionX = 72;
    double m_resolutionY = 72;
    CTextGamma m_gamma;
    CDrawPaint m_imagePaint;
    // Has no initialiser here, so the entries mean nothing until they are filled;
    // m_glyphTableValid starts false to match. The colour and gamma beside it have ordinary
    // starting values of 0 and cannot signal an empty table by themselves.
    uint32_t m_glyphTable[256];
    uint32_t m_glyphTableColor = 0;
    double m_glyphTableGamma = 0;
    bool m_glyphTableValid = false;
    bool m_whiteTargets = false;
    // Being a member, the vector can keep its capacity from one use to the next instead of
    // allocating each time.
    std::vector<uint32_t> m_glyphScratch;
};

// Compositing operator of a blend mode code (1 "Normal" to 12 "Exclusion");
// every other code composes source over.
cairo_operator_t BlendModeOperator(int code);
