/*
 * Draws into small contexts and checks the resulting pixels, often by listing which memory rows
 * turned red. In a bitmap context y runs up from the bottom, in an image context it runs down from
 * the top, and several tests repeat one drawing in both to fix that difference. Image contexts sit
 * on a stack that each thread has for itself: BeginImageContext pushes one, CurrentContext reads
 * the top and the end calls pop it. A test that begins one has to end it, or later tests on the
 * thread would find it still current.
 */
#include "Platform/Graphics/GraphicsContext.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Platform/Foundation/Device.h"

#include "support/render/CairoReference.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Pixel words are 0xAARRGGBB in the machine's byte order, so these are opaque colours.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// The word in memory row y (top-down), column x.
uint32_t Word(CGraphicsContext& context, int x, int y)
{
    // Copied with memcpy because the data is a byte pointer, and reading it through a uint32_t
    // pointer would break the aliasing rules. The row is widened to size_t before the
    // multiplication so that a large offset cannot overflow int.
    uint32_t word;
    std::memcpy(&word, context.Data() + static_cast<size_t>(y) * context.BytesPerRow() + x * 4, 4);
    return word;
}

// Drops the top byte, which carries no colour in an opaque XRGB word, so one comparison serves
// both pixel formats.
uint32_t Rgb(uint32_t word) { return word & 0xFFFFFF; }

// A picture of the given size whose first row is red and the rest blue.
CImage RedFirstRow(int width, int height)
{
    // Null data and 0 bytes per row leave the memory and the row length to the context, so the
    // rows are stepped by BytesPerRow() and not by width * 4. The words are written straight into
    // memory, which keeps the picture independent of the y direction that the tests examine.
    auto context = CGraphicsContext::CreateBitmap(nullptr, width, height, 0, EPixelFormat::kPremultipliedARGB);
    uint8_t* data = context->Data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t word = y == 0 ? kRed : kBlue;
            std::memcpy(data + static_cast<size_t>(y) * context->BytesPerRow() + x * 4, &word, 4);
        }
    }
    return context->MakeImage();
}

// The last two kinds differ only in scale: at scale 2 the same 8 points cover 16 pixel rows.
enum class Kind { kOpaqueBitmap, kAlphaBitmap, kImageContext, kImageContextScale2 };

// A context of 8 x 8 points of the kind, current for image contexts.
struct Target {
    // Set for the two bitmap kinds only. It owns the context there, and being empty tells the
    // destructor that an image context was pushed instead.
    std::unique_ptr<CGraphicsContext> bitmap;
    CGraphicsContext* context = nullptr;
    explicit Target(Kind kind, int size = 8)
    {
        switch (kind) {
        case Kind::kOpaqueBitmap:
            bitmap = CGraphicsContext::CreateBitmap(nullptr, size, size, 0, EPixelFormat::kOpaqueXRGB);
            context = bitmap.get();
            break;
        case Kind::kAlphaBitmap:
            bitmap = CGraphicsContext::CreateBitmap(nullptr, size, size, 0, EPixelFormat::kPremultipliedARGB);
            context = bitmap.get();
            break;
        case Kind::kImageContext:
        case Kind::kImageContextScale2:
            EXPECT_TRUE(BeginImageContext(MakeSize(size, size), false, kind == Kind::kImageContext ? 1 : 2));
            // A borrowed pointer: the context belongs to the thread's stack and is valid until it
            // is ended.
            context = CurrentContext();
            break;
        }
    }
    ~Target()
    {
        // Ends whatever image context is on top, so targets on one thread have to be destroyed in
        // the reverse order of their creation, as local variables are.
        if (!bitmap) {
            EndImageContext();
        }
    }
};

// The memory rows holding red in column 0.
std::vector<int> RedRows(CGraphicsContext& context)
{
    std::vector<int> rows;
    for (int y = 0; y < context.PixelHeight(); ++y) {
        // Only an exact red in the first column counts. A drawing that leaves the left edge free
        // gives an empty list, and a row that smoothing has mixed with its neighbour is missed,
        // which is why tests that place pictures by this list may turn interpolation off.
        if (Rgb(Word(context, 0, y)) == 0xFF0000) {
            rows.push_back(y);
        }
    }
    return rows;
}

