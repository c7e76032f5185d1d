#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/Controls/Slider.h"
#include "Platform/Views/Window.h"
#include "tests/support/views/ReadingScreenFixture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace ORVIA_UNITY_ID {

using Breaks = std::vector<int64_t>;

class TurningRoot : public pf::CViewController {
public:
    unsigned SupportedInterfaceOrientations() override { return pf::kOrientationMaskAll; }
};

class ReadingViewControllerPagesBreakTest : public ReadingScreenFixture {
protected:
    std::shared_ptr<CMKSettingData> Kit() { return CMKSettingData::sharedSetting(); }
    int Starts()
    {
        const auto calls = Scene()->Calls();
        return int(std::count(calls.begin(), calls.end(), "startProcessPagesBreak"));
    }
    bool Settled() { return RunUntil([&] { return screen->pageBreakStatus() == ReadingViewController::kPagesDone; }); }
    std::optional<CPageBreakCache> File(bool epub = false)
    {
        std::string text;
        if (pf::ReadWholeFile(screen->createPageBreakPath(), 1 << 20, text) != 0)
            return std::nullopt;
        return CPageBreakCache::Parse(text, epub);
    }
    // The cache of a book written before it is opened.
    void WriteCache(const std::u16string& book, const std::string& text, float scale = 1.0f)
    {
        const std::string name = pf::ToUTF8(book.substr(book.find_last_of(u'/') + 1));
        const std::string folder = ORGloble::getLibraryPath() + "/UserData/PagesBreak/LocalBooks/" + name;
        pf::CFileManager::MakeFolder(folder, true);
        ASSERT_EQ(pf::WriteFileAtomically(CPageBreakCache::FileName(folder, name, scale), text), 0);
    }
    void Rotate(pf::EInterfaceOrientation orientation)
    {
        if (!window) {
            window = pf::CWindow::Create(pf::MakeRect(0, 0, 320, 480));
            window->SetRootViewController(std::make_shared<TurningRoot>());
            pf::CApplication::Shared().SetKeyWindow(window);
        }
        ASSERT_TRUE(window->RotateTo(orientation));
    }
    void TearDown() override
    {
        window.reset();
        ReadingScreenFixture::TearDown();
    }
    std::shared_ptr<pf::CWindow> window;
};

// A TXT book paginated once: the breaks land in the file of its scale under
// the portrait key, the kit pages by them and the slider runs over the
// pages; opened again, the cache answers and nothing is paginated.
TEST_F(ReadingViewControllerPagesBreakTest, PaginatedOnceThenCached)
{
    Script().pagesBreak = {0, 1200, 2400};
    const std::u16string path = Book("a.txt");
    Open(path);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Starts(), 1);
    const auto file = File();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Breaks(u"portrait"), (Breaks{0, 1200, 2400}));
    EXPECT_EQ(file->Breaks(u"landscape@single"), Breaks{-1});
    EXPECT_NE(screen->createPageBreakPath().find("/UserData/PagesBreak/LocalBooks/a.txt/a.txt_1.00.json"),
              std::string::npos);
    EXPECT_EQ(Kit()->pagesBreakInfo(), (Breaks{0, 1200, 2400}));
    EXPECT_FALSE(Kit()->bEnablePagesBreak());
    EXPECT_FLOAT_EQ(screen->slider()->MaximumValue(), 3);
    EXPECT_FLOAT_EQ(screen->slider()->MinimumValue(), 1);
    EXPECT_FALSE(screen->slider()->IsHidden());
    EXPECT_TRUE(screen->progressView()->IsHidden());
    // The record counted the pages before any layout; leaving, it takes the
    // count the slider shows.
    screen->backToBookMgr();
    EXPECT_EQ(model->bookDatabaseQuery()->getFileBaseFullInfoByPath(path)->totalNo(), std::optional<int64_t>(3));
    screen.reset();

    Kit()->setPagesBreakInfo(std::nullopt);
    Open(path);
    Drain();
    EXPECT_EQ(Starts(), 0);
    EXPECT_EQ(screen->pageBreakStatus(), ReadingViewController::kPagesDone);
    EXPECT_EQ(Kit()->pagesBreakInfo(), (Breaks{0, 1200, 2400}));
    EXPECT_TRUE(screen->progressView()->IsHidden());
}

