/*
 * Drives the PDF engine as a reader does: open a book with or without a password, ask for sizes,
 * neighbours, images, annotations, positions and the outline, then close it. A request carries a
 * page descriptor with a page number and a view rectangle, and the ratio of that view to the page
 * gives the drawing scale. Two tests run the outline build in the background against closing and
 * drawing. Others count how often the document hands out a page, to hold the engine to its reuse
 * of fetched pages.
 */
#include "Classes/Kit/Engines/PDF/PDFEngine.h"

#include "Classes/Annotation/AnnotationObject.h"
#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/Base/DocCatalog.h"
#include "Classes/Kit/Engines/PDF/PDFFixed.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "KitPdfFixture.h"
#include "Platform/Foundation/Device.h"
#include "support/fonts/TestFonts.h"
#include "support/pdf/QpdfFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Makes the descriptor the engine's calls take. Width and height are those of the view and not of
// the page, so a 200 x 100 page asked for with 800 x 400 is drawn at 4 times its size.
std::shared_ptr<CMKDocPageData> PdfPageOf(int32_t page, double width, double height)
{
    auto data = std::make_shared<CMKDocPageData>();
    data->setNPageNumber(page);
    data->setRcPage(pf::MakeRect(0, 0, width, height));
    return data;
}

// Pixels darker than mid grey in a rendered buffer.
int InkOf(const uint8_t* pixels, int width, int height)
{
    int ink = 0;
    for (int i = 0; i < width * height; ++i) {
        const uint8_t* p = pixels + size_t(i) * 4;
        // The sum of the first three bytes is compared with 384, so their order does not matter
        // and the fourth byte is left out. Grey 127 gives 381 and counts, grey 128 gives 384 and
        // does not; pure red, with 255, counts as ink too.
        ink += (p[0] + p[1] + p[2]) < 3 * 128 ? 1 : 0;
    }
    return ink;
}

// Owns the raw buffer that getPageImageBytes hands to its caller and gives it back through
// CMKPageBuffer::Free, also when an ASSERT leaves the test early. Keep one hold for each buffer,
// because a copy would free the same pixels again.
struct PixelsHold {
    uint8_t* pixels = nullptr;
    ~PixelsHold() { CMKPageBuffer::Free(pixels); }
};

// The pages the engine's document handed out by number so far.
uint64_t PageFetchesOf(const CMKPDFEngine& engine)
{
    // The counter belongs to the concrete document and is not part of the interface, hence the
    // cast. It only grows with use, so callers compare two readings.
    auto* doc = static_cast<CDPKDoc*>(engine.pdfDoc()->GetInterface(kDPKDocInterfaceObject));
    return doc != nullptr ? doc->PageFetches() : 0;
}

} // namespace

TEST_F(KitPdfTest, FactoryMakesThePdfEngine)
{
    const std::shared_ptr<CMKDocEngine> engine = CMKDocEngine::createEngineWithType(kMKDocPDF);
    // The factory returns the base type; the cast shows which engine was really made.
    ASSERT_NE(dynamic_cast<CMKPDFEngine*>(engine.get()), nullptr);
    EXPECT_EQ(engine->docType(), kMKDocPDF);
}

TEST_F(KitPdfTest, OpenAnswersPerPassword)
{
    const std::string plain = folder.WriteFile("plain.pdf", KitPdfBook({KitPdfTextPage(), PdfTestPage()}));
    const std::string locked = folder.Join("locked.pdf");
    // The locked book is made from the plain one, so both have the same two pages and differ in
    // protection alone.
    ASSERT_EQ(RunQpdf({"--encrypt", "user", "owner", "128", "--use-aes=y", "--", plain, locked}), 0);
    // No password and an empty one both answer that a password is needed, while a wrong one is a
    // failed open. The page walker tested in PDFBookPagesTest.cpp differs here: it answers a wrong
    // password with kMKOpenNeedsPassword.
    const struct {
        const char* name;
        std::string path;
        std::optional<std::u16string> code;
        int32_t result;
    } kCases[] = {
        {"plain", plain, std::nullopt, kMKOpened},
        {"protected without password", locked, std::nullopt, kMKOpenNeedsPassword},
        {"protected with an empty password", locked, u"", kMKOpenNeedsPassword},
        {"protected with a wrong password", locked, u"wrong", kMKOpenFailed},
        {"protected with the password", locked, u"user", kMKOpened},
        {"missing file", folder.Join("none.pdf"), std::nullopt, kMKOpenFailed},
        {"not a PDF", folder.WriteFile("text.pdf", "plain text, no header"), std::nullopt, kMKOpenFailed},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts at a value that none of the expected results should match by accident, so an open
        // that left the result untouched would show.
        int32_t result = -1;
        auto engine = OpenPath(c.path, &result, c.code);
        EXPECT_EQ(result, c.result);
        if (result == kMKOpened) {
            EXPECT_EQ(engine->totalPageNumber(), 2u);
            EXPECT_EQ(engine->getCurrentStrategy(), kMKStrategyFixed);
            EXPECT_EQ(engine->fileOp()->IsOpen(), 1);
            // A protected book is never written: its annotations stay off.
            const bool isLocked = c.path == locked;
            EXPECT_EQ(engine->enableAnnotation(), !isLocked);
            auto page = PdfPageOf(1, 200, 100);
            if (isLocked) {
                EXPECT_EQ(engine->getAnnObjectsfromPage(page.get()), nullptr);
            }
            // The count covers the whole process, so this holds only because each earlier round
            // closed its engine.
            EXPECT_EQ(CMKDocEngine::openDocumentCount(), 1);
        }
        // Closing succeeds after a failed open as well, and the count of open documents ends at 0
        // either way.
        EXPECT_TRUE(engine->closeBook());
        EXPECT_EQ(engine->pdfDoc(), nullptr);
        EXPECT_EQ(engine->fileOp(), nullptr);
        EXPECT_EQ(CMKDocEngine::openDocumentCount(), 0);
    }
}

