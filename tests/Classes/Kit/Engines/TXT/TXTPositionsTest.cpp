/*
 * Checks how a text book turns saved positions, percentages and page numbers into pages, and how a
 * pass over the whole book lists the offset at which each page starts. Positions travel as
 * dictionaries that the engine reads and fills in. Without a page list the page key is a file
 * offset; with one it is a place in the list, counted from 1. The pass obeys a switch in the
 * shared settings and reports to the engine's delegate, which receives either the list or a single
 * negative code. A test that runs the pass on a second thread joins it before reading what was
 * saved.
 */
#include "Classes/Kit/Engines/TXT/TXTEngine.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTCatalog.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "support/kit/KitScope.h"
#include "support/kit/KitTxtBooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Records what the page-break pass reports.
class PassRecorder : public CMKDocEngineDelegate {
public:
    // The answer to isPageBreakExists. When true, the pass computes nothing and saves -1003 alone.
    bool listExists = false;
    int started = 0;
    // Atomic because the test thread polls it while the pass counts pages on its own thread. The
    // other fields have no such guard, so set them before the pass starts and read them after it
    // has ended.
    std::atomic<int> steps{0};
    // One entry per savePagesBreakInfo call, so a test can tell a single report from a repeated
    // one.
    std::vector<std::vector<int64_t>> saved;
    // Holds the pass on each page, so a close surely finds it running.
    std::chrono::milliseconds stepPause{0};

    void startingProcessPages() override { ++started; }
    void processingPages(float) override
    {
        ++steps;
        std::this_thread::sleep_for(stepPause);
    }
    bool isPageBreakExists(float) override { return listExists; }
    void savePagesBreakInfo(const std::vector<int64_t>& list) override { saved.push_back(list); }
};

// Builds n ideographs by stepping through the pool seven at a time and wrapping round, so
// neighbours differ. With lineEvery set, a line feed follows each group of that many; the feeds
// come on top of n. Zero gives one unbroken line.
std::u16string Ideographs(size_t n, size_t lineEvery = 0)
{
    const std::u16string pool = pf::FromWide(testfonts::kTestIdeographs);
    std::u16string out;
    for (size_t i = 0; i < n; ++i) {
        out += pool[(i * 7) % pool.size()];
        if (lineEvery != 0 && i % lineEvery == lineEvery - 1)
            out += u'\n';
    }
    return out;
}

std::u16string EnglishLines(size_t lines)
{
    std::u16string out;
    for (size_t i = 0; i < lines; ++i)
        out += u"alpha beta gamma delta epsilon " + pf::FromUTF8(std::to_string(i)) + u"\r\n";
    return out;
}

class TXTPositionsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_books.Ready()); }

    std::unique_ptr<CMKTXTEngine> Open(const std::string& bytes, const std::string& name = "book.txt")
    {
        int32_t result = 0;
        auto engine = m_books.Open(bytes, &result, name);
        EXPECT_EQ(result, kMKOpened);
        return engine;
    }

    // The book as the page-break pass sets it up: the default fonts only.
    std::unique_ptr<CMKTXTEngine> OpenPlain(const std::string& bytes, const std::string& name = "book.txt")
    {
        auto engine = std::make_unique<CMKTXTEngine>();
        // The engine is built by hand here, so its type has to be set before the book is opened,
        // and the settings applied afterwards, before any page is laid out.
        engine->setDocType(kMKDocTXT);
        EXPECT_EQ(engine->openBookfromPath(m_books.Write(name, bytes)), kMKOpened);
        engine->updateBookSettings();
        return engine;
    }

    // A long GB18030 book's page-break pass started on a thread of its own
    // and let run past its second step, reporting to the recorder.
    std::thread StartLongPass(std::unique_ptr<CMKTXTEngine>& engine, PassRecorder& recorder)
    {
        // 200,000 ideographs of two bytes and 2,500 line feeds make about 400,000 bytes, enough
        // pages for the pass to be far from done after two.
        engine = OpenPlain(KitTxtBytes(Ideographs(200000, 80), kMKTxtGB18030));
        engine->setDelegate(&recorder);
        CMKSettingData::sharedSetting()->setBEnablePagesBreak(true);
        // The lambda refers to the caller's engine pointer, not to a copy, so that pointer must
        // stay alive and unchanged until the thread is joined. The start descriptor is moved in
        // and belongs to the thread.
        std::thread pass([&engine, from = KitTxtPageAt(0)] { engine->getPagesBreak(pf::CValue::Object(from)); });
        // Two reported pages prove that the pass is inside its loop, so what the caller does next
        // meets a running pass and not one about to start.
        while (recorder.steps.load() < 2)
            std::this_thread::yield();
        return pass;
    }

    static std::shared_ptr<CMKTXTDocPageData> Goto(CMKTXTEngine& engine, const pf::CValue& position)
    {
        auto page = KitTxtPageAt(0);
        // A number no page gets, so a test can tell a descriptor that gotoPosition left alone from
        // one it filled in.
        page->setNPageNumber(-99);
        engine.gotoPosition(page.get(), position);
        return page;
    }

    // The start of every page paged forwards.
    static std::vector<int64_t> ForwardStarts(CMKTXTEngine& engine)
    {
        std::vector<int64_t> starts;
        std::shared_ptr<CMKDocPageData> page = KitTxtPageAt(engine.fileStartPos());
        // Mode 2 lays out the page at the descriptor's own start, 1 gives the page after it and 0
        // the page before it. The walk thus records the first page too.
        page = engine.getDocPageDatafrom(page.get(), 2);
        // The bound ends the walk if canPageNext keeps saying yes.
        for (int guard = 0; page != nullptr && guard < 100000; ++guard) {
            const auto* txt = dynamic_cast<const CMKTXTDocPageData*>(page.get());
            starts.push_back(txt->startOffset());
            if (!engine.canPageNext(page.get()))
                break;
            page = engine.getDocPageDatafrom(page.get(), 1);
        }
        return starts;
    }

    // Builds a dictionary of whole numbers, leaving out the keys not named, since the engine
    // treats a missing key differently from a zero.
    static pf::CValue Position(std::initializer_list<std::pair<std::u16string, int64_t>> keys)
    {
        pf::CValue d = pf::CValue::Dictionary();
        for (const auto& [key, value] : keys)
            d.Set(key, pf::CValue::Integer(value));
        return d;
    }

    // m_kit is declared first so that it outlives m_books, which is destroyed before it.
    KitScope m_kit;
    KitTxtEngineScope m_books;
};

} // namespace

