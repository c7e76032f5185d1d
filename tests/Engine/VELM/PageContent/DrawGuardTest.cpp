#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "Engine/Render/Device/DeviceGeometry.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/VELM/PageContent/DrawGuard.h"
#include "support/render/CallLogDevice.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// Fills the rectangle (0, 0, w, h) under the matrix in black.
void FillUnit(IDrawDevice& device, const CFloatMatrix& matrix, double w, double h)
{
    std::unique_ptr<CDrawPath> path(device.CreatePath(nullptr));
    AddTransformedRectToPath(matrix, CDoubleRect(0, 0, w, h), path.get());
    device.GetBrush()->SetColor(kBlack);
    device.FillPath(path.get());
}

} // namespace

TEST(DrawGuardTest, LayersOnlyForTranslucentBoxesInsideTheClip)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        CFloatMatrix matrix;
        float opacity;
        bool layer;
        CDoubleRect box;
    } cases[] = {
        {"nearly opaque", {10, 0, 0, 10, 0, 0}, 0.99995f, false, {0, 0, 0, 0}},
        {"just translucent", {10, 0, 0, 10, 0, 0}, 0.9998f, true, {0, 0, 10, 10}},
        {"whole pixels around the box", {19.8f, 0, 0, 19.5f, 10.4f, 20.6f}, 0.5f, true, {10, 20, 31, 41}},
        {"outside the clip", {10, 0, 0, 10, 100, 100}, 0.5f, false, {0, 0, 0, 0}},
        // The device's clip bounds reach a pixel beyond its edges.
        {"cut to the clip", {1e9f, 0, 0, 1e9f, -5, -5}, 0.5f, true, {-1, -1, 65, 65}},
        {"not a number", {nan, 0, 0, 1, 0, 0}, 0.5f, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCallLogDevice device(64, 64);
        {
            CXEKLayerGuard guard(&device, c.matrix, 1, 1, c.opacity);
            EXPECT_EQ(guard.HasLayer(), c.layer);
            EXPECT_EQ(guard.GetBox().left, c.box.left);
            EXPECT_EQ(guard.GetBox().top, c.box.top);
            EXPECT_EQ(guard.GetBox().right, c.box.right);
            EXPECT_EQ(guard.GetBox().bottom, c.box.bottom);
            // The content matrix moves into the layer's space with it.
            if (c.layer) {
                EXPECT_FLOAT_EQ(guard.GetMatrix().e, c.matrix.e - static_cast<float>(c.box.left));
                EXPECT_FLOAT_EQ(guard.GetMatrix().f, c.matrix.f - static_cast<float>(c.box.top));
            } else if (c.matrix.a == c.matrix.a) {
                EXPECT_EQ(guard.GetMatrix().e, c.matrix.e);
            }
        }
        EXPECT_EQ(device.Joined(), c.layer ? "BeginLayer EndLayer DrawLayer" : "");
    }
    CXEKLayerGuard noDevice(nullptr, CFloatMatrix(), 1, 1, 0.5f);
    EXPECT_FALSE(noDevice.HasLayer());
}

// The layer composites the content back with the opacity, at the box's
// place: black at 0.5 over white gives middle grey, and only there.
TEST(DrawGuardTest, TheLayerCompositesWithItsOpacity)
{
    CCallLogDevice device(32, 32);
    const CFloatMatrix place{10, 0, 0, 10, 5.5f, 5.5f};
    {
        CXEKClipGuard clip(&device, place, 1, 1);
        CXEKLayerGuard layer(&device, place, 1, 1, 0.5f);
        ASSERT_TRUE(layer.HasLayer());
        FillUnit(device, layer.GetMatrix(), 1, 1);
        // Nothing reaches the page until the layer ends.
        EXPECT_EQ(device.target.At(10, 10), kWhite);
    }
    const uint32_t grey = device.target.At(10, 10);
    EXPECT_TRUE(NearColor(grey, 0xFF808080, 2)) << std::hex << grey;
    EXPECT_EQ(device.target.At(3, 3), kWhite);
    EXPECT_EQ(device.target.At(20, 20), kWhite);
}

TEST(DrawGuardTest, TheClipGuardLimitsDrawingWhileItLives)
{
    CCallLogDevice device(32, 32);
    {
        CXEKClipGuard guard(&device, CFloatMatrix{1, 0, 0, 1, 4, 4}, 8, 8);
        EXPECT_TRUE(guard.SavedState());
        FillUnit(device, CFloatMatrix(), 32, 32);
    }
    EXPECT_EQ(device.target.At(6, 6), kBlack);
    EXPECT_EQ(device.target.At(2, 2), kWhite);
    EXPECT_EQ(device.target.At(14, 14), kWhite);
    EXPECT_EQ(device.Joined(), "SaveState ClipPath FillPath RestoreState");
    // After it the clip is the device's again.
    FillUnit(device, CFloatMatrix(), 32, 32);
    EXPECT_EQ(device.target.At(14, 14), kBlack);

    // A box without width saves nothing, and its end restores nothing.
    CCallLogDevice flat(8, 8);
    {
        CXEKClipGuard guard(&flat, CFloatMatrix(), 0, 5);
        EXPECT_FALSE(guard.SavedState());
    }
    EXPECT_EQ(flat.Joined(), "");
}

// A unit drawn again inside itself is refused, and so is nesting past the
// limit; another thread drawing the same unit at that moment is no loop and
// draws it whole (units are shared by the pages of a document).
TEST(DrawGuardTest, NestingIsRefusedPerThread)
{
    int units[CXEKNestingGuard::kMaxDepth + 1] = {};
    {
        const CXEKNestingGuard outer(&units[0]);
        ASSERT_TRUE(outer.Entered());
        EXPECT_TRUE(CXEKNestingGuard::IsDrawing(&units[0]));
        {
            const CXEKNestingGuard again(&units[0]);
            EXPECT_FALSE(again.Entered());
        }
        // Still drawn after the refused guard has gone.
        EXPECT_TRUE(CXEKNestingGuard::IsDrawing(&units[0]));

        bool otherEntered = false;
        bool otherSawIt = true;
        std::thread other([&] {
            otherSawIt = CXEKNestingGuard::IsDrawing(&units[0]);
            const CXEKNestingGuard same(&units[0]);
            otherEntered = same.Entered();
        });
        other.join();
        EXPECT_FALSE(otherSawIt);
        EXPECT_TRUE(otherEntered);

        std::vector<std::unique_ptr<CXEKNestingGuard>> chain;
        for (int i = 1; i <= CXEKNestingGuard::kMaxDepth; ++i)
            chain.push_back(std::make_unique<CXEKNestingGuard>(&units[i]));
        EXPECT_TRUE(chain[CXEKNestingGuard::kMaxDepth - 2]->Entered());
        EXPECT_FALSE(chain.back()->Entered());
        while (!chain.empty())
            chain.pop_back();
    }
    EXPECT_FALSE(CXEKNestingGuard::IsDrawing(&units[0]));
    const CXEKNestingGuard afterwards(&units[0]);
    EXPECT_TRUE(afterwards.Entered());
}

}  // namespace ORVIA_UNITY_ID
