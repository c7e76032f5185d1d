/*
 * Takes the VELM engine from open to close over books generated for each case, and checks what it
 * answers, what it holds meanwhile and what it gives back. Two tests put tables of cases to static
 * rules and need no open book. The others share a fixture that starts the engines first; a test
 * then writes a book, opens it with a new engine object and questions that object. Calls about a
 * page take a small page data object with the page's number and rectangle. Several tests compare
 * the static count of open documents before and after, so a package kept past its close shows
 * there.
 */
#include "Classes/Kit/Engines/VELM/VELMEngine.h"

#include "Classes/Kit/Engines/Base/DocCatalog.h"
#include "Classes/Kit/Engines/VELM/VELMCatalog.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "support/common/VirtualClockDriver.h"
#include "support/kit/KitScope.h"
#include "support/kit/KitVelmBooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Engines are locals of the test bodies, so they are destroyed before the two scopes below, which
// belong to the fixture.
class VELMEngineTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test opens a book on engines that
    // did not start.
    void SetUp() override { ASSERT_EQ(m_engines.Started(), 0); }

    // The book opened by a new engine: the open's result in *result.
    std::unique_ptr<CMKVELMEngine> Open(const std::u16string& path, int32_t* result,
                                        const std::optional<std::u16string>& code = std::nullopt)
    {
        // The engine comes back whatever the open answered: tests of failed opens need it to see
        // what it still holds.
        auto engine = std::make_unique<CMKVELMEngine>();
        engine->setDocType(kMKDocVELM);
        *result = engine->openBookfromPath(path, code);
        return engine;
    }

    // Declared ahead of the engine scope, so it is set up first and torn down last. Swapping the
    // two members would swap both orders.
    KitScope m_kit;
    KitVelmEngineScope m_engines;
};

// Page data as the engine's page calls take it: a page number counted from 1, and a rectangle of
// 148 by 210 at the origin, which is the size of the builder's outline pages in millimetres. The
// calls get a bare pointer, so the caller's shared pointer must outlive the call; a temporary
// lasts to the end of its statement.
std::shared_ptr<CMKDocPageData> PageOf(int32_t page)
{
    auto data = std::make_shared<CMKVELMDocPageData>();
    data->setNPageNumber(page);
    data->setRcPage(pf::MakeRect(0, 0, 148, 210));
    return data;
}

} // namespace

// Each entry pairs a device with a mode. The deciding rows are built to differ from the device's
// default: device 0 falls back to reflow, so its first entry {0, 0} giving fixed shows that the
// entry was read, and device 1 falls back to fixed, so {1, 5} giving reflow shows that a mode
// other than 0 or 1 still counts as reflow.
TEST(VELMEngineRulesTest, ReadingModePerDevice)
{
    using Entries = std::optional<std::vector<CMKVELMReadingMode>>;
    const struct {
        int32_t device;
        bool document, reflow;
        Entries entries;
        int32_t strategy;
    } cases[] = {
        // Without a document or a reflow strategy the fixed one, everywhere.
        {0, false, true, Entries({{0, 1}}), kMKStrategyFixed},
        {0, true, false, Entries({{0, 1}}), kMKStrategyFixed},
        {1, true, false, std::nullopt, kMKStrategyFixed},
        // Entries unreadable or none: the device's default.
        {0, true, true, std::nullopt, kMKStrategyReflow},
        {1, true, true, std::nullopt, kMKStrategyFixed},
        {0, true, true, Entries(std::vector<CMKVELMReadingMode>()), kMKStrategyReflow},
        // Only the other device, or only kind 2: the default.
        {0, true, true, Entries({{1, 0}}), kMKStrategyReflow},
        {1, true, true, Entries({{0, 1}}), kMKStrategyFixed},
        {0, true, true, Entries({{2, 0}, {2, 1}}), kMKStrategyReflow},
        {1, true, true, Entries({{2, 1}}), kMKStrategyFixed},
        // The first entry of the device decides.
        {0, true, true, Entries({{1, 1}, {0, 0}, {0, 1}}), kMKStrategyFixed},
        {1, true, true, Entries({{0, 0}, {1, 5}}), kMKStrategyReflow},
    };
    // The rows have no names, so a failure reports its position in the table, counted from 0 with
    // the comment lines left out.
    int row = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(CMKVELMEngine::ChooseReadingStrategy(c.device, c.document, c.reflow, c.entries), c.strategy)
            << "row " << row;
        ++row;
    }
}

