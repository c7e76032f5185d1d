// How codes become glyphs in fonts that say it in unusual ways: Differences
// names that spell their characters ("uni0058"), encoding CMaps of the
// file's own (code spaces of one and two bytes, the resource header, cidchar
// and bfchar), and TrueType CID fonts without their program. Each row is
// one small page drawn whole; the glyphs of the test font are boxes of
// different heights, so the height of the ink in a glyph's cell tells which
// glyph was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/PdfDrawnPage.h"
#include "support/PdfEngineScope.h"
#include "support/PdfFileBuilder.h"
#include "support/TrueTypeFontBuilder.h"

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
// 5), content object 4, further objects from 6 on.
std::string FontPage(const std::string& content, const std::vector<std::string>& objects,
                     const std::string& fontProgram = "")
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
        b.Stream(number++, "/Length1 " + std::to_string(fontProgram.size()), fontProgram);
    const int64_t xref = b.XrefTable(number);
    b.Trailer("/Size " + std::to_string(number) + "/Root 1 0 R");
    b.StartXref(xref);
    return b.Text();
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
         {15, 25}, "XY"},
        // No character map in the program: codes are glyph indices.
        {"truetype-without-cmap",
         FontPage("<010203> Tj",
                  {"<</Type/Font/Subtype/TrueType/BaseFont/BoxFont/FirstChar 1/LastChar 3/Widths[600 600 600]"
                   "/FontDescriptor 6 0 R>>",
                   std::string(kDescriptor) + "/FontFile2 7 0 R>>"},
                  noCmap),
         {45, 15, 25}, nullptr},
        {"cmap-two-byte-cidrange",
         FontPage("<00100011> Tj",
                  CMapFont(CMapText("<0000> <FFFF>", "1 begincidrange <0010> <0011> 2 endcidrange")), program),
         {15, 25}, nullptr},
        {"cmap-one-byte-cidrange",
         FontPage("(ab) Tj", CMapFont(CMapText("<00> <FF>", "1 begincidrange <61> <62> 2 endcidrange")), program),
         {15, 25}, nullptr},
        {"cmap-resource-header",
         FontPage("(ab) Tj",
                  CMapFont(CMapText("<00> <FF>", "1 begincidrange <61> <62> 2 endcidrange", resourceHeader) +
                           "%%EndResource\n%%EOF\n"),
                  program),
         {15, 25}, nullptr},
        {"cmap-cidchar",
         FontPage("(abc) Tj", CMapFont(CMapText("<00> <FF>", "3 begincidchar <61> 3 <62> 2 <63> 1 endcidchar")),
                  program),
         {25, 15, 45}, nullptr},
        {"cmap-bfchar-for-cidchar",
         FontPage("(abc) Tj",
                  CMapFont(CMapText("<00> <FF>", "3 beginbfchar <61> <0003> <62> <0002> <63> <0001> endbfchar")),
                  program),
         {25, 15, 45}, nullptr},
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

}  // namespace ORVIA_UNITY_ID
