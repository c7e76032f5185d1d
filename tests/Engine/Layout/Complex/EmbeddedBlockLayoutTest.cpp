/*
 * Lays out nested runs as a block of stacked lines and checks where the text is cut, how wide and
 * high the block gets, and how justified lines stretch. The test double engine is attached to a
 * decorator and the decorator to the layout, so measured widths are simple numbers that can be
 * added by hand. One helper fills the item and runs the layout. The other regroups the resulting
 * flat glyph list into strings, one for each line, which the tests compare with the expected cuts.
 */
#include "Engine/Layout/Complex/EmbeddedBlockLayout.h"

#include <gtest/gtest.h>

#include <mutex>

#include <linebreak.h>

#include "support/fonts/LayoutDoubles.h"

namespace ORVIA_UNITY_ID {

using namespace layouttest;

namespace {

// The objects hold pointers to each other, so their order matters: members are destroyed in
// reverse, and the layout and decorator go before the engine they point at.
class EmbeddedBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs again for each test, but the line-break library needs its initialisation only
        // once in the process.
        static std::once_flag once;
        std::call_once(once, [] { init_linebreak(); });
        decorator.AttachEngine(&engine);
        layout.AttachFontEngine(&decorator);
    }

    // Lays out one run of Serif text at size 10 (letters 5 wide, space 2.5).
    int Layout(const wchar_t* text, int lines, double room, int alignment = 0, int start = 0)
    {
        // Nothing is copied here: item points at sub and sub at the text, so the text must live
        // until LayoutBlock returns.
        sub.pText = text;
        sub.pFont = L"Serif";
        sub.dFontSize = 10;
        item.nKind = kItemEmbedded;
        item.pNested = &sub;
        item.nNestedCount = 1;
        item.nLineCount = lines;
        return layout.LayoutBlock(&item, start, rect, alignment, "en", room, false);
    }

    // The text of each stacked line, told apart by baseline.
    std::vector<std::wstring> Lines() const
    {
        std::vector<std::wstring> lines;
        // Text of size 10 has its first baseline at 8, so -1 matches no line and the first glyph
        // opens one. Otherwise back() would be called on an empty vector.
        double baseline = -1;
        for (const LayoutGlyph& g : layout.OutputList()) {
            if (g.dCross != baseline) {
                lines.emplace_back();
                baseline = g.dCross;
            }
            lines.back().push_back(g.nKind == kItemObject ? L'#' : static_cast<wchar_t>(g.nChar));
        }
        return lines;
    }

    CTestLayoutFontEngine engine;
    CMPFontEngineDecorator decorator;
    CEmbeddedBlockLayout layout;
    ComplexSubItem sub;
    ComplexLayoutItem item;
    double rect[4] = {};
};

TEST_F(EmbeddedBlockTest, TwoLinesBreakNearTheMiddle)
{
    // Eight letters and a space make 42.5, with the middle at 21.25. The space stays at the end of
    // the first line and counts in its width.
    ASSERT_EQ(Layout(L"AAAA BBBB", 2, 0), 1);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"AAAA ", L"BBBB"}));
    // The break after the space lies at 22.5 of 42.5.
    EXPECT_DOUBLE_EQ(rect[2], 22.5);
    EXPECT_DOUBLE_EQ(rect[3], 20);
    const auto& out = layout.OutputList();
    EXPECT_DOUBLE_EQ(out[0].dCross, 8);
    // Record 4 is the space, so record 5 is the first B; its pen starts again at 0, one line
    // height of 10 further down.
    EXPECT_DOUBLE_EQ(out[5].dCross, 18);
    EXPECT_DOUBLE_EQ(out[5].dPen, 0);
}

TEST_F(EmbeddedBlockTest, BreakRules)
{
    struct Case {
        const wchar_t* text;
        int lines;
        std::vector<std::wstring> expected;
    } cases[] = {
        // A slash before a Latin letter never breaks.
        {L"ab/cd", 2, {L"ab/cd"}},
        // Two spaces in a row always allow a break between them.
        {L"ab  cd", 2, {L"ab ", L" cd"}},
        // Fewer break positions than lines: cut at every opportunity.
        {L"AAAA BBBB", 3, {L"AAAA ", L"BBBB"}},
        {L"AA BB CC", 3, {L"AA ", L"BB ", L"CC"}},
        {L"AAA BB CC DDD", 3, {L"AAA ", L"BB CC ", L"DDD"}},
    };
    // In the last case the text is 57.5 wide, so its thirds lie at 19.17 and 38.33. Breaks are
    // possible at 17.5, 30 and 42.5, and the nearest are 17.5 and 42.5, which puts BB and CC
    // together.
    for (const Case& c : cases) {
        ASSERT_EQ(Layout(c.text, c.lines, 0), 1);
        EXPECT_EQ(Lines(), c.expected) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST_F(EmbeddedBlockTest, WholeTextOnOneLineWhenNothingBreaks)
{
    // Asking for two lines is no failure when the text has no break: the status is still 1 and the
    // width is 6 x 5.
    ASSERT_EQ(Layout(L"ABCDEF", 2, 0), 1);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"ABCDEF"}));
    EXPECT_DOUBLE_EQ(rect[2], 30);
}

