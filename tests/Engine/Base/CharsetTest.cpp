/*
 * Tests conversion between wide strings and the supported narrow encodings, from the iconv-style
 * calls up to the functions that allocate their result. Fixed byte strings are decoded and encoded
 * in both directions, and broken input, small buffers and bad arguments are tried as well. The
 * in-house UTF-8 decoder is compared with the table's converter on random text. Converters live in
 * two tables of handles that are opened on first use and kept between calls, so the tests share
 * that state. Several cases expect the process to run under a UTF-8 locale.
 */
#include "Engine/Base/Charset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Owns a new[] result of the allocating conversions.
template <typename T>
using ArrayPtr = std::unique_ptr<T[]>;

const char kGBK[] = "\xD6\xD0\xCE\xC4";              // 中文
const char kBig5[] = "\xA4\xA4\xA4\xE5";             // 中文
const char kShiftJIS[] = "\x93\xFA\x96\x7B\x8C\xEA"; // 日本語
const char kJohab[] = "\xD0\x65\x8A\x82";            // 한국
// Five bytes in all: two for the first character and three for the second. The tests below use
// these sizes in their counts.
const char kUTF8[] = "\xC3\xA9\xE4\xB8\xAD";         // é中

TEST(CodePageToConverterTest, MapsEveryCodePageInBothDirections)
{
    // In each row the encoder number is the decoder number plus 6. Numbers without a converter of
    // their own get the pair 0 and 6; 65001, the Windows number for UTF-8, is treated that way
    // too.
    struct Case {
        int codePage, decoder, encoder;
    } cases[] = {
        {1, 5, 11}, {932, 3, 9},   {936, 1, 7}, {949, 4, 10},  {950, 2, 8},
        {0, 0, 6},  {12345, 0, 6}, {-1, 0, 6},  {65001, 0, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePageToConverter(c.codePage, kConvertDecode), c.decoder) << c.codePage;
        EXPECT_EQ(CodePageToConverter(c.codePage, kConvertEncode), c.encoder) << c.codePage;
    }
}

TEST(CodeConvertTest, NumbersOutsideTheTableFailWithoutTouchingPointers)
{
    const char text[] = "abc";
    wchar_t out[8];
    // The layout flag picks the table: true goes through CodeConvert2, false through CodeConvert.
    // The numbers lie below zero or past the end of the chosen table.
    struct Case {
        bool layout;
        int converter;
    } cases[] = {{false, 14}, {false, -1}, {false, 1000}, {true, 10}, {true, -1}};
    for (const Case& c : cases) {
        const char* in = text;
        size_t inLeft = 3;
        char* o = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof(out);
        int r = c.layout ? CodeConvert2(c.converter, &in, &inLeft, &o, &outLeft)
                         : CodeConvert(c.converter, &in, &inLeft, &o, &outLeft);
        EXPECT_EQ(r, -1) << c.converter;
        // A refused number leaves both pointers and both counts as they were, so the caller can
        // still use them.
        EXPECT_EQ(in, text);
        EXPECT_EQ(inLeft, 3u);
        EXPECT_EQ(o, reinterpret_cast<char*>(out));
        EXPECT_EQ(outLeft, sizeof(out));
    }
}

TEST(CodeConvertTest, AdvancesPointersAndCountsAsIconvDoes)
{
    const char* in = kUTF8;
    size_t inLeft = 5;
    wchar_t out[4] = {};
    char* o = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof(out);
    ASSERT_EQ(CodeConvert(kConvUTF8ToWide, &in, &inLeft, &o, &outLeft), 0);
    EXPECT_EQ(inLeft, 0u);
    EXPECT_EQ(in, kUTF8 + 5);
    // Counts are in bytes on both sides, also for wide output: two characters lower the room by 2
    // * sizeof(wchar_t), not by 2.
    EXPECT_EQ(outLeft, sizeof(out) - 2 * sizeof(wchar_t));
    EXPECT_EQ(out[0], L'\u00E9');
    EXPECT_EQ(out[1], L'\u4E2D');
}

