// Pages drawn through the document's render entry: a render request into a small
// pixel buffer, checked with pixel probes. The pictures are kept under
// device-scenes/pdf-render-*.png in the build tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Document/RenderTask.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/PDFEngine.h"
#include "Engine/PDF/Render/RenderCache.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfPagesFile.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// A red mark in the page's top-left corner and a blue one in its
// bottom-right corner, each 40 x 20 units, on a 200 x 100 page.
const std::string kCornerMarks = "1 0 0 rg 0 80 40 20 re f 0 0 1 rg 160 0 40 20 re f";

struct Probe {
    int x, y;
    uint32_t color;
};

class RenderPageTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DPKInit(nullptr), 0); }
    void TearDown() override
    {
        document.reset();
        DPKDestroy();
    }

    void Open(const std::string& bytes)
    {
        folder.WriteFile("page.pdf", bytes);
        document = std::make_unique<CDPKDoc>();
        const std::wstring path = folder.WideJoin("page.pdf");
        ASSERT_EQ(document->Open(path.c_str(), nullptr, 0), 1);
    }
    void OpenPages(const std::vector<PdfTestPage>& pages) { Open(PdfPagesFile(pages)); }

    // The whole visible box of page n at scale pixels per unit.
    static DPKRenderRequest WholePage(CDPKDoc& doc, int n, PixelTarget& target, double scale, int rotation = 0)
    {
        DPKRenderRequest request;
        request.page = n;
        request.target = &target.buffer;
        DPKRect box;
        if (IDPKPage* page = doc.GetPage(n))
            page->GetBox(kDPKBoxVisibleSize, &box);
        request.left = box.left;
        request.bottom = box.bottom;
        request.right = box.right;
        request.top = box.top;
        request.xScale = request.yScale = scale;
        request.rotation = rotation;
        return request;
    }

    static void ExpectProbes(const PixelTarget& target, const std::vector<Probe>& probes, const std::string& scene)
    {
        target.SavePNG("pdf-render-" + scene);
        for (const Probe& p : probes)
            EXPECT_TRUE(NearColor(target.At(p.x, p.y), p.color, 8))
                << scene << " at " << p.x << "," << p.y << ": " << std::hex << target.At(p.x, p.y);
    }

    CDPKPage* Page(int n)
    {
        return static_cast<CDPKPage*>(document->GetPage(n)->GetInterface(kDPKPageInterfaceObject));
    }

    // The kinds of a drawn page's flattened items, one letter each: t text,
    // p path, i image, F form, P pattern, s shading, c clip save or restore.
    std::string FlattenedKinds(int n)
    {
        CDPKRenderCache* cache = Page(n)->GetRenderCache();
        cache->Fill(true);
        std::string kinds;
        for (int i = 0; i < cache->GetItemCount(); ++i) {
            DPKPaintedItem item;
            cache->GetItem(i, item);
            static const char kLetters[] = "tpiF?Psc"; // by kind 0 to 7
            const int kind = item.object->GetKind();
            kinds += kind >= 0 && kind < 8 ? kLetters[kind] : '?';
        }
        cache->ClearItems();
        return kinds;
    }

    ScratchFolder folder;
    std::unique_ptr<CDPKDoc> document;
};

TEST_F(RenderPageTest, FilledRectangleAtTwoScales)
{
    OpenPages({{"1 0 0 rg 20 10 60 30 re f"}});
    const struct {
        double scale;
        std::vector<Probe> probes;
    } cases[] = {
        // x 20..80, y 10..40 of a page 100 high: rows 60..90.
        {1.0, {{50, 75, kRed}, {21, 61, kRed}, {78, 88, kRed}, {18, 75, kWhite}, {50, 58, kWhite}, {50, 92, kWhite}}},
        {2.5, {{125, 187, kRed}, {52, 152, kRed}, {197, 222, kRed}, {47, 187, kWhite}, {125, 147, kWhite}}},
    };
    for (const auto& c : cases) {
        PixelTarget target(static_cast<int>(200 * c.scale), static_cast<int>(100 * c.scale), kWhite,
                           kBitmapFormatOpaque, 72);
        DPKRenderRequest request = WholePage(*document, 1, target, c.scale);
        EXPECT_EQ(document->RenderPage(&request, nullptr), -1);
        ExpectProbes(target, c.probes, "rect-" + std::to_string(static_cast<int>(c.scale * 10)));
    }
}

