/*
 * Drives the text engine's paging from outside: it opens books from bytes held in memory, asks for
 * one page after another and checks that the pages cover the text without gaps or overlaps. A page
 * is a pair of byte offsets, and the end of one page is handed back as the starting point for the
 * next, so an error in one turn carries into those after it. The fixture supplies the kit and the
 * book opener, its helpers walk forwards and backwards, and the tests compare joined page texts
 * and page starts. Settings and device facts are shared state that the engine takes in when its
 * book settings are updated. The last test works on the layout processor directly, since paging
 * depends on its result codes and blank-line modes.
 */
#include "Classes/Kit/Engines/TXT/TXTEngine.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTFlow.h"
#include "Engine/Layout/Simple/ISimpleBlockProcessor.h"
#include "support/kit/KitScope.h"
#include "support/kit/KitTxtBooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// A block processor that only records the settings it is given.
class RecordingProcessor : public ISimpleBlockProcessor {
public:
    // Calls in the order they came, with integer arguments widened to double so that one list
    // holds both kinds. Only blank, hyphenation, size, indent, align, gap and spacing leave an
    // entry; the other setters are silent, so a test comparing this list says nothing about them.
    std::vector<std::pair<std::string, double>> calls;

    void SetLayoutRect(const __MP_BOX*) override {}
    // There is no layout behind this processor: no enumerator, and both layout calls report
    // nothing laid out. It suits tests of settings but not of paging.
    ISimpleBlockLayoutEnumerator* GetLayoutEnumerator() override { return nullptr; }
    void SetBlankLineMode(int mode) override { calls.emplace_back("blank", mode); }
    int SetHyphenationLanguage(int code) override
    {
        calls.emplace_back("hyphenation", code);
        return 1;
    }
    void SetPunctuationMode(int) override {}
    void SetWritingMode(int) override {}
    void SetLayoutOptions(unsigned) override {}
    void SetTrimLineStart(int) override {}
    int SetFont(int, const wchar_t*, double) override { return 1; }
    int SetFontFile(int, const wchar_t*, double) override { return 1; }
    void SetTextSize(double size) override { calls.emplace_back("size", size); }
    void SetTabWidth(double) override {}
    void SetFirstLineIndent(double indent) override { calls.emplace_back("indent", indent); }
    void SetAlignment(int alignment) override { calls.emplace_back("align", alignment); }
    void SetLineGap(double gap) override { calls.emplace_back("gap", gap); }
    void SetParaSpacing(double spacing) override { calls.emplace_back("spacing", spacing); }
    void SetHyphenationLimit(double) override {}
    int LayoutText(const wchar_t*, int) override { return kSimpleLayoutNothing; }
    int LayoutTextEx(const wchar_t*, const uint8_t*, int) override { return kSimpleLayoutNothing; }
};

