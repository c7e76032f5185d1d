// Pages of real documents drawn through the document's render entry, compared
// with mutool draw at the same resolution: the share of agreeing
// pixels and the overlap of the inked areas (support/PageCompare). The
// figures of every page go to the test's output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/IDPKPage.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "support/common/Corpus.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfEngineScope.h"
#include "support/pdf/QpdfFixture.h"
#include "support/render/PageCompare.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kDpi = 150;

struct RenderCase {
    const char* book;
    int page;
    // The least agreement and ink overlap this page reaches.
    double agree;
    double ink;
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.book << " page " << c.page; }

// The page drawn whole at kDpi: its grey picture, empty when it was not drawn.
GreyPicture Draw(CDPKDoc& document, int number)
{
    IDPKPage* page = document.GetPage(number);
    if (page == nullptr)
        return {};
    DPKRect box;
    page->GetBox(kDPKBoxVisibleSize, &box);
    const double unit = page->GetUserScale() * 72;
    const double perUnit = unit * kDpi / 72;
    const int width = static_cast<int>(std::ceil((box.right - box.left) * perUnit - 1e-6));
    const int height = static_cast<int>(std::ceil((box.top - box.bottom) * perUnit - 1e-6));
    PixelTarget target(width, height, 0xFFFFFFFF, kBitmapFormatOpaque, 72);
    DPKRenderRequest request;
    request.page = number;
    request.target = &target.buffer;
    request.left = box.left;
    request.bottom = box.bottom;
    request.right = box.right;
    request.top = box.top;
    request.xScale = request.yScale = perUnit * unit;
    const int drawn = document.RenderPage(&request, nullptr);
    document.ReleasePage(page, 0);
    return drawn == -1 ? GreyOf(target.pixels.data(), width, height) : GreyPicture{};
}

class RenderCorpusTest : public testing::TestWithParam<RenderCase> {};

TEST_P(RenderCorpusTest, AgreesWithMutool)
{
    const RenderCase& c = GetParam();
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, c.book);
    ScratchFolder folder;
    const std::string picture = folder.Join("ref.pgm");
    if (RunTool("mutool", {"draw", "-q", "-r", std::to_string(kDpi), "-c", "gray", "-o", picture, path,
                           std::to_string(c.page)}) != 0)
        GTEST_SKIP() << "mutool cannot run";
    GreyPicture reference;
    ASSERT_TRUE(ReadPgm(picture, reference));

    const PdfEngineScope engine(ORVIA_PDF_RESOURCE_ROOT);
    CDPKDoc document;
    const std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(document.Open(wide.c_str(), nullptr, 0), 1);
    document.SetCacheLimit(2);
    const GreyPicture ours = Draw(document, c.page);
    ASSERT_FALSE(ours.pixels.empty());
    const PageAgreement agreement = ComparePages(ours, reference);
    std::printf("%s page %d: agree=%.4f ink_iou=%.4f\n", c.book, c.page, agreement.agree, agreement.inkIou);
    EXPECT_GE(agreement.agree, c.agree);
    EXPECT_GE(agreement.inkIou, c.ink);
}

// Pages of text, rules and drawings in four books, one Chinese. Glyphs are
// drawn at their exact size and on the pixel edge nearest their baseline, so
// pages agree on nearly every pixel; the ink differs only where the two
// renderers' anti-aliasing and hinting of glyph edges do. The pairs are the
// targets a page must meet at least.
const RenderCase kCases[] = {
    {"gri.pdf", 1, 0.999, 0.97},           {"gri.pdf", 2, 0.999, 0.96},          {"gri.pdf", 3, 0.999, 0.93},
    {"gri.pdf", 5, 0.999, 0.93},           {"gri.pdf", 12, 0.999, 0.94},         {"cplusplus.pdf", 1, 0.999, 0.94},
    {"cplusplus.pdf", 3, 0.999, 0.94},     {"cplusplus.pdf", 8, 0.999, 0.94},    {"lshort-zh-cn.pdf", 1, 0.999, 0.95},
    {"lshort-zh-cn.pdf", 4, 0.999, 0.97},  {"lshort-zh-cn.pdf", 7, 0.999, 0.95}, {"lshort-zh-cn.pdf", 9, 0.999, 0.95},
    {"lshort-zh-cn.pdf", 10, 0.999, 0.95}, {"texproposal.pdf", 1, 0.999, 0.96},  {"texproposal.pdf", 4, 0.999, 0.95},
    {"texproposal.pdf", 11, 0.999, 0.95},  {"texproposal.pdf", 7, 0.998, 0.90},
};

std::string CaseName(const testing::TestParamInfo<RenderCase>& info)
{
    std::string name = info.param.book;
    name = name.substr(0, name.find('.'));
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name + "_page" + std::to_string(info.param.page);
}

INSTANTIATE_TEST_SUITE_P(Pages, RenderCorpusTest, testing::ValuesIn(kCases), CaseName);

} // namespace

}  // namespace ORVIA_UNITY_ID