TEST_F(KitPdfTest, DocInfo)
{
    // An entry missing from the book's information is expected as empty text. The publisher is
    // empty in every case, and the number is the count of pages, which does not depend on the
    // information at all.
    const struct {
        const char* name;
        std::string info;
        std::u16string title, author;
    } kCases[] = {
        {"both", "/Title(Plain Book)/Author(A. Writer)", u"Plain Book", u"A. Writer"},
        {"title only", "/Title(Only)", u"Only", u""},
        {"no information", "", u"", u""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        int32_t result = 0;
        auto engine = Open(KitPdfBook({PdfTestPage(), PdfTestPage(), PdfTestPage()}, {}, c.info), &result);
        ASSERT_EQ(result, kMKOpened);
        // The handle is const, yet the engine fills the dictionary behind it, and the entries are
        // read back through the same handle.
        const pf::CValue info = pf::CValue::Dictionary();
        engine->getDocInfo(info);
        EXPECT_EQ(info.Get(u"title").AsText(), c.title);
        EXPECT_EQ(info.Get(u"author").AsText(), c.author);
        EXPECT_EQ(info.Get(u"publisher").AsText(), u"");
        EXPECT_EQ(info.Get(u"number").AsInteger(), 3);
        EXPECT_TRUE(engine->getCover().IsValid() == false);
    }
}

TEST_F(KitPdfTest, NeighbouringPages)
{
    int32_t result = 0;
    auto engine = Open(KitPdfBook({PdfTestPage(), PdfTestPage(), PdfTestPage()}), &result);
    ASSERT_EQ(result, kMKOpened);
    // Action 0 asks for the page before and 1 for the page after. Past either end of the 3 pages
    // there is no answer, and neither is there for an unknown action such as 5 or -1.
    const struct {
        int32_t page, action, answer; // answer 0: none
    } kCases[] = {
        {1, 0, 0}, {2, 0, 1}, {3, 1, 0}, {2, 1, 3}, {1, 1, 2}, {2, 5, 0}, {2, -1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.page << " action " << c.action);
        auto from = PdfPageOf(c.page, 320, 480);
        const auto to = engine->getDocPageDatafrom(from.get(), c.action);
        if (c.answer == 0) {
            EXPECT_EQ(to, nullptr);
            continue;
        }
        ASSERT_NE(to, nullptr);
        EXPECT_EQ(to->nPageNumber(), c.answer);
        // The neighbour takes over the view rectangle of the page it was asked from.
        EXPECT_EQ(to->rcPage(), from->rcPage());
    }
    auto same = PdfPageOf(2, 320, 480);
    {
        // The same page: an owned copy, alive after the caller's descriptor.
        auto asked = PdfPageOf(2, 320, 480);
        const auto again = engine->getDocPageDatafrom(asked.get(), 2);
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again.get(), asked.get());
        // A count of 1 shows that the engine keeps no share of the copy it returned.
        EXPECT_EQ(again.use_count(), 1);
        // Letting the caller's descriptor go first would expose an answer that still leaned on it.
        asked.reset();
        EXPECT_EQ(again->nPageNumber(), 2);
        EXPECT_EQ(again->rcPage(), same->rcPage());
    }
    EXPECT_EQ(engine->getDocPageDatafrom(nullptr, 1), nullptr);
    EXPECT_TRUE(engine->canPageNext(same.get()));
    EXPECT_FALSE(engine->canPagePrevious(PdfPageOf(1, 320, 480).get()));
}

