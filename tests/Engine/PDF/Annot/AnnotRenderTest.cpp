// Annotation appearances drawn with their page through the document's render
// entry, checked by pixel probes: where the fit puts them, and which ones
// are hidden (SetVisible, the Hidden and NoView flags). The pictures are
// kept under device-scenes/pdf-annot-*.png in the build tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Annot/AnnotList.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfFileBuilder.h"
#include "support/pdf/PdfPagesFile.h"
#include "support/pdf/QpdfFixture.h"
#include "support/render/PageCompare.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

struct Probe {
    int x, y; // pixels of a 200 x 100 page at one pixel per unit
    uint32_t color;
};

// A Square annotation over rect with a normal appearance (object number)
// of the given stream entries and content.
struct Mark {
    std::string entries; // of the annotation dictionary
    std::string stream;  // of the appearance stream's dictionary
    std::string content;
};

class AnnotRenderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DPKInit(nullptr), 0); }
    void TearDown() override
    {
        document.reset();
        DPKDestroy();
    }

    // A 200 x 100 page with the marks as its Annots.
    void Open(const std::vector<Mark>& marks)
    {
        std::vector<std::pair<int, std::string>> objects;
        std::string annots;
        for (size_t i = 0; i < marks.size(); ++i) {
            const int number = 10 + static_cast<int>(i);
            annots += "<</Subtype/Square" + marks[i].entries + "/AP<</N " + std::to_string(number) + " 0 R>>>> ";
            objects.emplace_back(number, "<<" + marks[i].stream + "/Length " +
                                             std::to_string(marks[i].content.size()) + ">>stream\n" +
                                             marks[i].content + "\nendstream");
        }
        PdfTestPage page;
        page.entries = "/Annots[" + annots + "]";
        folder.WriteFile("annots.pdf", PdfPagesFile({page}, "", objects));
        document = std::make_unique<CDPKDoc>();
        const std::wstring path = folder.WideJoin("annots.pdf");
        ASSERT_EQ(document->Open(path.c_str(), nullptr, 0), 1);
    }

    CDPKPage* Page() { return static_cast<CDPKPage*>(document->GetPage(1)->GetInterface(kDPKPageInterfaceObject)); }

    void Render(PixelTarget& target)
    {
        DPKRenderRequest request;
        request.page = 1;
        request.target = &target.buffer;
        request.right = 200;
        request.top = 100;
        request.xScale = request.yScale = 1;
        ASSERT_EQ(document->RenderPage(&request, nullptr), -1);
    }

    static void ExpectProbes(const PixelTarget& target, const std::vector<Probe>& probes, const std::string& scene)
    {
        target.SavePNG("pdf-annot-" + scene);
        for (const Probe& p : probes)
            EXPECT_TRUE(NearColor(target.At(p.x, p.y), p.color, 8))
                << scene << " at " << p.x << "," << p.y << ": " << std::hex << target.At(p.x, p.y);
    }

    ScratchFolder folder;
    std::unique_ptr<CDPKDoc> document;
};

// A BBox in page coordinates with an identity Matrix draws where it stands;
// a BBox at the origin is moved onto the rectangle and stretched to it; a
// quarter-turned Matrix still fills the rectangle.
TEST_F(AnnotRenderTest, AppearancesFitTheirRectangles)
{
    Open({{"/Rect[100 40 120 60]", "/BBox[100 40 120 60]/Matrix[1 0 0 1 0 0]", "0 0 1 rg 100 40 20 20 re f"},
          {"/Rect[10 10 50 30]", "/BBox[0 0 20 10]", "1 0 0 rg 0 0 20 10 re f"},
          {"/Rect[150 10 190 30]", "/BBox[0 0 20 40]/Matrix[0 1 -1 0 0 0]", "0 0 1 rg 0 0 20 40 re f"}});
    PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
    Render(target);
    ExpectProbes(target,
                 {{110, 50, kBlue}, {101, 41, kBlue}, {118, 58, kBlue}, {98, 50, kWhite}, {122, 50, kWhite},
                  {30, 80, kRed}, {12, 72, kRed}, {48, 88, kRed}, {52, 80, kWhite}, {30, 68, kWhite},
                  {170, 80, kBlue}, {152, 72, kBlue}, {188, 88, kBlue}, {148, 80, kWhite}, {170, 68, kWhite}},
                 "fit");
}

