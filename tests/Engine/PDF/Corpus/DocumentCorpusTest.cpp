// Real documents opened through the document interface: the page count qpdf
// counts, and every page's MediaBox, CropBox and rotation as poppler's
// pdfinfo reports them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "support/common/Corpus.h"
#include "support/pdf/PdfCorpusDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

// Runs a shell command and returns what it prints. The exit status is dropped, so a missing
// program and one that prints nothing both give an empty string, which the test takes as its
// reason to skip.
std::string Output(const std::string& command)
{
    std::string text;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return text;
    char buffer[65536];
    // Only the n bytes just read are appended, since fread puts no terminator after them.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    pclose(pipe);
    return text;
}

struct PopplerPage {
    double media[4] = {};
    double crop[4] = {};
    // Stays -1 when no "rot" line was read, so a missing line cannot pass for a rotation of 0.
    int rotate = -1;
};

// pdfinfo -box's page lines by page number.
std::map<int, PopplerPage> PopplerPages(const std::string& path, int pages)
{
    std::map<int, PopplerPage> result;
    std::istringstream lines(Output("pdfinfo -f 1 -l " + std::to_string(pages) + " -box '" + path + "' 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        int page = 0;
        char what[16] = {};
        double a = 0, b = 0, c = 0, d = 0;
        // A line such as "Page 3 MediaBox: 0.00 0.00 612.00 792.00" fills all six fields. A "rot"
        // line stops after four and falls to the second pattern. The width 15 leaves room for the
        // terminator in what.
        if (std::sscanf(line.c_str(), "Page %d %15[A-Za-z]: %lf %lf %lf %lf", &page, what, &a, &b, &c, &d) == 6) {
            // The map makes an entry only for the two names compared here; the lines of other
            // boxes give a null pointer and are dropped.
            double* box = std::string(what) == "MediaBox" ? result[page].media
                          : std::string(what) == "CropBox" ? result[page].crop
                                                           : nullptr;
            if (box != nullptr) {
                box[0] = a;
                box[1] = b;
                box[2] = c;
                box[3] = d;
            }
        } else {
            int rotate = 0;
            if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rotate) == 2)
                result[page].rotate = rotate;
        }
    }
    return result;
}

using DocumentCorpusTest = PdfCorpusTest;

TEST_P(DocumentCorpusTest, PagesAndBoxesAsQpdfAndPdfinfoSeeThem)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    const std::string npages = Output("qpdf --show-npages '" + path + "' 2>/dev/null");
    if (npages.empty())
        GTEST_SKIP() << "qpdf is not installed";
    const int pages = std::stoi(npages);

    CDPKDoc document;
    const std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(document.Open(wide.c_str(), nullptr, 0), 1);
    ASSERT_EQ(document.GetPageCount(), pages);

    const std::map<int, PopplerPage> poppler = PopplerPages(path, pages);
    if (poppler.empty())
        GTEST_SKIP() << "pdfinfo is not installed";
    // Checked before the loop because poppler.at throws for a page number that is not in the map.
    ASSERT_EQ(static_cast<int>(poppler.size()), pages);
    for (int n = 1; n <= pages; ++n) {
        IDPKPage* page = document.GetPage(n);
        ASSERT_NE(page, nullptr) << n;
        // The attributes are read from the concrete page class, which is reached through interface
        // id 0.
        const CDPKPageAttributes* attributes = static_cast<CDPKPage*>(page->GetInterface(0))->Attributes();
        const PopplerPage& expected = poppler.at(n);
        const DPKRect& media = attributes->MediaBox();
        const DPKRect& visible = attributes->VisibleBox();
        // Same order as pdfinfo's four numbers: left, bottom, right, top.
        const double ours[2][4] = {{media.left, media.bottom, media.right, media.top},
                                   {visible.left, visible.bottom, visible.right, visible.top}};
        for (int i = 0; i < 4; ++i) {
            // pdfinfo prints two decimals, so rounding alone can shift a value by 0.005; the
            // tolerance is just above that.
            EXPECT_NEAR(ours[0][i], expected.media[i], 0.006) << "page " << n << " MediaBox " << i;
            // The visible box is the one held against pdfinfo's CropBox.
            EXPECT_NEAR(ours[1][i], expected.crop[i], 0.006) << "page " << n << " CropBox " << i;
        }
        EXPECT_EQ(page->GetRotation(), expected.rotate) << "page " << n;
        document.ReleasePage(page, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, DocumentCorpusTest, ::testing::ValuesIn(kPdfCorpusDocuments), PdfCorpusTestName);

} // namespace

}  // namespace ORVIA_UNITY_ID
