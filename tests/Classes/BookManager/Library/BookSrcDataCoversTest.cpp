// Default covers: the bundle's picture tinted by format with the title and
// the format written over it, its size by device, and the lock badge.
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Platform/Foundation/Device.h"
#include "tests/support/views/LibraryModelFixture.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

class BookSrcDataCoversTest : public LibraryModelFixture {};

// Pixels of the rectangle whose three channels are all above 230.
int WhitePixels(const pf::CImage& image, int x0, int y0, int x1, int y1)
{
    int white = 0;
    for (int y = y0; y < y1; y += 2) {
        for (int x = x0; x < x1; x += 2) {
            const pf::CColor255 c = image.PixelAt(x, y);
            white += c.red > 230 && c.green > 230 && c.blue > 230;
        }
    }
    return white;
}

TEST_F(BookSrcDataCoversTest, TintByFormat)
{
    BookSrcData& library = Model();
    struct Case {
        const char16_t* path;
        // Expected order of the channels: which is largest, which smallest.
        char largest, smallest;
    };
    const Case cases[] = {
        {u"/d/a.velm", 'g', 'b'}, {u"/d/a.pdf", 'b', 'g'}, {u"/d/a.epub", 'b', 'r'}, {u"/d/a.EPUB", 'b', 'r'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pf::ToUTF8(c.path));
        const pf::CImage cover = library.getBookDefaultCoverImage(u"T", c.path);
        ASSERT_TRUE(cover);
        // Below the labels: the tinted picture alone.
        const pf::CColor255 p = cover.PixelAt(300, 700);
        const int channel[3] = {p.red, p.green, p.blue};
        const int largest = c.largest == 'r' ? 0 : c.largest == 'g' ? 1 : 2;
        const int smallest = c.smallest == 'r' ? 0 : c.smallest == 'g' ? 1 : 2;
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(channel[largest], channel[i]);
            EXPECT_LE(channel[smallest], channel[i]);
        }
        EXPECT_GT(channel[largest] - channel[smallest], 15);
    }
    // TXT and anything else: the picture's own grey.
    const pf::CColor255 grey = library.getBookDefaultCoverImage(u"T", u"/d/a.txt").PixelAt(300, 700);
    EXPECT_NEAR(grey.red, grey.green, 4);
    EXPECT_NEAR(grey.green, grey.blue, 4);
}

TEST_F(BookSrcDataCoversTest, SizeAndLabels)
{
    struct Case {
        pf::EDeviceProfile profile;
        int width, height;
    };
    const Case cases[] = {{pf::EDeviceProfile::kPhone, 600, 800},
                          {pf::EDeviceProfile::kTablet, 300, 400},
                          {pf::EDeviceProfile::kTabletRetina, 600, 800}};
    for (const Case& c : cases) {
        pf::SetCurrentDevice(pf::DeviceProfile(c.profile));
        BookSrcData& library = Model();
        const pf::CImage titled = library.getBookDefaultCoverImage(u"WWWW", u"/d/a.pdf");
        const pf::CImage untitled = library.getBookDefaultCoverImage(u"", u"/d/a");
        ASSERT_TRUE(titled && untitled);
        EXPECT_EQ(titled.PixelWidth(), c.width);
        EXPECT_EQ(titled.PixelHeight(), c.height);
        const int d = c.width / 300;
        // The title in white between 75d and 175d, the format ("PDF")
        // between 250d and 288d; nothing white there without them.
        EXPECT_GT(WhitePixels(titled, 35 * d, 75 * d, c.width - 15 * d, 175 * d), 20 * d * d);
        EXPECT_GT(WhitePixels(titled, 15 * d, 250 * d, c.width, 288 * d), 10 * d * d);
        EXPECT_EQ(WhitePixels(untitled, 35 * d, 75 * d, c.width - 15 * d, 175 * d), 0);
        EXPECT_EQ(WhitePixels(untitled, 15 * d, 250 * d, c.width, 288 * d), 0);
        // Long titles wrap by characters within the label.
        const pf::CImage wrapped = library.getBookDefaultCoverImage(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", u"/d/a.pdf");
        EXPECT_GT(WhitePixels(wrapped, 35 * d, 125 * d, c.width - 15 * d, 175 * d), 10 * d * d);
    }
}

TEST_F(BookSrcDataCoversTest, LockBadgeInTheCorner)
{
    BookSrcData& library = Model();
    const pf::CImage cover = library.getBookDefaultCoverImage(u"Locked", u"/d/a.pdf");
    const pf::CImage locked = BookSrcData::getSecrecyCoverImage(cover);
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked.PixelWidth(), cover.PixelWidth());
    EXPECT_EQ(locked.PixelHeight(), cover.PixelHeight());
    // The badge fills the corner from 0.8 w, 0.8 h; the rest is the cover.
    const pf::CColor255 body = locked.PixelAt(600 * 86 / 100, 800 * 91 / 100);
    EXPECT_GT(body.red, 180);
    EXPECT_LT(body.blue, 120);
    EXPECT_EQ(locked.PixelAt(100, 700).blue, cover.PixelAt(100, 700).blue);
    EXPECT_EQ(locked.PixelAt(470, 630).red, cover.PixelAt(470, 630).red);
    EXPECT_FALSE(BookSrcData::getSecrecyCoverImage(pf::CImage()));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
