/*
 * Places runs of text and objects on a single line and checks each record's pen, advance and
 * baseline, then stacks two such lines as a base with its ruby annotation. The runs go through a
 * decorated test double engine whose Serif letters are 5 wide and ideographs 10 wide at size 10,
 * so the expected numbers can be worked out by hand. Plain runs and ruby bases are read from the
 * primary list, annotations from the secondary one. Options and writing direction stay set on the
 * layout between calls, so tests that change them must do so before the call they are meant for.
 */
#include "Engine/Layout/Complex/RunLayout.h"

#include <gtest/gtest.h>

#include "support/fonts/LayoutDoubles.h"

namespace ORVIA_UNITY_ID {

using namespace layouttest;

namespace {

// The run keeps the two pointers and not the strings, so callers pass literals or strings that
// outlive the layout call.
ComplexSubItem TextRun(const wchar_t* text, const wchar_t* font = L"Serif", double size = 10)
{
    ComplexSubItem sub;
    sub.pText = text;
    sub.pFont = font;
    sub.dFontSize = size;
    return sub;
}

class RunLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        decorator.AttachEngine(&engine);
        layout.AttachFontEngine(&decorator);
    }
    // The direction is held in two places, the decorator and the layout. Both must be switched
    // together, or metrics and placement would follow different directions.
    void Vertical()
    {
        decorator.SetVertical(1);
        layout.SetWritingMode(1);
    }
    std::vector<double> Advances() const
    {
        std::vector<double> out;
        for (const LayoutGlyph& g : layout.PrimaryList()) {
            out.push_back(g.dAdvance);
        }
        return out;
    }

    CTestLayoutFontEngine engine;
    CMPFontEngineDecorator decorator;
    CRunLayout layout;
};

TEST_F(RunLayoutTest, EmptyRunHasNoSize)
{
    double width = -1;
    double height = -1;
    // No runs is a success, not an error: both sizes are overwritten with 0 in place of the -1 set
    // above.
    EXPECT_EQ(layout.LayoutRun(nullptr, 0, &width, &height), 1);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_TRUE(layout.PrimaryList().empty());
}

TEST_F(RunLayoutTest, ControlCharactersTakeNoRoom)
{
    const ComplexSubItem runs[] = {TextRun(L"A\tB"), TextRun(L"C\nD\rE")};
    double width = 0;
    double height = 0;
    ASSERT_EQ(layout.LayoutRun(runs, 2, &width, &height), 1);
    // Tab, line feed and carriage return keep a record with advance 0, so records still match
    // characters one to one. Five letters give 25, and the line feed starts no new line, as the
    // height of 10 shows.
    EXPECT_EQ(Advances(), (std::vector<double>{5, 0, 5, 5, 0, 5, 0, 5}));
    EXPECT_DOUBLE_EQ(width, 25);
    EXPECT_DOUBLE_EQ(height, 10);
    // One line: the baseline sits at the font's height above it.
    EXPECT_DOUBLE_EQ(layout.PrimaryList()[0].dCross, 8);
}

TEST_F(RunLayoutTest, KerningMovesThePen)
{
    const ComplexSubItem runs[] = {TextRun(L"AVA")};
    // Both size pointers may be null when the caller wants only the records.
    ASSERT_EQ(layout.LayoutRun(runs, 1, nullptr, nullptr), 1);
    const auto& list = layout.PrimaryList();
    EXPECT_DOUBLE_EQ(list[1].dPen, 4); // 5 - 1
    // The kerned pair moves everything after it too: 4 + 5 = 9.
    EXPECT_DOUBLE_EQ(list[2].dPen, 9);
}