TEST(CodeConvertTest, TooSmallOutputStopsAtACharacterBoundaryWithE2BIG)
{
    const char* in = kUTF8;
    size_t inLeft = 5;
    // Room for one wide character only. The first character uses 2 of the 5 input bytes, so 3
    // remain, and a caller could go on from there with a fresh buffer.
    wchar_t out[1] = {};
    char* o = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof(out);
    EXPECT_EQ(CodeConvert(kConvUTF8ToWide, &in, &inLeft, &o, &outLeft), -1);
    EXPECT_EQ(errno, E2BIG);
    EXPECT_EQ(inLeft, 3u); // é taken, 中 left
    EXPECT_EQ(out[0], L'\u00E9');
}

TEST(CodeConvertTest, LocaleConvertersOfTheXmlWriter)
{
    // Under C.UTF-8 the locale's code set is UTF-8.
    const char text[] = "a\xC3\xA9";
    {
        const char* in = text;
        size_t inLeft = 3;
        char out[8] = {};
        char* o = out;
        size_t outLeft = sizeof(out);
        ASSERT_EQ(CodeConvert(kConvLocaleToUTF8, &in, &inLeft, &o, &outLeft), 0);
        // The output is not terminated by the call; the advanced pointer marks its end.
        EXPECT_EQ(std::string(out, o), std::string(text));
    }
    {
        const char* in = text;
        size_t inLeft = 3;
        unsigned char out[8] = {};
        char* o = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof(out);
        ASSERT_EQ(CodeConvert(kConvLocaleToUCS2, &in, &inLeft, &o, &outLeft), 0);
        // Two characters of two bytes each, without a byte order mark in front.
        ASSERT_EQ(o - reinterpret_cast<char*>(out), 4);
        uint16_t units[2];
        // Copying the bytes out avoids reading a char buffer through a uint16_t pointer, which
        // could break alignment and aliasing rules.
        std::memcpy(units, out, sizeof(units));
        EXPECT_EQ(units[0], 0x61); // machine byte order
        EXPECT_EQ(units[1], 0xE9);
    }
}

TEST(LocaleCodesetTest, TestsRunUnderAUtf8Locale)
{
    EXPECT_STREQ(GetLocaleCodeset(), "UTF-8");
    EXPECT_STREQ(GetLocaleCodesetW(), "UTF-8");
    // The same static buffer on every call.
    EXPECT_EQ(GetLocaleCodeset(), GetLocaleCodeset());
}

TEST(LocaleCodesetTest, CodesetFromLocaleName)
{
    // The code set is what stands between the dot and an optional @ modifier, in upper case. A
    // name without a dot, an empty one or null gives UTF-8, so "sr_RS@latin" does not yield its
    // modifier.
    struct Case {
        const char* name;
        const char* codeset;
    } cases[] = {
        {"en_US.utf-8@euro", "UTF-8"},
        {"zh_CN.gb18030", "GB18030"},
        {"de_DE.ISO-8859-1", "ISO-8859-1"},
        {"C.UTF-8", "UTF-8"},
        {"ja_JP.eucJP", "EUCJP"},
        {"en_US.utf8", "UTF8"}, // spelling fixed by GetLocaleCodeset only
        {"C", "UTF-8"},
        {"POSIX", "UTF-8"},
        {"sr_RS@latin", "UTF-8"},
        {"", "UTF-8"},
        {nullptr, "UTF-8"},
    };
    for (const Case& c : cases) {
        char out[260];
        LocaleNameToCodeset(c.name, out, sizeof(out));
        EXPECT_STREQ(out, c.codeset) << (c.name ? c.name : "(null)");
    }
    // A short buffer cuts the name and still ends it: four bytes hold "UTF" and the terminator.
    char small[4];
    LocaleNameToCodeset("en_US.utf-8", small, sizeof(small));
    EXPECT_STREQ(small, "UTF");
}

// One text in both forms. Each row is used for decoding and encoding, so the two strings must be
// exact counterparts.
struct CodePageCase {
    int codePage;
    const char* narrow;
    const wchar_t* wide;
};

