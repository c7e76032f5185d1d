#include "Classes/Kit/Engines/TXT/TXTFlow.h"

#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Binding/EngineStart.h"
#include "Platform/Foundation/Device.h"
#include "support/kit/KitScope.h"
#include "support/kit/KitTxtBooks.h"
#include "support/render/PixelTarget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Pages drawn on a screen of scale 1 with margins of 10, at 20 pixels: the
// Latin test font sets letters 20 high and 10 wide with ink 8 by 14, the CJK
// one ideographs 20 by 20 with ink 16 by 17.
class TXTFlowDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_books.Ready());
        pf::CDeviceFacts device = pf::CurrentDevice();
        device.screenScale = 1;
        pf::SetCurrentDevice(device);
        CMKSettingData::sharedSetting()->setNMarginX(10);
        CMKSettingData::sharedSetting()->setNMarginY(10);
    }

    std::unique_ptr<CMKTXTEngine> Open(const std::string& bytes, const std::u16string& latin = u"Test Latin")
    {
        auto engine = std::make_unique<CMKTXTEngine>();
        engine->setDocType(kMKDocTXT);
        EXPECT_EQ(engine->openBookfromPath(m_books.Write("book.txt", bytes)), kMKOpened);
        engine->setFlowScale(KitTxtZoom(20));
        engine->updateBookSettings();
        engine->setAnsiFont(latin);
        return engine;
    }

    // The page's pixels, drawn as the controller asks for them.
    static std::vector<uint32_t> Draw(CMKTXTEngine& engine, CMKTXTDocPageData& page)
    {
        int width = 0, height = 0;
        uint8_t* pixels = engine.txtFlow()->getPageImageBytes(&page, &width, &height);
        EXPECT_NE(pixels, nullptr);
        if (pixels == nullptr)
            return {};
        std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
        std::memcpy(out.data(), pixels, out.size() * 4);
        CMKPageBuffer::Free(pixels);
        return out;
    }

    KitScope m_kit;
    KitTxtEngineScope m_books;
};

bool Dark(uint32_t pixel) { return ((pixel >> 16) & 0xFF) < 128; }

// The box the layout gave a visible character, in page pixels.
struct Cell {
    int ch;
    double x0, y0, x1, y1;
};

std::vector<Cell> VisibleCells(const CMKTXTPage& page)
{
    __EK_POS offset;
    CMKDocEngineBuilder::getRenderOffset(&offset);
    std::vector<Cell> cells;
    for (const __MP_CHARINFO& r : page.charInfoVec) {
        if (r.bVisible) {
            cells.push_back(
                {r.nChar, offset.x + r.box.X0, offset.y + r.box.Y0, offset.x + r.box.X1, offset.y + r.box.Y1});
        }
    }
    return cells;
}

// Each visible character inks a good part of its cell ...
void ExpectCellsInked(const std::vector<uint32_t>& pixels, int width, const std::vector<Cell>& cells)
{
    for (const Cell& c : cells) {
        int dark = 0;
        for (int y = static_cast<int>(c.y0); y < static_cast<int>(c.y1); ++y) {
            for (int x = static_cast<int>(c.x0); x < static_cast<int>(c.x1); ++x)
                dark += Dark(pixels[static_cast<size_t>(y) * width + x]) && x + 0.5 > c.x0 && y + 0.5 > c.y0;
        }
        EXPECT_GE(dark, (c.x1 - c.x0) * (c.y1 - c.y0) / 4) << "U+" << std::hex << c.ch << " at " << c.x0;
    }
}

// ... and nothing is drawn outside the cells (spaces included): the pixels
// inked more than a pixel away from every cell.
int StrayInk(const std::vector<uint32_t>& pixels, int width, const std::vector<Cell>& cells)
{
    int stray = 0;
    const int height = static_cast<int>(pixels.size()) / width;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!Dark(pixels[static_cast<size_t>(y) * width + x]))
                continue;
            bool inside = false;
            for (const Cell& c : cells)
                inside = inside || (x + 0.5 > c.x0 - 1 && x + 0.5 < c.x1 + 1 && y + 0.5 > c.y0 - 1 && y + 0.5 < c.y1 + 1);
            stray += !inside;
        }
    }
    return stray;
}

std::shared_ptr<CMKTXTDocPageData> FirstPage(CMKTXTEngine& engine, double width, double height)
{
    return engine.getPageDownPageData(KitTxtPageAt(engine.fileStartPos(), width, height).get());
}

} // namespace

// Letters measured on the Latin face and ideographs on the CJK one are each
// drawn from the face they were measured on: a pass a font.
TEST_F(TXTFlowDrawTest, InkLandsInTheRecordedCells)
{
    auto engine = Open("Ab 中文 xyz qrst\r\n国人 AB 大小 mn\r\nhello 山水");
    ASSERT_EQ(engine->slotFontName(0), L"Test Latin");
    ASSERT_EQ(engine->slotFontName(1), L"DefaultGBKFontName");
    auto page = FirstPage(*engine, 240, 200);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->currentOffset(), engine->totalFileLength());
    const std::vector<uint32_t> pixels = Draw(*engine, *page);
    ASSERT_EQ(pixels.size(), 240u * 200u);

    const std::vector<Cell> cells = VisibleCells(*page->pageTextData());
    ASSERT_EQ(cells.size(), 26u);
    ExpectCellsInked(pixels, 240, cells);
    EXPECT_EQ(StrayInk(pixels, 240, cells), 0);
}

