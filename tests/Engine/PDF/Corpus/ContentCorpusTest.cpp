// Every page of every corpus document interpreted and drawn, small: no page
// may fail, and the books' pages must show ink (their text above all).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/IDPKPage.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "support/common/Corpus.h"
#include "support/pdf/PdfCorpusDocument.h"
#include "support/pdf/PdfEngineScope.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// Small enough to go through thousands of pages quickly, large enough that
// a line of text leaves grey pixels.
constexpr double kDpi = 12;

class ContentCorpusTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ContentCorpusTest, EveryPageIsInterpretedAndDrawn)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    // Declared before the document, so it is destroyed after it and the engine outlives what was
    // opened through it.
    const PdfEngineScope engine(ORVIA_PDF_RESOURCE_ROOT);
    CDPKDoc document;
    const std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(document.Open(wide.c_str(), nullptr, 0), 1);
    document.SetCacheLimit(2);
    const int pages = document.GetPageCount();
    ASSERT_GT(pages, 0);
    int failed = 0;
    int inked = 0;
    for (int number = 1; number <= pages; ++number) {
        IDPKPage* page = document.GetPage(number);
        ASSERT_NE(page, nullptr) << "page " << number;
        DPKRect box;
        page->GetBox(kDPKBoxVisibleSize, &box);
        const double unit = page->GetUserScale() * 72;
        // Pixels per box unit. A user scale of 1/72, for instance, makes unit 1 and this 1/6, so a
        // box 612 wide gives a bitmap of 102 pixels.
        const double perUnit = unit * kDpi / 72;
        // Rounding up keeps a partly covered last column, and the minimum of 1 gives even an empty
        // box a bitmap.
        const int width = std::max(1, static_cast<int>(std::ceil((box.right - box.left) * perUnit)));
        const int height = std::max(1, static_cast<int>(std::ceil((box.top - box.bottom) * perUnit)));
        PixelTarget target(width, height, 0xFFFFFFFF, kBitmapFormatOpaque, 72);
        DPKRenderRequest request;
        request.page = number;
        request.target = &target.buffer;
        request.left = box.left;
        request.bottom = box.bottom;
        request.right = box.right;
        request.top = box.top;
        request.xScale = request.yScale = perUnit * unit;
        // RenderPage answers -1 for success. A failed page is reported and counted, and the loop
        // goes on to the next one.
        if (document.RenderPage(&request, nullptr) != -1) {
            ++failed;
            ADD_FAILURE() << GetParam() << " page " << number << " was not drawn";
        }
        // The target starts out white, so fewer white pixels than its area means that something
        // was drawn.
        if (target.Count(0xFFFFFFFF) < width * height)
            ++inked;
        document.ReleasePage(page, 0);
    }
    std::printf("%s: %d pages, %d with ink\n", GetParam(), pages, inked);
    EXPECT_EQ(failed, 0);
    // Integer division rounds the bound down: of 25 pages 22 must show ink, and a document of one
    // page passes with none.
    EXPECT_GE(inked, pages * 9 / 10) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Corpus, ContentCorpusTest, ::testing::ValuesIn(kPdfCorpusDocuments), PdfCorpusTestName);

} // namespace

}  // namespace ORVIA_UNITY_ID
