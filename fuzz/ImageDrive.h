// Drives one image decoder of the device bitmaps over a fuzz input: the
// format's own factory must claim the bytes, then the bounds and the pixels
// are decoded. Decoded pixels are premultiplied (no channel above alpha),
// and bounds and pixels agree on the size when both succeed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Render/Image/ImageDecoder.h"

void RunImageDecoder(ImageDecoderFactory factory, int format, const uint8_t* data, size_t size);
