// The PDF object parser and writer over hostile bytes.
//
// Input: PDF syntax, read through a window over memory file callbacks. Every
// object in it is parsed ("n g obj" ... "endobj" as the file parser frames
// indirect objects, any other value as it stands) and written; the written
// bytes are parsed and written again and must come out identical: what the
// writer makes, the parser reads back to the same values.
#include <string>
#include <vector>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "Engine/PDF/Parser/ObjectParser.h"
#include "fuzz/FuzzTarget.h"
#include "support/MemoryFileOp.h"
#include "support/PdfDocumentDouble.h"

namespace {

std::vector<uint8_t> ParseAndWrite(const std::vector<uint8_t>& bytes)
{
    MemoryFileOp file(bytes);
    CDPKFileStream* window = CDPKFileStream::Create(nullptr, &file, 0, -1, int32_t(bytes.size()), nullptr, 1024);
    FUZZ_CHECK(window != nullptr);
    CPdfDocumentDouble doc;
    CDPKLexer* lexer = CDPKLexer::Create(window, doc.GetNamePool());
    FUZZ_CHECK(lexer != nullptr);
    CDPKObjectParser parser(&doc, lexer);
    MemoryFileOp out({});
    int64_t written = 0;
    for (size_t guard = 0;; ++guard) {
        FUZZ_CHECK(guard <= bytes.size() + 1);
        CDPKValue value;
        parser.ParseObject(value, nullptr, 0, 0, 0);
        if (value.GetTag() == kDPKTagEndOfInput)
            break;
        // Inline image data follows: the rest is no syntax.
        if (value.IsKeyword("ID"))
            break;
        const CDPKValue& current = parser.GetCurrent();
        if (value.GetTag() == kDPKTagInteger && current.IsInteger() && parser.GetNext().GetMarker() == kDPKMarkerObj) {
            const int number = value.GetInteger();
            const int generation = current.GetInteger();
            parser.Advance();
            parser.Advance();
            parser.ParseObject(value, nullptr, 1, number, generation);
            if (parser.GetCurrent().GetMarker() == kDPKMarkerEndObj)
                parser.Advance();
            if (value.IsKeyword("ID"))
                break;
        }
        written += value.Write(&out);
    }
    FUZZ_CHECK(written == int64_t(out.Bytes().size()));
    return out.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        DPKInit(nullptr);
        return true;
    }();
    (void)started;

    const std::vector<uint8_t> bytes(data, data + size);
    const std::vector<uint8_t> first = ParseAndWrite(bytes);
    const std::vector<uint8_t> second = ParseAndWrite(first);
    FUZZ_CHECK(first == second);
    return 0;
}