// The locale row and the unknown number 777 hold UTF-8 text, which is right only while the tests
// run under a UTF-8 locale.
const CodePageCase kCodePageCases[] = {
    {kCodePageUTF8, kUTF8, L"\u00E9\u4E2D"},
    {kCodePageGBK, kGBK, L"\u4E2D\u6587"},
    {kCodePageBig5, kBig5, L"\u4E2D\u6587"},
    {kCodePageShiftJIS, kShiftJIS, L"\u65E5\u672C\u8A9E"},
    {kCodePageJohab, kJohab, L"\uD55C\uAD6D"},
    {kCodePageLocale, kUTF8, L"\u00E9\u4E2D"},
    {777, kUTF8, L"\u00E9\u4E2D"},
};

TEST(CodePageConversionTest, DecodesAndEncodesEveryCodePage)
{
    for (const CodePageCase& c : kCodePageCases) {
        SCOPED_TRACE(c.codePage);
        // The buffer is zeroed and one element is kept back from the call, so the string
        // comparison finds a terminator whether or not the conversion writes one.
        wchar_t wide[16] = {};
        int inBytes = static_cast<int>(std::strlen(c.narrow));
        // Success is reported as 0, not as the number of characters produced.
        EXPECT_EQ(ConvertMultiByteToWide(c.narrow, inBytes, wide, 15, c.codePage), 0);
        EXPECT_STREQ(wide, c.wide);

        char narrow[32] = {};
        int inChars = static_cast<int>(std::wcslen(c.wide));
        EXPECT_EQ(ConvertWideToMultiByte(c.wide, inChars, narrow, 31, c.codePage), 0);
        EXPECT_STREQ(narrow, c.narrow);

        // The path functions return memory from new[], which ArrayPtr releases with delete[]; a
        // plain unique_ptr would use the wrong form of delete.
        ArrayPtr<wchar_t> path(NarrowToWidePath(c.narrow, c.codePage));
        ASSERT_TRUE(path);
        EXPECT_STREQ(path.get(), c.wide);

        ArrayPtr<char> back(WideToNarrowPath(c.wide, c.codePage));
        ASSERT_TRUE(back);
        EXPECT_STREQ(back.get(), c.narrow);
    }
}

TEST(CodePageConversionTest, BufferConversionsRejectBadArguments)
{
    wchar_t wide[4];
    char narrow[4];
    // A null pointer or a negative size on either side is refused before it can be used as a
    // length.
    EXPECT_EQ(ConvertMultiByteToWide(nullptr, 1, wide, 4, 1), -1);
    EXPECT_EQ(ConvertMultiByteToWide("a", -1, wide, 4, 1), -1);
    EXPECT_EQ(ConvertMultiByteToWide("a", 1, nullptr, 4, 1), -1);
    EXPECT_EQ(ConvertWideToMultiByte(nullptr, 1, narrow, 4, 1), -1);
    EXPECT_EQ(ConvertWideToMultiByte(L"a", 1, narrow, -4, 1), -1);
    // Bad input and characters the target cannot hold.
    EXPECT_EQ(ConvertMultiByteToWide("\xC3\x28", 2, wide, 4, 1), -1);
    // The emoji lies outside what GBK can encode, so the call fails and puts no substitute in its
    // place.
    EXPECT_EQ(ConvertWideToMultiByte(L"\U0001F600", 1, narrow, 4, kCodePageGBK), -1);
}

TEST(UTF8ToWideAllocTest, Cases)
{
    // A count of -1 takes the text up to its terminator, 0 gives an allocated empty string, and
    // anything lower is an error. The count is in bytes and the result in wide characters: 3 bytes
    // of the second row hold "h" and a two-byte character, so 2 is returned.
    struct Case {
        const char* text;
        int count;
        int result;
        const wchar_t* wide; // null: result pointer null
    } cases[] = {
        {"h\xC3\xA9llo", -1, 5, L"h\u00E9llo"},
        {"h\xC3\xA9llo", 3, 2, L"h\u00E9"},
        {"\xF0\x9F\x98\x80", -1, 1, L"\U0001F600"},
        {"", -1, 0, L""},
        {"abc", 0, 0, L""},
        {"abc", -2, -1, nullptr},
        {nullptr, -1, -1, nullptr},
        {"\xC3\x28", -1, -1, nullptr},     // bad continuation byte
        {"\xE4\xB8", -1, -1, nullptr},     // cut-off sequence
        {"h\xC3\xA9llo", 2, -1, nullptr},  // count cuts é in two
        {"\xC0\x80", -1, -1, nullptr},     // overlong
        {"\xED\xA0\x80", -1, -1, nullptr}, // surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // A bogus non-null start value shows that the pointer is set to null on failure. It must
        // be overwritten in every case, because ArrayPtr takes it over and would otherwise free a
        // bad address.
        wchar_t* raw = reinterpret_cast<wchar_t*>(1);
        int r = UTF8ToWideAlloc(&raw, c.text, c.count);
        ArrayPtr<wchar_t> result(raw);
        EXPECT_EQ(r, c.result);
        if (c.wide) {
            ASSERT_TRUE(result);
            EXPECT_STREQ(result.get(), c.wide);
        } else {
            EXPECT_EQ(result, nullptr);
        }
    }
    EXPECT_EQ(UTF8ToWideAlloc(nullptr, "a", -1), -1);
}

