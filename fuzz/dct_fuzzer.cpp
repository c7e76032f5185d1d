// JPEG decoding: drive byte, then the JPEG data. The decoder that never reads
// past the end of the data (id 101) is driven as the input asks, the
// buffered one (id 1) in large pieces; both must give the same rows.
#include "fuzz/CodecDrive.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    CodecDrive::Drive drive = CodecDrive::ReadDrive(in);
    CodecDrive::RunTwice(101, 1, nullptr, in.Rest(), in.Left(), drive);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
