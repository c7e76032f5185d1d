/*
 * Measures glyphs in unscaled font units through FreeType, so one reading serves every text size.
 * The two load functions put the glyph into the face's shared slot and convert from there, by the
 * caller's factors or by the em. The advance table asks FreeType only for what it has not stored
 * and answers repeats from memory.
 */
#include "Engine/Render/Font/GlyphMetrics.h"

#include <climits>
#include <new>

#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include "Engine/Render/Font/GlyphRequest.h"

FT_Error LoadGlyphMetrics(FT_Face face, FT_UInt glyph, double kx, double ky, GlyphMetrics* metrics)
{
    const FT_Error error = FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE);
    if (error != 0) {
        return error;
    }
    // The slot belongs to the face and the next load overwrites it, so the values are copied out
    // here. With kx 0.01 a width of 1200 font units becomes 12.
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    *metrics = GlyphMetrics{m.width * kx,       m.height * ky,       m.horiBearingX * kx, m.horiBearingY * ky,
                            m.horiAdvance * kx, m.vertBearingX * kx, m.vertBearingY * ky, m.vertAdvance * ky};
    return 0;
}

bool LoadGlyphEmBox(FT_Face face, FT_UInt glyph, GlyphBox* box)
{
    if (face == nullptr || face->units_per_EM == 0 ||
        FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return false;
    }
    FT_BBox cbox;
    // The control box also spans off-curve points, so it can be larger than the inked shape.
    FT_Outline_Get_CBox(&face->glyph->outline, &cbox);
    const double em = face->units_per_EM;
    box->left = static_cast<double>(cbox.xMin) / em;
    box->bottom = static_cast<double>(cbox.yMin) / em;
    box->right = static_cast<double>(cbox.xMax) / em;
    box->top = static_cast<double>(cbox.yMax) / em;
    return true;
}

bool CGlyphAdvances::Get(FT_Face face, FT_UInt glyph, FT_Fixed* advance)
{
    if (face == nullptr) {
        return false;
    }
    if (face->num_glyphs <= 0 || glyph >= static_cast<FT_UInt>(face->num_glyphs)) {
        return FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, advance) == 0;
    }
    // Only the glyph count ties the table to a face: one object must serve one face, or be cleared
    // before another.
    if (m_advances.size() != static_cast<size_t>(face->num_glyphs)) {
        try {
            m_advances.assign(static_cast<size_t>(face->num_glyphs), kUnread);
        } catch (const std::bad_alloc&) {
            m_advances.clear();
            return FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, advance) == 0;
        }
    }
    int32_t& known = m_advances[glyph];
    if (known != kUnread) {
        *advance = known;
        return true;
    }
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, advance) != 0) {
        return false;
    }
    // A value that does not fit, or equals the marker, is returned but not stored, so the next
    // call asks the face again.
    if (*advance > kUnread && *advance <= INT32_MAX) {
        known = static_cast<int32_t>(*advance);
    }
    return true;
}
