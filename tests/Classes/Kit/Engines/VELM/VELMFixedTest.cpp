#include "Classes/Kit/Engines/VELM/VELMFixed.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/XEKInterface.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "support/images/ImageFileBuilder.h"
#include "support/kit/KitScope.h"
#include "support/kit/KitVelmBooks.h"
#include "support/pdf/QpdfFixture.h"
#include "support/render/PageCompare.h"
#include "tools/gen/books/VelmTwinPages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

CMKVELMStrategyMakers FixedMakers()
{
    CMKVELMStrategyMakers makers;
    makers.fixed = [](IXEKVELMFile* file, IXEKDoc* doc, IXEKStructureDoc* story, int32_t pages) {
        return std::make_shared<CMKVELMFixed>(file, doc, story, pages);
    };
    return makers;
}

// A book of plain pages of the given size (millimetres), each with one
// black square of 20 units at (10, 10).
VelmBookSpec SizedBook(int pages, double width, double height)
{
    VelmBookSpec spec = KitVelmOutlineBook(pages, "");
    VelmBookContent& content = spec.documents[0].content;
    content.width = width;
    content.height = height;
    for (VelmBookPage& page : content.pages) {
        page.res = "<Paths><Path ID='11' Fill='true'><Rect>0 0 20 20</Rect></Path></Paths>";
        page.content = "<Layer><PageBlock ID='90'><PageObject ID='111' BaseRef='11' CTM='1 0 0 1 10 10'/>"
                       "</PageBlock></Layer>";
    }
    return spec;
}

class VELMFixedTest : public ::testing::Test {
protected:
    VELMFixedTest() : m_engines(FixedMakers()) {}
    void SetUp() override { ASSERT_EQ(m_engines.Started(), 0); }

    // The device's screen scale and the kit's resolution for the test.
    void Screen(double scale, int32_t dpi)
    {
        pf::CDeviceFacts facts = pf::CurrentDevice();
        facts.screenScale = scale;
        pf::SetCurrentDevice(facts);
        CMKSettingData::sharedSetting()->setAppDPI(dpi);
    }

    CMKVELMFixed* Open(const VelmBookSpec& spec, const std::string& name)
    {
        m_engine = std::make_unique<CMKVELMEngine>();
        m_engine->setDocType(kMKDocVELM);
        if (m_engine->openBookfromPath(m_engines.Write(spec, name)) != kMKOpened)
            return nullptr;
        m_engine->setCurrentStrategy(kMKStrategyFixed);
        return dynamic_cast<CMKVELMFixed*>(m_engine->fixedStrategy());
    }

    static std::shared_ptr<CMKVELMDocPageData> PageOf(int32_t page, pf::CRect view, int32_t fit = 0)
    {
        auto data = std::make_shared<CMKVELMDocPageData>();
        data->setNPageNumber(page);
        data->setRcPage(view);
        data->setNFitType(fit);
        return data;
    }

    KitScope m_kit;
    KitVelmEngineScope m_engines;
    std::unique_ptr<CMKVELMEngine> m_engine;
};

uint32_t PixelAt(const CMKPageBuffer& buffer, int x, int y)
{
    uint32_t word = 0;
    std::memcpy(&word, buffer.Data() + (static_cast<size_t>(y) * buffer.Width() + x) * 4, 4);
    return word & 0xFFFFFF;
}

} // namespace

