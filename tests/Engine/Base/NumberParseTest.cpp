/*
 * Tests the parsers that turn text into doubles, integers, booleans and bytes. They read as much
 * as fits their grammar and stop, so trailing text is no error and text without a number gives 0.
 * The wide and narrow double parsers are held to the same values and end positions, and the
 * integer parsers clamp to their range instead of wrapping. Null text gives 0 or false.
 */
#include "Engine/Base/NumberParse.h"

#include "Engine/Base/WideString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

TEST(NumberParseTest, WideStringToDoubleAndItsEndPointer)
{
    struct Case {
        const wchar_t* text;
        double value;
        size_t used; // characters consumed
    };
    // The used count includes skipped white space and the sign: "  \t+42x" takes 3 + 1 + 2 = 6
    // characters and stops at 'x'. Text without a number consumes nothing, so the end pointer
    // stays at the start.
    const Case cases[] = {
        {L"1.5e3", 1500, 5},
        {L"-.25", -0.25, 4},
        {L"  \t+42x", 42, 6},
        {L"7e", 7, 2}, // the 'e' is consumed
                       // even without exponent
                       // digits
        {L"7e-", 7, 3},
        {L"2.5E-2", 0.025, 6},
        {L"0.125 next", 0.125, 5},
        {L"abc", 0, 0},
        {L"", 0, 0},
        {L"12.", 12, 3},
        {L"1e0010", 1e10, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        const wchar_t* end = nullptr;
        EXPECT_DOUBLE_EQ(WideStringToDouble(c.text, &end), c.value);
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.used);
        EXPECT_DOUBLE_EQ(WideToDouble(c.text), c.value);
    }
}

TEST(NumberParseTest, ExponentIsCappedAt308)
{
    // The exponent is cut to 308, so 1e400 reads as 1e308. Dividing by 1e308 turns the check into
    // a relative one, since an absolute tolerance means nothing at that size.
    EXPECT_NEAR(WideStringToDouble(L"1e400") / 1e308, 1, 1e-12);
    EXPECT_NEAR(WideStringToDouble(L"1e99999999999999999999999") / 1e308, 1, 1e-12);
    const double big = WideStringToDouble(L"2e400"); // 2e308 is beyond the double range
    EXPECT_TRUE(std::isinf(big) && big > 0);
    // The cap holds for negative exponents too: the result is 1e-308 rather than 0.
    EXPECT_NEAR(WideStringToDouble(L"1e-400") / 1e-308, 1, 1e-12);
    EXPECT_DOUBLE_EQ(WideStringToDouble(L"3e-2"), 0.03);
}

TEST(NumberParseTest, NarrowParserMatchesTheWideOne)
{
    const char* texts[] = {"1.5e3", "-.25", "7e", " 3.75 4", "x", "1e-5"};
    for (const char* text : texts) {
        wchar_t wide[32] = {};
        // At most 31 characters are converted, so the last element of the zeroed array still ends
        // the string.
        std::mbstowcs(wide, text, 31);
        const char* narrowEnd = nullptr;
        const wchar_t* wideEnd = nullptr;
        EXPECT_DOUBLE_EQ(StringToDouble(text, &narrowEnd), WideStringToDouble(wide, &wideEnd)) << text;
        // The end pointers belong to different arrays, so offsets are compared.
        EXPECT_EQ(narrowEnd - text, wideEnd - wide) << text;
        EXPECT_DOUBLE_EQ(NarrowToDouble(text), StringToDouble(text)) << text;
    }
    EXPECT_EQ(StringToDouble(nullptr), 0);
    EXPECT_EQ(WideStringToDouble(nullptr), 0);
}

