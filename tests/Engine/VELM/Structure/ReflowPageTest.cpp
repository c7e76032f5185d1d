#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PageDistiller.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Document/XEKEngine.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/Structure/ReflowPaginator.h"
#include "Engine/VELM/Structure/ReflowTextLayout.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"
#include "support/render/PixelTarget.h"
#include "tools/gen/books/VelmReflowBook.h"

namespace ORVIA_UNITY_ID {

namespace {

const std::wstring kResourceRoot = std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../";
constexpr uint32_t kAllBits = 0xFFFFFFFFu;

std::wstring Words(int from, int count)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += (i > 0 ? L" " : L"") + std::wstring(L"word") + std::to_wstring(from + i);
    return text;
}

// A started engine with the Latin test font, and a reflow book opened as
// the front end opens one.
class ReflowBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_font.Write(testfonts::LatinTestFont().Build()));
        ASSERT_EQ(XEKInitialize(kResourceRoot.c_str(), nullptr, nullptr), 0);
        ASSERT_EQ(XEKRegisterFont(L"Test Latin", m_font.WidePath().c_str()), 0);
        ASSERT_EQ(XEKRegisterFont(L"Arial", m_font.WidePath().c_str()), 0);
    }
    void TearDown() override
    {
        Close();
        XEKResetDefaultFonts();
        while (XEKIsInitialized())
            XEKTerminate();
    }
    void Close()
    {
        if (m_file != nullptr && m_doc != nullptr)
            m_file->CloseDocument(m_doc);
        m_doc = nullptr;
        if (m_file != nullptr)
            XEKReleaseFile(m_file);
        m_file = nullptr;
    }

    // The book of the spec, its structure document (null on failure).
    // Without the story part the document derives its paragraphs from the
    // page text.
    CXEKStructureDoc* Open(const VelmReflowBookSpec& spec, bool withStory = true)
    {
        VelmBookContent content = VelmReflowBookContent(spec);
        if (!withStory)
            content.structureRoot.clear();
        return OpenContent(content);
    }
    CXEKStructureDoc* OpenContent(const VelmBookContent& content)
    {
        Close();
        VelmBookSpec book;
        book.documents[0].content = content;
        m_path = m_folder.Join("book" + std::to_string(++m_books) + ".velm");
        EXPECT_EQ(WriteVelmBook(book, m_path), 0);
        EXPECT_EQ(XEKCreateFile(&m_file), 0);
        if (m_file == nullptr)
            return nullptr;
        const std::wstring path(m_path.begin(), m_path.end());
        EXPECT_EQ(m_file->Open(path.c_str(), 0), 0);
        EXPECT_EQ(m_file->OpenDocument(&m_doc, 0, nullptr), 0);
        if (m_doc == nullptr)
            return nullptr;
        auto* doc = static_cast<CXEKDoc*>(m_doc->QueryInterface(kXEKInterfaceObject));
        return doc != nullptr ? doc->GetStructureDocObject() : nullptr;
    }

    static __EK_FLOWRENDEROPTION Option(__EK_FLOWPOSITION start, int direction = 2, double height = 200)
    {
        __EK_FLOWRENDEROPTION option{};
        option.targetKind = 1;
        option.dpi = 96;
        option.paintBox = {0, 0, 240, height};
        option.start = start;
        option.startCoordinate = direction == 1 ? height : 0;
        option.direction = direction;
        option.overhang = 65536.0;
        option.scale = 1.0;
        option.renderFlags = 14;
        option.measureOnly = true;
        return option;
    }

    static std::wstring Text(CXEKStructureDoc& doc, __EK_FLOWPOSITION start, __EK_FLOWPOSITION end)
    {
        wchar_t* text = nullptr;
        int length = 0;
        std::wstring out;
        if (end.nParaIndex == kAllBits)
            end = {kAllBits - 1, 0};
        if (doc.GetText(&start, &end, &text, &length) == 0 && text != nullptr)
            out.assign(text, static_cast<size_t>(length));
        doc.FreeText(text);
        return out;
    }

    // Every page forward from the start; the text of each.
    static std::vector<__EK_FLOWRENDERRESULT> PagesForward(CXEKStructureDoc& doc, double height = 200)
    {
        std::vector<__EK_FLOWRENDERRESULT> pages;
        __EK_FLOWPOSITION at{0, 0};
        for (int n = 0; n < 500; ++n) {
            __EK_FLOWRENDEROPTION option = Option(at, 2, height);
            __EK_FLOWRENDERRESULT result{};
            EXPECT_EQ(doc.RenderPage(&option, &result), 0);
            if (result.nRowCount == 0)
                break;
            pages.push_back(result);
            if (result.bDocEnd)
                break;
            at = result.posEnd;
        }
        return pages;
    }

    static VelmReflowBookSpec Book(int chapters, int paragraphs, int words)
    {
        VelmReflowBookSpec spec;
        int next = 0;
        for (int c = 0; c < chapters; ++c) {
            spec.chapters.emplace_back();
            for (int p = 0; p < paragraphs; ++p, next += words)
                spec.chapters.back().push_back(Words(next, words));
        }
        return spec;
    }

    ScratchFile m_font;
    ScratchFolder m_folder;
    std::string m_path;
    int m_books = 0;
    IXEKVELMFile* m_file = nullptr;
    IXEKDoc* m_doc = nullptr;
};

