// The PDF file parser over a hostile file.
//
// Input: a whole PDF file, opened from memory as a document opens it. A
// protected file is opened twice, once with the owner password "owner" and
// once through the password provider answering "user" (the passwords of the
// encrypted seeds); then every object of the table is loaded, every stream
// decoded and the document information read. A file that opens gives null
// objects where it is damaged, never a crash, a hang or unbounded memory.
#include <cstring>
#include <memory>
#include <vector>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfEngineStart.h"
#include "support/pdf/PdfOpenedFile.h"

namespace ORVIA_UNITY_ID {

namespace {

// Decoded data read per stream; a Flate bomb is cut here.
constexpr int64_t kMaxDecoded = int64_t(1) << 22;

int ProvideUser(DPKPasswordRequest* request, void*)
{
    std::strcpy(request->password, "user");
    return request->attempt == 0 ? 1 : 0;
}

void ReadEverything(PdfOpenedFile& f)
{
    CDPKParser& parser = f.parser;
    FUZZ_CHECK(parser.GetSize() >= 0);
    // The table never outgrows the file.
    FUZZ_CHECK(parser.GetSize() <= CDPKParser::kMaxObjectNumber + 1);
    uint8_t piece[4096];
    for (int32_t n = 0; n < parser.GetSize(); ++n) {
        const DPKXrefEntry* entry = parser.GetXrefEntry(n);
        FUZZ_CHECK(entry != nullptr);
        CDPKValue v = f.Load(n, entry->generation);
        if (!v.IsStream())
            continue;
        CDPKByteStream* decoded = static_cast<CDPKStream*>(v.GetObject())->OpenDecoded();
        if (decoded == nullptr)
            continue;
        decoded->Reset();
        int64_t total = 0;
        int32_t got = 0;
        while (total < kMaxDecoded && decoded->Read(piece, sizeof piece, &got) != 0)
            total += got;
        decoded->Restore();
        decoded->Release();
    }
    std::unique_ptr<DPKDocInfo> info(parser.GetDocInfo());
    const int32_t* pages = parser.GetPageObjectNumbers();
    FUZZ_CHECK(pages == nullptr || parser.GetPageCount() >= 1);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartPdfEngineOnce();
    const std::vector<uint8_t> bytes(data, data + size);
    {
        PdfOpenedFile f(bytes);
        if (!f.parser.IsOk())
            return 0;
        FuzzGatePassed();
        if (!f.parser.IsStandardHandler() || f.Authenticate("owner"))
            ReadEverything(f);
        else
            FUZZ_CHECK(!f.parser.IsOk());
    }
    PdfOpenedFile f(bytes);
    if (f.parser.IsOk() && f.parser.IsStandardHandler()) {
        DPKPasswordProvider = ProvideUser;
        const bool opened = f.parser.AuthenticateWithCallback(nullptr);
        DPKPasswordProvider = nullptr;
        FUZZ_CHECK(opened == f.parser.IsOk());
        if (opened)
            ReadEverything(f);
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
