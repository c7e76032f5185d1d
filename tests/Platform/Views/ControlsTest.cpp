/*
 * Tests content placement, button states, touch events and drawing. Placement and state are
 * checked as plain values, while touches are fed straight to a button, without a window or driver,
 * and come out as a list of events. The drawing tests render a view tree to an image and read
 * pixels back; the fonts for this are set up before the tests run. The last test renders the same
 * trees on one thread and on several and compares the results.
 */
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Snapshot.h"

#include "support/fonts/ResourceFontConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Text pixels that do not depend on the machine's fonts.
const bool kResourceFonts = (UseResourceFontConfig(), true);

TEST(ControlsTest, ContentRectPlacesByMode)
{
    const CRect box = MakeRect(10, 20, 100, 50);
    const CSize image = MakeSize(20, 10);
    struct Case {
        EContentMode mode;
        CRect expected;
    };
    const Case cases[] = {
        {EContentMode::kScaleToFill, box},
        {EContentMode::kScaleAspectFit, MakeRect(10, 20, 100, 50)},
        {EContentMode::kCenter, MakeRect(50, 40, 20, 10)},
        {EContentMode::kTopLeft, MakeRect(10, 20, 20, 10)},
        {EContentMode::kBottomRight, MakeRect(90, 60, 20, 10)},
        {EContentMode::kTop, MakeRect(50, 20, 20, 10)},
        {EContentMode::kRight, MakeRect(90, 40, 20, 10)},
    };
    // Worked for kCenter: x = 10 + (100 - 20) / 2 = 50 and y = 20 + (50 - 10) / 2 = 40.
    // kScaleAspectFit fills the whole box here because 20x10 and 100x50 have the same proportions.
    for (const Case& c : cases) {
        EXPECT_EQ(ContentRect(c.mode, image, box), c.expected) << int(c.mode);
    }
    // Fit and fill of a square into a wide box.
    EXPECT_EQ(ContentRect(EContentMode::kScaleAspectFit, MakeSize(10, 10), box), MakeRect(35, 20, 50, 50));
    // Fit takes the smaller scale, 50 / 10 = 5, and fill the larger, 100 / 10 = 10. The filled
    // square is 100 high in a box of 50, so y = 20 + (50 - 100) / 2 = -5 and it overhangs.
    EXPECT_EQ(ContentRect(EContentMode::kScaleAspectFill, MakeSize(10, 10), box), MakeRect(10, -5, 100, 100));
}

TEST(ControlsTest, ButtonStatesFallBackToNormal)
{
    auto b = CButton::Create(MakeRect(0, 0, 80, 30));
    b->SetTitle(u"Read", kControlStateNormal);
    b->SetTitle(u"Busy", kControlStateDisabled);
    // The highlighted state gets a colour but no title and the disabled state a title but no
    // colour, so both have something to fall back for.
    b->SetTitleColor(MakeColor(1, 0, 0), kControlStateHighlighted);
    EXPECT_EQ(b->CurrentTitle(), u"Read");
    EXPECT_EQ(b->CurrentTitleColor(), WhiteColor());
    b->SetHighlighted(true);
    EXPECT_EQ(b->CurrentTitle(), u"Read");
    EXPECT_EQ(b->CurrentTitleColor(), MakeColor(1, 0, 0));
    b->SetEnabled(false); // disabled wins over highlighted
    EXPECT_EQ(b->CurrentTitle(), u"Busy");
    EXPECT_EQ(b->CurrentTitleColor(), WhiteColor());
}

TEST(ControlsTest, TouchesSendEventsInOrder)
{
    struct Case {
        const char* name;
        std::vector<CPoint> path; // began, moves..., ended
        std::vector<unsigned> expected;
    };
    // The button is 80 wide. A lift at x 120, 40 past the edge, still counts as inside, while 300
    // is beyond the slack. A touch that begins outside gets no slack, even 5 away.
    const Case cases[] = {
        {"tap", {MakePoint(10, 10), MakePoint(12, 10)}, {kControlEventTouchDown, kControlEventTouchUpInside}},
        {"within slack", {MakePoint(10, 10), MakePoint(120, 10)}, {kControlEventTouchDown, kControlEventTouchUpInside}},
        {"dragged off",
         {MakePoint(10, 10), MakePoint(300, 10), MakePoint(300, 10)},
         {kControlEventTouchDown, kControlEventTouchDragOutside, kControlEventTouchUpOutside}},
        {"starts outside", {MakePoint(-5, 10), MakePoint(10, 10)}, {}},
    };
    for (const Case& c : cases) {
        auto b = CButton::Create(MakeRect(0, 0, 80, 30));
        auto owner = std::make_shared<int>(0);
        std::vector<unsigned> seen;
        for (unsigned e : {kControlEventTouchDown, kControlEventTouchDragInside, kControlEventTouchDragOutside,
                           kControlEventTouchUpInside, kControlEventTouchUpOutside}) {
            // Registers one action per event, with e copied because the loop variable is gone when
            // the action runs. They share seen, which keeps the order across events.
            b->AddTarget(owner, e, [&seen, e](CControl&) { seen.push_back(e); });
        }
        b->TouchBegan(c.path.front());
        EXPECT_EQ(b->IsHighlighted(), c.expected.size() > 0) << c.name;
        for (size_t i = 1; i + 1 < c.path.size(); ++i) {
            b->TouchMoved(c.path[i]);
        }
        b->TouchEnded(c.path.back());
        EXPECT_EQ(seen, c.expected) << c.name;
        EXPECT_FALSE(b->IsHighlighted());
    }
}

