#include "Engine/PDF/Graphics/Form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/PDF/Graphics/Function.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "Engine/Render/Image/PDFDrawBitmap.h"
#include "support/pdf/PaintedItemPainter.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

struct StateDeleter {
    void operator()(CDPKGState* state) const { delete state; }
};
using StatePtr = std::unique_ptr<CDPKGState, StateDeleter>;

// A 100 x 100 page whose user space has y up; forms live in its resources.
class FormFixture : public ::testing::Test {
protected:
    FormFixture() : cache(&doc) { resources.Init(&doc, &pageResources, nullptr, &cache, false); }

    // A loaded form over content with the dictionary entries given.
    std::unique_ptr<CDPKForm, void (*)(CDPKForm*)>
    MakeForm(const std::string& content, std::initializer_list<std::pair<const char*, CDPKValue>> extra = {})
    {
        CDPKValue dict = doc.Dict({{"BBox", PdfNumbers({0, 0, 100, 100})}});
        for (const auto& entry : extra)
            dict.GetDict()->Set(doc.Name(entry.first), entry.second);
        std::unique_ptr<CDPKForm, void (*)(CDPKForm*)> form(new CDPKForm, [](CDPKForm* f) { delete f; });
        form->SetResources(&resources);
        form->SetSource(PdfStreamOf(dict, content), CDPKValue());
        loaded = form->Load();
        return form;
    }
    StatePtr PageState()
    {
        StatePtr state(CDPKGState::InitDefaults(CDPKGState::Create()));
        state->SetCTM(1, 0, 0, -1, 0, 100);
        state->fillColorSpace = resources.GetColorSpace("DeviceGray");
        state->strokeColorSpace = resources.GetColorSpace("DeviceGray");
        return state;
    }
    // Runs the form for the state and draws its items in the bracket.
    void Paint(CDPKForm& form, CDPKGState* state, PixelTarget& pixels)
    {
        CPDFDrawDevice device;
        CDrawCanvas* canvas = device.CreateTargetCanvas(1, &pixels.buffer, nullptr, nullptr);
        form.AddRef();
        std::vector<DPKPaintedItem> items{{&form, state, kDPKItemPageLevel}};
        PaintItems(device, canvas, items, DPKMatrix{});
        device.ReleaseCanvas(canvas);
    }

    PdfStreamAccessScope access;
    CPdfDocumentDouble doc;
    CDPKValue pageResources = doc.Dict({});
    CDPKResourceCache cache;
    CDPKResources resources;
    bool loaded = false;
};

} // namespace

