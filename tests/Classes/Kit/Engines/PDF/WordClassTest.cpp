/*
 * Checks how a word grows in both directions from a hit character over a row of text cells. Latin
 * letters and digits join into one word, ideographs join among themselves, and punctuation, tabs
 * or a change of class end it.
 */
#include "Classes/Kit/Engines/PDF/WordClass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// The function under test gets whole cells, but these cases set just the character and leave the
// other fields zero.
std::vector<FixedTextInfo> CellsOf(const std::u32string& text)
{
    std::vector<FixedTextInfo> cells;
    for (const char32_t c : text)
        cells.push_back(FixedTextInfo{static_cast<uint32_t>(c), 0, 0, 0, 0});
    return cells;
}

} // namespace

TEST(KitWordClassTest, WordAroundTheHit)
{
    const struct {
        const char* name;
        std::u32string text;
        size_t hit;
        std::u32string word;
    } kCases[] = {
        {"Latin word before a comma", U"say hello, you", 6, U"hello"},
        {"digits and letters together", U"(abc123)", 3, U"abc123"},
        {"ideographs up to a mark", U"\u8FD9\u662F\u4E2D\u6587\u3002\u53E6", 1, U"\u8FD9\u662F\u4E2D\u6587"},
        {"ideographs stop at a letter", U"x\u4E2D\u6587y", 2, U"\u4E2D\u6587"},
        {"ideographs stop at ICU punctuation", U"\u4E2D\u00BF\u6587", 0, U"\u4E2D"},
        {"a tab separator ends any word", U"\u4E2D\t\u6587", 2, U"\u6587"},
        {"a character beyond the basic plane joins ideographs", U"\U00020000\u4E2D,", 1, U"\U00020000\u4E2D"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<FixedTextInfo> cells = CellsOf(c.text);
        // 99 lies beyond every text in the table, so a start left unset makes substr throw.
        size_t start = 99, end = 99;
        CMKWordClassBounds(cells, c.hit, cells[c.hit].wChar, &start, &end);
        // The end index is inclusive: "hello" spans 4 to 8, so its length is 8 - 4 + 1 = 5.
        EXPECT_EQ(c.text.substr(start, end - start + 1), c.word);
    }
}

}  // namespace ORVIA_UNITY_ID
