/*
 * Runs short content streams through CDPKContentInterpreter and checks what they leave behind: the
 * graphics state, the batches of painted items on the render target, the recorded saves and
 * restores, and the segment chain. Page runs go through ContentFixture::RunPage, which replaces
 * page and interpreter, so whatever is read afterwards belongs to the latest run. The operator
 * tables are tested on their own first, because dispatch depends on their order and operand kinds.
 * Nested runs are started directly, with a cache and parent resources that the test must keep
 * alive around them. The closing tests follow operand conversion and draw a painted path into
 * pixels to see its dashes.
 */
#include "Engine/PDF/Content/ContentInterpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Engine/PDF/Content/OperandValues.h"
#include "Engine/PDF/Graphics/ClipMask.h"
#include "Engine/PDF/Graphics/ClipState.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Path.h"
#include "Engine/PDF/Graphics/ResourceUseList.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "support/pdf/PdfContentPage.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// Holds one document with the page and interpreter of the latest run. Tests read results through
// State() and Target(), which are valid only after RunPage.
class ContentFixture : public ::testing::Test {
protected:
    // The values in GS1 differ from the defaults the tests see elsewhere, such as alpha 1 and line
    // width 1, so an applied gs is visible. N5 has five components to go past the four operands
    // that sc takes. There is no XObject, Font, Pattern or Shading entry, so content that names
    // one also tries a failed lookup.
    CDPKValue Resources()
    {
        return doc.Dict({
            {"ExtGState", doc.Dict({{"GS1", doc.Dict({{"ca", PdfReal(0.5)},
                                                      {"CA", PdfReal(0.25)},
                                                      {"LW", PdfInteger(5)},
                                                      {"BM", doc.Array({doc.NameValue("Multiply")})},
                                                      {"TK", PdfBool(false)},
                                                      {"AIS", PdfBool(true)}})}})},
            {"ColorSpace", doc.Dict({{"CS0", doc.NameValue("DeviceRGB")},
                                     {"P0", doc.NameValue("Pattern")},
                                     {"N5", doc.Array({doc.NameValue("DeviceN"),
                                                       doc.Array({doc.NameValue("a"), doc.NameValue("b"),
                                                                  doc.NameValue("c"), doc.NameValue("d"),
                                                                  doc.NameValue("e")}),
                                                       doc.NameValue("DeviceCMYK"),
                                                       doc.Dict({{"FunctionType", PdfInteger(2)},
                                                                 {"Domain", PdfNumbers({0, 1})},
                                                                 {"N", PdfInteger(1)}})})}})},
        });
    }
    // The stream dictionary is empty, so no filter applies and the text is the content as it
    // stands.
    CDPKValue Content(const std::string& text) { return PdfStreamOf(doc.Dict({}), text); }

    // Runs the content in the mode on a fresh page and interpreter.
    void RunPage(const std::string& text, int mode = DPK_MODE_RENDER)
    {
        // The previous page and interpreter are destroyed here. Pointers and references taken from
        // them, such as the recorder, the clip state or a batch's items, must be fetched again
        // after each run.
        page = std::make_unique<PageDouble>(doc, Content(text), Resources());
        interpreter = std::make_unique<CDPKContentInterpreter>();
        result = interpreter->RunPage(page.get(), mode);
    }
    CDPKGState& State() { return *interpreter->GetState(); }
    RenderTargetDouble& Target() { return page->target; }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // interpreter goes before its page, the page before the document, and the access scope last.
    PdfStreamAccessScope access;
    CPdfDocumentDouble doc;
    std::unique_ptr<PageDouble> page;
    std::unique_ptr<CDPKContentInterpreter> interpreter;
    // A page run is expected to give 0 or 1, so -1 means that none has taken place.
    int result = -1;
};

const int kModes[] = {DPK_MODE_RENDER, DPK_MODE_TEXT, DPK_MODE_TEXT_MARKED, DPK_MODE_GRAPHICS, DPK_MODE_RECORD,
                      DPK_MODE_FONTS};

} // namespace