// A page of 8.5 x 11 inches at 132 dpi in a 320 x 480 view on a scale-2
// screen takes the zoom of its width; fit type 1 takes the width alone, so
// a page in a wide view comes out taller than the view.
TEST_F(VELMFixedTest, ZoomAndBufferSizes)
{
    Screen(2, 132);
    CMKVELMFixed* fixed = Open(SizedBook(2, 215.9, 279.4), "letter");
    ASSERT_NE(fixed, nullptr);
    const struct {
        pf::CRect view;
        int32_t fit;
        double zoom;
        int width, height;
        pf::CSize fitted;
    } cases[] = {
        {pf::MakeRect(0, 0, 320, 480), 0, 640.0 / 1122, 640, 828, pf::MakeSize(320, 414)},
        {pf::MakeRect(0, 0, 320, 480), 1, 640.0 / 1122, 640, 828, pf::MakeSize(320, 414)},
        {pf::MakeRect(0, 0, 480, 320), 0, 640.0 / 1452, 495, 640, pf::MakeSize(247, 320)},
        {pf::MakeRect(0, 0, 480, 320), 1, 960.0 / 1122, 960, 1242, pf::MakeSize(480, 621)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.size.width << "x" << c.view.size.height << " fit " << c.fit);
        const auto page = PageOf(1, c.view, c.fit);
        const CMKPageBuffer buffer = fixed->getPageImageBytes(page.get());
        ASSERT_TRUE(buffer);
        EXPECT_NEAR(page->dDocZoomScale(), c.zoom, 1e-5);
        EXPECT_EQ(buffer.Width(), c.width);
        EXPECT_EQ(buffer.Height(), c.height);
        EXPECT_EQ(fixed->getPageSizeToView(1, c.view, c.fit), c.fitted);
        const auto zoomOnly = PageOf(1, c.view, c.fit);
        fixed->setDocZoomScale(zoomOnly.get());
        EXPECT_FLOAT_EQ(zoomOnly->dDocZoomScale(), page->dDocZoomScale());
    }
    EXPECT_FALSE(m_engine->isParsedPage(1));
}