TEST(WideToUTF8AllocTest, Cases)
{
    // Ten 4-byte characters overflow the first 3-bytes-per-character attempt.
    std::wstring emoji(10, L'\U0001F600');
    std::string emojiUtf8;
    for (int i = 0; i < 10; ++i)
        emojiUtf8 += "\xF0\x9F\x98\x80";
    // Here the count is in wide characters and the result in bytes. The row of three Chinese
    // characters needs exactly three bytes for each, 9 in all, while ten emoji need 40 where three
    // bytes for each would give only 30.
    struct Case {
        const wchar_t* text;
        int count;
        int result;
        const char* narrow;
    } cases[] = {
        {L"h\u00E9llo", -1, 6, "h\xC3\xA9llo"},
        {L"h\u00E9llo", 2, 3, "h\xC3\xA9"},
        {L"\u4E2D\u4E2D\u4E2D", -1, 9, "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD"},
        {emoji.c_str(), -1, 40, emojiUtf8.c_str()},
        {L"", -1, 0, ""},
        {L"abc", -2, -1, nullptr},
        {nullptr, -1, -1, nullptr},
        {L"a\xD800", -1, -1, nullptr}, // lone surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        char* raw = reinterpret_cast<char*>(1);
        int r = WideToUTF8Alloc(&raw, c.text, c.count);
        ArrayPtr<char> result(raw);
        EXPECT_EQ(r, c.result);
        if (c.narrow) {
            ASSERT_TRUE(result);
            EXPECT_STREQ(result.get(), c.narrow);
        } else {
            EXPECT_EQ(result, nullptr);
        }
    }
}

