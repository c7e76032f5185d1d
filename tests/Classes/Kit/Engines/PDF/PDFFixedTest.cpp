/*
 * Drives the fixed-layout strategy of a PDF engine against small books built in memory: page boxes
 * and crops, the mapping between view points and page units, searching, and picking words or runs
 * of text. Each strategy test opens a book through the fixture and calls the strategy with page
 * numbers that start at 1. The page data passed in carries the size of the view, and this size
 * against the page box sets the scale. Expected numbers follow from the page boxes and from
 * characters 5 units wide on a known baseline. The last test checks the overlap rule of the
 * selection code without a book.
 */
#include "Classes/Kit/Engines/PDF/PDFFixed.h"

#include "Classes/Kit/Engines/PDF/PDFSelectPage.h"
#include "KitPdfFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ORVIA_UNITY_ID {

namespace {

class KitPdfFixedTest : public KitPdfTest {
protected:
    // A book of the given pages opened; its strategy.
    CMKPDFFixed* OpenBook(const std::vector<PdfTestPage>& pages)
    {
        // The engine is kept in the fixture because the returned strategy is a raw pointer
        // obtained from it. Opening a second book in the same test replaces that engine, so an
        // earlier pointer must not be used afterwards.
        int32_t result = 0;
        engine = Open(KitPdfBook(pages), &result);
        EXPECT_EQ(result, kMKOpened);
        return engine->pdfFixed();
    }
    std::unique_ptr<CMKPDFEngine> engine;
};

// The rectangle is the page's area in the view, with its origin at the corner. For a 200 x 100
// page, passing 400 x 200 therefore means two view points for each page unit.
std::shared_ptr<CMKDocPageData> FixedPageOf(int32_t page, double width, double height)
{
    auto data = std::make_shared<CMKDocPageData>();
    data->setNPageNumber(page);
    data->setRcPage(pf::MakeRect(0, 0, width, height));
    return data;
}

std::u16string TextOf(const std::shared_ptr<CMKPageTextObject>& object)
{
    return object != nullptr && object->strContent() != nullptr ? *object->strContent() : u"<none>";
}

} // namespace

TEST_F(KitPdfFixedTest, PageRectangles)
{
    PdfTestPage cropped;
    cropped.mediaBox = "0 0 300 400";
    cropped.entries = "/CropBox[10 20 210 320]";
    PdfTestPage plain;
    plain.mediaBox = "0 0 300 400";
    // Page 2 is the cropped one. Its visible box is 210 - 10 = 200 wide and 320 - 20 = 300 high,
    // which gives the rectangle (0, -300, 200, 300).
    CMKPDFFixed* fixed = OpenBook({plain, cropped, plain, plain});
    ASSERT_NE(fixed, nullptr);
    // Page units start at the visible box's top-left corner, y upward.
    EXPECT_EQ(fixed->getPageRectByPageNumber(0, 1), pf::MakeRect(0, -400, 300, 400));
    EXPECT_EQ(fixed->getPageRectByPageNumber(1, 2), pf::MakeRect(0, -300, 200, 300));
    CMKBookCropsInfo crops;
    crops.setECropsType(2);
    crops.setIsParityEnabled(true);
    crops.setRcCropsEven(pf::MakeRect(10, -390, 100, 200));
    crops.setRcCropsOdd(pf::MakeRect(50, -300, 200, 250));
    fixed->setCropsInfo(&crops);
    // Crop type 2 yields the crop rectangle cut to the page box. For page 2 the even rectangle
    // covers y -390 to -190 and the page y -300 to 0, so y -300 to -190 remains, a height of 110.
    // The odd rectangle lies wholly inside page 3 and comes back unchanged. Page numbers outside 1
    // to 4 give an empty rectangle.
    const struct {
        const char* name;
        int32_t type, page;
        pf::CRect rect;
    } kCases[] = {
        {"even page takes the even rectangle", 2, 2, pf::MakeRect(10, -300, 100, 110)},
        {"odd page takes the odd rectangle", 2, 3, pf::MakeRect(50, -300, 200, 250)},
        {"crop type 0 leaves the page box", 0, 3, pf::MakeRect(0, -400, 300, 400)},
        {"crop type 1 leaves the page box", 1, 2, pf::MakeRect(0, -300, 200, 300)},
        {"before the book", 0, 0, pf::CRect()},
        {"after the book", 0, 5, pf::CRect()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fixed->getPageRectByPageNumber(c.type, c.page), c.rect);
    }
    // With parity off the odd rectangle serves even pages too: page 4 now gets what page 3 got
    // before.
    crops.setIsParityEnabled(false);
    fixed->setCropsInfo(&crops);
    EXPECT_EQ(fixed->getPageRectByPageNumber(2, 4), pf::MakeRect(50, -300, 200, 250));
    // Apart from the page: no rectangle.
    crops.setRcCropsOdd(pf::MakeRect(1000, 1000, 10, 10));
    fixed->setCropsInfo(&crops);
    EXPECT_EQ(fixed->getPageRectByPageNumber(2, 3), pf::CRect());
}