// A font name answered by the second face of a collection file: the page is
// laid out on the face it is drawn with, so its wide letters are measured
// wide and stay inside their cells.
TEST_F(TXTFlowDrawTest, CollectionFaceIsMeasuredAsItIsDrawn)
{
    ScratchFile pair(".ttc");
    ASSERT_TRUE(pair.Write(testfonts::PairCollection()));
    XEKRegisterFont(L"Pair Wide", pair.WidePath().c_str());
    auto engine = Open("AB BA AB", u"Pair Wide");
    auto page = FirstPage(*engine, 240, 100);
    ASSERT_NE(page, nullptr);
    const std::vector<__MP_CHARINFO>& records = page->pageTextData()->charInfoVec;
    ASSERT_EQ(records.size(), 8u);
    EXPECT_DOUBLE_EQ(records[1].x - records[0].x, 14); // 700 units at 20 pixels
    const std::vector<uint32_t> pixels = Draw(*engine, *page);
    const std::vector<Cell> cells = VisibleCells(*page->pageTextData());
    ASSERT_EQ(cells.size(), 6u);
    ExpectCellsInked(pixels, 240, cells);
    EXPECT_EQ(StrayInk(pixels, 240, cells), 0);
}

// Every page starts where the one before ended and is a window on the text
// laid out in one tall page: the same characters at the same places across,
// indents only where paragraphs start.
TEST_F(TXTFlowDrawTest, EachPageIsAWindowOnTheWholeLayout)
{
    std::string text = "First paragraph with a few words.\r\n\r\n中文字国人大小天地日月山水。\r\n";
    for (int i = 0; i < 60; ++i)
        text += "word" + std::to_string(i) + (i % 7 == 6 ? "中文 " : " "); // one long paragraph
    text += "\r\nlast line";
    auto engine = Open(text);
    ASSERT_EQ(engine->textCoding(), kMKTxtUTF8);

    auto all = FirstPage(*engine, 140, 100000);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->currentOffset(), engine->totalFileLength());
    std::vector<double> continuousX;
    for (const __MP_CHARINFO& r : all->pageTextData()->charInfoVec) {
        if (!r.bInserted)
            continuousX.push_back(r.x);
    }
    const std::u16string whole = all->pageTextData()->pageContent;
    ASSERT_EQ(continuousX.size(), whole.size());

    std::shared_ptr<CMKTXTDocPageData> at = KitTxtPageAt(engine->fileStartPos(), 140, 150);
    std::u16string joined;
    int pages = 0;
    while (engine->canPageNext(at.get())) {
        auto page = engine->getPageDownPageData(at.get());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->startOffset(), at->currentOffset());
        EXPECT_GT(page->currentOffset(), page->startOffset());
        size_t placed = 0;
        for (const __MP_CHARINFO& r : page->pageTextData()->charInfoVec) {
            if (!r.bInserted) {
                ASSERT_LT(joined.size() + placed, continuousX.size());
                EXPECT_DOUBLE_EQ(r.x, continuousX[joined.size() + placed])
                    << "page " << pages << " character " << placed;
                ++placed;
            }
        }
        EXPECT_EQ(placed, page->pageTextData()->pageContent.size()) << "page " << pages;
        ASSERT_FALSE(page->pageTextData()->lineInfoVec.empty());
        EXPECT_EQ(page->pageTextData()->lineInfoVec.front().nFirstTextIndex, 0);
        joined += page->pageTextData()->pageContent;
        at = page;
        ++pages;
    }
    EXPECT_GT(pages, 4);
    EXPECT_EQ(joined, whole);
}

// What cannot be drawn says so: another descriptor, a page of no size, a
// page past the end, a buffer the device refuses.
TEST_F(TXTFlowDrawTest, PagesThatCannotBeDrawnGiveNothing)
{
    auto engine = Open("ab");
    auto page = FirstPage(*engine, 100, 100);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pageTextData()->pageContent, u"ab");
    EXPECT_EQ(engine->getPageDownPageData(page.get()), nullptr);

    auto empty = KitTxtPageAt(0, 0, 0);
    empty->setPageTextData(page->pageTextData());
    int width = -1, height = -1;
    EXPECT_EQ(engine->txtFlow()->getPageImageBytes(empty.get(), &width, &height), nullptr);

    // A device refuses a buffer of an unknown pixel format: the drawing
    // fails instead of answering a page it never drew.
    PixelTarget bad(100, 100, 0xFFFFFFFF, 3);
    EXPECT_FALSE(engine->txtFlow()->renderPageWithDev(&bad.buffer, page->pageTextData().get()));
    EXPECT_EQ(bad.Count(0xFFFFFFFF), 100 * 100);
    PixelTarget good(100, 100);
    EXPECT_TRUE(engine->txtFlow()->renderPageWithDev(&good.buffer, page->pageTextData().get()));
    EXPECT_LT(good.Count(0xFFFFFFFF), 100 * 100);
}

