// Small pages of transparency and graphics-state isolation, each drawn whole
// at 72 dpi through the document's render entry and probed by the grey
// (luma) of its pixels: soft masks of every kind over paths and shadings,
// knockout groups, forms and appearances clipped to their BBox, annotations
// drawn from a clean state, shading patterns inside forms, as strokes and
// under uneven matrices, and DeviceCMYK on a grey target. The pictures are
// kept under device-scenes/pdf-groups-*.png in the build tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/IDPKPage.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TrueTypeFontBuilder.h"
#include "support/pdf/PdfEngineScope.h"
#include "support/pdf/PdfPagesFile.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// A device pixel (y down from the page's top) and the grey wanted there.
struct GreyProbe {
    int x, y;
    int grey;
    int tolerance = 6;
};

std::string StreamBody(const std::string& entries, const std::string& data)
{
    return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

std::string FormBody(const std::string& entries, const std::string& data)
{
    return StreamBody("/Type/XObject/Subtype/Form" + entries, data);
}

// The luma of a pixel as a grey file keeps it.
int Grey(uint32_t pixel)
{
    const int red = pixel >> 16 & 0xFF, green = pixel >> 8 & 0xFF, blue = pixel & 0xFF;
    return (red * 19595 + green * 38470 + blue * 7471 + 32768) >> 16;
}

// An axial grey ramp from black at x 0 to white at x 50, extended both ways.
const std::string kRamp = "<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 50 0]/Function<</FunctionType 2"
                          "/Domain[0 1]/C0[0]/C1[1]/N 1>>/Extend[true true]>>";

class GroupDrawTest : public testing::Test {
protected:
    void SetUp() override { engine = std::make_unique<PdfEngineScope>(ORVIA_PDF_RESOURCE_ROOT); }
    void TearDown() override
    {
        document.reset();
        engine.reset();
    }

    // Opens the file and draws page 1 at one pixel per unit on white; null
    // when the page cannot be opened or drawn. grey: for a target that
    // keeps only the grey of each pixel.
    std::unique_ptr<PixelTarget> Draw(const std::string& bytes, bool grey = false)
    {
        document.reset();
        folder.WriteFile("page.pdf", bytes);
        document = std::make_unique<CDPKDoc>();
        const std::wstring path = folder.WideJoin("page.pdf");
        if (document->Open(path.c_str(), nullptr, 0) != 1)
            return nullptr;
        IDPKPage* page = document->GetPage(1);
        if (page == nullptr)
            return nullptr;
        DPKRect box;
        page->GetBox(kDPKBoxVisibleSize, &box);
        auto target = std::make_unique<PixelTarget>(static_cast<int>(box.right - box.left + 0.5),
                                                    static_cast<int>(box.top - box.bottom + 0.5), 0xFFFFFFFF,
                                                    kBitmapFormatOpaque, 72);
        DPKRenderRequest request;
        request.page = 1;
        request.target = &target->buffer;
        request.left = box.left;
        request.bottom = box.bottom;
        request.right = box.right;
        request.top = box.top;
        request.xScale = request.yScale = 1.0;
        request.greyTarget = grey ? 1 : 0;
        if (document->RenderPage(&request, nullptr) != -1)
            return nullptr;
        return target;
    }

    static void ExpectGreys(const PixelTarget& target, const std::vector<GreyProbe>& probes, const std::string& scene)
    {
        target.SavePNG("pdf-groups-" + scene);
        for (const GreyProbe& p : probes)
            EXPECT_NEAR(Grey(target.At(p.x, p.y)), p.grey, p.tolerance) << scene << " at " << p.x << "," << p.y;
    }

    std::unique_ptr<PdfEngineScope> engine;
    ScratchFolder folder;
    std::unique_ptr<CDPKDoc> document;
};

// A 200 x 100 page painted black under a soft mask whose group (BBox
// [0 0 100 100]) paints grey 0.5: the mask is half on the left half and the
// backdrop's value beyond the group's box.
TEST_F(GroupDrawTest, SoftMasksScaleWhatIsPaintedUnderThem)
{
    const std::string group = "/BBox[0 0 100 100]/Group<</S/Transparency/CS/DeviceGray>>";
    const struct {
        const char* name;
        std::string mask;
        // Empty: the black page under the mask.
        std::string content;
        int left;
        int right;
    } cases[] = {
        {"luminosity", "/S/Luminosity", "", 128, 255},
        // The group's alpha is 1 wherever it paints, whatever the grey.
        {"alpha", "/S/Alpha", "", 0, 255},
        // A white backdrop lets everything through beyond the group.
        {"white-backdrop", "/S/Luminosity/BC[1]", "", 128, 0},
        // A transfer function of x squared: half grey gives a quarter.
        {"transfer", "/S/Luminosity/TR<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 2>>", "", 191, 255},
        // A shading painted under the mask is masked as a path is.
        {"shading", "/S/Luminosity", "q /M gs 0 0 200 100 re W n /Sh sh Q", 128, 255},
        // A knockout group of two half-black rectangles meeting over x
        // 60..120, masked as a whole: half of half everywhere, the overlap
        // included.
        {"knockout-group", "/S/Luminosity", "q /M gs /K Do Q", 191, 255},
        // A path that fills where the mask is 0 still clips what follows:
        // the black fill after it shows nowhere.
        {"clip-under-mask", "/S/Luminosity", "q /M gs 150 0 50 100 re W f 0 g 0 0 200 100 re f Q", 255, 255},
        // An ExtGState with /SMask /None ends the mask.
        {"none", "/S/Luminosity", "q /M gs /N gs 0 g 0 0 200 100 re f Q", 0, 0},
    };
    for (const auto& c : cases) {
        PdfTestPage page{c.content.empty() ? "q /M gs 0 g 0 0 200 100 re f Q" : c.content};
        page.resources = "<</ExtGState<</M<</SMask<<" + c.mask +
                         "/G 5 0 R>>>>/N<</SMask/None>>>>"
                         "/Shading<</Sh<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 200 0]/Function"
                         "<</FunctionType 2/Domain[0 1]/C0[0]/C1[0]/N 1>>>>>>/XObject<</K 6 0 R>>>>";
        const auto target = Draw(PdfPagesFile(
            {page}, "",
            {{5, FormBody(group, "0.5 g 0 0 100 100 re f")},
             {6, FormBody("/BBox[0 0 200 100]/Resources<</ExtGState<</A<</ca 0.5>>>>>>/Group<</S/Transparency/K true>>",
                          "/A gs 0 g 0 0 120 100 re f 60 0 140 100 re f")}}));
        ASSERT_NE(target, nullptr) << c.name;
        ExpectGreys(*target, {{10, 50, c.left}, {90, 10, c.left}, {110, 50, c.right}, {190, 90, c.right}},
                    std::string("smask-") + c.name);
    }
}

// A knockout mask group: its white square replaces the grey beneath it, so
// the black shows in full there and at half elsewhere in the group.
TEST_F(GroupDrawTest, SoftMaskGroupThatKnocksOut)
{
    PdfTestPage page{"q /M gs 0 g 0 0 200 100 re f Q"};
    page.resources = "<</ExtGState<</M<</SMask<</S/Luminosity/G 5 0 R>>>>>>>>";
    const auto target =
        Draw(PdfPagesFile({page}, "",
                          {{5, FormBody("/BBox[0 0 100 100]/Group<</S/Transparency/CS/DeviceGray/K true>>",
                                        "0.5 g 0 0 100 100 re f 1 g 0 0 50 50 re f")}}));
    ASSERT_NE(target, nullptr);
    ExpectGreys(*target, {{10, 90, 0}, {10, 10, 128}, {90, 90, 128}, {150, 50, 255}}, "smask-knockout");
}

// Two half-transparent rectangles overlapping over x 80..120 in a group:
// knocked out, the blue one replaces the red where they meet; otherwise it
// is painted over it.
TEST_F(GroupDrawTest, KnockoutGroupReplacesWhatItsObjectsPainted)
{
    // Red and blue at alpha 0.5 over white; blue over red over white.
    const int red = 166, blue = 142, both = 97;
    for (const bool knockout : {true, false}) {
        PdfTestPage page{"/X Do"};
        page.resources = "<</XObject<</X 5 0 R>>>>";
        const auto target = Draw(PdfPagesFile(
            {page}, "",
            {{5, FormBody(std::string("/BBox[0 0 200 100]/Resources<</ExtGState<</A<</ca 0.5>>>>>>/Group<</S"
                                      "/Transparency") +
                              (knockout ? "/K true" : "") + ">>",
                          "/A gs 1 0 0 rg 0 0 120 100 re f 0 0 1 rg 80 0 120 100 re f")}}));
        ASSERT_NE(target, nullptr);
        ExpectGreys(*target, {{40, 50, red}, {100, 50, knockout ? blue : both}, {160, 50, blue}},
                    knockout ? "knockout" : "knockout-off");
    }
}

// Inside a knockout group an object clipped by W n knocks out only where
// its clip lets it paint: the blue rectangle, clipped to x >= 100, leaves
// the red beneath it over x 80..100, also from a form (no group of its own)
// inside the group.
TEST_F(GroupDrawTest, KnockoutGroupObjectsKeepTheirClips)
{
    const int red = 166, blue = 142;
    const struct {
        const char* name;
        std::string clip;
    } cases[] = {
        {"rectangle", "100 0 100 100 re W n"},
        {"even-odd", "100 0 100 100 re W* n"},
        {"nested-forms", "100 0 100 100 re W n"},
    };
    for (const auto& c : cases) {
        const std::string blueRect = "q " + c.clip + " 0 0 1 rg 80 0 120 100 re f Q";
        const bool nested = std::string(c.name) == "nested-forms";
        PdfTestPage page{"/X Do"};
        page.resources = "<</XObject<</X 5 0 R>>>>";
        const auto target = Draw(PdfPagesFile(
            {page}, "",
            {{5, FormBody("/BBox[0 0 200 100]/Resources<</ExtGState<</A<</ca 0.5>>>>/XObject<</B 6 0 R>>>>"
                          "/Group<</S/Transparency/K true>>",
                          "q /A gs 1 0 0 rg 0 0 120 100 re f Q " + std::string(nested ? "/B Do" : "/A gs " + blueRect))},
             {6, FormBody("/BBox[0 0 200 100]/Resources<</ExtGState<</A<</ca 0.5>>>>>>", "/A gs " + blueRect)}}));
        ASSERT_NE(target, nullptr) << c.name;
        ExpectGreys(*target, {{40, 50, red}, {90, 50, red}, {110, 50, blue}, {160, 50, blue}},
                    std::string("knockout-clip-") + c.name);
    }
}

// A transparency group inside a knockout group is one object of it: the
// red rectangle (x 0..120, alpha 0.5) is replaced only where the inner
// group painted, and the inner group's own clips, BBox and alpha hold. Its
// blue rectangle spans x 80..200 and is cut to x >= 100; the even-odd clips
// leave a hole over x 150..170. In an opaque inner group two half-alpha
// rectangles (blue, then green over x 150..200) are painted over each
// other before the group knocks out. A form with an alpha and no group
// keeps its clip and alpha too.
TEST_F(GroupDrawTest, GroupsNestedInKnockoutGroupsKeepTheirClips)
{
    const int red = 166, blue = 143, blueGreen = 144;
    const std::string group = "/Group<</S/Transparency>>";
    const std::string blueRect = "0 0 1 rg 80 0 120 100 re f";
    const struct {
        const char* name;
        std::string outer; // the knockout group's content after the red
        std::string innerEntries;
        std::string inner; // the inner form's content
        int at160;
    } cases[] = {
        {"inner-clip", "q /A gs /G Do Q", "/BBox[0 0 200 100]" + group, "100 0 100 100 re W n " + blueRect, blue},
        {"inner-bbox", "q /A gs /G Do Q", "/BBox[100 0 200 100]" + group, blueRect, blue},
        {"inner-even-odd", "q /A gs /G Do Q", "/BBox[0 0 200 100]" + group,
         "100 0 100 100 re 150 0 20 100 re W* n " + blueRect, 255},
        {"outer-clip", "q 100 0 100 100 re W n /A gs /G Do Q", "/BBox[0 0 200 100]" + group, blueRect, blue},
        {"outer-even-odd", "q 100 0 100 100 re 150 0 20 100 re W* n /A gs /G Do Q", "/BBox[0 0 200 100]" + group,
         blueRect, 255},
        {"opaque-group", "/G Do", "/BBox[0 0 200 100]/Resources<</ExtGState<</A<</ca 0.5>>>>>>" + group,
         "100 0 100 100 re W n /A gs " + blueRect + " 0 1 0 rg 150 0 50 100 re f", blueGreen},
        {"form-with-alpha", "q /A gs /G Do Q", "/BBox[0 0 200 100]", "100 0 100 100 re W n " + blueRect, blue},
    };
    for (const auto& c : cases) {
        PdfTestPage page{"/X Do"};
        page.resources = "<</XObject<</X 5 0 R>>>>";
        const auto target = Draw(
            PdfPagesFile({page}, "",
                         {{5, FormBody("/BBox[0 0 200 100]/Resources<</ExtGState<</A<</ca 0.5>>>>/XObject<</G 6 0 R>>>>"
                                       "/Group<</S/Transparency/K true>>",
                                       "q /A gs 1 0 0 rg 0 0 120 100 re f Q " + c.outer)},
                          {6, FormBody(c.innerEntries, c.inner)}}));
        ASSERT_NE(target, nullptr) << c.name;
        const int at180 = c.at160 == 255 ? blue : c.at160;
        ExpectGreys(*target, {{40, 50, red}, {90, 50, red}, {110, 50, blue}, {160, 50, c.at160}, {180, 50, at180}},
                    std::string("knockout-nested-") + c.name);
    }
}

// Text under the soft mask of SoftMasksScaleWhatIsPaintedUnderThem (half on
// the left half, nothing on the right): a Type 3 glyph filling the page is
// masked as a path is; text in mode 7 paints nothing but clips the black
// fill after it to its glyph (a box over x 5..45, y 10..80).
TEST_F(GroupDrawTest, TextUnderASoftMask)
{
    TrueTypeFontBuilder box;
    box.AddBox('A', 600, 50, 0, 450, 700);
    const std::vector<uint8_t> program = box.Build();
    const std::string resources =
        "<</ExtGState<</M<</SMask<</S/Luminosity/G 5 0 R>>>>>>/Font<</T3 6 0 R/TT 7 0 R>>>>";
    const struct {
        const char* name;
        std::string content;
        std::vector<GreyProbe> probes;
    } cases[] = {
        {"type3", "q /M gs 0 g BT /T3 200 Tf 0 0 Td (a) Tj ET Q", {{10, 50, 128}, {90, 10, 128}, {150, 50, 255}}},
        {"type3-own-colour", "q /M gs 0 g BT /T3 200 Tf 0 0 Td (b) Tj ET Q",
         {{10, 50, 128}, {90, 10, 128}, {150, 50, 255}}},
        {"clip-mode", "q /M gs BT 7 Tr /TT 100 Tf 0 10 Td (A) Tj ET 0 g 0 0 200 100 re f Q",
         {{25, 50, 128}, {70, 50, 255}, {25, 95, 255}, {150, 50, 255}}},
    };
    for (const auto& c : cases) {
        PdfTestPage page{c.content};
        page.resources = resources;
        const auto target = Draw(PdfPagesFile(
            {page}, "",
            {{5, FormBody("/BBox[0 0 100 100]/Group<</S/Transparency/CS/DeviceGray>>", "0.5 g 0 0 100 100 re f")},
             {6, "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]"
                 "/CharProcs<</a 8 0 R/b 9 0 R>>/Encoding<</Differences[97/a/b]>>/FirstChar 97/LastChar 98"
                 "/Widths[1000 1000]/Resources<<>>>>"},
             {7, "<</Type/Font/Subtype/TrueType/BaseFont/BoxFont/FirstChar 65/LastChar 65/Widths[600]"
                 "/FontDescriptor 10 0 R>>"},
             {8, StreamBody("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f")},
             {9, StreamBody("", "1000 0 d0 0 g 0 0 1000 1000 re f")},
             {10, "<</Type/FontDescriptor/FontName/BoxFont/Flags 32/FontBBox[0 0 600 700]/ItalicAngle 0"
                  "/Ascent 700/Descent 0/CapHeight 700/StemV 80/FontFile2 11 0 R>>"},
             {11, StreamBody("", std::string(program.begin(), program.end()))}}));
        ASSERT_NE(target, nullptr) << c.name;
        ExpectGreys(*target, c.probes, std::string("text-under-mask-") + c.name);
    }
}

// A form paints nothing outside its BBox: an empty box draws nothing, a
// shading fills only the box, a turned form only its turned box.
TEST_F(GroupDrawTest, FormsAreClippedToTheirBBox)
{
    const struct {
        const char* name;
        std::string content;
        std::string form;
        std::vector<GreyProbe> probes;
    } cases[] = {
        {"empty", "/X Do", FormBody("/BBox[0 0 0 0]", "0 g 0 0 200 100 re f"), {{10, 10, 255}, {100, 50, 255}}},
        {"shading",
         "q 1 0 0 1 20 20 cm /X Do Q",
         FormBody("/BBox[0 0 50 50]/Resources<</Shading<</S 6 0 R>>>>", "/S sh"),
         {{10, 50, 255}, {25, 60, 30, 8}, {45, 60, 132, 8}, {65, 60, 230, 8}, {75, 60, 255}, {45, 20, 255}}},
        // The box turned by 45 degrees about (100, 10) is a diamond.
        {"turned",
         "q 1 0 0 1 100 10 cm /X Do Q",
         FormBody("/BBox[0 0 50 50]/Matrix[0.7071 0.7071 -0.7071 0.7071 0 0]", "0 g -100 -100 300 300 re f"),
         {{100, 50, 0}, {100, 85, 0}, {140, 60, 255}, {60, 60, 255}, {100, 95, 255}, {100, 15, 255}}},
    };
    for (const auto& c : cases) {
        PdfTestPage page{c.content};
        page.resources = "<</XObject<</X 5 0 R>>>>";
        const auto target = Draw(PdfPagesFile({page}, "", {{5, c.form}, {6, kRamp}}));
        ASSERT_NE(target, nullptr) << c.name;
        ExpectGreys(*target, c.probes, std::string("bbox-") + c.name);
    }
}

// Each annotation starts from the page's first state: not clipped by a clip
// the page content or an appearance before it left without Q, not moved by
// a leftover cm, not coloured by a leftover colour; and it is clipped to its
// appearance's BBox. The appearance paints
// its whole 50 x 50 box black at Rect [50 25 100 75] (device 50..100,
// 25..75).
TEST_F(GroupDrawTest, AnnotationsAreDrawnFromACleanState)
{
    const std::string square = "<</Type/Annot/Subtype/Square/Rect[50 25 100 75]/AP<</N 6 0 R>>>>";
    const std::string black = FormBody("/BBox[0 0 50 50]", "0 g 0 0 50 50 re f");
    const struct {
        const char* name;
        std::string content;
        std::string annots;
        std::vector<std::pair<int, std::string>> objects;
    } cases[] = {
        {"page-clip", "0 0 10 10 re W n", "[5 0 R]", {{5, square}, {6, black}}},
        // An appearance painting far beyond its BBox shows only the box.
        {"beyond-bbox",
         "",
         "[5 0 R]",
         {{5, square}, {6, FormBody("/BBox[0 0 50 50]", "0 g -50 -50 150 150 re f")}}},
        {"page-cm-and-colour",
         "2 0 0 2 30 0 cm 1 0 0 rg",
         "[5 0 R]",
         {{5, square}, {6, FormBody("/BBox[0 0 50 50]", "0 0 50 50 re f")}}},
        {"widget-clip",
         "",
         "[7 0 R 5 0 R]",
         {{5, square},
          {6, black},
          {7, "<</Type/Annot/Subtype/Widget/Rect[150 25 200 75]/AP<</N 8 0 R>>>>"},
          {8, FormBody("/BBox[0 0 50 50]", "0 0 1 1 re W n")}}},
    };
    for (const auto& c : cases) {
        PdfTestPage page{c.content};
        page.entries = "/Annots" + c.annots;
        const auto target = Draw(PdfPagesFile({page}, "", c.objects));
        ASSERT_NE(target, nullptr) << c.name;
        ExpectGreys(*target, {{75, 50, 0}, {55, 30, 0}, {45, 50, 255}, {105, 50, 255}}, std::string("annot-") + c.name);
    }
}

// Patterns where they are used: inside a form moved by cm a shading's ramp
// and a tiling's cells start at the form's origin; a stroke paints the ramp (under the pattern
// Matrix [4 0 0 1 0 0], black at x 0 to white at x 200) inside the stroke's
// outline; a radial shading of radius 40 under Matrix [2 0 0 1 100 50]
// fills an ellipse twice as wide as it is high.
TEST_F(GroupDrawTest, PatternsFollowTheirSpaces)
{
    const std::string radial = "<</ShadingType 3/ColorSpace/DeviceGray/Coords[0 0 0 0 0 40]/Function<</FunctionType 2"
                               "/Domain[0 1]/C0[0]/C1[1]/N 1>>/Extend[false false]>>";
    const struct {
        const char* name;
        std::string content;
        std::string pattern;
        std::vector<std::pair<int, std::string>> more;
        std::vector<GreyProbe> probes;
    } cases[] = {
        {"in-form",
         "q 1 0 0 1 100 0 cm /X Do Q",
         "<</PatternType 2/Shading 7 0 R>>",
         {{5, FormBody("/BBox[0 0 100 100]/Resources<</Pattern<</P 6 0 R>>>>", "/Pattern cs /P scn 0 0 100 100 re f")}},
         {{50, 50, 255}, {105, 50, 25, 8}, {125, 50, 128, 8}, {149, 50, 250, 8}, {160, 50, 255}}},
        // A tiling pattern of 10-unit black bars every 20 units, in a form
        // moved right by 5: the bars start at x 5.
        {"tiling-in-form",
         "q 1 0 0 1 5 0 cm /X Do Q",
         StreamBody("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 20 20]/XStep 20/YStep 20/Resources<<>>",
                    "0 g 0 0 10 20 re f"),
         {{5, FormBody("/BBox[0 0 200 100]/Resources<</Pattern<</P 6 0 R>>>>", "/Pattern cs /P scn 0 0 195 100 re f")}},
         {{2, 50, 255}, {6, 50, 0}, {14, 50, 0}, {16, 50, 255}, {24, 50, 255}, {26, 50, 0}}},
        {"stroke",
         "/Pattern CS /P SCN 20 w 10 50 m 190 50 l S",
         "<</PatternType 2/Shading 7 0 R/Matrix[4 0 0 1 0 0]>>",
         {},
         {{20, 50, 25, 8}, {100, 50, 128, 8}, {150, 50, 192, 8}, {100, 30, 255}, {100, 70, 255}, {195, 50, 255}}},
        {"ellipse",
         "/Pattern cs /P scn 0 0 200 100 re f",
         "<</PatternType 2/Shading 8 0 R/Matrix[2 0 0 1 100 50]>>",
         {{8, radial}},
         {{100, 50, 0, 8},
          {100, 20, 191, 8},
          {100, 8, 255},
          {140, 50, 127, 8},
          {170, 50, 223, 8},
          {60, 50, 127, 8},
          {185, 50, 255}}},
    };
    for (const auto& c : cases) {
        PdfTestPage page{c.content};
        page.resources = "<</XObject<</X 5 0 R>>/Pattern<</P 6 0 R>>>>";
        std::vector<std::pair<int, std::string>> objects = c.more;
        objects.emplace_back(6, c.pattern);
        objects.emplace_back(7, kRamp);
        const auto target = Draw(PdfPagesFile({page}, "", objects));
        ASSERT_NE(target, nullptr) << c.name;
        ExpectGreys(*target, c.probes, std::string("pattern-") + c.name);
    }
}

// On a grey target DeviceCMYK gives the grey of its inks, 1 - (0.3 c +
// 0.59 m + 0.11 y + k); an RGB target keeps the CMYK table's colours, whose
// black ink alone is no pure black.
TEST_F(GroupDrawTest, DeviceCmykOnAGreyTarget)
{
    const struct {
        const char* cmyk;
        int grey;
    } cases[] = {
        {"0 0 0 1", 0},         {"1 0 0 0", 178},   {"0 1 0 0", 104}, {"0 0 1 0", 227},
        {"0.5 0.5 0.5 0", 127}, {"0 0 0 0.5", 127}, {"1 1 1 1", 0},   {"0 0 0 0", 255},
    };
    std::string content;
    for (size_t i = 0; i < std::size(cases); ++i)
        content += std::string(cases[i].cmyk) + " k " + std::to_string(20 * i) + " 0 20 100 re f ";
    PdfTestPage page{content};
    page.mediaBox = "0 0 160 100";
    for (const bool grey : {true, false}) {
        const auto target = Draw(PdfPagesFile({page}), grey);
        ASSERT_NE(target, nullptr);
        target->SavePNG(grey ? "pdf-groups-cmyk-grey" : "pdf-groups-cmyk-rgb");
        for (size_t i = 0; i < std::size(cases); ++i) {
            const int drawn = Grey(target->At(static_cast<int>(20 * i + 10), 50));
            if (grey) {
                EXPECT_NEAR(drawn, cases[i].grey, 2) << cases[i].cmyk;
            } else if (i == 0) {
                EXPECT_GT(drawn, 20) << "the table's black ink";
            }
        }
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
