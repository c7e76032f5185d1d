/*
 * Tests text selection on pages laid out by the real EPUB engine, so the expected places come from
 * the engine's own text lines and not from fixed coordinates. The fixture starts the engines, and
 * Open must run first in a test: it builds the book, lays it out and fills the page and view
 * rectangles. Place then finds a character on the page, and View turns its place into the view
 * point a finger would press. The tests pass such points to CMKEPubSelectPage and compare the
 * text, the handles and the rectangles that come back.
 */
#include "Classes/Kit/Engines/EPUB/EPubSelectPage.h"

#include "Engine/EPUB/EPUBEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/EpubBookBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Where a character sits on the page: the centre of its cell (from the
// previous character's right edge, or the line's origin, to its own right
// edge) in page units.
struct CharPlace {
    // Stays false when the text was not found, so a test can tell a missing character from one at
    // the origin.
    bool found = false;
    double x = 0, y = 0;
    // The top left corner of the line's box, where the start handle of a select-all is expected.
    double lineLeft = 0, lineTop = 0;
};

class KitEpubSelectTest : public ::testing::Test {
protected:
    // The layout engine is started before the EPUB engine, and the fonts are registered before a
    // book is laid out. TearDown goes the other way: book, EPUB engine, layout engine.
    void SetUp() override
    {
        const std::wstring resources = std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../";
        ASSERT_EQ(XEKInitialize(resources.c_str(), folder.WidePath().c_str(), nullptr), 0);
        ASSERT_EQ(InitEPKEngine(L"/tmp/", folder.WidePath().c_str(), nullptr), 0);
        XEKRegisterFont(L"DejaVu Sans", L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        XEKRegisterFont(L"WenQuanYi Zen Hei", L"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");
    }
    void TearDown() override
    {
        ReleaseEPKBook(book);
        UninitEPKEngine();
        // Repeats until the engine reports that it is down, so that no initialization carries over
        // into the next test.
        while (XEKIsInitialized())
            XEKTerminate();
    }

    // The small book with chapter 1's body replaced, laid out on wide small
    // pages in 12 pt DejaVu Sans (ideographs from WenQuanYi), opened; the
    // page rectangle of chapter 1's first page in pageRect.
    void Open(const std::string& body)
    {
        CEpubBookBuilder builder = CEpubBookBuilder::SmallBook();
        builder.Set("OEBPS/text/ch1.xhtml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                    "<head><title>One</title></head><body>" +
                        body + "</body></html>\n");
        const std::string path = folder.Join("book.epub");
        EXPECT_TRUE(builder.WriteTo(path));
        // Widens byte by byte, which is right only while the path is plain ASCII.
        const std::wstring wide(path.begin(), path.end());
        book = CreateEPKBook(wide.c_str());
        // A failed ASSERT in this helper leaves Open only; the calling test runs on with whatever
        // was set up so far.
        ASSERT_NE(book, nullptr);
        // Static, so the array that the layout parameters point to is still there after Open
        // returns.
        static __EKFONTFORCHARSET fonts[] = {{const_cast<wchar_t*>(L"DejaVu Sans"), 0, 0},
                                             {const_cast<wchar_t*>(L"WenQuanYi Zen Hei"), 134, 0}};
        __EKLAYOUTPARAM param;
        param.portraitBox = {0, 0, 150, 60};
        param.portraitMargin = {2, 2, 2, 2};
        param.dpi = 96;
        param.defaultFontSize = 12;
        param.fonts = fonts;
        param.fontCount = 2;
        // The layout goes in before the book is opened, so the first page fetched below already
        // has this size and these fonts.
        ASSERT_EQ(book->SetLayoutParam(&param), 0);
        int flags = 0;
        ASSERT_EQ(book->Open(&flags), 0);
        IEPKChapter* chapter = book->GetChapter(1);
        ASSERT_NE(chapter, nullptr);
        IXEKPage* page = chapter->GetPage(1, nullptr);
        ASSERT_NE(page, nullptr);
        CDoubleRect box;
        ASSERT_EQ(page->GetPageBox(1, &box), 0);
        chapter->ReleasePage(page);
        // The page box need not begin at 0, so its origin is kept here and View subtracts it.
        pageRect = pf::MakeRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
        // Half the page's units: two page units per view point.
        viewRect = pf::MakeRect(0, 0, pageRect.size.width / 2, pageRect.size.height / 2);
    }

    // The place of character `index` of the first appearance of `needle`
    // in the page's text (its runs in order; a run may hold a single
    // character).
    CharPlace Place(const std::wstring& needle, size_t index)
    {
        IEPKChapter* chapter = book->GetChapter(1);
        IXEKPage* page = chapter->GetPage(1, nullptr);
        XEKTextLines lines;
        if (page == nullptr || page->GetTextLines(0, &lines) != 0) {
            ADD_FAILURE() << "no lines";
            return {};
        }
        std::wstring text;
        std::vector<CharPlace> places;
        // Text and places grow together, one place for each character, so an offset found in the
        // text is also an index into the places. Lines are joined without a separator, and a
        // needle could therefore match across a line end.
        for (uint32_t n = 0; n < lines.lineCount; ++n) {
            const XEKTextLine& line = lines.lines[n];
            for (int32_t i = 0; i < line.length; ++i) {
                // The engine gives right edges only; the left edge is the previous character's
                // right one, or the line's left for the first. With a line starting at 10 and
                // right edges 16 and 20, the centres are 13 and 18.
                const double left = i == 0 ? line.box[0] : line.rightEdges[i - 1];
                text += line.text[i];
                places.push_back({true, (left + line.rightEdges[i]) / 2, (line.box[1] + line.box[3]) / 2,
                                  line.box[0], line.box[1]});
            }
        }
        // The lines are freed while their page is still held, and the page is released after that.
        // The text and places are copies by now and do not depend on either.
        page->FreeTextLines(&lines);
        chapter->ReleasePage(page);
        const size_t at = text.find(needle);
        EXPECT_NE(at, std::wstring::npos) << "the page holds no such text";
        // Both the match and the index past it are checked; otherwise the caller gets a place with
        // found false.
        return at != std::wstring::npos && at + index < places.size() ? places[at + index] : CharPlace();
    }

    // Undoes the page origin and then halves, matching the view made in Open: a character 40 units
    // right of the page's left edge is at 20 in the view.
    pf::CPoint View(const CharPlace& p) const
    {
        return pf::MakePoint((p.x - pageRect.origin.x) / 2, (p.y - pageRect.origin.y) / 2);
    }

    // A missing selection and a selection without content read the same, so the tables can state
    // "no selection" as text.
    static std::u16string Text(const std::shared_ptr<CMKPageTextObject>& found)
    {
        return found != nullptr && found->strContent() != nullptr ? *found->strContent() : u"(none)";
    }

    ScratchFolder folder;
    IEPKBook* book = nullptr;
    pf::CRect pageRect;
    pf::CRect viewRect;
};

constexpr char kLatinBody[] = "<p>Hello, world again</p><p>Second line here</p>";

} // namespace

