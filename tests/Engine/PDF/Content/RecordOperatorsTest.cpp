// The graphics-only and recording runs: the records of the graphics list,
// the paint styles of painted paths, and the display-list items they make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Path.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfStreamFile.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Gives the tests one set of resources (a form, an image, a tiling pattern and two fonts) and runs
// short content strings against it. The lists and the interpreter of the last run stay readable
// until the next Run.
class RecordFixture : public ::testing::Test {
protected:
    // The cache takes the document's address; doc is declared before it and is therefore already
    // built.
    RecordFixture() : cache(&doc)
    {
        // The box from 0 to 10 is moved by 5 through the matrix, so its right edge lands at 15,
        // and its content paints one blue rectangle.
        const CDPKValue square = PdfStreamOf(doc.Dict({{"Subtype", doc.NameValue("Form")},
                                                       {"BBox", PdfNumbers({0, 0, 10, 10})},
                                                       {"Matrix", PdfNumbers({1, 0, 0, 1, 5, 5})}}),
                                             std::string("0 0 1 rg 0 0 10 10 re f"));
        // Tiling patterns are indirect objects.
        doc.Put(8, 0,
                PdfStreamOf(doc.Dict({{"PatternType", PdfInteger(1)},
                                      {"PaintType", PdfInteger(1)},
                                      {"TilingType", PdfInteger(1)},
                                      {"BBox", PdfNumbers({0, 0, 4, 2})},
                                      {"XStep", PdfInteger(8)},
                                      {"YStep", PdfInteger(4)}}),
                            std::string("0 0 4 2 re f")));
        const CDPKValue cell = PdfRef(8, 0);
        // The image is object 7, a stream in a file: images read their data
        // through the document.
        const size_t body = file.Add({0x80});
        // One pixel of 8-bit gray needs exactly one byte, which matches the Length of 1.
        doc.Put(7, 0,
                file.Stream(body,
                            doc.Dict({{"Subtype", doc.NameValue("Image")},
                                      {"Width", PdfInteger(1)},
                                      {"Height", PdfInteger(1)},
                                      {"ColorSpace", doc.NameValue("DeviceGray")},
                                      {"BitsPerComponent", PdfInteger(8)},
                                      {"Length", PdfInteger(1)}}),
                            7));
        const CDPKValue image = PdfRef(7, 0);
        // A Type 3 font whose glyph shows itself again (the glyph procedure
        // has no resources of its own, so it finds the font here).
        const CDPKValue selfShowing =
            doc.Dict({{"Type", doc.NameValue("Font")},
                      {"Subtype", doc.NameValue("Type3")},
                      {"FontMatrix", PdfNumbers({0.001, 0, 0, 0.001, 0, 0})},
                      {"FontBBox", PdfNumbers({0, 0, 1000, 1000})},
                      {"FirstChar", PdfInteger(97)},
                      {"Widths", PdfNumbers({1000})},
                      {"Encoding", doc.Dict({{"Differences", doc.Array({PdfInteger(97), doc.NameValue("a")})}})},
                      {"CharProcs", doc.Dict({{"a", PdfStreamOf(doc.Dict({}), std::string("1000 0 d0 BT /T3 1 Tf "
                                                                                          "(aa) Tj ET 0 0 500 "
                                                                                          "500 re f"))}})}});
        // The names the content strings use. P0 is a pattern colour space, and T0 is the one
        // pattern that can be found; any other pattern name is unknown.
        resources = doc.Dict({{"ColorSpace", doc.Dict({{"P0", doc.NameValue("Pattern")}})},
                              {"Font", doc.Dict({{"T3", selfShowing},
                                                 {"F1", doc.Dict({{"Type", doc.NameValue("Font")},
                                                                  {"Subtype", doc.NameValue("Type1")},
                                                                  {"BaseFont", doc.NameValue("Helvetica")}})}})},
                              {"XObject", doc.Dict({{"Fm0", square}, {"Im0", image}})},
                              {"Pattern", doc.Dict({{"T0", cell}})}});
        // The streams passed to Run have empty dictionaries, so their resource names are looked up
        // through this parent.
        parent.Init(&doc, &resources, nullptr, &cache, false);
    }
    ~RecordFixture() override { Drop(); }

