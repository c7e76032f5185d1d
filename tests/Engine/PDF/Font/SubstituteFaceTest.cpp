// Which face draws a font that is not embedded: the standard names take the
// installed standard faces, and a name the font service does not know takes
// the standard face its descriptor's flags and its name point to (fixed
// pitch Courier, serif Times, else Helvetica; bold and italic as the flags
// and the name say). Each row draws the same glyphs in the font
// under test and in the standard font it should stand for, one glyph per
// text object so that widths play no part, and the two bands must match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/pdf/PdfDrawnPage.h"
#include "support/pdf/PdfEngineScope.h"
#include "support/pdf/PdfFileBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kPageWidth = 240;
constexpr int kBand = 60;
const char kGlyphs[] = "RagQ";

// The glyphs of kGlyphs at 40 pt, 50 units apart, from (10, y) in font name.
std::string Glyphs(const std::string& font, int y)
{
    std::string out;
    for (int i = 0; kGlyphs[i] != 0; ++i)
        out += "BT /" + font + " 40 Tf " + std::to_string(10 + 55 * i) + " " + std::to_string(y) + " Td (" +
               kGlyphs[i] + ") Tj ET\n";
    return out;
}

// Font T (object 5) in the upper band, font S (object 6) in the lower.
std::string TwoFontPage(const std::string& tested, const std::string& standard)
{
    PdfFileBuilder b("%PDF-1.7\n");
    b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    b.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    b.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + std::to_string(kPageWidth) + " " +
                    std::to_string(2 * kBand) + "]/Contents 4 0 R/Resources<</Font<</T 5 0 R/S 6 0 R>>>>>>");
    b.Stream(4, "", Glyphs("T", kBand + 15) + Glyphs("S", 15));
    b.Object(5, "<</Type/Font" + tested + ">>");
    b.Object(6, "<</Type/Font/Subtype/Type1/BaseFont/" + standard + ">>");
    const int64_t xref = b.XrefTable(7);
    b.Trailer("/Size 7/Root 1 0 R");
    b.StartXref(xref);
    return b.Text();
}

std::string Descriptor(const std::string& name, int flags, int italicAngle = 0)
{
    return "/FontDescriptor<</Type/FontDescriptor/FontName/" + name + "/Flags " + std::to_string(flags) +
           "/ItalicAngle " + std::to_string(italicAngle) +
           "/FontBBox[-200 -250 1100 950]/Ascent 900/Descent -250/CapHeight 700/StemV 80>>";
}

// The upper band (the font under test) must match the lower one (the font
// it should draw as) pixel for pixel, and the lower one must show ink.
void ExpectBandsMatch(const PdfDrawnPage& page, const char* name)
{
    int ink = 0;
    int differing = 0;
    for (int y = 0; y < kBand; ++y) {
        for (int x = 0; x < kPageWidth; ++x) {
            const int tested = page.Grey(x, y);
            const int standard = page.Grey(x, y + kBand);
            ink += standard < 128 ? 1 : 0;
            differing += std::abs(tested - standard) > 64 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 400) << name;
    EXPECT_EQ(differing, 0) << name;
}

// Font object 5 (tested) shows kGlyphs in the upper band, object 6 in the
// lower, one glyph per text object; the tested font's codes are two bytes
// each when twoBytes. Object 7 is a stream holding extra (a CMap).
std::string FontAgainstStandardPage(const std::string& tested, const std::string& standard, bool twoBytes,
                                    const std::string& extra)
{
    std::string content;
    for (int i = 0; kGlyphs[i] != 0; ++i) {
        const std::string x = std::to_string(10 + 55 * i);
        char hex[8];
        std::snprintf(hex, sizeof hex, "<00%02X>", static_cast<unsigned char>(kGlyphs[i]));
        const std::string shown = twoBytes ? std::string(hex) : "(" + std::string(1, kGlyphs[i]) + ")";
        content += "BT /T 40 Tf " + x + " " + std::to_string(kBand + 15) + " Td " + shown + " Tj ET\n";
        content += "BT /S 40 Tf " + x + " 15 Td (" + std::string(1, kGlyphs[i]) + ") Tj ET\n";
    }
    PdfFileBuilder b("%PDF-1.7\n");
    b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    b.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    b.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + std::to_string(kPageWidth) + " " +
                    std::to_string(2 * kBand) + "]/Contents 4 0 R/Resources<</Font<</T 5 0 R/S 6 0 R>>>>>>");
    b.Stream(4, "", content);
    b.Object(5, tested);
    b.Object(6, standard);
    b.Stream(7, "", extra);
    const int64_t xref = b.XrefTable(8);
    b.Trailer("/Size 8/Root 1 0 R");
    b.StartXref(xref);
    return b.Text();
}

