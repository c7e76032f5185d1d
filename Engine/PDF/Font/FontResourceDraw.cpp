// The drawing half of the text object: queued strings become glyph images,
// grey boxes or outlines on the PDF device, and clip-mode glyphs become the
// text clip that ET applies.
#include "Engine/PDF/Font/FontResource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Engine/Base/FloatMatrix.h"
#include "Engine/PDF/Font/Font.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Path.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/GlyphBlend.h"
#include "Engine/Render/Device/IPDFDrawDevice.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "Engine/Render/Device/PathData.h"
#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/GlyphRequest.h"

namespace {

constexpr int kGlyphClipIntersect = 1;
constexpr int kGlyphRuleNonzero = 1;
constexpr int kTextAntiAliasFlag = 8;
constexpr int kPathAntiAliasFlag = 4;
// Off-diagonal parts of the glyph matrix within this count as upright (the
// font cache draws upright bitmaps only).
constexpr double kUprightEpsilon = 0.0001;
// The pixel sizes an outline is asked for at: its points come in 1/64 pixel,
// so an outline asked for at the drawn size is exact to 1/64 device pixel.
constexpr int kMinOutlinePixels = 8;
constexpr int kMaxOutlinePixels = 2048;
// A substitute glyph this much wider than its width, or less, is drawn as
// it is.
constexpr double kFitSlack = 0.02;
// BITMAPINFOHEADER offsets.
constexpr size_t kDibHeaderSize = 40;
constexpr size_t kDibHeightOffset = 8;

// (int)(c x 255) to the nearest integer, halves away from zero, within a byte.
uint32_t ColorByte(double c) { return static_cast<uint32_t>(DPKRoundHalfAway(DPKClampUnit(c) * 255)); }

void NegateDibHeight(uint8_t* header)
{
    int32_t height = 0;
    std::memcpy(&height, header + kDibHeightOffset, 4);
    height = -height;
    std::memcpy(header + kDibHeightOffset, &height, 4);
}

void PutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

// What every glyph of one DrawGlyphs call shares.
struct CDPKFontResource::GlyphPass {
    IPDFDrawDevice* device = nullptr;
    CDrawCanvas* context = nullptr;
    const DPKMatrix* objectMatrix = nullptr;
    const DPKRect* clip = nullptr;
    CDPKGState* state = nullptr;
    void* passThrough1 = nullptr;
    void* passThrough2 = nullptr;
    int antiAlias = 0;
    CFontCache* cache = nullptr;
    DPKTextRunInfo info;
    DPKMatrix toDevice;     // CTM x object matrix
    DPKMatrix textToDevice; // linear part of text matrix x CTM x object matrix
    uint32_t argb = 0xFF000000;
    GlyphFontRequest bitmapFont;
    GlyphFontRequest outlineFont;
    int outlinePixels = 0;
    bool upright = true;
    // Culling: the object matrix's scales and the glyph's extent.
    double cullScaleX = 1, cullScaleY = 1;
    double cullWidth = 0, cullHeight = 0;
    // The glyph being drawn: its narrowing across (GlyphFit).
    double fit = 1;
};

CDPKFontResource::~CDPKFontResource() = default;

void CDPKFontResource::GetRunInfo(const CDPKGState* state, DPKTextRunInfo* info) const
{
    RunInfoUnder(state, state != nullptr ? state->ctm : DPKMatrix{}, info);
}

void CDPKFontResource::RunInfoUnder(const CDPKGState* state, const DPKMatrix& ctm, DPKTextRunInfo* info) const
{
    if (info == nullptr)
        return;
    const DPKMatrix& t = textMatrix;
    DPKMatrix r;
    r.a = t.a * ctm.a + t.b * ctm.c;
    r.b = t.a * ctm.b + t.b * ctm.d;
    r.c = t.c * ctm.a + t.d * ctm.c;
    r.d = t.c * ctm.b + t.d * ctm.d;
    double p1 = 0, p2 = 0, p3 = 0, p4 = 0, e = 0, f = 0;
    DPKDecomposeMatrix(r, p1, p2, p3, p4, e, f);
    const double s = fontSize;
    const double tz = horizontalScaling;
    info->scaledSize = s * tz;
    info->size = s;
    info->glyphMatrix[0] = static_cast<float>(p1 * tz);
    info->glyphMatrix[1] = static_cast<float>(-p2);
    info->glyphMatrix[2] = static_cast<float>(-p3);
    info->glyphMatrix[3] = static_cast<float>(-p4);
    if (s < 0) {
        info->glyphMatrix[0] = -info->glyphMatrix[0];
        info->glyphMatrix[3] = -info->glyphMatrix[3];
    }
    info->fillColor[0] = info->fillColor[1] = info->fillColor[2] = 0;
    if (state != nullptr && state->fillColorSpace != nullptr)
        state->fillColorSpace->ToRGB(state->fillColor, info->fillColor, 0);
    if (font != nullptr) {
        info->fontName = DPKFontWideName(*font);
        info->embedded = font->IsEmbedded() ? 1 : 0;
        info->programObject = font->GetProgramObject();
        info->fontId = font->GetFontId();
        info->charset = font->GetCharset();
        info->vertical = font->IsVertical();
        info->style = font->GetStyle();
    }
}

int CDPKFontResource::Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix,
                           const DPKRect* clip, int drawFlags, CDPKGState* state, void* passThrough1,
                           void* passThrough2)
{
    if (type3 != 0)
        return DrawType3Bracket(device, context, objectMatrix, clip, drawFlags, state, passThrough1, passThrough2);
    return DrawGlyphs(device, context, objectMatrix, clip, drawFlags, state, passThrough1, passThrough2);
}

