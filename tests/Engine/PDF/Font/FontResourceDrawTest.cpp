// Text objects drawn through the font cache onto the PDF device, on small
// buffers: a named URW face (Helvetica) and an embedded DejaVu program, every
// render mode, grey boxes for tiny text, the text clip across the objects of
// one BT ... ET, culling and the choice between glyph images and outlines.
// Pictures go to device-scenes/pdf-text-*.png in the build tree.
#include "Engine/PDF/Font/FontResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Path.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "support/render/PixelTarget.h"
#include "tests/Engine/PDF/Font/FontTestDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool IsRed(uint32_t p) { return ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 110 && (p & 0xFF) < 110; }
bool IsGreen(uint32_t p) { return ((p >> 8) & 0xFF) > 120 && ((p >> 16) & 0xFF) < 110 && (p & 0xFF) < 110; }
bool IsBlue(uint32_t p) { return (p & 0xFF) > 150 && ((p >> 16) & 0xFF) < 110 && ((p >> 8) & 0xFF) < 110; }
bool IsInk(uint32_t p) { return std::min({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}) < 200; }

// The bounding box of the pixels that pass, in device pixels (right and
// bottom inclusive); count 0 when none.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};

Ink InkOf(const PixelTarget& target, const std::function<bool(uint32_t)>& pass)
{
    Ink ink;
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            if (!pass(target.At(x, y)))
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ++ink.count;
        }
    }
    return ink;
}

// A box in device pixels: left, top, right, bottom with top < bottom.
struct Box {
    double left, top, right, bottom;
};

// The ink lies on the box, each edge within tolerance pixels.
::testing::AssertionResult InkMatches(const Ink& ink, const Box& box, double tolerance)
{
    if (ink.count == 0)
        return ::testing::AssertionFailure() << "no ink";
    // Pixel x covers [x, x + 1).
    if (std::fabs(ink.left - box.left) > tolerance || std::fabs(ink.right + 1 - box.right) > tolerance ||
        std::fabs(ink.top - box.top) > tolerance || std::fabs(ink.bottom + 1 - box.bottom) > tolerance)
        return ::testing::AssertionFailure()
               << "ink " << ink.left << "," << ink.top << " - " << ink.right + 1 << "," << ink.bottom + 1 << " box "
               << box.left << "," << box.top << " - " << box.right << "," << box.bottom;
    return ::testing::AssertionSuccess();
}

class FontResourceDrawTest : public FontTestBase {
protected:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 80;

    void SetUp() override
    {
        UseFontCache();
        registry.LoadResourceFonts(L"" ORVIA_RESOURCE_DIR "/../", 1);
    }
    void TearDown() override
    {
        m_texts.clear();
        FontTestBase::TearDown();
    }

    CDPKFont* Helvetica()
    {
        return Load(doc.Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")}}), "F1");
    }
    CDPKFont* DejaVu()
    {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_GT(bytes.size(), 1000u) << "fonts-dejavu-core is missing";
        doc.Put(40, 0, Stream({}, bytes));
        return Load(doc.Dict({{"Subtype", Name("TrueType")},
                              {"BaseFont", Name("DejaVuSans")},
                              {"Encoding", Name("WinAnsiEncoding")},
                              {"FontDescriptor", doc.Dict({{"Flags", PdfInteger(32)}, {"FontFile2", PdfRef(40, 0)}})}}),
                    "F2");
    }

    // A text object showing text from (x, y) in user space, its own line.
    CDPKFontResource* Text(CDPKFont* font, double size, double x, double y, int mode, const std::string& text,
                           CDPKFontResource* previous = nullptr)
    {
        auto made = std::make_unique<CDPKFontResource>();
        CDPKFontResource* t = made.get();
        m_texts.push_back(std::move(made));
        t->CopyFrom(previous);
        t->font = font;
        t->fontSize = size;
        t->renderMode = mode;
        t->textMatrix = DPKMatrix{1, 0, 0, 1, x, y};
        t->lineX = t->lineY = 0;
        t->positionSet = 1;
        if (!text.empty())
            t->ShowString(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()), nullptr, 0);
        return t;
    }

