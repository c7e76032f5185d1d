/*
 * Checks a reading badge through its caption, its percentage label and the pixels it draws. The
 * current device is state shared by the tests and affects the label's font size and frame, so it
 * is set before a badge whose layout matters is built. A percentage shows only once the history
 * query has answered that the book was read. Drawing is checked by rendering the badge into an
 * image and sampling points on its circles.
 */
#include "Classes/BookStore/Screens/BookListReadingProgressView.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Views/Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ORVIA_UNITY_ID {

using namespace pf;

TEST(BookListReadingProgressView, ShowsTheWholePercentageOrNewWithoutARecord)
{
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kTablet));
    auto badge = BookListReadingProgressView::initWithFrame(MakeRect(0, 0, 70, 70));
    badge->setBookPath(u"/b.velm");
    badge->setProgressFloat(0.5f);
    EXPECT_EQ(badge->Caption(), u"NEW") << "no one to ask: never opened";
    std::u16string asked;
    bool read = false;
    // The lambda captures by reference, so changing read later changes what a new question would
    // be answered.
    badge->setHistoryQuery([&](const std::u16string& path) {
        asked = path;
        return read;
    });
    EXPECT_EQ(badge->Caption(), u"NEW");
    EXPECT_EQ(asked, u"/b.velm");
    // The answer is asked once per path: the book opened since is asked
    // about again when the row is built again.
    read = true;
    EXPECT_EQ(badge->Caption(), u"NEW");
    // Setting the path again, even to the same value, drops the remembered answer. Without this
    // the captions below would stay NEW.
    badge->setBookPath(u"/b.velm");
    // Fractions are cut down, not rounded: 0.426 gives 42% and 0.999 gives 99%. Values outside 0
    // to 1 are clamped, and NaN counts as 0.
    const struct {
        float fraction;
        const char16_t* caption;
    } cases[] = {{0.5f, u"50%"}, {0.426f, u"42%"}, {0.999f, u"99%"}, {0, u"0%"},
                 {1, u"100%"},   {-3, u"0%"},      {7, u"100%"},     {std::numeric_limits<float>::quiet_NaN(), u"0%"}};
    for (const auto& c : cases) {
        badge->setProgress(c.fraction);
        EXPECT_EQ(badge->Caption(), c.caption) << c.fraction;
        EXPECT_EQ(badge->percentLabel().Text(), c.caption);
    }
    EXPECT_EQ(badge->percentLabel().Style().font.PointSize(), 17);
    // Drawn at any size without trouble, also with no room for the ring.
    badge->SetFrame(MakeRect(0, 0, 2, 2));
    EXPECT_TRUE(SnapshotView(*badge));
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
    EXPECT_EQ(
        BookListReadingProgressView::initWithFrame(MakeRect(0, 0, 70, 70))->percentLabel().Style().font.PointSize(),
        10);
}

// Whether the pixel carries the badge's colour (antialiased edges aside).
bool BadgeInk(const CImage& image, int x, int y)
{
    const CColor255 c = image.PixelAt(x, y);
    // The tolerance absorbs small blending differences: a red from 204 to 226 passes.
    return c.alpha > 200 && std::abs(c.red - 215) < 12 && std::abs(c.green - 200) < 12 && std::abs(c.blue - 193) < 12;
}

TEST(BookListReadingProgressView, DrawsTheReadPartClockwiseFromTheTopOnBothDevices)
{
    // Points on the arc's circle: top, right, bottom and left of the
    // centre, and the upper left (seven eighths of a turn on), which on a
    // phone lies under the percentage and is not looked at there.
    struct Device {
        EDeviceProfile profile;
        double side, cx, cy, radius;
        CRect label;
        float fontSize;
    } devices[] = {
        {EDeviceProfile::kTablet, 70, 35, 35, 30, MakeRect(0, 0, 70, 70), 17},
        {EDeviceProfile::kPhone, 50, 25, 25, 18, MakeRect(0, 0, 30, 30), 10},
    };
    // The arc reaches the right at 0.25, the bottom at 0.5, the left at 0.75 and the upper left at
    // 0.875. So 0.8 covers the left but stops short of the upper left.
    const struct {
        float progress;
        bool top, right, bottom, left, upperLeft;
    } cases[] = {
        {0, false, false, false, false, false},  {0.3f, true, true, false, false, false},
        {0.55f, true, true, true, false, false}, {0.8f, true, true, true, true, false},
        {1, true, true, true, true, true},
    };
    for (const Device& d : devices) {
        SetCurrentDevice(DeviceProfile(d.profile));
        auto badge = BookListReadingProgressView::initWithFrame(MakeRect(0, 0, d.side, d.side));
        badge->setHistoryQuery([](const std::u16string&) { return true; });
        EXPECT_EQ(badge->percentLabel().Frame(), d.label);
        EXPECT_EQ(badge->percentLabel().Style().font.PointSize(), d.fontSize);
        EXPECT_EQ(ToBytes(badge->percentLabel().Style().color), (CColor255{215, 200, 193, 255}));
        for (const auto& c : cases) {
            badge->setProgress(c.progress);
            // Looked at before the snapshot, because drawing clears the mark.
            EXPECT_TRUE(badge->NeedsDisplay());
            const CImage image = SnapshotView(*badge);
            ASSERT_TRUE(image);
            // 0.7071 is the cosine of 45 degrees. With radius 30, k is about 21.2, so the
            // upper-left sample is pixel (14, 14).
            const double r = d.radius, k = r * 0.7071;
            const auto at = [&](double x, double y) {
                return BadgeInk(image, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
            };
            const std::string where = std::to_string(d.side) + " at " + std::to_string(c.progress);
            EXPECT_EQ(at(d.cx, d.cy - r), c.top) << where;
            EXPECT_EQ(at(d.cx + r, d.cy), c.right) << where;
            EXPECT_EQ(at(d.cx, d.cy + r), c.bottom) << where;
            EXPECT_EQ(at(d.cx - r, d.cy), c.left) << where;
            // On the phone this point would be pixel (12, 12), inside the 30 by 30 label.
            if (d.side == 70) {
                EXPECT_EQ(at(d.cx - k, d.cy - k), c.upperLeft) << where;
            }
        }
        // The thin ring is always there, inside the arc's circle.
        badge->setProgress(0);
        // At x = 10 the sample lies 25 from the tablet's centre and 15 from the phone's, inside
        // the arc radii of 30 and 18.
        EXPECT_TRUE(BadgeInk(SnapshotView(*badge), 10, static_cast<int>(d.cy)));
    }
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
}

TEST(BookListReadingProgressView, StoringTheFractionAloneAsksForNoDrawing)
{
    auto badge = BookListReadingProgressView::initWithFrame(MakeRect(0, 0, 70, 70));
    badge->setHistoryQuery([](const std::u16string&) { return true; });
    // Drawing once clears the new view's pending request, which would otherwise hide what the
    // setters do.
    SnapshotView(*badge);
    badge->setProgressFloat(0.3f);
    EXPECT_FALSE(badge->NeedsDisplay());
    EXPECT_EQ(badge->progressFloat(), 0.3f);
    badge->setProgress(0.4f);
    EXPECT_TRUE(badge->NeedsDisplay());
}

} // namespace ORVIA_UNITY_ID
