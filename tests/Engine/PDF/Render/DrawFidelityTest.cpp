// Small pages that each show one way a page could be drawn other than its
// file asks: images one pixel off, appearance streams without their own
// resources, glyphs on the wrong row, shadings, soft masks, fonts that are
// not embedded, alphas and groups. Each page is drawn whole at 72 dpi
// through the document's render entry and checked with pixel probes; the
// pictures are kept under device-scenes/pdf-fidelity-*.png in the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/IDPKPage.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "support/common/ScratchFolder.h"
#include "support/images/ImageSamples.h"
#include "support/pdf/PdfEngineScope.h"
#include "support/pdf/PdfPagesFile.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

struct Probe {
    int x, y;
    uint32_t color;
    int tolerance = 8;
};

// "<<entries/Length n>>stream\n" data "\nendstream": a stream object's body
// for PdfPagesFile's further objects.
std::string StreamBody(const std::string& entries, const std::string& data)
{
    return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

// Rows of samples packed most significant first at bits per sample, each
// row padded to a whole byte; sample(x, y) gives each sample's value.
template <typename Sample>
std::string PackSamples(int width, int height, int bits, Sample sample)
{
    std::string out;
    for (int y = 0; y < height; ++y) {
        uint32_t acc = 0;
        int held = 0;
        for (int x = 0; x < width; ++x) {
            acc = acc << bits | (static_cast<uint32_t>(sample(x, y)) & ((1u << bits) - 1));
            held += bits;
            while (held >= 8) {
                held -= 8;
                out += static_cast<char>((acc >> held) & 0xFF);
            }
        }
        if (held > 0)
            out += static_cast<char>((acc << (8 - held)) & 0xFF);
    }
    return out;
}

class DrawFidelityTest : public testing::Test {
protected:
    // The resource root holds the fonts that stand in for fonts a file
    // does not embed.
    void SetUp() override { engine = std::make_unique<PdfEngineScope>(ORVIA_PDF_RESOURCE_ROOT); }
    void TearDown() override
    {
        document.reset();
        engine.reset();
    }

    // Opens the file and draws page 1's visible box at one pixel per unit
    // on white; null when the page cannot be opened or drawn.
    std::unique_ptr<PixelTarget> Draw(const std::string& bytes)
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
                                                    static_cast<int>(box.top - box.bottom + 0.5), kWhite,
                                                    kBitmapFormatOpaque, 72);
        DPKRenderRequest request;
        request.page = 1;
        request.target = &target->buffer;
        request.left = box.left;
        request.bottom = box.bottom;
        request.right = box.right;
        request.top = box.top;
        request.xScale = request.yScale = 1.0;
        if (document->RenderPage(&request, nullptr) != -1)
            return nullptr;
        return target;
    }

    static void ExpectProbes(const PixelTarget& target, const std::vector<Probe>& probes, const std::string& scene)
    {
        target.SavePNG("pdf-fidelity-" + scene);
        for (const Probe& p : probes)
            EXPECT_TRUE(NearColor(target.At(p.x, p.y), p.color, p.tolerance))
                << scene << " at " << p.x << "," << p.y << ": " << std::hex << target.At(p.x, p.y) << " wanted "
                << p.color;
    }

    // A one-page file of content over mediaBox with resources, drawn and
    // probed.
    void DrawAndProbe(const std::string& content, const std::string& mediaBox, const std::string& resources,
                      const std::vector<Probe>& probes, const std::string& scene,
                      const std::vector<std::pair<int, std::string>>& objects = {})
    {
        PdfTestPage page{content};
        page.mediaBox = mediaBox;
        page.resources = resources;
        const auto target = Draw(PdfPagesFile({page}, "", objects));
        ASSERT_NE(target, nullptr) << scene;
        ExpectProbes(*target, probes, scene);
    }

    std::unique_ptr<PdfEngineScope> engine;
    ScratchFolder folder;
    std::unique_ptr<CDPKDoc> document;
};

// A 41 x 30 image with a one-sample black border under 41 0 0 30 10 10 cm
// on a 61 x 50 page covers device columns 10 to 50 and rows 10 to 39 at one
// sample per pixel: the border lies exactly on those columns and rows, the
// pixels beside it stay white. Every depth and kind of single-channel image
// goes through the same device transform.
TEST_F(DrawFidelityTest, SingleChannelImagesLandOnTheirPixels)
{
    const auto border = [](int x, int y) { return x == 0 || x == 40 || y == 0 || y == 29; };
    const struct {
        const char* name;
        std::string entries;
        int bits;
        const char* paint; // before the image is drawn
        uint32_t ink;
    } cases[] = {
        {"grey1", "/ColorSpace/DeviceGray/BitsPerComponent 1", 1, "", kBlack},
        {"grey4", "/ColorSpace/DeviceGray/BitsPerComponent 4", 4, "", kBlack},
        {"grey8", "/ColorSpace/DeviceGray/BitsPerComponent 8", 8, "", kBlack},
        {"mask", "/ImageMask true", 1, "1 0 0 rg ", 0xFFFF0000},
        {"rgb", "/ColorSpace/DeviceRGB/BitsPerComponent 8", 8, "", kBlack},
    };
    for (const auto& c : cases) {
        const bool rgb = std::string(c.name) == "rgb";
        const int max = (1 << c.bits) - 1;
        std::string samples = PackSamples(rgb ? 41 * 3 : 41, 30, c.bits,
                                          [&](int x, int y) { return border(rgb ? x / 3 : x, y) ? 0 : max; });
        PdfTestPage page{std::string("q ") + c.paint + "41 0 0 30 10 10 cm /Im Do Q"};
        page.mediaBox = "0 0 61 50";
        page.resources = "<</XObject<</Im 5 0 R>>>>";
        const auto target = Draw(PdfPagesFile(
            {page}, "", {{5, StreamBody("/Type/XObject/Subtype/Image/Width 41/Height 30" + c.entries, samples)}}));
        ASSERT_NE(target, nullptr) << c.name;
        ExpectProbes(*target,
                     {{9, 25, kWhite},
                      {10, 25, c.ink},
                      {11, 25, kWhite},
                      {49, 25, kWhite},
                      {50, 25, c.ink},
                      {51, 25, kWhite},
                      {30, 9, kWhite},
                      {30, 10, c.ink},
                      {30, 11, kWhite},
                      {30, 38, kWhite},
                      {30, 39, c.ink},
                      {30, 40, kWhite}},
                     std::string("image-") + c.name);
    }
}

