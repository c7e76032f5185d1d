// The lists a page hands out, built from whole PDF files: the text list of
// the marked-content text run, the graphics list and the display list of
// the recording run. F1 is a simple font with every character 500/1000 em
// wide, T3 a Type 3 font whose one glyph "a" fills its em square.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "Engine/PDF/Graphics/TextList.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfPagesFile.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

// Characters beyond ASCII as "<decimal>".
std::string Narrow(const CWideString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text.GetString()[i];
        if (c >= 0x20 && c < 0x7F)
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
           "]/Encoding/WinAnsiEncoding>>";
}

std::string Stream(const std::string& dictionary, const std::string& data)
{
    return "<<" + dictionary + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

// A composite font whose ToUnicode map sends code 1 to a lone surrogate,
// which makes no character.
const char kBadToUnicode[] = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                             "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                             "1 beginbfchar <0001> <D800> endbfchar\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// The four blocks of a display list as the caller holds them.
struct DisplayBlocks {
    int Build(CDPKPage& page) { return page.BuildDisplayList(&items, &fonts, &images, &boxes); }
    int Free(CDPKPage& page) { return page.FreeDisplayList(&items, &fonts, &images, &boxes); }

    DPKDisplayItemsCell* items = nullptr;
    DPKDisplayFontsCell* fonts = nullptr;
    DPKDisplayImagesCell* images = nullptr;
    DPKRect* boxes = nullptr;
};

class PageListsTest : public testing::Test {
protected:
    static constexpr int kFont = 20;
    static constexpr int kType3 = 21;
    static constexpr int kGlyph = 22;
    static constexpr int kForm = 23;
    static constexpr int kBadFont = 24;
    static constexpr int kBadMap = 25;
    static constexpr int kAppearance = 26;

    void SetUp() override { ASSERT_EQ(DPKInit(nullptr), 0); }
    void TearDown() override
    {
        document.reset();
        DPKDestroy();
    }

    // One 200 x 100 page with the content and the test fonts and form.
    CDPKPage* Open(const std::string& content, const std::string& pageEntries = "", const std::string& resources = "")
    {
        PdfTestPage page(content);
        page.entries = pageEntries;
        page.resources = resources.empty() ? "<</Font<</F1 20 0 R/T3 21 0 R/B1 24 0 R>>/XObject<</Fm 23 0 R>>"
                                             "/Properties<</MC0<</MCID 5>>>>>>"
                                           : resources;
        std::vector<std::pair<int, std::string>> objects;
        objects.push_back({kFont, SimpleFont()});
        objects.push_back({kType3, "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 "
                                   "0]/CharProcs<</a 22 0 R>>/Encoding<</Type/Encoding/Differences[97/a]>>"
                                   "/FirstChar 97/LastChar 97/Widths[1000]>>"});
        objects.push_back({kGlyph, Stream("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f")});
        objects.push_back({kForm, Stream("/Type/XObject/Subtype/Form/BBox[0 0 200 100]"
                                         "/Resources<</Font<</F1 20 0 R>>>>",
                                         "BT /F1 10 Tf 10 20 Td (Form) Tj ET")});
        objects.push_back({kBadFont, "<</Type/Font/Subtype/Type0/BaseFont/Test/Encoding/Identity-H"
                                     "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/Test"
                                     "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                                     "/DW 1000>>]/ToUnicode 25 0 R>>"});
        objects.push_back({kBadMap, Stream("", kBadToUnicode)});
        objects.push_back({kAppearance, Stream("/Type/XObject/Subtype/Form/BBox[0 0 10 10]", "0 0 10 10 re f")});
        folder.WriteFile("lists.pdf", PdfPagesFile({page}, "", objects));
        document = std::make_unique<CDPKDoc>();
        const std::wstring path = folder.WideJoin("lists.pdf");
        if (document->Open(path.c_str(), nullptr, 0) != 1)
            return nullptr;
        IDPKPage* face = document->GetPage(1);
        return face != nullptr ? static_cast<CDPKPage*>(face->GetInterface(kDPKPageInterfaceObject)) : nullptr;
    }

    static std::vector<const DPKTextRun*> Runs(CDPKPage& page)
    {
        const DPKTextRun* first = nullptr;
        std::vector<const DPKTextRun*> runs;
        if (page.GetTextList(&first, 0) == 1)
            for (const DPKTextRun* run = first; run != nullptr; run = run->next)
                runs.push_back(run);
        return runs;
    }

    static std::vector<const DPKTextGlyph*> Glyphs(const DPKTextGlyph* first)
    {
        std::vector<const DPKTextGlyph*> glyphs;
        for (const DPKTextGlyph* glyph = first; glyph != nullptr; glyph = glyph->next)
            glyphs.push_back(glyph);
        return glyphs;
    }

    // Every run's text with its marked-content number: "text@n|...".
    static std::string Texts(CDPKPage& page)
    {
        std::string out;
        for (const DPKTextRun* run : Runs(page))
            out += (out.empty() ? "" : "|") + Narrow(run->text) + "@" + std::to_string(run->markedContent);
        return out;
    }

    ScratchFolder folder;
    std::unique_ptr<CDPKDoc> document;
};

// Every showing operator makes one run per string; positions follow the
// text state as the text-only mode places them.
TEST_F(PageListsTest, ShowingOperatorsMakeRuns)
{
    const struct {
        const char* name;
        const char* content;
        const char* texts;
        // The first glyph of the last run, in device space.
        double x, y;
    } kCases[] = {
        {"Tj", "BT /F1 10 Tf 10 80 Td (Hi) Tj ET", "Hi@0", 10, 80},
        {"TJ numbers move", "BT /F1 10 Tf 10 80 Td [(AB) -1000 (C)] TJ ET", "AB@0|C@0", 30, 80},
        {"one-element TJ", "BT /F1 10 Tf 10 80 Td [(AB)] TJ ET", "AB@0", 10, 80},
        {"quote starts a line", "BT /F1 10 Tf 12 TL 10 80 Td (A) Tj (B) ' ET", "A@0|B@0", 10, 68},
        {"double quote sets the spacings", "BT /F1 10 Tf 10 80 Td 2 1 (A B) \" ET", "A B@0", 10, 80},
        {"no font", "BT 10 80 Td (A) Tj ET", "", 0, 0},
        {"empty string", "BT /F1 10 Tf 10 80 Td () Tj ET", "", 0, 0},
        {"form", "/Fm Do", "Form@0", 10, 20},
        {"Type 3", "BT /T3 10 Tf 10 80 Td (aa) Tj /F1 10 Tf (b) Tj ET", "aa@0|b@0", 30, 80},
    };
    for (const auto& c : kCases) {
        CDPKPage* page = Open(c.content);
        ASSERT_NE(page, nullptr) << c.name;
        EXPECT_EQ(Texts(*page), c.texts) << c.name;
        const std::vector<const DPKTextRun*> runs = Runs(*page);
        if (runs.empty())
            continue;
        ASSERT_NE(runs.back()->glyphs, nullptr) << c.name;
        EXPECT_NEAR(runs.back()->glyphs->originX, c.x, 1e-6) << c.name;
        EXPECT_NEAR(runs.back()->glyphs->originY, c.y, 1e-6) << c.name;
        document.reset();
    }
}

// The run record: sizes, spacings, colours, font names, glyph metrics and
// boxes.
TEST_F(PageListsTest, RunRecordFields)
{
    CDPKPage* page = Open("BT /F1 10 Tf 150 Tz 1 0.5 0 rg 0 0 1 RG 3 w 2 Tc 1 Tw 2 0 0 2 20 40 Tm (A B) Tj ET");
    ASSERT_NE(page, nullptr);
    const std::vector<const DPKTextRun*> runs = Runs(*page);
    ASSERT_EQ(runs.size(), 1u);
    const DPKTextRun& run = *runs[0];
    EXPECT_EQ(Narrow(run.text), "A B");
    EXPECT_NEAR(run.fontSizeX, 2 * 1.5 * 10, 1e-9);
    EXPECT_NEAR(run.fontSizeY, 2 * 10, 1e-9);
    EXPECT_NEAR(run.charSpacing, 4, 1e-9);
    EXPECT_NEAR(run.wordSpacing, 2, 1e-9);
    EXPECT_EQ(run.fillRed, 255);
    EXPECT_EQ(run.fillGreen, 127);
    EXPECT_EQ(run.fillBlue, 0);
    EXPECT_EQ(run.fillColor, 0x7FFFu);
    // The list's copy keeps no stroke colour.
    EXPECT_EQ(run.strokeBlue, 0);
    EXPECT_NEAR(run.lineWidth, 3, 1e-9);
    EXPECT_EQ(Narrow(run.displayName), "Helvetica");
    EXPECT_NE(run.encodingName.GetLength(), 0);
    EXPECT_EQ(run.resourceName, "F1");
    EXPECT_EQ(run.vertical, 0);
    EXPECT_NEAR(run.matrix[0], 3, 1e-9);
    EXPECT_NEAR(run.matrix[3], 2, 1e-9);
    EXPECT_NEAR(run.matrix[4], 20, 1e-9);
    EXPECT_NEAR(run.matrix[5], 40, 1e-9);

    const std::vector<const DPKTextGlyph*> glyphs = Glyphs(run.glyphs);
    ASSERT_EQ(glyphs.size(), 3u);
    // Advances in text space: (5 for the glyph + 2 for Tc, + 1 for Tw after
    // the space) x 1.5, under the text matrix's scale 2.
    const double expected[] = {20, 20 + 2 * 10.5, 20 + 2 * (10.5 + 12)};
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const DPKTextGlyph& glyph = *glyphs[i];
        EXPECT_NEAR(glyph.originX, expected[i], 1e-9) << i;
        EXPECT_NEAR(glyph.originY, 40, 1e-9) << i;
        EXPECT_EQ(glyph.advance, 500) << i;
        // The box lies around the origin, within an em of the font's size
        // at the text matrix's scale.
        EXPECT_LT(glyph.left, glyph.right) << i;
        EXPECT_LT(glyph.bottom, glyph.top) << i;
        EXPECT_LE(glyph.bottom, 40.0) << i;
        EXPECT_GT(glyph.top, 40.0) << i;
        EXPECT_LE(glyph.top, 40 + 2 * 10 * 1.2) << i;
        EXPECT_GE(glyph.left, glyph.originX - 2 * 10) << i;
        EXPECT_LE(glyph.right, glyph.originX + 2 * 15 * 1.2) << i;
        EXPECT_LE(run.box.left, glyph.left) << i;
        EXPECT_GE(run.box.right, glyph.right) << i;
    }
    EXPECT_EQ(glyphs[0]->code, static_cast<uint32_t>('A'));
    EXPECT_EQ(glyphs[0]->unicode[0], static_cast<uint32_t>('A'));
    EXPECT_EQ(Narrow(glyphs[0]->glyphName), "A");
}

// Runs carry the number of the innermost marked content that has one:
// inline and named property lists, sequences without a number inside
// numbered ones, forms shown inside marked content.
TEST_F(PageListsTest, TextListsWithMarkedContent)
{
    CDPKPage* page = Open("BT /F1 10 Tf 10 80 Td (a) Tj ET "
                          "/P <</MCID 3>> BDC BT /F1 10 Tf (b) Tj ET /Span BMC BT /F1 10 Tf (c) Tj ET EMC "
                          "/Q <</MCID 4>> BDC BT /F1 10 Tf (d) Tj ET EMC BT /F1 10 Tf (e) Tj ET EMC "
                          "/P /MC0 BDC BT /F1 10 Tf (f) Tj ET /Fm Do EMC "
                          "BT /F1 10 Tf (g) Tj ET EMC EMC BT /F1 10 Tf (h) Tj ET");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Texts(*page), "a@0|b@3|c@3|d@4|e@3|f@5|Form@5|g@0|h@0");
}

