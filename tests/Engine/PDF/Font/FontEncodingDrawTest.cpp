// How codes become glyphs in fonts that say it in unusual ways: Differences
// names that spell their characters ("uni0058"), encoding CMaps of the
// file's own (code spaces of one and two bytes, the resource header, cidchar
// and bfchar, the page text then from the program's own character map),
// compact font programs, simple fonts with OpenType programs, several
// Macintosh subtables, and TrueType CID fonts without their program. Each
// row is one small page drawn whole; the glyphs of the test font are boxes of
// different heights, so the height of the ink in a glyph's cell tells which
// glyph was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/fonts/CffFontBuilder.h"
#include "support/fonts/TrueTypeFontBuilder.h"
#include "support/pdf/PdfDrawnPage.h"
#include "support/pdf/PdfEngineScope.h"
#include "support/pdf/PdfFileBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Glyph heights in font units; at 50 pt one unit is 0.05 pixels.
constexpr int kTallA = 900; // 45 px
constexpr int kLowX = 300;  // 15 px
constexpr int kMidY = 500;  // 25 px

// A font of three boxes: glyph 1 'A', glyph 2 'X', glyph 3 'Y', 600 units
// wide each, mapped from their characters.
std::string BoxFont(TrueTypeFontBuilder::CmapKind cmap = TrueTypeFontBuilder::CmapKind::kFormat4)
{
    TrueTypeFontBuilder font;
    font.cmapKind = cmap;
    font.AddBox('A', 600, 50, 0, 450, kTallA);
    font.AddBox('X', 600, 50, 0, 450, kLowX);
    font.AddBox('Y', 600, 50, 0, 450, kMidY);
    const std::vector<uint8_t> bytes = font.Build();
    return std::string(bytes.begin(), bytes.end());
}