// Fixture for tests that need an open book. The walking helpers are static and take the engine as
// an argument, so one test can page several books side by side.
class TXTPagingTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so the tests need not check the
    // opener again.
    void SetUp() override { ASSERT_TRUE(m_books.Ready()); }

    // Uses EXPECT because the fatal ASSERT macros need a function returning void. A failed open is
    // therefore recorded, but the engine is still returned and the test goes on.
    std::unique_ptr<CMKTXTEngine> Open(const std::string& bytes)
    {
        int32_t result = 0;
        auto engine = m_books.Open(bytes, &result);
        EXPECT_EQ(result, kMKOpened);
        return engine;
    }

    // Pages forwards from the text start to the end: every page starts where
    // the one before ended and moves on.
    static std::vector<std::shared_ptr<CMKTXTDocPageData>> Forwards(CMKTXTEngine& engine)
    {
        std::vector<std::shared_ptr<CMKTXTDocPageData>> pages;
        // This is a descriptor of where to start, not a laid-out page, and it is not added to the
        // result.
        std::shared_ptr<CMKTXTDocPageData> at = KitTxtPageAt(engine.fileStartPos());
        at->setStartOffset(0);
        // The guard ends a walk that never reaches the end of the file, and it does so without a
        // failure of its own. Callers notice by checking that the last page ends at
        // totalFileLength or that the joined text is complete.
        for (int guard = 0; guard < 20000 && engine.canPageNext(at.get()); ++guard) {
            auto next = std::dynamic_pointer_cast<CMKTXTDocPageData>(engine.getDocPageDatafrom(at.get(), 1));
            if (next == nullptr) {
                ADD_FAILURE() << "no page after " << at->currentOffset();
                break;
            }
            // The max only matters on the first turn, when the descriptor's end could lie before
            // the start of the text. After that each end is past the text start, and the check
            // means that pages abut exactly.
            EXPECT_EQ(next->startOffset(), std::max(at->currentOffset(), engine.fileStartPos()));
            // Strict, because a page that consumed no bytes would be asked for again and again.
            EXPECT_GT(next->currentOffset(), next->startOffset());
            EXPECT_LE(next->currentOffset(), engine.totalFileLength());
            // The page number is the byte offset of the page's start, not a running count.
            EXPECT_EQ(next->nPageNumber(), next->startOffset());
            pages.push_back(next);
            at = next;
        }
        return pages;
    }

    // Pages backwards from a page until the text start: every step moves
    // back and stays inside the file.
    static int Backwards(CMKTXTEngine& engine, std::shared_ptr<CMKTXTDocPageData> at)
    {
        // Counts turns, not pages: walking back from the last of four pages gives 3.
        int steps = 0;
        while (engine.canPagePrevious(at.get())) {
            // Action 0 asks for the page before the descriptor, as action 1 in the forward walk
            // asks for the one after.
            auto before = std::dynamic_pointer_cast<CMKTXTDocPageData>(engine.getDocPageDatafrom(at.get(), 0));
            if (before == nullptr) {
                ADD_FAILURE() << "no page before " << at->startOffset();
                break;
            }
            // Only the order of the starts is checked here. That a page ends where the following
            // one begins is not required, so tests that need equal page breaks compare the starts
            // themselves.
            EXPECT_LT(before->startOffset(), at->startOffset());
            EXPECT_GE(before->startOffset(), engine.fileStartPos());
            EXPECT_GT(before->currentOffset(), before->startOffset());
            EXPECT_LE(before->currentOffset(), engine.totalFileLength());
            at = before;
            // Unlike the forward guard this one reports a failure, since callers here check only a
            // minimum number of steps and an endless walk would satisfy that.
            if (++steps > 20000) {
                ADD_FAILURE() << "paging back does not end";
                break;
            }
        }
        return steps;
    }

    // Page texts are joined with nothing between them, so a character lost or repeated at a page
    // break makes the result differ from the book's text.
    static std::u16string Joined(const std::vector<std::shared_ptr<CMKTXTDocPageData>>& pages)
    {
        std::u16string all;
        for (const auto& page : pages)
            all += page->pageTextData()->pageContent;
        return all;
    }

    // Declared before m_books, so it is constructed first and destroyed last, and the kit is up
    // for as long as the opener exists.
    KitScope m_kit;
    KitTxtEngineScope m_books;
};