// The rows hold the rule from both sides: 0x101, 0x102 and 0x1FF pass with profile 16, while 0x100
// just below and 0x200 just above do not. A plain "at least 0x101" would let 0x200 through, and a
// look at the low byte alone would let 0x002 through. A fitting version with profile 8 or 1 is
// refused as well.
TEST(VELMEngineRulesTest, AnnotationSupportPerVersion)
{
    const struct {
        int32_t version, profile;
        bool supported;
    } cases[] = {{0x102, 16, true}, {0x101, 16, true}, {0x100, 16, false}, {0x200, 16, false},
                 {0x002, 16, false}, {0x102, 8, false},  {0x102, 1, false},  {0x1FF, 16, true}};
    for (const auto& c : cases)
        EXPECT_EQ(CMKVELMEngine::SupportsAnnotation(c.version, c.profile), c.supported) << std::hex << c.version;
}

// The sample-like books of the builder open through the engine: information,
// page count, reading mode and annotation support by version and profile.
TEST_F(VELMEngineTest, OpensBuilderBooks)
{
    const struct {
        int version, profile;
        bool annotations;
    } cases[] = {{0x102, 16, true}, {0x100, 16, false}, {0x102, 8, false}};
    for (const auto& c : cases) {
        VelmBookSpec spec;
        spec.version = c.version;
        spec.profile = c.profile;
        spec.documents[0].title = L"A Walk";
        spec.documents[0].author = L"Orvia";
        spec.documents[0].pages = 3;
        // Version and profile both go into the name, so the three books get separate files. The
        // version is written in decimal: 0x102 with profile 16 becomes book258-16.
        const std::u16string path = m_engines.Write(spec, "book" + std::to_string(c.version) + "-" +
                                                            std::to_string(c.profile));
        ASSERT_FALSE(path.empty());
        int32_t result = -1;
        std::unique_ptr<CMKVELMEngine> engine = Open(path, &result);
        ASSERT_EQ(result, kMKOpened);
        EXPECT_EQ(engine->totalNumber(), 3);
        EXPECT_EQ(engine->totalPageNumber(), 3u);
        EXPECT_TRUE(engine->hasFixedStrategy());
        EXPECT_EQ(engine->enableAnnotation(), c.annotations);
        EXPECT_EQ(engine->xekDoc()->GetLayoutMode(), 3);
        // The const is on the handle, not on what it refers to: getDocInfo fills this dictionary
        // in place, and the checks below read it back through the same handle.
        const pf::CValue info = pf::CValue::Dictionary();
        engine->getDocInfo(info);
        EXPECT_EQ(info.Get(u"title").AsText(), u"A Walk");
        EXPECT_EQ(info.Get(u"author").AsText(), u"Orvia");
        EXPECT_EQ(info.Get(u"publisher").AsText(), u"");
        EXPECT_EQ(info.Get(u"number").AsInteger(), 3);
        std::printf("%s: %s by %s, %lld pages, reading mode %d, catalog %zu entries\n",
                    pf::ToUTF8(path).c_str(), info.Get(u"title").AsUTF8().c_str(),
                    info.Get(u"author").AsUTF8().c_str(), static_cast<long long>(info.Get(u"number").AsInteger()),
                    engine->getCurrentStrategy(), engine->getOutline().Count());
        EXPECT_TRUE(engine->closeBook());
        // The close must let go of the package at once, not only when the engine object is
        // destroyed.
        EXPECT_EQ(engine->xekFile(), nullptr);
    }
}

