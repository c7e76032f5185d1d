// Writes 32-bit pixels as a PNG file: the one PNG writer of the engine, the
// front end's page files and the platform's images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Receives the encoded bytes in order; false stops the encoding.
using PngWriteFunction = bool (*)(void* context, const uint8_t* bytes, size_t size);

// Pixels are 32-bit premultiplied ARGB words (blue, green, red, alpha in
// memory), rows top-down, stride bytes apart. Without alpha the file is RGB
// and the alpha byte is not read; with alpha it is RGBA and the colours are
// turned back into plain colour, unless every pixel is opaque (then RGB).
// Rows are written unfiltered and deflated at zlib's default level, in bands
// on the free cores; the bytes depend on the pixels alone. False with the
// reason in *error (when given) for a side over 1,000,000 pixels, a failed
// write or memory running out; the caller discards what was written.
bool EncodePNG(const uint8_t* pixels, int width, int height, int stride, bool alpha, PngWriteFunction write,
               void* context, std::string* error);