TEST(GraphicsContext, RectangleAtYZeroLandsInTheRowsOfTheKind)
{
    struct Case {
        Kind kind;
        std::vector<int> rows;
    };
    // The rectangle is 2 points high at y = 0. With y up in an 8-row bitmap that is the last two
    // memory rows, 6 and 7; with y down it is the first two, or the first four at scale 2.
    const Case cases[] = {
        {Kind::kOpaqueBitmap, {6, 7}},
        {Kind::kAlphaBitmap, {6, 7}},
        {Kind::kImageContext, {0, 1}},
        {Kind::kImageContextScale2, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        Target target(c.kind);
        target.context->SetFillColor(MakeColor(1, 0, 0));
        target.context->FillRect(MakeRect(0, 0, 8, 2));
        EXPECT_EQ(RedRows(*target.context), c.rows) << static_cast<int>(c.kind);
    }
}

TEST(GraphicsContext, ImagesDrawnBothWaysInBothKinds)
{
    const CImage image = RedFirstRow(8, 8);
    ASSERT_TRUE(image);
    struct Case {
        Kind kind;
        bool upright;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {Kind::kOpaqueBitmap, false, {0}},         // the drawing library's way: upright in y-up space
        {Kind::kOpaqueBitmap, true, {7}},          // the view layer's way: upside down there
        {Kind::kImageContext, false, {7}},         // upside down in an image context ("flipped")
        {Kind::kImageContext, true, {0}},          // upright
        {Kind::kImageContextScale2, true, {0, 1}}, // one point is two rows
    };
    for (const Case& c : cases) {
        Target target(c.kind);
        target.context->SetInterpolationQuality(EInterpolation::kNone);
        if (c.upright) {
            target.context->DrawImageUpright(MakeRect(0, 0, 8, 8), image);
        } else {
            target.context->DrawImage(MakeRect(0, 0, 8, 8), image);
        }
        EXPECT_EQ(RedRows(*target.context), c.rows) << static_cast<int>(c.kind) << " upright " << c.upright;
    }
    // Drawn flipped by the caller (translate by the height, scale y by -1),
    // the drawing library's way comes out upright in an image context.
    Target flipped(Kind::kImageContext);
    // The two calls together map y to 8 - y, which cancels the downward axis of the image context.
    flipped.context->TranslateCTM(0, 8);
    flipped.context->ScaleCTM(1, -1);
    flipped.context->DrawImage(MakeRect(0, 0, 8, 8), image);
    EXPECT_EQ(RedRows(*flipped.context), std::vector<int>{0});
}

// An engine page buffer's first row (its top: the engine draws top-down)
// lands at the top of the rectangle as the context's pixels show it, in every
// kind of context, whatever the buffer's row padding or alpha.
TEST(GraphicsContext, PageBufferStandsUprightInEveryKind)
{
    // Each row carries 8 bytes of padding, 40 bytes instead of 32. Code that stepped by width * 4
    // would read the rows shifted and put red in the wrong place.
    constexpr int width = 8, height = 8, stride = width * 4 + 8;
    struct Case {
        Kind kind;
        CRect rect;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {Kind::kOpaqueBitmap, MakeRect(0, 0, 8, 8), {0}},
        {Kind::kAlphaBitmap, MakeRect(0, 0, 8, 8), {0}},
        {Kind::kImageContext, MakeRect(0, 0, 8, 8), {0}},
        {Kind::kImageContextScale2, MakeRect(0, 0, 8, 8), {0, 1}},
        // The lower half of a bitmap (y up from the bottom): the top row of
        // the page is the first of the lower memory rows.
        {Kind::kOpaqueBitmap, MakeRect(0, 0, 8, 4), {4}},
        // The upper half of an image context.
        {Kind::kImageContext, MakeRect(0, 0, 8, 4), {0}},
    };
    for (int format : {kBitmapFormatOpaque, kBitmapFormatAlpha}) {
        std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t word = y == 0 ? kRed : kBlue;
                std::memcpy(&pixels[static_cast<size_t>(y) * stride + x * 4], &word, 4);
            }
        }
        const __EK_BITMAPBUFFER_DEV buffer{width, height, format, stride, 96, pixels.data()};
        for (const Case& c : cases) {
            Target target(c.kind);
            target.context->SetInterpolationQuality(EInterpolation::kNone);
            target.context->DrawPageBuffer(c.rect, buffer);
            EXPECT_EQ(RedRows(*target.context), c.rows) << static_cast<int>(c.kind) << " format " << format;
        }
    }
    // A buffer the devices would refuse draws nothing.
    uint32_t red = kRed;
    // The single pixel is red, so if the buffer were drawn after all, the row list would not be
    // empty.
    const __EK_BITMAPBUFFER_DEV invalid{1, 1, 3, 4, 96, reinterpret_cast<uint8_t*>(&red)};
    Target target(Kind::kOpaqueBitmap);
    target.context->DrawPageBuffer(MakeRect(0, 0, 8, 8), invalid);
    EXPECT_TRUE(RedRows(*target.context).empty());
}

// The same shapes drawn through a bitmap context over an engine buffer and
// through Cairo on an RGB24 surface with the y axis flipped.
TEST(GraphicsContext, EngineBufferIsCairoRgb24ByteForByte)
{
    constexpr int width = 64, height = 48;
    // Both buffers start as the same white, so any difference at the end comes from the drawing.
    std::vector<uint32_t> ours(width * height, 0xFFFFFFFF), direct(width * height, 0xFFFFFFFF);
    auto context = CGraphicsContext::CreateBitmap(ours.data(), width, height, width * 4, EPixelFormat::kOpaqueXRGB);
    ASSERT_TRUE(context);
    context->SetFillColor(MakeColor(0.2, 0.4, 0.6));
    context->FillRect(MakeRect(3.5, 2.25, 20, 10));
    context->SetStrokeColor(MakeColor(1, 0, 0, 0.5));
    context->SetLineWidth(2.5);
    // The phase comes first here, while Cairo takes it last: both calls mean 4 on, 2 off, starting
    // 1 unit into the pattern.
    context->SetLineDash(1, {4, 2});
    context->BeginPath();
    context->AddRoundedRect(MakeRect(10, 15, 40, 25), 6);
    context->StrokePath();
    context->SetLineDash(0, {});
    context->BeginPath();
    context->MoveToPoint(5, 40);
    context->AddCurveToPoint(20, 5, 40, 45, 60, 10);
    context->SetLineCap(ELineCap::kRound);
    context->StrokePath();
    context->BeginPath();
    context->AddArc(45, 30, 8, 0, M_PI, false);
    context->SetFillColor(MakeColor(0, 0.5, 0, 0.75));
    context->FillPath();

    cairo_t* cr = CreateFlippedRgb24Context(direct.data(), width, height);
    // 0.2, 0.4 and 0.6 have no exact binary form, so they are rounded to float here; as doubles
    // they would be slightly different values. The colours made of 0.5 and 0.75 are exact in
    // either type.
    cairo_set_source_rgba(cr, 0.2f, 0.4f, 0.6f, 1);
    cairo_rectangle(cr, 3.5, 2.25, 20, 10);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
    cairo_set_line_width(cr, 2.5);
    const double dash[] = {4, 2};
    cairo_set_dash(cr, dash, 2, 1);
    // This helper takes the far corner and not a size: 10 + 40 = 50 and 15 + 25 = 40.
    AddRoundedRectPath(cr, 10, 15, 50, 40, 6);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_move_to(cr, 5, 40);
    cairo_curve_to(cr, 20, 5, 40, 45, 60, 10);
    // The cap is set after the path is built but before the stroke, in both drawings, because it
    // is read when the stroke is made and is no part of the path.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    // cairo_stroke has cleared the path, so no line leads from the curve to the start of the arc.
    // BeginPath does the same for the other drawing.
    cairo_arc(cr, 45, 30, 8, 0, M_PI);
    cairo_set_source_rgba(cr, 0, 0.5f, 0, 0.75f);
    cairo_fill(cr);
    cairo_destroy(cr);

    // Both contexts are gone before the comparison, so neither can still hold drawing that has not
    // reached its buffer.
    context.reset();
    EXPECT_EQ(std::memcmp(ours.data(), direct.data(), ours.size() * 4), 0);
    // Something was drawn at all.
    EXPECT_NE(std::count(ours.begin(), ours.end(), 0xFFFFFFFFu), width * height);
}

