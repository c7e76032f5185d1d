#include "Platform/Views/Controls/ActivityIndicatorView.h"
#include "Platform/Views/Controls/ProgressView.h"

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
    EXPECT_EQ(shot.PixelAt(48, 5), (CColor255{255, 0, 0, 255}));
    EXPECT_EQ(shot.PixelAt(52, 5), (CColor255{0, 0, 255, 255}));
}

TEST(ProgressViewTest, ActivityIndicatorShowsOnlyWhileAnimatingWhenAsked)
{
    auto spinner = CActivityIndicatorView::Create(EActivityIndicatorStyle::kGray);
    EXPECT_TRUE(spinner->IsHidden());
    EXPECT_EQ(spinner->Frame().size, MakeSize(20, 20));
    spinner->StartAnimating();
    EXPECT_TRUE(spinner->IsAnimating());
    EXPECT_FALSE(spinner->IsHidden());
    spinner->StopAnimating();
    EXPECT_TRUE(spinner->IsHidden());
    spinner->SetHidesWhenStopped(false);
    EXPECT_FALSE(spinner->IsHidden());
    spinner->SetCenter(MakePoint(50, 50));
    spinner->SetStyle(EActivityIndicatorStyle::kWhiteLarge);
    EXPECT_EQ(spinner->Frame(), MakeRect(31.5, 31.5, 37, 37));
}

} // namespace
}  // namespace ORVIA_UNITY_ID