// An EPUB book's slider runs to its last total; a one-page TXT book's [0]
// counts as paginated.
TEST_F(ReadingViewControllerPagesBreakTest, SliderRangeAndOnePage)
{
    const std::u16string epub = Book("b.epub");
    WriteCache(epub, R"({"version":"1.0","pageBreaks":{"portrait":[3,9,14],"landscape@single":[-1],"landscape@double":[-1]}})");
    Open(epub);
    EXPECT_EQ(Starts(), 0);
    EXPECT_FLOAT_EQ(screen->slider()->MaximumValue(), 14);
    screen.reset();
    const std::u16string one = Book("one.txt");
    WriteCache(one, R"({"version":"1.0","pageBreaks":{"portrait":[0],"landscape@single":[-1],"landscape@double":[-1]}})");
    Open(one);
    EXPECT_EQ(Starts(), 0);
    EXPECT_EQ(Kit()->pagesBreakInfo(), Breaks{0});
}

// A damaged cache (cut short, or holding what no pagination gives) reads
// as not paginated: none of it reaches the kit, the book is paginated and
// the file rewritten.
TEST_F(ReadingViewControllerPagesBreakTest, DamagedCacheIsPaginatedAgain)
{
    const char* damaged[] = {R"({"version":"1.0","pageBreaks":{"portrait":[0,12)",
                             R"({"version":"1.0","pageBreaks":{"portrait":[0,-40,90]}})",
                             R"({"version":"1.0","pageBreaks":{"portrait":[0,"x"]}})"};
    Script().pagesBreak = {0, 500};
    for (const char* text : damaged) {
        const std::u16string path = Book("d.txt");
        WriteCache(path, text);
        Kit()->setPagesBreakInfo(Breaks{77});
        Open(path);
        ASSERT_TRUE(Settled()) << text;
        EXPECT_EQ(Starts(), 1) << text;
        EXPECT_EQ(Kit()->pagesBreakInfo(), (Breaks{0, 500})) << text;
        const auto file = File();
        ASSERT_TRUE(file) << text;
        EXPECT_EQ(file->Breaks(u"portrait"), (Breaks{0, 500}));
        screen.reset();
    }
}

// The kit's one-entry answers: -1001 and an empty list stop like a cancel
// (slider back in percent, no restart); -1003 takes the cache loaded for the
// question.
TEST_F(ReadingViewControllerPagesBreakTest, KitAnswers)
{
    for (const Breaks& answer : {Breaks{-1001}, Breaks{}}) {
        Script().pagesBreak = answer;
        Open(Book("s.txt"));
        ASSERT_TRUE(Settled());
        Drain();
        EXPECT_EQ(Starts(), 1);
        EXPECT_EQ(screen->pagesBreakInfo(), Breaks{-1});
        EXPECT_FLOAT_EQ(screen->slider()->MaximumValue(), 1);
        EXPECT_TRUE(screen->progressView()->IsHidden());
        EXPECT_FALSE(Kit()->pagesBreakInfo());
        screen.reset();
    }
    // The cache of the scale appears while the question is on its way:
    // the kit answers -1003 and the screen takes what it loaded.
    const std::u16string path = Book("h.txt");
    Open(path);
    screen->removePageBreakInfo();
    ASSERT_TRUE(Settled());
    screen->isPageBreakExists(1.0f);
    screen->savePageBreakJSON({0, 10, 20}, std::u16string(u"portrait"));
    EXPECT_TRUE(screen->isPageBreakExists(1.0f));
    screen->savePagesBreakInfo({CPageBreakCache::kCacheExists});
    EXPECT_EQ(Kit()->pagesBreakInfo(), (Breaks{0, 10, 20}));
    EXPECT_FLOAT_EQ(screen->slider()->MaximumValue(), 3);
}

