#include "Engine/PDF/Graphics/TilingPattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Path.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "Engine/Render/Image/DrawBitmap.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

struct StateDeleter {
    void operator()(CDPKGState* state) const { delete state; }
};
using StatePtr = std::unique_ptr<CDPKGState, StateDeleter>;

// The page's user space (y up) to the pixels of a 100 x 100 target.
const DPKMatrix kToDevice{1, 0, 0, -1, 0, 100};

class TilingFixture : public ::testing::Test {
protected:
    TilingFixture() : cache(&doc) { resources.Init(&doc, &pageResources, nullptr, &cache, false); }

    // A pattern over content with the dictionary entries given, loaded and
    // its cell recorded.
    using PatternPtr = std::unique_ptr<CDPKTilingPattern, void (*)(CDPKTilingPattern*)>;
    PatternPtr MakePattern(const std::string& content, std::initializer_list<std::pair<const char*, CDPKValue>> entries)
    {
        CDPKValue dict = doc.Dict({{"PatternType", PdfInteger(1)}, {"PaintType", PdfInteger(1)}});
        for (const auto& entry : entries)
            dict.GetDict()->Set(doc.Name(entry.first), entry.second);
        // The test's own reference.
        PatternPtr pattern(new CDPKTilingPattern, [](CDPKTilingPattern* p) { p->Release(); });
        pattern->AddRef();
        pattern->SetResources(&resources);
        pattern->SetSource(PdfStreamOf(dict, content), PdfRef(7, 0));
        loaded = pattern->Load();
        if (loaded) {
            StatePtr state(CDPKGState::InitDefaults(CDPKGState::Create()));
            auto* cell = new CDPKResourceUseList;
            pattern->Record(cell, state.get());
            pattern->SetRecordedCell(cell);
        }
        return pattern;
    }
    // Draws the pattern for the target's area, then fills the whole target
    // with it.
    void Fill(CDPKTilingPattern& pattern, PixelTarget& pixels)
    {
        CPDFDrawDevice device;
        CDrawCanvas* canvas = device.CreateTargetCanvas(1, &pixels.buffer, nullptr, nullptr);
        StatePtr state(CDPKGState::InitDefaults(CDPKGState::Create()));
        state->fillColorSpace = resources.GetColorSpace("Pattern");
        state->fillPattern = &pattern;
        pattern.AddRef();
        EXPECT_EQ(pattern.Draw(&device, canvas, kToDevice, nullptr, 4, state.get(), nullptr, nullptr), 1);
        CDPKPath path;
        path.AddSegment(kDPKSegmentRect, 0, 0, pixels.width, pixels.height, 0, 0);
        path.paintOp = kDPKPaintFill;
        path.Draw(&device, canvas, kToDevice, nullptr, 4, state.get(), nullptr, nullptr);
        device.ReleaseCanvas(canvas);
    }
    // The pixel at user-space (x, y).
    static uint32_t At(const PixelTarget& pixels, int x, int y) { return pixels.At(x, 99 - y); }

    PdfStreamAccessScope access;
    CPdfDocumentDouble doc;
    CDPKValue pageResources = doc.Dict({});
    CDPKResourceCache cache;
    CDPKResources resources;
    bool loaded = false;
};

} // namespace

