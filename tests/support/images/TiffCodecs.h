// Reference encodings and decodings through libtiff's own codecs: one strip
// of an image, written to a temporary TIFF file and read back.
#pragma once

#include <cstdint>
#include <vector>

namespace TiffCodecs {

using Bytes = std::vector<uint8_t>;

struct StripShape {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerSample = 8;
    uint16_t samplesPerPixel = 1;
    uint16_t compression = 1;   // a libtiff COMPRESSION_* value
    uint16_t predictor = 1;     // LZW only
    uint32_t group3Options = 0; // fax: 1 two-dimensional, 4 fill bits
};

// Compresses raw rows (packed, rows padded to a byte) and returns the
// strip's coded bytes; empty on failure.
Bytes EncodeStrip(const StripShape& shape, const Bytes& raw);

// Decodes coded bytes of one strip back to raw rows; empty on failure.
Bytes DecodeStrip(const StripShape& shape, const Bytes& coded);

} // namespace TiffCodecs