// Forward pages from the story's start cover the story exactly once: the
// first begins the book, the last ends it, each starts where the last one
// ended, and their texts joined are the story's text.
TEST_F(ReflowBookTest, ForwardPagesCoverTheStoryOnce)
{
    const VelmReflowBookSpec spec = Book(2, 6, 30);
    CXEKStructureDoc* doc = Open(spec);
    ASSERT_NE(doc, nullptr);
    const std::vector<__EK_FLOWRENDERRESULT> pages = PagesForward(*doc);
    ASSERT_GE(pages.size(), 3u);
    std::wstring joined;
    for (size_t i = 0; i < pages.size(); ++i) {
        const __EK_FLOWRENDERRESULT& page = pages[i];
        EXPECT_EQ(page.bDocBegin, i == 0) << i;
        EXPECT_EQ(page.bDocEnd, i + 1 == pages.size()) << i;
        EXPECT_FALSE(page.bPageBreak);
        if (i > 0) {
            EXPECT_EQ(page.posStart.nParaIndex, pages[i - 1].posEnd.nParaIndex);
            EXPECT_EQ(page.posStart.nElemIndex, pages[i - 1].posEnd.nElemIndex);
        }
        joined += Text(*doc, page.posStart, page.posEnd);
    }
    EXPECT_EQ(joined, VelmReflowStoryText(spec));
    EXPECT_EQ(pages.back().posEnd.nParaIndex, kAllBits);
}

// A start past the last paragraph is the empty page at the end of the book.
TEST_F(ReflowBookTest, AStartPastTheStoryIsAnEmptyLastPage)
{
    CXEKStructureDoc* doc = Open(Book(1, 3, 5));
    ASSERT_NE(doc, nullptr);
    __EK_FLOWRENDEROPTION option = Option({40, 2});
    __EK_FLOWRENDERRESULT result{};
    EXPECT_EQ(doc->RenderPage(&option, &result), 0);
    EXPECT_EQ(result.nRowCount, 0u);
    EXPECT_EQ(result.posStart.nParaIndex, 40u);
    EXPECT_EQ(result.posEnd.nElemIndex, 2u);
    EXPECT_TRUE(result.bDocEnd);
    EXPECT_FALSE(result.bDocBegin);
}

// Bad options answer 5 (or the scale's location code) and lay nothing out.
TEST_F(ReflowBookTest, BadOptionsAreRefused)
{
    CXEKStructureDoc* doc = Open(Book(1, 2, 5));
    ASSERT_NE(doc, nullptr);
    struct Case {
        const char* name;
        void (*change)(__EK_FLOWRENDEROPTION&);
        int expected;
    } cases[] = {
        {"zero scale", [](__EK_FLOWRENDEROPTION& o) { o.scale = 0; }, CXEKStructureDoc::kBadScale},
        {"tiny scale", [](__EK_FLOWRENDEROPTION& o) { o.scale = 0.00005; }, 5},
        {"dpi 0", [](__EK_FLOWRENDEROPTION& o) { o.dpi = 0; }, 5},
        {"inverted box", [](__EK_FLOWRENDEROPTION& o) { o.paintBox = {0, 100, 240, 0}; }, 5},
        {"empty box", [](__EK_FLOWRENDEROPTION& o) { o.paintBox = {0, 50, 240, 50}; }, 5},
        {"no target to draw on", [](__EK_FLOWRENDEROPTION& o) { o.measureOnly = false; }, CXEKStructureDoc::kNoTarget},
    };
    for (const Case& c : cases) {
        __EK_FLOWRENDEROPTION option = Option({0, 0});
        c.change(option);
        __EK_FLOWRENDERRESULT result{};
        EXPECT_EQ(doc->RenderPage(&option, &result), c.expected) << c.name;
    }
}

// A page laid out backward from the start of a forward page ends at that
// start: turning back gives the page before, and its text joined with the
// following page's is the text between them.
TEST_F(ReflowBookTest, BackwardPagesEndWhereTheNextPageStarts)
{
    const VelmReflowBookSpec spec = Book(1, 10, 25);
    CXEKStructureDoc* doc = Open(spec);
    ASSERT_NE(doc, nullptr);
    const std::vector<__EK_FLOWRENDERRESULT> pages = PagesForward(*doc);
    ASSERT_GE(pages.size(), 4u);
    for (size_t i : {size_t(1), size_t(2), pages.size() - 1}) {
        __EK_FLOWPAGEREQUEST request{};
        request.targetKind = 1;
        request.dpi = 96;
        request.paintBox = {0, 0, 240, 200};
        request.positionA = pages[i].posStart;
        request.mode = 1;
        request.cutFraction = 1.0;
        request.scale = 1.0;
        request.textGamma = 1.0;
        request.measureOnly = true;
        __EK_FLOWRENDERRESULT back{};
        ASSERT_EQ(doc->RenderPageFrom(&request, &back), 0) << i;
        EXPECT_GT(back.nRowCount, 0u) << i;
        // The backward page ends at A or just after it (a row it shares).
        const std::wstring before = Text(*doc, back.posStart, pages[i].posStart);
        const std::wstring forward = Text(*doc, pages[i - 1].posStart, pages[i].posStart);
        EXPECT_FALSE(before.empty()) << i;
        EXPECT_NE(forward.find(before), std::wstring::npos) << i;
        EXPECT_FALSE(back.posEnd.nParaIndex < pages[i].posStart.nParaIndex ||
                     (back.posEnd.nParaIndex == pages[i].posStart.nParaIndex &&
                      back.posEnd.nElemIndex < pages[i].posStart.nElemIndex))
            << i;
    }
}