// An engine opened only for the cover and information stops after the
// reading mode: no annotation store, no bookmarks; it still holds the
// package until its close.
TEST_F(VELMEngineTest, PreOpenReadsInformationOnly)
{
    VelmBookSpec spec;
    spec.documents[0].title = L"Cover Only";
    spec.documents[0].pages = 2;
    const std::u16string path = m_engines.Write(spec, "preopen");
    const int before = CMKDocEngine::openDocumentCount();
    CMKVELMEngine engine;
    // Has to come before the open, since it is the open that stops early because of it.
    engine.setIsPreOpenBook(true);
    ASSERT_EQ(engine.openBookfromPath(path), kMKOpened);
    EXPECT_FALSE(engine.enableAnnotation());
    EXPECT_EQ(engine.annotation(), nullptr);
    // The path stays unset although the open succeeded, one more sign that the steps after the
    // reading mode were skipped.
    EXPECT_FALSE(engine.filePath().has_value());
    // A shortened open still counts as one open document, so whoever reads only the cover must
    // close the engine too.
    EXPECT_EQ(CMKDocEngine::openDocumentCount(), before + 1);
    const pf::CValue info = pf::CValue::Dictionary();
    engine.getDocInfo(info);
    EXPECT_EQ(info.Get(u"title").AsText(), u"Cover Only");
    // The spec sets no cover. Both ways of asking must answer with nothing, as empty data and as
    // an invalid image, and not fail.
    EXPECT_TRUE(engine.getCoverData().empty());
    EXPECT_FALSE(engine.getCover().IsValid());
    engine.closeBook();
    EXPECT_EQ(CMKDocEngine::openDocumentCount(), before);
}

TEST_F(VELMEngineTest, PasswordsAndFailedOpens)
{
    VelmBookSpec spec;
    spec.documents[0].protect = true;
    // Characters outside ASCII, given here as a wide string and below as UTF-16: the two match
    // only if the conversion between them carries every character through.
    spec.documents[0].userPassword = L"密码u";
    spec.documents[0].ownerPassword = L"o";
    spec.documents[0].pages = 2;
    const std::u16string path = m_engines.Write(spec, "locked");
    ASSERT_FALSE(path.empty());
    const int before = CMKDocEngine::openDocumentCount();
    // No code and an empty code are different cases. Without a code the engine answers that it
    // needs one and keeps the package; with an empty code it has been given a wrong one, so the
    // open fails and the package is let go.
    const struct {
        std::optional<std::u16string> code;
        int32_t result;
        bool fileHeld;
    } cases[] = {
        {std::nullopt, kMKOpenNeedsPassword, true},
        {u"wrong", kMKOpenFailed, false},
        {u"", kMKOpenFailed, false},
        {u"密码u", kMKOpened, true},
    };
    for (const auto& c : cases) {
        int32_t result = -1;
        std::unique_ptr<CMKVELMEngine> engine = Open(path, &result, c.code);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(engine->xekFile() != nullptr, c.fileHeld);
        // The count follows the package and not the result: it is one higher for the open that
        // still needs a password as well as for the one that succeeded.
        EXPECT_EQ(CMKDocEngine::openDocumentCount(), before + (c.fileHeld ? 1 : 0));
        if (c.result == kMKOpened) {
            EXPECT_EQ(engine->totalNumber(), 2);
        }
        // Also runs after the failed opens, where nothing is held. The close must then leave the
        // count alone and not take it below where it began.
        engine->closeBook();
        EXPECT_EQ(CMKDocEngine::openDocumentCount(), before);
    }
    int32_t result = -1;
    // The returned engine is dropped at the end of this statement, so the count below is read
    // after its destruction.
    Open(pf::FromUTF8(m_engines.Folder().Join("missing.velm")), &result);
    EXPECT_EQ(result, kMKOpenFailed);
    EXPECT_EQ(CMKDocEngine::openDocumentCount(), before);
}