    // Runs the content as a nested stream in the mode with fresh lists (the
    // display list only when asked).
    void Run(const std::string& text, int mode, bool withDisplayList = true)
    {
        // The previous interpreter holds pointers to both lists and must go before they are
        // cleared.
        Drop();
        interpreter = std::make_unique<CDPKContentInterpreter>();
        graphics.Clear();
        display.Clear();
        interpreter->SetGraphicsList(&graphics);
        if (withDisplayList)
            interpreter->SetDisplayList(&display);
        // The content is wrapped in a stream with an empty dictionary, and the mode decides which
        // records are made.
        interpreter->Run(nullptr, &doc, PdfStreamOf(doc.Dict({}), text), nullptr, &cache, &parent, mode);
    }
    // Deletes the states of the painted items, then the interpreter. The order matters because the
    // items are reached through the interpreter. The null check allows a call before the first run
    // and again from the destructor.
    void Drop()
    {
        if (interpreter != nullptr)
            for (const DPKPaintedItem& item : interpreter->GetPaintedItems())
                delete item.state;
        interpreter.reset();
    }
    // Flattens the linked operations into their numbers, in the order recorded; an empty list
    // gives an empty vector.
    std::vector<int> Ops() const
    {
        std::vector<int> ops;
        for (const DPKGraphicsOp* op = graphics.GetFirstOp(); op != nullptr; op = op->next)
            ops.push_back(op->op);
        return ops;
    }
    // The pointers lead into the graphics list and end with the next Run, which clears it, so
    // tests must fetch the paths again after each run.
    std::vector<const DPKGraphicsPath*> Paths() const
    {
        std::vector<const DPKGraphicsPath*> paths;
        for (const DPKGraphicsPath* path = graphics.GetFirstPath(); path != nullptr; path = path->next)
            paths.push_back(path);
        return paths;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    PdfStreamAccessScope access;
    CPdfDocumentDouble doc;
    PdfStreamFile file{doc};
    CDPKResourceCache cache;
    CDPKValue resources;
    CDPKResources parent;
    CDPKGraphicsList graphics;
    CDPKDisplayList display;
    std::unique_ptr<CDPKContentInterpreter> interpreter;
};

} // namespace

TEST_F(RecordFixture, GraphicsOnlyRecordsOneOperationPerOperator)
{
    // The combined operators are split into steps: b gives close (6), fill (10) and stroke (9) in
    // that order, and the starred forms give 11 in place of 10. A line without a current point
    // records nothing, and f and S then have no path to paint.
    const struct {
        const char* content;
        std::vector<int> ops;
    } cases[] = {
        {"10 20 100 50 re f", {5, 10}},
        {"0 0 m 1 1 l 2 2 3 3 4 4 c 5 5 6 6 v 7 7 8 8 y h S", {0, 1, 2, 3, 4, 6, 9}},
        {"0 0 m 1 1 l s", {0, 1, 6, 9}},
        {"0 0 m 1 1 l B", {0, 1, 10, 9}},
        {"0 0 m 1 1 l B*", {0, 1, 11, 9}},
        {"0 0 m 1 1 l b", {0, 1, 6, 10, 9}},
        {"0 0 m 1 1 l b*", {0, 1, 6, 11, 9}},
        {"0 0 m 1 1 l f*", {0, 1, 11}},
        {"0 0 m 1 1 l F", {0, 1, 10}},
        // n needs no path; painting operators and l do.
        {"n", {7}},
        {"1 1 l f S", {}},
        {"0 0 m n", {0, 7}},
    };
    for (const auto& c : cases) {
        // Runs without a display list, so the graphics list alone is tested.
        Run(c.content, DPK_MODE_GRAPHICS, false);
        EXPECT_EQ(Ops(), c.ops) << c.content;
    }
}

