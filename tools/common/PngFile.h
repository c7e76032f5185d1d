// Writes a drawing device's pixel buffer as a PNG file.
#pragma once

#include <string>

#include "Engine/Render/Device/BitmapBuffer.h"

// Format 1 buffers become RGB files, format 2 RGBA ones (the premultiplied
// pixels are turned back into plain colour). False with a message naming the
// file when it cannot be written; a partly written file is removed.
bool WritePngFile(const __EK_BITMAPBUFFER_DEV& buffer, const std::string& path, std::string* error);

// Writes an image already encoded (a window's PNG snapshot) to path the same
// way: a command's output, so it is not synced to disk (a page a later read
// writes again, like the files render writes); false with a message when it
// cannot be written, a partly written regular file removed.
bool WriteImageFile(const std::string& path, const void* bytes, size_t size, std::string* error);