// One pixel: a backdrop, then the source in the blend mode, against the
// blend formulas (colours 0..1, opaque unless said).
TEST(GraphicsContext, BlendModesOnSinglePixels)
{
    struct Case {
        EBlendMode mode;
        CColor backdrop, source;
        CColor expected;
    };
    // The backdrop chooses the branch: dark values are multiplied, light ones screened. For red,
    // 0.8 with 0.4 gives 1 - 2 * 0.6 * 0.2 = 0.76; for green, 0.3 with 0.6 gives 2 * 0.6 * 0.3 =
    // 0.36.
    auto overlay = [](double b, double s) { return b <= 0.5 ? 2 * s * b : 1 - 2 * (1 - s) * (1 - b); };
    const CColor b = MakeColor(0.8, 0.3, 0.5), s = MakeColor(0.4, 0.6, 0.2);
    // With a half transparent source, normal mode mixes both sides: red is 0.5 * 0.4 + 0.5 * 0.8 =
    // 0.6. Copy ignores the backdrop and keeps the source's alpha. Destination-in keeps the
    // backdrop's colour and multiplies its alpha by that of the source, whose own colour does not
    // matter.
    const Case cases[] = {
        {EBlendMode::kNormal, b, s, s},
        {EBlendMode::kNormal, b, MakeColor(0.4, 0.6, 0.2, 0.5), MakeColor(0.6, 0.45, 0.35)},
        {EBlendMode::kMultiply, b, s, MakeColor(0.32, 0.18, 0.10)},
        {EBlendMode::kOverlay, b, s, MakeColor(overlay(0.8, 0.4), overlay(0.3, 0.6), overlay(0.5, 0.2))},
        {EBlendMode::kDarken, b, s, MakeColor(0.4, 0.3, 0.2)},
        {EBlendMode::kLighten, b, s, MakeColor(0.8, 0.6, 0.5)},
        {EBlendMode::kCopy, b, MakeColor(0.4, 0.6, 0.2, 0.5), MakeColor(0.4, 0.6, 0.2, 0.5)},
        {EBlendMode::kClear, b, s, ClearColor()},
        {EBlendMode::kDestinationIn, b, MakeColor(0, 0, 0, 0.5), MakeColor(0.8, 0.3, 0.5, 0.5)},
    };
    for (const Case& c : cases) {
        auto context = CGraphicsContext::CreateBitmap(nullptr, 1, 1, 0, EPixelFormat::kPremultipliedARGB);
        context->SetFillColor(c.backdrop);
        context->FillRect(MakeRect(0, 0, 1, 1));
        context->SetBlendMode(c.mode);
        context->SetFillColor(c.source);
        context->FillRect(MakeRect(0, 0, 1, 1));
        const CColor255 got = context->MakeImage().PixelAt(0, 0);
        const CColor255 want = ToBytes(c.expected);
        const int mode = static_cast<int>(c.mode);
        EXPECT_EQ(got.alpha, want.alpha) << mode;
        // A fully transparent pixel has no colour left to compare.
        if (want.alpha != 0) {
            // Channels are stored multiplied by alpha, so at half alpha one stored step turns into
            // about two when the colour is divided out again. The tolerance allows for that.
            EXPECT_NEAR(got.red, want.red, 2) << mode;
            EXPECT_NEAR(got.green, want.green, 2) << mode;
            EXPECT_NEAR(got.blue, want.blue, 2) << mode;
        }
    }
}

TEST(GraphicsContext, DestinationInChangesOnlyWhatIsDrawn)
{
    auto context = CGraphicsContext::CreateBitmap(nullptr, 2, 1, 0, EPixelFormat::kPremultipliedARGB);
    context->SetFillColor(MakeColor(1, 0, 0));
    context->FillRect(MakeRect(0, 0, 2, 1));
    context->SetBlendMode(EBlendMode::kDestinationIn);
    context->SetFillColor(ClearColor());
    // The clear source wipes the first pixel, and the second has to stay red. Cairo's own dest-in
    // operator is unbounded and reaches beyond the shape, so the effect must be confined to the
    // rectangle.
    context->FillRect(MakeRect(0, 0, 1, 1));
    EXPECT_EQ(Word(*context, 0, 0), 0u);
    EXPECT_EQ(Word(*context, 1, 0), kRed);
}

