/*
 * Checks progress bars and the activity spinner, partly through their properties and partly by
 * reading pixels from snapshots. The stripes of the coloured bar take their movement from the
 * process clock, so that test installs a virtual one and removes it at the end.
 */
#include "Platform/Views/Controls/ActivityIndicatorView.h"
#include "Platform/Views/Controls/ProgressView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Views/Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

TEST(ProgressViewTest, ProgressIsClampedAndFillsItsShare)
{
    auto bar = CProgressView::Create(MakeRect(0, 0, 200, 10));
    const struct {
        // NaN needs its own case because each ordered comparison with it is false, so a plain
        // clamp may let it through; here it becomes 0.
        double in;
        float out;
    } cases[] = {{0.25, 0.25f}, {-1, 0}, {3, 1}, {std::nan(""), 0}};
    for (const auto& c : cases) {
        bar->SetProgress(c.in);
        EXPECT_EQ(bar->Progress(), c.out) << c.in;
    }
    bar->SetProgress(0.25);
    bar->SetProgressTintColor(MakeColor(1, 0, 0));
    bar->SetTrackTintColor(MakeColor(0, 0, 1));
    const CImage shot = SnapshotView(*bar);
    EXPECT_EQ(shot.PixelAt(10, 5), (CColor255{255, 0, 0, 255}));
    // The fill ends at 0.25 * 200 = 50. Sampling at 48 and 52 tests both sides without touching
    // the edge itself.
    EXPECT_EQ(shot.PixelAt(48, 5), (CColor255{255, 0, 0, 255}));
    EXPECT_EQ(shot.PixelAt(52, 5), (CColor255{0, 0, 255, 255}));
}

TEST(ProgressViewTest, ColouredModeFillsOrangeOverAPaleTrackAndItsStripesMoveOnlyWhileAnimating)
{
    CVirtualClock clock;
    SetProcessClock(&clock);
    auto bar = CProgressView::Create(MakeRect(0, 0, 200, 11));
    bar->SetProgressBarMode(1);
    EXPECT_EQ(bar->ProgressBarMode(), 1);
    bar->SetProgress(0.5);
    const CImage shot = SnapshotView(*bar);
    // Past the fill, the track; inside it, orange or a lighter stripe.
    EXPECT_EQ(shot.PixelAt(150, 5), (CColor255{230, 217, 207, 255}));
    const CColor255 fill = shot.PixelAt(50, 5);
    EXPECT_GT(fill.red, 220);
    EXPECT_LT(fill.blue, 120);
    EXPECT_LT(fill.blue + 60, fill.red);
    EXPECT_EQ(bar->StripePhase(), 0);
    // Time passing is not enough to move the stripes; they need animating as well.
    clock.Advance(0.5);
    EXPECT_EQ(bar->StripePhase(), 0) << "still until animated";
    bar->SetStripesAnimating(true);
    clock.Advance(0.25);
    const double moved = bar->StripePhase();
    EXPECT_GT(moved, 0);
    const CImage later = SnapshotView(*bar);
    int differing = 0;
    // The fill ends at x = 100, and only this part carries stripes.
    for (int x = 0; x < 100; ++x) {
        differing += !(later.PixelAt(x, 5) == shot.PixelAt(x, 5));
    }
    EXPECT_GT(differing, 0) << "the stripes moved";
    bar->SetStripesAnimating(false);
    EXPECT_FALSE(bar->StripesAnimating());
    // Stopping returns the phase to 0 instead of freezing it where it was.
    EXPECT_EQ(bar->StripePhase(), 0);
    // An unknown mode falls back to 0.
    bar->SetProgressBarMode(7);
    EXPECT_EQ(bar->ProgressBarMode(), 0);
    SetProcessClock(nullptr);
}

TEST(ProgressViewTest, ActivityIndicatorShowsOnlyWhileAnimatingWhenAsked)
{
    auto spinner = CActivityIndicatorView::Create(EActivityIndicatorStyle::kGray);
    // Hidden from the start, as it is not animating and hides when stopped by default.
    EXPECT_TRUE(spinner->IsHidden());
    EXPECT_EQ(spinner->Frame().size, MakeSize(20, 20));
    spinner->StartAnimating();
    EXPECT_TRUE(spinner->IsAnimating());
    EXPECT_FALSE(spinner->IsHidden());
    spinner->StopAnimating();
    EXPECT_TRUE(spinner->IsHidden());
    // Takes effect at once, even though the spinner is already stopped.
    spinner->SetHidesWhenStopped(false);
    EXPECT_FALSE(spinner->IsHidden());
    spinner->SetCenter(MakePoint(50, 50));
    spinner->SetStyle(EActivityIndicatorStyle::kWhiteLarge);
    // The new style resizes about the centre: 50 - 37 / 2 = 31.5.
    EXPECT_EQ(spinner->Frame(), MakeRect(31.5, 31.5, 37, 37));
}

} // namespace
}  // namespace ORVIA_UNITY_ID