// Hidden (2) and NoView (32) annotations and one hidden by SetVisible are
// not drawn; Print (4) is; the flags are still reported.
TEST_F(AnnotRenderTest, HiddenAnnotationsAreNotDrawn)
{
    const std::string red = "1 0 0 rg 0 0 20 20 re f";
    const std::string box = "/BBox[0 0 20 20]";
    Open({{"/Rect[10 10 30 30]/F 2", box, red},
          {"/Rect[40 10 60 30]/F 32", box, red},
          {"/Rect[70 10 90 30]/F 4", box, red},
          {"/Rect[100 10 120 30]", box, red},
          {"/Rect[130 10 150 30]/F 34", box, red}});
    IDPKAnnotList* list = Page()->GetAnnotList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 5);
    EXPECT_EQ(list->GetAt(0)->GetFlags(), 2);
    list->GetAt(3)->SetVisible(false);
    PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
    Render(target);
    ExpectProbes(target, {{20, 80, kWhite}, {50, 80, kWhite}, {80, 80, kRed}, {110, 80, kWhite}, {140, 80, kWhite}},
                 "hidden");

    // The recorded display list holds only the shown appearance's path.
    ASSERT_EQ(Page()->RecordDisplayList(), 1);
    ASSERT_NE(Page()->DisplayList(), nullptr);
    const int shown = Page()->DisplayList()->ItemCount();
    list = Page()->GetAnnotList();
    list->GetAt(3)->SetVisible(true);
    ASSERT_EQ(Page()->RecordDisplayList(), 1);
    EXPECT_GT(shown, 0);
    EXPECT_EQ(Page()->DisplayList()->ItemCount(), 2 * shown);
}

// Blank pages that only carry notes (Contents absent, null or a reference
// to nothing; Resources or none) load as empty pages: the annotations are
// listed and their appearances drawn. The first is also compared with
// mutool's drawing of the same file.
TEST_F(AnnotRenderTest, AnnotationsOfABlankPageAreDrawn)
{
    struct Case {
        const char* name;
        std::string entries; // of the page dictionary
    };
    const Case cases[] = {
        {"no contents", ""},
        {"contents null", "/Contents null"},
        {"contents a reference to nothing", "/Contents 40 0 R"},
        {"resources without contents", "/Resources<</ProcSet[/PDF]>>"},
    };
    const std::string appearance = "1 0 0 rg 0 0 40 30 re f 0 0 1 rg 30 20 10 10 re f";
    for (const Case& c : cases) {
        PdfFileBuilder b("%PDF-1.7\n");
        b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
        b.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
        b.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]" + c.entries + "/Annots[4 0 R]>>");
        b.Object(4, "<</Type/Annot/Subtype/Square/Rect[20 20 100 80]/C[1 0 0]/AP<</N 5 0 R>>>>");
        b.Stream(5, "/Type/XObject/Subtype/Form/BBox[0 0 40 30]", appearance);
        const int64_t xref = b.XrefTable(6);
        b.Trailer("/Size 6/Root 1 0 R");
        b.StartXref(xref);
        folder.WriteFile("blank.pdf", b.Text());
        document = std::make_unique<CDPKDoc>();
        const std::wstring path = folder.WideJoin("blank.pdf");
        ASSERT_EQ(document->Open(path.c_str(), nullptr, 0), 1) << c.name;
        IDPKAnnotList* list = Page()->GetAnnotList();
        ASSERT_NE(list, nullptr) << c.name;
        ASSERT_EQ(list->GetCount(), 1) << c.name;
        EXPECT_EQ(list->GetAt(0)->GetKind(), kDPKAnnotSquare) << c.name;

        PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
        Render(target);
        // The appearance is stretched twice onto the rectangle: red, with a
        // blue square in its top right corner.
        ExpectProbes(target, {{40, 60, kRed}, {90, 30, kBlue}, {21, 79, kRed}, {10, 50, kWhite}, {110, 50, kWhite},
                              {60, 15, kWhite}, {60, 85, kWhite}},
                     std::string("blank-") + c.name);
        // A blank page has no text, but a text page all the same.
        EXPECT_NE(Page()->GetTextPage(), nullptr) << c.name;

        if (&c == &cases[0]) {
            const std::string picture = folder.Join("ref.pgm");
            if (RunTool("mutool", {"draw", "-q", "-r", "72", "-c", "gray", "-o", picture, folder.Join("blank.pdf"),
                                   "1"}) != 0) {
                std::printf("mutool cannot run: the drawing is not compared\n");
            } else {
                GreyPicture reference;
                ASSERT_TRUE(ReadPgm(picture, reference));
                const PageAgreement agreement =
                    ComparePages(GreyOf(target.pixels.data(), target.width, target.height), reference);
                std::printf("blank page: agree=%.4f ink_iou=%.4f\n", agreement.agree, agreement.inkIou);
                EXPECT_GE(agreement.agree, 0.99);
                EXPECT_GE(agreement.inkIou, 0.75);
            }
        }
        document.reset();
    }
}

