#include "Platform/System/MoviePlayer.h"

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
    EXPECT_EQ(static_cast<int>(player.PlaybackState()), 1);
    player.Pause();
    EXPECT_EQ(player.PlaybackState(), EMoviePlaybackState::kPaused);
    player.Stop();
    EXPECT_EQ(player.PlaybackState(), EMoviePlaybackState::kStopped);
    ASSERT_TRUE(player.View());
    EXPECT_EQ(player.View()->BackgroundColor(), MakeColor(0, 0, 0));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