// Each turn of the request keeps the whole page inside the buffer, turned
// clockwise and never mirrored: both marks are there whole, in the corners
// the turn takes them to.
TEST_F(RenderPageTest, RequestRotationsKeepThePageInsideTheBuffer)
{
    OpenPages({{kCornerMarks}});
    const struct {
        int rotation;
        int width, height;
        Probe red, blue;
    } cases[] = {
        {0, 200, 100, {5, 5, kRed}, {195, 95, kBlue}},
        {90, 100, 200, {95, 5, kRed}, {5, 195, kBlue}},
        {180, 200, 100, {195, 95, kRed}, {5, 5, kBlue}},
        {270, 100, 200, {5, 195, kRed}, {95, 5, kBlue}},
    };
    for (const auto& c : cases) {
        PixelTarget target(c.width, c.height, kWhite, kBitmapFormatOpaque, 72);
        DPKRenderRequest request = WholePage(*document, 1, target, 1.0, c.rotation);
        EXPECT_EQ(document->RenderPage(&request, nullptr), -1);
        ExpectProbes(target, {c.red, c.blue}, "turn-" + std::to_string(c.rotation));
        EXPECT_NEAR(target.Count(kRed), 800, 40) << c.rotation;
        EXPECT_NEAR(target.Count(kBlue), 800, 40) << c.rotation;
    }
}

TEST_F(RenderPageTest, PageRotateAndUserUnit)
{
    PdfTestPage turned{kCornerMarks};
    turned.entries = "/Rotate 90";
    PdfTestPage large{kCornerMarks};
    large.entries = "/UserUnit 2";
    OpenPages({turned, large});

    // Rotate 90 shows the page 100 wide and 200 high, turned clockwise.
    PixelTarget upright(100, 200, kWhite, kBitmapFormatOpaque, 72);
    DPKRenderRequest request = WholePage(*document, 1, upright, 1.0);
    EXPECT_EQ(request.right, 100);
    EXPECT_EQ(request.top, 200);
    EXPECT_EQ(document->RenderPage(&request, nullptr), -1);
    ExpectProbes(upright, {{95, 5, kRed}, {5, 195, kBlue}, {50, 100, kWhite}}, "rotate-90");

    // The scale of a page whose unit is 2 points is halved: scale 2 draws
    // one pixel per unit.
    PixelTarget halved(200, 100, kWhite, kBitmapFormatOpaque, 72);
    request = WholePage(*document, 2, halved, 2.0);
    EXPECT_EQ(document->RenderPage(&request, nullptr), -1);
    ExpectProbes(halved, {{5, 5, kRed}, {195, 95, kBlue}, {100, 50, kWhite}}, "userunit-2");
    EXPECT_NEAR(halved.Count(kRed), 800, 40);
}

// A page the caller holds is drawn at the request's scale as it stands: the
// same pixels RenderPage draws once it has divided UserUnit out, on a target
// of any resolution, and the same refusals.
TEST_F(RenderPageTest, HeldPageIsDrawnAtTheRequestsScale)
{
    PdfTestPage large{kCornerMarks};
    large.entries = "/UserUnit 2";
    OpenPages({PdfTestPage{kCornerMarks}, large});
    for (const int n : {1, 2}) {
        const double unit = n == 2 ? 2.0 : 1.0;
        PixelTarget byNumber(200, 100, kWhite, kBitmapFormatOpaque, 72);
        DPKRenderRequest request = WholePage(*document, n, byNumber, unit);
        ASSERT_EQ(document->RenderPage(&request, nullptr), -1);
        IDPKPage* page = document->GetPage(n);
        ASSERT_NE(page, nullptr);
        PixelTarget held(200, 100, kWhite, kBitmapFormatOpaque, 150);
        request = WholePage(*document, n, held, 1.0);
        EXPECT_EQ(DPKRenderHeldPage(*document, *page, request), -1) << n;
        ExpectProbes(held, {{5, 5, kRed}, {195, 95, kBlue}, {100, 50, kWhite}}, "held-" + std::to_string(n));
        EXPECT_EQ(held.pixels, byNumber.pixels) << n;
        // An area of one square unit draws nothing, as RenderPage's.
        PixelTarget untouched(4, 4, 0xFF00FF00, kBitmapFormatOpaque, 72);
        request = WholePage(*document, n, untouched, 1.0);
        request.right = request.left + 1;
        request.top = request.bottom + 1;
        EXPECT_EQ(DPKRenderHeldPage(*document, *page, request), -1);
        EXPECT_EQ(untouched.Count(0xFF00FF00), 16);
        document->ReleasePage(page, 0);
    }
}

