// Page text from whole PDF files: the text-only handlers run a page's content
// into its text page, and the page's queries hand out text, selections and
// matches. The fonts have fixed advances, so every glyph's place is known:
// F1 is a simple font with every character 500/1000 em wide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Action/Action.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Document/TextPage.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"
#include "support/images/ImageFileBuilder.h"
#include "support/pdf/PdfPagesFile.h"

namespace ORVIA_UNITY_ID {

namespace {

// Characters beyond ASCII as "<decimal>".
std::string Narrow(const wchar_t* text, int length = -1)
{
    std::string out;
    for (int i = 0; text != nullptr && (length < 0 ? text[i] != 0 : i < length); ++i) {
        const wchar_t c = text[i];
        if ((c >= 0x20 && c < 0x7F) || c == L'\n')
            out += static_cast<char>(c);
        else
            out += "<" + std::to_string(static_cast<unsigned long>(c)) + ">";
    }
    return out;
}

std::string SimpleFont()
{
    std::string widths;
    for (int c = 32; c <= 126; ++c)
        widths += "500 ";
    return "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 32/LastChar 126/Widths[" + widths +
           "]/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[147/fi]>>>>";
}

// A composite font of two-byte codes, 1000 units wide (or tall), whose
// ToUnicode map gives CJK characters.
const char kToUnicode[] = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                          "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                          "2 beginbfchar <0001> <4E2D> <0002> <6587> endbfchar\n"
                          "endcmap CMapName currentdict /CMap defineresource pop end end\n";

std::string CompositeFont(const char* encoding, int toUnicode)
{
    return std::string("<</Type/Font/Subtype/Type0/BaseFont/Test/Encoding/") + encoding +
           "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/Test"
           "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/DW 1000>>]/ToUnicode " +
           std::to_string(toUnicode) + " 0 R>>";
}

class PageTextTest : public testing::Test {
protected:
    static constexpr int kFont = 20;
    static constexpr int kFormA = 21;
    static constexpr int kFormB = 22;
    static constexpr int kToUnicodeObject = 23;
    static constexpr int kHorizontalCJK = 24;
    static constexpr int kVerticalCJK = 25;
    static constexpr int kType3 = 26;
    static constexpr int kImage = 27;
    static constexpr int kJpeg = 28;

    void SetUp() override { ASSERT_EQ(DPKInit(nullptr), 0); }
    void TearDown() override
    {
        document.reset();
        DPKDestroy();
    }

    // One 200 x 100 page with the content; extra objects join the test fonts.
    CDPKPage* Open(const std::string& content, const std::string& pageEntries = "",
                   std::vector<std::pair<int, std::string>> objects = {})
    {
        PdfTestPage page(content);
        page.entries = pageEntries;
        page.resources =
            "<</Font<</F1 20 0 R/C1 24 0 R/V1 25 0 R/T3 26 0 R/S1 29 0 R/N1 30 0 R/T1 31 0 R/W1 32 0 R>>/XObject<</Fa 21 0 R/Fb 22 0 R/Im 27 0 R/Jp 28 0 R>>>>";
        objects.push_back({kFont, SimpleFont()});
        objects.push_back({kHorizontalCJK, CompositeFont("Identity-H", kToUnicodeObject)});
        objects.push_back({kVerticalCJK, CompositeFont("Identity-V", kToUnicodeObject)});
        objects.push_back({kToUnicodeObject, "<</Length " + std::to_string(sizeof kToUnicode - 1) + ">>stream\n" +
                                                 kToUnicode + "\nendstream"});
        const std::string file = PdfPagesFile({page}, "", objects);
        folder.WriteFile("page.pdf", file);
        document = std::make_unique<CDPKDoc>();
        const std::wstring path = folder.WideJoin("page.pdf");
        if (document->Open(path.c_str(), nullptr, 0) != 1)
            return nullptr;
        IDPKPage* face = document->GetPage(1);
        return face != nullptr ? static_cast<CDPKPage*>(face->GetInterface(kDPKPageInterfaceObject)) : nullptr;
    }

    static std::string Text(CDPKPage& page, int kind = 1, int lineFeeds = 1)
    {
        const wchar_t* text = nullptr;
        int length = -1;
        if (page.GetTextSpan(&text, &length, lineFeeds, kind) != 1)
            return "<no text page>";
        return Narrow(text, length);
    }

    // The rectangles of every match of the pattern.
    static std::vector<DPKRect> Find(CDPKPage& page, const wchar_t* pattern)
    {
        __DPK_SEARCHOPTION options;
        options.pattern = pattern;
        options.caseSensitive = 1;
        __DPK_SEARCHRESULT* results = nullptr;
        int count = 0;
        std::vector<DPKRect> rects;
        if (page.FindText(&options, &results, &count) == 1)
            for (int i = 0; i < count; ++i)
                rects.insert(rects.end(), results[i].rects, results[i].rects + results[i].rectCount);
        return rects;
    }

