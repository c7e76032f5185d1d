/*
 * Tests the number-to-text functions against tables of exact strings. The fixed-point formatter
 * works on a caller's buffer and gives empty text when the value or the room is out of bounds,
 * while FormatDouble writes a CWideString and still yields digits for huge values. Many buffers
 * and strings start out with filler such as '#' or "stale", so output that was not written shows
 * up.
 */
#include "Engine/Base/NumberFormat.h"

#include "Engine/Base/WideString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

// Formats into a buffer full of '#' and returns the text up to the terminator, so the formatter
// has to terminate even empty output. The size must not exceed the 64 characters of the buffer.
std::wstring Fixed(double value, int decimals, int size = 64)
{
    wchar_t buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    FormatDoubleDigits(value, buffer, size, decimals);
    return buffer;
}

TEST(NumberFormatTest, FixedPointFormatter)
{
    struct Case {
        double value;
        int decimals;
        const wchar_t* text;
    };
    // Values are rounded at the last decimal, then trailing zeros and a bare point go: 1.23456 *
    // 1000 = 1234.56 becomes 1235, thus "1.235". The sign survives rounding to zero, hence "-0".
    // The last value is stored as 2^64 - 2048, the largest double below 2^64.
    const Case cases[] = {
        {2.5, 3, L"2.5"},
        {3.0, 3, L"3"},
        {0.0004, 3, L"0"},
        {-0.0004, 3, L"-0"},
        {1.23456, 3, L"1.235"},
        {-1.5, 3, L"-1.5"},
        {0.5, 0, L"1"}, // halves go up
        {0.05, 1, L"0.1"},
        {0.0625, 6, L"0.0625"},
        {1.0000001, 9, L"1"}, // decimals above 6 count as 6
        {123456789.5, 0, L"123456790"},
        {0.1, 3, L"0.1"},
        {100, 2, L"100"},
        {10.01, 2, L"10.01"},
        {0, 0, L"0"},
        {18446744073709550000.0, 0, L"18446744073709549568"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fixed(c.value, c.decimals), c.text) << c.value << " / " << c.decimals;
}

TEST(NumberFormatTest, FixedPointFormatterWritesNothingWhenTheValueIsOutOfRange)
{
    // Scaled values at or beyond 2^64 cannot be held by the digit counter.
    const double outOfRange[] = {
        1e30,
        18446744073709551616.0,
        1.9e16 /* with 3 decimals: 1.9e19 */,
        -1e30,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (double v : outOfRange)
        EXPECT_EQ(Fixed(v, 3), L"") << v;
}

TEST(NumberFormatTest, FixedPointFormatterRespectsTheBufferSize)
{
    // "12.25" needs 2 + 2 + 2 (point and terminator) = 6 characters for two decimals.
    EXPECT_EQ(Fixed(12.25, 2, 6), L"12.25");
    EXPECT_EQ(Fixed(12.25, 2, 5), L"");
    // The sign takes room too: "-1.5" needs 1 + 1 + 1 + 2 = 5 characters.
    EXPECT_EQ(Fixed(-1.5, 1, 2), L"");
    EXPECT_EQ(Fixed(-1.5, 1, 5), L"-1.5");
    EXPECT_EQ(Fixed(-1.5, 1, 4), L"");
    // The same count for "7" gives 1 + 0 + 2 = 3, which must be enough.
    EXPECT_EQ(Fixed(7, 0, 3), L"7");

    wchar_t untouched[2] = {L'#', L'#'};
    FormatDoubleDigits(1, untouched, 0, 0);
    EXPECT_EQ(untouched[0], L'#');
    FormatDoubleDigits(1, nullptr, 10, 0);
}

TEST(NumberFormatTest, NarrowAndWideFormattersAgree)
{
    const double values[] = {2.5, -0.125, 1e10, 0.0004, 123.456789};
    for (double v : values) {
        char narrow[64];
        wchar_t wide[64];
        DoubleToNarrowText(v, narrow, 64, 4);
        DoubleToWideText(v, wide, 64, 4);
        EXPECT_EQ(std::wstring(narrow, narrow + std::strlen(narrow)), std::wstring(wide)) << v;
    }
}

TEST(NumberFormatTest, IntToText)
{
    struct Case {
        int64_t value;
        int size;
        int radix;
        int result;
        const char* text;
    };
    // The size includes sign and terminator: "123456" fits 7 but not 6, and INT64_MIN in binary
    // takes 1 + 64 + 1 = 66. Radixes 1 and 17 get the same code as a lack of room, and the buffer
    // becomes an empty string.
    const Case cases[] = {
        {255, 10, 16, 0, "ff"},
        {0, 10, 10, 0, "0"},
        {5, 10, 2, 0, "101"},
        {123456, 7, 10, 0, "123456"},
        {123456, 6, 10, kIntToTextNoRoom, ""},
        {-42, 4, 10, 0, "-42"},
        {-42, 3, 10, kIntToTextNoRoom, ""},
        {INT64_MIN, 66, 2, 0, "-1000000000000000000000000000000000000000000000000000000000000000"},
        {10, 10, 1, kIntToTextNoRoom, ""},
        {10, 10, 17, kIntToTextNoRoom, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " radix " << c.radix << " size " << c.size);
        char buffer[80];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        EXPECT_EQ(IntToText(c.value, buffer, c.size, c.radix), c.result);
        EXPECT_STREQ(buffer, c.text);

        wchar_t wide[80];
        // The wide form returns its buffer even on failure, so a caller can notice failure only by
        // the empty text.
        EXPECT_EQ(WideIntToString(c.value, wide, c.size, c.radix), wide);
        EXPECT_EQ(std::wstring(wide), std::wstring(c.text, c.text + std::strlen(c.text)));
    }
    EXPECT_EQ(IntToText(1, nullptr, 10, 10), kIntToTextNoRoom);
    EXPECT_EQ(WideIntToString(1, nullptr, 10, 10), nullptr);
}

TEST(NumberFormatTest, FormatDoubleFallsBackToPrintfForHugeValues)
{
    struct Case {
        double value;
        int decimals;
        const wchar_t* text;
    };
    // 1e30 comes out with the digits of the nearest double. Zeros are trimmed after the point
    // only, so 1e20 keeps its twenty.
    const Case cases[] = {
        {1.23456, 3, L"1.235"},
        {2, 3, L"2"},
        {-1.5, 3, L"-1.5"},
        {1e30, 3, L"1000000000000000019884624838656"},
        {-1e30, 2, L"-1000000000000000019884624838656"},
        {1e20, 0, L"100000000000000000000"}, // the integer's own zeros stay
        {1e20, 9, L"100000000000000000000"},
        {2.5e19, 1, L"25000000000000000000"},
        {std::numeric_limits<double>::infinity(), 3, L"inf"},
    };
    for (const Case& c : cases) {
        CWideString out(L"stale");
        FormatDouble(c.value, out, c.decimals);
        EXPECT_STREQ(out.GetString(), c.text) << c.value << " / " << c.decimals;
    }
}

TEST(NumberFormatTest, IntegerBoolAndByteForms)
{
    CWideString out;
    FormatInt(-42, out);
    EXPECT_STREQ(out.GetString(), L"-42");
    // INT32_MIN has no positive counterpart in 32 bits, so negating it as an int would overflow.
    FormatInteger(INT32_MIN, out);
    EXPECT_STREQ(out.GetString(), L"-2147483648");
    FormatUnsigned(4294967295u, out);
    EXPECT_STREQ(out.GetString(), L"4294967295");
    FormatBool(true, out);
    EXPECT_STREQ(out.GetString(), L"true");
    FormatBool(false, out);
    EXPECT_STREQ(out.GetString(), L"false");

    const uint8_t bytes[] = {0x00, 0x0A, 0xFF, 0x5c};
    // Two upper-case digits per byte, leading zero kept: 0x0A gives "0A".
    FormatBytesHex(bytes, 4, out);
    EXPECT_STREQ(out.GetString(), L"000AFF5C");
    FormatBytesHex(bytes, 0, out);
    EXPECT_TRUE(out.IsEmpty());
    out = L"stale";
    FormatBytesHex(nullptr, 3, out);
    EXPECT_TRUE(out.IsEmpty());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