TEST_F(VELMEngineTest, CustomInformation)
{
    using Items = std::vector<std::pair<std::wstring, std::wstring>>;
    // Custom items override the document's own title and author. The rows show that names match
    // whatever their case and in Chinese too, that the last of several matching items wins
    // ("Second" over "First"), that an empty value overrides nothing, and that an unknown name
    // such as "Other" is passed over. The publisher has no field set beside title and author here,
    // so without an item it is empty.
    const struct {
        Items items;
        const char16_t* title;
        const char16_t* author;
        const char16_t* publisher;
    } cases[] = {
        {{}, u"Doc Title", u"Doc Author", u""},
        {{{L"TITLE", L"Custom"}}, u"Custom", u"Doc Author", u""},
        {{{L"书名", L"书"}, {L"作者", L"人"}, {L"出版社", L"社"}}, u"书", u"人", u"社"},
        {{{L"Title", L"First"}, {L"title", L"Second"}}, u"Second", u"Doc Author", u""},
        {{{L"Author", L""}}, u"Doc Title", u"Doc Author", u""},
        {{{L"Publisher", L"House"}, {L"Other", L"x"}}, u"Doc Title", u"Doc Author", u"House"},
    };
    int n = 0;
    for (const auto& c : cases) {
        VelmBookSpec spec;
        spec.documents[0].title = L"Doc Title";
        spec.documents[0].author = L"Doc Author";
        spec.documents[0].custom = c.items;
        int32_t result = -1;
        std::unique_ptr<CMKVELMEngine> engine = Open(m_engines.Write(spec, "custom" + std::to_string(n++)), &result);
        ASSERT_EQ(result, kMKOpened);
        const pf::CValue info = pf::CValue::Dictionary();
        engine->getDocInfo(info);
        // The number printed is one past the row's index, because n was already raised when the
        // file was named: the first row reports 1 although its book is custom0.
        EXPECT_EQ(info.Get(u"title").AsText(), c.title) << n;
        EXPECT_EQ(info.Get(u"author").AsText(), c.author) << n;
        EXPECT_EQ(info.Get(u"publisher").AsText(), c.publisher) << n;
    }
}

// Each getPage needs its releasePage; the engine's page is taken once and
// given back with the last release.
TEST_F(VELMEngineTest, AcquisitionCounts)
{
    int32_t result = -1;
    std::unique_ptr<CMKVELMEngine> engine = Open(m_engines.Write(KitVelmOutlineBook(3, ""), "pages"), &result);
    ASSERT_EQ(result, kMKOpened);
    // A release with nothing taken must not push the count below zero. Were it remembered as -1,
    // the two getPage calls below would give 1 and not 2.
    engine->releasePage(2);
    EXPECT_FALSE(engine->isParsedPage(2));
    IXEKPage* first = engine->getPage(2);
    ASSERT_NE(first, nullptr);
    // A second getPage hands out the same page object and only raises the count, so the pointer
    // stays good until the matching number of releases.
    EXPECT_EQ(engine->getPage(2), first);
    EXPECT_EQ(engine->parsedPageCount(2), 2);
    engine->releasePage(2);
    EXPECT_TRUE(engine->isParsedPage(2));
    engine->releasePage(2);
    EXPECT_FALSE(engine->isParsedPage(2));
    // One release too many, this time after the page was really given back: it must be ignored
    // just like the one at the start.
    engine->releasePage(2);
    // Pages run from 1 to 3 in this book, so 0 and 4 are the nearest numbers outside. They answer
    // null and, as the check on page 4 shows, leave no count behind that would need a release.
    EXPECT_EQ(engine->getPage(0), nullptr);
    EXPECT_EQ(engine->getPage(4), nullptr);
    EXPECT_FALSE(engine->isParsedPage(4));
    // Pages still held at the close are given back with the book.
    ASSERT_NE(engine->getPage(1), nullptr);
    // Page 1 is still held here on purpose. The close must succeed all the same and clear its
    // count.
    EXPECT_TRUE(engine->closeBook());
    EXPECT_FALSE(engine->isParsedPage(1));
}