// A 2 x 2 image enlarged to 160 x 160 pixels draws each sample as an 80 x
// 80 block, flat up to the middle on either side, with or without a soft
// mask (opaque, half and quarter covered, opaque): no blur across the tiny
// image, and no half-sample shift towards its first sample.
TEST_F(DrawFidelityTest, TinyImagesEnlargedDrawBlocks)
{
    const std::string rgb("\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\0", 12); // red green / blue yellow
    const std::string alpha("\xFF\x80\x40\xFF", 4);
    const std::string image = "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8";
    const std::string mask = "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8";
    const struct {
        const char* name;
        std::string entries;
        uint32_t colors[4]; // top left, top right, bottom left, bottom right
    } cases[] = {
        {"plain", "", {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00}},
        {"soft-masked", "/SMask 6 0 R", {0xFFFF0000, 0xFF7FFF7F, 0xFFBFBFFF, 0xFFFFFF00}},
    };
    for (const auto& c : cases) {
        PdfTestPage page{"q 160 0 0 160 20 20 cm /Im Do Q"};
        page.mediaBox = "0 0 200 200";
        page.resources = "<</XObject<</Im 5 0 R>>>>";
        const auto target =
            Draw(PdfPagesFile({page}, "", {{5, StreamBody(image + c.entries, rgb)}, {6, StreamBody(mask, alpha)}}));
        ASSERT_NE(target, nullptr) << c.name;
        std::vector<Probe> probes;
        // Each block's corner pixels and the pixels beside the middle.
        const int lefts[2] = {20, 100}, tops[2] = {20, 100};
        for (int by = 0; by < 2; ++by) {
            for (int bx = 0; bx < 2; ++bx) {
                const uint32_t color = c.colors[by * 2 + bx];
                for (int dy : {0, 79}) {
                    for (int dx : {0, 79})
                        probes.push_back({lefts[bx] + dx, tops[by] + dy, color, 8});
                }
            }
        }
        ExpectProbes(*target, probes, std::string("tiny-image-") + c.name);
    }
}

// A Type 3 glyph made of an 8 x 8 inline stencil with a one-sample border,
// 800 units wide at size 20: each sample is 2 x 2 pixels, so each border is
// two pixels thick on every side and the inside is clear.
TEST_F(DrawFidelityTest, Type3BitmapGlyphKeepsItsEdges)
{
    const std::string rows = std::string(1, '\0') + std::string(6, '\x7E') + std::string(1, '\0');
    const std::string proc =
        "1000 0 0 0 0 0 800 800 d1 800 0 0 800 0 0 cm BI /W 8 /H 8 /IM true /BPC 1 ID " + rows + " EI";
    PdfTestPage page{"BT /F 20 Tf 10 10 Td (A) Tj ET"};
    page.mediaBox = "0 0 40 40";
    page.resources = "<</Font<</F 5 0 R>>>>";
    const auto target = Draw(PdfPagesFile(
        {page}, "",
        {{5, "<</Type/Font/Subtype/Type3/FontBBox[0 0 800 800]/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs<</g 6 0 R>>"
             "/Encoding<</Type/Encoding/Differences[65/g]>>/FirstChar 65/LastChar 65/Widths[1000]>>"},
         {6, StreamBody("", proc)}}));
    ASSERT_NE(target, nullptr);
    // The glyph covers columns 10 to 25 and rows 14 to 29.
    ExpectProbes(*target,
                 {{9, 20, kWhite},
                  {10, 20, kBlack},
                  {11, 20, kBlack},
                  {12, 20, kWhite},
                  {23, 20, kWhite},
                  {24, 20, kBlack},
                  {25, 20, kBlack},
                  {26, 20, kWhite},
                  {18, 13, kWhite},
                  {18, 14, kBlack},
                  {18, 15, kBlack},
                  {18, 16, kWhite},
                  {18, 27, kWhite},
                  {18, 28, kBlack},
                  {18, 29, kBlack},
                  {18, 30, kWhite}},
                 "type3-bitmap");
}

// An annotation's appearance with Resources of its own draws its colours,
// images and fonts as the same stream without them would: a red left half
// and a blue right half (through a colour space operator), an image, text.
TEST_F(DrawFidelityTest, AppearanceWithItsOwnResourcesDrawsItsColoursImagesAndFonts)
{
    const std::string annot = "<</Type/Annot/Subtype/Square/Rect[10 10 60 60]/AP<</N 6 0 R>>>>";
    const std::string form = "/Type/XObject/Subtype/Form/BBox[0 0 50 50]";
    std::string green;
    for (int i = 0; i < 16; ++i)
        green += std::string("\0\xFF\0", 3);
    const struct {
        const char* name;
        std::vector<std::pair<int, std::string>> objects;
        std::vector<Probe> probes;
    } cases[] = {
        {"colours",
         {{6, StreamBody(form + "/Resources<<>>", "1 0 0 rg 0 0 25 50 re f /DeviceRGB cs 0 0 1 sc 25 0 25 50 re f")}},
         {{20, 35, 0xFFFF0000}, {50, 35, 0xFF0000FF}, {5, 35, kWhite}}},
        {"image",
         {{6, StreamBody(form + "/Resources<</XObject<</I 7 0 R>>>>", "q 50 0 0 50 0 0 cm /I Do Q")},
          {7,
           StreamBody("/Type/XObject/Subtype/Image/Width 4/Height 4/ColorSpace/DeviceRGB/BitsPerComponent 8", green)}},
         {{20, 20, 0xFF00FF00}, {50, 50, 0xFF00FF00}, {5, 35, kWhite}}},
        {"font",
         {{6,
           StreamBody(form + "/Resources<</Font<</H 7 0 R>>>>", "0 0 50 50 re W n BT /H 100 Tf -10 -10 Td (I) Tj ET")},
          {7, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}},
         // The stem of an I 100 units high, from x 0.09 to 0.18 em.
         {{12, 40, kBlack}, {35, 40, kWhite}}},
    };
    for (const auto& c : cases) {
        PdfTestPage page{""};
        page.mediaBox = "0 0 70 70";
        page.entries = "/Annots[5 0 R]";
        std::vector<std::pair<int, std::string>> objects = c.objects;
        objects.emplace_back(5, annot);
        const auto target = Draw(PdfPagesFile({page}, "", objects));
        ASSERT_NE(target, nullptr) << c.name;
        ExpectProbes(*target, c.probes, std::string("appearance-") + c.name);
    }
}

