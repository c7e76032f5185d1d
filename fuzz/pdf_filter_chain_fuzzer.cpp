// The filter chain of a PDF stream over hostile bytes.
//
// Input: a flags byte, the length of the stream dictionary's text (16 bits,
// little-endian), the dictionary in PDF syntax (Filter, DecodeParms and
// their abbreviations; parsed by the object parser), then the stream's data.
// Flags: bit 0 makes the document one with crypt filters (StmF StdCF, every
// named filter but Missing XORs the data), bit 1 reads the second pass with
// ResetSmall. Object 1 0 is a stream over the same data without filters (a
// JBIG2Globals target), object 2 0 the stream itself.
//
// The chain must end: Read reports what it copied, a second pass after a
// reset gives the same bytes byte by byte, and a stream read to its end is
// at its end.
#include <cstring>
#include <vector>

#include "Engine/PDF/Filter/FilterStream.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Security/CryptFilter.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfDictText.h"
#include "fuzz/PdfEngineStart.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfDocumentDouble.h"

namespace ORVIA_UNITY_ID {

namespace {

// Decoded bytes read per pass at most: image codecs can make a great deal
// of a small input.
constexpr size_t kMaxDecoded = size_t(8) << 20;
constexpr int32_t kPiece = 4096;

class XorFilter final : public CDPKCryptFilter {
public:
    int SetObject(int, int) override { return 1; }
    int Reset() override { return 1; }
    int Decrypt(const uint8_t* source, uint8_t* destination, int32_t& length) override
    {
        for (int32_t i = 0; i < length; ++i)
            destination[i] = source[i] ^ 0x5A;
        return 1;
    }
};

bool IsStageType(int type)
{
    switch (type) {
    case kDPKStreamWindow:
    case kDPKStreamASCII:
    case kDPKStreamLZW:
    case kDPKStreamRunLength:
    case kDPKStreamCCITTFax:
    case kDPKStreamDCT:
    case kDPKStreamFlate:
    case kDPKStreamJBIG2:
    case kDPKStreamWavelet:
    case kDPKStreamJPX:
    case kDPKStreamDjVu:
    case kDPKStreamCrypt:
    case kDPKStreamEmpty:
        return true;
    default:
        return false;
    }
}

// One pass: Read in pieces, or byte by byte. complete tells whether the data
// ended before the cap.
std::vector<uint8_t> Pass(CDPKByteStream* stream, bool bytes, bool& complete)
{
    std::vector<uint8_t> out;
    complete = false;
    if (bytes) {
        for (int c; out.size() < kMaxDecoded;) {
            c = stream->NextByte();
            FUZZ_CHECK(c >= -1 && c <= 255);
            if (c == -1) {
                complete = true;
                break;
            }
            out.push_back(uint8_t(c));
        }
        return out;
    }
    uint8_t piece[kPiece];
    while (out.size() < kMaxDecoded) {
        int32_t count = -1;
        int result = stream->Read(piece, kPiece, &count);
        FUZZ_CHECK(count >= 0 && count <= kPiece);
        FUZZ_CHECK(result == (count == kPiece ? 1 : 0));
        out.insert(out.end(), piece, piece + count);
        if (count < kPiece) {
            complete = true;
            break;
        }
    }
    return out;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartPdfEngineOnce();

    FuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    const uint16_t textLength = in.U16();
    const std::vector<uint8_t> text = in.Take(textLength);
    const std::vector<uint8_t> body(in.Rest(), in.Rest() + in.Left());

    CPdfDocumentDouble doc;
    if (flags & 1) {
        doc.securityActive = true;
        doc.securityVersion = 4;
        doc.stmF = "StdCF";
        doc.makeCryptFilter = [](const char* name) -> CDPKCryptFilter* {
            return std::strcmp(name, "Missing") == 0 ? nullptr : new XorFilter;
        };
    }
    const CDPKValue dictionary = ParsePdfDictText(doc, text);
    MemoryFileOp file(body);
    CDPKFileStream* whole =
        CDPKFileStream::Create(&doc, &file, 0, -1, int32_t(body.size()), CDPKValue::Null(), nullptr, 1024);
    FUZZ_CHECK(whole != nullptr);
    whole->AddRef();
    {
        CDPKValue globals;
        CDPKValue stream;
        CDPKStream::CreateFromParser(globals, &doc, 1, 1, 0, CDPKValue::None(), whole, 0, int32_t(body.size()));
        CDPKStream::CreateFromParser(stream, &doc, 1, 2, 0, dictionary, whole, 0, int32_t(body.size()));
        doc.Put(1, 0, globals);
        doc.Put(2, 0, stream);

        CDPKByteStream* decoded = static_cast<CDPKStream*>(stream.GetObject())->OpenDecoded();
        if (decoded != nullptr) {
            for (CDPKByteStream* s = decoded; s != nullptr;) {
                const int type = s->GetStreamType();
                FUZZ_CHECK(IsStageType(type));
                s = type < 3 ? nullptr : static_cast<CDPKFilterStream*>(s)->GetSource();
            }
            decoded->Reset();
            bool firstComplete = false;
            const std::vector<uint8_t> first = Pass(decoded, false, firstComplete);
            if (!first.empty())
                FuzzGatePassed();
            if (firstComplete)
                FUZZ_CHECK(decoded->AtEnd());
            if (flags & 2)
                decoded->ResetSmall();
            else
                decoded->Reset();
            bool secondComplete = false;
            const std::vector<uint8_t> second = Pass(decoded, true, secondComplete);
            if (firstComplete && secondComplete)
                FUZZ_CHECK(first == second);
            decoded->Restore();
            decoded->Release();
        }
        // The objects hold windows on the file: they go before it.
        doc.Clear();
    }
    whole->Release();
    return 0;
}

}  // namespace ORVIA_UNITY_ID
