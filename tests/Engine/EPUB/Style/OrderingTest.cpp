/*
 * Pins down the comparators that order id lists, map keys and text ranges. The less-than functors
 * must be strict, so some checks pass equal or reversed keys and expect false, while
 * EPKRangeCompare returns -1, 0 or 1.
 */
#include "Engine/EPUB/Style/Ordering.h"

#include <gtest/gtest.h>

#include "Engine/EPUB/Vocabulary.h"

namespace ORVIA_UNITY_ID {

namespace {

TEST(Ordering, IdListsByLengthThenElements)
{
    const EPKIntVectorLess less;
    // Length decides before content, so {9} precedes {1, 2}.
    EXPECT_TRUE(less({9}, {1, 2}));
    EXPECT_TRUE(less({1, 2}, {1, 3}));
    EXPECT_FALSE(less({1, 3}, {1, 3}));
    EXPECT_FALSE(less({2, 0}, {1, 9}));
}

TEST(Ordering, KeysOfTheEngineMaps)
{
    // The second number outweighs the first, which only breaks ties.
    EXPECT_TRUE(EPKPairKeyLess()({9, 1}, {1, 2}));
    EXPECT_TRUE(EPKPairKeyLess()({1, 2}, {3, 2}));
    EXPECT_TRUE(EPKFontCacheKeyLess()({1, L"b", 400, 1}, {1, L"a", 400, 2}));
    // A null name sorts before any text here.
    EXPECT_TRUE(EPKFontCacheKeyLess()({1, nullptr, 400, 1}, {1, L"a", 400, 1}));
    EXPECT_FALSE(EPKFontCacheKeyLess()({1, L"a", 400, 1}, {1, nullptr, 400, 1}));
    EXPECT_TRUE(EPKFontNameKeyLess()({L"Serif", 1, 2}, {L"sans", 1, 3}));
    EXPECT_FALSE(EPKFontNameKeyLess()({L"SERIF", 1, 2}, {L"serif", 1, 2}));
    EPKByteKey low;
    EPKByteKey high;
    high.bytes[15] = 1;
    EXPECT_TRUE(EPKByteKeyLess()(low, high));
    low.value = 1;
    // The value field outranks the bytes, so raising it moves low behind high.
    EXPECT_TRUE(EPKByteKeyLess()(high, low));
}

TEST(Ordering, RangesIgnoreAsciiCaseOnly)
{
    const std::wstring a = L"Body";
    const std::wstring b = L"body";
    const std::wstring c = L"bodyx";
    const std::wstring e = L"\u00C9";
    const std::wstring f = L"\u00E9";
    auto range = [](const std::wstring& s) { return EPKRange{s.data(), s.data() + s.size()}; };
    EXPECT_EQ(EPKRangeCompare(range(a), range(b)), 0);
    EXPECT_EQ(EPKRangeCompare(range(b), range(c)), -1);
    EXPECT_EQ(EPKRangeCompare(range(c), range(a)), 1);
    // Accented letters that differ only in case stay distinct.
    EXPECT_NE(EPKRangeCompare(range(e), range(f)), 0);
    EXPECT_EQ(EPKRangeCompare({}, range(a)), -1);
    EXPECT_EQ(EPKRangeCompare({}, {}), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