// The lowest and highest rows of columns [x0, x1) with a pixel darker than
// mid grey; -1 when there is none.
std::pair<int, int> InkedRows(const PixelTarget& target, int x0, int x1)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < target.height; ++y)
        for (int x = x0; x < x1; ++x)
            if ((target.At(x, y) & 0xFF) < 128) {
                top = top < 0 ? y : top;
                bottom = y;
            }
    return {top, bottom};
}

// The same glyph with its baseline 0, 0.25, 0.5 and 0.75 units above a pixel
// edge: the glyph sits on the nearest edge, halves away from zero, so only
// the last one moves up a row. On the y-down device the baselines lie at
// 30, 29.75, 29.5 and 29.25.
TEST_F(DrawFidelityTest, GlyphsSitOnTheNearestPixelEdge)
{
    PdfTestPage page{"BT /H 20 Tf 1 0 0 1 10 10 Tm (H) Tj 1 0 0 1 30 10.25 Tm (H) Tj 1 0 0 1 50 10.5 Tm (H) Tj "
                     "1 0 0 1 70 10.75 Tm (H) Tj ET"};
    page.mediaBox = "0 0 100 40";
    page.resources = "<</Font<</H 5 0 R>>>>";
    const auto target = Draw(PdfPagesFile({page}, "", {{5, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}}));
    ASSERT_NE(target, nullptr);
    target->SavePNG("pdf-fidelity-baselines");
    const auto first = InkedRows(*target, 10, 30);
    ASSERT_EQ(first.second, 29);
    const int lifted[] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        const auto rows = InkedRows(*target, 10 + 20 * i, 30 + 20 * i);
        EXPECT_EQ(rows.first, first.first - lifted[i]) << "glyph " << i;
        EXPECT_EQ(rows.second, first.second - lifted[i]) << "glyph " << i;
    }
}

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kYellow = 0xFFFFFF00;

// Mesh data: a coordinate of 0..255 on a 16-bit scale (so the decoded place
// does not hang on how the maximum is divided), colours as bytes.
std::string Coordinate(int value)
{
    const int raw = value * 257;
    return {static_cast<char>(raw >> 8), static_cast<char>(raw & 0xFF)};
}
std::string Rgb(uint32_t argb)
{
    return {static_cast<char>(argb >> 16), static_cast<char>(argb >> 8), static_cast<char>(argb)};
}

// A red 4 x 1 RGB image's stream body, with more entries of its dictionary.
std::string RedImage4x1(const std::string& entries)
{
    std::string red;
    for (int i = 0; i < 4; ++i)
        red += Rgb(0xFFFF0000);
    return StreamBody("/Type/XObject/Subtype/Image/Width 4/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8" + entries,
                      red);
}

// Meshes of every kind over the 100 x 60 page (Decode maps 0..255 onto
// it): each corner shows its vertex's colour, and nothing is drawn outside
// the mesh. The free-form mesh is drawn once more through a shading pattern
// whose Matrix halves it and moves it to (40, 20).
TEST_F(DrawFidelityTest, MeshShadingsOfEveryKindAreDrawn)
{
    const std::string common = "/ColorSpace/DeviceRGB/BitsPerCoordinate 16/BitsPerComponent 8/Decode[0 100 0 60 0 1 "
                               "0 1 0 1]";
    std::string free;
    for (const auto& [flag, x, y, color] : std::vector<std::tuple<int, int, int, uint32_t>>{
             {0, 10, 10, kRed}, {0, 240, 10, kGreen}, {0, 10, 240, kBlue}, {1, 240, 240, kYellow}})
        free += std::string(1, static_cast<char>(flag)) + Coordinate(x) + Coordinate(y) + Rgb(color);
    std::string lattice;
    for (const auto& [x, y, color] : std::vector<std::tuple<int, int, uint32_t>>{{10, 10, kRed},
                                                                                 {130, 10, kGreen},
                                                                                 {240, 10, kBlue},
                                                                                 {10, 240, kBlue},
                                                                                 {130, 240, kYellow},
                                                                                 {240, 240, kRed}})
        lattice += Coordinate(x) + Coordinate(y) + Rgb(color);
    // A patch whose right edge bows inwards, its boundary from p00 round to
    // p10, the inner points of the tensor patch after it.
    const int boundary[12][2] = {{20, 20},   {20, 100},  {20, 180}, {20, 240}, {100, 220}, {160, 240},
                                 {240, 240}, {220, 160}, {240, 80}, {240, 20}, {160, 40},  {80, 20}};
    std::string coons(1, '\0');
    for (const auto& point : boundary)
        coons += Coordinate(point[0]) + Coordinate(point[1]);
    std::string tensor = coons;
    for (const auto& point : {std::pair{80, 80}, {180, 80}, {180, 180}, {80, 180}})
        tensor += Coordinate(point.first) + Coordinate(point.second);
    for (const uint32_t color : {kRed, kGreen, kBlue, kYellow}) {
        coons += Rgb(color);
        tensor += Rgb(color);
    }

    const std::vector<Probe> patchCorners = {{10, 53, kRed, 40},    {10, 6, kGreen, 40}, {92, 6, kBlue, 40},
                                             {92, 53, kYellow, 40}, {93, 30, kWhite, 0}, {50, 58, kWhite, 0}};
    const struct {
        const char* name;
        std::string entries;
        std::string data;
        std::vector<Probe> probes;
        bool pattern = false;
    } cases[] = {
        {"free", "/ShadingType 4/BitsPerFlag 8", free, {{5, 55, kRed, 24}, {5, 5, kBlue, 24}, {97, 57, kWhite, 0}}},
        {"lattice",
         "/ShadingType 5/VerticesPerRow 3",
         lattice,
         {{5, 55, kRed, 32}, {51, 55, kGreen, 32}, {5, 5, kBlue, 32}, {51, 5, kYellow, 32}, {97, 57, kWhite, 0}}},
        {"coons", "/ShadingType 6/BitsPerFlag 8", coons, patchCorners},
        {"tensor", "/ShadingType 7/BitsPerFlag 8", tensor, patchCorners},
        // Halved and moved: the red corner at (42, 21), the blue one at
        // (42, 49); the page's lower left stays white.
        {"pattern",
         "/ShadingType 4/BitsPerFlag 8",
         free,
         {{43, 37, kRed, 40}, {43, 12, kBlue, 40}, {5, 55, kWhite, 0}, {30, 30, kWhite, 0}},
         true},
    };
    for (const auto& c : cases) {
        PdfTestPage page{c.pattern ? "/Pattern cs /P scn 0 0 100 60 re f" : "/S sh"};
        page.mediaBox = "0 0 100 60";
        page.resources = c.pattern ? "<</Pattern<</P 6 0 R>>>>" : "<</Shading<</S 5 0 R>>>>";
        const auto target = Draw(PdfPagesFile({page}, "",
                                              {{5, StreamBody(c.entries + common, c.data)},
                                               {6, "<</PatternType 2/Shading 5 0 R/Matrix[0.5 0 0 0.5 40 20]>>"}}));
        ASSERT_NE(target, nullptr) << c.name;
        ExpectProbes(*target, c.probes, std::string("mesh-") + c.name);
    }
}