TEST_F(KitPdfTest, PageSizeToView)
{
    PdfTestPage a4;
    a4.mediaBox = "0 0 595 842";
    int32_t result = 0;
    auto engine = Open(KitPdfBook({a4, a4}), &result);
    ASSERT_EQ(result, kMKOpened);
    // Page 2 is cropped away whole: a page without area.
    CMKBookCropsInfo crops;
    // With parity on, odd and even pages have crops of their own. Page 1 keeps its whole 595 x 842
    // box, while the even rectangle lies outside the page and leaves page 2 nothing to show.
    crops.setECropsType(2);
    crops.setIsParityEnabled(true);
    crops.setRcCropsEven(pf::MakeRect(1000, 1000, 10, 10));
    crops.setRcCropsOdd(pf::MakeRect(0, -842, 595, 842));
    engine->setCropsInfo(&crops);
    // The page keeps its proportions and the result is cut to whole numbers. For a view of 320 x
    // 480 the width decides: 842 * 320 / 595 = 452.8, so 452. For 480 x 320 the height decides:
    // 595 * 320 / 842 = 226.1, so 226. With fit 1 the width always decides, even if the page grows
    // taller than the view: 842 * 480 / 595 = 679.2, so 679.
    const struct {
        const char* name;
        int32_t page;
        pf::CRect view;
        int32_t fit;
        pf::CSize size;
    } kCases[] = {
        {"tall view fits the width", 1, pf::MakeRect(0, 0, 320, 480), 0, pf::MakeSize(320, 452)},
        {"wide view fits the height", 1, pf::MakeRect(0, 0, 480, 320), 0, pf::MakeSize(226, 320)},
        {"fit to width", 1, pf::MakeRect(0, 0, 480, 320), 1, pf::MakeSize(480, 679)},
        {"empty view", 1, pf::MakeRect(0, 0, 0, 320), 0, pf::MakeSize(0, 0)},
        {"page without area", 2, pf::MakeRect(0, 0, 320, 480), 0, pf::MakeSize(0, 0)},
        {"before the book", 0, pf::MakeRect(0, 0, 320, 480), 0, pf::MakeSize(0, 0)},
        {"after the book", 3, pf::MakeRect(0, 0, 320, 480), 0, pf::MakeSize(0, 0)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine->getPageSizeToView(c.page, c.view, c.fit), c.size);
    }
    // The rectangle of the page is its crop as it was set, with the same negative y.
    EXPECT_EQ(engine->getPageRect(1, 0), pf::MakeRect(0, -842, 595, 842));
}

TEST_F(KitPdfTest, PageImageWholeAndParts)
{
    int32_t result = 0;
    auto engine = Open(KitPdfBook({KitPdfTextPage(), PdfTestPage()}), &result);
    ASSERT_EQ(result, kMKOpened);
    // Page 2 is cropped away whole: a page without area.
    CMKBookCropsInfo crops;
    crops.setECropsType(2);
    crops.setIsParityEnabled(true);
    crops.setRcCropsEven(pf::MakeRect(1000, 1000, 10, 10));
    crops.setRcCropsOdd(pf::MakeRect(0, -100, 200, 100));
    engine->setCropsInfo(&crops);
    // View sizes are in points and buffers in pixels, so expected sizes are multiplied by the
    // device's scale: 800 points at scale 2 give 1600 pixels. Without a positive scale, 1 is used.
    const double s = pf::CurrentDevice().screenScale > 0 ? pf::CurrentDevice().screenScale : 1;

    // The whole page at 4 times its size in points.
    auto whole = PdfPageOf(1, 800, 400);
    int width = 0, height = 0;
    PixelsHold all{engine->getPageImageBytes(whole.get(), &width, &height)};
    ASSERT_NE(all.pixels, nullptr);
    ASSERT_EQ(width, int(800 * s));
    ASSERT_EQ(height, int(400 * s));
    EXPECT_GT(InkOf(all.pixels, width, height), 100);

    // The part at the text's start is the same pixels as that part of the
    // whole page: the request's box moves, the scale stays.
    auto part = PdfPageOf(1, 800, 400);
    part->setBDrawPart(true);
    // The part is given in view points, at the 4-fold scale. The text starts at x 10 * 4 = 40 with
    // its baseline at (100 - 80) * 4 = 80 from the top, so a box from (20, 60) to (220, 110) holds
    // its beginning.
    part->setRcPart(pf::MakeRect(20, 60, 200, 50));
    int pw = 0, ph = 0;
    PixelsHold piece{engine->getPageImageBytes(part.get(), &pw, &ph)};
    ASSERT_NE(piece.pixels, nullptr);
    ASSERT_EQ(pw, int(200 * s));
    ASSERT_EQ(ph, int(50 * s));
    EXPECT_GT(InkOf(piece.pixels, pw, ph), 50);
    int differ = 0;
    // Pixel (x, y) of the part is held against (x + x0, y + y0) of the whole, each buffer with its
    // own width as row length. Three of the four bytes are compared.
    const int x0 = int(20 * s), y0 = int(60 * s);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            differ += std::memcmp(piece.pixels + (size_t(y) * pw + x) * 4,
                                  all.pixels + (size_t(y + y0) * width + x + x0) * 4, 3) != 0;
    // Fewer than one pixel in a hundred may differ, which is below 100 of the 10000 pixels at
    // scale 1. A part drawn at another scale or offset would move the glyphs and go past that.
    EXPECT_LT(differ, pw * ph / 100);

    // Refused requests of several kinds: a part or view without area, a page cropped to nothing, a
    // page number outside 1 to 2, and a size of a million points each way. They share one answer,
    // so a caller needs a single check.
    const struct {
        const char* name;
        int32_t page;
        pf::CRect view, part;
        bool drawPart;
    } kRefused[] = {
        {"empty part", 1, pf::MakeRect(0, 0, 800, 400), pf::MakeRect(10, 10, 0, 50), true},
        {"part of negative height", 1, pf::MakeRect(0, 0, 800, 400), pf::MakeRect(10, 10, 50, -5), true},
        {"empty view", 1, pf::MakeRect(0, 0, 0, 0), {}, false},
        {"page without area", 2, pf::MakeRect(0, 0, 800, 400), {}, false},
        {"before the book", 0, pf::MakeRect(0, 0, 800, 400), {}, false},
        {"after the book", 3, pf::MakeRect(0, 0, 800, 400), {}, false},
        {"a size no image may have", 1, pf::MakeRect(0, 0, 1e6, 1e6), {}, false},
    };
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.name);
        auto data = PdfPageOf(c.page, c.view.size.width, c.view.size.height);
        data->setBDrawPart(c.drawPart);
        data->setRcPart(c.part);
        // Both start at -1, so the zeros expected below must have been written by the refusing
        // call.
        int w = -1, h = -1;
        EXPECT_EQ(engine->getPageImageBytes(data.get(), &w, &h), nullptr);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_FALSE(engine->getPageImage(data.get()).IsValid());
    }
    const pf::CImage image = engine->getPageImage(whole.get());
    EXPECT_TRUE(image.IsValid());
}