// The reader's cancel stays a cancel when the kit confirms with -1002; a
// layout change during a pagination stops it with status 0, and the kit's
// -1002 restarts it at once, over a folder without the old files.
TEST_F(ReadingViewControllerPagesBreakTest, CancelAgainstRestart)
{
    auto hold = std::make_shared<std::atomic<bool>>(true);
    Script().pagesHold = hold;
    Script().pagesBreak = {0, 700};
    const std::u16string path = Book("c.txt");
    Open(path);
    ASSERT_TRUE(RunUntil([&] { return screen->pageBreakStatus() == ReadingViewController::kPagesRunning; }));
    // The progress shows in the slider bar, with the controls.
    screen->toolBarAnimition();
    EXPECT_FALSE(screen->progressView()->IsHidden());
    screen->cancelPageBreak(u"button");
    Drain();
    EXPECT_EQ(screen->pageBreakStatus(), ReadingViewController::kPagesDone);
    EXPECT_EQ(Starts(), 1) << "no restart after the reader's cancel";
    EXPECT_TRUE(screen->progressView()->IsHidden());
    screen.reset();

    Open(path);
    ASSERT_TRUE(RunUntil([&] { return screen->pageBreakStatus() == ReadingViewController::kPagesRunning; }));
    const std::string folder = screen->createPageBreakPath();
    screen->setTXTLineSpacing(1.5f);
    EXPECT_EQ(screen->pageBreakStatus(), ReadingViewController::kPagesIdle);
    EXPECT_FALSE(pf::CFileManager::Exists(folder)) << "the old files are gone";
    ASSERT_TRUE(RunUntil([&] { return Starts() == 2; }));
    hold->store(false);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Kit()->pagesBreakInfo(), (Breaks{0, 700}));
}

// A result whose file cannot be written leaves the slider in percent and
// the kit without breaks; a new scale makes a fresh file of that scale.
TEST_F(ReadingViewControllerPagesBreakTest, FailedWriteAndNewScale)
{
    Script().pagesBreak = {0, 300};
    auto hold = std::make_shared<std::atomic<bool>>(true);
    Script().pagesHold = hold;
    const std::u16string path = Book("w.txt");
    Open(path);
    ASSERT_TRUE(RunUntil([&] { return screen->pageBreakStatus() == ReadingViewController::kPagesRunning; }));
    // A folder where the file should go: the write fails.
    const std::string file = screen->createPageBreakPath();
    pf::CFileManager::Remove(file);
    pf::CFileManager::MakeFolder(file + "/blocked", true);
    hold->store(false);
    ASSERT_TRUE(Settled());
    Drain();
    EXPECT_FALSE(Kit()->pagesBreakInfo());
    EXPECT_FLOAT_EQ(screen->slider()->MaximumValue(), 1);
    EXPECT_TRUE(screen->progressView()->IsHidden());
    pf::CFileManager::Remove(file);

    // The scale of the question wins: its file is made afresh.
    EXPECT_FALSE(screen->isPageBreakExists(1.25f));
    EXPECT_FLOAT_EQ(screen->fCurrentSacle(), 1.25f);
    const auto fresh = File();
    ASSERT_TRUE(fresh);
    EXPECT_NE(screen->createPageBreakPath().find("w.txt_1.25.json"), std::string::npos);
    EXPECT_EQ(fresh->Breaks(u"portrait"), Breaks{-1});
}

// The key follows the orientation: landscape is one column on phones and
// two on tablets set to two columns.
TEST_F(ReadingViewControllerPagesBreakTest, OrientationKeys)
{
    Open(Book("k.epub"));
    EXPECT_EQ(screen->currentPageAction(), u"portrait");
    Rotate(pf::EInterfaceOrientation::kLandscapeLeft);
    EXPECT_EQ(screen->currentPageAction(), u"landscape@single");
    screen->settingViewController()->settingData()->columnMode = 1;
    EXPECT_EQ(screen->currentPageAction(), u"landscape@single");
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    EXPECT_EQ(screen->currentPageAction(), u"landscape@double");
    Rotate(pf::EInterfaceOrientation::kPortraitUpsideDown);
    EXPECT_EQ(screen->currentPageAction(), u"portrait");
    // A PDF book has no key.
    Open(Book("p.pdf"));
    EXPECT_EQ(screen->currentPageAction(), std::nullopt);
}

}  // namespace ORVIA_UNITY_ID