TEST_F(KitPdfFixedTest, ViewAndPageUnits)
{
    PdfTestPage page;
    page.mediaBox = "0 0 300 400";
    CMKPDFFixed* fixed = OpenBook({page, page});
    ASSERT_NE(fixed, nullptr);
    // 150 x 200 view points for 300 x 400 units: m = 2.
    const pf::CRect view = pf::MakeRect(0, 0, 150, 200);
    // Each pair is checked in both directions. The factor is 300 / 150 = 2, and y changes sign
    // because the view counts downward: view (10, 20) is page (20, -40).
    const struct {
        pf::CPoint view, page;
    } kPoints[] = {
        {pf::MakePoint(0, 0), pf::MakePoint(0, 0)},
        {pf::MakePoint(150, 200), pf::MakePoint(300, -400)},
        {pf::MakePoint(10, 20), pf::MakePoint(20, -40)},
    };
    for (const auto& c : kPoints) {
        EXPECT_EQ(fixed->deviceToLogicalPoint(c.view, view, 1), c.page);
        EXPECT_EQ(fixed->logicalToDevicePoint(c.page, view, 1), c.view);
    }
    // The rectangle calls do not mirror each other as the point calls do. Page (20, -40, 60, 30)
    // becomes view (10, 20, 30, 15), but that view rectangle maps to y -360, which is 2 * 20 less
    // the page height of 400. Callers cannot rely on a round trip.
    EXPECT_EQ(fixed->logicalToDeviceRect(pf::MakeRect(20, -40, 60, 30), view, 1), pf::MakeRect(10, 20, 30, 15));
    EXPECT_EQ(fixed->deviceToLogicalRect(pf::MakeRect(10, 20, 30, 15), view, 1), pf::MakeRect(20, -360, 60, 30));
    // Without a factor nothing maps, and nothing divides by zero: page 2
    // is cropped away whole.
    CMKBookCropsInfo crops;
    crops.setECropsType(2);
    crops.setIsParityEnabled(true);
    crops.setRcCropsEven(pf::MakeRect(1000, 1000, 10, 10));
    // The odd rectangle equals the page box, so page 1 keeps its 300 x 400 size with cropping on,
    // and its zoom below is still 150 / 300 = 0.5.
    crops.setRcCropsOdd(pf::MakeRect(0, -400, 300, 400));
    fixed->setCropsInfo(&crops);
    EXPECT_EQ(fixed->logicalToDevicePoint(pf::MakePoint(5, 5), view, 2), pf::CPoint());
    EXPECT_EQ(fixed->logicalToDevicePoint(pf::MakePoint(5, 5), pf::MakeRect(0, 0, 0, 0), 1), pf::CPoint());
    EXPECT_EQ(fixed->deviceToLogicalRect(pf::MakeRect(1, 1, 1, 1), view, 2), pf::CRect());

    auto data = FixedPageOf(1, 150, 200);
    fixed->setDocZoomScale(data.get());
    EXPECT_FLOAT_EQ(data->dDocZoomScale(), 0.5f);
    auto blank = FixedPageOf(2, 150, 200);
    // The 3 marks the old value: page 2 has no visible rectangle left, so no zoom can be computed
    // and the stored one must stay.
    blank->setDDocZoomScale(3);
    fixed->setDocZoomScale(blank.get());
    EXPECT_FLOAT_EQ(blank->dDocZoomScale(), 3.0f);
}

