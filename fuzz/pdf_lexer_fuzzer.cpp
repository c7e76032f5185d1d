// The PDF lexer over hostile bytes, tokens to the end.
//
// Input: a flags byte, then the syntax, read through a window over memory
// file callbacks. The low four bits of the flags choose how often a raw byte
// operation (NextByte, PeekByte and SkipByte, SkipLine, a short Read) is
// mixed in between tokens, as the object parser and the inline-image reader
// do; bit 4 gives the window a 7-byte buffer.
//
// The lexer must end: every token consumes at least one byte, the end of the
// input is reported again on every later call, positions only move forward
// and stay inside the input, names and keywords keep their limits.
#include <cstring>
#include <vector>

#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "support/pdf/MemoryFileOp.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    std::vector<uint8_t> bytes(in.Rest(), in.Rest() + in.Left());
    const int32_t total = int32_t(bytes.size());
    MemoryFileOp file(bytes);
    CDPKFileStream* window =
        CDPKFileStream::Create(nullptr, &file, 0, -1, total, CDPKValue::Null(), nullptr, (flags & 16) ? 7 : 1024);
    FUZZ_CHECK(window != nullptr);
    CDPKNamePool* pool = new CDPKNamePool;
    pool->AddRef();
    CDPKLexer* lexer = CDPKLexer::Create(window, pool);
    FUZZ_CHECK(lexer != nullptr);
    lexer->AddRef();

    const int every = flags & 15;
    CDPKValue token;
    int32_t last = lexer->Tell();
    FUZZ_CHECK(last == 0);
    for (int32_t n = 1;; ++n) {
        FUZZ_CHECK(n <= total + 1);
        if (every != 0 && n % every == 0) {
            switch ((n / every) % 4) {
            case 0: {
                const int c = lexer->NextByte();
                FUZZ_CHECK(c >= -1 && c <= 255);
                FUZZ_CHECK(c == -1 || bytes[size_t(last)] == uint8_t(c));
                break;
            }
            case 1:
                if (lexer->PeekByte() != -1)
                    lexer->SkipByte();
                break;
            case 2:
                lexer->SkipLine();
                break;
            default: {
                uint8_t piece[5];
                int32_t count = -1;
                lexer->Read(piece, int32_t(sizeof piece), &count);
                FUZZ_CHECK(count >= 0 && count <= int32_t(sizeof piece));
                FUZZ_CHECK(std::memcmp(piece, bytes.data() + last, size_t(count)) == 0);
                break;
            }
            }
            const int32_t at = lexer->Tell();
            FUZZ_CHECK(at >= last && at <= total);
            last = at;
        }
        lexer->NextToken(token);
        const int32_t at = lexer->Tell();
        FUZZ_CHECK(at >= last && at <= total);
        switch (token.GetTag()) {
        case kDPKTagEndOfInput:
            FUZZ_CHECK(at == total);
            FUZZ_CHECK(lexer->AtEnd());
            lexer->NextToken(token);
            FUZZ_CHECK(token.GetTag() == kDPKTagEndOfInput);
            break;
        case kDPKTagName:
            FUZZ_CHECK(std::strlen(token.GetName()) <= size_t(CDPKLexer::kMaxWord));
            FuzzGatePassed();
            break;
        case kDPKTagKeyword:
            FUZZ_CHECK(std::strlen(token.GetKeyword()) <= 3);
            break;
        case kDPKTagStringObject:
            FUZZ_CHECK(token.GetString()->GetLength() <= at - last);
            break;
        case kDPKTagInteger:
        case kDPKTagRealObject:
        case kDPKTagBool:
        case kDPKTagNull:
        case kDPKTagMarker:
        case kDPKTagError:
            break;
        default:
            FUZZ_CHECK(!"a token of another kind");
        }
        if (token.GetTag() == kDPKTagEndOfInput)
            break;
        // Every token is made of at least one byte.
        FUZZ_CHECK(at > last);
        last = at;
    }
    token.Drop();
    lexer->Release();
    pool->Release();
    return 0;
}

}  // namespace ORVIA_UNITY_ID
