/*
 * Fills a path list and a text run list and reads them back through their getters. The path tests
 * open a path with AddSubpath or SetLastValue, then let CopyStyle and SetLastValue work on the
 * current one. The text test builds one run from glyphs, adds it twice and compares the stored
 * copies with the source. Clear comes last for stored nodes, so pointers read earlier are not used
 * after it.
 */
#include "Engine/PDF/Graphics/GraphicsList.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Graphics/TextList.h"

namespace ORVIA_UNITY_ID {

namespace {

// One number serves as fill colour, stroke colour and line width, so an expected value tells which
// call supplied it. Winding is 0 because a fresh path is expected to hold 1.
DPKGraphicsPath Style(int kind, uint32_t color)
{
    DPKGraphicsPath style;
    style.styleKind = kind;
    style.fillColor = color;
    style.strokeColor = color;
    style.winding = 0;
    style.lineWidth = color;
    return style;
}

} // namespace

TEST(GraphicsList, TheFirstStyleOfEachGroupWins)
{
    // Styles are numbered from 1 in call order. In {2, 2, 3} the first 2 sets stroke colour 1, the
    // second is ignored and the 3 sets fill colour 3.
    const struct {
        std::vector<int> kinds;
        int result;
        uint32_t fill;
        uint32_t stroke;
    } cases[] = {
        {{3, 2}, kDPKStyleFillStroke, 1, 2},    {{2, 3}, kDPKStyleFillStroke, 2, 1}, {{3, 3}, kDPKStyleFill, 1, 0},
        {{2, 2, 3}, kDPKStyleFillStroke, 3, 1}, {{0, 5}, kDPKStyleNone, 0, 0},
    };
    for (const auto& c : cases) {
        CDPKGraphicsList list;
        list.CopyStyle(nullptr); // no current path: nothing
        const DPKSegmentNode segment;
        list.AddSubpath(&segment);
        uint32_t color = 1;
        for (int kind : c.kinds) {
            const DPKGraphicsPath style = Style(kind, color++);
            list.CopyStyle(&style);
        }
        const DPKGraphicsPath* path = list.GetCurrentPath();
        EXPECT_EQ(path->styleKind, c.result);
        EXPECT_EQ(path->fillColor, c.fill);
        EXPECT_EQ(path->strokeColor, c.stroke);
        // Winding turns 0 once a fill style has been taken and stays at 1 without one, as in {0,
        // 5}.
        EXPECT_EQ(path->winding, c.fill != 0 ? 0 : 1);
        EXPECT_NE(path->segments, &segment); // a copy
    }
}

TEST(GraphicsList, ClipIdentityAndRecords)
{
    CDPKGraphicsList list;
    list.SetLastValue(0);
    EXPECT_EQ(list.GetFirstPath(), nullptr);
    // A first identity without a path gets an empty path to hold it.
    list.SetLastValue(42);
    ASSERT_NE(list.GetFirstPath(), nullptr);
    EXPECT_EQ(list.GetFirstPath()->clipIdentity, 42u);
    EXPECT_EQ(list.GetFirstPath()->winding, 1);
    list.AddSubpath(nullptr);
    list.SetLastValue(7);
    EXPECT_EQ(list.GetCurrentPath()->clipIdentity, 7u);
    EXPECT_EQ(list.GetPreviousPath(), list.GetFirstPath());

    DPKGraphicsOp op;
    op.op = kDPKGraphicsStroke;
    list.AddSegment(op);
    op.op = kDPKGraphicsEndPath;
    list.AddSegment(op);
    ASSERT_NE(list.GetFirstOp(), nullptr);
    EXPECT_EQ(list.GetFirstOp()->next->op, kDPKGraphicsEndPath);
    list.Clear();
    EXPECT_EQ(list.GetFirstOp(), nullptr);
    EXPECT_EQ(list.GetFirstPath(), nullptr);
    list.AddSubpath(nullptr); // filled again after Clear
    EXPECT_NE(list.GetCurrentPath(), nullptr);
}

TEST(TextList, RunBoxesAndCopies)
{
    // Glyphs far into negative coordinates: the box is theirs alone.
    DPKTextRun run;
    // Order is left, top, right, bottom with y upward, so the union takes the larger top: max(-20,
    // -18) = -18. A box that started at zero would leave top and right at 0.
    const double boxes[2][4] = {{-500, -20, -490, -30}, {-489, -18, -470, -31}};
    for (const auto& b : boxes) {
        auto* glyph = new DPKTextGlyph;
        glyph->left = b[0];
        glyph->top = b[1];
        glyph->right = b[2];
        glyph->bottom = b[3];
        glyph->glyphName = L"a";
        run.AddGlyph(glyph);
    }
    EXPECT_DOUBLE_EQ(run.box.left, -500);
    EXPECT_DOUBLE_EQ(run.box.top, -18);
    EXPECT_DOUBLE_EQ(run.box.right, -470);
    EXPECT_DOUBLE_EQ(run.box.bottom, -31);
    run.strokeRed = 255;
    run.fillRed = 9;
    run.text = L"ab";

    DPKSegmentNode clip;
    clip.kind = 5;
    CDPKTextList list;
    list.AddRun(&run, &clip);
    list.AddRun(&run, nullptr);
    list.AddRun(nullptr, nullptr);
    const DPKTextRun* copy = list.GetFirstRun();
    ASSERT_NE(copy, nullptr);
    // The source holds 255 here but the copy is expected to hold 0, while the fill value 9 comes
    // across.
    EXPECT_EQ(copy->strokeRed, 0);
    EXPECT_EQ(copy->fillRed, 9);
    EXPECT_TRUE(copy->text == L"ab");
    ASSERT_NE(copy->glyphs, nullptr);
    EXPECT_NE(copy->glyphs, run.glyphs);
    ASSERT_NE(copy->glyphs->next, nullptr);
    EXPECT_EQ(copy->glyphs->next->next, nullptr);
    EXPECT_DOUBLE_EQ(copy->box.left, -500);
    ASSERT_NE(copy->clipPath, nullptr);
    EXPECT_EQ(copy->clipPath->kind, 5);
    // The null run added nothing: the second copy is still the last.
    EXPECT_EQ(copy->next, list.GetLastRun());
    EXPECT_EQ(list.GetLastRun()->clipPath, nullptr);
    list.Clear();
    EXPECT_EQ(list.GetFirstRun(), nullptr);
}

}  // namespace ORVIA_UNITY_ID