TEST_F(KitPdfFixedTest, SearchPageByPage)
{
    // "cat" at characters 25.., so 25 characters of context come before it
    // (cut to 20) and 20 follow exactly.
    const std::string before = "aaaa bbbb cccc dddd eeee ";
    const std::string after = " ffff gggg hhhh iiii";
    CMKPDFFixed* fixed = OpenBook({KitPdfTextPage("(" + before + "cat" + after + ") Tj"), PdfTestPage(),
                                   KitPdfTextPage("(cat and cat) Tj")});
    ASSERT_NE(fixed, nullptr);
    // The same dictionary is both request and answer. Each call searches one page, then stores the
    // hits and the page for the next call in it, so the loop only has to pass it again.
    const pf::CValue search = pf::CValue::Dictionary();
    search.Set(u"title", pf::CValue::Text(u"cat"));
    // The first call finds no page entry, which counts as page 1. A page without text still moves
    // the search on with an empty list of hits. On the last page the number stays at 3 and isEnd
    // appears, which is how a caller knows when to stop.
    const struct {
        int64_t page, next;
        bool end;
        size_t hits;
    } kSteps[] = {{1, 2, false, 1}, {2, 3, false, 0}, {3, 3, true, 2}};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.page);
        EXPECT_EQ(search.Get(u"page").IsNull() ? 1 : search.Get(u"page").AsInteger(), step.page);
        fixed->searchingFor(search);
        EXPECT_EQ(search.Get(u"page").AsInteger(), step.next);
        EXPECT_EQ(!search.Get(u"isEnd").IsNull(), step.end);
        const pf::CValue hits = search.Get(u"searchResultsArray");
        ASSERT_EQ(hits.Count(), step.hits);
        if (step.page == 1) {
            const pf::CValue hit = hits.At(0);
            const std::u16string text = hit.Get(u"contentText").AsText();
            // The match begins at 23: three dots plus the 20 characters of context kept before it.
            // The closing dots are there although exactly 20 characters follow the match.
            EXPECT_EQ(text, u"...bbbb cccc dddd eeee cat ffff gggg hhhh iiii...");
            EXPECT_EQ(hit.Get(u"matchbegin").AsInteger(), 23);
            EXPECT_EQ(hit.Get(u"matchlength").AsInteger(), 3);
            EXPECT_EQ(text.substr(23, 3), u"cat");
            EXPECT_EQ(hit.Get(u"page").AsText(), u"1");
            ASSERT_EQ(hit.Get(u"rects").Count(), 1u);
            const pf::CValue first = hit.Get(u"rects").At(0);
            // The rectangle starts at its top edge and extends downward by its height, hence the
            // check that y - height lies below the baseline. Its x is 10 + 25 * 5 = 135, and three
            // characters make it 15 wide.
            const pf::CRectValue* rect = first.RectValue();
            ASSERT_NE(rect, nullptr);
            // Characters 25-27 of the line from x 10: x 135 to 150, on the
            // line at y -20 (page units from the top).
            EXPECT_NEAR(rect->x, 135, 0.5);
            EXPECT_NEAR(rect->width, 15, 0.5);
            EXPECT_GT(rect->y, -20);
            EXPECT_GT(rect->height, 5);
            EXPECT_LT(rect->y - rect->height, -20);
        }
        if (step.page == 3) {
            // This line is shorter than the context limit, so the text comes without dots and the
            // second match begins at its plain index, 8.
            EXPECT_EQ(hits.At(1).Get(u"contentText").AsText(), u"cat and cat");
            EXPECT_EQ(hits.At(1).Get(u"matchbegin").AsInteger(), 8);
        }
    }
    // Without a text to find the page is read and nothing more happens.
    const pf::CValue empty = pf::CValue::Dictionary();
    fixed->searchingFor(empty);
    EXPECT_TRUE(empty.Get(u"searchResultsArray").IsNull());
}

