// Annotations drawn as readers draw them when the file gives no usable
// appearance: the looks made for annotations without AP, the appearance
// state dictionaries chosen by AS, the field looks a form asks for with
// NeedAppearances, and annotations added by an incremental update whose
// cross-reference stream lists several ranges. Each page is drawn at one
// pixel per unit and checked by colour: the expected ink inside the
// annotation's rectangle and nothing outside it. The pictures are kept
// under device-scenes/pdf-look-*.png in the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/AnnotList.h"
#include "Engine/PDF/Annot/Annotation.h"
#include "Engine/PDF/Annot/IDPKAnnotationEditor.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfEngineScope.h"
#include "support/pdf/PdfFileBuilder.h"
#include "support/pdf/PdfPagesFile.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF008000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr uint32_t kMagenta = 0xFFFF00FF;

// A box of page units (y upward) on the 200 x 100 page.
struct Box {
    int left, bottom, right, top;
};

class AnnotDefaultLookTest : public testing::Test {
protected:
    // The build's resources, so that text finds its fonts wherever the
    // test runs.
    void SetUp() override { engine = std::make_unique<PdfEngineScope>(ORVIA_PDF_RESOURCE_ROOT); }
    void TearDown() override
    {
        document.reset();
        engine.reset();
    }

    void OpenBytes(const std::string& bytes)
    {
        document.reset();
        folder.WriteFile("look.pdf", bytes);
        document = std::make_unique<CDPKDoc>();
        const std::wstring path = folder.WideJoin("look.pdf");
        ASSERT_EQ(document->Open(path.c_str(), nullptr, 0), 1);
    }

    // A 200 x 100 page whose Annots are the objects from 10 on.
    void Open(const std::vector<std::string>& annotations, const std::string& catalog = "",
              std::vector<std::pair<int, std::string>> objects = {})
    {
        std::string annots;
        for (size_t i = 0; i < annotations.size(); ++i) {
            const int number = 10 + static_cast<int>(i);
            objects.emplace_back(number, annotations[i]);
            annots += std::to_string(number) + " 0 R ";
        }
        PdfTestPage page;
        page.entries = "/Annots[" + annots + "]";
        OpenBytes(PdfPagesFile({page}, catalog, objects));
    }

    CDPKPage* Page() { return static_cast<CDPKPage*>(document->GetPage(1)->GetInterface(kDPKPageInterfaceObject)); }

    void Render(PixelTarget& target)
    {
        DPKRenderRequest request;
        request.page = 1;
        request.target = &target.buffer;
        request.right = 200;
        request.top = 100;
        request.xScale = request.yScale = 1;
        ASSERT_EQ(document->RenderPage(&request, nullptr), -1);
    }

    // Pixels of color (within tolerance) inside box.
    static int CountIn(const PixelTarget& target, const Box& box, uint32_t color, int tolerance = 90)
    {
        int n = 0;
        for (int y = 100 - box.top; y < 100 - box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                n += NearColor(target.At(x, y), color, tolerance) ? 1 : 0;
        return n;
    }

    // Pixels that are not white outside box grown by one pixel.
    static int InkOutside(const PixelTarget& target, const Box& box)
    {
        int n = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                const int py = 100 - y;
                const bool inside = x >= box.left - 1 && x <= box.right && py >= box.bottom && py <= box.top + 1;
                n += !inside && !NearColor(target.At(x, y), kWhite, 8) ? 1 : 0;
            }
        }
        return n;
    }

    // The mean x and the leftmost and rightmost columns of the pixels of
    // color in box; count 0 when there are none.
    struct Ink {
        int count = 0;
        double meanX = 0;
        int left = 1000, right = -1;
    };
    static Ink InkIn(const PixelTarget& target, const Box& box, uint32_t color, int tolerance = 90)
    {
        Ink ink;
        double sum = 0;
        for (int y = 100 - box.top; y < 100 - box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) {
                if (!NearColor(target.At(x, y), color, tolerance))
                    continue;
                ++ink.count;
                sum += x;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        }
        ink.meanX = ink.count > 0 ? sum / ink.count : 0;
        return ink;
    }

    // The pixels of an area (x, y, width, height from the top left) against
    // those (dx, dy) away: how many of the others are ink, how many differ.
    struct Comparison {
        int ink = 0;
        int differing = 0;
    };
    struct Area {
        int x, y, width, height;
    };
    static Comparison Compare(const PixelTarget& target, const Area& area, int dx, int dy)
    {
        Comparison c;
        for (int y = area.y; y < area.y + area.height; ++y) {
            for (int x = area.x; x < area.x + area.width; ++x) {
                const int here = static_cast<int>((target.At(x, y) >> 8) & 0xFF);
                const int there = static_cast<int>((target.At(x + dx, y + dy) >> 8) & 0xFF);
                c.ink += there < 128 ? 1 : 0;
                c.differing += std::abs(here - there) > 64 ? 1 : 0;
            }
        }
        return c;
    }

    std::unique_ptr<PdfEngineScope> engine;
    ScratchFolder folder;
    std::unique_ptr<CDPKDoc> document;
};

