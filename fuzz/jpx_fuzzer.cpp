// JPEG 2000 decoding (filter id 20): drive byte, then a JP2 file or a raw codestream.
#include "fuzz/CodecDrive.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    CodecDrive::Drive drive = CodecDrive::ReadDrive(in);
    CodecDrive::RunTwice(20, 20, nullptr, in.Rest(), in.Left(), drive);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
