#include "Classes/BookStore/Screens/BookListReadingProgressView.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Views/Snapshot.h"

#include <gtest/gtest.h>

#include <limits>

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
    badge->setBookPath(u"/b.velm");
    const struct {
        float fraction;
        const char16_t* caption;
    } cases[] = {{0.5f, u"50%"},
                 {0.426f, u"42%"},
                 {0, u"0%"},
                 {1, u"100%"},
                 {-3, u"0%"},
                 {7, u"100%"},
                 {std::numeric_limits<float>::quiet_NaN(), u"0%"}};
    for (const auto& c : cases) {
        badge->setProgressFloat(c.fraction);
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

} // namespace ORVIA_UNITY_ID
