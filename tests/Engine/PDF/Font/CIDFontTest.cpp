/*
 * Builds composite font dictionaries in a test document, loads them and checks what single codes
 * map to: bytes used, code, Unicode, advance, vertical metrics and glyph. The fixture puts a
 * descendant font with its character collection under a Type0 dictionary, and the tests feed short
 * byte strings to the loaded font. Dictionary metrics are in thousandths while mapped codes carry
 * fractions, so 500 is expected as 0.5. In vertical writing the advance is 0 and the movement is
 * in w1y. Fonts that lack a descendant or a usable encoding still have to map codes.
 */
#include "Engine/PDF/Font/CIDFont.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Font/CMap.h"
#include "Engine/PDF/Font/UnicodeTable.h"
#include "tests/Engine/PDF/Font/FontTestDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

class CIDFontTest : public FontTestBase {
protected:
    CDPKValue SystemInfo(const char* ordering)
    {
        return doc.Dict({{"Registry", PdfStringOf("Adobe")}, {"Ordering", PdfStringOf(ordering)}, {"Supplement", PdfInteger(0)}});
    }
    // A Type0 font over one CIDFontType0 descendant; extra entries go into
    // the descendant.
    CDPKCIDFont* Composite(const CDPKValue& encoding, const char* ordering,
                           std::initializer_list<std::pair<const char*, CDPKValue>> descendantEntries = {},
                           const char* descendantType = "CIDFontType0", const CDPKValue& toUnicode = CDPKValue())
    {
        CDPKValue descendant = doc.Dict({{"Subtype", Name(descendantType)}, {"CIDSystemInfo", SystemInfo(ordering)}});
        for (const auto& entry : descendantEntries)
            descendant.GetDict()->Set(doc.Name(entry.first), entry.second);
        CDPKValue dict = doc.Dict({{"Subtype", Name("Type0")},
                                   {"BaseFont", Name("Foo")},
                                   {"Encoding", encoding},
                                   {"DescendantFonts", doc.Array({descendant})}});
        // ToUnicode belongs to the Type0 dictionary, not to the descendant. The default argument
        // is a None value and adds no entry.
        if (!toUnicode.IsNone())
            dict.GetDict()->Set(DPKNames::ToUnicode, toUnicode);
        // The cast gives null when Load made another kind of font. EXPECT_NE records that without
        // ending the test, so the null reaches the caller.
        auto* font = dynamic_cast<CDPKCIDFont*>(Load(dict));
        EXPECT_NE(font, nullptr);
        return font;
    }
};

TEST_F(CIDFontTest, HorizontalWidths)
{
    // W mixes two forms. 1 [500 600] gives CIDs 1 and 2 a width each, and 10 20 700 covers 10 to
    // 20 with both ends. In the list at 30 the name x is passed over without using up a CID, so
    // 600.5 belongs to 31. The name junk is skipped too, and the lone 40 at the end has no width,
    // so it falls back to DW.
    CDPKCIDFont* font =
        Composite(Name("Identity-H"), "Identity",
                  {{"DW", PdfInteger(900)},
                   {"W", doc.Array({PdfInteger(1), PdfNumbers({500, 600}, &doc), PdfInteger(10), PdfInteger(20),
                                    PdfInteger(700), PdfInteger(30), doc.Array({PdfInteger(500), Name("x"),
                                                                                 PdfReal(600.5)}),
                                    Name("junk"), PdfInteger(40)})}});
    ASSERT_NE(font, nullptr);
    struct Case {
        uint32_t cid;
        double advance;
    };
    for (const Case& c : {Case{1, 0.5}, Case{2, 0.6}, Case{10, 0.7}, Case{20, 0.7}, Case{15, 0.7}, Case{5, 0.9},
                          Case{0, 0.9}, Case{30, 0.5}, Case{31, 0.6005}, Case{32, 0.9}, Case{40, 0.9}}) {
        // Identity-H codes are two bytes, high byte first, and give the CID directly: CID 30 goes
        // in as 0x00 0x1E.
        MappedCode m = MapBytes(*font, {uint8_t(c.cid >> 8), uint8_t(c.cid)});
        EXPECT_EQ(m.used, 2);
        EXPECT_DOUBLE_EQ(m.advance, c.advance) << c.cid;
        EXPECT_EQ(m.w1y, 0);
    }
    EXPECT_EQ(font->IsVertical(), 0);
    EXPECT_EQ(font->GetEncodingName(), "Identity-H");
    EXPECT_DOUBLE_EQ(font->GetCIDMetrics()[0], 0.9);
}

