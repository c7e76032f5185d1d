// Do, sh, BI's image, the pattern colours and gs with a soft mask, run as
// content strings on the one-page double with a form, an image, a tiling
// pattern, a shading and an ExtGState with a soft mask among its resources.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "support/PaintedItemPainter.h"
#include "support/PdfContentPage.h"
#include "support/PdfDocumentDouble.h"
#include "support/PdfValueBuilder.h"
#include "support/PixelTarget.h"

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
        const CDPKValue image = PdfStreamOf(doc.Dict({{"Subtype", doc.NameValue("Image")},
                                                      {"Width", PdfInteger(2)},
                                                      {"Height", PdfInteger(1)},
                                                      {"ColorSpace", doc.NameValue("DeviceGray")},
                                                      {"BitsPerComponent", PdfInteger(8)}}),
                                            std::string("\x00\xff", 2));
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
                                  {"Other", PdfStreamOf(doc.Dict({{"Subtype", doc.NameValue("PS")}}), "")}})},
            {"Shading", doc.Dict({{"Sh0", axial}})},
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