// Read in binary so that line ends and byte offsets stay as they are in the file. A file that
// can't be opened gives an empty string, which callers catch by asserting on the bytes or on the
// number of pages.
std::string SampleText()
{
    std::ifstream in(std::string(ORVIA_SOURCE_DIR) + "/Resource/Sample/sample.txt", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A Chinese novel of paragraphs on the test font's ideographs, with
// full-width marks and a heading now and then, about the given characters.
std::u16string Novel(size_t characters)
{
    const std::u16string pool = pf::FromWide(testfonts::kTestIdeographs);
    std::u16string text;
    size_t n = 0;
    // The size is tested only between paragraphs, so the text ends with a whole paragraph and may
    // run past the requested length by a few hundred characters.
    for (size_t paragraph = 0; text.size() < characters; ++paragraph) {
        if (paragraph % 40 == 0)
            text += u"\u7B2C" + std::u16string(1, pool[paragraph % 10]) + u"\u7AE0\r\n";
        text += u"\u3000\u3000";
        // Lengths run from 30 to 429 and change with each paragraph: the first three are 30, 67
        // and 104, and paragraph 11 gives 30 + 407 % 400 = 37. Page breaks thus fall at varied
        // places, inside paragraphs as well as between them.
        const size_t length = 30 + (paragraph * 37) % 400;
        // Every 23rd character is a comma. Commas do not advance n, so the walk through the pool
        // in strides of 11 continues across them and across paragraphs. The text is the same on
        // every run.
        for (size_t i = 0; i < length; ++i)
            text += i % 23 == 22 ? u'\uFF0C' : pool[(n++ * 11) % pool.size()];
        text += u"\u3002\r\n";
    }
    return text;
}

} // namespace

// The answer is the last index whose value is not above v, or -1 when the list is empty or v lies
// before its first value. With duplicates the later one wins: 260 in {0, 100, 250, 250, 400} gives
// 3, not 2. Values past the end give the last index.
TEST(TXTEngineRulesTest, QueryIndex)
{
    const std::vector<int64_t> list{0, 100, 250, 250, 400};
    const struct {
        std::vector<int64_t> values;
        int64_t v;
        int32_t index;
    } cases[] = {
        {{}, 5, -1},    {list, -1, -1}, {list, 0, 0},    {list, 99, 0}, {list, 100, 1},
        {list, 260, 3}, {list, 400, 4}, {list, 9999, 4}, {{10}, 5, -1}, {{10}, 10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMKTXTEngine::queryIndex(c.values, c.v), c.index) << c.v;
}

// The wanted size in pixels is 19.2 times the screen scale times the zoom. It is then limited to
// 12 to 72 and, in places, snapped to a nearby size. The block size follows from the result, with
// separate steps for phone and pad.
TEST_F(TXTPagingTest, FontSizeSnapsAndBlockSizeFollows)
{
    const struct {
        pf::EDeviceIdiom idiom;
        double screenScale;
        // The zoom asked for, often written as a wanted pixel size over 19.2. For example 25.3 /
        // 19.2 asks for 25.3 pixels, which snaps to 26, and newZoom is then 26 / 19.2, about
        // 1.354.
        float zoom;
        double size, newZoom;
        int32_t block;
    } cases[] = {
        // Phone at scale 2: 38.4 pixels, the block of 19 points.
        {pf::EDeviceIdiom::kPhone, 2, 1.0f, 38.4, 1.0, 2000},
        // Below the floor: 12 and the zoom that gives it.
        {pf::EDeviceIdiom::kPhone, 1, 0.5f, 12, 0.625, 3000},
        // 25 lies between 24 and 26: the larger wins.
        {pf::EDeviceIdiom::kPhone, 1, 25.3f / 19.2f, 26, 26 / 19.2, 1500},
        {pf::EDeviceIdiom::kPhone, 1, 71.5f / 19.2f, 70, 70 / 19.2, 1500},
        {pf::EDeviceIdiom::kPhone, 1, 4.0f, 72, 3.75, 1500},
        {pf::EDeviceIdiom::kPhone, 1, 16.0f / 19.2f, 16, 16 / 19.2, 2500},
        {pf::EDeviceIdiom::kPhone, 1, 21.0f / 19.2f, 21, 21 / 19.2, 2000},
        {pf::EDeviceIdiom::kPhone, 1, 23.2f / 19.2f, 23.2, 23.2 / 19.2, 1500},
        {pf::EDeviceIdiom::kPad, 1, 1.25f, 24, 1.25, 2500},
        {pf::EDeviceIdiom::kPad, 1, 0.7f, 13.44, 0.7, 10500},
        {pf::EDeviceIdiom::kPad, 1, 17.0f / 19.2f, 17, 17 / 19.2, 7000},
        {pf::EDeviceIdiom::kPad, 1, 22.0f / 19.2f, 22, 22 / 19.2, 4000},
        // At scale 2 only sizes up to 71 pixels snap: 71.3 becomes 70.
        {pf::EDeviceIdiom::kPad, 2, 71.3f / 38.4f, 70, 70 / 38.4, 2500},
    };
    int row = 0;
    for (const auto& c : cases) {
        // Starts from the current facts and changes two of them, so the rest stay as they were.
        // They are set before the book is opened, so that the opening and the update both see the
        // row's device.
        pf::CDeviceFacts device = pf::CurrentDevice();
        device.idiom = c.idiom;
        device.screenScale = c.screenScale;
        pf::SetCurrentDevice(device);
        auto engine = Open("some text");
        // Setting the scale is only the request. The checks below read the results after
        // updateBookSettings has run.
        engine->txtFlow()->setDScale(c.zoom);
        engine->updateBookSettings();
        EXPECT_NEAR(engine->dFontSize(), c.size, 1e-3) << "row " << row;
        // The snapped size is written back into the scale, so the zoom the flow reports always
        // matches the size in use.
        EXPECT_NEAR(engine->txtFlow()->dScale(), c.newZoom, 1e-5) << "row " << row;
        EXPECT_EQ(engine->pageBlockSize(), c.block) << "row " << row;
        ++row;
    }
}

// Settings values and processor values are numbered differently: alignment 1 and 2 change places,
// and hyphenation 1, 2 and 3 become 2, 3 and 1. An unknown alignment or blank-line value falls
// back to 0, while an unknown hyphenation language makes no call at all. An indent setting below 1
// gives 2.0, and from 1 up it gives 0.0.
TEST_F(TXTPagingTest, SettingsMapToTheProcessor)
{
    using Calls = std::vector<std::pair<std::string, double>>;
    // No book is needed here, as the setters work on the processor passed to them.
    CMKTXTEngine engine;
    const struct {
        void (*apply)(CMKTXTEngine&, ISimpleBlockProcessor*);
        Calls calls;
    } cases[] = {
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setAlignType(1, p); }, {{"align", 2}}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setAlignType(2, p); }, {{"align", 1}}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setAlignType(3, p); }, {{"align", 3}}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setAlignType(7, p); }, {{"align", 0}}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setHyphenationLanguage(0, p); }, {{"hyphenation", 0}}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setHyphenationLanguage(1, p); }, {{"hyphenation", 2}}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setHyphenationLanguage(2, p); }, {{"hyphenation", 3}}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setHyphenationLanguage(3, p); }, {{"hyphenation", 1}}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setHyphenationLanguage(5, p); }, {}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setBlanklineStrategy(2, p); }, {{"blank", 2}}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setBlanklineStrategy(1, p); }, {{"blank", 1}}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setBlanklineStrategy(9, p); }, {{"blank", 0}}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setFirstLineIndent(0.0f, p); }, {{"indent", 2.0}}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setFirstLineIndent(0.9f, p); }, {{"indent", 2.0}}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setFirstLineIndent(1.0f, p); }, {{"indent", 0.0}}},
        {[](CMKTXTEngine& e, ISimpleBlockProcessor* p) { e.setFirstLineIndent(2.5f, p); }, {{"indent", 0.0}}},
    };
    int row = 0;
    for (const auto& c : cases) {
        // A new recorder for each row, so the exact comparison also shows that a setter made no
        // other recorded call.
        RecordingProcessor processor;
        c.apply(engine, &processor);
        EXPECT_EQ(processor.calls, c.calls) << "row " << row;
        // Without a processor nothing happens.
        c.apply(engine, nullptr);
        ++row;
    }
}