// On an engine started without the resource folder the book still opens
// and pages to its end, a step at a time.
TEST(TXTFlowEngineTest, WithoutTheResourceFolderPagingStillEnds)
{
    KitScope kit;
    ScratchFolder folder;
    ASSERT_EQ(XEKInitialize(L"/nonexistent/", nullptr, nullptr), 0);
    {
        CMKTXTEngine engine;
        engine.setDocType(kMKDocTXT);
        ASSERT_EQ(engine.openBookfromPath(pf::FromUTF8(folder.WriteFile("book.txt", std::string(5000, 'a') + "\n"))),
                  kMKOpened);
        engine.updateBookSettings();
        std::shared_ptr<CMKTXTDocPageData> at = KitTxtPageAt(0);
        int pages = 0;
        while (engine.canPageNext(at.get()) && pages < 100) {
            auto page = engine.getPageDownPageData(at.get());
            ASSERT_NE(page, nullptr);
            EXPECT_GT(page->currentOffset(), page->startOffset());
            at = page;
            ++pages;
        }
        EXPECT_EQ(at->currentOffset(), engine.totalFileLength());
    }
    XEKTerminate();
}

// The kit's engine makes its renderer on the started engine only: before a
// start the open fails.
TEST(TXTFlowEngineTest, OpensOnlyOnAStartedEngine)
{
    KitScope kit;
    ASSERT_FALSE(XEKIsInitialized());
    ScratchFolder folder;
    CMKTXTEngine engine;
    engine.setDocType(kMKDocTXT);
    EXPECT_EQ(engine.openBookfromPath(pf::FromUTF8(folder.WriteFile("book.txt", "text\n"))), kMKOpenFailed);
    EXPECT_EQ(engine.textRenderer(), nullptr);
}

// The front end's fonts: the resource folder's "SimHei" for ideographs and
// "Arial" for letters, each character drawn.
TEST(TXTFlowResourceFontsTest, DefaultFontsComeFromTheResourceFolder)
{
    KitScope kit;
    ASSERT_EQ(XEKInitialize((std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../").c_str(), nullptr, nullptr), 0);
    {
        pf::CDeviceFacts device = pf::CurrentDevice();
        device.screenScale = 1;
        pf::SetCurrentDevice(device);
        CWideString simhei;
        ASSERT_TRUE(XEKGetFontRegistry()->FindFontFile(L"SimHei", simhei, nullptr));
        XEKRegisterFont(L"DefaultGBKFontName", simhei.GetString());
        const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
        settings->setNMarginX(10);
        settings->setNMarginY(10);
        settings->setDefaultGBFontFileName(u"SimHei");
        settings->setDefaultGBFontFilePath(pf::FromWide(simhei.GetString()));
        ScratchFolder folder;
        CMKTXTEngine engine;
        engine.setDocType(kMKDocTXT);
        ASSERT_EQ(engine.openBookfromPath(pf::FromUTF8(folder.WriteFile("book.txt", "Ab 中文"))), kMKOpened);
        engine.setFlowScale(KitTxtZoom(20));
        engine.updateBookSettings();
        engine.setAnsiFont(u"Arial");
        EXPECT_STREQ(engine.textRenderer()->GetDefaultFontName(CMKTXTEngine::kAnsiCharset), L"Arial");
        EXPECT_STREQ(engine.textRenderer()->GetDefaultFontName(CMKTXTEngine::kGBCharset), L"SimHei");
        auto page = FirstPage(engine, 200, 100);
        ASSERT_NE(page, nullptr);
        int width = 0, height = 0;
        uint8_t* pixels = engine.txtFlow()->getPageImageBytes(page.get(), &width, &height);
        ASSERT_NE(pixels, nullptr);
        std::vector<uint32_t> words(static_cast<size_t>(width) * static_cast<size_t>(height));
        std::memcpy(words.data(), pixels, words.size() * 4);
        CMKPageBuffer::Free(pixels);
        int inked = 0;
        for (const Cell& c : VisibleCells(*page->pageTextData())) {
            int dark = 0;
            for (int y = static_cast<int>(c.y0); y < static_cast<int>(c.y1); ++y) {
                for (int x = static_cast<int>(c.x0); x < static_cast<int>(c.x1); ++x)
                    dark += Dark(words[static_cast<size_t>(y) * width + x]);
            }
            EXPECT_GT(dark, 10) << "U+" << std::hex << c.ch;
            inked += dark > 10;
        }
        EXPECT_EQ(inked, 4);
        engine.closeBook();
    }
    XEKTerminate();
}

}  // namespace ORVIA_UNITY_ID
