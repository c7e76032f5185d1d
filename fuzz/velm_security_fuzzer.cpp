// The security part ("Sec.xml") over hostile parts. The first byte picks the
// format version (bits 0-1: 1.0, 1.1, 1.2, 1.2) and bit 2 grants a content
// key as a right password would; then a password (a length byte and its
// bytes), a fallback SegID byte, a part name (a length byte and its bytes),
// and the rest is the part, stored in a package and read.
//
// The part then answers CheckPassword and the keys of pages 0-40 and of
// part names, is cloned and written; a part written is read again and
// written to the same text. Hostile parts get codes and 3054 entries, never
// a crash, a leak or a stall.
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/VelmLogCheck.h"
#include "fuzz/VelmMemoryPackage.h"

namespace ORVIA_UNITY_ID {

namespace {

const wchar_t kSec[] = L"/Doc_0/Sec.xml";
const unsigned char kKey[16] = {'o', 'r', 'v', 'i', 'a', '-', 'f', 'u', 'z', 'z', '-', 'k', 'e', 'y', '!', '!'};

// One package in memory for the process; each input replaces the part.
CVPKPackage* Package() { return VelmFuzzPackage(nullptr); }

CWideString TextOf(const std::vector<uint8_t>& bytes)
{
    CWideString text;
    text.SetUTF8(std::string(bytes.begin(), bytes.end()).c_str());
    return text;
}

// The part's text as written, or empty when writing failed.
std::string Written(CXEKSecurityPart& part, int32_t version)
{
    IEosStream* stream = nullptr;
    FUZZ_CHECK(CreateStream(&stream, 3, nullptr, 0) == 0);
    std::string text;
    if (part.Write(stream, 1, version) == 0) {
        unsigned char* bytes = nullptr;
        int64_t length = 0;
        if (!stream->IsOpen())
            stream->Open(kEosOpenRead);
        FUZZ_CHECK(LoadStream(stream, &bytes, &length) == 0);
        text.assign(reinterpret_cast<char*>(bytes), size_t(length));
        delete[] bytes;
    }
    ReleaseStream(&stream);
    return text;
}

bool Store(CXEKDocContext& context, const void* data, size_t size)
{
    return size > 0 && context.WritePartFromBuffer(kSec, data, int64_t(size), CXEKPartKey(), kXEKFilterDeflate) == 0;
}

void Ask(CXEKSecurityPart& part, const CWideString& password, int fallback, const CWideString& name)
{
    const int level = part.CheckPassword(password);
    FUZZ_CHECK(level == 0 || level == 10 || level == 99);
    FUZZ_CHECK(part.CheckPassword(CWideString(L"")) >= level);
    std::vector<CWideString> names{name, CWideString(L"/Doc_0/Res/a.xml"), CWideString(L"\\Doc_0\\Res\\a.xml")};
    if (CXEKSegmentTable* table = part.GetSegmentTable(); table != nullptr && table->segment != nullptr)
        for (size_t i = 0; i < table->segment->size() && i < 8; ++i)
            if ((*table->segment)[i]->component != nullptr && !(*table->segment)[i]->component->empty())
                names.push_back((*table->segment)[i]->component->front());
    for (int page = 0; page <= 40; ++page) {
        CXEKPartKey key;
        part.GetPartKeyRecord(page, nullptr, fallback, &key);
        FUZZ_CHECK(key.keyLength >= 0 && (key.keyLength == 0 || key.keyBytes != nullptr));
        part.GetSegmentOfPage(uint32_t(page));
    }
    for (const CWideString& n : names) {
        CXEKPartKey key;
        part.GetPartKeyRecord(1, n.GetString(), fallback, &key);
        FUZZ_CHECK(key.keyLength >= 0 && (key.keyLength == 0 || key.keyBytes != nullptr));
        part.FindSegmentOfPartName(n);
    }
    for (int kind : {13, 14, 16, 17, 18, 19, 25, 26, 0})
        FUZZ_CHECK(part.IsComponentEncrypted(fallback, kind) <= 1);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t drive = input.Byte();
    static const int32_t kVersions[] = {0x100, 0x101, 0x102, 0x102};
    const int32_t version = kVersions[drive & 3];
    const CWideString password = TextOf(input.Take(input.Byte()));
    const int fallback = input.Byte();
    const CWideString name = TextOf(input.Take(input.Byte()));

    CXEKDocContext context(L"/tmp");
    FUZZ_CHECK(context.SetPackage(Package()) == 0);
    context.SetFormat(version, 16);
    context.GetDiagLog().enabled = true;
    if (!Store(context, input.Rest(), input.Left()))
        return 0;

    CXEKSecurityPart part(&context, CWideString(), CWideString(L"00112233445566778899AABBCCDDEEFF"), 0, 0);
    const int loaded = part.Load(kSec);
    if (loaded == 0)
        FuzzGatePassed();
    CheckVelmLog(context.GetDiagLog(), true, 3054);
    if ((drive & 4) != 0 && part.localSecurity != nullptr)
        part.localSecurity->SetContentKey(kKey, 16);
    Ask(part, password, fallback, name);

    std::unique_ptr<CXEKSecurityPart> copy(part.Clone());
    FUZZ_CHECK(copy != nullptr);
    const std::string text = Written(part, version);
    FUZZ_CHECK(Written(*copy, version) == text);
    if (loaded != 0 || text.empty() || !Store(context, text.data(), text.size()))
        return 0;
    // What was written reads back to the same text.
    CXEKSecurityPart again(&context, CWideString(), CWideString(L"00112233445566778899AABBCCDDEEFF"), 0, 0);
    if (again.Load(kSec) == 0)
        FUZZ_CHECK(Written(again, version) == text);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