int CDPKFontResource::DrawGlyphs(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix,
                                 const DPKRect* clip, int drawFlags, CDPKGState* state, void* passThrough1,
                                 void* passThrough2)
{
    if (device == nullptr || state == nullptr)
        return 0;
    // The text clip is collected along the objects of one BT ... ET: each
    // object continues the previous object's path, so a clip-mode string
    // followed by one in another mode still reaches ET.
    m_textClip = m_previous != nullptr ? m_previous->m_textClip : nullptr;
    bool shows = false;
    for (const auto& shown : m_strings)
        shows = shows || !shown.bytes.empty();
    const bool clipMode = renderMode >= 4 && renderMode <= 7;
    if (clipMode && shows && m_textClip == nullptr) {
        CDrawPath* path = device->CreatePath(nullptr);
        if (path != nullptr)
            m_textClip.reset(path);
    }

    if (font != nullptr && shows) {
        GlyphPass pass;
        pass.device = device;
        pass.context = context;
        pass.objectMatrix = &objectMatrix;
        pass.clip = clip;
        pass.state = state;
        pass.passThrough1 = passThrough1;
        pass.passThrough2 = passThrough2;
        pass.antiAlias = (drawFlags & kTextAntiAliasFlag) != 0 ? 1 : 0;
        CDPKParser* document = font->GetDocument();
        pass.cache = document != nullptr ? document->GetFontCache() : nullptr;
        DPKMultiplyMatrix(state->ctm, objectMatrix, pass.toDevice);
        // Glyph sizes follow the whole mapping to the device, the object
        // matrix included: it carries the zoom.
        RunInfoUnder(state, pass.toDevice, &pass.info);
        DPKMatrix linear = textMatrix;
        linear.e = linear.f = 0;
        DPKMultiplyMatrix(linear, pass.toDevice, pass.textToDevice);
        pass.textToDevice.e = pass.textToDevice.f = 0;
        const double alpha = DPKClampUnit(state->fillAlpha);
        pass.argb = ColorByte(alpha) << 24 | ColorByte(pass.info.fillColor[0]) << 16 |
                    ColorByte(pass.info.fillColor[1]) << 8 | ColorByte(pass.info.fillColor[2]);
        if (pass.cache != nullptr)
            pass.cache->SetMaskMode(maskMode);
        pass.upright = std::fabs(pass.info.glyphMatrix[1]) <= kUprightEpsilon &&
                       std::fabs(pass.info.glyphMatrix[2]) <= kUprightEpsilon;
        double g1 = 0, g2 = 0, g3 = 0, g4 = 0, ge = 0, gf = 0;
        DPKDecomposeMatrix(objectMatrix, g1, g2, g3, g4, ge, gf);
        pass.cullWidth = std::fabs(pass.info.scaledSize * g1);
        pass.cullHeight = std::fabs(pass.info.size * g4);
        const bool turned = std::fabs(objectMatrix.b) > kUprightEpsilon || std::fabs(objectMatrix.c) > kUprightEpsilon;
        pass.cullScaleX = turned ? g1 : objectMatrix.a;
        pass.cullScaleY = turned ? g4 : objectMatrix.d;

        const wchar_t* fontName = pass.info.fontName.GetString();
        GlyphFontRequest& bitmapFont = pass.bitmapFont;
        bitmapFont.fontName = fontName;
        bitmapFont.embedded = pass.info.embedded;
        bitmapFont.fontId = pass.info.fontId;
        bitmapFont.vertical = pass.info.vertical;
        bitmapFont.a = pass.info.glyphMatrix[0];
        bitmapFont.d = pass.info.glyphMatrix[3];
        // The glyph matrix holds the horizontal scaling already.
        bitmapFont.sizeX = pass.info.size;
        bitmapFont.sizeY = pass.info.size;
        // Pages are drawn at any scale: glyphs keep their exact size and
        // their place along the line.
        bitmapFont.exact = 1;
        GlyphFontRequest& outlineFont = pass.outlineFont;
        outlineFont = bitmapFont;
        outlineFont.a = 1;
        outlineFont.d = 1;
        const double s = fontSize;
        const DPKMatrix& f = pass.textToDevice;
        const double em =
            std::max(std::fabs(s * horizontalScaling) * std::hypot(f.a, f.b), std::fabs(s) * std::hypot(f.c, f.d));
        pass.outlinePixels = std::isfinite(em) ? std::clamp(static_cast<int>(std::lround(std::min(em, 1e6))),
                                                            kMinOutlinePixels, kMaxOutlinePixels)
                                               : kMinOutlinePixels;
        outlineFont.sizeX = pass.outlinePixels;
        outlineFont.sizeY = pass.outlinePixels;

        const int vertical = font->IsVertical();
        double startX = 0, startY = 0;
        StartPosition(&startX, &startY);
        positionX = startX;
        positionY = startY;
        for (const auto& shown : m_strings) {
            // The adjustment moves against the writing direction; only a
            // horizontal advance is scaled horizontally.
            double v = shown.adjustment * -0.001 * s;
            if (vertical == 0)
                v *= horizontalScaling;
            AdvanceByAmount(v, vertical);
            const auto* bytes = reinterpret_cast<const uint8_t*>(shown.bytes.data());
            int left = static_cast<int>(shown.bytes.size());
            while (left > 0) {
                DPKGlyphRecord record;
                // Placed in user space; the CTM and the object matrix follow.
                const int n = NextGlyph(nullptr, bytes, left, vertical, &record, nullptr);
                if (n < 1) {
                    delete[] record.glyphName;
                    break;
                }
                // Invisible text still advances, so the text after it lands
                // where it belongs; it asks nothing of the font cache. Type 3
                // glyphs are drawn by their glyph procedures, never here.
                if (renderMode != 3 && type3 == 0)
                    DrawPlacedGlyph(pass, record);
                delete[] record.glyphName;
                bytes += n;
                left -= n;
            }
        }
    }

    if (m_holdClip == 0)
        ApplyTextClip(device, context);
    return 1;
}