// Catalog 1, pages 2, page 3 (200 x 100) showing content with font F (object
// 5), content object 4, further objects from 6 on; the program, when given,
// is the last object, its stream dictionary programDict (by default its
// Length1).
std::string FontPage(const std::string& content, const std::vector<std::string>& objects,
                     const std::string& fontProgram = "", const std::string& programDict = "")
{
    PdfFileBuilder b("%PDF-1.7\n");
    b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    b.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    b.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 4 0 R/Resources<</Font<</F 5 0 R>>>>>>");
    b.Stream(4, "", "BT /F 50 Tf 20 20 Td " + content + " ET");
    int number = 5;
    for (const std::string& body : objects)
        b.Object(number++, body);
    if (!fontProgram.empty())
        b.Stream(number++, programDict.empty() ? "/Length1 " + std::to_string(fontProgram.size()) : programDict,
                 fontProgram);
    const int64_t xref = b.XrefTable(number);
    b.Trailer("/Size " + std::to_string(number) + "/Root 1 0 R");
    b.StartXref(xref);
    return b.Text();
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Compact-font glyphs: name-keyed 'A', 'X', 'Y' as glyphs 1-3, or CID-keyed
// CIDs 10, 20, 30 as glyphs 1-3, each as tall as the box font's.
CffFontBuilder BoxCff(bool cidKeyed)
{
    CffFontBuilder cff;
    cff.cidKeyed = cidKeyed;
    if (cidKeyed) {
        cff.AddCidBox(10, kTallA);
        cff.AddCidBox(20, kLowX);
        cff.AddCidBox(30, kMidY);
    } else {
        cff.AddBox("A", kTallA);
        cff.AddBox("X", kLowX);
        cff.AddBox("Y", kMidY);
    }
    return cff;
}

// The compact font wrapped as an OpenType font; its character map, when it
// has one, maps 'A', 'X' and 'Y' to their glyphs.
std::string OpenTypeOf(const CffFontBuilder& cff, TrueTypeFontBuilder::CmapKind cmap)
{
    TrueTypeFontBuilder font;
    font.cffOutlines = true;
    font.cmapKind = cmap;
    font.AddBox('A', 600, 50, 0, 450, kTallA);
    font.AddBox('X', 600, 50, 0, 450, kLowX);
    font.AddBox('Y', 600, 50, 0, 450, kMidY);
    font.extraTables["CFF "] = cff.Build();
    return Text(font.Build());
}

const char kDescriptor[] = "<</Type/FontDescriptor/FontName/BoxFont/Flags 32/FontBBox[0 0 600 900]/ItalicAngle 0"
                           "/Ascent 900/Descent 0/CapHeight 900/StemV 80";

// A Type 0 font (object 5) over an embedded TrueType CID font with Identity
// glyphs, its encoding the CMap text (object 8); the program is object 9.
std::vector<std::string> CMapFont(const std::string& cmapText)
{
    return {"<</Type/Font/Subtype/Type0/BaseFont/BoxFont/Encoding 8 0 R/DescendantFonts[6 0 R]>>",
            "<</Type/Font/Subtype/CIDFontType2/BaseFont/BoxFont/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
            "/Supplement 0>>/FontDescriptor 7 0 R/DW 600/CIDToGIDMap/Identity>>",
            std::string(kDescriptor) + "/FontFile2 9 0 R>>",
            "<</Type/CMap/CMapName/Custom/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/Length " +
                std::to_string(cmapText.size()) + ">>stream\n" + cmapText + "\nendstream"};
}

std::string CMapText(const std::string& codeSpace, const std::string& mappings, const std::string& header = "")
{
    return header +
           "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Custom def /CMapType 1 def\n"
           "1 begincodespacerange " +
           codeSpace + " endcodespacerange\n" + mappings +
           "\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// Rows with ink in the glyph cell i (30 pixels from x = 20 on).
int InkHeight(const PdfDrawnPage& page, int i)
{
    int rows = 0;
    for (int y = 0; y < 100; ++y) {
        bool ink = false;
        for (int x = 20 + 30 * i; x < 20 + 30 * i + 28 && !ink; ++x)
            ink = page.Grey(x, y) < 128;
        rows += ink;
    }
    return rows;
}

class FontEncodingDrawTest : public testing::Test {
protected:
    void SetUp() override { engine = std::make_unique<PdfEngineScope>(ORVIA_PDF_RESOURCE_ROOT); }
    void TearDown() override { engine.reset(); }
    std::unique_ptr<PdfEngineScope> engine;
};

} // namespace

TEST_F(FontEncodingDrawTest, CodesReachTheGlyphsTheFileNames)
{
    const std::string program = BoxFont();
    const std::string noCmap = BoxFont(TrueTypeFontBuilder::CmapKind::kNone);
    // The box font's three glyphs mapped from other codes, named as given.
    const auto boxesOf = [](const uint32_t(&codes)[3], const std::vector<std::string>& names) {
        TrueTypeFontBuilder font;
        font.AddBox(codes[0], 600, 50, 0, 450, kTallA);
        font.AddBox(codes[1], 600, 50, 0, 450, kLowX);
        font.AddBox(codes[2], 600, 50, 0, 450, kMidY);
        font.glyphNames = names;
        return Text(font.Build());
    };
    const std::string otherCodes = boxesOf({'a', 'b', 'c'}, {".notdef", "A", "X", "Y"});
    const std::string rawCodes = boxesOf({0x8E, 0x8F, 0x90}, {});
    std::string sixHundreds; // widths of codes 65 to 89
    for (int code = 65; code <= 89; ++code)
        sixHundreds += "600 ";
    const std::string resourceHeader = "%!PS-Adobe-3.0 Resource-CMap\n%%DocumentNeededResources: ProcSet (CIDInit)\n"
                                       "%%IncludeResource: ProcSet (CIDInit)\n%%BeginResource: CMap (Custom)\n";
    const struct {
        const char* name;
        std::string file;
        std::vector<int> heights; // ink rows of glyph cells 0, 1, ...
        const char* text;         // the page text, or null when not checked
    } cases[] = {
        {"differences-uni-names",
         FontPage("(AB) Tj",
                  {"<</Type/Font/Subtype/TrueType/BaseFont/BoxFont/FirstChar 65/LastChar 66/Widths[600 600]"
                   "/Encoding<</Type/Encoding/Differences[65/uni0058/uni0059]>>/FontDescriptor 6 0 R>>",
                   std::string(kDescriptor) + "/FontFile2 7 0 R>>"},
                  program),
         {15, 25},
         "XY"},
        // No character map in the program: codes are glyph indices.
        {"truetype-without-cmap",
         FontPage("<010203> Tj",
                  {"<</Type/Font/Subtype/TrueType/BaseFont/BoxFont/FirstChar 1/LastChar 3/Widths[600 600 600]"
                   "/FontDescriptor 6 0 R>>",
                   std::string(kDescriptor) + "/FontFile2 7 0 R>>"},
                  noCmap),
         {45, 15, 25},
         nullptr},
        // A character map for other codes: the glyphs the encoding's names
        // name in the program's 'post' table.
        {"truetype-cmap-of-other-codes-by-names",
         FontPage("(AXY) Tj",
                  {"<</Type/Font/Subtype/TrueType/BaseFont/BoxFont/FirstChar 65/LastChar 89/Widths[" + sixHundreds +
                       "]/Encoding/WinAnsiEncoding/FontDescriptor 6 0 R>>",
                   std::string(kDescriptor) + "/FontFile2 7 0 R>>"},
                  otherCodes),
         {45, 15, 25},
         "AXY"},
        // A subset shown through MacRomanEncoding whose (3,1) map holds the
        // raw codes, not the characters they stand for.
        {"truetype-mac-roman-raw-codes",
         FontPage("<8E8F90> Tj",
                  {"<</Type/Font/Subtype/TrueType/BaseFont/ABCDEF+BoxFont/FirstChar 142/LastChar 144"
                   "/Widths[600 600 600]/Encoding/MacRomanEncoding/FontDescriptor 6 0 R>>",
                   std::string(kDescriptor) + "/FontFile2 7 0 R>>"},
                  rawCodes),
         {45, 15, 25},
         nullptr},
        {"cmap-two-byte-cidrange",
         FontPage("<00100011> Tj", CMapFont(CMapText("<0000> <FFFF>", "1 begincidrange <0010> <0011> 2 endcidrange")),
                  program),
         {15, 25},
         "XY"},
        {"cmap-one-byte-cidrange",
         FontPage("(ab) Tj", CMapFont(CMapText("<00> <FF>", "1 begincidrange <61> <62> 2 endcidrange")), program),
         {15, 25},
         "XY"},
        {"cmap-resource-header",
         FontPage("(ab) Tj",
                  CMapFont(CMapText("<00> <FF>", "1 begincidrange <61> <62> 2 endcidrange", resourceHeader) +
                           "%%EndResource\n%%EOF\n"),
                  program),
         {15, 25},
         "XY"},
        {"cmap-cidchar",
         FontPage("(abc) Tj", CMapFont(CMapText("<00> <FF>", "3 begincidchar <61> 3 <62> 2 <63> 1 endcidchar")),
                  program),
         {25, 15, 45},
         "YXA"},
        {"cmap-bfchar-for-cidchar",
         FontPage("(abc) Tj",
                  CMapFont(CMapText("<00> <FF>", "3 beginbfchar <61> <0003> <62> <0002> <63> <0001> endbfchar")),
                  program),
         {25, 15, 45},
         "YXA"},
    };
    for (const auto& c : cases) {
        const PdfDrawnPage page = DrawPdfPage(c.file, std::string("font-") + c.name);
        ASSERT_TRUE(page.drawn) << c.name;
        for (size_t i = 0; i < c.heights.size(); ++i)
            EXPECT_NEAR(InkHeight(page, int(i)), c.heights[i], 2) << c.name << " glyph " << i;
        if (c.text != nullptr) {
            EXPECT_EQ(page.PlainText(), c.text) << c.name;
        }
    }
}

// Compact font programs: an OpenType font in a FontFile2 whose glyphs only
// the compact font's charset names (no character map), and CID-keyed
// programs in a FontFile3, bare and wrapped as OpenType, where the charset
// says which glyph each CID is; and a TrueType CID font's program as an
// OpenType FontFile3.
TEST_F(FontEncodingDrawTest, EmbeddedProgramsReachTheirGlyphs)
{
    const std::string namedOpenType = OpenTypeOf(BoxCff(false), TrueTypeFontBuilder::CmapKind::kNone);
    const std::string bareCid = Text(BoxCff(true).Build());
    const std::string cidOpenType = OpenTypeOf(BoxCff(true), TrueTypeFontBuilder::CmapKind::kNone);
    const auto cidFont = [](const std::string& encoding) {
        return std::vector<std::string>{
            "<</Type/Font/Subtype/Type0/BaseFont/BoxCff/Encoding " + encoding + "/DescendantFonts[6 0 R]>>",
            "<</Type/Font/Subtype/CIDFontType0/BaseFont/BoxCff/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
            "/Supplement 0>>/FontDescriptor 7 0 R/DW 600>>",
            std::string(kDescriptor) + "/FontFile3 8 0 R>>"};
    };
    const auto fontFile3 = [](const std::string& subtype) { return "/Subtype/" + subtype; };
    std::string sixHundreds; // widths of codes 65 to 89
    for (int code = 65; code <= 89; ++code)
        sixHundreds += "600 ";
    const struct {
        const char* name;
        std::string file;
        std::vector<int> heights;
        const char* text;
    } cases[] = {
        {"opentype-in-fontfile2-by-charset",
         FontPage("(AXY) Tj",
                  {"<</Type/Font/Subtype/TrueType/BaseFont/BoxCff/FirstChar 65/LastChar 89/Widths[" + sixHundreds +
                       "]/Encoding<</Type/Encoding/BaseEncoding/WinAnsiEncoding/Differences[65/Y]>>"
                       "/FontDescriptor 6 0 R>>",
                   std::string(kDescriptor) + "/FontFile2 7 0 R>>"},
                  namedOpenType),
         {25, 15, 25},
         "YXY"},
        {"cid-keyed-bare",
         FontPage("<000A0014001E> Tj", cidFont("/Identity-H"), bareCid, fontFile3("CIDFontType0C")),
         {45, 15, 25},
         nullptr},
        {"cid-keyed-opentype",
         FontPage("<001E000A0014> Tj", cidFont("/Identity-H"), cidOpenType, fontFile3("OpenType")),
         {25, 45, 15},
         nullptr},
        {"cid-truetype-opentype",
         FontPage("<000300010002> Tj",
                  {"<</Type/Font/Subtype/Type0/BaseFont/BoxFont/Encoding/Identity-H/DescendantFonts[6 0 R]>>",
                   "<</Type/Font/Subtype/CIDFontType2/BaseFont/BoxFont/CIDSystemInfo<</Registry(Adobe)"
                   "/Ordering(Identity)/Supplement 0>>/FontDescriptor 7 0 R/DW 600/CIDToGIDMap/Identity>>",
                   std::string(kDescriptor) + "/FontFile3 8 0 R>>"},
                  BoxFont(), fontFile3("OpenType")),
         {25, 45, 15},
         "YAX"},
    };
    for (const auto& c : cases) {
        const PdfDrawnPage page = DrawPdfPage(c.file, std::string("font-cff-") + c.name);
        ASSERT_TRUE(page.drawn) << c.name;
        for (size_t i = 0; i < c.heights.size(); ++i)
            EXPECT_NEAR(InkHeight(page, int(i)), c.heights[i], 2) << c.name << " glyph " << i;
        if (c.text != nullptr) {
            EXPECT_EQ(page.PlainText(), c.text) << c.name;
        }
    }
}

// Programs whose FontFile3 label or kind says less than their bytes: a CID
// font's name-keyed compact program labelled Type1C reaches its glyphs by
// CID as glyph index; an OpenType compact program of a CID font takes the
// glyphs its CIDToGIDMap stream gives; a TrueType program labelled Type1C is
// read as TrueType; a Type1C program of no bytes leaves the font to its
// stand-in, which draws the text.
TEST_F(FontEncodingDrawTest, ProgramsLabelledOtherwiseReachTheirGlyphs)
{
    const std::string bareNamed = Text(BoxCff(false).Build());
    const std::string namedOpenType = OpenTypeOf(BoxCff(false), TrueTypeFontBuilder::CmapKind::kNone);
    const auto cidFont = [](const std::string& descendantEntries) {
        return std::vector<std::string>{
            "<</Type/Font/Subtype/Type0/BaseFont/BoxCff/Encoding/Identity-H/DescendantFonts[6 0 R]>>",
            "<</Type/Font/Subtype/CIDFontType0/BaseFont/BoxCff/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
            "/Supplement 0>>/FontDescriptor 7 0 R/DW 600" +
                descendantEntries + ">>",
            std::string(kDescriptor) + "/FontFile3 9 0 R>>",
            // CID 1 is glyph 3, CID 2 glyph 1, CID 3 glyph 2.
            std::string("<</Length 8>>stream\n\0\0\0\3\0\1\0\2\nendstream", 38)};
    };
    std::string sixHundreds; // widths of codes 65 to 89
    for (int code = 65; code <= 89; ++code)
        sixHundreds += "600 ";
    const auto simpleFont = [&sixHundreds](const std::string& subtype) {
        return std::vector<std::string>{"<</Type/Font/Subtype/" + subtype +
                                            "/BaseFont/BoxFont/FirstChar 65/LastChar 89/Widths[" + sixHundreds +
                                            "]/FontDescriptor 6 0 R>>",
                                        std::string(kDescriptor) + "/FontFile3 7 0 R>>"};
    };
    std::vector<std::string> emptyProgram = simpleFont("Type1");
    emptyProgram[1] = "<</Type/FontDescriptor/FontName/Helvetica/Flags 32/FontBBox[0 0 600 900]/ItalicAngle 0"
                      "/Ascent 900/Descent 0/CapHeight 900/StemV 80/FontFile3 7 0 R>>";
    emptyProgram.push_back("<</Subtype/Type1C/Length 0>>stream\n\nendstream");
    const struct {
        const char* name;
        std::string file;
        std::vector<int> heights; // 0: any ink
    } cases[] = {
        {"cid-name-keyed-type1c",
         FontPage("<000100020003> Tj", cidFont(""), bareNamed, "/Subtype/Type1C"),
         {45, 15, 25}},
        {"cid-opentype-cid-to-gid-map-stream",
         FontPage("<000100020003> Tj", cidFont("/CIDToGIDMap 8 0 R"), namedOpenType, "/Subtype/OpenType"),
         {25, 45, 15}},
        {"truetype-labelled-type1c",
         FontPage("(AXY) Tj", simpleFont("TrueType"), BoxFont(), "/Subtype/Type1C"),
         {45, 15, 25}},
        {"truetype-labelled-type1c-under-type1",
         FontPage("(AXY) Tj", simpleFont("Type1"), BoxFont(), "/Subtype/Type1C"),
         {45, 15, 25}},
        {"empty-type1c", FontPage("(AXY) Tj", emptyProgram), {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const PdfDrawnPage page = DrawPdfPage(c.file, std::string("font-labelled-") + c.name);
        ASSERT_TRUE(page.drawn) << c.name;
        for (size_t i = 0; i < c.heights.size(); ++i) {
            if (c.heights[i] == 0)
                EXPECT_GT(InkHeight(page, int(i)), 20) << c.name << " glyph " << i;
            else
                EXPECT_NEAR(InkHeight(page, int(i)), c.heights[i], 2) << c.name << " glyph " << i;
        }
    }
}

// Simple fonts whose program is an OpenType FontFile3: compact outlines
// reach their glyphs by the names the encoding gives the codes (the
// program's own encoding where the file names none, and whatever its
// character map says), TrueType outlines through the character map, under
// either subtype.
TEST_F(FontEncodingDrawTest, SimpleFontsReadOpenTypePrograms)
{
    const std::string compact = OpenTypeOf(BoxCff(false), TrueTypeFontBuilder::CmapKind::kNone);
    const std::string compactWithCmap = OpenTypeOf(BoxCff(false), TrueTypeFontBuilder::CmapKind::kFormat4);
    const std::string trueType = BoxFont();
    std::string sixHundreds; // widths of codes 65 to 89
    for (int code = 65; code <= 89; ++code)
        sixHundreds += "600 ";
    const auto file = [&sixHundreds](const std::string& subtype, const std::string& encoding,
                                     const std::string& program) {
        return FontPage("(AXY) Tj",
                        {"<</Type/Font/Subtype/" + subtype + "/BaseFont/BoxFont/FirstChar 65/LastChar 89/Widths[" +
                             sixHundreds + "]" + encoding + "/FontDescriptor 6 0 R>>",
                         std::string(kDescriptor) + "/FontFile3 7 0 R>>"},
                        program, "/Subtype/OpenType");
    };
    const std::string yForA = "/Encoding<</Type/Encoding/BaseEncoding/WinAnsiEncoding/Differences[65/Y]>>";
    const struct {
        const char* name;
        std::string file;
        std::vector<int> heights;
        const char* text;
    } cases[] = {
        {"type1-compact-own-encoding", file("Type1", "", compact), {45, 15, 25}, "AXY"},
        {"type1-compact-differences", file("Type1", yForA, compact), {25, 15, 25}, "YXY"},
        {"type1-compact-names-over-cmap", file("Type1", yForA, compactWithCmap), {25, 15, 25}, "YXY"},
        {"truetype-compact-differences", file("TrueType", yForA, compact), {25, 15, 25}, "YXY"},
        {"truetype-outlines", file("TrueType", "/Encoding/WinAnsiEncoding", trueType), {45, 15, 25}, "AXY"},
        {"truetype-outlines-uni-names",
         file("TrueType", "/Encoding<</Type/Encoding/Differences[65/uni0059]>>", trueType),
         {25, 15, 25},
         "YXY"},
        {"type1-truetype-outlines", file("Type1", "/Encoding/WinAnsiEncoding", trueType), {45, 15, 25}, "AXY"},
    };
    for (const auto& c : cases) {
        const PdfDrawnPage page = DrawPdfPage(c.file, std::string("font-simple-opentype-") + c.name);
        ASSERT_TRUE(page.drawn) << c.name;
        for (size_t i = 0; i < c.heights.size(); ++i)
            EXPECT_NEAR(InkHeight(page, int(i)), c.heights[i], 2) << c.name << " glyph " << i;
        EXPECT_EQ(page.PlainText(), c.text) << c.name;
    }
}

// A symbolic TrueType font with several Macintosh Roman subtables.
TEST_F(FontEncodingDrawTest, MacintoshSubtablesAmongSeveral)
{
    const auto program = [](const std::vector<TtfCmapSubtable>& subtables) {
        TrueTypeFontBuilder font;
        font.AddBox('A', 600, 50, 0, 450, kTallA);
        font.AddBox('X', 600, 50, 0, 450, kLowX);
        font.AddBox('Y', 600, 50, 0, 450, kMidY);
        font.cmapSubtables = subtables;
        return Text(font.Build());
    };
    const auto file = [](const std::string& font) {
        return FontPage("(ab) Tj",
                        {"<</Type/Font/Subtype/TrueType/BaseFont/BoxFont/FirstChar 97/LastChar 98/Widths[600 600]"
                         "/FontDescriptor 6 0 R>>",
                         "<</Type/FontDescriptor/FontName/BoxFont/Flags 4/FontBBox[0 0 600 900]/ItalicAngle 0"
                         "/Ascent 900/Descent 0/CapHeight 900/StemV 80/FontFile2 7 0 R>>"},
                        font);
    };
    const struct {
        const char* name;
        std::string file;
        std::vector<int> heights;
    } cases[] = {
        {"first-maps-nothing", file(program({{1, 0, {}}, {1, 0, {{'a', 2}, {'b', 3}}}})), {15, 25}},
        {"both-map", file(program({{1, 0, {{'a', 1}, {'b', 1}}}, {1, 0, {{'a', 2}, {'b', 3}}}})), {45, 45}},
        {"part-each", file(program({{1, 0, {{'a', 2}}}, {1, 0, {{'b', 3}}}})), {15, 25}},
    };
    for (const auto& c : cases) {
        const PdfDrawnPage page = DrawPdfPage(c.file, std::string("font-mac-") + c.name);
        ASSERT_TRUE(page.drawn) << c.name;
        for (size_t i = 0; i < c.heights.size(); ++i)
            EXPECT_NEAR(InkHeight(page, int(i)), c.heights[i], 2) << c.name << " glyph " << i;
    }
}

// A TrueType CID font named but not embedded, its CIDs of no collection and
// nothing saying what they show: the CIDs below 258 are read in the
// Macintosh standard order (36, 37, 38 are A, B, C), drawn with the stand-in
// font and given as the page's text; a CID past that order is a glyph of the
// stand-in, drawn, with no text.
TEST_F(FontEncodingDrawTest, NonEmbeddedIdentityTrueTypeCidFontIsDrawnVisibly)
{
    const auto file = [](const std::string& content, const std::string& widths) {
        return FontPage(content + " Tj",
                        {"<</Type/Font/Subtype/Type0/BaseFont/ArialMT/Encoding/Identity-H/DescendantFonts[6 0 R]>>",
                         "<</Type/Font/Subtype/CIDFontType2/BaseFont/ArialMT/CIDSystemInfo<</Registry(Adobe)"
                         "/Ordering(Identity)/Supplement 0>>/FontDescriptor 7 0 R/DW 600" +
                             widths + ">>",
                         "<</Type/FontDescriptor/FontName/ArialMT/Flags 32/FontBBox[0 -200 1000 900]/ItalicAngle 0"
                         "/Ascent 900/Descent -200/CapHeight 700/StemV 80>>"});
    };
    const struct {
        const char* name;
        std::string file;
        const char* text;
    } cases[] = {
        {"mac-order", file("<002400250026>", ""), "ABC"},
        {"mac-order-with-widths", file("<002400250026>", "/W[36[667 667 722]]"), "ABC"},
        {"glyph-index-past-the-order", file("<0024012C0026>", ""), "AC"},
    };
    for (const auto& c : cases) {
        const PdfDrawnPage page = DrawPdfPage(c.file, std::string("font-cid-") + c.name);
        ASSERT_TRUE(page.drawn) << c.name;
        int inked = 0;
        for (int i = 0; i < 3; ++i)
            inked += InkHeight(page, i) > 10;
        EXPECT_EQ(inked, 3) << c.name;
        std::string text = page.PlainText();
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        EXPECT_EQ(text, c.text) << c.name;
    }
}

} // namespace ORVIA_UNITY_ID
