/*
 * Checks the conversions between UTF-8, UTF-16, wide strings and older encodings, then case
 * mapping and the reading of numbers at the start of a text. Two ways of treating bad input run
 * through the tests. The strict functions, Decode and Encode among them, return no value at all,
 * while the lenient ones and the wide bridge put U+FFFD in place of what they cannot convert. The
 * wide literals assume that one wchar_t holds a whole character.
 */
#include "Platform/Foundation/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

TEST(TextTest, UTF8RoundTripsEveryPlane)
{
    // The four characters take one, two, three and four bytes, so each length of UTF-8 sequence is
    // covered.
    const std::string utf8 = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
    const auto text = FromUTF8Strict(utf8);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, u"a\u00E9\u4E2D\U0001F600");
    EXPECT_EQ(text->size(), 5u); // the emoji counts two UTF-16 units
    EXPECT_EQ(ToUTF8(*text), utf8);
}

TEST(TextTest, StrictUTF8RefusesAnyBadByte)
{
    // In order: a lead byte without its trail, a byte that UTF-8 does not use, an encoded
    // surrogate, an overlong slash and a value past U+10FFFF. The literal is split after \xFF
    // because the b would otherwise be read as a further hex digit.
    const char* bad[] = {"\xC3",
                         "a\xFF"
                         "b",
                         "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80"};
    for (const char* s : bad)
        EXPECT_FALSE(FromUTF8Strict(s)) << s;
    EXPECT_EQ(FromUTF8("a\xFF"
                       "b"),
              u"a\uFFFD"
              u"b");
}