// Each kind without AP is drawn in its colours inside its rectangle; one
// with nothing to draw (no colour) is not drawn at all.
TEST_F(AnnotDefaultLookTest, AnnotationsWithoutAppearancesGetTheirLook)
{
    struct Case {
        const char* name;
        std::string annotation;
        Box rect;
        uint32_t color; // the ink looked for
        int least;      // pixels of it at least
        uint32_t centre; // the rectangle's middle; 0 where the ink may cross it
    };
    const Case cases[] = {
        {"square",
         "/Subtype/Square/Rect[20 20 80 80]/C[1 0 0]/IC[0 0 1]/BS<</W 4>>",
         {20, 20, 80, 80},
         kRed,
         800,
         kBlue},
        {"circle", "/Subtype/Circle/Rect[20 20 80 80]/C[0 0.5 0]/BS<</W 3>>", {20, 20, 80, 80}, kGreen, 400, kWhite},
        {"line with endings",
         "/Subtype/Line/Rect[20 10 180 90]/L[30 20 170 80]/C[0 0 1]/IC[1 0 0]/LE[/OpenArrow/ClosedArrow]"
         "/BS<</W 2>>",
         {20, 10, 180, 90},
         kBlue,
         250,
         kBlue},
        {"polyline",
         "/Subtype/PolyLine/Rect[20 10 100 90]/Vertices[25 15 60 85 95 15]/C[1 0 1]/BS<</W 2>>",
         {20, 10, 100, 90},
         kMagenta,
         200,
         kWhite},
        {"polygon",
         "/Subtype/Polygon/Rect[20 10 100 90]/Vertices[25 15 60 85 95 15]/C[0 0 0]/IC[1 1 0]",
         {20, 10, 100, 90},
         kBlack,
         100,
         kYellow},
        {"ink",
         "/Subtype/Ink/Rect[20 10 100 90]/InkList[[25 15 60 85 95 15][25 50 95 50]]/C[0 0 1]/BS<</W 3>>",
         {20, 10, 100, 90},
         kBlue,
         300,
         kBlue},
        {"highlight",
         "/Subtype/Highlight/Rect[20 40 180 60]/QuadPoints[25 60 175 60 25 40 175 40]/C[1 1 0]",
         {20, 40, 180, 60},
         kYellow,
         2500,
         kYellow},
        {"underline",
         "/Subtype/Underline/Rect[20 40 180 60]/QuadPoints[20 60 180 60 20 40 180 40]/C[0 0 1]",
         {20, 40, 180, 60},
         kBlue,
         120,
         kWhite},
        {"strike-out",
         "/Subtype/StrikeOut/Rect[20 40 180 72]/QuadPoints[20 72 180 72 20 40 180 40]/C[1 0 0]",
         {20, 40, 180, 72},
         kRed,
         150,
         0},
        {"squiggly",
         "/Subtype/Squiggly/Rect[20 40 180 60]/QuadPoints[20 60 180 60 20 40 180 40]/C[0 0.5 0]",
         {20, 40, 180, 60},
         kGreen,
         120,
         kWhite},
        {"free text",
         "/Subtype/FreeText/Rect[20 20 180 80]/DA(0 0 1 rg /Helv 14 Tf)/Contents(Hello note)",
         {20, 20, 180, 80},
         kBlue,
         400,
         kWhite},
        // Without a border all the ink is the text's.
        {"free text without border",
         "/Subtype/FreeText/Rect[20 20 180 80]/BS<</W 0>>/DA(0 0 1 rg /Helv 14 Tf)/Contents(Hello note)",
         {20, 20, 180, 80},
         kBlue,
         40,
         kWhite},
        {"note", "/Subtype/Text/Rect[90 40 110 60]/C[1 1 0]/Contents(a note)", {90, 40, 110, 60}, kBlack, 30, kYellow},
        // A large rectangle gets the icon in its top left corner only.
        {"note in a large rectangle",
         "/Subtype/Text/Rect[20 10 180 90]/Contents(a note)",
         {20, 66, 44, 90},
         kYellow,
         200,
         0},
        {"square without colours",
         "/Subtype/Square/Rect[20 20 80 80]/BS<</W 4>>",
         {20, 20, 80, 80},
         kWhite,
         3600,
         kWhite},
        // An empty rectangle: the line is drawn from its points, the note
        // icon hangs from the rectangle's corner.
        {"line with an empty rectangle",
         "/Subtype/Line/Rect[0 0 0 0]/L[30 20 170 80]/C[1 0 0]/BS<</W 4>>",
         {14, 4, 186, 96},
         kRed,
         500,
         kRed},
        {"note with an empty rectangle",
         "/Subtype/Text/Rect[90 60 90 60]/C[1 1 0]",
         {90, 36, 114, 60},
         kYellow,
         200,
         0},
    };
    for (const Case& c : cases) {
        Open({"<</Type/Annot" + c.annotation + ">>"});
        PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
        Render(target);
        target.SavePNG(std::string("pdf-look-") + c.name);
        EXPECT_GE(CountIn(target, c.rect, c.color), c.least) << c.name;
        EXPECT_EQ(InkOutside(target, c.rect), 0) << c.name;
        const int cx = (c.rect.left + c.rect.right) / 2;
        const int cy = 100 - (c.rect.bottom + c.rect.top) / 2;
        if (c.centre != 0) {
            EXPECT_TRUE(NearColor(target.At(cx, cy), c.centre, 40))
                << c.name << ": " << std::hex << target.At(cx, cy);
        }
    }
}