TEST_F(KitPdfTest, UnreadablePageGivesNoImage)
{
    // Page 2's Contents names a missing object and page 3 is no page at all:
    // whatever the engine makes of them, a render either ran or gives no
    // image, never a buffer nobody drew.
    std::string bytes = KitPdfBook({KitPdfTextPage(), PdfTestPage(), PdfTestPage()});
    const std::string broken = "5 0 obj\n<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 99 0 R";
    const size_t at = bytes.find("5 0 obj\n<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 6 0 R");
    ASSERT_NE(at, std::string::npos);
    // As many bytes are replaced as are written, so the file keeps its length and the objects
    // behind this one stay at their offsets.
    bytes.replace(at, broken.size(), broken);
    int32_t result = 0;
    auto engine = Open(bytes, &result);
    ASSERT_EQ(result, kMKOpened);
    auto page = PdfPageOf(2, 200, 100);
    int w = 0, h = 0;
    PixelsHold pixels{engine->getPageImageBytes(page.get(), &w, &h)};
    // Both outcomes are accepted. A buffer must be blank, since the page has no content to draw
    // and leftover memory would show as ink; without a buffer the size must be empty too.
    if (pixels.pixels != nullptr)
        EXPECT_EQ(InkOf(pixels.pixels, w, h), 0);
    else
        EXPECT_EQ(w * h, 0);
}

TEST_F(KitPdfTest, PositionsCarryThePageCount)
{
    int32_t result = 0;
    auto engine = Open(KitPdfBook({PdfTestPage(), PdfTestPage(), PdfTestPage(), PdfTestPage()}), &result);
    ASSERT_EQ(result, kMKOpened);
    const pf::CValue position = pf::CValue::Dictionary();
    // Half of a book of 4 pages is page 2, and the position carries the count of pages along with
    // the page.
    EXPECT_TRUE(engine->getPosfromPercent(0.5f, position));
    EXPECT_EQ(position.Get(u"totalNumber").AsInteger(), 4);
    EXPECT_EQ(position.Get(u"page").AsInteger(), 2);
    auto page = PdfPageOf(1, 100, 100);
    const pf::CValue to = pf::CValue::Dictionary();
    to.Set(u"page", pf::CValue::Integer(3));
    // gotoPosition writes the target into the descriptor itself, moving it from page 1 to page 3,
    // and the position read back from it then names page 3.
    engine->gotoPosition(page.get(), to);
    EXPECT_EQ(page->nPageNumber(), 3);
    const pf::CValue back = pf::CValue::Dictionary();
    EXPECT_TRUE(engine->getPositionfromData(page.get(), back));
    EXPECT_EQ(back.Get(u"totalNumber").AsInteger(), 4);
    EXPECT_EQ(back.Get(u"page").AsInteger(), 3);
}

