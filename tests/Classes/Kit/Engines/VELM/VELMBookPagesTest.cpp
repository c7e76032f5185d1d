#include "Classes/Kit/Engines/VELM/VELMBookPages.h"

#include "Classes/Kit/Engines/Base/BookFormats.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"
#include "support/kit/KitScope.h"
#include "support/kit/KitVelmBooks.h"
#include "tools/gen/books/VelmReflowBook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The 32-bit pixel at x, y.
uint32_t PixelAt(const __EK_BITMAPBUFFER_DEV& pixels, int x, int y)
{
    uint32_t value = 0;
    std::memcpy(&value, pixels.pData + static_cast<size_t>(y) * pixels.nStride + static_cast<size_t>(x) * 4, 4);
    return value;
}

class VELMBookPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_engines.Started(), 0);
        ASSERT_EQ(XEKRegisterFont(L"DejaVu Sans", pf::ToWide(pf::FromUTF8(kDejaVuSans)).c_str()), 0);
    }

    // The book written and opened as pages for the use, reflowed when asked.
    std::unique_ptr<CMKBookPages> Open(const VelmBookSpec& spec, EMKPagesUse use, bool reflow = false,
                                       const std::optional<std::u16string>& password = std::nullopt)
    {
        const std::u16string path = m_engines.Write(spec, "book" + std::to_string(++m_books));
        EXPECT_FALSE(path.empty());
        return OpenPath(path, use, reflow, password);
    }

    std::unique_ptr<CMKBookPages> OpenPath(const std::u16string& path, EMKPagesUse use, bool reflow = false,
                                           const std::optional<std::u16string>& password = std::nullopt)
    {
        CMKPagesLayout layout;
        layout.bookName = "B.velm";
        layout.width = 300;
        layout.height = 300;
        layout.dpi = 72;
        layout.reflow = reflow;
        layout.use = use;
        m_open = CMKPagesOpen{};
        return CMKOpenBookPages(*CMKBookFormatOfType(kMKDocVELM), path, password, layout, &m_open);
    }

    // A story of two chapters of four paragraphs, each the same 60 numbered
    // words, but for "lighthouse" at the head of the very last.
    VelmBookSpec StoryBook()
    {
        std::wstring words;
        for (int w = 0; w < 60; ++w)
            words += L" word" + std::to_wstring(w);
        VelmReflowBookSpec reflow;
        reflow.fontName = "DejaVu Sans";
        reflow.chapters.assign(2, std::vector<std::wstring>(4, words));
        reflow.chapters[1][3] = L"lighthouse" + words;
        VelmBookSpec spec;
        spec.documents[0].content = VelmReflowBookContent(reflow);
        m_story = VelmReflowStoryText(reflow);
        return spec;
    }

    // The pages' texts joined, line feeds left out.
    static std::wstring Joined(CMKBookPages& pages, int* count, bool* failed)
    {
        std::wstring joined;
        *count = 0;
        *failed = false;
        pages.walk(1, 0, kMKWalkText, [&](CMKWalkedPage& page) {
            ++*count;
            *failed = *failed || !page.failure.empty();
            for (wchar_t c : page.text)
                if (c != L'\n')
                    joined += c;
            return true;
        });
        return joined;
    }

    static std::wstring WithoutLineFeeds(const std::wstring& text)
    {
        std::wstring out;
        for (wchar_t c : text)
            if (c != L'\n')
                out += c;
        return out;
    }

    KitScope m_kit;
    KitVelmEngineScope m_engines;
    CMKPagesOpen m_open;
    std::wstring m_story;

private:
    int m_books = 0;
};

} // namespace

