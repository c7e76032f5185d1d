// XML documents encoded against the test schemas. A drive byte comes first:
// bit 0 the schema (book, leaf); the rest is the XML text. A document the
// encoder accepts must decode back to itself: its elements in the same
// order, and the decoded XML encodes to the very same bytes. A refused
// document leaves no file.
#include <expat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/SxcDrive.h"

namespace ORVIA_UNITY_ID {

namespace {

// The names of the start tags, in document order; false when Expat refuses.
bool StartTags(const std::string& xml, std::string* names)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, names);
    XML_SetStartElementHandler(parser, [](void* user, const XML_Char* name, const XML_Char**) {
        *static_cast<std::string*>(user) += std::string(name) + "\n";
    });
    const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

bool Encode(CSXCCodec& codec, const std::string& xml, const std::string& xmlPath, const std::string& sxcPath,
            std::vector<uint8_t>* out)
{
    std::remove(sxcPath.c_str());
    FUZZ_CHECK(WriteFuzzFile(xmlPath, reinterpret_cast<const uint8_t*>(xml.data()), xml.size()));
    const bool ok = codec.EncodeFile(WidePath(xmlPath).c_str(), WidePath(sxcPath).c_str());
    *out = ReadFuzzFile(sxcPath);
    FUZZ_CHECK(ok || out->empty());
    return ok;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t drive = in.Byte();
    const std::string xml(reinterpret_cast<const char*>(in.Rest()), in.Left());
    // Character references of white space come back as the characters
    // themselves, which a second parse normalises: not the same document.
    if (xml.find("&#") != std::string::npos)
        return 0;
    CSXCCodec& codec = SxcDrive::Codec(drive & 1);
    static const std::string xmlPath = FuzzScratchPath("sxc-in.xml");
    static const std::string sxcPath = FuzzScratchPath("sxc-out.sxc");
    std::vector<uint8_t> first;
    if (!Encode(codec, xml, xmlPath, sxcPath, &first))
        return 0;
    FuzzGatePassed();
    const std::string back = SxcDecodeXml(codec, first);
    FUZZ_CHECK(back != "<failed>");
    std::string before;
    std::string after;
    FUZZ_CHECK(StartTags(xml, &before));
    FUZZ_CHECK(StartTags(back, &after));
    FUZZ_CHECK(before == after);
    std::vector<uint8_t> second;
    FUZZ_CHECK(Encode(codec, back, xmlPath, sxcPath, &second));
    FUZZ_CHECK(first == second);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
