// Compares a page we drew with a reference program's picture of it, both as
// grey pixels: the share of pixels that agree once both are blurred over
// 3 x 3 pixels (anti-aliasing and hinting differ between renderers), and
// the overlap of the inked areas, each widened by a pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // rows top-down

    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct PageAgreement {
    double agree = 0;  // share of pixels within the tolerance
    double inkIou = 0; // intersection over union of the inked pixels
};

// Reads a binary PGM file (P5, 8 bits); false when it is not one.
bool ReadPgm(const std::string& path, GreyPicture& out);
// The grey of 32-bit pixels (blue, green, red, alpha in memory).
GreyPicture GreyOf(const uint32_t* pixels, int width, int height);
// Both pictures must be the same size, or within 2 pixels of it (the
// larger edge is cut off).
PageAgreement ComparePages(const GreyPicture& ours, const GreyPicture& reference);