TEST_F(FormFixture, LoadReadsBoxMatrixAndWatermark)
{
    const struct {
        const char* what;
        CDPKValue bbox;
        CDPKValue matrix;
        CDPKValue watermark;
        bool loads;
        DPKRect box;
        DPKMatrix m;
        bool marked;
    } cases[] = {
        {"plain", PdfNumbers({0, 0, 100, 50}), CDPKValue(), CDPKValue(), true, {0, 50, 100, 0}, {}, false},
        {"three numbers", PdfNumbers({0, 0, 100}), CDPKValue(), CDPKValue(), false, {}, {}, false},
        {"not an array", PdfInteger(4), CDPKValue(), CDPKValue(), false, {}, {}, false},
        {"four-element matrix",
         PdfNumbers({1, 2, 3, 4}),
         PdfNumbers({2, 0, 0, 2}),
         CDPKValue(),
         true,
         {1, 4, 3, 2},
         {},
         false},
        {"matrix with a name",
         PdfNumbers({0, 0, 1, 1}),
         doc.Array({PdfInteger(2), doc.NameValue("x"), PdfInteger(0), PdfInteger(3), PdfReal(1.5), PdfInteger(4)}),
         CDPKValue(),
         true,
         {0, 1, 1, 0},
         {2, 0, 0, 3, 1.5, 4},
         false},
        {"watermark false still marks",
         PdfNumbers({0, 0, 1, 1}),
         CDPKValue(),
         PdfBool(false),
         true,
         {0, 1, 1, 0},
         {},
         true},
        {"box element not a number",
         doc.Array({doc.NameValue("a"), PdfInteger(0), PdfInteger(5), PdfInteger(6)}),
         CDPKValue(),
         CDPKValue(),
         true,
         {0, 6, 5, 0},
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDPKValue dict = doc.Dict({{"BBox", c.bbox}});
        if (!c.matrix.IsNone())
            dict.GetDict()->Set(doc.Name("Matrix"), c.matrix);
        if (!c.watermark.IsNone())
            dict.GetDict()->Set(doc.Name("OrviaWaterMark"), c.watermark);
        CDPKForm form;
        form.SetSource(PdfStreamOf(dict, std::string()), CDPKValue());
        ASSERT_EQ(form.Load(), c.loads);
        if (!c.loads)
            continue;
        EXPECT_DOUBLE_EQ(form.GetFormBBox().left, c.box.left);
        EXPECT_DOUBLE_EQ(form.GetFormBBox().top, c.box.top);
        EXPECT_DOUBLE_EQ(form.GetFormBBox().right, c.box.right);
        EXPECT_DOUBLE_EQ(form.GetFormBBox().bottom, c.box.bottom);
        const DPKMatrix& m = form.GetMatrix();
        EXPECT_EQ((std::vector<double>{m.a, m.b, m.c, m.d, m.e, m.f}),
                  (std::vector<double>{c.m.a, c.m.b, c.m.c, c.m.d, c.m.e, c.m.f}));
        EXPECT_EQ(form.HasWatermark(), c.marked);
    }
    // A source that is no stream is not taken.
    CDPKForm none;
    none.SetSource(doc.Dict({{"BBox", PdfNumbers({0, 0, 1, 1})}}), CDPKValue());
    EXPECT_FALSE(none.Load());

    DPKRect rect{0, 10, 20, 0};
    none.TransformRect(rect, DPKMatrix{0, 1, -1, 0, 5, 5});
    EXPECT_DOUBLE_EQ(rect.left, -5);
    EXPECT_DOUBLE_EQ(rect.right, 5);
    EXPECT_DOUBLE_EQ(rect.top, 25);
    EXPECT_DOUBLE_EQ(rect.bottom, 5);
}

TEST_F(FormFixture, RunsOncePerStateAndAgainInModeTwo)
{
    auto form = MakeForm("0 0 10 10 re f q 1 0 0 rg 10 10 5 5 re f Q");
    ASSERT_TRUE(loaded);
    StatePtr first = PageState();
    StatePtr second = PageState();
    EXPECT_EQ(form->FindUseList(first.get()), nullptr);
    ASSERT_TRUE(form->Render(nullptr, first.get(), nullptr, 0));
    CDPKResourceUseList* list = form->FindUseList(first.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 4); // path, save, path, restore
    EXPECT_EQ(form->GetFlags(), CDPKForm::kRendered);
    DPKPaintedItem item;
    list->GetAt(0, item);
    EXPECT_EQ(item.stateWord, kDPKItemNested);
    // The form's matrix and the parent's CTM reach the items.
    EXPECT_DOUBLE_EQ(item.state->ctm.d, -1);

    ASSERT_TRUE(form->Render(nullptr, first.get(), nullptr, 0));
    EXPECT_EQ(form->GetUseListCount(), 1);
    // A state the form never ran for finds the first list; running for it
    // adds its own.
    EXPECT_EQ(form->FindUseList(second.get()), list);
    ASSERT_TRUE(form->Render(nullptr, second.get(), nullptr, 0));
    EXPECT_EQ(form->GetUseListCount(), 2);
    EXPECT_NE(form->FindUseList(second.get()), list);
    // Mode 2 interprets again; the list kept for the state stays.
    ASSERT_TRUE(form->Render(nullptr, first.get(), nullptr, 2));
    EXPECT_EQ(form->FindUseList(first.get()), list);

    // A state whose pool block is handed out again is a different state.
    const uint64_t serial = first->GetSerial();
    first.reset();
    StatePtr reused = PageState();
    EXPECT_NE(reused->GetSerial(), serial);
    ASSERT_TRUE(form->Render(nullptr, reused.get(), nullptr, 0));
    EXPECT_EQ(form->GetUseListCount(), 3);

    // No parent state, no resources: nothing runs.
    EXPECT_FALSE(form->Render(nullptr, nullptr, nullptr, 0));
    CDPKForm orphan;
    orphan.SetSource(PdfStreamOf(doc.Dict({{"BBox", PdfNumbers({0, 0, 1, 1})}}), "0 0 1 1 re f"), CDPKValue());
    ASSERT_TRUE(orphan.Load());
    EXPECT_FALSE(orphan.Render(nullptr, second.get(), nullptr, 0));
}

TEST_F(FormFixture, AFormThatDrawsNothingMakesNoDeviceCalls)
{
    auto form = MakeForm("1 0 0 rg");
    StatePtr state = PageState();
    state->fillAlpha = 0.5;
    ASSERT_TRUE(form->Render(nullptr, state.get(), nullptr, 0));
    EXPECT_EQ(form->GetDrawState(), CDPKForm::kDrawsNothing);
    PixelTarget pixels(100, 100);
    CPDFDrawDevice device;
    CDrawCanvas* canvas = device.CreateTargetCanvas(1, &pixels.buffer, nullptr, nullptr);
    EXPECT_EQ(form->Draw(&device, canvas, DPKMatrix{}, nullptr, 4, state.get(), nullptr, nullptr), 0);
    // No layer was opened: drawing still reaches the page.
    const uint32_t red = 0xFFFF0000;
    std::unique_ptr<CDrawBrush> brush(device.CreateSolidBrush(&red));
    const CDoubleRect all(0, 0, 100, 100);
    device.FillRect(canvas, brush.get(), &all, 0, 0, 0, 0);
    device.ReleaseCanvas(canvas);
    EXPECT_EQ(pixels.At(50, 50), red);
}

// A square drawn through the form's bracket in each way the state asks for;
// the probes read the square and the page beside it.
TEST_F(FormFixture, BracketsPlainAndAsGroups)
{
    const struct {
        const char* what;
        double alpha;
        const char* blend;
        const char* content;
        uint32_t page;
        uint32_t square;
    } cases[] = {
        {"opaque", 1.0, "Normal", "0 g 20 20 60 60 re f", 0xFFFFFFFF, 0xFF000000},
        // One alpha for the group, not again for each item: black at 50 %
        // over white is mid grey, not light grey.
        {"half alpha", 0.5, "Normal", "0 g 20 20 60 60 re f", 0xFFFFFFFF, 0xFF808080},
        // Items that overlap inside the group are composited first, then
        // the group once: the overlap is no darker than the rest.
        {"overlap in a half-alpha group", 0.5, "Normal", "0 g 20 20 60 60 re f 30 30 40 40 re f", 0xFFFFFFFF,
         0xFF808080},
        // Multiply: grey 0.5 on grey 0.5 gives a quarter, where darken would
        // leave a half.
        {"multiply", 1.0, "Multiply", "0.5 g 20 20 60 60 re f", 0xFF808080, 0xFF404040},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = MakeForm(c.content);
        ASSERT_TRUE(loaded);
        StatePtr state = PageState();
        state->fillAlpha = c.alpha;
        state->SetBlendMode(c.blend);
        PixelTarget pixels(100, 100, c.page);
        Paint(*form, state.get(), pixels);
        EXPECT_TRUE(NearColor(pixels.At(50, 50), c.square, 2)) << std::hex << pixels.At(50, 50);
        EXPECT_TRUE(NearColor(pixels.At(25, 25), c.square, 2)) << std::hex << pixels.At(25, 25);
        EXPECT_EQ(pixels.At(5, 5), c.page);
        pixels.SavePNG(std::string("pdf-form-") + c.what);
    }
}

}  // namespace ORVIA_UNITY_ID
