// Real EPUB books through the kit's EPUB engine at 600 x 800 points: the
// pagination pass against paging the first chapters one page at a time,
// paging across a chapter boundary and back, the chapters' shares of the
// book (the live manual's chapters share files), and a search of the first
// chapters. The figures go to the test's output.
#include "Classes/Kit/Engines/EPUB/EPubEngine.h"
#include "support/Corpus.h"
#include "support/KitEpubBooks.h"
#include "support/KitScope.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

struct KitEpubCorpusBook {
    const char* book;
    const char* word;
};

void PrintTo(const KitEpubCorpusBook& c, std::ostream* os) { *os << c.book; }

class KitEpubCorpusTest : public testing::TestWithParam<KitEpubCorpusBook> {
protected:
    KitScope kit;
    KitEpubEngineScope books;
};

std::shared_ptr<CMKEPubDocPageData> BigPage(int32_t c, int32_t p)
{
    auto page = KitEpubEngineScope::Page(c, p);
    page->setRcPage(pf::MakeRect(0, 0, 600, 800));
    return page;
}

class PassList : public CMKDocEngineDelegate {
public:
    void savePagesBreakInfo(const std::vector<int64_t>& pages) override { list = pages; }
    std::vector<int64_t> list;
};

} // namespace

TEST_P(KitEpubCorpusTest, PassPagingSharesAndSearch)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam().book);
    ASSERT_TRUE(books.Ready());
    CMKSettingData::sharedSetting()->setPageSize(pf::MakeSize(600, 800));
    int32_t result = 0;
    auto engine = KitEpubEngineScope::Open(pf::FromUTF8(path), &result);
    ASSERT_EQ(result, kMKOpened);
    const int32_t chapters = static_cast<int32_t>(engine->totalPageNumber());
    ASSERT_GT(chapters, 3);

    PassList pass;
    CMKSettingData::sharedSetting()->setBEnablePagesBreak(true);
    engine->setDelegate(&pass);
    engine->getPagesBreak(pf::CValue());
    engine->setDelegate(nullptr);
    ASSERT_EQ(static_cast<int32_t>(pass.list.size()), chapters);
    std::printf("%s: %d chapters, %lld pages at 600 x 800\n", GetParam().book, chapters,
                static_cast<long long>(pass.list.back()));

    // The first three chapters paged one page at a time count as the pass.
    std::shared_ptr<CMKDocPageData> page = BigPage(1, 1);
    int64_t paged = 0;
    while (page != nullptr && page->nPageNumber() <= 3) {
        ++paged;
        page = engine->getDocPageDatafrom(page.get(), 1);
    }
    EXPECT_EQ(paged, pass.list[2]);

    // Across the boundary into chapter 3 and back.
    auto last = BigPage(2, static_cast<int32_t>(pass.list[1] - pass.list[0]));
    const auto into = engine->getDocPageDatafrom(last.get(), 1);
    ASSERT_NE(into, nullptr);
    EXPECT_EQ(into->nPageNumber(), 3);
    const auto back = std::dynamic_pointer_cast<CMKEPubDocPageData>(engine->getDocPageDatafrom(into.get(), 0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->nPageNumber(), 2);
    EXPECT_EQ(back->nPageNumberOfChapter(), last->nPageNumberOfChapter());

    // Shares of the book: they add up, and chapters sharing a file do not
    // each count the whole file.
    CMKEPubPage* flow = engine->epubFlow();
    double sum = 0;
    std::set<float> shares;
    for (int32_t c = 1; c <= chapters; ++c) {
        const float share = flow->getSizePercentOfChapter(c);
        sum += share;
        shares.insert(share);
    }
    EXPECT_NEAR(sum, 1.0, 1e-3);
    EXPECT_GT(shares.size(), static_cast<size_t>(chapters) / 2);

    // A search of the first three chapters finds the word.
    const pf::CValue search = pf::CValue::Dictionary();
    search.Set(u"title", pf::CValue::TextUTF8(GetParam().word));
    size_t hits = 0;
    for (int step = 0; step < 2000 && search.Get(u"isEnd").IsNull(); ++step) {
        if (!search.Get(u"chapter").IsNull() && search.Get(u"chapter").AsInteger() > 3)
            break;
        engine->epubFlow()->searchingFor(search);
        const pf::CValue found = search.Get(u"searchResultsArray");
        hits += found.IsNull() ? 0 : found.Count();
        search.Remove(u"searchResultsArray");
    }
    std::printf("%s: %zu hits of \"%s\" in chapters 1-3\n", GetParam().book, hits, GetParam().word);
    EXPECT_GT(hits, 0u);
    engine->closeBook();
}

INSTANTIATE_TEST_SUITE_P(Books, KitEpubCorpusTest,
                         testing::Values(KitEpubCorpusBook{"ubuntu-packaging-guide.epub", "package"},
                                         KitEpubCorpusBook{"live-manual.en.epub", "live"}));

}  // namespace ORVIA_UNITY_ID
