// A drawing device that records the calls made on it by name and passes
// them to a real device over its own pixel target, so tests check both what
// was asked of the device and what came out.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "support/render/PixelTarget.h"

// Stands between the code under test and a real drawing device: each override hands its arguments
// to inner and passes back any result. Calls that draw, clip, attach, or handle layers and saved
// states first append their method name to calls; the Get methods and those that create or release
// objects leave no entry. The constructor attaches inner to target, so drawing can start at once
// and its result lies in target. Count and Joined then read the log.
class CCallLogDevice final : public IDrawDevice {
public:
    // print: the print flag given at attach time; view: zoom x, zoom y and
    // rotation in degrees, or null for a device without a view record.
    CCallLogDevice(int width = 64, int height = 64, bool print = false, const double* view = nullptr)
        : target(width, height)
    {
        // Three 8-byte doubles fill six 4-byte ints exactly: zoom x in the first two, zoom y in
        // the next two, rotation in the last two. Copying the bytes carries the doubles through an
        // int array unchanged.
        int record[6] = {};
        if (view != nullptr)
            std::memcpy(record, view, 3 * sizeof(double));
        // Attaching inner directly rather than through the override keeps this call out of the
        // log, so calls starts empty.
        inner.AttachTarget(1, &target.buffer, print ? 1 : 0, nullptr, view != nullptr ? record : nullptr);
    }

    std::vector<std::string> calls;
    // Declared before inner, so it is built first and destroyed last: the pixels still exist while
    // inner is being destroyed.
    PixelTarget target;
    CDrawDevice inner;