// Crops: type 0 the page, type 2 the reader's rectangles (even pages their
// own when parity is on), a crop beside the page leaves nothing to draw.
TEST_F(VELMFixedTest, CropsWithParity)
{
    Screen(1, 96);
    CMKVELMFixed* fixed = Open(SizedBook(4, 148, 210), "crops");
    ASSERT_NE(fixed, nullptr);
    const pf::CRect odd = pf::MakeRect(10, 20, 50, 60), even = pf::MakeRect(0, 0, 100, 100);
    const struct {
        int32_t type;
        bool parity;
        int32_t page;
        pf::CRect crop;
        pf::CRect expected;
    } cases[] = {
        {0, true, 2, odd, pf::MakeRect(0, 0, 148, 210)},
        {2, true, 2, odd, even},
        {2, true, 3, odd, odd},
        {2, false, 2, odd, odd},
        {2, false, 3, odd, odd},
        // Overhanging the page: cut to it.
        {2, false, 1, pf::MakeRect(100, 150, 100, 100), pf::MakeRect(100, 150, 48, 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " parity " << c.parity << " page " << c.page);
        CMKBookCropsInfo crops;
        crops.setECropsType(c.type);
        crops.setIsParityEnabled(c.parity);
        crops.setRcCropsOdd(c.crop);
        crops.setRcCropsEven(even);
        fixed->setCropsInfo(&crops);
        EXPECT_EQ(fixed->getPageRectByPageNumber(c.type, c.page), c.expected);
        // Through the engine, which hands the strategy its crops first.
        m_engine->setCropsInfo(&crops);
        EXPECT_EQ(m_engine->getPageRect(c.page, c.type), c.expected);
        m_engine->setCropsInfo(nullptr);
    }
    // A crop beside the page has no area: the render fails instead of
    // dividing by a zero width.
    CMKBookCropsInfo away;
    away.setECropsType(2);
    away.setRcCropsOdd(pf::MakeRect(500, 500, 10, 10));
    fixed->setCropsInfo(&away);
    const auto page = PageOf(1, pf::MakeRect(0, 0, 100, 100));
    EXPECT_FALSE(fixed->getPageImageBytes(page.get()));
    EXPECT_EQ(fixed->getPageSizeToView(1, page->rcPage(), 0), pf::MakeSize(0, 0));
    EXPECT_FALSE(m_engine->isParsedPage(1));
}

// A draw takes its page from the document once, the part of a zoomed page
// too: the page held for its box is the page drawn.
TEST_F(VELMFixedTest, DrawFetchesThePageOnce)
{
    Screen(1, 96);
    CMKVELMFixed* fixed = Open(SizedBook(2, 148, 210), "fetches");
    ASSERT_NE(fixed, nullptr);
    auto* doc = static_cast<CXEKDoc*>(m_engine->xekDoc()->QueryInterface(kXEKInterfaceObject));
    ASSERT_NE(doc, nullptr);
    for (const bool part : {false, true}) {
        SCOPED_TRACE(part ? "part" : "whole");
        const auto page = PageOf(2, pf::MakeRect(0, 0, 300, 400));
        page->setBDrawPart(part);
        page->setRcPart(pf::MakeRect(10, 20, 100, 50));
        const uint64_t before = doc->PageAcquisitions();
        EXPECT_TRUE(fixed->getPageImageBytes(page.get()));
        EXPECT_EQ(doc->PageAcquisitions() - before, 1u);
    }
    EXPECT_FALSE(m_engine->isParsedPage(2));
}

// Stepping answers new descriptors of the neighbouring pages, nothing past
// either end, and an owned copy for the same page.
TEST_F(VELMFixedTest, Stepping)
{
    CMKVELMFixed* fixed = Open(SizedBook(3, 148, 210), "steps");
    ASSERT_NE(fixed, nullptr);
    const struct {
        int32_t page, action, expected; // 0: none
    } cases[] = {{1, 1, 2}, {2, 1, 3}, {3, 1, 0}, {3, 0, 2}, {2, 0, 1}, {1, 0, 0}, {2, 4, 0}, {2, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " action " << c.action);
        const auto from = PageOf(c.page, pf::MakeRect(0, 0, 300, 400), 1);
        from->setBDrawPart(true);
        from->setRcPart(pf::MakeRect(1, 2, 3, 4));
        const std::shared_ptr<CMKDocPageData> got = fixed->getDocPageDatafrom(from.get(), c.action);
        if (c.expected == 0) {
            EXPECT_EQ(got, nullptr);
            continue;
        }
        ASSERT_NE(got, nullptr);
        EXPECT_NE(got.get(), from.get());
        EXPECT_NE(dynamic_cast<CMKVELMDocPageData*>(got.get()), nullptr);
        EXPECT_EQ(got->nPageNumber(), c.expected);
        EXPECT_EQ(got->rcPage(), from->rcPage());
        EXPECT_EQ(got->nFitType(), 1);
        EXPECT_FALSE(got->bDrawPart());
        EXPECT_EQ(got->rcPart(), pf::CRect());
    }
    // The same page: an owned copy, the part drawn kept, alive after the
    // caller's descriptor is gone.
    auto same = PageOf(2, pf::MakeRect(0, 0, 300, 400));
    same->setBDrawPart(true);
    same->setRcPart(pf::MakeRect(1, 2, 3, 4));
    const std::shared_ptr<CMKDocPageData> again = fixed->getDocPageDatafrom(same.get(), 2);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again.get(), same.get());
    EXPECT_EQ(again.use_count(), 1);
    EXPECT_NE(dynamic_cast<CMKVELMDocPageData*>(again.get()), nullptr);
    same.reset();
    EXPECT_EQ(again->nPageNumber(), 2);
    EXPECT_EQ(again->rcPage(), pf::MakeRect(0, 0, 300, 400));
    EXPECT_TRUE(again->bDrawPart());
    EXPECT_EQ(again->rcPart(), pf::MakeRect(1, 2, 3, 4));
    EXPECT_EQ(fixed->getDocPageDatafrom(nullptr, 1), nullptr);
}

