// The TIFF decoder of the device bitmaps over a hostile file.
#include "Engine/Render/Image/TIFFImageDecoder.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageDrive.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunImageDecoder(SkTIFFImageDecoder::Factory, CImageDecoder::kTIFFFormat, data, size);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
