// The records a renderer fills to ask the font cache for one glyph, and the
// results the glyph operations hand back.
#pragma once

#include <cstddef>
#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

// Which font, at which size and under which text matrix.
struct GlyphFontRequest {
    const wchar_t* fontName = nullptr;
    uint8_t embedded = 0; // nonzero: a program given to AddMemoryFont
    // Nonzero: the face is sized to 1/64 pixel and a bitmap is placed to a
    // quarter pixel along x, as a page drawn at any scale needs; zero keeps
    // whole pixel sizes and whole pixel places.
    uint8_t exact = 0;
    int fontId = 0;
    int selectionWord = 0; // only compared: a change forces reselection
    int vertical = 0;      // nonzero asks for vertical glyph forms
    int renderOption = 0;  // 0, 1 upright; 2, 3 slanted (simulated italic)
    float a = 1, b = 0, c = 0, d = 1;
    double sizeX = 0, sizeY = 0;
};

// Which glyph of the font, and where its origin lies in device pixels.
struct GlyphRequest {
    int code = 0; // in the font's encoding; two-byte codes carry the first byte low
    int unicode = 0;
    int codeOnly = 0;      // 0 lets a font file try its Unicode charmap first
    int fallbackGlyph = 0; // 0 for none
    const char* glyphName = nullptr;
    double originX = 0, originY = 0;
};

// An 8-bit coverage bitmap (0 no ink, 255 full ink, rows top first) that stays
// valid until CFontCache::FreeGlyphHandles for this view, on any thread. A view
// holds what keeps its pixels alive, so it is never copied.
struct GlyphBitmapView {
    void* callerWord = nullptr; // the caller's; never touched
    int width = 0;
    int rows = 0;
    int pitch = 0;
    uint8_t* pixels = nullptr;
    FT_Glyph glyph = nullptr;    // the loaded glyph
    FT_Glyph rendered = nullptr; // its bitmap
    uint8_t* ownedPixels = nullptr;
    void* sharedBitmap = nullptr; // the memo's pixel storage the bitmap lies in

    GlyphBitmapView() = default;
    GlyphBitmapView(const GlyphBitmapView&) = delete;
    GlyphBitmapView& operator=(const GlyphBitmapView&) = delete;
};

struct GlyphPoint {
    double x = 0, y = 0;
};

// One step of a glyph outline; moves and lines use the first point, curves
// hold two control points and the end point.
struct GlyphSegment {
    static constexpr int kMove = 0;
    static constexpr int kLine = 1;
    static constexpr int kCurve = 2;

    GlyphPoint points[3];
    int kind = kMove;
    GlyphSegment* next = nullptr;
};

// The caller's record that GetGlyphSegments appends to; the caller frees the
// list with FreeGlyphSegments.
struct GlyphSegmentList {
    GlyphSegment* head = nullptr;
};

void FreeGlyphSegments(GlyphSegmentList* list);

// A glyph's box in em units.
struct GlyphBox {
    double left = 0, bottom = 0, right = 0, top = 0;
};

// One rasterised glyph of a text run: a BITMAPINFO block and a pixel block
// (both from malloc, as GetGlyphImageLocked hands them out) and the bitmap's
// top-left corner in device pixels.
struct GlyphRunNode {
    GlyphRunNode* next = nullptr;
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    double left = 0, top = 0;
    int unicode = 0;
};

// A text run for CFontCache::RenderGlyphs: characters set from an origin
// along the baseline, each after the advance of the one before. The cache
// fills the glyph list; FreeGlyphRun frees it.
struct GlyphRun {
    const int* unicodes = nullptr;
    int count = 0;
    double originX = 0, originY = 0;
    GlyphRunNode* glyphs = nullptr;
};

void FreeGlyphRun(GlyphRun* run);
