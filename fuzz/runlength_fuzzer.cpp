// RunLength decoding (filter id 9): drive byte, then the packets.
#include "fuzz/CodecDrive.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    CodecDrive::Drive drive = CodecDrive::ReadDrive(in);
    CodecDrive::RunTwice(9, 9, nullptr, in.Rest(), in.Left(), drive);
    return 0;
}