// Requests that draw nothing: a part of no area, a page below 1 or past
// the end, and a descriptor that asks for tiles.
TEST_F(VELMFixedTest, RequestsThatDrawNothing)
{
    Screen(1, 96);
    CMKVELMFixed* fixed = Open(SizedBook(2, 148, 210), "none");
    ASSERT_NE(fixed, nullptr);
    const pf::CRect view = pf::MakeRect(0, 0, 200, 300);
    const struct {
        int32_t page;
        bool part;
        pf::CRect rcPart;
        int32_t clip;
    } cases[] = {
        {1, true, pf::MakeRect(0, 0, 0, 10), 0},  {1, true, pf::MakeRect(0, 0, 10, -1), 0},
        {0, false, pf::CRect(), 0},               {-3, false, pf::CRect(), 0},
        {3, false, pf::CRect(), 0},               {1, false, pf::CRect(), 1},
        {1, true, pf::MakeRect(5, 5, 50, 50), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " clip " << c.clip);
        const auto page = PageOf(c.page, view);
        page->setBDrawPart(c.part);
        page->setRcPart(c.rcPart);
        page->setNClipType(c.clip);
        EXPECT_FALSE(fixed->getPageImage(page.get()).IsValid());
        EXPECT_FALSE(m_engine->isParsedPage(1));
    }
    const auto plain = PageOf(1, view);
    const pf::CImage image = fixed->getPageImage(plain.get());
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.PixelWidth(), 200);
    EXPECT_EQ(image.PixelHeight(), 284);
}

// A zoomed part holds the pixels of the same place of the whole page drawn
// at the same zoom, and only the part's pixels are made.
TEST_F(VELMFixedTest, PartMatchesTheWholePage)
{
    Screen(2, 96);
    CMKVELMFixed* fixed = Open(SizedBook(1, 148, 210), "part");
    ASSERT_NE(fixed, nullptr);
    // 148 mm at 96 dpi is 559.4 pixels; a view of 560 points at scale 2
    // draws it at zoom 2.
    const pf::CRect view = pf::MakeRect(0, 0, 559.37, 1000);
    const auto whole = PageOf(1, view);
    const CMKPageBuffer all = fixed->getPageImageBytes(whole.get());
    ASSERT_TRUE(all);
    ASSERT_NEAR(whole->dDocZoomScale(), 2.0, 1e-3);
    // The square lies at 10..30 mm: pixels 75.6..226.8 at this zoom.
    EXPECT_EQ(PixelAt(all, 150, 150), 0u);
    EXPECT_EQ(PixelAt(all, 300, 300), 0xFFFFFFu);

    const pf::CRect part = pf::MakeRect(30, 40, 100, 60);
    const auto zoomed = PageOf(1, view);
    zoomed->setBDrawPart(true);
    zoomed->setRcPart(part);
    const CMKPageBuffer piece = fixed->getPageImageBytes(zoomed.get());
    ASSERT_TRUE(piece);
    ASSERT_EQ(piece.Width(), 200);
    ASSERT_EQ(piece.Height(), 120);
    int differ = 0;
    for (int y = 0; y < piece.Height(); ++y)
        for (int x = 0; x < piece.Width(); ++x)
            differ += std::abs(static_cast<int>(PixelAt(piece, x, y) & 0xFF) -
                               static_cast<int>(PixelAt(all, x + 60, y + 80) & 0xFF)) > 16;
    EXPECT_LT(differ, piece.Width() * piece.Height() / 100);
    EXPECT_EQ(PixelAt(piece, 20, 20), 0u);
    EXPECT_FALSE(m_engine->isParsedPage(1));
}

