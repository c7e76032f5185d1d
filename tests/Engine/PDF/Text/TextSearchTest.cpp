/*
 * Drives text search over small pages built by the fixture: each test shows lines, calls Build,
 * then calls FindText with the flags and start position under test. The spans that come back are
 * compared by text, match offsets, rectangle and resume position. The result list also stays
 * readable through Store().Results(), so the order of searches on one page matters.
 */
#include <gtest/gtest.h>

#include "TextFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// Each line is shown on its own line of the page, so lines stay separate
// runs in content order.
struct SearchCase {
    const char* name;
    std::vector<std::u32string> lines;
    std::u32string pattern;
    bool caseSensitive;
    bool wholeWord;
    bool splitWords;
    // Characters wanted on each side of the match: with 2, "cat" in "the cat sat" gives "e cat s"
    // and offsets 2 to 5.
    int context;
    const char* texts; // "" when nothing matches
    // Offsets into the last span's text, end exclusive. That text holds the whole match even when
    // it crosses runs: "ab" over "xa" and "by" ends in "aby" with offsets 0 to 2, while the
    // earlier span is a lone blank.
    int matchStart;
    int matchEnd;
};

TEST(TextSearch, FirstMatchFromTheStart)
{
    const SearchCase kCases[] = {
        {"across two runs", {U"xa", U"by"}, U"ab", false, false, false, 0, " |aby", 0, 2},
        {"with context", {U"xa", U"by"}, U"ab", false, false, false, 1, " |xaby", 1, 3},
        {"context in one run", {U"the cat sat"}, U"cat", false, false, false, 2, "e cat s", 2, 5},
        {"whole word inside a word", {U"concatenate"}, U"cat", false, true, false, 0, "", 0, 0},
        {"whole word before a comma", {U"concatenate cat, dog"}, U"cat", false, true, false, 0, "cat", 0, 3},
        {"a hyphen turns whole word off", {U"xco-caty"}, U"co-cat", false, true, false, 0, "co-caty", 0, 6},
        {"ASCII letters fold", {U"say hello"}, U"HELLO", false, false, false, 0, "hello", 0, 5},
        {"case sensitive", {U"say hello"}, U"HELLO", true, false, false, 0, "", 0, 0},
        {"accented letters do not fold", {U"\u00e9t\u00e9"}, U"\u00c9T\u00c9", false, false, false, 0, "", 0, 0},
        {"split words: the earlier word", {U"blue then red"}, U" red  blue", false, false, true, 0, "blue", 0, 4},
        {"unsplit: the whole pattern", {U"blue then red"}, U"red blue", false, false, false, 0, "", 0, 0},
        {"a lone surrogate matches nothing",
         {U"ab"},
         std::u32string{U'a', char32_t(0xD800)},
         false,
         false,
         false,
         0,
         "",
         0,
         0},
    };
    for (const SearchCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TextFixture t;
        double y = -20;
        for (const std::u32string& line : c.lines) {
            t.Show(10, y, line);
            // A step of 20 exceeds the 13-high boxes, so neighbouring lines never touch.
            y -= 20;
        }
        t.Build();
        CWideString pattern;
        // Each code point becomes one wchar_t, which keeps the lone surrogate as it is; patterns
        // must stay below 0x10000 where wchar_t has 16 bits.
        for (char32_t ch : c.pattern)
            pattern += static_cast<wchar_t>(ch);
        const CDPKTextSpanList* list =
            t.page.FindText(pattern, c.caseSensitive, c.wholeWord, c.splitWords, 0, 0, c.context, 0);
        // No match gives an empty list, not null. Texts would return "" for both, so this check
        // tells them apart.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(TextFixture::Texts(list), c.texts);
        if (list->GetCount() > 0) {
            const CDPKTextSpan& last = *list->GetAt(list->GetCount() - 1);
            EXPECT_EQ(last.matchStart, c.matchStart);
            EXPECT_EQ(last.matchEnd, c.matchEnd);
        }
    }
}

// Rectangles and resume positions of a match over two runs; the next
// search resumes after it; an empty pattern keeps the last list.
TEST(TextSearch, RectanglesAndResuming)
{
    TextFixture t;
    t.Show(10, -20, U"xa");
    t.Show(10, -40, U"bya");
    t.Build();
    const CDPKTextSpanList* list = t.page.FindText(CWideString(L"ab"), false, false, false, 0, 0, 0, 0);
    ASSERT_EQ(list->GetCount(), 2);
    double r[4];
    list->GetAt(0)->GetRect(r);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{15, -10.5, 20, -23.5}));
    list->GetAt(1)->GetRect(r);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{10, -30.5, 15, -43.5}));
    // The "a" ends run 0, so its resume position is already the start of run 1; the "b" resumes at
    // character 1 of that run.
    EXPECT_EQ(list->GetAt(0)->resumeRun, 1);
    EXPECT_EQ(list->GetAt(0)->resumeChar, 0);
    EXPECT_EQ(list->GetAt(1)->resumeRun, 1);
    EXPECT_EQ(list->GetAt(1)->resumeChar, 1);
    // From there "a" is found at the end of the second run.
    list = t.page.FindText(CWideString(L"a"), false, false, false, 1, 1, 0, 0);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetAt(0)->resumeRun, 2);
    EXPECT_EQ(t.page.FindText(CWideString(), false, false, false, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(t.page.Store().Results(), list);
    // A start beyond the run's characters skips the whole run.
    list = t.page.FindText(CWideString(L"x"), false, false, false, 0, 5, 0, 0);
    EXPECT_EQ(list->GetCount(), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