class SubstituteFaceTest : public testing::Test {
protected:
    void SetUp() override { engine = std::make_unique<PdfEngineScope>(ORVIA_PDF_RESOURCE_ROOT); }
    void TearDown() override { engine.reset(); }
    std::unique_ptr<PdfEngineScope> engine;
};

} // namespace

TEST_F(SubstituteFaceTest, UnknownNamesTakeTheStandardFaceTheirFlagsAndNamePointTo)
{
    const struct {
        const char* name;
        std::string font;
        const char* standard;
    } cases[] = {
        {"times-standard-name", "/Subtype/Type1/BaseFont/Times-Roman", "Times#20Roman"},
        {"times-alias", "/Subtype/TrueType/BaseFont/TimesNewRomanPSMT", "Times#20Roman"},
        {"bold-word-truetype", "/Subtype/TrueType/BaseFont/Tahoma,Bold" + Descriptor("Tahoma,Bold", 32),
         "Helvetica-Bold"},
        {"bold-word-type1", "/Subtype/Type1/BaseFont/Frutiger-Bold" + Descriptor("Frutiger-Bold", 32),
         "Helvetica-Bold"},
        {"bold-word-no-descriptor", "/Subtype/Type1/BaseFont/Frutiger-Bold", "Helvetica-Bold"},
        {"serif-flag", "/Subtype/Type1/BaseFont/Garamond" + Descriptor("Garamond", 34), "Times-Roman"},
        {"serif-italic-flag", "/Subtype/Type1/BaseFont/Garamond" + Descriptor("Garamond", 98, -12), "Times-Italic"},
        // An italic angle without the italic flag, and the script flag, keep
        // the face upright.
        {"serif-italic-angle", "/Subtype/Type1/BaseFont/Garamond" + Descriptor("Garamond", 34, -12), "Times-Roman"},
        {"script-flag", "/Subtype/Type1/BaseFont/Zapfino" + Descriptor("Zapfino", 40), "Helvetica"},
        {"italic-flag", "/Subtype/Type1/BaseFont/Optima" + Descriptor("Optima", 96), "Helvetica-Oblique"},
        {"serif-bold-flags", "/Subtype/Type1/BaseFont/Garamond" + Descriptor("Garamond", 262178), "Times-Bold"},
        {"fixed-pitch-flag", "/Subtype/Type1/BaseFont/Monaco" + Descriptor("Monaco", 33), "Courier"},
        {"no-flags", "/Subtype/Type1/BaseFont/Optima" + Descriptor("Optima", 32), "Helvetica"},
    };
    for (const auto& c : cases) {
        const PdfDrawnPage page = DrawPdfPage(TwoFontPage(c.font, c.standard), "substitute-" + std::string(c.name));
        ASSERT_TRUE(page.drawn) << c.name;
        ExpectBandsMatch(page, c.name);
    }
}

// The glyphs a font draws come from its codes and encoding, never from a
// ToUnicode that says what they mean: a simple font whose ToUnicode reads
// A B C as a b c still draws A B C; a composite font without its program
// whose ToUnicode is the name Identity-H takes its two-byte codes as the
// characters to draw (0041 is A) in the face that stands in for it.
TEST_F(SubstituteFaceTest, ToUnicodeNeverPicksTheDrawnGlyphs)
{
    const std::string lower = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                              "1 begincodespacerange <00> <FF> endcodespacerange\n"
                              "3 beginbfchar <52> <0072> <61> <0041> <67> <0047> endbfchar\n"
                              "endcmap CMapName currentdict /CMap defineresource pop end end";
    const struct {
        const char* name;
        std::string font;     // object 5
        std::string standard; // object 6
        bool twoBytes;        // the tested font's codes are two bytes each
    } cases[] = {
        {"simple-font-with-to-unicode", "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/ToUnicode 7 0 R>>",
         "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>", false},
        {"composite-font-with-identity-to-unicode",
         "<</Type/Font/Subtype/Type0/BaseFont/Helvetica/Encoding/Identity-H/ToUnicode/Identity-H/DescendantFonts[<<"
         "/Type/Font/Subtype/CIDFontType2/BaseFont/Helvetica/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
         "/Supplement 0>>/DW 600>>]>>",
         "<</Type/Font/Subtype/TrueType/BaseFont/Helvetica>>", true},
    };
    for (const auto& c : cases) {
        const std::string file = FontAgainstStandardPage(c.font, c.standard, c.twoBytes, lower);
        const PdfDrawnPage page = DrawPdfPage(file, std::string("to-unicode-") + c.name);
        ASSERT_TRUE(page.drawn) << c.name;
        ExpectBandsMatch(page, c.name);
    }
}