TEST_F(TXTPositionsTest, SavedPositionsRestoreNearbyPages)
{
    const std::string bytes = pf::ToUTF8(EnglishLines(400));
    const int32_t length = static_cast<int32_t>(bytes.size());
    auto engine = Open(bytes);
    // Just after the first delimiter at or after 5000 and the line ends after it.
    int32_t after5000 = 5000;
    while (std::string(" \t\r\n").find(bytes[static_cast<size_t>(after5000)]) == std::string::npos)
        ++after5000;
    ++after5000;
    while (bytes[static_cast<size_t>(after5000)] == '\n' || bytes[static_cast<size_t>(after5000)] == '\r')
        ++after5000;
    // A page value is moved on to the next word or line start, while a startOffset is kept as it
    // stands: 4000 is the first letter of a word already. In all these cases the page number
    // equals the start offset.
    const struct {
        const char* what;
        pf::CValue position;
        int32_t start;
        int32_t pageNumber;
    } cases[] = {
        {"page 1", Position({{u"page", 1}}), 0, 0},
        {"page 15 is near the start", Position({{u"page", 15}}), 0, 0},
        {"page 5000", Position({{u"page", 5000}}), after5000, after5000},
        {"start offset 0", Position({{u"startOffset", 0}}), 0, 0},
        {"start offset", Position({{u"startOffset", 4000}}), 4000, 4000},
        {"nothing", pf::CValue::Dictionary(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto page = Goto(*engine, c.position);
        EXPECT_EQ(page->startOffset(), c.start);
        EXPECT_EQ(page->nPageNumber(), c.pageNumber);
        // currentOffset is where the page ends, so a page that took in no text would fail here.
        EXPECT_GT(page->currentOffset(), page->startOffset());
        ASSERT_NE(page->pageTextData(), nullptr);
        EXPECT_FALSE(page->pageTextData()->pageContent.empty());
    }
    // The file's length shows the last page.
    const auto last = Goto(*engine, Position({{u"page", length}}));
    EXPECT_EQ(last->currentOffset(), length);
    EXPECT_LT(last->startOffset(), length);
    // Nothing happens without a dictionary.
    const auto untouched = Goto(*engine, pf::CValue());
    EXPECT_EQ(untouched->nPageNumber(), -99);
}

TEST_F(TXTPositionsTest, HostilePositionsStartOnACharacterInsideTheFile)
{
    // Ideographs only: two bytes each in GB 18030, three in UTF-8, a unit in
    // UTF-16; no delimiter anywhere near the saved offsets.
    const std::u16string text = Ideographs(6000);
    // The width is the number of bytes each character of this text takes in the coding, and the
    // check on the start offset uses it.
    const struct {
        int32_t coding;
        int32_t width;
    } codings[] = {{kMKTxtGB18030, 2}, {kMKTxtUTF8, 3}, {kMKTxtUTF8Mark, 3}, {kMKTxtUTF16LE, 2}, {kMKTxtUTF16BE, 2}};
    for (const auto& coding : codings) {
        const std::string bytes = KitTxtBytes(text, coding.coding);
        auto engine = Open(bytes, "hostile" + std::to_string(coding.coding) + ".txt");
        const int32_t start = engine->fileStartPos();
        const int32_t length = engine->totalFileLength();
        // 5001 and 5002 are neighbours, so at least one of them falls inside a character in every
        // coding. The others are negative, at or past the end of the file, or too large for the
        // 32-bit offsets the engine works with.
        for (const pf::CValue& position :
             {Position({{u"page", 5001}}), Position({{u"page", 5002}}), Position({{u"page", -7}}),
              Position({{u"page", int64_t{1} << 40}}), Position({{u"page", length + 1}}),
              Position({{u"startOffset", 4001}}), Position({{u"startOffset", -3}}),
              Position({{u"startOffset", int64_t{1} << 33}}), Position({{u"startOffset", length - 1}})}) {
            SCOPED_TRACE(testing::Message() << coding.coding << " " << position.Get(u"page").AsInteger() << " "
                                            << position.Get(u"startOffset").AsInteger());
            const auto page = Goto(*engine, position);
            EXPECT_GE(page->startOffset(), start);
            EXPECT_LT(page->startOffset(), length);
            // Counted from fileStartPos, since a mark at the front of the file is not part of the
            // text.
            EXPECT_EQ((page->startOffset() - start) % coding.width, 0);
            EXPECT_GT(page->currentOffset(), page->startOffset());
            ASSERT_NE(page->pageTextData(), nullptr);
            EXPECT_FALSE(page->pageTextData()->pageContent.empty());
        }
        // A page begun in the middle of a character could leave bytes that do not decode, and the
        // engine would list their line as dirty.
        EXPECT_TRUE(engine->dirtyLines().empty());
    }
}

TEST_F(TXTPositionsTest, PercentagesAndPageNumbers)
{
    const std::string bytes = pf::ToUTF8(EnglishLines(100));
    const int64_t length = static_cast<int64_t>(bytes.size());
    auto engine = Open(bytes);
    // Fractions outside 0 to 1 are pulled to the nearer end, and zero gives page 1, not 0. The
    // book has 3490 bytes, so 0.5 gives page 1745 and percent 1745 / 3490.
    const struct {
        float fraction;
        int64_t page;
        double percent;
    } percents[] = {
        {0.0f, 1, 0.0}, {1.0f, length, 1.0}, {-2.0f, 1, 0.0}, {7.0f, length, 1.0},
        {0.5f, length / 2, static_cast<double>(length / 2) / length},
    };
    for (const auto& c : percents) {
        pf::CValue position = pf::CValue::Dictionary();
        ASSERT_TRUE(engine->getPosfromPercent(c.fraction, position));
        EXPECT_EQ(position.Get(u"page").AsInteger(), c.page) << c.fraction;
        EXPECT_DOUBLE_EQ(position.Get(u"percent").AsReal(), c.percent) << c.fraction;
    }

    pf::CValue list = pf::CValue::Array();
    for (int i = 0; i < 10; ++i)
        list.Append(pf::CValue::Integer(i * 100));
    // The list holds 0, 100 up to 900. Page 3 is its third entry: offset 200 and percent (3 - 1) /
    // 10. The last page reports 1.0, not 0.9, and the first gives offset 1 although its entry is
    // 0. Numbers outside 1 to 10 go to the nearer end.
    const struct {
        int64_t page;
        int64_t offset, number;
        double percent;
    } numbers[] = {
        {1, 1, 1, 0.0}, {3, 200, 3, 0.2}, {10, 900, 10, 1.0}, {0, 1, 1, 0.0}, {99, 900, 10, 1.0},
    };
    for (const auto& c : numbers) {
        // The value is const but the dictionary behind it is shared, so what the engine writes
        // shows up in the checks below.
        const pf::CValue position = Position({{u"page", c.page}});
        engine->getPosfromPagesInfo(list, position);
        EXPECT_EQ(position.Get(u"page").AsInteger(), c.offset) << c.page;
        EXPECT_EQ(position.Get(u"currentPageNumber").AsInteger(), c.number) << c.page;
        EXPECT_EQ(position.Get(u"totalNumber").AsInteger(), 10) << c.page;
        EXPECT_DOUBLE_EQ(position.Get(u"percent").AsReal(), c.percent) << c.page;
    }
    // Without a list the percentage decides.
    pf::CValue byPercent = pf::CValue::Dictionary();
    byPercent.Set(u"percent", pf::CValue::Real(1.0));
    // A list holding only -1002 is what a switched-off pass saves, so it must count as no list and
    // not as a page at that offset.
    engine->getPosfromPagesInfo(pf::CValue::Array({pf::CValue::Integer(-1002)}), byPercent);
    EXPECT_EQ(byPercent.Get(u"page").AsInteger(), length);

    // A page described with and without the application's list.
    auto page = KitTxtPageAt(200);
    page->setCurrentOffset(300);
    pf::CValue described = pf::CValue::Dictionary();
    ASSERT_TRUE(engine->getPositionfromData(page.get(), described));
    EXPECT_EQ(described.Get(u"page").AsInteger(), 200);
    // Without a list the percentage comes from the end of the page, 300 of 3490 bytes, while the
    // page key gives its start, 200.
    EXPECT_NEAR(described.Get(u"percent").AsReal(), 300.0 / length, 1e-6);
    EXPECT_TRUE(described.Get(u"currentPageNumber").IsNull());
    std::vector<int64_t> starts;
    for (int i = 0; i < 10; ++i)
        starts.push_back(i * 100);
    CMKSettingData::sharedSetting()->setPagesBreakInfo(starts);
    // With a list, a page belongs to the last entry that is not after its start: 250 lies between
    // 200 and 300 and is page 3. Anything from 900 on is page 10, at 1.0.
    for (const auto& [start, number, percent] : std::vector<std::tuple<int32_t, int64_t, double>>{
             {0, 1, 0.0}, {250, 3, 0.2}, {950, 10, 1.0}}) {
        page = KitTxtPageAt(start);
        described = pf::CValue::Dictionary();
        ASSERT_TRUE(engine->getPositionfromData(page.get(), described));
        EXPECT_EQ(described.Get(u"currentPageNumber").AsInteger(), number) << start;
        EXPECT_EQ(described.Get(u"totalNumber").AsInteger(), 10);
        EXPECT_DOUBLE_EQ(described.Get(u"percent").AsReal(), percent) << start;
    }
    EXPECT_FALSE(engine->getPositionfromData(nullptr, described));
}

TEST_F(TXTPositionsTest, BookmarkTextsAndBookInformation)
{
    // The mark is the page's first line without its leading blanks, ideographic spaces included,
    // cut to 20 characters: a to t in the second case. In the third, 34 blank characters come
    // before the first word, and there is no mark at all.
    const struct {
        std::u16string text;
        std::optional<std::u16string> mark;
    } cases[] = {
        {u"\u3000\u3000abcdefghi\nthe rest of the book", u"abcdefghi"},
        {u"abcdefghijklmnopqrstuvwxyzabcd and more", u"abcdefghijklmnopqrst"},
        {u"  \r\n" + std::u16string(30, u' ') + u"late", std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto engine = Open(pf::ToUTF8(c.text), "mark" + std::to_string(++n) + ".txt");
        const auto page = Goto(*engine, pf::CValue::Dictionary());
        EXPECT_EQ(engine->getBookMarkContentfromPage(page.get()), c.mark) << pf::ToUTF8(c.text);
        EXPECT_EQ(engine->getReflowParaIndex(page.get()), page->startOffset());
    }
    auto engine = Open("some text\n");
    // This descriptor was never laid out and carries no text, so there is nothing to take a mark
    // from.
    EXPECT_EQ(engine->getBookMarkContentfromPage(KitTxtPageAt(0).get()), std::nullopt);
    const pf::CValue info = pf::CValue::Dictionary();
    engine->getDocInfo(info);
    EXPECT_EQ(info.Get(u"title").AsText(), u"");
    EXPECT_EQ(info.Get(u"author").AsText(), u"");
    EXPECT_EQ(info.Get(u"publisher").AsText(), u"");
    EXPECT_EQ(info.Get(u"number").AsInteger(), 10);
    EXPECT_FALSE(engine->getCover().IsValid());
}

TEST_F(TXTPositionsTest, PositionsAndSearchHitsNameTheirChapter)
{
    std::u16string text;
    std::vector<int32_t> heads;
    for (int chapter = 1; chapter <= 3; ++chapter) {
        heads.push_back(static_cast<int32_t>(pf::ToUTF8(text).size()));
        text += u"第" + pf::FromUTF8(std::to_string(chapter)) + u"章 title\n" + EnglishLines(40);
    }
    auto engine = Open(pf::ToUTF8(text));
    engine->getOutlineInBackground();
    ASSERT_EQ(engine->getOutline().Count(), 3u);
    // Five bytes on is still inside the 14-byte heading, so this offset must already belong to
    // chapter 2.
    EXPECT_EQ(engine->getCatalogTextByNumber(heads[1] + 5), u"第2章 title");
    EXPECT_EQ(engine->getCatalogTextByPageIndex(heads[2]), u"第3章 title");

    // Forty bytes on is past the heading, inside the first line of the chapter's text.
    const auto page = Goto(*engine, Position({{u"startOffset", heads[1] + 40}}));
    pf::CValue described = pf::CValue::Dictionary();
    ASSERT_TRUE(engine->getPositionfromData(page.get(), described));
    EXPECT_EQ(described.Get(u"catalogInfo").AsText(), u"第2章 title");

    // Search hits carry the chapter of their offset.
    pf::CValue search = pf::CValue::Dictionary();
    // Lines are numbered 0 to 39 in each chapter, so this text occurs once per chapter, in its
    // last line.
    search.Set(u"title", pf::CValue::Text(u"epsilon 39"));
    std::vector<std::u16string> chapters;
    for (int guard = 0; guard < 1000 && !search.Get(u"isEnd").AsBool(); ++guard) {
        engine->searchingFor(search);
        const pf::CValue found = search.Get(u"searchResultsArray");
        for (size_t i = 0; i < found.Count(); ++i)
            chapters.push_back(found.At(i).Get(u"catalogInfo").AsText());
    }
    EXPECT_EQ(chapters, (std::vector<std::u16string>{u"第1章 title", u"第2章 title", u"第3章 title"}));

    // Deleting the table of contents drops the list and its cache.
    const std::string cache = CMKTXTCatalog::cacheFilePath(*engine->filePath());
    // The file must exist first, or the check after deleteCatalog would prove nothing.
    EXPECT_TRUE(std::filesystem::exists(cache));
    engine->deleteCatalog();
    EXPECT_EQ(engine->eGenerateOutLine(), kMKCatalogNone);
    EXPECT_FALSE(std::filesystem::exists(cache));
    EXPECT_EQ(engine->getCatalogTextByPageIndex(heads[2]), std::nullopt);
}

TEST_F(TXTPositionsTest, CancelledHeadingScanWritesNoCache)
{
    std::u16string text;
    // Long enough that the scan is still running when it is cancelled.
    for (int chapter = 1; chapter <= 20000; ++chapter)
        text += u"第" + pf::FromUTF8(std::to_string(chapter)) + u"章\n" + Ideographs(200, 40) + u"\n";
    auto engine = Open(KitTxtBytes(text, kMKTxtGB18030));
    std::atomic<int> steps{0};
    // A local class cannot use the local variables of its function, so the counter is reached
    // through a pointer. It has to be set before the engine gets the delegate.
    struct Progress : CMKDocEngineDelegate {
        std::atomic<int>* steps;
        void generatingProcess(float) override { ++*steps; }
    } progress;
    progress.steps = &steps;
    engine->setDelegate(&progress);
    engine->performOutlineInBackground();
    // Waits until the scan has reported once, so the cancel meets a scan at work and not one still
    // waiting to start.
    while (steps.load() < 1)
        std::this_thread::yield();
    engine->cancelGenerateOutline();
    EXPECT_NE(engine->eGenerateOutLine(), kMKCatalogGenerating);
    EXPECT_FALSE(std::filesystem::exists(CMKTXTCatalog::cacheFilePath(*engine->filePath())));
    // The book is closed before the delegate is taken away. Both must happen before the end of the
    // test, because progress was declared after the engine and is destroyed first.
    engine->closeBook();
    engine->setDelegate(nullptr);
}

TEST_F(TXTPositionsTest, PassNumbersThePagesOfForwardPaging)
{
    const std::u16string text = EnglishLines(150) + Ideographs(4000, 90);
    for (const int32_t coding : {kMKTxtUTF8, kMKTxtGB18030, kMKTxtUTF16LE}) {
        SCOPED_TRACE(coding);
        auto engine = OpenPlain(KitTxtBytes(text, coding), "pass" + std::to_string(coding) + ".txt");
        // Paging forwards on the same engine gives the reference list. The pass must break pages
        // at the same offsets, or saved page numbers would point at other text than the reader
        // sees.
        const std::vector<int64_t> forward = ForwardStarts(*engine);
        ASSERT_GT(forward.size(), 5u);
        PassRecorder recorder;
        engine->setDelegate(&recorder);
        CMKSettingData::sharedSetting()->setBEnablePagesBreak(true);
        auto from = KitTxtPageAt(0);
        // Called directly, so the pass has finished when this returns and the recorder can be read
        // without a join.
        engine->getPagesBreak(pf::CValue::Object(from));
        EXPECT_EQ(engine->eGeneratePageBreak(), 2);
        ASSERT_EQ(recorder.saved.size(), 1u);
        EXPECT_EQ(recorder.saved[0], forward);
        EXPECT_EQ(recorder.started, 1);
        // The pass reports progress once for each page it lists.
        EXPECT_EQ(recorder.steps.load(), static_cast<int>(forward.size()));
        // The pass moves the caller's own descriptor along, which ends at the end of the book.
        EXPECT_EQ(from->currentOffset(), engine->totalFileLength());
        engine->setDelegate(nullptr);
    }
}

TEST_F(TXTPositionsTest, PassReportsWhyItComputedNothing)
{
    auto engine = OpenPlain(pf::ToUTF8(EnglishLines(100)));
    PassRecorder recorder;
    engine->setDelegate(&recorder);
    const auto settings = CMKSettingData::sharedSetting();

    // The switch is on here, so the list the delegate claims to have is the only reason to stop
    // early.
    settings->setBEnablePagesBreak(true);
    recorder.listExists = true;
    engine->getPagesBreak(pf::CValue::Object(KitTxtPageAt(0)));
    recorder.listExists = false;
    // Switched off before it ran.
    settings->setBEnablePagesBreak(false);
    engine->getPagesBreak(pf::CValue::Object(KitTxtPageAt(0)));
    // No descriptor: nothing is reported.
    settings->setBEnablePagesBreak(true);
    engine->getPagesBreak(pf::CValue());
    // Two reports for three calls: -1003 for a list that exists, -1002 for the switch being off,
    // and none for the missing descriptor.
    EXPECT_EQ(recorder.saved, (std::vector<std::vector<int64_t>>{{-1003}, {-1002}}));
    EXPECT_EQ(engine->eGeneratePageBreak(), 2);

    // Cancelling turns the shared switch off and also drops the stored list, not just the work in
    // progress.
    engine->cancelProcessPagesBreak();
    EXPECT_FALSE(settings->bEnablePagesBreak());
    EXPECT_FALSE(settings->pagesBreakInfo());
    engine->setDelegate(nullptr);
}

TEST_F(TXTPositionsTest, PassRunsWhileTheEnginePagesSearchesAndReadsDirtyLines)
{
    // GB 18030 with undecodable lines the pass and the main engine both meet.
    std::string bytes;
    for (int i = 0; i < 60; ++i) {
        bytes += KitTxtBytes(Ideographs(300, 60), kMKTxtGB18030);
        // 0x81 opens a two-byte or four-byte character in GB 18030, but a space cannot follow it,
        // so the line does not decode.
        bytes += "\x81\x20" "broken line\n";
    }
    auto engine = OpenPlain(bytes);
    ASSERT_EQ(engine->textCoding(), kMKTxtGB18030);
    // Taken before the pass starts, so both the pass and the paging beside it are compared with an
    // undisturbed result.
    const std::vector<int64_t> forward = ForwardStarts(*engine);
    PassRecorder recorder;
    engine->setDelegate(&recorder);
    CMKSettingData::sharedSetting()->setBEnablePagesBreak(true);
    auto from = KitTxtPageAt(0);
    // The thread uses the engine and the descriptor by reference, so neither may go away before
    // the join.
    std::thread pass([&] { engine->getPagesBreak(pf::CValue::Object(from)); });
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ForwardStarts(*engine), forward);
        // Starts at the end of the book and pages backwards, so the engine reads far from where
        // the pass began.
        std::shared_ptr<CMKDocPageData> page = KitTxtPageAt(engine->totalFileLength());
        for (int back = 0; back < 5 && page != nullptr; ++back)
            page = engine->getDocPageDatafrom(page.get(), 0);
        pf::CValue search = pf::CValue::Dictionary();
        search.Set(u"title", pf::CValue::Text(u"broken"));
        engine->searchingFor(search);
        EXPECT_FALSE(engine->dirtyLines().empty());
    }
    // Joined before the first ASSERT: a failed one returns from the test, and destroying a thread
    // that is still joinable ends the whole program.
    pass.join();
    ASSERT_EQ(recorder.saved.size(), 1u);
    EXPECT_EQ(recorder.saved[0], forward);
    engine->setDelegate(nullptr);
}

TEST_F(TXTPositionsTest, CloseSwitchesARunningPassOff)
{
    std::unique_ptr<CMKTXTEngine> engine;
    PassRecorder recorder;
    std::thread pass = StartLongPass(engine, recorder);
    engine->closeBook();
    pass.join();
    ASSERT_EQ(recorder.saved.size(), 1u);
    // The pages already counted are not saved as a partial list. One report comes, and it holds
    // only the code for a pass switched off.
    EXPECT_EQ(recorder.saved[0], (std::vector<int64_t>{-1002}));
}

// Under a virtual clock (orvia ui) the main thread is the one that moves
// time, so the close's wait for the running pass must not sleep on that
// clock for an advance only it could make: it hung so at quit.
TEST_F(TXTPositionsTest, CloseOnTheMainThreadOfAVirtualClockEnds)
{
    pf::CVirtualClock clock;
    // The loop uses the clock, so it is declared after it and destroyed before it.
    pf::CRunLoop loop(clock);
    pf::SetProcessClock(&clock);
    pf::SetMainRunLoop(&loop);
    std::unique_ptr<CMKTXTEngine> engine;
    PassRecorder recorder;
    // A real sleep that does not depend on the virtual clock. It keeps the pass busy on a page
    // when the close begins, so the close does have to wait.
    recorder.stepPause = std::chrono::milliseconds(50);
    std::thread pass = StartLongPass(engine, recorder);
    std::atomic<bool> closed{false};
    std::atomic<bool> rescued{false};
    std::thread watchdog([&] {
        // Gives the close at least ten seconds of real time, in steps of one millisecond so that a
        // prompt close ends the watchdog soon.
        for (int i = 0; i < 10000 && !closed.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!closed.load()) {
            // Set before the clock moves, so the flag is already true when a hung close comes
            // back.
            rescued = true;
            clock.Advance(3600); // lets a hung close go so the test can fail
        }
    });
    engine->closeBook();
    closed = true;
    watchdog.join();
    pass.join();
    // Both pointers are process-wide and lead to locals of this test, so they are cleared before
    // those go, and only after the two threads have ended.
    pf::SetMainRunLoop(nullptr);
    pf::SetProcessClock(nullptr);
    EXPECT_FALSE(rescued.load()) << "the close waited for an advance of the clock";
    ASSERT_EQ(recorder.saved.size(), 1u);
    EXPECT_EQ(recorder.saved[0], (std::vector<int64_t>{-1002}));
}

}  // namespace ORVIA_UNITY_ID