// A render by number fetches its page; a held page is drawn without another
// fetch, however often.
TEST_F(RenderPageTest, HeldPageIsNotFetchedAgain)
{
    OpenPages({PdfTestPage{kCornerMarks}});
    PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
    DPKRenderRequest request = WholePage(*document, 1, target, 1.0);
    uint64_t fetches = document->PageFetches();
    ASSERT_EQ(document->RenderPage(&request, nullptr), -1);
    EXPECT_EQ(document->PageFetches(), fetches + 1);
    IDPKPage* page = document->GetPage(1);
    ASSERT_NE(page, nullptr);
    fetches = document->PageFetches();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(DPKRenderHeldPage(*document, *page, request), -1);
    EXPECT_EQ(document->PageFetches(), fetches);
    document->ReleasePage(page, 0);
}

TEST_F(RenderPageTest, HiddenOptionalContentSectionIsNotDrawn)
{
    const int group = PdfPagesFirstFree(1);
    const std::string ref = std::to_string(group) + " 0 R";
    for (const bool off : {true, false}) {
        PdfTestPage page{
            "1 0 0 rg 0 0 50 50 re f /OC /oc1 BDC 0 0 1 rg 100 0 50 50 re f EMC 1 0 0 rg 150 50 50 50 re f"};
        page.resources = "<</Properties<</oc1 " + ref + ">>>>";
        const std::string catalog =
            "/OCProperties<</OCGs[" + ref + "]/D<<" + (off ? "/OFF[" + ref + "]" : std::string()) + ">>>>";
        Open(PdfPagesFile({page}, catalog, {{group, "<</Type/OCG/Name(Layer)>>"}}));
        PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
        DPKRenderRequest request = WholePage(*document, 1, target, 1.0);
        EXPECT_EQ(document->RenderPage(&request, nullptr), -1);
        // The items before and after the section are drawn either way.
        ExpectProbes(target, {{25, 75, kRed}, {175, 25, kRed}, {125, 75, off ? kWhite : kBlue}},
                     off ? "layer-off" : "layer-on");
        document.reset();
    }
}

// A page drawn once is drawn again from its render cache: a layer switched
// off after that, and on again, shows at the next drawing.
TEST_F(RenderPageTest, SwitchingALayerShowsAtTheNextDrawing)
{
    const int group = PdfPagesFirstFree(1);
    const std::string ref = std::to_string(group) + " 0 R";
    PdfTestPage page{"1 0 0 rg 0 0 50 50 re f /OC /oc1 BDC 0 0 1 rg 100 0 50 50 re f EMC"};
    page.resources = "<</Properties<</oc1 " + ref + ">>>>";
    Open(PdfPagesFile({page}, "/OCProperties<</OCGs[" + ref + "]/D<<>>>>", {{group, "<</Type/OCG/Name(Layer)>>"}}));
    DPKOCGroup* layer = document->OptionalContent().FindOCGroup(group, 0);
    ASSERT_NE(layer, nullptr);
    for (const bool on : {true, false, true}) {
        layer->on = on;
        PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
        DPKRenderRequest request = WholePage(*document, 1, target, 1.0);
        EXPECT_EQ(document->RenderPage(&request, nullptr), -1);
        ExpectProbes(target, {{25, 75, kRed}, {125, 75, on ? kBlue : kWhite}}, on ? "switch-on" : "switch-off");
        EXPECT_TRUE(Page(1)->IsContentInterpreted());
    }
}

