// Stream type 4 over any bytes: read as a stored binary XML part (the result
// is 0 or 6008), and written as XML and flushed (0 or 6007). A drive byte
// comes first: bit 0 the schema (book, leaf); the rest is the data. Every
// temporary file is gone afterwards.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/SXC/SXCStream.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/SxcDrive.h"

namespace ORVIA_UNITY_ID {

namespace {

// Writes the chosen schema to the scratch path on its first use and keeps the path for the
// process; an empty entry marks a schema not yet written. The reference is to a static, so its
// c_str() stays valid for the streams below.
const std::wstring& SchemaPath(int which)
{
    static std::wstring paths[2];
    std::wstring& path = paths[which & 1];
    if (path.empty()) {
        const std::string narrow = FuzzScratchPath(which == 0 ? "book.bsg" : "leaf.bsg");
        const SxcBytes bytes = (which & 1) == 0 ? SxcBookSchema().Bytes() : SxcLeafSchema().Bytes();
        FUZZ_CHECK(WriteFuzzFile(narrow, bytes.data(), bytes.size()));
        path = WidePath(narrow);
    }
    return path;
}

const std::string& TempFolder()
{
    // The initialiser runs once, so the folder exists before the first emptiness check.
    static const std::string folder = [] {
        const std::string f = FuzzScratchPath("sxctmp");
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

bool FolderEmpty() { return std::filesystem::is_empty(TempFolder()); }

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace EngineResult;
    RegisterSXCStreamType();
    FuzzInput in(data, size);
    const int which = in.Byte() & 1;
    std::vector<uint8_t> bytes(in.Rest(), in.Rest() + in.Left());
    // The extra zero keeps data() non-null when no input is left. With 5 bytes left the vector
    // holds 6, and each size() - 1 below gives back 5.
    bytes.push_back(0);
    // Held in a local because both stream parameters carry only its c_str() pointer.
    const std::wstring folder = WidePath(TempFolder());

    EosMemoryStreamParam memory{bytes.data(), static_cast<int64_t>(bytes.size()),
                                static_cast<int64_t>(bytes.size() - 1)};
    IEosStream* inner = nullptr;
    FUZZ_CHECK(CreateStream(&inner, kEosStreamMemory, &memory, kEosOpenNone) == 0);
    EosSXCStreamParam param{inner, SchemaPath(which).c_str(), folder.c_str()};
    IEosStream* reader = nullptr;
    FUZZ_CHECK(CreateStream(&reader, kEosStreamSXC, &param, kEosOpenRead) == 0);
    std::vector<uint8_t> out(1 << 16);
    int64_t got = 0;
    int result;
    // Reads up to 65536 bytes a turn until a read fails or yields nothing. A failure after good
    // chunks is still the result checked below.
    do {
        result = reader->Read(out.data(), static_cast<int64_t>(out.size()), &got);
        if (result == kOk && got > 0)
            FuzzGatePassed();
    } while (result == kOk && got > 0);
    FUZZ_CHECK(result == kOk || result == kStreamDecodeFailed);
    // Released before the folder is checked, so a file the reader holds only while open does not
    // count.
    ReleaseStream(&reader);
    FUZZ_CHECK(FolderEmpty());

    IEosStream* target = nullptr;
    FUZZ_CHECK(CreateStream(&target, kEosStreamDynamicMemory, nullptr, kEosOpenNone) == 0);
    EosSXCStreamParam writeParam{target, SchemaPath(which).c_str(), folder.c_str()};
    IEosStream* writer = nullptr;
    FUZZ_CHECK(CreateStream(&writer, kEosStreamSXC, &writeParam, kEosOpenWrite) == 0);
    // Write must take any bytes; a refusal of the XML is accepted only from Flush.
    FUZZ_CHECK(writer->Write(bytes.data(), static_cast<int64_t>(bytes.size() - 1)) == kOk);
    const int flushed = writer->Flush();
    FUZZ_CHECK(flushed == kOk || flushed == kStreamEncodeFailed);
    ReleaseStream(&writer);
    FUZZ_CHECK(FolderEmpty());
    return 0;
}

}  // namespace ORVIA_UNITY_ID
