// Do, sh, BI's image, the pattern colours and gs with a soft mask, run as
// content strings on the one-page double with a form, an image, a tiling
// pattern, a shading and an ExtGState with a soft mask among its resources.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/TilingPattern.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "support/pdf/PaintedItemPainter.h"
#include "support/pdf/PdfContentPage.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfStreamFile.h"
#include "support/pdf/PdfValueBuilder.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// The page's user space (y up) to its pixels.
const DPKMatrix kToDevice{1, 0, 0, -1, 0, 100};

class XObjectFixture : public ::testing::Test {
protected:
    XObjectFixture()
    {
        // Fm1 draws itself through its own resources; FmA and FmB draw each
        // other.
        doc.Put(50, 0, Form("/Fm1 Do 0 0 1 1 re f", doc.Dict({{"XObject", doc.Dict({{"Fm1", PdfRef(50, 0)}})}})));
        doc.Put(51, 0, Form("/FmB Do 0 0 2 2 re f", doc.Dict({{"XObject", doc.Dict({{"FmB", PdfRef(52, 0)}})}})));
        doc.Put(52, 0, Form("/FmA Do 0 0 3 3 re f", doc.Dict({{"XObject", doc.Dict({{"FmA", PdfRef(51, 0)}})}})));
        // P1: black 5 x 5 squares every 10 units; P2 paints with itself; P3
        // is uncoloured.
        doc.Put(60, 0, Pattern("0 g 0 0 5 5 re f", 1));
        doc.Put(
            61, 0,
            Pattern("/Pattern cs /P2 scn 0 0 5 5 re f", 1, doc.Dict({{"Pattern", doc.Dict({{"P2", PdfRef(61, 0)}})}})));
        doc.Put(62, 0, Pattern("0 0 5 5 re f", 2));
        doc.Put(63, 0, Pattern("/Fm0 Do", 1));
        // Mask groups: white over the left half; one that sets its own mask.
        doc.Put(80, 0, MaskGroup("1 g 0 0 100 100 re f"));
        doc.Put(81, 0, MaskGroup("/SMself gs 1 g 0 0 200 100 re f"));
        // Images decode from stream objects over a file.
        const size_t grey = file.Add({0x00, 0xff});
        const size_t stencil = file.Add({0x40});
        image = file.Stream(grey,
                            doc.Dict({{"Subtype", doc.NameValue("Image")},
                                      {"Width", PdfInteger(2)},
                                      {"Height", PdfInteger(1)},
                                      {"ColorSpace", doc.NameValue("DeviceGray")},
                                      {"BitsPerComponent", PdfInteger(8)},
                                      {"Length", PdfInteger(2)}}),
                            70);
        mask = file.Stream(stencil,
                           doc.Dict({{"Subtype", doc.NameValue("Image")},
                                     {"Width", PdfInteger(2)},
                                     {"Height", PdfInteger(1)},
                                     {"ImageMask", PdfBool(true)},
                                     {"Length", PdfInteger(1)}}),
                           71);
    }
    ~XObjectFixture() override
    {
        page.reset();
        interpreter.reset();
        image.Drop();
        mask.Drop();
        doc.Clear();
    }
    CDPKValue MaskGroup(const std::string& content)
    {
        return PdfStreamOf(doc.Dict({{"Subtype", doc.NameValue("Form")},
                                     {"BBox", PdfNumbers({0, 0, 200, 100})},
                                     {"Group", doc.Dict({{"S", doc.NameValue("Transparency")},
                                                         {"CS", doc.NameValue("DeviceGray")}})}}),
                           content);
    }
    CDPKValue SoftMask(int group, double backdrop, bool inverted)
    {
        CDPKValue mask =
            doc.Dict({{"S", doc.NameValue("Luminosity")}, {"G", PdfRef(group, 0)}, {"BC", PdfNumbers({backdrop})}});
        if (inverted)
            mask.GetDict()->Set(doc.Name("TR"), doc.Dict({{"FunctionType", PdfInteger(2)},
                                                          {"Domain", PdfNumbers({0, 1})},
                                                          {"C0", PdfNumbers({1})},
                                                          {"C1", PdfNumbers({0})},
                                                          {"N", PdfInteger(1)}}));
        return doc.Dict({{"SMask", mask}});
    }
    CDPKValue Pattern(const std::string& content, int paintType, CDPKValue resources = CDPKValue())
    {
        CDPKValue dict = doc.Dict({{"PatternType", PdfInteger(1)},
                                   {"PaintType", PdfInteger(paintType)},
                                   {"BBox", PdfNumbers({0, 0, 10, 10})},
                                   {"XStep", PdfInteger(10)},
                                   {"YStep", PdfInteger(10)}});
        if (!resources.IsNone())
            dict.GetDict()->Set(doc.Name("Resources"), resources);
        return PdfStreamOf(dict, content);
    }
    CDPKValue Form(const std::string& content, CDPKValue resources = CDPKValue())
    {
        CDPKValue dict = doc.Dict({{"Subtype", doc.NameValue("Form")}, {"BBox", PdfNumbers({0, 0, 200, 100})}});
        if (!resources.IsNone())
            dict.GetDict()->Set(doc.Name("Resources"), resources);
        return PdfStreamOf(dict, content);
    }
    CDPKValue Resources()
    {
        const CDPKValue axial = doc.Dict({{"ShadingType", PdfInteger(2)},
                                          {"ColorSpace", doc.NameValue("DeviceRGB")},
                                          {"Coords", PdfNumbers({0, 0, 200, 0})},
                                          {"Function", doc.Dict({{"FunctionType", PdfInteger(2)},
                                                                 {"Domain", PdfNumbers({0, 1})},
                                                                 {"C0", PdfNumbers({1, 0, 0})},
                                                                 {"C1", PdfNumbers({0, 0, 1})},
                                                                 {"N", PdfInteger(1)}})}});
        return doc.Dict({
            {"XObject", doc.Dict({{"Im0", image},
                                  {"Fm0", Form("0 1 0 rg 0 0 100 100 re f")},
                                  {"Fm1", PdfRef(50, 0)},
                                  {"FmA", PdfRef(51, 0)},
                                  {"Nested", Form("/Fm0 Do")},
                                  {"Blue", Form("0 0 1 rg 0 0 200 100 re f")},
                                  {"Mask0", mask},
                                  {"Other", PdfStreamOf(doc.Dict({{"Subtype", doc.NameValue("PS")}}), "")}})},
            {"Pattern", doc.Dict({{"P1", PdfRef(60, 0)},
                                  {"P2", PdfRef(61, 0)},
                                  {"P3", PdfRef(62, 0)},
                                  {"P4", PdfRef(63, 0)},
                                  {"PS", doc.Dict({{"PatternType", PdfInteger(2)}, {"Shading", axial}})}})},
            {"ColorSpace", doc.Dict({{"CSp", doc.Array({doc.NameValue("Pattern"), doc.NameValue("DeviceRGB")})}})},
            {"Shading", doc.Dict({{"Sh0", axial}})},
            {"ExtGState", doc.Dict({{"SM1", SoftMask(80, 0, false)},
                                    {"SMwhite", SoftMask(80, 1, false)},
                                    {"SMinverted", SoftMask(80, 0, true)},
                                    {"SMself", SoftMask(81, 0, false)},
                                    {"SMnone", doc.Dict({{"SMask", doc.NameValue("None")}})}})},
        });
    }
    void RunPage(const std::string& text, int mode = DPK_MODE_RENDER)
    {
        page = std::make_unique<PageDouble>(doc, PdfStreamOf(doc.Dict({}), text), Resources());
        interpreter = std::make_unique<CDPKContentInterpreter>();
        interpreter->RunPage(page.get(), mode);
    }
    std::string Kinds() { return page->target.batches.empty() ? "" : page->target.Kinds(0); }
    const std::vector<DPKPaintedItem>& Items() { return page->target.batches.at(0).items; }
    // The items a form item holds after the run for its state.
    std::vector<DPKPaintedItem> FormItems(const DPKPaintedItem& item)
    {
        auto* form = static_cast<CDPKForm*>(item.object);
        std::vector<DPKPaintedItem> items;
        if (!form->Render(nullptr, item.state, nullptr, DPK_MODE_RENDER))
            return items;
        const CDPKResourceUseList* list = form->FindUseList(item.state);
        for (int i = 0; list != nullptr && i < list->Count(); ++i) {
            items.emplace_back();
            list->GetAt(i, items.back());
        }
        return items;
    }

