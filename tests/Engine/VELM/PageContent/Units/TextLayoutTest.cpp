#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/GlyphPainter.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"
#include "support/render/CallLogDevice.h"

namespace ORVIA_UNITY_ID {

namespace {

// Millimetres per point: a document in points, so Size 10 is an em of 10.
constexpr double kPointUnit = 25.4 / 72.0;
constexpr double kNear = 1e-3;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The ink of a picture: pixels darker than mid-grey, and their bounds.
struct Ink {
    int count = 0;
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

Ink InkOf(const PixelTarget& target)
{
    Ink ink;
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            if ((target.At(x, y) & 0xFF) >= 0x80)
                continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

bool Dark(const PixelTarget& target, int x, int y) { return (target.At(x, y) & 0xFF) < 0x80; }

} // namespace

// A document in points with the test fonts ("Latin Test": letters advance
// 500, space 250; "Cjk Test": ideographs 1000 both ways, ink 100..900 x
// -50..800) and the Debian fonts, each a Font resource of its own.
class VelmTextLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        XEKResetDefaultFonts();
        TrueTypeFontBuilder latin = testfonts::LatinTestFont();
        glyphA = latin.GlyphOf('A');
        glyphB = latin.GlyphOf('B');
        folder.WriteFile("latin.ttf", latin.Build());
        folder.WriteFile("cjk.ttf", testfonts::CjkTestFont().Build());
        registry.RegisterFontFile(L"Latin Test", folder.WideJoin("latin.ttf").c_str());
        registry.RegisterFontFile(L"Cjk Test", folder.WideJoin("cjk.ttf").c_str());
        registry.RegisterFontFile(L"Arial", folder.WideJoin("latin.ttf").c_str());
        registry.RegisterFontFile(L"SimSun", folder.WideJoin("cjk.ttf").c_str());
        registry.RegisterFontFile(L"DejaVu Sans", Wide(kDejaVu).c_str());
        registry.RegisterFontFile(L"WenQuanYi Zen Hei", Wide(kZenHei).c_str());
        context.SetUnit(kPointUnit);
        context.SetFontHost(XEKFontCacheHost());
        ASSERT_EQ(context.CreateFontManager(), 0);
        cache = context.GetFontCache();
        cache->SetRegistry(&registry);
        const wchar_t* names[] = {L"Latin Test", L"Cjk Test", L"DejaVu Sans", L"WenQuanYi Zen Hei"};
        for (int i = 0; i < 4; ++i) {
            auto font = std::make_unique<CXEKFont>();
            font->SetContext(&context);
            font->id = i + 1;
            font->fontName = names[i];
            cache->RegisterFont(font.get());
            fonts.push_back(std::move(font));
        }
    }
    void TearDown() override { XEKResetDefaultFonts(); }

    std::unique_ptr<CXEKTextUnit> Unit(int fontId, double size, int read = 0, int chr = 0)
    {
        auto unit = std::make_unique<CXEKTextUnit>();
        unit->SetContext(&context);
        unit->font = fontId;
        unit->fontResource = fonts[size_t(fontId - 1)].get();
        unit->fontResource->GetInfo(&unit->fontInfo);
        unit->size = size;
        unit->fontInfo.size = size;
        unit->readDirection = read;
        unit->charDirection = chr;
        CFloatMatrix::FromRotation(chr, unit->charDirectionMatrix);
        return unit;
    }
    static CXEKTextCode* AddRun(CXEKTextUnit& unit, double x, double y, const wchar_t* text)
    {
        auto* run = new CXEKTextCode;
        run->x = x;
        run->y = y;
        run->text = text;
        CXEKTextCode** tail = &unit.firstTextCode;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = run;
        ++unit.textCodeCount;
        return run;
    }
    // Lays a run out in measuring mode, as the queries see it.
    void Measure(CXEKTextUnit& unit) { CXEKTextUnit::RelayoutAll(&unit); }
    static std::vector<double> Edges(const CXEKTextCode& run)
    {
        return std::vector<double>(run.charEdges, run.charEdges + std::max(run.text.GetLength(), 1));
    }
    static std::vector<double> Box(const CXEKTextCode& run) { return {run.box[0], run.box[1], run.box[2], run.box[3]}; }
    // The glyph origins of a run under the identity matrix.
    std::vector<double> Origins(CXEKTextUnit& unit, CXEKTextCode* run)
    {
        std::vector<double> origins(64);
        uint32_t count = 32;
        CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
        CXEKTextUnit::LayoutTextCode(&unit, nullptr, run, CFloatMatrix(), true, unit.IsVertical(), origins.data(),
                                     &count);
        origins.resize(2 * size_t(count));
        return origins;
    }

