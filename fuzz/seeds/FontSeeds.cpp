// The seeds of the font targets: GSUB tables, embedded font programs and the
// subsetter, from the test font builder.
#include "fuzz/seeds/SeedFolder.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Engine/Filter/FaxCodec.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfString.h"
#include "fuzz/FuzzInput.h"
#include "support/fonts/TrueTypeFontBuilder.h"

namespace {

// Builds seed inputs for font readers in memory and hands them to the SeedFolder under a label.
// Most inputs are a short header of mode bytes and counts from FuzzInputWriter followed by a built
// table or font; the name tables go in without a header. The font helpers return a
// TrueTypeFontBuilder by value, so a caller can change outlines, metrics or tables on its own copy
// before Build(). Substitution pairs and composites refer to glyphs by number, so the order in
// which glyphs are added matters.
std::vector<uint8_t> GsubWithEveryForm()
{
    GsubBuilder b;
    GsubBuilder::Lookup lookup;
    GsubBuilder::Lookup::Sub delta;
    // Format 1 adds one difference to each covered glyph: 5 becomes 105 and 9 becomes 109.
    delta.format = 1;
    delta.coverage = {5, 9};
    delta.delta = 100;
    GsubBuilder::Lookup::Sub list;
    list.format = 2;
    // Format 2 pairs covered glyphs with substitutes by position, so the counts must agree: 20 to
    // 23 and 30 are five glyphs, and 30, the fifth, becomes 44.
    list.ranges = {{20, 23}, {30, 30}};
    list.substitutes = {40, 41, 42, 43, 44};
    lookup.subtables = {delta, list};
    b.lookups = {lookup};
    b.features = {{"vert", {0}}, {"vrt2", {0}}};
    return b.Build();
}

// Two marks and, unmapped, the vertical form of the first.
TrueTypeFontBuilder MarksWithVerticalForm()
{
    TrueTypeFontBuilder b;
    b.AddBox(0xFF0C, 500);
    b.AddBox(0x3002, 500);
    // This is the third glyph added, which the pair {1, 3} below names as the form of glyph 1.
    // Another glyph added before it would shift the numbers.
    b.AddGlyph(TtfGlyph::Box(50, 0, 450, 700, 500));
    b.extraTables["GSUB"] = GsubBuilder::Vert({{1, 3}});
    return b;
}

} // namespace

void GsubSeeds(SeedFolder& seeds)
{
    seeds.Add("vert-table", FuzzInputWriter().Byte(0).Append(GsubBuilder::Vert({{3, 7}, {4, 8}})).Bytes());
    seeds.Add("every-form", FuzzInputWriter().Byte(2).Append(GsubWithEveryForm()).Bytes());
    // 'vert' filed per script and language, as CJK fonts do.
    GsubBuilder scripted;
    // Features refer to lookups by index, and the scripts below refer to features by index. Both
    // lookups cover glyph 3: lookup 0 turns it into 7 and lookup 1 into 8, so the result shows
    // which 'vert' was chosen.
    scripted.features = {{"vert", {0}}, {"vert", {1}}, {"liga", {0}}};
    for (uint16_t form : {7, 8}) {
        GsubBuilder::Lookup lookup;
        GsubBuilder::Lookup::Sub sub;
        sub.coverage = {3};
        sub.substitutes = {form};
        lookup.subtables = {sub};
        scripted.lookups.push_back(lookup);
    }
    // The hani script's own list leads through feature 1 to form 8, while its ZHT language leads
    // through feature 0 to form 7. The kana script has features only under JAN. Tags are four
    // characters long, hence the trailing spaces.
    const std::vector<uint8_t> scriptedTable = WithLayoutScripts(
        scripted.Build(),
        {{"DFLT", true, {0}, {}}, {"hani", true, {1, 2}, {{"ZHT ", {0}}}}, {"kana", false, {}, {{"JAN ", {0}}}}});
    seeds.Add("scripted", FuzzInputWriter().Byte(0).Append(scriptedTable).Bytes());
    seeds.Add("in-font", FuzzInputWriter().Byte(1).Append(MarksWithVerticalForm().Build()).Bytes());
}

