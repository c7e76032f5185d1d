/*
 * Checks the byte searches that find where text can be cut: at delimiters and at line breaks, from
 * the front and from the back. Both work on raw bytes and report kMKTxtNotFound when there is
 * nothing to find.
 */
#include "Classes/Kit/Engines/TXT/TXTByteSearch.h"

#include <gtest/gtest.h>

#include <string>

namespace ORVIA_UNITY_ID {

constexpr int32_t kNone = kMKTxtNotFound;

TEST(TXTByteSearchTest, Delimiters)
{
    // Going backward, the result is the index after the last delimiter: "a b" gives 1 forward and
    // 2 backward. A zero byte is no delimiter.
    const struct {
        std::string bytes;
        int32_t first, afterLast;
    } cases[] = {
        {"", kNone, kNone},
        {"abc", kNone, kNone},
        {"a b", 1, 2},
        {"\tab\r", 0, 4},
        {"ab\ncd\n", 2, 6},
        {" ", 0, 1},
        // Bytes of multi-byte characters are no delimiters.
        {"\xD6\xD0\xCE\xC4", kNone, kNone},
        {std::string("a\0b", 3), kNone, kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findDelimiterIndex(c.bytes), c.first) << c.bytes;
        EXPECT_EQ(reversefindDelimiterIndex(c.bytes), c.afterLast) << c.bytes;
    }
}

TEST(TXTByteSearchTest, LineBreaks)
{
    // The index is that of the last byte of the break, so CR LF in "ab\r\ncd" gives 3, while a
    // lone CR gives its own index. A negative start or one past the end finds nothing.
    const struct {
        std::string bytes;
        int32_t start, next, last;
    } cases[] = {
        {"ab\r\ncd", 0, 3, 3},
        {"ab\rcd", 0, 2, 2},
        {"ab\r", 0, 2, 2},
        {"ab\ncd\n", 3, 5, 5},
        {"ab\ncd", 3, kNone, 2},
        {"abcd", 0, kNone, kNone},
        {"", 0, kNone, kNone},
        {"\n", 0, 0, 0},
        {"a\n", -1, kNone, 1},
        {"a\n", 5, kNone, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findNextLineBreakFromStart(c.bytes, c.start), c.next) << c.bytes << " from " << c.start;
        EXPECT_EQ(reverseFindFirstLineBreak(c.bytes), c.last) << c.bytes;
        if (c.start == 0) {
            EXPECT_EQ(findFirstLineBreak(c.bytes), c.next) << c.bytes;
        }
    }
}

}  // namespace ORVIA_UNITY_ID
