// PDF fonts from hostile dictionaries and programs: the input is a document
// of PdfValueDrive over the font names (objects for references, then the
// font dictionary), followed by the bytes of a shown string. The font is
// loaded and registered with a font cache (embedded programs go to
// FreeType), then the string is decoded code by code: each code uses at
// least one byte and never more than are left, and gives at most the
// Unicode values asked for. A text object then places the string's glyphs
// one by one and boxes the whole string.
#include <memory>
#include <string>

#include "Engine/PDF/Font/Font.h"
#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfFontEngine.h"
#include "fuzz/PdfValueDrive.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// The same string shown by a text object, in the writing direction the font
// asks for and under a turning, scaling CTM: each glyph placed uses at least
// one byte and never more than are left; the box of the whole string is
// taken too.
void PlaceGlyphs(CDPKFont* font, const uint8_t* bytes, int length)
{
    std::unique_ptr<CDPKGState> state(CDPKGState::InitDefaults(CDPKGState::Create()));
    FUZZ_CHECK(state != nullptr);
    state->SetCTM(0, 2, -2, 0, 100, 50);
    CDPKFontResource text;
    text.font = font;
    text.fontSize = 12;
    text.charSpacing = 1;
    text.wordSpacing = 2;
    text.horizontalScaling = 0.8;
    text.ShowString(bytes, length, state.get(), 100);
    const int vertical = font->IsVertical();
    int left = length;
    while (left > 0) {
        DPKGlyphRecord record;
        CWideString name;
        const int used = text.NextGlyph(state.get(), bytes, left, vertical, &record, &name);
        delete[] record.glyphName;
        FUZZ_CHECK(used >= 1 && used <= left);
        bytes += used;
        left -= used;
    }
    DPKRect box;
    text.GetBBox(&box, state.get());
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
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
        const uint8_t* const shown = in.Rest();
        const int shownLength = int(in.Left());
        const uint8_t* bytes = shown;
        int left = shownLength;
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
            if (glyph != 0)
                FuzzGatePassed();
            FUZZ_CHECK(count >= 0 && count <= 8);
            FUZZ_CHECK(unicode[8] == 0xDEADBEEF);
            bytes += used;
            left -= used;
        }
        PlaceGlyphs(font, shown, shownLength);
        FUZZ_CHECK(font->Release() == 0);
    }
    programs.Clear();
    doc.Clear();
    cache.ReleaseFaces();
    return 0;
}

}  // namespace ORVIA_UNITY_ID
