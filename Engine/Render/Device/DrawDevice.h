// The drawing device over a caller's pixel buffer.
#pragma once

#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/Render/Device/DrawPaint.h"
#include "Engine/Render/Device/GlyphBlend.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/Render/Device/Region.h"

#include <array>
#include <memory>
#include <vector>

class CDrawCanvas;
class CRasterBitmap;

// A saved clip, handed to the caller by SaveState.
class CDrawState {
public:
    explicit CDrawState(const CRegion& clip) : m_clip(clip) {}
    const CRegion& Clip() const { return m_clip; }

private:
    // The clip is the whole of a saved state: render flags, gamma and open layers are not in it,
    // so a restore cannot bring them back from here.
    CRegion m_clip;
};

// Queries on flags, options, gamma and the attach record answer from members kept here, without
// touching the target or a canvas, so they work with nothing attached. The unique_ptr members make
// the device non-copyable.
class CDrawDevice : public IDrawDevice {
public:
    // Render flag bits.
    static constexpr int kFlagFilterBitmaps = 0x02;
    // CDrawPaint::kAntiAliasFlag is 0x01, so render flags cannot go straight into
    // CDrawPaint::SetFlags: 0x04 would leave antiAlias false. Only the bitmap filter bit, 0x02,
    // has the same value in both sets.
    static constexpr int kFlagAntiAlias = 0x04;
    static constexpr int kFlagPathAntiAlias = 0x08;
    static constexpr int kFlagLcdRGB = 0x10;
    static constexpr int kFlagLcdBGR = 0x20;
    static constexpr double kDefaultResolution = 96;

    CDrawDevice();
    // Must be defined where CRasterBitmap and CDrawCanvas are complete types, because the
    // unique_ptr members delete them and this header only declares them.
    ~CDrawDevice() override;

    // A constant that says nothing about whether a target is attached.
    int IsValid() override { return 1; }
    bool AttachTarget(int kind, void* target, unsigned char option, void* reserved, const int* attachRecord) override;
    int DetachTarget() override;
    CDrawBitmap* BeginLayer(int width, int height) override;
    void EndLayer() override;
    // Echoes the argument without storing it, so GetDeviceOption still returns 0 afterwards.
    int SetDeviceOption(int option) override { return option; }
    int GetDeviceOption() override { return 0; }
    void GetResolution(double* x, double* y) override;
    unsigned char GetAttachOption() override { return m_option; }
    CDrawBrush* GetBrush() override;
    CDrawPen* GetPen() override;
    int SetRenderFlags(int flags) override;
    int GetRenderFlags() override { return m_renderFlags; }
    // These three tests are independent of each other: flags of 0x06 give 1 here, 1 for
    // IsAntiAliasing and 0 for IsPathAntiAliasing.
    int IsBitmapFiltering() override { return (m_renderFlags & kFlagFilterBitmaps) ? 1 : 0; }
    int IsAntiAliasing() override { return (m_renderFlags & kFlagAntiAlias) ? 1 : 0; }
    int IsPathAntiAliasing() override { return (m_renderFlags & kFlagPathAntiAlias) ? 1 : 0; }
    int GetLcdTextMode() override { return m_lcdMode; }
    // Does not clear m_glyphTableValid, so code using the glyph table has to compare
    // m_glyphTableGamma with the current gamma.
    void SetTextGamma(double gamma) override { m_gamma.Set(gamma); }
    double GetTextGamma() override { return m_gamma.Gamma(); }
    // Points into the device's own six-int array, so the caller must not free it or keep it longer
    // than the device.
    const int* GetAttachRecord() override { return m_hasAttachRecord ? m_attachRecord.data() : nullptr; }
    CDrawPath* CreatePath(CDrawPath* source) override;
    void StrokePath(CDrawPath* path) override;
    void FillPath(CDrawPath* path) override;
    void FillRect(const CFloatMatrix& matrix, const CDoubleRect& rect) override;
    CDrawState* SaveState() override;
    void RestoreState(CDrawState* state) override;
    void FreeState(CDrawState* state) override;
    bool GetClipBounds(CDoubleRect* bounds) override;
    void ClipPath(CDrawPath* path, int operation) override;
    void ClipRegion(CDrawClip* clip, int operation) override;
    void ClipRect(double left, double top, double right, double bottom, int operation) override;
    CDrawClip* CreateClip() override;
    CDrawBitmap* CreateBitmap(int width, int height) override;
    CDrawBitmap* CreateBitmapFromDIB(const void* header, const void* bits) override;
    CDrawBitmap* LoadBitmapFromStream(IEosStream* stream) override;
    CDrawBitmap* LoadBitmapFromFile(const wchar_t* path) override;
    void ReleaseObject(IDrawObject* object) override;
    void DrawLayer(CDrawBitmap* layer, double x, double y, float alpha, const CFloatMatrix* matrix) override;
    void DrawBitmap(CDrawBitmap* bitmap, const CDoubleRect* rect, float alpha, const CFloatMatrix* matrix) override;
    // Ignores its three arguments.
    unsigned char QueryAttachOption(int, int, int) override { return GetAttachOption(); }
    void DrawGlyphBitmap(const GlyphCoverageImage* glyph, double x, double y) override;
    void DrawPath(CDrawPath* path, bool fill, bool stroke) override;
    void DrawAxialShading(const AxialShadingParams* params) override;
    void DrawRadialShading(const RadialShadingParams* params) override;
    void DrawTriangleShading(const TriangleShadingParams* params) override;
    void DrawTiledBitmap(CDrawBitmap* bitmap, double xStep, double yStep, double originX, double originY,
                         const CDoubleRect* area, int reflect, const CFloatMatrix* matrix) override;

private:
    CDrawCanvas* Canvas() { return m_canvas.get(); }
    // Keeps a bitmap only when it holds pixels.
    static CDrawBitmap* Keep(CDrawBitmap* bitmap);

    // Members are destroyed in reverse order, so the layers and the canvas go before this bitmap;
    // keep it declared first.
    std::unique_ptr<CRasterBitmap> m_target;
    std::unique_ptr<CDrawCanvas> m_canvas;
    // Canvases set aside by open layers, innermost last.
    std::vector<std::unique_ptr<CDrawCanvas>> m_layers;
    int m_dpi = 0;
    int m_format = 0;
    unsigned char m_option = 0;
    std::array<int, 6> m_attachRecord = {};
    bool m_hasAttachRecord = false;
    int m_renderFlags = 0;
    int m_lcdMode = 0;
    CTextGamma m_gamma;
    // Owned by the device: a raw pointer to the pen or brush is dead once the device is destroyed.
    std::unique_ptr<CDrawPen> m_pen;
    std::unique_ptr<CDrawBrush> m_brush;
    CDrawPaint m_imagePaint;
    uint32_t m_glyphTable[256];
    uint32_t m_glyphTableColor = 0;
    double m_glyphTableGamma = 0;
    // Needed because m_glyphTable has no initial contents, and a zero colour and gamma cannot show
    // by themselves that it is unfilled.
    bool m_glyphTableValid = false;
    std::vector<uint8_t> m_lcdScratch;
};