// Plain ASCII is widened (sixteen bytes at a time), short text decodes on the stack, long text on the
// heap: each way gives the same characters and replaces the same bad bytes.
TEST(TextTest, LenientUTF8OfEveryLength)
{
    // The one bad byte comes last, after 300 letters, so the long path must decode everything
    // before it and add a single U+FFFD.
    const std::string longTail = std::string(300, 'x') + "\xE4\xB8\xAD\xF0\x9F\x98\x80\xFF";
    const std::u16string longTailText = std::u16string(300, u'x') + u"\u4E2D\U0001F600\uFFFD";
    const struct {
        std::string utf8;
        std::u16string text;
    } cases[] = {
        {"", u""},
        {"plain/path.epub", u"plain/path.epub"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xC3", u"\uFFFD"},
        {longTail, longTailText},
        // Whole blocks of sixteen bytes and a tail; the highest ASCII byte.
        {std::string(33, 'q') + "\x7F", std::u16string(33, u'q') + u"\x7F"},
        // A non-ASCII byte in the tail after whole blocks, and in a block.
        {std::string(17, 'y') + "\xC3\xA9", std::u16string(17, u'y') + u"\u00E9"},
        {"0123456\xC3\xA9"
         "89abcdef",
         u"0123456\u00E9"
         u"89abcdef"},
    };
    // The byte count names a failing case; it is different for each entry.
    for (const auto& c : cases)
        EXPECT_EQ(FromUTF8(c.utf8), c.text) << c.utf8.size();
}

TEST(TextTest, WideBridgeJoinsAndSplitsSurrogates)
{
    EXPECT_EQ(FromWide(L"x\U0001F600"), u"x\U0001F600");
    EXPECT_EQ(ToWide(u"x\U0001F600"), std::wstring(L"x\U0001F600"));
    // An unpaired surrogate and a value beyond Unicode are no characters.
    EXPECT_EQ(ToWide(std::u16string(1, char16_t(0xD800))), std::wstring(L"\uFFFD"));
    // 0x110000 is the first value past the end of Unicode.
    EXPECT_EQ(FromWide(std::wstring(1, wchar_t(0x110000))), u"\uFFFD");
    EXPECT_EQ(ToUTF8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
    // Surrogates out of order, at either end and between characters; the
    // bounds of the basic plane and of Unicode.
    const struct {
        std::u16string text;
        std::wstring wide;
    } cases[] = {
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, L"\uFFFD\uFFFD"},
        {std::u16string{u'a', char16_t(0xD83D)}, L"a\uFFFD"},
        {std::u16string{char16_t(0xD83D), u'b', char16_t(0xDE00)}, L"\uFFFDb\uFFFD"},
        {u"\uD7FF\uE000\uFFFF\U00010000\U0010FFFF", L"\uD7FF\uE000\uFFFF\U00010000\U0010FFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToWide(c.text), c.wide);
    EXPECT_EQ(FromWide(L"\uD7FF\uE000\U00010000\U0010FFFF"), u"\uD7FF\uE000\U00010000\U0010FFFF");
    // Where wchar_t is signed, -1 is less than 0x110000, so an upper bound alone would let it
    // through.
    EXPECT_EQ(FromWide(std::wstring{wchar_t(0xDFFF), wchar_t(-1), L'z'}), u"\uFFFD\uFFFDz");
}

struct DecodeCase {
    const char* name;
    // Held as a string with its own length, because several encodings have zero bytes inside the
    // text.
    std::string bytes;
    uint32_t encoding;
    std::optional<std::u16string> expected;
};

TEST(TextTest, DecodeByEncodingIsStrict)
{
    // In the first UTF-16 case the mark FF FE selects little-endian order and is not part of the
    // result; 2D 4E then reads as U+4E2D. The UTF-32 bytes have no mark and are read as
    // little-endian, so 00 F6 01 00 is U+1F600. A sequence cut short gives no value, even when the
    // characters before it were good.
    const DecodeCase cases[] = {
        {"utf8", "caf\xC3\xA9", kEncodingUTF8, u"caf\u00E9"},
        {"utf8 cut", "caf\xC3", kEncodingUTF8, std::nullopt},
        {"utf16 mark LE",
         std::string("\xFF\xFE"
                     "A\0\x2D\x4E",
                     6),
         kEncodingUTF16, u"A\u4E2D"},
        {"utf16 mark BE", std::string("\xFE\xFF\0A", 4), kEncodingUTF16, u"A"},
        {"utf16 odd",
         std::string("\xFF\xFE"
                     "A",
                     3),
         kEncodingUTF16, std::nullopt},
        {"utf16 lone surrogate", std::string("\xFF\xFE\x00\xD8", 4), kEncodingUTF16, std::nullopt},
        {"gb18030", "\xD6\xD0\xCE\xC4", kEncodingGB18030, u"\u4E2D\u6587"},
        {"gb18030 number", "\xD6\xD0", kEncodingGB18030Number, u"\u4E2D"},
        {"gb18030 cut", "\xD6\xD0\xCE", kEncodingGB18030, std::nullopt},
        {"gb18030 bad trail", "\x81\x20", kEncodingGB18030, std::nullopt},
        {"ascii", "abc", kEncodingASCII, u"abc"},
        {"ascii high", "ab\x80", kEncodingASCII, std::nullopt},
        {"latin1", "\xE9", kEncodingISOLatin1, u"\u00E9"},
        {"utf32", std::string("A\0\0\0\x00\xF6\x01\0", 8), kEncodingUTF32, u"A\U0001F600"},
        {"utf32 short", std::string("A\0\0", 3), kEncodingUTF32, std::nullopt},
        {"utf32 beyond", std::string("\0\0\x11\0", 4), kEncodingUTF32, std::nullopt},
        {"mac roman", "caf\x8E \xA5", kEncodingMacOSRoman, u"caf\u00E9 \u2022"},
        {"gbk", "\xD6\xD0\xCE\xC4", kEncodingGBK, u"\u4E2D\u6587"},
        {"gbk cut", "\xD6", kEncodingGBK, std::nullopt},
        {"big5", "\xA4\xA4\xA4\xE5", kEncodingBig5, u"\u4E2D\u6587"},
        {"big5-e eten kana", "\xA4\xA4\xC6\xE7", kEncodingBig5E, u"\u4E2D\u3041"},
        {"big5-e eten box", "\xF9\xF9", kEncodingBig5E, u"\u2550"},
        {"iso-2022-jp", "\x1B$B$\"\x1B(BA", kEncodingISO2022JP, u"\u3042A"},
        {"unknown", "abc", 12345, std::nullopt},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(Decode(c.bytes.data(), c.bytes.size(), c.encoding), c.expected) << c.name;
}

// Long texts go eight characters at a time and in pieces of 4096: a pair
// or a stray surrogate at every place in a block, and a pair across two
// pieces, convert as one character or U+FFFD each.
TEST(TextTest, WideBridgeAtEveryPlaceOfLongText)
{
    // The head grows from 0 to 23 letters, which moves the tested character through every place of
    // three blocks of eight. The tail of 17 keeps it away from the end of the text.
    for (size_t at = 0; at < 24; ++at) {
        const std::u16string head(at, u'a'), tail(17, u'\u4E2D');
        const std::wstring wideHead(at, L'a'), wideTail(17, L'\u4E2D');
        const std::u16string paired = head + u"\U0001F600" + tail;
        EXPECT_EQ(ToWide(paired), wideHead + L"\U0001F600" + wideTail) << at;
        EXPECT_EQ(FromWide(wideHead + L"\U0001F600" + wideTail), paired) << at;
        const std::u16string stray = head + std::u16string(1, char16_t(0xDBFF)) + tail;
        EXPECT_EQ(ToWide(stray), wideHead + L"\uFFFD" + wideTail) << at;
        // This overload fills the caller's buffer and returns the number of characters written. A
        // buffer as long as the UTF-16 text is enough, since no unit gives more than one wide
        // character.
        std::wstring into(stray.size(), L'x');
        EXPECT_EQ(ToWide(stray, into.data()), stray.size()) << at;
        EXPECT_EQ(FromWide(wideHead + wchar_t(0x110000) + wideTail), head + u"\uFFFD" + tail) << at;
    }
    // The pair takes units 4095 and 4096, so a piece of 4096 units would end between its halves.
    // Joined, it is one character at index 4095, and the 4098 units become 4097.
    const std::u16string across = std::u16string(4095, u'a') + u"\U00020000" + u"b";
    const std::wstring wide = ToWide(across);
    ASSERT_EQ(wide.size(), 4097u);
    EXPECT_EQ(wide[4095], wchar_t(0x20000));
    EXPECT_EQ(FromWide(wide), across);
}

TEST(TextTest, EncodeRefusesUnmappable)
{
    EXPECT_EQ(Encode(u"\u4E2D", kEncodingGB18030), std::optional<std::string>("\xD6\xD0"));
    EXPECT_EQ(Encode(u"\u00E9", kEncodingASCII), std::nullopt);
    EXPECT_EQ(Encode(std::u16string(1, char16_t(0xD800)), kEncodingUTF8), std::nullopt);
    // Exactly two bytes come out, so naming the byte order in the encoding adds no mark.
    EXPECT_EQ(Encode(u"A", kEncodingUTF16LE), std::optional<std::string>(std::string("A\0", 2)));
}

TEST(TextTest, CaseMappingIsFullUnicode)
{
    EXPECT_EQ(ToUpper(u"stra\u00DFe"), u"STRASSE");
    EXPECT_EQ(ToLower(u"\u0130"), u"i\u0307");
    // The language matters: under Turkish rules a small i becomes the dotted capital.
    EXPECT_EQ(ToUpper(u"i", "tr"), u"\u0130");
    EXPECT_EQ(CompareCaseInsensitive(u"Apple", u"aPPLE"), 0);
    // By plain code order the small a (0x61) would come after the capital B (0x42).
    EXPECT_LT(CompareCaseInsensitive(u"apple", u"Banana"), 0);
}

TEST(TextTest, LeadingNumbers)
{
    struct Case {
        std::u16string text;
        int64_t integer;
        double real;
        bool boolean;
    };
    // Each text is read in three ways. "+3.75e2x" gives the integer 3, stopping at the point, but
    // the real 375, which takes the exponent and stops at the x. Integers past the range stop at
    // its ends, whereas a real that is too large becomes infinite. Words such as YES count as true
    // without being numbers, and "inf" is not taken as one.
    const Case cases[] = {
        {u"42", 42, 42, true},
        {u"  -7abc", -7, -7, true},
        {u"+3.75e2x", 3, 375, true},
        {u"abc", 0, 0, false},
        {u"", 0, 0, false},
        {u"99999999999999999999", INT64_MAX, 1e20, true},
        {u"-99999999999999999999", INT64_MIN, -1e20, true},
        {u"YES", 0, 0, true},
        {u"true", 0, 0, true},
        {u"no", 0, 0, false},
        {u"007", 7, 7, true},
        {u"0", 0, 0, false},
        {u"1e999", 1, HUGE_VAL, true},
        {u"inf", 0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeadingInteger(c.text), c.integer) << ToUTF8(c.text);
        // The exact comparison works for the twenty nines too, because the double nearest to them
        // is 1e20.
        EXPECT_EQ(LeadingReal(c.text), c.real) << ToUTF8(c.text);
        EXPECT_EQ(LeadingBool(c.text), c.boolean) << ToUTF8(c.text);
    }
}

} // namespace

} // namespace ORVIA_UNITY_ID
