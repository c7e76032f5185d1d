/*
 * Checks the shape of the source bitmap, then fills two zeroed heap blocks: a header with its
 * palette, and the rows copied again at a four-byte stride. The outputs are set only when both
 * blocks are complete, so a failure leaves the caller nothing to free.
 */
#include "Engine/Render/Font/GlyphDib.h"

#include "Engine/Base/ByteReader.h"

#include <cstdlib>
#include <cstring>

bool MakeGlyphDib(int width, int rows, int pitch, int bits, int greyLevels, const uint8_t* pixels, uint8_t** header,
                  uint8_t** pixelBlock)
{
    *header = nullptr;
    *pixelBlock = nullptr;
    if ((bits != 8 && bits != 1) || width <= 0 || rows <= 0 || pixels == nullptr) {
        return false;
    }
    // 8-bit rows are copied at their width, without source padding; 1-bit rows are copied at the
    // full pitch.
    const uint64_t rowLength = bits == 8 ? static_cast<uint64_t>(width) : static_cast<uint64_t>(pitch);
    const uint64_t needed = bits == 8 ? static_cast<uint64_t>(width) : (static_cast<uint64_t>(width) + 7) / 8;
    if (pitch <= 0 || static_cast<uint64_t>(pitch) < needed) {
        return false;
    }
    // Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
    const uint64_t stride = (rowLength + 3) & ~uint64_t(3);
    // Rows already a multiple of four long still get four spare bytes.
    const uint64_t allocatedRow = (rowLength / 4 + 1) * 4;
    // The allocated row is never shorter than the stride, so all rows written at the stride fit.
    const uint64_t blockSize = allocatedRow * static_cast<uint64_t>(rows);
    if (blockSize > (uint64_t(1) << 31)) {
        return false;
    }
    auto* info = static_cast<uint8_t*>(std::calloc(kGlyphDibInfoSize, 1));
    auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(blockSize), 1));
    if (info == nullptr || block == nullptr) {
        std::free(info);
        std::free(block);
        return false;
    }

    PutLE(info, kGlyphDibHeaderSize, 4);
    PutLE(info + 4, static_cast<uint32_t>(width), 4);
    PutLE(info + 8, static_cast<uint32_t>(rows), 4);
    PutLE(info + 12, 1, 2);
    PutLE(info + 14, static_cast<uint32_t>(bits), 2);
    PutLE(info + 32, bits == 8 ? static_cast<uint32_t>(greyLevels) : 0, 4);
    uint8_t* palette = info + kGlyphDibHeaderSize;
    if (bits == 8) {
        const int levels = greyLevels < 1 ? 1 : (greyLevels > 256 ? 256 : greyLevels);
        for (int i = 0; i < levels; ++i) {
            // Four levels give 255, 170, 85 and 0; a single level is handled apart because it
            // would divide by zero.
            const int grey = levels == 1 ? 255 : 255 - i * 255 / (levels - 1);
            palette[i * 4] = palette[i * 4 + 1] = palette[i * 4 + 2] = static_cast<uint8_t>(grey);
        }
    } else {
        // Entry 1 stays black from calloc.
        palette[0] = palette[1] = palette[2] = 255;
    }

    for (int y = 0; y < rows; ++y) {
        std::memcpy(block + static_cast<size_t>(stride) * static_cast<size_t>(y),
                    pixels + static_cast<size_t>(pitch) * static_cast<size_t>(y), static_cast<size_t>(rowLength));
    }
    *header = info;
    *pixelBlock = block;
    return true;
}
