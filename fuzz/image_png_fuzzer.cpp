// The PNG decoder of the device bitmaps over a hostile file.
#include "Engine/Render/Image/PNGImageDecoder.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageDrive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunImageDecoder(CPNGImageDecoder::Factory, CImageDecoder::kPNGFormat, data, size);
    return 0;
}
