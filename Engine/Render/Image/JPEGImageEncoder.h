// Writes JPEG images through libjpeg into memory: the one JPEG writer of the
// engine, for the reflow document's object images and the tests' samples.
#pragma once

#include <cstddef>
#include <cstdint>

// Rows of grey (1 component), RGB (3) or CMYK (4) samples, top-down and
// width * components bytes apart, encoded at the quality (1-100), baseline
// unless progressive is set. On success *data is a malloc'd buffer the
// caller frees with free() and *size its length; false (nothing handed
// over) for a bad size or component count and for any libjpeg error.
bool EncodeJPEG(const uint8_t* samples, int width, int height, int components, int quality, bool progressive,
                unsigned char** data, size_t* size);
