#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/BookViewer/ReadingContentsViewController.h"
#include "Classes/BookViewer/SearchViewController.h"
#include "Classes/Settings/BookEnvironmentViewController.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Popover.h"
#include "Platform/Views/Window.h"
#include "tests/support/views/ReadingScreenFixture.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

class ReadingPanelsTest : public ReadingScreenFixture {
protected:
    void TearDown() override
    {
        window.reset();
        ReadingScreenFixture::TearDown();
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
    }
    void Tablet() { pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet)); }
    // The screen in a window, as the library shows it, so popovers have a
    // window to open over.
    ReadingViewController& OpenShown(const std::string& book)
    {
        Open(Book(book));
        window = std::make_shared<pf::CWindow>(pf::MakeRect(0, 0, screen->View()->Bounds().size.width,
                                                            screen->View()->Bounds().size.height));
        window->SetRootViewController(screen);
        pf::CApplication::Shared().SetKeyWindow(window);
        return *screen;
    }
    bool PopoverUp() { return screen->popoverController() && screen->popoverController()->IsPopoverVisible(); }
    pf::CViewController* PopoverContent() { return screen->popoverController()->ContentViewController(); }

    std::shared_ptr<pf::CWindow> window;
};

// On a tablet the same button closes its own popover; another button closes
// the one up and opens its own; the popover's look follows the panel.
TEST_F(ReadingPanelsTest, TabletPopoversOneAtATime)
{
    Tablet();
    OpenShown("a.pdf");
    screen->showCatalog();
    ASSERT_TRUE(PopoverUp());
    EXPECT_EQ(screen->currentPopView(), ReadingViewController::kPopContents);
    EXPECT_EQ(PopoverContent(), screen->readingContents().get());
    EXPECT_EQ(screen->PresentedViewController(), nullptr);
    screen->showCatalog();
    EXPECT_FALSE(PopoverUp());
    EXPECT_EQ(screen->currentPopView(), ReadingViewController::kPopNone);

    screen->showCatalog();
    // Held here: the screen lets go of the contents popover once it opens
    // the search one.
    const std::shared_ptr<pf::CPopoverController> contents = screen->popoverController()->shared_from_this();
    screen->searching();
    EXPECT_FALSE(contents->IsPopoverVisible());
    ASSERT_TRUE(PopoverUp());
    EXPECT_EQ(screen->currentPopView(), ReadingViewController::kPopSearch);
    EXPECT_EQ(PopoverContent(), screen->searchViewController().get());
    EXPECT_EQ(screen->popoverController()->ArrowDirection(), pf::kPopoverArrowUp);

    const struct {
        void (ReadingViewController::*open)();
        int panel;
        float left, right;
    } panels[] = {
        {&ReadingViewController::showSetting, ReadingViewController::kPopSettings, 85, 0},
        {&ReadingViewController::setBackground, ReadingViewController::kPopEnvironment, 0, 0},
        {&ReadingViewController::showCatalog, ReadingViewController::kPopContents, 0, 85},
    };
    for (const auto& p : panels) {
        (screen.get()->*p.open)();
        ASSERT_TRUE(PopoverUp()) << p.panel;
        EXPECT_EQ(screen->currentPopView(), p.panel);
        const pf::CPopoverAppearance& look = screen->popoverController()->Appearance();
        EXPECT_EQ(look.contentMargins.left, p.left) << p.panel;
        EXPECT_EQ(look.contentMargins.right, p.right) << p.panel;
        EXPECT_EQ(look.contentMargins.top, -0.5f);
        EXPECT_EQ(look.backgroundMargins.left, 6);
        EXPECT_EQ(look.backgroundLeftCap, 17);
        EXPECT_EQ(look.backgroundTopCap, 9);
        EXPECT_EQ(look.downArrowImage, "BookView_Arrow.png");
        EXPECT_EQ(look.upArrowImage, "BookView_ArrowUp.png");
        EXPECT_EQ(screen->popoverController()->ArrowDirection(), pf::kPopoverArrowDown) << p.panel;
    }
    // The settings popover holds the settings screen in its navigation
    // controller, told who opened it.
    screen->showSetting();
    EXPECT_EQ(PopoverContent(), screen->settingNavigationController());
    EXPECT_EQ(screen->settingViewController()->nCallerId(), 1);
    EXPECT_TRUE(screen->settingViewController()->isCreated());
    EXPECT_EQ(screen->settingViewController()->nActiveDocType(), 1);
    screen->showSetting();
    EXPECT_FALSE(PopoverUp());
    // A popover the reader closes by touching outside is forgotten.
    screen->setBackground();
    screen->DidDismissPopover(*screen->popoverController());
    EXPECT_EQ(screen->currentPopView(), ReadingViewController::kPopNone);
    // The environment panel shows the brightness and theme of the settings.
    screen->settingData().light = 0.4f;
    screen->settingData().readingThemeType = 8;
    screen->setBackground();
    screen->setBackground();
    screen->setBackground();
    ASSERT_NE(screen->bookEnvironmentController(), nullptr);
    EXPECT_FLOAT_EQ(screen->bookEnvironmentController()->slider()->Value(), 0.4f);
    // The check mark over the night button.
    const pf::CImageView* mark = screen->bookEnvironmentController()->checkImageView();
    EXPECT_FALSE(mark->IsHidden());
    EXPECT_EQ(mark->Frame(), screen->bookEnvironmentController()->themeButton(3)->Frame());
}