// Code points that make no character leave the glyph's code as the run's
// text.
TEST_F(PageListsTest, UnconvertibleCodePointsGiveTheCode)
{
    CDPKPage* page = Open("BT /B1 10 Tf 10 80 Td <0001> Tj ET");
    ASSERT_NE(page, nullptr);
    const std::vector<const DPKTextRun*> runs = Runs(*page);
    ASSERT_EQ(runs.size(), 1u);
    const DPKTextGlyph* glyph = runs[0]->glyphs;
    ASSERT_NE(glyph, nullptr);
    ASSERT_EQ(runs[0]->text.GetLength(), 1);
    EXPECT_EQ(static_cast<uint32_t>(runs[0]->text.GetString()[0]), glyph->code);
    EXPECT_EQ(glyph->unicode[0], glyph->code);
    EXPECT_EQ(glyph->unicode[1], 0u);
}

// The same mode keeps the list (no second run); another mode builds it
// again. Rendering clears it, so the next call builds it again too.
TEST_F(PageListsTest, TextListIsBuiltOncePerMode)
{
    CDPKPage* page = Open("BT /F1 10 Tf 10 80 Td (Hi) Tj ET");
    ASSERT_NE(page, nullptr);
    const auto mark = [&] {
        const DPKTextRun* first = nullptr;
        EXPECT_EQ(page->GetTextList(&first, 0), 1);
        ASSERT_NE(first, nullptr);
        // Changed in place: a list built again shows the content's text.
        const_cast<DPKTextRun*>(first)->text = L"marked";
    };
    mark();
    EXPECT_EQ(Texts(*page), "marked@0");
    const DPKTextRun* first = nullptr;
    EXPECT_EQ(page->GetTextList(&first, 1), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Narrow(first->text), "Hi");
    EXPECT_EQ(first->next, nullptr);
    mark();
    EXPECT_EQ(page->Interpret(DPK_MODE_RENDER), 1);
    EXPECT_EQ(Texts(*page), "Hi@0");
}