// A shading pattern lies in the page's space moved by its Matrix, not where
// the current transform is at the fill: a black-to-grey ramp over x 0..40,
// halved and moved to x 30, paints columns 30 to 49 of the filled rectangle
// (x 10..90) and nothing else, whatever cm came before the fill.
TEST_F(DrawFidelityTest, ShadingPatternTakesItsMatrix)
{
    for (const char* before : {"", "1 0 0 1 5 0 cm "}) {
        PdfTestPage page{std::string(before) + "/Pattern cs /P scn 5 10 80 40 re f"};
        page.mediaBox = "0 0 100 60";
        page.resources = "<</Pattern<</P 5 0 R>>>>";
        const auto target = Draw(PdfPagesFile(
            {page}, "",
            {{5, "<</PatternType 2/Matrix[0.5 0 0 1 30 10]/Shading<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 40 "
                 "0]/Function<</FunctionType 2/Domain[0 1]/C0[0]/C1[0.6]/N 1>>>>>>"}}));
        ASSERT_NE(target, nullptr);
        ExpectProbes(*target,
                     {{29, 30, kWhite, 0},
                      {30, 30, kBlack, 16},
                      {49, 30, 0xFF929292, 16},
                      {50, 30, kWhite, 0},
                      {15, 30, kWhite, 0},
                      {70, 30, kWhite, 0}},
                     std::string("pattern-matrix") + (*before ? "-moved" : ""));
    }
}

// Extended radial shadings whose circles do not overlap: circles of one
// radius extend as a tube to both sides of the page; growing circles extend
// as a cone.
TEST_F(DrawFidelityTest, ExtendedRadialShadingOverApartCircles)
{
    const struct {
        const char* name;
        const char* coords;
        std::vector<Probe> probes;
    } cases[] = {
        {"tube",
         "25 30 10 75 30 10",
         {{2, 30, kBlack, 8}, {97, 30, 0xFFB3B3B3, 8}, {2, 15, kWhite, 0}, {50, 30, 0xFF7E7E7E, 16}}},
        {"cone",
         "25 30 8 75 30 15",
         {{2, 30, kBlack, 8}, {97, 30, 0xFFB3B3B3, 8}, {2, 15, kWhite, 0}, {97, 2, kWhite, 0}}},
    };
    for (const auto& c : cases) {
        PdfTestPage page{"/S sh"};
        page.mediaBox = "0 0 100 60";
        page.resources = std::string("<</Shading<</S<</ShadingType 3/ColorSpace/DeviceGray/Coords[") + c.coords +
                         "]/Function<</FunctionType 2/Domain[0 1]/C0[0]/C1[0.7]/N 1>>/Extend[true true]>>>>>>";
        const auto target = Draw(PdfPagesFile({page}));
        ASSERT_NE(target, nullptr) << c.name;
        ExpectProbes(*target, c.probes, std::string("radial-") + c.name);
    }
}

// A stitching function of red, green and blue constants keeps its edges
// sharp in axial and radial shadings: the colour jumps at the bound, not
// over a band mixing both sides, and a subdomain of no width (equal bounds,
// or a bound at the domain's end) shows nothing of its own colour.
TEST_F(DrawFidelityTest, StitchedShadingsKeepTheirEdges)
{
    const std::string steps = "/Function<</FunctionType 3/Domain[0 1]/Functions["
                              "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[1 0 0]/N 1>>"
                              "<</FunctionType 2/Domain[0 1]/C0[0 1 0]/C1[0 1 0]/N 1>>"
                              "<</FunctionType 2/Domain[0 1]/C0[0 0 1]/C1[0 0 1]/N 1>>]/Encode[0 1 0 1 0 1]/Bounds[";
    const struct {
        const char* name;
        const char* shading;
        const char* bounds;
        std::vector<Probe> probes;
    } cases[] = {
        {"axial-end",
         "/ShadingType 2/Coords[0 0 100 0]",
         "0.5 1",
         {{1, 10, kRed, 0}, {48, 10, kRed, 0}, {50, 10, kGreen, 0}, {98, 10, kGreen, 0}}},
        {"axial-equal",
         "/ShadingType 2/Coords[0 0 100 0]",
         "0.5 0.5",
         {{1, 10, kRed, 0}, {48, 10, kRed, 0}, {50, 10, kBlue, 0}, {98, 10, kBlue, 0}}},
        {"radial-end",
         "/ShadingType 3/Coords[50 10 0 50 10 40]",
         "0.5 1",
         {{50, 10, kRed, 0}, {68, 10, kRed, 0}, {72, 10, kGreen, 0}, {88, 10, kGreen, 0}}},
    };
    for (const auto& c : cases)
        DrawAndProbe("/S sh", "0 0 100 20",
                     std::string("<</Shading<</S<<") + c.shading + "/ColorSpace/DeviceRGB/Extend[true true]" + steps +
                         c.bounds + "]>>>>>>>>",
                     c.probes, std::string("stitched-") + c.name);
}