// On a phone the contents box, search and settings take the whole screen
// with the rotation lock forced on; the lock comes back when they close.
TEST_F(ReadingPanelsTest, PhoneLockSavedAndRestored)
{
    OpenShown("a.pdf");
    for (const bool lock : {false, true}) {
        screen->settingData().lockReadingScreen = lock;
        screen->settingData().showStatusBar = false;
        const struct {
            void (ReadingViewController::*open)();
        } panels[] = {{&ReadingViewController::showCatalog}, {&ReadingViewController::showSetting}};
        for (const auto& p : panels) {
            (screen.get()->*p.open)();
            EXPECT_TRUE(screen->settingData().lockReadingScreen);
            EXPECT_EQ(screen->isNeedLockScreen(), lock);
            EXPECT_TRUE(pf::CApplication::Shared().IsStatusBarHidden());
            EXPECT_NE(screen->PresentedViewController(), nullptr);
            EXPECT_EQ(screen->currentPopView(), ReadingViewController::kPopNone);
            screen->DismissViewController(false);
            clock.Advance(1);
            // The panel's closing notice.
            pf::CNotificationCenter::Default().Post(ReadingViewController::kOrientationNotification);
            EXPECT_EQ(screen->settingData().lockReadingScreen, lock);
        }
    }
    // The environment panel is a popover on phones too, anchored lower.
    screen->setBackground();
    ASSERT_TRUE(PopoverUp());
    EXPECT_EQ(screen->popoverController()->Appearance().contentMargins.left, 20);
    EXPECT_EQ(screen->currentPopView(), ReadingViewController::kPopEnvironment);
}

// Search opened with a text searches it at once, on both devices.
TEST_F(ReadingPanelsTest, SearchWithATextStartsAtOnce)
{
    for (const bool tablet : {false, true}) {
        if (tablet)
            Tablet();
        Script().searchHits = 3;
        Script().searchCalls = 1;
        OpenShown("a.pdf");
        screen->searching(u"needle");
        SearchViewController* search = screen->searchViewController().get();
        ASSERT_NE(search, nullptr);
        search->waitForSteps();
        Drain();
        EXPECT_EQ(search->searchStr(), u"needle") << tablet;
        EXPECT_EQ(search->resultCount(), 3u) << tablet;
        if (tablet)
            EXPECT_TRUE(PopoverUp());
        else
            EXPECT_NE(screen->PresentedViewController(), nullptr);
        window.reset();
        screen.reset();
        Drain();
    }
}

// An annotation chosen in the list closes the contents box: the tablet's
// popover directly, the phone's box on the notice the screen posts.
TEST_F(ReadingPanelsTest, AnnotationChosenClosesTheBox)
{
    for (const bool tablet : {false, true}) {
        if (tablet)
            Tablet();
        OpenShown("a.pdf");
        screen->showCatalog();
        if (tablet)
            ASSERT_TRUE(PopoverUp());
        else
            ASSERT_EQ(screen->PresentedViewController(), screen->readingContents().get());
        screen->didSelectedAnnotationViewController();
        clock.Advance(1);
        Drain();
        if (tablet)
            EXPECT_FALSE(PopoverUp());
        else
            EXPECT_EQ(screen->PresentedViewController(), nullptr);
        window.reset();
        screen.reset();
        Drain();
    }
}

// Without a scene the hooks answer none and the panels still open.
TEST_F(ReadingPanelsTest, NoScene)
{
    Script().openResult = 1;
    OpenShown("a.pdf");
    EXPECT_EQ(screen->scene(), nullptr);
    EXPECT_TRUE(screen->getBookMarks().IsNull());
    EXPECT_EQ(screen->getAnnotationTableViewController(), nullptr);
    screen->searchingFor(pf::CValue::Dictionary());
    screen->stopSearch();
    screen->showCatalog();
    EXPECT_NE(screen->PresentedViewController(), nullptr);
}

}  // namespace ORVIA_UNITY_ID
