// The PDF object parser and writer over hostile bytes.
//
// Input: PDF syntax, read through a window over memory file callbacks. Every
// object in it is parsed ("n g obj" ... "endobj" as the file parser frames
// indirect objects, any other value as it stands) and written. The written
// bytes parse back to the same values (numbers within the writer's
// precision; an integral real comes back as an integer), and parsed and
// written again they come out identical: the writer's text is a fixed point.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "Engine/PDF/Parser/ObjectParser.h"
#include "fuzz/FuzzTarget.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueCompare.h"

namespace ORVIA_UNITY_ID {

namespace {

// Three decimals, rounded.
constexpr double kWrittenPrecision = 0.0005 + 1e-9;

struct Parsed {
    // The values' stream bodies live in the input file: it goes last.
    std::unique_ptr<MemoryFileOp> file;
    std::vector<CDPKValue> values;
    std::vector<uint8_t> written;
};

// Every parse of one input goes through the same document: dictionaries
// order their entries by name handle, and only one name pool gives the same
// handles, and so the same order, every time.
Parsed ParseAndWrite(CPdfDocumentDouble& doc, const std::vector<uint8_t>& bytes)
{
    Parsed parsed;
    parsed.file = std::make_unique<MemoryFileOp>(bytes);
    CDPKFileStream* window = CDPKFileStream::Create(nullptr, parsed.file.get(), 0, -1, int32_t(bytes.size()),
                                                    CDPKValue::Null(), nullptr, 1024);
    FUZZ_CHECK(window != nullptr);
    CDPKLexer* lexer = CDPKLexer::Create(window, doc.GetNamePool());
    FUZZ_CHECK(lexer != nullptr);
    auto parser = std::make_unique<CDPKObjectParser>(&doc, lexer);
    MemoryFileOp out({});
    int64_t written = 0;
    for (size_t guard = 0;; ++guard) {
        FUZZ_CHECK(guard <= bytes.size() + 1);
        CDPKValue value;
        parser->ParseObject(value, nullptr, 0, 0, 0);
        if (value.GetTag() == kDPKTagEndOfInput)
            break;
        // Inline image data follows: the rest is no syntax.
        if (value.IsKeyword("ID"))
            break;
        const CDPKValue& current = parser->GetCurrent();
        if (value.GetTag() == kDPKTagInteger && current.IsInteger() && parser->GetNext().GetMarker() == kDPKMarkerObj) {
            const int number = value.GetInteger();
            const int generation = current.GetInteger();
            parser->Advance();
            parser->Advance();
            parser->ParseObject(value, nullptr, 1, number, generation);
            if (parser->GetCurrent().GetMarker() == kDPKMarkerEndObj)
                parser->Advance();
            if (value.IsKeyword("ID"))
                break;
        }
        written += value.Write(&out);
        parsed.values.push_back(value);
    }
    FUZZ_CHECK(written == int64_t(out.Bytes().size()));
    parsed.written = out.Bytes();
    return parsed;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPdfDocumentDouble doc;
    const Parsed input = ParseAndWrite(doc, std::vector<uint8_t>(data, data + size));
    const Parsed first = ParseAndWrite(doc, input.written);
    if (!input.values.empty())
        FuzzGatePassed();
    std::string why;
    // A word cut to "obj" is a keyword in the input but the marker once
    // written, which may then frame the values before it as an object.
    const bool cutToObj = std::any_of(input.values.begin(), input.values.end(),
                                      [](const CDPKValue& v) { return PdfContainsKeyword(v, "obj"); });
    // A real that rounds to whole digits is written as an integer; one of
    // the two values before R then frames a reference, which no writer makes
    // of a real number or generation.
    bool realBeforeR = false;
    for (size_t i = 0; i < input.values.size(); ++i) {
        if (!input.values[i].IsKeyword("R"))
            continue;
        for (size_t back = 1; back <= 2 && back <= i; ++back)
            realBeforeR = realBeforeR || input.values[i - back].IsReal();
    }
    if (!cutToObj && !realBeforeR && !PdfWrittenValuesEqual(input.values, first.values, kWrittenPrecision, &why)) {
        std::fprintf(stderr, "written values differ: %s\n", why.c_str());
        FUZZ_CHECK(!"written values read back the same");
    }
    const Parsed second = ParseAndWrite(doc, first.written);
    FUZZ_CHECK(first.written == second.written);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
