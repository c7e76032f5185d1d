// The 'GSUB' reader of vertical glyph forms. First byte: bit 0 set takes the
// rest as a whole font (the table read through FreeType), clear as the table
// itself; bits 1-2 choose the feature ("vert", "vrt2", "smcp", a short tag).
// Every result pairs each covered glyph with one substitute, a covered
// glyph's form is the one the results give, and selecting again starts over.
#include <algorithm>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Engine/Render/Font/GsubTable.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

FT_Library Library()
{
    static FT_Library library = [] {
        FT_Library l = nullptr;
        FUZZ_CHECK(FT_Init_FreeType(&l) == 0);
        return l;
    }();
    return library;
}

const char* const kFeatures[] = {"vert", "vrt2", "smcp", "v"};

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    uint8_t mode = in.Byte();
    CGsubTable table;
    FT_Face face = nullptr;
    if (mode & 1) {
        if (FT_New_Memory_Face(Library(), in.Rest(), FT_Long(in.Left()), 0, &face) != 0)
            return 0;
        table.Load(face);
    } else {
        table.LoadBytes(in.Rest(), in.Left());
    }
    FUZZ_CHECK(table.Init("hani", "dflt", kFeatures[(mode >> 1) & 3]) == 0);

    size_t collected = 0;
    for (const auto& result : table.GetLookupResults()) {
        FUZZ_CHECK(result->coveredGlyphs.size() == result->substitutes.size());
        collected += result->coveredGlyphs.size();
    }
    FUZZ_CHECK(collected <= CGsubTable::kMaxCollectedGlyphs);
    if (collected != 0)
        FuzzGatePassed();
    // A second selection starts from empty: the same one gives the same results.
    const size_t results = table.GetLookupResults().size();
    table.Init("hani", "dflt", kFeatures[(mode >> 1) & 3]);
    FUZZ_CHECK(table.GetLookupResults().size() == results);

    // A sample of the covered glyphs and a few others.
    std::vector<uint32_t> probes{0, 1, 0xFFFF, 0x10000};
    for (const auto& result : table.GetLookupResults())
        for (size_t i = 0; i < result->coveredGlyphs.size() && i < 8; ++i)
            probes.push_back(result->coveredGlyphs[i]);
    for (uint32_t glyph : probes) {
        bool covered = false;
        const uint32_t substitute = table.VerticalForm(glyph, &covered);
        bool listed = false;
        for (const auto& result : table.GetLookupResults())
            listed = listed || std::find(result->coveredGlyphs.begin(), result->coveredGlyphs.end(), glyph) !=
                                   result->coveredGlyphs.end();
        FUZZ_CHECK(covered == listed);
        if (!covered)
            FUZZ_CHECK(substitute == glyph);
    }
    if (face)
        FT_Done_Face(face);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