void CDPKFontResource::ApplyTextClip(IPDFDrawDevice* device, CDrawCanvas* context)
{
    if (m_textEnded != 0 && m_textClip != nullptr && device != nullptr) {
        device->ClipPath(context, m_textClip.get(), kGlyphClipIntersect, kGlyphRuleNonzero);
        m_textClip.reset();
    }
}

void CDPKFontResource::DrawPlacedGlyph(GlyphPass& pass, const DPKGlyphRecord& record)
{
    const DPKMatrix& toDevice = pass.toDevice;
    double x = 0, y = 0;
    DPKTransformPoint(record.x, record.y, x, y, toDevice);
    if (!std::isfinite(x) || !std::isfinite(y))
        return;

    // Culling, in the space of the clip rectangle the page renderer hands
    // over: the page scaled by the object matrix, without its offset, y up.
    // The box runs one em along the line from the origin and from 0.3 em
    // below the baseline to one em above it; turned or slanted text takes
    // one em every way.
    if (pass.clip != nullptr) {
        double px = 0, py = 0;
        DPKTransformPoint(record.x, record.y, px, py, pass.state->ctm);
        const double left = std::fabs(px * pass.cullScaleX);
        const double base = std::fabs(py * pass.cullScaleY);
        const double w = pass.cullWidth;
        const double h = pass.cullHeight;
        DPKRect box{left, base + h, left + w, base - kCullDescent * h};
        if (!pass.upright) {
            const double r = std::max(w, h);
            box = DPKRect{left - r, base + r, left + r, base - r};
        }
        const DPKRect& c = *pass.clip;
        const DPKRect clipBox{std::min(c.left, c.right), std::max(c.top, c.bottom), std::max(c.left, c.right),
                              std::min(c.top, c.bottom)};
        if (DPKRectsDisjoint(box, clipBox) != 0)
            return;
    }

    pass.fit = GlyphFit(pass, record);
    bool outline = renderMode != 0;
    if (!outline) {
        const CDPKColorSpace* space = pass.state->fillColorSpace;
        const bool pattern = space != nullptr && space->GetFamily() == kDPKFamilyPattern;
        const bool black = (pass.argb & 0xFFFFFF) == 0;
        const auto* words = static_cast<const int32_t*>(pass.passThrough2);
        const bool upright = std::fabs(pass.info.glyphMatrix[1]) <= kUprightEpsilon &&
                             std::fabs(pass.info.glyphMatrix[2]) <= kUprightEpsilon;
        outline =
            pattern || (pass.passThrough1 != nullptr && ((words != nullptr && words[1] != 1) || !black)) || !upright;
    }
    if (outline)
        DrawGlyphOutline(pass, record, record.x, record.y);
    else
        DrawGlyphImage(pass, record, x, y);
}