// A check box that is on and has no appearance shows ZapfDingbats' check
// mark at the box's size, centred across and a fifth of its size above the
// box's foot; its caption's character when MK gives one. The same glyph
// drawn by the page's content beside it must give the same pixels.
TEST_F(AnnotDefaultLookTest, CheckBoxMarksAreTheDingbatsCheck)
{
    const struct {
        const char* name;
        std::string mk;
        const char* glyph;
        double advance; // of the glyph, thousandths of the size
    } cases[] = {{"check", "", "3", 755}, {"caption", "/MK<</CA(8)>>", "8", 677}};
    for (const auto& c : cases) {
        const double x = 120 + (40 - c.advance * 40 / 1000) / 2;
        PdfTestPage page("BT /Z 40 Tf " + std::to_string(x) + " 38 Td (" + c.glyph + ") Tj ET");
        page.resources = "<</Font<</Z<</Type/Font/Subtype/Type1/BaseFont/ZapfDingbats>>>>>>";
        page.entries = "/Annots[10 0 R]";
        OpenBytes(PdfPagesFile({page}, "",
                               {{10, "<</Type/Annot/Subtype/Widget/FT/Btn/T(box)/Rect[20 30 60 70]/AS/Yes/V/Yes" +
                                         c.mk + "/DA(/ZaDb 0 Tf 0 g)>>"}}));
        PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
        Render(target);
        target.SavePNG(std::string("pdf-look-check-box-") + c.name);
        const Comparison halves = Compare(target, {0, 0, 100, 100}, 100, 0);
        EXPECT_GT(halves.ink, 100) << c.name;
        EXPECT_EQ(halves.differing, 0) << c.name;
    }
}

// FreeText without an appearance writes a no-break space as a space, not
// as a question mark.
TEST_F(AnnotDefaultLookTest, FreeTextKeepsTheNoBreakSpace)
{
    // "A", U+00A0, "B" in UTF-16, then the same with a question mark.
    Open({"<</Type/Annot/Subtype/FreeText/Rect[10 50 190 90]/BS<</W 0>>/DA(0 0 1 rg /Helv 20 Tf)"
          "/Contents<FEFF004100A00042>>>",
          "<</Type/Annot/Subtype/FreeText/Rect[10 10 190 50]/BS<</W 0>>/DA(0 0 1 rg /Helv 20 Tf)"
          "/Contents<FEFF004100200042>>>"});
    PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
    Render(target);
    target.SavePNG("pdf-look-free-text-no-break-space");
    const Comparison bands = Compare(target, {0, 10, 200, 40}, 0, 40);
    EXPECT_GT(bands.ink, 50);
    EXPECT_EQ(bands.differing, 0);
}

// FreeText wraps its text at the rectangle's width: a sentence too long for
// one line reaches the third line, and no ink leaves the rectangle.
TEST_F(AnnotDefaultLookTest, FreeTextWrapsAtTheRectangle)
{
    Open({"<</Type/Annot/Subtype/FreeText/Rect[20 10 100 90]/BS<</W 0>>/DA(0 0 1 rg /Helv 12 Tf)"
          "/Contents(The quick brown fox jumps over the lazy dog)>>"});
    PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
    Render(target);
    target.SavePNG("pdf-look-free-text-wrapped");
    EXPECT_GE(CountIn(target, {20, 48, 100, 58}, kBlue), 10);
    EXPECT_EQ(InkOutside(target, {20, 10, 100, 90}), 0);
}

