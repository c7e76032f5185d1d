/*
 * Runs the drawing device against small pixel buffers and checks both its state and the pixels it
 * leaves. The tests follow a device from attaching through flags, clips, saved states, layers and
 * drawing to detaching, and also ask what it does with no target. Clip rectangles, colours, flags
 * and an open layer stay in force between calls, so the order of calls inside a test matters. The
 * last tests compare the direct rectangle fill with filling a path of the same corners, pixel for
 * pixel.
 */
#include "Engine/Render/Device/DrawDevice.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/DrawClip.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/DrawPen.h"
#include "Engine/Render/Image/DrawBitmap.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include "Engine/Render/Device/DeviceGeometry.h"

#include "support/render/CallLogDevice.h"
#include "support/render/DeviceOnTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace ORVIA_UNITY_ID {

namespace {

// A bitmap of one colour.
std::unique_ptr<CDrawBitmap> Solid(int w, int h, uint32_t premultiplied)
{
    // The word's bytes are passed on as they lie in memory, which on a little-endian machine is
    // blue, green, red, alpha. The colour must already be multiplied by its alpha.
    auto bitmap = std::make_unique<CDrawBitmap>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap->SetPixel(x, y, reinterpret_cast<const uint8_t*>(&premultiplied));
    return bitmap;
}

} // namespace

// A device without a target reports 96, takes the target's 132 while attached, and falls back to
// 96 and attach option 0 when detached.
TEST(DrawDeviceTest, ResolutionFollowsTheTarget)
{
    CDrawDevice device;
    double x = 0, y = 0;
    device.GetResolution(&x, &y);
    EXPECT_EQ(x, 96);
    EXPECT_EQ(y, 96);
    PixelTarget target(8, 8, 0, kBitmapFormatOpaque, 132);
    ASSERT_TRUE(device.AttachTarget(1, &target.buffer, 3, nullptr, nullptr));
    device.GetResolution(&x, &y);
    EXPECT_EQ(x, 132);
    EXPECT_EQ(device.GetAttachOption(), 3);
    EXPECT_EQ(device.QueryAttachOption(1, 2, 3), 3);
    EXPECT_EQ(device.DetachTarget(), 1);
    device.GetResolution(&x, &y);
    EXPECT_EQ(y, 96);
    EXPECT_EQ(device.GetAttachOption(), 0);
}

// Every case spoils one thing in its own copy of a good buffer, so a refusal can be blamed on that
// one thing. The lambdas capture nothing and therefore convert to the plain function pointer.
TEST(DrawDeviceTest, AttachRefusesWhatItCannotDrawInto)
{
    PixelTarget target(8, 8);
    struct Case {
        const char* name;
        int kind;
        void (*spoil)(__EK_BITMAPBUFFER_DEV&);
    } cases[] = {
        {"kind 2", 2, [](__EK_BITMAPBUFFER_DEV&) {}},
        {"format 0", 1, [](__EK_BITMAPBUFFER_DEV& b) { b.nFormat = 0; }},
        {"no pixels", 1, [](__EK_BITMAPBUFFER_DEV& b) { b.pData = nullptr; }},
        {"short rows", 1, [](__EK_BITMAPBUFFER_DEV& b) { b.nStride = 28; }},
        {"too wide for the rasteriser", 1,
         [](__EK_BITMAPBUFFER_DEV& b) {
             b.nWidth = 40000;
             b.nHeight = 1;
             // 40000 * 4, so the stride is right and the width alone is at fault: cairo image
             // surfaces end at 32767 pixels a side.
             b.nStride = 160000;
         }},
    };
    for (const Case& c : cases) {
        __EK_BITMAPBUFFER_DEV buffer = target.buffer;
        c.spoil(buffer);
        CDrawDevice device;
        EXPECT_FALSE(device.AttachTarget(c.kind, &buffer, 0, nullptr, nullptr)) << c.name;
        double x;
        // Still 96, so a refused target leaves no trace of itself. Passing null skips the value
        // that is not wanted.
        device.GetResolution(&x, nullptr);
        EXPECT_EQ(x, 96) << c.name;
    }
    CDrawDevice device;
    EXPECT_FALSE(device.AttachTarget(1, nullptr, 0, nullptr, nullptr));
}