// The content runs once; later drawings take the recorded items. Releasing
// the caches makes the next drawing run the content again.
TEST_F(RenderPageTest, RenderTwiceInterpretsOnce)
{
    OpenPages({{"1 0 0 rg 20 10 60 30 re f"}});
    CDPKPage* page = Page(1);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 2; ++i) {
            PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
            DPKRenderRequest request = WholePage(*document, 1, target, 1.0);
            EXPECT_EQ(document->RenderPage(&request, nullptr), -1);
            EXPECT_EQ(target.At(50, 75), kRed) << round << " " << i;
            EXPECT_TRUE(page->IsContentInterpreted());
            // One batch: a second run would have added another.
            ASSERT_NE(page->GetRenderCache(), nullptr);
            EXPECT_EQ(page->GetRenderCache()->GetEntryCount(), 1) << round << " " << i;
        }
        EXPECT_EQ(page->ReleaseCaches(), 1);
        EXPECT_FALSE(page->IsContentInterpreted());
    }
}

// A recording run before the first drawing leaves the page's set-up to the
// drawing: the page is not blank.
TEST_F(RenderPageTest, RecordingBeforeTheFirstDrawing)
{
    OpenPages({{"q 1 0 0 rg 20 10 60 30 re f Q q 0 0 1 rg 120 10 60 30 re W n 0 0 200 100 re f Q"}});
    EXPECT_EQ(Page(1)->RecordDisplayList(), 1);
    ASSERT_NE(Page(1)->DisplayList(), nullptr);
    EXPECT_GT(Page(1)->DisplayList()->ItemCount(), 0);
    PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
    DPKRenderRequest request = WholePage(*document, 1, target, 1.0);
    EXPECT_EQ(document->RenderPage(&request, nullptr), -1);
    // The clip of the second section stays inside its q ... Q.
    ExpectProbes(target, {{50, 75, kRed}, {150, 75, kBlue}, {100, 75, kWhite}, {150, 20, kWhite}}, "after-recording");
}

TEST_F(RenderPageTest, ReturnValues)
{
    OpenPages({{"1 0 0 rg 0 0 200 100 re f"}});
    PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
    const DPKRenderRequest whole = WholePage(*document, 1, target, 1.0);
    __EK_BITMAPBUFFER_DEV noPixels = target.buffer;
    noPixels.pData = nullptr;
    __EK_BITMAPBUFFER_DEV noDpi = target.buffer;
    noDpi.nDpi = 0;
    const struct {
        const char* name;
        int page;
        double right, top; // of the area; left and bottom 0
        __EK_BITMAPBUFFER_DEV* buffer;
        int result;
    } cases[] = {
        {"drawn", 1, 200, 100, &target.buffer, -1},           {"area of one unit", 1, 1, 1, &target.buffer, -1},
        {"page 0", 0, 200, 100, &target.buffer, 0},           {"page beyond the count", 2, 200, 100, &target.buffer, 0},
        {"target without pixels", 1, 200, 100, &noPixels, 0}, {"target without resolution", 1, 200, 100, &noDpi, 0},
    };
    for (const auto& c : cases) {
        std::fill(target.pixels.begin(), target.pixels.end(), kWhite);
        DPKRenderRequest request = whole;
        request.page = c.page;
        request.right = c.right;
        request.top = c.top;
        request.target = c.buffer;
        EXPECT_EQ(document->RenderPage(&request, nullptr), c.result) << c.name;
        const bool drawn = c.result == -1 && c.right > 1;
        EXPECT_EQ(target.Count(kRed) > 0, drawn) << c.name;
    }
    EXPECT_EQ(document->RenderPage(nullptr, nullptr), 0);
}

