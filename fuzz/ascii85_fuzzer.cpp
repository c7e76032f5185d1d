// ASCII base-85 decoding (filter id 11): drive byte, then the text.
#include "fuzz/CodecDrive.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    CodecDrive::Drive drive = CodecDrive::ReadDrive(in);
    CodecDrive::RunTwice(11, 11, nullptr, in.Rest(), in.Left(), drive);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
