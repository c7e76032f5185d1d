// The PNG decoder of the device bitmaps over a hostile file. The check value
// of every whole chunk is put right before decoding: a mutated chunk would
// otherwise be turned away at its check value, before any of the decoding
// behind it is reached.
#include <vector>

#include <zlib.h>

#include "Engine/Base/ByteReader.h"
#include "Engine/Render/Image/PNGImageDecoder.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageDrive.h"

namespace ORVIA_UNITY_ID {

namespace {

void FixChunkChecks(std::vector<uint8_t>& png)
{
    size_t at = 8; // after the signature
    while (at + 12 <= png.size()) {
        uint32_t length = CByteSpan(png).U32BE(at);
        if (length > png.size() - at - 12)
            break;
        uint32_t crc = uint32_t(crc32(0, &png[at + 4], uInt(length + 4)));
        PutBE(&png[at + 8 + length], crc, 4);
        at += 12 + size_t(length);
    }
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> png(data, data + size);
    FixChunkChecks(png);
    RunImageDecoder(CPNGImageDecoder::Factory, CImageDecoder::kPNGFormat, png.data(), png.size());
    return 0;
}

}  // namespace ORVIA_UNITY_ID
