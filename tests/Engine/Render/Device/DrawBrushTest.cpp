/*
 * Checks the paints a brush supplies for filling and outlining, and the cairo patterns behind
 * those that carry a shader. Plain colours are read back through FillPaint and OutlinePaint, while
 * gradients, bitmap patterns and tiles are inspected through the cairo pattern and the pixels of
 * its surface. The factory calls return raw pointers, which the tests put into a unique_ptr at
 * once.
 */
#include "Engine/Render/Device/DrawBrush.h"

#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Image/DrawBitmap.h"

#include <gtest/gtest.h>

#include <memory>

namespace ORVIA_UNITY_ID {

TEST(DrawBrushTest, KindsOfBrush)
{
    CDrawBrush solid;
    EXPECT_EQ(solid.GetType(), 0);
    EXPECT_EQ(solid.GetColor(), 0xFFFFFFFFu);
    EXPECT_TRUE(solid.HasOutline());
    EXPECT_EQ(solid.OutlinePaint().strokeWidth, 0);
    solid.SetColor(0x80102030);
    EXPECT_EQ(solid.FillPaint().color, 0x80102030u);
    EXPECT_EQ(solid.OutlinePaint().color, 0x80102030u);

    uint8_t start[4] = {0, 0, 255, 255}, end[4] = {255, 0, 0, 255};
    std::unique_ptr<CDrawBrush> gradient(CDrawBrush::CreateLinearGradient(0, 0, 10, 0, start, end));
    EXPECT_EQ(gradient->GetType(), 4);
    EXPECT_FALSE(gradient->HasOutline());
    ASSERT_TRUE(gradient->FillPaint().shader);
    EXPECT_EQ(cairo_pattern_get_extend(gradient->FillPaint().shader.Get()), CAIRO_EXTEND_PAD);

    std::unique_ptr<CDrawBrush> none(CDrawBrush::CreatePattern(nullptr, nullptr));
    EXPECT_FALSE(none->FillPaint().shader);
    EXPECT_FALSE(none->HasOutline());

    // The pattern keeps its own copy: releasing the bitmap leaves it intact.
    auto* bitmap = new CDrawBitmap(2, 2);
    // Bytes run blue, green, red, alpha, so on a little-endian machine the pixel reads back as the
    // word 0xFFFF0000 checked below.
    uint8_t red[4] = {0, 0, 255, 255};
    for (int i = 0; i < 4; ++i)
        bitmap->SetPixel(i % 2, i / 2, red);
    CFloatMatrix m;
    std::unique_ptr<CDrawBrush> pattern(CDrawBrush::CreatePattern(bitmap, &m));
    delete bitmap;
    ASSERT_TRUE(pattern->FillPaint().shader);
    cairo_surface_t* surface = nullptr;
    // The surface is borrowed from the pattern: it is not destroyed here and stays valid while the
    // brush holds the pattern.
    ASSERT_EQ(cairo_pattern_get_surface(pattern->FillPaint().shader.Get(), &surface), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)), 0xFFFF0000u);
    EXPECT_EQ(cairo_pattern_get_extend(pattern->FillPaint().shader.Get()), CAIRO_EXTEND_REPEAT);
}

TEST(DrawBrushTest, TiledBrushScalesThePartIntoItsTile)
{
    // A 4 x 4 bitmap: left half red, right half blue.
    CDrawBitmap bitmap(4, 4);
    uint8_t red[4] = {0, 0, 255, 255}, blue[4] = {255, 0, 0, 255};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            bitmap.SetPixel(x, y, x < 2 ? red : blue);
    // The right half (2, 0, 2, 4) scaled into a 4 x 2 tile: all blue.
    std::unique_ptr<CDrawBrush> brush(CDrawBrush::CreateTiled(&bitmap, 2, 0, 3.6, 2.4));
    ASSERT_TRUE(brush->FillPaint().shader);
    cairo_surface_t* tile = nullptr;
    cairo_pattern_get_surface(brush->FillPaint().shader.Get(), &tile);
    // The tile size is rounded to whole pixels, 3.6 to 4 and 2.4 to 2.
    EXPECT_EQ(cairo_image_surface_get_width(tile), 4);
    EXPECT_EQ(cairo_image_surface_get_height(tile), 2);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(tile));
    // Red here would mean that the part was taken from column 0 instead of column 2.
    EXPECT_EQ(px[0], 0xFF0000FFu);
    // A tile that rounds to nothing has no shader.
    std::unique_ptr<CDrawBrush> empty(CDrawBrush::CreateTiled(&bitmap, 0, 0, 0.4, 3));
    EXPECT_FALSE(empty->FillPaint().shader);
}

}  // namespace ORVIA_UNITY_ID
