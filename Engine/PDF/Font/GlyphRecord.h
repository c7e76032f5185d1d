// DPKGlyphRecord: one glyph as the engine hands it around. The text object
// fills the first part when it places a glyph (code, Unicode values, glyph
// index and name, origin); a request for a glyph image or for the glyphs of
// a run of text fills the code, the first Unicode value, its two flags and a
// text, so one record serves both directions.
#pragma once

#include <cstdint>

struct GlyphRunNode;

struct DPKGlyphRecord {
    uint32_t code = 0;
    uint32_t unicode[8] = {}; // beyond the font's count: 0
    uint32_t glyphIndex = 0;
    char* glyphName = nullptr; // new[] copy, freed by the caller
    double x = 0;
    double y = 0;
    // The horizontal advance the font gives the code, per unit of font size.
    double advance = 0;
    // What glyph requests add: draw by code alone, allow the
    // fallback glyph, the glyph name (a single glyph) or the text of a run,
    // and the glyph list GetTextGlyphs fills and FreeGlyphList frees.
    int codeOnly = 0;
    int fallbackGlyph = 0;
    const wchar_t* text = nullptr;
    GlyphRunNode* glyphs = nullptr;
};