// At a fill alpha of 0.5 an image, a grey image, an image mask and a
// shading are drawn half over the green band and the white page, as a path
// is.
TEST_F(DrawFidelityTest, ImagesAndShadingsTakeTheFillAlpha)
{
    std::string red;
    for (int i = 0; i < 16; ++i)
        red += Rgb(kRed);
    PdfTestPage page{"0 0.6 0 rg 0 0 120 20 re f /G gs q 30 0 0 30 5 5 cm /A Do Q q 30 0 0 30 45 5 cm /B Do Q "
                     "q 0 1 0 rg 30 0 0 30 85 5 cm /C Do Q q 0 40 120 10 re W n /S sh Q"};
    page.mediaBox = "0 0 120 50";
    page.resources = "<</ExtGState<</G<</ca 0.5>>>>/XObject<</A 5 0 R/B 6 0 R/C 7 0 R>>/Shading<</S 8 0 R>>>>";
    const auto target = Draw(PdfPagesFile(
        {page}, "",
        {{5, StreamBody("/Type/XObject/Subtype/Image/Width 4/Height 4/ColorSpace/DeviceRGB/BitsPerComponent 8", red)},
         {6, StreamBody("/Type/XObject/Subtype/Image/Width 4/Height 4/ColorSpace/DeviceGray/BitsPerComponent 8",
                        std::string(16, '\0'))},
         {7, StreamBody("/Type/XObject/Subtype/Image/Width 4/Height 4/ImageMask true", std::string(4, '\0'))},
         {8, "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function<</FunctionType 2/Domain[0 1]/C0[0 0 1]"
             "/C1[0 0 1]/N 1>>/Extend[true true]>>"}}));
    ASSERT_NE(target, nullptr);
    ExpectProbes(*target,
                 {{20, 40, 0xFF7F4D00},
                  {20, 25, 0xFFFF8080},
                  {60, 40, 0xFF004D00},
                  {60, 25, 0xFF808080},
                  {100, 40, 0xFF00CC00},
                  {100, 25, 0xFF80FF80},
                  {60, 5, 0xFF8080FF}},
                 "fill-alpha");
}

// A red 4 x 1 image under a 16 x 1 Mask image whose quarters differ: a
// stencil (ImageMask) paints where its samples are 0, with or without its
// BitsPerComponent; a Mask image without ImageMask gives its samples as
// alpha, 1 (or 255) opaque.
TEST_F(DrawFidelityTest, MaskImagesStencilOrGiveAlpha)
{
    const uint32_t kPink = 0xFFFF8080;
    const std::string quarters8 =
        std::string(4, '\xFF') + std::string(4, '\0') + std::string(4, '\x80') + std::string(4, '\0');
    const struct {
        const char* name;
        std::string mask; // entries of the 16 x 1 mask's dictionary
        std::string samples;
        uint32_t colors[4];
    } cases[] = {
        {"stencil", "/ImageMask true/BitsPerComponent 1", "\xF0\xF0", {kWhite, kRed, kWhite, kRed}},
        {"stencil without bits", "/ImageMask true", "\xF0\xF0", {kWhite, kRed, kWhite, kRed}},
        {"one-bit alpha", "/ColorSpace/DeviceGray/BitsPerComponent 1", "\xF0\xF0", {kRed, kWhite, kRed, kWhite}},
        {"eight-bit alpha", "/ColorSpace/DeviceGray/BitsPerComponent 8", quarters8, {kRed, kWhite, kPink, kWhite}},
    };
    for (const auto& c : cases) {
        PdfTestPage page{"q 80 0 0 20 0 0 cm /I Do Q"};
        page.mediaBox = "0 0 80 20";
        page.resources = "<</XObject<</I 5 0 R>>>>";
        const auto target =
            Draw(PdfPagesFile({page}, "",
                              {{5, RedImage4x1("/Mask 6 0 R")},
                               {6, StreamBody("/Type/XObject/Subtype/Image/Width 16/Height 1" + c.mask, c.samples)}}));
        ASSERT_NE(target, nullptr) << c.name;
        ExpectProbes(*target,
                     {{10, 10, c.colors[0], 12},
                      {30, 10, c.colors[1], 12},
                      {50, 10, c.colors[2], 12},
                      {70, 10, c.colors[3], 12}},
                     std::string("mask-") + c.name);
    }
}

// Type 3 text in the invisible mode draws nothing; the same glyph in the
// fill mode beside it draws its square.
TEST_F(DrawFidelityTest, InvisibleType3TextDrawsNothing)
{
    DrawAndProbe("0 0 1 rg BT /T 20 Tf 3 Tr 5 5 Td (a) Tj 0 Tr 30 0 Td (a) Tj ET", "0 0 60 30", "<</Font<</T 5 0 R>>>>",
                 {{15, 15, kWhite}, {45, 15, kBlue}}, "type3-invisible",
                 {{5, "<</Type/Font/Subtype/Type3/FontMatrix[0.001 0 0 0.001 0 0]/FontBBox[0 0 1000 1000]/FirstChar 97"
                      "/LastChar 97/Widths[1000]/Encoding<</Differences[97/a]>>/CharProcs<</a 6 0 R>>/Resources<<>>>>"},
                  {6, StreamBody("", "1000 0 d0 0 0 1000 1000 re f")}});
}

// Type 3 glyphs placed under horizontal scaling and inside other Type 3
// glyphs. Font 5 (1000 units wide, FontMatrix 0.001): "a" fills the left
// half of its em, "b" the bottom half, and "c" shows font 7's square glyph
// at size 500 twice, the second 500 units up and right.
TEST_F(DrawFidelityTest, Type3GlyphsFollowScalingAndNesting)
{
    const auto font = [](const std::string& procs, const std::string& names, const std::string& widths,
                         const std::string& resources) {
        const int last = 96 + static_cast<int>(std::count(names.begin(), names.end(), '/'));
        return "<</Type/Font/Subtype/Type3/FontMatrix[0.001 0 0 0.001 0 0]/FontBBox[0 0 1000 1000]/FirstChar 97"
               "/LastChar " +
               std::to_string(last) + "/Widths[" + widths + "]/Encoding<</Differences[97" + names + "]>>/CharProcs<<" +
               procs + ">>/Resources" + resources + ">>";
    };
    const std::vector<std::pair<int, std::string>> objects = {
        {5, font("/a 6 0 R/b 8 0 R/c 9 0 R", "/a/b/c", "1000 1000 1000", "<</Font<</S 7 0 R>>>>")},
        {6, StreamBody("", "1000 0 0 0 1000 1000 d1 0 0 500 1000 re f")},
        {7, font("/a 10 0 R", "/a", "1000", "<<>>")},
        {8, StreamBody("", "1000 0 0 0 1000 1000 d1 0 0 1000 500 re f")},
        {9, StreamBody("", "1000 0 0 0 1000 1000 d1 BT /S 500 Tf (a) Tj 500 500 Td (a) Tj ET")},
        {10, StreamBody("", "1000 0 d0 0 0 1000 1000 re f")},
    };
    const struct {
        const char* name;
        const char* content;
        std::vector<Probe> probes;
    } cases[] = {
        // Size -30 and scaling -100: x unmirrored, y mirrored; "a" on x
        // 100..115 below the baseline (y 50), "b" on x 130..160 above it.
        {"negative-scaling-and-size",
         "BT /F -30 Tf -100 Tz 100 50 Td (ab) Tj ET",
         {{107, 65, kBlack}, {92, 65, kWhite}, {145, 57, kBlack}, {145, 45, kWhite}, {145, 70, kWhite}}},
        // Scaling -100 alone mirrors: "a" on x 85..100, "b" on x 40..70.
        {"negative-scaling",
         "BT /F 30 Tf -100 Tz 100 50 Td (ab) Tj ET",
         {{92, 35, kBlack}, {107, 35, kWhite}, {55, 42, kBlack}, {55, 30, kWhite}, {130, 42, kWhite}}},
        // Scaling 50 narrows the glyph, its advance and the TJ shift: "a" on
        // x 20..27.5, "b" on x 50..65.
        {"half-scaling",
         "BT /F 30 Tf 50 Tz 20 50 Td [(a) -1000 (b)] TJ ET",
         {{24, 30, kBlack}, {30, 30, kWhite}, {40, 42, kWhite}, {57, 42, kBlack}, {67, 42, kWhite}}},
        // Size 60: the inner squares are 30 units, on (20..50, 20..50) and
        // (50..80, 50..80).
        {"nested",
         "BT /F 60 Tf 20 20 Td (c) Tj ET",
         {{35, 65, kBlack}, {65, 35, kBlack}, {65, 65, kWhite}, {35, 35, kWhite}, {150, 50, kWhite}}},
    };
    for (const auto& c : cases)
        DrawAndProbe(c.content, "0 0 200 100", "<</Font<</F 5 0 R>>>>", c.probes, std::string("type3-") + c.name,
                     objects);
}