// The line queries read the page last laid out.
TEST_F(ReflowBookTest, LineQueriesReadTheLastPage)
{
    const VelmReflowBookSpec spec = Book(1, 3, 12);
    CXEKStructureDoc* doc = Open(spec);
    ASSERT_NE(doc, nullptr);
    __EK_FLOWRENDEROPTION option = Option({0, 0});
    __EK_FLOWRENDERRESULT result{};
    ASSERT_EQ(doc->RenderPage(&option, &result), 0);
    ASSERT_GE(result.nRowCount, 3u);
    const int lines = static_cast<int>(result.nRowCount);
    std::vector<__EK_BOX> boxes(static_cast<size_t>(lines));
    std::wstring joined;
    for (int i = 0; i < lines; ++i) {
        __EK_FLOWPOSITION start{};
        int count = 0;
        __EK_FLOWELEMINFO* elements = nullptr;
        ASSERT_EQ(doc->GetLineInfo(i, &boxes[static_cast<size_t>(i)], &start, &count, &elements), 0) << i;
        ASSERT_GT(count, 0);
        for (int k = 0; k < count; ++k)
            joined += static_cast<wchar_t>(elements[k].character);
        EXPECT_EQ(elements[0].elementType, 1);
        EXPECT_NE(elements[0].pageID, 0);
        doc->FreeLineInfo(elements);
        if (i > 0) {
            EXPECT_GE(boxes[static_cast<size_t>(i)].top, boxes[static_cast<size_t>(i - 1)].bottom - 0.001);
        }
    }
    EXPECT_EQ(joined.substr(0, 20), VelmReflowStoryText(spec).substr(0, 20));
    __EK_BOX box;
    EXPECT_EQ(doc->GetLineBox(lines, &box, nullptr), 5);
    EXPECT_EQ(doc->GetLineBox(-1, &box, nullptr), 5);

    // A point in the gap's upper half is the earlier line's; below the last
    // line, the line count.
    const double gapMiddle = (boxes[0].bottom + boxes[1].top) / 2;
    struct Case {
        double y;
        int line;
    } cases[] = {{boxes[0].top + 1, 0}, {gapMiddle, 0}, {boxes[1].bottom, 1}, {boxes.back().bottom + 50, lines}};
    for (const Case& c : cases) {
        __EK_POS point{10, c.y};
        int line = -1;
        EXPECT_EQ(doc->GetLineIndexAt(&point, &line), 0) << c.y;
        EXPECT_EQ(line, c.line) << c.y;
    }
    __EK_POS outside{0, 10};
    int line = 0;
    EXPECT_EQ(doc->GetLineIndexAt(&outside, &line), 5);

    // Hit tests map points back to positions of the page.
    __EK_POS from{boxes[0].left + 0.5, (boxes[0].top + boxes[0].bottom) / 2};
    __EK_POS to{boxes[1].right - 0.5, (boxes[1].top + boxes[1].bottom) / 2};
    __EK_FLOWPOSITION start{}, end{};
    ASSERT_EQ(doc->HitTestLine(&from, &to, &start, &end), 0);
    EXPECT_EQ(start.nParaIndex, 0u);
    EXPECT_EQ(start.nElemIndex, 0u);
    EXPECT_GT(end.nElemIndex, start.nElemIndex);
}