    ScratchFolder folder;
    CFontRegistry registry;
    CXEKDocContext context{L"/tmp/"};
    CXEKFontCache* cache = nullptr;
    std::vector<std::unique_ptr<CXEKFont>> fonts;
    uint16_t glyphA = 0, glyphB = 0;
};

#define EXPECT_DOUBLES(actual, ...)                                                                      \
    do {                                                                                                 \
        const std::vector<double> want = __VA_ARGS__;                                                    \
        const std::vector<double> got = (actual);                                                        \
        ASSERT_EQ(got.size(), want.size());                                                              \
        for (size_t k = 0; k < want.size(); ++k)                                                         \
            EXPECT_NEAR(got[k], want[k], kNear) << #actual << " [" << k << "]";                          \
    } while (0)

// "AB" at (100, 200), em 10, each glyph turned with the reading direction:
// edges lie at the far side of each character along the reading direction,
// boxes reach 0.95 em on the ascent side and 0.3 em on the descent side, and
// hit tests find the character under the point in unit or device space.
TEST_F(VelmTextLayout, EdgesBoxesAndHitsInFourReadingDirections)
{
    struct Case {
        int direction;
        std::vector<double> edges, box;
        double firstX, firstY, secondX, secondY;
    } cases[] = {
        {0, {105, 110}, {100, 190.5, 110, 203}, 102, 199, 107, 199},
        {90, {205, 210}, {97, 200, 109.5, 210}, 100, 202, 100, 207},
        {180, {95, 90}, {90, 197, 100, 209.5}, 98, 200, 93, 200},
        // The glyphs of a run read upward stand turned a quarter to the
        // left: their boxes reach up from the origin.
        {270, {195, 190}, {90.5, 190, 103, 200}, 100, 198, 100, 193},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        auto unit = Unit(1, 10, c.direction, c.direction);
        ASSERT_FALSE(unit->IsVertical());
        CXEKTextCode* run = AddRun(*unit, 100, 200, L"AB");
        Measure(*unit);
        ASSERT_TRUE(run->IsLaidOut());
        EXPECT_DOUBLES(Edges(*run), c.edges);
        EXPECT_DOUBLES(Box(*run), c.box);

        int runIndex = 9, charIndex = 9;
        unit->HitTestChar(c.firstX, c.firstY, nullptr, &runIndex, &charIndex);
        EXPECT_EQ(runIndex, 0);
        EXPECT_EQ(charIndex, 0);
        unit->HitTestChar(c.secondX, c.secondY, nullptr, &runIndex, &charIndex);
        EXPECT_EQ(charIndex, 1);
        CFloatMatrix zoom;
        zoom.a = zoom.d = 2;
        zoom.e = 5;
        unit->HitTestChar(2 * c.secondX + 5, 2 * c.secondY, &zoom, &runIndex, &charIndex);
        EXPECT_EQ(runIndex, 0);
        EXPECT_EQ(charIndex, 1);
        EXPECT_EQ(unit->CharIndexAtPoint(2 * c.firstX + 5, 2 * c.firstY, zoom, run, false, false), 0);
        // Far outside every box, and through a matrix without inverse.
        unit->HitTestChar(0, 0, nullptr, &runIndex, &charIndex);
        EXPECT_EQ(runIndex, -1);
        EXPECT_EQ(charIndex, -1);
        CFloatMatrix flat;
        flat.d = 0;
        unit->HitTestChar(c.firstX, c.firstY, &flat, &runIndex, &charIndex);
        EXPECT_EQ(charIndex, -1);
        EXPECT_EQ(unit->CharIndexAtPoint(c.firstX, c.firstY, flat, run, false, false), -1);
    }
}

// A point on the box's border is inside; past the last edge the index is the
// text's length. A second run answers with its own index.
TEST_F(VelmTextLayout, HitOnTheBorderAndInALaterRun)
{
    auto unit = Unit(1, 10);
    CXEKTextCode* first = AddRun(*unit, 100, 200, L"AB");
    AddRun(*unit, 100, 230, L"BAB");
    Measure(*unit);
    int runIndex = -1, charIndex = -1;
    unit->HitTestChar(110, 203, nullptr, &runIndex, &charIndex);
    EXPECT_EQ(runIndex, 0);
    EXPECT_EQ(charIndex, 2);
    EXPECT_EQ(unit->CharIndexInRun(100, 190.5, first, false, false), 0);
    unit->HitTestChar(112, 228, nullptr, &runIndex, &charIndex);
    EXPECT_EQ(runIndex, 1);
    EXPECT_EQ(charIndex, 2);
}

// Glyphs across the reading direction take the font's vertical metrics: the
// pen moves by the vertical advance and each glyph is centred on the pen.
TEST_F(VelmTextLayout, VerticalLayoutUsesVerticalMetrics)
{
    struct Case {
        int read, chr;
    } cases[] = {{90, 0}, {270, 0}, {0, 90}, {180, 270}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.read) + "/" + std::to_string(c.chr));
        auto unit = Unit(2, 10, c.read, c.chr);
        ASSERT_TRUE(unit->IsVertical());
        CXEKTextCode* run = AddRun(*unit, 100, 200, L"\u4E2D\u4E2D\u4E2D");
        Measure(*unit);
        const std::vector<double> edges = Edges(*run);
        const double step = c.read == 90 || c.read == 0 ? 10 : -10;
        EXPECT_NEAR(edges[1] - edges[0], step, kNear);
        EXPECT_NEAR(edges[2] - edges[1], step, kNear);
        const std::vector<double> origins = Origins(*unit, run);
        ASSERT_EQ(origins.size(), 6u);
        if (c.chr == 0) {
            // Upright glyphs in a column: the 1000-wide ideograph's origin
            // lies half an em left of the pen.
            EXPECT_NEAR(origins[0], 95, kNear);
            EXPECT_NEAR(origins[3] - origins[1], step, kNear);
        } else {
            EXPECT_NEAR(origins[2] - origins[0], step, kNear);
        }
    }
}

