/*
 * Draws a repeatable test page into packed rows: slanted blobs along text lines, then thin boxes,
 * a checkerboard patch and a stripe. The layers only set bits, so a later one adds black and never
 * erases. One generator drives the first two layers, so an extra or missing draw changes the page
 * from there on.
 */
#include "support/images/BilevelImage.h"

namespace BilevelImage {

namespace {

void Set(Bytes& rows, int width, int x, int y)
{
    // The top bit is the leftmost pixel: x = 10 sets 0x20 in byte 1. Callers clip first, as
    // nothing is checked here.
    rows[size_t(y) * RowBytes(width) + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
}

} // namespace

Bytes MakePage(int width, int height, uint32_t seed)
{
    Bytes rows(size_t(RowBytes(width)) * size_t(height), 0);
    // Seed 0 gives state 1; a zero state would stay zero through the shifts.
    uint32_t x = seed * 2654435761u + 1;
    auto next = [&x]() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    // Glyph-like blobs along text lines.
    for (int line = 4; line + 14 < height; line += 22) {
        for (int cx = 8; cx + 12 < width; cx += 9 + int(next() % 6)) {
            int w = 3 + int(next() % 7), h = 6 + int(next() % 9);
            int slant = int(next() % 3) - 1;
            for (int yy = 0; yy < h; ++yy)
                for (int xx = 0; xx < w; ++xx)
                    if ((next() & 7) != 0) {
                        int px = cx + xx + slant * yy / 3;
                        if (px >= 0 && px < width)
                            Set(rows, width, px, line + yy);
                    }
        }
    }
    // Boxes and lines.
    for (int i = 0; i < 12; ++i) {
        int x0 = int(next() % uint32_t(width)), y0 = int(next() % uint32_t(height));
        int w = 1 + int(next() % uint32_t(width / 3 + 1)), h = 1 + int(next() % 5);
        for (int yy = y0; yy < y0 + h && yy < height; ++yy)
            for (int xx = x0; xx < x0 + w && xx < width; ++xx)
                Set(rows, width, xx, yy);
    }
    // A checkerboard patch and a solid black stripe to the right edge.
    for (int yy = height / 2; yy < height / 2 + 16 && yy < height; ++yy)
        for (int xx = 0; xx < 64 && xx < width; ++xx)
            if (((xx >> (yy & 1)) ^ yy) & 1)
                Set(rows, width, xx, yy);
    if (height > 3)
        for (int xx = width / 2; xx < width; ++xx)
            Set(rows, width, xx, height - 2);
    return rows;
}

Bytes Inverted(const Bytes& rows)
{
    // Padding bits past the width flip too.
    Bytes out(rows);
    for (auto& b : out)
        b = uint8_t(~b);
    return out;
}

} // namespace BilevelImage