TEST_F(KitPdfFixedTest, WordUnderAPoint)
{
    // "Hello world, again" from x 10 on the baseline at y -20; the book's
    // characters are 5 units wide; the view is the page at scale 1.
    CMKPDFFixed* fixed =
        OpenBook({KitPdfTextPage(), KitPdfTextPage("[(ab) -400 (cd)] TJ"), KitPdfTextPage("[(ab) -100 (cd)] TJ")});
    ASSERT_NE(fixed, nullptr);
    // Character n covers x 10 + 5n to 15 + 5n. At x 47 that is character 7, the o of "world", at
    // 67 the comma, character 11, and at 37 the space, character 5. The text ends at x 100, so 150
    // hits nothing.
    const struct {
        const char* name;
        int32_t page;
        double x;
        std::u16string text;
    } kCases[] = {
        {"middle of a word before a comma", 1, 47, u"world"},
        {"first letter of the line", 1, 12, u"Hello"},
        {"the comma alone", 1, 67, u","},
        {"on the space", 1, 37, u"<none>"},
        {"right of the text", 1, 150, u"<none>"},
        {"a gap wider than a fifth of a character parts words", 2, 12, u"ab"},
        {"a narrow gap keeps one word", 3, 12, u"abcd"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto data = FixedPageOf(c.page, 200, 100);
        pf::CPoint start(-1, -1), end(-1, -1);
        // The point lies at y 17 in the view, 3 units above the baseline at 20, and so within the
        // height of the letters.
        const auto word = fixed->getWordByPoint(data.get(), pf::MakePoint(c.x, 17), &start, &end, false);
        EXPECT_EQ(TextOf(word), c.text);
        if (word == nullptr)
            continue;
        ASSERT_NE(word->textRectArray(), nullptr);
        ASSERT_NE(word->srcRectArray(), nullptr);
        ASSERT_EQ(word->textRectArray()->size(), word->srcRectArray()->size());
        // View rectangles lie on the line (y 20 down from the top), page
        // rectangles have their top edge first and a negative height.
        const pf::CRect view = word->textRectArray()->front();
        EXPECT_LT(view.origin.y, 20);
        EXPECT_GT(view.origin.y + view.size.height, 20);
        EXPECT_LT(word->srcRectArray()->front().size.height, 0);
        EXPECT_LE(start.x, c.x);
        EXPECT_GE(end.x, start.x);
    }
    auto all = FixedPageOf(1, 200, 100);
    pf::CPoint start, end;
    // With the last argument true the point does not matter: the text of the whole page comes
    // back, and start and end become the corners of the view.
    EXPECT_EQ(TextOf(fixed->getWordByPoint(all.get(), pf::MakePoint(0, 0), &start, &end, true)),
              u"Hello world, again");
    EXPECT_EQ(start, pf::MakePoint(0, 0));
    EXPECT_EQ(end, pf::MakePoint(200, 100));
}

TEST_F(KitPdfFixedTest, LineSelection)
{
    CMKPDFFixed* fixed = OpenBook({KitPdfTextPage()});
    ASSERT_NE(fixed, nullptr);
    auto data = FixedPageOf(1, 400, 200); // two view points a unit
    // The points are unit positions times two. x 22 falls on character 2, the first l, and x 47 on
    // character 7, the o of "world"; both ends belong to the selection, which gives "llo wo".
    pf::CPoint start = pf::MakePoint(2 * 22, 2 * 17), end = pf::MakePoint(2 * 47, 2 * 17);
    EXPECT_EQ(TextOf(fixed->hitTestByLine(data.get(), &start, &end)), u"llo wo");
    EXPECT_EQ(start, pf::MakePoint(44, 34));
    // Nothing under the points: still the points come back as view points.
    start = pf::MakePoint(2 * 150.7, 2 * 17.2);
    end = pf::MakePoint(2 * 180.2, 2 * 17.9);
    EXPECT_EQ(fixed->hitTestByLine(data.get(), &start, &end), nullptr);
    EXPECT_EQ(start, pf::MakePoint(300, 34));
    EXPECT_EQ(end, pf::MakePoint(360, 34));

    pf::CPoint to = pf::MakePoint(2 * 47, 2 * 17);
    EXPECT_EQ(TextOf(fixed->selectTextFromPageStart(data.get(), &to)), u"Hello wo");
    pf::CPoint from = pf::MakePoint(2 * 22, 2 * 17);
    EXPECT_EQ(TextOf(fixed->selectTextToPageEnd(data.get(), &from)), u"llo world, again");
}

TEST(KitPdfSelectRulesTest, IntersectLine)
{
    // Ranges include both ends, as if counting whole positions: 0-10 and 5-20 share 5 to 10, so 10
    // - 5 + 1 = 6. Ranges that touch at 10 overlap by 1, and the order of the two ranges does not
    // matter.
    const struct {
        float a1, a2, b1, b2, overlap;
    } kCases[] = {
        {0, 10, 5, 20, 6}, {0, 10, 11, 20, 0}, {0, 10, 10, 20, 1}, {5, 20, 0, 10, 6}, {0, 10, 2, 3, 2},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(CMKPDFSelectPage::intersectline(c.a1, c.a2, c.b1, c.b2), c.overlap)
            << c.a1 << " " << c.a2 << " " << c.b1 << " " << c.b2;
}

}  // namespace ORVIA_UNITY_ID