// Fixed pages are drawn whole at the layout's resolution, each in the pixels
// of the last: a page drawn over pixels a visitor left white without a
// clear, and over pixels it dirtied after a clear, comes out the same.
TEST_F(VELMBookPagesTest, FixedPagesDrawWholeAtTheResolution)
{
    const std::unique_ptr<CMKBookPages> pages = Open(KitVelmOutlineBook(3, ""), EMKPagesUse::kDraw);
    ASSERT_NE(pages, nullptr) << m_open.failure;
    EXPECT_EQ(pages->countedPages(), 3);
    EXPECT_STREQ(pages->pageNoun(), "page");
    std::vector<int> numbers;
    const CMKWalk walk = pages->walk(1, 0, kMKWalkDraw, [&](CMKWalkedPage& page) {
        numbers.push_back(page.number);
        EXPECT_EQ(page.failure, "");
        // 148 x 210 millimetres at 72 pixels an inch; the square of 10
        // millimetres 5 in from the top left corner.
        EXPECT_EQ(page.pixels.nWidth, 420);
        EXPECT_EQ(page.pixels.nHeight, 596);
        EXPECT_EQ(PixelAt(page.pixels, 28, 28) & 0xFFFFFF, 0u) << page.number;
        EXPECT_EQ(PixelAt(page.pixels, 200, 300), 0xFFFFFFFFu) << page.number;
        const size_t bytes = static_cast<size_t>(page.pixels.nStride) * page.pixels.nHeight;
        if (page.number == 1) {
            std::memset(page.pixels.pData, 0xFF, bytes);
            page.whitened = true;
        } else {
            std::memset(page.pixels.pData, 0x40, bytes);
        }
        return true;
    });
    EXPECT_EQ(walk.pages, 3);
    EXPECT_EQ(walk.failure, "");
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));

    // A walk stops where the visitor says and from where it is asked.
    numbers.clear();
    pages->walk(2, 3, kMKWalkDraw, [&](CMKWalkedPage& page) {
        numbers.push_back(page.number);
        return false;
    });
    EXPECT_EQ(numbers, (std::vector<int>{2}));
}

// The text of the fixed pages and of the reflow pages is the story's, and
// so many reflow pages are drawn inside their margins.
TEST_F(VELMBookPagesTest, FixedAndReflowPagesReadTheStory)
{
    const VelmBookSpec book = StoryBook();
    const std::unique_ptr<CMKBookPages> fixed = Open(book, EMKPagesUse::kRead);
    ASSERT_NE(fixed, nullptr) << m_open.failure;
    int count = 0;
    bool failed = false;
    EXPECT_EQ(Joined(*fixed, &count, &failed), WithoutLineFeeds(m_story));
    EXPECT_EQ(count, fixed->countedPages());
    EXPECT_FALSE(failed);

    const std::unique_ptr<CMKBookPages> reflow = Open(book, EMKPagesUse::kRead, true);
    ASSERT_NE(reflow, nullptr) << m_open.failure;
    EXPECT_STREQ(reflow->pageNoun(), "page");
    const int pages = reflow->countedPages();
    EXPECT_GE(pages, 4);
    EXPECT_EQ(Joined(*reflow, &count, &failed), WithoutLineFeeds(m_story));
    EXPECT_EQ(count, pages);
    EXPECT_FALSE(failed);

    const std::unique_ptr<CMKBookPages> drawn = Open(book, EMKPagesUse::kDraw, true);
    ASSERT_NE(drawn, nullptr) << m_open.failure;
    EXPECT_STREQ(drawn->pageNoun(), "reflow page");
    EXPECT_EQ(drawn->countedPages(), pages);
    int visited = 0;
    const CMKWalk walk = drawn->walk(1, 0, kMKWalkDraw, [&](CMKWalkedPage& page) {
        ++visited;
        EXPECT_EQ(page.pixels.nWidth, 300);
        EXPECT_EQ(page.pixels.nHeight, 300);
        // Ink inside the margins (20 by 30 pixels here), none in them.
        int inked = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) {
                if (PixelAt(page.pixels, x, y) == 0xFFFFFFFFu)
                    continue;
                ++inked;
                EXPECT_TRUE(x >= 20 && x < 280 && y >= 30 && y < 270) << x << ", " << y;
            }
        EXPECT_GT(inked, 100) << page.number;
        return true;
    });
    EXPECT_EQ(walk.pages, pages);
    EXPECT_EQ(visited, pages);
}