// The tables of the other modes may differ from the rendering table in their handlers, but not in
// an operator's operand count or kinds. The sizes are exact, so adding an operator to a mode means
// changing its number here.
TEST(OperatorTables, HaveTheirSizesAreSortedAndAgreeWithTheRenderingTable)
{
    const struct {
        int mode;
        int count;
    } sizes[] = {{DPK_MODE_RENDER, 73}, {DPK_MODE_TEXT, 22}, {DPK_MODE_TEXT_MARKED, 41},
                 {DPK_MODE_GRAPHICS, 44}, {DPK_MODE_RECORD, 71}, {DPK_MODE_FONTS, 1}};
    for (const auto& size : sizes) {
        int count = 0;
        const DPKOperatorEntry* table = CDPKContentInterpreter::GetTable(size.mode, &count);
        EXPECT_EQ(count, size.count) << "mode " << size.mode;
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(std::string("mode ") + std::to_string(size.mode) + " operator " + table[i].name);
            if (i > 0) {
                // Strictly less, so the names are sorted by byte value without duplicates. The
                // binary search in FindOperator would miss entries in a table that breaks this
                // order.
                EXPECT_LT(std::strcmp(table[i - 1].name, table[i].name), 0);
            }
            EXPECT_NE(table[i].handler, nullptr);
            // Every name in a mode's table must exist in the rendering table too. The assertion
            // stops the test before the entry is read through a null pointer.
            const DPKOperatorEntry* render = CDPKContentInterpreter::FindOperator(table[i].name, DPK_MODE_RENDER);
            ASSERT_NE(render, nullptr);
            EXPECT_EQ(table[i].count, render->count);
            EXPECT_EQ(0, std::memcmp(table[i].kinds, render->kinds, sizeof render->kinds));
            // Operators without operands mark the first kind 8; the kinds past
            // an operator's operands are 0.
            const int n = table[i].count < 0 ? -table[i].count : table[i].count;
            if (n == 0) {
                EXPECT_EQ(table[i].kinds[0], DPK_OPERAND_NONE);
            }
            // Slot 0 is already taken by the marker when there are no operands, so the check
            // starts at 1 there. With two operands it covers slots 2 to 7.
            for (int k = n == 0 ? 1 : n; k < 8; ++k)
                EXPECT_EQ(table[i].kinds[k], 0);
            // The binary search finds every entry of its own table.
            EXPECT_EQ(CDPKContentInterpreter::FindOperator(table[i].name, size.mode), &table[i]);
        }
    }
    int count = 0;
    const DPKOperatorEntry* render = CDPKContentInterpreter::GetTable(DPK_MODE_RENDER, &count);
    // The double quote (0x22) and the apostrophe (0x27) sort before letters, which makes them the
    // first two entries.
    EXPECT_STREQ(render[0].name, "\"");
    EXPECT_STREQ(render[1].name, "'");
}

