// Binary XML files decoded against the test schemas. A drive byte comes
// first: bit 0 the schema (book, leaf), bit 1 the sink (a checking sink, or
// the XML writer into memory); the rest is the file. A hostile file gets
// false or a document whose events are well shaped; no crash and no hang
// (the decoder's step budget holds the events to the file's size).
#include <cstdint>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/SxcDrive.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t drive = in.Byte();
    const SxcBytes file(in.Rest(), in.Rest() + in.Left());
    CSXCCodec& codec = SxcDrive::Codec(drive & 1);
    if ((drive & 2) == 0) {
        SxcDrive::CheckingSink sink;
        const bool ok = SxcDecodeEvents(codec, file, &sink);
        FUZZ_CHECK(!ok || sink.Ended());
        if (ok)
            FuzzGatePassed();
        FUZZ_CHECK(sink.events <= (int64_t{1} << 19) + 2048 * static_cast<int64_t>(file.size()));
    } else {
        const std::string xml = SxcDecodeXml(codec, file);
        FUZZ_CHECK(xml == "<failed>" || xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0) == 0);
        if (xml != "<failed>")
            FuzzGatePassed();
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
