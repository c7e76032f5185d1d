// The PDF engine's bitmaps are the device-independent bitmaps the devices
// already take: the 40-byte info header, then (for 1, 4 and 8 bits per
// pixel) a palette of blue, green, red, 0 entries, and separate pixel rows
// padded to multiples of 4 bytes; 24-bit pixels are blue, green, red.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Render/Image/DIBHeader.h"

using DPKBitmapHeader = DIBInfoHeader;

// Bytes of one padded row.
inline int64_t DPKBitmapStride(int64_t width, int64_t bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// Palette entries that follow the header: colours used, or 2^bits when that
// is 0, for 1, 4 and 8 bits per pixel; none for deeper pixels.
inline uint32_t DPKBitmapPaletteCount(const DPKBitmapHeader& header)
{
    if (header.bitCount != 1 && header.bitCount != 4 && header.bitCount != 8)
        return 0;
    return header.colorsUsed ? header.colorsUsed : 1u << header.bitCount;
}

// The palette stored right after the header.
inline const uint8_t* DPKBitmapPalette(const DPKBitmapHeader* header)
{
    return reinterpret_cast<const uint8_t*>(header) + sizeof(DPKBitmapHeader);
}
