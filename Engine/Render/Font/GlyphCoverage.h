// Glyph coverage bitmaps of fewer grey levels (FreeType's 1, 2 and 4-bit
// bitmaps converted to a byte a pixel) spread over the 0..255 coverage that
// the font caches hand out.
#pragma once

#include <cstdint>

// In place, rows of width bytes pitch apart; values at or above the level
// count take the darkest level. Nothing for 256 levels or more, or under 2.
void StretchCoverage(uint8_t* pixels, int width, int rows, int pitch, int levels);