// A request that leaves the clearing to the engine gets exactly the page a
// caller-cleared white buffer gets, whatever its buffer held before (a
// page's leftovers, transparent pixels), also when the area is too small to
// draw; a request without it draws over the buffer's pixels.
TEST_F(RenderPageTest, WhiteTargetStartsFromAWhitePage)
{
    OpenPages({{kCornerMarks}});
    PixelTarget expected(200, 100, kWhite, kBitmapFormatOpaque, 72);
    DPKRenderRequest request = WholePage(*document, 1, expected, 1.0);
    ASSERT_EQ(document->RenderPage(&request, nullptr), -1);
    ASSERT_GT(expected.Count(kRed), 0);

    const struct {
        const char* name;
        uint32_t held;
        double right; // of the area
        int whiteTarget;
        bool white; // the pixels outside the marks come out white
    } cases[] = {
        {"leftover grey", 0xFF808080, 200, 1, true},
        {"transparent", 0x00000000, 200, 1, true},
        {"area of one unit", 0xFF808080, 1, 1, true},
        {"drawn over the buffer", 0xFF808080, 200, 0, false},
        // How orvia draws a page into pixels the last page's writer left white.
        {"drawn over a white buffer", 0xFFFFFFFF, 200, 0, true},
    };
    for (const auto& c : cases) {
        PixelTarget target(200, 100, c.held, kBitmapFormatOpaque, 72);
        request = WholePage(*document, 1, target, 1.0);
        request.right = c.right;
        request.top = c.right < 200 ? 1 : request.top;
        request.whiteTarget = c.whiteTarget;
        EXPECT_EQ(document->RenderPage(&request, nullptr), -1) << c.name;
        if (c.right < 200)
            EXPECT_EQ(target.Count(kWhite), 200 * 100) << c.name;
        else if (c.white)
            EXPECT_EQ(target.pixels, expected.pixels) << c.name;
        else
            EXPECT_EQ(target.At(100, 50), 0xFF808080u) << c.name;
    }
}

// A form object of content.
std::string FormObject(const std::string& content, const std::string& resources = "")
{
    return "<</Type/XObject/Subtype/Form/BBox[0 0 200 100]" + resources + "/Length " + std::to_string(content.size()) +
           ">>stream\n" + content + "\nendstream";
}

// Each form item stands before and after what the form paints, a form
// inside a form the same way inside; the page draws all of it.
TEST_F(RenderPageTest, FormsAreBracketedTwice)
{
    const int outer = PdfPagesFirstFree(1);
    const int inner = outer + 1;
    PdfTestPage page{"/Fm1 Do 0 1 0 rg 150 0 50 50 re f"};
    page.resources = "<</XObject<</Fm1 " + std::to_string(outer) + " 0 R>>>>";
    Open(PdfPagesFile({page}, "",
                      {{outer, FormObject("1 0 0 rg 0 50 50 50 re f /Fm2 Do",
                                          "/Resources<</XObject<</Fm2 " + std::to_string(inner) + " 0 R>>>>")},
                       {inner, FormObject("0 0 1 rg 0 0 50 50 re f")}}));
    PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
    DPKRenderRequest request = WholePage(*document, 1, target, 1.0);
    EXPECT_EQ(document->RenderPage(&request, nullptr), -1);
    ExpectProbes(target, {{25, 25, kRed}, {25, 75, kBlue}, {175, 75, 0xFF00FF00}, {100, 50, kWhite}}, "forms");

    EXPECT_EQ(FlattenedKinds(1), "FpFpFFp");
}

// One job, three requests: the page twice (each drawn, the second from the
// recorded items) and an area beside the page, which draws nothing but is
// a finished drawing all the same. Each puts the page first in the
// document's page-use list.
TEST_F(RenderPageTest, JobDrawsEveryRequest)
{
    OpenPages({{"1 0 0 rg 20 10 60 30 re f"}});
    document->SetCacheLimit(2);
    PixelTarget first(200, 100, kWhite, kBitmapFormatOpaque, 72);
    PixelTarget second(100, 50, kWhite, kBitmapFormatOpaque, 72);
    PixelTarget beside(200, 100, kWhite, kBitmapFormatOpaque, 72);
    DPKRenderRequest requests[3] = {WholePage(*document, 1, first, 1.0), WholePage(*document, 1, second, 0.5),
                                    WholePage(*document, 1, beside, 1.0)};
    requests[2].left = 300;
    requests[2].right = 500;
    std::unique_ptr<CPDFDrawDevice> device(CreatePDFDrawDevice(1));
    DPKRenderJob job;
    job.requests = requests;
    job.count = 3;
    job.document = document.get();
    job.device = device.get();
    EXPECT_EQ(CDPKRenderTask::Run(job), 0);
    EXPECT_EQ(job.drawn, 3);
    EXPECT_EQ(first.At(50, 75), kRed);
    EXPECT_EQ(second.At(25, 37), kRed);
    EXPECT_EQ(beside.Count(kWhite), 200 * 100);
    // The job scaled the requests in place: the target's 72 dpi over 72.
    EXPECT_DOUBLE_EQ(requests[1].xScale, 0.5);
    ASSERT_EQ(document->PageUseList().size(), 1u);
    EXPECT_EQ(document->PageUseList().front().page, Page(1));
}

