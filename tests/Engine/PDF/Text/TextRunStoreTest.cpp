#include "Engine/PDF/Text/TextRunStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TextFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// "Hello" then "World" in one show operation, the second word moved on by
// a gap (font size 10: the run is 13 high, so a gap above 1.3 breaks it; a
// space goes in above 1.5, 0.15 of the size, whatever the font's space;
// runs farther apart than 13 stay apart).
TEST(TextRunStore, GapsBreakRunsAndMergingRestoresSpaces)
{
    const struct {
        double gap;
        const char* content;
        const char* inRect;
        size_t runs;
    } kCases[] = {
        {0, "HelloWorld", "HelloWorld", 1},   {1, "HelloWorld", "HelloWorld", 1},
        {1.4, "HelloWorld", "HelloWorld", 1}, {2, "Hello World", "Hello World", 1},
        {3, "Hello World", "Hello World", 1}, {20, "Hello World", "Hello    World", 2},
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
        EXPECT_EQ(std::vector<double>(run->boundaries.begin(), run->boundaries.end()),
                  (std::vector<double>{100, 95, 95}));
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
        EXPECT_EQ(std::vector<double>(run.boundaries.begin(), run.boundaries.end()), (std::vector<double>{15, 20}));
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
        EXPECT_EQ(std::vector<double>(run.boundaries.begin(), run.boundaries.end()), std::vector<double>{end});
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

namespace {

// One-glyph runs on a grid of lines, shown in a scrambled order (in every
// writing direction), or line by line from the top with each line shown from
// its end, so that every run must go in after all the lines above it.
void ShowScattered(TextFixture& t, int lines, int columns, bool scrambled)
{
    std::vector<int> order(static_cast<size_t>(lines * columns));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] =
            scrambled ? static_cast<int>(i) : static_cast<int>(i / columns * columns + columns - 1 - i % columns);
    uint32_t seed = 12345;
    for (size_t i = order.size(); scrambled && i > 1; --i) {
        seed = seed * 1103515245u + 12345u;
        std::swap(order[i - 1], order[(seed >> 8) % i]);
    }
    for (int cell : order) {
        const int line = cell / columns, column = cell % columns;
        const double x = 10 + 6 * column, y = -20 - 12 * line;
        const std::u32string text(1, static_cast<char32_t>(U'a' + cell % 26));
        switch (scrambled ? cell % 11 : 0) {
        case 3:
            t.Show(x, y, text, 10, -5, 0);
            break;
        case 6:
            t.Show(x, y, text, 10, 0, 5);
            break;
        case 9:
            t.Show(x, y, text, 10, 0, -5);
            break;
        default:
            t.Show(x, y, text, 10 + cell % 3);
            break;
        }
    }
}

// The ordered list as the insertion rules build it, one run at a time with
// a scan from the head whenever the quick places do not fit.
std::vector<const CDPKTextRun*> OrderedByRules(const CDPKTextRunStore::RunList& shown)
{
    std::vector<const CDPKTextRun*> list;
    int last = -1;
    bool hint = false;
    for (const auto& entry : shown) {
        const CDPKTextRun& r = *entry;
        const bool horizontal = r.rotation == 0 || r.rotation == 0.5;
        const double a = horizontal ? r.y0 : r.x0, e = horizontal ? r.y1 - r.y0 : r.x1 - r.x0;
        const double c20 = a + 0.2 * e, c50 = a + 0.5 * e, c80 = a + 0.8 * e;
        const auto admits = [&](const CDPKTextRun& l) {
            if (r.rotation == 0.25)
                return c50 <= l.x1 && (c20 <= l.x0 || l.y0 <= r.y1);
            if (r.rotation == 0.75)
                return l.x0 <= c50 && (l.x1 <= c80 || r.y0 <= l.y1);
            return c50 <= l.y1 && (c20 <= l.y0 || l.x0 <= r.x1);
        };
        const auto before = [&](const CDPKTextRun& n) {
            if (r.rotation == 0.25)
                return n.x1 < c50 || (n.x0 < c20 && r.y1 < n.y0);
            if (r.rotation == 0.75)
                return n.x0 > c50 || (n.x1 > c80 && n.y1 < r.y0);
            return n.y1 < c50 || (n.y0 < c20 && r.x1 < n.x0);
        };
        if (last < 0 || admits(*list[static_cast<size_t>(last)])) {
            if (!hint || before(*list[static_cast<size_t>(last) + 1])) {
                list.insert(list.begin() + last + 1, &r);
                ++last;
                continue;
            }
        }
        size_t at = 0;
        while (at < list.size() && !before(*list[at]))
            ++at;
        hint = at < list.size();
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), &r);
        last = static_cast<int>(at);
    }
    return list;
}

bool SameRun(const CDPKTextRun& a, const CDPKTextRun& b)
{
    return a.x0 == b.x0 && a.x1 == b.x1 && a.y0 == b.y0 && a.y1 == b.y1 && a.codes == b.codes &&
           a.rotation == b.rotation;
}

} // namespace

// Finding each run's place in the ordered list skips stretches of the list,
// yet every run lands where a plain scan from the head puts it.
TEST(TextRunStore, OrderedPlacesMatchTheScanFromTheHead)
{
    for (const bool scrambled : {true, false}) {
        SCOPED_TRACE(scrambled);
        TextFixture t;
        ShowScattered(t, 60, 50, scrambled);
        const CDPKTextRunStore& store = t.page.Store();
        const std::vector<const CDPKTextRun*> expected = OrderedByRules(store.ContentOrder());
        ASSERT_EQ(store.Ordered().size(), expected.size());
        ASSERT_GT(expected.size(), 2900u);
        size_t i = 0;
        for (const auto& run : store.Ordered()) {
            ASSERT_TRUE(SameRun(*run, *expected[i])) << "at " << i;
            ++i;
        }
    }
}

// Twenty thousand one-glyph runs, each line shown from its end: every run
// reads after all the lines above it, and a scan from the head would pass
// them all (n squared over two comparisons). The places are found with
// about n times the square root of n.
TEST(TextRunStore, OrderedInsertionStaysNearlyLinear)
{
    TextFixture t;
    ShowScattered(t, 200, 100, false);
    const size_t runs = t.page.Store().Ordered().size();
    ASSERT_GT(runs, 19000u);
    EXPECT_LT(t.page.Store().OrderComparisons(), 3 * runs * static_cast<size_t>(std::sqrt(runs)))
        << t.page.Store().OrderComparisons();
    t.Build();
    EXPECT_FALSE(t.ContentText().empty());
}

}  // namespace ORVIA_UNITY_ID
