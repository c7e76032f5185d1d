// Glyph coverage bitmaps of fewer grey levels (FreeType's 1, 2 and 4-bit
// bitmaps converted to a byte a pixel) spread over the 0..255 coverage that
// the font caches hand out.
#pragma once

#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_CACHE_H

// In place, rows of width bytes pitch apart; values at or above the level
// count take the darkest level. Nothing for 256 levels or more, or under 2.
void StretchCoverage(uint8_t* pixels, int width, int rows, int pitch, int levels);

// A small-bitmap cache entry as a FreeType bitmap; the pixels stay the
// cache's, valid until its next lookup.
inline FT_Bitmap BitmapOfSmallBitmap(FTC_SBit sbit)
{
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.width = sbit->width;
    bitmap.rows = sbit->height;
    bitmap.pitch = sbit->pitch;
    bitmap.buffer = sbit->buffer;
    bitmap.pixel_mode = sbit->format;
    bitmap.num_grays = static_cast<unsigned short>(sbit->max_grays + 1);
    return bitmap;
}