// The made look is drawn only: the annotation keeps no appearance of its
// own, and one a caller begins replaces the look.
TEST_F(AnnotDefaultLookTest, MadeLooksAreDrawnOnly)
{
    Open({"<</Type/Annot/Subtype/Square/Rect[20 20 80 80]/C[1 0 0]>>"});
    IDPKAnnotList* list = Page()->GetAnnotList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1);
    auto* annotation = static_cast<CDPKAnnotation*>(list->GetAt(0)->QueryInterface(kDPKAnnotInterfaceObject));
    ASSERT_NE(annotation, nullptr);
    EXPECT_EQ(annotation->Appearance(), nullptr);
    ASSERT_NE(annotation->ShownAppearance(), nullptr);
    const CDPKAnnotAppearance* begun = annotation->BeginAppearance();
    ASSERT_NE(begun, nullptr);
    EXPECT_EQ(annotation->ShownAppearance(), begun);
}

// An appearance a caller builds is drawn at once, before any save: over an
// annotation without AP (in place of its made look) and over one whose
// file appearance was removed; what is built after a drawing shows at the
// next one.
TEST_F(AnnotDefaultLookTest, BuiltAppearancesAreDrawnBeforeASave)
{
    const std::vector<std::pair<int, std::string>> streams = {
        {30, "<</BBox[0 0 10 10]/Length 23>>stream\n1 0 0 rg 0 0 10 10 re f\nendstream"},
    };
    struct Case {
        const char* name;
        std::string annotation;
        bool removeFirst;
    };
    const Case cases[] = {
        {"without AP", "<</Type/Annot/Subtype/Square/Rect[20 20 80 80]/C[1 0 0]/BS<</W 4>>>>", false},
        {"AP removed", "<</Type/Annot/Subtype/Square/Rect[20 20 80 80]/AP<</N 30 0 R>>>>", true},
    };
    const double blue[3] = {0, 0, 1};
    const double green[3] = {0, 0.5, 0};
    for (const Case& c : cases) {
        Open({c.annotation}, "", streams);
        IDPKAnnotList* list = Page()->GetAnnotList();
        ASSERT_NE(list, nullptr) << c.name;
        auto* editor = static_cast<IDPKAnnotationEditor*>(list->GetAt(0)->QueryInterface(kDPKAnnotInterfaceEditor));
        ASSERT_NE(editor, nullptr) << c.name;
        if (c.removeFirst)
            editor->RemoveAppearance();
        IDPKAnnotAppearance* builder = editor->BeginAppearance();
        ASSERT_NE(builder, nullptr) << c.name;
        builder->SetFillColor(blue, 3);
        const DPKRect left{20, 80, 50, 20};
        builder->AddRect(&left);
        builder->Fill(true);
        PixelTarget first(200, 100, kWhite, kBitmapFormatOpaque, 72);
        Render(first);
        first.SavePNG(std::string("pdf-look-built-") + c.name);
        EXPECT_EQ(CountIn(first, {20, 20, 50, 80}, kBlue, 8), 30 * 60) << c.name;
        EXPECT_EQ(CountIn(first, {50, 20, 80, 80}, kWhite, 8), 30 * 60) << c.name;
        EXPECT_EQ(InkOutside(first, {20, 20, 50, 80}), 0) << c.name;

        // The page keeps what it drew until the caller lets it go, as it
        // does after an edit.
        Page()->ReleaseCaches();
        builder->SetFillColor(green, 3);
        const DPKRect right{50, 80, 80, 20};
        builder->AddRect(&right);
        builder->Fill(true);
        PixelTarget second(200, 100, kWhite, kBitmapFormatOpaque, 72);
        Render(second);
        EXPECT_EQ(CountIn(second, {20, 20, 50, 80}, kBlue, 8), 30 * 60) << c.name;
        EXPECT_EQ(CountIn(second, {50, 20, 80, 80}, kGreen, 8), 30 * 60) << c.name;
    }
}

