/*
 * Checks how a display list turns painting calls into items, by feeding it hand-made graphics
 * states, paths and text runs and reading the items back. A shared helper makes an RGB state; the
 * tests change it between calls and compare style pointers, so that an equal pointer means a
 * reused style and a different one a newly built style. Where a test writes a state field
 * directly, it also sets styleChanged, which is what makes the list build a new style. The later
 * tests cover nested content (glyphs, forms, pattern cells) recorded under a key and found again,
 * and shadings mapped through the matrix.
 */
#include "Engine/PDF/Content/DisplayList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/PDF/Font/Font.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Shading.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

namespace N = DPKNames;

// Frees the state with a plain delete when the pointer leaves scope, also when a failed ASSERT
// returns early from a test.
struct StateDeleter {
    void operator()(CDPKGState* state) const { delete state; }
};
using StatePtr = std::unique_ptr<CDPKGState, StateDeleter>;

// A default state with DeviceRGB on both sides.
StatePtr RgbState()
{
    // InitDefaults returns the state it was given to fill, so the smart pointer can own the result
    // of the nested calls directly.
    StatePtr state(CDPKGState::InitDefaults(CDPKGState::Create()));
    CDPKValue name;
    name.SetName(N::DeviceRGB);
    // The fill and stroke slots are filled separately, with one AddRef for each slot.
    state->fillColorSpace = CDPKColorSpace::Create(name);
    state->fillColorSpace->AddRef();
    state->strokeColorSpace = CDPKColorSpace::Create(name);
    state->strokeColorSpace->AddRef();
    return state;
}

// Builds a run with a single glyph whose box is 5 wide and 10 high from its origin: x = 10, y = 10
// gives left 10, right 15, bottom 10, top 20. Of the colour only red is set. The caller owns the
// returned run.
DPKTextRun* OneGlyphRun(double x, double y, int renderMode, int red)
{
    auto* run = new DPKTextRun;
    auto* glyph = new DPKTextGlyph;
    glyph->originX = x;
    glyph->originY = y;
    glyph->left = x;
    glyph->right = x + 5;
    glyph->bottom = y;
    glyph->top = y + 10;
    // The glyph goes in as a raw pointer and is not deleted here; from now on it belongs with the
    // run.
    run->AddGlyph(glyph);
    run->renderMode = renderMode;
    run->fillRed = red;
    return run;
}

// A fill path without segments is enough, because these tests look at styles, clips and placement
// and not at geometry. The one record can be added many times by address.
DPKGraphicsPath PathRecord()
{
    DPKGraphicsPath path;
    path.styleKind = kDPKStyleFill;
    return path;
}

} // namespace

TEST(DisplayList, StylesFollowTheStateAndTextRunsKeepTheirOwn)
{
    StatePtr state = RgbState();
    // Index 2 is the blue component of DeviceRGB; 1 comes out as 255 in the style.
    state->fillColor[2] = 1;
    CDPKDisplayList list;
    const DPKGraphicsPath path = PathRecord();
    list.AddPathItem(&path, 0, state.get());
    list.AddPathItem(&path, 0, state.get());
    // A text run in red between paths: its colour never reaches theirs.
    std::unique_ptr<DPKTextRun> red(OneGlyphRun(10, 10, 0, 255));
    list.AddTextRun(red.get(), state.get());
    list.AddPathItem(&path, 0, state.get());
    state->lineWidth = 3;
    // lineWidth was written straight into the state, so the flag has to be raised by hand; without
    // it the next path would go on using the style already built.
    state->styleChanged = 1;
    list.AddPathItem(&path, 0, state.get());
    ASSERT_EQ(list.ItemCount(), 5);
    const auto style = [&](int i) { return list.ItemAt(i)->style; };
    // Items 0, 1 and 3 are the paths in the old state, 2 is the red run and 4 the path with the
    // new width. The run in between must not break the sharing of 1 and 3.
    EXPECT_EQ(style(0), style(1));
    EXPECT_EQ(style(1), style(3));
    EXPECT_NE(style(3), style(4));
    EXPECT_NE(style(2), style(1));
    EXPECT_EQ(style(2)->fillRed, 255);
    EXPECT_EQ(style(2)->fillBlue, 0);
    EXPECT_EQ(style(3)->fillRed, 0);
    EXPECT_EQ(style(3)->fillBlue, 255);
    EXPECT_DOUBLE_EQ(style(4)->lineWidth, 3);
}

