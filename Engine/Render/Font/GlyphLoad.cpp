/*
 * Loads a glyph at a given size, applies simulated weight, slant and placement to its outline, and
 * turns a loaded glyph into a bitmap one. LoadSimulatedGlyph gives the caller a glyph of its own,
 * while LoadSimulatedOutline leaves its result in the face's slot, where the next load on that
 * face replaces it. Both embolden in the slot first, then slant, then place.
 */
#include "Engine/Render/Font/GlyphLoad.h"

#include <cmath>

#include FT_OUTLINE_H
#include FT_SIZES_H

namespace {

constexpr double kGlyphLoadPi = 3.141592653589793;

// Weight and slant on an outline of the size's face; the placement is left
// to the caller, which holds the outline either in the slot or in a glyph.
void EmboldenOutline(FT_Size size, FT_Outline* outline, int weight)
{
    if (weight == 400)
        return;
    // The em in 1/64 pixel; a weight below 400 thins the outline.
    const FT_Pos em = FT_MulFix(size->face->units_per_EM, size->metrics.y_scale);
    // For an 18 pixel em, 1152 units, weight 700 gives 300 * 16 / 100 = 48 units, or three
    // quarters of a pixel.
    FT_Outline_Embolden(outline, (weight - 400) * (em / 72) / 100);
}

FT_Matrix SlantMatrixOf(FT_Fixed slant) { return FT_Matrix{0x10000, slant, 0, 0x10000}; }

} // namespace

// 12 degrees has a tangent of about 0.2126, giving 13930 in 16.16.
FT_Fixed SlantOfAngle(double degrees) { return FT_Fixed(std::tan(degrees * kGlyphLoadPi / 180) * 65536); }

FT_Error LoadSimulatedGlyph(FT_Size size, FT_UInt index, FT_Int32 flags, const GlyphSimulation& simulation,
                            FT_Glyph* out)
{
    *out = nullptr;
    if (size == nullptr)
        return FT_Err_Invalid_Size_Handle;
    // A face draws at its active size, which another lookup of the same
    // face may have changed since this size was found.
    FT_Activate_Size(size);
    const FT_Face face = size->face;
    if (const FT_Error error = FT_Load_Glyph(face, index, flags))
        return error;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
        EmboldenOutline(size, &slot->outline, simulation.weight);
    FT_Glyph glyph = nullptr;
    // The glyph is a copy of the slot's outline, so the transforms below do not touch the slot,
    // which keeps only the emboldening.
    if (const FT_Error error = FT_Get_Glyph(slot, &glyph))
        return error;
    if (glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (simulation.slant != 0) {
            const FT_Matrix slant = SlantMatrixOf(simulation.slant);
            FT_Glyph_Transform(glyph, &slant, nullptr);
        }
        if (simulation.place) {
            FT_Vector shift = simulation.shift;
            const bool moves = shift.x != 0 || shift.y != 0;
            // The matrix is applied before the shift, so the shift is not scaled or turned by it.
            // FT_Glyph_Transform also applies the matrix to the glyph's advance.
            FT_Glyph_Transform(glyph, &simulation.matrix, moves ? &shift : nullptr);
        }
    }
    *out = glyph;
    return 0;
}

FT_Error LoadSimulatedOutline(FT_Size size, FT_UInt index, FT_Int32 flags, const GlyphSimulation& simulation)
{
    if (size == nullptr)
        return FT_Err_Invalid_Size_Handle;
    FT_Activate_Size(size);
    if (const FT_Error error = FT_Load_Glyph(size->face, index, flags))
        return error;
    FT_GlyphSlot slot = size->face->glyph;
    // A slot without an outline still counts as success, so a caller must check the slot's format
    // before walking an outline.
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return 0;
    FT_Outline* outline = &slot->outline;
    EmboldenOutline(size, outline, simulation.weight);
    if (simulation.slant != 0) {
        const FT_Matrix slant = SlantMatrixOf(simulation.slant);
        FT_Outline_Transform(outline, &slant);
    }
    if (simulation.place) {
        FT_Outline_Transform(outline, &simulation.matrix);
        if (simulation.shift.x != 0 || simulation.shift.y != 0)
            FT_Outline_Translate(outline, simulation.shift.x, simulation.shift.y);
    }
    return 0;
}

FT_Error RasteriseGlyph(FT_Glyph glyph, FT_Render_Mode mode, FT_Glyph* out)
{
    *out = nullptr;
    FT_Glyph rendered = glyph;
    FT_Error error = 0;
    // The final 0 tells FreeType not to destroy the source; only the local pointer is replaced by
    // the new bitmap glyph.
    if (glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        error = FT_Glyph_To_Bitmap(&rendered, mode, nullptr, 0);
    else if (glyph->format == FT_GLYPH_FORMAT_BITMAP)
        error = FT_Glyph_Copy(glyph, &rendered);
    else
        return FT_Err_Invalid_Glyph_Format;
    if (error != 0)
        return error;
    if (rendered == glyph || rendered->format != FT_GLYPH_FORMAT_BITMAP) {
        // If the pointer is unchanged, it is still the caller's glyph and must not be freed here;
        // only a new glyph of the wrong format is.
        if (rendered != glyph)
            FT_Done_Glyph(rendered);
        return FT_Err_Invalid_Glyph_Format;
    }
    *out = rendered;
    return 0;
}