// Text fields and FreeText align by Q; a comb field puts one character in
// each of its MaxLen cells. Each row: where the blue ink's middle lies.
TEST_F(AnnotDefaultLookTest, TextIsAlignedByQAndCombCells)
{
    struct Case {
        const char* name;
        std::string annotation;
        double low, high; // the mean x of the ink lies between
    };
    const std::string field = "<</Type/Annot/Subtype/Widget/FT/Tx/Rect[10 30 190 70]/V(Hi)/DA(0 0 1 rg /Helv 14 Tf)";
    const std::string note =
        "<</Type/Annot/Subtype/FreeText/Rect[10 30 190 70]/BS<</W 0>>/DA(0 0 1 rg /Helv 14 Tf)/Contents(Hi)";
    const Case cases[] = {
        {"field left", field + ">>", 10, 30},
        {"field centred", field + "/Q 1>>", 90, 110},
        {"field right", field + "/Q 2>>", 170, 190},
        {"free text left", note + ">>", 10, 30},
        {"free text centred", note + "/Q 1>>", 90, 110},
        {"free text right", note + "/Q 2>>", 170, 190},
    };
    for (const Case& c : cases) {
        Open({c.annotation});
        PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
        Render(target);
        target.SavePNG(std::string("pdf-look-align-") + c.name);
        const Ink ink = InkIn(target, {10, 30, 190, 70}, kBlue);
        EXPECT_GE(ink.count, 20) << c.name;
        EXPECT_GE(ink.meanX, c.low) << c.name;
        EXPECT_LE(ink.meanX, c.high) << c.name;
        EXPECT_EQ(InkOutside(target, {10, 30, 190, 70}), 0) << c.name;
    }

    // Five cells of 20 units: each letter's ink is centred in its cell;
    // without the comb flag the same value is one word at the left.
    const std::string comb = "<</Type/Annot/Subtype/Widget/FT/Tx/Rect[10 30 110 70]/MaxLen 5/V(IIIII)"
                             "/DA(0 0 1 rg /Helv 14 Tf)";
    Open({comb + "/Ff 16777216>>"});
    PixelTarget cells(200, 100, kWhite, kBitmapFormatOpaque, 72);
    Render(cells);
    cells.SavePNG("pdf-look-comb");
    for (int i = 0; i < 5; ++i) {
        const Ink ink = InkIn(cells, {10 + 20 * i, 30, 30 + 20 * i, 70}, kBlue);
        EXPECT_GE(ink.count, 5) << i;
        EXPECT_NEAR(ink.meanX, 20 + 20 * i, 3) << i;
    }
    Open({comb + ">>"});
    PixelTarget plain(200, 100, kWhite, kBitmapFormatOpaque, 72);
    Render(plain);
    EXPECT_LE(InkIn(plain, {10, 30, 110, 70}, kBlue).right, 40);
}

// Choice fields and push buttons without appearances: a combo box shows
// the text of the option its value stands for; a list box its options from
// TI with the selected ones (by V or by I) white on black; a push button its
// MK background, border and centred caption.
TEST_F(AnnotDefaultLookTest, ChoiceFieldsAndPushButtonsGetTheirLook)
{
    constexpr uint32_t kSelection = kBlack;
    const std::string list = "<</Type/Annot/Subtype/Widget/FT/Ch/Rect[10 10 110 90]/DA(0 0 1 rg /Helv 12 Tf)"
                             "/Opt[(One)(Two)(Three)(Four)]";
    struct Case {
        const char* name;
        std::string annotation;
        Box selected;   // all selection colour; {0,0,0,0}: none anywhere
        Box unselected; // no selection colour
    };
    // Rows of 13.8 units from 88 down: One 74.2-88, Two 60.4-74.2, ...
    const Case lists[] = {
        {"list by value", list + "/V(Two)>>", {12, 62, 108, 73}, {12, 76, 108, 87}},
        {"list by index", list + "/I[2]>>", {12, 48, 108, 59}, {12, 62, 108, 87}},
        {"list from the top index", list + "/TI 1/V(Two)>>", {12, 76, 108, 87}, {12, 48, 108, 73}},
        {"list without selection", list + ">>", {0, 0, 0, 0}, {10, 10, 110, 90}},
    };
    for (const Case& c : lists) {
        Open({c.annotation});
        PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
        Render(target);
        target.SavePNG(std::string("pdf-look-") + c.name);
        const Box& s = c.selected;
        if (s.right > 0) {
            const Ink ink = InkIn(target, s, kSelection, 8);
            const Ink text = InkIn(target, s, kWhite, 90);
            // Only the text's smoothed edges are neither.
            EXPECT_GE(ink.count + text.count, (s.right - s.left) * (s.top - s.bottom) * 9 / 10) << c.name;
            EXPECT_GE(text.count, 10) << c.name;
        }
        EXPECT_EQ(InkIn(target, c.unselected, kSelection, 8).count, 0) << c.name;
        EXPECT_GE(InkIn(target, {10, 10, 110, 90}, kBlue).count, 60) << c.name;
        EXPECT_EQ(InkOutside(target, {10, 10, 110, 90}), 0) << c.name;
    }

    // The combo box shows "Banana" for the value b: far wider than "b".
    Open({"<</Type/Annot/Subtype/Widget/FT/Ch/Ff 131072/Rect[10 30 190 70]/DA(0 0 1 rg /Helv 14 Tf)"
          "/Opt[[(a)(Apple)][(b)(Banana)]]/V(b)>>"});
    PixelTarget combo(200, 100, kWhite, kBitmapFormatOpaque, 72);
    Render(combo);
    combo.SavePNG("pdf-look-combo");
    const Ink banana = InkIn(combo, {10, 30, 190, 70}, kBlue);
    EXPECT_GE(banana.right - banana.left, 40);
    EXPECT_LE(banana.left, 16);

    Open({"<</Type/Annot/Subtype/Widget/FT/Btn/Ff 65536/Rect[40 20 160 80]/BS<</W 2>>"
          "/MK<</BG[1 1 0]/BC[1 0 0]/CA(Go)>>/DA(0 0 1 rg /Helv 20 Tf)>>"});
    PixelTarget button(200, 100, kWhite, kBitmapFormatOpaque, 72);
    Render(button);
    button.SavePNG("pdf-look-push-button");
    EXPECT_TRUE(NearColor(button.At(45, 100 - 25), kYellow, 8));
    EXPECT_TRUE(NearColor(button.At(40, 100 - 50), kRed, 8));
    EXPECT_TRUE(NearColor(button.At(159, 100 - 50), kRed, 8));
    const Ink caption = InkIn(button, {42, 22, 158, 78}, kBlue);
    EXPECT_GE(caption.count, 30);
    EXPECT_NEAR(caption.meanX, 100, 6);
    EXPECT_EQ(InkOutside(button, {40, 20, 160, 80}), 0);
}