TEST(DisplayList, TextRunsShareAStyleOnlyInOneColourUnderOneState)
{
    StatePtr state = RgbState();
    state->fillColor[2] = 1;
    CDPKDisplayList list;
    const DPKGraphicsPath path = PathRecord();
    // red of each run; a state change (a new width under a clip) before it
    struct Step {
        int red;
        bool newState;
    };
    // Seven runs, one extra clipping run before the fifth and a final path make nine items: steps
    // 0 to 3 are items 0 to 3, the clipping run is 4, steps 4 to 6 are items 5 to 7 and the path
    // is 8.
    const Step steps[] = {{255, false}, {255, false}, {0, false}, {0, false}, {0, true}, {255, false}, {255, false}};
    for (const Step& step : steps) {
        if (step.newState) {
            state->lineWidth = 4;
            state->styleChanged = 1;
            // The clip of the following run is stacked inside this saved level. The test never
            // pops it, so the clip stays in force for the remaining items.
            list.PushState();
            // Text rendering mode 7 adds the glyphs to the clip without painting them.
            std::unique_ptr<DPKTextRun> clipping(OneGlyphRun(0, 0, 7, 0));
            list.AddTextRun(clipping.get(), state.get());
            // Raised a second time because a new clip does not by itself renew the style; the next
            // run must build one that includes the clip.
            state->styleChanged = 1;
        }
        std::unique_ptr<DPKTextRun> run(OneGlyphRun(10, 10, 0, step.red));
        list.AddTextRun(run.get(), state.get());
    }
    list.AddPathItem(&path, 0, state.get());
    ASSERT_EQ(list.ItemCount(), 9);
    const auto style = [&](int i) { return list.ItemAt(i)->style; };
    EXPECT_EQ(style(0), style(1));
    EXPECT_NE(style(1), style(2));
    EXPECT_EQ(style(2), style(3));
    // After the state change the runs take the new width and the text clip;
    // the run in red again gets a style of its own.
    EXPECT_NE(style(3), style(5));
    EXPECT_DOUBLE_EQ(style(5)->lineWidth, 4);
    ASSERT_NE(style(5)->clip, nullptr);
    // The one clip item is the mode 7 run added before item 5.
    EXPECT_EQ(style(5)->clip->items.size(), 1u);
    EXPECT_NE(style(5), style(6));
    EXPECT_EQ(style(6), style(7));
    // Expects red 255 for items 0, 1, 6 and 7 and red 0 for 2 to 5, which includes the clipping
    // run at 4.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(style(i)->fillRed, i == 0 || i == 1 || i >= 6 ? 255 : 0) << i;
    // The path keeps the state's blue.
    EXPECT_EQ(style(8)->fillRed, 0);
    EXPECT_EQ(style(8)->fillBlue, 255);
    EXPECT_NE(style(8), style(7));
}

TEST(DisplayList, TextClipsLiveBetweenSaveAndRestore)
{
    StatePtr state = RgbState();
    CDPKDisplayList list;
    const DPKGraphicsPath path = PathRecord();
    list.AddPathItem(&path, 0, state.get()); // style built before the run
    list.PushState();
    std::unique_ptr<DPKTextRun> clipping(OneGlyphRun(0, 0, 7, 0));
    list.AddTextRun(clipping.get(), state.get());
    // PushState accounts for one entry and the clipping run for the other, so a text clip has its
    // own place on the stack.
    EXPECT_EQ(list.GetStateDepth(), 2);
    list.AddPathItem(&path, 0, state.get()); // reuses the older style: no clip
    EXPECT_EQ(list.ItemAt(2)->style->clip, nullptr);
    state->lineWidth = 2;
    state->styleChanged = 1;
    list.AddPathItem(&path, 0, state.get());
    const DPKPaintStyle* style = list.ItemAt(3)->style;
    ASSERT_NE(style->clip, nullptr);
    EXPECT_EQ(style->clip->kind, kDPKClipTextOnly);
    ASSERT_EQ(style->clip->items.size(), 1u);
    // The clip refers to the very item in the list, not to a copy, so it depends on that item
    // staying alive.
    EXPECT_EQ(style->clip->items[0], list.ItemAt(1));
    // One restore takes off the text clip together with the saved level beneath it: depth goes
    // from 2 to 0.
    list.PopState();
    EXPECT_EQ(list.GetStateDepth(), 0);
    list.PopState(); // on an empty stack: nothing
    // Asks for a fresh style, so that the null clip below reflects the emptied stack and not an
    // older style.
    state->styleChanged = 1;
    list.AddPathItem(&path, 0, state.get());
    EXPECT_EQ(list.ItemAt(4)->style->clip, nullptr);
}