// Search finds the word on the page that holds it: fixed pages with its
// rectangles in points (y negative below the top), reflow pages without.
TEST_F(VELMBookPagesTest, SearchFindsTheWordsPage)
{
    const VelmBookSpec book = StoryBook();
    for (const bool reflow : {false, true}) {
        SCOPED_TRACE(reflow);
        const std::unique_ptr<CMKBookPages> pages = Open(book, EMKPagesUse::kRead, reflow);
        ASSERT_NE(pages, nullptr) << m_open.failure;
        CMKSearchRequest request;
        request.query = L"LIGHTHOUSE";
        request.context = 5;
        std::vector<CMKPageHit> hits;
        const CMKWalk walk = pages->search(
            request, [&](const CMKPageHit& hit) { hits.push_back(hit); },
            [](const std::string& sentence) { ADD_FAILURE() << sentence; });
        EXPECT_EQ(walk.failure, "");
        ASSERT_EQ(hits.size(), 1u);
        const CMKPageHit& hit = hits[0];
        EXPECT_EQ(hit.context.substr(static_cast<size_t>(hit.matchOffset), static_cast<size_t>(hit.matchLength)),
                  L"lighthouse");
        // The last paragraph stands on the last pages.
        EXPECT_GT(hit.page, pages->countedPages() / 2);
        if (reflow) {
            EXPECT_TRUE(hit.rects.empty());
        } else {
            ASSERT_EQ(hit.rects.size(), 1u);
            EXPECT_LT(hit.rects[0].left, hit.rects[0].right);
            EXPECT_LT(hit.rects[0].bottom, hit.rects[0].top);
            EXPECT_LT(hit.rects[0].top, 0);
        }
        // Case kept, nothing; the pages before the word's, nothing either.
        request.caseSensitive = true;
        hits.clear();
        pages->search(
            request, [&](const CMKPageHit& found) { hits.push_back(found); }, [](const std::string&) {});
        EXPECT_TRUE(hits.empty());
        request.caseSensitive = false;
        request.last = 1;
        pages->search(
            request, [&](const CMKPageHit& found) { hits.push_back(found); }, [](const std::string&) {});
        EXPECT_TRUE(hits.empty());
    }
}

// The table of contents: the outline with each entry's go-to page, or the
// story's sections with their fixed and reflow pages.
TEST_F(VELMBookPagesTest, TableOfContents)
{
    const std::unique_ptr<CMKBookPages> outline = Open(
        KitVelmOutlineBook(4, KitVelmEntry("P", 2, "Type='Fit'", KitVelmEntry("C", 4)) + "<OutlineElem Title='none'/>"),
        EMKPagesUse::kContents);
    ASSERT_NE(outline, nullptr) << m_open.failure;
    std::vector<CMKTocLine> lines;
    std::string failure;
    ASSERT_TRUE(outline->tableOfContents(lines, &failure)) << failure;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, 0);
    EXPECT_EQ(lines[0].title, L"P");
    EXPECT_EQ(lines[0].target, "2");
    EXPECT_EQ(lines[1].level, 1);
    EXPECT_EQ(lines[1].title, L"C");
    EXPECT_EQ(lines[1].target, "4");
    EXPECT_EQ(lines[2].target, "-");

    const std::unique_ptr<CMKBookPages> story = Open(StoryBook(), EMKPagesUse::kContents, true);
    ASSERT_NE(story, nullptr) << m_open.failure;
    lines.clear();
    ASSERT_TRUE(story->tableOfContents(lines, &failure)) << failure;
    // Each chapter and its part: the fixed page and the reflow page of its
    // first paragraph; the second chapter starts on a later page of each.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].title, L"chapter1");
    EXPECT_EQ(lines[0].target, "1\t1");
    EXPECT_EQ(lines[1].level, 1);
    EXPECT_EQ(lines[1].target, "1\t1");
    EXPECT_EQ(lines[2].level, 0);
    EXPECT_EQ(lines[2].title, L"chapter2");
    const size_t tab = lines[2].target.find('\t');
    ASSERT_NE(tab, std::string::npos);
    EXPECT_GT(std::stoi(lines[2].target), 1);
    EXPECT_GT(std::stoi(lines[2].target.substr(tab + 1)), 1);
    EXPECT_EQ(lines[3].target, lines[2].target);
}