TEST(NumberParseTest, WideToIntSaturatesInsteadOfOverflowing)
{
    struct Case {
        const wchar_t* text;
        int value;
    };
    // Both sides of each limit are covered: 2147483647 is kept and 2147483648 clamps to it. A
    // space after the sign ends the number, and "0x10" stops at 'x' with 0 because only decimal is
    // read.
    const Case cases[] = {
        {L"123", 123},
        {L" \t-45abc", -45},
        {L"+7", 7},
        {L"abc", 0},
        {L"", 0},
        {L"- 5", 0},
        {L"2147483647", INT_MAX},
        {L"-2147483648", INT_MIN},
        {L"2147483648", INT_MAX},
        {L"-2147483649", INT_MIN},
        {L"99999999999999999999999999", INT_MAX},
        {L"-99999999999999999999999999", INT_MIN},
        {L"0x10", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WideToInt(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(WideToInt2(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(WideToInt(nullptr), 0);
    EXPECT_EQ(WideToInt2(nullptr), 0);
}

TEST(NumberParseTest, WideToNonNegativeInt)
{
    struct Case {
        const wchar_t* text;
        int value;
    };
    // The prefix picks the base: 0x1F is 16 + 15 = 31 and 017 is octal, 8 + 7 = 15. Negative
    // values become 0 and too large ones INT_MAX.
    const Case cases[] = {
        {L"42", 42},
        {L"0x1F", 31},
        {L"017", 15},
        {L"-5", 0},
        {L"abc", 0},
        {L"2147483648", INT_MAX},
        {L"0xFFFFFFFFFFFFFFFFFF", INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideToNonNegativeInt(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(WideToNonNegativeInt(nullptr), 0);
}

TEST(NumberParseTest, ParseBoolText)
{
    // Leading space and case are ignored, and "t" alone is enough; "yes" does not count as true.
    EXPECT_TRUE(ParseBoolText(L" True"));
    EXPECT_TRUE(ParseBoolText(L"t"));
    EXPECT_TRUE(ParseBoolText(L"TRUE"));
    EXPECT_FALSE(ParseBoolText(L"yes"));
    EXPECT_FALSE(ParseBoolText(L"false"));
    EXPECT_FALSE(ParseBoolText(L"   "));
    EXPECT_FALSE(ParseBoolText(L""));
    EXPECT_FALSE(ParseBoolText(nullptr));
}

TEST(NumberParseTest, HexDigits)
{
    const wchar_t* digits = L"0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        const wchar_t upper = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(digits[i])));
        EXPECT_EQ(HexDigitValue(digits[i]), i);
        EXPECT_EQ(HexDigitValue(upper), i);
        EXPECT_TRUE(IsHexDigit(digits[i]) && IsHexDigit(upper));
    }
    // Neighbours of the ranges, a full-width digit, and bytes read as signed
    // chars (a UTF-8 lead byte must not pass for a digit).
    for (wchar_t c : {L'g', L'G', L' ', L'/', L':', L'@', L'`', wchar_t(0xFF10), wchar_t(char(0xC1)), wchar_t(-1)}) {
        // HexDigitValue gives 0 for a non-digit as well as for '0', so only IsHexDigit can tell
        // them apart.
        EXPECT_EQ(HexDigitValue(c), 0) << static_cast<int>(c);
        EXPECT_FALSE(IsHexDigit(c)) << static_cast<int>(c);
    }

    struct Case {
        const wchar_t* text;
        int value;
    };
    // At most two digits are read: "1f9" gives 0x1F = 31 and the 9 is left.
    const Case cases[] = {{L"ff", 255}, {L"A", 10}, {L"1f9", 31}, {L" 0c", 12}, {L"zz", 0}, {L"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ScanHexByte(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(ScanHexByte(nullptr), 0);
}

TEST(NumberParseTest, HexTextToBytes)
{
    struct Case {
        const wchar_t* text;
        int size;
        std::vector<uint8_t> bytes; // the whole buffer afterwards
    };
    const Case cases[] = {
        {L"00aFff10", 4, {0x00, 0xAF, 0xFF, 0x10}},
        {L"abc", 3, {0xAB, 0x00, 0x00}},  // odd last character ignored, rest zero-filled
        {L"0102030405", 2, {0x01, 0x02}}, // no more than the buffer holds
        {L"zz1g", 2, {0x00, 0x10}},       // non-digits count as 0
        {L"", 2, {0x00, 0x00}},
    };
    for (const Case& c : cases) {
        // One extra byte of 0xEE sits past the stated size; if it changes, the function wrote too
        // far.
        std::vector<uint8_t> buffer(static_cast<size_t>(c.size) + 1, 0xEE);
        HexTextToBytes(CWideString(c.text), buffer.data(), c.size);
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + c.size), c.bytes) << '"' << c.text << '"';
        EXPECT_EQ(buffer[static_cast<size_t>(c.size)], 0xEE) << '"' << c.text << '"';
    }
    HexTextToBytes(CWideString(L"ff"), nullptr, 4);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