TEST(DisplayList, DashesScaleWithTheMatrix)
{
    StatePtr state = RgbState();
    CDPKDisplayList list;
    const DPKGraphicsPath path = PathRecord();
    list.AddPathItem(&path, 0, state.get());
    // Without a dash pattern the three entries are all -1 at scale 1.
    EXPECT_EQ(std::vector<double>(list.ItemAt(0)->style->dash, list.ItemAt(0)->style->dash + 3),
              std::vector<double>({-1, -1, -1}));
    const double dash[] = {4, 2};
    state->SetDash(dash, 2, 0);
    // No flag is raised by hand in this test: the second path shows the new dash, so the state's
    // own setters are enough to get a new style.
    state->ConcatMatrix(2, 0, 0, 2, 0, 0);
    list.AddPathItem(&path, 0, state.get());
    // Under a scale of 2 the lengths 4 and 2 become 8 and 4; the third entry of 0 fits the phase
    // given to SetDash.
    EXPECT_EQ(std::vector<double>(list.ItemAt(1)->style->dash, list.ItemAt(1)->style->dash + 3),
              std::vector<double>({8, 4, 0}));
    // Placement of a path item is the CTM itself.
    EXPECT_DOUBLE_EQ(list.ItemAt(1)->placement[0], 2);
    // Nothing for a null path or a run without glyphs.
    list.AddPathItem(nullptr, 0, state.get());
    DPKTextRun empty;
    list.AddTextRun(&empty, state.get());
    EXPECT_EQ(list.ItemCount(), 2);
}

TEST(DisplayList, Type3GlyphsAreRecordedOncePerFontAndCode)
{
    PdfStreamAccessScope access;
    CPdfDocumentDouble doc;
    StatePtr state = RgbState();
    const CDPKValue fontDict = doc.Dict({{"Type", doc.NameValue("Font")},
                                         {"Subtype", doc.NameValue("Type3")},
                                         {"FontBBox", PdfNumbers({0, -10, 100, 90})}});
    const CDPKValue otherDict = doc.Dict({{"Type", doc.NameValue("Font")}, {"Subtype", doc.NameValue("Type3")}});
    CDPKFontProgramMap programs;
    CDPKFont* direct = CDPKFont::Load(&doc, "F1", &programs, 1, fontDict, fontDict);
    CDPKFont* other = CDPKFont::Load(&doc, "F2", &programs, 1, otherDict, otherDict);
    ASSERT_NE(direct, nullptr);
    ASSERT_NE(other, nullptr);
    // These references are the test's own and are given back by the Release calls at the end.
    direct->AddRef();
    other->AddRef();
    // Two direct fonts: both have object number 0 and must not share glyphs.
    EXPECT_NE(DPKType3KeyOf(direct), DPKType3KeyOf(other));

    const DPKGraphicsPath path = PathRecord();
    CDPKDisplayList list;
    // The recording is passed as a raw pointer and never deleted by the test, so the list has to
    // take it over.
    auto* glyph = new CDPKDisplayList;
    glyph->AddPathItem(&path, 0, state.get());
    const double matrix[6] = {1, 0, 0, 1, 5, 5};
    list.AddTextItem(direct, 7, 'A', matrix, glyph, state.get());
    // The second showing brings a new recording, which is not used.
    auto* again = new CDPKDisplayList;
    // Two paths here against one in the first recording: a content size of 1 in the second item
    // proves that the first recording was kept.
    again->AddPathItem(&path, 0, state.get());
    again->AddPathItem(&path, 0, state.get());
    list.AddTextItem(direct, 7, 'A', matrix, again, state.get());
    list.AddTextItem(direct, 7, 'A', matrix, nullptr, state.get());
    // The other font's 'A' has nothing recorded.
    list.AddTextItem(other, 7, 'A', matrix, nullptr, state.get());
    ASSERT_EQ(list.ItemCount(), 4);
    const auto* first = static_cast<const DPKType3Item*>(list.ItemAt(0));
    const auto* second = static_cast<const DPKType3Item*>(list.ItemAt(1));
    const auto* third = static_cast<const DPKType3Item*>(list.ItemAt(2));
    ASSERT_EQ(first->content.size(), 1u);
    EXPECT_EQ(second->content, first->content);
    EXPECT_EQ(third->content, first->content);
    // A glyph without a recording still makes an item, with empty content; the same code in
    // another font must not be found instead.
    EXPECT_TRUE(static_cast<const DPKType3Item*>(list.ItemAt(3))->content.empty());
    EXPECT_EQ(first->code, uint32_t('A'));
    EXPECT_DOUBLE_EQ(first->advance, 7);
    EXPECT_DOUBLE_EQ(first->glyphMatrix[4], 5);

    // The fonts met are recorded once by object number.
    list.AddFontName(direct, nullptr);
    list.AddFontName(direct, nullptr);
    EXPECT_EQ(list.GetFonts().size(), 1u);
    // The list is emptied while the test still holds its references to both fonts, so no item can
    // outlive its font.
    list.Clear();
    EXPECT_EQ(list.ItemCount(), 0);
    direct->Release();
    other->Release();
}

