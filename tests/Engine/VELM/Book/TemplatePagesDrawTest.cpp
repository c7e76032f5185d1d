#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/TemplatePage.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "support/render/PixelTarget.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

// A filled rectangle in millimetres: its DrawParam and path go into res,
// its page object into a layer of its own in content.
void AddRect(int& nextID, const char* color, int x, int y, int w, int h, std::string& res, std::string& content)
{
    const int param = nextID++;
    const int path = nextID++;
    res += "<DrawParams><DrawParam ID='" + std::to_string(param) + "'><FillColor Value='" + color +
           "'/></DrawParam></DrawParams><Paths><Path ID='" + std::to_string(path) +
           "' Stroke='false' Fill='true'><AbbreviatedData>R " + std::to_string(x) + " " + std::to_string(y) + " " +
           std::to_string(w) + " " + std::to_string(h) + "</AbbreviatedData></Path></Paths>";
    const int block = nextID++;
    const int object = nextID++;
    content += "<Layer><PageBlock ID='" + std::to_string(block) + "'><PageObject ID='" + std::to_string(object) +
               "' BaseRef='" + std::to_string(path) + "' DrawParam='" + std::to_string(param) + "'/></PageBlock></Layer>";
}

class TemplatePagesDrawTest : public VelmFileTest {
protected:
    // A 30 mm square book: template 5 (background) fills the left two
    // thirds red, template 6 (foreground) the top right quarter blue; page 1
    // names both (the foreground first) over green content on the right two
    // thirds, page 2 the background one alone, page 3 none, page 4 template
    // 7, which draws nothing of its own but names template 5.
    std::string TemplatedBook()
    {
        VelmBookSpec spec;
        VelmBookContent& book = spec.documents[0].content;
        book.width = 30;
        book.height = 30;
        book.publicRes = "<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='8'/></ColorSpaces>";
        int nextID = 10;
        VelmBookTemplate background;
        background.id = 5;
        AddRect(nextID, "R 255 0 0", 0, 0, 20, 30, background.res, background.content);
        VelmBookTemplate foreground;
        foreground.id = 6;
        foreground.foreground = true;
        AddRect(nextID, "R 0 0 255", 20, 0, 10, 15, foreground.res, foreground.content);
        VelmBookTemplate chained;
        chained.id = 7;
        chained.templates = "5";
        book.templates = {background, foreground, chained};
        VelmBookPage first;
        first.templates = "6 5";
        AddRect(nextID, "R 0 255 0", 10, 0, 20, 30, first.res, first.content);
        VelmBookPage second;
        second.templates = "5";
        AddRect(nextID, "R 0 255 0", 25, 25, 5, 5, second.res, second.content);
        VelmBookPage third = second;
        third.templates.clear();
        VelmBookPage fourth = second;
        fourth.templates = "7";
        book.pages = {first, second, third, fourth};
        return Book(spec);
    }

    // Page n drawn at 96 dpi: one pixel is 25.4 / 96 mm.
    static int Render(CXEKDoc& doc, int n, PixelTarget& target)
    {
        __EK_RENDEROPTION option;
        option.nPageIndex = n;
        option.nDevType = kTargetBitmapBuffer;
        option.pDevTarget = &target.buffer;
        option.rcView = {0, 0, 30, 30};
        return doc.RenderPage(&option, nullptr);
    }

    // The pixel at a point in millimetres.
    static uint32_t At(const PixelTarget& target, double x, double y)
    {
        return target.At(static_cast<int>(x * 96 / 25.4), static_cast<int>(y * 96 / 25.4));
    }
};

} // namespace

// The document's template entries are what its pages draw: background
// templates under the content, foreground templates over it, whatever order
// the page names them in.
TEST_F(TemplatePagesDrawTest, PagesDrawTheDocumentsTemplatesAroundTheirContent)
{
    auto file = Opened(TemplatedBook());
    IXEKDoc* opened = nullptr;
    ASSERT_EQ(file->OpenDocument(&opened, 0, nullptr), 0);
    auto* doc = dynamic_cast<CXEKDoc*>(opened);
    ASSERT_NE(doc, nullptr);

    struct Probe {
        int page;
        double x;
        double y;
        uint32_t color;
    } probes[] = {
        {1, 5, 5, kRed},     // background alone
        {1, 15, 25, kGreen}, // content over the background
        {1, 25, 5, kBlue},   // foreground over the content
        {1, 25, 25, kGreen}, // content where no template reaches
        {2, 5, 5, kRed},
        {2, 22, 5, kWhite},
        {2, 27, 27, kGreen},
        {3, 5, 5, kWhite},
        {3, 27, 27, kGreen},
        {4, 5, 5, kRed}, // through the template's own template
        {4, 27, 27, kGreen},
    };
    PixelTarget pages[] = {PixelTarget(114, 114), PixelTarget(114, 114), PixelTarget(114, 114),
                           PixelTarget(114, 114)};
    for (int n = 1; n <= 4; ++n)
        ASSERT_EQ(Render(*doc, n, pages[n - 1]), 0) << n;
    for (const Probe& p : probes)
        EXPECT_EQ(At(pages[p.page - 1], p.x, p.y), p.color) << "page " << p.page << " at " << p.x << "," << p.y;

    // Both pages drew the one loaded template page.
    CXEKPage* first = doc->GetPage(1);
    CXEKPage* second = doc->GetPage(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const CXEKTemplatePage* background = doc->FindTemplatePage(5);
    ASSERT_NE(background, nullptr);
    ASSERT_EQ(first->GetChildCount(), 2u);
    EXPECT_EQ(first->GetChild(1), background->GetPage());
    EXPECT_EQ(second->GetChild(0), background->GetPage());
    doc->ReleasePage(first);
    doc->ReleasePage(second);
    file->CloseDocument(opened);
}

}  // namespace ORVIA_UNITY_ID
