/*
 * Draws glyphs that layout has already placed, either as rendered bitmaps or as outline paths. A
 * text state copies font, scale, direction and paint switches from a text unit, and both painters
 * combine it with the text matrix into one glyph matrix, which the font cache uses to produce a
 * bitmap or an outline. The bitmap painter keeps that matrix between glyphs, so it must be rebuilt
 * when the state changes, while the path painter builds it anew for each glyph because the
 * position is part of it. State, device and path are borrowed and must outlive the drawing calls.
 */
#include "Engine/VELM/PageContent/Fonts/GlyphPainter.h"

#include <cmath>

#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/GlyphBlend.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/Render/Device/IDrawPath.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

namespace {

// Above this many square device units an em is drawn from its outline: a
// bitmap that large costs more than filling the path and caches poorly.
constexpr double kOutlineArea = 16384.0;
// A horizontal scale within 0.0001 of 1 counts as 1 and leaves the matrix alone.
constexpr double kUnitScale = 1e-4;
// Bit of the device's render flags that turns glyph anti-aliasing on.
constexpr int kGlyphRenderBit = 3;

} // namespace

void CXEKTextState::FromTextUnit(const CXEKTextUnit* unit)
{
    *this = CXEKTextState();
    if (unit == nullptr)
        return;
    context = unit->GetContext();
    fontInfo = unit->fontInfo;
    // Must follow the copy of fontInfo, which would otherwise overwrite the size again.
    fontInfo.size = unit->GetEmSize();
    charDirection = unit->charDirection;
    // Points into the unit, so the unit has to outlive this state unless a painter's
    // SetCharDirection replaces the pointer first.
    charDirectionMatrix = &unit->charDirectionMatrix;
    hScale = unit->hScale;
    fill = unit->fill;
    stroke = unit->stroke;
}

CXEKFontCache* CXEKTextState::FontManager() const { return context != nullptr ? context->GetFontCache() : nullptr; }

bool XEKTextNeedsOutlines(const CFloatMatrix& matrix, double em)
{
    CDoubleRect mapped;
    CFloatMatrix::TransformRect(mapped, matrix, CDoubleRect(0, 0, em, em));
    // An em of 12 scaled by 10 covers 120 x 120 = 14400 and stays a bitmap; scaled by 11 it covers
    // 132 x 132 = 17424 and becomes an outline. Exactly 16384 is still a bitmap.
    return mapped.Width() * mapped.Height() > kOutlineArea;
}

int XEKGlyphRenderFlag(IDrawDevice* device)
{
    return device == nullptr ? 1 : (device->GetRenderFlags() >> kGlyphRenderBit) & 1;
}

int XEKGlyphOption(IDrawDevice* device) { return device == nullptr ? 0 : device->GetLcdTextMode(); }

// The device's target query answers whether it draws for print, where
// glyphs go out as outlines.
bool XEKWantsGlyphOutlines(IDrawDevice* device) { return device != nullptr && device->QueryAttachOption(0, 0, 0) != 0; }

CXEKGlyphPainter::CXEKGlyphPainter(CXEKTextState* state, const CFloatMatrix& textMatrix, IDrawDevice* device)
    : m_state(state), m_textMatrix(textMatrix), m_device(device)
{
}

CFloatMatrix CXEKGlyphPainter::GlyphSpace(const CFloatMatrix& then) const
{
    CFloatMatrix out;
    // Scaling comes before the turn, so it stretches the glyph along its own width whatever
    // direction it is then given.
    if (m_state != nullptr && std::fabs(m_state->hScale - 1.0) > kUnitScale)
        out.a = static_cast<float>(m_state->hScale);
    if (m_state != nullptr && m_state->charDirection != 0 && m_state->charDirectionMatrix != nullptr)
        CFloatMatrix::Concat(out, *m_state->charDirectionMatrix, out);
    CFloatMatrix::Concat(out, then, out);
    return out;
}

CXEKGlyphPathPainter::CXEKGlyphPathPainter(CXEKTextState* state, const CFloatMatrix& textMatrix, IDrawDevice* device,
                                           IDrawPath* path, bool resetEachGlyph)
    : CXEKGlyphPainter(state, textMatrix, device), m_path(path), m_reset(resetEachGlyph ? 1 : 0)
{
}