TEST(DrawDeviceTest, AttachRecordIsCopied)
{
    PixelTarget target(4, 4);
    CDrawDevice device;
    int record[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(device.AttachTarget(1, &target.buffer, 0, nullptr, record));
    // Changing the caller's array must not show through, so the device has to hold all six values
    // itself and not the pointer.
    record[0] = 99;
    ASSERT_NE(device.GetAttachRecord(), nullptr);
    EXPECT_EQ(device.GetAttachRecord()[0], 1);
    EXPECT_EQ(device.GetAttachRecord()[5], 6);
    device.DetachTarget();
    EXPECT_EQ(device.GetAttachRecord(), nullptr);
}

// LCD text needs 0x08 together with 0x10 for mode 1 or 0x20 for mode 2, and 0x10 wins when both
// are set (0x38 gives 1). It also needs a target of format 1 and no open layer. GetRenderFlags
// returns the flags as they were passed even where the LCD mode comes out as 0.
TEST(DrawDeviceTest, RenderFlagsChooseLcdMode)
{
    struct Case {
        int flags;
        int format;
        bool layer;
        int lcd;
    } cases[] = {
        {0x18, 1, false, 1}, {0x18, 1, true, 0},  {0x18, 2, false, 0}, {0x38, 1, false, 1},
        {0x28, 1, false, 2}, {0x30, 1, false, 0}, {0x08, 1, false, 0},
    };
    for (const Case& c : cases) {
        // Declared before the layer and so destroyed after it, which is why EndLayer is called
        // before the layer's bitmap goes at the end of the loop body.
        DeviceOnTarget a(4, 4, 0, c.format);
        std::unique_ptr<CDrawBitmap> layer;
        if (c.layer)
            layer.reset(a.device.BeginLayer(2, 2));
        EXPECT_EQ(a.device.SetRenderFlags(c.flags), c.lcd) << std::hex << c.flags;
        EXPECT_EQ(a.device.GetLcdTextMode(), c.lcd);
        EXPECT_EQ(a.device.GetRenderFlags(), c.flags);
        if (c.layer)
            a.device.EndLayer();
    }
    DeviceOnTarget a(4, 4);
    a.device.SetRenderFlags(0x0E);
    EXPECT_EQ(a.device.IsBitmapFiltering(), 1);
    EXPECT_EQ(a.device.IsAntiAliasing(), 1);
    EXPECT_EQ(a.device.IsPathAntiAliasing(), 1);
    EXPECT_TRUE(a.device.GetPen()->Paint().antiAlias);
    EXPECT_TRUE(a.device.GetBrush()->FillPaint().filterBitmap);
    a.device.SetRenderFlags(0x01);
    EXPECT_EQ(a.device.IsAntiAliasing(), 0);
    EXPECT_FALSE(a.device.GetPen()->Paint().antiAlias);
    a.device.DetachTarget();
    EXPECT_EQ(a.device.GetRenderFlags(), 0);
    a.device.SetTextGamma(1.8);
    a.device.DetachTarget();
    EXPECT_EQ(a.device.GetTextGamma(), 1.8); // gamma survives detaching
    // A gamma this small is not kept and reads back as 1.0.
    a.device.SetTextGamma(0.01);
    EXPECT_EQ(a.device.GetTextGamma(), 1.0);
}

TEST(DrawDeviceTest, ClipOperationsAndSavedStates)
{
    DeviceOnTarget a(20, 20);
    a.device.ClipRect(0, 0, 10, 10, 1);
    a.device.ClipRect(5, 5, 15, 15, 7); // unknown operations intersect
    // The two rectangles share (5, 5, 10, 10); GetClipBounds then adds one pixel on every side.
    CDoubleRect bounds;
    ASSERT_TRUE(a.device.GetClipBounds(&bounds));
    EXPECT_EQ(bounds, CDoubleRect(4, 4, 11, 11)); // grown by a pixel each way
    CDrawState* saved = a.device.SaveState();
    a.device.ClipRect(12, 12, 18, 18, 0); // replace reaches outside the old clip
    ASSERT_TRUE(a.device.GetClipBounds(&bounds));
    EXPECT_EQ(bounds, CDoubleRect(11, 11, 19, 19));
    a.device.RestoreState(saved);
    ASSERT_TRUE(a.device.GetClipBounds(&bounds));
    EXPECT_EQ(bounds, CDoubleRect(4, 4, 11, 11));
    // The clip starts at 5 again, so nothing is left: the call returns false and resets the
    // rectangle.
    a.device.ClipRect(0, 0, 1, 1, 1);
    EXPECT_FALSE(a.device.GetClipBounds(&bounds));
    EXPECT_EQ(bounds, CDoubleRect());

    // Without a target a token stays with its owner.
    DeviceOnTarget b(4, 4);
    CDrawState* token = b.device.SaveState();
    b.device.DetachTarget();
    // With no target the restore leaves the token alone, so the caller still has to free it. The
    // token restored above on an attached device is not freed by the test.
    b.device.RestoreState(token);
    EXPECT_EQ(b.device.SaveState(), nullptr);
    b.device.FreeState(token);
    b.device.FreeState(nullptr);
}

// Fills keep the colour last set on the rasteriser while it stays the same;
// a fill after an image or another colour must still come out in its own.
TEST(DrawDeviceTest, FillsTakeTheirColourAfterImagesAndOtherColours)
{
    // Each fill is 5 pixels wide, and the probes look near the middle of each strip.
    DeviceOnTarget a(40, 10);
    std::unique_ptr<CDrawBitmap> blue = Solid(4, 4, 0xFF0000FF);
    a.FillRect(0, 0, 5, 5, 0xFFFF0000);
    CDoubleRect r(5, 0, 10, 5);
    a.device.DrawBitmap(blue.get(), &r, 1.0f, nullptr);
    a.FillRect(10, 0, 15, 5, 0xFFFF0000);
    a.FillRect(15, 0, 20, 5, 0xFF00FF00);
    a.FillRect(20, 0, 25, 5, 0xFFFF0000);
    // Half-transparent blue over the blue already there stays blue, so column 7 can still be
    // checked exactly while the image call disturbs the colour before the next red fill.
    a.device.DrawBitmap(blue.get(), &r, 0.5f, nullptr);
    a.FillRect(25, 0, 30, 5, 0xFFFF0000);
    // Translucent fills over the white page.
    a.FillRect(30, 0, 35, 5, 0x80000000);
    // The same colour twice in a row, with nothing in between: a colour that is kept must give the
    // same result as one just set. Black at alpha 128 over white leaves 255 - 128 = 127, or 0x7F.
    a.FillRect(35, 0, 40, 5, 0x80000000);
    const struct {
        int x;
        uint32_t color;
    } expected[] = {{2, 0xFFFF0000}, {7, 0xFF0000FF}, {12, 0xFFFF0000}, {17, 0xFF00FF00}, {22, 0xFFFF0000},
                    {27, 0xFFFF0000}};
    for (const auto& e : expected)
        EXPECT_EQ(a.target.At(e.x, 2), e.color) << e.x;
    EXPECT_TRUE(NearColor(a.target.At(32, 2), 0xFF7F7F7F, 1)) << std::hex << a.target.At(32, 2);
    EXPECT_EQ(a.target.At(37, 2), a.target.At(32, 2));
}

// The clip's bounds in drawing coordinates follow the matrix as well as the
// clip, asked again under each.
TEST(DrawDeviceTest, ClipBoundsFollowTheMatrix)
{
    CRasterBitmap raster;
    ASSERT_TRUE(raster.Allocate(40, 40, RasterFormat::kARGB32));
    CDrawCanvas canvas(&raster);
    ASSERT_TRUE(canvas.IsValid());
    canvas.ClipRegion(CRegion(10, 10, 20, 20), RegionOp::kReplace);
    cairo_matrix_t twice;
    cairo_matrix_init_scale(&twice, 2, 2);
    const struct {
        bool scaled;
        CDoubleRect bounds;
    } steps[] = {{false, CDoubleRect(9, 9, 21, 21)},
                 {true, CDoubleRect(4.5, 4.5, 10.5, 10.5)},
                 {true, CDoubleRect(4.5, 4.5, 10.5, 10.5)},
                 {false, CDoubleRect(9, 9, 21, 21)}};
    for (const auto& step : steps) {
        // Save and Restore bracket the matrix, so scaling does not build up from step to step. The
        // clip was set before and stays fixed in device pixels.
        canvas.Save();
        if (step.scaled)
            canvas.SetMatrix(twice);
        CDoubleRect bounds;
        ASSERT_TRUE(canvas.GetLocalClipBounds(&bounds, 1));
        EXPECT_EQ(bounds, step.bounds) << step.scaled;
        canvas.Restore();
    }
}

// The old clip covers 0 to 20 and the new one 10 to 30, giving three strips of 10 pixels.
// Operation 0 replaces, 1 intersects, 2 unites, 3 keeps what is in just one, 4 takes the new clip
// from the old and 5 the old from the new.
TEST(DrawDeviceTest, ClipRegionsCombine)
{
    struct Case {
        int operation;
        bool inLeft, inOverlap, inRight;
    } cases[] = {{0, false, true, true}, {1, false, true, false}, {2, true, true, true},
                 {3, true, false, true}, {4, true, false, false}, {5, false, false, true}};
    for (const Case& c : cases) {
        DeviceOnTarget a(30, 10);
        a.device.ClipRect(0, 0, 20, 10, 0);
        std::unique_ptr<CDrawClip> clip(a.device.CreateClip());
        clip->IntersectRect(10, 0, 30, 10);
        a.device.ClipRegion(clip.get(), c.operation);
        // Fills all three strips, so a black probe means that the strip is inside the clip.
        a.FillRect(0, 0, 30, 10, 0xFF000000);
        EXPECT_EQ(a.target.At(5, 5) == 0xFF000000, c.inLeft) << c.operation;
        EXPECT_EQ(a.target.At(15, 5) == 0xFF000000, c.inOverlap) << c.operation;
        EXPECT_EQ(a.target.At(25, 5) == 0xFF000000, c.inRight) << c.operation;
    }
}

TEST(DrawDeviceTest, DrawBitmapSnapsAlphaAndMatrix)
{
    std::unique_ptr<CDrawBitmap> red = Solid(10, 10, 0xFFFF0000);
    {
        DeviceOnTarget a(16, 16);
        CDoubleRect r(0.4, 0.4, 10.6, 10.6);
        a.device.DrawBitmap(red.get(), &r, 1.0f, nullptr);
        EXPECT_EQ(a.target.At(0, 0), 0xFFFF0000u);
        EXPECT_EQ(a.target.At(10, 10), 0xFFFF0000u); // snapped out to (0, 0, 11, 11)
        EXPECT_EQ(a.target.At(11, 11), 0xFFFFFFFFu);
    }
    {
        DeviceOnTarget a(16, 16, 0x00000000, kBitmapFormatAlpha);
        CDoubleRect r(0, 0, 10, 10);
        a.device.DrawBitmap(red.get(), &r, 0.5f, nullptr);
        // Half of opaque red on an empty page is stored multiplied by alpha, so alpha and red are
        // both about 0x7F.
        EXPECT_TRUE(NearColor(a.target.At(5, 5), 0x7F7F0000, 1)) << std::hex << a.target.At(5, 5);
        PixelTarget before(16, 16, 0, kBitmapFormatAlpha);
        // A negative opacity and a null bitmap both draw nothing, so the pixel keeps its value.
        a.device.DrawBitmap(red.get(), &r, -0.1f, nullptr);
        a.device.DrawBitmap(nullptr, &r, 1.0f, nullptr);
        EXPECT_TRUE(NearColor(a.target.At(5, 5), 0x7F7F0000, 1));
    }
    {
        // A matrix that only scales and moves is snapped the same way.
        DeviceOnTarget a(32, 32);
        CFloatMatrix m;
        m.a = m.d = 2;
        m.e = 3.3f;
        // Scaled by 2 and moved, this runs from 3.3 to 13.3 across and from 0 to 10 down, so
        // column 3 is the first painted and row 9 the last.
        CDoubleRect r(0, 0, 5, 5);
        a.device.DrawBitmap(red.get(), &r, 1.0f, &m);
        EXPECT_EQ(a.target.At(3, 0), 0xFFFF0000u);
        EXPECT_EQ(a.target.At(12, 9), 0xFFFF0000u);
        EXPECT_EQ(a.target.At(13, 10), 0xFFFFFFFFu);
        EXPECT_EQ(a.target.At(2, 5), 0xFFFFFFFFu);
    }
    {
        // A quarter turn: the bitmap's top row lands in the right-hand column.
        auto bitmap = Solid(4, 4, 0xFF0000FF);
        uint32_t red32 = 0xFFFF0000;
        for (int x = 0; x < 4; ++x)
            bitmap->SetPixel(x, 0, reinterpret_cast<const uint8_t*>(&red32));
        DeviceOnTarget a(8, 8);
        CFloatMatrix turn;
        CFloatMatrix::FromRotation(90, turn);
        // The turn maps (x, y) to (6 - y, x). The top row, y from 0 to 1, lands in column 5, the
        // bottom row in column 2, and column 6 lies outside.
        turn.e = 6;
        CDoubleRect r(0, 0, 4, 4);
        a.device.DrawBitmap(bitmap.get(), &r, 1.0f, &turn);
        EXPECT_EQ(a.target.At(5, 1), 0xFFFF0000u);
        EXPECT_EQ(a.target.At(2, 1), 0xFF0000FFu);
        EXPECT_EQ(a.target.At(6, 1), 0xFFFFFFFFu);
    }
}

TEST(DrawDeviceTest, LayersComposeWithOpacity)
{
    DeviceOnTarget a(20, 20);
    a.device.EndLayer(); // nothing open: nothing happens
    a.FillRect(0, 0, 20, 20, 0xFF0000FF);
    std::unique_ptr<CDrawBitmap> layer(a.device.BeginLayer(10, 10));
    ASSERT_NE(layer, nullptr);
    // Drawing goes to the layer, in its own coordinates.
    a.FillRect(0, 0, 5, 10, 0xFFFF0000);
    EXPECT_EQ(a.target.At(2, 2), 0xFF0000FFu);
    uint8_t px[4];
    // GetPixel returns the alpha: 255 where the layer was filled, 0 where nothing was drawn.
    EXPECT_EQ(layer->GetPixel(2, 2, px), 255);
    EXPECT_EQ(layer->GetPixel(7, 2, px), 0);
    a.device.EndLayer();
    // Layer pixel (2, 2) lands on (12, 12) and mixes half red with blue; the empty pixel (7, 2)
    // lands on (17, 12).
    a.device.DrawLayer(layer.get(), 10, 10, 0.5f, nullptr);
    // release gives up ownership first, because ReleaseObject disposes of the bitmap and the
    // unique_ptr must not delete it again.
    a.device.ReleaseObject(layer.release());
    EXPECT_TRUE(NearColor(a.target.At(12, 12), 0xFF7F0080, 2)) << std::hex << a.target.At(12, 12);
    EXPECT_EQ(a.target.At(17, 12), 0xFF0000FFu); // the layer's transparent half
    EXPECT_EQ(a.target.At(2, 2), 0xFF0000FFu);
    EXPECT_EQ(a.device.BeginLayer(0, 5), nullptr);
}

TEST(DrawDeviceTest, DrawPathFillsThenStrokesWithPathAntiAliasing)
{
    DeviceOnTarget a(40, 40);
    CDrawPen* pen = a.device.GetPen();
    pen->SetColor(0xFF000000);
    // The stroke reaches 2 to each side of the edge at 10.5, from 8.5 to 12.5. Columns 6 to 14
    // below therefore cross both of its sides, where anti-aliasing would leave mixed colours.
    pen->SetWidth(4);
    a.device.GetBrush()->SetColor(0xFFFF0000);
    a.device.SetRenderFlags(0x04); // anti-aliasing for pen and brush, not for paths
    std::unique_ptr<CDrawPath> path(a.device.CreatePath(nullptr));
    path->AddRectangle(10.5, 10.5, 20, 20);
    a.device.DrawPath(path.get(), true, true);
    EXPECT_EQ(a.target.At(20, 20), 0xFFFF0000u);
    EXPECT_EQ(a.target.At(10, 20), 0xFF000000u); // stroke over fill
    // Without path anti-aliasing the stroke edges are hard.
    for (int x = 6; x <= 14; ++x) {
        uint32_t p = a.target.At(x, 20);
        EXPECT_TRUE(p == 0xFF000000u || p == 0xFFFF0000u || p == 0xFFFFFFFFu) << x << " " << std::hex << p;
    }
    EXPECT_TRUE(a.device.GetPen()->Paint().antiAlias); // flags back after the call
    a.device.DrawPath(nullptr, true, true);
    // Creating a path from another copies its figures.
    std::unique_ptr<CDrawPath> copy(a.device.CreatePath(path.get()));
    EXPECT_EQ(copy->Data()->Verbs().size(), path->Data()->Verbs().size());
}

TEST(DrawDeviceTest, WithoutTargetNothingDraws)
{
    CDrawDevice device;
    std::unique_ptr<CDrawPath> path(device.CreatePath(nullptr));
    path->AddRectangle(0, 0, 5, 5);
    device.FillPath(path.get());
    device.StrokePath(path.get());
    device.ClipRect(0, 0, 1, 1, 0);
    CDoubleRect b(1, 2, 3, 4);
    EXPECT_FALSE(device.GetClipBounds(&b));
    // The rectangle is reset even though the call fails, so old values cannot pass for bounds.
    EXPECT_EQ(b, CDoubleRect());
    EXPECT_EQ(device.BeginLayer(4, 4), nullptr);
    // Hit tests of page objects still work without pixels.
    EXPECT_TRUE(path->HitTest(2, 2));
    std::unique_ptr<CDrawBitmap> bitmap(device.CreateBitmap(3, 2));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 3);
    EXPECT_EQ(device.CreateBitmap(0, 2), nullptr);
    EXPECT_EQ(device.LoadBitmapFromFile(L"/no/such/file.png"), nullptr);
    EXPECT_EQ(device.LoadBitmapFromStream(nullptr), nullptr);
    device.ReleaseObject(nullptr);
}

