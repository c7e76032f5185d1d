/*
 * Checks the launch values and the active screen, which are static and shared by the process.
 * Tests therefore go through reset, which restores the defaults and forgets the screen.
 */
#include "Classes/AppShell/Global/ORAppState.h"

#include "Platform/Views/ViewController.h"

#include <gtest/gtest.h>

#include <memory>

namespace ORVIA_UNITY_ID {

TEST(ORAppStateTest, ValuesStartAsTheLaunchNeedsThem)
{
    // Each value is moved away from its default first; otherwise a reset that did nothing would
    // pass.
    ORAppState::setLaunchMode(ORAppState::kLaunchHandedIn);
    ORAppState::setOpenRecentBook(false);
    ORAppState::setLaunchOpenRecentBook(false);
    ORAppState::reset();
    EXPECT_EQ(ORAppState::launchMode(), ORAppState::kLaunchNothing);
    EXPECT_TRUE(ORAppState::openRecentBook());
    EXPECT_TRUE(ORAppState::launchOpenRecentBook());
    EXPECT_EQ(ORAppState::activeScreen(), nullptr);
    EXPECT_EQ(ORAppState::activeScreenKind(), ORAppState::kScreenLibrary);
}

TEST(ORAppStateTest, TheActiveScreenIsNotKeptAlive)
{
    ORAppState::reset();
    auto screen = std::make_shared<pf::CViewController>();
    ORAppState::setActiveScreen(screen, ORAppState::kScreenReading);
    EXPECT_EQ(ORAppState::activeScreen(), screen);
    EXPECT_EQ(ORAppState::activeScreenKind(), ORAppState::kScreenReading);
    // Drops the last owning pointer, so a strong reference inside ORAppState would show up in the
    // next check.
    screen.reset();
    EXPECT_EQ(ORAppState::activeScreen(), nullptr);
    // The kind stays as written: the screen gone is "none".
    EXPECT_EQ(ORAppState::activeScreenKind(), ORAppState::kScreenReading);
    ORAppState::reset();
}

}  // namespace ORVIA_UNITY_ID