double CDPKFontResource::GlyphFit(GlyphPass& pass, const DPKGlyphRecord& record)
{
    // Simple fonts only, and the codes their Widths give: a composite
    // font's substitute face (an ideographic one, as a rule) has advances
    // of its own that its W entries are not measured against, and widths
    // from a table of standard metrics say nothing of the file's font.
    if (pass.cache == nullptr || font->IsEmbedded() || font->IsCID() != 0 || type3 != 0 || record.advance <= 0 ||
        !font->HasFileWidth(record.code))
        return 1;
    double fit = 1;
    if (font->FindGlyphFit(record.code, &fit))
        return fit;
    GlyphRequest glyph;
    glyph.code = static_cast<int>(record.code);
    glyph.unicode = static_cast<int>(font->DrawnCharacter(record.code, record.unicode[0]));
    glyph.fallbackGlyph = static_cast<int>(record.glyphIndex);
    glyph.glyphName = record.glyphName;
    double advance = 0;
    fit = 1;
    // A face whose advance is about the width (the metric twins of the
    // standard faces) is left as drawn; a wider glyph is narrowed, a
    // narrower one never widened.
    if (pass.cache->GetGlyphEmAdvance(pass.bitmapFont, glyph, &advance) != 0 &&
        record.advance < advance * (1 - kFitSlack))
        fit = record.advance / advance;
    font->KeepGlyphFit(record.code, fit);
    return fit;
}

