#include "Engine/Render/Font/GlyphDib.h"

#include <cstdlib>
#include <cstring>

namespace {

void PutU16(uint8_t* at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* at, uint32_t v)
{
    PutU16(at, v & 0xFFFF);
    PutU16(at + 2, v >> 16);
}

} // namespace

bool MakeGlyphDib(int width, int rows, int pitch, int bits, int greyLevels, const uint8_t* pixels,
                  uint8_t** header, uint8_t** pixelBlock)
{
    *header = nullptr;
    *pixelBlock = nullptr;
    if ((bits != 8 && bits != 1) || width <= 0 || rows <= 0 || pixels == nullptr) {
        return false;
    }
    const uint64_t rowLength = bits == 8 ? static_cast<uint64_t>(width) : static_cast<uint64_t>(pitch);
    const uint64_t needed = bits == 8 ? static_cast<uint64_t>(width) : (static_cast<uint64_t>(width) + 7) / 8;
    if (pitch <= 0 || static_cast<uint64_t>(pitch) < needed) {
        return false;
    }
    const uint64_t stride = (rowLength + 3) & ~uint64_t(3);
    // Rows already a multiple of four long still get four spare bytes.
    const uint64_t allocatedRow = (rowLength / 4 + 1) * 4;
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

    PutU32(info, kGlyphDibHeaderSize);
    PutU32(info + 4, static_cast<uint32_t>(width));
    PutU32(info + 8, static_cast<uint32_t>(rows));
    PutU16(info + 12, 1);
    PutU16(info + 14, static_cast<uint32_t>(bits));
    PutU32(info + 32, bits == 8 ? static_cast<uint32_t>(greyLevels) : 0);
    uint8_t* palette = info + kGlyphDibHeaderSize;
    if (bits == 8) {
        const int levels = greyLevels < 1 ? 1 : (greyLevels > 256 ? 256 : greyLevels);
        for (int i = 0; i < levels; ++i) {
            const int grey = levels == 1 ? 255 : 255 - i * 255 / (levels - 1);
            palette[i * 4] = palette[i * 4 + 1] = palette[i * 4 + 2] = static_cast<uint8_t>(grey);
        }
    } else {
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
