// JPEG and JPEG 2000 samples made with the libraries' own encoders, and a
// direct libjpeg decode for comparison.
#pragma once

#include <cstdint>
#include <vector>

namespace ImageSamples {

using Bytes = std::vector<uint8_t>;

// A smooth test pattern, components interleaved per pixel.
Bytes Pattern(int width, int height, int components);

Bytes MakeJpeg(const Bytes& pixels, int width, int height, int components, int quality, bool progressive);

// Rows as libjpeg decodes them with its defaults; empty on failure.
Bytes DecodeJpeg(const Bytes& jpeg);

struct JpxComponent {
    int width;
    int height;
    int precision;
    bool isSigned;
    int dx = 1; // subsampling against the image grid
    int dy = 1;
    std::vector<int32_t> samples;
};

// Lossless JPEG 2000: a raw codestream, or a JP2 file when jp2 is set.
Bytes MakeJpx(const std::vector<JpxComponent>& components, bool jp2);

} // namespace ImageSamples