TEST_F(RenderPageTest, OpaqueTargetGetsFullAlphaAndProgressIsReported)
{
    OpenPages({{""}});
    PixelTarget target(20, 10, 0x00FFFFFF, kBitmapFormatOpaque, 72);
    struct Reporter final : DPKRenderProgress {
        void Progress(int page, double, double, double, double, int, int cookie) override
        {
            ++progress;
            EXPECT_EQ(page, 1);
            EXPECT_EQ(cookie, 7);
        }
        void PageFinished(int page, int one, int cookie) override
        {
            ++finished;
            EXPECT_EQ(page, 1);
            EXPECT_EQ(one, 1);
            EXPECT_EQ(cookie, 7);
        }
        void AllFinished(int one) override
        {
            ++all;
            EXPECT_EQ(one, 1);
            EXPECT_EQ(finished, 1);
        }
        int progress = 0, finished = 0, all = 0;
    } reporter;
    DPKRenderRequest request = WholePage(*document, 1, target, 0.1);
    request.progressCookie = 7;
    EXPECT_EQ(document->RenderPage(&request, &reporter), -1);
    EXPECT_EQ(target.Count(kWhite), 200);
    EXPECT_GE(reporter.progress, 1);
    EXPECT_EQ(reporter.finished, 1);
    EXPECT_EQ(reporter.all, 1);
}

} // namespace