TEST(NarrowToWidePathTest, FallsBackThroughTheOtherEncodings)
{
    // The requested code page is tried first and other encodings take over where it stops, so one
    // result can mix several. In the last row GBK supplies the first character and Shift-JIS turns
    // the left-over byte 0xB1 into U+FF71. Null comes back only for null input or when some byte
    // fits none of them.
    struct Case {
        const char* text;
        int codePage;
        const wchar_t* wide; // null: no result
    } cases[] = {
        {nullptr, 0, nullptr},
        {"", 0, L""},
        {kGBK, kCodePageGBK, L"\u4E2D\u6587"},
        // Not UTF-8: the whole text is taken as GBK.
        {kGBK, kCodePageUTF8, L"\u4E2D\u6587"},
        // What converted before the failure stays; the rest is GBK.
        {"abc\xD6\xD0\xCE\xC4", kCodePageUTF8, L"abc\u4E2D\u6587"},
        {"\xC3\xA9\xD6\xD0", kCodePageLocale, L"\u00E9\u4E2D"},
        // GBK stops at the lone trailing byte 0xFF that no encoding accepts.
        {"\xD6\xD0\xFF", kCodePageGBK, nullptr},
        {"\xFF", kCodePageLocale, nullptr},
        // GBK cannot take a cut-off lead byte at the end; Big5 can't either,
        // Shift-JIS takes it as half-width katakana.
        {"\xD6\xD0\xB1", kCodePageGBK, L"\u4E2D\uFF71"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        ArrayPtr<wchar_t> result(NarrowToWidePath(c.text, c.codePage));
        if (c.wide) {
            ASSERT_TRUE(result);
            EXPECT_STREQ(result.get(), c.wide);
        } else {
            EXPECT_EQ(result, nullptr);
        }
    }
}

TEST(WideToNarrowPathTest, Cases)
{
    EXPECT_EQ(WideToNarrowPath(nullptr, 0), nullptr);
    // An empty string is a valid result with its own allocation, distinct from the null that
    // reports failure.
    ArrayPtr<char> empty(WideToNarrowPath(L"", 0));
    ASSERT_TRUE(empty);
    EXPECT_STREQ(empty.get(), "");
    // No GBK form: a conversion error, not a partial result.
    EXPECT_EQ(WideToNarrowPath(L"ab\U0001F600", kCodePageGBK), nullptr);
    // Needs the second, larger attempt.
    std::wstring emoji(7, L'\U0001F600');
    ArrayPtr<char> big(WideToNarrowPath(emoji.c_str(), kCodePageUTF8));
    ASSERT_TRUE(big);
    // Seven characters of four bytes each; three bytes for each would have given only 21.
    EXPECT_EQ(std::strlen(big.get()), 28u);
}

TEST(LayoutConversionTest, AllocatingConversionsByEncoding)
{
    struct Case {
        int encoding;
        const char* narrow;
        const wchar_t* wide;
    } cases[] = {
        {kLayoutEncodingUTF8, kUTF8, L"\u00E9\u4E2D"},
        {kLayoutEncodingGBK, kGBK, L"\u4E2D\u6587"},
        {kLayoutEncodingBig5, kBig5, L"\u4E2D\u6587"},
        {0, kUTF8, L"\u00E9\u4E2D"},
        {99, "plain", L"plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        ArrayPtr<wchar_t> wide(MultiByteToWideAlloc(c.narrow, c.encoding));
        ASSERT_TRUE(wide);
        EXPECT_STREQ(wide.get(), c.wide);
        ArrayPtr<char> narrow(WideToMultiByteAlloc(c.wide, c.encoding));
        ASSERT_TRUE(narrow);
        EXPECT_STREQ(narrow.get(), c.narrow);
    }
    EXPECT_EQ(MultiByteToWideAlloc(nullptr, 1), nullptr);
    EXPECT_EQ(WideToMultiByteAlloc(nullptr, 1), nullptr);
    // No fallback on the layout side.
    EXPECT_EQ(MultiByteToWideAlloc(kGBK, kLayoutEncodingUTF8), nullptr);
    EXPECT_EQ(WideToMultiByteAlloc(L"\U0001F600", kLayoutEncodingBig5), nullptr);
    ArrayPtr<wchar_t> empty(MultiByteToWideAlloc("", 1));
    ASSERT_TRUE(empty);
    EXPECT_STREQ(empty.get(), L"");
}

// The in-house decoder must stop, fail and produce exactly as the table's
// UTF-8 converter does. Texts are random strings of valid and broken pieces,
// long enough to cross the decoder's 16-byte blocks.
TEST(DecodeUTF8Test, AgreesWithTheConverterOnRandomText)
{
    // The order matters: the first kValidPieces entries are well formed and the ones after them
    // are not. A new valid piece belongs in the first group, and the constant below must grow with
    // it.
    const std::string pieces[] = {
        "a",
        "hello world ",
        "0123456789abcdef",
        "\n",
        "\xC3\xA9",
        "\xDF\xBF", // 2-byte forms
        "\xC2\x80",
        "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
        "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7\xCE\xB8\xCE\xB9", // runs of them
        "\xE4\xB8\xAD",
        "\xE6\x96\x87",
        "\xE0\xA0\x80",
        "\xEF\xBF\xBD",
        "\xED\x9F\xBF",
        "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD",
        "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF7\xBF\xBF\xBF",
        "\xE0\x80\x80",
        "\xE0\x9F\xBF", // overlong 3-byte
        "\xED\xA0\x80",
        "\xED\xBF\xBF", // surrogates
        "\xF0\x80\x80\x80",
        "\xF0\x8F\xBF\xBF", // overlong 4-byte
        "\xF8\x88\x80\x80\x80",
        "\xFC\x84\x80\x80\x80\x80",
        "\xFD\xBF\xBF\xBF\xBF\xBF",
        "\xF8\x87\xBF\xBF\xBF",
        "\xFC\x83\xBF\xBF\xBF\xBF", // overlong 5- and 6-byte
        "\xC0\x80",
        "\xC1\xBF",
        "\xD0\xBF\xD1\x80\xC1\xBF\xD0\xB8", // overlong 2-byte, alone and in a run
        "\xFE",
        "\xFF",
        "\x80",
        "\xBF",
        "\xE4\xB8",
        "\xE4",
        "\xF0\x9F\x98",
        "\xC3",
        "\xFC\x84\x80", // cut-off forms
        "\xE4\x41\xAD",
        "\xC3\xC3",
    };
    constexpr size_t kPieces = sizeof(pieces) / sizeof(pieces[0]);
    constexpr size_t kValidPieces = 17; // the rest are broken
    uint32_t seed = 2024;
    // A fixed seed makes each run produce the same texts, so a failure can be repeated. The
    // arithmetic wraps at 32 bits on purpose, and the low 8 bits are dropped because they repeat
    // after short cycles in such a generator.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int failures = 0;
    // Stopping after ten mismatches keeps a broken decoder from flooding the log.
    for (int round = 0; round < 20000 && failures < 10; ++round) {
        std::string text;
        // Mostly valid text with a rare broken piece, so that decoding often
        // runs far before it stops.
        size_t count = 1 + next() % 40;
        for (size_t i = 0; i < count; ++i) {
            // A broken piece survives one draw in four; otherwise it is replaced by a valid one.
            size_t k = next() % kPieces;
            if (k >= kValidPieces && next() % 4 != 0)
                k = next() % kValidPieces;
            text += pieces[k];
        }
        // About a third of the rounds get a random room that may be too small, to test stopping on
        // a full buffer. The others get more than enough, since UTF-8 never yields more wide
        // characters than it has bytes.
        size_t outChars = next() % 3 == 0 ? next() % (text.size() + 1) : text.size() + 1;

        // The extra element keeps data() non-null when outChars is 0. A null output pointer would
        // be rejected as a bad argument, and the full-buffer case would go untested.
        std::vector<wchar_t> mine(outChars + 1, L'\x7F7F7F7F');
        const char* in1 = text.data();
        size_t inLeft1 = text.size();
        wchar_t* out1 = mine.data();
        size_t outLeft1 = outChars;
        // Cleared so that a value left from an earlier call cannot pass for this one's; errno is
        // read only when the call returned -1.
        errno = 0;
        int r1 = DecodeUTF8(&in1, &inLeft1, &out1, &outLeft1);
        int e1 = r1 == -1 ? errno : 0;

        std::vector<wchar_t> theirs(outChars + 1, L'\x7F7F7F7F');
        const char* in2 = text.data();
        size_t inLeft2 = text.size();
        char* out2 = reinterpret_cast<char*>(theirs.data());
        // The converter counts its room in bytes, while DecodeUTF8 counts wide characters. The
        // comparison below scales one to the other.
        size_t outLeft2 = outChars * sizeof(wchar_t);
        errno = 0;
        int r2 = CodeConvert(kConvUTF8ToWide, &in2, &inLeft2, &out2, &outLeft2);
        int e2 = r2 == -1 ? errno : 0;
        size_t produced2 = static_cast<size_t>(reinterpret_cast<wchar_t*>(out2) - theirs.data());

        // Results must agree in return value, error code, input consumed, room left and characters
        // written. Only the produced part of the buffers is compared, as the space after it is not
        // part of the result.
        bool same = r1 == r2 && e1 == e2 && in1 == in2 && inLeft1 == inLeft2 &&
                    static_cast<size_t>(out1 - mine.data()) == produced2 && outLeft1 * sizeof(wchar_t) == outLeft2 &&
                    std::equal(mine.begin(), mine.begin() + static_cast<ptrdiff_t>(produced2), theirs.begin());
        if (!same) {
            ++failures;
            std::string hex;
            for (unsigned char c : text) {
                // Two hex digits, a space and the terminator fill the four bytes. The loop
                // variable is unsigned so that bytes from 0x80 up do not print as sign-extended
                // numbers.
                char b[4];
                std::snprintf(b, sizeof(b), "%02X ", c);
                hex += b;
            }
            ADD_FAILURE() << "out " << outChars << " r " << r1 << "/" << r2 << " errno " << e1 << "/" << e2
                          << " consumed " << (in1 - text.data()) << "/" << (in2 - text.data()) << " produced "
                          << (out1 - mine.data()) << "/" << produced2 << " text " << hex;
        }
    }
}

TEST(DecodeUTF8Test, RejectsNullArguments)
{
    // Both levels are tried for the input: a null pointer to the pointer, and a valid one that
    // points to null. A rejected call must leave the caller's position unchanged, which the last
    // three checks confirm.
    const char* const text = "a";
    const char* in = text;
    size_t inLeft = 1;
    wchar_t buf[2];
    wchar_t* out = buf;
    size_t outLeft = 2;
    const char* nullIn = nullptr;
    wchar_t* nullOut = nullptr;
    EXPECT_EQ(DecodeUTF8(nullptr, &inLeft, &out, &outLeft), -1);
    EXPECT_EQ(DecodeUTF8(&nullIn, &inLeft, &out, &outLeft), -1);
    EXPECT_EQ(DecodeUTF8(&in, nullptr, &out, &outLeft), -1);
    EXPECT_EQ(DecodeUTF8(&in, &inLeft, &nullOut, &outLeft), -1);
    EXPECT_EQ(DecodeUTF8(&in, &inLeft, &out, nullptr), -1);
    EXPECT_EQ(in, text);
    EXPECT_EQ(inLeft, 1u);
    EXPECT_EQ(out, buf);
}

TEST(CodeConvertTableTest, HandlesAreOpenedOnceAndKept)
{
    // The value iconv_open uses for failure; a handle is therefore never tested against null.
    const iconv_t invalid = reinterpret_cast<iconv_t>(-1);
    iconv_t a = CodeConvertTableOpen(kCodeConvertTable, kConvWideToGBK);
    ASSERT_NE(a, invalid);
    EXPECT_EQ(CodeConvertTableOpen(kCodeConvertTable, kConvWideToGBK), a);
    iconv_t b = CodeConvertTableOpen(kCodeConvertTable2, kConv2WideToGBK);
    ASSERT_NE(b, invalid);
    EXPECT_NE(a, b); // the tables never share a converter
    // The count is one past the last valid number, so it is refused just like -1.
    EXPECT_EQ(CodeConvertTableOpen(kCodeConvertTable, kCodeConvertCount), invalid);
    EXPECT_EQ(CodeConvertTableOpen(kCodeConvertTable2, kCodeConvert2Count), invalid);
    EXPECT_EQ(CodeConvertTableOpen(kCodeConvertTable, -1), invalid);
    EXPECT_EQ(CodeConvertTableOpen(static_cast<CodeConvertTableId>(7), 0), invalid);
    // Opening every entry also proves that the iconv library in use knows each encoding named in
    // the tables.
    for (int i = 0; i < kCodeConvertCount; ++i)
        EXPECT_NE(CodeConvertTableOpen(kCodeConvertTable, i), invalid) << i;
    for (int i = 0; i < kCodeConvert2Count; ++i)
        EXPECT_NE(CodeConvertTableOpen(kCodeConvertTable2, i), invalid) << i;
}

TEST(CodeConvertTableTest, ClosedTablesReopenOnNextUse)
{
    // Opens a handle first, so that there is something to close. The conversion afterwards must
    // open a new one and not use the closed one.
    ASSERT_NE(CodeConvertTableOpen(kCodeConvertTable2, kConv2UTF8ToWide), reinterpret_cast<iconv_t>(-1));
    CodeConvertTableClose(kCodeConvertTable2);
    ArrayPtr<wchar_t> wide(MultiByteToWideAlloc(kUTF8, kLayoutEncodingUTF8));
    ASSERT_TRUE(wide);
    EXPECT_STREQ(wide.get(), L"\u00E9\u4E2D");
}

TEST(CodeConvertTest, ConcurrentConversionsShareOneHandleSafely)
{
    // Every thread converts through the same GBK encoder handle; the table's
    // lock keeps the results apart.
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            // Each thread has its own text length, so output mixed up between threads shows as a
            // wrong size. Thread 0 expects 50 * 2 = 100 bytes, thread 1 expects 102.
            std::wstring text(50 + t, L'\u4E2D');
            for (int i = 0; i < kRounds; ++i) {
                ArrayPtr<char> narrow(WideToNarrowPath(text.c_str(), kCodePageGBK));
                ArrayPtr<wchar_t> wide(narrow ? NarrowToWidePath(narrow.get(), kCodePageGBK) : nullptr);
                // Threads only count their failures, each in its own element, so the vector needs
                // no lock.
                if (!narrow || std::strlen(narrow.get()) != 2 * text.size() || !wide || text != wide.get())
                    ++failures[t];
            }
        });
    }
    // The counts may be read only after all threads have finished.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << t;
}

} // namespace