    ScratchFolder folder;
    std::unique_ptr<CDPKDoc> document;
};

// A composite font whose descendant has no subtype is still no simple font:
// the space rule of text runs must not read it as one.
TEST_F(PageTextTest, CompositeFontWithoutDescendantTypeGivesText)
{
    const std::string font = "<</Type/Font/Subtype/Type0/BaseFont/Test/Encoding/Identity-H"
                             "/DescendantFonts[<</Type/Font/BaseFont/Test/DW 1000>>]/ToUnicode 23 0 R>>";
    CDPKPage* page = Open("BT /W1 10 Tf 10 50 Td <00010002> Tj ET", "", {{32, font}});
    ASSERT_NE(page, nullptr);
    EXPECT_NE(Text(*page), "<no text page>"); // read past the font object under ASan before
}

// The text-only operators: positioning, line changes, showing, spacing,
// saved states, forms and inline images, read back as content-order text.
TEST_F(PageTextTest, ContentBecomesText)
{
    const struct {
        const char* name;
        std::string content;
        const char* text;
    } kCases[] = {
        {"show", "BT /F1 10 Tf 10 80 Td (Hello) Tj ET", "Hello"},
        {"TJ gap beyond a word space", "BT /F1 10 Tf 10 80 Td [(AB) -1000 (C)] TJ ET", "AB C"},
        {"TJ kerning", "BT /F1 10 Tf 10 80 Td [(AB) -100 (C)] TJ ET", "ABC"},
        {"lone TJ number moves nothing", "BT /F1 10 Tf 10 80 Td [(A)] TJ [-3000] TJ (B) Tj ET", "AB"},
        {"T* and TL", "BT /F1 10 Tf 14 TL 10 80 Td (one) Tj T* (two) Tj ET", "one\ntwo"},
        {"TD sets the leading", "BT /F1 10 Tf 10 80 Td (one) Tj 0 -14 TD (two) Tj T* (six) Tj ET", "one\ntwo\nsix"},
        {"quote", "BT /F1 10 Tf 14 TL 10 80 Td (one) Tj (two) ' ET", "one\ntwo"},
        {"double quote", "BT /F1 10 Tf 14 TL 10 80 Td (one) Tj 0 0 (two) \" ET", "one\ntwo"},
        {"Tm", "BT /F1 10 Tf 1 0 0 1 10 20 Tm (low) Tj 1 0 0 1 10 80 Tm (high) Tj ET", "low\nhigh"},
        {"no font", "BT 10 80 Td (Hello) Tj ET", ""},
        {"unknown font keeps the last", "BT /F1 10 Tf /F9 20 Tf 10 80 Td (Hi) Tj ET", "Hi"},
        // Showing without BT still shows, as viewers draw it.
        {"outside a text object", "/F1 10 Tf (Hello) Tj", "Hello"},
        {"after ET", "BT /F1 10 Tf ET 10 80 Td (Hello) Tj", "Hello"},
        {"saved state", "q BT /F1 10 Tf 10 80 Td (one) Tj ET Q BT 10 60 Td (two) Tj ET", "one"},
        {"cm moves text", "q 1 0 0 1 0 -40 cm BT /F1 10 Tf 10 80 Td (low) Tj ET Q BT /F1 10 Tf 10 80 Td (top) Tj ET",
         "low\ntop"},
        {"form used twice", "q 1 0 0 1 0 -30 cm /Fa Do Q /Fa Do", "form\nform"},
        {"form through a form", "/Fb Do", "form"},
        {"image data skipped", "BI /W 2 /H 1 /BPC 8 /CS /G ID (xx) Tj EI BT /F1 10 Tf 10 80 Td (after) Tj ET", "after"},
        {"image data without its end", "BI /W 2 /H 1 /BPC 8 /CS /G ID BT /F1 10 Tf 10 80 Td (lost) Tj ET", ""},
        {"drawn twice to look bold", "BT /F1 10 Tf 10 80 Td (Bold) Tj ET BT /F1 10 Tf 10.4 80 Td (Bold) Tj ET", "Bold"},
        {"ligature spelt out", "BT /F1 10 Tf 10 80 Td <93> Tj ET", "fi"},
        {"composite font with a ToUnicode map", "BT /C1 10 Tf 10 80 Td <00010002> Tj ET", "<20013><25991>"},
        {"subscript stays in its word", "BT /F1 10 Tf 10 80 Td (x) Tj /F1 7 Tf -3 Ts (11) Tj /F1 10 Tf 0 Ts (y) Tj ET",
         "x11y"},
        {"superscript stays in its word", "BT /F1 10 Tf 10 80 Td (x) Tj /F1 7 Tf 4 Ts (2) Tj ET", "x2"},
        {"smaller text under the line's start is a line",
         "BT /F1 10 Tf 10 80 Td (x) Tj ET BT /F1 7 Tf 10 74 Td (note) Tj ET", "x\nnote"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CDPKPage* page = Open(c.content, "",
                              {{kFormA, "<</Type/XObject/Subtype/Form/BBox[0 0 200 100]/Resources<</Font<</F1 20 0 "
                                        "R>>>>/Length 38>>stream\nBT /F1 10 Tf 10 80 Td (form) Tj ET\nendstream"},
                               {kFormB, "<</Type/XObject/Subtype/Form/BBox[0 0 200 100]/Resources<</XObject<</Fa "
                                        "21 0 R>>>>/Length 6>>stream\n/Fa Do\nendstream"}});
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Text(*page), c.text);
    }
}

// Word spaces are judged against the font's own space width: half of it
// (from Widths) is the threshold, so the tight gaps of a justified line in
// a font with a narrow space still part words while kerning does not. A
// font that gives no space width has its space guessed as half its middle
// glyph width; one with too few widths to tell keeps 0.22 of its size. No
// threshold is above 0.15 of the size: a wider gap parts words in any font.
TEST_F(PageTextTest, WordGapsAgainstTheFontsSpace)
{
    // S1: space 250, every other character 500 (threshold 0.125 em). N1: no
    // width for code 32 (FirstChar 33), the others 500 (the same threshold).
    // T1: three widths only.
    std::string narrow = "250 ", none;
    for (int c = 33; c <= 126; ++c) {
        narrow += "500 ";
        none += "500 ";
    }
    const std::vector<std::pair<int, std::string>> fonts = {
        {29, "<</Type/Font/Subtype/Type1/BaseFont/Narrow/FirstChar 32/LastChar 126/Widths[" + narrow + "]>>"},
        {30, "<</Type/Font/Subtype/Type1/BaseFont/NoSpace/FirstChar 33/LastChar 126/Widths[" + none + "]>>"},
        {31, "<</Type/Font/Subtype/Type1/BaseFont/Three/FirstChar 65/LastChar 67/Widths[500 500 500]>>"},
        {32, "<</Type/Font/Subtype/Type1/BaseFont/Wide/FirstChar 32/LastChar 126/Widths[600 " + none + "]>>"},
    };
    const struct {
        const char* font;
        int gap; // thousandths of an em
        const char* text;
    } kCases[] = {
        {"S1", 200, "AB C"}, {"S1", 140, "AB C"}, {"S1", 100, "ABC"},  {"F1", 120, "ABC"},
        {"F1", 160, "AB C"}, {"F1", 300, "AB C"}, {"N1", 100, "ABC"},  {"N1", 140, "AB C"},
        {"T1", 120, "ABC"},  {"T1", 160, "AB C"}, {"T1", 250, "AB C"},
    };
    for (const auto& c : kCases) {
        const std::string content =
            std::string("BT /") + c.font + " 10 Tf 10 80 Td [(AB) -" + std::to_string(c.gap) + " (C)] TJ ET";
        SCOPED_TRACE(content);
        CDPKPage* page = Open(content, "", fonts);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Text(*page), c.text);
    }
    // Runs joined on a line: the gap after B is judged by B's font (S1, a
    // narrow space), not by the wide space of the font the line began in.
    CDPKPage* page = Open("BT /W1 10 Tf 10 80 Td (A) Tj /S1 10 Tf (B) Tj /W1 10 Tf [-200 (C)] TJ ET", "", fonts);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Text(*page), "AB C");
}