TEST(GraphicsContext, TilePhaseStartsAtTheBottomEdgeOfABitmap)
{
    const CImage tile = RedFirstRow(4, 4);
    // A height of 10 is no multiple of the tile's 4, so a phase counted from the wrong edge would
    // show. Memory row 9 - y puts the red rows at y 3 and 7 into rows 6 and 2, and y 11 falls
    // outside.
    Target bitmap(Kind::kOpaqueBitmap, 10);
    bitmap.context->DrawTiledImage(MakeRect(0, 0, 4, 4), tile);
    // Tiles span y 0-4, 4-8, 8-12 upwards; their first rows are y 3, 7, 11.
    EXPECT_EQ(RedRows(*bitmap.context), (std::vector<int>{2, 6}));
    Target image(Kind::kImageContext, 10);
    image.context->DrawTiledImage(MakeRect(0, 0, 4, 4), tile);
    // With y down each tile stands on its head, as with DrawImage, so its red row is its last one:
    // rows 3 and 7, with 11 outside.
    EXPECT_EQ(RedRows(*image.context), (std::vector<int>{3, 7}));
    // A tile moved by half its height moves the phase.
    Target moved(Kind::kOpaqueBitmap, 10);
    // Tiles now span y -2 to 2, 2 to 6 and 6 to 10. Their red rows are y 1, 5 and 9, which are
    // memory rows 8, 4 and 0.
    moved.context->DrawTiledImage(MakeRect(0, 2, 4, 4), tile);
    EXPECT_EQ(RedRows(*moved.context), (std::vector<int>{0, 4, 8}));
}

TEST(GraphicsContext, NoInterpolationIsNearest)
{
    auto source = CGraphicsContext::CreateBitmap(nullptr, 2, 1, 0, EPixelFormat::kOpaqueXRGB);
    source->SetFillColor(WhiteColor());
    source->FillRect(MakeRect(1, 0, 1, 1));
    const CImage image = source->MakeImage();
    // Each source pixel is widened to four. Without interpolation the change from black to white
    // falls exactly between columns 3 and 4.
    for (EInterpolation quality : {EInterpolation::kNone, EInterpolation::kDefault}) {
        auto context = CGraphicsContext::CreateBitmap(nullptr, 8, 1, 0, EPixelFormat::kOpaqueXRGB);
        context->SetInterpolationQuality(quality);
        context->DrawImage(MakeRect(0, 0, 8, 1), image);
        std::vector<uint32_t> row;
        for (int x = 0; x < 8; ++x) {
            row.push_back(Rgb(Word(*context, x, 0)));
        }
        if (quality == EInterpolation::kNone) {
            EXPECT_EQ(row, (std::vector<uint32_t>{0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}));
        } else {
            // Smooth sampling puts greys between black and white.
            EXPECT_EQ(row[0], 0u);
            EXPECT_EQ(row[7], 0xFFFFFFu);
            EXPECT_TRUE(row[3] != 0 || row[4] != 0xFFFFFF);
            EXPECT_NE(row[3] & 0xFF, 0xFFu);
        }
    }
}

TEST(GraphicsContext, GradientEndColours)
{
    const std::vector<CGradientStop> stops = {{0, MakeColor(1, 0, 0)}, {1, MakeColor(0, 0, 1)}};
    // Paints the gradient over a white row and returns its colours, so white in the result means
    // that the gradient did not reach that pixel.
    auto row = [&](unsigned options, double from, double to) {
        auto context = CGraphicsContext::CreateBitmap(nullptr, 100, 1, 0, EPixelFormat::kOpaqueXRGB);
        context->SetFillColor(WhiteColor());
        context->FillRect(MakeRect(0, 0, 100, 1));
        context->DrawLinearGradient(stops, MakePoint(from, 0.5), MakePoint(to, 0.5), options);
        std::vector<uint32_t> out;
        for (int x = 0; x < 100; ++x) {
            out.push_back(Rgb(Word(*context, x, 0)));
        }
        return out;
    };
    const auto both = row(kGradientDrawsBeforeStart | kGradientDrawsAfterEnd, 0, 100);
    // Colours are taken at pixel centres: the first lies at 0.5 of 100, so red is 0.995 * 255 =
    // 253.7, which rounds to 254 and not 255.
    EXPECT_EQ(both[0] >> 16, 0xFFu - 1) << std::hex << both[0];
    EXPECT_LE(both[99] >> 16, 2u);
    EXPECT_GE(both[99] & 0xFF, 0xFDu);
    // Neither side: only between the points.
    const auto inner = row(0, 25, 75);
    EXPECT_EQ(inner[10], 0xFFFFFFu);
    EXPECT_EQ(inner[90], 0xFFFFFFu);
    // The centre 26.5 is 1.5 into a length of 50, or 3 percent, so red is still about 247.
    EXPECT_GE(inner[26] >> 16, 0xF0u);
    // Before the start only: red to the left, white after the end.
    const auto before = row(kGradientDrawsBeforeStart, 25, 75);
    EXPECT_EQ(before[10], 0xFF0000u);
    EXPECT_EQ(before[90], 0xFFFFFFu);
    const auto after = row(kGradientDrawsAfterEnd, 25, 75);
    EXPECT_EQ(after[10], 0xFFFFFFu);
    EXPECT_EQ(after[90], 0x0000FFu);

    auto disc = CGraphicsContext::CreateBitmap(nullptr, 21, 21, 0, EPixelFormat::kPremultipliedARGB);
    disc->DrawRadialGradient(stops, MakePoint(10.5, 10.5), 0, MakePoint(10.5, 10.5), 10, 0);
    EXPECT_GE(Rgb(Word(*disc, 10, 10)) >> 16, 0xF0u);
    // This pixel's centre is 9 from the middle of a disc of radius 10, so blue should be near 0.9
    // * 255 = 229; the bound leaves room for rounding.
    EXPECT_GE(Word(*disc, 19, 10) & 0xFF, 0xC0u);
    EXPECT_EQ(Word(*disc, 0, 0), 0u); // outside the end circle nothing is painted
}

