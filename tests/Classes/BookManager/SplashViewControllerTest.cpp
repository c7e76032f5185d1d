/*
 * Drives the splash controller on a virtual clock, so its two-second wait passes without real
 * waiting. The fixture puts clock, main loop and phone profile in place before a test asks for the
 * view. Each test then adds subviews and runs the loop past the moment the picture leaves. With
 * two added views the controller swaps them under a ripple; with one it just drops the picture.
 */
#include "Classes/BookManager/SplashViewController.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Animation.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

class SplashViewControllerTest : public ::testing::Test {
protected:
    SplashViewControllerTest() : loop(clock)
    {
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
        SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
    }
    ~SplashViewControllerTest() override
    {
        // Released by hand: members die after this body, when the main loop and the process clock
        // are already unset.
        splash.reset();
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
    }
    CVirtualClock clock;
    // Built from clock, so it must stay declared after it.
    CRunLoop loop;
    std::shared_ptr<SplashViewController> splash = std::make_shared<SplashViewController>();
};

} // namespace

TEST_F(SplashViewControllerTest, ThePictureGoesTwoSecondsLaterWithARippleOverTheHostsViews)
{
    const ViewPtr& view = splash->View();
    EXPECT_EQ(view->Frame(), MakeRect(0, 20, 320, 460));
    EXPECT_EQ(view->AutoresizingMask(), 18u);
    ASSERT_NE(splash->splashimage, nullptr);
    EXPECT_EQ(splash->splashimage->Frame(), MakeRect(0, 0, 320, 460));
    EXPECT_TRUE(splash->splashimage->Image());
    // The host's two views above the picture.
    auto first = CView::Create(), second = CView::Create();
    // Starts invisible, so the final alpha of 1 shows that the controller set it.
    first->SetAlpha(0);
    view->AddSubview(first);
    view->AddSubview(second);
    // 1.9 s is just short of the two seconds; the 0.2 s below carries the clock to 2.1.
    loop.RunFor(1.9);
    EXPECT_EQ(splash->splashimage->Superview(), view.get());
    loop.RunFor(0.2);
    EXPECT_EQ(splash->splashimage->Superview(), nullptr);
    EXPECT_FALSE(splash->timerPending());
    ASSERT_EQ(view->Subviews().size(), 2u);
    EXPECT_EQ(view->Subviews()[0], second) << "the last view went behind the other";
    EXPECT_FLOAT_EQ(first->Alpha(), 1.0f);
    const CTransition ripple = RunningTransition(view.get());
    EXPECT_EQ(ripple.type, "rippleEffect");
    EXPECT_EQ(ripple.subtype, kTransitionFromLeft);
    EXPECT_DOUBLE_EQ(ripple.duration, 0.75);
}

TEST_F(SplashViewControllerTest, WithoutTheHostsViewsThePictureJustGoes)
{
    const ViewPtr& view = splash->View();
    auto only = CView::Create();
    view->AddSubview(only);
    loop.RunFor(2.1);
    EXPECT_EQ(splash->splashimage->Superview(), nullptr);
    EXPECT_EQ(RunningTransition(view.get()).type, "");
    ASSERT_EQ(view->Subviews().size(), 1u);
    EXPECT_EQ(view->Subviews()[0], only);
}

}  // namespace ORVIA_UNITY_ID