// A dot leader (a 10 pt line of 25 dots 4.5 pt apart, dots 2.78 pt wide in
// Helvetica) reads with a space between its dots in a font with a narrow
// space and in one with a wide space (600) alike, and so does its number;
// the dots of a tighter leader stay together.
TEST_F(PageTextTest, DotLeadersKeepTheirSpaces)
{
    const std::vector<std::pair<int, std::string>> fonts = {
        {29, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"},
        {30, "<</Type/Font/Subtype/Type1/BaseFont/Courier/FirstChar 32/LastChar 126/Widths[600 " +
                 [] {
                     std::string w;
                     for (int c = 33; c <= 126; ++c)
                         w += c == '.' ? "278 " : "600 ";
                     return w;
                 }() +
                 "]>>"},
    };
    const std::string spaced = [] {
        std::string out = "Introduction";
        for (int i = 0; i < 25; ++i)
            out += i == 0 ? "." : " .";
        return out + " 1";
    }();
    const struct {
        const char* font;
        double pitch; // from dot to dot, in points
        std::string text;
    } cases[] = {
        {"S1", 4.5, spaced},
        {"N1", 4.5, spaced},
        {"S1", 3.5, "Introduction" + std::string(25, '.') + "1"},
    };
    for (const auto& c : cases) {
        std::string content = std::string("BT /") + c.font + " 10 Tf 10 80 Td [(Introduction)";
        char adjustment[32];
        std::snprintf(adjustment, sizeof adjustment, "%.0f", -(c.pitch - 2.78) * 100);
        for (int i = 0; i < 25; ++i)
            content += std::string("(.)") + adjustment;
        content += "(1)] TJ ET";
        SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.pitch));
        CDPKPage* page = Open(content, "", fonts);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Text(*page), c.text);
    }
}

