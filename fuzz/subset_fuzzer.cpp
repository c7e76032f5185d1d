// The TrueType subsetter fed a hostile font. Header: an option byte (bit 0
// vertical forms, bits 1-2 the collection member), a count and that many
// 16-bit glyph numbers, a count and that many 32-bit characters; the rest is
// the font file. Whatever subset is written must be a well-formed font that
// FreeType opens.
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Engine/Render/Subset/TrueTypeSubsetter.h"
#include "TrueTypeFontBuilder.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"

namespace {

constexpr int kMaxListed = 16;

FT_Library Library()
{
    static FT_Library library = [] {
        FT_Library l = nullptr;
        FUZZ_CHECK(FT_Init_FreeType(&l) == 0);
        return l;
    }();
    return library;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    uint8_t options = in.Byte();
    std::vector<int> glyphs(in.Byte() % (kMaxListed + 1));
    for (int& g : glyphs)
        g = in.U16();
    std::vector<int> characters(in.Byte() % (kMaxListed + 1));
    for (int& c : characters)
        c = int(in.U32());

    const std::string source = FuzzScratchPath("source.ttf");
    const std::string subset = FuzzScratchPath("subset.ttf");
    FUZZ_CHECK(WriteFuzzFile(source, in.Rest(), in.Left()));
    std::remove(subset.c_str());

    CTrueTypeSubsetter subsetter(options & 1);
    subsetter.SetOption((options >> 1) & 3);
    if (subsetter.LoadFont(WidePath(source).c_str()) != 0)
        return 0;
    subsetter.SetOutputPath(WidePath(subset).c_str());
    std::vector<int> codes(glyphs.size(), 0);
    subsetter.AddGlyphs(codes.data(), glyphs.data(), int(glyphs.size()));
    subsetter.AddCharacters(characters.data(), int(characters.size()));
    if (subsetter.WriteSubset() != 0)
        return 0;

    std::vector<uint8_t> font = ReadFuzzFile(subset);
    std::vector<std::string> faults = CheckSubsetFont(font);
    for (const std::string& fault : faults)
        std::fprintf(stderr, "subset fault: %s\n", fault.c_str());
    FUZZ_CHECK(faults.empty());
    FT_Face face = nullptr;
    FUZZ_CHECK(FT_New_Memory_Face(Library(), font.data(), FT_Long(font.size()), 0, &face) == 0);
    FT_Done_Face(face);
    return 0;
}
