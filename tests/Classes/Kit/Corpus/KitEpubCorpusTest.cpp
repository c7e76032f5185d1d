// Real EPUB books through the kit's EPUB engine at 600 x 800 points: the
// pagination pass against paging the first chapters one page at a time,
// paging across a chapter boundary and back, the chapters' shares of the
// book (the live manual's chapters share files), and a search of the first
// chapters. The figures go to the test's output.
#include "Classes/Kit/Engines/EPUB/EPubEngine.h"
#include "support/common/Corpus.h"
#include "support/kit/KitEpubBooks.h"
#include "support/kit/KitScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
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

// What a front-end command prints ("" when it cannot run).
std::string FrontEnd(const std::string& arguments)
{
    std::string out;
    if (std::FILE* pipe = popen((std::string(ORVIA_FRONT_END) + " " + arguments + " 2>/dev/null").c_str(), "r")) {
        char buffer[1 << 16];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// A text without its white space (no-break spaces too) and soft hyphens:
// line breaks, which may fall inside a path or an address, are left out.
std::string Printed(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0xC2 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) == 0xA0 || static_cast<unsigned char>(text[i + 1]) == 0xAD)) {
            ++i;
            continue;
        }
        if (c != ' ' && !(c >= '\t' && c <= '\r'))
            out += text[i];
    }
    return out;
}

// The length of the list marker the layout draws before an item ("•", "◦",
// "▪" or "12."), which the chapters' text has not; 0 for none.
size_t MarkerAt(const std::string& text, size_t at)
{
    for (const char* bullet : {"\u2022", "\u25E6", "\u25AA"}) {
        if (text.compare(at, std::strlen(bullet), bullet) == 0)
            return std::strlen(bullet);
    }
    size_t digits = 0;
    while (digits < 3 && at + digits < text.size() && text[at + digits] >= '0' && text[at + digits] <= '9')
        ++digits;
    return digits > 0 && at + digits < text.size() && text[at + digits] == '.' ? digits + 1 : 0;
}

// The reference's characters missing from ours and ours not in the
// reference, list markers apart; the two aligned again on the next 8
// characters in common within 400.
struct TextApart {
    size_t lost = 0, extra = 0, markers = 0;
};

TextApart Align(const std::string& ref, const std::string& ours)
{
    constexpr size_t kWindow = 400, kRun = 8;
    TextApart apart;
    size_t i = 0, j = 0;
    while (i < ref.size() && j < ours.size()) {
        // A marker the reference has not here, before what it has.
        if (const size_t marker = MarkerAt(ours, j); marker > 0 && j + marker < ours.size() &&
                                                     ours[j + marker] == ref[i] &&
                                                     ref.compare(i, marker, ours, j, marker) != 0) {
            ++apart.markers, j += marker;
            continue;
        }
        if (ref[i] == ours[j]) {
            ++i, ++j;
            continue;
        }
        size_t skip = 1;
        for (; skip < kWindow; ++skip) {
            if (ref.compare(i + std::min(skip, ref.size() - i), kRun, ours, j, kRun) == 0) {
                apart.lost += skip, i += skip;
                break;
            }
            if (ours.compare(j + std::min(skip, ours.size() - j), kRun, ref, i, kRun) == 0) {
                apart.extra += skip, j += skip;
                break;
            }
        }
        if (skip == kWindow)
            ++apart.lost, ++apart.extra, ++i, ++j;
    }
    apart.lost += ref.size() - i;
    apart.extra += ours.size() - j;
    return apart;
}

// Occurrences of a word in a text, letters compared without case (ASCII).
size_t CountCaseless(std::string text, std::string word)
{
    for (std::string* s : {&text, &word})
        std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return std::tolower(c); });
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

} // namespace

// Every page's text (all of it selected) in order is the text `orvia text
// --chapters` gives, nothing lost or doubled (line breaks and the list markers
// the layout draws apart); the kit's search of the whole book finds the hits
// `orvia search` finds.
TEST_P(KitEpubCorpusTest, TextAndSearchAsTheFrontEndHasThem)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam().book);
    ASSERT_TRUE(books.Ready());
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    settings->setPageSize(pf::MakeSize(600, 800));
    // Words broken at line ends would show hyphens the front end has not.
    settings->setNHyphenationLanguage(0);
    int32_t result = 0;
    auto engine = KitEpubEngineScope::Open(pf::FromUTF8(path), &result);
    ASSERT_EQ(result, kMKOpened);

    std::string text;
    int pages = 0;
    for (std::shared_ptr<CMKDocPageData> page = BigPage(1, 1); page != nullptr && pages < 20000;
         page = engine->getDocPageDatafrom(page.get(), 1)) {
        ++pages;
        pf::CPoint start{}, end{};
        const auto all = engine->epubFlow()->getWordByPoint(page.get(), pf::CPoint{0, 0}, &start, &end, true);
        if (all != nullptr && all->strContent() != nullptr)
            text += pf::ToUTF8(*all->strContent()) + "\n";
    }
    const std::string chapters =
        FrontEnd("text '" + path + "' --chapters 1-" + std::to_string(engine->totalPageNumber()));
    const std::string ref = Printed(chapters);
    ASSERT_GT(ref.size(), 10000u) << "orvia text gave no text";
    const TextApart apart = Align(ref, Printed(text));
    std::printf("%s: %d pages; orvia text %zu characters: %zu lost, %zu extra, %zu list markers\n",
                GetParam().book, pages, ref.size(), apart.lost, apart.extra, apart.markers);
    EXPECT_EQ(apart.lost, 0u) << "characters of orvia text missing from the pages";
    EXPECT_EQ(apart.extra, 0u) << "characters on the pages orvia text does not have";

    const pf::CValue search = pf::CValue::Dictionary();
    search.Set(u"title", pf::CValue::TextUTF8(GetParam().word));
    size_t hits = 0;
    for (int step = 0; step < 100000 && search.Get(u"isEnd").IsNull(); ++step) {
        engine->epubFlow()->searchingFor(search);
        const pf::CValue found = search.Get(u"searchResultsArray");
        hits += found.IsNull() ? 0 : found.Count();
        search.Remove(u"searchResultsArray");
    }
    const std::string lines = FrontEnd("search '" + path + "' " + GetParam().word);
    const size_t refHits = static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n'));
    // The front end compares letters as they are, the kit without case: the
    // kit finds every hit of the front end and the word in any case, but for
    // the few a page break cuts in two.
    const size_t caseless = CountCaseless(chapters, GetParam().word);
    std::printf("%s: \"%s\" %zu hits, orvia search %zu, in any case in orvia text %zu\n", GetParam().book,
                GetParam().word, hits, refHits, caseless);
    EXPECT_GT(refHits, 0u);
    EXPECT_GE(hits, refHits);
    EXPECT_LE(hits, caseless);
    EXPECT_GE(hits * 200, caseless * 199);
    engine->closeBook();
}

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