// FreeText shows the plain text of its rich text in the rich text's colour
// (over DS and DA), its entities decoded; with RD and CL the box is the
// rectangle less RD and a callout line runs from the pointed place, with
// its ending there, to the box.
TEST_F(AnnotDefaultLookTest, FreeTextRichTextAndCallouts)
{
    struct Case {
        const char* name;
        std::string entries;
        uint32_t textColor;
        uint32_t absent; // a colour no pixel has
    };
    const Case cases[] = {
        {"rich colour", "/RC(<body><p style=\"color:#FF0000\">A &amp; B</p></body>)", kRed, kBlue},
        {"default style", "/DS(font: 14pt Helvetica; color:#008000)/RC(<body><p>Text</p></body>)", kGreen, kBlue},
        {"contents without rich text", "", kBlue, kRed},
    };
    for (const Case& c : cases) {
        Open({"<</Type/Annot/Subtype/FreeText/Rect[10 30 190 70]/BS<</W 0>>/DA(0 0 1 rg /Helv 14 Tf)"
              "/Contents(Plain words here)" +
              c.entries + ">>"});
        PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
        Render(target);
        target.SavePNG(std::string("pdf-look-free-text-") + c.name);
        EXPECT_GE(InkIn(target, {10, 30, 190, 70}, c.textColor, 60).count, 20) << c.name;
        EXPECT_EQ(InkIn(target, {0, 0, 200, 100}, c.absent, 60).count, 0) << c.name;
    }
    // "A & B" is far narrower than the plain contents.
    Open({"<</Type/Annot/Subtype/FreeText/Rect[10 30 190 70]/BS<</W 0>>/DA(1 0 0 rg /Helv 14 Tf)"
          "/Contents(Plain words here)/RC(<p>A &amp; B</p>)>>"});
    PixelTarget rich(200, 100, kWhite, kBitmapFormatOpaque, 72);
    Render(rich);
    EXPECT_LE(InkIn(rich, {10, 30, 190, 70}, kRed, 60).right, 60);

    Open({"<</Type/Annot/Subtype/FreeText/Rect[10 10 190 90]/RD[80 20 10 20]/CL[20 20 50 50 90 50]/LE/ClosedArrow"
          "/BS<</W 2>>/DA(0 0 1 rg /Helv 12 Tf)/Contents(Look)>>"});
    PixelTarget callout(200, 100, kWhite, kBitmapFormatOpaque, 72);
    Render(callout);
    callout.SavePNG("pdf-look-free-text-callout");
    // The arrow at the pointed place, the knee's segment, the box's border.
    EXPECT_GE(CountIn(callout, {14, 14, 30, 30}, kBlue), 20);
    EXPECT_GE(CountIn(callout, {55, 48, 85, 52}, kBlue), 20);
    EXPECT_TRUE(NearColor(callout.At(130, 100 - 70), kBlue, 90));
    EXPECT_TRUE(NearColor(callout.At(130, 100 - 50), kWhite, 8));
    // Nothing left of the box above the callout.
    EXPECT_EQ(CountIn(callout, {10, 60, 80, 90}, kWhite, 8), 70 * 30);
}

