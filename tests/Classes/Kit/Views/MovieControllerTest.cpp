#include "Classes/Kit/Views/MovieController.h"

#include "Platform/Views/View.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

// The player waits for play, lies over the host at its rectangle and in
// front; released paused or playing, its view leaves the host.
TEST(MovieControllerTest, PlayerOverTheHostUntilReleased)
{
    for (const bool playing : {true, false}) {
        const pf::ViewPtr host = pf::CView::Create(pf::MakeRect(0, 0, 300, 400));
        host->AddSubview(pf::CView::Create(pf::MakeRect(0, 0, 300, 400)));
        auto movie = CMKMovieController::initWithURL("file:///v.mp4", 3, pf::MakeRect(10, 20, 100, 50), host.get());
        const pf::ViewPtr view = movie->moviePlayer().View();
        EXPECT_FALSE(movie->isPlaying());
        EXPECT_TRUE(movie->moviePlayer().IsPreparedToPlay());
        EXPECT_EQ(view->Frame(), pf::MakeRect(10, 20, 100, 50));
        EXPECT_EQ(host->Subviews().back(), view);
        EXPECT_TRUE(view->IsUserInteractionEnabled());
        EXPECT_EQ(movie->pageNumber(), 3);
        movie->play();
        EXPECT_TRUE(movie->isPlaying());
        if (!playing) {
            movie->pause();
            EXPECT_FALSE(movie->isPlaying());
            EXPECT_EQ(movie->moviePlayer().PlaybackState(), pf::EMoviePlaybackState::kPaused);
        }
        movie.reset();
        EXPECT_EQ(view->Superview(), nullptr);
    }
}

}  // namespace ORVIA_UNITY_ID