TEST_F(CIDFontTest, VerticalMetrics)
{
    // W2 lists w1y, vx, vy: the six numbers at 100 are two triples, so CID 101 gets vx 0.4, and
    // 200 210 -900 300 800 covers a range. DW2 has three elements here and is not taken: CID 50
    // keeps the defaults -1 and 0.88 instead of -0.9 and 0.8.
    CDPKCIDFont* font = Composite(
        Name("Identity-V"), "Identity",
        {{"W2", doc.Array({PdfInteger(100), PdfNumbers({-1000, 500, 880, -1000, 400, 880}, &doc), PdfInteger(200),
                           PdfInteger(210), PdfInteger(-900), PdfInteger(300), PdfInteger(800)})},
         {"DW2", PdfNumbers({800, -900, 1}, &doc)}});
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->IsVertical(), 1);
    struct Case {
        uint32_t cid;
        double w1y, vx, vy;
    };
    for (const Case& c : {Case{100, -1, 0.5, 0.88}, Case{101, -1, 0.4, 0.88}, Case{205, -0.9, 0.3, 0.8},
                          Case{50, -1, 0.5, 0.88}}) {
        MappedCode m = MapBytes(*font, {uint8_t(c.cid >> 8), uint8_t(c.cid)});
        EXPECT_EQ(m.advance, 0) << c.cid;
        EXPECT_DOUBLE_EQ(m.w1y, c.w1y) << c.cid;
        EXPECT_DOUBLE_EQ(m.vx, c.vx) << c.cid;
        EXPECT_DOUBLE_EQ(m.vy, c.vy) << c.cid;
    }
    // DW2 of two elements sets vy and w1y.
    CDPKCIDFont* dw2 = Composite(Name("Identity-V"), "Identity", {{"DW2", PdfNumbers({800, -900}, &doc)}});
    MappedCode m = MapBytes(*dw2, {0, 1});
    EXPECT_DOUBLE_EQ(m.vy, 0.8);
    EXPECT_DOUBLE_EQ(m.w1y, -0.9);
}

TEST_F(CIDFontTest, UnicodeByCollection)
{
    struct Case {
        const char* cmap;
        const char* ordering;
        std::vector<uint8_t> bytes;
        // The first byte sits in the low half: 0x82 0xA0 is 0x82 + 256 * 0xA0 = 0xA082. For the
        // vertical GB CMap it is the code after the change to the vertical form.
        uint32_t code;
        std::vector<uint32_t> unicode;
        int used;
    };
    const Case cases[] = {
        // Identity over Japan1, a CID past the CID-to-Unicode table: the
        // code page of the collection with the code b0 + 256 * b1.
        {"Identity-H", "Japan1", {0x82, 0xA0}, 0xA082, {0x3042}, 2},
        // Identity over GB1: the GB1 CID table by CID; CID 0 gives a space.
        {"Identity-H", "GB1", {0x00, 0x22}, 0x2200, {0x41}, 2},
        {"Identity-H", "GB1", {0x00, 0x00}, 0x0000, {32}, 2},
        // Japan1 through its CID-to-Unicode file.
        {"Identity-H", "Japan1", {0x00, 0x22}, 0x2200, {0x41}, 2},
        // Unicode CMaps: the code bytes are the value.
        {"UniGB-UCS2-H", "GB1", {0x4E, 0x2D}, 0x2D4E, {0x4E2D}, 2},
        // A vertical GB CMap turns punctuation into its vertical form.
        {"GBK-EUC-V", "GB1", {0xA3, 0xA8}, 0xE0A6, {0xFE35}, 2},
        {"GBK-EUC-H", "GB1", {0xA3, 0xA8}, 0xA8A3, {0xFF08}, 2},
        {"GBK-EUC-H", "GB1", {0x41, 0xB0}, 0x41, {0x41}, 1},
        // Half-width katakana of a Shift-JIS CMap stay one-byte codes.
        {"90ms-RKSJ-H", "Japan1", {0xB1, 0x82, 0xA0}, 0xB1, {0xFF71}, 1},
        {"90ms-RKSJ-H", "Japan1", {0x82, 0xA0}, 0xA082, {0x3042}, 2},
        // A lone byte of a two-byte code: one byte used, never more.
        {"Identity-H", "GB1", {0x12}, 0x12, {32}, 1},
    };
    for (const Case& c : cases) {
        CDPKCIDFont* font = Composite(Name(c.cmap), c.ordering);
        ASSERT_NE(font, nullptr);
        MappedCode m = MapBytes(*font, c.bytes);
        EXPECT_EQ(m.used, c.used) << c.cmap << " " << std::hex << c.code;
        EXPECT_EQ(m.code, c.code) << c.cmap << " " << std::hex << c.code;
        EXPECT_EQ(m.unicode, c.unicode) << c.cmap << " " << std::hex << c.code;
    }
}