// A soft mask a glyph procedure sets with gs masks what the glyph paints
// after it, in a d1 glyph (the showing's blue) and a d0 one (its own red):
// the mask group is white over the left half of the em and black over the
// right, so each of the two glyphs (60 units at size 60, the second drawn
// again from the glyph cache) shows its left half only.
TEST_F(DrawFidelityTest, Type3GlyphsTakeTheSoftMaskTheySet)
{
    const std::vector<std::pair<int, std::string>> objects = {
        {5, "<</Type/Font/Subtype/Type3/FontMatrix[0.001 0 0 0.001 0 0]/FontBBox[0 0 1000 1000]/FirstChar 97"
            "/LastChar 98/Widths[1000 1000]/Encoding<</Differences[97/a/b]>>/CharProcs<</a 6 0 R/b 7 0 R>>"
            "/Resources<</ExtGState<</M<</SMask<</S/Luminosity/G 8 0 R>>>>>>>>>>"},
        {6, StreamBody("", "1000 0 0 0 1000 1000 d1 /M gs 0 0 1000 1000 re f")},
        {7, StreamBody("", "1000 0 d0 /M gs 0.8 0 0 rg 0 0 1000 1000 re f")},
        {8, StreamBody("/Type/XObject/Subtype/Form/BBox[0 0 1000 1000]/Group<</S/Transparency/CS/DeviceGray>>",
                       "1 g 0 0 500 1000 re f 0 g 500 0 500 1000 re f")},
    };
    const struct {
        const char* name;
        const char* text;
        uint32_t color;
    } cases[] = {{"d1", "(aa)", kBlue}, {"d0", "(bb)", 0xFFCC0000}};
    for (const auto& c : cases)
        DrawAndProbe(std::string("0 0 1 rg BT /F 60 Tf 20 20 Td ") + c.text + " Tj ET", "0 0 200 100",
                     "<</Font<</F 5 0 R>>>>",
                     {{35, 50, c.color}, {65, 50, kWhite}, {95, 50, c.color}, {125, 50, kWhite}},
                     std::string("type3-mask-") + c.name, objects);
}

// A 64 x 32 image drawn at a quarter of its size (16 x 8 on device columns
// 10..25 and rows 12..19): its left half, black and white columns in turn,
// averages to grey, its right half stays red, and it covers exactly its
// pixels, upright and mirrored.
TEST_F(DrawFidelityTest, LargeImagesDrawnSmallAverageOntoTheirPixels)
{
    std::string samples;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            samples += x >= 32 ? std::string("\xFF\x00\x00", 3) : std::string(3, x % 2 == 0 ? '\0' : '\xFF');
    const std::string image = StreamBody("/Type/XObject/Subtype/Image/Width 64/Height 32/ColorSpace/DeviceRGB"
                                         "/BitsPerComponent 8",
                                         samples);
    const uint32_t grey = 0xFF7F7F7F;
    const struct {
        const char* name;
        const char* matrix;
        uint32_t left, right;
    } cases[] = {{"upright", "16 0 0 8 10 10", grey, kRed}, {"mirrored", "-16 0 0 8 26 10", kRed, grey}};
    for (const auto& c : cases)
        DrawAndProbe(std::string("q ") + c.matrix + " cm /I Do Q", "0 0 40 30", "<</XObject<</I 5 0 R>>>>",
                     {{11, 16, c.left, 16},
                      {17, 13, c.left, 16},
                      {18, 18, c.right, 8},
                      {25, 16, c.right, 8},
                      {9, 16, kWhite, 0},
                      {26, 16, kWhite, 0},
                      {18, 11, kWhite, 0},
                      {18, 20, kWhite, 0}},
                     std::string("reduced-") + c.name, {{5, image}});
}

// The line parameters of an ExtGState (LW, LC, LJ, ML, D) stroke as their
// operators would: a horizontal line from x 20 to 80 at y 20, 1 wide by
// default, set through gs.
TEST_F(DrawFidelityTest, ExtGStateSetsTheLineParameters)
{
    const struct {
        const char* name;
        const char* entries;
        std::vector<Probe> probes;
    } cases[] = {
        {"width", "/LW 10", {{50, 16, kBlack}, {50, 24, kBlack}, {50, 28, kWhite}}},
        {"projecting cap", "/LW 10/LC 2", {{17, 20, kBlack}, {83, 20, kBlack}}},
        {"butt cap", "/LW 10/LC 0", {{17, 20, kWhite}, {83, 20, kWhite}}},
        {"dash", "/LW 10/D[[10 10] 0]", {{25, 20, kBlack}, {35, 20, kWhite}, {45, 20, kBlack}}},
        {"dash with phase", "/LW 10/D[[10 10] 10]", {{25, 20, kWhite}, {35, 20, kBlack}}},
    };
    for (const auto& c : cases)
        DrawAndProbe("/L gs 20 20 m 80 20 l S", "0 0 100 40", std::string("<</ExtGState<</L<<") + c.entries + ">>>>>>",
                     c.probes, std::string("ext-g-state-") + c.name);
}