TEST_F(VELMEngineTest, PositionsOfAFixedBook)
{
    int32_t result = -1;
    // Ten pages make the percentages easy to follow. Entry A labels pages 3 to 6 and entry B pages
    // 7 to 10, which gives the titles expected below.
    std::unique_ptr<CMKVELMEngine> engine =
        Open(m_engines.Write(KitVelmOutlineBook(10, KitVelmEntry("A", 3) + KitVelmEntry("B", 7)), "positions"),
             &result);
    ASSERT_EQ(result, kMKOpened);
    // The builder's book derives a story from its pages: reflow is the
    // phone's default, and fixed layout is chosen here.
    ASSERT_TRUE(engine->hasReflowStrategy());
    engine->setCurrentStrategy(kMKStrategyFixed);
    engine->createDocCatalog();
    // Asking for the outline builds the catalog on this thread, so the titles are in place before
    // a position looks one up. Left to the background thread, the checks would race with it.
    engine->getDocCatalog()->getOutline();
    const pf::CValue fromPercent = pf::CValue::Dictionary();
    // Half of 10 pages is page 5, which lies between A at 3 and B at 7 and so takes the title A.
    ASSERT_TRUE(engine->getPosfromPercent(0.5f, fromPercent));
    EXPECT_EQ(fromPercent.Get(u"page").AsInteger(), 5);
    EXPECT_EQ(fromPercent.Get(u"totalNumber").AsInteger(), 10);
    EXPECT_EQ(fromPercent.Get(u"catalogInfo").AsText(), u"A");
    const pf::CValue fromData = pf::CValue::Dictionary();
    ASSERT_TRUE(engine->getPositionfromData(PageOf(8).get(), fromData));
    EXPECT_EQ(fromData.Get(u"page").AsInteger(), 8);
    // Page 8 of 10 is 0.8, which has no exact binary form, hence the tolerance.
    EXPECT_NEAR(fromData.Get(u"percent").AsReal(), 0.8, 1e-6);
    EXPECT_EQ(fromData.Get(u"para").AsInteger(), 0);
    EXPECT_EQ(fromData.Get(u"elem").AsInteger(), 0);
    EXPECT_EQ(fromData.Get(u"totalNumber").AsInteger(), 10);
    EXPECT_EQ(fromData.Get(u"catalogInfo").AsText(), u"B");
    // The value is read back as a double but the constant is compared as a float, so it is
    // narrowed first.
    EXPECT_FLOAT_EQ(static_cast<float>(fromData.Get(u"flowScale").AsReal()), CMKVELMEngine::kPhoneFlowScale);
    // In reflow no page count is written.
    engine->setCurrentStrategy(kMKStrategyReflow);
    // A new dictionary is needed: the earlier ones already hold totalNumber, and the check for
    // null would see that old value.
    const pf::CValue reflowed = pf::CValue::Dictionary();
    ASSERT_TRUE(engine->getPosfromPercent(0.5f, reflowed));
    EXPECT_TRUE(reflowed.Get(u"totalNumber").IsNull());
    engine->setCurrentStrategy(kMKStrategyFixed);
    // "page" from a search hit is a text of digits.
    const struct {
        // The page may come as an integer, as text or as a real, and each must lead to the same
        // kind of page number.
        pf::CValue page;
        int32_t number;
    } gotos[] = {{pf::CValue::Integer(4), 4}, {pf::CValue::Text(u"6"), 6}, {pf::CValue::Real(9.0), 9}};
    for (const auto& g : gotos) {
        // Every round starts from page 1, which is none of the targets, so a gotoPosition that
        // changed nothing would fail.
        const std::shared_ptr<CMKDocPageData> data = PageOf(1);
        engine->gotoPosition(data.get(), pf::CValue::Dictionary({{u"page", g.page}}));
        EXPECT_EQ(data->nPageNumber(), g.number);
    }
    std::printf("positions: page %lld percent %.2f catalog %s\n",
                static_cast<long long>(fromData.Get(u"page").AsInteger()), fromData.Get(u"percent").AsReal(),
                fromData.Get(u"catalogInfo").AsUTF8().c_str());
}

