// The reading screen over the real kit: the kit's own pagination passes of
// a TXT and an EPUB book, their lists kept in the cache, and the screen torn
// down while a pass runs, before the kit stops.
#include "Classes/BookViewer/ReadingViewController.h"
#include "Classes/BookViewer/SearchViewController.h"

#include "Classes/BookViewer/ReadingViewHost.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Scene/OrviaKit.h"
#include "Classes/Kit/Scene/OrviaKitScene.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/Window.h"
#include "support/kit/KitScope.h"
#include "tests/support/fonts/ResourceFontConfig.h"
#include "tests/support/render/PageCompare.h"
#include "tests/support/views/LibraryFixture.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ORVIA_UNITY_ID {

class ReadingViewKitTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        loop = std::make_unique<pf::CRunLoop>(clock);
        pf::SetMainRunLoop(loop.get());
        ASSERT_TRUE(OrviaKit::initialize());
        model = std::make_shared<BookSrcData>();
        model->setDatabaseOpener([this] { return std::make_shared<BookDatabase>(DatabaseFile()); });
        model->initMembers();
    }
    void TearDown() override
    {
        screen.reset();
        model.reset();
        loop->RunOnce();
        OrviaKit::destroy();
        pf::SetMainRunLoop(nullptr);
        loop.reset();
        LibraryFixture::TearDown();
    }
    std::u16string Book(const std::string& from, const std::string& name)
    {
        const std::string path = folder.Join("Documents/" + name);
        EXPECT_EQ(pf::CFileManager::Copy(from, path), 0) << from;
        model->addLocalBook(pf::FromUTF8(path));
        return pf::FromUTF8(path);
    }
    void Open(const std::u16string& path)
    {
        screen = ReadingViewController::initWithNibName("ReadingViewController");
        screen->setBookPath(path);
        screen->setBookSrcData(model);
        screen->View();
        clock.Advance(ReadingViewController::kOpenDelay);
        loop->RunOnce();
    }
    // The main loop run in real time until the pagination is answered.
    bool Paginated()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (screen->pageBreakStatus() != ReadingViewController::kPagesDone) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            loop->RunOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    KitScope kit;
    pf::CVirtualClock clock;
    std::unique_ptr<pf::CRunLoop> loop;
    std::shared_ptr<BookSrcData> model;
    std::shared_ptr<ReadingViewController> screen;
};

// Each book is paginated by the kit once; opened again, the cache answers
// and the kit pages by the same list.
TEST_F(ReadingViewKitTest, PaginatedOnceThenCached)
{
    const struct {
        std::string from;
        const char* name;
    } books[] = {{ORVIA_SOURCE_DIR "/Resource/Sample/sample.txt", "sample.txt"},
                 {ORVIA_RESOURCE_DIR "/../pages/sample.epub", "sample.epub"}};
    for (const auto& b : books) {
        const std::u16string path = Book(b.from, b.name);
        Open(path);
        ASSERT_NE(screen->scene(), nullptr) << b.name;
        ASSERT_NE(screen->pageBreakStatus(), ReadingViewController::kPagesDone) << b.name;
        ASSERT_TRUE(Paginated()) << b.name;
        const auto made = screen->pagesBreakInfo();
        ASSERT_TRUE(made && CPageBreakCache::IsPaginated(*made)) << b.name;
        EXPECT_EQ(CMKSettingData::sharedSetting()->pagesBreakInfo(), made) << b.name;
        screen->backToBookMgr();
        screen.reset();

        CMKSettingData::sharedSetting()->setPagesBreakInfo(std::nullopt);
        Open(path);
        EXPECT_EQ(screen->pageBreakStatus(), ReadingViewController::kPagesDone) << b.name << ": from the cache";
        EXPECT_EQ(CMKSettingData::sharedSetting()->pagesBreakInfo(), made) << b.name;
        screen->backToBookMgr();
        screen.reset();
    }
}

// The line styles the kit hands back when its scene closes go into the
// settings (a pure red one does not: a component is 0.0).
TEST_F(ReadingViewKitTest, ClosingSceneHandsBackStyles)
{
    const std::u16string path = Book(ORVIA_SOURCE_DIR "/Resource/Sample/sample.txt", "sample.txt");
    Open(path);
    ASSERT_NE(screen->scene(), nullptr);
    CMKSettingData::sharedSetting()->setUnderlineStyle(OrviaKitAnnObjectStyle::initStyleWithRed(0.2f, 0.4f, 0.6f, 1, 3));
    CMKSettingData::sharedSetting()->setHighlightStyle(OrviaKitAnnObjectStyle::initStyleWithRed(1, 0, 0, 1));
    BookSettingData& settings = *screen->settingViewController()->settingData();
    const Color before = *settings.highlightAnnotaionLine->lineColor;
    screen->backToBookMgr();
    EXPECT_FLOAT_EQ(settings.underAnnotationline->lineColor->colorG, 0.4f);
    EXPECT_EQ(settings.underAnnotationline->lineStyle, 3);
    EXPECT_FLOAT_EQ(settings.highlightAnnotaionLine->lineColor->colorR, before.colorR);
    EXPECT_FLOAT_EQ(settings.highlightAnnotaionLine->lineColor->colorG, before.colorG);
}