TEST(ControlsTest, TargetsAreWeakAndActionsMayRemoveTheControl)
{
    auto parent = CView::Create(MakeRect(0, 0, 100, 100));
    auto b = CButton::Create(MakeRect(0, 0, 80, 30));
    parent->AddSubview(b);
    int calls = 0;
    {
        auto gone = std::make_shared<int>(0);
        b->AddTarget(gone, kControlEventTouchUpInside, [&](CControl&) { ++calls; });
    }
    std::weak_ptr<CButton> watch = b;
    b->AddTarget({}, kControlEventTouchUpInside, [&](CControl& c) {
        ++calls;
        c.RemoveFromSuperview();
    });
    b.reset(); // the parent holds the only reference now
    // The temporary from lock() keeps the button alive until the call has returned, though the
    // action drops the parent's reference midway. The temporary goes at the end of this statement,
    // and the button with it.
    watch.lock()->SendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_EQ(calls, 1); // the dead target's action did not run
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(parent->Subviews().empty());
}

TEST(ControlsTest, ImageViewAndButtonDraw)
{
    auto root = CView::Create(MakeRect(0, 0, 60, 40));
    root->SetBackgroundColor(WhiteColor());
    // A 4x4 blue picture centred in a 20x20 image view at (0, 0).
    ASSERT_TRUE(BeginImageContext(MakeSize(4, 4), true, 1));
    CurrentContext()->SetFillColor(MakeColor(0, 0, 1));
    CurrentContext()->FillRect(MakeRect(0, 0, 4, 4));
    const CImage blue = ImageFromCurrentImageContext();
    EndImageContext();
    auto iv = std::make_shared<CImageView>(MakeRect(0, 0, 20, 20));
    iv->SetImage(blue);
    iv->SetContentMode(EContentMode::kCenter);
    auto button = CButton::Create(MakeRect(30, 0, 30, 20));
    button->SetBackgroundImage(blue, kControlStateNormal);
    root->AddSubview(iv);
    root->AddSubview(button);

    const CImage shot = SnapshotView(*root);
    // The 4x4 picture starts at (20 - 4) / 2 = 8 and covers 8 to 11 both ways, so 9 is blue and 5
    // shows the root's white.
    EXPECT_EQ(shot.PixelAt(9, 9), (CColor255{0, 0, 255, 255}));
    EXPECT_EQ(shot.PixelAt(5, 5), (CColor255{255, 255, 255, 255}));
    EXPECT_EQ(shot.PixelAt(58, 18), (CColor255{0, 0, 255, 255})); // background stretched
}

TEST(ControlsTest, LabelDrawsTextWithinItsBounds)
{
    auto label = CLabel::Create(MakeRect(0, 0, 120, 30));
    label->SetText(u"Shelf");
    label->SetTextColor(BlackColor());
    // The zero size is not taken as a limit: the text's natural size comes back.
    const CSize fits = label->SizeThatFits(CSize{});
    EXPECT_TRUE(kResourceFonts);
    EXPECT_GT(fits.height, 10) << fits.width << "x" << fits.height;
    EXPECT_LT(fits.height, 30);
    EXPECT_GT(fits.width, 10);
    EXPECT_LT(fits.width, 120);
    const CImage shot = SnapshotView(*label);
    ASSERT_TRUE(shot.IsValid());
    int dark = 0, darkRight = 0;
    for (int y = 0; y < shot.PixelHeight(); ++y) {
        for (int x = 0; x < shot.PixelWidth(); ++x) {
            if (shot.PixelAt(x, y).red < 128) {
                ++dark;
                // The comparison adds 0 or 1; ink up to two pixels past the measured width is
                // tolerated.
                darkRight += x > int(fits.width) + 2;
            }
        }
    }
    EXPECT_GT(dark, 20);       // the text is there
    EXPECT_EQ(darkRight, 0);   // left aligned, within its measured width
    label->SizeToFit();
    EXPECT_EQ(label->Frame().size, fits);
}

// Covers are drawn on background threads while the main thread draws its
// window: trees in no window render on any thread, alike.
TEST(ControlsTest, TreesRenderOnSeveralThreadsAlike)
{
    // Builds a fresh tree on each call, so no view is shared between threads. n picks the digit,
    // which makes the three covers differ.
    auto cover = [](int n) {
        auto root = CView::Create(MakeRect(0, 0, 90, 120));
        root->SetBackgroundColor(MakeColor(0.9, 0.8, 0.7));
        auto title = CLabel::Create(MakeRect(5, 80, 80, 30));
        title->SetText(u"Volume " + std::u16string(1, char16_t(u'0' + n % 10)));
        title->SetShadow(MakeColor(0, 0, 0, 0.5), MakeSize(0, 1));
        root->AddSubview(title);
        return root;
    };
    std::vector<CImage> alone;
    for (int n = 0; n < 3; ++n) {
        alone.push_back(SnapshotView(*cover(n)));
    }
    // Sized before the threads start, and each thread appends only to its own element, so no lock
    // is needed.
    std::vector<std::vector<CImage>> made(3);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                made[size_t(t)].push_back(SnapshotView(*cover(t)));
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (int t = 0; t < 3; ++t) {
        for (const CImage& image : made[size_t(t)]) {
            ASSERT_TRUE(image.IsValid());
            // Every third pixel both ways gives 40 x 30 = 1200 samples for each of the 30 images.
            for (int y = 0; y < 120; y += 3) {
                for (int x = 0; x < 90; x += 3) {
                    ASSERT_EQ(image.PixelAt(x, y), alone[size_t(t)].PixelAt(x, y)) << t << " " << x << "," << y;
                }
            }
        }
    }
}

} // namespace
}  // namespace ORVIA_UNITY_ID