// A video under a point answers its kind and identifier, its box, and its
// data written to the caches folder under the identifier (mp4 when the
// data names no plain extension); a video without data writes nothing.
TEST_F(VELMEngineTest, MediaUnderAPoint)
{
    VelmBookSpec spec = KitVelmOutlineBook(1, "");
    VelmBookContent& content = spec.documents[0].content;
    // Video 12 names its file without an extension, which is the case where the written file falls
    // back to mp4. The files listed further down include clip and a.mp3 but no none.mp4, so video
    // 13 can be hit but has no data.
    content.pages[0].res = "<Media><Video ID='12' Type='MP4' UnitWidth='40' UnitHeight='30'><File>clip</File>"
                           "</Video><Video ID='13' Type='MP4' UnitWidth='20' UnitHeight='20'><File>none.mp4"
                           "</File></Video><Audio ID='14' Type='MP3' IconType='Song' UnitWidth='10' UnitHeight='10'><File>a.mp3"
                           "</File></Audio></Media>";
    // The last two numbers of each CTM move the object and the first four leave its size alone.
    // Video 12 thus covers 20 to 60 across and 20 to 50 down, video 13 covers 100 to 120 both
    // ways, and audio 14 covers 100 to 110 across and 180 to 190 down. The points below are chosen
    // inside these boxes, or at 140, 5 outside them.
    content.pages[0].content = "<Layer><PageBlock ID='90'><PageObject ID='111' BaseRef='12' CTM='1 0 0 1 20 20'/>"
                               "<PageObject ID='112' BaseRef='13' CTM='1 0 0 1 100 100'/>"
                               "<PageObject ID='113' BaseRef='14' CTM='1 0 0 1 100 180'/></PageBlock></Layer>";
    content.files = {{L"Pages/Page_0/Res/clip", {1, 2, 3, 4, 5}}, {L"Pages/Page_0/Res/a.mp3", {9}}};
    int32_t result = -1;
    std::unique_ptr<CMKVELMEngine> engine = Open(m_engines.Write(spec, "media"), &result);
    ASSERT_EQ(result, kMKOpened);
    const std::shared_ptr<CMKDocPageData> page = PageOf(1);

    const pf::CValue video = engine->hitTestObject(page.get(), pf::MakePoint(30, 30));
    ASSERT_EQ(video.Kind(), pf::EValueKind::kDictionary);
    EXPECT_EQ(video.Get(u"type").AsInteger(), 2);
    // The identifier is that of the media element, 12, not that of the page object showing it,
    // 111. The cache file is named by it as well.
    EXPECT_EQ(video.Get(u"id").AsInteger(), 12);
    const pf::CValue audio = engine->hitTestObject(page.get(), pf::MakePoint(105, 185));
    EXPECT_EQ(audio.Get(u"type").AsInteger(), 1);
    EXPECT_EQ(audio.Get(u"id").AsInteger(), 14);
    EXPECT_TRUE(engine->hitTestObject(page.get(), pf::MakePoint(140, 5)).IsNull());
    EXPECT_EQ(engine->hitTestObjectBox(page.get(), pf::MakePoint(30, 30)), pf::MakeRect(20, 20, 40, 30));
    EXPECT_TRUE(pf::IsNull(engine->hitTestObjectBox(page.get(), pf::MakePoint(140, 5))));

    const std::optional<std::string> file = engine->createVideoDataFile(page.get(), pf::MakePoint(30, 30));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(std::filesystem::path(*file).filename(), "12.mp4");
    EXPECT_EQ(std::filesystem::path(*file).parent_path(), std::filesystem::path(m_kit.Home().Join("Library/Caches")));
    std::ifstream in(*file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Building the expected string from a literal stops at a zero byte, so the sample data is kept
    // free of zeros.
    EXPECT_EQ(bytes, std::string("\x01\x02\x03\x04\x05"));
    EXPECT_FALSE(engine->createVideoDataFile(page.get(), pf::MakePoint(110, 110)).has_value());
    EXPECT_FALSE(std::filesystem::exists(m_kit.Home().Join("Library/Caches/13.mp4")));
    // The audio does have data in the package, yet it is no video, so no file is made for it.
    EXPECT_FALSE(engine->createVideoDataFile(page.get(), pf::MakePoint(105, 185)).has_value());
    // Every lookup gave its page back.
    EXPECT_FALSE(engine->isParsedPage(1));
}

// Videos a book describes badly, each alone on a page, through the engine's
// media answers: a path climbing out of the page's folder or naming a file
// of the disk, a part the package lacks, no file at all, rectangles of
// negative, huge or overflowing size. Nothing outside the book is read, a
// file is written only into the caches folder and only for data the book
// holds, and a box is finite or null.
TEST_F(VELMEngineTest, HostileVideos)
{
    // A real file with other contents, outside the package. The disk path row needs it to exist:
    // if it did not, that row would pass simply because there was nothing to read.
    const std::string secret = m_kit.Home().WriteFile("secret.mp4", "outside the book");
    const struct {
        const char* name;
        // Each text starts inside the opening tag, after the type, and leaves the closing Video
        // tag to the loop below. That is why the row without a file ends right after its
        // attributes.
        std::string video; // the Video element's attributes and File
        bool written;      // a file is made in the caches
    } cases[] = {
        {"plain", "UnitWidth='40' UnitHeight='30'><File>clip.mp4</File>", true},
        {"climbs out", "UnitWidth='40' UnitHeight='30'><File>../../../../../../secret.mp4</File>", false},
        {"disk path", "UnitWidth='40' UnitHeight='30'><File>" + secret + "</File>", false},
        {"no such part", "UnitWidth='40' UnitHeight='30'><File>none.mp4</File>", false},
        {"no file", "UnitWidth='40' UnitHeight='30'>", false},
        {"negative size", "UnitWidth='-40' UnitHeight='-30'><File>clip.mp4</File>", true},
        {"huge size", "UnitWidth='1e300' UnitHeight='1e300'><File>clip.mp4</File>", true},
        {"overflowing size", "UnitWidth='1e308' UnitHeight='1e308'><File>clip.mp4</File>", true},
    };
    VelmBookSpec spec = KitVelmOutlineBook(static_cast<int>(std::size(cases)), "");
    VelmBookContent& content = spec.documents[0].content;
    for (size_t n = 0; n < std::size(cases); ++n) {
        // Row n becomes video 20 + n on page n + 1, so each row has its own cache file name, from
        // 20.mp4 to 27.mp4, and one row's file cannot be taken for another's.
        const std::string id = std::to_string(20 + n);
        // The last one's matrix takes its box past the largest double.
        const std::string scale = n + 1 == std::size(cases) ? "1e10" : "1";
        content.pages[n].res = "<Media><Video ID='" + id + "' Type='MP4' " + cases[n].video + "</Video></Media>";
        // In the last row 1e308 times 1e10 is beyond what a double holds, about 1.8e308, and
        // becomes infinite. The huge row before it keeps a scale of 1, so its 1e300 is still
        // finite.
        content.pages[n].content = "<Layer><PageBlock ID='90'><PageObject ID='111' BaseRef='" + id +
                                   "' CTM='" + scale + " 0 0 " + scale + " 20 20'/></PageBlock></Layer>";
        const std::wstring folder = L"Pages/Page_" + std::to_wstring(n) + L"/Res/";
        // Every page gets clip.mp4, also where the row names something else. A row that must write
        // nothing therefore fails to find its data because of the name it gives, not because the
        // folder is empty.
        content.files.push_back({folder + L"clip.mp4", {1, 2, 3, 4, 5}});
    }
    int32_t result = -1;
    std::unique_ptr<CMKVELMEngine> engine = Open(m_engines.Write(spec, "hostile-media"), &result);
    ASSERT_EQ(result, kMKOpened);
    const std::filesystem::path caches = m_kit.Home().Join("Library/Caches");
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].name);
        const std::shared_ptr<CMKDocPageData> page = PageOf(static_cast<int32_t>(n + 1));
        // The negative box lies left of and above its origin.
        for (const pf::CPoint at : {pf::MakePoint(30, 30), pf::MakePoint(10, 10)}) {
            // Null is a fair answer for a point that hits nothing or a box that cannot be
            // expressed. Otherwise all four numbers must be finite, so an infinity or a NaN in any
            // of them fails.
            const pf::CRect box = engine->hitTestObjectBox(page.get(), at);
            EXPECT_TRUE(pf::IsNull(box) || (std::isfinite(box.origin.x) && std::isfinite(box.origin.y) &&
                                            std::isfinite(box.size.width) && std::isfinite(box.size.height)));
            const std::optional<std::string> file = engine->createVideoDataFile(page.get(), at);
            if (!file)
                continue;
            // Getting this far means a file was made, so the row must be one that may have one,
            // and the bytes checked below must be the package's five and not those of the file
            // outside.
            EXPECT_TRUE(cases[n].written);
            EXPECT_EQ(std::filesystem::path(*file).parent_path(), caches);
            std::ifstream in(*file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes, std::string("\x01\x02\x03\x04\x05"));
        }
        // The written flag permits a file more than it demands one. Rows marked false must leave
        // none, so 21.mp4 may not exist, while of the rows marked true only the first, the plain
        // one, has to have made its file.
        const bool made = std::filesystem::exists(caches / (std::to_string(20 + n) + ".mp4"));
        // The plain video is the control: its data does reach the caches.
        EXPECT_TRUE(cases[n].written ? made || n > 0 : !made);
    }
    // Nothing but the videos' files was written beside the caches' own.
    for (const auto& entry : std::filesystem::directory_iterator(caches)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.size() > 4 && name.substr(name.size() - 4) == ".mp4") << name;
    }
    EXPECT_FALSE(engine->isParsedPage(1));
}

