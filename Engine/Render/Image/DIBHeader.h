// A device-independent bitmap as the devices receive it: the info header of
// the BMP format, followed in memory by its colour table, and a separate
// pointer to the pixel rows (bottom-up unless the height is negative).
#pragma once

#include <cstdint>

struct DIBInfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t colorsUsed;
    uint32_t colorsImportant;
};
static_assert(sizeof(DIBInfoHeader) == 40, "the BMP info header is 40 bytes");

// A colour table never holds more entries than an 8-bit index can reach.
constexpr uint32_t kMaxDIBColors = 256;
