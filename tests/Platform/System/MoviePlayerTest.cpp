/*
 * Checks the movie player as a state machine, with no film needing to run. Play, Pause and Stop
 * move the playback state once an address is set, and SetFullscreen posts notices through the
 * default notification center.
 */
#include "Platform/System/MoviePlayer.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

TEST(MoviePlayerTest, PlaybackStatesFollowTheControls)
{
    CMoviePlayerController player;
    player.Play();
    EXPECT_EQ(player.PlaybackState(), EMoviePlaybackState::kStopped); // nothing to play
    player.SetContentUrl("file:///help/intro.mp4");
    player.PrepareToPlay();
    EXPECT_TRUE(player.IsPreparedToPlay());
    player.Play();
    // Compares the number, not the enumerator, so renumbering the enum fails here.
    EXPECT_EQ(static_cast<int>(player.PlaybackState()), 1);
    player.Pause();
    EXPECT_EQ(player.PlaybackState(), EMoviePlaybackState::kPaused);
    player.Stop();
    EXPECT_EQ(player.PlaybackState(), EMoviePlaybackState::kStopped);
    ASSERT_TRUE(player.View());
    EXPECT_EQ(player.View()->BackgroundColor(), MakeColor(0, 0, 0));
}


// Entering and leaving full screen post one notice each, sent by the player,
// before the state changes; asking for the state it is in posts nothing.
TEST(MoviePlayerTest, FullscreenNoticesOnChangeOnly)
{
    CMoviePlayerController player("file:///help/intro.mp4");
    std::vector<std::pair<std::u16string, bool>> seen;
    // Observes one name from this player only and hands back the token. The callback notes
    // IsFullscreen at the moment of posting, so false beside the enter notice and true beside the
    // exit notice show that each came before its change.
    auto observe = [&](const char16_t* name) {
        return CNotificationCenter::Default().Observe(name, &player, [&](const CNotification& n) {
            seen.emplace_back(n.name, player.IsFullscreen());
        });
    };
    auto enter = observe(CMoviePlayerController::kWillEnterFullscreenNotification);
    auto exit = observe(CMoviePlayerController::kWillExitFullscreenNotification);
    // Of the four calls only the second and the last change anything, hence two entries.
    player.SetFullscreen(false);
    player.SetFullscreen(true, true);
    player.SetFullscreen(true);
    EXPECT_TRUE(player.IsFullscreen());
    player.SetFullscreen(false);
    const std::vector<std::pair<std::u16string, bool>> expected = {
        {u"MoviePlayerWillEnterFullscreenNotification", false}, {u"MoviePlayerWillExitFullscreenNotification", true}};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(player.IsFullscreen());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