    // The glyph's box in em units from the font cache.
    GlyphBox EmBox(CDPKFont* font, char c)
    {
        const CWideString name = DPKFontWideName(*font);
        GlyphFontRequest request;
        request.fontName = name.GetString();
        request.fontId = font->GetFontId();
        request.embedded = font->IsEmbedded() ? 1 : 0;
        request.sizeX = request.sizeY = 100;
        GlyphRequest glyph;
        glyph.code = glyph.unicode = c;
        GlyphBox box;
        EXPECT_EQ(cache->GetGlyphBox(request, glyph, &box), 1);
        return box;
    }

    // The device box of the glyph placed under text matrix tm (its e, f the
    // origin), font size and horizontal scaling, with an identity CTM and
    // the object matrix m.
    static Box DeviceBox(const GlyphBox& em, const DPKMatrix& tm, double size, double tz, const DPKMatrix& m)
    {
        Box box{1e9, 1e9, -1e9, -1e9};
        for (double ex : {em.left, em.right}) {
            for (double ey : {em.bottom, em.top}) {
                double ux = 0, uy = 0, dx = 0, dy = 0;
                DPKTransformPoint(ex * size * tz, ey * size, ux, uy, tm);
                DPKTransformPoint(ux, uy, dx, dy, m);
                box.left = std::min(box.left, dx);
                box.right = std::max(box.right, dx);
                box.top = std::min(box.top, dy);
                box.bottom = std::max(box.bottom, dy);
            }
        }
        return box;
    }

    // One white page of kWidth x kHeight with y up, drawn at zoom.
    struct Page {
        explicit Page(double zoom = 1) : target(kWidth, kHeight), toDevice{zoom, 0, 0, -zoom, 0, double(kHeight)}
        {
            canvas = device.CreateTargetCanvas(1, &target.buffer, nullptr, nullptr);
            state = CDPKGState::InitDefaults(CDPKGState::Create());
            CDPKValue rgb;
            rgb.SetName(DPKNames::DeviceRGB);
            state->fillColorSpace = CDPKColorSpace::Create(rgb);
            state->fillColorSpace->AddRef();
            state->strokeColorSpace = CDPKColorSpace::Create(rgb);
            state->strokeColorSpace->AddRef();
            SetFill(1, 0, 0);
            state->strokeColor[2] = 1; // blue
            state->lineWidth = 2;
        }
        ~Page()
        {
            delete state;
            device.ReleaseCanvas(canvas);
        }
        Page(const Page&) = delete;
        Page& operator=(const Page&) = delete;

        void SetFill(double r, double g, double b)
        {
            state->fillColor[0] = r;
            state->fillColor[1] = g;
            state->fillColor[2] = b;
        }
        int Draw(CDPKFontResource* text, const DPKRect* clip = nullptr, void* p1 = nullptr, void* p2 = nullptr)
        {
            return text->Draw(&device, canvas, toDevice, clip, 8, state, p1, p2);
        }
        // Fills the whole page green, as far as the clip lets it.
        void FillGreen()
        {
            CDPKPath path;
            path.AddSegment(kDPKSegmentRect, 0, 0, kWidth, kHeight);
            const double saved[3] = {state->fillColor[0], state->fillColor[1], state->fillColor[2]};
            SetFill(0, 0.6, 0);
            path.paintOp = kDPKPaintFill;
            path.Draw(&device, canvas, toDevice, nullptr, 4, state, nullptr, nullptr);
            SetFill(saved[0], saved[1], saved[2]);
        }

        PixelTarget target;
        CPDFDrawDevice device;
        CDrawCanvas* canvas = nullptr;
        CDPKGState* state = nullptr;
        DPKMatrix toDevice;
    };

    std::vector<std::unique_ptr<CDPKFontResource>> m_texts;
};