    PdfStreamAccessScope access;
    CPdfDocumentDouble doc;
    PdfStreamFile file{doc};
    CDPKValue image;
    CDPKValue mask;
    std::unique_ptr<PageDouble> page;
    std::unique_ptr<CDPKContentInterpreter> interpreter;
};

} // namespace

TEST_F(XObjectFixture, PaintedItemsOfDoShAndInlineImages)
{
    const struct {
        const char* content;
        const char* kinds;
    } cases[] = {
        {"/Im0 Do", "i"},
        {"/Fm0 Do", "f"},
        {"/Sh0 sh", "s"},
        // A path under construction is finished unpainted before the object.
        {"0 0 5 5 re /Im0 Do", "pi"},
        {"0 0 5 5 re /Sh0 sh", "ps"},
        {"/Missing Do /Missing sh /Other Do (text) Do", ""},
        {"BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI 0 0 1 1 re f", "ip"},
        // An image that does not load paints nothing; the content after it
        // still runs.
        {"BI /W 0 /H 1 /CS /G /BPC 8 ID \x01 EI 0 0 1 1 re f", "p"},
        {"/Fm0 Do /Fm0 Do /Im0 Do", "ffi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        RunPage(c.content);
        EXPECT_EQ(Kinds(), c.kinds);
    }
    // The same name twice is one object; a repeated inline image is the one
    // decoded copy.
    RunPage("/Fm0 Do /Fm0 Do BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI");
    ASSERT_EQ(Kinds(), "ffii");
    EXPECT_EQ(Items()[0].object, Items()[1].object);
    EXPECT_EQ(Items()[2].object, Items()[3].object);
    EXPECT_NE(Items()[0].state, Items()[1].state);
}

TEST_F(XObjectFixture, AFormRunsAtOnceInsideAnotherForm)
{
    RunPage("/Nested Do");
    ASSERT_EQ(Kinds(), "f");
    const std::vector<DPKPaintedItem> outer = FormItems(Items()[0]);
    ASSERT_EQ(DPKItemKinds(outer), "f");
    // The inner form already ran for its state during the outer run.
    auto* inner = static_cast<CDPKForm*>(outer[0].object);
    EXPECT_EQ(inner->GetFlags(), CDPKForm::kRendered);
    EXPECT_EQ(DPKItemKinds(FormItems(outer[0])), "p");
}

// A form that reaches itself, directly or through another form, paints its
// own content once and stops at its second entry; the chain never holds the
// form itself, so drawing it ends too.
TEST_F(XObjectFixture, SelfReferencingFormsEnd)
{
    for (const char* content : {"/Fm1 Do", "/FmA Do"}) {
        SCOPED_TRACE(content);
        RunPage(content);
        ASSERT_EQ(Kinds(), "f");
        std::vector<DPKPaintedItem> level = FormItems(Items()[0]);
        int depth = 0;
        while (!level.empty() && level[0].object->GetKind() == kDPKResourceForm) {
            ++depth;
            level = FormItems(level[0]);
        }
        EXPECT_LE(depth, 1);
        EXPECT_EQ(DPKItemKinds(level), "p");
        PixelTarget pixels(200, 100);
        CPDFDrawDevice device;
        CDrawCanvas* canvas = device.CreateTargetCanvas(1, &pixels.buffer, nullptr, nullptr);
        PaintItems(device, canvas, Items(), kToDevice);
        device.ReleaseCanvas(canvas);
        EXPECT_EQ(pixels.At(0, 99), 0xFF000000u);
    }
}

TEST_F(XObjectFixture, DrawnItemsReachThePage)
{
    RunPage("/Sh0 sh /Fm0 Do");
    PixelTarget pixels(200, 100);
    CPDFDrawDevice device;
    CDrawCanvas* canvas = device.CreateTargetCanvas(1, &pixels.buffer, nullptr, nullptr);
    PaintItems(device, canvas, Items(), kToDevice);
    device.ReleaseCanvas(canvas);
    // The shading runs red to blue from left to right over the whole page;
    // the form's green square covers its left half.
    EXPECT_EQ(pixels.At(50, 50), 0xFF00FF00u);
    EXPECT_TRUE(NearColor(pixels.At(198, 50), 0xFF0000FF, 8)) << std::hex << pixels.At(198, 50);
    pixels.SavePNG("pdf-content-do-sh");
}

TEST_F(XObjectFixture, PatternColoursRecordTheCellOnce)
{
    const struct {
        const char* content;
        const char* kinds;
    } cases[] = {
        {"/Pattern cs /P1 scn 0 0 200 100 re f", "Pp"},
        // A second selection neither records the cell again nor paints a
        // second pattern item.
        {"/Pattern cs /P1 scn /P1 scn /Pattern CS /P1 SCN", "P"},
        {"/Pattern cs /PS scn 0 0 5 5 re f", "p"},
        {"/Pattern cs /Missing scn 0 0 5 5 re f", "p"},
        {"/DeviceRGB cs /P1 scn", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        RunPage(c.content);
        EXPECT_EQ(Kinds(), c.kinds);
    }
    RunPage("q /Pattern cs /P1 scn Q 0 0 1 1 re f");
    // The cell's state is its own, in the page's default space.
    const DPKPaintedItem& pattern = Items().at(1);
    ASSERT_EQ(pattern.object->GetKind(), kDPKResourceTilingPattern);
    EXPECT_EQ(pattern.state->patternCell, 1);
    auto* tiling = static_cast<CDPKTilingPattern*>(pattern.object);
    ASSERT_NE(tiling->GetRecordedCell(), nullptr);
    EXPECT_EQ(DPKItemKinds(*tiling->GetRecordedCell()), "p");
    // q and Q around the selection keep the save depth of the page.
    EXPECT_EQ(interpreter->GetState()->GetSaveDepth(), 0);
}

// A pattern whose cell selects the pattern itself records once and stops.
TEST_F(XObjectFixture, SelfReferencingPatternsEnd)
{
    RunPage("/Pattern cs /P2 scn 0 0 200 100 re f");
    ASSERT_EQ(Kinds(), "Pp");
    auto* outer = static_cast<CDPKTilingPattern*>(Items()[0].object);
    ASSERT_NE(outer->GetRecordedCell(), nullptr);
    const std::string cell = DPKItemKinds(*outer->GetRecordedCell());
    EXPECT_EQ(cell, "Pp");
    DPKPaintedItem inner;
    outer->GetRecordedCell()->GetAt(0, inner);
    auto* innerPattern = static_cast<CDPKTilingPattern*>(inner.object);
    EXPECT_TRUE(innerPattern->GetRecordedCell() == nullptr || innerPattern->GetRecordedCell()->Count() == 0);
    PixelTarget pixels(200, 100);
    CPDFDrawDevice device;
    CDrawCanvas* canvas = device.CreateTargetCanvas(1, &pixels.buffer, nullptr, nullptr);
    PaintItems(device, canvas, Items(), kToDevice);
    device.ReleaseCanvas(canvas);
}

// Fills, strokes and stencils painted with a tiling pattern: squares every
// 10 units where the pattern paints, the page where it does not.
TEST_F(XObjectFixture, TilingPatternsPaintFillsStrokesAndStencils)
{
    const struct {
        const char* what;
        const char* content;
        // user-space probes: (x, y, colour)
        std::vector<std::tuple<int, int, uint32_t>> probes;
    } cases[] = {
        {"fill",
         "/Pattern cs /P1 scn 0 0 200 100 re f",
         {{2, 2, 0xFF000000}, {7, 7, 0xFFFFFFFF}, {152, 82, 0xFF000000}, {157, 87, 0xFFFFFFFF}}},
        {"uncoloured fill",
         "/CSp cs 1 0 0 /P3 scn 0 0 200 100 re f",
         {{2, 2, 0xFFFF0000}, {7, 7, 0xFFFFFFFF}, {122, 42, 0xFFFF0000}}},
        {"stroke",
         "/Pattern CS /P1 SCN 20 w 0 50 m 200 50 l S",
         {{2, 42, 0xFF000000}, {7, 47, 0xFFFFFFFF}, {2, 82, 0xFFFFFFFF}}},
        {"stencil",
         "/Pattern cs /P1 scn q 200 0 0 100 0 0 cm /Mask0 Do Q",
         {{2, 2, 0xFF000000}, {92, 52, 0xFF000000}, {7, 7, 0xFFFFFFFF}, {102, 2, 0xFFFFFFFF}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunPage(c.content);
        PixelTarget pixels(200, 100);
        CPDFDrawDevice device;
        CDrawCanvas* canvas = device.CreateTargetCanvas(1, &pixels.buffer, nullptr, nullptr);
        PaintItems(device, canvas, Items(), kToDevice);
        device.ReleaseCanvas(canvas);
        pixels.SavePNG(std::string("pdf-content-pattern-") + c.what);
        for (const auto& [x, y, color] : c.probes)
            EXPECT_EQ(pixels.At(x, 99 - y), color) << x << "," << y;
    }
}

// gs with a soft mask: the mask group is drawn into the mask, and the forms
// painted after it are masked by its luminosity.
TEST_F(XObjectFixture, SoftMasksMaskTheFormsPaintedAfterThem)
{
    const uint32_t blue = 0xFF0000FF;
    const uint32_t white = 0xFFFFFFFF;
    const struct {
        const char* what;
        const char* content;
        const char* kinds;
        uint32_t left;
        uint32_t right;
    } cases[] = {
        {"mask", "/SM1 gs /Blue Do", "ff", blue, white},
        // A white backdrop lets everything through.
        {"white backdrop", "/SMwhite gs /Blue Do", "ff", blue, blue},
        // The transfer function maps the mask's 0..1 onto 1..0.
        {"transfer", "/SMinverted gs /Blue Do", "ff", white, blue},
        {"none clears the mask", "/SM1 gs /SMnone gs /Blue Do", "ff", blue, blue},
        {"q Q ends the mask", "q /SM1 gs Q /Blue Do", "cfcf", blue, blue},
        // A mask group that sets its own mask stops there.
        {"self", "/SMself gs /Blue Do", "ff", blue, blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunPage(c.content);
        EXPECT_EQ(Kinds(), c.kinds);
        PixelTarget pixels(200, 100);
        CPDFDrawDevice device;
        CDrawCanvas* canvas = device.CreateTargetCanvas(1, &pixels.buffer, nullptr, nullptr);
        PaintItems(device, canvas, Items(), kToDevice);
        device.ReleaseCanvas(canvas);
        pixels.SavePNG(std::string("pdf-content-soft-mask-") + c.what);
        EXPECT_TRUE(NearColor(pixels.At(50, 50), c.left, 2)) << std::hex << pixels.At(50, 50);
        EXPECT_TRUE(NearColor(pixels.At(150, 50), c.right, 2)) << std::hex << pixels.At(150, 50);
    }
}

// A form drawn with a pattern whose cell draws the form holds itself through
// the two; when the page's run is dropped they are freed all the same.
TEST_F(XObjectFixture, FormsAndPatternsThatHoldEachOtherAreFreed)
{
    RunPage("/Pattern cs /P4 scn /Fm0 Do");
    ASSERT_EQ(Kinds(), "Pf");
    PixelTarget pixels(200, 100);
    CPDFDrawDevice device;
    CDrawCanvas* canvas = device.CreateTargetCanvas(1, &pixels.buffer, nullptr, nullptr);
    PaintItems(device, canvas, Items(), kToDevice);
    device.ReleaseCanvas(canvas);
    CDPKResourceObject* form = Items()[1].object;
    CDPKResourceObject* pattern = Items()[0].object;
    form->AddRef();
    pattern->AddRef();
    interpreter.reset();
    page.reset();
    EXPECT_EQ(form->GetRefCount(), 1);
    EXPECT_EQ(pattern->GetRefCount(), 1);
    form->Release();
    pattern->Release();
}

}  // namespace ORVIA_UNITY_ID
