// PDF fonts from hostile dictionaries and programs: the input is a document
// of PdfValueDrive over the font names (objects for references, then the
// font dictionary), followed by the bytes of a shown string. The font is
// loaded and registered with a font cache (embedded programs go to
// FreeType), then the string is decoded code by code: each code uses at
// least one byte and never more than are left, and gives at most the
// Unicode values asked for.
#include <string>

#include "Engine/PDF/Font/Font.h"
#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfFontEngine.h"
#include "fuzz/PdfValueDrive.h"
#include "support/PdfDocumentDouble.h"
#include "support/PdfValueBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartPdfFontEngineOnce();
    static CFontRegistry registry;
    FuzzInput in(data, size);
    CPdfDocumentDouble doc;
    PdfStreamAccessScope access;
    CFontCache cache;
    cache.SetRegistry(&registry);
    cache.InitFreeType();
    doc.fontCache = &cache;
    CDPKFontProgramMap programs;
    {
        const CDPKValue value = PdfValueDrive::ReadDocument(in, doc, PdfValueDrive::FontNames());
        CDPKValue dict;
        CDPKValue::Resolve(dict, value, &doc);
        CDPKFont* font = CDPKFont::Load(&doc, "F1", &programs, 0, value, dict);
        FUZZ_CHECK(font != nullptr);
        font->AddRef();
        const uint8_t* bytes = in.Rest();
        int left = int(in.Left());
        while (left > 0) {
            uint32_t code = 0;
            uint32_t unicode[9];
            unicode[8] = 0xDEADBEEF;
            int count = -1;
            double advance, w1y, vx, vy;
            std::string glyphName;
            uint32_t glyph = 0;
            const int used = font->MapCode(bytes, left, &code, unicode, 8, &count, &advance, &w1y, &vx, &vy,
                                           &glyphName, &glyph);
            FUZZ_CHECK(used >= 1 && used <= left);
            FUZZ_CHECK(count >= 0 && count <= 8);
            FUZZ_CHECK(unicode[8] == 0xDEADBEEF);
            bytes += used;
            left -= used;
        }
        FUZZ_CHECK(font->Release() == 0);
    }
    programs.Clear();
    doc.Clear();
    cache.ReleaseFaces();
    return 0;
}
