// A glyph bitmap as a device-independent bitmap: a 1064-byte BITMAPINFO
// (40-byte header and 256 palette entries) and a pixel block of rows padded to
// four bytes, rows top first, both from malloc.
#pragma once

#include <cstdint>

constexpr int kGlyphDibHeaderSize = 40;
constexpr int kGlyphDibInfoSize = kGlyphDibHeaderSize + 256 * 4;

// bits: 8 (coverage with greyLevels levels; palette from white to black) or 1
// (palette white, black); pitch: bytes per source row. False, and both
// outputs null, for other depths, empty or oversized bitmaps or when memory
// runs out.
bool MakeGlyphDib(int width, int rows, int pitch, int bits, int greyLevels, const uint8_t* pixels, uint8_t** header,
                  uint8_t** pixelBlock);
