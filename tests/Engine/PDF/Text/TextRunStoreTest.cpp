#include "Engine/PDF/Text/TextRunStore.h"

#include <gtest/gtest.h>

#include "TextFixture.h"

namespace {

// "Hello" then "World" in one show operation, the second word moved on by
// a gap (font size 10: the run is 13 high, so a gap above 1.3 breaks it; a
// space goes in above 2.2; runs farther apart than 13 stay apart).
TEST(TextRunStore, GapsBreakRunsAndMergingRestoresSpaces)
{
    const struct {
        double gap;
        const char* content;
        const char* inRect;
        size_t runs;
    } kCases[] = {
        {0, "HelloWorld", "HelloWorld", 1},      {1, "HelloWorld", "HelloWorld", 1},
        {2, "HelloWorld", "HelloWorld", 1},      {3, "Hello World", "Hello World", 1},
        {20, "Hello World", "Hello    World", 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.gap);
        TextFixture t;
        CDPKFontResource text;
        text.fontSize = 10;
        t.page.BeginRun(t.state, &text);
        double x = 10;
        for (const std::u32string word : {U"Hello", U"World"}) {
            for (char32_t ch : word) {
                const uint32_t code = ch;
                t.page.AddGlyph(t.state, x, -20, 5, 0, &code, 1);
                x += 5;
            }
            x += c.gap;
        }
        t.page.EndRun();
        t.Build();
        EXPECT_EQ(t.ContentText(), c.content);
        EXPECT_EQ(t.TextInRect(0, -100, 200, 0), c.inRect);
        EXPECT_EQ(t.page.Store().Ordered().size(), c.runs);
        EXPECT_EQ(t.page.Store().ContentOrder().size(), c.runs);
    }
}

// Lines read from the top in the ordered list, as shown in content order.
TEST(TextRunStore, LinesInBothOrders)
{
    TextFixture t;
    t.Show(10, -40, U"two");
    t.Show(10, -20, U"one");
    t.Build();
    EXPECT_EQ(t.ContentText(1), "two\none");
    EXPECT_EQ(t.ContentText(0), "twoone");
    EXPECT_EQ(t.TextInRect(0, -100, 200, 0), "one\ntwo\n");
    // A rectangle around the lower line alone still finds it.
    EXPECT_EQ(t.TextInRect(0, -45, 200, -30), "two");
    EXPECT_EQ(t.TextInRect(0, -25, 200, -15), "one");
    // Characters count by their centres: "t" spans x 10-15, "w" 15-20.
    EXPECT_EQ(t.TextInRect(16, -45, 21, -30), "w");
    EXPECT_EQ(t.TextInRect(0, -100, 200, -60), "");
}

// Runs of thicknesses 25% apart or more never merge, even touching.
TEST(TextRunStore, ThicknessDecidesMerging)
{
    for (const auto& [size, runs] : {std::pair<double, size_t>{7.9, 2}, {8.5, 1}}) {
        SCOPED_TRACE(size);
        TextFixture t;
        const double x = t.Show(10, -20, U"ab");
        t.Show(x, -20, U"cd", size);
        t.Build();
        EXPECT_EQ(t.page.Store().Ordered().size(), runs);
        EXPECT_EQ(t.page.Store().ContentOrder().size(), runs);
        EXPECT_EQ(t.ContentText(), "abcd");
    }
}

// Writing directions and the characters of one glyph.
TEST(TextRunStore, DirectionsAndLigatures)
{
    {
        SCOPED_TRACE("right to left, then a rightward glyph");
        TextFixture t;
        CDPKFontResource text;
        text.fontSize = 10;
        t.page.BeginRun(t.state, &text);
        const uint32_t codes[] = {'a', 'b', 'c'};
        t.page.AddGlyph(t.state, 100, -20, -5, 0, &codes[0], 1);
        t.page.AddGlyph(t.state, 95, -20, -5, 0, &codes[1], 1);
        const CDPKTextRun* run = nullptr;
        t.page.AddGlyph(t.state, 90, -20, 5, 0, &codes[2], 1);
        t.page.EndRun();
        ASSERT_EQ(t.page.Store().Ordered().size(), 1u);
        run = t.page.Store().Ordered().front().get();
        EXPECT_EQ(run->rotation, kDPKTextLeftward);
        EXPECT_EQ(run->leftward, 0);
        EXPECT_EQ(run->boundaries, (std::vector<double>{100, 95, 95}));
        EXPECT_EQ(t.ContentText(), "abc");
    }
    {
        SCOPED_TRACE("right to left keeps the flag");
        TextFixture t;
        t.Show(100, -20, U"ab", 10, -5);
        const CDPKTextRun& run = *t.page.Store().Ordered().front();
        EXPECT_EQ(run.rotation, kDPKTextLeftward);
        EXPECT_EQ(run.leftward, 1);
        EXPECT_EQ(run.x0, 95);
        // The copy in content order does not keep it.
        EXPECT_EQ(t.page.Store().ContentOrder().front()->leftward, 0);
    }
    {
        SCOPED_TRACE("a ligature's two characters share its advance");
        TextFixture t;
        t.ShowGlyph(10, -20, {'f', 'i'}, 10);
        const CDPKTextRun& run = *t.page.Store().Ordered().front();
        EXPECT_EQ(run.boundaries, (std::vector<double>{15, 20}));
        EXPECT_EQ(t.ContentText(), "fi");
    }
    for (const auto& [dy, rotation] : {std::pair<double, double>{-12, kDPKTextDownward}, {12, kDPKTextUpward}}) {
        SCOPED_TRACE(dy);
        TextFixture t;
        t.Show(50, -60, U"ab", 10, 0, dy);
        t.Build();
        ASSERT_EQ(t.page.Store().ContentOrder().size(), 1u);
        EXPECT_EQ(t.page.Store().ContentOrder().front()->rotation, rotation);
        EXPECT_EQ(t.ContentText(), "ab");
    }
}

// A downward character ends 0.15 font sizes below its origin, or, on a page
// turned a quarter, where its advance ends.
TEST(TextRunStore, DownwardEndsFollowThePageRotation)
{
    for (const auto& [rotation, end] : {std::pair<int, double>{0, -21.5}, {90, -32}}) {
        SCOPED_TRACE(rotation);
        TextFixture t;
        t.state->rotation = rotation;
        t.Show(50, -20, U"a", 10, 0, -12);
        const CDPKTextRun& run = *t.page.Store().ContentOrder().front();
        EXPECT_EQ(run.boundaries, std::vector<double>{end});
        EXPECT_EQ(run.y0, end);
    }
}

// The advance is turned by the CTM: text set along x under a quarter,
// half and three-quarter turn reads upward, leftward and downward.
TEST(TextRunStore, AdvancesTurnWithTheCTM)
{
    const struct {
        DPKMatrix ctm;
        double rotation;
    } kCases[] = {
        {{0, 1, -1, 0, 0, 0}, kDPKTextUpward},
        {{-1, 0, 0, -1, 0, 0}, kDPKTextLeftward},
        {{0, -1, 1, 0, 0, 0}, kDPKTextDownward},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rotation);
        TextFixture t;
        t.state->SetCTM(c.ctm.a, c.ctm.b, c.ctm.c, c.ctm.d, c.ctm.e, c.ctm.f);
        CDPKFontResource text;
        text.fontSize = 10;
        t.page.BeginRun(t.state, &text);
        double x = 100, y = -100;
        for (uint32_t code : {'a', 'b', 'c'}) {
            t.page.AddGlyph(t.state, x, y, 5, 0, &code, 1);
            x += 5 * c.ctm.a;
            y += 5 * c.ctm.b;
        }
        t.page.EndRun();
        t.Build();
        ASSERT_EQ(t.page.Store().ContentOrder().size(), 1u);
        const CDPKTextRun& run = *t.page.Store().ContentOrder().front();
        EXPECT_EQ(run.rotation, c.rotation);
        EXPECT_EQ(run.fontSize, 10);
        EXPECT_EQ(t.ContentText(), "abc");
    }
}

