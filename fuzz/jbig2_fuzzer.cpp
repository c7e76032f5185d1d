// JBIG2 decoding of embedded streams (filter id 15): drive byte, a 16-bit
// length and that many bytes of globals (none when 0), then the page data.
#include <cstring>
#include <vector>

#include "fuzz/CodecDrive.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    CodecDrive::Drive drive = CodecDrive::ReadDrive(in);
    std::vector<uint8_t> globals = in.Take(in.U16());
    std::vector<uint8_t> record;
    if (!globals.empty()) {
        int length = int(globals.size());
        record.resize(sizeof(int) + globals.size());
        std::memcpy(record.data(), &length, sizeof(int));
        std::memcpy(record.data() + sizeof(int), globals.data(), globals.size());
    }
    CodecDrive::RunTwice(15, 15, record.empty() ? nullptr : record.data(), in.Rest(), in.Left(), drive);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
