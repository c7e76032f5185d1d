// The font records' name-table reader. The input is the "name" table of a
// font made by the test font builder, read through the file initialiser as
// the font list reads an installed font; then every name, the display names,
// the single look-ups and the metrics. A name holds no more UTF-16 units
// than the table has bytes (its text came from inside the table), a name the
// table gave is what the getters answer, and reading the table again ends
// where the first reading did.
#include <string>
#include <vector>

#include "Classes/Settings/ZFont.h"
#include "Engine/Base/ByteReader.h"
#include "Platform/Foundation/Text.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"
#include "support/fonts/TrueTypeFontBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

void CheckName(const ZFont::Text& name, size_t tableSize)
{
    if (name)
        FUZZ_CHECK(name->size() <= tableSize);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    TrueTypeFontBuilder builder;
    builder.AddBox('A', 500);
    builder.extraTables["name"] = std::vector<uint8_t>(data, data + size);
    const std::vector<uint8_t> font = builder.Build();
    const std::string path = FuzzScratchPath("name-table.ttf");
    if (!WriteFuzzFile(path, font.data(), font.size()))
        return 0;
    std::shared_ptr<ZFont> zfont = ZFont::fontWithURL(pf::FromUTF8(path), u"Key", std::nullopt, 12);
    if (zfont == nullptr)
        return 0;

    const ZFont::Text chn = zfont->chnFontName(), eng = zfont->engFontName();
    const ZFont::Text family = zfont->familyName(), postScript = zfont->postScriptName();
    for (const ZFont::Text* name : {&chn, &eng, &family, &postScript})
        CheckName(*name, size);
    if (chn || eng || family || postScript)
        FuzzGatePassed();
    const bool hasChn = zfont->hasChnFontInfo(), hasEng = zfont->hasEngFontInfo(), symbol = zfont->isSymbol();
    if (chn)
        FUZZ_CHECK(hasChn);

    zfont->copyNameTable();
    FUZZ_CHECK(zfont->chnFontName() == chn && zfont->engFontName() == eng);
    FUZZ_CHECK(zfont->familyName() == family && zfont->postScriptName() == postScript);
    FUZZ_CHECK(zfont->hasChnFontInfo() == hasChn && zfont->hasEngFontInfo() == hasEng);
    FUZZ_CHECK(zfont->isSymbol() == symbol);

    const ZFont::Text display = zfont->displayName();
    FUZZ_CHECK(display.has_value());
    FUZZ_CHECK(display == chn || display == eng || display == family || display == u"Key");
    zfont->getDisplayNameWithDiscription();
    FUZZ_CHECK(!zfont->getNotNullDisplayName().empty() || display == u"");

    // The single look-ups, for the IDs of the table's first records (so
    // that they find something) and for an ID no record has.
    const CByteSpan table(data, size);
    for (size_t i = 0; i < 6 && table.Has(6 + 12 * i, 12); ++i) {
        const size_t at = 6 + 12 * i;
        const uint16_t nameId = table.U16BE(at + 6);
        CheckName(zfont->copyNameTableForID(nameId, table.U16BE(at + 4), table.U16BE(at)), size);
        CheckName(zfont->copyNameTableEntryForID(nameId), size);
    }
    FUZZ_CHECK(zfont->copyNameTableForID(0xFFFF, 0xFFFF, 0xFFFF) == std::nullopt || size >= 18);
    FUZZ_CHECK(zfont->leading() == zfont->ascender() - zfont->descender());
    std::shared_ptr<ZFont> other = zfont->fontWithSize(24);
    FUZZ_CHECK(other->familyName() == family);
    FUZZ_CHECK(zfont->compare(*zfont) == 0);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
