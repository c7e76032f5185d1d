#include "Classes/Kit/Core/PageBuffer.h"
#include "Platform/Graphics/Image.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ORVIA_UNITY_ID {

TEST(PageBuffer, WholeZeroedBuffer)
{
    CMKPageBuffer buffer = CMKPageBuffer::Allocate(640, 960);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer.Width(), 640);
    EXPECT_EQ(buffer.Height(), 960);
    EXPECT_EQ(buffer.BytesPerRow(), 2560);
    EXPECT_EQ(buffer.ByteSize(), size_t(640) * 960 * 4);
    const uint8_t* p = buffer.Data();
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[buffer.ByteSize() - 1], 0);
}

// Sizes whose 32-bit product w x h x 4 wraps or is past what the image layer
// takes: nothing, never a short buffer.
TEST(PageBuffer, RefusesWhatTheImageLayerRefuses)
{
    const struct {
        int64_t width, height;
        bool made;
    } cases[] = {
        {1, 1, true},
        {32767, 1, true},
        {16384, 16384, true},                     // 2^28 pixels, the bound itself
        {16384, 16385, false},                    // one row past it
        {32768, 1, false},                        // a side past 32767
        {1, 32768, false},
        {0, 100, false},
        {100, 0, false},
        {-5, 100, false},
        {32767, 32767, false},                    // w x h x 4 wraps in 32 bits
        {int64_t(1) << 32, 1, false},             // the side wraps to 0 in 32 bits
        {(int64_t(1) << 32) + 10, 10, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pf::IsAcceptableImageSize(c.width, c.height), c.made && c.width > 0 && c.height > 0);
        // A buffer its user fills whole is checked the same way.
        for (const bool cleared : {true, false}) {
            const CMKPageBuffer buffer = cleared ? CMKPageBuffer::Allocate(c.width, c.height)
                                                 : CMKPageBuffer::AllocateUncleared(c.width, c.height);
            EXPECT_EQ(bool(buffer), c.made) << c.width << " x " << c.height << (cleared ? "" : " uncleared");
            if (buffer) {
                EXPECT_EQ(int64_t(buffer.ByteSize()), c.width * c.height * 4);
            } else {
                EXPECT_EQ(buffer.Data(), nullptr);
                EXPECT_EQ(buffer.Width(), 0);
            }
        }
    }
}

// An image takes the pixels over without a copy and frees them itself.
TEST(PageBuffer, ImageAdoptsThePixels)
{
    CMKPageBuffer buffer = CMKPageBuffer::Allocate(4, 3);
    ASSERT_TRUE(buffer);
    buffer.Data()[0] = 0x10;
    buffer.Data()[1] = 0x20;
    buffer.Data()[2] = 0x30;
    const int stride = buffer.BytesPerRow();
    uint8_t* pixels = buffer.Release();
    EXPECT_FALSE(buffer);
    const pf::CImage image =
        pf::CImage::Adopt(pixels, 4, 3, stride, pf::EPixelFormat::kOpaqueXRGB, 1, CMKPageBuffer::CFree{});
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.PixelAt(0, 0).red, 0x30);
    EXPECT_EQ(image.PixelAt(0, 0).blue, 0x10);
    CMKPageBuffer::Free(nullptr);
}

}  // namespace ORVIA_UNITY_ID