// What is read back is the engine's own copy of each setting, which follows the shared settings
// only when updateBookSettings is called.
TEST_F(TXTPagingTest, UpdateBookSettingsPushesOnlyChanges)
{
    auto engine = Open("text");
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    settings->setTextAlign(1);
    settings->setLineSpace(1.5f);
    engine->updateBookSettings();
    EXPECT_EQ(engine->textAlign, 1);
    EXPECT_FLOAT_EQ(engine->lineSpace, 1.5f);
    // Only the indent changes before this second update, so it is the one new value the engine has
    // to pick up.
    settings->setFirstLineIndent(1.0f);
    engine->updateBookSettings();
    EXPECT_FLOAT_EQ(engine->firstLineIndent, 1.0f);
}

TEST_F(TXTPagingTest, SampleTextPagesForwardsAndBack)
{
    const std::string bytes = SampleText();
    ASSERT_FALSE(bytes.empty());
    auto engine = Open(bytes);
    const std::vector<std::shared_ptr<CMKTXTDocPageData>> pages = Forwards(*engine);
    ASSERT_GT(pages.size(), 3u);
    EXPECT_EQ(pages.back()->currentOffset(), engine->totalFileLength());
    // The expected text is decoded in one go with the encoding the engine settled on, so a
    // character split by a block or page boundary would show up as a difference.
    EXPECT_EQ(Joined(pages), pf::Decode(bytes.data(), bytes.size(), engine->stringEncoding()).value());
    // At least four pages were asserted above, which makes three or more turns back.
    EXPECT_GT(Backwards(*engine, pages.back()), 2);
}

