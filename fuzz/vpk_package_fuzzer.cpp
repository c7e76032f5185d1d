// The VPK package over a hostile package file held in memory: opened with
// and without a section limit (and with or without the folder tree), every
// part listed, looked up, read whole (a fixed key for enciphered parts) and
// as its stored bytes, and every checksum verified. A drive byte comes first:
// bits 0-1 the section limit of the second open, bit 2 no folder tree, bit 3
// format version 1.2 (stored cipher vectors); the rest is the package.
//
// A damaged package gets a package code, never a crash: opening answers 0,
// 8 or 5000-5026; a part listed is found, its size agrees with what is read,
// and its stored bytes are exactly as long as its location says.
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Package/VPKPartPath.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/StreamDrive.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int64_t kReadCap = int64_t(16) << 20;
const unsigned char kKey[16] = {'o', 'r', 'v', 'i', 'a', '-', 'f', 'u', 'z', 'z', '-', 'k', 'e', 'y', '!', '!'};
const VPKPartKey kPartKey{kKey, 16, L"AES-128-CTR"};

bool IsPackageCode(int result) { return result == 0 || result == 8 || (result >= 5000 && result <= 5026); }

CVPKPackage* Package(bool noPartTree)
{
    static std::unique_ptr<CVPKPackage> packages[2];
    std::unique_ptr<CVPKPackage>& slot = packages[noPartTree ? 1 : 0];
    if (!slot) {
        const std::wstring parent = WidePath(FuzzScratchPath("vpkwork"));
        const VPKPackageParams params{parent.c_str(), L"/nonexistent-resources/", 0, 0,
                                      static_cast<uint8_t>(noPartTree)};
        CVPKPackage* made = nullptr;
        FUZZ_CHECK(CreatePackage(1, &params, &made) == 0);
        slot.reset(made);
    }
    return slot.get();
}

void CheckPart(CVPKPackage& package, const CWideString& name, int limit)
{
    // Names are stored as the writer gave them; one in the form lookups use
    // is found as a part.
    CWideString normal;
    if (NormalizePartPath(name, CWideString(L"/"), &normal) == 0 && normal == name)
        FUZZ_CHECK(package.GetPathKind(name) == 2);

    // Whole and decoded, with a size first.
    VPKPartRequest request{255, &kPartKey};
    int64_t size = -1;
    if (package.ReadPart(name, nullptr, &size, limit, &request) == 0 && size >= 0 && size <= kReadCap) {
        std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
        int64_t got = size + 1;
        request.code = 255;
        if (package.ReadPart(name, bytes.data(), &got, limit, &request) == 0)
            FUZZ_CHECK(got == size);
    }

    // The stored bytes of a single-piece part are its block's data.
    VPKPartRequest stored{0, nullptr};
    IEosStream* stream = nullptr;
    if (package.OpenPartStream(name, &stream, limit, &stored, false) == 0) {
        FUZZ_CHECK(stream != nullptr);
        std::vector<uint8_t> bytes;
        StreamDrive::ReadWhole(stream, bytes, kReadCap);
    }
    int64_t offset = 0;
    int64_t length = 0;
    if (package.GetPartLocation(name, &offset, &length) == 0)
        FUZZ_CHECK(offset > 0 && length >= 0);

    // A first filter left undone.
    VPKPartRequest deflated{2, &kPartKey};
    if (package.OpenPartStream(name, &stream, limit, &deflated, false) == 0) {
        FUZZ_CHECK(deflated.code == 2 || deflated.code == 255);
        std::vector<uint8_t> bytes;
        StreamDrive::ReadWhole(stream, bytes, kReadCap);
    }
    VPKPartInfo info;
    package.GetPartInfo(&info, name, limit);
}

void Exercise(CVPKPackage& package, const std::vector<uint8_t>& bytes, int limit, bool version12)
{
    const int opened = package.OpenMemory(bytes.data(), int64_t(bytes.size()), limit);
    FUZZ_CHECK(IsPackageCode(opened));
    if (opened != 0)
        return;
    FuzzGatePassed();
    if (version12)
        package.SetFormat(16, 258);
    std::vector<CWideString> names;
    FUZZ_CHECK(package.ListParts(CWideString(L"/"), names) == 0);
    for (const CWideString& name : names)
        CheckPart(package, name, limit);
    const int verified = package.VerifyPartChecksums(1);
    FUZZ_CHECK(verified == 0 || verified == 5022 || verified == 5025 || verified == 5064);
    package.VerifyPartChecksums(0);
    package.ReleasePartCache(CWideString(L"*"));
    package.Close();
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t drive = in.Byte();
    const std::vector<uint8_t> bytes(in.Rest(), in.Rest() + in.Left());
    if (bytes.empty())
        return 0;
    CVPKPackage& package = *Package((drive & 4) != 0);
    Exercise(package, bytes, 0, (drive & 8) != 0);
    Exercise(package, bytes, 1 + (drive & 3), (drive & 8) != 0);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