TEST(GraphicsContext, UnacceptableSizesAreRefused)
{
    EXPECT_TRUE(IsAcceptableImageSize(16384, 16384)); // 2^28 pixels exactly
    EXPECT_FALSE(IsAcceptableImageSize(16385, 16384));
    // A side of 32768 is refused even though the total is small, so each side is limited besides
    // the pixel count.
    EXPECT_FALSE(IsAcceptableImageSize(32768, 1));
    EXPECT_FALSE(IsAcceptableImageSize(0, 5));
    // The product of two negative sides is a positive 16, so the signs have to be checked before
    // the count.
    EXPECT_FALSE(IsAcceptableImageSize(-4, -4));
    // The product is 2^62, which would become 0 in 32-bit arithmetic and pass for a small picture.
    EXPECT_FALSE(IsAcceptableImageSize(int64_t(1) << 31, int64_t(1) << 31));
    // Holds only four words, so a refusal has to come before any row is touched. The last case
    // below would span 4096 rows of 2^20 bytes, 4 GiB in all.
    uint32_t pixels[4] = {};
    EXPECT_FALSE(CGraphicsContext::CreateBitmap(nullptr, 32767, 32767, 0, EPixelFormat::kOpaqueXRGB));
    EXPECT_FALSE(CGraphicsContext::CreateBitmap(nullptr, 2147483647, 2, 0, EPixelFormat::kOpaqueXRGB));
    EXPECT_FALSE(CGraphicsContext::CreateBitmap(pixels, 2, 2, 4, EPixelFormat::kOpaqueXRGB)); // rows too short
    EXPECT_FALSE(CGraphicsContext::CreateBitmap(pixels, 1, 2, 6, EPixelFormat::kOpaqueXRGB)); // not whole words
    EXPECT_TRUE(CGraphicsContext::CreateBitmap(pixels, 2, 2, 8, EPixelFormat::kOpaqueXRGB));
    // Rows so long that the buffer passes 2 GiB.
    EXPECT_FALSE(CGraphicsContext::CreateBitmap(pixels, 2, 4096, 1 << 20, EPixelFormat::kOpaqueXRGB));

    CGraphicsContext* before = CurrentContext();
    EXPECT_FALSE(BeginImageContext(MakeSize(20000, 20000), false, 1));
    EXPECT_FALSE(BeginImageContext(MakeSize(0, 10), false, 1));
    EXPECT_FALSE(BeginImageContext(MakeSize(NAN, 10), false, 1));
    // A refused begin pushes nothing. A caller must not end a context after it, since that could
    // end an outer one.
    EXPECT_EQ(CurrentContext(), before);

    bool deleted = false;
    std::vector<uint8_t> bytes(16);
    EXPECT_FALSE(CImage::Adopt(bytes.data(), 70000, 70000, 280000, EPixelFormat::kOpaqueXRGB, 1,
                               [&](uint8_t*) { deleted = true; }));
    // A refused Adopt does not take ownership: the deleter is not run, and the caller still has to
    // free the memory.
    EXPECT_FALSE(deleted);
}

TEST(GraphicsContext, ZeroSizeDrawsNothing)
{
    const CImage image = RedFirstRow(4, 4);
    auto context = CGraphicsContext::CreateBitmap(nullptr, 8, 8, 0, EPixelFormat::kPremultipliedARGB);
    context->SetFillColor(MakeColor(1, 0, 0));
    context->FillRect(MakeRect(2, 2, 0, 5));
    context->DrawImage(MakeRect(0, 0, 0, 8), image);
    context->DrawImageUpright(MakeRect(0, 0, 8, 0), image.Stretchable(1, 1));
    context->DrawTiledImage(MakeRect(0, 0, 0, 0), image);
    context->DrawImage(MakeRect(0, 0, 8, 8), CImage());
    context->DrawImage(NullRect(), image);
    // Undefined and infinite rectangles draw nothing either.
    context->FillRect(MakeRect(NAN, 0, 4, 4));
    context->FillRect(MakeRect(0, 0, INFINITY, 4));
    context->DrawImageUpright(MakeRect(0, 0, 4, NAN), image);
    context->ClearRect(MakeRect(0, 0, NAN, 1));
    // The bitmap starts fully transparent, so any alpha above 0 would mean that one of the calls
    // painted.
    const CImage drawn = context->MakeImage();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(drawn.PixelAt(x, y).alpha, 0) << x << "," << y;
        }
    }
}

TEST(GraphicsContext, StretchKeepsTheCapsAndStretchesTheNextColumn)
{
    // Columns: two red, one green, two blue; rows alike.
    auto source = CGraphicsContext::CreateBitmap(nullptr, 5, 5, 0, EPixelFormat::kPremultipliedARGB);
    source->SetFillColor(MakeColor(1, 0, 0));
    source->FillRect(MakeRect(0, 0, 2, 5));
    source->SetFillColor(MakeColor(0, 1, 0));
    source->FillRect(MakeRect(2, 0, 1, 5));
    source->SetFillColor(MakeColor(0, 0, 1));
    source->FillRect(MakeRect(3, 0, 2, 5));
    const CImage image = source->MakeImage().Stretchable(2, 0);
    // The left cap keeps 2 columns, the next column stretches and the remaining 5 - 2 - 1 = 2 form
    // the right cap. At a width of 11 that leaves 11 - 4 = 7 green columns.
    Target target(Kind::kImageContext, 11);
    target.context->DrawImageUpright(MakeRect(0, 0, 11, 5), image);
    std::vector<uint32_t> row;
    for (int x = 0; x < 11; ++x) {
        row.push_back(Word(*target.context, x, 2));
    }
    EXPECT_EQ(
        row, (std::vector<uint32_t>{kRed, kRed, kGreen, kGreen, kGreen, kGreen, kGreen, kGreen, kGreen, kBlue, kBlue}));
    // A top cap works the same way down the rows.
    Target down(Kind::kImageContext, 11);
    const CImage turned = image.Stretchable(0, 2);
    down.context->DrawImageUpright(MakeRect(0, 0, 5, 11), turned);
    EXPECT_EQ(Word(*down.context, 0, 0), kRed);
    EXPECT_EQ(Word(*down.context, 4, 10), kBlue);
    // Without caps the whole image stretches.
    Target plain(Kind::kImageContext, 11);
    plain.context->SetInterpolationQuality(EInterpolation::kNone);
    plain.context->DrawImageUpright(MakeRect(0, 0, 10, 5), source->MakeImage());
    // At twice the width each column covers two pixels: red fills columns 0 to 3 and green starts
    // at 4.
    EXPECT_EQ(Word(*plain.context, 3, 0), kRed);
    EXPECT_EQ(Word(*plain.context, 4, 0), kGreen);
}

