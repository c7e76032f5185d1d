#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/BookViewer/ReadingCatalogViewController.h"
#include "Classes/BookViewer/ReadingContentsViewController.h"
#include "Platform/Foundation/Text.h"
#include "Platform/System/UsageStatistics.h"
#include "Platform/Views/Controls/TextField.h"
#include "Platform/Views/Popover.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/Window.h"
#include "tests/support/fonts/ResourceFontConfig.h"
#include "tests/support/render/PageCompare.h"
#include "tests/support/views/ReadingScreenFixture.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace ORVIA_UNITY_ID {

// Fontconfig reads its configuration once, when a process first asks it:
// pointed at the resource fonts before any test runs, the snapshots' text is
// drawn in the same font whichever tests ran before them.
const bool kResourceFonts = (UseResourceFontConfig(), true);

int CountOf(const std::vector<std::string>& calls, const std::string& name)
{
    return int(std::count(calls.begin(), calls.end(), name));
}

class ReadingContentsHooksTest : public ReadingScreenFixture {};

// A TXT book's catalog asked for from the contents box: the kit's progress
// and completion arrive on its catalog thread and reach the list on the
// main thread; a book without chapters then shows no button.
TEST_F(ReadingContentsHooksTest, TxtCatalogThroughTheKitThread)
{
    Script().catalogSteps = 3;
    Open(Book("a.txt"));
    screen->showReadingContents();
    ReadingContentsViewController* box = screen->readingContents().get();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(screen->PresentedViewController(), box);
    EXPECT_EQ(box->TabButton(ReadingContentsViewController::kAnnButtonTag), nullptr);
    ReadingCatalogViewController* list = box->catalogList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentGenerateOutlineStatus(), ReadingCatalogViewController::kNoCatalog);
    EXPECT_EQ(CountOf(Scene()->Calls(), "getAnnotationViewController"), 0);

    Script().catalogTitles = {u"Chapter 1", u"Chapter 2"};
    JoinSceneThreads();
    pf::CUsageStatistics::Reset();
    list->generateOutline();
    EXPECT_EQ(pf::CUsageStatistics::Events().size(), 1u);
    ASSERT_TRUE(
        RunUntil([&] { return list->currentGenerateOutlineStatus() == ReadingCatalogViewController::kGenerated; }));
    // The double answers its catalog from the script it was made with: no
    // titles then, so the generated catalog has no chapters.
    EXPECT_EQ(list->outlinesArray().Count(), 0u);
    EXPECT_FLOAT_EQ(list->process(), 1.0f);
    EXPECT_TRUE(list->generationButton()->IsHidden());
    EXPECT_TRUE(list->clearButton()->IsHidden());
}

// VELM and PDF books get the annotation tab from the scene; a catalog entry
// chosen on a phone moves the book, is remembered and closes the box.
TEST_F(ReadingContentsHooksTest, EntriesAndAnnotationsThroughTheScene)
{
    Script().catalogTitles = {u"One", u"Two", u"Three"};
    Open(Book("a.pdf"));
    screen->showReadingContents();
    ReadingContentsViewController* box = screen->readingContents().get();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(CountOf(Scene()->Calls(), "getAnnotationViewController"), 1);
    ASSERT_NE(box->annViewController(), nullptr);
    ReadingCatalogViewController* list = box->catalogList();
    ASSERT_EQ(list->outlinesArray().Count(), 3u);
    EXPECT_EQ(list->currentGenerateOutlineStatus(), ReadingCatalogViewController::kNoCatalog);
    EXPECT_TRUE(list->generationButton()->IsHidden() || list->generationButton()->Frame().size.width == 0);
    list->DidSelectRow(*list->tableView(), {0, 2});
    EXPECT_EQ(Scene()->Page(), 3);
    EXPECT_EQ(screen->currentSliderAction(), ReadingViewController::kSliderJumped);
    clock.Advance(1);
    EXPECT_EQ(screen->PresentedViewController(), nullptr);
    // Made once, kept: the second opening shows the same box.
    screen->showReadingContents();
    EXPECT_EQ(screen->readingContents().get(), box);
}

