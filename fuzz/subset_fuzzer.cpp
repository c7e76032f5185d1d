// The TrueType subsetter fed a hostile font. Header: an option byte (bit 0
// vertical forms, bits 1-2 the collection member), a count and that many
// 16-bit glyph numbers, a count and that many 32-bit characters; the rest is
// the font file.
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Engine/Render/Subset/TrueTypeSubsetter.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "support/fonts/TrueTypeFontBuilder.h"

namespace ORVIA_UNITY_ID {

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

// Whether the directory of the font (or of the collection member the
// subsetter takes) has a record of the table.
bool SourceHasTable(const std::vector<uint8_t>& font, int member, const std::string& tag)
{
    size_t start = 0;
    if (BigU32(font, 0) == 0x74746366) { // 'ttcf'
        start = BigU32(font, 12 + 4 * size_t(member));
        if (start > font.size())
            return false;
    }
    if (font.size() - start < 12)
        return false;
    return ReadSfntDirectory(font, uint32_t(start)).count(tag) != 0;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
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
    FuzzGatePassed();

    std::vector<uint8_t> font = ReadFuzzFile(subset);
    // Tables a source lacks are left out of its subset by design; everything
    // else the font checker looks at is the subsetter's own work.
    std::vector<uint8_t> sourceFont(in.Rest(), in.Rest() + in.Left());
    bool sourceLacksTables = false;
    for (const std::string& fault : CheckSubsetFont(font)) {
        std::fprintf(stderr, "subset fault: %s\n", fault.c_str());
        FUZZ_CHECK(fault.rfind("no ", 0) == 0 && !SourceHasTable(sourceFont, (options >> 1) & 3, fault.substr(3)));
        sourceLacksTables = true;
    }
    // A complete source FreeType opens gives a subset it opens. FreeType
    // opens some sources that lack a required table (it derives what is
    // missing from other tables); their subsets lack it too and may not open.
    if (sourceLacksTables)
        return 0;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(Library(), sourceFont.data(), FT_Long(sourceFont.size()), (options >> 1) & 3, &face) != 0)
        return 0;
    FT_Done_Face(face);
    face = nullptr;
    const FT_Error opened = FT_New_Memory_Face(Library(), font.data(), FT_Long(font.size()), 0, &face);
    if (opened != 0)
        std::fprintf(stderr, "subset does not open: FreeType error %d\n", opened);
    FUZZ_CHECK(opened == 0);
    FT_Done_Face(face);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