TEST_F(FontResourceDrawTest, RunInfo)
{
    CDPKFont* font = Helvetica();
    const struct {
        DPKMatrix ctm;
        double size, tz;
        float matrix[4];
    } cases[] = {
        {{2, 0, 0, -2, 0, 0}, 10, 0.5, {1, 0, 0, 2}},
        {{2, 0, 0, -2, 0, 0}, -10, 0.5, {-1, 0, 0, -2}},
        {{0, 1, -1, 0, 0, 0}, 10, 1, {1, float(-kPi / 2), 0, -1}}, // a quarter turn
    };
    for (const auto& c : cases) {
        CDPKFontResource text;
        text.font = font;
        text.fontSize = c.size;
        text.horizontalScaling = c.tz;
        CDPKGState* state = CDPKGState::InitDefaults(CDPKGState::Create());
        state->ctm = c.ctm;
        DPKTextRunInfo info;
        text.GetRunInfo(state, &info);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(info.glyphMatrix[i], c.matrix[i], 1e-6) << i << " size " << c.size;
        EXPECT_EQ(info.scaledSize, c.size * c.tz);
        EXPECT_EQ(info.size, c.size);
        EXPECT_EQ(info.fontName, L"Helvetica");
        EXPECT_EQ(info.fontId, font->GetFontId());
        EXPECT_EQ(info.embedded, 0);
        EXPECT_EQ(info.programObject, -1);
        EXPECT_EQ(info.fillColor[0], 0); // no colour space: black
        delete state;
    }
    CDPKFontResource embedded;
    embedded.font = DejaVu();
    DPKTextRunInfo info;
    embedded.GetRunInfo(nullptr, &info);
    EXPECT_EQ(info.embedded, 1);
    EXPECT_EQ(info.programObject, 40);
}

// Filled glyph images land on the glyph's outline box: sizes through the
// text matrix, the horizontal scaling (once) and the object matrix's zoom;
// turned and slanted text goes through outlines under the same matrix.
TEST_F(FontResourceDrawTest, GlyphsLandOnTheirBoxes)
{
    const struct {
        const char* name;
        bool dejaVu;
        DPKMatrix tm;
        double size, tz, zoom;
    } cases[] = {
        {"helvetica", false, {1, 0, 0, 1, 20, 20}, 40, 1, 1},
        {"dejavu", true, {1, 0, 0, 1, 20, 20}, 40, 1, 1},
        {"helvetica-tz50", false, {1, 0, 0, 1, 20, 20}, 40, 0.5, 1},
        {"dejavu-zoom2", true, {1, 0, 0, 1, 10, 5}, 12, 1, 2},
        {"helvetica-tm-scale", false, {3, 0, 0, 3, 20, 20}, 12, 1, 1},
        {"helvetica-quarter-turn", false, {0, 1, -1, 0, 70, 10}, 40, 1, 1},
        {"dejavu-half-turn", true, {-1, 0, 0, -1, 70, 70}, 40, 1, 1},
        {"dejavu-slanted", true, {1, 0, 0.4, 1, 20, 20}, 40, 1, 1},
    };
    for (const auto& c : cases) {
        CDPKFont* font = c.dejaVu ? DejaVu() : Helvetica();
        Page page(c.zoom);
        CDPKFontResource* text = Text(font, c.size, 0, 0, 0, "H");
        text->textMatrix = c.tm;
        text->horizontalScaling = c.tz;
        EXPECT_EQ(page.Draw(text), 1);
        page.target.SavePNG(std::string("pdf-text-") + c.name);
        EXPECT_TRUE(
            InkMatches(InkOf(page.target, IsRed), DeviceBox(EmBox(font, 'H'), c.tm, c.size, c.tz, page.toDevice), 1.5))
            << c.name;
    }
}

