#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/EPUB/EPubBookPages.h"
#include "Classes/Kit/Engines/EPUB/EPubEngine.h"

#include "support/kit/KitEpubBooks.h"
#include "support/kit/KitScope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// A chapter that is one numbered list of 14 items, no style sheet: short
// items of one word and long ones that run over several lines. Every word
// is "mum", so every line of item text starts with the same ink column and
// any ink left of it is a marker's.
CEpubBookBuilder NumberedListBook()
{
    std::string items;
    for (int i = 1; i <= 14; ++i) {
        const int words = i % 3 == 0 ? 30 : 1;
        items += "<li>";
        for (int w = 0; w < words; ++w)
            items += w == 0 ? "mum" : " mum";
        items += "</li>";
    }
    CEpubBookBuilder book = KitEpubEngineScope::Book({1});
    book.Set("OEBPS/text/ch1.xhtml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html "
             "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>List</title></head><body><ol>" +
                 items + "</ol></body></html>\n");
    return book;
}

using InkAt = std::function<bool(int x, int y)>;

// The lines of ink of the list's pages: for each line holding a marker,
// the blank columns between the marker's last ink and the item text's
// column.
struct MarkerProbe {
    int textColumn = -1;
    int continuationLines = 0;
    std::vector<int> gaps; // negative: the marker runs into the text

    // Bands of rows with ink, each as the leftmost ink column and a test of
    // its columns.
    struct Band {
        int top, bottom, left;
    };
    struct Page {
        int width, height;
        InkAt ink;
        std::vector<Band> bands;
    };
    std::vector<Page> pages;

    void Add(int width, int height, InkAt ink)
    {
        Page page{width, height, std::move(ink), {}};
        int top = -1, left = width;
        for (int y = 0; y <= height; ++y) {
            int rowLeft = width;
            for (int x = 0; y < height && x < width && rowLeft == width; ++x)
                if (page.ink(x, y))
                    rowLeft = x;
            if (rowLeft < width) {
                if (top < 0)
                    top = y;
                left = std::min(left, rowLeft);
            } else if (top >= 0) {
                page.bands.push_back({top, y - 1, left});
                top = -1;
                left = width;
            }
        }
        pages.push_back(std::move(page));
    }

    // Measures once every page is in.
    void Measure()
    {
        for (const Page& page : pages)
            for (const Band& band : page.bands)
                textColumn = std::max(textColumn, band.left);
        for (const Page& page : pages) {
            for (const Band& band : page.bands) {
                if (band.left >= textColumn - 1) {
                    ++continuationLines;
                    continue;
                }
                // The marker's ink is the run of columns from the band's
                // left that no blank column breaks.
                int end = band.left;
                while (end + 1 < page.width && ColumnHasInk(page, band, end + 1))
                    ++end;
                gaps.push_back(textColumn - end - 1);
            }
        }
    }

    static bool ColumnHasInk(const Page& page, const Band& band, int x)
    {
        for (int y = band.top; y <= band.bottom; ++y)
            if (page.ink(x, y))
                return true;
        return false;
    }
};

class EPubListMarkerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_books.Ready()); }

    KitScope m_kit;
    KitEpubEngineScope m_books;
};

void ExpectMarkersInTheirOwnColumn(const MarkerProbe& probe, const std::string& road)
{
    ASSERT_EQ(probe.gaps.size(), 14u) << road << ": one marker a list item";
    EXPECT_GT(probe.continuationLines, 5) << road;
    for (size_t i = 0; i < probe.gaps.size(); ++i)
        EXPECT_GE(probe.gaps[i], 2) << road << ": marker " << i + 1 << " against the item text at column "
                                    << probe.textColumn;
}

} // namespace

// The reading screen's pages (the kit's flow at the device's resolution)
// and the front end's (the book's pages at 96 dpi) both draw an outside
// marker in the room left of its item, a few blank columns before the
// item's text, for one-digit and two-digit numbers alike.
TEST_F(EPubListMarkerTest, NumbersStandLeftOfTheirItems)
{
    const std::u16string path = m_books.Write(NumberedListBook(), "list.epub");

    int32_t result = 0;
    const std::shared_ptr<CMKEPubEngine> engine = KitEpubEngineScope::Open(path, &result);
    ASSERT_EQ(result, kMKOpened);
    MarkerProbe kit;
    std::vector<uint8_t*> held;
    for (std::shared_ptr<CMKDocPageData> page = KitEpubEngineScope::Page(1, 1); page != nullptr && held.size() < 20;
         page = engine->getDocPageDatafrom(page.get(), 1)) {
        int width = 0, height = 0;
        uint8_t* pixels = engine->epubFlow()->getPageImageBytes(page.get(), &width, &height);
        ASSERT_NE(pixels, nullptr);
        held.push_back(pixels);
        kit.Add(width, height, [pixels, width](int x, int y) { return pixels[(y * width + x) * 4] < 160; });
    }
    kit.Measure();
    ExpectMarkersInTheirOwnColumn(kit, "kit");
    for (uint8_t* pixels : held)
        CMKPageBuffer::Free(pixels);
    engine->closeBook();

    CMKPagesLayout layout;
    layout.bookName = "list.epub";
    layout.width = 240;
    layout.height = 320;
    layout.fontSize = 16;
    CMKPagesOpen open;
    const std::unique_ptr<CMKBookPages> pages = CMKEPubBookPages::open(path, layout, &open);
    ASSERT_NE(pages, nullptr) << open.failure;
    MarkerProbe drawn;
    std::deque<std::vector<uint8_t>> copies; // kept in place as pages are added
    const CMKWalk walk = pages->walk(1, 0, kMKWalkDraw, [&](CMKWalkedPage& page) {
        const __EK_BITMAPBUFFER_DEV& p = page.pixels;
        std::vector<uint8_t>& copy = copies.emplace_back(p.pData, p.pData + static_cast<size_t>(p.nStride) * p.nHeight);
        const int stride = p.nStride;
        drawn.Add(p.nWidth, p.nHeight, [&copy, stride](int x, int y) { return copy[y * stride + x * 4] < 160; });
        return true;
    });
    EXPECT_TRUE(walk.failure.empty()) << walk.failure;
    drawn.Measure();
    ExpectMarkersInTheirOwnColumn(drawn, "engine");
}

} // namespace ORVIA_UNITY_ID