TEST_F(KitPdfTest, CloseWhileTheCatalogBuilds)
{
    std::vector<KitPdfOutlineItem> outline;
    // Page numbers go round 1, 2, 3, and each child points one page on from its parent. Entry 2 is
    // on page 3, for example, and its child back on page 1. That makes 300 top entries and 600 in
    // all, enough work for a close to come while the build is running.
    for (int i = 0; i < 300; ++i)
        outline.push_back({"Entry " + std::to_string(i), 1 + i % 3, {{"Sub", 1 + (i + 1) % 3, {}}}});
    const std::string bytes = KitPdfBook({PdfTestPage(), PdfTestPage(), PdfTestPage()}, outline);
    for (int round = 0; round < 20; ++round) {
        int32_t result = 0;
        auto engine = Open(bytes, &result, std::nullopt, "outline" + std::to_string(round) + ".pdf");
        ASSERT_EQ(result, kMKOpened);
        engine->performOutlineInBackground();
        // Closing straight after the start has to end the build before the document goes, wherever
        // the build happens to be. The 20 rounds let the close meet it at different points.
        EXPECT_TRUE(engine->closeBook());
        EXPECT_EQ(engine->getDocCatalog(), nullptr);
    }
    // Built whole when nobody stops it.
    int32_t result = 0;
    auto engine = Open(bytes, &result);
    engine->getOutlineInBackground();
    ASSERT_NE(engine->getDocCatalog(), nullptr);
    EXPECT_EQ(engine->getOutline().Count(), 300u);
    // The last entry, number 299, names page 3, but its child comes after it and names page 1. The
    // child's run goes from page 1 to the end of the book, so page 3 ends up with the child's
    // title.
    EXPECT_EQ(engine->getCatalogTextByNumber(3), u"Sub");
}

// The catalog thread walks the outline while two queues draw pages of the
// same book: the document is read by one thread at a time, so every page
// comes out as it does alone.
TEST_F(KitPdfTest, PagesDrawWhileTheCatalogBuilds)
{
    std::vector<KitPdfOutlineItem> outline;
    for (int i = 0; i < 400; ++i)
        outline.push_back({"Entry " + std::to_string(i), 1 + i % 4, {{"Sub", 1 + (i + 1) % 4, {}}}});
    std::vector<PdfTestPage> pages;
    for (int i = 0; i < 4; ++i)
        pages.push_back(KitPdfTextPage("(Page " + std::to_string(i + 1) + " of the book) Tj"));
    const std::string bytes = KitPdfBook(pages, outline);
    int32_t result = 0;
    // This engine starts no outline build, so its ink counts are the measure for the draws made
    // under load.
    auto alone = Open(bytes, &result, std::nullopt, "alone.pdf");
    ASSERT_EQ(result, kMKOpened);
    std::vector<int> ink;
    for (int n = 1; n <= 4; ++n) {
        auto page = PdfPageOf(n, 300, 200);
        int w = 0, h = 0;
        PixelsHold pixels{alone->getPageImageBytes(page.get(), &w, &h)};
        ASSERT_NE(pixels.pixels, nullptr);
        ink.push_back(InkOf(pixels.pixels, w, h));
    }
    for (int round = 0; round < 20; ++round) {
        auto engine = Open(bytes, &result, std::nullopt, "busy" + std::to_string(round) + ".pdf");
        ASSERT_EQ(result, kMKOpened);
        engine->performOutlineInBackground();
        // The drawing threads only count their failures; the test compares the total once both
        // have ended.
        std::atomic<int> wrong{0};
        auto draw = [&](int first) {
            for (int i = 0; i < 24; ++i) {
                // The two queues start one page apart and go round all four pages, so each draws
                // every page 6 times in its 24 draws. That is one page more than the three
                // OneFetchPerPage finds kept, so pages are also let go and fetched again
                // meanwhile.
                const int n = 1 + (first + i) % 4;
                auto page = PdfPageOf(n, 300, 200);
                int w = 0, h = 0;
                PixelsHold pixels{engine->getPageImageBytes(page.get(), &w, &h)};
                if (pixels.pixels == nullptr || InkOf(pixels.pixels, w, h) != ink[size_t(n - 1)])
                    wrong.fetch_add(1);
            }
        };
        std::thread one(draw, 0), two(draw, 1);
        // Both threads use the engine by reference, so they have to be joined before closeBook and
        // before the engine leaves scope.
        one.join();
        two.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_TRUE(engine->closeBook());
    }
}

