#include "Engine/VELM/Document/TextRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Layout/LayoutEngine.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/Document/XEKEngine.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

using EngineResult::kInvalidArgument;
using EngineResult::kNotInitialised;

const std::wstring kResourceRoot = std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../";
constexpr float kIdentity[6] = {1, 0, 0, 1, 0, 0};
constexpr int kFlags = 8;

// A started engine with the Latin test font registered, and a renderer whose
// processor measures with it at 20 pixels (letters 10 wide, ink 1..9).
class TextRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(latin.Write(testfonts::LatinTestFont().Build()));
        ASSERT_EQ(XEKInitialize(kResourceRoot.c_str(), nullptr, nullptr), 0);
        ASSERT_EQ(XEKRegisterFont(L"Test Latin", latin.WidePath().c_str()), 0);
        ASSERT_EQ(XEKCreateTextRenderer(&renderer), 0);
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->GetProcessor(), nullptr);
        ASSERT_EQ(renderer->GetProcessor()->SetFont(0, L"Test Latin", 20), 1);
    }
    void TearDown() override
    {
        if (renderer != nullptr) {
            EXPECT_EQ(XEKReleaseTextRenderer(renderer), 0);
        }
        XEKResetDefaultFonts();
        while (XEKIsInitialized())
            XEKTerminate();
    }
    CXEKTextRenderer& Impl() { return *static_cast<CXEKTextRenderer*>(renderer); }

    // Cells of 20 pixels side by side on a baseline at 30 holding ink.
    static int InkedCells(const PixelTarget& target, int cells)
    {
        int inked = 0;
        for (int cell = 0; cell < cells; ++cell) {
            bool dark = false;
            for (int y = 0; y < target.height && !dark; ++y)
                for (int x = cell * 20; x < cell * 20 + 20 && !dark; ++x)
                    dark = (target.At(x, y) & 0xFF) < 128;
            inked += dark;
        }
        return inked;
    }

    ScratchFile latin;
    IXEKTextRenderer* renderer = nullptr;
};

