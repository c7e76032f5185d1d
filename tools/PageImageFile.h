// Writes a drawn page to a file whose name ends in .ppm (binary RGB),
// .pgm (binary grey) or anything else (PNG).
#pragma once

#include <string>

#include "Engine/Render/Device/BitmapBuffer.h"

// False with a message naming the file when it cannot be written; a partly
// written file is removed.
bool WritePageImage(const __EK_BITMAPBUFFER_DEV& buffer, const std::string& path, std::string* error);