// Glyph images keep the fraction of their size and of their place: along x
// by the quarter pixel the origin falls in, the baseline on the pixel edge
// nearest the origin (halves away from zero).
TEST_F(FontResourceDrawTest, GlyphImagesTakeTheirFractionalPlace)
{
    CDPKFont* font = Helvetica();
    struct Ink {
        double sum = 0, centre = 0;
        int bottom = -1;
    };
    auto draw = [&](double size, double x, double y) {
        Page page;
        EXPECT_EQ(page.Draw(Text(font, size, x, kHeight - y, 0, "H")), 1);
        Ink ink;
        double moment = 0;
        for (int row = 0; row < kHeight; ++row) {
            for (int column = 0; column < kWidth; ++column) {
                const double dark = 255 - double((page.target.At(column, row) >> 8) & 0xFF);
                ink.sum += dark;
                moment += dark * (column + 0.5);
                if (dark > 0)
                    ink.bottom = std::max(ink.bottom, row);
            }
        }
        ink.centre = ink.sum > 0 ? moment / ink.sum : 0;
        return ink;
    };
    const struct {
        double x, y; // the origin in device pixels
        double moved;
    } cases[] = {{10, 60, 0}, {10.25, 60.3, 0.25}, {10.5, 60.7, 0.5}, {10.99, 60.99, 0.75}, {11.1, 61, 1}};
    const Ink first = draw(30.6, 10, 60);
    for (const auto& c : cases) {
        const Ink ink = draw(30.6, c.x, c.y);
        EXPECT_NEAR(ink.centre - first.centre, c.moved, 0.06) << c.x;
        EXPECT_EQ(ink.bottom, int(std::floor(c.y + 0.5)) - 1) << c.y;
        EXPECT_NEAR(ink.sum, first.sum, first.sum * 0.01) << c.x;
    }
    // 30.6 pixels are drawn as such, not as 30: about 4% more ink.
    const double ratio = first.sum / draw(30, 10, 60).sum;
    EXPECT_GT(ratio, 1.025);
    EXPECT_LT(ratio, 1.06);
}

// Render modes 0-7 with a red fill and a blue 2-unit stroke; after a clip
// mode the page is painted green, which only the glyph lets through.
TEST_F(FontResourceDrawTest, RenderModes)
{
    // red: 1 the fill shows on the glyph's box, 0 no fill, -1 painted over.
    const struct {
        int mode;
        int red;
        bool blue, clips;
    } modes[] = {
        {0, 1, false, false}, {1, 0, true, false}, {2, 1, true, false}, {3, 0, false, false},
        {4, -1, false, true}, {5, 0, true, true},  {6, -1, true, true}, {7, 0, false, true},
    };
    for (bool dejaVu : {false, true}) {
        CDPKFont* font = dejaVu ? DejaVu() : Helvetica();
        const GlyphBox em = EmBox(font, 'H');
        for (const auto& m : modes) {
            Page page;
            CDPKFontResource* text = Text(font, 48, 30, 20, m.mode, "H");
            text->EndText();
            page.Draw(text);
            if (m.mode >= 4)
                page.FillGreen();
            page.target.SavePNG("pdf-text-mode" + std::to_string(m.mode) + (dejaVu ? "-dejavu" : "-helvetica"));
            const Box box = DeviceBox(em, text->textMatrix, 48, 1, page.toDevice);
            const std::string what = "mode " + std::to_string(m.mode) + (dejaVu ? " dejavu" : " helvetica");
            if (m.red == 1) {
                EXPECT_TRUE(InkMatches(InkOf(page.target, IsRed), box, 2.5)) << what;
            } else if (m.red == 0) {
                EXPECT_EQ(InkOf(page.target, IsRed).count, 0) << what;
            }
            EXPECT_EQ(InkOf(page.target, IsBlue).count > 0, m.blue) << what;
            if (m.clips) {
                EXPECT_TRUE(InkMatches(InkOf(page.target, IsGreen), box, 1.5)) << what;
            }
            if (m.mode == 3) {
                EXPECT_EQ(InkOf(page.target, IsInk).count, 0) << what;
            }
            EXPECT_EQ(text->GetTextClipPath(), nullptr) << what; // applied and dropped at ET
        }
    }
}

// Below 4 device pixels of width plus height a glyph is a box of the bit
// pattern 10100000 in the fill colour lightened by 50 per channel.
TEST_F(FontResourceDrawTest, TinyTextIsGreyed)
{
    const struct {
        double r, g, b;
        uint32_t want;
    } cases[] = {{1, 0, 0, 0xFFFF3232}, {0, 0, 0, 0xFF323232}, {0.9, 0.9, 1, 0xFFFFFFFF}};
    CDPKFont* font = Helvetica();
    for (const auto& c : cases) {
        Page page;
        page.SetFill(c.r, c.g, c.b);
        // 1.5 x 1.5 wide (2 pixels) and 1.5 high (1 pixel), origin at device (10, 30).
        CDPKFontResource* text = Text(font, 1.5, 10, kHeight - 30, 0, "H");
        text->horizontalScaling = 1.5;
        page.Draw(text);
        EXPECT_EQ(page.target.At(10, 29), c.want) << std::hex << c.want;
        EXPECT_EQ(page.target.At(11, 29), 0xFFFFFFFFu);
        EXPECT_EQ(page.target.At(12, 29), 0xFFFFFFFFu);
        EXPECT_EQ(page.target.At(10, 30), 0xFFFFFFFFu);
        EXPECT_EQ(page.target.At(10, 28), 0xFFFFFFFFu);
        if (c.want != 0xFFFFFFFF) {
            EXPECT_EQ(InkOf(page.target, IsInk).count, 1);
        }
    }
}