// An open that does not open the book says where it stopped, with the
// engine's code; asked to, it keeps a package whose document does not open,
// and still answers that it failed.
TEST_F(VELMEngineTest, OpenFailuresSayWhereTheyStopped)
{
    VelmBookSpec locked;
    locked.documents[0].protect = true;
    locked.documents[0].userPassword = L"u";
    locked.documents[0].ownerPassword = L"o";
    const std::u16string lockedPath = m_engines.Write(locked, "locked");
    const std::u16string partlessPath = m_engines.WritePartless("partless");
    const std::u16string missing = pf::FromUTF8(m_engines.Folder().Join("missing.velm"));
    const struct {
        const std::u16string* path;
        std::optional<std::u16string> code;
        int32_t result;
        CMKVELMOpenFailure::EStep step;
        // -1 stands for a nonzero code whose exact value is left open. Other values must match
        // exactly, and 0 means the engine gave no code.
        int failureCode;
        // What an engine not told to keep packages still holds after the open. For a failed
        // document the second round replaces this value with the keep flag.
        bool kept;
    } cases[] = {
        {&missing, std::nullopt, kMKOpenFailed, CMKVELMOpenFailure::kPackage, -1, false},
        {&lockedPath, std::nullopt, kMKOpenNeedsPassword, CMKVELMOpenFailure::kNeedsPassword, 0, true},
        {&lockedPath, u"x", kMKOpenFailed, CMKVELMOpenFailure::kDocument, IXEKVELMFile::kWrongPassword, false},
        {&lockedPath, u"u", kMKOpened, CMKVELMOpenFailure::kNone, 0, true},
        {&partlessPath, std::nullopt, kMKOpenFailed, CMKVELMOpenFailure::kDocument, -1, false},
    };
    // The whole table runs twice, so the rows that keep does not concern are also shown to be
    // unchanged by it: a missing package is never held, and one waiting for its password is held
    // either way.
    for (const bool keep : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(pf::ToUTF8(*c.path) + (keep ? " kept" : ""));
            CMKVELMEngine engine;
            engine.setDocType(kMKDocVELM);
            // Set before the open, because it is during the open that a failed document's package
            // is either dropped or kept.
            engine.setKeepsPackage(keep);
            EXPECT_EQ(engine.openBookfromPath(*c.path, c.code), c.result);
            const CMKVELMOpenFailure& failure = engine.openFailure();
            EXPECT_EQ(failure.step, c.step);
            if (c.failureCode >= 0) {
                EXPECT_EQ(failure.code, c.failureCode);
            } else {
                EXPECT_NE(failure.code, 0);
            }
            // Only a failed document leaves the package to a keeping engine.
            const bool held = c.step == CMKVELMOpenFailure::kDocument ? keep : c.kept;
            // With keep set, the wrong password and the partless package leave the file present
            // and the document null, although the result is still a failure. A caller must
            // therefore check the document and not conclude from the file alone that the book is
            // open.
            EXPECT_EQ(engine.xekFile() != nullptr, held);
            EXPECT_EQ(engine.xekDoc() != nullptr, c.result == kMKOpened);
            // Called for every row, since a kept package outlasts a failed open and is given back
            // by the close.
            engine.closeBook();
        }
    }
}

}  // namespace ORVIA_UNITY_ID