    // Compares whole names, not parts: after FillPath, DrawPath, FillPath the count for FillPath
    // is 2 and for Path it is 0.
    int Count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& call : calls)
            n += call == name;
        return n;
    }
    // The calls joined by spaces, for comparisons of whole sequences.
    std::string Joined() const
    {
        // The space goes in only once out has text, so SaveState then FillPath gives "SaveState
        // FillPath", and an empty log gives an empty string.
        std::string out;
        for (const std::string& call : calls)
            out += (out.empty() ? "" : " ") + call;
        return out;
    }

    // The comma runs Log first and then yields inner's result, so the name is recorded whatever
    // inner answers.
    int IsValid() override { return Log("IsValid"), inner.IsValid(); }
    bool AttachTarget(int kind, void* t, unsigned char option, void* reserved, const int* record) override
    {
        Log("AttachTarget");
        return inner.AttachTarget(kind, t, option, reserved, record);
    }
    int DetachTarget() override { return Log("DetachTarget"), inner.DetachTarget(); }
    CDrawBitmap* BeginLayer(int w, int h) override { return Log("BeginLayer"), inner.BeginLayer(w, h); }
    void EndLayer() override { Log("EndLayer"), inner.EndLayer(); }
    int SetDeviceOption(int option) override { return Log("SetDeviceOption"), inner.SetDeviceOption(option); }
    int GetDeviceOption() override { return inner.GetDeviceOption(); }
    void GetResolution(double* x, double* y) override { inner.GetResolution(x, y); }
    unsigned char GetAttachOption() override { return inner.GetAttachOption(); }
    // The caller gets inner's own brush, so a colour set through it acts on inner but does not
    // show in calls.
    CDrawBrush* GetBrush() override { return inner.GetBrush(); }
    CDrawPen* GetPen() override { return inner.GetPen(); }
    int SetRenderFlags(int flags) override { return Log("SetRenderFlags"), inner.SetRenderFlags(flags); }
    int GetRenderFlags() override { return inner.GetRenderFlags(); }
    int IsBitmapFiltering() override { return inner.IsBitmapFiltering(); }
    int IsAntiAliasing() override { return inner.IsAntiAliasing(); }
    int IsPathAntiAliasing() override { return inner.IsPathAntiAliasing(); }
    int GetLcdTextMode() override { return inner.GetLcdTextMode(); }
    void SetTextGamma(double gamma) override { Log("SetTextGamma"), inner.SetTextGamma(gamma); }
    double GetTextGamma() override { return inner.GetTextGamma(); }
    const int* GetAttachRecord() override { return inner.GetAttachRecord(); }
    // Objects made here come from inner unwrapped, so the drawing methods can pass them back to
    // inner as they are.
    CDrawPath* CreatePath(CDrawPath* source) override { return inner.CreatePath(source); }
    void StrokePath(CDrawPath* path) override { Log("StrokePath"), inner.StrokePath(path); }
    void FillPath(CDrawPath* path) override { Log("FillPath"), inner.FillPath(path); }
    CDrawState* SaveState() override { return Log("SaveState"), inner.SaveState(); }
    void RestoreState(CDrawState* state) override { Log("RestoreState"), inner.RestoreState(state); }
    void FreeState(CDrawState* state) override { Log("FreeState"), inner.FreeState(state); }
    bool GetClipBounds(CDoubleRect* bounds) override { return inner.GetClipBounds(bounds); }
    void ClipPath(CDrawPath* path, int operation) override { Log("ClipPath"), inner.ClipPath(path, operation); }
    void ClipRegion(CDrawClip* clip, int operation) override { Log("ClipRegion"), inner.ClipRegion(clip, operation); }
    void ClipRect(double l, double t, double r, double b, int operation) override
    {
        Log("ClipRect"), inner.ClipRect(l, t, r, b, operation);
    }
    CDrawClip* CreateClip() override { return inner.CreateClip(); }
    CDrawBitmap* CreateBitmap(int w, int h) override { return inner.CreateBitmap(w, h); }
    CDrawBitmap* CreateBitmapFromDIB(const void* header, const void* bits) override
    {
        return inner.CreateBitmapFromDIB(header, bits);
    }
    CDrawBitmap* LoadBitmapFromStream(IEosStream* stream) override { return inner.LoadBitmapFromStream(stream); }
    CDrawBitmap* LoadBitmapFromFile(const wchar_t* path) override { return inner.LoadBitmapFromFile(path); }
    // Not logged, like the Create methods, so a comparison with Joined does not depend on how many
    // objects the code under test makes and releases.
    void ReleaseObject(IDrawObject* object) override { inner.ReleaseObject(object); }
    void DrawLayer(CDrawBitmap* layer, double x, double y, float alpha, const CFloatMatrix* m) override
    {
        Log("DrawLayer"), inner.DrawLayer(layer, x, y, alpha, m);
    }
    void DrawBitmap(CDrawBitmap* bitmap, const CDoubleRect* rect, float alpha, const CFloatMatrix* m) override
    {
        Log("DrawBitmap"), inner.DrawBitmap(bitmap, rect, alpha, m);
    }
    unsigned char QueryAttachOption(int a, int b, int c) override { return inner.QueryAttachOption(a, b, c); }
    void DrawGlyphBitmap(const GlyphCoverageImage* glyph, double x, double y) override
    {
        Log("DrawGlyphBitmap"), inner.DrawGlyphBitmap(glyph, x, y);
    }
    // One entry is made whatever fill and stroke say, since arguments are not recorded. If inner
    // calls methods of its own to do the work, those stay out of the log, because inner does not
    // know this wrapper.
    void DrawPath(CDrawPath* path, bool fill, bool stroke) override
    {
        Log("DrawPath"), inner.DrawPath(path, fill, stroke);
    }
    void DrawAxialShading(const AxialShadingParams* p) override { Log("DrawAxialShading"), inner.DrawAxialShading(p); }
    void DrawRadialShading(const RadialShadingParams* p) override
    {
        Log("DrawRadialShading"), inner.DrawRadialShading(p);
    }
    void DrawTriangleShading(const TriangleShadingParams* p) override
    {
        Log("DrawTriangleShading"), inner.DrawTriangleShading(p);
    }
    void DrawTiledBitmap(CDrawBitmap* bitmap, double xs, double ys, double ox, double oy, const CDoubleRect* area,
                         int reflect, const CFloatMatrix* m) override
    {
        Log("DrawTiledBitmap"), inner.DrawTiledBitmap(bitmap, xs, ys, ox, oy, area, reflect, m);
    }

private:
    // Copies name into a new string at the end of calls, so the log keeps the order of the calls.
    void Log(const char* name) { calls.emplace_back(name); }
};