// The clip of clip-mode glyphs is collected along the text objects of one
// BT ... ET and applied when the object that ended the text is drawn.
TEST_F(FontResourceDrawTest, TextClipAcrossTextObjects)
{
    const struct {
        const char* name;
        int modes[3];
        bool drawEnd; // the ET object is drawn before the green paint
        bool clipped[3];
    } cases[] = {
        {"all-three", {7, 7, 7}, true, {true, true, true}},
        {"before-et", {7, 7, 7}, false, {false, false, false}},
        {"middle-filled", {7, 0, 4}, true, {true, false, true}},
        {"first-only", {7, 0, 0}, true, {true, false, false}},
    };
    CDPKFont* font = Helvetica();
    const GlyphBox em = EmBox(font, 'H');
    for (const auto& c : cases) {
        Page page;
        CDPKFontResource* previous = nullptr;
        std::vector<Box> boxes;
        std::vector<CDPKFontResource*> objects;
        for (int i = 0; i < 3; ++i) {
            previous = Text(font, 30, 5 + 38 * i, 30, c.modes[i], "H", previous);
            objects.push_back(previous);
            boxes.push_back(DeviceBox(em, previous->textMatrix, 30, 1, page.toDevice));
        }
        // ET finishes an object without strings, copied from the last one.
        CDPKFontResource* end = Text(font, 30, 0, 0, 0, "", previous);
        end->EndText();
        if (c.drawEnd)
            objects.push_back(end);
        for (CDPKFontResource* text : objects)
            page.Draw(text);
        page.FillGreen();
        page.target.SavePNG(std::string("pdf-text-clip-") + c.name);
        const bool anyClip = c.clipped[0] || c.clipped[1] || c.clipped[2];
        for (int i = 0; i < 3; ++i) {
            const Box& b = boxes[i];
            int green = 0;
            for (int y = int(b.top) + 1; y < int(b.bottom) - 1; ++y)
                for (int x = int(b.left) + 1; x < int(b.right) - 1; ++x)
                    green += IsGreen(page.target.At(x, y));
            EXPECT_EQ(green > 0, c.clipped[i] || !anyClip) << c.name << " glyph " << i;
            if (c.modes[i] == 0 && anyClip) {
                EXPECT_GT(InkOf(page.target, IsRed).count, 0) << c.name;
            }
        }
        // Nothing green away from the glyphs once a clip applies.
        if (anyClip) {
            EXPECT_EQ(page.target.At(2, 2) & 0xFFFFFF, 0xFFFFFFu) << c.name;
        } else {
            EXPECT_TRUE(IsGreen(page.target.At(2, 2))) << c.name;
        }
    }
}

// A glyph whose box misses the clip rectangle (the page scaled by the object
// matrix, y up) is not asked of the font cache at all.
TEST_F(FontResourceDrawTest, GlyphsOutsideTheClipAreSkipped)
{
    // The glyph: origin at page (20, 20), 40 high, so its box runs from x 20
    // to 60 and from y 8 (0.3 em below the baseline) to 60; twice that at
    // zoom 2.
    const struct {
        DPKRect clip;
        double zoom;
        bool drawn;
    } cases[] = {
        {{70, 80, 120, 0}, 1, false}, // right of it
        {{0, 80, 120, 65}, 1, false}, // above it
        {{0, 5, 120, 0}, 1, false},   // below 0.3 em under the baseline
        {{0, 14, 120, 0}, 1, true},   // within 0.3 em under the baseline
        {{25, 0, 30, 80}, 1, true},   // top below bottom: still the same rectangle
        {{0, 14, 240, 0}, 2, false},  {{0, 20, 240, 0}, 2, true},
    };
    for (const auto& c : cases) {
        // A fresh cache, so that its last glyph source tells this case's story.
        cache->ReleaseFaces();
        UseFontCache();
        CDPKFont* font = Helvetica();
        Page page(c.zoom);
        page.Draw(Text(font, 40, 20, 20, 0, "H"), &c.clip);
        EXPECT_EQ(cache->LastGlyphSource() != CFontCache::kNoGlyph, c.drawn) << c.clip.left << "," << c.clip.top;
        EXPECT_EQ(InkOf(page.target, IsRed).count > 0, c.drawn);
    }
}