TEST_F(RecordFixture, GraphicsOnlyRecordValues)
{
    Run("10 20 100 50 re 2 0 0 3 5 5 cm 1 2 m 1 0 0 rg 0 0 1 RG 4 w [1 2 3 4 5] 0 d 3 i 0 0 l b", DPK_MODE_GRAPHICS,
        false);
    const DPKGraphicsOp* op = graphics.GetFirstOp();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->op, kDPKGraphicsRect);
    // The rectangle comes before cm, so its numbers are recorded unchanged.
    EXPECT_EQ(std::vector<double>(op->points, op->points + 4), std::vector<double>({10, 20, 100, 50}));
    for (double dash : op->dash)
        EXPECT_EQ(dash, -1);
    op = op->next;
    EXPECT_EQ(op->op, kDPKGraphicsMove);
    // Points are recorded already transformed: 2 x 1 + 5 = 7 and 3 x 2 + 5 = 11.
    EXPECT_DOUBLE_EQ(op->points[0], 7);
    EXPECT_DOUBLE_EQ(op->points[1], 11);
    op = op->next->next->next; // line, close
    ASSERT_EQ(op->op, kDPKGraphicsFillNonzero);
    EXPECT_EQ(op->color, 0x0000FFu); // red in the low byte
    op = op->next;
    ASSERT_EQ(op->op, kDPKGraphicsStroke);
    // Blue stands in the high byte, the mirror of the red fill above.
    EXPECT_EQ(op->color, 0xFF0000u);
    // Unlike the points, width and dash are not scaled by the matrix in this mode: 4 stays 4.
    EXPECT_DOUBLE_EQ(op->lineWidth, 4);
    EXPECT_EQ(op->flatness, 3);
    // Three entries are compared, the first three of the five dash lengths given.
    EXPECT_EQ(std::vector<double>(op->dash, op->dash + 3), std::vector<double>({1, 2, 3}));
    // The painted path has the chain's end record only and no style.
    const auto paths = Paths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0]->styleKind, kDPKStyleNone);
    ASSERT_NE(paths[0]->segments, nullptr);
    // The first segment is already the end record; the geometry is in the operations and not in
    // the path here.
    EXPECT_EQ(paths[0]->segments->kind, kDPKSegmentNonzeroEnd);
}

TEST_F(RecordFixture, RecordingGivesPaintedPathsTheirStyles)
{
    // The fill colour is set twice and the later gray wins. The matrix doubles lengths: width 3
    // becomes 6, and dash [3 2] with phase 1 becomes 6, 4, 2.
    Run("2 0 0 2 0 0 cm 0 0 1 rg 1 0 0 RG 0.5 0.5 0.5 rg 3 w 1 J 2 j [3 2] 1 d 0 0 m 5 0 l 5 5 l B", DPK_MODE_RECORD);
    auto paths = Paths();
    ASSERT_EQ(paths.size(), 1u);
    const DPKGraphicsPath& path = *paths[0];
    EXPECT_EQ(path.styleKind, kDPKStyleFillStroke);
    // 1 marks the nonzero rule of B; the b* run below gives 0.
    EXPECT_EQ(path.winding, 1);
    EXPECT_EQ(path.fillColor, 0x7F7F7Fu); // 0.5 x 255 truncated
    EXPECT_EQ(path.strokeColor, 0x0000FFu);
    EXPECT_DOUBLE_EQ(path.lineWidth, 6);
    EXPECT_EQ(path.lineCap, 1);
    EXPECT_EQ(path.lineJoin, 2);
    EXPECT_EQ(std::vector<double>(path.dash, path.dash + 3), std::vector<double>({6, 4, 2}));
    std::vector<int> kinds;
    for (const DPKSegmentNode* node = path.segments; node != nullptr; node = node->next)
        kinds.push_back(node->kind);
    // A move, two lines and the nonzero end record, 7. In the b* run the chain has a close, 6, and
    // ends with 8 for even-odd.
    EXPECT_EQ(kinds, std::vector<int>({0, 1, 1, 7}));

    // No dash and phase 0 under a mean scale of 2; the even-odd fill.
    Run("2 0 0 2 0 0 cm 0 0 m 1 1 l b*", DPK_MODE_RECORD);
    paths = Paths();
    ASSERT_EQ(paths.size(), 1u);
    // The -1 that stands for no dash is scaled like a real length, so the value depends on the
    // matrix: -1 at scale 1, -2 here.
    EXPECT_EQ(std::vector<double>(paths[0]->dash, paths[0]->dash + 3), std::vector<double>({-2, -2, -2}));
    EXPECT_EQ(paths[0]->winding, 0);
    kinds.clear();
    for (const DPKSegmentNode* node = paths[0]->segments; node != nullptr; node = node->next)
        kinds.push_back(node->kind);
    EXPECT_EQ(kinds, std::vector<int>({0, 1, 6, 8}));

    // A graphics-only run with the same content keeps style kind 0.
    Run("0 0 m 1 1 l B", DPK_MODE_GRAPHICS, false);
    EXPECT_EQ(Paths().at(0)->styleKind, kDPKStyleNone);

    // A pattern fill gives no colour; n gives a painted path without style.
    Run("/P0 cs /X scn 0 0 10 10 re f 0 0 m n", DPK_MODE_RECORD);
    paths = Paths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0]->styleKind, kDPKStyleFill);
    // X is not among the resources' patterns; the path still counts as filled, with colour 0.
    EXPECT_EQ(paths[0]->fillColor, 0u);
    EXPECT_EQ(paths[1]->styleKind, kDPKStyleNone);
    // Both paths are in the graphics list, but the one ended by n makes no display item.
    EXPECT_EQ(display.ItemCount(), 1);
}