int CXEKGlyphPathPainter::DrawGlyph(double x, double y, int character, const XEKGlyphRecord& glyph, bool vertical)
{
    if (m_state == nullptr)
        return kNoState;
    if (m_state->context == nullptr)
        return kNoContext;
    CXEKFontCache* cache = m_state->FontManager();
    if (cache == nullptr)
        return kNoFontManager;
    if (m_path == nullptr)
        return kNoPath;
    if (m_reset != 0)
        m_path->Reset();
    m_placement = CFloatMatrix();
    m_placement.e = static_cast<float>(x);
    m_placement.f = static_cast<float>(y);
    CFloatMatrix placed;
    // The position goes through the text matrix only. Scale and direction are applied ahead of it
    // in GlyphSpace, so they act around the glyph's own origin and do not shift where it lands.
    CFloatMatrix::Concat(m_placement, m_textMatrix, placed);
    m_work = GlyphSpace(placed);
    const bool antialias = XEKGlyphRenderFlag(m_device) != 0;
    // Index 0 means layout named no glyph, so the cache looks the character up itself; only that
    // route takes the vertical flag.
    const int result =
        glyph.glyphIndex != 0
            ? cache->GlyphOutlineByIndex(m_state->fontInfo, uint32_t(glyph.glyphIndex), m_path, m_work, antialias)
            : cache->CharOutline(m_state->fontInfo, character, m_path, m_work, antialias, vertical);
    if (result != EngineResult::kOk)
        return EngineResult::Propagate(result, kOutlineFailed);
    m_path->SetFillRule(1);
    // With a device the path must really be a CDrawPath, as the cast is unchecked. Without one the
    // outline just stays in the path for the caller.
    if (m_device != nullptr)
        m_device->DrawPath(static_cast<CDrawPath*>(m_path), m_state->fill, m_state->stroke);
    return EngineResult::kOk;
}

CXEKGlyphBitmapPainter::CXEKGlyphBitmapPainter(CXEKTextState* state, const CFloatMatrix& textMatrix,
                                               IDrawDevice* device)
    : CXEKGlyphPainter(state, textMatrix, device)
{
    UpdateMatrix();
}

// The product is stored, so a change to the state's scale or direction reaches the glyphs only
// after another call.
void CXEKGlyphBitmapPainter::UpdateMatrix() { m_glyphMatrix = GlyphSpace(m_textMatrix); }

void CXEKGlyphBitmapPainter::SetCharDirection(int32_t angle)
{
    if (m_state == nullptr)
        return;
    // Equal angles are not enough to skip the work: a state filled from a unit still points at the
    // unit's matrix and has to be switched to this painter's.
    if (angle == m_charDirection && m_state->charDirection == angle &&
        m_state->charDirectionMatrix == &m_charDirectionMatrix)
        return;
    m_charDirection = angle;
    CFloatMatrix::FromRotation(angle, m_charDirectionMatrix);
    m_state->charDirection = angle;
    // From here on the state refers to a member of this painter, so it must not be used for
    // drawing after the painter is gone unless it is filled again.
    m_state->charDirectionMatrix = &m_charDirectionMatrix;
    UpdateMatrix();
}

int CXEKGlyphBitmapPainter::DrawGlyph(double x, double y, int character, const XEKGlyphRecord& glyph, bool vertical)
{
    if (m_state == nullptr)
        return kNoState;
    if (m_state->context == nullptr)
        return kNoContext;
    CXEKFontCache* cache = m_state->FontManager();
    if (cache == nullptr)
        return kNoFontManager;
    if (m_device == nullptr)
        return kNoDevice;
    // A bitmap is a fill: with filling switched off (a draw parameter
    // without fill colour) there is nothing to draw.
    if (!m_state->fill)
        return EngineResult::kOk;
    const bool antialias = XEKGlyphRenderFlag(m_device) != 0;
    const int lcdMode = XEKGlyphOption(m_device);
    XEKGlyphBitmap bitmap;
    int left = 0, top = 0;
    const int result = glyph.glyphIndex != 0
                           ? cache->GlyphBitmapByIndex(m_state->fontInfo, uint32_t(glyph.glyphIndex), m_glyphMatrix,
                                                       antialias, lcdMode, &bitmap, &left, &top)
                           : cache->CharBitmap(m_state->fontInfo, character, m_glyphMatrix, antialias, vertical,
                                               lcdMode, &bitmap, &left, &top);
    if (result != EngineResult::kOk) {
        CXEKFontCache::FreeGlyphBitmap(&bitmap);
        return EngineResult::Propagate(result, kRenderFailed);
    }
    // A glyph without pixels, such as a space, draws nothing and still counts as success.
    if (bitmap.buffer != nullptr && bitmap.width > 0 && bitmap.rows > 0) {
        CDoubleVector origin{x, y};
        // Only the origin is transformed here, and by the text matrix alone, since scale and
        // direction are already in the rendered pixels.
        CFloatMatrix::TransformPoint(m_textMatrix, origin);
        const GlyphCoverageImage image{bitmap.lcdMode, bitmap.width, bitmap.rows, bitmap.pitch, bitmap.buffer};
        // The image borrows the bitmap's buffer, so the bitmap is freed after this call. The top
        // offset counts upwards and is subtracted: origin (100, 200) with left 2 and top 15 draws
        // at (102, 185).
        m_device->DrawGlyphBitmap(&image, origin.x + left, origin.y - top);
    }
    CXEKFontCache::FreeGlyphBitmap(&bitmap);
    return EngineResult::kOk;
}
