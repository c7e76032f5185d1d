// Writes a drawn page to a file whose name ends in .ppm (binary RGB),
// .pgm (binary grey) or anything else (PNG).
#pragma once

#include <cstdint>
#include <string>

#include "Engine/Render/Device/BitmapBuffer.h"

// The grey of each of `width` pixels (blue, green, red, alpha in memory): the
// luma 0.299 R + 0.587 G + 0.114 B, rounded, in 16-bit fixed point, so a grey
// pixel keeps its value.
void GreyRow(const uint8_t* pixels, int width, uint8_t* out);
// GreyRow that leaves each pixel opaque white (0xFFFFFFFF) behind it.
void GreyRowWhitening(uint8_t* pixels, int width, uint8_t* out);

// False with a message naming the file when it cannot be written; a partly
// written file is removed. With `whitened`, a grey file turns the pixels
// opaque white as it reads them (while each row is at hand, writing only what
// was drawn on): *whitened is true when every byte of the rows, stride
// included, is 0xFF afterwards, so that the next page drawn into the same
// block need not be cleared; other files leave the pixels as they are.
bool WritePageImage(const __EK_BITMAPBUFFER_DEV& buffer, const std::string& path, std::string* error,
                    bool* whitened = nullptr);