TEST(GraphicsContext, ImageContextsStackPerThread)
{
    EXPECT_EQ(CurrentContext(), nullptr);
    ASSERT_TRUE(BeginImageContext(MakeSize(10.5, 3), true, 2));
    CGraphicsContext* outer = CurrentContext();
    ASSERT_NE(outer, nullptr);
    // 10.5 points at scale 2 make exactly 21 pixels, and the image's size below is still 10.5
    // points, not a rounded 10 or 11.
    EXPECT_EQ(outer->PixelWidth(), 21);
    EXPECT_EQ(outer->PixelHeight(), 6);
    auto bitmap = CGraphicsContext::CreateBitmap(nullptr, 4, 4, 0, EPixelFormat::kOpaqueXRGB);
    // The stack is given a plain pointer here while the unique_ptr keeps ownership, so the bitmap
    // has to live until PopContext.
    PushContext(bitmap.get());
    EXPECT_EQ(CurrentContext(), bitmap.get());
    // No image is returned for a bitmap context, even with an image context further down the
    // stack.
    EXPECT_FALSE(ImageFromCurrentImageContext());
    EndImageContext(); // the top is no image context: nothing happens
    EXPECT_EQ(CurrentContext(), bitmap.get());
    PopContext();
    EXPECT_EQ(CurrentContext(), outer);
    outer->SetFillColor(MakeColor(0, 0, 1));
    outer->FillRect(MakeRect(0, 0, 1, 1));
    const CImage image = ImageFromCurrentImageContext();
    EXPECT_EQ(image.Scale(), 2);
    EXPECT_EQ(image.Size(), MakeSize(10.5, 3));
    EXPECT_TRUE(image.IsOpaque());
    // One point covers pixels 0 and 1 both ways at scale 2, so (1, 1) is the last blue pixel and
    // (2, 2) lies just outside.
    EXPECT_EQ(image.PixelAt(1, 1), (CColor255{0, 0, 255, 255}));
    EXPECT_EQ(image.PixelAt(2, 2), (CColor255{0, 0, 0, 255})); // opaque contexts start black
    EndImageContext();
    EXPECT_EQ(CurrentContext(), nullptr);
}

// Ending a context with its picture gives what a copy would have shown, in
// either kind, and the picture outlives the context; under a context of
// another kind nothing ends.
TEST(GraphicsContext, EndingWithThePictureKeepsItsPixels)
{
    for (const bool opaque : {true, false}) {
        ASSERT_TRUE(BeginImageContext(MakeSize(5, 4), opaque, 2));
        CGraphicsContext* context = CurrentContext();
        auto bitmap = CGraphicsContext::CreateBitmap(nullptr, 4, 4, 0, EPixelFormat::kOpaqueXRGB);
        PushContext(bitmap.get());
        // With a bitmap on top the call returns no image and pops nothing, so the image context
        // below is still there after PopContext.
        EXPECT_FALSE(EndImageContextWithImage());
        EXPECT_EQ(CurrentContext(), bitmap.get());
        PopContext();
        context->SetFillColor(MakeColor(1, 0, 0, 0.5));
        context->FillRect(MakeRect(1, 1, 2, 2));
        // Has to be taken before the next call, which ends the context and leaves nothing to copy
        // from.
        const CImage copy = ImageFromCurrentImageContext();
        const CImage taken = EndImageContextWithImage();
        EXPECT_EQ(CurrentContext(), nullptr);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken.Scale(), 2);
        EXPECT_EQ(taken.Size(), MakeSize(5, 4));
        EXPECT_EQ(taken.IsOpaque(), opaque);
        // A later context reuses no pixels of the picture.
        ASSERT_TRUE(BeginImageContext(MakeSize(5, 4), opaque, 2));
        CurrentContext()->SetFillColor(MakeColor(0, 1, 0));
        CurrentContext()->FillRect(MakeRect(0, 0, 5, 4));
        EndImageContext();
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(taken.PixelAt(x, y), copy.PixelAt(x, y)) << x << "," << y << " opaque " << opaque;
        }
        // Pixel (3, 3) lies inside the filled points 1 to 3. Half red over black reads as about
        // 128, and in the transparent context the colour divided by its alpha is about 255, so 100
        // holds for both. Without this check two blank pictures would pass.
        EXPECT_GT(taken.PixelAt(3, 3).red, 100); // the fill shows
    }
}

