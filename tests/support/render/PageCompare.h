// Compares a page we drew with a reference program's picture of it, both as
// grey pixels: the share of pixels that agree once both are blurred over
// 3 x 3 pixels (anti-aliasing and hinting differ between renderers), and
// the overlap of the inked areas, each widened by a pixel.
//
// Snapshot tests compare colour pictures with a PNG file our own code made
// earlier; ORVIA_UPDATE_SNAPSHOTS=1 in the environment writes the file anew
// instead.
#pragma once

#include <gtest/gtest.h>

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

// Premultiplied ARGB words (blue, green, red, alpha in memory), rows top-down.
struct ColourPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct ColourAgreement {
    double agree = 0;       // share of pixels whose channels all lie within the tolerance
    int largestDifference = 0; // over all channels of all pixels
};

// Rows of stride bytes into a picture.
ColourPicture ColourOf(const uint8_t* pixels, int width, int height, int stride);
// The pictures must be the same size; otherwise nothing agrees.
ColourAgreement CompareColours(const ColourPicture& ours, const ColourPicture& reference, int tolerance);
// Through the engine's PNG decoder and writer.
bool ReadPngPicture(const std::string& path, ColourPicture& out);
bool WritePngPicture(const std::string& path, const ColourPicture& picture);
// Success when the picture matches the snapshot file: the same size and at
// least minimumAgree of the pixels within the tolerance.
::testing::AssertionResult MatchesSnapshot(const ColourPicture& picture, const std::string& path,
                                           int tolerance = 24, double minimumAgree = 0.995);