// A mode without a table of its own, here 5 and -1, is answered from the rendering table. In the
// fonts mode Tf is the only operator, as the table size of 1 above shows.
TEST(OperatorTables, LookupByMode)
{
    const struct {
        const char* name;
        int mode;
        bool found;
    } cases[] = {
        {"T*", DPK_MODE_RENDER, true},   {"T*", 5, true},           {"T*", -1, true},
        {"T*", DPK_MODE_GRAPHICS, false}, {"ID", DPK_MODE_RECORD, false}, {"EI", DPK_MODE_RECORD, false},
        {"Tf", DPK_MODE_FONTS, true},    {"Tj", DPK_MODE_FONTS, false}, {"re", DPK_MODE_TEXT, false},
        {"BDC", DPK_MODE_TEXT_MARKED, true}, {"gs", DPK_MODE_TEXT_MARKED, true}, {"xyz", DPK_MODE_RENDER, false},
        {"", DPK_MODE_RENDER, false},   {"scn", DPK_MODE_GRAPHICS, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDPKContentInterpreter::FindOperator(c.name, c.mode) != nullptr, c.found)
            << c.name << " in mode " << c.mode;
    // Every rendering operator is found in mode 0 and in the unnamed mode 5.
    int count = 0;
    const DPKOperatorEntry* render = CDPKContentInterpreter::GetTable(DPK_MODE_RENDER, &count);
    // Comparing addresses shows that mode 5 uses the rendering table itself and not a copy with
    // equal entries.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(CDPKContentInterpreter::FindOperator(render[i].name, 5), &render[i]);
    // A null name must be answered before any string comparison.
    EXPECT_EQ(CDPKContentInterpreter::FindOperator(nullptr, DPK_MODE_RENDER), nullptr);
}

// Operand checks, seen through the state each operator changes.
TEST_F(ContentFixture, DispatchChecksCountsAndKinds)
{
    // A skipped operator shows as the starting values: width 1, join 0 and a CTM a of 1. Skipping
    // also drops the operands. In the row with nine numbers before re, the following w would
    // otherwise find more than its one operand and leave the width at 1 instead of 4.
    const struct {
        const char* content;
        double lineWidth;
        int lineJoin;
        double a; // CTM a
    } cases[] = {
        {"2 0 0 2 0 0 cm", 1, 0, 2},
        {"2 0 0 2 0 cm", 1, 0, 1},              // five operands: skipped
        {"true w", 1, 0, 1},                    // a boolean is no number
        {"3 w", 3, 0, 1},
        {"1.5 j", 1, 0, 1},                     // j wants an integer
        {"1 j", 1, 1, 1},
        {"1 2 3 4 5 6 7 8 9 re 4 w", 4, 0, 1},  // nine operands: re skipped, w runs
        {"1 2 ] 7 w", 7, 0, 1},                 // the stray bracket drops 1 2
        {"1 2 ] w", 1, 0, 1},                   // ...so w has no operand
        {"BX 5 foo EX 6 w", 6, 0, 1},
        {"5 foo 6 w", 6, 0, 1},
        {"9 w 1 2 3 4 5 6 7 8 9 10 w", 9, 0, 1}, // ten operands: w sees eight and is skipped
        {"2 w 4", 2, 0, 1},                     // trailing operand dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        RunPage(c.content);
        // A malformed or unknown operator does not fail the run; the interpreter goes on with the
        // next one.
        EXPECT_EQ(result, 1);
        EXPECT_DOUBLE_EQ(State().lineWidth, c.lineWidth);
        EXPECT_EQ(State().lineJoin, c.lineJoin);
        EXPECT_DOUBLE_EQ(State().GetCTM()->a, c.a);
    }
}

TEST_F(ContentFixture, VariableCountsAndNameOperands)
{
    // Separates three outcomes. A skipped operator leaves the components alone: 0.7 stays after a
    // string operand. An sc without operands runs and clears them, so 0.5 becomes 0. An scn with
    // only a pattern name runs as well but writes no component, so 0.2 and 0.3 remain from the
    // call before.
    const struct {
        const char* content;
        double fill[5];
    } cases[] = {
        {"/N5 cs 0.1 0.2 0.3 0.4 0.5 sc", {0, 0, 0, 0, 0}},     // sc takes at most four
        {"/N5 cs 0.1 0.2 0.3 0.4 0.5 scn", {0.1, 0.2, 0.3, 0.4, 0}},
        {"0.5 g sc", {0, 0, 0, 0, 0}},                          // sc with no operands runs
        {"/DeviceRGB cs 0.5 sc", {0.5, 0, 0, 0, 0}},
        {"/P0 cs 0.2 0.3 /Pat scn", {0.2, 0.3, 0, 0, 0}},      // numbers and a name
        {"/P0 cs 0.2 0.3 /Pat scn /Pat scn", {0.2, 0.3, 0, 0, 0}}, // a lone name: no components
        {"0.7 g (x) scn", {0.7, 0, 0, 0, 0}},                  // a string: skipped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        RunPage(c.content);
        for (int i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(State().fillColor[i], c.fill[i]) << i;
    }
}

TEST_F(ContentFixture, ColourSpacesOfTheOperators)
{
    // Lower-case operators set the fill side and upper-case ones the stroke side, so each row
    // checks that the other side was not touched. The device operators replace the space too: 0.5
    // g after a Pattern space goes back to DeviceGray.
    const struct {
        const char* content;
        int fillFamily;
        int strokeFamily;
    } cases[] = {
        {"", kDPKFamilyDeviceGray, kDPKFamilyDeviceGray},
        {"1 0 0 rg 0 1 0 1 K", kDPKFamilyDeviceRGB, kDPKFamilyDeviceCMYK},
        {"/CS0 cs /P0 CS", kDPKFamilyDeviceRGB, kDPKFamilyPattern},
        {"/CS0 cs /Unknown cs", kDPKFamilyDeviceRGB, kDPKFamilyDeviceGray}, // unknown names keep the space
        {"/P0 cs 0.5 g", kDPKFamilyDeviceGray, kDPKFamilyDeviceGray},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        RunPage(c.content);
        // Even empty content must leave both spaces set; the families below are read through these
        // pointers.
        ASSERT_NE(State().fillColorSpace, nullptr);
        ASSERT_NE(State().strokeColorSpace, nullptr);
        EXPECT_EQ(State().fillColorSpace->GetFamily(), c.fillFamily);
        EXPECT_EQ(State().strokeColorSpace->GetFamily(), c.strokeFamily);
    }
    // G after RG writes the first component only.
    RunPage("1 0.2 0.3 RG 0.5 G");
    // The 0.2 and 0.3 left from RG do not matter to DeviceGray, which has one component.
    EXPECT_DOUBLE_EQ(State().strokeColor[0], 0.5);
    EXPECT_DOUBLE_EQ(State().strokeColor[1], 0.2);
    EXPECT_DOUBLE_EQ(State().strokeColor[2], 0.3);
    // An unknown space still clears the components.
    RunPage("0.1 0.2 0.3 rg /Unknown cs");
    // The name lookup fails, so the space stays DeviceRGB, yet the components were reset: 0.1 has
    // become 0.
    EXPECT_DOUBLE_EQ(State().fillColor[0], 0);
    EXPECT_EQ(State().fillColorSpace->GetFamily(), kDPKFamilyDeviceRGB);
}

TEST_F(ContentFixture, PaintedItemSequences)
{
    // In the kinds string p is a path, t a text object and c a save or restore. A text object is
    // handed over at ET, so a path painted inside it comes first, as pt. A Q without a matching q
    // adds nothing, which is why q Q Q gives cc. Saves still open at the end get their closing
    // restores: three q make six items.
    const struct {
        const char* content;
        const char* kinds;
        std::vector<int> paint; // paint modes of the paths, in order
    } cases[] = {
        {"10 10 m 20 20 l S", "p", {kDPKPaintStroke}},
        {"10 10 m 20 20 l s", "p", {kDPKPaintCloseStroke}},
        {"0 0 10 10 re f* 0 0 m 1 1 l B", "pp", {kDPKPaintFillEvenOdd, kDPKPaintFillStroke}},
        {"0 0 m 5 5 l BT ET", "pt", {kDPKPaintNone}},     // finished unpainted at BT
        {"BT 0 0 5 5 re f ET", "pt", {kDPKPaintFill}},    // the text object waits while the path is painted
        {"BT 0 0 m 5 5 l ET", "t", {}},                    // an unpainted path inside text is dropped at ET
        {"0 0 m 5 5 l /X Do", "p", {kDPKPaintNone}},      // and before an XObject
        {"0 0 m n", "", {}},                               // n without a clip paints nothing
        {"5 5 l h S F b", "", {}},                         // nothing before m
        {"q 0 0 1 1 re W n Q", "cpc", {9}},
        {"q q q", "cccccc", {}},                           // three saves, three closing restores
        {"q Q Q", "cc", {}},
        {"Q 3 w", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        RunPage(c.content);
        // The page batch is opened even when the content paints nothing.
        ASSERT_EQ(Target().batches.size(), 1u);
        EXPECT_EQ(Target().batches[0].name, "PageContent");
        EXPECT_EQ(Target().Kinds(0), c.kinds);
        std::vector<int> paint;
        for (const DPKPaintedItem& item : Target().batches[0].items) {
            // Items of a page run carry this mark; those of a nested run carry kDPKItemNested
            // instead.
            EXPECT_EQ(item.stateWord, kDPKItemPageLevel);
            if (item.object->GetKind() == kDPKResourcePath) {
                // The cast is valid only because GetKind was checked first. paintOp holds how the
                // path was painted, or kDPKPaintNone for a path that was finished without
                // painting.
                paint.push_back(static_cast<CDPKPath*>(item.object)->paintOp);
                EXPECT_NE(item.state, nullptr);
            } else {
                // Text objects carry their snapshot, the recorder none.
                EXPECT_EQ(item.state != nullptr, item.object->GetKind() == kDPKResourceFontText);
            }
        }
        EXPECT_EQ(paint, c.paint);
    }
}

TEST_F(ContentFixture, SaveRestoreRecorderBits)
{
    RunPage("q Q Q");
    CDPKClipMask* recorder = interpreter->GetRecorder();
    ASSERT_NE(recorder, nullptr);
    // The second Q finds no open save and is not recorded, which leaves one set bit for q and one
    // clear bit for Q.
    ASSERT_EQ(recorder->GetEventCount(), 2);
    EXPECT_TRUE(recorder->BitAt(0));
    EXPECT_FALSE(recorder->BitAt(1));

    RunPage("q q 4 w Q");
    // Fetched again because RunPage replaced the interpreter that owned the first recorder.
    recorder = interpreter->GetRecorder();
    // Two saves and one restore make three events; the fourth is the restore added at the end of
    // the run to close the save still open.
    ASSERT_EQ(recorder->GetEventCount(), 4);
    EXPECT_TRUE(recorder->IsClosed());
    EXPECT_EQ(State().GetSaveDepth(), 1); // the run's end closes bits, not states
}

TEST_F(ContentFixture, AMillionSavesStopAtTheDepthLimit)
{
    std::string content;
    // Each save takes two bytes, the q and its newline, so a million of them need 2000000.
    content.reserve(2000000);
    for (int i = 0; i < 1000000; ++i)
        content += "q\n";
    RunPage(content);
    EXPECT_EQ(State().GetSaveDepth(), CDPKGState::kMaxSaveDepth);
    // Saves beyond the limit are not recorded either. Those within it each get a closing restore,
    // hence twice the limit.
    EXPECT_EQ(interpreter->GetRecorder()->GetEventCount(), 2 * CDPKGState::kMaxSaveDepth);
}

TEST_F(ContentFixture, ClipFollowsSaveAndRestore)
{
    // The second clip is set between q and Q, so Q must bring back the first. The end record tells
    // them apart: nonzero for W, even-odd for W*.
    RunPage("0 0 50 50 re W n q 10 10 5 5 re W* n Q");
    const CDPKClipState* clip = State().clipState;
    ASSERT_NE(clip, nullptr);
    // After Q only the first clip path is left: four records of the
    // interpreter's chain (none in the rendering mode) and its end record.
    std::vector<int> kinds;
    for (const DPKSegmentNode* node = clip->GetClipPath(); node != nullptr; node = node->next)
        kinds.push_back(node->kind);
    EXPECT_EQ(kinds, std::vector<int>({kDPKSegmentNonzeroEnd}));

    // No Q follows here, so the even-odd clip is still current after the run: the closing restore
    // reaches the recorder, not the state.
    RunPage("q 0 0 50 50 re W* n");
    ASSERT_NE(State().clipState, nullptr);
    EXPECT_EQ(State().clipState->GetClipPath()->kind, kDPKSegmentEvenOddEnd);
    EXPECT_NE(State().changeFlags & kDPKChangeClip, 0u);
    // The clip is in the snapshot the clipping path was painted with.
    const auto& items = Target().batches[0].items;
    // The path was ended by n and is handed on all the same, because it clips. It sits between the
    // save and the closing restore, so items[1] is the path.
    ASSERT_EQ(Target().Kinds(0), "cpc");
    EXPECT_NE(items[1].state->clipState, nullptr);
    EXPECT_EQ(static_cast<CDPKPath*>(items[1].object)->clipOp, kDPKClipEvenOdd);
}

TEST_F(ContentFixture, WStarWithAFillKeepsThePaintMode)
{
    // W* only notes the clip rule, and the clip is made when f ends the path. The two must be
    // stored apart, or one would overwrite the other.
    RunPage("0 0 5 5 re W* f");
    ASSERT_EQ(Target().Kinds(0), "p");
    const DPKPaintedItem& item = Target().batches[0].items[0];
    const auto* path = static_cast<CDPKPath*>(item.object);
    EXPECT_EQ(path->paintOp, kDPKPaintFill);
    EXPECT_EQ(path->clipOp, kDPKClipEvenOdd);
    // The snapshot painted with the path already contains the clip that the same path sets.
    EXPECT_NE(item.state->clipState, nullptr);
}

TEST_F(ContentFixture, GraphicsStateOperators)
{
    // gs comes last and the content has no w, so the line width checked below can only come from
    // GS1.
    RunPage("2 J 1 j 4 M 3 i [3] 1 d /GS1 gs");
    EXPECT_EQ(State().lineCap, 2);
    EXPECT_EQ(State().lineJoin, 1);
    EXPECT_DOUBLE_EQ(State().miterLimit, 4);
    EXPECT_EQ(State().flatness, 3);
    // A single dash length is stored twice, as 3 on and 3 off, which gives a count of 2.
    ASSERT_EQ(State().dashCount, 2);
    EXPECT_DOUBLE_EQ(State().dashArray[0], 3);
    EXPECT_DOUBLE_EQ(State().dashArray[1], 3);
    EXPECT_DOUBLE_EQ(State().dashPhase, 1);
    // Seven change bits lie under this mask and each must be set; the mask leaves other flags out
    // of the comparison.
    EXPECT_EQ(State().changeFlags & 0xFE00u, 0xFE00u);
    EXPECT_DOUBLE_EQ(State().fillAlpha, 0.5);
    EXPECT_DOUBLE_EQ(State().strokeAlpha, 0.25);
    EXPECT_DOUBLE_EQ(State().lineWidth, 5); // from the ExtGState's LW
    // BM is an array in GS1, so this also checks that a blend mode name is found inside one.
    EXPECT_EQ(State().blendMode, kDPKBlendMultiply);
    EXPECT_EQ(State().alphaIsShape, 1);

    // Checks storage only. Negative and zero lengths are kept as written, and a name between
    // numbers keeps its place, so [1 /a 2] counts 3. Whether a stored pattern can be drawn is
    // decided when the path is painted.
    const struct {
        const char* content;
        int count;
    } dashes[] = {{"[] 0 d", 0}, {"[/a] 0 d", 0}, {"[1 /a 2] 0 d", 3}, {"[-1 -2] 0 d", 2}, {"[0 0] 0 d", 2}};
    for (const auto& d : dashes) {
        SCOPED_TRACE(d.content);
        RunPage(d.content);
        EXPECT_EQ(State().dashCount, d.count);
    }
    // A missing ExtGState is passed over: alpha keeps its default of 1 and the following w still
    // runs.
    RunPage("/Missing gs 3 w");
    EXPECT_DOUBLE_EQ(State().fillAlpha, 1);
    EXPECT_DOUBLE_EQ(State().lineWidth, 3);
}

TEST_F(ContentFixture, OptionalContentSections)
{
    // The EMCs of Span and Tag must not close the optional section, so matching has to follow the
    // nesting: the third EMC ends oc1, and the path stroked before it still belongs there. What
    // follows goes into a new PageContent batch instead of the first one, which keeps the painting
    // order. The extra EMC at depth 0 would come only in the next run.
    RunPage("0 0 1 1 re f /OC /oc1 BDC 0 0 2 2 re f /Span <<>> BDC /Tag BMC EMC EMC 0 0 3 3 re S EMC 0 0 4 4 re f");
    ASSERT_EQ(Target().batches.size(), 3u);
    EXPECT_EQ(Target().batches[0].name, "PageContent");
    EXPECT_EQ(Target().Kinds(0), "p");
    EXPECT_EQ(Target().batches[1].name, "oc1");
    EXPECT_EQ(Target().Kinds(1), "pp");
    EXPECT_EQ(Target().batches[2].name, "PageContent");
    EXPECT_EQ(Target().Kinds(2), "p");
    EXPECT_EQ(interpreter->GetOpenSectionCount(), 0);
    EXPECT_EQ(interpreter->GetMarkedContentDepth(), 0);

    // Unbalanced marked content ends the run without harm.
    RunPage("EMC EMC /OC /a BDC /OC /b BDC 0 0 1 1 re f");
    // The two leading EMCs have nothing to close and must not take the depth below zero. Both
    // sections are never closed, so they are still counted after the run.
    EXPECT_EQ(interpreter->GetOpenSectionCount(), 2);
}

TEST_F(ContentFixture, RunPageResults)
{
    CDPKContentInterpreter interp;
    EXPECT_EQ(interp.RunPage(nullptr, DPK_MODE_RENDER), 0);
    // Contents must be a stream or an array made only of streams. In the last row the first
    // element is fine, but the integer after it makes the whole array fail.
    const struct {
        CDPKValue contents;
        int expected;
    } cases[] = {
        {CDPKValue(), 0},
        {PdfInteger(3), 0},
        {doc.Array({Content("0 0 m"), PdfInteger(1)}), 0},
    };
    for (const auto& c : cases) {
        // The fixture's RunPage takes text, so values that are not streams need a page and
        // interpreter of their own.
        PageDouble p(doc, c.contents, Resources());
        CDPKContentInterpreter i;
        EXPECT_EQ(i.RunPage(&p, DPK_MODE_RENDER), c.expected);
        // A refused run does not even open the PageContent batch.
        EXPECT_TRUE(p.target.batches.empty());
    }
}

TEST_F(ContentFixture, EveryModeRunsTheSameContent)
{
    // One stream with path, clip, colour, text, pattern, shading and inline image operators, so
    // modes meet operators that their own tables lack. The space after \x02 is needed: without it
    // the E of EI would be read as another hex digit of the escape.
    const std::string content = "q 1 0 0 1 5 5 cm /GS1 gs 0 0 10 10 re W n 1 0 0 rg 0 0 m 10 10 l S "
                                "BT /F1 12 Tf (A) Tj [(B) -250 (C)] TJ ET /P0 cs /Pat scn /Sh sh "
                                "BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI Q 3 w";
    // Only the return value is compared, since the modes differ in what they make of the content.
    for (int mode : kModes) {
        SCOPED_TRACE(mode);
        RunPage(content, mode);
        EXPECT_EQ(result, 1);
    }
}

TEST_F(ContentFixture, InlineImageDataIsPassedOver)
{
    // The width set after EI shows that reading resumed at the right place. In the last row no EI
    // follows, so 7 w is taken as image data and the width stays at its default of 1.
    const struct {
        const char* content;
        double lineWidth;
    } cases[] = {
        {"BI /W 4 /H 1 /BPC 8 /CS /G ID w w w w EI 3 w", 3},
        {"BI /W 1 /H 1 /F /AHx ID 4142> EI 4 w", 4},
        {"BI /W 1 /F 7 ID xx EI 5 w", 5},          // a filter of a wrong type: data still skipped
        {"BI 12 /W ID xx EI 6 w", 6},                // a key that is no name ends the dictionary
        {"BI /W 1 ID no end 7 w", 1},                // no EI: the data run to the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        RunPage(c.content);
        EXPECT_DOUBLE_EQ(State().lineWidth, c.lineWidth);
    }
}

TEST(InlineImageFilters, NeedsFilters)
{
    CPdfDocumentDouble doc;
    // The answer for DCT is asked for instead of being fixed, and the rows below only have to
    // agree with it, whether the filter is spelled in full, stands in an array or follows a null
    // F.
    const bool dct = !CDPKContentInterpreter::InlineImageNeedsFilters(
        doc.Dict({{"F", doc.NameValue("DCT")}}));
    // A missing or null filter needs nothing, while a value of the wrong type, or no dictionary at
    // all, counts as needing filters. For DCTDecode followed by A85 the answer must equal that for
    // DCT alone.
    const struct {
        CDPKValue dict;
        bool needs;
    } cases[] = {
        {PdfInteger(1), true},
        {doc.Dict({}), false},
        {doc.Dict({{"F", CDPKValue::Null()}}), false},
        {doc.Dict({{"F", doc.NameValue("A85")}}), true},
        {doc.Dict({{"Filter", doc.NameValue("FlateDecode")}}), true},
        {doc.Dict({{"F", PdfInteger(2)}}), true},
        {doc.Dict({{"Filter", doc.Array({doc.NameValue("DCTDecode"), doc.NameValue("A85")})}}), !dct},
        {doc.Dict({{"F", CDPKValue::Null()}, {"Filter", doc.NameValue("DCTDecode")}}), !dct},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDPKContentInterpreter::InlineImageNeedsFilters(c.dict), c.needs);
}

TEST_F(ContentFixture, RecordingChainIsInDeviceSpace)
{
    // The matrix scales by 10, so the corner 1 1 becomes 10 10 and the size 2 2 becomes 20 20. The
    // record's x2 and y2 are thus width and height: a far corner would be 30 30.
    RunPage("10 0 0 10 0 0 cm 1 1 2 2 re", DPK_MODE_RECORD);
    const DPKSegmentNode* node = interpreter->GetSegmentChain();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kind, kDPKSegmentRect);
    EXPECT_DOUBLE_EQ(node->x1, 10);
    EXPECT_DOUBLE_EQ(node->y1, 10);
    EXPECT_DOUBLE_EQ(node->x2, 20);
    EXPECT_DOUBLE_EQ(node->y2, 20);
    EXPECT_EQ(node->next, nullptr);

    // Rotated by 45 degrees, the rectangle no longer fits one axis-aligned record and is split
    // into a start, three lines and a close: 0 1 1 1 6. The l and h after it add 1 and 6.
    RunPage("0.7071 0.7071 -0.7071 0.7071 0 0 cm 1 1 2 2 re 3 3 l h", DPK_MODE_RECORD);
    std::vector<int> kinds;
    for (node = interpreter->GetSegmentChain(); node != nullptr; node = node->next)
        kinds.push_back(node->kind);
    EXPECT_EQ(kinds, std::vector<int>({0, 1, 1, 1, 6, 1, 6}));

    // Painting ends the chain's path and frees it.
    RunPage("0 0 m 1 1 l b*", DPK_MODE_RECORD);
    // Node pointers taken from the chain must not be used once a painting operator has run.
    EXPECT_EQ(interpreter->GetSegmentChain(), nullptr);
}

TEST_F(ContentFixture, TextAndType3Operators)
{
    // A nested run keeps its state's text values when it ends; a page run
    // resets them for the next run.
    CDPKValue pageResources = Resources();
    CDPKResourceCache cache(&doc);
    CDPKResources parent;
    parent.Init(&doc, &pageResources, nullptr, &cache, false);
    CDPKContentInterpreter nested;
    // Runs without a page, on the document, cache and parent resources given here. Both cache and
    // parent are declared before the interpreter and so outlive it.
    nested.Run(nullptr, &doc, Content("2 Tc 3 Tw 14 TL 7 Tr 50 Tz"), nullptr, &cache, &parent, DPK_MODE_RENDER);
    EXPECT_DOUBLE_EQ(nested.GetState()->charSpacing, 2);
    EXPECT_DOUBLE_EQ(nested.GetState()->wordSpacing, 3);
    EXPECT_DOUBLE_EQ(nested.GetState()->leading, 14);
    EXPECT_EQ(nested.GetState()->renderMode, 7);
    // The same operators as in the nested run, but the values are back at 0 afterwards. The d0
    // metrics are not text state and survive the reset.
    RunPage("2 Tc 3 Tw 14 TL 7 Tr 1 2 d0");
    EXPECT_DOUBLE_EQ(State().charSpacing, 0);
    EXPECT_EQ(State().renderMode, 0);
    EXPECT_DOUBLE_EQ(interpreter->GetType3Metrics()[0], 1);
    EXPECT_DOUBLE_EQ(interpreter->GetType3Metrics()[1], 2);
    RunPage("1 2 3 4 5 6 d1");
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(interpreter->GetType3Metrics()[i], i + 1);
    // 100 percent is the unscaled value of Tz, which this content never sets.
    EXPECT_DOUBLE_EQ(interpreter->GetSavedText().horizontalScaling, 100);
}

// Nested runs: the caller's resources and the depth bound.
TEST_F(ContentFixture, NestedRunUsesTheParentResourcesWithoutOwningThem)
{
    CDPKValue pageResources = Resources();
    CDPKResourceCache cache(&doc);
    CDPKResources parent;
    parent.Init(&doc, &pageResources, nullptr, &cache, false);
    {
        // The block ends the interpreter's life before the parent is looked at again, so a
        // destructor that freed borrowed resources would show up below.
        CDPKContentInterpreter nested;
        nested.Run(nullptr, &doc, Content("/GS1 gs 0 0 1 1 re f q"), nullptr, &cache, &parent, DPK_MODE_RENDER);
        // The content has no Resources of its own and borrows the parent's, which gives kind 2.
        // The form further down brings its own dictionary and gives kind 1.
        EXPECT_EQ(nested.GetNestingKind(), 2);
        EXPECT_EQ(nested.GetResources(), &parent);
        EXPECT_DOUBLE_EQ(nested.GetState()->fillAlpha, 0.5);
        ASSERT_EQ(nested.GetPaintedItems().size(), 3u); // the path, the save and its closing restore
        EXPECT_EQ(nested.GetPaintedItems()[0].stateWord, kDPKItemNested);
        // Whoever takes the items from Run frees their snapshots. Saves and restores carry none,
        // and deleting a null pointer does nothing.
        for (const DPKPaintedItem& item : nested.GetPaintedItems())
            delete item.state;
    }
    // The parent is intact after the nested interpreter went.
    CDPKValue gs;
    parent.Lookup(gs, kDPKResExtGState, doc.Name("GS1"));
    EXPECT_TRUE(gs.IsDict());

    // A start state is copied, and an own Resources dictionary is used.
    void* block = CDPKGState::Create();
    // Create supplies the memory and InitDefaults sets up a state in it. The miter limit of 9 is
    // there to recognise this state in the run.
    CDPKGState* start = CDPKGState::InitDefaults(block);
    start->miterLimit = 9;
    CDPKValue form = PdfStreamOf(doc.Dict({{"Resources", doc.Dict({})}}), std::string("/GS1 gs"));
    CDPKContentInterpreter own;
    own.Run(nullptr, &doc, form, start, &cache, &parent, DPK_MODE_RENDER);
    EXPECT_EQ(own.GetNestingKind(), 1);
    EXPECT_NE(own.GetResources(), &parent);
    EXPECT_DOUBLE_EQ(own.GetState()->miterLimit, 9);
    EXPECT_DOUBLE_EQ(own.GetState()->fillAlpha, 0.5); // found along the parent
    // The caller keeps ownership of the start state. It can go while the interpreter still exists,
    // because the run worked on a copy.
    delete start;

    // Without a document, or with a null content value, the run ends before painting anything, and
    // the same interpreter can be used for both calls.
    CDPKContentInterpreter none;
    none.Run(nullptr, nullptr, form, nullptr, &cache, &parent, DPK_MODE_RENDER);
    none.Run(nullptr, &doc, CDPKValue(), nullptr, &cache, &parent, DPK_MODE_RENDER);
    EXPECT_TRUE(none.GetPaintedItems().empty());
}

// A run for a form, a pattern cell or an appearance hands its painted items
// to a use list, or without one to the render target, and does not enter
// content that already runs.
TEST_F(ContentFixture, NestedRunHandsItsItemsOn)
{
    CDPKValue pageResources = Resources();
    CDPKResourceCache cache(&doc);
    CDPKResources parent;
    parent.Init(&doc, &pageResources, nullptr, &cache, false);
    const CDPKValue content = Content("0 0 1 1 re f 0 0 2 2 re S");
    RenderTargetDouble target;
    // The target needs an open batch to receive items; batches.back() below refers to it.
    target.AddEntry("appearance", 0, 0);
    // The run description holds plain pointers, so target, content, cache and resources must stay
    // alive for as long as it is used.
    CDPKContentInterpreter::NestedRun run;
    run.target = &target;
    run.document = &doc;
    run.content = &content;
    run.cache = &cache;
    run.resources = &parent;

    CDPKResourceUseList list;
    run.list = &list;
    run.itemsToTarget = true;
    // The result is the number of items painted, here the filled and the stroked path. Both takers
    // are set, and only the list receives them.
    EXPECT_EQ(CDPKContentInterpreter::RunNested(run), 2);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(target.batches.back().items.empty()); // the list comes first
    // The list holds the items by now and has to give them up before the same content is run again
    // without it.
    list.ReleaseAll();

    run.list = nullptr;
    EXPECT_EQ(CDPKContentInterpreter::RunNested(run), 2);
    EXPECT_EQ(target.batches.back().items.size(), 2u);

    {
        // Marks the content as running, the situation of a form that draws itself. RunNested must
        // then return -1 and leave the target as it was; the mark goes with the block.
        CDPKContentInterpreter::CBusyContentScope busy(content);
        ASSERT_TRUE(busy.Entered());
        EXPECT_EQ(CDPKContentInterpreter::RunNested(run), -1);
    }
    EXPECT_EQ(target.batches.back().items.size(), 2u);
    // Nobody to take the items: they are freed with the run.
    run.itemsToTarget = false;
    // The count is still returned, but the target stays at 2 items instead of growing to 4.
    EXPECT_EQ(CDPKContentInterpreter::RunNested(run), 2);
    EXPECT_EQ(target.batches.back().items.size(), 2u);
}

// A form that draws itself runs inside its own run, over and over: past the
// bound a run paints nothing, so the chain ends.
TEST_F(ContentFixture, NestingDepthIsBounded)
{
    CDPKValue pageResources = Resources();
    CDPKResourceCache cache(&doc);
    CDPKResources parent;
    parent.Init(&doc, &pageResources, nullptr, &cache, false);
    const CDPKValue form = Content("0 0 1 1 re f");
    // Tells whether one more nested run would paint at the present depth. It frees the snapshots
    // itself, as the items are not handed to anyone.
    auto paints = [&] {
        CDPKContentInterpreter nested;
        nested.Run(nullptr, &doc, form, nullptr, &cache, &parent, DPK_MODE_RENDER);
        for (const DPKPaintedItem& item : nested.GetPaintedItems())
            delete item.state;
        return !nested.GetPaintedItems().empty();
    };
    // Each scope stands for one run in progress. Holding them by pointer lets the test end them
    // one at a time.
    std::vector<std::unique_ptr<CDPKContentInterpreter::CNestedRunScope>> levels;
    for (int depth = 0; depth < CDPKContentInterpreter::kMaxNestedRuns; ++depth) {
        EXPECT_TRUE(paints()) << depth;
        levels.push_back(std::make_unique<CDPKContentInterpreter::CNestedRunScope>());
        EXPECT_TRUE(levels.back()->Entered());
    }
    // With kMaxNestedRuns scopes held, the next run is refused and leaves no items.
    EXPECT_FALSE(paints());
    CDPKContentInterpreter::CNestedRunScope refused;
    EXPECT_FALSE(refused.Entered());
    // Ending one level makes room again, although the refused scope still exists: a scope that did
    // not enter takes up no level.
    levels.pop_back();
    EXPECT_TRUE(paints());
}

TEST(OperandValues, IntsAreTruncatedWithinTheIntRange)
{
    // Fractions are cut towards zero, so -1.9 gives -1. Converting a double beyond the int range,
    // or NaN, is undefined in C++, so the value has to be limited first: 1e300 becomes INT32_MAX
    // and NaN becomes 0.
    const struct {
        double real;
        int32_t expected;
    } cases[] = {{1.9, 1}, {-1.9, -1}, {1e300, INT32_MAX}, {-1e300, INT32_MIN},
                 {std::numeric_limits<double>::infinity(), INT32_MAX}, {std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DPKOperandInt(PdfReal(c.real)), c.expected) << c.real;
    EXPECT_EQ(DPKOperandInt(PdfName("x")), 0);
    // A boolean is not read as 1; like a name, it counts as 0.
    EXPECT_DOUBLE_EQ(DPKOperandNumber(PdfBool(true)), 0);
    EXPECT_DOUBLE_EQ(DPKOperandNumber(PdfInteger(-7)), -7);
}

// Dash arrays are stored as written; the painted path draws those that
// cannot make a pattern (negative, all zero, not numbers) as a solid line.
TEST_F(ContentFixture, DashArraysReachTheDrawingSolidOrDashed)
{
    const struct {
        const char* dash;
        bool solid;
    } cases[] = {
        {"[0 0] 0 d", true}, {"[-4 8] 0 d", true}, {"[0] 0 d", true}, {"[/a /b] 0 d", true},
        {"[] 0 d", true},     {"[10 10] 0 d", false}, {"[10] 0 d", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dash);
        // The line runs along y = 50 across the whole width, four units thick, so the row sampled
        // below lies well inside it.
        RunPage(std::string("4 w ") + c.dash + " 0 50 m 200 50 l S");
        ASSERT_EQ(Target().Kinds(0), "p");
        PixelTarget pixels(200, 100);
        CPDFDrawDevice device;
        CDrawCanvas* canvas = device.CreateTargetCanvas(1, &pixels.buffer, nullptr, nullptr);
        // Flips the y axis for a target 100 pixels high: y becomes 100 - y, so the line at 50
        // stays in row 50.
        const DPKMatrix toDevice{1, 0, 0, -1, 0, 100};
        const DPKPaintedItem& item = Target().batches[0].items[0];
        EXPECT_EQ(item.object->Draw(&device, canvas, toDevice, nullptr, 4, item.state, nullptr, nullptr), 1);
        // The canvas draws into the pixel buffer and comes from the device, so it is released
        // while both still exist.
        device.ReleaseCanvas(canvas);
        int white = 0;
        // Skips two pixels at either end and looks at 196. A solid line leaves none of them white.
        // Dashes of 10 on and 10 off leave about half, near 98, so the bound of 50 allows for
        // blended pixels at the dash edges.
        for (int x = 2; x < 198; ++x)
            white += pixels.At(x, 50) == 0xFFFFFFFF;
        if (c.solid)
            EXPECT_EQ(white, 0);
        else
            EXPECT_GT(white, 50);
    }
}

}  // namespace ORVIA_UNITY_ID
