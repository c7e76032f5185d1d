/*
 * Turns small tables of placed text runs into package files, opens each one and checks the text,
 * the search hits and the hit rectangles that page 1 gives back. Page writes the runs as XML and
 * loads the page; Text and Search call it, query the page and copy the answer out for the
 * expectations. The fixture keeps one open document and one page at a time, so the page is
 * released before its document is closed, and the document is closed before the file object is
 * replaced. The expected strings rest on plain geometry: a fixed character width, a baseline and
 * an optional shift by the page object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "support/velm/VelmBookFixture.h"
#include "tools/gen/books/VelmTwinPages.h"

namespace ORVIA_UNITY_ID {

namespace {

// A run of the fixture: every character is kAdvance units wide (a fixed
// character distance, so no font metrics come in), its baseline at y.
struct PlacedRun {
    double x;
    double y;
    std::wstring text;
    int readDirection = 0;
    // The page object's transform moves the run by this much.
    double placeX = 0;
    double placeY = 0;
};

// A run of n characters ends at x + 4n, and the gaps in the tables follow from that: "abc" at 10
// ends at 22, so a run at 23 leaves a gap of 1 and a run at 26 leaves a gap of 4. Changing this
// value shifts those gaps and the expected rectangles.
constexpr double kAdvance = 4;
// Points: an em of 4 units (millimetres).
constexpr double kSize = 11.339;

// Writes one to three bytes per wchar_t, so the input must stay within U+FFFF with one character
// per element. For example U+00E9 becomes C3 A9, and U+6E05 becomes E6 B8 85.
std::string Utf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) {
        // Where wchar_t is signed, the cast makes the comparisons and shifts below work on an
        // unsigned value.
        const auto u = static_cast<uint32_t>(c);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// Books of pages of such runs, each run a text unit of its own, opened
// through the package file.
class PageTextTest : public VelmFileTest {
protected:
    // Both pointers are null when a test opened no book. The page goes back to the document first,
    // because closing the document comes after everything taken from it has been returned.
    void TearDown() override
    {
        if (m_page != nullptr)
            m_doc->ReleasePage(m_page);
        if (m_opened != nullptr)
            m_file->CloseDocument(m_opened);
    }

    // Page 1 of a book of the runs (a page 100 x 100 units).
    CXEKPage* Page(const std::vector<PlacedRun>& runs)
    {
        CVelmTwinPages pages("", 100, 100);
        pages.BeginPage();
        pages.Res("Fonts") += "<Font ID='1' FontName='DejaVu Sans'/>";
        for (const PlacedRun& run : runs) {
            // Each run gets a text resource with its own ID, so two runs with the same string
            // still arrive at the page as two separate units.
            const int id = pages.NewID();
            // ReadDirection is written just when it is not 0, so the other runs exercise an
            // element without the attribute. The text is inserted without XML escaping, so a run
            // must not contain characters such as < or &.
            pages.Res("Texts") += "<Text ID='" + std::to_string(id) + "' Font='1' Size='" + VelmNumber(kSize) + "'" +
                                  (run.readDirection != 0 ? " ReadDirection='" + std::to_string(run.readDirection) + "'"
                                                          : std::string()) +
                                  "><TextCode x='" + VelmNumber(run.x) + "' y='" + VelmNumber(run.y) +
                                  "' CharDistance='" + VelmNumber(kAdvance) + "'>" + Utf8(run.text) +
                                  "</TextCode></Text>";
            // The shift goes to the placed object while the TextCode keeps the run's own x and y.
            // That lets a test give two runs equal text coordinates and still draw them in
            // different places.
            pages.Place(id, 0, run.placeX, run.placeY);
        }
        pages.EndPage();
        // The counter gives each book of a test its own path. The previous book is still open
        // while the new one is written, so they must not share a file.
        const std::string path = m_scratch.Join("text" + std::to_string(m_books++) + ".velm");
        EXPECT_EQ(pages.Finish(path), 0);
        if (m_page != nullptr)
            m_doc->ReleasePage(m_page);
        // Cleared at once, so that TearDown does not release the page a second time if opening the
        // next book fails.
        m_page = nullptr;
        if (m_opened != nullptr)
            m_file->CloseDocument(m_opened);
        m_opened = nullptr;
        // Replacing m_file destroys the previous file object, which is why its document had to be
        // closed just above.
        m_file = Opened(path);
        EXPECT_EQ(m_file->OpenDocument(&m_opened, 0, nullptr), 0);
        // The cast yields null when the open left m_opened null, so a failed open ends in the null
        // return below instead of a crash.
        m_doc = dynamic_cast<CXEKDoc*>(m_opened);
        if (m_doc == nullptr)
            return nullptr;
        m_page = m_doc->GetPage(1);
        return m_page;
    }

    // Failures come back as bracketed strings, so a broken book shows up as a text mismatch in its
    // table row and the remaining rows still run. The returned wstring is a copy and stays valid
    // after the next book replaces the page.
    std::wstring Text(const std::vector<PlacedRun>& runs, int option, int mode)
    {
        CXEKPage* page = Page(runs);
        if (page == nullptr)
            return L"<no page>";
        wchar_t* out = nullptr;
        int length = 0;
        if (page->GetText(&out, &length, option, mode) != 0 || out == nullptr)
            return L"<failed>";
        // The reported length counts the terminating null, so "abc def\n" gives 9.
        EXPECT_EQ(length, static_cast<int>(std::wcslen(out)) + 1);
        return out;
    }

    // The document is closed through this object, so it has to outlive m_opened. m_opened and
    // m_doc point to the same document through two types, and just m_opened is passed to
    // CloseDocument.
    std::unique_ptr<CXEKVELMFile> m_file;
    IXEKDoc* m_opened = nullptr;
    CXEKDoc* m_doc = nullptr;
    CXEKPage* m_page = nullptr;
    int m_books = 0;
};

// Mode 1 keeps the order in which the runs are drawn. With option 1 each line ends in a newline
// and a hyphen at a line end stays; with option 0 the lines are joined, so "exam-" and "ple"
// become "example", while "end" and "next" get a space between them. The second "shadow" is
// dropped because it repeats the same text half a unit away.
TEST_F(PageTextTest, ContentOrder)
{
    const struct {
        const char* name;
        std::vector<PlacedRun> runs;
        int option;
        const wchar_t* text;
    } cases[] = {
        {"empty page", {}, 0, L""},
        {"one line across objects, a wide gap", {{10, 20, L"abc"}, {26, 20, L"def"}}, 1, L"abc def\n"},
        {"a narrow gap makes no space", {{10, 20, L"abc"}, {23, 20, L"def"}}, 1, L"abcdef\n"},
        {"touching runs", {{10, 20, L"abc"}, {22, 20, L"def"}}, 1, L"abcdef\n"},
        {"a shadow drawn twice", {{10, 20, L"shadow"}, {10.5, 20.4, L"shadow"}, {40, 20, L"x"}}, 1, L"shadow x\n"},
        {"hyphen after a letter, option 0", {{10, 20, L"exam-"}, {10, 30, L"ple"}}, 0, L"example"},
        {"hyphen after a letter, option 1", {{10, 20, L"exam-"}, {10, 30, L"ple"}}, 1, L"exam-\nple\n"},
        {"hyphen after a digit, next a hyphen", {{10, 20, L"12-"}, {10, 30, L"-3"}}, 0, L"12--3"},
        {"hyphen at the last line", {{10, 20, L"exam-"}}, 0, L"exam-"},
        {"lines of words get a space", {{10, 20, L"end"}, {10, 30, L"next"}}, 0, L"end next"},
        {"punctuation then a letter", {{10, 20, L"end."}, {10, 30, L"Next"}}, 0, L"end. Next"},
        {"lines of ideographs get none",
         {{10, 20, L"\u6e05\u6668"}, {10, 30, L"\u6e21\u8239"}},
         0,
         L"\u6e05\u6668\u6e21\u8239"},
        {"content order is drawing order", {{10, 40, L"low"}, {10, 20, L"high"}}, 1, L"low\nhigh\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.runs, c.option, 1), c.text);
    }
}

// Mode 2 sorts by position: rows from top to bottom, then runs from left to right, whatever the
// drawing order. The page is 100 units high, so a run with its baseline at 140 lies outside and is
// dropped, while mode 1 still returns it.
TEST_F(PageTextTest, LayoutOrder)
{
    const struct {
        const char* name;
        std::vector<PlacedRun> runs;
        int option;
        const wchar_t* text;
    } cases[] = {
        {"rows top to bottom, runs left to right",
         {{30, 40, L"dd"}, {10, 40, L"cc"}, {30, 20, L"bb"}, {10, 20, L"aa"}},
         1,
         L"aa bb\ncc dd\n"},
        {"tops within 1e-4 make one row", {{30, 20.00005, L"bb"}, {10, 20, L"aa"}}, 1, L"aa bb\n"},
        // Rows whose tops differ by 2 at a height of about 5: one row, the
        // small one merged into the one of more characters.
        {"close rows merge", {{10, 20, L"abcdef"}, {40, 22, L"x"}}, 1, L"abcdef x\n"},
        {"runs outside the page are left out", {{10, 20, L"in"}, {10, 140, L"out"}}, 1, L"in\n"},
        {"hyphen across rows, option 0", {{10, 20, L"exam-"}, {10, 30, L"ple"}}, 0, L"example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.runs, c.option, 2), c.text);
    }
    // The run below the page stays in content order.
    EXPECT_EQ(Text({{10, 20, L"in"}, {10, 140, L"out"}}, 1, 1), L"in\nout\n");
}

// Runs written at one place in their own text and set apart only by their
// objects' transforms are read where they are drawn.
TEST_F(PageTextTest, ObjectTransformsPlaceTheRuns)
{
    // The expected order needs the shifted positions. "low" is drawn at 20 + 30 = 50 and "high" at
    // 40 - 20 = 20, so "high" comes first although its own y is larger. Likewise "def" starts at
    // 10 + 16 = 26, a gap of 4 after "abc" ends at 22, and so gets a space.
    const struct {
        const char* name;
        std::vector<PlacedRun> runs;
        int option;
        int mode;
        const wchar_t* text;
    } cases[] = {
        {"two lines", {{10, 20, L"left"}, {10, 20, L"right", 0, 0, 30}}, 1, 1, L"left\nright\n"},
        {"the same text twice is no shadow", {{10, 20, L"twice"}, {10, 20, L"twice", 0, 0, 30}}, 1, 1,
         L"twice\ntwice\n"},
        {"moved along the line, a wide gap", {{10, 20, L"abc"}, {10, 20, L"def", 0, 16, 0}}, 1, 1, L"abc def\n"},
        {"a hyphen at the end of a moved line", {{10, 20, L"exam-"}, {10, 20, L"ple", 0, 0, 10}}, 0, 1, L"example"},
        {"rows in layout order", {{10, 20, L"low", 0, 0, 30}, {10, 40, L"high", 0, 0, -20}}, 1, 2,
         L"high\nlow\n"},
        {"left of the page in layout order", {{10, 20, L"in"}, {10, 20, L"out", 0, -200, 0}}, 1, 2, L"in\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.runs, c.option, c.mode), c.text);
    }
}

// An empty page is a success with an empty string, not a failure: the caller gets a real buffer
// holding the terminator, and length 1 counts it.
TEST_F(PageTextTest, GetTextBufferAndModes)
{
    CXEKPage* page = Page({});
    ASSERT_NE(page, nullptr);
    wchar_t* out = nullptr;
    int length = 0;
    ASSERT_EQ(page->GetText(&out, &length, 0, 1), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0], L'\0');
    EXPECT_EQ(length, 1);

    // Outputs start at recognisable values, so the checks after the loop prove that a mode other
    // than 1 or 2 returns 5 without writing to either of them.
    wchar_t marker = L'x';
    wchar_t* untouched = &marker;
    int untouchedLength = 77;
    for (int mode : {0, 3, -1})
        EXPECT_EQ(page->GetText(&untouched, &untouchedLength, 0, mode), 5);
    EXPECT_EQ(untouched, &marker);
    EXPECT_EQ(untouchedLength, 77);
    // TearDown releases the page after this call, so the test also runs a release on a page whose
    // text records are already freed.
    page->FreeTextRecords();
}

class PageSearchTest : public PageTextTest {
protected:
    // Holds copies of the boxes and the context, so a test can look at them after the page has
    // searched again or been replaced. A null context is stored as an empty string.
    struct Hit {
        std::vector<XEKTextBox> boxes;
        std::wstring context;
        int matchBegin;
        int matchLength;
    };

    // Returns the page's own result: 1 with hits, 2 when nothing matches, 4 when there is no
    // usable keyword. The helper adds -1 for a page that could not be opened. The hits vector is
    // emptied first, so one vector can serve several searches.
    int Search(const std::vector<PlacedRun>& runs, const wchar_t* keyword, std::vector<Hit>& hits,
               uint8_t wholeWord = 0, uint8_t caseSensitive = 0, uint8_t split = 0, int context = 20)
    {
        hits.clear();
        CXEKPage* page = Page(runs);
        if (page == nullptr)
            return -1;
        XEKSearchOptions options;
        options.keyword = keyword;
        options.wholeWord = wholeWord;
        options.caseSensitive = caseSensitive;
        options.splitWords = split;
        options.contextLength = context;
        // A non-null pointer that is no hit array, together with the count of 99, shows that a
        // search without hits resets both outputs. It is never read as a hit, since the loop runs
        // after result 1 alone.
        XEKSearchHit* array = reinterpret_cast<XEKSearchHit*>(&options);
        uint32_t count = 99;
        const int result = page->Search(&options, &array, &count);
        if (result != 1) {
            EXPECT_EQ(array, nullptr);
            EXPECT_EQ(count, 0u);
            return result;
        }
        for (uint32_t i = 0; i < count; ++i) {
            Hit hit;
            hit.boxes.assign(array[i].rectangles, array[i].rectangles + array[i].rectangleCount);
            hit.context = array[i].context != nullptr ? array[i].context : L"";
            hit.matchBegin = array[i].matchBegin;
            hit.matchLength = array[i].matchLength;
            hits.push_back(hit);
        }
        return result;
    }
};

TEST_F(PageSearchTest, HitsAndCounts)
{
    // The first run ends at 10 + 11 x 4 = 54 and the second starts at 60, so a space separates
    // "sat" and "on". "cat" then occurs in "cat", "concat", "cats" and "Cat": four hits, two as
    // whole words, and one when case counts too.
    const std::vector<PlacedRun> line = {{10, 20, L"the cat sat"}, {60, 20, L"on concat."}, {10, 30, L"cats and Cat"}};
    const struct {
        const char* name;
        std::vector<PlacedRun> runs;
        const wchar_t* keyword;
        // With split set, the keyword is cut at its spaces and hits for the single words are added
        // up: "sat  and" finds "sat" once and "and" once. A keyword of spaces alone leaves no word
        // and gives 4, like an empty one.
        uint8_t wholeWord, caseSensitive, split;
        int result;
        size_t hits;
    } cases[] = {
        {"overlapping hits", {{10, 20, L"aaa"}}, L"aa", 0, 0, 0, 1, 2},
        {"anywhere", line, L"cat", 0, 0, 0, 1, 4},
        {"whole word", line, L"cat", 1, 0, 0, 1, 2},
        {"whole word, letters compared as they are", line, L"cat", 1, 1, 0, 1, 1},
        {"whole word ignored for a non-ASCII keyword", {{10, 20, L"caf\u00e9s"}}, L"caf\u00e9", 1, 0, 0, 1, 1},
        {"split words find any", line, L"sat  and", 0, 0, 1, 1, 2},
        {"no hit", line, L"dog", 0, 0, 0, 2, 0},
        {"page without text", {}, L"cat", 0, 0, 0, 2, 0},
        {"empty keyword", line, L"", 0, 0, 0, 4, 0},
        {"only spaces, split", line, L"   ", 0, 0, 1, 4, 0},
        {"hyphenated across lines", {{10, 20, L"exam-"}, {10, 30, L"ple"}}, L"example", 0, 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Hit> hits;
        EXPECT_EQ(Search(c.runs, c.keyword, hits, c.wholeWord, c.caseSensitive, c.split), c.result);
        EXPECT_EQ(hits.size(), c.hits);
    }
    std::vector<Hit> hits;
    CXEKPage* page = Page({{10, 20, L"abc"}});
    ASSERT_NE(page, nullptr);
    XEKSearchHit* array = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(page->Search(nullptr, &array, &count), 4);
    XEKSearchOptions options;
    // Options whose keyword was never set get the same answer as null options.
    EXPECT_EQ(page->Search(&options, &array, &count), 4);
}

TEST_F(PageSearchTest, RectanglesFollowTheCharacters)
{
    std::vector<Hit> hits;
    // Characters 4 units wide from x = 10: "cat" is characters 4 to 6.
    ASSERT_EQ(Search({{10, 20, L"the cat sat"}}, L"cat", hits), 1);
    ASSERT_EQ(hits.size(), 1u);
    ASSERT_EQ(hits[0].boxes.size(), 1u);
    EXPECT_NEAR(hits[0].boxes[0].left, 26, 1e-3);
    EXPECT_NEAR(hits[0].boxes[0].right, 38, 1e-3);
    // The vertical checks just require the box to enclose the baseline at 20, since its exact top
    // and bottom are not part of what this test fixes.
    EXPECT_LT(hits[0].boxes[0].top, 20);
    EXPECT_GT(hits[0].boxes[0].bottom, 20);

    // Across two runs of one line: one rectangle over both shares.
    ASSERT_EQ(Search({{10, 20, L"abc"}, {22, 20, L"def"}}, L"cde", hits), 1);
    ASSERT_EQ(hits[0].boxes.size(), 1u);
    // "c" covers 18 to 22 in the first run and "de" covers 22 to 30 in the second, so the merged
    // box runs from 18 to 30.
    EXPECT_NEAR(hits[0].boxes[0].left, 18, 1e-3);
    EXPECT_NEAR(hits[0].boxes[0].right, 30, 1e-3);

    // Across a line end: a rectangle a line.
    ASSERT_EQ(Search({{10, 20, L"exam-"}, {10, 30, L"ple"}}, L"example", hits), 1);
    ASSERT_EQ(hits[0].boxes.size(), 2u);
    EXPECT_LT(hits[0].boxes[0].bottom, hits[0].boxes[1].bottom);
    // The second box covers "ple", three characters from x = 10, so it ends at 22.
    EXPECT_NEAR(hits[0].boxes[1].left, 10, 1e-3);
    EXPECT_NEAR(hits[0].boxes[1].right, 22, 1e-3);
}

// The context length applies to each side of the match and is cut at the ends of the text. For
// "six" with 5, "five " comes before and " seve" after, so the match begins at 5; for "one" with 3
// nothing comes before, so it begins at 0.
TEST_F(PageSearchTest, Context)
{
    std::vector<Hit> hits;
    const std::vector<PlacedRun> runs = {{2, 20, L"one two three four five six seven"}};
    const struct {
        const wchar_t* keyword;
        int context;
        const wchar_t* text;
        int matchBegin;
    } cases[] = {
        {L"two", 20, L"one two three four five six", 4},
        {L"six", 5, L"five six seve", 5},
        {L"one", 3, L"one tw", 0},
        {L"four", -1, L"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.context);
        ASSERT_EQ(Search(runs, c.keyword, hits, 0, 0, 0, c.context), 1);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].context, c.text);
        EXPECT_EQ(hits[0].matchBegin, c.matchBegin);
        // A negative context length turns the context off, and the match length is then 0 because
        // there is no string for it to refer to.
        EXPECT_EQ(hits[0].matchLength, c.context < 0 ? 0 : static_cast<int>(std::wcslen(c.keyword)));
    }
    // A hit at position 5 with 20 wanted: 5 before it, across runs.
    ASSERT_EQ(Search({{2, 20, L"ab"}, {10, 20, L"cdefgh"}}, L"fg", hits), 1);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].matchBegin, 5);
    EXPECT_EQ(hits[0].context, L"abcdefgh");
    // The context runs on into the next line's text.
    ASSERT_EQ(Search({{2, 20, L"ab"}, {2, 30, L"cdefgh"}}, L"b", hits, 0, 0, 0, 3), 1);
    // The space that joins the two lines is one of the three characters wanted after "b", so two
    // letters of the next line follow.
    EXPECT_EQ(hits[0].context, L"ab cd");
    EXPECT_EQ(hits[0].matchBegin, 1);
}

// The hits stay the page's until its next search or FreeTextRecords.
TEST_F(PageSearchTest, HitsBelongToThePage)
{
    CXEKPage* page = Page({{10, 20, L"abab"}});
    ASSERT_NE(page, nullptr);
    XEKSearchOptions options;
    options.keyword = L"ab";
    XEKSearchHit* first = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(page->Search(&options, &first, &count), 1);
    ASSERT_EQ(count, 2u);
    EXPECT_NE(first[1].context, nullptr);
    options.keyword = L"zz";
    // Starting from the old pointer shows that a search without hits overwrites it with null.
    XEKSearchHit* second = first;
    EXPECT_EQ(page->Search(&options, &second, &count), 2);
    EXPECT_EQ(second, nullptr);
    options.keyword = L"b";
    ASSERT_EQ(page->Search(&options, &second, &count), 1);
    page->FreeTextRecords();
    // Searching still works after the records were freed, and "a" is found twice in "abab", so the
    // page must be able to gather its text again.
    options.keyword = L"a";
    EXPECT_EQ(page->Search(&options, &second, &count), 1);
    EXPECT_EQ(count, 2u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
