// How a font cache loads one glyph from a sized face and draws it: the load
// flags, the style simulated on the outline and the placement matrix a
// request asks for. The document font cache and the VELM font cache each turn
// their own requests (a PDF text object's mode and matrix; a VELM font's
// weight, italic angle, hinting and LCD settings) into these options, and
// both load and rasterise through the one road here.
#pragma once

#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

// What FreeType is asked for when loading: each option is one load flag, so
// the flags a cache keys its glyph caches with follow from the options alone.
struct GlyphLoadOptions {
    enum Target : uint8_t { kTargetNormal, kTargetMono, kTargetLcd, kTargetLcdV };

    bool hinting = true;              // false: FT_LOAD_NO_HINTING
    bool forceAutohint = false;       // FT_LOAD_FORCE_AUTOHINT
    bool embeddedBitmaps = false;     // false: FT_LOAD_NO_BITMAP
    bool monochrome = false;          // FT_LOAD_MONOCHROME
    bool ignoreGlobalAdvance = false; // FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH
    Target target = kTargetNormal;    // the hinting target, FT_LOAD_TARGET_*
};

constexpr FT_Int32 GlyphLoadFlags(const GlyphLoadOptions& options)
{
    FT_Int32 flags = FT_LOAD_DEFAULT;
    if (!options.hinting)
        flags |= FT_LOAD_NO_HINTING;
    if (options.forceAutohint)
        flags |= FT_LOAD_FORCE_AUTOHINT;
    if (!options.embeddedBitmaps)
        flags |= FT_LOAD_NO_BITMAP;
    if (options.monochrome)
        flags |= FT_LOAD_MONOCHROME;
    if (options.ignoreGlobalAdvance)
        flags |= FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;
    switch (options.target) {
    case GlyphLoadOptions::kTargetMono:
        flags |= FT_LOAD_TARGET_MONO;
        break;
    case GlyphLoadOptions::kTargetLcd:
        flags |= FT_LOAD_TARGET_LCD;
        break;
    case GlyphLoadOptions::kTargetLcdV:
        flags |= FT_LOAD_TARGET_LCD_V;
        break;
    case GlyphLoadOptions::kTargetNormal:
        break;
    }
    return flags;
}

// What is done to a loaded glyph before it is drawn, in this order: its
// outline emboldened by a weight (400 leaves it, less thins it), slanted
// (x += slant * y, 16.16; 0 leaves it), then, when place is set,
// transformed by the matrix and moved by the shift (26.6). Only outlines
// change; a bitmap glyph stays as it was loaded.
struct GlyphSimulation {
    int weight = 400;
    FT_Fixed slant = 0;
    bool place = false;
    FT_Matrix matrix{0x10000, 0, 0, 0x10000};
    FT_Vector shift{0, 0};
};

// The slant of an italic angle in degrees, 16.16.
FT_Fixed SlantOfAngle(double degrees);

// Glyph index of the size's face, loaded with the flags and simulated; the
// glyph in *out is the caller's (FT_Done_Glyph). 0 or FreeType's error, with
// *out null. The caller holds the process's FreeType lock.
FT_Error LoadSimulatedGlyph(FT_Size size, FT_UInt index, FT_Int32 flags, const GlyphSimulation& simulation,
                            FT_Glyph* out);

// The same load and simulation into the face's glyph slot, for a caller
// that walks the slot's outline without taking a glyph of it. 0 or
// FreeType's error.
FT_Error LoadSimulatedOutline(FT_Size size, FT_UInt index, FT_Int32 flags, const GlyphSimulation& simulation);

// A bitmap glyph for a loaded one: an outline rendered in the mode, a bitmap
// copied. The source stays the caller's, the result in *out is new. 0 or
// FreeType's error (an outline that renders to no bitmap glyph included).
FT_Error RasteriseGlyph(FT_Glyph glyph, FT_Render_Mode mode, FT_Glyph* out);
