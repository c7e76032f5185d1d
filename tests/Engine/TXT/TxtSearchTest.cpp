#include "Engine/TXT/TxtSearch.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

TEST(TxtSearch, HitsComeWithTheTextAroundThem)
{
    const struct Case {
        const wchar_t* text;
        const wchar_t* query;
        std::vector<size_t> at;
        std::vector<std::wstring> contexts;
    } cases[] = {
        {L"a lamp", L"lamp", {2}, {L"a lamp"}},
        {L"no such word", L"lamp", {}, {}},
        // Each search goes on after the last match: no overlapping hits.
        {L"aaaa", L"aa", {0, 2}, {L"aaaa", L"aaaa"}},
        // Letters are compared as they are.
        {L"Lamp lamp", L"lamp", {5}, {L"Lamp lamp"}},
        // Twenty characters a side at most, "..." where a side was cut there.
        {L"0123456789abcdefghijXYZ0123456789abcdefghijk",
         L"XYZ",
         {20},
         {L"...0123456789abcdefghijXYZ0123456789abcdefghij..."}},
        {L"123456789abcdefghijXYZ123456789abcdefghij", L"XYZ", {19}, {L"123456789abcdefghijXYZ123456789abcdefghij"}},
        // The context stays within the line.
        {L"first line\nthe lamp here\nlast", L"lamp", {15}, {L"the lamp here"}},
        // Tabs inside become spaces: the context is one field of a line.
        {L"a\tlamp\tb", L"lamp", {2}, {L"a lamp b"}},
        {L"中文的灯塔在海边", L"灯塔", {3}, {L"中文的灯塔在海边"}},
    };
    for (const Case& c : cases) {
        std::vector<TxtHit> hits;
        ASSERT_EQ(FindTxtHits(c.text, c.query, hits), 0);
        ASSERT_EQ(hits.size(), c.at.size()) << c.text;
        for (size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].index, c.at[i]) << c.text;
            EXPECT_EQ(hits[i].context, c.contexts[i]) << c.text;
        }
    }
    std::vector<TxtHit> hits{TxtHit{}};
    EXPECT_EQ(FindTxtHits(L"text", L"", hits), 0);
    EXPECT_TRUE(hits.empty());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
