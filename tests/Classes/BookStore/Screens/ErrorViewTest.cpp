/*
 * Builds the panel that shows an error face, a main text and a detail text, and compares its
 * frames, fonts and texts with expected values. The first test walks a table of device profiles
 * and first languages, setting the process-wide current device before each panel is made. The
 * second drives the plain constructor, where the texts are set first and initView then builds the
 * pieces.
 */
#include "Classes/BookStore/Screens/ErrorView.h"

#include "Platform/Foundation/Device.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using namespace pf;

// Frames kept as a centre and a size round their thirds and sevenths.
bool NearRect(const CRect& a, const CRect& b)
{
    // All four components must agree to within 0.001, so a shifted origin fails as surely as a
    // wrong size.
    const float d[] = {a.origin.x - b.origin.x, a.origin.y - b.origin.y, a.size.width - b.size.width,
                       a.size.height - b.size.height};
    for (float v : d) {
        if (v > 0.001f || v < -0.001f)
            return false;
    }
    return true;
}

// The pieces' frames on the list screen's panels, and the fonts by device
// and first language: Japanese takes bold 15 (phones) or 16 (tablets) for
// both texts.
TEST(ErrorView, PiecesByDeviceAndLanguage)
{
    const struct {
        EDeviceProfile profile;
        const char* language;
        CRect frame;
        double face, main, detail;
        bool detailBold;
    } cases[] = {{EDeviceProfile::kPhone, "en", MakeRect(10, 10, 300, 160), 60, 20, 16, false},
                 {EDeviceProfile::kTablet, "en", MakeRect(0, 0, 350, 180), 80, 25, 18, false},
                 {EDeviceProfile::kPhone, "ja", MakeRect(10, 10, 300, 160), 60, 15, 15, true},
                 {EDeviceProfile::kTablet, "ja", MakeRect(0, 0, 350, 180), 80, 16, 16, true},
                 {EDeviceProfile::kPhone, "zh-Hans", MakeRect(0, 0, 300, 160), 60, 20, 16, false}};
    for (const auto& c : cases) {
        CDeviceFacts device = DeviceProfile(c.profile);
        // Japanese stays in second place in each case, so the "en" and "zh-Hans" rows also show
        // that only the first language picks the font.
        device.languages = {c.language, "ja"};
        SetCurrentDevice(device);
        const auto view = ErrorView::initWithMainTitle(u"Nothing found", u"Try another word", c.frame);
        const double w = c.frame.size.width, h = c.frame.size.height;
        ASSERT_NE(view->borderView(), nullptr);
        EXPECT_EQ(view->borderView()->Superview(), view.get());
        // The border starts at 0, 0 even where the panel's frame starts at 10, 10, because a
        // subview's frame is in its parent's coordinates.
        EXPECT_EQ(view->borderView()->Frame(), MakeRect(0, 0, w, h));
        EXPECT_TRUE(NearRect(view->faceLabel()->Frame(), MakeRect(w / 7, h / 4, w / 6, h / 2)));
        // The height comes from the width, not the panel's height: a 300 by 160 panel gives x 100,
        // y 32, width 190 and height 75.
        EXPECT_TRUE(NearRect(view->mainLabel()->Frame(), MakeRect(w / 3, h / 5, w / 2 + 40, w / 4)));
        EXPECT_TRUE(NearRect(view->detailLabel()->Frame(), MakeRect(w / 3, h / 2, 2 * w / 3, w / 6 + 10)));
        EXPECT_EQ(view->faceLabel()->Text(), u":(");
        EXPECT_EQ(view->faceLabel()->Style().font.PointSize(), c.face) << c.language;
        EXPECT_EQ(view->mainLabel()->Text(), u"Nothing found");
        EXPECT_EQ(view->mainLabel()->Style().font.PointSize(), c.main) << c.language;
        EXPECT_TRUE(view->mainLabel()->Style().font.IsBold());
        EXPECT_EQ(view->detailLabel()->Text(), u"Try another word");
        EXPECT_EQ(view->detailLabel()->Style().font.PointSize(), c.detail) << c.language;
        EXPECT_EQ(view->detailLabel()->Style().font.IsBold(), c.detailBold) << c.language;
        EXPECT_EQ(view->detailLabel()->Style().numberOfLines, 0);
        EXPECT_EQ(ToBytes(view->mainLabel()->Style().color).green, 103);
        EXPECT_EQ(view->AutoresizingMask(), kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin |
                                                kAutoresizingFlexibleTopMargin | kAutoresizingFlexibleBottomMargin);
    }
    // The current device outlives the test, so the phone is put back for whatever runs next.
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
}

// The plain form waits for its texts: nothing is built before initView,
// and building again replaces the panel rather than stacking a second.
TEST(ErrorView, PlainFormBuildsOnInitView)
{
    ErrorView view(MakeRect(0, 0, 300, 160));
    EXPECT_TRUE(view.Subviews().empty());
    view.setErrMainTitle(u"Network");
    view.setDetailTitle(u"Try again later");
    view.initView();
    ASSERT_EQ(view.Subviews().size(), 1u);
    EXPECT_EQ(view.mainLabel()->Text(), u"Network");
    EXPECT_EQ(view.detailLabel()->Text(), u"Try again later");
    view.setErrMainTitle(u"Empty");
    // The second build must leave one subview holding the new text, which shows that the old panel
    // was removed.
    view.initView();
    ASSERT_EQ(view.Subviews().size(), 1u);
    EXPECT_EQ(view.mainLabel()->Text(), u"Empty");
}

} // namespace ORVIA_UNITY_ID
