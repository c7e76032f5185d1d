/*
 * Covers the multi-line text view in two ways. Keys sent by a touch driver check how typing,
 * return and delete change the text through the delegate, and a snapshot is scanned for dark
 * pixels to see that long text wraps. The scan looks only at which rows hold ink, so it does not
 * depend on exact glyph shapes.
 */
#include "Platform/Views/Controls/TextView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/TouchDriver.h"
#include "Platform/Views/Window.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

class Recorder : public pf::ITextFieldDelegate {
public:
    int returns = 0;
    bool allow = true;
    bool ShouldChangeCharacters(pf::CTextField&, size_t, size_t, const std::u16string&) override { return allow; }
    bool ShouldReturn(pf::CTextField&) override
    {
        ++returns;
        return true;
    }
};

TEST(TextView, TypesLinesAndTheReturnKeyBreaksThem)
{
    pf::CVirtualClock clock;
    auto window = pf::CWindow::Create(pf::MakeRect(0, 0, 320, 480));
    auto view = pf::CTextView::Create(pf::MakeRect(10, 10, 300, 200));
    window->AddSubview(view);
    auto recorder = std::make_shared<Recorder>();
    view->SetDelegate(recorder);
    pf::CTouchDriver driver(*window, clock);
    EXPECT_FALSE(driver.Type(u"x")) << "not editing yet";
    driver.Tap(pf::MakePoint(50, 50));
    ASSERT_TRUE(view->IsEditing());
    EXPECT_TRUE(driver.Type(u"first"));
    EXPECT_TRUE(driver.Return());
    EXPECT_TRUE(driver.Type(u"second"));
    EXPECT_EQ(view->Text(), u"first\nsecond");
    EXPECT_TRUE(view->IsEditing()) << "return does not end the editing";
    // The return key reaches the delegate as a change of characters, not through ShouldReturn,
    // which is why the refusal below is set with allow.
    EXPECT_EQ(recorder->returns, 0);
    EXPECT_TRUE(driver.DeleteBackward());
    EXPECT_EQ(view->Text(), u"first\nsecon");
    recorder->allow = false;
    driver.Return();
    EXPECT_EQ(view->Text(), u"first\nsecon") << "the delegate refused the change";
    view->ResignFirstResponder();
}

// Long text wraps into lines from the top instead of running off one line.
TEST(TextView, DrawsWrappedLinesFromTheTop)
{
    auto view = pf::CTextView::Create(pf::MakeRect(0, 0, 120, 200));
    // On a white ground a low red value can stand for ink.
    view->SetBackgroundColor(pf::WhiteColor());
    view->SetText(u"one two three four five six seven eight nine ten");
    const pf::CImage shot = pf::SnapshotView(*view);
    ASSERT_TRUE(shot.IsValid());
    auto inkedRow = [&](int y) {
        for (int x = 0; x < 120; ++x)
            if (shot.PixelAt(x, y).red < 128)
                return true;
        return false;
    };
    // Both stay at -1 when no row holds ink, so the ASSERT_GE below stops the test before the span
    // is computed from them.
    int lastInk = -1, firstInk = -1;
    for (int y = 0; y < 200; ++y) {
        if (inkedRow(y)) {
            lastInk = y;
            if (firstInk < 0)
                firstInk = y;
        }
    }
    ASSERT_GE(firstInk, 0);
    EXPECT_LT(firstInk, 30) << "starts at the top";
    EXPECT_GT(lastInk - firstInk, 40) << "several lines";
}

}  // namespace ORVIA_UNITY_ID