// A dictionary of states under N: AS picks the stream drawn, for any
// subtype; a single state without AS is drawn; a state that is not there
// draws nothing. A kid widget takes its field type from its parent.
TEST_F(AnnotDefaultLookTest, AppearanceStatesFollowAS)
{
    const std::vector<std::pair<int, std::string>> streams = {
        {30, "<</BBox[0 0 10 10]/Length 23>>stream\n1 0 0 rg 0 0 10 10 re f\nendstream"},
        {31, "<</BBox[0 0 10 10]/Length 23>>stream\n0 0 1 rg 0 0 10 10 re f\nendstream"},
        {40, "<</FT/Btn/T(check)/V/On/Kids[13 0 R]>>"},
    };
    Open({"<</Type/Annot/Subtype/Square/Rect[10 40 30 60]/AS/On/AP<</N<</On 30 0 R/Off 31 0 R>>>>>>",
          "<</Type/Annot/Subtype/Square/Rect[40 40 60 60]/AS/Off/AP<</N<</On 30 0 R/Off 31 0 R>>>>>>",
          "<</Type/Annot/Subtype/Square/Rect[70 40 90 60]/AP<</N<</Only 30 0 R>>>>>>",
          "<</Type/Annot/Subtype/Widget/Parent 40 0 R/Rect[100 40 120 60]/AS/On/AP<</N<</On 31 0 R/Off 30 0 R>>>>>>",
          "<</Type/Annot/Subtype/Square/Rect[130 40 150 60]/AS/Gone/AP<</N<</On 30 0 R>>>>>>",
          "<</Type/Annot/Subtype/Square/Rect[160 40 180 60]/AP<</N<</On 30 0 R/Off 31 0 R>>>>>>"},
         "/AcroForm<</Fields[40 0 R]>>", streams);
    PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
    Render(target);
    target.SavePNG("pdf-look-states");
    const struct {
        int x;
        uint32_t color;
    } probes[] = {{20, kRed}, {50, kBlue}, {80, kRed}, {110, kBlue}, {140, kWhite}, {170, kWhite}};
    for (const auto& p : probes)
        EXPECT_TRUE(NearColor(target.At(p.x, 50), p.color, 8)) << p.x << ": " << std::hex << target.At(p.x, 50);
}

// A checkbox without appearance that is on shows a check mark, one that is
// off nothing, the field type and value inherited from the parent field.
// With NeedAppearances a text field shows its value in its DA colour (the
// appearance in the file is made again); without it the file's appearance
// stands.
TEST_F(AnnotDefaultLookTest, NeedAppearancesMakesFieldLooks)
{
    const std::vector<std::pair<int, std::string>> objects = {
        {40, "<</FT/Tx/T(name)/V(Hello)/DA(0 0 1 rg /Helv 14 Tf)/Kids[10 0 R]>>"},
        {41, "<</FT/Btn/T(tick)/V/Yes/Kids[11 0 R 12 0 R]>>"},
        {30, "<</BBox[0 0 10 10]/Length 23>>stream\n1 0 0 rg 0 0 10 10 re f\nendstream"},
    };
    const std::vector<std::string> widgets = {
        "<</Type/Annot/Subtype/Widget/Parent 40 0 R/Rect[10 30 110 70]/AP<</N 30 0 R>>>>",
        "<</Type/Annot/Subtype/Widget/Parent 41 0 R/Rect[130 40 150 60]/AS/Yes>>",
        "<</Type/Annot/Subtype/Widget/Parent 41 0 R/Rect[160 40 180 60]/AS/Off>>",
    };
    struct Case {
        const char* name;
        std::string form;
        int blue;  // in the text field at least
        int red;   // the file's appearance of the text field
        int check; // black in the first checkbox at least
    };
    const Case cases[] = {
        {"needed", "/AcroForm<</NeedAppearances true/Fields[40 0 R 41 0 R]/DA(/Helv 0 Tf 0 g)>>", 40, 0, 15},
        {"not needed", "/AcroForm<</Fields[40 0 R 41 0 R]>>", 0, 3000, 15},
    };
    for (const Case& c : cases) {
        Open(widgets, c.form, objects);
        PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
        Render(target);
        target.SavePNG(std::string("pdf-look-fields-") + c.name);
        EXPECT_GE(CountIn(target, {10, 30, 110, 70}, kBlue), c.blue) << c.name;
        if (c.blue == 0) {
            EXPECT_EQ(CountIn(target, {10, 30, 110, 70}, kBlue), 0) << c.name;
        }
        EXPECT_GE(CountIn(target, {10, 30, 110, 70}, kRed, 8), c.red) << c.name;
        if (c.red == 0) {
            EXPECT_EQ(CountIn(target, {10, 30, 110, 70}, kRed, 8), 0) << c.name;
        }
        EXPECT_GE(CountIn(target, {130, 40, 150, 60}, kBlack), c.check) << c.name;
        if (c.check == 0) {
            EXPECT_EQ(CountIn(target, {130, 40, 150, 60}, kWhite, 8), 400) << c.name;
        }
        EXPECT_EQ(CountIn(target, {160, 40, 180, 60}, kWhite, 8), 400) << c.name;
        // Nothing between and around the fields.
        EXPECT_EQ(CountIn(target, {0, 0, 200, 28}, kWhite, 8), 200 * 28) << c.name;
    }
}

