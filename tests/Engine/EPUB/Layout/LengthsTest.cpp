/*
 * Pins down how CEPKLengths turns lengths, font sizes, picture sizes and SVG sizes into pixels,
 * and how ClampLength bounds a number. A test fills a layout parameter record, builds the
 * converter from it and compares results with values worked out by hand. The converter follows
 * later changes to that record, so the record has to outlive it. Expected pixels depend on the
 * fontScale a test sets as well as on the length itself.
 */
#include "Engine/EPUB/Layout/Lengths.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Engine/EPUB/Style/ContentRecords.h"

namespace ORVIA_UNITY_ID {

namespace {

EPKLength L(int unit, double value) { return {unit, value}; }

} // namespace

TEST(Lengths, UnitsToPixels)
{
    __EKLAYOUTPARAM param; // 10 pt, 96 dpi, scale 1
    CEPKLengths lengths(param);
    CEPKStyle style;
    style.MakeFont()->Size = L(EPKUnit::kPt, 12); // 16 px
    // With the 12 pt font 2 em is 32 px, and ex counts as a full em. kBaseMultiple works from the
    // 10 pt of param and not from the style: 10 * 96 / 72 * 1.2 = 16. kUnset and kAuto ignore
    // their value of 5 and give 0.
    struct Case {
        EPKLength length;
        double reference;
        double px;
    } cases[] = {
        {L(EPKUnit::kPc, 2), 0, 32},
        {L(EPKUnit::kPx, 7), 0, 7},
        {L(EPKUnit::kNumber, 3), 0, 3},
        {L(EPKUnit::kPt, 72), 0, 96},
        {L(EPKUnit::kIn, 1.5), 0, 144},
        {L(EPKUnit::kCm, 2.54), 0, 96},
        {L(EPKUnit::kMm, 25.4), 0, 96},
        {L(EPKUnit::kEm, 2), 0, 32},
        {L(EPKUnit::kEx, 2), 0, 32},
        {L(EPKUnit::kPercent, 25), 400, 100},
        {L(EPKUnit::kBaseMultiple, 1.2), 0, 16},
        {L(EPKUnit::kUnset, 5), 0, 0},
        {L(EPKUnit::kAuto, 5), 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(lengths.LengthToPx(c.length, c.reference, &style), c.px, 1e-9)
            << c.length.Unit << " " << c.length.Value;

    // Starts at -1 so that the 0 for the unknown unit 99 is seen to be written. False means the
    // unit needs a font or a reference size; an unknown unit is not refused but counts as a length
    // of 0.
    double px = -1;
    EXPECT_FALSE(lengths.AbsoluteLengthToPx(L(EPKUnit::kEm, 1), px));
    EXPECT_FALSE(lengths.AbsoluteLengthToPx(L(EPKUnit::kPercent, 1), px));
    EXPECT_TRUE(lengths.AbsoluteLengthToPx(L(99, 1), px));
    EXPECT_EQ(px, 0);
    double factor = 0;
    EXPECT_TRUE(CEPKLengths::RelativeFactor(L(EPKUnit::kPercent, 150), factor));
    EXPECT_EQ(factor, 1.5);
    EXPECT_TRUE(CEPKLengths::RelativeFactor(L(EPKUnit::kEx, 2), factor));
    EXPECT_EQ(factor, 2);
    EXPECT_FALSE(CEPKLengths::RelativeFactor(L(EPKUnit::kPx, 2), factor));
    EXPECT_NEAR(lengths.PxToMillimetres(96), 25.4, 1e-12);
    EXPECT_NEAR(lengths.PointsToPx(72), 96, 1e-12);
}

TEST(Lengths, ZoomScalesAbsoluteLengths)
{
    __EKLAYOUTPARAM param;
    param.fontScale = 2;
    CEPKLengths lengths(param);
    // 96 px to the inch times the zoom of 2. The px unit is zoomed too, so 5 becomes 10. Neither
    // unit looks at a style, hence the null.
    EXPECT_NEAR(lengths.LengthToPx(L(EPKUnit::kIn, 1), 0, nullptr), 192, 1e-9);
    EXPECT_NEAR(lengths.LengthToPx(L(EPKUnit::kPx, 5), 0, nullptr), 10, 1e-9);
    EXPECT_NEAR(lengths.PointsToPx(72), 96, 1e-9); // points convert without the zoom
}

TEST(Lengths, FontSize)
{
    __EKLAYOUTPARAM param;
    param.fontScale = 1.5;
    CEPKLengths lengths(param);
    // 10 pt is 13.33 px at 96 dpi, and times 1.5 that is 20. A missing style and a style without a
    // font group both fall back to it.
    EXPECT_NEAR(lengths.FontSizePx(nullptr), 20, 1e-9);
    CEPKStyle style;
    EXPECT_NEAR(lengths.FontSizePx(&style), 20, 1e-9); // no font group
    // Relative sizes start from the default of 20 px: 150 percent gives 30, and the 0.5 em further
    // down gives 10.
    style.MakeFont()->Size = L(EPKUnit::kPercent, 150);
    EXPECT_NEAR(lengths.FontSizePx(&style), 30, 1e-9);
    // The record changes after lengths was built, and the change must take effect. The limit is in
    // points and is zoomed as well: 16 * 96 / 72 * 1.5 = 32.
    param.maxFontSize = 16; // limit 32 px: 30 stands
    EXPECT_NEAR(lengths.FontSizePx(&style), 30, 1e-9);
    param.maxFontSize = 12; // limit 24 px
    EXPECT_NEAR(lengths.FontSizePx(&style), 24, 1e-9);
    // 0 means no limit; read as a real maximum it would cut the 10 px expected below.
    param.maxFontSize = 0;
    style.MakeFont()->Size = L(EPKUnit::kEm, 0.5);
    EXPECT_NEAR(lengths.FontSizePx(&style), 10, 1e-9);
    style.MakeFont()->Size = L(EPKUnit::kPx, 0);
    EXPECT_NEAR(lengths.FontSizePx(&style), 20, 1e-9); // too small: the default
    // NaN compares false with any number, so a plain "smaller than" check would let it through to
    // the layout.
    style.MakeFont()->Size = L(EPKUnit::kPx, std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR(lengths.FontSizePx(&style), 20, 1e-9);
}

TEST(Lengths, ImageBoxes)
{
    __EKLAYOUTPARAM param;
    param.fontScale = 1.5;
    CEPKLengths lengths(param);
    int registered = 0;
    lengths.SetImageRegistration([&](const EPKImageRef&) { ++registered; });
    // An empty path plays the picture whose size can't be read. Otherwise the size is 400 x 300,
    // which the zoom of 1.5 makes 600 x 450.
    lengths.SetImageSizeQuery([](const EPKImageRef& image, int& w, int& h) {
        if (image.path.GetLength() == 0)
            return false;
        w = 400;
        h = 300;
        return true;
    });
    EPKImageRef image;
    image.path = CWideString(L"a.png");
    EPKImageRef unreadable;

    // aw and ah are the space available, w and h the expected box. 600 x 450 in 500 x 500 shrinks
    // to 500 x 375. With both sides given each is clamped alone, so 1500 x 1500 becomes 300 x 200
    // and the proportions go. Without a size or without space the box is 1 x 1.
    struct Case {
        const char* name;
        const EPKImageRef* image;
        EPKLength width, height;
        double aw, ah;
        int w, h;
    } cases[] = {
        {"zoomed then fitted", &image, {}, {}, 500, 500, 500, 375},
        {"fits", &image, {}, {}, 700, 700, 600, 450},
        // 100 px at zoom 1.5 is 150; the ratio comes from the zoomed 600 x 450
        {"css width keeps ratio", &image, L(EPKUnit::kPx, 100), {}, 800, 800, 150, 112},
        {"css height keeps ratio", &image, {}, L(EPKUnit::kPx, 100), 800, 800, 200, 150},
        {"both larger, clamped per side", &image, L(EPKUnit::kPx, 1000), L(EPKUnit::kPx, 1000), 300, 200, 300, 200},
        {"unreadable", &unreadable, {}, {}, 500, 500, 1, 1},
        {"no space", &image, {}, {}, -20, 500, 1, 1},
        {"taller than space", &image, {}, {}, 1000, 225, 300, 225},
    };
    for (const Case& c : cases) {
        CEPKStyle style;
        style.MakeBox()->Width = c.width;
        style.MakeBox()->Height = c.height;
        int w = 0, h = 0;
        lengths.ImageBoxSize(c.image, &style, w, h, c.aw, c.ah);
        EXPECT_EQ(w, c.w) << c.name;
        EXPECT_EQ(h, c.h) << c.name;
    }
    // One registration for each of the eight cases, including the unreadable picture and the one
    // without space.
    EXPECT_EQ(registered, 8);
}

TEST(Lengths, SvgBoxes)
{
    __EKLAYOUTPARAM param;
    CEPKLengths lengths(param);
    struct Case {
        const char* name;
        EPKLength width, height;
        bool viewBox;
        double vw, vh;
        int w, h;
    } cases[] = {
        {"size given", L(EPKUnit::kPx, 100), L(EPKUnit::kPx, 50), false, 0, 0, 100, 50},
        {"width and view box", L(EPKUnit::kPx, 100), {}, true, 200, 100, 100, 50},
        {"view box only, fitted", {}, {}, true, 1200, 600, 400, 200},
        {"no size, no view box: the space", {}, {}, false, 0, 0, 400, 400},
        // Nothing to take proportions from: no division by zero, a 1 x 1 box.
        {"zero view box", L(EPKUnit::kPx, 100), {}, true, 0, 0, 1, 1},
        {"negative view box counts by size", {}, L(EPKUnit::kPx, 40), true, -80, -40, 80, 40},
    };
    for (const Case& c : cases) {
        EPKSvgPicture svg;
        svg.width = c.width;
        svg.height = c.height;
        // A null viewport means no view box at all, and then the SVG takes the space. That differs
        // from a view box of 0 x 0, which is present but gives no proportions.
        if (c.viewBox) {
            svg.viewport = std::make_unique<EPKSvgViewport>();
            svg.viewport->viewBox = {0, 0, c.vw, c.vh};
        }
        int w = 0, h = 0;
        lengths.SvgBoxSize(svg, w, h, 400, 400, nullptr);
        EXPECT_EQ(w, c.w) << c.name;
        EXPECT_EQ(h, c.h) << c.name;
    }
}

TEST(Lengths, ClampLength)
{
    // The limit holds on both sides of zero, infinities included. NaN has no side to be clamped to
    // and becomes 0.
    EXPECT_EQ(ClampLength(1e9, 80000), 80000);
    EXPECT_EQ(ClampLength(-1e300, 80000), -80000);
    EXPECT_EQ(ClampLength(std::numeric_limits<double>::quiet_NaN(), 10), 0);
    EXPECT_EQ(ClampLength(-std::numeric_limits<double>::infinity(), 10), -10);
    EXPECT_EQ(ClampLength(12.5, 80000), 12.5);
}

}  // namespace ORVIA_UNITY_ID
