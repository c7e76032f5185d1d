/*
 * Checks text helpers that work on single code points and on std::wstring: joining surrogates,
 * removing line breaks, expanding ligatures, splitting, searching and folding. The helpers that
 * modify text do so in place, so the tests pass a local copy and compare it afterwards. Results
 * returned through a parameter start out with stale content, to show that it is replaced.
 */
#include "Engine/Base/TextHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

TEST(WideTextHelpersTest, Surrogates)
{
    EXPECT_TRUE(XEKIsHighSurrogate(0xD800));
    EXPECT_TRUE(XEKIsHighSurrogate(0xDBFF));
    EXPECT_FALSE(XEKIsHighSurrogate(0xDC00));
    // The high half gives 3D hex times 400 hex, the low half adds 200 hex, and with the offset
    // 10000 hex this makes 1F600.
    EXPECT_EQ(XEKCombineSurrogates(0xD83D, 0xDE00), 0x1F600u);
    EXPECT_EQ(XEKCombineSurrogates(0xDBFF, 0xDFFF), 0x10FFFFu);
    // Wrong halves give nothing, not a code point out of range.
    EXPECT_EQ(XEKCombineSurrogates(0xDE00, 0xD83D), 0u);
    EXPECT_EQ(XEKCombineSurrogates(0xD83D, 0x41), 0u);
    EXPECT_EQ(XEKCombineSurrogates(0x41, 0xDE00), 0u);
}

TEST(WideTextHelpersTest, LineBreaksAndLigatures)
{
    std::wstring text = L"a\r\nb\nc\rd";
    XEKRemoveLineBreaks(text);
    EXPECT_EQ(text, L"abcd");
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"o\uFB03ce", L"office"},
        {L"\uFB00\uFB01\uFB02", L"fffifl"},
        {L"\uFB04\uFB05\uFB06", L"fflstst"},
        {L"plain", L"plain"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring s = c.in;
        XEKExpandLigatures(s);
        EXPECT_EQ(s, c.out);
    }
}

TEST(WideTextHelpersTest, SplitWords)
{
    const struct {
        const wchar_t* in;
        std::vector<std::wstring> words;
    } cases[] = {
        {L"  one  two three ", {L"one", L"two", L"three"}},
        {L"one", {L"one"}},
        {L"   ", {}},
        {L"", {}},
        {L"a\tb c", {L"a\tb", L"c"}}, // the space is the only separator
    };
    for (const auto& c : cases) {
        // The old entry must be gone afterwards, also when the input holds no words.
        std::vector<std::wstring> words{L"stale"};
        XEKSplitWords(c.in, words);
        EXPECT_EQ(words, c.words) << '"' << c.in << '"';
    }
}

TEST(WideTextHelpersTest, FindFirstOf)
{
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> needles;
        int from;
        int at;
        int needle; // index in needles, -1 none
    } cases[] = {
        {L"the cat sat", {L"sat", L"cat"}, 0, 4, 1},
        {L"the cat sat", {L"cat"}, 5, -1, -1},
        {L"abcabc", {L"bc", L"b"}, 0, 1, 0}, // same position: the first listed wins
        {L"abcabc", {L"b", L"bc"}, 0, 1, 0},
        {L"abcabc", {L"bc"}, 2, 4, 0},
        {L"", {L"a"}, 0, -1, -1},
        {L"abc", {}, 0, -1, -1},
    };
    for (const auto& c : cases) {
        static const std::wstring stale;
        // Starts as a non-null pointer, so a search without a match has to set it to null. On a
        // match it points into the caller's vector and is valid only as long as that element.
        const std::wstring* needle = &stale;
        EXPECT_EQ(XEKFindFirstOf(c.text, c.needles, c.from, &needle), c.at) << '"' << c.text << '"';
        if (c.needle < 0)
            EXPECT_EQ(needle, nullptr);
        else
            EXPECT_EQ(needle, &c.needles[static_cast<size_t>(c.needle)]);
    }
}

TEST(WideTextHelpersTest, CharacterClassesAndFolding)
{
    for (uint32_t c : {U'a', U'z', U'A', U'Z', U'0', U'9'})
        EXPECT_TRUE(XEKIsAsciiAlnum(c));
    // The signs @ and [ stand directly before A and after Z in ASCII, so a range check that is off
    // by one fails here.
    for (uint32_t c : {U' ', U'-', U'_', U'\u00e9', U'\u4e2d', U'@', U'['})
        EXPECT_FALSE(XEKIsAsciiAlnum(c));
    std::wstring text = L"MiXeD \u00c9T\u00c9";
    XEKToLower(text);
    // Compares only the ASCII part; the result for the accented letters is left open.
    EXPECT_EQ(text.substr(0, 6), L"mixed ");
    std::wstring folded = L"\uFF21BC";
    XEKFoldWidth(folded);
    EXPECT_EQ(folded, L"\uFF21BC");
    EXPECT_EQ(XEKNormalizeChar(0xFF21), 0xFF21u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
