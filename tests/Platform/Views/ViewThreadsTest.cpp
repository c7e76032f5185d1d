// Covers drawn on two background threads (as the rescan draws them) while
// the main thread drives a window through the touch driver and its run
// loop. Run under ThreadSanitizer by `make tsan`.
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/ScrollView.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/TouchDriver.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Depends on n alone, so two calls with the same n build equal but separate view trees. For n = 1
// the red part is 0.25 and the title "Volume 1"; n = 11 gives the same cover, since both use n %
// 10.
ViewPtr Cover(int n)
{
    auto root = CView::Create(MakeRect(0, 0, 90, 120));
    root->SetBackgroundColor(MakeColor(0.2 + 0.05 * (n % 10), 0.4, 0.6));
    root->SetCornerRadius(4);
    root->SetBorderWidth(1);
    auto title = CLabel::Create(MakeRect(5, 70, 80, 40));
    title->SetBackgroundColor(std::nullopt);
    title->SetText(u"Volume " + std::u16string(1, char16_t(u'0' + n % 10)));
    title->SetShadow(MakeColor(0, 0, 0, 0.5), MakeSize(0, 1));
    title->SetNumberOfLines(2);
    root->AddSubview(title);
    return root;
}

TEST(ViewThreadsTest, CoversDrawOnTwoThreadsWhileTheMainLoopDrivesAWindow)
{
    CVirtualClock clock;
    CRunLoop loop(clock);
    SetProcessClock(&clock);
    SetMainRunLoop(&loop);

    // Drawn before any worker starts and only read afterwards, so the workers need no lock to
    // compare against it.
    std::vector<CImage> expected;
    for (int n = 0; n < 2; ++n) {
        expected.push_back(SnapshotView(*Cover(n)));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> drawn{0};
    // Each worker adds only to its own slot, and the main thread reads the slots after the joins,
    // so plain ints are enough.
    std::vector<int> mismatches(2, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            // Goes on until stop is set and the two workers together have drawn at least 8 covers,
            // even when the main thread finishes early.
            while (!stop.load() || drawn.load() < 8) {
                const CImage image = SnapshotView(*Cover(t));
                // Samples every seventh pixel: 18 rows (0 to 119) by 13 columns (0 to 84), 234
                // comparisons a cover.
                for (int y = 0; y < 120; y += 7) {
                    for (int x = 0; x < 90; x += 7) {
                        mismatches[size_t(t)] += !(image.PixelAt(x, y) == expected[size_t(t)].PixelAt(x, y));
                    }
                }
                ++drawn;
            }
        });
    }

    auto window = CWindow::Create(MakeRect(0, 0, 320, 480));
    auto scroll = CScrollView::Create(MakeRect(0, 0, 320, 480));
    scroll->SetContentSize(MakeSize(320, 3000));
    window->AddSubview(scroll);
    int taps = 0;
    auto button = CButton::Create(MakeRect(10, 10, 100, 40));
    button->SetTitle(u"Open", kControlStateNormal);
    auto owner = std::make_shared<int>(0);
    button->AddTarget(owner, kControlEventTouchUpInside, [&](CControl&) { ++taps; });
    scroll->AddSubview(button);
    CTouchDriver driver(*window, clock);
    for (int i = 0; i < 10; ++i) {
        // (50, 30) lies inside the button's starting frame, x 10 to 110 and y 10 to 50. The
        // scrolling below may move it, so the test asks for one tap, not ten.
        driver.Tap(MakePoint(50, 30));
        driver.Drag(MakePoint(160, 400), MakePoint(160, 300), 0.2);
        driver.Fling(MakePoint(160, 300), MakePoint(160, 400), 0.1);
        driver.Wait(1);
        EXPECT_TRUE(SnapshotView(*window).IsValid());
    }
    // Must come before the joins, as the workers loop until they see it.
    stop = true;
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_GE(taps, 1);
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
    // The loop and the clock are locals of this test, so the process must let go of them before
    // they are destroyed.
    SetMainRunLoop(nullptr);
    SetProcessClock(nullptr);
}

} // namespace
}  // namespace ORVIA_UNITY_ID