namespace {

TrueTypeFontBuilder SubsetSeedFont()
{
    TrueTypeFontBuilder b;
    uint16_t a = b.AddGlyph(TtfGlyph::Box(100, 0, 400, 700, 520));
    uint16_t bar = b.AddGlyph(TtfGlyph::Box(0, 0, 200, 200, 300));
    // Components are named by the numbers AddGlyph returned, so the simple glyphs must be added
    // first.
    uint16_t c = b.AddGlyph(TtfGlyph::Composite(
        {{a, 10, 20, false, TtfComponent::Scale::kNone}, {bar, 300, -5, true, TtfComponent::Scale::kUniform}}, 640));
    // A composite of a composite: a subset that keeps this glyph must follow c down to a and bar.
    TtfGlyph d = TtfGlyph::Composite({{c, 1, 2, true, TtfComponent::Scale::kTwoByTwo}}, 530);
    d.instructions = {0xB0, 0x05};
    uint16_t dd = b.AddGlyph(d);
    b.Map('A', a);
    b.Map('B', bar);
    b.Map('C', c);
    b.Map(0x4E00, dd);
    // Shares its glyph with 'A', so two characters lead to one outline.
    b.Map(0x4E02, a);
    return b;
}

} // namespace

void EmbeddedFontSeeds(SeedFolder& seeds)
{
    auto header = [](uint8_t type, uint8_t flags, uint8_t pixels) {
        FuzzInputWriter w;
        // The final 4 is the number of character and code pairs that follow; change it together
        // with the list below.
        w.Byte(type).Byte(flags).Byte(pixels).Byte(4);
        for (uint32_t c : {uint32_t('A'), uint32_t('C'), uint32_t(0x4E00), uint32_t(0xFF0C)})
            w.U32(c).U16(uint16_t(c));
        return w;
    };
    seeds.Add("truetype", header(0, 0, 19).Append(SubsetSeedFont().Build()).Bytes());
    TrueTypeFontBuilder vertical = MarksWithVerticalForm();
    vertical.verticalMetrics = true;
    seeds.Add("vertical-slanted", header(2, 3, 33).Append(vertical.Build()).Bytes());
    TrueTypeFontBuilder cff = SubsetSeedFont();
    cff.cffOutlines = true;
    seeds.Add("cff-codes-only", header(1, 4, 12).Append(cff.Build()).Bytes());
}

void SubsetSeeds(SeedFolder& seeds)
{
    auto header = [](uint8_t options, std::vector<uint16_t> glyphs, std::vector<uint32_t> chars) {
        FuzzInputWriter w;
        // Each list is preceded by its length in one byte, so it may hold at most 255 entries; 256
        // would be written as 0.
        w.Byte(options).Byte(uint8_t(glyphs.size()));
        for (uint16_t g : glyphs)
            w.U16(g);
        w.Byte(uint8_t(chars.size()));
        for (uint32_t c : chars)
            w.U32(c);
        return w;
    };
    TrueTypeFontBuilder plain = SubsetSeedFont();
    // Glyph 2 is not asked for, but glyph 3 is built from it.
    seeds.Add("glyphs", header(0, {1, 3, 4}, {}).Append(plain.Build()).Bytes());
    // The font maps no glyph to 0x4E01.
    seeds.Add("characters", header(0, {}, {'A', 'C', 0x4E00, 0x4E01}).Append(plain.Build()).Bytes());

    TrueTypeFontBuilder shortLoca = SubsetSeedFont();
    shortLoca.locaFormat = 0;
    shortLoca.cmapKind = TrueTypeFontBuilder::CmapKind::kFormat2;
    // Only glyphs 0 and 1 have an advance of their own; later glyphs repeat that of glyph 1.
    shortLoca.numberOfHMetrics = 2;
    shortLoca.hinting = false;
    seeds.Add("short-loca-format2", header(0, {4}, {'B', 0x4E02}).Append(shortLoca.Build()).Bytes());

    TrueTypeFontBuilder vertical = SubsetSeedFont();
    vertical.extraTables["GSUB"] = GsubBuilder::Vert({{1, 2}});
    seeds.Add("vertical", header(1, {}, {'A', 'B'}).Append(vertical.Build()).Bytes());

    std::vector<uint8_t> collection = TrueTypeFontBuilder::Collection({plain.Build(), shortLoca.Build()});
    seeds.Add("collection-member", header(2, {2}, {'C'}).Append(collection).Bytes());
}