// A video's poster picture is painted over its box, in whole pages and in
// parts; a video without a poster shows the page beneath.
TEST_F(VELMFixedTest, VideoPlaceholders)
{
    Screen(1, 254); // ten pixels a millimetre
    testimage::Picture red{4, 4, std::vector<uint32_t>(16, 0xFFFF0000u)};
    VelmBookSpec spec = SizedBook(1, 100, 100);
    VelmBookContent& content = spec.documents[0].content;
    content.pages[0].res =
        "<Images><Image ID='4' Width='4' Height='4'><Data><ImageFile>poster.png</ImageFile></Data></Image></Images>"
        "<Media><Video ID='12' Type='MP4' UnitWidth='30' UnitHeight='20'><File>clip</File>"
        "<Poster><Image>4</Image></Poster></Video>"
        "<Video ID='13' Type='MP4' UnitWidth='20' UnitHeight='20'><File>clip</File></Video></Media>";
    content.pages[0].content = "<Layer><PageBlock ID='90'><PageObject ID='111' BaseRef='12' CTM='1 0 0 1 10 50'/>"
                               "<PageObject ID='112' BaseRef='13' CTM='1 0 0 1 60 10'/></PageBlock></Layer>";
    content.files = {{L"Pages/Page_0/Res/poster.png", testimage::EncodePNG(red)},
                     {L"Pages/Page_0/Res/clip", {1, 2, 3}}};
    CMKVELMFixed* fixed = Open(spec, "video");
    ASSERT_NE(fixed, nullptr);
    const pf::CRect view = pf::MakeRect(0, 0, 1000, 1000);
    const auto page = PageOf(1, view);
    const CMKPageBuffer all = fixed->getPageImageBytes(page.get());
    ASSERT_TRUE(all);
    ASSERT_EQ(all.Width(), 1000);
    // The poster covers (10, 50)-(40, 70) mm, upright: its top rows too.
    EXPECT_EQ(PixelAt(all, 250, 600), 0xFF0000u);
    EXPECT_EQ(PixelAt(all, 105, 505), 0xFF0000u);
    EXPECT_EQ(PixelAt(all, 395, 695), 0xFF0000u);
    EXPECT_EQ(PixelAt(all, 250, 720), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(all, 700, 200), 0xFFFFFFu);

    // The part from (200, 550) to (500, 650) pixels of the same page.
    const auto part = PageOf(1, view);
    part->setBDrawPart(true);
    part->setRcPart(pf::MakeRect(200, 550, 300, 100));
    const CMKPageBuffer piece = fixed->getPageImageBytes(part.get());
    ASSERT_TRUE(piece);
    EXPECT_EQ(PixelAt(piece, 50, 50), 0xFF0000u);
    EXPECT_EQ(PixelAt(piece, 250, 50), 0xFFFFFFu);
    EXPECT_FALSE(m_engine->isParsedPage(1));
}

// Search context: "..." marks a side the engine cut at 20 characters, and
// the match start moves past the mark.
TEST_F(VELMFixedTest, SearchContextMarks)
{
    const std::string before30(30, 'a'), after30(30, 'b'), before20(20, 'c'), after20(20, 'd');
    const struct {
        std::string text;
        std::u16string context;
        int64_t begin;
    } cases[] = {
        {before30 + "needle" + after30, u"..." + std::u16string(20, u'a') + u"needle" + std::u16string(20, u'b') + u"...",
         23},
        {"needle" + std::string(5, 'e'), u"needleeeeee", 0},
        {before20 + "needle" + after20, u"..." + std::u16string(20, u'c') + u"needle" + std::u16string(20, u'd') + u"...",
         23},
        {"xx needle" + after20, u"xx needle" + std::u16string(20, u'd') + u"...", 3},
    };
    VelmBookSpec spec = SizedBook(static_cast<int>(std::size(cases)), 400, 100);
    for (size_t n = 0; n < std::size(cases); ++n) {
        VelmBookPage& page = spec.documents[0].content.pages[n];
        page.res = "<Fonts><Font ID='3' FontName='DejaVu Sans'/></Fonts><Texts><Text ID='5' Font='3' Size='5'>"
                   "<TextCode x='5' y='20' CharDistance='3'>" + cases[n].text + "</TextCode></Text></Texts>";
        page.content = "<Layer><PageBlock ID='90'><PageObject ID='101' BaseRef='5'/></PageBlock></Layer>";
    }
    CMKVELMFixed* fixed = Open(spec, "search");
    ASSERT_NE(fixed, nullptr);
    pf::CValue search = pf::CValue::Dictionary({{u"title", pf::CValue::Text(u"needle")}});
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(n);
        fixed->searchingFor(search);
        const pf::CValue hits = search.Get(u"searchResultsArray");
        ASSERT_EQ(hits.Count(), 1u);
        EXPECT_EQ(hits.At(0).Get(u"contentText").AsText(), cases[n].context);
        EXPECT_EQ(hits.At(0).Get(u"matchbegin").AsInteger(), cases[n].begin);
        EXPECT_EQ(hits.At(0).Get(u"matchlength").AsInteger(), 6);
        EXPECT_EQ(hits.At(0).Get(u"page").AsText(), pf::FromUTF8(std::to_string(n + 1)));
        EXPECT_EQ(search.Get(u"isEnd").AsBool(), n + 1 == std::size(cases));
    }
    EXPECT_FALSE(m_engine->isParsedPage(1));
}