// The graphics list: built on first call, the same list afterwards.
TEST_F(PageListsTest, GraphicsList)
{
    CDPKPage* page = Open("0 0 10 10 re f 20 20 10 10 re S");
    ASSERT_NE(page, nullptr);
    const DPKGraphicsPath* first = nullptr;
    ASSERT_EQ(page->GetGraphicsList(&first), 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->next, nullptr);
    const DPKGraphicsPath* again = nullptr;
    ASSERT_EQ(page->GetGraphicsList(&again), 1);
    EXPECT_EQ(again, first);
}

// Text runs in the display list: one item per string with the font's key
// into the font table and the scaled line width; Type 3 strings become
// glyph items only; annotation appearances come after the page content.
TEST_F(PageListsTest, DisplayListTextRuns)
{
    CDPKPage* page = Open("2 0 0 2 0 0 cm 2 w BT /F1 5 Tf 1 0 0 rg 5 40 Td (Hi) Tj /T3 5 Tf (aa) Tj /F1 5 Tf (b) Tj ET",
                          "/Annots[<</Type/Annot/Subtype/Square/Rect[150 10 170 30]/AP<</N 26 0 R>>>>]");
    ASSERT_NE(page, nullptr);
    DisplayBlocks blocks;
    ASSERT_EQ(blocks.Build(*page), 1);
    ASSERT_NE(blocks.items, nullptr);
    ASSERT_NE(blocks.items->items, nullptr);
    std::string kinds;
    std::vector<const DPKTextRunItem*> texts;
    std::vector<const DPKType3Item*> glyphs;
    for (const DPKDisplayItem* item : *blocks.items->items) {
        kinds += std::to_string(item->kind) + " ";
        if (item->kind == kDPKItemTextRun)
            texts.push_back(static_cast<const DPKTextRunItem*>(item));
        if (item->kind == kDPKItemType3Glyph)
            glyphs.push_back(static_cast<const DPKType3Item*>(item));
    }
    EXPECT_EQ(kinds, "0 9 9 0 2 ");
    ASSERT_EQ(texts.size(), 2u);
    ASSERT_EQ(glyphs.size(), 2u);
    // The Type 3 glyphs advance the text once: 5 units each in user space,
    // after the 5 of "Hi".
    EXPECT_NEAR(glyphs[0]->glyphMatrix[4], 10, 1e-9);
    EXPECT_NEAR(glyphs[1]->glyphMatrix[4], 15, 1e-9);
    EXPECT_NEAR(texts[1]->originX, 40, 1e-9);
    EXPECT_EQ(Narrow(texts[1]->text), "b");
    const DPKTextRunItem* text = texts[0];
    EXPECT_EQ(Narrow(text->text), "Hi");
    EXPECT_EQ(text->fontObject, kFont);
    EXPECT_NEAR(text->lineWidth, 4, 1e-9);
    EXPECT_NEAR(text->fontSizeX, 10, 1e-9);
    EXPECT_NEAR(text->originX, 10, 1e-9);
    EXPECT_NEAR(text->originY, 80, 1e-9);
    ASSERT_NE(text->style, nullptr);
    EXPECT_EQ(text->style->fillRed, 255);
    ASSERT_NE(blocks.fonts, nullptr);
    ASSERT_NE(blocks.fonts->fonts, nullptr);
    EXPECT_EQ(blocks.fonts->fonts->count(kFont), 1u);
    EXPECT_EQ(blocks.fonts->fonts->count(kType3), 1u);
    ASSERT_NE(blocks.images, nullptr);
    EXPECT_NE(blocks.images->images, nullptr);
    // The annotation's square is drawn fitted onto its rectangle.
    const DPKDisplayItem* square = blocks.items->items->back();
    EXPECT_NEAR(square->placement[0], 2, 1e-6);
    EXPECT_NEAR(square->placement[4], 150, 1e-6);
    EXPECT_NEAR(square->placement[5], 10, 1e-6);
    // The text list is no product of the recording.
    EXPECT_EQ(page->TextList(), nullptr);
    EXPECT_EQ(blocks.Free(*page), 1);
}