// The rectangle fill without a path object must lay down exactly the pixels
// of the path the same corners make, whatever the matrix, clip and paint.
TEST(DrawDeviceTest, FillRectMatchesTheFilledPathOfItsCorners)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        CFloatMatrix matrix;
        CDoubleRect rect;
        uint32_t color;
        int renderFlags;
        bool clip;
        bool strokeStyle;
        // Guards the comparison: two blank pages would match as well, so each case also states
        // whether ink is expected.
        bool drawsSomething;
    };
    const Case cases[] = {
        {"identity", {1, 0, 0, 1, 0, 0}, {3, 4, 20, 11}, 0xFFFF0000, 0, false, false, true},
        {"fractional offset and scale", {1.15f, 0, 0, 1.15f, 7.36f, 10.24f}, {0, 0, 12, 8}, 0xFF123456, 0x04, false,
         false, true},
        {"rotated", {0.8f, 0.6f, -0.6f, 0.8f, 20, 3}, {0, 0, 15, 9}, 0xFF00FF00, 0x04, false, false, true},
        {"flipped, edges given reversed", {1, 0, 0, -1, 2, 38}, {30, 20, 4, 2}, 0xFF0000FF, 0, false, false, true},
        {"translucent under a clip", {1.3f, 0.2f, 0, 1.1f, 1.5f, 2.5f}, {0, 0, 25, 25}, 0x80FF8000, 0x04, true, false,
         true},
        {"brush set to stroke", {1, 0, 0, 1, 5.5f, 5.5f}, {0, 0, 10, 10}, 0xFF000000, 0x04, false, true, true},
        {"matrix not a number", {nan, 0, 0, 1, 0, 0}, {0, 0, 10, 10}, 0xFF000000, 0, false, false, false},
        {"empty rectangle", {1, 0, 0, 1, 0, 0}, {5, 5, 5, 5}, 0xFF000000, 0x04, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceOnTarget viaPath(40, 40);
        DeviceOnTarget direct(40, 40);
        // Both devices get the same flags, colour, style and clip, which leaves the way of filling
        // as the one difference.
        for (DeviceOnTarget* d : {&viaPath, &direct}) {
            d->device.SetRenderFlags(c.renderFlags);
            d->device.GetBrush()->SetColor(c.color);
            if (c.strokeStyle)
                d->device.GetBrush()->FillPaint().style = PaintStyle::kStroke;
            if (c.clip)
                d->device.ClipRect(6.4, 3.2, 27.7, 19.5, 1);
        }
        std::unique_ptr<CDrawPath> path(viaPath.device.CreatePath(nullptr));
        AddTransformedRectToPath(c.matrix, c.rect, path.get());
        viaPath.device.FillPath(path.get());
        direct.device.FillRect(c.matrix, c.rect);
        EXPECT_EQ(direct.target.pixels, viaPath.target.pixels);
        // Fewer than 1600 white pixels means that something was painted.
        EXPECT_EQ(direct.target.Count(0xFFFFFFFF) < 40 * 40, c.drawsSomething);
    }
    CDrawDevice detached;
    // With no target attached the call has to return without drawing.
    detached.FillRect(CFloatMatrix(), CDoubleRect(0, 0, 4, 4));
}

// A device without a rectangle fill of its own fills the same figure
// through a path, so what it is asked and what comes out stay the same.
TEST(DrawDeviceTest, FillRectGoesThroughAPathOnOtherDevices)
{
    CCallLogDevice logged(30, 30);
    DeviceOnTarget reference(30, 30);
    const CFloatMatrix matrix{1.2f, 0, 0.3f, 0.9f, 4.25f, 2.75f};
    const CDoubleRect rect(0, 0, 14, 18);
    logged.GetBrush()->SetColor(0xFF336699);
    reference.device.GetBrush()->SetColor(0xFF336699);
    // Called through the interface, so that its general rectangle fill runs; the log then shows a
    // single FillPath and no other call.
    static_cast<IDrawDevice&>(logged).FillRect(matrix, rect);
    reference.device.FillRect(matrix, rect);
    EXPECT_EQ(logged.Joined(), "FillPath");
    EXPECT_EQ(logged.target.pixels, reference.target.pixels);
    // Makes sure that the matching pages are not both blank.
    EXPECT_LT(logged.target.Count(0xFFFFFFFF), 30 * 30);
}

}  // namespace ORVIA_UNITY_ID
