// Font programs embedded in documents, handed to the font cache and asked for
// glyphs. Header: the program type (0-3), a flag byte (bit 0 vertical forms,
// bit 1 slanted rendering, bit 2 codes only), the size in pixels, a count
// (up to 8) and that many glyph requests (32-bit Unicode value, 16-bit code);
// the rest is the program. Every bitmap handed out is read to its last row.
#include <vector>

#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kFontId = 7;

void ReadBitmap(const GlyphBitmapView& view)
{
    if (!view.pixels)
        return;
    FUZZ_CHECK(view.width >= 0 && view.rows >= 0 && view.pitch >= view.width);
    volatile uint8_t sum = 0;
    for (int y = 0; y < view.rows; ++y)
        for (int x = 0; x < view.width; ++x)
            sum = uint8_t(sum + view.pixels[size_t(y) * size_t(view.pitch) + size_t(x)]);
    (void)sum;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    int programType = in.Byte() & 3;
    uint8_t flags = in.Byte();
    double pixels = 1 + in.Byte();
    std::vector<GlyphRequest> glyphs(in.Byte() % 9);
    for (GlyphRequest& g : glyphs) {
        g.unicode = int(in.U32());
        g.code = in.U16();
        g.codeOnly = (flags >> 2) & 1;
    }
    std::vector<uint8_t> program(in.Rest(), in.Rest() + in.Left());

    CFontRegistry registry;
    CFontCache cache;
    cache.SetRegistry(&registry);
    cache.InitFreeType();
    if (cache.AddMemoryFont(L"Embedded", program.data(), program.size(), programType, "", kFontId, 0) != 1) {
        cache.ReleaseFaces();
        return 0;
    }
    FuzzGatePassed();
    GlyphFontRequest font;
    font.fontName = L"Embedded";
    font.embedded = 1;
    font.fontId = kFontId;
    font.vertical = flags & 1;
    font.renderOption = (flags & 2) ? 2 : 0;
    font.sizeX = font.sizeY = pixels;
    for (const GlyphRequest& glyph : glyphs) {
        GlyphBox box;
        cache.GetGlyphBox(font, glyph, &box);
        GlyphBitmapView view;
        double left = 0, top = 0;
        cache.GetGlyphBitmapLocked(font, glyph, 1, &view, &left, &top, 1);
        ReadBitmap(view);
        CFontCache::FreeGlyphHandles(&view);
        GlyphSegmentList segments;
        cache.GetGlyphSegments(font, glyph, &segments);
        FreeGlyphSegments(&segments);
    }
    FUZZ_CHECK(cache.ReleaseFaces() == 0);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
