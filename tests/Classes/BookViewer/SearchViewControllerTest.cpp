#include "Classes/BookViewer/SearchViewController.h"

#include "Classes/BookViewer/ReadingViewController.h"
#include "Classes/BookViewer/SearchViewCell.h"
#include "Platform/Foundation/Format.h"
#include "Platform/System/UsageStatistics.h"
#include "tests/support/views/ReadingScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ORVIA_UNITY_ID {

int CountOf(const std::vector<std::string>& calls, const std::string& name)
{
    return int(std::count(calls.begin(), calls.end(), name));
}

class SearchViewControllerTest : public ReadingScreenFixture {
protected:
    void SetUp() override
    {
        ReadingScreenFixture::SetUp();
        Script().pagesBreak = {1, 2};
    }
    // The search screen of an open book, made by the search button.
    SearchViewController& Search(const std::string& book)
    {
        Open(Book(book));
        SettlePagination(book);
        screen->searching();
        search = screen->searchViewController();
        return *search;
    }
    // Types the text and presses the search key, then lets the steps run
    // and the main loop take their reloads.
    void Press(const std::u16string& text)
    {
        search->searchBar()->SetText(text);
        search->SearchButtonClicked(*search->searchBar());
        Settle();
    }
    // A TXT or EPUB book is paginated once it opens, which starts an
    // EPUB book's search over: the pass ends before the search begins.
    void SettlePagination(const std::string& book)
    {
        if (book.ends_with(".epub") || book.ends_with(".txt")) {
            ASSERT_TRUE(RunUntil([&] { return screen->pageBreakStatus() == ReadingViewController::kPagesDone; }));
        }
    }
    void Settle()
    {
        search->waitForSteps();
        Drain();
    }
    int Rows() { return search->NumberOfRows(*search->tableView(), 0); }
    std::u16string StatusRowText()
    {
        auto cell = search->CellForRow(*search->tableView(), {0, Rows() - 1});
        return cell->TextLabel().Text();
    }

    std::shared_ptr<SearchViewController> search;
};