// Each way an open fails says why in its own sentence, with the engine's
// code where it gave one; a description opens a package whose document
// does not.
TEST_F(VELMBookPagesTest, OpenFailuresAndPasswords)
{
    VelmBookSpec locked;
    locked.documents[0].protect = true;
    locked.documents[0].ownerPassword = L"o";
    locked.documents[0].userPassword = L"u";
    // The builder's generated pages: the story the document names is not
    // in the package.
    VelmBookSpec plain;
    plain.documents[0].pages = 2;
    const std::u16string lockedPath = m_engines.Write(locked, "locked");
    const std::u16string plainPath = m_engines.Write(plain, "plain");
    const std::u16string partlessPath = m_engines.WritePartless("partless");
    const std::u16string missing = pf::FromUTF8(m_engines.Folder().Join("missing.velm"));
    const struct {
        const char* name;
        const std::u16string* path;
        EMKPagesUse use;
        bool reflow;
        std::optional<std::u16string> password;
        int32_t result;
        std::string failure;
        bool coded;
    } cases[] = {
        {"no password", &lockedPath, EMKPagesUse::kDescription, false, std::nullopt, kMKOpenNeedsPassword, "", false},
        {"a wrong one", &lockedPath, EMKPagesUse::kRead, false, u"x", kMKOpenNeedsPassword, "", false},
        {"an empty one", &lockedPath, EMKPagesUse::kRead, false, u"", kMKOpenNeedsPassword, "", false},
        {"the user's", &lockedPath, EMKPagesUse::kRead, false, u"u", kMKOpened, "", false},
        {"no package", &missing, EMKPagesUse::kDescription, false, std::nullopt, kMKOpenFailed,
         "cannot read B.velm: the VELM package does not open", true},
        {"no document", &partlessPath, EMKPagesUse::kDraw, false, std::nullopt, kMKOpenFailed,
         "cannot read B.velm: the VELM document does not open", true},
        {"no document described", &partlessPath, EMKPagesUse::kDescription, false, std::nullopt, kMKOpened, "", false},
        {"no story to read", &plainPath, EMKPagesUse::kRead, true, std::nullopt, kMKOpenFailed,
         "B.velm has no story to reflow", false},
        {"no story's contents", &plainPath, EMKPagesUse::kContents, true, std::nullopt, kMKOpenFailed,
         "B.velm has no story to reflow", false},
        {"no story described", &plainPath, EMKPagesUse::kDescription, true, std::nullopt, kMKOpened, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CMKBookPages> pages = OpenPath(*c.path, c.use, c.reflow, c.password);
        EXPECT_EQ(m_open.result, c.result);
        EXPECT_EQ(pages != nullptr, c.result == kMKOpened);
        EXPECT_EQ(m_open.failure, c.failure);
        EXPECT_EQ(m_open.code != 0, c.coded);
    }

    // The description of a package whose document does not open has the
    // package alone.
    const std::unique_ptr<CMKBookPages> described = OpenPath(partlessPath, EMKPagesUse::kDescription);
    ASSERT_NE(described, nullptr);
    auto& velm = static_cast<CMKVELMBookPages&>(*described);
    EXPECT_NE(velm.velmEngine().xekFile(), nullptr);
    EXPECT_EQ(velm.velmEngine().xekDoc(), nullptr);
    EXPECT_EQ(velm.storyPaginator(), nullptr);

    // Reflow pages too large to draw are refused before the story is laid
    // out.
    CMKPagesLayout huge;
    huge.bookName = "B.velm";
    huge.width = huge.height = 100000;
    huge.reflow = true;
    CMKPagesOpen open;
    EXPECT_EQ(CMKOpenBookPages(*CMKBookFormatOfType(kMKDocVELM), plainPath, std::nullopt, huge, &open), nullptr);
    EXPECT_EQ(open.failure.rfind("reflow pages are not drawn: it would be ", 0), 0u) << open.failure;
}

}  // namespace ORVIA_UNITY_ID