namespace {

constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlack = 0xFF000000;

// A stream object with more dictionary entries.
std::string StreamObject(const std::string& data, const std::string& entries = "")
{
    return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

// Glyph procedures of the Type 3 font of the scenes: code 'a' + i draws
// procedure i. The glyph space is 100 units to the em, so at size 20 a
// glyph of 100 x 100 covers 20 x 20 units.
const char* const kSquare = "100 0 0 0 100 100 d1 0 0 100 100 re f";
const std::vector<std::string>& GlyphProcedures()
{
    static const std::vector<std::string> procedures = {
        kSquare,
        // Its own matrix, inside a q ... Q.
        "100 0 0 0 100 100 d1 q 0.5 0 0 0.5 0 0 cm 0 0 100 100 re f Q",
        // A coloured glyph keeps its own colour.
        "100 0 d0 1 0 0 rg 0 0 100 100 re f",
        // A stroke 20 glyph units wide down the middle.
        "100 0 d0 20 w 50 0 m 50 100 l S",
        // A stencil image of the font's resources, in the fill colour.
        "100 0 0 0 100 100 d1 q 100 0 0 100 0 0 cm /Im Do Q",
        // An inline stencil image, the way bitmap fonts draw their glyphs.
        std::string("100 0 0 0 100 100 d1 q 100 0 0 100 0 0 cm BI /W 1 /H 1 /IM true /BPC 1 ID ") + '\0' + " EI Q",
        // A glyph declared without colour ignores the colour it sets and
        // strokes in the fill colour.
        "100 0 0 0 100 100 d1 1 0 0 rg 0 0 100 50 re f 20 w 50 50 m 50 100 l S",
        // A glyph that shows itself: the nested showing draws nothing.
        std::string(kSquare) + " BT /T3 1 Tf (h) Tj ET",
        // A clip without q ... Q stays inside the glyph.
        "100 0 0 0 100 100 d1 0 0 50 100 re W n 0 0 100 100 re f",
        // A form of the font's resources, its square in the lower half.
        "100 0 0 0 100 100 d1 /Gf Do",
    };
    return procedures;
}

} // namespace

// Type 3 glyphs are drawn by what their procedures painted, placed by the
// text and glyph matrices, in the showing fill colour unless the glyph
// sets its own, with the font's resources; the scenes share one file.
TEST_F(RenderPageTest, Type3GlyphsAreDrawn)
{
    const std::string show = "0 0 1 rg BT /T3 20 Tf 10 40 Td ";
    const struct {
        const char* name;
        std::string content;
        std::vector<Probe> probes;
    } cases[] = {
        // x 10..30 and 30..50 on rows 40..60; the second glyph is replayed.
        {"fill-and-replay",
         show + "(aa) Tj ET",
         {{20, 50, kBlue}, {40, 50, kBlue}, {55, 50, kWhite}, {20, 35, kWhite}}},
        {"glyph-matrix", show + "(b) Tj ET", {{15, 55, kBlue}, {25, 55, kWhite}, {15, 45, kWhite}}},
        {"text-matrix", "0 0 1 rg BT /T3 20 Tf 2 0 0 1 10 40 Tm (a) Tj ET", {{45, 50, kBlue}, {55, 50, kWhite}}},
        {"d0-colour", show + "(c) Tj ET", {{20, 50, kRed}}},
        {"stroke-width", show + "(d) Tj ET", {{20, 50, kBlack}, {18, 50, kBlack}, {15, 50, kWhite}, {25, 50, kWhite}}},
        {"image-resource", show + "(e) Tj ET", {{20, 50, kBlue}, {35, 50, kWhite}}},
        {"inline-image", show + "(f) Tj ET", {{20, 50, kBlue}, {35, 50, kWhite}}},
        {"d1-ignores-colour", show + "(g) Tj ET", {{20, 55, kBlue}, {20, 45, kBlue}, {15, 45, kWhite}}},
        {"shows-itself", show + "(h) Tj ET", {{20, 50, kBlue}, {35, 50, kWhite}}},
        {"clip-stays-inside",
         show + "(i) Tj ET 0 1 0 rg 100 0 100 100 re f",
         {{15, 50, kBlue}, {25, 50, kWhite}, {150, 50, kGreen}}},
        {"form-in-glyph", show + "(j) Tj ET", {{20, 55, kBlue}, {20, 45, kWhite}, {35, 55, kWhite}}},
        {"inside-a-form", "/Fm Do", {{20, 50, kBlue}, {40, 50, kWhite}}},
        {"in-a-pattern-cell", "/Pattern cs /P1 scn 0 0 200 100 re f", {{20, 50, kBlue}, {40, 50, kWhite}}},
        // A quarter turn of the page's matrix: x 40..60, rows 70..90.
        {"turned-by-the-ctm",
         "q 0 1 -1 0 100 0 cm 0 0 1 rg BT /T3 20 Tf 10 40 Td (a) Tj ET Q",
         {{50, 80, kBlue}, {50, 95, kWhite}}},
        // The second glyph comes from what the first run kept, form and all.
        {"form-in-glyph-replayed", show + "(jj) Tj ET", {{40, 55, kBlue}, {40, 45, kWhite}, {55, 55, kWhite}}},
    };
    const size_t pages = std::size(cases);
    const int font = PdfPagesFirstFree(pages);
    const int image = font + 1;
    const int form = font + 2;
    const int pattern = font + 3;
    const int glyphForm = font + 4;
    const int firstProc = font + 5;
    const std::string fontRef = std::to_string(font) + " 0 R";
    std::string charProcs;
    std::string names;
    std::string widths;
    std::vector<std::pair<int, std::string>> objects;
    for (size_t i = 0; i < GlyphProcedures().size(); ++i) {
        const std::string name(1, static_cast<char>('a' + i));
        charProcs += "/" + name + " " + std::to_string(firstProc + static_cast<int>(i)) + " 0 R";
        names += "/" + name;
        widths += "100 ";
        objects.emplace_back(firstProc + static_cast<int>(i), StreamObject(GlyphProcedures()[i]));
    }
    const std::string fontResources =
        "<</Font<</T3 " + fontRef + ">>/XObject<</Im " + std::to_string(image) + " 0 R/Gf " +
                                       std::to_string(glyphForm) + " 0 R>>>>";
    objects.emplace_back(font, "<</Type/Font/Subtype/Type3/FontBBox[0 0 100 100]/FontMatrix[0.01 0 0 0.01 0 0]"
                               "/CharProcs<<" +
                                   charProcs + ">>/Encoding<</Type/Encoding/Differences[97" + names +
                                   "]>>/FirstChar 97/LastChar " + std::to_string(97 + GlyphProcedures().size() - 1) +
                                   "/Widths[" + widths + "]/Resources" + fontResources + ">>");
    objects.emplace_back(image, StreamObject(std::string(1, '\0'),
                                             "/Type/XObject/Subtype/Image/Width 1/Height 1/ImageMask true"
                                             "/BitsPerComponent 1"));
    objects.emplace_back(form, FormObject(show + "(a) Tj ET", "/Resources<</Font<</T3 " + fontRef + ">>>>"));
    objects.emplace_back(glyphForm, FormObject("0 0 100 50 re f"));
    objects.emplace_back(pattern, StreamObject(show + "(a) Tj ET", "/PatternType 1/PaintType 1/TilingType 1"
                                                                   "/BBox[0 0 200 100]/XStep 200/YStep 100"
                                                                   "/Resources<</Font<</T3 " +
                                                                       fontRef + ">>>>"));
    std::vector<PdfTestPage> filePages;
    for (const auto& c : cases) {
        PdfTestPage page{c.content};
        page.resources = "<</Font<</T3 " + fontRef + ">>/XObject<</Fm " + std::to_string(form) +
                         " 0 R>>/Pattern<</P1 " + std::to_string(pattern) + " 0 R>>>>";
        filePages.push_back(page);
    }
    Open(PdfPagesFile(filePages, "", objects));
    for (size_t i = 0; i < pages; ++i) {
        PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
        DPKRenderRequest request = WholePage(*document, static_cast<int>(i) + 1, target, 1.0);
        EXPECT_EQ(document->RenderPage(&request, nullptr), -1);
        ExpectProbes(target, cases[i].probes, std::string("type3-") + cases[i].name);
    }
    // What each glyph drew stands between two copies of its text object;
    // the object that ET finishes follows. Inside a form the same, between
    // the form's two items.
    EXPECT_EQ(FlattenedKinds(1), "tpptt");
    EXPECT_EQ(FlattenedKinds(2), "tcpctt");
    EXPECT_EQ(FlattenedKinds(12), "FtpttF");
}

// Each glyph shows two glyphs of the next font, forty fonts deep: the
// nesting and the number of flattened items are bounded, the page is drawn
// in bounded time and what comes after the text is drawn.
TEST_F(RenderPageTest, Type3FontsShowingEachOtherEndInBoundedTime)
{
    constexpr int kFonts = 40;
    const int first = PdfPagesFirstFree(1);
    std::vector<std::pair<int, std::string>> objects;
    for (int k = 0; k < kFonts; ++k) {
        const int font = first + 2 * k;
        const std::string next =
            k + 1 < kFonts ? "/Resources<</Font<</N " + std::to_string(font + 2) + " 0 R>>>>" : std::string();
        objects.emplace_back(font, "<</Type/Font/Subtype/Type3/FontBBox[0 0 100 100]/FontMatrix[0.01 0 0 0.01 0 0]"
                                   "/CharProcs<</a " +
                                       std::to_string(font + 1) +
                                       " 0 R>>/Encoding<</Differences[97/a]>>/FirstChar 97/LastChar 97/Widths[100]" +
                                       next + ">>");
        objects.emplace_back(font + 1, StreamObject(std::string(kSquare) + " BT /N 0.5 Tf (aa) Tj ET"));
    }
    PdfTestPage page{"0 0 1 rg BT /T3 20 Tf 10 40 Td (a) Tj ET 0 1 0 rg 100 0 100 100 re f"};
    page.resources = "<</Font<</T3 " + std::to_string(first) + " 0 R>>>>";
    Open(PdfPagesFile({page}, "", objects));
    PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
    DPKRenderRequest request = WholePage(*document, 1, target, 1.0);
    EXPECT_EQ(document->RenderPage(&request, nullptr), -1);
    ExpectProbes(target, {{12, 58, kBlue}, {150, 50, kGreen}}, "type3-nested-fonts");
}

}  // namespace ORVIA_UNITY_ID