TEST_F(TilingFixture, LoadReadsTheDictionary)
{
    auto defaults = MakePattern("", {});
    ASSERT_TRUE(loaded);
    EXPECT_EQ(defaults->GetPaintType(), 1);
    EXPECT_EQ(defaults->GetTilingType(), 1);
    EXPECT_EQ((std::vector<double>(defaults->GetPatternBBox(), defaults->GetPatternBBox() + 4)), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_DOUBLE_EQ(defaults->GetXStep(), 1);
    EXPECT_DOUBLE_EQ(defaults->GetYStep(), 1);
    EXPECT_DOUBLE_EQ(defaults->GetMatrix().a, 1);

    auto full = MakePattern("", {{"PaintType", PdfInteger(2)},
                                 {"TilingType", PdfInteger(3)},
                                 {"BBox", PdfNumbers({-1, -2, 3, 4})},
                                 {"XStep", PdfReal(-2.5)},
                                 {"YStep", PdfInteger(6)},
                                 {"Matrix", PdfNumbers({2, 0, 0, 2, 5, 5})}});
    ASSERT_TRUE(loaded);
    EXPECT_EQ(full->GetPaintType(), 2);
    EXPECT_EQ(full->GetTilingType(), 3);
    EXPECT_EQ((std::vector<double>(full->GetPatternBBox(), full->GetPatternBBox() + 4)), (std::vector<double>{-1, -2, 3, 4}));
    EXPECT_DOUBLE_EQ(full->GetXStep(), -2.5);
    EXPECT_DOUBLE_EQ(full->GetMatrix().e, 5);

    // A box of three numbers and a matrix of four keep their defaults.
    auto partial = MakePattern("", {{"BBox", PdfNumbers({0, 0, 5})}, {"Matrix", PdfNumbers({2, 0, 0, 2})}});
    ASSERT_TRUE(loaded);
    EXPECT_DOUBLE_EQ(partial->GetPatternBBox()[2], 1);
    EXPECT_DOUBLE_EQ(partial->GetMatrix().a, 1);

    MakePattern("", {{"PatternType", PdfInteger(2)}});
    EXPECT_FALSE(loaded);
    // A pattern stream without a reference is not taken.
    CDPKTilingPattern direct;
    direct.SetSource(PdfStreamOf(doc.Dict({{"PatternType", PdfInteger(1)}}), ""), CDPKValue());
    EXPECT_FALSE(direct.Load());
}

// A 10 x 10 cell with a black 5 x 5 square in its lower left corner, drawn
// small (one cell layer repeated by the brush) and large (the cells tiled
// one by one into a layer of the area).
TEST_F(TilingFixture, SmallAndLargeCellsTileTheSame)
{
    const struct {
        const char* what;
        double scale;
        bool small;
    } cases[] = {{"small", 1, true}, {"large", 12, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto pattern = MakePattern("0 g 0 0 5 5 re f", {{"BBox", PdfNumbers({0, 0, 10, 10})},
                                                        {"XStep", PdfInteger(10)},
                                                        {"YStep", PdfInteger(10)},
                                                        {"Matrix", PdfNumbers({c.scale, 0, 0, c.scale, 0, 0})}});
        ASSERT_TRUE(loaded);
        ASSERT_NE(pattern->GetRecordedCell(), nullptr);
        ASSERT_EQ(pattern->GetRecordedCell()->Count(), 1);
        PixelTarget pixels(100, 100);
        Fill(*pattern, pixels);
        pixels.SavePNG(std::string("pdf-tiling-") + c.what);
        ASSERT_NE(pattern->GetCellLayer(), nullptr);
        EXPECT_EQ(pattern->GetCellLayer()->GetWidth() < 100, c.small);
        const double s = c.scale;
        // Inside the square of cells (0, 0) and (1, 1), and beside them.
        for (int cell = 0; cell < (c.small ? 8 : 1); ++cell) {
            const int x0 = static_cast<int>(cell * 10 * s);
            EXPECT_EQ(At(pixels, x0 + int(2 * s), x0 + int(2 * s)), 0xFF000000u) << cell;
            EXPECT_EQ(At(pixels, x0 + int(7 * s), x0 + int(7 * s)), 0xFFFFFFFFu) << cell;
            EXPECT_EQ(At(pixels, x0 + int(2 * s), x0 + int(7 * s)), 0xFFFFFFFFu) << cell;
        }
    }
}

TEST_F(TilingFixture, StepsBeyondTheBoxAndZeroSteps)
{
    // XStep 20 with a 10-wide box: every other 10 units stay empty.
    auto gap =
        MakePattern("0 g 0 0 10 10 re f",
                    {{"BBox", PdfNumbers({0, 0, 10, 10})}, {"XStep", PdfInteger(20)}, {"YStep", PdfInteger(-10)}});
    PixelTarget gapPixels(100, 100);
    Fill(*gap, gapPixels);
    for (int x : {5, 45, 85})
        EXPECT_EQ(At(gapPixels, x, 55), 0xFF000000u) << x;
    for (int x : {15, 55, 95})
        EXPECT_EQ(At(gapPixels, x, 55), 0xFFFFFFFFu) << x;

    // A zero step paints the one cell: no division by zero, no endless grid.
    auto once =
        MakePattern("0 g 0 0 10 10 re f",
                    {{"BBox", PdfNumbers({0, 0, 10, 10})}, {"XStep", PdfInteger(0)}, {"YStep", PdfInteger(10)}});
    PixelTarget oncePixels(100, 100);
    Fill(*once, oncePixels);
    EXPECT_EQ(At(oncePixels, 5, 5), 0xFF000000u);
    EXPECT_EQ(At(oncePixels, 15, 5), 0xFFFFFFFFu);
    oncePixels.SavePNG("pdf-tiling-zero-step");
}

// A box far larger than its tiny steps asks for millions of cells: the
// drawing stays bounded and still paints.
TEST_F(TilingFixture, AHugeGridIsBounded)
{
    auto huge =
        MakePattern("0 g 0 0 1 1 re f",
                    {{"BBox", PdfNumbers({0, 0, 1000, 1000})}, {"XStep", PdfReal(0.01)}, {"YStep", PdfReal(0.01)}});
    PixelTarget pixels(100, 100);
    const auto start = std::chrono::steady_clock::now();
    Fill(*huge, pixels);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_LT(pixels.Count(0xFFFFFFFF), 100 * 100);
}

}  // namespace ORVIA_UNITY_ID