// Turning back through a book lands on the page starts the forward turns
// made: a reader going back sees the same page breaks as going forward,
// for the sample's paragraphs of Latin text and a novel's long CJK ones.
TEST_F(TXTPagingTest, BackwardTurnsLandOnTheForwardStarts)
{
    const struct {
        const char* name;
        std::string bytes;
    } books[] = {{"sample", SampleText()}, {"novel", KitTxtBytes(Novel(40000), kMKTxtGB18030)}};
    for (const auto& book : books) {
        SCOPED_TRACE(book.name);
        auto engine = Open(book.bytes);
        const std::vector<std::shared_ptr<CMKTXTDocPageData>> pages = Forwards(*engine);
        ASSERT_GT(pages.size(), 3u);
        // Begins with the last page's start, because the loop adds only the pages before it. The
        // list is complete when it has one entry for each forward page.
        std::vector<int32_t> back{pages.back()->startOffset()};
        std::shared_ptr<CMKTXTDocPageData> at = pages.back();
        // The size limit lets the list grow one entry past the forward count. A walk with too many
        // pages then stops and fails the size check below instead of running on.
        while (engine->canPagePrevious(at.get()) && back.size() <= pages.size()) {
            at = std::dynamic_pointer_cast<CMKTXTDocPageData>(engine->getDocPageDatafrom(at.get(), 0));
            ASSERT_NE(at, nullptr) << back.size();
            back.push_back(at->startOffset());
        }
        std::reverse(back.begin(), back.end());
        // Fatal, because the loop below indexes both lists by the same n.
        ASSERT_EQ(back.size(), pages.size());
        for (size_t n = 0; n < pages.size(); ++n)
            EXPECT_EQ(back[n], pages[n]->startOffset()) << "page " << n;
    }
}

TEST_F(TXTPagingTest, GbNovelAndItsUTF16TwinsPageAlike)
{
    const std::u16string text = Novel(30000);
    auto gb = Open(KitTxtBytes(text, kMKTxtGB18030));
    ASSERT_EQ(gb->textCoding(), kMKTxtGB18030);
    const auto pages = Forwards(*gb);
    ASSERT_GT(pages.size(), 20u);
    EXPECT_EQ(Joined(pages), text);
    EXPECT_GT(Backwards(*gb, pages.back()), 10);

    // The same text in both byte orders. Offsets count bytes and so differ between encodings,
    // which is why the twins are compared by their joined text and not by page starts.
    for (int32_t coding : {kMKTxtUTF16LE, kMKTxtUTF16BE}) {
        auto twin = Open(KitTxtBytes(text, coding));
        ASSERT_EQ(twin->textCoding(), coding);
        // The same blocks of text: blocks of bytes in proportion.
        twin->setPageBlockSize(gb->pageBlockSize() * 2);
        const auto twinPages = Forwards(*twin);
        EXPECT_EQ(Joined(twinPages), text) << "coding " << coding;
        EXPECT_GT(Backwards(*twin, twinPages.back()), 10);
    }
}