TEST_F(KitEpubSelectTest, WordUnderAPress)
{
    Open(std::string(kLatinBody) + "<p>\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE3\x80\x82tail</p>");
    const struct {
        const char* name;
        std::wstring line;
        // Which character of the line text is pressed, from 0. In the row for the space, the text
        // is a comma and a space and index 1 picks the space.
        size_t index;
        std::u16string word; // u"(none)": no selection
        std::wstring first, last;
    } kCases[] = {
        {"the middle of a word before a comma", L"Hello", 2, u"Hello", L"Hello", L"Hello"},
        {"the word's first letter", L"Hello", 0, u"Hello", L"Hello", L"Hello"},
        {"the comma alone", L",", 0, u",", L"", L""},
        {"a space selects nothing", L", ", 1, u"(none)", L"", L""},
        {"the word after the space", L"world", 4, u"world", L"world", L"world"},
        {"the line's last word", L"again", 1, u"again", L"again", L"again"},
        {"a run of ideographs up to the full stop", L"\u4E2D\u6587\u5B57", 1, u"\u4E2D\u6587\u5B57", L"\u4E2D",
         L"\u5B57"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const CharPlace hit = Place(c.line, c.index);
        ASSERT_TRUE(hit.found);
        // A value that no press on the page produces, so it shows whether a call wrote to the
        // handles.
        const pf::CPoint untouched = pf::MakePoint(-7, -7);
        pf::CPoint start = untouched, end = untouched;
        CMKEPubSelectPage select(book, 1);
        const auto found = select.getWordByPointFixed(1, pageRect, viewRect, View(hit), &start, &end);
        EXPECT_EQ(Text(found), c.word);
        if (c.word == u"(none)") {
            EXPECT_EQ(start, untouched);
            EXPECT_EQ(end, untouched);
            continue;
        }
        ASSERT_NE(found, nullptr);
        ASSERT_NE(found->textRectArray(), nullptr);
        EXPECT_FALSE(found->textRectArray()->empty());
        // Empty first and last mark the comma row, where the press itself is expected and there is
        // no word to measure.
        if (c.first.empty()) {
            // A mark: both handles at the press.
            EXPECT_EQ(start, View(hit));
            EXPECT_EQ(end, View(hit));
            continue;
        }
        // The handles at the centres of the word's first and last character.
        const CharPlace first = Place(c.first, 0);
        // The handle belongs on the last character of the word, so the index counts from the end
        // of c.last: 4 for "Hello". For the ideographs, first and last are separate one-character
        // texts.
        const CharPlace last = Place(c.last, c.last.size() - 1);
        EXPECT_NEAR(start.x, View(first).x, 1e-3);
        EXPECT_NEAR(start.y, View(first).y, 1e-3);
        EXPECT_NEAR(end.x, View(last).x, 1e-3);
        EXPECT_NEAR(end.y, View(last).y, 1e-3);
        for (const pf::CRect& r : *found->textRectArray()) {
            EXPECT_GE(r.origin.x, 0);
            EXPECT_LE(r.origin.x + r.size.width, viewRect.size.width + 1e-3);
            // Each rectangle must span the height of the start handle. That holds because the
            // words in the table do not run over more than one line.
            EXPECT_LE(r.origin.y, start.y);
            EXPECT_GE(r.origin.y + r.size.height, start.y);
        }
    }
}

TEST_F(KitEpubSelectTest, SelectAllAndLines)
{
    Open(kLatinBody);
    CMKEPubSelectPage select(book, 1);
    pf::CPoint start, end;
    const auto all = select.getSelectAll(1, pageRect, viewRect, &start, &end);
    const std::u16string text = Text(all);
    EXPECT_NE(text.find(u"Hello, world again"), std::u16string::npos) << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(u"Second line here"), std::u16string::npos);
    const CharPlace firstLine = Place(L"Hello", 0);
    // Select-all puts its start at the corner of the first line, unlike a word, whose handles sit
    // at character centres.
    EXPECT_EQ(start,
              pf::MakePoint((firstLine.lineLeft - pageRect.origin.x) / 2, (firstLine.lineTop - pageRect.origin.y) / 2));
    EXPECT_GT(end.y, start.y);
    ASSERT_NE(all->textRectArray(), nullptr);
    // The two paragraphs are on separate lines, so the selection needs at least two rectangles.
    EXPECT_GE(all->textRectArray()->size(), 2u);

    // Dragging from "world" to "line" selects across the paragraphs; the
    // handles come back where they were put.
    const pf::CPoint from = View(Place(L"world", 0)), to = View(Place(L"line", 3));
    const auto span = select.hitTestByLine(1, pageRect, viewRect, from, to, &start, &end);
    const std::u16string spanText = Text(span);
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with "world".
    EXPECT_EQ(spanText.rfind(u"world", 0), 0u) << std::string(spanText.begin(), spanText.end());
    EXPECT_NE(spanText.find(u"Second line"), std::u16string::npos);
    EXPECT_EQ(spanText.find(u"here"), std::u16string::npos);
    EXPECT_NEAR(start.x, from.x, 1e-3);
    EXPECT_NEAR(start.y, from.y, 1e-3);
    EXPECT_NEAR(end.x, to.x, 1e-3);
    EXPECT_NEAR(end.y, to.y, 1e-3);
}