void CDPKFontResource::DrawGlyphImage(GlyphPass& pass, const DPKGlyphRecord& record, double x, double y)
{
    IPDFDrawDevice* device = pass.device;
    const DPKTextRunInfo& info = pass.info;
    GlyphRequest glyph;
    glyph.code = static_cast<int>(record.code);
    glyph.unicode = static_cast<int>(font->DrawnCharacter(record.code, record.unicode[0]));
    glyph.fallbackGlyph = static_cast<int>(record.glyphIndex);
    glyph.glyphName = record.glyphName;
    glyph.originX = x;
    glyph.originY = y;
    const uint8_t bgr[3] = {static_cast<uint8_t>(pass.argb), static_cast<uint8_t>(pass.argb >> 8),
                            static_cast<uint8_t>(pass.argb >> 16)};

    if (pass.passThrough1 == nullptr) {
        const double width = std::fabs(info.size * info.glyphMatrix[0]);
        const double height = std::fabs(info.size * info.glyphMatrix[3]);
        if (width + height >= kGreekingSize) {
            if (pass.cache == nullptr)
                return;
            GlyphBitmapView view;
            double left = 0, top = 0;
            GlyphFontRequest fitted = pass.bitmapFont;
            fitted.a = static_cast<float>(fitted.a * pass.fit);
            pass.cache->GetGlyphBitmapLocked(fitted, glyph, pass.antiAlias, &view, &left, &top, 1);
            if (view.pixels != nullptr && view.width > 0 && view.rows > 0) {
                const GlyphCoverageImage image{0, view.width, view.rows, view.pitch, view.pixels};
                DPKSetDeviceBlendMode(pass.state->blendMode, device);
                // The bitmap is made for a baseline on a pixel edge: the
                // nearest edge to the origin (halves away from zero), so a
                // baseline part-way into a pixel moves the glyph by less
                // than half a pixel either way.
                device->DrawGlyphBitmap(pass.context, &image, DPKRoundHalfAway(left), DPKRoundHalfAway(top), pass.argb);
                DPKResetDeviceBlendMode(device);
            }
            CFontCache::FreeGlyphHandles(&view);
            return;
        }
        // Too small to read: a grey box of the glyph's size in a lighter
        // colour, one bit per pixel, every byte the same pattern.
        const int w = static_cast<int>(width);
        const int h = static_cast<int>(height);
        if (w < 1 || h < 1)
            return;
        const size_t rowBytes = static_cast<size_t>((w + 31) / 32) * 4;
        std::vector<uint8_t> header(kDibHeaderSize + 8, 0);
        PutLE32(&header[0], kDibHeaderSize);
        PutLE32(&header[4], static_cast<uint32_t>(w));
        // Rows run top down on the y-down device.
        PutLE32(&header[kDibHeightOffset], static_cast<uint32_t>(-h));
        header[12] = 1; // planes
        header[14] = 1; // bits per pixel
        PutLE32(&header[20], static_cast<uint32_t>(rowBytes * static_cast<size_t>(h)));
        PutLE32(&header[kDibHeaderSize], 0xFFFFFF);
        PutLE32(&header[kDibHeaderSize + 4], 0);
        std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(h), kGreekingPattern);
        uint8_t light[3];
        for (int i = 0; i < 3; ++i)
            light[i] = static_cast<uint8_t>(bgr[i] + std::min(255 - bgr[i], kGreekingLighten));
        DPKSetDeviceBlendMode(pass.state->blendMode, device);
        device->DrawMaskDIBAt(pass.context, x, y - h, header.data(), pixels.data(), light,
                              CPDFDrawDevice::kImageMaskMode);
        DPKResetDeviceBlendMode(device);
        return;
    }

    if (pass.cache == nullptr)
        return;
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    double left = 0, top = 0;
    pass.cache->GetGlyphImageLockedNoMetrics(pass.bitmapFont, glyph, &header, &pixels, &left, &top, 0);
    if (header != nullptr && pixels != nullptr) {
        // The glyph's rows come top first.
        NegateDibHeight(header);
        DPKSetDeviceBlendMode(pass.state->blendMode, device);
        device->DrawMaskDIBAt(pass.context, DPKRoundHalfAway(left), DPKRoundHalfAway(top), header, pixels, bgr,
                              CPDFDrawDevice::kImageMaskMode);
        DPKResetDeviceBlendMode(device);
    }
    CFontCache::FreeGlyphBuffers(&header, &pixels);
}