// A file with a cross-reference stream, updated incrementally: the update
// replaces the page (now with Annots) and adds a Square, a Line and an Ink
// annotation with appearances, listed by a second cross-reference stream
// whose Index has several ranges. Rows: the plain update; the annotation
// dictionaries in an object stream; ranges of no rows in the Index; an
// update whose Size still is the base file's.
TEST_F(AnnotDefaultLookTest, IncrementalUpdateWithXrefStreamDrawsItsAnnotations)
{
    struct Case {
        const char* name;
        bool objectStream;
        std::string index;
        std::string size;
    };
    const Case cases[] = {
        {"plain", false, "3 1 6 7", "13"},
        {"object stream", true, "3 1 6 8", "14"},
        {"empty ranges", false, "0 0 3 1 5 0 6 7", "13"},
        {"size of the base", false, "3 1 6 7", "6"},
    };
    const std::string page = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Resources<<>>/Contents 4 0 R";
    const std::vector<std::pair<int, std::string>> annotations = {
        {6, "<</Type/Annot/Subtype/Square/Rect[20 20 60 80]/C[1 0 0]/AP<</N 9 0 R>>>>"},
        {7, "<</Type/Annot/Subtype/Line/Rect[70 20 120 80]/L[75 25 115 75]/C[0 0 1]/AP<</N 10 0 R>>>>"},
        {8, "<</Type/Annot/Subtype/Ink/Rect[130 20 190 80]/InkList[[135 25 185 75]]/C[0 0.5 0]/AP<</N 11 0 R>>>>"},
    };
    for (const Case& c : cases) {
        PdfFileBuilder b;
        b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        b.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
        b.Object(3, page + ">>");
        b.Stream(4, "", "0 g 2 2 6 6 re f", true);
        const int64_t base = b.XrefStream(5, b.Rows(6), {1, 4, 2}, "/Size 6/Root 1 0 R", true);
        b.StartXref(base);

        // The update: rows only for what it writes, in the Index's order.
        b.Object(3, page + "/Annots[6 0 R 7 0 R 8 0 R]>>");
        if (c.objectStream)
            b.ObjectStream(13, annotations, true);
        else
            for (const auto& [number, body] : annotations)
                b.Object(number, body);
        b.Stream(9, "/Type/XObject/Subtype/Form/BBox[0 0 40 60]", "1 0 0 RG 4 w 2 2 36 56 re S", true);
        b.Stream(10, "/Type/XObject/Subtype/Form/BBox[70 20 120 80]", "0 0 1 RG 4 w 75 25 m 115 75 l S", true);
        b.Stream(11, "/Type/XObject/Subtype/Form/BBox[130 20 190 80]", "0 0.5 0 RG 4 w 135 25 m 185 75 l S");
        const int64_t update = b.Size();
        const std::vector<PdfFileBuilder::Row> all = b.Rows(c.objectStream ? 14 : 13);
        std::vector<PdfFileBuilder::Row> rows;
        std::istringstream ranges(c.index);
        int first = 0;
        int count = 0;
        while (ranges >> first >> count) {
            for (int n = first; n < first + count; ++n)
                rows.push_back(n == 12 ? PdfFileBuilder::Row{1, update, 0} : all[static_cast<size_t>(n)]);
        }
        const int64_t x = b.XrefStream(12, rows, {1, 4, 2},
                                       "/Size " + c.size + "/Root 1 0 R/Prev " + std::to_string(base) + "/Index[" +
                                           c.index + "]",
                                       true);
        b.StartXref(x);
        OpenBytes(b.Text());

        IDPKAnnotList* list = Page()->GetAnnotList();
        ASSERT_NE(list, nullptr) << c.name;
        EXPECT_EQ(list->GetCount(), 3) << c.name;
        PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
        Render(target);
        target.SavePNG(std::string("pdf-look-update-") + c.name);
        EXPECT_GE(CountIn(target, {20, 20, 60, 80}, kRed), 300) << c.name;
        EXPECT_GE(CountIn(target, {70, 20, 120, 80}, kBlue), 150) << c.name;
        EXPECT_GE(CountIn(target, {130, 20, 190, 80}, kGreen), 150) << c.name;
        // The base file's content is still drawn.
        EXPECT_TRUE(NearColor(target.At(5, 95), kBlack, 8)) << c.name;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
