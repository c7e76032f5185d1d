/*
 * Checks text comparison by language: the simplified Chinese order on single pairs and as the
 * order of a sort, and a collator made for a locale that does not exist.
 */
#include "Platform/Foundation/Locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace pf;

TEST(LocaleTest, SimplifiedChineseCollationSortsByPinyinAndCountsCase)
{
    const struct {
        std::u16string_view a;
        std::u16string_view b;
        int sign;
    } cases[] = {
        {u"\u5317\u4EAC", u"\u4E2D\u56FD", -1}, // bei before zhong, against code point order
        {u"\u963F", u"\u5317", -1},             // a before bei
        {u"abc", u"abd", -1},
        {u"a", u"A", -1},                       // case counts: not equal
        {u"Book", u"book", 1},
        {u"same", u"same", 0},
        {u"", u"a", -1},
    };
    for (const auto& c : cases) {
        const int r = CompareSimplifiedChinese(c.a, c.b);
        // Only the sign of the result is part of the contract, so any positive value becomes 1 and
        // any negative one -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << std::string(c.a.begin(), c.a.end());
    }
    std::vector<std::u16string> titles = {u"\u4E2D\u6587", u"\u5317\u65B9", u"\u963F\u91CC"};
    std::sort(titles.begin(), titles.end(),
              [](const auto& x, const auto& y) { return CompareSimplifiedChinese(x, y) < 0; });
    // By code point these titles would come out in exactly the opposite order, U+4E2D, U+5317,
    // U+963F.
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"\u963F\u91CC", u"\u5317\u65B9", u"\u4E2D\u6587"}));
}

TEST(LocaleTest, AnUnknownLocaleStillCompares)
{
    CCollator collator("xx-Nowhere");
    EXPECT_LT(collator.Compare(u"a", u"b"), 0);
    EXPECT_EQ(collator.Compare(u"b", u"b"), 0);
}

} // namespace