// Text placed wholly outside the crop box (a running head above it, a
// marker left of it) is no part of the page's text or search; text that
// reaches into the box stays.
TEST_F(PageTextTest, TextOutsideTheCropBoxIsLeftOut)
{
    const struct {
        const char* name;
        const char* entries;
        const char* content;
        const char* text;
        size_t heads; // matches of "Head"
    } kCases[] = {
        {"no crop box", "", "BT /F1 10 Tf 10 90 Td (Head) Tj 0 -40 Td (Body) Tj ET", "Head\nBody", 1},
        {"head above the crop box", "/CropBox[0 0 200 80]", "BT /F1 10 Tf 10 90 Td (Head) Tj 0 -40 Td (Body) Tj ET",
         "Body", 0},
        {"head reaching into the crop box", "/CropBox[0 0 200 80]",
         "BT /F1 10 Tf 10 78 Td (Head) Tj 0 -28 Td (Body) Tj ET", "Head\nBody", 1},
        {"marker left of the crop box", "/CropBox[40 0 200 100]",
         "BT /F1 10 Tf 5 50 Td (Head) Tj 40 0 Td (Body) Tj ET", "Body", 0},
        {"below a rotated page's crop box", "/CropBox[0 20 200 100]/Rotate 90",
         "BT /F1 10 Tf 10 5 Td (Head) Tj 0 45 Td (Body) Tj ET", "Body", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CDPKPage* page = Open(c.content, c.entries);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Text(*page), c.text);
        EXPECT_EQ(Find(*page, L"Head").size(), c.heads);
        EXPECT_EQ(Find(*page, L"Body").size(), 1u);
    }
}

// Where glyphs land: the page's top-left corner is the origin, y grows
// upward, and the box of a glyph reaches 0.95 of the size above its baseline
// and 0.35 below. Each row shows "AB" (the match is B) after its operators.
TEST_F(PageTextTest, GlyphsLandWhereTheTextStateSays)
{
    const struct {
        const char* name;
        std::string content;
        double left;
    } kCases[] = {
        {"plain", "BT /F1 10 Tf 10 80 Td (AB) Tj ET", 15},
        {"character spacing", "BT /F1 10 Tf 2 Tc 10 80 Td (AB) Tj ET", 17},
        // Tc and Tw go on through the graphics state, Tz starts again.
        {"spacing carried, scaling not", "BT 2 Tc 50 Tz ET BT /F1 10 Tf 10 80 Td (AB) Tj ET", 17},
        {"horizontal scaling", "BT /F1 10 Tf 50 Tz 10 80 Td (AB) Tj ET", 12.5},
        {"word spacing on a one-byte space", "BT /F1 10 Tf 3 Tw 10 80 Td (A B) Tj ET", 23},
        {"TJ -1000 at size 12", "BT /F1 12 Tf 10 80 Td [(A) -1000 (B)] TJ ET", 28},
        {"rise", "BT /F1 10 Tf 10 80 Td 5 Ts (AB) Tj ET", 15},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CDPKPage* page = Open(c.content);
        ASSERT_NE(page, nullptr);
        const std::vector<DPKRect> rects = Find(*page, L"B");
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_NEAR(rects[0].left, c.left, 1e-6);
    }
    CDPKPage* page = Open("BT /F1 10 Tf 10 80 Td (B) Tj ET");
    ASSERT_NE(page, nullptr);
    const std::vector<DPKRect> rects = Find(*page, L"B");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].top, -20 + 9.5, 1e-6);
    EXPECT_NEAR(rects[0].bottom, -20 - 3.5, 1e-6);
    EXPECT_NEAR(rects[0].right, 15, 1e-6);
}

