#include "Engine/PDF/Document/TextPage.h"

#include <gtest/gtest.h>

#include "../Text/TextFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// A page search resumes after each match and stops at 1001 matches.
TEST(TextPage, CollectMatchesStopsAt1001)
{
    TextFixture t;
    std::u32string line;
    for (int i = 0; i < 1500; ++i)
        line += U"ab";
    t.Show(10, -20, line, 10, 1);
    t.Build();
    std::vector<DPKTextMatch> matches;
    DPKTextSearchOptions options;
    EXPECT_EQ(t.page.CollectMatches(CWideString(L"ab"), options, matches), 1);
    ASSERT_EQ(matches.size(), 1001u);
    EXPECT_EQ(matches[1000].rects[0][0], 10 + 2 * 1000);
    EXPECT_EQ(t.page.CollectMatches(CWideString(L"zz"), options, matches), 2);
    EXPECT_TRUE(matches.empty());
    EXPECT_EQ(t.page.CollectMatches(CWideString(), options, matches), 0);
}

// A match over two runs keeps one rectangle per run; its text holds the
// pieces' texts once, with the offset pointing at the match.
TEST(TextPage, MatchesOverTwoRuns)
{
    TextFixture t;
    t.Show(10, -20, U"xa");
    t.Show(10, -40, U"by");
    t.Show(10, -60, U"ab");
    t.Build();
    std::vector<DPKTextMatch> matches;
    DPKTextSearchOptions options;
    options.context = 1;
    ASSERT_EQ(t.page.CollectMatches(CWideString(L"ab"), options, matches), 1);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].rects.size(), 2u);
    EXPECT_EQ(TextFixture::Narrow(matches[0].text), "xaby");
    EXPECT_EQ(matches[0].matchOffset, 1);
    EXPECT_EQ(matches[0].matchLength, 2);
    EXPECT_EQ(matches[1].rects.size(), 1u);
    EXPECT_EQ(TextFixture::Narrow(matches[1].text), "ab");
    EXPECT_EQ(matches[1].matchOffset, 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
