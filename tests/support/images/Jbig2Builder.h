// Embedded JBIG2 streams built from segments: a page information segment,
// an immediate lossless generic region coded with MMR (the region data is
// a Group 4 coding of the bitmap) and an end-of-page segment.
#pragma once

#include <cstdint>
#include <vector>

namespace Jbig2Builder {

using Bytes = std::vector<uint8_t>;

// One segment: header (number, type, no referred segments, page 1) and data.
Bytes Segment(uint32_t number, uint8_t type, const Bytes& data);

Bytes PageInformation(uint32_t width, uint32_t height);

// mmrData: the region's bitmap coded with T.6, 1 bits black.
Bytes GenericRegionMmr(uint32_t width, uint32_t height, const Bytes& mmrData);

// rows (a bitmap of width pixels, 1 bits black) coded with our own Group 4
// encoder, as an MMR region holds them.
Bytes Mmr(const Bytes& rows, int width);

// Page information, the MMR region and end of page, numbered from first.
Bytes PageWithMmrRegion(uint32_t width, uint32_t height, const Bytes& mmrData, uint32_t first = 0);

} // namespace Jbig2Builder
