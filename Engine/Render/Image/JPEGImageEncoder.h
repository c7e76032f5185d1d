// Writes JPEG images through libjpeg into memory: the one JPEG writer of the
// engine, for the reflow document's object images, the platform's images and
// the tests' samples.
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

// The same from 32-bit pixels as the PNG writer takes them (premultiplied
// ARGB words in the machine's byte order: blue, green, red, alpha in memory
// here), rows top-down and stride bytes apart, written as RGB a row at a
// time. The alpha is not read: a transparent pixel keeps its stored colour,
// so a picture with transparency comes out over black.
bool EncodeJPEGFromPixels(const uint8_t* pixels, int width, int height, int stride, int quality, bool progressive,
                          unsigned char** data, size_t* size);