// On a tablet the box opens in a popover of its size under the catalog
// button, and a choice closes it.
TEST_F(ReadingContentsHooksTest, TabletPopover)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    Script().catalogTitles = {u"One"};
    Open(Book("a.pdf"));
    screen->showReadingContents();
    ASSERT_NE(screen->contentsPopover(), nullptr);
    EXPECT_TRUE(screen->contentsPopover()->IsPopoverVisible());
    EXPECT_EQ(screen->PresentedViewController(), nullptr);
    ReadingCatalogViewController* list = screen->readingContents()->catalogList();
    list->DidSelectRow(*list->tableView(), {0, 0});
    clock.Advance(1);
    EXPECT_FALSE(screen->contentsPopover()->IsPopoverVisible());
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
}

// On a tablet the keyboard of a renamed bookmark would cover the box: the
// popover, shown 8 points above its button, is anchored 80 points above it
// while the keyboard is up (portrait) and back at 8 once it goes; with the
// box closed the keyboard moves nothing.
TEST_F(ReadingContentsHooksTest, TabletPopoverMovesClearOfTheKeyboard)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    Open(Book("a.pdf"));
    screen->showReadingContents();
    pf::CPopoverController* popover = screen->contentsPopover();
    ASSERT_NE(popover, nullptr);
    const pf::CRect shown = popover->ContentFrame();
    auto field = pf::CTextField::Create(pf::MakeRect(0, 0, 100, 30));
    ASSERT_TRUE(field->BecomeFirstResponder());
    EXPECT_EQ(popover->ContentFrame(), pf::Offset(shown, 0, -(80 - 8)));
    EXPECT_EQ(popover->ArrowDirection(), pf::kPopoverArrowDown);
    field->ResignFirstResponder();
    EXPECT_EQ(popover->ContentFrame(), shown);
    screen->dismissReadingContents();
    clock.Advance(1);
    ASSERT_TRUE(field->BecomeFirstResponder());
    EXPECT_FALSE(popover->IsPopoverVisible());
    field->ResignFirstResponder();
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
}

} // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {

// What a reader sees, at half scale: the controls with the status bar off
// (the strip over the status bar, the bars whole), and the contents box of
// a long catalog on a tablet (rows clipped above the tabs) and on a tall
// phone (tabs in the bottom piece).
TEST_F(ReadingContentsHooksTest, ControlsAndContentsBoxLookAsTheirSnapshots)
{
    const std::string folder = std::string(ORVIA_TEST_DATA_DIR) + "/Classes/BookViewer/";
    const struct {
        const char* name;
        pf::EDeviceProfile device;
        bool contents;
    } cases[] = {
        {"controls-phone-tall", pf::EDeviceProfile::kPhoneTall, false},
        {"controls-tablet", pf::EDeviceProfile::kTablet, false},
        {"contents-phone-tall", pf::EDeviceProfile::kPhoneTall, true},
        {"contents-tablet", pf::EDeviceProfile::kTablet, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pf::SetCurrentDevice(pf::DeviceProfile(c.device));
        Script().catalogTitles.clear();
        for (int i = 1; i <= 30; ++i)
            Script().catalogTitles.push_back(u"Chapter " + pf::FromUTF8(std::to_string(i)));
        Open(Book("a.pdf"));
        const pf::CDeviceFacts device = pf::CurrentDevice();
        auto window = pf::CWindow::Create(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
        window->AddSubview(screen->View());
        screen->settingData().showStatusBar = false;
        pf::CApplication::Shared().SetStatusBarHidden(true);
        screen->singleTap(pf::MakePoint(100, 100));
        pf::CView* shown = window.get();
        if (c.contents) {
            screen->showReadingContents();
            clock.Advance(1);
            Drain();
            if (!pf::CurrentDevice().IsTablet())
                shown = screen->readingContents()->View().get();
        }
        const pf::CImage shot = pf::SnapshotView(*shown, 0.5f);
        ASSERT_TRUE(shot);
        cairo_surface_t* surface = shot.Surface();
        cairo_surface_flush(surface);
        EXPECT_TRUE(MatchesSnapshot(ColourOf(cairo_image_surface_get_data(surface), shot.PixelWidth(),
                                             shot.PixelHeight(), cairo_image_surface_get_stride(surface)),
                                    folder + c.name + ".png"));
        screen->View()->RemoveFromSuperview();
        screen.reset();
        Drain();
    }
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
}

} // namespace ORVIA_UNITY_ID
