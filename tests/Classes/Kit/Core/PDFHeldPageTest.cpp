/*
 * Takes single pages of a small two-page book and checks their geometry, drawing and text search,
 * then what a page that cannot be loaded answers. The book is built in memory and opened through
 * the engine, whose document each held page is made from. A held page converts to bool, and that
 * has to be tested first, since a failed one answers empty values instead of throwing.
 */
#include "Classes/Kit/Core/PDFHeldPage.h"

#include "Classes/Kit/Core/PDFDocHold.h"
#include "Engine/PDF/PDFEngine.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "tests/Classes/Kit/Engines/PDF/KitPdfFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Page 1: the text page; page 2: a 300 x 400 page shown through a crop box
// and turned a quarter.
std::vector<PdfTestPage> HeldPages()
{
    PdfTestPage text = KitPdfTextPage();
    PdfTestPage turned;
    turned.mediaBox = "0 0 300 400";
    // The crop box gives two corners, so it is 210 - 10 = 200 wide and 320 - 20 = 300 high; the
    // quarter turn swaps these to 300 by 200.
    turned.entries = "/CropBox[10 20 210 320]/Rotate 90";
    return {text, turned};
}

} // namespace

TEST_F(KitPdfTest, HeldPageKeepsItsBoxes)
{
    int32_t result = 0;
    auto engine = Open(KitPdfBook(HeldPages()), &result);
    ASSERT_EQ(result, kMKOpened);
    CMKBookCropsInfo crops;
    crops.setIsParityEnabled(true);
    // Boxes run in y from minus the height up to 0. Page 1 covers -100 to 0 and this rectangle -60
    // to -10, so it lies inside and comes back uncut.
    crops.setRcCropsOdd(pf::MakeRect(10, -60, 100, 50));
    crops.setRcCropsEven(pf::MakeRect(1000, 1000, 10, 10));
    const struct {
        const char* name;
        int32_t number;
        pf::CRect box;
        double visibleHeight;
        pf::CRect cropped; // under crop type 2
    } kCases[] = {
        {"whole page", 1, pf::MakeRect(0, -100, 200, 100), 100, pf::MakeRect(10, -60, 100, 50)},
        // Turned: the crop box shows 300 wide and 200 high; the even
        // rectangle lies beside it.
        {"cropped and turned", 2, pf::MakeRect(0, -200, 300, 200), 200, pf::CRect()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const CMKPDFHeldPage held(engine->pdfDoc(), c.number);
        ASSERT_TRUE(held);
        EXPECT_EQ(held.Number(), c.number);
        EXPECT_EQ(held.Box(), c.box);
        EXPECT_EQ(held.VisibleHeight(), c.visibleHeight);
        EXPECT_EQ(held.Rect(CMKPDFHeldPage::kCropRectangles, crops), c.cropped);
        // Types 0 and 1 ignore the crop rectangles, even though both are set here.
        for (const int32_t type : {0, 1})
            EXPECT_EQ(held.Rect(type, crops), c.box) << type;
    }
}

TEST_F(KitPdfTest, HeldPageDrawsAndSearches)
{
    int32_t result = 0;
    auto engine = Open(KitPdfBook(HeldPages()), &result);
    ASSERT_EQ(result, kMKOpened);
    // Declared before the held page, so that the page is destroyed first, while this thread still
    // has the document lock.
    const CMKPDFDocHold serial;
    const CMKPDFHeldPage held(engine->pdfDoc(), 1);
    ASSERT_TRUE(held);

    std::vector<uint32_t> pixels(200 * 100, 0);
    // The target only points at the pixels, so the vector must outlive it. A row is 200 pixels of
    // 4 bytes, 800 in all.
    __EK_BITMAPBUFFER_DEV target{200, 100, kBitmapFormatOpaque, 200 * 4, 72, reinterpret_cast<uint8_t*>(pixels.data())};
    DPKRenderRequest request;
    request.page = 1;
    request.targetKind = 1;
    request.target = &target;
    request.right = 200;
    request.top = 100;
    // At scale 1 a page unit is one pixel, so right 200 and top 100 fill the target exactly.
    request.xScale = request.yScale = 1;
    request.whiteTarget = 1;
    ASSERT_TRUE(held.Render(request));
    int ink = 0;
    for (const uint32_t p : pixels)
        ink += (p & 0xFF) < 128 ? 1 : 0;
    EXPECT_GT(ink, 50);

    // The options keep a bare pointer to these characters, so the string has to live until Find
    // returns.
    const std::wstring word = L"world";
    __DPK_SEARCHOPTION options;
    options.pattern = word.c_str();
    __DPK_SEARCHRESULT* hits = nullptr;
    int count = -1;
    ASSERT_TRUE(held.Find(options, &hits, &count));
    EXPECT_EQ(count, 1);
}

TEST_F(KitPdfTest, PageThatCannotBeHadAnswersNothing)
{
    int32_t result = 0;
    auto engine = Open(KitPdfBook(HeldPages()), &result);
    ASSERT_EQ(result, kMKOpened);
    const CMKPDFDocHold serial;
    // Numbers start at 1 and the book has two pages, so 3 is the first past the end.
    for (const int32_t number : {0, -1, 3}) {
        SCOPED_TRACE(number);
        const CMKPDFHeldPage held(engine->pdfDoc(), number);
        EXPECT_FALSE(held);
        EXPECT_EQ(held.Page(), nullptr);
        EXPECT_EQ(held.Box(), pf::CRect());
        EXPECT_EQ(held.VisibleHeight(), 0);
        EXPECT_FALSE(held.Render(DPKRenderRequest()));
        __DPK_SEARCHOPTION options;
        __DPK_SEARCHRESULT* hits = nullptr;
        // Starts at -1 so that the 0 checked below proves Find writes the count even when it
        // fails.
        int count = -1;
        EXPECT_FALSE(held.Find(options, &hits, &count));
        EXPECT_EQ(count, 0);
    }
    const CMKPDFHeldPage none(nullptr, 1);
    EXPECT_FALSE(none);
}

}  // namespace ORVIA_UNITY_ID