// Without a clip nothing culls: glyphs placed far past any edge of the page
// are still drawn as images, coverage or mask, and leave the page white.
TEST_F(FontResourceDrawTest, FarGlyphsWithoutAClipLeaveThePageWhite)
{
    CDPKFont* font = DejaVu();
    int marker = 1;
    int32_t words[2] = {0, 1};
    const struct {
        double x, y;
    } places[] = {{20, 1e15}, {20, -1e15}, {1e15, 20}, {-1e15, 20}, {20, 3e9}, {20, -3e9}};
    for (const auto& p : places) {
        for (const bool mask : {false, true}) {
            Page page;
            page.SetFill(mask ? 0 : 1, 0, 0);
            EXPECT_EQ(
                page.Draw(Text(font, 40, p.x, p.y, 0, "H"), nullptr, mask ? &marker : nullptr, mask ? words : nullptr),
                1);
            EXPECT_EQ(InkOf(page.target, IsInk).count, 0) << p.x << "," << p.y << (mask ? " mask" : "");
        }
    }
}

// Plain filled text comes from glyph images; with the first pass-through
// argument, coloured text and text the second one marks go through outlines,
// and the images it asks for are one-bit masks.
TEST_F(FontResourceDrawTest, ImagesOrOutlines)
{
    int marker = 1;
    const struct {
        bool p1;
        int word; // -1: no second argument
        bool red;
        bool image;
    } cases[] = {
        {false, -1, true, true}, {true, 1, false, true},  {true, -1, false, true},
        {true, 0, false, false}, {true, -1, true, false}, {true, 1, true, false},
    };
    for (const auto& c : cases) {
        // A fresh cache, so that its last glyph source tells this case's story.
        cache->ReleaseFaces();
        UseFontCache();
        CDPKFont* fresh = DejaVu(); // registers its program with the new cache
        Page page;
        page.SetFill(c.red ? 1 : 0, 0, 0);
        int32_t words[2] = {0, c.word};
        page.Draw(Text(fresh, 40, 20, 20, 0, "H"), nullptr, c.p1 ? &marker : nullptr, c.word >= 0 ? words : nullptr);
        const std::string what =
            std::string(c.p1 ? "p1" : "-") + " word " + std::to_string(c.word) + (c.red ? " red" : " black");
        EXPECT_EQ(cache->LastGlyphSource() != CFontCache::kNoGlyph, c.image) << what;
        EXPECT_GT(InkOf(page.target, IsInk).count, 50) << what;
        if (c.p1 && c.image) {
            // A one-bit mask paints whole pixels.
            EXPECT_EQ(InkOf(page.target, [](uint32_t p) { return p != 0xFFFFFFFF && p != 0xFF000000; }).count, 0)
                << what;
        }
    }
}

// Invisible text draws nothing but still moves the position the next text
// object starts from.
TEST_F(FontResourceDrawTest, InvisibleTextAdvances)
{
    CDPKFont* font = Helvetica();
    Page page;
    CDPKFontResource* hidden = Text(font, 20, 10, 20, 3, "HH");
    CDPKFontResource* shown = Text(font, 20, 0, 0, 0, "", hidden);
    shown->positionSet = 0;
    shown->renderMode = 0;
    const uint8_t h[] = {'H'};
    shown->ShowString(h, 1, nullptr, 0);
    page.Draw(hidden);
    page.Draw(shown);
    // Helvetica's H advances 0.722 em.
    const DPKMatrix at{1, 0, 0, 1, 10 + 2 * 0.722 * 20, 20};
    EXPECT_TRUE(InkMatches(InkOf(page.target, IsRed), DeviceBox(EmBox(font, 'H'), at, 20, 1, page.toDevice), 1.5));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
