// The "!EFC" index file read from hostile bytes held by a memory stream.
// Every present entry is read to its last byte; a file that reads is written
// out again, and the written file reads back to the same present entries.
#include <cstring>
#include <vector>

#include "Engine/Base/EFCIndexFile.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/Base/Stream/MemoryStream.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

struct EntryCopy {
    std::vector<uint8_t> blob;
    std::vector<EFCPair> pairs;
    bool operator==(const EntryCopy&) const = default;
};

std::vector<EntryCopy> PresentEntries(const CEFCIndexFile& file)
{
    std::vector<EntryCopy> out;
    for (int number = 1; number <= file.GetEntryCount(); ++number) {
        EFCEntryRecord e;
        if (file.GetEntry(number, &e) != 0)
            continue;
        EntryCopy copy;
        copy.blob.assign(e.pBlob, e.pBlob + e.nBlobLength);
        copy.pairs.assign(e.pPairs, e.pPairs + e.nPairCount);
        out.push_back(std::move(copy));
    }
    EFCEntryRecord none;
    FUZZ_CHECK(file.GetEntry(0, &none) != 0 && file.GetEntry(file.GetEntryCount() + 1, &none) != 0);
    return out;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    uint8_t none = 0;
    CEosMemoryStream* stream =
        CEosMemoryStream::Create(bytes.empty() ? &none : bytes.data(), int64_t(size), int64_t(size));
    FUZZ_CHECK(stream != nullptr);
    CEFCIndexFile file;
    int read = file.Read(stream);
    IEosStream* released = stream;
    ReleaseStream(&released);
    if (read != 0)
        return 0;
    FuzzGatePassed();
    std::vector<EntryCopy> entries = PresentEntries(file);

    CEosDynamicMemoryStream written;
    if (file.Write(&written) != 0)
        return 0;
    CEFCIndexFile again;
    FUZZ_CHECK(again.Read(&written) == 0);
    FUZZ_CHECK(again.GetFlagA() == file.GetFlagA() && again.GetFlagB() == file.GetFlagB());
    FUZZ_CHECK(PresentEntries(again) == entries);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