// A JPEG image held undecoded for drawing is decoded for the query: an
// 8 x 8 picture, red above and blue below, comes out as 24-bit rows with
// red first where it is drawn upright and blue first where it is drawn
// upside down.
TEST_F(PageTextTest, JpegImageUnderAPoint)
{
    testimage::Picture picture{8, 8, {}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.argb.push_back(y < 4 ? 0xFFFF0000u : 0xFF0000FFu);
    const testimage::Bytes jpeg = testimage::EncodeJPEG(picture);
    const std::string image = "<</Type/XObject/Subtype/Image/Width 8/Height 8/ColorSpace/DeviceRGB"
                              "/BitsPerComponent 8/Filter/DCTDecode/Length " +
                              std::to_string(jpeg.size()) + ">>stream\n" + std::string(jpeg.begin(), jpeg.end()) +
                              "\nendstream";
    CDPKPage* page = Open("q 40 0 0 20 10 10 cm /Jp Do Q q 40 0 0 -20 100 80 cm /Jp Do Q BT /F1 10 Tf 15 15 Td (up) "
                          "Tj 90 50 Td (down) Tj ET",
                          "", {{kJpeg, image}});
    ASSERT_NE(page, nullptr);
    CDPKTextPage* text = page->GetTextAnalysis();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(page->Interpret(DPK_MODE_RENDER), 0);
    const struct {
        const wchar_t* word;
        bool redFirst;
    } kCases[] = {{L"up", true}, {L"down", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(Narrow(c.word));
        const std::vector<DPKRect> rects = Find(*page, c.word);
        ASSERT_EQ(rects.size(), 1u);
        const int x = static_cast<int>(std::lround((rects[0].left + rects[0].right) / 2));
        const int y = static_cast<int>(std::lround((rects[0].top + rects[0].bottom) / 2));
        DPKTextImage pixels;
        ASSERT_EQ(text->GetImageAt(x, y, &pixels), 1);
        EXPECT_EQ(pixels.width, 8);
        EXPECT_EQ(pixels.height, 8);
        EXPECT_EQ(pixels.bitsPerPixel, 24);
        EXPECT_EQ(pixels.header.size(), 40u);
        const size_t stride = 24;
        ASSERT_EQ(pixels.bits.size(), 8 * stride);
        // Blue, green, red bytes: the first pixel of the first and last rows.
        const uint8_t* first = pixels.bits.data();
        const uint8_t* last = pixels.bits.data() + 7 * stride;
        const uint8_t* red = c.redFirst ? first : last;
        const uint8_t* blue = c.redFirst ? last : first;
        EXPECT_GT(red[2], 200);
        EXPECT_LT(red[0], 60);
        EXPECT_GT(blue[0], 200);
        EXPECT_LT(blue[2], 60);
    }
}

// A Type 3 font's glyphs live in a space of the font's own: how tall its
// text is follows from its advances against an ordinary face's half em,
// turned to the font matrix's vertical scale, not from the size alone.
TEST_F(PageTextTest, Type3FontSizeFollowsItsGlyphSpace)
{
    const struct {
        const char* name;
        const char* matrix;
        const char* widths;
        const char* size;
        double fontSize;
    } kCases[] = {
        {"thousand units an em", "0.001 0 0 0.001 0 0", "500 500 500", "10", 10},
        {"ten glyph units an em", "0.1 0 0 0.1 0 0", "5 5 5", "10", 10},
        {"an em of ten text units", "1 0 0 1 0 0", "5 5 5", "1", 10},
        {"glyph space twice as tall", "0.001 0 0 0.002 0 0", "500 500 500", "10", 20},
        {"turned over, middle width counts", "0.012 0 0 -0.012 0 0", "30 44 90", "10", 10 * 44 * 12 / 500.0},
        {"no advances", "1 0 0 1 0 0", "0 0 0", "10", 10},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string font = std::string("<</Type/Font/Subtype/Type3/FontMatrix[") + c.matrix +
                                 "]/FontBBox[0 0 0 0]/CharProcs<<>>/FirstChar 65/LastChar 67/Widths[" + c.widths +
                                 "]/Encoding<</Type/Encoding/Differences[65/A/B/C]>>>>";
        CDPKPage* page = Open(std::string("BT /T3 ") + c.size + " Tf 10 80 Td (ABC) Tj ET", "", {{kType3, font}});
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Text(*page), "ABC");
        const CDPKTextPage* text = page->GetTextAnalysis();
        ASSERT_NE(text, nullptr);
        ASSERT_FALSE(text->Store().ContentOrder().empty());
        EXPECT_NEAR(text->Store().ContentOrder().front()->fontSize, c.fontSize, 1e-9);
    }
}

// Images the page drew and links among its annotations, asked for at
// points of the text page: the middle of a word shown on each, on upright,
// turned and cropped pages. "link" lies in a link to a URI, "bare" in a link
// without action, "free" on nothing, "up" on a 2 x 2 grey image drawn
// upright, "down" on the same image drawn upside down.
TEST_F(PageTextTest, ImagesAndLinksUnderAPoint)
{
    const std::string image = "<</Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray"
                              "/BitsPerComponent 8/Length 4>>stream\n" +
                              std::string("\x00\x40\x80\xff", 4) + "\nendstream";
    const std::string content = "q 40 0 0 20 10 10 cm /Im Do Q q 40 0 0 -20 100 80 cm /Im Do Q BT /F1 10 Tf "
                                "15 45 Td (link) Tj 110 -35 Td (bare) Tj -55 35 Td (free) Tj -55 -30 Td (up) Tj "
                                "90 50 Td (down) Tj ET";
    const std::string annots = "/Annots[<</Type/Annot/Subtype/Text/Rect[0 0 200 100]>>"
                               "<</Type/Annot/Subtype/Link/Rect[10 40 60 60]/A<</S/URI/URI(http://example.org/)>>>>"
                               "<</Type/Annot/Subtype/Link/Rect[120 5 190 25]>>]";
    for (const char* entries : {"", "/Rotate 90", "/Rotate 180", "/Rotate 270", "/CropBox[5 2 195 98]"}) {
        SCOPED_TRACE(entries);
        CDPKPage* page = Open(content, annots + entries, {{kImage, image}});
        ASSERT_NE(page, nullptr);
        CDPKTextPage* text = page->GetTextAnalysis();
        ASSERT_NE(text, nullptr);
        const auto middle = [&](const wchar_t* word) {
            const std::vector<DPKRect> rects = Find(*page, word);
            EXPECT_EQ(rects.size(), 1u) << Narrow(word);
            const DPKRect r = rects.empty() ? DPKRect{} : rects[0];
            return std::pair<int, int>(static_cast<int>(std::lround((r.left + r.right) / 2)),
                                       static_cast<int>(std::lround((r.top + r.bottom) / 2)));
        };
        const auto [upX, upY] = middle(L"up");
        // Before the page is drawn there is nothing to find an image in.
        EXPECT_EQ(text->IsImageAt(upX, upY), 0);
        ASSERT_NE(page->Interpret(DPK_MODE_RENDER), 0);
        EXPECT_EQ(text->IsImageAt(upX, upY), 1);
        const auto [downX, downY] = middle(L"down");
        EXPECT_EQ(text->IsImageAt(downX, downY), 1);
        for (const wchar_t* word : {L"link", L"bare", L"free"}) {
            const auto [x, y] = middle(word);
            EXPECT_EQ(text->IsImageAt(x, y), 0) << Narrow(word);
        }

        DPKTextLink link;
        const auto [linkX, linkY] = middle(L"link");
        ASSERT_EQ(text->GetLinkAt(linkX, linkY, &link), 1);
        EXPECT_EQ(link.found, 1);
        EXPECT_EQ(link.annotationKind, 3);
        EXPECT_EQ(link.actionKind, kDPKActionURI);
        EXPECT_EQ(link.rect.left, 10);
        EXPECT_EQ(link.rect.top, 60);
        __DPK_URIINFO uri{};
        ASSERT_EQ(text->GetLinkActionAt(linkX, linkY, 0, &uri), 1);
        EXPECT_EQ(Narrow(uri.uri), "http://example.org/");
        const auto [bareX, bareY] = middle(L"bare");
        ASSERT_EQ(text->GetLinkAt(bareX, bareY, &link), 1);
        EXPECT_EQ(link.actionKind, -1);
        EXPECT_EQ(text->GetLinkActionAt(bareX, bareY, 0, &uri), 0);
        const auto [freeX, freeY] = middle(L"free");
        EXPECT_EQ(text->GetLinkAt(freeX, freeY, &link), 0);
        EXPECT_EQ(text->GetLinkActionAt(freeX, freeY, 0, &uri), 0);

        if (entries[0] != 0)
            continue;
        // The pixels come out the way the page shows them: the upside-down
        // drawing gives its rows in the other order.
        DPKTextImage pixels;
        ASSERT_EQ(text->GetImageAt(upX, upY, &pixels), 1);
        EXPECT_EQ(pixels.width, 2);
        EXPECT_EQ(pixels.height, 2);
        EXPECT_EQ(pixels.bitsPerPixel, 8);
        EXPECT_EQ(pixels.header.size(), 40u + 256 * 4);
        ASSERT_EQ(pixels.bits.size(), 8u);
        EXPECT_EQ(std::vector<uint8_t>({pixels.bits[0], pixels.bits[1], pixels.bits[4], pixels.bits[5]}),
                  std::vector<uint8_t>({0x00, 0x40, 0x80, 0xFF}));
        ASSERT_EQ(text->GetImageAt(downX, downY, &pixels), 1);
        ASSERT_EQ(pixels.bits.size(), 8u);
        EXPECT_EQ(std::vector<uint8_t>({pixels.bits[0], pixels.bits[1], pixels.bits[4], pixels.bits[5]}),
                  std::vector<uint8_t>({0x80, 0xFF, 0x00, 0x40}));
        const auto [linkPixelsX, linkPixelsY] = middle(L"link");
        EXPECT_EQ(text->GetImageAt(linkPixelsX, linkPixelsY, &pixels), 0);
    }
}

// Rotated text and vertical writing set the runs' writing directions, on
// upright and on turned pages alike.
TEST_F(PageTextTest, WritingDirections)
{
    const struct {
        const char* name;
        std::string content;
        std::string entries;
        double rotation;
        const char* text;
    } kCases[] = {
        {"upright", "BT /F1 10 Tf 10 50 Td (Up) Tj ET", "", kDPKTextRightward, "Up"},
        {"turned a quarter", "BT /F1 10 Tf 0 1 -1 0 50 10 Tm (Up) Tj ET", "", kDPKTextUpward, "Up"},
        {"upside down", "BT /F1 10 Tf -1 0 0 -1 150 50 Tm (Up) Tj ET", "", kDPKTextLeftward, "Up"},
        {"turned three quarters", "BT /F1 10 Tf 0 -1 1 0 50 90 Tm (Up) Tj ET", "", kDPKTextDownward, "Up"},
        {"page turned a quarter", "BT /F1 10 Tf 10 50 Td (Up) Tj ET", "/Rotate 90", kDPKTextDownward, "Up"},
        {"vertical writing", "BT /V1 10 Tf 50 90 Td <00010002> Tj ET", "", kDPKTextDownward, "<20013><25991>"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CDPKPage* page = Open(c.content, c.entries);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Text(*page), c.text);
        const CDPKTextPage* text = page->GetTextAnalysis();
        ASSERT_NE(text, nullptr);
        ASSERT_FALSE(text->Store().ContentOrder().empty());
        EXPECT_EQ(text->Store().ContentOrder().front()->rotation, c.rotation);
    }
}

// The whole page's text inside its visible box: lines below the first one
// are found too (the box runs from minus the height to 0); other kinds give
// empty text.
TEST_F(PageTextTest, TextSpanKinds)
{
    CDPKPage* page = Open("BT /F1 10 Tf 14 TL 10 80 Td (one) Tj T* (two) Tj ET BT /F1 10 Tf 10 10 Td (low) Tj ET");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Text(*page, 1), "one\ntwo\nlow");
    EXPECT_EQ(Text(*page, 1, 0), "onetwolow");
    EXPECT_EQ(Text(*page, 2), "one\ntwo\nlow\n");
    EXPECT_EQ(Text(*page, 3), "");
}

