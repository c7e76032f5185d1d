#include "fuzz/PdfDictText.h"

#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "Engine/PDF/Parser/ObjectParser.h"
#include "fuzz/FuzzTarget.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfDocumentDouble.h"

CDPKValue ParsePdfDictText(CPdfDocumentDouble& doc, const std::vector<uint8_t>& text)
{
    CDPKValue value;
    if (text.empty())
        return value;
    MemoryFileOp file(text);
    CDPKFileStream* window =
        CDPKFileStream::Create(nullptr, &file, 0, -1, int32_t(text.size()), CDPKValue::Null(), nullptr, 1024);
    FUZZ_CHECK(window != nullptr);
    CDPKLexer* lexer = CDPKLexer::Create(window, doc.GetNamePool());
    FUZZ_CHECK(lexer != nullptr);
    {
        CDPKObjectParser parser(&doc, lexer);
        parser.ParseObject(value, nullptr, 0, 0, 0);
    }
    // Nothing in a dictionary may keep the text's window: a stream in it
    // would, so such values are dropped.
    if (!value.IsDict())
        value.SetNone();
    return value;
}
