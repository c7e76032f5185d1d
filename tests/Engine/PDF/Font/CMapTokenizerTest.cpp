/*
 * Checks how CMap text is cut into tokens and how a hexadecimal token becomes a code. Tokens runs
 * the tokenizer to the end of the data and checks the terminator and reported length of each token
 * on the way, so the tests built on it only compare lists. The code parser is tested by itself, on
 * single tokens.
 */
#include "Engine/PDF/Font/CMapTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

std::vector<std::string> Tokens(const std::string& text, int size = CDPKCMapTokenizer::kTokenSize)
{
    CDPKCMapTokenizer tokens(text.data(), text.size());
    std::vector<std::string> out;
    // Filled with 'X' and longer than the size passed on, so a token whose terminator is missing
    // reads as longer than its reported length.
    std::vector<char> buffer(size_t(size) + 8, 'X');
    int length = -1;
    while (tokens.NextToken(buffer.data(), size, &length) != 0) {
        EXPECT_EQ(int(std::string(buffer.data()).size()), length);
        out.emplace_back(buffer.data(), size_t(length));
    }
    // The call that finds no more tokens must still write a zero length and an empty string; the
    // starting values -1 and 'X' show up if it does not.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buffer[0], '\0');
    return out;
}

TEST(CMapTokenizerTest, TokenKinds)
{
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    // Delimiters end a token without whitespace, as in abc/def{g}. In a string an escaped ')' does
    // not close it, and an inner '(' is not counted, so (x(y) ends at its first ')'.
    const Case cases[] = {
        {"/CIDInit /ProcSet findresource begin",
         {"/CIDInit", "/ProcSet", "findresource", "begin"}},
        {"1 begincodespacerange\n<8140> <FEFE>\nendcodespacerange",
         {"1", "begincodespacerange", "<8140>", "<FEFE>", "endcodespacerange"}},
        {"% comment <1234>\r/WMode 1 def", {"/WMode", "1", "def"}},
        {"(Adobe)(a\\)b) (x(y)", {"(Adobe)", "(a\\)b)", "(x(y)"}},
        {"<< /A >> x", {"<< /A >", ">", "x"}}, // "<" reads through the next '>'
        {"<< /Registry", {"<< /Registry"}},
        {"[<01>]<02>", {"[", "<01>", "]", "<02>"}},
        {"abc/def{g}", {"abc", "/def", "{g", "}"}},
        {std::string("\0\t\n\f\r 12", 8), {"12"}},
        {"", {}},
        {"  % only a comment", {}},
        {"<0041", {"<0041"}}, // cut off by the end of the data
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
    }
    // Embedded NULs are whitespace.
    EXPECT_EQ(Tokens(std::string("a\0b", 3)), (std::vector<std::string>{"a", "b"}));
}

TEST(CMapTokenizerTest, OverlongTokenIsCutAndItsRestDropped)
{
    const std::string text = std::string(300, 'a') + " next";
    EXPECT_EQ(Tokens(text), (std::vector<std::string>{std::string(255, 'a'), "next"}));
    // With room for 8, '<' and six digits leave the last place to the terminator. The other 14
    // digits and the '>' are dropped and do not come back as a second token.
    EXPECT_EQ(Tokens("<" + std::string(20, '1') + "> x", 8), (std::vector<std::string>{"<111111", "x"}));
}

TEST(CMapTokenizerTest, ParseCMapCode)
{
    struct Case {
        const char* token;
        bool ok;
        uint32_t code;
        int bytes;
    };
    // Leading zeros count towards the length, so <0010FFFF> is a four-byte code. An odd number of
    // digits, no digits, or more than the four bytes allowed is refused.
    const Case cases[] = {
        {"<8140>", true, 0x8140, 2}, {"<00>", true, 0, 1},          {"<0010FFFF>", true, 0x10FFFF, 4},
        {"<41>", true, 0x41, 1},     {"<123>", false, 0, 0},        {"<>", false, 0, 0},
        {"8140", false, 0, 0},       {"<zz41>", false, 0, 0},       {"<0102030405>", false, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t code = 0;
        int bytes = 0;
        const int length = int(std::string(c.token).size());
        EXPECT_EQ(DPKParseCMapCode(c.token, length, 4, &code, &bytes), c.ok) << c.token;
        if (c.ok) {
            EXPECT_EQ(code, c.code) << c.token;
            EXPECT_EQ(bytes, c.bytes) << c.token;
        }
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
