#include "Classes/Kit/Engines/PDF/PDFBookPages.h"

#include "Engine/PDF/Document/Doc.h"
#include "KitPdfFixture.h"
#include "support/pdf/QpdfFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

struct Walked {
    int number, width, height;
    std::wstring text;
    std::string failure;
};

class PDFBookPagesTest : public KitPdfTest {
protected:
    std::unique_ptr<CMKPDFBookPages> OpenPages(const std::string& path, CMKPagesOpen* open,
                                               const std::optional<std::u16string>& password = std::nullopt)
    {
        CMKPagesLayout layout;
        layout.bookName = std::filesystem::path(path).filename().string();
        layout.dpi = 72;
        std::unique_ptr<CMKBookPages> pages = CMKPDFBookPages::open(pf::FromUTF8(path), password, layout, open);
        return std::unique_ptr<CMKPDFBookPages>(static_cast<CMKPDFBookPages*>(pages.release()));
    }

    static uint64_t Fetches(const CMKPDFBookPages& pages)
    {
        auto* doc = static_cast<CDPKDoc*>(pages.pdfEngine().pdfDoc()->GetInterface(kDPKDocInterfaceObject));
        return doc != nullptr ? doc->PageFetches() : 0;
    }

    static std::vector<Walked> Walk(CMKBookPages& pages, int first, int last, unsigned what, CMKWalk* result)
    {
        std::vector<Walked> walked;
        *result = pages.walk(first, last, what, [&](CMKWalkedPage& page) {
            walked.push_back({page.number, page.pixels.nWidth, page.pixels.nHeight, page.text, page.failure});
            return true;
        });
        return walked;
    }
};

// Each page is drawn whole at the layout's resolution, its visible box
// turned by its rotation and a unit UserUnit points long, and read in the
// same walk from one fetch; the walk keeps no page, and opening the book to
// page it leaves nothing in the reader's home.
TEST_F(PDFBookPagesTest, EachPageDrawnAndReadFromOneFetch)
{
    PdfTestPage rotated = KitPdfTextPage("(Turned) Tj");
    rotated.entries = "/Rotate 90";
    PdfTestPage large = KitPdfTextPage("(Large) Tj");
    large.entries = "/UserUnit 2";
    const std::string path = folder.WriteFile("book.pdf", KitPdfBook({KitPdfTextPage(), rotated, large}));
    CMKPagesOpen open;
    const auto pages = OpenPages(path, &open);
    ASSERT_NE(pages, nullptr) << open.failure;
    EXPECT_EQ(pages->countedPages(), 3);
    const uint64_t before = Fetches(*pages);
    CMKWalk walk;
    const std::vector<Walked> walked = Walk(*pages, 1, 0, kMKWalkDraw | kMKWalkText, &walk);
    EXPECT_EQ(Fetches(*pages) - before, 3u);
    EXPECT_EQ(walk.pages, 3);
    EXPECT_TRUE(walk.failure.empty());
    const struct {
        int width, height;
        const wchar_t* text;
    } kPages[] = {{200, 100, L"Hello world, again\n"}, {100, 200, L"Turned\n"}, {400, 200, L"Large\n"}};
    ASSERT_EQ(walked.size(), std::size(kPages));
    for (size_t i = 0; i < walked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(walked[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(walked[i].failure, "");
        EXPECT_EQ(walked[i].width, kPages[i].width);
        EXPECT_EQ(walked[i].height, kPages[i].height);
        EXPECT_EQ(walked[i].text, kPages[i].text);
    }
    // A range is its slice of the book; past the end it stops at the end.
    const std::vector<Walked> tail = Walk(*pages, 2, 9, kMKWalkText, &walk);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail.front().number, 2);
    EXPECT_EQ(walk.pages, 3);
    EXPECT_TRUE(std::filesystem::is_empty(kit.Home().Path()));
}

// A page the document cannot give is said in its own record, and neither
// the walk nor the search stops at it. The page tree below counts three
// pages but gives two: its second kid is the tree's own root.
TEST_F(PDFBookPagesTest, APageThatCannotBeReadIsSaidAndPassed)
{
    std::string bytes = KitPdfBook({KitPdfTextPage("(one) Tj"), PdfTestPage(), KitPdfTextPage("(one more) Tj")});
    const size_t at = bytes.find("Kids[3 0 R 5 0 R 7 0 R");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 22, "Kids[3 0 R 2 0 R 7 0 R");
    CMKPagesOpen open;
    const auto pages = OpenPages(folder.WriteFile("broken.pdf", bytes), &open);
    ASSERT_NE(pages, nullptr) << open.failure;
    ASSERT_EQ(pages->countedPages(), 3);
    CMKWalk walk;
    const std::vector<Walked> walked = Walk(*pages, 1, 0, kMKWalkDraw | kMKWalkText, &walk);
    EXPECT_TRUE(walk.failure.empty());
    ASSERT_EQ(walked.size(), 3u);
    EXPECT_EQ(walked[0].text, L"one\n");
    EXPECT_EQ(walked[1].text, L"one more\n");
    EXPECT_EQ(walked[2].failure, "page 3 cannot be read");
    EXPECT_EQ(walked[2].width, 0);
    std::vector<int> hits;
    std::vector<std::string> sentences;
    CMKSearchRequest request;
    request.query = L"one";
    pages->search(
        request, [&](const CMKPageHit& hit) { hits.push_back(hit.page); },
        [&](const std::string& sentence) { sentences.push_back(sentence); });
    EXPECT_EQ(hits, (std::vector<int>{1, 2}));
    EXPECT_EQ(sentences, std::vector<std::string>{"page 3 cannot be read"});
}