TEST_F(RunLayoutTest, CjkLatinGap)
{
    struct Case {
        const wchar_t* text;
        std::vector<double> advances;
    } cases[] = {
        {L"中A", {12.5, 5}}, {L"A中", {7.5, 10}}, {L"中é", {10, 5}},       {L"中,", {10, 5}},
        {L"Ü中", {7.5, 10}}, {L"9中", {7.5, 10}}, {L"\x9FEFZ", {12.5, 5}}, {L"\x3007Z", {10, 5}},
    };
    // The first option adds a quarter of the size, 2.5, to the advance of the first character of a
    // pair: 10 becomes 12.5 and 5 becomes 7.5. The rule is not symmetric: an accented letter gets
    // the gap before an ideograph but not after one, and U+3007 gets none before a Latin letter.
    layout.SetOptions(true, false);
    for (const Case& c : cases) {
        const ComplexSubItem runs[] = {TextRun(c.text)};
        ASSERT_EQ(layout.LayoutRun(runs, 1, nullptr, nullptr), 1);
        EXPECT_EQ(Advances(), c.advances) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST_F(RunLayoutTest, PunctuationSqueezing)
{
    struct Case {
        const wchar_t* text;
        bool vertical;
        std::vector<double> advances;
        std::vector<double> pens;
    } cases[] = {
        // Two opening marks: the second takes half its advance.
        {L"（（", false, {10, 5}, {0, 10}},
        // A closing mark before an opening one gives up half its advance.
        {L"。（", false, {5, 10}, {0, 5}},
        // 」 is not in the squeeze set.
        {L"。」", false, {10, 10}, {0, 10}},
        {L"！（", false, {5, 10}, {0, 5}},
        {L"！（", true, {10, 10}, {0, 10}},
    };
    layout.SetOptions(false, true);
    for (const Case& c : cases) {
        // Both switches are written for every case, since the direction of the case before would
        // otherwise remain.
        decorator.SetVertical(c.vertical ? 1 : 0);
        layout.SetWritingMode(c.vertical ? 1 : 0);
        const ComplexSubItem runs[] = {TextRun(c.text, L"CJK")};
        ASSERT_EQ(layout.LayoutRun(runs, 1, nullptr, nullptr), 1);
        EXPECT_EQ(Advances(), c.advances) << testing::PrintToString(std::wstring(c.text)) << c.vertical;
        std::vector<double> pens;
        for (const LayoutGlyph& g : layout.PrimaryList()) {
            pens.push_back(g.dPen);
        }
        EXPECT_EQ(pens, c.pens);
    }
    // The last case leaves both objects vertical, so they are turned back before the horizontal
    // check.
    layout.SetWritingMode(0);
    decorator.SetVertical(0);
    const ComplexSubItem runs[] = {TextRun(L"（（", L"CJK")};
    ASSERT_EQ(layout.LayoutRun(runs, 1, nullptr, nullptr), 1);
    EXPECT_EQ(layout.PrimaryList()[1].dSqueezeTarget, -1.0);
    // The record keeps the advance from before the squeeze, 10, beside the halved dAdvance of 5.
    EXPECT_EQ(layout.PrimaryList()[1].dFullAdvance, 10);
}

TEST_F(RunLayoutTest, VerticalQuotesAndSidewaysMarks)
{
    Vertical();
    // The Serif font has no vertical forms: the quotes become corner
    // brackets and the dash turns with the line.
    const ComplexSubItem plain[] = {TextRun(L"“書”—")};
    ASSERT_EQ(layout.LayoutRun(plain, 1, nullptr, nullptr), 1);
    const auto& list = layout.PrimaryList();
    ASSERT_EQ(list.size(), 4u);
    // The replacement is written into the record's own character, so readers of the list see the
    // bracket and not the quote.
    EXPECT_EQ(list[0].nChar, 0x300E);
    EXPECT_EQ(list[2].nChar, 0x300F);
    EXPECT_EQ(list[1].nRotated, 0);
    EXPECT_EQ(list[3].nRotated, 1);

    TestFont withForms;
    // The name must match the one the runs ask for, since the same runs are laid out again. With
    // vertical forms in the font the characters stay as they were, the record carries the vertical
    // glyph, and the dash is not turned.
    withForms.name = L"Serif";
    withForms.verticalForms = {0x201C, 0x201D, 0x2014};
    CTestLayoutFontEngine formsEngine({withForms});
    CMPFontEngineDecorator formsDecorator;
    formsDecorator.AttachEngine(&formsEngine);
    formsDecorator.SetVertical(1);
    CRunLayout formsLayout;
    formsLayout.AttachFontEngine(&formsDecorator);
    formsLayout.SetWritingMode(1);
    ASSERT_EQ(formsLayout.LayoutRun(plain, 1, nullptr, nullptr), 1);
    const auto& kept = formsLayout.PrimaryList();
    EXPECT_EQ(kept[0].nChar, 0x201C);
    EXPECT_EQ(kept[0].nVerticalGlyph, CTestLayoutFontEngine::VerticalGlyphOf(0x201C));
    EXPECT_EQ(kept[3].nRotated, 0);
}

TEST_F(RunLayoutTest, RaisedRunsScaleTheirAdvance)
{
    ComplexSubItem raised = TextRun(L"AB");
    raised.bRaised = 1;
    // The font size stays 10 and the script size gives the scale: 6 / 10 = 0.6, so a letter
    // advances by 5 x 0.6 = 3.
    raised.dScriptSize = 6;
    const ComplexSubItem runs[] = {raised};
    ASSERT_EQ(layout.LayoutRun(runs, 1, nullptr, nullptr), 1);
    EXPECT_EQ(Advances(), (std::vector<double>{3, 3}));
    EXPECT_DOUBLE_EQ(layout.PrimaryList()[0].dScale, 0.6);
    EXPECT_EQ(layout.PrimaryList()[0].bRaised, 1);
}

TEST_F(RunLayoutTest, ObjectRule)
{
    ComplexSubItem image;
    image.nKind = kItemObject;
    image.pFont = L"Serif";
    image.dFontSize = 10;
    image.box = {0, 0, 20, 30};
    image.margins[kMarginLeft] = 1;
    image.margins[kMarginRight] = 2;
    image.margins[kMarginTop] = 3;
    image.margins[kMarginBottom] = 4;
    image.nBaselinePosition = 500;
    const ComplexSubItem runs[] = {TextRun(L"A"), image};
    double width = 0;
    double height = 0;
    ASSERT_EQ(layout.LayoutRun(runs, 2, &width, &height), 1);
    const LayoutGlyph& g = layout.PrimaryList()[1];
    EXPECT_EQ(g.nKind, kItemObject);
    // Besides its side margins the object gets a quarter of the font size, 2.5, split evenly: 1.25
    // lies before the box, which therefore starts at 5 + 1 + 1.25 = 7.25.
    EXPECT_DOUBLE_EQ(g.dAdvance, 1 + 20 + 2 + 2.5);
    EXPECT_DOUBLE_EQ(g.box.X0, 5 + 1 + 1.25);
    EXPECT_DOUBLE_EQ(g.box.X1, 5 + 1 + 1.25 + 20);
    EXPECT_DOUBLE_EQ(g.dScale, 0.583);
    // The object alone sets the height, 3 + 30 + 4, as it reaches further than the letter both
    // above and below the baseline.
    EXPECT_DOUBLE_EQ(height, 37);
    // Half the image above the baseline plus its top margin: 18.
    EXPECT_DOUBLE_EQ(g.dCross, 18);
    EXPECT_DOUBLE_EQ(g.box.Y0, 3);
    EXPECT_DOUBLE_EQ(g.box.Y1, 33);

    // Baseline mode 1 centres the object on the font box.
    image.nBaselineMode = 1;
    // The first array holds a copy of the image, so the changed mode needs a new array.
    const ComplexSubItem centred[] = {TextRun(L"A"), image};
    ASSERT_EQ(layout.LayoutRun(centred, 2, nullptr, nullptr), 1);
    const LayoutGlyph& c = layout.PrimaryList()[1];
    // 30 + 3 exceeds 8 + (30 - 10) / 2 + 2 = 20 by 13: the baseline is 21.
    EXPECT_DOUBLE_EQ(c.dCross, 21);
    // The image reaches 18 above and 12 below the baseline, so its centre lies 3 above it, like
    // that of the font box from 8 to -2. The box again runs from 3 to 33.
    EXPECT_DOUBLE_EQ(c.box.Y0, 21 - 30 + 10 + 2);
    EXPECT_DOUBLE_EQ(c.box.Y1, 21 + 10 + 2);
}

TEST_F(RunLayoutTest, UnknownFontStopsTheCall)
{
    const ComplexSubItem runs[] = {TextRun(L"AB"), TextRun(L"C", L"Missing")};
    double width = -1;
    // The run before the failing one leaves its two records in the list, while the width stays
    // unwritten. Callers must go by the status, not by a filled list.
    EXPECT_EQ(layout.LayoutRun(runs, 2, &width, nullptr), 3);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(layout.PrimaryList().size(), 2u);
}

// Reuses the engine chain of the plain run tests. The item points into the caller's vectors, so it
// is valid only while they live, and each call fills it again.
class RubyTest : public RunLayoutTest {
protected:
    int Layout(int alignment, const std::vector<ComplexSubItem>& base, const std::vector<ComplexSubItem>& text,
               double rect[4], int position = 0)
    {
        item.nKind = kItemRuby;
        item.pRubyBase = base.data();
        item.nRubyBaseCount = static_cast<int>(base.size());
        item.pRubyText = text.data();
        item.nRubyTextCount = static_cast<int>(text.size());
        item.nRubyAlignment = alignment;
        item.nRubyPosition = position;
        return layout.LayoutRuby(&item, rect, false);
    }
    ComplexLayoutItem item;
};

TEST_F(RubyTest, ShorterLineIsAligned)
{
    // Base 30 wide (three ideographs at 10), annotation 10 wide.
    const std::vector<ComplexSubItem> base = {TextRun(L"漢字書", L"CJK")};
    const std::vector<ComplexSubItem> one = {TextRun(L"かな", L"CJK", 5)};
    const std::vector<ComplexSubItem> four = {TextRun(L"ab", L"Serif", 5), TextRun(L"cd", L"Serif", 5)};
    // The slack is 30 - 10 = 20. Alignment 3 puts it between the four letters, 20 / 3 each, across
    // the border of the two runs. Alignment 4 gives each letter 5, half on either side, so the
    // first starts at 2.5 and the next ones follow every 7.5. The unlisted value 7 starts at 0
    // like alignment 1.
    struct Case {
        int alignment;
        const std::vector<ComplexSubItem>* text;
        std::vector<double> pens;
    } cases[] = {
        {0, &one, {10, 15}},
        {1, &one, {0, 5}},
        {2, &one, {20, 25}},
        {3, &four, {0, 2.5 + 20.0 / 3, 5 + 40.0 / 3, 7.5 + 20}},
        {4, &four, {2.5, 2.5 + 7.5, 5 + 12.5, 7.5 + 17.5}},
        {7, &one, {0, 5}},
    };
    for (const Case& c : cases) {
        // A fresh rectangle for each case keeps a width from the case before from passing the
        // check.
        double rect[4] = {};
        ASSERT_EQ(Layout(c.alignment, base, *c.text, rect), 1);
        std::vector<double> pens;
        for (const LayoutGlyph& g : layout.SecondaryList()) {
            pens.push_back(g.dPen);
        }
        ASSERT_EQ(pens.size(), c.pens.size());
        for (size_t i = 0; i < pens.size(); ++i) {
            // Thirds have no exact binary value, so the pens are compared with a tolerance.
            EXPECT_NEAR(pens[i], c.pens[i], 1e-9) << "alignment " << c.alignment << " record " << i;
        }
        EXPECT_DOUBLE_EQ(rect[2], 30);
        EXPECT_EQ(layout.PrimaryList()[0].dPen, 0);
    }
}

TEST_F(RubyTest, OneAnnotationRecordSpacedBetweenIsCentred)
{
    const std::vector<ComplexSubItem> base = {TextRun(L"漢字書", L"CJK")};
    const std::vector<ComplexSubItem> text = {TextRun(L"か", L"CJK", 10)};
    double rect[4] = {};
    // A single record has no gap to take the slack, so it is centred: (30 - 10) / 2 = 10.
    ASSERT_EQ(Layout(3, base, text, rect), 1);
    EXPECT_DOUBLE_EQ(layout.SecondaryList()[0].dPen, 10);
}

TEST_F(RubyTest, LinesStackAndBaseLineValuesAreKept)
{
    const std::vector<ComplexSubItem> base = {TextRun(L"漢字", L"CJK", 20)};
    const std::vector<ComplexSubItem> text = {TextRun(L"かん", L"CJK", 10)};
    double rect[4] = {};
    // Annotation first: baseline 8; the base below it at 8 + 16 + 2 = 26.
    ASSERT_EQ(Layout(0, base, text, rect), 1);
    EXPECT_DOUBLE_EQ(layout.SecondaryList()[0].dCross, 8);
    EXPECT_DOUBLE_EQ(layout.PrimaryList()[0].dCross, 26);
    // These values describe the base line of the latest call, wherever it is stacked: 26 below the
    // annotation here, 16 when it comes first.
    EXPECT_DOUBLE_EQ(layout.BaseBaseline(), 26);
    EXPECT_DOUBLE_EQ(layout.BaseFontHeight(), 20);
    EXPECT_DOUBLE_EQ(layout.BaseFontDescent(), -4);
    EXPECT_DOUBLE_EQ(rect[3], 30);
    // Base first when the position flag is set.
    ASSERT_EQ(Layout(0, base, text, rect, 1), 1);
    EXPECT_DOUBLE_EQ(layout.PrimaryList()[0].dCross, 16);
    EXPECT_DOUBLE_EQ(layout.SecondaryList()[0].dCross, 16 + 4 + 8);
    EXPECT_DOUBLE_EQ(layout.BaseBaseline(), 16);
}

TEST_F(RubyTest, WrongKindWritesNothing)
{
    ComplexLayoutItem upright;
    upright.nKind = kItemUpright;
    double rect[4] = {-1, -1, -1, -1};
    // The kind is checked before anything is written, so the -1 values remain.
    EXPECT_EQ(layout.LayoutRuby(&upright, rect, false), 4);
    EXPECT_EQ(rect[2], -1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