TEST(TextRendererEngine, CreateNeedsAStartedEngine)
{
    while (XEKIsInitialized())
        XEKTerminate();
    auto* untouched = reinterpret_cast<IXEKTextRenderer*>(0x1);
    IXEKTextRenderer* out = untouched;
    EXPECT_EQ(XEKCreateTextRenderer(&out), kNotInitialised);
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(XEKReleaseTextRenderer(nullptr), kInvalidArgument);
    ASSERT_EQ(XEKInitialize(kResourceRoot.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(XEKCreateTextRenderer(nullptr), kInvalidArgument);
    // Two renderers do not share a context, so pagination in the background
    // never waits for page drawing.
    IXEKTextRenderer* first = nullptr;
    IXEKTextRenderer* second = nullptr;
    ASSERT_EQ(XEKCreateTextRenderer(&first), 0);
    ASSERT_EQ(XEKCreateTextRenderer(&second), 0);
    EXPECT_NE(first->GetProcessor(), nullptr);
    EXPECT_NE(first->GetFontEngine(), nullptr);
    const auto* a = static_cast<CXEKTextRenderer*>(first);
    const auto* b = static_cast<CXEKTextRenderer*>(second);
    ASSERT_NE(a->GetContext(), nullptr);
    EXPECT_NE(a->GetContext(), b->GetContext());
    EXPECT_EQ(XEKReleaseTextRenderer(first), 0);
    EXPECT_EQ(XEKReleaseTextRenderer(second), 0);
    XEKTerminate();
}

TEST_F(TextRendererTest, DrawingCallsNeedAnOpenPass)
{
    PixelTarget target(40, 40);
    const XEKTextPosition at{0, 30};
    const XEKTextPosition positions[2] = {{0, 30}, {20, 30}};
    // Idle: nothing draws, ending is harmless.
    EXPECT_EQ(renderer->EndDraw(), 0);
    EXPECT_FALSE(Impl().IsDrawing());
    EXPECT_EQ(renderer->SetClipRect({0, 0, 10, 10}), 1);
    EXPECT_EQ(renderer->SetTextColor({}), 1);
    EXPECT_EQ(renderer->DrawChar('A', at), 1);
    EXPECT_EQ(renderer->DrawText(L"AB", positions, -1), 1);
    EXPECT_EQ(target.Count(0xFFFFFFFF), 40 * 40);

    EXPECT_EQ(renderer->BeginDraw(kTargetBitmapBuffer, nullptr, kIdentity, kFlags), kInvalidArgument);
    renderer->EndDraw();
    ASSERT_EQ(renderer->BeginDraw(kTargetBitmapBuffer, &target.buffer, kIdentity, kFlags), 0);
    EXPECT_TRUE(Impl().IsDrawing());
    EXPECT_EQ(renderer->BeginDraw(kTargetBitmapBuffer, &target.buffer, kIdentity, kFlags), 20100149);
    EXPECT_EQ(renderer->SetClipRect({0, 0, 40, 40}), 0);
    EXPECT_EQ(renderer->DrawText(nullptr, positions, 1), kInvalidArgument);
    EXPECT_EQ(renderer->DrawText(L"A", nullptr, 1), kInvalidArgument);
    EXPECT_EQ(renderer->EndDraw(), 0);
    EXPECT_FALSE(Impl().IsDrawing());
    EXPECT_EQ(renderer->BeginDraw(kTargetBitmapBuffer, &target.buffer, kIdentity, kFlags), 0);
    EXPECT_EQ(renderer->EndDraw(), 0);

    // A buffer the device refuses: the device's own code, and the pass is
    // still ended by EndDraw.
    PixelTarget bad(10, 10, 0xFFFFFFFF, 3);
    EXPECT_EQ(renderer->BeginDraw(kTargetBitmapBuffer, &bad.buffer, kIdentity, kFlags), 7);
    EXPECT_EQ(renderer->EndDraw(), 0);
    EXPECT_EQ(renderer->BeginDraw(kTargetBitmapBuffer, &target.buffer, kIdentity, kFlags), 0);
    EXPECT_EQ(renderer->EndDraw(), 0);
}

TEST_F(TextRendererTest, ColorComponentsAreClampedAndPacked)
{
    const struct {
        XEKTextColor color;
        uint32_t packed;
    } cases[] = {
        {{300, -5, 128, 255}, 0xFF0080FFu},
        {{255, 0, 0, 0}, 0xFF000000u},
        {{0, 256, -1, 17}, 0x00FF0011u},
    };
    PixelTarget target(10, 10);
    ASSERT_EQ(renderer->BeginDraw(kTargetBitmapBuffer, &target.buffer, kIdentity, kFlags), 0);
    for (const auto& c : cases) {
        EXPECT_EQ(CXEKTextRenderer::PackColor(c.color), c.packed);
        EXPECT_EQ(renderer->SetTextColor(c.color), 0);
        EXPECT_EQ(Impl().GetDevice()->GetBrush()->GetColor(), c.packed);
    }
    renderer->EndDraw();
}

// Ten letters in ten cells: the count decides how many are drawn, never
// more than the string holds.
TEST_F(TextRendererTest, DrawTextDrawsUpToTheCountOrTheStringEnd)
{
    std::vector<XEKTextPosition> positions;
    for (int i = 0; i < 20; ++i)
        positions.push_back({i * 20.0 + 5, 30});
    const struct {
        int count;
        int inked;
    } cases[] = {{-1, 10}, {3, 3}, {20, 10}, {0, 0}};
    for (const auto& c : cases) {
        PixelTarget target(400, 40);
        ASSERT_EQ(renderer->BeginDraw(kTargetBitmapBuffer, &target.buffer, kIdentity, kFlags), 0);
        EXPECT_EQ(renderer->SetTextColor({255, 0, 0, 0}), 0);
        EXPECT_EQ(renderer->DrawText(L"AAAAAAAAAA", positions.data(), c.count), 0);
        renderer->EndDraw();
        EXPECT_EQ(InkedCells(target, 20), c.inked) << c.count;
    }
}

// A glyph lands with its origin at the position: the letter's ink (1..9
// across, 0..14 up at 20 pixels) sits right of x and above the baseline, in
// the colour set; under a large matrix it is drawn as an outline.
TEST_F(TextRendererTest, DrawCharPutsTheGlyphAtItsOrigin)
{
    PixelTarget target(60, 60);
    ASSERT_EQ(renderer->BeginDraw(kTargetBitmapBuffer, &target.buffer, kIdentity, kFlags), 0);
    ASSERT_EQ(renderer->SetTextColor({255, 255, 0, 0}), 0);
    EXPECT_EQ(renderer->DrawChar('A', {20, 40}), 0);
    renderer->EndDraw();
    EXPECT_EQ(target.At(25, 33), 0xFFFF0000u);
    EXPECT_EQ(target.At(25, 45), 0xFFFFFFFFu) << "below the baseline";
    EXPECT_EQ(target.At(15, 33), 0xFFFFFFFFu) << "left of the origin";

    // 20 pixels scaled by 8: an em square of 160 pixels takes the outline
    // painter, which draws the same letter eight times as large.
    PixelTarget large(200, 200);
    const float scale[6] = {8, 0, 0, 8, 0, 0};
    ASSERT_EQ(renderer->BeginDraw(kTargetBitmapBuffer, &large.buffer, scale, kFlags), 0);
    renderer->SetTextColor({255, 0, 0, 0});
    EXPECT_EQ(renderer->DrawChar('A', {2, 20}), 0);
    renderer->EndDraw();
    EXPECT_EQ(large.At(16 + 40, 160 - 60), 0xFF000000u);
    EXPECT_EQ(large.At(16 + 40, 170), 0xFFFFFFFFu);
}

TEST_F(TextRendererTest, DefaultFontsAreSetThroughTheRenderer)
{
    EXPECT_EQ(renderer->SetDefaultFont(L"Test Latin", 0), 0);
    ASSERT_NE(renderer->GetDefaultFontName(0), nullptr);
    EXPECT_STREQ(renderer->GetDefaultFontName(0), L"Test Latin");
    // A name no registry knows is refused by the font manager; the call
    // still answers 0 and the default stays.
    EXPECT_EQ(renderer->SetDefaultFont(L"No Such Font", 134), 0);
    EXPECT_STRNE(renderer->GetDefaultFontName(134), L"No Such Font");
    EXPECT_EQ(renderer->SetDefaultFont(L"Test Latin", 134), 0);
    EXPECT_STREQ(renderer->GetDefaultFontName(134), L"Test Latin");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
