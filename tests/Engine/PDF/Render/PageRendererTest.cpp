#include "Engine/PDF/Render/PageRenderer.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

void Map(const DPKMatrix& m, double x, double y, double& outX, double& outY)
{
    outX = m.a * x + m.c * y + m.e;
    outY = m.b * x + m.d * y + m.f;
}

// A 200 x 100 page drawn whole at scale 2: each turn puts its corners on
// the buffer's corners, turned clockwise (the page's top-left corner goes
// where the table says) and never mirrored.
TEST(PageRendererTest, DeviceMatrixOfEachTurn)
{
    const DPKRect box{0, 100, 200, 0};
    const struct {
        int rotation;
        double width, height;      // of the buffer
        double topLeftX, topLeftY; // where the page's top-left corner lands
    } cases[] = {
        {0, 400, 200, 0, 0},
        {90, 200, 400, 200, 0},
        {180, 400, 200, 400, 200},
        {270, 200, 400, 0, 400},
    };
    for (const auto& c : cases) {
        CDPKPageRenderer renderer;
        ASSERT_EQ(renderer.ComputeDeviceMatrix(0, 0, 2, c.rotation, box), 1) << c.rotation;
        const DPKMatrix& m = renderer.DeviceMatrix();
        for (const auto& corner : {std::pair{0.0, 0.0}, {0.0, 100.0}, {200.0, 0.0}, {200.0, 100.0}}) {
            double x = 0, y = 0;
            Map(m, corner.first, corner.second, x, y);
            EXPECT_TRUE(x >= -1e-9 && x <= c.width + 1e-9 && y >= -1e-9 && y <= c.height + 1e-9)
                << c.rotation << ": " << x << "," << y;
        }
        double x = 0, y = 0;
        Map(m, 0, 100, x, y);
        EXPECT_DOUBLE_EQ(x, c.topLeftX) << c.rotation;
        EXPECT_DOUBLE_EQ(y, c.topLeftY) << c.rotation;
        // The same hand as the upright page, whose y axis is flipped.
        EXPECT_LT(m.a * m.d - m.b * m.c, 0) << c.rotation;
    }
}

TEST(PageRendererTest, AreaOffsetAndOtherTurns)
{
    CDPKPageRenderer renderer;
    // The area from x 30 up to y 80 of a 100 high page at scale 1.5: its
    // top-left corner is the buffer's.
    ASSERT_EQ(renderer.ComputeDeviceMatrix(30, 100 - 80, 1.5, 0, DPKRect{0, 100, 200, 0}), 1);
    const DPKMatrix expected{1.5, 0, 0, -1.5, -45, 120};
    const DPKMatrix& m = renderer.DeviceMatrix();
    EXPECT_DOUBLE_EQ(m.a, expected.a);
    EXPECT_DOUBLE_EQ(m.d, expected.d);
    EXPECT_DOUBLE_EQ(m.e, expected.e);
    EXPECT_DOUBLE_EQ(m.f, expected.f);
    for (int rotation : {45, -90, 360}) {
        EXPECT_EQ(renderer.ComputeDeviceMatrix(0, 0, 7, rotation, DPKRect{0, 100, 200, 0}), 0) << rotation;
        EXPECT_DOUBLE_EQ(renderer.DeviceMatrix().a, 1.5) << rotation;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