TEST_F(RecordFixture, RecordingFillsTheDisplayList)
{
    Run("0 0 1 rg 0 0 5 5 re f 0 0 5 5 re f 2 w 0 0 m 3 3 l S q 0 0 10 10 re W n 1 1 m 2 2 l S Q 4 4 m 5 5 l S",
        DPK_MODE_RECORD);
    // Two fills, the wide stroke, the stroke inside q and Q and the one after it. The clipping
    // rectangle ended by n is not an item of its own.
    ASSERT_EQ(display.ItemCount(), 5);
    std::vector<const DPKPaintStyle*> styles;
    for (const DPKDisplayItem* item : display.GetItems()) {
        EXPECT_EQ(item->kind, kDPKItemPath);
        styles.push_back(item->style);
    }
    // Unchanged state: one style; a new width: a new one.
    EXPECT_EQ(styles[0], styles[1]);
    EXPECT_NE(styles[1], styles[2]);
    EXPECT_EQ(styles[0]->fillBlue, 255);
    EXPECT_DOUBLE_EQ(styles[2]->lineWidth, 2);
    EXPECT_EQ(styles[0]->dash[0], -1);
    // Under the clip: a kind 1 clip record whose path item holds the clip.
    ASSERT_NE(styles[3]->clip, nullptr);
    EXPECT_EQ(styles[3]->clip->kind, kDPKClipWithPath);
    ASSERT_EQ(styles[3]->clip->items.size(), 1u);
    // The cast relies on the clip kind just checked, which says that the clip is held by a path
    // item.
    const auto* clipPath = static_cast<const DPKPathItem*>(styles[3]->clip->items[0]);
    ASSERT_NE(clipPath->segments, nullptr);
    EXPECT_EQ(clipPath->segments->kind, kDPKSegmentRect);
    // The clip's path item is there for its shape and carries no paint style.
    EXPECT_EQ(clipPath->style, nullptr);
    // After Q the clip is gone again.
    EXPECT_EQ(styles[4]->clip, nullptr);
    const auto* item = static_cast<const DPKPathItem*>(display.ItemAt(2));
    EXPECT_EQ(item->styleKind, kDPKStyleStroke);
    // Q has taken off both the saved level and the clip set inside it.
    EXPECT_EQ(display.GetStateDepth(), 0);
}

TEST_F(RecordFixture, FormsPatternsAndImagesInTheDisplayList)
{
    Run("/Fm0 Do /Im0 Do /Fm0 Do", DPK_MODE_RECORD);
    ASSERT_EQ(display.ItemCount(), 3);
    const auto* form = static_cast<const DPKFormItem*>(display.ItemAt(0));
    ASSERT_EQ(form->kind, kDPKItemForm);
    ASSERT_EQ(form->content.size(), 1u);
    EXPECT_EQ(form->content[0]->kind, kDPKItemPath);
    // The form's content was recorded with the colour set inside the form.
    EXPECT_EQ(form->content[0]->style->fillBlue, 255);
    EXPECT_DOUBLE_EQ(form->originX, 5);
    EXPECT_DOUBLE_EQ(form->bounds.right, 15);
    const auto* image = static_cast<const DPKImageItem*>(display.ItemAt(1));
    ASSERT_EQ(image->kind, kDPKItemImage);
    // An image fills the unit square, and no matrix was set, so its right edge is at 1.
    EXPECT_DOUBLE_EQ(image->bounds.right, 1);
    EXPECT_EQ(image->objectNumber, 7);
    // Image data is kept once in a map under the object number, and the item refers to it by that
    // number.
    ASSERT_EQ(display.GetImages().count(7), 1u);
    EXPECT_EQ(display.GetImages().at(7)->dataKind, 0);
    EXPECT_GT(display.GetImages().at(7)->dataLength, 0);
    EXPECT_EQ(display.ItemAt(2)->kind, kDPKItemForm);

    Run("/P0 cs /T0 scn 0 0 10 10 re f /T0 scn 0 0 5 5 re f 0 g 1 1 2 2 re f", DPK_MODE_RECORD);
    // Three fills make three items; selecting a pattern adds none.
    ASSERT_EQ(display.ItemCount(), 3);
    const DPKDisplayItem* pattern = display.ItemAt(0)->fillPattern;
    ASSERT_NE(pattern, nullptr);
    ASSERT_EQ(pattern->kind, kDPKItemPattern);
    const auto* tiling = static_cast<const DPKPatternItem*>(pattern);
    // Width and height come from the cell's box, 4 by 2, and the steps from XStep and YStep, 8 and
    // 4.
    EXPECT_DOUBLE_EQ(tiling->cellWidth, 4);
    EXPECT_DOUBLE_EQ(tiling->cellHeight, 2);
    EXPECT_DOUBLE_EQ(tiling->xStep, 8);
    EXPECT_DOUBLE_EQ(tiling->yStep, 4);
    ASSERT_EQ(tiling->cell.size(), 1u);
    // The second selection finds the recorded pattern by its name; a gray
    // fill ends the pattern colour.
    EXPECT_EQ(display.ItemAt(1)->fillPattern, pattern);
    EXPECT_EQ(display.ItemAt(2)->fillPattern, nullptr);
}