TEST_F(PageTextTest, SelectText)
{
    CDPKPage* page = Open("BT /F1 10 Tf 14 TL 10.5 80 Td (one) Tj 40 0 Td (two) Tj -40 -14 Td (six) Tj ET");
    ASSERT_NE(page, nullptr);
    __DPK_IRECT* rects = reinterpret_cast<__DPK_IRECT*>(1);
    int count = -1;
    const wchar_t* text = L"x";
    int length = -1;
    // Nothing under empty space: every output null or 0.
    EXPECT_EQ(page->SelectText(150, -80, 150, -80, 2, 0, &rects, &count, &text, &length), 0);
    EXPECT_EQ(rects, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0);

    // A rectangle over the first run: its box (10.5, -23.5) to (25.5, -10.5)
    // comes back rounded half away from zero, as left, bottom, right, top
    // of the span's (left, top, right, bottom).
    ASSERT_EQ(page->SelectText(11, -12, 24, -22, 2, 0, &rects, &count, &text, &length), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(Narrow(text), "one");
    EXPECT_EQ(length, 3);
    EXPECT_EQ(rects[0].left, 11);
    EXPECT_EQ(rects[0].bottom, -11);
    EXPECT_EQ(rects[0].right, 26);
    EXPECT_EQ(rects[0].top, -24);

    // A flow over both lines: the two runs of the first line join without a
    // line feed, the lower line starts a new one.
    ASSERT_EQ(page->SelectText(11, -15, 20, -30, 1, 0, &rects, &count, &text, &length), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Narrow(text), "onetwo\nsi");
}

TEST_F(PageTextTest, FindText)
{
    std::string many;
    for (int i = 0; i < 1500; ++i)
        many += "ab";
    CDPKPage* page = Open("BT /F1 1 Tf 0 90 Td (" + many + ") Tj ET BT /F1 10 Tf 10 50 Td (Red and blue) Tj ET");
    ASSERT_NE(page, nullptr);
    __DPK_SEARCHOPTION options;
    __DPK_SEARCHRESULT* results = nullptr;
    int count = -1;
    options.pattern = L"zz";
    EXPECT_EQ(page->FindText(&options, &results, &count), 2);
    EXPECT_EQ(count, 0);
    options.pattern = L"ab";
    ASSERT_EQ(page->FindText(&options, &results, &count), 1);
    EXPECT_EQ(count, 1001);
    // Case folding of ASCII letters, context around the match, and words
    // taken apart: the earlier word's match comes first.
    options.pattern = L"blue red";
    options.splitWords = 1;
    options.context = 2;
    ASSERT_EQ(page->FindText(&options, &results, &count), 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(Narrow(results[0].text), "Red a");
    EXPECT_EQ(results[0].matchOffset, 0);
    EXPECT_EQ(results[0].matchLength, 3);
    EXPECT_EQ(Narrow(results[1].text), "d blue");
    EXPECT_EQ(results[1].matchOffset, 2);
    ASSERT_EQ(results[0].rectCount, 1);
    EXPECT_NEAR(results[0].rects[0].left, 10, 1e-6);
    EXPECT_NEAR(results[0].rects[0].right, 25, 1e-6);
    options.caseSensitive = 1;
    EXPECT_EQ(page->FindText(&options, &results, &count), 1);
    EXPECT_EQ(count, 1);
    options.pattern = L"";
    EXPECT_EQ(page->FindText(&options, &results, &count), 0);
}

// Text of every page of a book: once a page's text is made the document
// keeps only the fonts that page used (one that every page shares and the
// page's own) with their programs, so what it holds stays the same however
// many pages were read. The last page uses the first page's font again,
// which is read anew, and the list of the fonts the document uses still
// names it once. A display list made before keeps the program bytes it
// handed out, also of a font the document has let go since.
TEST_F(PageTextTest, OnlyThePagesOwnFontsStayAfterItsText)
{
    constexpr int kPages = 12;
    // Past the page objects, which take 3 to 26.
    constexpr int kShared = 39;
    constexpr int kFirstFont = 40;
    constexpr int kSharedProgram = 80;
    constexpr int kOwnProgram = 81;
    constexpr int kFirstPageProgram = 82;
    const std::vector<uint8_t> shared = testfonts::LatinFont("Shared");
    const std::vector<uint8_t> own = testfonts::LatinFont("Own");
    const std::vector<uint8_t> firstOwn = testfonts::LatinFont("First");
    std::string widths;
    for (int c = 32; c <= 126; ++c)
        widths += "500 ";
    auto font = [&widths](int program) {
        return "<</Type/Font/Subtype/TrueType/BaseFont/AAAAAA+Test/FirstChar 32/LastChar 126/Widths[" + widths +
               "]/Encoding/WinAnsiEncoding/FontDescriptor<</Type/FontDescriptor/FontName/AAAAAA+Test/Flags 32"
               "/FontBBox[0 0 1000 1000]/ItalicAngle 0/Ascent 800/Descent -200/CapHeight 700/StemV 80/FontFile2 " +
               std::to_string(program) + " 0 R>>>>";
    };
    auto stream = [](const std::vector<uint8_t>& bytes) {
        return "<</Length " + std::to_string(bytes.size()) + ">>stream\n" + std::string(bytes.begin(), bytes.end()) +
               "\nendstream";
    };
    std::vector<PdfTestPage> pages;
    std::vector<std::pair<int, std::string>> objects;
    for (int p = 0; p < kPages; ++p) {
        PdfTestPage page("BT /F1 10 Tf 10 50 Td (AB) Tj /Own 10 Tf (BA) Tj ET");
        const int ownFont = p + 1 < kPages ? kFirstFont + p : kFirstFont;
        page.resources =
            "<</Font<</F1 " + std::to_string(kShared) + " 0 R/Own " + std::to_string(ownFont) + " 0 R>>>>";
        pages.push_back(page);
        if (p + 1 < kPages)
            objects.push_back({kFirstFont + p, font(p == 0 ? kFirstPageProgram : kOwnProgram)});
    }
    objects.push_back({kShared, font(kSharedProgram)});
    objects.push_back({kSharedProgram, stream(shared)});
    objects.push_back({kOwnProgram, stream(own)});
    objects.push_back({kFirstPageProgram, stream(firstOwn)});
    folder.WriteFile("book.pdf", PdfPagesFile(pages, "", objects));
    document = std::make_unique<CDPKDoc>();
    const std::wstring path = folder.WideJoin("book.pdf");
    ASSERT_EQ(document->Open(path.c_str(), nullptr, 0), 1);
    auto pageAt = [this](int number) {
        return static_cast<CDPKPage*>(document->GetPage(number)->GetInterface(kDPKPageInterfaceObject));
    };
    CDPKPage* first = pageAt(1);
    ASSERT_NE(first, nullptr);
    CDPKResourceCache* cache = first->GetResourceCache();
    ASSERT_NE(cache, nullptr);

    DPKDisplayItemsCell* items = nullptr;
    DPKDisplayFontsCell* fonts = nullptr;
    DPKDisplayImagesCell* images = nullptr;
    DPKRect* boxes = nullptr;
    ASSERT_EQ(first->BuildDisplayList(&items, &fonts, &images, &boxes), 1);
    ASSERT_NE(fonts, nullptr);
    ASSERT_EQ(fonts->fonts->size(), 2u);

    for (int number = 1; number <= kPages; ++number) {
        SCOPED_TRACE(number);
        CDPKPage* page = pageAt(number);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Text(*page), "ABBA");
        EXPECT_EQ(cache->GetFontCount(), 2);
        EXPECT_EQ(cache->GetFontPrograms().Count(), 2u);
        const bool firstFont = number == 1 || number == kPages;
        EXPECT_NE(cache->GetFontPrograms().Find(firstFont ? kFirstPageProgram : kOwnProgram), nullptr);
        if (number != 2)
            continue;
        // The first page's own program is no longer the document's; the
        // display list's record of it still reads it whole.
        EXPECT_EQ(cache->GetFontPrograms().Find(kFirstPageProgram), nullptr);
        for (const auto& [object, record] : *fonts->fonts) {
            SCOPED_TRACE(object);
            const std::vector<uint8_t>& expected = object == kShared ? shared : firstOwn;
            ASSERT_NE(record->programData, nullptr);
            ASSERT_EQ(record->programLength, static_cast<int32_t>(expected.size()));
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), record->programData));
        }
    }
    EXPECT_EQ(cache->FontListSize(), kPages);
    EXPECT_EQ(first->FreeDisplayList(&items, &fonts, &images, &boxes), 1);
}