// Short texts are widened in groups of eight and four bytes that may
// overlap, longer ones in blocks of 16 with the tail in such groups: every
// length around those sizes, with one character beyond ASCII (or a byte
// that is no UTF-8, where decoding stops) at every place, and nothing
// written past the room given.
TEST(WidenUTF8Test, EveryLengthWithEveryPlaceOfACharacterBeyondAscii)
{
    // With stops set, decoding ends at the inserted byte, and only the characters before it are
    // expected.
    const struct Insert {
        const char* utf8;
        std::wstring wide;
        bool stops;
    } inserts[] = {
        {"", L"", false},
        {"\xC3\xA9", L"\u00E9", false},
        {"\xE4\xB8\xAD", L"\u4E2D", false},
        {"\xF0\x9F\x98\x80", L"\U0001F600", false},
        {"\xFF", L"", true},
    };
    for (const Insert& insert : inserts) {
        for (size_t length = 0; length <= 40; ++length) {
            // When at equals length the inner loop ends before the insertion, so that pass checks
            // plain ASCII text of this length.
            for (size_t at = 0; at <= length; ++at) {
                std::string utf8;
                std::wstring wide;
                for (size_t i = 0; i < length; ++i) {
                    if (i == at) {
                        utf8 += insert.utf8;
                        wide += insert.wide;
                    }
                    utf8 += static_cast<char>('a' + i % 26);
                    wide += static_cast<wchar_t>(L'a' + i % 26);
                }
                if (insert.stops)
                    wide.resize(std::min(at, length));
                SCOPED_TRACE(testing::Message() << insert.utf8 << " at " << at << " of " << length);
                // The call is told of utf8.size() + 1 elements, enough for one character per byte
                // and the terminator. The rest stays filled with # as a guard that must not
                // change.
                std::vector<wchar_t> buffer(utf8.size() + 8, L'#');
                const wchar_t* end = WidenUTF8To(buffer.data(), utf8.size() + 1, utf8.data(), utf8.size());
                // The returned pointer stands on the terminator, so its distance from the start is
                // the number of characters.
                ASSERT_EQ(static_cast<size_t>(end - buffer.data()), wide.size());
                EXPECT_EQ(std::wstring(buffer.data(), wide.size()), wide);
                EXPECT_EQ(buffer[wide.size()], L'\0');
                EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<ptrdiff_t>(utf8.size()) + 1, buffer.end(),
                                        [](wchar_t c) { return c == L'#'; }));

                std::vector<wchar_t> grown(3, L'x');
                // Writing starts at index 2, and the result is the new end counted from the start
                // of the vector. The first element must survive, and the terminator lets the next
                // line read the text as a C string.
                EXPECT_EQ(WidenUTF8Into(grown, utf8.data(), utf8.size(), 2), 2 + wide.size());
                EXPECT_EQ(std::wstring(grown.data() + 2), wide);
                EXPECT_EQ(grown[0], L'x');
            }
        }
    }
}

TEST(AppendUTF8Test, EncodesEachLengthAndReplacesNonCharacters)
{
    // The rows sit on both sides of each length limit: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and
    // 0x10000. Values that are no characters become U+FFFD, the bytes EF BF BD.
    const struct {
        uint32_t codePoint;
        const char* utf8;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x4E2D, "\xE4\xB8\xAD"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},     // a surrogate is no character
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},   // past the last plane
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        // Starting with "x" shows that the bytes are appended and the earlier text is kept.
        std::string out = "x";
        AppendUTF8(out, c.codePoint);
        EXPECT_EQ(out, std::string("x") + c.utf8) << std::hex << c.codePoint;
    }
}

}  // namespace ORVIA_UNITY_ID
