// CCITT fax decoding (filter id 3): drive byte, the parameter header
// (K, option flags, columns), then the coded rows.
#include "fuzz/CodecDrive.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    CodecDrive::Drive drive = CodecDrive::ReadDrive(in);
    FaxParams params = CodecDrive::ReadFaxParams(in);
    CodecDrive::RunTwice(3, 3, &params, in.Rest(), in.Left(), drive);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