// Each string's run takes the colour and the text rendering matrix in force
// when it is shown, also where both change back to earlier values.
TEST_F(RecordFixture, TextRunsTakeTheColourAndMatrixOfTheirString)
{
    Run("BT /F1 10 Tf 1 0 0 rg (ab) Tj 0 1 0 rg (c) Tj 0.5 g (d) Tj 1 0 0 rg (e) Tj 2 0 0 2 0 0 Tm (f) Tj "
        "1 0 0 1 0 0 Tm (g) Tj ET",
        DPK_MODE_RECORD);
    // What one shown string must give. sizeX is the font size times the horizontal scale of the
    // text matrix.
    struct Expected {
        const wchar_t* text;
        int32_t red, green, blue;
        double sizeX;
    };
    // Gray 0.5 gives 127 in all three channels (127.5 truncated), and the matrix with scale 2
    // turns size 10 into 20. The rows for e and g return to earlier values, which a run must pick
    // up again.
    const Expected expected[] = {{L"ab", 255, 0, 0, 10}, {L"c", 0, 255, 0, 10}, {L"d", 127, 127, 127, 10},
                                 {L"e", 255, 0, 0, 10},  {L"f", 255, 0, 0, 20}, {L"g", 255, 0, 0, 10}};
    // One item for each string: neighbouring strings are not joined here.
    ASSERT_EQ(display.ItemCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const auto* run = static_cast<const DPKTextRunItem*>(display.ItemAt(i));
        ASSERT_EQ(run->kind, kDPKItemTextRun) << i;
        EXPECT_TRUE(run->text == expected[i].text) << i;
        ASSERT_NE(run->style, nullptr) << i;
        EXPECT_EQ(run->style->fillRed, expected[i].red) << i;
        EXPECT_EQ(run->style->fillGreen, expected[i].green) << i;
        EXPECT_EQ(run->style->fillBlue, expected[i].blue) << i;
        EXPECT_DOUBLE_EQ(run->fontSizeX, expected[i].sizeX) << i;
        // Placement holds the scale without the font size: 20 / 10 = 2 for f and 1 for the others.
        EXPECT_DOUBLE_EQ(run->placement[0], expected[i].sizeX / 10) << i;
    }
}

// A glyph procedure that shows its own font: the inner showing draws
// nothing, the run ends, and the glyph is run once.
TEST_F(RecordFixture, Type3GlyphShowingItsOwnFontEnds)
{
    // The string shows the glyph four times and its procedure asks for it twice more, yet one
    // glyph is cached.
    Run("BT /T3 10 Tf (aaaa) Tj ET", DPK_MODE_RENDER, false);
    EXPECT_EQ(cache.GetType3GlyphCount(), 1);
    // The glyph's own drawing is its inner text object and the square.
    int texts = 0;
    for (const DPKPaintedItem& item : interpreter->GetPaintedItems())
        texts += item.object->GetKind() == kDPKResourceFontText ? 1 : 0;
    // The inner showing leaves a text object behind even though it draws no glyphs, so at least
    // one is expected.
    EXPECT_GE(texts, 1);
    // Empties the cached fonts while the interpreter, its painted items and the document still
    // exist; the fixture takes those down afterwards.
    cache.ClearFonts();
}

}  // namespace ORVIA_UNITY_ID