// A page that cannot be loaded still gives an empty display list and the
// boxes; freeing nulls the caller's four pointers and drops the list.
TEST_F(PageListsTest, DisplayListOfAnUnloadablePage)
{
    // Contents that are neither a stream nor an array (the later entry
    // wins).
    PdfTestPage unloadable("0 0 10 10 re f");
    unloadable.entries = "/Contents 7/CropBox[10 10 190 90]/BleedBox[5 5 195 95]/TrimBox[20 20 180 80]";
    folder.WriteFile("bare.pdf", PdfPagesFile({unloadable}));
    document = std::make_unique<CDPKDoc>();
    const std::wstring path = folder.WideJoin("bare.pdf");
    ASSERT_EQ(document->Open(path.c_str(), nullptr, 0), 1);
    auto* page = static_cast<CDPKPage*>(document->GetPage(1)->GetInterface(kDPKPageInterfaceObject));

    DisplayBlocks blocks;
    ASSERT_EQ(blocks.Build(*page), 1);
    ASSERT_NE(blocks.items, nullptr);
    ASSERT_NE(blocks.items->items, nullptr);
    EXPECT_TRUE(blocks.items->items->empty());
    ASSERT_NE(blocks.fonts, nullptr);
    EXPECT_TRUE(blocks.fonts->fonts->empty());
    ASSERT_NE(blocks.images, nullptr);
    ASSERT_NE(blocks.boxes, nullptr);
    const DPKRect expected[kDPKDisplayBoxCount] = {
        {0, 100, 200, 0}, {10, 90, 190, 10}, {5, 95, 195, 5}, {20, 80, 180, 20}};
    for (int i = 0; i < kDPKDisplayBoxCount; ++i) {
        EXPECT_DOUBLE_EQ(blocks.boxes[i].left, expected[i].left) << i;
        EXPECT_DOUBLE_EQ(blocks.boxes[i].top, expected[i].top) << i;
        EXPECT_DOUBLE_EQ(blocks.boxes[i].right, expected[i].right) << i;
        EXPECT_DOUBLE_EQ(blocks.boxes[i].bottom, expected[i].bottom) << i;
    }
    EXPECT_TRUE(page->IsContentInterpreted());

    EXPECT_EQ(blocks.Free(*page), 1);
    EXPECT_EQ(blocks.items, nullptr);
    EXPECT_EQ(blocks.fonts, nullptr);
    EXPECT_EQ(blocks.images, nullptr);
    EXPECT_EQ(blocks.boxes, nullptr);
    EXPECT_EQ(page->DisplayList(), nullptr);
}

