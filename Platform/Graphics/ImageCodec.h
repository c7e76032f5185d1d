// Images out to file formats through the engine's PNG and JPEG writers.
// Decoding is CImage::FromData.
#pragma once

#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pf {

// An opaque image becomes an RGB file, any other an RGBA file. 0, or
// kInvalidArgument for an empty image, kIOError when the encoder fails.
int EncodePNG(const CImage& image, std::vector<uint8_t>* out);
// Quality 0 (smallest) to 1 (best); the alpha is dropped. 0, or
// kInvalidArgument for an empty image, kIOError when the writer fails (a size
// JPEG cannot hold, libjpeg out of memory), kOutOfMemory when the bytes
// cannot be handed over; *out is left as it was then.
int EncodeJPEG(const CImage& image, double quality, std::vector<uint8_t>* out);

} // namespace pf
