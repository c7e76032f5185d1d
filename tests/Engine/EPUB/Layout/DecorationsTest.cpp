/*
 * Checks two calculations used for drawing: the line style and pixel width of a border side, and
 * the scale and origin that fit an image's box into a viewport. Both return their results through
 * reference parameters. The cases are tables of inputs with results worked out by hand.
 */
#include "Engine/EPUB/Layout/Decorations.h"

#include <gtest/gtest.h>

#include "Engine/EPUB/Layout/Lengths.h"
#include "Engine/EPUB/Style/ContentRecords.h"

namespace ORVIA_UNITY_ID {

TEST(Decorations, BorderLineStyles)
{
    __EKLAYOUTPARAM param;
    CEPKLengths lengths(param);
    // Three points at the default 96 dpi are 3 * 96 / 72 = 4 px. Groove and outset are drawn as
    // solid lines, and a hidden side still reports its width although its style is none.
    struct Case {
        int lineStyle, widthKind;
        EPKLength width;
        int style;
        double px;
    } cases[] = {
        {EPKBorderStyle::kDotted, EPKWidthKind::kThin, {}, EPKLineStyle::kDotted, 1.0},
        {EPKBorderStyle::kDashed, EPKWidthKind::kMedium, {}, EPKLineStyle::kDashed, 1.5},
        {EPKBorderStyle::kDouble, EPKWidthKind::kThick, {}, EPKLineStyle::kDouble, 2.0},
        {EPKBorderStyle::kSolid, EPKWidthKind::kLength, {EPKUnit::kPt, 3}, EPKLineStyle::kSolid, 4.0},
        {EPKBorderStyle::kGroove, EPKWidthKind::kUnset, {}, EPKLineStyle::kSolid, 0},
        {EPKBorderStyle::kOutset, EPKWidthKind::kThin, {}, EPKLineStyle::kSolid, 1.0},
        {EPKBorderStyle::kHidden, EPKWidthKind::kThin, {}, EPKLineStyle::kNone, 1.0},
        {0, EPKWidthKind::kUnset, {}, EPKLineStyle::kNone, 0},
    };
    for (const Case& c : cases) {
        EPKBorderSide side;
        side.LineStyle = c.lineStyle;
        side.WidthKind = c.widthKind;
        side.Width = c.width;
        int style = -1;
        double width = -1;
        GetBorderLineStyle(side, lengths, style, width);
        EXPECT_EQ(style, c.style) << c.lineStyle;
        EXPECT_DOUBLE_EQ(width, c.px) << c.lineStyle;
        // Visibility is expected to follow the style number alone, whatever the width.
        EXPECT_EQ(EPKIsVisibleBorder(side), c.lineStyle >= 3);
    }
}

TEST(Decorations, FitImage)
{
    EPKFitBox box{0, 0, 100, 50};
    EPKFitBox viewport{10, 20, 210, 220}; // 200 square
    // The two ratios are 200 / 100 = 2 and 200 / 50 = 4. Without slice the smaller one wins and
    // the whole image shows; with slice the larger one fills the viewport. The spare room is then
    // shared out: centred, y is 20 + (200 - 100) / 2 = 70, and under slice x is 10 + (200 - 400) /
    // 2 = -90.
    struct Case {
        bool alignment;
        int alignX, alignY;
        bool slice;
        double scale, x, y;
    } cases[] = {
        {false, 0, 0, false, 2, 10, 20}, {true, 2, 2, false, 2, 10, 70}, // mid: 200 x 100 centred vertically
        {true, 1, 1, false, 2, 10, 20},                                  // min
        {true, 3, 3, false, 2, 10, 120},                                 // max
        {true, 2, 2, true, 4, -90, 20},                                  // slice: 400 x 200, centred across
    };
    for (const Case& c : cases) {
        EPKSvgViewport alignment;
        alignment.alignX = c.alignX;
        alignment.alignY = c.alignY;
        alignment.slice = c.slice;
        double scale = 0, x = 0, y = 0;
        // A null alignment places the image at the viewport's top left, as min does.
        FitImage(box, c.alignment ? &alignment : nullptr, viewport, scale, x, y);
        EXPECT_DOUBLE_EQ(scale, c.scale) << c.alignX << c.slice;
        EXPECT_DOUBLE_EQ(x, c.x) << c.alignX << c.slice;
        EXPECT_DOUBLE_EQ(y, c.y) << c.alignX << c.slice;
    }
    // A view box of zero size counts as none: no division by zero.
    for (EPKFitBox empty : {EPKFitBox{0, 0, 0, 50}, EPKFitBox{0, 0, 100, 0}, EPKFitBox{5, 5, 5, 5}}) {
        double scale = 0, x = 0, y = 0;
        EPKSvgViewport alignment;
        FitImage(empty, &alignment, viewport, scale, x, y);
        EXPECT_EQ(scale, 1);
        EXPECT_EQ(x, 10);
        EXPECT_EQ(y, 20);
    }
}

}  // namespace ORVIA_UNITY_ID