// A novel of 2 MiB in GB 18030 on a tablet-sized page: paged forwards to the
// end, every page inside the file and moving on, the pages' texts joined
// giving the text; paged back from the end to the start, every step moving
// back.
TEST_F(TXTPagingTest, TwoMebibyteGbNovelBothWays)
{
    // This is 1,064,960 characters. The ideographs and full-width marks take two bytes each in GB
    // 18030 but carriage return and line feed only one, so the extra 16 Ki characters keep the
    // file above 2 MiB.
    const std::u16string text = Novel((1u << 20) + (16u << 10));
    const std::string bytes = KitTxtBytes(text, kMKTxtGB18030);
    ASSERT_GE(bytes.size(), 2u << 20);
    auto engine = Open(bytes);
    ASSERT_EQ(engine->textCoding(), kMKTxtGB18030);
    engine->setFlowScale(0.625f);
    // Has to come before the first page is laid out, so that all pages share one font size and
    // block size.
    engine->updateBookSettings();
    std::vector<std::shared_ptr<CMKTXTDocPageData>> pages;
    // Walks by hand instead of using the fixture's helper, because the page is 768 by 1024 and the
    // cap is higher. The checks are fatal, so a broken turn stops the test at once instead of
    // failing on thousands of pages.
    std::shared_ptr<CMKTXTDocPageData> at = KitTxtPageAt(engine->fileStartPos(), 768, 1024);
    while (engine->canPageNext(at.get()) && pages.size() < 100000) {
        auto next = std::dynamic_pointer_cast<CMKTXTDocPageData>(engine->getDocPageDatafrom(at.get(), 1));
        ASSERT_NE(next, nullptr) << "no page after " << at->currentOffset();
        ASSERT_EQ(next->startOffset(), at->currentOffset());
        ASSERT_GT(next->currentOffset(), next->startOffset());
        ASSERT_LE(next->currentOffset(), engine->totalFileLength());
        pages.push_back(next);
        at = next;
    }
    ASSERT_GT(pages.size(), 100u);
    EXPECT_EQ(pages.back()->currentOffset(), engine->totalFileLength());
    // A plain comparison inside EXPECT_TRUE keeps a mismatch from printing two texts of over a
    // million characters.
    EXPECT_TRUE(Joined(pages) == text);
    EXPECT_TRUE(engine->dirtyLines().empty());
    // Asks for just over half the forward count as a minimum, leaving room for pages that break
    // differently on the way back.
    EXPECT_GT(Backwards(*engine, pages.back()), static_cast<int>(pages.size()) / 2);
}

// 0xFF can't begin a character in GB 18030, so two lines out of three can't be decoded. Such lines
// vanish from the page text together with their line feed, but their bytes still count in the
// offsets.
TEST_F(TXTPagingTest, DirtyBlocksArePassedNotStoppedAt)
{
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes += i % 3 == 0 ? "Good line of text number " + std::to_string(i) + ".\n" : std::string(40, '\xFF') + "\n";
    auto engine = Open(bytes);
    ASSERT_EQ(engine->textCoding(), kMKTxtGB18030);
    const auto pages = Forwards(*engine);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.back()->currentOffset(), engine->totalFileLength());
    // The expected text is the 100 good lines alone, with no blank line where the bad ones stood.
    std::u16string good;
    for (int i = 0; i < 300; i += 3)
        good += pf::FromUTF8("Good line of text number " + std::to_string(i) + ".\n");
    EXPECT_EQ(Joined(pages), good);
    // The step count is not used; the checks inside the walk are the test.
    Backwards(*engine, pages.back());

    // A file of nothing but bad bytes still pages to its end.
    auto bad = Open(std::string(9000, '\xFF'));
    const auto badPages = Forwards(*bad);
    ASSERT_FALSE(badPages.empty());
    EXPECT_EQ(badPages.back()->currentOffset(), bad->totalFileLength());
}

