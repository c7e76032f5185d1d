// Flate decoding with a row predictor (filter id 5): drive byte, the
// predictor header (predictor, columns, colors, bits per component), then
// the zlib stream.
#include "fuzz/CodecDrive.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    CodecDrive::Drive drive = CodecDrive::ReadDrive(in);
    FlateParams params = CodecDrive::ReadFlatePredictor(in);
    CodecDrive::RunTwice(5, 5, &params, in.Rest(), in.Left(), drive);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