// Text drawn twice a little aside (to look bold) reads once; the same text
// on another line is no duplicate.
TEST(TextRunStore, TextDrawnTwiceReadsOnce)
{
    TextFixture t;
    t.Show(10, -20, U"Bold");
    t.Show(10.3, -20.2, U"Bold");
    t.Show(10, -40, U"Bold");
    t.Build();
    EXPECT_EQ(t.ContentText(), "Bold\nBold");
}

// A run whose code points are no characters gives no text; a nested show
// operation extends the open run.
TEST(TextRunStore, BadCodePointsAndNesting)
{
    TextFixture t;
    t.Show(10, -20, U"a");
    t.ShowGlyph(10, -40, {0xD800}, 5);
    t.ShowGlyph(10, -60, {0x110000}, 5);
    t.Build();
    EXPECT_EQ(t.ContentText(0), "a");

    TextFixture nested;
    CDPKFontResource text;
    text.fontSize = 10;
    const uint32_t a = 'a', b = 'b';
    nested.page.BeginRun(nested.state, &text);
    nested.page.AddGlyph(nested.state, 10, -20, 5, 0, &a, 1);
    nested.page.BeginRun(nested.state, &text);
    nested.page.AddGlyph(nested.state, 15, -20, 5, 0, &b, 1);
    nested.page.EndRun();
    EXPECT_EQ(nested.page.Store().ContentOrder().size(), 0u);
    nested.page.EndRun();
    EXPECT_EQ(nested.page.Store().ContentOrder().size(), 1u);
    EXPECT_EQ(nested.ContentText(), "ab");
    // Reset empties everything.
    nested.page.Reset();
    EXPECT_EQ(nested.ContentText(), "");
}

} // namespace