// A form that uses another twice, which uses another twice, and so on: the
// entries stay bounded instead of doubling with each level, and a form that
// reaches itself is not entered again.
TEST_F(PageTextTest, FormsStayBounded)
{
    std::vector<std::pair<int, std::string>> objects;
    constexpr int kFirst = 30;
    constexpr int kLevels = 24;
    for (int level = 0; level < kLevels; ++level) {
        const int number = kFirst + level;
        const std::string body = level + 1 < kLevels ? "/N Do /N Do /S Do" : "BT /F1 1 Tf 0 50 Td (x) Tj ET";
        objects.push_back({number, "<</Type/XObject/Subtype/Form/BBox[0 0 200 100]/Resources<</Font<</F1 20 0 "
                                   "R>>/XObject<</N " +
                                       std::to_string(number + 1) + " 0 R/S " + std::to_string(number) +
                                       " 0 R>>>>/Length " + std::to_string(body.size()) + ">>stream\n" + body +
                                       "\nendstream"});
    }
    PdfTestPage chain("/Top Do");
    chain.resources = "<</XObject<</Top " + std::to_string(kFirst) + " 0 R>>>>";
    objects.push_back({kFont, SimpleFont()});
    folder.WriteFile("chain.pdf", PdfPagesFile({chain}, "", objects));
    document = std::make_unique<CDPKDoc>();
    const std::wstring path = folder.WideJoin("chain.pdf");
    ASSERT_EQ(document->Open(path.c_str(), nullptr, 0), 1);
    auto* chainPage = static_cast<CDPKPage*>(document->GetPage(1)->GetInterface(kDPKPageInterfaceObject));
    const std::string text = Text(*chainPage);
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.size(), 8192u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