void ZFontNameTableSeeds(SeedFolder& seeds)
{
    const std::u16string chinese = u"\u6587\u6CC9\u9A7F\u6B63\u9ED1";
    // The numbers are platform, encoding, language and name ID, where 1 is the family, 4 the full
    // name and 6 the PostScript name. The two full names differ in language, 0x409 against 0x804.
    seeds.Add("microsoft", NameTableOf({
                               TtfNameRecord::Utf16(3, 1, 0x409, 1, u"WenQuanYi Zen Hei"),
                               TtfNameRecord::Utf16(3, 1, 0x409, 4, u"WenQuanYi Zen Hei Regular"),
                               TtfNameRecord::Utf16(3, 1, 0x804, 4, chinese),
                               TtfNameRecord::Utf16(3, 1, 0x409, 6, u"WenQuanYiZenHei"),
                           }));
    seeds.Add("macintosh", NameTableOf({
                               TtfNameRecord::Raw(1, 0, 0, 1, "Caf\x8E"),
                               TtfNameRecord::Raw(1, 0, 0, 4, "Caf\x8E Book"),
                               TtfNameRecord::Raw(1, 25, 33, 4, "\xD6\xD0\xCE\xC4"),
                               TtfNameRecord::Raw(1, 2, 19, 1, "\xA4\xA4\xC6\xE7"),
                               TtfNameRecord::Raw(1, 0, 0, 6, "Cafe-Book"),
                           }));
    // Platform 3 with encoding 3 appears both as raw bytes and as UTF-16, so the encoding number
    // alone does not tell the form.
    seeds.Add("code-pages", NameTableOf({
                                TtfNameRecord::Raw(3, 3, 0x804, 1, "\xD6\xD0"),
                                TtfNameRecord::Raw(3, 4, 0x404, 1, "\xA4\xA4"),
                                TtfNameRecord::Utf16(3, 3, 0x804, 4, u"\u4E2D"),
                                TtfNameRecord::Raw(2, 0, 0, 9, "\x1B$B$\"\x1B(B"),
                                TtfNameRecord::Utf16(0, 3, 0, 1, u"Unicode"),
                            }));
    seeds.Add("symbol", NameTableOf({
                            TtfNameRecord::Utf16(3, 1, 0x409, 1, u"Noto Color Emoji"),
                            TtfNameRecord::Utf16(3, 1, 0x409, 4, u"Noto Color Emoji"),
                        }));
    // Odd lengths, a string past the table and a count of 65,535.
    std::vector<uint8_t> odd = NameTableOf({
        TtfNameRecord::Raw(3, 1, 0x804, 4, std::string("\x65\x87\x6C", 3)),
        TtfNameRecord::Utf16(3, 1, 0x409, 1, u"Fam"),
        TtfNameRecord::Utf16(3, 1, 0x409, 6, u"PS"),
    });
    odd[2] = 0xFF;
    odd[3] = 0xFF;
    // The header takes 6 bytes and a record 12, with the string offset at byte 10 of the record.
    // This is the high byte of the second record's offset, which becomes at least 0x7000.
    odd[6 + 12 + 10] = 0x70;
    seeds.Add("damaged", odd);
}