// A highlight kept in the file over "Hello world, again" (baseline y 80)
// reaches the kit's views under the text: view y counts down from the top
// of the shown box, whatever the box's origin.
TEST_F(KitPdfTest, AnnotationsOfTheFileSitWhereThePageShowsThem)
{
    // The highlight's top is at y 89 in the page. On the whole page it sits 100 - 89 = 11 below
    // the top, at x 10. In the crop box it sits 95 - 89 = 6 below the top and 10 - 5 = 5 from the
    // left. Its size of 40 x 12 is the same in both, as the view has one point per unit.
    const struct {
        const char* name;
        const char* cropBox;
        double width, height; // the shown page, viewed at one point per unit
        pf::CRect view;
    } kCases[] = {
        {"whole page, 100 high", "", 200, 100, pf::MakeRect(10, 11, 40, 12)},
        {"crop box from (5, 30) to (155, 95)", "/CropBox[5 30 155 95]", 150, 65, pf::MakeRect(5, 6, 40, 12)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PdfTestPage page = KitPdfTextPage();
        page.entries = std::string(c.cropBox) +
                       "/Annots[<</Type/Annot/Subtype/Highlight/Rect[10 77 50 89]"
                       "/QuadPoints[10 89 50 89 10 77 50 77]>>]";
        int32_t result = 0;
        auto engine = Open(KitPdfBook({page}), &result, std::nullopt, std::string(c.name) + ".pdf");
        ASSERT_EQ(result, kMKOpened);
        auto data = PdfPageOf(1, c.width, c.height);
        auto objects = engine->getAnnObjectsfromPage(data.get());
        ASSERT_NE(objects, nullptr);
        ASSERT_EQ(objects->annObjects()->size(), 1u);
        auto mark = std::dynamic_pointer_cast<CMKAnnHighlightObject>(objects->annObjects()->front());
        ASSERT_NE(mark, nullptr);
        ASSERT_EQ(mark->dataArray().size(), 1u);
        // Compared exactly, with no tolerance: one point per unit leaves nothing to round.
        EXPECT_EQ(std::get<pf::CRect>(mark->dataArray()[0]), c.view);
        // The text under the mark is found with the same page units.
        auto text = engine->getContentTextforAnnObject(mark);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(text->strContent(), nullptr);
        // A search backwards from position 0 can match only there, so this tests how the text
        // begins. What follows the first word is left open, because the mark ends inside the
        // second one.
        EXPECT_EQ(text->strContent()->rfind(u"Hello", 0), 0u) << pf::ToUTF8(*text->strContent());
        EXPECT_TRUE(engine->closeBook());
    }
}

// The settings' GB font: with a file it is registered under its name and
// becomes the default of charsets 0 and 134; without one the built-in
// default names come back.
TEST_F(KitPdfTest, UpdateBookSettingsSetsTheDefaultFonts)
{
    int32_t result = 0;
    auto engine = Open(KitPdfBook({KitPdfTextPage()}), &result);
    ASSERT_EQ(result, kMKOpened);
    // The registry is reached without the engine and is shared beyond this book, so what the test
    // sets in it has to be put back at the end.
    CFontRegistry* registry = DPKGetFontRegistry();
    ASSERT_NE(registry, nullptr);
    const std::vector<uint8_t> bytes = testfonts::LatinTestFont().Build();
    const std::string face = folder.WriteFile("face.ttf", std::string(bytes.begin(), bytes.end()));
    // The kit's start registers the built-in default names.
    const std::string builtInFile = folder.WriteFile("builtin.ttf", std::string(bytes.begin(), bytes.end()));
    const std::wstring builtIn = pf::ToWide(pf::FromUTF8(builtInFile));
    DPKSetSetting(L"DefaultAnsiFontName", builtIn.c_str());
    DPKSetSetting(L"DefaultGBKFontName", builtIn.c_str());
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    // The settings object is shared as well. The values found here are restored after the last
    // check.
    const std::u16string name = settings->defaultGBFontFileName(), path = settings->defaultGBFontFilePath();
    // Turns a missing name into readable text, so a null answer fails the comparison instead of
    // being dereferenced.
    auto text = [](const wchar_t* w) { return std::wstring(w != nullptr ? w : L"(none)"); };

    settings->setDefaultGBFontFileName(u"Read Test Face");
    settings->setDefaultGBFontFilePath(pf::FromUTF8(face));
    engine->updateBookSettings();
    EXPECT_EQ(text(registry->GetDefaultFontName(0)), L"Read Test Face");
    EXPECT_EQ(text(registry->GetDefaultFontName(134)), L"Read Test Face");
    EXPECT_EQ(text(registry->GetDefaultFontFile(0)), pf::ToWide(pf::FromUTF8(face)));

    // The name set above stays in place; the empty path alone is enough to bring the defaults
    // back.
    settings->setDefaultGBFontFilePath(u"");
    engine->updateBookSettings();
    // A built-in default is registered under the name of its setting, and the value of that
    // setting is its file.
    EXPECT_EQ(text(registry->GetDefaultFontName(0)), L"DefaultAnsiFontName");
    EXPECT_EQ(text(registry->GetDefaultFontName(134)), L"DefaultGBKFontName");
    EXPECT_EQ(text(registry->GetDefaultFontFile(0)), builtIn);

    // The engine is updated once more after the restore, since changing the settings alone does
    // not reach the registry.
    settings->setDefaultGBFontFileName(name);
    settings->setDefaultGBFontFilePath(path);
    engine->updateBookSettings();
}

// A page is fetched once for its draw (the annotations the kit draws hidden
// on the same page); the passes over the page shown after it (its
// annotations, the annotation store's reads and edits, sizes, zoom,
// selections, search) use that fetch, also after a
// reading view has laid out the pages beside it. A search walking the book
// fetches its pages without taking the place of the pages kept; a fourth
// page kept lets the one used longest ago go.
TEST_F(KitPdfTest, OneFetchPerPage)
{
    PdfTestPage annotated = KitPdfTextPage();
    annotated.entries = "/Annots[<</Type/Annot/Subtype/Highlight/Rect[10 77 50 89]"
                        "/QuadPoints[10 89 50 89 10 77 50 77]>>]";
    int32_t result = 0;
    auto engine = Open(KitPdfBook({annotated, KitPdfTextPage(), KitPdfTextPage(), KitPdfTextPage(), KitPdfTextPage()}),
                       &result);
    ASSERT_EQ(result, kMKOpened);
    CMKPDFFixed* fixed = engine->pdfFixed();
    ASSERT_NE(fixed, nullptr);
    // The view is as large as the page, so view points and page units match, and only y runs the
    // other way.
    auto shown = PdfPageOf(1, 200, 100);
    const auto draw = [&](int32_t n) {
        auto page = PdfPageOf(n, 200, 100);
        int w = 0, h = 0;
        PixelsHold pixels{engine->getPageImageBytes(page.get(), &w, &h)};
        EXPECT_NE(pixels.pixels, nullptr);
    };
    // The engine's annotation pass and the store's own, which the reading
    // view calls by page number.
    const auto annotations = [&](int32_t n) {
        // Two separate ways to the same page: one by a descriptor, one by the bare page number.
        // Both have to find the fetch that is already kept.
        engine->getAnnObjectsfromPage(PdfPageOf(n, 200, 100).get());
        engine->annotation()->hiddenAnnot(n);
    };
    // What the store does on a page: the text under a mark of the file, and
    // a highlight added, edited and deleted again.
    const auto storePasses = [&] {
        // A failed ASSERT leaves only this lambda; the loop over the steps goes on and still
        // compares the fetches.
        const auto objects = engine->getAnnObjectsfromPage(shown.get());
        ASSERT_NE(objects, nullptr);
        ASSERT_FALSE(objects->annObjects()->empty());
        EXPECT_NE(engine->getContentTextforAnnObject(objects->annObjects()->front()), nullptr);
        auto added = std::make_shared<CMKAnnHighlightObject>();
        added->setNPageNumber(1);
        added->setRectsArray({pf::MakeRect(22, -23, 25, 12)});
        EXPECT_EQ(engine->addAnnot(added), 1);
        // The edit widens the mark from 25 to 40, so the update has a real change to store.
        // Deleting it afterwards leaves the page with the mark of the file for the later steps.
        added->setRectsArray({pf::MakeRect(22, -23, 40, 12)});
        engine->updateAnnObject(added);
        EXPECT_EQ(engine->deleteAnnot(added), 1);
    };
    const auto search = [&](int32_t n) {
        const pf::CValue step = pf::CValue::Dictionary();
        step.Set(u"title", pf::CValue::Text(u"world"));
        step.Set(u"page", pf::CValue::Integer(n));
        fixed->searchingFor(step);
        // Each page of this book has the same line, so "world" is found once whichever page is
        // searched.
        EXPECT_EQ(step.Get(u"searchResultsArray").Count(), 1u);
    };
    // The steps are one sequence and cannot be reordered: each count of fetches depends on which
    // pages the steps before it left in place, and in which order they were last used.
    const struct {
        const char* name;
        std::function<void()> pass;
        uint64_t fetches;
    } kSteps[] = {
        {"the first draw", [&] { draw(1); }, 1},
        {"the same page drawn again", [&] { draw(1); }, 0},
        {"its annotations", [&] { EXPECT_NE(engine->getAnnObjectsfromPage(shown.get()), nullptr); }, 0},
        {"the annotation store's passes over it", storePasses, 0},
        {"its size in a view", [&] { EXPECT_EQ(engine->getPageSizeToView(1, shown->rcPage(), 0).width, 200); }, 0},
        {"its rectangle", [&] { EXPECT_EQ(engine->getPageRect(1, 0).size.width, 200); }, 0},
        {"its zoom", [&] { fixed->setDocZoomScale(shown.get()); }, 0},
        {"a point of the view", [&] { fixed->deviceToLogicalPoint(pf::MakePoint(5, 5), shown->rcPage(), 1); }, 0},
        {"the word under a point",
         [&] {
             // At 5 units a character from x 10, x 47 falls on the eighth character, the "o" of
             // "world". The y of 17 is 3 above the baseline, which is 20 from the top.
             pf::CPoint start, end;
             EXPECT_NE(fixed->getWordByPoint(shown.get(), pf::MakePoint(47, 17), &start, &end, false), nullptr);
         },
         0},
        {"the whole page selected",
         [&] {
             pf::CPoint start, end;
             EXPECT_NE(fixed->getWordByPoint(shown.get(), pf::MakePoint(0, 0), &start, &end, true), nullptr);
         },
         0},
        {"a line selection",
         [&] {
             // From the first "l" of "Hello" at x 20 to 25, to the "o" of "world" at x 45 to 50,
             // both on the same line.
             pf::CPoint start = pf::MakePoint(22, 17), end = pf::MakePoint(47, 17);
             EXPECT_NE(fixed->hitTestByLine(shown.get(), &start, &end), nullptr);
         },
         0},
        {"a selection from the page's start",
         [&] {
             pf::CPoint end = pf::MakePoint(47, 17);
             EXPECT_NE(fixed->selectTextFromPageStart(shown.get(), &end), nullptr);
         },
         0},
        {"a selection to the page's end",
         [&] {
             pf::CPoint start = pf::MakePoint(22, 17);
             EXPECT_NE(fixed->selectTextToPageEnd(shown.get(), &start), nullptr);
         },
         0},
        {"a search of the page shown", [&] { search(1); }, 0},
        {"a page further on drawn", [&] { draw(3); }, 1},
        {"the pages beside it laid out",
         [&] {
             // Pages 3 and 1 are kept at this point. Page 4 takes the third place, and page 2 then
             // pushes out page 1, the one used longest ago, which is why page 1 costs a fetch
             // again further down.
             for (const int32_t n : {4, 2})
                 EXPECT_EQ(engine->getPageSizeToView(n, shown->rcPage(), 0).width, 200);
         },
         2},
        {"the annotation passes of the three",
         [&] {
             // No fetch is needed, but the order of use changes: page 4 is now the latest and page
             // 3 the oldest. The draw of page 3 two steps on makes it the latest again, so page 2
             // is the next to go.
             for (const int32_t n : {3, 2, 4})
                 annotations(n);
         },
         0},
        {"a search of another page", [&] { search(5); }, 1},
        {"the page shown drawn after the search", [&] { draw(3); }, 0},
        // Kept: 3, 4, 2 (used last first).
        {"the first page again, in place of the page used longest ago", [&] { draw(1); }, 1},
        {"the page it let go", [&] { annotations(2); }, 1},
        {"the pages kept",
         [&] {
             // Fetching page 1 let page 2 go, and fetching page 2 let page 4 go, so 1, 2 and 3 are
             // the pages left.
             annotations(1);
             annotations(2);
             draw(3);
         },
         0},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.name);
        // The counter runs on through the whole test, so each step is judged by its own
        // difference. The match is exact: a fetch too few fails as well as one too many.
        const uint64_t before = PageFetchesOf(*engine);
        step.pass();
        EXPECT_EQ(PageFetchesOf(*engine) - before, step.fetches);
    }
    // The page held goes with the book.
    EXPECT_TRUE(engine->closeBook());
}