TEST_F(CIDFontTest, ToUnicodeAndItsLimits)
{
    CDPKValue toUnicode = Stream({}, "/CIDInit begin 2 beginbfchar <0022> <0058> <4E2D> <0059> endbfchar end");
    // ToUnicode maps CIDs.
    CDPKCIDFont* identity = Composite(Name("Identity-H"), "GB1", {}, "CIDFontType0", toUnicode);
    // The same bytes give 0x41 from the GB1 table in UnicodeByCollection, so 0x58 shows that the
    // ToUnicode entry for CID 0x22 comes first.
    EXPECT_EQ(MapBytes(*identity, {0x00, 0x22}).unicode, std::vector<uint32_t>{0x58});
    EXPECT_TRUE(identity->HasToUnicode());
    // A Unicode CMap's codes win over ToUnicode.
    CDPKCIDFont* ucs2 = Composite(Name("UniGB-UCS2-H"), "GB1", {}, "CIDFontType0", toUnicode);
    // The table does have an entry for 4E2D, to 0x59, so this fails if ToUnicode is asked first.
    EXPECT_EQ(MapBytes(*ucs2, {0x4E, 0x2D}).unicode, std::vector<uint32_t>{0x4E2D});
    // An unknown collection looks the first byte up when the CID has no value.
    CDPKValue byByte = Stream({}, "/A begin 1 beginbfchar <41> <0061> endbfchar end");
    CDPKCIDFont* unknown = Composite(Name("Identity-H"), "Custom", {}, "CIDFontType0", byByte);
    EXPECT_FALSE(unknown->IsKnownCollection());
    // CID 0x4142 has no entry, but its first byte 0x41 does and gives 0x61.
    EXPECT_EQ(MapBytes(*unknown, {0x41, 0x42}).unicode, std::vector<uint32_t>{0x61});
    // A collection name is no path.
    CDPKCIDFont* hostile = Composite(Name("Identity-H"), "../../../etc/passwd");
    EXPECT_EQ(hostile->GetToUnicode(), nullptr);
}

TEST_F(CIDFontTest, GlyphIndices)
{
    // The body is no real font program; these tests need only an entry that counts as embedded.
    doc.Put(40, 0, Stream({}, std::string("font")));
    // Glyph numbers in byte pairs, high byte first, indexed by CID: 0 gives 7, 1 gives 9, and 2
    // gives 0x0100 = 256.
    std::vector<uint8_t> map = {0, 7, 0, 9, 1, 0, 0xFF}; // an odd last byte is dropped
    CDPKCIDFont* mapped = Composite(Name("Identity-H"), "Identity",
                                    {{"CIDToGIDMap", Stream({}, map)},
                                     {"FontDescriptor", doc.Dict({{"FontFile2", PdfRef(40, 0)}})}},
                                    "CIDFontType2");
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->GetKind(), kDPKFontCIDType2);
    EXPECT_EQ(mapped->GetCIDToGID().size(), 3u);
    EXPECT_EQ(MapBytes(*mapped, {0, 1}).glyphIndex, 9u);
    EXPECT_EQ(MapBytes(*mapped, {0, 2}).glyphIndex, 256u);
    EXPECT_EQ(MapBytes(*mapped, {0, 5}).glyphIndex, 5u); // past the map: an Identity CMap gives the CID

    // An embedded CIDFontType2 with an identity map decodes through Identity.
    CDPKCIDFont* identity = Composite(Name("UniGB-UCS2-H"), "GB1",
                                      {{"CIDToGIDMap", Name("Identity")},
                                       {"FontDescriptor", doc.Dict({{"FontFile2", PdfRef(40, 0)}})}},
                                      "CIDFontType2");
    ASSERT_NE(identity->GetCMap(), nullptr);
    // The dictionary names UniGB-UCS2-H, yet the loaded font reports Identity. The two code bytes
    // therefore pass through as the glyph number below.
    EXPECT_EQ(identity->GetCMap()->GetName(), "Identity");
    MappedCode m = MapBytes(*identity, {0x4E, 0x2D});
    EXPECT_EQ(m.glyphIndex, 0x4E2Du);
    EXPECT_EQ(m.used, 2);

    // Not embedded: no glyph map, a non-Identity CMap gives glyph 0.
    CDPKCIDFont* named = Composite(Name("GBK-EUC-H"), "GB1", {{"CIDToGIDMap", Name("Identity")}}, "CIDFontType2");
    EXPECT_EQ(named->GetCMap()->GetName(), "GBK-EUC-H");
    EXPECT_EQ(MapBytes(*named, {0xB0, 0xA1}).glyphIndex, 0u);
}

