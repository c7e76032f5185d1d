// The ZIP reader over a hostile archive: opened from a file (or scanned from
// a memory stream, first byte bit 0), then every member named by a local
// header in the bytes is looked up, read through its member stream, copied
// into a stream of ours, read whole and extracted into the work folder. The rest of the
// input is the archive.
//
// The four ways of reading a member agree; a stored member gives exactly its
// size; an extracted file lies inside the work folder.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/Charset.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/Zip/ZipArchive.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/StreamDrive.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kMaxNames = 32;
constexpr int64_t kReadCap = int64_t(8) << 20;

// Member names as the local headers in the bytes spell them.
std::vector<std::wstring> NamesIn(const uint8_t* data, size_t size)
{
    const CByteSpan bytes(data, size);
    std::vector<std::wstring> names;
    for (size_t i = 0; i + 30 <= size && names.size() < kMaxNames; ++i) {
        const CByteSpan header = bytes.Sub(i, 30);
        if (header.U32LE(0) != 0x04034B50)
            continue;
        const size_t length = header.U16LE(26);
        if (length == 0 || !bytes.Has(i + 30, length))
            continue;
        const std::string raw(reinterpret_cast<const char*>(data + i + 30), length);
        wchar_t* wide = nullptr;
        if (UTF8ToWideAlloc(&wide, raw.data(), int(length)) <= 0) {
            // A name in a legacy code page, read as the archive reads it.
            delete[] wide;
            wide = NarrowToWidePath(raw.c_str(), kCodePageGBK);
        }
        if (wide != nullptr)
            names.emplace_back(wide);
        delete[] wide;
    }
    names.push_back(L"missing");
    return names;
}

void CheckMember(CZipArchive& archive, const std::wstring& name, const std::string& workFolder)
{
    ZipEntryInfo info{};
    bool found = archive.FindEntry(name.c_str(), &info) == 0;
    FUZZ_CHECK(found == archive.HasEntry(name.c_str()));

    IEosStream* member = nullptr;
    int read = archive.ReadEntry(name.c_str(), &member, 0);
    if (!found)
        FUZZ_CHECK(read != 0);
    std::vector<uint8_t> bytes;
    bool whole = false;
    if (read == 0) {
        FUZZ_CHECK(member != nullptr);
        whole = StreamDrive::ReadWhole(member, bytes, kReadCap) && int64_t(bytes.size()) < kReadCap;
        if (whole && info.method == CZipArchive::kMethodStored)
            FUZZ_CHECK(bytes.size() == info.uncompressedSize);
    }

    // Read whole in one call, the member gives what its stream gave, or
    // fails where the stream failed.
    if (read == 0 && int64_t(bytes.size()) < kReadCap) {
        std::unique_ptr<unsigned char[]> all;
        int64_t length = -1;
        const int code = archive.ReadWhole(name.c_str(), all, length);
        FUZZ_CHECK((code == 0) == whole);
        if (code == 0)
            FUZZ_CHECK(std::vector<uint8_t>(all.get(), all.get() + length) == bytes && all[size_t(length)] == 0);
        else
            FUZZ_CHECK(all == nullptr && length == 0);
    }

    CEosDynamicMemoryStream copy;
    IEosStream* target = &copy;
    if (whole && archive.ReadEntry(name.c_str(), &target, 0) == 0) {
        std::vector<uint8_t> copied;
        FUZZ_CHECK(StreamDrive::ReadWhole(&copy, copied, kReadCap));
        FUZZ_CHECK(copied == bytes);
    }

    const wchar_t* path = nullptr;
    if (archive.ExtractEntry(name.c_str(), &path, 0) == 0) {
        FUZZ_CHECK(path != nullptr);
        std::string narrow(path, path + std::wcslen(path));
        FUZZ_CHECK(std::filesystem::path(narrow).parent_path() == std::filesystem::path(workFolder));
        if (whole)
            FUZZ_CHECK(ReadFuzzFile(narrow) == bytes);
        archive.DiscardExtracted(name.c_str());
    }
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    bool scanMemory = in.Byte() & 1;
    std::vector<uint8_t> bytes(in.Rest(), in.Rest() + in.Left());
    const std::string work = FuzzScratchPath("zipwork");
    std::filesystem::create_directories(work);
    const std::wstring wideWork = WidePath(work);

    {
        CZipArchive archive(ZipArchiveParam{wideWork.c_str(), 0});
        int opened;
        if (scanMemory) {
            uint8_t none = 0;
            IEosStream* stream = CEosMemoryStream::Create(bytes.empty() ? &none : bytes.data(), int64_t(bytes.size()),
                                                          int64_t(bytes.size()));
            FUZZ_CHECK(stream != nullptr);
            opened = archive.Scan(stream, ZipOwnership::kRelease);
        } else {
            const std::string file = FuzzScratchPath("book.zip");
            FUZZ_CHECK(WriteFuzzFile(file, bytes.data(), bytes.size()));
            opened = archive.Open(WidePath(file).c_str());
        }
        if (opened == 0) {
            FuzzGatePassed();
            for (const std::wstring& name : NamesIn(bytes.data(), bytes.size()))
                CheckMember(archive, name, work);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
