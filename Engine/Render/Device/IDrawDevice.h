// The drawing device of the VELM engine: paths, clips, layers, images,
// glyphs and shadings over a caller's pixel buffer. Engines hold a device
// through this interface and obtain it from the device factories.
#pragma once

#include <cstdint>
#include <cstring>

class CDoubleRect;
class CDrawBitmap;
class CDrawBrush;
class CDrawClip;
class CDrawPath;
class CDrawPen;
class CDrawState;
class CFloatMatrix;
class IDrawObject;
class IEosStream;
struct AxialShadingParams;
struct GlyphCoverageImage;
struct RadialShadingParams;
struct TriangleShadingParams;

class IDrawDevice {
public:
    virtual ~IDrawDevice() = default;

    virtual int IsValid() = 0;
    virtual bool AttachTarget(int kind, void* target, unsigned char option, void* reserved,
                              const int* attachRecord) = 0;
    virtual int DetachTarget() = 0;
    virtual CDrawBitmap* BeginLayer(int width, int height) = 0;
    virtual void EndLayer() = 0;
    virtual int SetDeviceOption(int option) = 0;
    virtual int GetDeviceOption() = 0;
    virtual void GetResolution(double* x, double* y) = 0;
    virtual unsigned char GetAttachOption() = 0;
    virtual CDrawBrush* GetBrush() = 0;
    virtual CDrawPen* GetPen() = 0;
    virtual int SetRenderFlags(int flags) = 0;
    virtual int GetRenderFlags() = 0;
    virtual int IsBitmapFiltering() = 0;
    virtual int IsAntiAliasing() = 0;
    virtual int IsPathAntiAliasing() = 0;
    virtual int GetLcdTextMode() = 0;
    virtual void SetTextGamma(double gamma) = 0;
    virtual double GetTextGamma() = 0;
    virtual const int* GetAttachRecord() = 0;
    // The view record given at attach time (zoom x, zoom y, rotation in
    // degrees, three doubles laid over the attach record): false without one.
    bool GetViewRecord(double record[3])
    {
        const int* raw = GetAttachRecord();
        if (raw == nullptr)
            return false;
        std::memcpy(record, raw, 3 * sizeof(double));
        return true;
    }
    virtual CDrawPath* CreatePath(CDrawPath* source) = 0;
    virtual void StrokePath(CDrawPath* path) = 0;
    virtual void FillPath(CDrawPath* path) = 0;
    // Fills the rectangle's four corners, mapped by the matrix, with the
    // brush: the figure AddTransformedRectToPath makes, filled as FillPath
    // fills it. A device that can lay the figure down without a path object
    // does so; the rest go through a path.
    virtual void FillRect(const CFloatMatrix& matrix, const CDoubleRect& rect);
    virtual CDrawState* SaveState() = 0;
    virtual void RestoreState(CDrawState* state) = 0;
    virtual void FreeState(CDrawState* state) = 0;
    virtual bool GetClipBounds(CDoubleRect* bounds) = 0;
    virtual void ClipPath(CDrawPath* path, int operation) = 0;
    virtual void ClipRegion(CDrawClip* clip, int operation) = 0;
    virtual void ClipRect(double left, double top, double right, double bottom, int operation) = 0;
    virtual CDrawClip* CreateClip() = 0;
    virtual CDrawBitmap* CreateBitmap(int width, int height) = 0;
    virtual CDrawBitmap* CreateBitmapFromDIB(const void* header, const void* bits) = 0;
    virtual CDrawBitmap* LoadBitmapFromStream(IEosStream* stream) = 0;
    virtual CDrawBitmap* LoadBitmapFromFile(const wchar_t* path) = 0;
    virtual void ReleaseObject(IDrawObject* object) = 0;
    virtual void DrawLayer(CDrawBitmap* layer, double x, double y, float alpha, const CFloatMatrix* matrix) = 0;
    virtual void DrawBitmap(CDrawBitmap* bitmap, const CDoubleRect* rect, float alpha, const CFloatMatrix* matrix) = 0;
    virtual unsigned char QueryAttachOption(int a, int b, int c) = 0;
    virtual void DrawGlyphBitmap(const GlyphCoverageImage* glyph, double x, double y) = 0;
    virtual void DrawPath(CDrawPath* path, bool fill, bool stroke) = 0;
    virtual void DrawAxialShading(const AxialShadingParams* params) = 0;
    virtual void DrawRadialShading(const RadialShadingParams* params) = 0;
    virtual void DrawTriangleShading(const TriangleShadingParams* params) = 0;
    virtual void DrawTiledBitmap(CDrawBitmap* bitmap, double xStep, double yStep, double originX, double originY,
                                 const CDoubleRect* area, int reflect, const CFloatMatrix* matrix) = 0;
};