// The screen goes while the kit paginates its EPUB book (the application
// ending with the book open): the scene closes before the kit stops.
TEST_F(ReadingViewKitTest, ScreenGoesWhilePaginating)
{
    const std::u16string path = Book(ORVIA_RESOURCE_DIR "/../pages/sample.epub", "sample.epub");
    for (int round = 0; round < 3; ++round) {
        Open(path);
        ASSERT_NE(screen->scene(), nullptr);
        for (int i = 0; i < round * 5; ++i) {
            loop->RunOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        screen->removePageBreakInfo();
        screen.reset();
        loop->RunOnce();
    }
}

// The search screen's steps run the kit's search on the search queue's
// thread: every hit's match is the word; with nothing selected the menu's
// share and search are the screen's, not the kit's.
TEST_F(ReadingViewKitTest, SearchAndMenuThroughTheKit)
{
    const std::u16string path = Book(ORVIA_SOURCE_DIR "/Resource/Sample/sample.txt", "sample.txt");
    Open(path);
    ASSERT_NE(screen->scene(), nullptr);
    ASSERT_TRUE(Paginated());
    screen->searching();
    SearchViewController* search = screen->searchViewController().get();
    ASSERT_NE(search, nullptr);
    search->searchBar()->SetText(u"the");
    search->SearchButtonClicked(*search->searchBar());
    search->waitForSteps();
    while (search->bHasMore()) {
        search->doSearchingMore();
        search->waitForSteps();
    }
    loop->RunOnce();
    const std::vector<pf::CValue> hits = search->searchResults();
    ASSERT_FALSE(hits.empty());
    for (const pf::CValue& hit : hits) {
        const std::u16string text = hit.Get(u"contentText").AsText();
        const auto begin = size_t(hit.Get(u"matchbegin").AsInteger());
        const auto length = size_t(hit.Get(u"matchlength").AsInteger());
        ASSERT_LE(begin + length, text.size());
        std::u16string match = text.substr(begin, length);
        for (char16_t& c : match)
            c = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
        EXPECT_EQ(match, u"the");
    }
    EXPECT_EQ(screen->scene()->getSelectText(), std::nullopt);
    EXPECT_FALSE(screen->scene()->performMenuAction("selectShareItem:"));
    EXPECT_TRUE(screen->performMenuAction("selectAllTextItem:"));
    screen->backToBookMgr();
}


namespace {

ColourPicture PictureOf(const pf::CImage& shot)
{
    cairo_surface_t* surface = shot.Surface();
    cairo_surface_flush(surface);
    return ColourOf(cairo_image_surface_get_data(surface), shot.PixelWidth(), shot.PixelHeight(),
                    cairo_image_surface_get_stride(surface));
}

} // namespace

// What the reader sees once the kit has drawn: a PDF page cut to its crops,
// and a reflowed book in the four themes of the environment panel. The
// window is drawn in real time until two pictures 150 ms apart agree.
class ReadingDisplayKitTest : public ReadingViewKitTest {
protected:
    void SetUp() override
    {
        UseResourceFontConfig();
        ReadingViewKitTest::SetUp();
    }
    void TearDown() override
    {
        pf::CApplication::Shared().SetKeyWindow(nullptr);
        window.reset();
        ReadingViewKitTest::TearDown();
    }
    void Shown(const std::u16string& path)
    {
        Open(path);
        window = pf::CWindow::Create(screen->View()->Bounds());
        window->SetRootViewController(screen);
        pf::CApplication::Shared().SetKeyWindow(window);
    }
    pf::CImage Settled()
    {
        pf::CImage last;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            for (int i = 0; i < 150; ++i) {
                loop->RunOnce();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            window->LayoutIfNeeded();
            pf::CImage shot = pf::SnapshotView(*window, 0.5f);
            if (last && CompareColours(PictureOf(shot), PictureOf(last), 0).agree == 1.0)
                return shot;
            last = shot;
        }
        return last;
    }
    std::string Golden(const std::string& name)
    {
        return std::string(ORVIA_TEST_DATA_DIR) + "/Classes/BookViewer/" + name + ".png";
    }
    std::shared_ptr<pf::CWindow> window;
};

TEST_F(ReadingDisplayKitTest, CroppedPageLooksAsItsSnapshot)
{
    Shown(Book(ORVIA_RESOURCE_DIR "/../pages/sample.pdf", "sample.pdf"));
    ASSERT_NE(screen->scene(), nullptr);
    const pf::CImage whole = Settled();
    screen->showCrops();
    const auto display = screen->displayAreaViewController();
    ASSERT_NE(display, nullptr);
    const pf::CRect page = display->rectPageOriginal();
    ASSERT_GT(page.size.width, 0);
    // The middle half of the page, top-down as the crop screen works.
    display->setRectPageCrops(pf::MakeRect(page.size.width / 4, page.size.height / 4, page.size.width / 2,
                                           page.size.height / 2));
    display->actionConfirm();
    const pf::CImage cropped = Settled();
    ASSERT_TRUE(cropped);
    EXPECT_LT(CompareColours(PictureOf(cropped), PictureOf(whole), 24).agree, 0.9) << "the page is drawn cropped";
    EXPECT_TRUE(MatchesSnapshot(PictureOf(cropped), Golden("display-cropped-page")));
}

TEST_F(ReadingDisplayKitTest, ThemesOnAReflowedBookLookAsTheirSnapshots)
{
    Shown(Book(ORVIA_SOURCE_DIR "/Resource/Sample/sample.txt", "sample.txt"));
    ASSERT_NE(screen->scene(), nullptr);
    ASSERT_TRUE(Paginated());
    const struct {
        int32_t theme;
        const char* name;
    } themes[] = {{7, "display-theme-parchment"}, {2, "display-theme-green"}, {8, "display-theme-night"},
                  {0, "display-theme-default"}};
    for (const auto& t : themes) {
        SCOPED_TRACE(t.name);
        screen->readingThemeOptionChanged(t.theme);
        const pf::CImage shot = Settled();
        ASSERT_TRUE(shot);
        EXPECT_TRUE(MatchesSnapshot(PictureOf(shot), Golden(t.name)));
    }
}

}  // namespace ORVIA_UNITY_ID
