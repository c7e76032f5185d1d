/*
 * Checks the variable-length number format of SXCByteCoder in both directions. The leading bits of
 * the first byte give the length: 0, 10, 110 and 1110 stand for one to four bytes holding 7, 14,
 * 21 or 28 bits, high byte first. Append has to choose the shortest form, while Read also takes
 * longer ones.
 */
#include "Engine/VELM/SXC/SXCByteCoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

TEST(SXCByteCoderTest, WritesTheShortestFormAndReadsItBack)
{
    struct Case {
        uint32_t value;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x80, 0x80}},
        {0x3FFF, {0xBF, 0xFF}},
        {0x4000, {0xC0, 0x40, 0x00}},
        {0x1FFFFF, {0xDF, 0xFF, 0xFF}},
        {0x200000, {0xE0, 0x20, 0x00, 0x00}},
        {0x0FFFFFFF, {0xEF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        ASSERT_TRUE(SXCByteCoder::Append(out, c.value)) << c.value;
        EXPECT_EQ(out, c.bytes) << c.value;
        CByteCursor cursor{CByteSpan(out)};
        // Starting at 1 makes the case for 0 fail if Read leaves the output untouched.
        uint32_t back = 1;
        ASSERT_TRUE(SXCByteCoder::Read(cursor, &back)) << c.value;
        EXPECT_EQ(back, c.value);
        EXPECT_TRUE(cursor.AtEnd());
    }
}

TEST(SXCByteCoderTest, ValueAboveTheRangeIsNotWritten)
{
    testing::internal::CaptureStdout();
    std::vector<uint8_t> out;
    // 0x10000000 is the first value that needs 29 bits. Refusing it must leave the output vector
    // as it was.
    EXPECT_FALSE(SXCByteCoder::Append(out, 0x10000000));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of ByteCoder range.");
    EXPECT_TRUE(out.empty());
}

TEST(SXCByteCoderTest, ReadingAcceptsLongFormsAndRefusesBrokenOnes)
{
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        bool ok;
        uint32_t value;
        size_t consumed;
    };
    const Case cases[] = {
        {"5 in two bytes", {0x80, 0x05}, true, 5, 2},
        {"5 in four bytes", {0xE0, 0x00, 0x00, 0x05}, true, 5, 4},
        {"followed by more", {0x03, 0x44}, true, 3, 1},
        {"no prefix 1111", {0xF0, 0x01}, false, 0, 0},
        {"cut two-byte form", {0x80}, false, 0, 0},
        {"cut four-byte form", {0xE1, 0x02}, false, 0, 0},
        {"nothing left", {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        CByteCursor cursor{CByteSpan(c.bytes)};
        uint32_t value = 99;
        EXPECT_EQ(SXCByteCoder::Read(cursor, &value), c.ok) << c.label;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.label;
        }
        // A failed read expects 0 consumed, so the cursor must stay where it was even when the
        // prefix byte itself was readable.
        EXPECT_EQ(cursor.Pos(), c.consumed) << c.label;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