// A page drawn once is drawn again from its render cache: hiding an
// annotation after that, and showing it again, shows at the next drawing.
TEST_F(AnnotRenderTest, VisibilityChangesShowAtTheNextDrawing)
{
    const std::string box = "/BBox[0 0 20 20]";
    Open({{"/Rect[10 10 30 30]", box, "1 0 0 rg 0 0 20 20 re f"},
          {"/Rect[40 10 60 30]", box, "0 0 1 rg 0 0 20 20 re f"},
          {"/Rect[70 10 90 30]/F 2", box, "1 0 0 rg 0 0 20 20 re f"}});
    IDPKAnnotList* list = Page()->GetAnnotList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 3);
    struct Step {
        const char* name;
        int annotation; // -1: none changed
        bool visible;
        uint32_t first, second, third;
    };
    const Step steps[] = {
        {"drawn", -1, true, kRed, kBlue, kWhite},
        {"first hidden", 0, false, kWhite, kBlue, kWhite},
        {"second hidden too", 1, false, kWhite, kWhite, kWhite},
        {"first shown again", 0, true, kRed, kWhite, kWhite},
        {"second shown again", 1, true, kRed, kBlue, kWhite},
        // SetVisible does not lift the Hidden flag.
        {"flagged one set visible", 2, true, kRed, kBlue, kWhite},
    };
    for (const Step& step : steps) {
        if (step.annotation >= 0)
            list->GetAt(static_cast<unsigned>(step.annotation))->SetVisible(step.visible);
        PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
        Render(target);
        ExpectProbes(target, {{20, 80, step.first}, {50, 80, step.second}, {80, 80, step.third}},
                     std::string("visibility-") + step.name);
        // Drawn from the cache: the page content and three appearances.
        ASSERT_NE(Page()->GetRenderCache(), nullptr);
        EXPECT_EQ(Page()->GetRenderCache()->GetEntryCount(), 4) << step.name;
    }

    // Annotations removed from the list are no longer drawn.
    static_cast<CDPKAnnotListEditor*>(Page()->AnnotList()->GetEditor())->RemoveAllAnnots();
    PixelTarget target(200, 100, kWhite, kBitmapFormatOpaque, 72);
    Render(target);
    ExpectProbes(target, {{20, 80, kWhite}, {50, 80, kWhite}}, "visibility-removed");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