// Under a graphics state whose soft mask hides the lower half of the page,
// an image with a soft mask of its own is masked by that one only (all of
// it shows), while an image without one loses its lower half.
TEST_F(DrawFidelityTest, AnImagesOwnSoftMaskStandsInForTheGraphicsStates)
{
    DrawAndProbe(
        "/M gs q 40 0 0 40 0 0 cm /I Do Q q 40 0 0 40 40 0 cm /J Do Q", "0 0 80 40",
        "<</XObject<</I 5 0 R/J 8 0 R>>/ExtGState<</M<</SMask<</S/Luminosity/G 7 0 R>>>>>>>>",
        {{20, 10, kRed}, {20, 30, kRed}, {60, 10, kRed}, {60, 30, kWhite}}, "own-soft-mask",
        {{5, RedImage4x1("/SMask 6 0 R")},
         {6, StreamBody("/Type/XObject/Subtype/Image/Width 4/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8",
                        std::string(4, '\xFF'))},
         {7, StreamBody("/Type/XObject/Subtype/Form/BBox[0 0 80 40]/Group<</S/Transparency/CS/DeviceGray>>",
                        "0 g 0 0 80 40 re f 1 g 0 20 80 20 re f")},
         {8, RedImage4x1("")}});
}

// A JPEG image whose data has junk before its start-of-image marker (a line
// end, a run of blanks) is drawn as if the junk were not there.
TEST_F(DrawFidelityTest, JpegWithJunkBeforeItsStartIsDrawn)
{
    ImageSamples::Bytes red;
    for (int i = 0; i < 8 * 8; ++i)
        red.insert(red.end(), {255, 0, 0});
    const ImageSamples::Bytes jpeg = ImageSamples::MakeJpeg(red, 8, 8, 3, 95, false);
    for (const std::string& junk : {std::string("\r\n"), std::string(300, ' ')})
        DrawAndProbe("q 40 0 0 40 0 0 cm /I Do Q", "0 0 40 40", "<</XObject<</I 5 0 R>>>>", {{20, 20, kRed, 24}},
                     "jpeg-junk-" + std::to_string(junk.size()),
                     {{5, StreamBody("/Type/XObject/Subtype/Image/Width 8/Height 8/ColorSpace/DeviceRGB"
                                     "/BitsPerComponent 8/Filter/DCTDecode",
                                     junk + std::string(jpeg.begin(), jpeg.end()))}});
}

// A crop box reaching beyond the media box shows the media box only; one
// wholly outside it shows the whole media box.
TEST_F(DrawFidelityTest, CropBoxIsCutToTheMediaBox)
{
    const struct {
        const char* crop;
        double left, bottom, right, top;
    } cases[] = {
        {"-20 -20 140 80", 0, 0, 100, 60},
        {"50 -20 140 40", 50, 0, 100, 40},
        {"200 200 300 300", 0, 0, 100, 60},
    };
    for (const auto& c : cases) {
        PdfTestPage page{"1 0 0 rg -30 -30 200 200 re f 0 0 1 rg 0 0 10 10 re f 90 50 10 10 re f"};
        page.mediaBox = "0 0 100 60";
        page.entries = std::string("/CropBox[") + c.crop + "]";
        const auto target = Draw(PdfPagesFile({page}));
        ASSERT_NE(target, nullptr) << c.crop;
        DPKRect box;
        document->GetPage(1)->GetBox(kDPKBoxVisibleSize, &box);
        EXPECT_EQ(box.right - box.left, c.right - c.left) << c.crop;
        EXPECT_EQ(box.top - box.bottom, c.top - c.bottom) << c.crop;
        // The page's own corners: blue at the media box's lower left.
        if (c.left == 0)
            ExpectProbes(*target, {{2, target->height - 3, kBlue}, {target->width - 3, 2, kBlue}, {50, 30, kRed}},
                         std::string("crop-") + std::to_string(static_cast<int>(c.right - c.left)));
    }
}

// The non-separable blend modes mix the hue, saturation and luminosity of
// source and backdrop: a dark blue square (0.1 0.1 0.6) over a light yellow
// one (0.9 0.9 0.2) takes the colours the blend formulas give, as the
// separable modes do. Where the page is not painted the backdrop is empty,
// not the white of the target: the source keeps its own colour there.
TEST_F(DrawFidelityTest, BlendModesMixWithTheBackdropAndNotWithTheEmptyPage)
{
    const uint32_t source = 0xFF191999;
    const struct {
        const char* mode;
        uint32_t color;
    } cases[] = {
        {"Hue", 0xFFCCCCFF},      {"Saturation", 0xFFE0E060}, {"Color", 0xFFCCCCFF},      {"Luminosity", 0xFF2C2C00},
        {"Multiply", 0xFF17171F}, {"SoftLight", 0xFFD3D340},  {"Difference", 0xFFCCCC66},
    };
    for (const auto& c : cases)
        DrawAndProbe("0.9 0.9 0.2 rg 0 0 40 40 re f /B gs 0.1 0.1 0.6 rg 20 0 40 40 re f", "0 0 60 40",
                     std::string("<</ExtGState<</B<</BM/") + c.mode + ">>>>>>",
                     {{10, 20, 0xFFE6E633}, {30, 20, c.color}, {50, 20, source}}, std::string("blend-") + c.mode);
}