TEST_F(EmbeddedBlockTest, RoomDecidesBetweenBalancedAndFittingBreaks)
{
    struct Case {
        const wchar_t* text;
        double room;
        std::vector<std::wstring> expected;
        double right;
    } cases[] = {
        // Balanced: the break nearest the middle (45 of 87.5).
        {L"AAAA BBBB CCCC DDDD", 0, {L"AAAA BBBB ", L"CCCC DDDD"}, 45},
        {L"AAAA BBBB CCCC DDDD", -3, {L"AAAA BBBB ", L"CCCC DDDD"}, 45},
        {L"AAAA BBBB CCCC DDDD", 45, {L"AAAA BBBB ", L"CCCC DDDD"}, 45},
        // Narrower than the balanced width: lines that fit, the rest left
        // for the next line of the processor.
        {L"AAAA BBBB CCCC DDDD", 40, {L"AAAA ", L"BBBB "}, 22.5},
        {L"A B C D E F G H I J", 20, {L"A B ", L"C D "}, 15},
    };
    // A room of zero or less sets no limit, and a room equal to the balanced width still fits. In
    // the last case a third letter would end at 22.5 with its space but at exactly 20 without it,
    // so the trailing space counts against the room.
    for (const Case& c : cases) {
        ASSERT_EQ(Layout(c.text, 2, c.room), 1);
        EXPECT_EQ(Lines(), c.expected) << c.room;
        EXPECT_DOUBLE_EQ(rect[2], c.right) << c.room;
    }
}

TEST_F(EmbeddedBlockTest, ContinuesFromItsProgress)
{
    // The start is an index into the text: ten characters cover "AAAA BBBB " and the layout
    // resumes at the first C. The remaining 42.5 breaks at 22.5, within the room of 25.
    ASSERT_EQ(Layout(L"AAAA BBBB CCCC DDDD", 2, 25, 0, 10), 1);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"CCCC ", L"DDDD"}));
    EXPECT_DOUBLE_EQ(layout.OutputList()[0].dPen, 0);
}

TEST_F(EmbeddedBlockTest, ThreeBalancedLines)
{
    // The text is 72.5 wide, with thirds at 24.17 and 48.33; the nearest breaks are at 25 and 50.
    ASSERT_EQ(Layout(L"AA BB CC DD EE FF", 3, 0), 1);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"AA BB ", L"CC DD ", L"EE FF"}));
    EXPECT_DOUBLE_EQ(rect[2], 25);
    EXPECT_DOUBLE_EQ(rect[3], 30);
}

TEST_F(EmbeddedBlockTest, JustifiedLinesStretchBetweenWords)
{
    ASSERT_EQ(Layout(L"A B C DDDDDDDD", 2, 0, 3), 1);
    // Block width 40; the first line ends at 22.5 with two gaps (before B
    // and C): 8.75 each.
    const auto& out = layout.OutputList();
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"A B C ", L"DDDDDDDD"}));
    // B would stand at 7.5 and gains one share of 8.75; C would stand at 15 and gains two.
    EXPECT_DOUBLE_EQ(out[0].dPen, 0);
    EXPECT_DOUBLE_EQ(out[2].dPen, 16.25);
    EXPECT_DOUBLE_EQ(out[4].dPen, 32.5);
    EXPECT_DOUBLE_EQ(out[6].dPen, 0);

    // No gap between a hyphen and the Latin letter after it.
    ASSERT_EQ(Layout(L"xx-yy zzzzzzzzzz", 2, 0, 3), 1);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"xx-yy ", L"zzzzzzzzzz"}));
    EXPECT_EQ(layout.OutputList()[3].nChar, 'y');
    EXPECT_EQ(layout.OutputList()[3].bExpandable, 0);
    // White space only: nothing moves.
    ASSERT_EQ(Layout(L"   ", 2, 0, 3), 1);
    for (const LayoutGlyph& g : layout.OutputList()) {
        EXPECT_EQ(g.bExpandable, 0);
    }
}

TEST_F(EmbeddedBlockTest, ObjectsBreakOnBothSides)
{
    // No run holds a space, so the two cuts can come only from the object between the texts.
    ComplexSubItem runs[3];
    runs[0].pText = L"AAAA";
    runs[0].pFont = L"Serif";
    runs[0].dFontSize = 10;
    runs[1].nKind = kItemObject;
    runs[1].pFont = L"Serif";
    runs[1].dFontSize = 10;
    runs[1].box = {0, 0, 10, 10};
    runs[2] = runs[0];
    runs[2].pText = L"BBBB";
    item.nKind = kItemEmbedded;
    item.pNested = runs;
    item.nNestedCount = 3;
    item.nLineCount = 3;
    ASSERT_EQ(layout.LayoutBlock(&item, 0, rect, 0, "en", 0, false), 1);
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"AAAA", L"#", L"BBBB"}));
}

TEST_F(EmbeddedBlockTest, FailuresAndWrongKind)
{
    sub.pText = L"abc";
    sub.pFont = L"Missing";
    sub.dFontSize = 10;
    item.nKind = kItemEmbedded;
    item.pNested = &sub;
    item.nNestedCount = 1;
    // The -1 values show whether a failed call has written to the rectangle.
    double out[4] = {-1, -1, -1, -1};
    EXPECT_EQ(layout.LayoutBlock(&item, 0, out, 0, "en", 0, false), 3);
    EXPECT_EQ(out[2], -1);
    // The font is still the missing one, so a result of 4 instead of 3 shows that the kind is
    // decided before the font.
    item.nKind = kItemRuby;
    EXPECT_EQ(layout.LayoutBlock(&item, 0, out, 0, "en", 0, false), 4);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