// Range rectangles: one per line a range covers; two words on one line
// give one rectangle; kind 2 on plain text finds nothing.
TEST_F(ReflowBookTest, RangeRectanglesFollowTheLines)
{
    CXEKStructureDoc* doc = Open(Book(1, 2, 30));
    ASSERT_NE(doc, nullptr);
    __EK_FLOWRENDEROPTION option = Option({0, 0});
    __EK_FLOWRENDERRESULT result{};
    ASSERT_EQ(doc->RenderPage(&option, &result), 0);
    ASSERT_GE(result.nRowCount, 3u);
    __EK_FLOWPOSITION lineStart[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(doc->GetLineBox(i, nullptr, &lineStart[i]), 0);
    struct Case {
        __EK_FLOWPOSITION start;
        __EK_FLOWPOSITION end;
        int kind;
        int answer;
        int rects;
    } cases[] = {
        {{0, 0}, {0, 11}, 0, 0, 1},                         // "word0 word1"
        {{0, 2}, {0, lineStart[1].nElemIndex + 2}, 0, 0, 2}, // over a line break
        {{0, 0}, {0, lineStart[2].nElemIndex + 1}, 0, 0, 3},
        {{0, 0}, {0, 11}, 1, 0, 1},
        {{0, 0}, {0, 11}, 2, CXEKStructureDoc::kNoRange, 0},
        {{0, 5}, {0, 5}, 0, 5, 0},
    };
    for (const Case& c : cases) {
        __EK_FLOWPOSITION start = c.start, end = c.end;
        __EK_BOX* rects = nullptr;
        int count = -1;
        EXPECT_EQ(doc->GetRangeRectsOfKind(&start, &end, c.kind, &rects, &count), c.answer) << c.end.nElemIndex;
        EXPECT_EQ(count, c.rects) << c.end.nElemIndex;
        doc->FreeRects(rects);
    }
}

// Stepping walks every element and crosses paragraphs; the ends report the
// location codes.
TEST_F(ReflowBookTest, SteppingCrossesParagraphs)
{
    VelmReflowBookSpec spec;
    spec.chapters = {{L"ab", L"cde"}};
    CXEKStructureDoc* doc = Open(spec);
    ASSERT_NE(doc, nullptr);
    // Each paragraph has its text and a line feed.
    __EK_FLOWPOSITION pos{0, 0};
    std::vector<std::pair<uint32_t, uint32_t>> seen{{0, 0}};
    while (doc->GetNextPosition(&pos) == 0)
        seen.emplace_back(pos.nParaIndex, pos.nElemIndex);
    const std::vector<std::pair<uint32_t, uint32_t>> expected{{0, 0}, {0, 1}, {0, 2}, {1, 0},
                                                              {1, 1}, {1, 2}, {1, 3}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(pos.nElemIndex, 0u);
    EXPECT_EQ(pos.nParaIndex, 2u);
    pos = {kAllBits, kAllBits};
    EXPECT_EQ(doc->GetNextPosition(&pos), CXEKStructureDoc::kPastTheStory);

    pos = {1, 0};
    EXPECT_EQ(doc->GetPrevPosition(&pos), 0);
    EXPECT_EQ(pos.nParaIndex, 0u);
    EXPECT_EQ(pos.nElemIndex, 2u);
    pos = {0, 0};
    EXPECT_EQ(doc->GetPrevPosition(&pos), CXEKStructureDoc::kNoStoryBegin);
}

TEST_F(ReflowBookTest, TextOfARange)
{
    VelmReflowBookSpec spec;
    spec.chapters = {{L"alpha beta", L"gamma"}, {L"delta"}};
    CXEKStructureDoc* doc = Open(spec);
    ASSERT_NE(doc, nullptr);
    struct Case {
        __EK_FLOWPOSITION start;
        __EK_FLOWPOSITION end;
        int answer;
        const wchar_t* text;
    } cases[] = {
        {{0, 6}, {0, 10}, 0, L"beta"},
        {{0, 6}, {1, 2}, 0, L"beta\nga"},
        {{1, 0}, {kAllBits - 1, 0}, 0, L"gamma\ndelta\n"},
        {{2, 5}, {2, 5}, 5, L""},
        {{2, 5}, {2, 1}, 5, L""},
        {{7, 0}, {9, 0}, 1, L""},
    };
    for (const Case& c : cases) {
        __EK_FLOWPOSITION start = c.start, end = c.end;
        wchar_t* text = nullptr;
        int length = -1;
        EXPECT_EQ(doc->GetText(&start, &end, &text, &length), c.answer) << c.start.nParaIndex;
        EXPECT_EQ(std::wstring(text != nullptr ? text : L""), c.text);
        doc->FreeText(text);
    }
}

// Search, paragraph by paragraph: the hits with their elements and
// context, whole words only when the query is letters and digits, and the
// end of the book.
TEST_F(ReflowBookTest, SearchAParagraphAtATime)
{
    VelmReflowBookSpec spec;
    spec.chapters = {{L"cab ab", L"nothing here", L"Ab AB"}};
    CXEKStructureDoc* doc = Open(spec);
    ASSERT_NE(doc, nullptr);
    struct Case {
        const wchar_t* text;
        bool wholeWord;
        bool matchCase;
        bool anyWord;
        uint32_t paragraph;
        uint32_t from;
        int answer;
        std::vector<unsigned> starts;
    } cases[] = {
        {L"ab", false, false, false, 0, 0, 0, {1, 4}},
        {L"ab", true, false, false, 0, 0, 0, {4}},
        {L"ab", false, false, false, 0, 2, 0, {4}},
        {L"ab", false, false, false, 1, 0, 1, {}},
        {L"ab", false, false, false, 2, 0, 0, {0, 3}},
        {L"AB", false, true, false, 2, 0, 0, {3}},
        {L"ca zz", false, false, true, 0, 0, 0, {0}},
        {L"ab", false, false, false, 3, 0, 2, {}},
        {L"", false, false, false, 0, 0, 3, {}},
        {L"   ", false, false, true, 0, 0, 3, {}},
    };
    for (const Case& c : cases) {
        __EK_FLOWSEARCHOPTION option{c.text, c.matchCase, false, c.wholeWord, c.anyWord, 2};
        __EK_FLOWPOSITION pos{c.paragraph, c.from};
        __EK_FLOWSEARCHRESULT* hits = nullptr;
        int count = -1;
        EXPECT_EQ(doc->Search(&option, &pos, &hits, &count), c.answer) << c.paragraph << " " << c.from;
        std::vector<unsigned> starts;
        for (int i = 0; i < count; ++i) {
            starts.push_back(hits[i].startElement);
            EXPECT_EQ(hits[i].endElement - hits[i].startElement, static_cast<unsigned>(hits[i].length));
            EXPECT_EQ(hits[i].startParagraph, c.paragraph);
        }
        EXPECT_EQ(starts, c.starts) << c.paragraph << " " << c.from;
        if (c.answer <= 1) {
            EXPECT_EQ(pos.nParaIndex, c.paragraph + 1);
        }
        if (c.answer == 2) {
            EXPECT_EQ(pos.nParaIndex, 0u);
        }
        doc->FreeSearchResults(hits, count);
    }
    // The context: up to two characters either side, as written.
    __EK_FLOWSEARCHOPTION option{L"AB", false, false, false, false, 2};
    __EK_FLOWPOSITION pos{2, 0};
    __EK_FLOWSEARCHRESULT* hits = nullptr;
    int count = 0;
    ASSERT_EQ(doc->Search(&option, &pos, &hits, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(hits[0].context, L"Ab AB\n");
    EXPECT_EQ(hits[0].offset, 0);
    EXPECT_STREQ(hits[1].context, L"b AB\n");
    EXPECT_EQ(hits[1].offset, 2);
    doc->FreeSearchResults(hits, count);
}

// Positions against the fixed pages: the first paragraph on a page, and the
// page of a position (the last paragraph's for a position past the story).
TEST_F(ReflowBookTest, PositionsAndFixedPages)
{
    VelmReflowBookSpec spec = Book(1, 6, 3);
    spec.paragraphsPerPage = 2;
    CXEKStructureDoc* doc = Open(spec);
    ASSERT_NE(doc, nullptr);
    for (int page = 1; page <= 3; ++page) {
        __EK_FLOWPOSITION pos{};
        ASSERT_EQ(doc->GetPositionOfPage(page, &pos), 0) << page;
        EXPECT_EQ(pos.nParaIndex, static_cast<uint32_t>(2 * (page - 1)));
        EXPECT_EQ(pos.nElemIndex, 0u);
        int index = 0;
        __EK_POS point;
        ASSERT_EQ(doc->GetPageOfPosition(&pos, &index, &point), 0);
        EXPECT_EQ(index, page);
    }
    __EK_FLOWPOSITION pos{};
    EXPECT_EQ(doc->GetPositionOfPage(0, &pos), 5);
    EXPECT_EQ(doc->GetPositionOfPage(4, &pos), 5);
    pos = {99, 0};
    int index = 0;
    __EK_POS point;
    EXPECT_EQ(doc->GetPageOfPosition(&pos, &index, &point), 0);
    EXPECT_EQ(index, 3);
}

// Positions and the page characters they show: every element of a story
// paragraph leads to its page object's character and back; a name finds
// the paragraph whose piece holds the object so named.
TEST_F(ReflowBookTest, PositionsAndPageObjects)
{
    VelmReflowBookSpec spec = Book(1, 6, 3);
    spec.paragraphsPerPage = 2;
    spec.anchorNames = true;
    CXEKStructureDoc* doc = Open(spec);
    ASSERT_NE(doc, nullptr);
    for (uint32_t n = 0; n < 6; ++n) {
        const int page = static_cast<int>(n / 2 + 1);
        const int32_t object = static_cast<int32_t>(102 + 3 * n);
        const uint32_t length = static_cast<uint32_t>(spec.chapters[0][n].size());
        // Every character, then the paragraph's line end, which shows the
        // last character.
        for (uint32_t k = 0; k <= length; ++k) {
            __EK_FLOWPOSITION pos{n, k};
            int index = 0;
            __EK_GREFELEMPOS reference;
            ASSERT_EQ(doc->GetPointOfPosition(&pos, &index, &reference), 0) << n << " " << k;
            EXPECT_EQ(index, page);
            EXPECT_EQ(reference.objectId, object);
            EXPECT_EQ(reference.runIndex, 0u);
            EXPECT_EQ(reference.charIndex, std::min(k, length - 1)) << n << " " << k;
            __EK_FLOWPOSITION back{kAllBits, kAllBits};
            ASSERT_EQ(doc->GetPositionOfElement(page, &reference, &back), 0) << n << " " << k;
            EXPECT_EQ(back.nParaIndex, n);
            EXPECT_EQ(back.nElemIndex, std::min(k, length - 1));
        }
        const std::wstring name = L"p" + std::to_wstring(n);
        __EK_FLOWPOSITION named{kAllBits, kAllBits};
        ASSERT_EQ(doc->GetPositionOfNamedObject(page, name.c_str(), &named), 0) << n;
        EXPECT_EQ(named.nParaIndex, n);
        EXPECT_EQ(named.nElemIndex, 0u);
    }
    // A position past the story shows the story's last character.
    __EK_FLOWPOSITION past{99, 0};
    int index = 0;
    __EK_GREFELEMPOS reference;
    ASSERT_EQ(doc->GetPointOfPosition(&past, &index, &reference), 0);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(reference.objectId, 102 + 3 * 5);
    EXPECT_EQ(reference.charIndex, static_cast<uint32_t>(spec.chapters[0][5].size() - 1));
    // A character past its run's end finds the run's last one.
    __EK_GREFELEMPOS beyond{102, 0, 1000};
    __EK_FLOWPOSITION pos{};
    ASSERT_EQ(doc->GetPositionOfElement(1, &beyond, &pos), 0);
    EXPECT_EQ(pos.nParaIndex, 0u);
    EXPECT_EQ(pos.nElemIndex, static_cast<uint32_t>(spec.chapters[0][0].size() - 1));

    struct Refused {
        int page;
        int32_t object;
        const wchar_t* name;
        int expected;
    };
    const Refused refused[] = {
        {0, 102, L"p0", 5},
        {4, 102, L"p0", 5},
        // IDs and names belong to their page: paragraph 2's object is on
        // page 2.
        {1, 102 + 3 * 2, L"p2", -1},
        {1, 9999, L"nobody", -1},
        {1, 0, L"", -1},
    };
    for (const Refused& r : refused) {
        __EK_GREFELEMPOS ref{r.object, 0, 0};
        __EK_FLOWPOSITION out{};
        const int element = doc->GetPositionOfElement(r.page, &ref, &out);
        const int named = doc->GetPositionOfNamedObject(r.page, r.name, &out);
        if (r.expected >= 0) {
            EXPECT_EQ(element, r.expected) << r.page << " " << r.object;
            EXPECT_EQ(named, r.expected) << r.page;
        } else {
            EXPECT_EQ(element, CXEKStructureDoc::kNoReferencedObject) << r.object;
            EXPECT_EQ(named, CXEKStructureDoc::kNoNamedObject) << r.object;
        }
    }
    EXPECT_EQ(doc->GetPositionOfNamedObject(1, nullptr, &pos), CXEKStructureDoc::kNoNamedObject);
    EXPECT_EQ(doc->GetPointOfPosition(nullptr, &index, &reference), 5);

    // Paragraphs derived from the page text keep no way back to objects.
    CXEKStructureDoc* derived = Open(spec, false);
    ASSERT_NE(derived, nullptr);
    ASSERT_EQ(derived->GetMode(), 1);
    pos = {0, 0};
    EXPECT_EQ(derived->GetPointOfPosition(&pos, &index, &reference), 3);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(reference.objectId, 0);
    EXPECT_EQ(derived->GetPositionOfNamedObject(1, L"p0", &pos), 1);
    __EK_GREFELEMPOS first{102, 0, 0};
    EXPECT_EQ(derived->GetPositionOfElement(1, &first, &pos), CXEKStructureDoc::kNotOnPage);
}

// A paragraph whose pieces lie on two pages: its text on the second page
// starts after the first page's, and its elements there are on that page.
TEST_F(ReflowBookTest, AParagraphAcrossTwoPages)
{
    VelmReflowBookSpec spec = Book(1, 2, 3);
    spec.paragraphsPerPage = 1;
    VelmBookContent content = VelmReflowBookContent(spec);
    const std::string first = std::to_string(VelmBookPageID(content, 0));
    const std::string second = std::to_string(VelmBookPageID(content, 1));
    content.structureRoot = "<?xml version='1.0' encoding='UTF-8'?><StructureRoot><Story><Section><Paragraph>"
                            "<Fragment PageID='" + first + "'><Piece><ReferenceBlockList>[101]</ReferenceBlockList>"
                            "</Piece></Fragment><Fragment PageID='" + second + "'><Piece><ReferenceBlockList>[104]"
                            "</ReferenceBlockList></Piece></Fragment></Paragraph></Section></Story></StructureRoot>";
    CXEKStructureDoc* doc = OpenContent(content);
    ASSERT_NE(doc, nullptr);
    const uint32_t firstLength = static_cast<uint32_t>(spec.chapters[0][0].size());
    __EK_FLOWPOSITION pos{};
    ASSERT_EQ(doc->GetPositionOfPage(2, &pos), 0);
    EXPECT_EQ(pos.nParaIndex, 0u);
    EXPECT_EQ(pos.nElemIndex, firstLength);
    const struct {
        uint32_t element;
        int page;
        int32_t object;
        uint32_t character;
    } cases[] = {
        {0, 1, 102, 0},
        {firstLength - 1, 1, 102, firstLength - 1},
        {firstLength, 2, 105, 0},
        {firstLength + 4, 2, 105, 4},
    };
    for (const auto& c : cases) {
        __EK_FLOWPOSITION at{0, c.element};
        int index = 0;
        __EK_POS point;
        ASSERT_EQ(doc->GetPageOfPosition(&at, &index, &point), 0) << c.element;
        EXPECT_EQ(index, c.page) << c.element;
        __EK_GREFELEMPOS reference;
        ASSERT_EQ(doc->GetPointOfPosition(&at, &index, &reference), 0) << c.element;
        EXPECT_EQ(index, c.page) << c.element;
        EXPECT_EQ(reference.objectId, c.object) << c.element;
        EXPECT_EQ(reference.charIndex, c.character) << c.element;
    }
}

// Drawing a page puts ink on the buffer; a page drawn from a start past
// the story leaves it white.
TEST_F(ReflowBookTest, DrawnPagesHaveInk)
{
    CXEKStructureDoc* doc = Open(Book(1, 4, 20));
    ASSERT_NE(doc, nullptr);
    std::vector<uint32_t> pixels(240 * 200, 0xFFFFFFFFu);
    __EK_BITMAPBUFFER_DEV buffer{240, 200, kBitmapFormatOpaque, 240 * 4, 96,
                                 reinterpret_cast<unsigned char*>(pixels.data())};
    auto inked = [&] {
        int dark = 0;
        for (uint32_t p : pixels)
            dark += (p & 0xFF) < 128;
        return dark;
    };
    for (const __EK_FLOWPOSITION start : {__EK_FLOWPOSITION{0, 0}, __EK_FLOWPOSITION{50, 0}}) {
        std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
        __EK_FLOWRENDEROPTION option = Option(start);
        option.measureOnly = false;
        option.target = &buffer;
        __EK_FLOWRENDERRESULT result{};
        ASSERT_EQ(doc->RenderPage(&option, &result), 0);
        if (start.nParaIndex == 0) {
            EXPECT_GT(inked(), 100);
        } else {
            EXPECT_EQ(inked(), 0);
        }
    }
}

// A story holding a picture: the page object its piece names is drawn
// into the box the layout gave its image element, and nowhere else; the
// text around it is drawn as before.
TEST_F(ReflowBookTest, APictureIsDrawnInItsImageBox)
{
    VelmBookContent content = VelmReflowBookContent(Book(1, 2, 6));
    // A red 20 x 10 unit rectangle (page object 61) alone in block 60; IDs
    // below the text's keep the page's ID, which the story names.
    VelmBookPage& page = content.pages[0];
    page.res = "<ColorSpaces><ColorSpace ID='7' Type='RGB' BitsPerComponent='8'/></ColorSpaces>"
               "<DrawParams><DrawParam ID='9'><FillColor Value='R 255 0 0'/></DrawParam></DrawParams>" +
               page.res +
               "<Paths><Path ID='11' Stroke='false' Fill='true'><AbbreviatedData>R 0 0 20 10"
               "</AbbreviatedData></Path></Paths>";
    page.content.insert(page.content.rfind("</Layer>"),
                        "<PageBlock ID='60'><PageObject ID='61' BaseRef='11' DrawParam='9'/></PageBlock>");
    const std::string pageID = std::to_string(VelmBookPageID(content, 0));
    const std::string picture = "<Paragraph Name='picture'><Fragment PageID='" + pageID +
                                "'><Piece><ReferenceBlockList>[60]</ReferenceBlockList></Piece></Fragment>"
                                "</Paragraph>";
    // Between the two text paragraphs.
    content.structureRoot.insert(content.structureRoot.find("<Paragraph Name='p1'"), picture);
    CXEKStructureDoc* doc = OpenContent(content);
    ASSERT_NE(doc, nullptr);

    PixelTarget target(240, 200);
    __EK_FLOWRENDEROPTION option = Option({0, 0});
    option.measureOnly = false;
    option.target = &target.buffer;
    __EK_FLOWRENDERRESULT result{};
    ASSERT_EQ(doc->RenderPage(&option, &result), 0);
    ASSERT_GT(result.nRowCount, 0u);
    target.SavePNG("reflow-picture");

    // The image element's box, from the line queries.
    __EK_BOX box{};
    bool found = false;
    for (int line = 0; line < int(result.nRowCount) + 2 && !found; ++line) {
        __EK_FLOWPOSITION start{};
        int count = 0;
        __EK_FLOWELEMINFO* elements = nullptr;
        if (doc->GetLineInfo(line, nullptr, &start, &count, &elements) != 0)
            continue;
        for (int k = 0; k < count; ++k) {
            if (elements[k].objectID == 61) {
                box = elements[k].boundary;
                found = true;
            }
        }
        doc->FreeLineInfo(elements);
    }
    ASSERT_TRUE(found);
    // 20 x 10 millimetres at 96 dpi: about 76 x 38 pixels.
    EXPECT_NEAR(box.right - box.left, 20 * 96 / 25.4, 2.0);
    EXPECT_NEAR(box.bottom - box.top, 10 * 96 / 25.4, 2.0);

    auto red = [&](int x, int y) { return NearColor(target.At(x, y), 0xFFFF0000u, 40); };
    int inside = 0;
    int insideRed = 0;
    int outsideRed = 0;
    int dark = 0;
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            const bool within = x >= box.left + 1 && x < box.right - 1 && y >= box.top + 1 && y < box.bottom - 1;
            const bool near = x >= box.left - 1 && x < box.right + 1 && y >= box.top - 1 && y < box.bottom + 1;
            inside += within;
            insideRed += within && red(x, y);
            outsideRed += !near && red(x, y);
            dark += !near && (target.At(x, y) & 0xFF) < 128 && (target.At(x, y) >> 16 & 0xFF) < 128;
        }
    }
    EXPECT_GT(inside, 2000);
    EXPECT_EQ(insideRed, inside);
    EXPECT_EQ(outsideRed, 0);
    // The two paragraphs' words.
    EXPECT_GT(dark, 100);
}

// The paragraph cache may drop paragraphs while a long range is read, but
// never the items of the page the line queries read.
TEST_F(ReflowBookTest, TheCurrentPageKeepsItsItemsWhileTheCacheTrims)
{
    // Paragraphs of about 2000 elements: far more than the cache's floor.
    const VelmReflowBookSpec spec = Book(1, 60, 250);
    CXEKStructureDoc* doc = Open(spec);
    ASSERT_NE(doc, nullptr);
    __EK_FLOWRENDEROPTION option = Option({0, 0});
    __EK_FLOWRENDERRESULT result{};
    ASSERT_EQ(doc->RenderPage(&option, &result), 0);
    const std::wstring before = Text(*doc, result.posStart, result.posEnd);
    // Reading the whole story goes through every paragraph.
    EXPECT_EQ(Text(*doc, {0, 0}, {kAllBits - 1, 0}), VelmReflowStoryText(spec));
    __EK_FLOWPOSITION start{};
    int count = 0;
    __EK_FLOWELEMINFO* elements = nullptr;
    ASSERT_EQ(doc->GetLineInfo(0, nullptr, &start, &count, &elements), 0);
    std::wstring line;
    for (int k = 0; k < count; ++k)
        line += static_cast<wchar_t>(elements[k].character);
    doc->FreeLineInfo(elements);
    EXPECT_EQ(before.substr(0, line.size()), line);
}

// A listener that asks the paginator for its counts from every callback,
// as a reader's progress display does, and counts what it heard.
class QueryingListener final : public IXEKPaginationListener {
public:
    explicit QueryingListener(CXEKReflowPaginator*& paginator) : m_paginator(paginator) {}
    void OnReset() override
    {
        ++resets;
        Query();
    }
    void OnChapterStart(int) override { Query(); }
    void OnPage(int, int) override
    {
        ++pages;
        Query();
    }
    void OnChapterDone(int chapter) override
    {
        ++chapters;
        Query();
        // Held after the first chapter until the test lets go: the pass is
        // then cancelled before it found the rest of the book.
        if (hold && chapter == 0) {
            hold = false;
            held = true;
            while (!release)
                std::this_thread::yield();
        }
    }
    void OnFinished(int) override
    {
        ++finished;
        Query();
    }
    void OnStopped() override { ++stopped; }

    std::atomic<int> resets{0}, pages{0}, chapters{0}, finished{0}, stopped{0};
    std::atomic<bool> hold{false}, held{false}, release{false};
    // What the queries saw before the first pass ended.
    std::atomic<int> countsBeforeEnd{0};

private:
    void Query()
    {
        CXEKReflowPaginator* p = m_paginator;
        if (p == nullptr)
            return;
        int chapter = 0, page = 0;
        if (!p->IsFinished())
            countsBeforeEnd += p->GetChapterCount() + p->GetTotalPageCount() + (p->LocatePage(1, &chapter, &page) != 1);
        p->GetChapterPageCount(0);
        __EK_FLOWPOSITION start{0, 0}, end{};
        p->GetPageRange(0, 1, &start, &end);
        p->FindPage(&start, &chapter, &page);
    }
    CXEKReflowPaginator*& m_paginator;
};

// A pass finds the chapters (one per section) and their pages; the pages
// match the forward pages of the same geometry; the queries answer nothing
// before the pass ends.
TEST_F(ReflowBookTest, ThePaginatorCountsChaptersAndPages)
{
    const VelmReflowBookSpec spec = Book(3, 4, 40);
    CXEKStructureDoc* doc = Open(spec);
    ASSERT_NE(doc, nullptr);
    auto* paginator = static_cast<CXEKReflowPaginator*>(
        static_cast<IXEKReflowPaginator*>(doc->QueryInterface(kXEKReflowPaginatorInterfaceId)));
    ASSERT_NE(paginator, nullptr);
    EXPECT_EQ(paginator->QueryInterface(kXEKStructureDocInterfaceId), static_cast<IXEKStructureDoc*>(doc));
    CXEKReflowPaginator* shared = nullptr;
    QueryingListener listener(shared);
    paginator->SetListener(&listener);
    paginator->SetPageSize(240, 200);
    shared = paginator;
    int chapter = -1, page = -1;
    EXPECT_EQ(paginator->LocatePage(1, &chapter, &page), 1);
    ASSERT_EQ(paginator->Start(), 0);
    EXPECT_EQ(paginator->Stop(), 0);
    EXPECT_EQ(paginator->Stop(), 1);
    ASSERT_TRUE(paginator->IsFinished());
    EXPECT_EQ(listener.countsBeforeEnd.load(), 0);
    EXPECT_EQ(listener.finished.load(), 1);
    EXPECT_EQ(paginator->GetChapterCount(), 3);
    EXPECT_EQ(listener.chapters.load(), 3);
    const int total = paginator->GetTotalPageCount();
    EXPECT_EQ(total, listener.pages.load());
    int sum = 0;
    for (int c = 0; c < 3; ++c)
        sum += paginator->GetChapterPageCount(c);
    EXPECT_EQ(sum, total);
    EXPECT_GE(total, 6);
    EXPECT_EQ(paginator->LocatePage(1, &chapter, &page), 0);
    EXPECT_EQ(chapter, 0);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(paginator->LocatePage(total + 1, &chapter, &page), 5);
    EXPECT_EQ(paginator->LocatePage(total, &chapter, &page), 0);
    EXPECT_EQ(chapter, 2);

    // Pages join up and hold the whole story; each position is found on
    // the page that holds it.
    std::wstring joined;
    __EK_FLOWPOSITION previous{0, 0};
    for (int c = 0; c < 3; ++c) {
        for (int p = 1; p <= paginator->GetChapterPageCount(c); ++p) {
            __EK_FLOWPOSITION start{}, end{};
            ASSERT_EQ(paginator->GetPageRange(c, p, &start, &end), 0);
            EXPECT_EQ(start.nParaIndex, previous.nParaIndex);
            EXPECT_EQ(start.nElemIndex, previous.nElemIndex);
            joined += Text(*doc, start, end.nParaIndex >= 12 ? __EK_FLOWPOSITION{kAllBits, kAllBits} : end);
            int foundChapter = -1, foundPage = -1;
            ASSERT_EQ(paginator->FindPage(&start, &foundChapter, &foundPage), 0);
            EXPECT_EQ(foundChapter, c);
            EXPECT_EQ(foundPage, p);
            previous = end;
        }
        EXPECT_EQ(paginator->GetPageRange(c, 0, &previous, &previous), 1);
    }
    EXPECT_EQ(joined, VelmReflowStoryText(spec));
    paginator->SetListener(nullptr);
}

// A pass cancelled by a new font scale before it found every chapter:
// the next pass goes on finding them (the whole book gets pages), and
// pages of the old scale are gone.
TEST_F(ReflowBookTest, ARestartedPaginatorFindsTheRestOfTheBook)
{
    const VelmReflowBookSpec spec = Book(6, 3, 40);
    CXEKStructureDoc* doc = Open(spec);
    ASSERT_NE(doc, nullptr);
    CXEKReflowPaginator* paginator = doc->EnsurePaginator();
    ASSERT_NE(paginator, nullptr);
    CXEKReflowPaginator* shared = paginator;
    QueryingListener listener(shared);
    paginator->SetListener(&listener);
    paginator->SetPageSize(240, 200);
    const int resetsBefore = listener.resets.load();
    listener.hold = true;
    ASSERT_EQ(paginator->Start(), 0);
    while (!listener.held)
        std::this_thread::yield();
    // The pass is cancelled while it still has five chapters to find.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        listener.release = true;
    });
    paginator->SetFontScale(1.5);
    releaser.join();
    EXPECT_EQ(listener.resets.load(), resetsBefore + 1);
    EXPECT_GE(listener.stopped.load(), 1);
    EXPECT_FALSE(paginator->IsFinished());
    EXPECT_EQ(paginator->GetTotalPageCount(), 0);
    ASSERT_EQ(paginator->Start(), 0);
    EXPECT_EQ(paginator->Stop(), 0);
    ASSERT_TRUE(paginator->IsFinished());
    EXPECT_EQ(paginator->GetChapterCount(), 6);
    const int larger = paginator->GetTotalPageCount();
    // The same book at scale 1 from a clean start has fewer pages.
    paginator->SetFontScale(1.0);
    ASSERT_EQ(paginator->Start(), 0);
    EXPECT_EQ(paginator->Stop(), 0);
    EXPECT_EQ(paginator->GetChapterCount(), 6);
    EXPECT_LT(paginator->GetTotalPageCount(), larger);
    __EK_FLOWPOSITION last{17, 0};
    int chapter = 0, page = 0;
    EXPECT_EQ(paginator->FindPage(&last, &chapter, &page), 0);
    EXPECT_EQ(chapter, 5);
    paginator->SetListener(nullptr);
}

// Bad geometry ends the first chapter at once: a finished pass without
// chapters.
TEST_F(ReflowBookTest, APaginatorWithoutAPageSizeFindsNothing)
{
    CXEKStructureDoc* doc = Open(Book(1, 2, 5));
    ASSERT_NE(doc, nullptr);
    CXEKReflowPaginator* paginator = doc->EnsurePaginator();
    ASSERT_NE(paginator, nullptr);
    ASSERT_EQ(paginator->Start(), 0);
    EXPECT_EQ(paginator->Stop(), 0);
    EXPECT_TRUE(paginator->IsFinished());
    EXPECT_EQ(paginator->GetChapterCount(), 0);
    EXPECT_EQ(paginator->GetTotalPageCount(), 0);
    __EK_FLOWPOSITION start{0, 0};
    int chapter = 0, page = 0;
    EXPECT_EQ(paginator->FindPage(&start, &chapter, &page), 1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
