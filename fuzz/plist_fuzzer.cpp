// The XML property-list codec: the input is read as a property list (with a
// small depth bound, so deep nesting is reached quickly); what reads is
// written, and what is written must read again as the same value and write
// again as the same bytes.
#include <string>
#include <string_view>

#include "Platform/Foundation/PlistCodec.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pf::CPlistLimits limits;
    limits.maxBytes = 1 << 20;
    limits.maxDepth = 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pf::CValue value;
    const int read = pf::ReadPlist(bytes, value, limits);
    FUZZ_CHECK((read == 0) != value.IsNull());
    if (read != 0)
        return 0;
    FuzzGatePassed();
    std::string written;
    if (pf::WritePlist(value, written) != 0) {
        FUZZ_CHECK(written.empty());
        return 0;
    }
    pf::CValue again;
    pf::CPlistLimits roomy;
    roomy.maxBytes = written.size() + 1;
    FUZZ_CHECK(pf::ReadPlist(written, again, roomy) == 0);
    FUZZ_CHECK(again == value);
    std::string rewritten;
    FUZZ_CHECK(pf::WritePlist(again, rewritten) == 0);
    FUZZ_CHECK(rewritten == written);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