// A page whose unit is 2 points fills the view as any page does: the view
// and the page rectangle are both in the page's units.
TEST_F(KitPdfTest, PagesOfAnyUnitFillTheView)
{
    // A red mark in the top-left corner and a blue one in the bottom-right
    // corner of a 100 x 50 page, each 20 x 10 units.
    PdfTestPage large("1 0 0 rg 0 40 20 10 re f 0 0 1 rg 80 0 20 10 re f");
    large.mediaBox = "0 0 100 50";
    large.entries = "/UserUnit 2";
    int32_t result = 0;
    auto engine = Open(KitPdfBook({large}), &result);
    ASSERT_EQ(result, kMKOpened);
    auto page = PdfPageOf(1, 200, 100);
    // This form takes the size in pixels directly, so the screen scale does not enter and the
    // positions below hold on any device.
    CMKPageBuffer buffer = engine->getPageImageBytes(page.get(), 200, 100);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer.Width(), 200);
    ASSERT_EQ(buffer.Height(), 100);
    const auto at = [&](int x, int y) {
        uint32_t word = 0;
        // Rows follow each other without padding, 200 pixels of 4 bytes. The word is copied out
        // whole and its top byte masked off, which leaves red in the high and blue in the low of
        // the three colour bytes.
        std::memcpy(&word, buffer.Data() + (size_t(y) * 200 + x) * 4, 4);
        return word & 0xFFFFFF;
    };
    // The page is 100 x 50 units in a view of 200 x 100, so a unit is 2 pixels and each mark 40 x
    // 20. Red covers x 0 to 40 and y 0 to 20, blue x 160 to 200 and y 80 to 100. Each is probed
    // near two opposite corners: at half the scale red would end at (20, 10), and (35, 15) would
    // be white.
    EXPECT_EQ(at(5, 5), 0xFF0000u);
    EXPECT_EQ(at(35, 15), 0xFF0000u);
    EXPECT_EQ(at(195, 95), 0x0000FFu);
    EXPECT_EQ(at(165, 85), 0x0000FFu);
    EXPECT_EQ(at(100, 50), 0xFFFFFFu);
}

}  // namespace ORVIA_UNITY_ID