TEST_F(TXTPagingTest, TinyFiles)
{
    // An empty file has no page; a one-byte file shows an empty page.
    auto empty = Open("");
    EXPECT_EQ(empty->getDocPageDatafrom(KitTxtPageAt(0).get(), 1), nullptr);
    auto one = Open("x");
    auto page = std::dynamic_pointer_cast<CMKTXTDocPageData>(one->getDocPageDatafrom(KitTxtPageAt(0).get(), 1));
    ASSERT_NE(page, nullptr);
    // The page takes in the one byte although it shows nothing, so its end equals the file length
    // and paging forward stops.
    EXPECT_EQ(page->currentOffset(), 1);
    EXPECT_TRUE(page->pageTextData()->pageContent.empty());
    EXPECT_FALSE(one->canPageNext(page.get()));
    EXPECT_FALSE(one->canPagePrevious(page.get()));
}

// The action picks the page relative to the descriptor: 0 the one before, 1 the one after, 2 and 4
// the page itself. Other values give no page. Once a list of page starts is set, 0, 1 and 2 are
// answered from it.
TEST_F(TXTPagingTest, ActionsAndThePageBreakList)
{
    auto engine = Open(SampleText());
    const auto pages = Forwards(*engine);
    ASSERT_GT(pages.size(), 3u);
    std::vector<int64_t> list;
    for (const auto& page : pages)
        list.push_back(page->startOffset());

    // Without a list: 2 and 4 lay the page out again from its start.
    auto third = KitTxtPageAt(pages[2]->startOffset());
    third->setCurrentOffset(pages[2]->currentOffset());
    for (int32_t action : {2, 4}) {
        auto again = std::dynamic_pointer_cast<CMKTXTDocPageData>(engine->getDocPageDatafrom(third.get(), action));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->startOffset(), pages[2]->startOffset());
        EXPECT_EQ(again->currentOffset(), pages[2]->currentOffset());
    }
    for (int32_t action : {3, 5, -1})
        EXPECT_EQ(engine->getDocPageDatafrom(third.get(), action), nullptr) << action;

    // The list goes into the shared settings, not the engine, and takes effect on the next request
    // without an update call. It holds the starts of the pages found above, in ascending order.
    CMKSettingData::sharedSetting()->setPagesBreakInfo(list);
    const struct {
        int32_t from; // index of the listed page the descriptor starts at
        int32_t action;
        // Asking for the page before the first one answers the first page again, as the row {0, 0,
        // 0} shows, and not a null page.
        int32_t to; // index of the page answered
    } cases[] = {
        {1, 0, 0}, {0, 0, 0}, {2, 0, 1}, {1, 1, 2}, {2, 2, 2},
    };
    for (const auto& c : cases) {
        auto at = KitTxtPageAt(static_cast<int32_t>(list[static_cast<size_t>(c.from)]));
        at->setCurrentOffset(pages[static_cast<size_t>(c.from)]->currentOffset());
        auto got = std::dynamic_pointer_cast<CMKTXTDocPageData>(engine->getDocPageDatafrom(at.get(), c.action));
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->startOffset(), list[static_cast<size_t>(c.to)]) << c.from << " action " << c.action;
    }
    // A page inside a listed page is made anew from that page's start.
    auto inside = KitTxtPageAt(static_cast<int32_t>(list[2]) + 5);
    auto held = std::dynamic_pointer_cast<CMKTXTDocPageData>(engine->getDocPageDatafrom(inside.get(), 2));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->startOffset(), list[2]);
    // Action 4 is not answered from the list.
    auto relaid = std::dynamic_pointer_cast<CMKTXTDocPageData>(engine->getDocPageDatafrom(inside.get(), 4));
    ASSERT_NE(relaid, nullptr);
    EXPECT_EQ(relaid->startOffset(), list[2] + 5);
    // The list is the open book's: it goes with the book.
    engine->closeBook();
    EXPECT_FALSE(CMKSettingData::sharedSetting()->pagesBreakInfo());
    EXPECT_FALSE(CMKSettingData::sharedSetting()->bEnablePagesBreak());
}