// Groups whose objects blend: on the page's left half a yellow backdrop
// (0.9 0.9 0.2), the right half bare; a form group holds two squares, the
// second (x 70..130) over the first (x 40..100). In a knockout group the
// second replaces the first where they overlap: a non-isolated one mixes it
// with the group's backdrop (Multiply with yellow), an isolated one with
// nothing. Blending meets the bare page as an empty backdrop (Screen keeps
// the colour), and an isolated group's blend modes never reach the page.
TEST_F(DrawFidelityTest, GroupsBlendWithTheirOwnBackdrop)
{
    const std::string squares = "0.5 0.5 1 rg 40 20 60 60 re f 0 1 1 rg 70 30 60 60 re f";
    const struct {
        const char* name;
        const char* group;
        std::string content;
        std::vector<Probe> probes;
    } cases[] = {
        {"knockout-multiply",
         "/K true",
         "/Multiply gs " + squares,
         {{50, 40, 0xFF727233}, {85, 40, 0xFF00E533}, {120, 40, 0xFF00FFFF}}},
        {"knockout-isolated-multiply",
         "/K true/I true",
         "/Multiply gs " + squares,
         {{50, 40, 0xFF7F7FFF}, {85, 40, 0xFF00FFFF}, {120, 40, 0xFF00FFFF}}},
        {"knockout-screen",
         "/K true",
         "/Screen gs 0.5 0 0 rg 40 20 60 60 re f 0 0 0.5 rg 70 30 60 60 re f",
         {{50, 40, 0xFFF2E533}, {85, 40, 0xFFE5E599}, {120, 40, 0xFF00007F}}},
        {"isolated-softlight",
         "/I true",
         "/SoftLight gs 0.1 0.1 0.6 rg 40 20 120 60 re f",
         {{60, 40, 0xFF191999}, {140, 40, 0xFF191999}}},
        {"softlight",
         "",
         "/SoftLight gs 0.1 0.1 0.6 rg 40 20 120 60 re f",
         {{60, 40, 0xFFD3D33F}, {140, 40, 0xFF191999}}},
    };
    const int form = PdfPagesFirstFree(1);
    for (const auto& c : cases)
        DrawAndProbe("0.9 0.9 0.2 rg 0 0 100 100 re f /F0 Do", "0 0 200 100",
                     "<</XObject<</F0 " + std::to_string(form) + " 0 R>>>>", c.probes, std::string("group-") + c.name,
                     {{form, StreamBody(std::string("/Type/XObject/Subtype/Form/BBox[0 0 200 100]/Group<</S/"
                                                    "Transparency") +
                                            c.group +
                                            ">>/Resources<</ExtGState<</Multiply<</BM/Multiply>>/Screen<</BM/"
                                            "Screen>>/SoftLight<</BM/SoftLight>>>>>>",
                                        c.content)}});
}

// A line thinner than a pixel keeps its weight: the darkness summed across
// the columns a vertical black line crosses grows with its width in device
// pixels, from a faint floor that keeps zero-width and the narrowest lines
// visible up to full pixels, whether the width comes from w alone or from
// w under a scaling cm, and a stroke alpha fades it further. Drawn at its own
// width, a thin line centred on a pixel stays within that pixel.
TEST_F(DrawFidelityTest, ThinLinesKeepTheirWeight)
{
    const char* const plain = "20.5 5 m 20.5 35 l S";
    const struct {
        const char* setUp;
        const char* line; // within device column 20, from y 5 to 35
        int darkness;     // 255 x width in device pixels
    } cases[] = {
        {"0 w", plain, 51},
        {"0.05 w", plain, 51},
        {"0.3 w", plain, 77},
        {"0.5 w", plain, 128},
        {"0.4 w", "20.8 5 m 20.8 35 l S", 102},
        {"0.75 w", plain, 191},
        {"1 w", plain, 255},
        {"2 w", plain, 510},
        {"10 0 0 10 0 0 cm 0.03 w", "2.05 0.5 m 2.05 3.5 l S", 77},
        {"0.25 0 0 0.25 0 0 cm 2 w", "82 20 m 82 140 l S", 128},
        {"/A gs 0.5 w", plain, 64},
    };
    for (const auto& c : cases) {
        PdfTestPage page{std::string("q ") + c.setUp + " " + c.line + " Q"};
        page.mediaBox = "0 0 40 40";
        page.resources = "<</ExtGState<</A<</CA 0.5>>>>>>";
        const auto target = Draw(PdfPagesFile({page}));
        ASSERT_NE(target, nullptr) << c.setUp;
        target->SavePNG(std::string("pdf-fidelity-thin-") + std::to_string(c.darkness));
        int darkness = 0;
        for (int x = 17; x <= 23; ++x)
            darkness += 255 - static_cast<int>(target->At(x, 20) & 0xFF);
        EXPECT_NEAR(darkness, c.darkness, 16) << c.setUp;
        if (c.darkness < 255) {
            EXPECT_EQ(target->At(19, 20), kWhite) << c.setUp;
            EXPECT_EQ(target->At(21, 20), kWhite) << c.setUp;
        }
        // Beyond the line the page stays white.
        EXPECT_EQ(target->At(15, 20), kWhite) << c.setUp;
    }
}

// An upright or mirrored image covers every device pixel it touches: its
// sides move out to the pixel edges around them (a side within a hundredth
// of an edge stays on it), so a small bitmap such as a glyph of a bitmap
// font keeps its weight instead of losing a part-covered column or row.
TEST_F(DrawFidelityTest, UprightImagesCoverTheWholePixelsTheyTouch)
{
    const std::string grey = "BI /W 4 /H 4 /CS /G /BPC 8 ID " + std::string(16, '\0') + " EI";
    const std::string mask = "BI /W 4 /H 4 /IM true /BPC 1 ID " + std::string(4, '\0') + " EI";
    const struct {
        const char* placement;
        const std::string* image;
        int left, right; // device columns covered, right exclusive
        int top, bottom; // device rows covered on the 40-high page, bottom exclusive
    } cases[] = {
        {"5.4 0 0 5.4 10.6 20.6 cm", &grey, 10, 16, 14, 20}, {"5.4 0 0 5.4 10.3 10.3 cm", &grey, 10, 16, 24, 30},
        {"-5.4 0 0 5.4 16 20.6 cm", &grey, 10, 16, 14, 20},  {"5.4 0 0 -5.4 10.6 26 cm", &grey, 10, 16, 14, 20},
        {"5.4 0 0 5.4 10.6 20.6 cm", &mask, 10, 16, 14, 20}, {"5 0 0 5 10 20 cm", &grey, 10, 15, 15, 20},
        {"5 0 0 5 10.005 20 cm", &grey, 10, 15, 15, 20},     {"0.3 0 0 5 10.2 20 cm", &grey, 10, 11, 15, 20},
    };
    for (const auto& c : cases) {
        PdfTestPage page{std::string("q ") + c.placement + " " + *c.image + " Q"};
        page.mediaBox = "0 0 30 40";
        const auto target = Draw(PdfPagesFile({page}));
        ASSERT_NE(target, nullptr) << c.placement;
        const int row = (c.top + c.bottom) / 2;
        const int column = (c.left + c.right) / 2;
        ExpectProbes(*target,
                     {{c.left - 1, row, kWhite},
                      {c.left, row, kBlack},
                      {c.right - 1, row, kBlack},
                      {c.right, row, kWhite},
                      {column, c.top - 1, kWhite},
                      {column, c.top, kBlack},
                      {column, c.bottom - 1, kBlack},
                      {column, c.bottom, kWhite}},
                     std::string("grid-") + std::to_string(&c - cases));
    }
}

} // namespace

} // namespace ORVIA_UNITY_ID