// A deferred drawing has the size an image context of the same points and
// scale has, draws nothing until its pixels are asked for (once, inside
// whatever context is current then) and then shows what the context would.
TEST(GraphicsContext, DeferredDrawingWaitsForItsPixels)
{
    struct Case {
        CSize size;
        bool opaque;
        float scale;
    };
    const Case cases[] = {{MakeSize(10.5, 3), true, 2}, {MakeSize(7, 5), false, 1}, {MakeSize(4, 4), false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + (c.opaque ? " opaque" : "") + " at " + std::to_string(c.scale));
        const auto draw = [](CGraphicsContext& context) {
            context.SetFillColor(MakeColor(0, 0, 1));
            context.FillRect(MakeRect(1, 1, 2, 1));
        };
        ASSERT_TRUE(BeginImageContext(c.size, c.opaque, c.scale));
        draw(*CurrentContext());
        const CImage eager = ImageFromCurrentImageContext();
        EndImageContext();

        int draws = 0;
        // The closure refers to draws and draw by reference, so both have to live until the pixels
        // are made, which happens in the loop below.
        const CImage lazy = DeferredImageFromDrawing(c.size, c.opaque, c.scale, [&](CGraphicsContext& context) {
            ++draws;
            draw(context);
        });
        ASSERT_TRUE(lazy);
        EXPECT_EQ(lazy.PixelWidth(), eager.PixelWidth());
        EXPECT_EQ(lazy.PixelHeight(), eager.PixelHeight());
        EXPECT_EQ(lazy.Scale(), eager.Scale());
        EXPECT_EQ(lazy.IsOpaque(), eager.IsOpaque());
        // The key tells which pixels an image uses, so a stretchable version shares it with the
        // original, and a separately drawn picture has another. Asking for the key or the size
        // must not start the drawing, as the count of 0 confirms.
        EXPECT_EQ(lazy.Stretchable(1, 1).PixelsKey(), lazy.PixelsKey());
        EXPECT_NE(lazy.PixelsKey(), eager.PixelsKey());
        EXPECT_EQ(draws, 0);
        // Asked for inside another image context, which stays current.
        ASSERT_TRUE(BeginImageContext(MakeSize(2, 2), false, 1));
        CGraphicsContext* outer = CurrentContext();
        for (int y = 0; y < eager.PixelHeight(); ++y) {
            for (int x = 0; x < eager.PixelWidth(); ++x) {
                ASSERT_EQ(lazy.PixelAt(x, y), eager.PixelAt(x, y)) << x << "," << y;
            }
        }
        EXPECT_EQ(CurrentContext(), outer);
        EndImageContext();
        EXPECT_NE(lazy.Surface(), nullptr);
        // The first PixelAt made the drawing; the later ones and Surface() used its result.
        EXPECT_EQ(draws, 1);
    }
    EXPECT_EQ(CurrentContext(), nullptr);
    // Sizes no image context takes give no image, and nothing is drawn.
    int draws = 0;
    const auto count = [&draws](CGraphicsContext&) { ++draws; };
    EXPECT_FALSE(DeferredImageFromDrawing(MakeSize(20000, 20000), false, 1, count));
    EXPECT_FALSE(DeferredImageFromDrawing(MakeSize(0, 10), false, 1, count));
    EXPECT_FALSE(DeferredImageFromDrawing(MakeSize(NAN, 10), false, 1, count));
    // A missing drawing function is refused at once and not when the pixels are first needed.
    EXPECT_FALSE(DeferredImageFromDrawing(MakeSize(4, 4), false, 1, nullptr));
    EXPECT_EQ(draws, 0);
}

// A scale of 0 is the device's screen scale; a negative or undefined one
// is 1.
TEST(GraphicsContext, ImageContextScaleFromTheDevice)
{
    // Put back at the end, because the device facts outlast this test and would change the scale
    // of later contexts that ask for 0.
    const CDeviceFacts before = CurrentDevice();
    struct Case {
        double screenScale;
        float asked;
        float scale;
    };
    // Columns are the screen's scale, the scale asked for and the result. The screen counts only
    // when 0 is asked, and then an unusable screen scale of 0 or NAN gives 1. Asking for -2 on a
    // screen of 2 gives 1, not 2.
    const Case cases[] = {{2, 0, 2}, {3, 0, 3}, {1, 0, 1}, {0, 0, 1}, {NAN, 0, 1},
                          {2, 1, 1}, {2, -2, 1}, {2, NAN, 1}, {1, 2, 2}};
    for (const Case& c : cases) {
        CDeviceFacts facts = before;
        facts.screenScale = c.screenScale;
        SetCurrentDevice(facts);
        ASSERT_TRUE(BeginImageContext(MakeSize(10, 4), false, c.asked)) << c.screenScale << " " << c.asked;
        EXPECT_EQ(CurrentContext()->Scale(), c.scale) << c.screenScale << " " << c.asked;
        EXPECT_EQ(CurrentContext()->PixelWidth(), int(10 * c.scale)) << c.screenScale << " " << c.asked;
        EXPECT_EQ(ImageFromCurrentImageContext().Scale(), c.scale) << c.screenScale << " " << c.asked;
        EndImageContext();
    }
    SetCurrentDevice(before);
    EXPECT_EQ(CurrentContext(), nullptr);
}

TEST(GraphicsContext, EachThreadHasItsOwnStack)
{
    ASSERT_TRUE(BeginImageContext(MakeSize(2, 2), false, 1));
    CGraphicsContext* mine = CurrentContext();
    CImage theirs;
    std::thread other([&theirs] {
        EXPECT_EQ(CurrentContext(), nullptr);
        // A failed ASSERT returns only from this lambda, so the thread ends normally and can still
        // be joined.
        ASSERT_TRUE(BeginImageContext(MakeSize(3, 1), true, 1));
        CurrentContext()->SetFillColor(MakeColor(0, 1, 0));
        CurrentContext()->FillRect(MakeRect(0, 0, 3, 1));
        theirs = ImageFromCurrentImageContext();
        EndImageContext();
    });
    // The image is read only after the join, which orders the other thread's writes before the
    // reads here. It stays valid although its context and thread are gone.
    other.join();
    EXPECT_EQ(CurrentContext(), mine);
    EXPECT_EQ(theirs.PixelWidth(), 3);
    EXPECT_EQ(theirs.PixelAt(2, 0), (CColor255{0, 255, 0, 255}));
    EndImageContext();
}