TEST(DisplayList, ShadingItems)
{
    StatePtr state = RgbState();
    // Maps (x, y) to (2x + 10, 2y); the coordinates and radii expected below follow from this.
    state->ConcatMatrix(2, 0, 0, 2, 10, 0);
    // Makes a shading whose function runs linearly from red at 0 to blue at 1 and which extends
    // past its start but not past its end.
    const auto make = [](int type, const CDPKValue& coords) {
        CDPKValue dict = PdfDictOf({});
        dict.GetDict()->Set(N::ShadingType, PdfInteger(type));
        CDPKValue rgb;
        rgb.SetName(N::DeviceRGB);
        dict.GetDict()->Set(N::ColorSpace, rgb);
        dict.GetDict()->Set(N::Coords, coords);
        dict.GetDict()->Set(N::Extend, PdfArrayOf({PdfBool(true), PdfBool(false)}));
        dict.GetDict()->Set(N::Function, PdfDictOf({{N::FunctionType, PdfInteger(2)},
                                                    {N::Domain, PdfNumbers({0, 1})},
                                                    {N::C0, PdfNumbers({1, 0, 0})},
                                                    {N::C1, PdfNumbers({0, 0, 1})},
                                                    {N::N, PdfReal(1)}}));
        return CDPKShading::Create(dict, nullptr);
    };
    CDPKShading* axial = make(2, PdfNumbers({0, 0, 10, 0}));
    CDPKShading* radial = make(3, PdfNumbers({0, 0, 1, 5, 0, 4}));
    ASSERT_NE(axial, nullptr);
    ASSERT_NE(radial, nullptr);
    CDPKDisplayList list;
    list.AddShadingItem(axial, state.get());
    list.AddShadingItem(radial, state.get());
    ASSERT_EQ(list.ItemCount(), 2);
    const auto* a = static_cast<const DPKShadingItem*>(list.ItemAt(0));
    EXPECT_EQ(a->kind, kDPKItemAxial);
    // The axial item packs both extend flags into one number, 2 for true and false; the radial
    // item below keeps them in two fields.
    EXPECT_EQ(a->extend, 2);
    EXPECT_EQ(a->inputCount, 1);
    EXPECT_EQ(a->outputCount, 3);
    EXPECT_EQ(std::vector<int>(a->startColor, a->startColor + 3), std::vector<int>({255, 0, 0}));
    EXPECT_EQ(std::vector<int>(a->endColor, a->endColor + 3), std::vector<int>({0, 0, 255}));
    // The axis from (0, 0) to (10, 0) becomes (10, 0) to (30, 0).
    EXPECT_EQ(std::vector<double>(a->coords, a->coords + 4), std::vector<double>({10, 0, 30, 0}));
    const auto* r = static_cast<const DPKShadingItem*>(list.ItemAt(1));
    EXPECT_EQ(r->kind, kDPKItemRadial);
    EXPECT_EQ(r->extendStart, 1);
    EXPECT_EQ(r->extendEnd, 0);
    // Radii 1 and 4 are doubled to 2 and 8. The item keeps them apart from the centres, so
    // coords[2] is the second centre's x: 2 x 5 + 10 = 20.
    EXPECT_DOUBLE_EQ(r->r0, 2);
    EXPECT_DOUBLE_EQ(r->r1, 8);
    EXPECT_DOUBLE_EQ(r->coords[2], 20);
    // The matrix scales both axes alike, so the circles stay circles.
    EXPECT_DOUBLE_EQ(r->ellipticity, 0);
    CDPKResourceObject::DeleteIfOwned(axial);
    CDPKResourceObject::DeleteIfOwned(radial);
}