// Spacing: CharSpace on every glyph, WordSpace on blanks, a kerning gap
// before its character (a word space once wider than 0.35 of the average
// character); a CharDistance replaces all of them.
TEST_F(VelmTextLayout, SpacingKerningAndCharDistance)
{
    struct Case {
        const char* name;
        const wchar_t* text;
        double charSpace, wordSpace;
        double charDistance; // 0: none
        int kerningAt, kerningAmount;
        std::vector<double> edges;
        bool isSpace;
    } cases[] = {
        {"plain", L"A A", 0, 0, 0, -1, 0, {105, 107.5, 112.5}, false},
        {"char and word space", L"A A", 1, 2, 0, -1, 0, {106, 111.5, 117.5}, false},
        {"wide kerning gap", L"AB", 0, 0, 0, 1, 300, {108, 113}, true},
        {"narrow kerning gap", L"AB", 0, 0, 0, 1, 100, {106, 111}, false},
        {"negative kerning", L"AB", 0, 0, 0, 1, -200, {103, 108}, false},
        {"char distance", L"A A", 1, 2, 7, 1, 300, {107, 114, 121}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto unit = Unit(1, 10);
        CXEKTextCode* run = AddRun(*unit, 100, 200, c.text);
        run->charSpace = c.charSpace;
        run->wordSpace = c.wordSpace;
        if (c.charDistance > 0)
            run->charDistance = new double(c.charDistance);
        if (c.kerningAt >= 0)
            run->positionEntries = new std::vector<XEKPositionEntry>{{c.kerningAt, c.kerningAmount, false, 0}};
        Measure(*unit);
        EXPECT_DOUBLES(Edges(*run), c.edges);
        if (run->positionEntries != nullptr) {
            EXPECT_NEAR((*run->positionEntries)[0].gap, c.kerningAmount / 100.0, kNear);
            EXPECT_EQ((*run->positionEntries)[0].isSpace, c.isSpace);
        }
    }
}

// A glyph group: one character drawn as two glyphs (by index, the second
// with an advance adjustment and offsets), the next character covered by
// the group; the covered character shares its edge with the group's first.
TEST_F(VelmTextLayout, GlyphGroupsAdjustmentsAndOffsets)
{
    auto unit = Unit(1, 10);
    CXEKTextCode* run = AddRun(*unit, 100, 200, L"ABA");
    run->glyphTable = new XEKCharGlyphs[3];
    run->glyphTable[0].count = 2;
    run->glyphTable[0].glyphs = new XEKGlyphRecord[2];
    run->glyphTable[0].glyphs[0].glyphIndex = glyphB;
    run->glyphTable[0].glyphs[1].glyphIndex = glyphA;
    run->glyphTable[0].glyphs[1].advanceAdjust = 100;
    run->glyphTable[0].glyphs[1].offsetX = 200;
    run->glyphTable[0].glyphs[1].offsetY = 100;
    run->glyphTable[1].count = 0;
    Measure(*unit);
    // Group: B (5) then A (5 + 1 adjustment, drawn 2 right and 1 up).
    EXPECT_DOUBLES(Edges(*run), {105, 105, 116});
    EXPECT_DOUBLES(Origins(*unit, run), {100, 200, 107, 199, 111, 200});
    EXPECT_DOUBLES(Box(*run), {100, 190.5, 116, 203});
    EXPECT_EQ(unit->CharIndexInRun(104, 199, run, false, false), 0);
    EXPECT_EQ(unit->CharIndexInRun(104, 199, run, true, false), 1);
}

// A layout that stops early (a covered first character, a trailing lone
// high surrogate) still leaves the run laid out: the edges it did not reach
// are zero, and the box holds what was placed.
TEST_F(VelmTextLayout, EarlyStopFinishesEdgesAndBox)
{
    auto unit = Unit(1, 10);
    CXEKTextCode* covered = AddRun(*unit, 100, 200, L"AB");
    covered->glyphTable = new XEKCharGlyphs[2];
    covered->glyphTable[0].count = 0;
    CXEKTextCode* lone = AddRun(*unit, 100, 220, L"AB\xD800");
    CXEKTextCode* pair = AddRun(*unit, 100, 240, L"A\xD83D\xDE00" L"B");
    Measure(*unit);
    ASSERT_TRUE(covered->IsLaidOut());
    EXPECT_DOUBLES(Edges(*covered), {0, 0});
    EXPECT_DOUBLES(Box(*covered), {100, 200, 100, 200});
    ASSERT_TRUE(lone->IsLaidOut());
    EXPECT_DOUBLES(Edges(*lone), {105, 110, 0});
    EXPECT_DOUBLES(Box(*lone), {100, 210.5, 110, 223});
    // A pair is one character: both halves get its edge.
    const std::vector<double> edges = Edges(*pair);
    EXPECT_NEAR(edges[0], 105, kNear);
    EXPECT_EQ(edges[1], edges[2]);
    EXPECT_NEAR(edges[3] - edges[2], 5, kNear);
}

TEST_F(VelmTextLayout, EmptyRunAndRelayout)
{
    auto unit = Unit(1, 10);
    CXEKTextCode* empty = AddRun(*unit, 30, 40, L"");
    CXEKTextCode* run = AddRun(*unit, 100, 200, L"AB");
    Measure(*unit);
    EXPECT_DOUBLES(Edges(*empty), {30});
    EXPECT_DOUBLES(Box(*empty), {30, 40, 30, 40});
    unit->size = 20;
    CXEKTextUnit::RelayoutTextCode(unit.get(), run);
    EXPECT_DOUBLES(Edges(*run), {110, 120});
    // Without a font manager nothing is measured.
    CXEKDocContext bare{L"/tmp/"};
    unit->SetContext(&bare);
    CXEKTextUnit::RelayoutAll(unit.get());
    EXPECT_TRUE(run->IsLaidOut());
    EXPECT_DOUBLES(Edges(*run), {110, 120});
}

// Outlines from an em square of more than 128 x 128 device units.
TEST_F(VelmTextLayout, OutlineThreshold)
{
    CFloatMatrix half;
    half.a = half.d = 0.5f;
    CFloatMatrix turned;
    CFloatMatrix::FromRotation(90, turned);
    struct Case {
        const CFloatMatrix matrix;
        double em;
        bool outlines;
    } cases[] = {{CFloatMatrix(), 128, false}, {CFloatMatrix(), 128.5, true}, {half, 256, false},
                 {half, 257, true},            {turned, 129, true},           {turned, 12, false}};
    for (const Case& c : cases)
        EXPECT_EQ(XEKTextNeedsOutlines(c.matrix, c.em), c.outlines) << c.em;
}

// Drawing with the Debian fonts: bitmaps below the threshold, outlines above
// it, and both agree on where the ink goes.
TEST_F(VelmTextLayout, BitmapsAndOutlinesPlaceTheSameInk)
{
    struct Case {
        int fontId;
        const wchar_t* text;
    } cases[] = {{3, L"Hg"}, {4, L"\u4E2D\u6587"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontId);
        Ink inks[2];
        for (int outlines = 0; outlines < 2; ++outlines) {
            // Under a matrix that doubles, an em of 64 covers 128 x 128
            // device units (bitmaps); a hair more crosses the threshold.
            auto unit = Unit(c.fontId, outlines != 0 ? 64.25 : 64);
            AddRun(*unit, 10, 100, c.text);
            CCallLogDevice device(300, 260);
            device.inner.SetRenderFlags(0x0E);
            CFloatMatrix matrix;
            matrix.a = matrix.d = 2.0f;
            unit->Draw(&device, matrix, nullptr);
            EXPECT_EQ(device.Count("DrawGlyphBitmap") > 0, outlines == 0);
            EXPECT_EQ(device.Count("DrawPath") > 0, outlines == 1);
            inks[outlines] = InkOf(device.target);
        }
        ASSERT_GT(inks[0].count, 200);
        EXPECT_NEAR(inks[1].count, inks[0].count, inks[0].count * 0.06);
        EXPECT_NEAR(inks[1].left, inks[0].left, 1);
        EXPECT_NEAR(inks[1].right, inks[0].right, 1);
        EXPECT_NEAR(inks[1].top, inks[0].top, 1);
        EXPECT_NEAR(inks[1].bottom, inks[0].bottom, 1);
    }
}

// Where the ink of real glyphs goes: DejaVu "H" stands on the baseline
// within its advance; WenQuanYi ideographs read downward stack.
TEST_F(VelmTextLayout, GlyphPixelProbes)
{
    {
        auto unit = Unit(3, 40);
        AddRun(*unit, 10, 50, L"H");
        CCallLogDevice device(100, 70);
        device.inner.SetRenderFlags(0x0E);
        unit->Draw(&device, CFloatMatrix(), nullptr);
        const Ink ink = InkOf(device.target);
        // DejaVu Sans "H": stems from 0.098 to 0.654 em, cap height 0.729.
        EXPECT_NEAR(ink.left, 10 + 0.098 * 40, 1.5);
        EXPECT_NEAR(ink.right, 10 + 0.654 * 40, 1.5);
        EXPECT_NEAR(ink.bottom, 49, 1);
        EXPECT_NEAR(ink.top, 50 - 0.729 * 40, 1.5);
        EXPECT_TRUE(Dark(device.target, 16, 35));
        EXPECT_FALSE(Dark(device.target, 24, 25));
    }
    {
        auto unit = Unit(4, 30, 90, 0);
        AddRun(*unit, 50, 10, L"\u4E2D\u4E2D\u4E2D");
        CCallLogDevice device(100, 120);
        device.inner.SetRenderFlags(0x0E);
        unit->Draw(&device, CFloatMatrix(), nullptr);
        const Ink ink = InkOf(device.target);
        EXPECT_EQ(device.Count("DrawGlyphBitmap"), 3);
        // Three ems down from the top, centred on x = 50: the font's
        // vertical advances are zero, so each glyph takes the em.
        EXPECT_NEAR((ink.left + ink.right) / 2.0, 50, 2);
        EXPECT_GT(ink.bottom - ink.top, 80);
        EXPECT_LT(ink.bottom - ink.top, 90);
        EXPECT_LT(ink.right - ink.left, 30);
    }
}

// A stroked unit is drawn from outlines at any size and inks only the
// glyph's border; a draw parameter without fill colour turns filling off;
// a unit that neither fills nor strokes is measured but draws nothing.
TEST_F(VelmTextLayout, StrokeFillAndMeasureOnly)
{
    CXEKDrawParam noFill;
    CColorValue red;
    red.SetARGB(255, 255, 0, 0);
    noFill.SetStrokeColor(red);
    noFill.SetLineWidth(1);
    struct Case {
        const char* name;
        bool fill, stroke;
        const CXEKDrawParam* param;
        bool centreInked, borderInked;
        const char* drawCall;
    } cases[] = {
        {"filled", true, false, nullptr, true, true, "DrawGlyphBitmap"},
        {"stroked", false, true, nullptr, false, true, "DrawPath"},
        {"fill without colour", true, false, &noFill, false, false, nullptr},
        {"neither", false, false, nullptr, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test ideograph is a rectangle from 100 to 900 across and from
        // -50 to 800 up: at em 40 and origin (10, 50), x 14..46, y 18..52.
        auto unit = Unit(2, 40);
        unit->fill = c.fill;
        unit->stroke = c.stroke;
        CXEKTextCode* run = AddRun(*unit, 10, 50, L"\u4E2D");
        CCallLogDevice device(80, 70);
        device.inner.SetRenderFlags(0x0E);
        unit->Draw(&device, CFloatMatrix(), c.param);
        EXPECT_EQ((device.target.At(30, 35) & 0xFFFFFF) != 0xFFFFFF, c.centreInked);
        const uint32_t border = device.target.At(14, 35);
        EXPECT_EQ((border & 0xFFFFFF) != 0xFFFFFF, c.borderInked);
        if (c.drawCall != nullptr)
            EXPECT_GT(device.Count(c.drawCall), 0);
        else
            EXPECT_EQ(device.Count("DrawGlyphBitmap") + device.Count("DrawPath"), 0);
        EXPECT_DOUBLES(Box(*run), {10, 12, 50, 62});
    }
}

// A laid-out run whose box misses the device's clip is skipped; the others
// are drawn.
TEST_F(VelmTextLayout, RunsOutsideTheClipAreSkipped)
{
    auto unit = Unit(1, 10);
    AddRun(*unit, 10, 30, L"AB");
    AddRun(*unit, 500, 30, L"AB");
    CCallLogDevice device(100, 60);
    unit->Draw(&device, CFloatMatrix(), nullptr);
    EXPECT_EQ(device.Count("DrawGlyphBitmap"), 4);
    device.calls.clear();
    unit->Draw(&device, CFloatMatrix(), nullptr);
    EXPECT_EQ(device.Count("DrawGlyphBitmap"), 2);
}

// A device that draws for print asks for outlines, whatever the size.
TEST_F(VelmTextLayout, PrintDevicesGetOutlines)
{
    auto unit = Unit(1, 10);
    AddRun(*unit, 10, 30, L"AB");
    CCallLogDevice device(100, 60, true);
    unit->Draw(&device, CFloatMatrix(), nullptr);
    EXPECT_EQ(device.Count("DrawGlyphBitmap"), 0);
    EXPECT_EQ(device.Count("DrawPath"), 2);
    EXPECT_GT(InkOf(device.target).count, 20);
}

// The outlines of all runs collected into a caller's path, as clip areas
// use them.
TEST_F(VelmTextLayout, DrawRunsCollectsOutlines)
{
    auto unit = Unit(2, 40);
    CDrawPath path;
    EXPECT_EQ(CXEKTextUnit::DrawRuns(unit.get(), &path, CFloatMatrix()), 1);
    AddRun(*unit, 10, 50, L"\u4E2D");
    AddRun(*unit, 10, 100, L"\u4E2D");
    EXPECT_EQ(CXEKTextUnit::DrawRuns(unit.get(), nullptr, CFloatMatrix()), 1);
    path.AddRectangle(0, 0, 500, 500);
    ASSERT_EQ(CXEKTextUnit::DrawRuns(unit.get(), &path, CFloatMatrix()), 0);
    // The test ideograph fills x 14..46 and y 18..52 above the first
    // baseline, 68..102 above the second; the rectangle added before is gone.
    EXPECT_TRUE(path.HitTest(30, 35));
    EXPECT_FALSE(path.HitTest(12, 35));
    EXPECT_FALSE(path.HitTest(200, 200));
    EXPECT_TRUE(path.HitTest(30, 80));
    EXPECT_FALSE(path.HitTest(30, 60));
}

// The bitmap painter turns its glyphs when the char direction changes.
TEST_F(VelmTextLayout, BitmapPainterCharDirection)
{
    auto unit = Unit(1, 10);
    CXEKTextState state;
    state.FromTextUnit(unit.get());
    EXPECT_NEAR(state.fontInfo.size, 10, kNear);
    state.hScale = 2;
    CXEKGlyphBitmapPainter painter(&state, CFloatMatrix(), nullptr);
    EXPECT_FLOAT_EQ(painter.GetGlyphMatrix().a, 2);
    painter.SetCharDirection(90);
    EXPECT_EQ(state.charDirection, 90);
    const CFloatMatrix& m = painter.GetGlyphMatrix();
    EXPECT_NEAR(m.a, 0, 1e-6);
    EXPECT_NEAR(std::fabs(m.b), 2, 1e-6);
    EXPECT_NEAR(std::fabs(m.c), 1, 1e-6);
    XEKGlyphRecord record;
    EXPECT_EQ(painter.DrawGlyph(0, 0, 'A', record, false), CXEKGlyphBitmapPainter::kNoDevice);
    CXEKGlyphPathPainter outline(&state, CFloatMatrix(), nullptr, nullptr, true);
    EXPECT_EQ(outline.DrawGlyph(0, 0, 'A', record, false), CXEKGlyphPathPainter::kNoPath);
}

#undef EXPECT_DOUBLES

}  // namespace ORVIA_UNITY_ID
