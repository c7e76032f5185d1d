// The PNG decoder of the device bitmaps over a hostile file. The check value
// of every whole chunk is put right before decoding: a mutated chunk would
// otherwise be turned away at its check value, before any of the decoding
// behind it is reached.
#include <vector>

#include <zlib.h>

#include "Engine/Render/Image/PNGImageDecoder.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageDrive.h"

namespace {

uint32_t Big32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void FixChunkChecks(std::vector<uint8_t>& png)
{
    size_t at = 8; // after the signature
    while (at + 12 <= png.size()) {
        uint32_t length = Big32(&png[at]);
        if (length > png.size() - at - 12)
            break;
        uint32_t crc = uint32_t(crc32(0, &png[at + 4], uInt(length + 4)));
        uint8_t* out = &png[at + 8 + length];
        out[0] = uint8_t(crc >> 24);
        out[1] = uint8_t(crc >> 16);
        out[2] = uint8_t(crc >> 8);
        out[3] = uint8_t(crc);
        at += 12 + size_t(length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> png(data, data + size);
    FixChunkChecks(png);
    RunImageDecoder(CPNGImageDecoder::Factory, CImageDecoder::kPNGFormat, png.data(), png.size());
    return 0;
}