TEST(DisplayList, FormsAndPatternsShareTheirNestedItems)
{
    StatePtr state = RgbState();
    const DPKGraphicsPath path = PathRecord();
    CDPKDisplayList list;
    auto* form = new CDPKDisplayList;
    form->AddPathItem(&path, 0, state.get());
    const DPKMatrix formMatrix{1, 0, 0, 1, 10, 20};
    // The matrix shifts by (10, 20), which gives origin x 10 and moves the box's top from 5 to 25.
    list.AddFormItem(DPKRect{0, 5, 5, 0}, formMatrix, 1, "Fm0", form, state.get());
    // The same name again without a list reuses the recorded one.
    list.AddFormItem(DPKRect{0, 5, 5, 0}, formMatrix, 0, "Fm0", nullptr, state.get());
    // An unknown name and an empty form add nothing.
    list.AddFormItem(DPKRect{}, formMatrix, 0, "Fm9", nullptr, state.get());
    list.AddFormItem(DPKRect{}, formMatrix, 0, "Fm1", new CDPKDisplayList, state.get());
    ASSERT_EQ(list.ItemCount(), 2);
    const auto* item = static_cast<const DPKFormItem*>(list.ItemAt(0));
    // The form's list can still be read after it was handed over, and the item holds the same item
    // pointers as that list.
    EXPECT_EQ(item->content, form->GetItems());
    EXPECT_EQ(item->group, 1);
    EXPECT_DOUBLE_EQ(item->originX, 10);
    EXPECT_DOUBLE_EQ(item->bounds.top, 25);
    EXPECT_EQ(static_cast<const DPKFormItem*>(list.ItemAt(1))->content, form->GetItems());

    auto* cell = new CDPKDisplayList;
    cell->AddPathItem(&path, 0, state.get());
    const double matrix[6] = {1, 0, 0, 1, 0, 0};
    const double size[4] = {8, 8, 10, 10};
    list.AddFillPatternItem(matrix, size, "P0", cell);
    DPKDisplayItem* pattern = list.GetFillPattern();
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(static_cast<DPKPatternItem*>(pattern)->cell, cell->GetItems());
    // The flag makes the path take the current fill pattern. Patterns are not items of the list
    // themselves, so after two forms this path is item 2.
    list.AddPathItem(&path, CDPKDisplayList::kFilledWithPattern, state.get());
    EXPECT_EQ(list.ItemAt(2)->fillPattern, pattern);
    // Ends the selection but keeps the recorded pattern: adding P0 again without a cell brings
    // back the same pointer.
    list.ClearFillPattern();
    list.AddFillPatternItem(matrix, size, "P0", nullptr);
    EXPECT_EQ(list.GetFillPattern(), pattern);
    // A cell with nothing in it makes the colour an empty pattern.
    list.AddStrokePatternItem(matrix, size, "P1", new CDPKDisplayList);
    EXPECT_EQ(list.GetStrokePattern(), nullptr);
}

}  // namespace ORVIA_UNITY_ID