// The reflow option of the mode switch: the strategy's scale clamped into
// [0.5, 5] and kept, the kit's resolution, render flags 14 and the text
// gamma only when asked for.
TEST_F(VELMFixedTest, ReflowOptionOfTheSwitch)
{
    Screen(1, 132);
    CMKVELMFixed fixed(nullptr, nullptr, nullptr, 0);
    const struct {
        float scale, clamped;
        bool gamma;
    } cases[] = {{0.2f, 0.5f, false}, {0.5f, 0.5f, true}, {1.3f, 1.3f, false}, {5.0f, 5.0f, false}, {9.0f, 5.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        fixed.setDScale(c.scale);
        __EK_FLOWRENDEROPTION option{};
        option.textGamma.gamma = 1.0;
        fixed.setBaseReflowRenderOption(&option, __EK_BOX{1, 2, 3, 4}, c.gamma);
        EXPECT_FLOAT_EQ(fixed.dScale(), c.clamped);
        EXPECT_DOUBLE_EQ(option.scale, c.clamped);
        EXPECT_EQ(option.targetKind, 1);
        EXPECT_EQ(option.dpi, 132);
        EXPECT_EQ(option.renderFlags, 14u);
        EXPECT_DOUBLE_EQ(option.paintBox.top, 2);
        EXPECT_DOUBLE_EQ(option.textGamma.gamma, c.gamma ? 1.5 : 1.0);
    }
    // Without a structure document there is no reflow to switch to.
    auto page = PageOf(1, pf::MakeRect(0, 0, 320, 480));
    EXPECT_FALSE(fixed.switchStrategy(page.get()));
}

// The switch lays out the reflow page that begins where the fixed page
// does: the descriptor carries its positions afterwards.
TEST_F(VELMFixedTest, SwitchCarriesTheReflowPosition)
{
    Screen(1, 132);
    VelmBookSpec spec = SizedBook(3, 148, 210);
    for (VelmBookPage& page : spec.documents[0].content.pages) {
        page.res = "<Fonts><Font ID='3' FontName='DejaVu Sans'/></Fonts><Texts><Text ID='5' Font='3' Size='10'>"
                   "<TextCode x='10' y='20'>Some words on a page</TextCode></Text></Texts>";
        page.content = "<Layer><PageBlock ID='90'><PageObject ID='101' BaseRef='5'/></PageBlock></Layer>";
    }
    CMKVELMFixed* fixed = Open(spec, "switch");
    ASSERT_NE(fixed, nullptr);
    if (fixed->structDoc() == nullptr)
        GTEST_SKIP() << "the book has no story";
    auto page = PageOf(2, pf::MakeRect(0, 0, 320, 480));
    EXPECT_TRUE(fixed->switchStrategy(page.get()));
    __EK_FLOWPOSITION start{};
    if (fixed->structDoc()->GetPositionOfPage(2, &start) == 0 && !page->renderResult()) {
        EXPECT_EQ(page->posStart(), (CMKFlowPosition{start.nParaIndex, start.nElemIndex}));
    }
    if (page->renderResult()) {
        EXPECT_EQ(page->posStart(), page->renderResult()->posStart);
        EXPECT_EQ(page->posEnd(), page->renderResult()->posEnd);
    }
    EXPECT_FALSE(m_engine->isParsedPage(2));
}

// The generated shape pages drawn through the strategy agree with
// pdftoppm's drawing of their PDF twin, whole and as a zoomed part.
TEST_F(VELMFixedTest, ShapePagesAgreeWithTheirTwin)
{
    Screen(1, 150);
    ScratchFolder folder;
    const std::string velm = folder.Join("shapes.velm"), pdf = folder.Join("shapes.pdf");
    ASSERT_EQ(WriteVelmShapeBook(velm, pdf, 2, kVelmShapeSeed), 0);
    m_engine = std::make_unique<CMKVELMEngine>();
    ASSERT_EQ(m_engine->openBookfromPath(pf::FromUTF8(velm)), kMKOpened);
    m_engine->setCurrentStrategy(kMKStrategyFixed);
    auto* fixed = dynamic_cast<CMKVELMFixed*>(m_engine->fixedStrategy());
    ASSERT_NE(fixed, nullptr);
    const std::filesystem::path out = std::filesystem::path(ORVIA_RESOURCE_DIR).parent_path() / "tests" / "kit";
    std::filesystem::create_directories(out);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        // 148 x 210 mm at 150 dpi: 874 x 1240 pixels at zoom 1.
        const auto whole = PageOf(n, pf::MakeRect(0, 0, 874, 1240));
        const CMKPageBuffer ours = fixed->getPageImageBytes(whole.get());
        ASSERT_TRUE(ours);
        const std::string prefix = folder.Join("ref" + std::to_string(n));
        if (RunTool("pdftoppm", {"-r", "150", "-f", std::to_string(n), "-l", std::to_string(n), "-gray",
                                 "-singlefile", pdf, prefix}) != 0)
            GTEST_SKIP() << "pdftoppm is not available";
        GreyPicture reference;
        ASSERT_TRUE(ReadPgm(prefix + ".pgm", reference));
        const GreyPicture grey = GreyOf(reinterpret_cast<const uint32_t*>(ours.Data()), ours.Width(), ours.Height());
        const PageAgreement agreement = ComparePages(grey, reference);
        EXPECT_GE(agreement.agree, 0.99);
        EXPECT_GE(agreement.inkIou, 0.75);

        // Zoom 3, the part at (600, 900) of 640 x 960 pixels.
        const auto zoomed = PageOf(n, pf::MakeRect(0, 0, 874 * 3, 1240 * 3));
        zoomed->setBDrawPart(true);
        zoomed->setRcPart(pf::MakeRect(600, 900, 640, 960));
        const CMKPageBuffer part = fixed->getPageImageBytes(zoomed.get());
        ASSERT_TRUE(part);
        ASSERT_EQ(part.Width(), 640);
        const std::string partPrefix = folder.Join("part" + std::to_string(n));
        ASSERT_EQ(RunTool("pdftoppm", {"-r", "450", "-f", std::to_string(n), "-l", std::to_string(n), "-x", "600", "-y",
                                       "900", "-W", "640", "-H", "960", "-gray", "-singlefile", pdf, partPrefix}),
                  0);
        GreyPicture partReference;
        ASSERT_TRUE(ReadPgm(partPrefix + ".pgm", partReference));
        const PageAgreement partAgreement =
            ComparePages(GreyOf(reinterpret_cast<const uint32_t*>(part.Data()), part.Width(), part.Height()),
                         partReference);
        EXPECT_GE(partAgreement.agree, 0.99);
        EXPECT_GE(partAgreement.inkIou, 0.75);
        // For a look: the page and the part as the kit draws them.
        const ColourPicture colour = ColourOf(ours.Data(), ours.Width(), ours.Height(), ours.BytesPerRow());
        WritePngPicture((out / ("velm-fixed-" + std::to_string(n) + ".png")).string(), colour);
        WritePngPicture((out / ("velm-fixed-" + std::to_string(n) + "-part.png")).string(),
                        ColourOf(part.Data(), part.Width(), part.Height(), part.BytesPerRow()));
        std::printf("page %d: whole agree %.4f ink %.3f, part agree %.4f ink %.3f\n", n, agreement.agree,
                    agreement.inkIou, partAgreement.agree, partAgreement.inkIou);
    }
}

}  // namespace ORVIA_UNITY_ID