TEST_F(CIDFontTest, EmbeddedCMapStream)
{
    CDPKValue cmap = Stream({{"CMapName", Name("Custom-H")}, {"WMode", PdfInteger(1)}},
                            "/CIDInit begin 1 begincodespacerange <00> <FF> endcodespacerange "
                            "1 begincidrange <41> <5A> 100 endcidrange end");
    // Codes 0x41 to 0x5A become CIDs 100 to 125, so 0x42 is CID 101 and has the width 500 from W.
    // The advance below is still 0, because WMode 1 makes the font vertical despite the -H in its
    // name.
    CDPKCIDFont* font = Composite(cmap, "GB1", {{"W", doc.Array({PdfInteger(100), PdfInteger(125), PdfInteger(500)})}});
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->IsVertical(), 1);
    EXPECT_EQ(font->GetEncodingName(), "Custom");
    MappedCode m = MapBytes(*font, {0x42});
    EXPECT_EQ(m.used, 1);
    EXPECT_EQ(m.advance, 0); // vertical writing
}

TEST_F(CIDFontTest, IncompleteFontsStillMapCodes)
{
    struct Case {
        CDPKValue dict;
        DPKFontKind kind;
    };
    // In turn: no descendant, no encoding, an encoding of the wrong type, and a CMap name that
    // does not exist.
    const Case cases[] = {
        {doc.Dict({{"Subtype", Name("Type0")}}), kDPKFontOther},
        {doc.Dict({{"Subtype", Name("Type0")},
                   {"DescendantFonts", doc.Array({doc.Dict({{"Subtype", Name("CIDFontType2")}})})}}),
         kDPKFontCIDType2},
        {doc.Dict({{"Subtype", Name("Type0")},
                   {"Encoding", PdfInteger(1)},
                   {"DescendantFonts",
                    doc.Array({doc.Dict({{"Subtype", Name("CIDFontType0")}, {"CIDSystemInfo", SystemInfo("GB1")}})})}}),
         kDPKFontCIDType0},
        {doc.Dict({{"Subtype", Name("Type0")},
                   {"Encoding", Name("NoSuchCMap")},
                   {"DescendantFonts",
                    doc.Array({doc.Dict({{"Subtype", Name("CIDFontType0")}, {"CIDSystemInfo", SystemInfo("GB1")}})})}}),
         kDPKFontCIDType0},
    };
    for (const Case& c : cases) {
        CDPKFont* font = Load(c.dict);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetKind(), c.kind);
        // Without a usable CMap the first byte decides: 0x41 stands alone and is half a unit wide,
        // while 0xB0 takes the next byte with it and is a full unit wide. A final 0xB0 with
        // nothing after it uses one byte, never more than were given.
        MappedCode one = MapBytes(*font, {0x41, 0x42});
        EXPECT_EQ(one.used, 1);
        EXPECT_DOUBLE_EQ(one.advance, 0.5);
        MappedCode two = MapBytes(*font, {0xB0, 0xA1});
        EXPECT_EQ(two.used, 2);
        EXPECT_DOUBLE_EQ(two.advance, 1.0);
        EXPECT_EQ(MapBytes(*font, {0xB0}).used, 1);
    }
}

// Codes have the first byte in the low half, so 0xA8A3 is the byte pair A3 A8 and its vertical
// form 0xE0A6 is A6 E0. The last code has no vertical form and comes back unchanged.
TEST(CIDFontPunctuationTest, VerticalForms)
{
    EXPECT_EQ(CDPKCIDFont::VerticalPunctuation(0xA8A3), 0xE0A6u);
    EXPECT_EQ(CDPKCIDFont::VerticalPunctuation(0xFDA3), 0xF1A6u);
    EXPECT_EQ(CDPKCIDFont::VerticalPunctuation(0xBFA1), 0xEFA6u);
    EXPECT_EQ(CDPKCIDFont::VerticalPunctuation(0xA1B0), 0xA1B0u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