// A search covers the request's pages only, each hit with its rectangles
// in page points and its context; a range that starts past the book is
// refused with the book's count.
TEST_F(PDFBookPagesTest, SearchCoversTheRangeAsked)
{
    const std::string path = folder.WriteFile(
        "three.pdf",
        KitPdfBook({KitPdfTextPage("(red one) Tj"), KitPdfTextPage("(red two) Tj"), KitPdfTextPage("(red three) Tj")}));
    CMKPagesOpen open;
    const auto pages = OpenPages(path, &open);
    ASSERT_NE(pages, nullptr) << open.failure;
    const struct {
        int first, last;
        std::vector<int> pages;
        std::string failure;
    } kCases[] = {{1, 0, {1, 2, 3}, ""}, {2, 2, {2}, ""}, {3, 9, {3}, ""}, {4, 0, {}, "three.pdf has only 3 pages"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.first);
        CMKSearchRequest request;
        request.query = L"red";
        request.first = c.first;
        request.last = c.last;
        std::vector<CMKPageHit> hits;
        const CMKWalk walk = pages->search(
            request, [&](const CMKPageHit& hit) { hits.push_back(hit); }, [](const std::string&) {});
        EXPECT_EQ(walk.failure, c.failure);
        std::vector<int> found;
        for (const CMKPageHit& hit : hits) {
            found.push_back(hit.page);
            ASSERT_EQ(hit.rects.size(), 1u);
            // "red" at x 10..25 on the baseline at y 80 of a 100-high page.
            EXPECT_NEAR(hit.rects[0].left, 10, 0.5);
            EXPECT_NEAR(hit.rects[0].right, 25, 0.5);
            EXPECT_EQ(hit.context.substr(static_cast<size_t>(hit.matchOffset), 3), L"red");
        }
        EXPECT_EQ(found, c.pages);
    }
}

// A protected book opens with its password only; without it, or with a
// wrong one, the answer is that a password is needed. A file that is no PDF
// says why.
TEST_F(PDFBookPagesTest, OpenAnswers)
{
    const std::string plain = folder.WriteFile("plain.pdf", KitPdfBook({KitPdfTextPage()}));
    const std::string locked = folder.Join("locked.pdf");
    ASSERT_EQ(RunQpdf({"--encrypt", "user", "owner", "128", "--use-aes=y", "--", plain, locked}), 0);
    const std::string text = folder.WriteFile("text.pdf", "plain text, no header");
    const struct {
        std::string path;
        std::optional<std::u16string> password;
        int32_t result;
        std::string failure;
    } kCases[] = {
        {plain, std::nullopt, kMKOpened, ""},
        {locked, std::nullopt, kMKOpenNeedsPassword, ""},
        {locked, u"wrong", kMKOpenNeedsPassword, ""},
        {locked, u"user", kMKOpened, ""},
        {text, std::nullopt, kMKOpenFailed,
         "cannot read text.pdf: no \"%PDF-\" header with a version in its first 1024 bytes"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path + (c.password ? " with a password" : ""));
        CMKPagesOpen open;
        const auto pages = OpenPages(c.path, &open, c.password);
        EXPECT_EQ(open.result, c.result);
        EXPECT_EQ(pages != nullptr, c.result == kMKOpened);
        EXPECT_EQ(open.failure, c.failure);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
