#include "Classes/Kit/Engines/EPUB/EPubBookPages.h"

#include "support/kit/KitEpubBooks.h"
#include "support/kit/KitScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// What a walk handed over of a page.
struct Walked {
    int number, chapter, chapterPage;
    std::wstring text;
};

class EPubBookPagesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_books.Ready()); }

    // The book opened at a small page, in DejaVu Sans for every character
    // set; notices collected.
    std::unique_ptr<CMKEPubBookPages> Open(const CEpubBookBuilder& book, CMKPagesOpen* open = nullptr)
    {
        CMKPagesLayout layout;
        layout.bookName = "book" + std::to_string(++m_count) + ".epub";
        layout.width = 240;
        layout.height = 320;
        layout.fontSize = 16;
        layout.fontFile = std::wstring(kDejaVu, kDejaVu + sizeof kDejaVu - 1);
        CMKPagesOpen ignored;
        std::unique_ptr<CMKBookPages> pages =
            CMKEPubBookPages::open(m_books.Write(book, layout.bookName), layout, open != nullptr ? open : &ignored);
        if (pages != nullptr)
            pages->setNotice([this](const std::string& sentence) { notices.push_back(sentence); });
        return std::unique_ptr<CMKEPubBookPages>(static_cast<CMKEPubBookPages*>(pages.release()));
    }

    static std::vector<Walked> Walk(CMKBookPages& pages, int first, int last, CMKWalk* result = nullptr)
    {
        std::vector<Walked> walked;
        const CMKWalk walk = pages.walk(first, last, kMKWalkText, [&](CMKWalkedPage& page) {
            walked.push_back({page.number, page.chapter, page.chapterPage, page.text});
            return true;
        });
        if (result != nullptr)
            *result = walk;
        return walked;
    }

    KitScope m_kit;
    KitEpubEngineScope m_books;
    std::vector<std::string> notices;

private:
    int m_count = 0;
};

// Pages are numbered through the book, each chapter's from 1; any range is
// its slice of the whole walk, also one that starts inside a chapter, and
// the chapters' counts add up to the walk's.
TEST_F(EPubBookPagesTest, PagesAreNumberedThroughTheChapters)
{
    const auto pages = Open(KitEpubEngineScope::Book({1, 9, 1}));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->chapterCount(), 3);
    CMKWalk walk;
    const std::vector<Walked> all = Walk(*pages, 1, 0, &walk);
    EXPECT_TRUE(walk.failure.empty()) << walk.failure;
    ASSERT_EQ(walk.pages, static_cast<int>(all.size()));
    ASSERT_GE(all.size(), 5u);
    const int second = pages->chapterPages(2);
    ASSERT_GE(second, 3);
    EXPECT_EQ(pages->chapterPages(1) + second + pages->chapterPages(3), walk.pages);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].number, static_cast<int>(i) + 1);
        const int chapter = i == 0 ? 1 : static_cast<int>(i) <= second ? 2 : 3;
        EXPECT_EQ(all[i].chapter, chapter) << i;
        EXPECT_EQ(all[i].chapterPage, chapter == 2 ? static_cast<int>(i) : 1) << i;
    }
    EXPECT_EQ(all[0].text.rfind(L"Chapter 1 paragraph 1", 0), 0u);
    EXPECT_EQ(all.back().text.rfind(L"Chapter 3 paragraph 1", 0), 0u);
    EXPECT_NE(all[1].text.find(L'\n'), std::wstring::npos) << "a line break between lines";

    const std::pair<int, int> ranges[] = {{3, 4}, {2, 2}, {3, 0}, {walk.pages, walk.pages}};
    for (const auto& [first, last] : ranges) {
        const std::vector<Walked> slice = Walk(*pages, first, last);
        const int end = last == 0 ? walk.pages : last;
        ASSERT_EQ(slice.size(), static_cast<size_t>(end - first + 1)) << first << "-" << last;
        for (const Walked& page : slice) {
            EXPECT_EQ(page.chapterPage, all[static_cast<size_t>(page.number - 1)].chapterPage);
            EXPECT_EQ(page.text, all[static_cast<size_t>(page.number - 1)].text) << page.number;
        }
    }
    // A range past the end hands nothing and says how many pages there are.
    EXPECT_TRUE(Walk(*pages, walk.pages + 1, 0, &walk).empty());
    EXPECT_EQ(walk.pages, static_cast<int>(all.size()));
    EXPECT_TRUE(notices.empty());

    // Drawn pages are the whole page at 96 dpi, with ink on them.
    int drawn = 0;
    pages->walk(2, 3, kMKWalkDraw, [&](CMKWalkedPage& page) {
        EXPECT_EQ(page.pixels.nWidth, 240);
        EXPECT_EQ(page.pixels.nHeight, 320);
        size_t dark = 0;
        const unsigned char* bytes = page.pixels.pData;
        for (size_t i = 0; i < static_cast<size_t>(page.pixels.nStride) * 320; i += 4)
            dark += bytes[i] < 128 ? 1 : 0;
        EXPECT_GT(dark, 100u) << page.number;
        ++drawn;
        return true;
    });
    EXPECT_EQ(drawn, 2);
}