TEST(GraphicsContext, StateIsSavedButThePathIsNot)
{
    auto context = CGraphicsContext::CreateBitmap(nullptr, 4, 4, 0, EPixelFormat::kOpaqueXRGB);
    context->SetFillColor(MakeColor(1, 0, 0));
    context->SaveGState();
    context->SetFillColor(MakeColor(0, 0, 1));
    context->TranslateCTM(2, 0);
    context->BeginPath();
    // Points are transformed when they are added, so x = 0 becomes 2 here, and the later restore
    // does not move the path.
    context->AddRect(MakeRect(0, 0, 1, 4));
    context->RestoreGState();
    context->RestoreGState(); // unbalanced: ignored
    EXPECT_TRUE(IsIdentity(context->GetCTM()));
    context->FillPath(); // the path made under the old transform, in the restored colour
    EXPECT_EQ(Rgb(Word(*context, 2, 0)), 0xFF0000u);
    EXPECT_EQ(Rgb(Word(*context, 0, 0)), 0u);
    // A transform that cannot be inverted draws nothing and breaks nothing.
    context->SaveGState();
    // Cairo goes into a lasting error state when it is given a matrix without an inverse, and
    // ignores all drawing from then on. The fill after the restore shows that the context still
    // works.
    context->ScaleCTM(0, 1);
    context->FillRect(MakeRect(0, 0, 4, 4));
    context->RestoreGState();
    EXPECT_EQ(Rgb(Word(*context, 0, 0)), 0u);
    context->FillRect(MakeRect(0, 0, 1, 1));
    // Row 3 is the bottom of the 4-row bitmap, where y = 0 lies.
    EXPECT_EQ(Rgb(Word(*context, 0, 3)), 0xFF0000u);
}

TEST(GraphicsContext, TangentArcsRoundCorners)
{
    Target target(Kind::kImageContext, 20);
    CGraphicsContext& c = *target.context;
    // Without antialiasing a pixel is either full red or untouched, so the checks below can
    // compare exact words.
    c.SetShouldAntialias(false);
    c.BeginPath();
    c.MoveToPoint(0, 10);
    // Rounds the corner at (0, 0): with radius 10 the arc leaves the left edge at (0, 10), where
    // the path starts, and meets the top edge at (10, 0), where the next arc begins. The circle's
    // centre is (10, 10), so the corner pixel is about 13.4 away and outside.
    c.AddArcToPoint(0, 0, 10, 0, 10);
    c.AddArcToPoint(20, 0, 20, 10, 10);
    c.AddLineToPoint(20, 20);
    c.AddLineToPoint(0, 20);
    c.ClosePath();
    c.SetFillColor(MakeColor(1, 0, 0));
    c.FillPath();
    EXPECT_EQ(Word(c, 0, 0), 0u); // cut off by the arc
    EXPECT_EQ(Word(c, 19, 0), 0u);
    EXPECT_EQ(Word(c, 10, 0), kRed); // where both arcs meet the top edge
    EXPECT_EQ(Word(c, 10, 10), kRed);
    EXPECT_EQ(Word(c, 0, 19), kRed);
}

} // namespace
namespace {

// The tint of a picture: the colour, the picture over it in overlay, then the
// picture again in destination-in, so only the picture's opaque parts keep
// the tinted colour.
CImage Tinted(const CImage& picture, const CColor& colour)
{
    // Taking the size and scale from the picture gives the result the same pixel grid, so nothing
    // is resampled.
    EXPECT_TRUE(BeginImageContext(picture.Size(), false, picture.Scale()));
    CGraphicsContext& context = *CurrentContext();
    const CRect all = MakeRect(0, 0, picture.Size().width, picture.Size().height);
    context.SetFillColor(colour);
    context.FillRect(all);
    context.SetBlendMode(EBlendMode::kOverlay);
    context.DrawImageUpright(all, picture);
    // Overlay leaves the plain colour wherever the picture is transparent. This second pass
    // removes it there, so the order of the steps cannot be changed.
    context.SetBlendMode(EBlendMode::kDestinationIn);
    context.DrawImageUpright(all, picture);
    const CImage out = ImageFromCurrentImageContext();
    EndImageContext();
    return out;
}

TEST(GraphicsContext, TintKeepsTheShape)
{
    auto source = CGraphicsContext::CreateBitmap(nullptr, 4, 2, 0, EPixelFormat::kPremultipliedARGB);
    source->SetFillColor(MakeColor(0.5, 0.5, 0.5));
    source->FillRect(MakeRect(0, 0, 2, 2)); // the left half grey, the right half transparent
    const CImage tinted = Tinted(source->MakeImage(), MakeColor255(93, 120, 63));
    EXPECT_EQ(tinted.PixelAt(0, 0).alpha, 255);
    EXPECT_EQ(tinted.PixelAt(3, 0).alpha, 0);
    // Overlay of mid grey over the colour keeps the colour.
    EXPECT_NEAR(tinted.PixelAt(1, 1).red, 93, 2);
    // With a source of 0.5 both overlay branches return the backdrop: 2 * 0.5 * b is b, and so is
    // 1 - 2 * 0.5 * (1 - b). Grey is stored as a whole byte next to 127.5, hence the tolerance.
    EXPECT_NEAR(tinted.PixelAt(1, 1).green, 120, 2);

    // A picture with nothing in it has to give nothing: the whole red fill must be taken away
    // again.
    auto clear = CGraphicsContext::CreateBitmap(nullptr, 3, 3, 0, EPixelFormat::kPremultipliedARGB);
    const CImage empty = Tinted(clear->MakeImage(), MakeColor(1, 0, 0));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(empty.PixelAt(x, y).alpha, 0);
        }
    }
}

} // namespace
}  // namespace ORVIA_UNITY_ID
