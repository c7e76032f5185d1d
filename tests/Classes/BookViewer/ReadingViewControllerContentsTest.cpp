#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/BookViewer/ReadingCatalogViewController.h"
#include "Classes/BookViewer/ReadingContentsViewController.h"
#include "Platform/System/UsageStatistics.h"
#include "Platform/Views/Popover.h"
#include "tests/support/ReadingScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ORVIA_UNITY_ID {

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
    Scene()->JoinThreads();
    pf::CUsageStatistics::Reset();
    list->generateOutline();
    EXPECT_EQ(pf::CUsageStatistics::Events().size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return list->currentGenerateOutlineStatus() == ReadingCatalogViewController::kGenerated; }));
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

}  // namespace ORVIA_UNITY_ID
