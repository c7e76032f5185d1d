// Synthetic bi-level pages for the fax and JBIG2 codecs: packed rows, most
// significant bit first, 1 bits black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace BilevelImage {

using Bytes = std::vector<uint8_t>;

inline uint32_t RowBytes(int width) { return uint32_t((width + 7) / 8); }

// Text-like strokes, boxes, thin lines and a checkerboard patch, so that
// every fax mode (pass, horizontal, all vertical offsets) occurs.
Bytes MakePage(int width, int height, uint32_t seed);

// The same page with every bit flipped.
Bytes Inverted(const Bytes& rows);

} // namespace BilevelImage