// A face standing in for a font that is not embedded draws each glyph no
// wider than the width the file gives it: an H given half its width is
// narrowed to it (the Widths of a narrow cut drawn in the regular face),
// one given more is not widened. Filled glyphs come as bitmaps, filled and
// stroked ones as outlines; both ways fit. The H stands at x = 10, 40 pt.
TEST_F(SubstituteFaceTest, NarrowWidthsNarrowTheSubstituteGlyphs)
{
    const struct {
        const char* name;
        int width;      // the H's width in the file
        int mode;       // text render mode
        int rightMost;  // where its ink may end at most
        int rightLeast; // where its ink must reach
    } cases[] = {
        {"half-width-filled", 361, 0, 25, 20},
        {"half-width-outlined", 361, 2, 26, 20},
        {"its-own-width", 722, 0, 37, 33},
        {"double-width", 1444, 0, 37, 33},
    };
    for (const auto& c : cases) {
        PdfFileBuilder b("%PDF-1.7\n");
        b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        b.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
        b.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 60 50]/Contents 4 0 R/Resources<</Font<</T 5 0 R>>>>>>");
        b.Stream(4, "", "BT /T 40 Tf " + std::to_string(c.mode) + " Tr 10 10 Td (H) Tj ET");
        b.Object(5, "<</Type/Font/Subtype/TrueType/BaseFont/Arial/FirstChar 72/LastChar 72/Widths[" +
                        std::to_string(c.width) + "]/Encoding/WinAnsiEncoding" + Descriptor("Arial", 32) + ">>");
        const int64_t xref = b.XrefTable(6);
        b.Trailer("/Size 6/Root 1 0 R");
        b.StartXref(xref);
        const PdfDrawnPage page = DrawPdfPage(b.Text(), std::string("substitute-fit-") + c.name);
        ASSERT_TRUE(page.drawn) << c.name;
        int right = -1;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 60; ++x) {
                if (page.Grey(x, y) < 128)
                    right = std::max(right, x);
            }
        }
        EXPECT_LE(right, c.rightMost) << c.name;
        EXPECT_GE(right, c.rightLeast) << c.name;
    }
}

// A composite font without its program, of a Latin name with a style word
// and an Identity collection, is drawn in the standard face of that style:
// the name of a common alias (Arial,Bold) as a simple font of that name
// is, another name (Tahoma,Bold) by its word.
TEST_F(SubstituteFaceTest, CompositeFontsKeepTheStyleOfTheirName)
{
    const auto composite = [](const std::string& name) {
        return "<</Type/Font/Subtype/Type0/BaseFont/" + name +
               "/Encoding/Identity-H/ToUnicode/Identity-H/DescendantFonts[<</Type/Font/Subtype/CIDFontType2"
               "/BaseFont/" +
               name + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>" + Descriptor(name, 32) +
               "/DW 1000>>]>>";
    };
    const struct {
        const char* name;
        std::string font;
        const char* standard;
    } cases[] = {
        {"alias-bold", composite("Arial,Bold"), "Helvetica-Bold"},
        {"alias-bold-italic", composite("Arial,BoldItalic"), "Helvetica-BoldOblique"},
        {"unknown-bold", composite("Tahoma,Bold"), "Helvetica-Bold"},
        {"alias-regular", composite("Arial"), "Helvetica"},
    };
    for (const auto& c : cases) {
        const std::string file = FontAgainstStandardPage(
            c.font, "<</Type/Font/Subtype/Type1/BaseFont/" + std::string(c.standard) + ">>", true, "");
        const PdfDrawnPage page = DrawPdfPage(file, std::string("composite-style-") + c.name);
        ASSERT_TRUE(page.drawn) << c.name;
        ExpectBandsMatch(page, c.name);
    }
}

} // namespace ORVIA_UNITY_ID
