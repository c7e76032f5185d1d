/*
 * Checks character-level helpers for XML text: which code points are accepted, how one is spelled
 * as a backslash escape, how surrogate pairs in a wide string are joined, how text moves between
 * wide, UTF-8 and UTF-16LE forms, and which strings pass as names. The tests are independent and
 * mostly walk tables of inputs with expected results. The wide literals hold U+1F600 in a single
 * wchar_t, so the expectations rest on a 32-bit wchar_t.
 */
#include "Engine/VELM/XML/XmlText.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/Base/WideString.h"

namespace ORVIA_UNITY_ID {

namespace {

TEST(XmlTextTest, AllowedCharacters)
{
    // 0xD7FF and 0xE000 are the neighbours of the surrogate block, which the refused list probes
    // from the inside with 0xD800 and 0xDFFF.
    for (uint32_t c : {0x9u, 0xAu, 0xDu, 0x20u, 0xD7FFu, 0xE000u, 0xFFFDu})
        EXPECT_TRUE(IsXmlAllowedChar(c)) << std::hex << c;
    // Values above 0xFFFF are refused too, even 0x10000 and 0x10FFFF, which XML 1.0 itself
    // permits.
    for (uint32_t c : {0x0u, 0x1u, 0x1Fu, 0xD800u, 0xDFFFu, 0xFFFEu, 0xFFFFu, 0x10000u, 0x10FFFFu, 0x110000u})
        EXPECT_FALSE(IsXmlAllowedChar(c)) << std::hex << c;
}

TEST(XmlTextTest, BackslashEscapes)
{
    struct Case {
        uint32_t c;
        const char* escape;
    };
    // Above 0xFFFF the escape is a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper ten
    // bits 0x3D give D83D and lower ten 0x200 give DE00. Past 0x10FFFF the replacement character
    // is written.
    const Case cases[] = {{0x1, "\\0001"},           {0xA, "\\000A"},           {0xFFFF, "\\FFFF"},
                          {0x10000, "\\D800\\DC00"}, {0x1F600, "\\D83D\\DE00"}, {0x10FFFF, "\\DBFF\\DFFF"},
                          {0x110000, "\\FFFD"}};
    for (const Case& c : cases) {
        char out[kBackslashEscapeMax];
        const size_t n = FormatBackslashEscape(c.c, out);
        // The text is taken by its returned length, so the test needs no terminator in the buffer.
        EXPECT_EQ(std::string(out, n), c.escape) << std::hex << c.c;
    }
}

TEST(XmlTextTest, JoinSurrogatePairs)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* joined;
    };
    // Only a high surrogate directly followed by a low one merges, making the string one unit
    // shorter per pair.
    const Case cases[] = {
        {L"a\xD83D\xDE00z", L"a\U0001F600z"},
        {L"\xD83D\xDE00\xD83D\xDE01", L"\U0001F600\U0001F601"},
        {L"\xDE00\xD83D", L"\xDE00\xD83D"}, // the wrong order stays
        {L"\xD83Dx\xDE00", L"\xD83Dx\xDE00"},
        {L"\xD83D", L"\xD83D"},
        {L"plain", L"plain"},
    };
    for (const Case& c : cases) {
        CWideString text(c.text);
        JoinSurrogatePairs(text);
        EXPECT_TRUE(text == c.joined);
    }
}

TEST(XmlTextTest, UnicodeForms)
{
    std::string out;
    // The count is in wchar_t units: these four become 1 + 2 + 3 + 4 = 10 bytes.
    EXPECT_TRUE(AppendWideAsUTF8(out, L"a\x00E9\x4E2D\U0001F600", 4));
    EXPECT_EQ(out, "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    out.clear();
    EXPECT_FALSE(AppendWideAsUTF8(out, L"a\xD800", 2));
    EXPECT_FALSE(AppendWideAsUTF8(out, L"\x110000", 1));

    out.clear();
    EXPECT_TRUE(AppendWideAsUTF16LE(out, L"a\U0001F600", 2));
    // The length is explicit because the bytes contain zeros, where a plain literal would be cut.
    EXPECT_EQ(out, std::string("a\0\x3D\xD8\x00\xDE", 6));
    EXPECT_FALSE(AppendWideAsUTF16LE(out, L"\xDC00", 1));

    struct Case {
        std::string units;
        bool ok;
        const char* utf8;
    };
    const Case cases[] = {
        {std::string("a\0\x3D\xD8\x00\xDE", 6), true, "a\xF0\x9F\x98\x80"},
        {std::string("a\0\0\0b\0", 6), true, "a"},  // a zero unit ends the text
        {std::string("a\0b", 3), true, "a"},        // an odd last byte is no unit
        {std::string("\x3D\xD8", 2), false, ""},    // high surrogate at the end
        {std::string("\x3D\xD8x\0", 4), false, ""}, // high surrogate before a character
        {std::string("\x00\xDE", 2), false, ""},    // low surrogate alone
    };
    for (const Case& c : cases) {
        std::string utf8;
        EXPECT_EQ(UTF16LEToUTF8(reinterpret_cast<const uint8_t*>(c.units.data()), c.units.size(), utf8), c.ok);
        // After a failure the output's content is left unspecified here.
        if (c.ok) {
            EXPECT_EQ(utf8, c.utf8);
        }
    }
}

TEST(XmlTextTest, Names)
{
    for (const char* name : {"a", "_x", "ns:el", "a-b.c9", "\xC3\xA9t\xC3\xA9"})
        EXPECT_TRUE(IsXmlName(name)) << name;
    for (const char* name : {"", "1a", "-a", ".a", "a b", "a<", "a\"", "a/b", "a=b"})
        EXPECT_FALSE(IsXmlName(name)) << name;
    EXPECT_FALSE(IsXmlName(nullptr));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