// 250 hits, 25 a step: the chain stops at the first step above each
// hundred, the status row asks for more, and the end shows the finish text.
TEST_F(SearchViewControllerTest, PagesOfOneHundredUntilTheEnd)
{
    Script().searchHits = 25;
    Script().searchCalls = 10;
    Search("a.pdf");
    Press(u"word");
    const struct {
        size_t results;
        bool more;
    } pages[] = {{125, true}, {225, true}, {250, false}};
    for (size_t page = 0; page < std::size(pages); ++page) {
        if (page > 0) {
            // A tap on the status row asks for the next page.
            search->DidSelectRow(*search->tableView(), {0, Rows() - 1});
            Settle();
        }
        EXPECT_EQ(search->resultCount(), pages[page].results) << page;
        EXPECT_EQ(search->bHasMore(), pages[page].more) << page;
        EXPECT_FALSE(search->bIsSearching()) << page;
        EXPECT_EQ(search->searchParam().Get(u"mincount").AsInteger(), int64_t(page) + 1);
        ASSERT_EQ(search->shownResultCount(), pages[page].results) << page;
        EXPECT_EQ(Rows(), int(pages[page].results) + 1);
        EXPECT_EQ(StatusRowText(), SearchViewController::StatusText(pages[page].results, pages[page].more));
    }
    EXPECT_EQ(CountOf(Scene()->Calls(), "searchingFor"), 10);
    // The end: another tap on the status row starts nothing.
    search->DidSelectRow(*search->tableView(), {0, Rows() - 1});
    Settle();
    EXPECT_EQ(CountOf(Scene()->Calls(), "searchingFor"), 10);
    // The hits are listed in book order with their excerpt's match.
    auto cell = std::dynamic_pointer_cast<SearchViewCell>(search->CellForRow(*search->tableView(), {0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->excerptLabel().Text(), u"...word...");
    ASSERT_EQ(cell->excerptLabel().TextRuns().size(), 1u);
    EXPECT_EQ(cell->excerptLabel().TextRuns()[0].start, 3u);
    EXPECT_EQ(cell->excerptLabel().TextRuns()[0].length, 4u);
}

// The same text searched again starts over: the parameters are emptied
// (the kit's cursor with them) and the list is new; the usage event of the
// search button has label 0.
TEST_F(SearchViewControllerTest, SameTextRestartsFromTheBeginning)
{
    Script().searchHits = 60;
    Script().searchCalls = 3;
    Search("a.txt");
    pf::CUsageStatistics::Reset();
    Press(u"word");
    EXPECT_EQ(search->resultCount(), 120u);
    EXPECT_EQ(search->searchParam().Get(u"page").AsInteger(), 2);
    const std::vector<std::string> events = pf::CUsageStatistics::Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("TXT_SEARCH"), std::string::npos);
    EXPECT_NE(events[0].find("From search button"), std::string::npos);
    Press(u"word");
    // The double's book ends at its third call: the restarted search takes
    // one step from the first page.
    EXPECT_EQ(search->resultCount(), 60u);
    EXPECT_EQ(search->searchParam().Get(u"page").AsInteger(), 1);
    EXPECT_EQ(search->searchParam().Get(u"mincount").AsInteger(), 1);
    EXPECT_EQ(search->searchStr(), u"word");
}

// Editing the text never searches: trailing white space discards the
// results, another letter changes nothing, an empty field stops the chain.
TEST_F(SearchViewControllerTest, EditingTheText)
{
    Script().searchHits = 30;
    Script().searchCalls = 2;
    Search("a.pdf");
    Press(u"word");
    ASSERT_EQ(search->resultCount(), 60u);
    const int calls = CountOf(Scene()->Calls(), "searchingFor");
    search->TextDidChange(*search->searchBar(), u"words");
    EXPECT_EQ(search->resultCount(), 60u);
    EXPECT_TRUE(search->bHasSearched());
    search->TextDidChange(*search->searchBar(), u"   ");
    EXPECT_EQ(search->resultCount(), 60u);
    search->TextDidChange(*search->searchBar(), u"words ");
    Drain();
    EXPECT_EQ(search->resultCount(), 0u);
    EXPECT_FALSE(search->bHasSearched());
    EXPECT_EQ(Rows(), 0);
    search->TextDidChange(*search->searchBar(), u"");
    EXPECT_FALSE(search->bContinueSearch());
    EXPECT_EQ(CountOf(Scene()->Calls(), "searchingFor"), calls);
    // An empty search does nothing.
    Press(u"");
    EXPECT_EQ(CountOf(Scene()->Calls(), "searchingFor"), calls);
}

// A text of more than 80 UTF-16 units is cut to 80, never between the two
// halves of a surrogate pair.
TEST_F(SearchViewControllerTest, LongTextsAreCut)
{
    const std::u16string astral = u"\U0001F600";
    const struct {
        std::u16string text;
        size_t kept;
    } cases[] = {
        {std::u16string(80, u'a'), 80},
        {std::u16string(81, u'a'), 80},
        {std::u16string(78, u'a') + astral, 80},
        {std::u16string(79, u'a') + astral, 79},
        {std::u16string(79, u'a') + astral + u"b", 79},
        {std::u16string(78, u'a') + astral + u"b", 80},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchViewController::CutSearchText(c.text), c.text.substr(0, c.kept)) << c.text.size();
    Search("a.pdf");
    Press(std::u16string(200, u'x'));
    EXPECT_EQ(search->searchStr().size(), 80u);
    EXPECT_EQ(search->searchParam().Get(u"title").AsText().size(), 80u);
}

// The page text: EPUB books show their percent text, the others the page,
// or the fraction as a percentage with two decimals; a hit without either
// shows none. The chapter falls back to the no-catalog text.
TEST_F(SearchViewControllerTest, PageAndChapterTexts)
{
    const auto hit = [](std::initializer_list<std::pair<const char16_t*, pf::CValue>> keys) {
        pf::CValue h = pf::CValue::Dictionary();
        for (const auto& [k, v] : keys)
            h.Set(k, v);
        return h;
    };
    const std::u16string pre = pf::CBundle::Main().LocalizedString(u"STRING_PAGE_PRE");
    const std::u16string end = pf::CBundle::Main().LocalizedString(u"STRING_PAGE_END");
    const struct {
        pf::CValue hit;
        int32_t type;
        std::u16string text;
    } cases[] = {
        {hit({{u"page", pf::CValue::Integer(3)}, {u"percent", pf::CValue::Text(u"42.5")}}), 3, u"42.5%"},
        {hit({{u"percent", pf::CValue::Text(u"7")}}), 3, u"7%"},
        {hit({{u"percent", pf::CValue::Real(0.125)}}), 2, u"12.50%"},
        {hit({{u"percent", pf::CValue::Real(1)}}), 0, u"100.00%"},
        {hit({{u"page", pf::CValue::Integer(12)}}), 1, pre + u"12" + end},
        {hit({}), 1, u""},
        {pf::CValue::Text(u"not a hit"), 1, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchViewController::PageText(c.hit, c.type), c.text) << c.type;
    const std::u16string none = pf::CBundle::Main().LocalizedString(u"STRING_NO_CATALOG");
    EXPECT_EQ(SearchViewController::PositionText(hit({})), none);
    EXPECT_EQ(SearchViewController::PositionText(hit({{u"catalogInfo", pf::CValue::Text(u"")}})), none);
    EXPECT_EQ(SearchViewController::PositionText(hit({{u"catalogInfo", pf::CValue::Integer(5)}})), none);
    EXPECT_EQ(SearchViewController::PositionText(hit({{u"catalogInfo", pf::CValue::Text(u"Ch 1")}})), u"Ch 1");
}

// Kit hits are data: what is no dictionary is skipped, missing keys show
// empty texts, a match outside its excerpt is cut to the text.
TEST_F(SearchViewControllerTest, HostileHits)
{
    pf::CValue hits = pf::CValue::Array();
    hits.Append(pf::CValue::Text(u"not a hit"));
    hits.Append(pf::CValue::Dictionary());
    pf::CValue outside = pf::CValue::Dictionary();
    outside.Set(u"contentText", pf::CValue::Text(u"abc"));
    outside.Set(u"matchbegin", pf::CValue::Integer(-5));
    outside.Set(u"matchlength", pf::CValue::Integer(1000));
    hits.Append(outside);
    pf::CValue late = outside.Copy();
    late.Set(u"matchbegin", pf::CValue::Integer(2));
    hits.Append(late);
    pf::CValue wrong = pf::CValue::Dictionary();
    wrong.Set(u"contentText", pf::CValue::Integer(7));
    wrong.Set(u"page", pf::CValue::Array());
    hits.Append(wrong);
    Script().searchAnswer = hits;
    Search("a.pdf");
    Press(u"abc");
    ASSERT_EQ(search->resultCount(), 4u);
    ASSERT_EQ(Rows(), 5);
    const struct {
        int row;
        std::u16string text;
        size_t start, length;
    } shown[] = {{0, u"", 0, 0}, {1, u"abc", 0, 3}, {2, u"abc", 2, 1}, {3, u"", 0, 0}};
    for (const auto& s : shown) {
        auto cell = std::dynamic_pointer_cast<SearchViewCell>(search->CellForRow(*search->tableView(), {0, s.row}));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->excerptLabel().Text(), s.text) << s.row;
        const auto& runs = cell->excerptLabel().TextRuns();
        if (s.length == 0) {
            EXPECT_TRUE(runs.empty()) << s.row;
        } else {
            ASSERT_EQ(runs.size(), 1u) << s.row;
            EXPECT_EQ(runs[0].start, s.start) << s.row;
            EXPECT_EQ(runs[0].length, s.length) << s.row;
        }
        EXPECT_GT(search->HeightForRow(*search->tableView(), {0, s.row}), 0) << s.row;
    }
}

// A step of many hits is kept whole and the chain waits after it.
TEST_F(SearchViewControllerTest, ManyHitsInOneStep)
{
    Script().searchHits = 20000;
    Script().searchCalls = 5;
    Search("a.pdf");
    Press(u"w");
    EXPECT_EQ(search->resultCount(), 20000u);
    EXPECT_TRUE(search->bHasMore());
    EXPECT_EQ(CountOf(Scene()->Calls(), "searchingFor"), 1);
    EXPECT_EQ(Rows(), 20001);
}

// Turning a phone: an EPUB book's search starts over (its places change
// with the layout), the others pause with their results.
TEST_F(SearchViewControllerTest, PhoneTurnedDuringASearch)
{
    for (const char* book : {"a.epub", "a.pdf"}) {
        Script().searchHits = 60;
        Script().searchCalls = 5;
        const bool epub = std::string(book) == "a.epub";
        Search(book);
        Press(u"word");
        ASSERT_EQ(search->resultCount(), 120u);
        search->WillRotateToInterfaceOrientation(pf::EInterfaceOrientation::kLandscapeLeft, 0.3);
        Settle();
        EXPECT_EQ(search->resultCount(), epub ? 0u : 120u) << book;
        EXPECT_FALSE(search->bContinueSearch()) << book;
        EXPECT_FALSE(search->bIsSearching()) << book;
        // Paused: more continues where the search stopped.
        if (!epub) {
            search->doSearchingMore();
            Settle();
            EXPECT_EQ(search->resultCount(), 240u);
        }
        search.reset();
        screen.reset();
        Drain();
    }
}

// The bar's cancel button drops the results without waiting; a hit chosen
// pauses the search, moves the book and closes the phone's screen.
TEST_F(SearchViewControllerTest, CancelAndChoose)
{
    Script().searchHits = 60;
    Script().searchCalls = 5;
    Search("a.pdf");
    ASSERT_NE(screen->PresentedViewController(), nullptr);
    Press(u"word");
    search->CancelButtonClicked(*search->searchBar());
    Settle();
    EXPECT_EQ(search->resultCount(), 0u);
    EXPECT_FALSE(search->bHasSearched());
    EXPECT_EQ(Rows(), 0);
    Press(u"word");
    ASSERT_GE(Rows(), 3);
    const int jumps = CountOf(Scene()->Calls(), "gotoPosition");
    search->DidSelectRow(*search->tableView(), {0, 2});
    EXPECT_FALSE(search->bContinueSearch());
    EXPECT_EQ(CountOf(Scene()->Calls(), "gotoPosition"), jumps + 1);
    EXPECT_EQ(CountOf(Scene()->Calls(), "highlightPosition"), 1);
    EXPECT_EQ(screen->currentSliderAction(), ReadingViewController::kSliderJumped);
    clock.Advance(1);
    Drain();
    EXPECT_EQ(screen->PresentedViewController(), nullptr);
}

// A delegate of its own: hits made here, and a stop asked for from inside
// a step.
class StepDelegate : public SearchTextDelegate {
public:
    std::weak_ptr<SearchViewController> screen;
    std::atomic<int> steps{0};
    int stopAtStep = -1;
    void searchingFor(const pf::CValue& params) override
    {
        const int n = ++steps;
        pf::CValue hits = pf::CValue::Array();
        pf::CValue hit = pf::CValue::Dictionary();
        hit.Set(u"contentText", pf::CValue::Text(u"a word"));
        hits.Append(hit);
        params.Set(u"searchResultsArray", hits);
        params.Set(u"isEnd", pf::CValue::Boolean(false));
        if (n == stopAtStep) {
            if (const auto s = screen.lock())
                s->stopSearching();
        }
    }
    void didSelectResult(const pf::CValue&) override {}
    void stopSearch() override {}
};

// Stopping waits for the step that runs and clears the list; asked from
// the search queue's own thread it cancels without waiting for itself.
TEST_F(SearchViewControllerTest, StopWaitsButNotFromTheQueue)
{
    auto own = std::make_shared<StepDelegate>();
    search = SearchViewController::init();
    search->delegate = own;
    search->docType = 1;
    own->screen = search;
    search->initSearchView();
    Press(u"word");
    EXPECT_EQ(own->steps.load(), 101);
    search->doSearchingMore();
    search->stopSearching();
    EXPECT_EQ(search->resultCount(), 0u);
    EXPECT_FALSE(search->bIsSearching());
    const int steps = own->steps.load();
    Settle();
    EXPECT_EQ(own->steps.load(), steps);

    own->steps = 0;
    own->stopAtStep = 3;
    Press(u"again");
    // The stop inside the third step ended the chain; its own hits came
    // after the list was cleared and belong to the old search.
    EXPECT_EQ(own->steps.load(), 3);
    EXPECT_EQ(search->resultCount(), 0u);
    EXPECT_FALSE(search->bContinueSearch());
}

// The search thread appends hits and changes the flags while the main
// thread reloads the table, reads its rows and asks for more (run under
// ThreadSanitizer by make tsan).
class SearchViewThreads : public SearchViewControllerTest {};

TEST_F(SearchViewThreads, SearchRunsWhileTheTableReloads)
{
    auto own = std::make_shared<StepDelegate>();
    search = SearchViewController::init();
    search->delegate = own;
    search->docType = 2;
    own->screen = search;
    search->initSearchView();
    search->searchBar()->SetText(u"word");
    search->SearchButtonClicked(*search->searchBar());
    for (int round = 0; round < 400 && own->steps.load() < 1000; ++round) {
        loop->RunOnce();
        const int rows = Rows();
        if (rows > 0)
            search->CellForRow(*search->tableView(), {0, rows - 1});
        if (!search->bIsSearching())
            search->doSearchingMore();
        EXPECT_LE(search->shownResultCount(), search->resultCount());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    search->stopSearching();
    Drain();
    EXPECT_GT(own->steps.load(), 200);
    EXPECT_EQ(search->resultCount(), 0u);
    EXPECT_EQ(Rows(), 0);
}

}  // namespace ORVIA_UNITY_ID
