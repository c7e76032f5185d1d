/*
 * Runs the decorator over a real font engine and checks which answers it passes through and which
 * it changes for vertical text. Small fonts are built and written to scratch files, then selected
 * through the decorator, which forwards to the attached engine. Vertical mode centres the line on
 * its axis, so ascent and descent become half the line height each way. The engine must be
 * initialised before use and stays the caller's.
 */
#include "Engine/Layout/Font/MPFontEngineDecorator.h"

#include <gtest/gtest.h>

#include "Engine/Layout/Font/MPFontEngine.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"

namespace ORVIA_UNITY_ID {

using namespace testfonts;

namespace {

class DecoratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(latin.Write(LatinTestFont().Build()));
        ASSERT_TRUE(cjk.Write(CjkTestFont().Build()));
        // The status codes differ: InitEngine returns 0 on success, while selecting a font returns
        // 1.
        ASSERT_EQ(engine.InitEngine(), 0);
        decorator.AttachEngine(&engine);
    }
    ScratchFile latin;
    ScratchFile cjk;
    CMPFontEngine engine{kLayoutUnitPixel, 0};
    CMPFontEngineDecorator decorator;
};

TEST_F(DecoratorTest, HorizontalPassesThrough)
{
    ASSERT_EQ(decorator.SelectFontFile(cjk.WidePath().c_str(), 10, 1, 1), 1);
    EXPECT_DOUBLE_EQ(decorator.GetAscent(), 8.8);
    EXPECT_DOUBLE_EQ(decorator.GetDescent(), -1.2);
    EXPECT_DOUBLE_EQ(decorator.GetCharAdvance(0x4E2D), 10);
    EXPECT_FALSE(decorator.IsTallFont());
}

TEST_F(DecoratorTest, VerticalMetrics)
{
    ASSERT_EQ(decorator.SelectFontFile(cjk.WidePath().c_str(), 10, 1, 1), 1);
    decorator.SetVertical(1);
    // Line height 10 against a maximum advance of 10 in this font.
    EXPECT_DOUBLE_EQ(decorator.GetLineHeight(), 10);
    // Half of the line height of 10 on each side; the font's own 8.8 and -1.2 remain available
    // through the two calls below.
    EXPECT_DOUBLE_EQ(decorator.GetAscent(), 5);
    EXPECT_DOUBLE_EQ(decorator.GetDescent(), -5);
    EXPECT_DOUBLE_EQ(decorator.GetFontAscent(), 8.8);
    EXPECT_DOUBLE_EQ(decorator.GetFontDescent(), -1.2);
    EXPECT_EQ(decorator.HasKerning(), 0);
    // Upright: the vertical advance; half the ink width above and below.
    EXPECT_DOUBLE_EQ(decorator.GetCharAdvance(0x4E2D), 10);
    EXPECT_DOUBLE_EQ(decorator.GetCharTop(0x4E2D), 4);
    EXPECT_DOUBLE_EQ(decorator.GetCharBottom(0x4E2D), -4);

    // A font without vertical metrics: upright characters advance by the
    // line height, rotated ones by their horizontal advance.
    ASSERT_EQ(decorator.SelectFontFile(latin.WidePath().c_str(), 10, 1, 1), 1);
    EXPECT_DOUBLE_EQ(decorator.GetLineHeight(), 10);
    EXPECT_DOUBLE_EQ(decorator.GetCharAdvance('a'), 5);
    decorator.SetUprightOverride('a', 1);
    EXPECT_DOUBLE_EQ(decorator.GetCharAdvance('a'), 10);
    EXPECT_FALSE(decorator.IsUprightChar('b'));
    EXPECT_FALSE(decorator.IsUprightChar('a')); // the override held only until another character was asked
}

TEST_F(DecoratorTest, WiderMaximumAdvanceWidensVerticalLines)
{
    TrueTypeFontBuilder wide = CjkTestFont();
    // This one glyph raises the maximum advance to 20 at size 10. A vertical line takes the larger
    // of that and the line height of 10.
    wide.AddBox(0x4E00 + 0x100, 2000);
    ScratchFile file;
    ASSERT_TRUE(file.Write(wide.Build()));
    ASSERT_EQ(decorator.SelectFontFile(file.WidePath().c_str(), 10, 1, 1), 1);
    decorator.SetVertical(1);
    EXPECT_DOUBLE_EQ(decorator.GetLineHeight(), 20);
    EXPECT_DOUBLE_EQ(decorator.GetAscent(), 10);
}

TEST(Decorator, CallersEngineOutlivesIt)
{
    CMPFontEngine engine(kLayoutUnitPixel, 0);
    ASSERT_EQ(engine.InitEngine(), 0);
    {
        CMPFontEngineDecorator decorator;
        decorator.AttachEngine(&engine);
        decorator.ReleaseEngine();
    }
    // The engine still answers after the decorator is released and destroyed.
    EXPECT_EQ(engine.SetScriptHint(1), 1);
    CMPFontEngineDecorator empty;
    // With no engine attached the calls return 0 and need no check by the caller.
    EXPECT_EQ(empty.SelectFontFile(L"x", 10, 1, 1), 0);
    EXPECT_EQ(empty.GetCharAdvance('a'), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