// A chapter that cannot be laid out is said once per look and has no pages;
// the walk and the counts go on past it.
TEST_F(EPubBookPagesTest, AChapterThatCannotBeLaidOutIsSaidAndSkipped)
{
    const auto pages = Open(KitEpubEngineScope::Book({1, 3, 1}).Remove("OEBPS/text/ch2.xhtml"));
    ASSERT_NE(pages, nullptr);
    CMKWalk walk;
    const std::vector<Walked> all = Walk(*pages, 1, 0, &walk);
    EXPECT_TRUE(walk.failure.empty()) << walk.failure;
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(walk.pages, 2);
    EXPECT_EQ(all[1].number, 2);
    EXPECT_EQ(all[1].chapter, 3);
    EXPECT_EQ(all[1].chapterPage, 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("chapter 2 cannot be laid out (code ", 0), 0u) << notices[0];
    EXPECT_EQ(pages->chapterPages(2), -1);
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(pages->chapterPages(3), 1);
}

// The whole book's text is searched: each hit names the page whose text
// holds it, and an outline entry at an anchor names the same page.
TEST_F(EPubBookPagesTest, SearchAndContentsNameTheBookPages)
{
    std::string ncx = CEpubBookBuilder::SmallNcx();
    const std::string inside = "<navPoint id=\"n2b\" playOrder=\"9\"><navLabel><text>\n  Seventh\t paragraph </text>"
                               "</navLabel><content src=\"text/ch2.xhtml#p7\"/></navPoint>"
                               "<navPoint id=\"nx\" playOrder=\"10\"><navLabel><text>Notes</text></navLabel>"
                               "<content src=\"notes.xhtml\"/></navPoint></navMap>";
    ncx.replace(ncx.find("</navMap>"), 9, inside);
    const auto pages = Open(KitEpubEngineScope::Book({1, 9, 1}).Set(CEpubBookBuilder::kNcxPath, ncx));
    ASSERT_NE(pages, nullptr);
    const std::vector<Walked> all = Walk(*pages, 1, 0);
    const int last = static_cast<int>(all.size());

    const auto search = [&](const wchar_t* query) {
        std::vector<CMKPageHit> hits;
        CMKSearchRequest request;
        request.query = query;
        pages->search(request, [&](const CMKPageHit& hit) { hits.push_back(hit); }, {});
        return hits;
    };
    std::vector<CMKPageHit> hits = search(L"Chapter 2 paragraph 7");
    ASSERT_EQ(hits.size(), 1u);
    const int seventh = hits[0].page;
    ASSERT_GE(seventh, 3);
    EXPECT_NE(all[static_cast<size_t>(seventh - 1)].text.find(L"Chapter 2 paragraph 7"), std::wstring::npos);
    EXPECT_NE(hits[0].context.find(L"Chapter 2 paragraph 7"), std::wstring::npos);

    hits = search(L"word11.");
    ASSERT_EQ(hits.size(), 11u);
    EXPECT_EQ(hits.front().page, 1);
    EXPECT_EQ(hits.back().page, last);
    for (size_t i = 1; i < hits.size(); ++i)
        EXPECT_LE(hits[i - 1].page, hits[i].page);

    std::vector<CMKTocLine> lines;
    std::string failure;
    ASSERT_TRUE(pages->tableOfContents(lines, &failure)) << failure;
    const struct {
        int level;
        const wchar_t* title;
        std::string target;
    } expected[] = {
        {0, L"Chapter One", "1\tchapter 1"},
        // An anchor the chapter lacks: its first page.
        {1, L"Part A", "1\tchapter 1#part-a"},
        {0, L"Chapter Two", "2\tchapter 2"},
        {0, L"Chapter Three", std::to_string(last) + "\tchapter 3"},
        {0, L"Seventh paragraph", std::to_string(seventh) + "\tchapter 2#p7"},
        {0, L"Notes", "-\t-"},
    };
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, expected[i].level) << i;
        EXPECT_EQ(lines[i].title, expected[i].title) << i;
        EXPECT_EQ(lines[i].target, expected[i].target) << i;
    }
}

// A book that does not open says so with the engine's code.
TEST_F(EPubBookPagesTest, ABookThatDoesNotOpenGivesTheEnginesCode)
{
    CMKPagesOpen open;
    EXPECT_EQ(Open(CEpubBookBuilder::SmallBook().Remove("META-INF/container.xml"), &open), nullptr);
    EXPECT_EQ(open.result, kMKOpenFailed);
    EXPECT_EQ(open.failure, "cannot read book1.epub");
    EXPECT_EQ(open.code, 7209);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