// Chapters, pages, rectangles and points that name nothing give no
// selection and leave the handles where they were.
TEST_F(KitEpubSelectTest, HostileRequests)
{
    Open(kLatinBody);
    // A point known to hit text. A row that spoils the chapter, page or view uses it, so a refusal
    // can come only from the spoilt value.
    const pf::CPoint onText = View(Place(L"Hello", 1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    const struct {
        const char* name;
        int32_t chapter, page;
        pf::CRect view;
        pf::CPoint point;
    } kCases[] = {
        {"chapter 0", 0, 1, viewRect, onText},
        {"a chapter past the book", 4, 1, viewRect, onText},
        {"a negative chapter", -1, 1, viewRect, onText},
        {"page 0", 1, 0, viewRect, onText},
        {"a page counted from the end", 1, -1, viewRect, onText},
        {"a page past the chapter", 1, 999, viewRect, onText},
        {"the largest page", 1, std::numeric_limits<int32_t>::max(), viewRect, onText},
        {"an empty view", 1, 1, pf::MakeRect(0, 0, 0, 0), onText},
        {"a view of negative size", 1, 1, pf::MakeRect(0, 0, -10, -10), onText},
        {"an unmeasurable view", 1, 1, pf::MakeRect(0, 0, nan, nan), onText},
        {"a point that is no number", 1, 1, viewRect, pf::MakePoint(nan, nan)},
        {"a point far off the page", 1, 1, viewRect, pf::MakePoint(huge, huge)},
        {"a point off the text", 1, 1, viewRect, pf::MakePoint(-50, -50)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The chapter is fixed when the object is made, so each row needs its own.
        CMKEPubSelectPage select(book, c.chapter);
        const pf::CPoint untouched = pf::MakePoint(-7, -7);
        pf::CPoint start = untouched, end = untouched;
        EXPECT_EQ(select.getWordByPointFixed(c.page, pageRect, c.view, c.point, &start, &end), nullptr);
        EXPECT_EQ(start, untouched);
        EXPECT_EQ(end, untouched);
        // Rows that spoil only the point stop here: select-all takes no point, and a drag that
        // starts on text may still find some.
        if (c.page == 1 && c.chapter == 1 && c.view == viewRect)
            continue; // the whole page and a drag from a point stand
        EXPECT_EQ(select.getSelectAll(c.page, pageRect, c.view, &start, &end), nullptr);
        // The drag starts on text and ends at the row's point, which for the rows left is also on
        // text; the refusal has to come from the chapter, page or view.
        EXPECT_EQ(select.hitTestByLine(c.page, pageRect, c.view, onText, c.point, &start, &end), nullptr);
        EXPECT_EQ(start, untouched);
        EXPECT_EQ(end, untouched);
    }
    // A drag towards a point that is no number.
    pf::CPoint start = pf::MakePoint(-7, -7), end = start;
    // One coordinate that is no number is enough to refuse the drag, even with the other at 0 and
    // a good starting point.
    EXPECT_EQ(
        CMKEPubSelectPage(book, 1).hitTestByLine(1, pageRect, viewRect, onText, pf::MakePoint(nan, 0), &start, &end),
        nullptr);
    EXPECT_EQ(start, pf::MakePoint(-7, -7));
    // No book at all, and no distiller.
    EXPECT_EQ(CMKEPubSelectPage(nullptr, 1).getSelectAll(1, pageRect, viewRect, &start, &end), nullptr);
    // Called without an object or a page: a null first argument must give no text and must not be
    // dereferenced.
    EXPECT_EQ(CMKEPubSelectPage::getTextInfo(nullptr, pageRect, 2, {0, 0}, {1, 1}), nullptr);
}

}  // namespace ORVIA_UNITY_ID