// What the kit relies on of the renderer's processor: its results and the
// blank-line modes, also for blank lines that open the text laid out (a
// page may start inside a run of them).
TEST_F(TXTPagingTest, ProcessorResultsAndBlankLineModes)
{
    auto engine = Open("x");
    ISimpleBlockProcessor* processor = engine->processor();
    ASSERT_NE(processor, nullptr);
    const __MP_BOX box{0, 0, 300, 400};
    processor->SetLayoutRect(&box);
    const uint8_t starts = 1;
    // The baseline of the first line holding a letter.
    auto letterBaseline = [&](const wchar_t* text, int mode) {
        processor->SetBlankLineMode(mode);
        ISimpleBlockLayoutEnumerator* layout = processor->GetLayoutEnumerator();
        if (layout != nullptr)
            layout->Clear();
        EXPECT_EQ(processor->LayoutTextEx(text, &starts, 0), kSimpleLayoutDone) << mode;
        layout = processor->GetLayoutEnumerator();
        double baseline = -1;
        layout->Reset();
        while (layout->NextChar()) {
            __MP_CHARINFO record;
            layout->GetCharInfo(&record);
            if (record.nChar == L'a') {
                baseline = record.y;
                break;
            }
        }
        layout->Clear();
        return baseline;
    };
    // The height with nothing above the letter. Mode 0 keeps blank lines and so pushes the letter
    // below it, while mode 2 drops them and gives the same height again.
    const double plain = letterBaseline(L"abc", 0);
    EXPECT_GT(letterBaseline(L"\n\nabc", 0), plain);
    EXPECT_DOUBLE_EQ(letterBaseline(L"\n\nabc", 2), plain);
    // A line holding only a space, a tab and an ideographic space counts as blank too, and so does
    // one ended by carriage return and line feed.
    EXPECT_DOUBLE_EQ(letterBaseline(L" \t\x3000\n\r\nabc", 2), plain);
    // Four line feeds after x make three blank lines. Mode 1 reduces them to one, which matches
    // two line feeds under mode 0, and mode 2 removes them all, which matches a single one.
    EXPECT_DOUBLE_EQ(letterBaseline(L"x\n\n\n\nabc", 1), letterBaseline(L"x\n\nabc", 0));
    EXPECT_DOUBLE_EQ(letterBaseline(L"x\n\n\n\nabc", 2), letterBaseline(L"x\nabc", 0));

    // Results: done, full, nothing to lay out.
    ISimpleBlockLayoutEnumerator* layout = processor->GetLayoutEnumerator();
    processor->SetBlankLineMode(0);
    std::wstring many;
    // 400 lines in a box 400 units high would leave one unit for each, so the text can't fit. The
    // full result comes with fewer characters laid out than were given.
    for (int i = 0; i < 400; ++i)
        many += L"line\n";
    EXPECT_EQ(processor->LayoutTextEx(many.c_str(), &starts, 0), kSimpleLayoutFull);
    EXPECT_LT(layout->GetCharCount(), static_cast<int>(many.size()));
    layout->Clear();
    EXPECT_EQ(processor->LayoutTextEx(L"", &starts, 0), kSimpleLayoutNothing);
    EXPECT_EQ(processor->LayoutTextEx(nullptr, &starts, 0), kSimpleLayoutNothing);
    // A box without area gives the same result as empty or null text, even though there are
    // letters to lay out.
    const __MP_BOX empty{0, 0, 0, 0};
    processor->SetLayoutRect(&empty);
    EXPECT_EQ(processor->LayoutTextEx(L"abc", &starts, 0), kSimpleLayoutNothing);
    layout->Clear();
}

} // namespace ORVIA_UNITY_ID