// A display list built before the first rendering leaves the page drawable:
// the rendering that follows has ink.
TEST_F(PageListsTest, RenderingAfterBuildDisplayListHasInk)
{
    CDPKPage* page = Open("1 0 0 rg 20 10 60 30 re f");
    ASSERT_NE(page, nullptr);
    DisplayBlocks blocks;
    ASSERT_EQ(blocks.Build(*page), 1);
    PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
    DPKRenderRequest request;
    request.page = 1;
    request.target = &target.buffer;
    request.left = 0;
    request.bottom = 0;
    request.right = 200;
    request.top = 100;
    request.xScale = request.yScale = 1.0;
    EXPECT_EQ(document->RenderPage(&request, nullptr), -1);
    // Device rows run downward: the square's middle is at row 75.
    EXPECT_EQ(target.At(50, 75) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(target.At(150, 20) & 0xFFFFFF, 0xFFFFFFu);
    blocks.Free(*page);
}

// Every showing operator of a recording takes Type 3 strings through the
// recording show, the double quote too: the glyphs become glyph items, and
// no text run.
TEST_F(PageListsTest, RecordedType3StringsOfEveryOperator)
{
    const struct {
        const char* name;
        const char* show;
        int glyphs;
    } kCases[] = {
        {"Tj", "(aa) Tj", 2},
        {"TJ", "[(a) -500 (a)] TJ", 2},
        {"quote", "(a) '", 1},
        {"double quote", "1 2 (aa) \"", 2},
    };
    for (const auto& c : kCases) {
        CDPKPage* page = Open(std::string("BT /T3 10 Tf 10 50 Td 12 TL ") + c.show + " ET");
        ASSERT_NE(page, nullptr) << c.name;
        DisplayBlocks blocks;
        ASSERT_EQ(blocks.Build(*page), 1) << c.name;
        std::string kinds;
        for (const DPKDisplayItem* item : *blocks.items->items)
            kinds += std::to_string(item->kind) + " ";
        std::string expected;
        for (int i = 0; i < c.glyphs; ++i)
            expected += std::to_string(kDPKItemType3Glyph) + " ";
        EXPECT_EQ(kinds, expected) << c.name;
        blocks.Free(*page);
        document.reset();
    }
}

// A Type 3 font matrix that scales widths far beyond 32 bits in thousandths
// of an em gives glyph records saturated advances, each with its own sign.
TEST_F(PageListsTest, AbsurdWidthsSaturateGlyphAdvances)
{
    CDPKPage* page = Open("BT /W1 10 Tf (ab) Tj ET", "",
                          "<</Font<</W1<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[100000 0 0 100000 0 0]"
                          "/CharProcs<</a 22 0 R/b 22 0 R>>/Encoding<</Type/Encoding/Differences[97/a/b]>>"
                          "/FirstChar 97/LastChar 98/Widths[2000000000 -2000000000]>>>>>>");
    ASSERT_NE(page, nullptr);
    std::vector<int32_t> advances;
    for (const DPKTextRun* run : Runs(*page))
        for (const DPKTextGlyph* glyph : Glyphs(run->glyphs))
            advances.push_back(glyph->advance);
    EXPECT_EQ(advances, (std::vector<int32_t>{INT32_MAX, INT32_MIN}));
}

// Hostile text ends in bounded time without a crash: absurd and
// degenerate matrices, unbalanced marked content, a long run at one point.
TEST_F(PageListsTest, HostileTextStaysBounded)
{
    const std::string many(20000, 'A');
    const std::string kContents[] = {
        "BT /F1 1e30 Tf 1e300 0 0 1e300 0 0 Tm (AB) Tj ET",
        "0 0 0 0 0 0 cm BT /F1 10 Tf (AB) Tj ET",
        "BT /F1 10 Tf 0 Tz 0 0 0 0 0 0 Tm (AB) Tj ET",
        "EMC EMC /P <</MCID (x)>> BDC /P /Missing BDC BT /F1 10 Tf (A) Tj ET",
        "BT /F1 10 Tf 0 0 Td (" + many + ") Tj ET",
        "BT /T3 1e-30 Tf [(a) 1e30 (a)] TJ ET",
    };
    for (const std::string& content : kContents) {
        CDPKPage* page = Open(content);
        ASSERT_NE(page, nullptr);
        const std::vector<const DPKTextRun*> runs = Runs(*page);
        for (const DPKTextRun* run : runs)
            EXPECT_NE(run->glyphs, nullptr);
        DisplayBlocks blocks;
        EXPECT_EQ(blocks.Build(*page), 1);
        EXPECT_EQ(blocks.Free(*page), 1);
        document.reset();
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