void CDPKFontResource::DrawGlyphOutline(GlyphPass& pass, const DPKGlyphRecord& record, double userX, double userY)
{
    if (pass.cache == nullptr)
        return;
    IPDFDrawDevice* device = pass.device;
    std::unique_ptr<CDrawPath> outline(device->CreatePath(nullptr));
    if (outline == nullptr || outline->Data() == nullptr)
        return;
    GlyphRequest glyph;
    glyph.code = static_cast<int>(record.code);
    glyph.unicode = static_cast<int>(font->DrawnCharacter(record.code, record.unicode[0]));
    glyph.fallbackGlyph = static_cast<int>(record.glyphIndex);
    glyph.glyphName = record.glyphName;
    // The outline comes in pixels of the asked size, y up, from the glyph
    // origin; this maps it into user space, where the path painting and the
    // clip take it as they take any path.
    const double unit = fontSize / pass.outlinePixels;
    const DPKMatrix& t = textMatrix;
    const double sx = unit * horizontalScaling * pass.fit;
    const float transform[6] = {static_cast<float>(sx * t.a),   static_cast<float>(sx * t.b),
                                static_cast<float>(unit * t.c), static_cast<float>(unit * t.d),
                                static_cast<float>(userX),      static_cast<float>(userY)};
    if (pass.cache->GetGlyphPath(pass.outlineFont, glyph, outline.get(), transform) == 0)
        return;

    const bool fill = renderMode == 0 || renderMode == 2 || renderMode == 4 || renderMode == 6;
    const bool stroke = renderMode == 1 || renderMode == 2 || renderMode == 5 || renderMode == 6;
    if (fill || stroke) {
        CDPKPath path;
        const std::vector<PathVerb>& verbs = outline->Data()->Verbs();
        const std::vector<PathPoint>& points = outline->Data()->Points();
        size_t at = 0;
        for (PathVerb verb : verbs) {
            const int count = CPathData::PointCount(verb);
            if (at + static_cast<size_t>(count) > points.size())
                break;
            const PathPoint* p = points.data() + at;
            switch (verb) {
            case PathVerb::kMove:
                path.AddSegment(kDPKSegmentMove, p[0].x, p[0].y);
                break;
            case PathVerb::kLine:
                path.AddSegment(kDPKSegmentLine, p[0].x, p[0].y);
                break;
            case PathVerb::kQuad: {
                // Not made by the glyph outlines; raised to a cubic anyway.
                PathPoint start = at > 0 ? points[at - 1] : p[0];
                path.AddSegment(kDPKSegmentCurve, (start.x + 2 * p[0].x) / 3, (start.y + 2 * p[0].y) / 3,
                                (p[1].x + 2 * p[0].x) / 3, (p[1].y + 2 * p[0].y) / 3, p[1].x, p[1].y);
                break;
            }
            case PathVerb::kCubic:
                path.AddSegment(kDPKSegmentCurve, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
                break;
            case PathVerb::kClose:
                path.AddSegment(kDPKSegmentClose);
                break;
            }
            at += static_cast<size_t>(count);
        }
        path.paintOp = fill && stroke ? kDPKPaintFillStroke : fill ? kDPKPaintFill : kDPKPaintStroke;
        path.Draw(device, pass.context, *pass.objectMatrix, pass.clip, pass.antiAlias != 0 ? kPathAntiAliasFlag : 0,
                  pass.state, pass.passThrough1, pass.passThrough2);
    }

    if (renderMode >= 4 && renderMode <= 7 && m_textClip != nullptr) {
        const DPKMatrix& m = pass.toDevice;
        CFloatMatrix toDevice;
        toDevice.a = static_cast<float>(m.a);
        toDevice.b = static_cast<float>(m.b);
        toDevice.c = static_cast<float>(m.c);
        toDevice.d = static_cast<float>(m.d);
        toDevice.e = static_cast<float>(m.e);
        toDevice.f = static_cast<float>(m.f);
        outline->Transform(&toDevice);
        m_textClip->AddPath(outline.get(), nullptr);
    }
}
