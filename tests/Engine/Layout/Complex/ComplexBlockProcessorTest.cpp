/*
 * Checks the complex block processor by laying out small items with a test font engine and
 * comparing exact positions. A test builds items with the helpers, sets the area and options on
 * the processor, calls Layout and then reads the records and lines from the processor's
 * enumerator. Settings stay on the processor between layouts, while records and lines are replaced
 * by each one. At size 10 the expected numbers rest on Latin letters 5 wide, spaces 2.5,
 * ideographs 10, an ascent of 8 and a descent of -2. In vertical writing x still runs along the
 * line and y across it.
 */
#include "Engine/Layout/Complex/ComplexBlockProcessor.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Engine/Layout/LayoutEngine.h"
#include "support/fonts/LayoutDoubles.h"

namespace ORVIA_UNITY_ID {

using namespace layouttest;

namespace {

// The item keeps the caller's pointers for text and font, so both must live until the layout is
// done; string literals do. A null text serves as the base for rubies, groups and blocks, whose
// content comes from sub items.
ComplexLayoutItem Text(const wchar_t* text, double size = 10, const wchar_t* font = L"Serif")
{
    ComplexLayoutItem item;
    item.pText = text;
    item.pFont = font;
    item.dFontSize = size;
    return item;
}

// The font is given for objects too, because the gap beside an object is derived from a space of a
// font. Passing null makes the processor find one elsewhere, as
// ObjectsAndGroupsWithoutAFontOfTheirOwn shows.
ComplexLayoutItem Object(double width, double height, const wchar_t* font = L"Serif")
{
    ComplexLayoutItem item;
    item.nKind = kItemObject;
    item.box = {0, 0, width, height};
    item.pFont = font;
    item.dFontSize = 10;
    return item;
}

ComplexSubItem SubRun(const wchar_t* text, double size = 10, const wchar_t* font = L"Serif")
{
    ComplexSubItem sub;
    sub.pText = text;
    sub.pFont = font;
    sub.dFontSize = size;
    return sub;
}

// Shared fixture: one processor with the test engine attached and an area of 100 by 100. Tests
// that need other fonts build their own engine and processor and cannot use Layout or Find, which
// look at this processor only.
class ComplexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        processor.PrepareLineBreaking();
        processor.AttachFontEngine(&engine);
        Area(100, 100);
    }
    void Area(double width, double height)
    {
        const __MP_BOX rect{0, 0, width, height};
        processor.SetLayoutRect(&rect);
    }
    // Returns the processor's result code. The tests see 1 when everything was placed, 2 when the
    // area filled up, 3 for an unusable font name or size, 4 when there was nothing to lay out,
    // and 5 when not even the first line could be placed.
    int Layout(const std::vector<ComplexLayoutItem>& items, bool measure = false, bool overflow = false)
    {
        return processor.LayoutItems(items.data(), static_cast<int>(items.size()), measure, overflow);
    }
    CComplexBlockLayoutEnumerator& Enum()
    {
        // The cast to the concrete class gives access to Records and Lines, which the tests
        // compare directly instead of stepping through the enumerator.
        return *static_cast<CComplexBlockLayoutEnumerator*>(processor.GetLayoutEnumerator());
    }
    const std::vector<LayoutOutputItem>& Records() { return Enum().Records(); }
    // Each line's records as text: objects '#', inserted hyphens included.
    std::vector<std::wstring> LineTexts()
    {
        std::vector<std::wstring> out;
        for (const __MP_LINEINFO& line : Enum().Lines()) {
            std::wstring text;
            for (int i = 0; i < line.nItemCount; ++i) {
                // nFirstItemIndex counts records, inserted hyphens included. nFirstTextIndex
                // counts characters of the text only, so it would point to the wrong record after
                // a hyphenated line.
                const LayoutOutputItem& r = Records()[static_cast<size_t>(line.nFirstItemIndex + i)];
                text.push_back(r.nChar == 0 ? L'#' : static_cast<wchar_t>(r.nChar));
            }
            out.push_back(text);
        }
        return out;
    }
    // Returns the record of the nth occurrence of a character, counted from 0 over all lines, or
    // null when there are fewer.
    const LayoutOutputItem* Find(int ch, int nth = 0)
    {
        for (const LayoutOutputItem& r : Records()) {
            // The short circuit matters: nth is lowered only on a matching character, so records
            // of other characters do not use up the count.
            if (r.nChar == ch && nth-- == 0) {
                return &r;
            }
        }
        return nullptr;
    }

    CTestLayoutFontEngine engine;
    // Declared before the processor, whose initialiser takes its address. The engine also comes
    // first, so that it is destroyed after the processor that uses it.
    __MP_BOX zero{};
    CComplexBlockProcessor processor{&zero};
};

TEST_F(ComplexTest, OneLine)
{
    ASSERT_EQ(Layout({Text(L"Hello")}), 1);
    ASSERT_EQ(Records().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const LayoutOutputItem& r = Records()[i];
        // Each letter advances 5. The baseline lies at 8, the ascent of a size 10 font, in a line
        // box from 0 to 10.
        EXPECT_DOUBLE_EQ(r.x, 5.0 * static_cast<double>(i));
        EXPECT_DOUBLE_EQ(r.y, 8);
        EXPECT_DOUBLE_EQ(r.box.Y0, 0);
        EXPECT_DOUBLE_EQ(r.box.Y1, 10);
        EXPECT_EQ(r.nKind, 0);
        EXPECT_DOUBLE_EQ(r.dScale, 1.0);
    }
    ASSERT_EQ(Enum().Lines().size(), 1u);
    const __MP_LINEINFO& line = Enum().Lines()[0];
    EXPECT_EQ(line.nFirstTextIndex, 0);
    EXPECT_EQ(line.nItemCount, 5);
    EXPECT_DOUBLE_EQ(line.dStart, 0);
    EXPECT_DOUBLE_EQ(line.dEnd, 25);
    EXPECT_DOUBLE_EQ(line.dBaseline, 8);
    EXPECT_DOUBLE_EQ(line.dAscent, 8);
    EXPECT_DOUBLE_EQ(line.dDescent, -2);
    EXPECT_EQ(Enum().GetCharCount(), 5);
    double m[6];
    Enum().GetMatrix(m);
    EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{1, 0, 0, 1, 0, 0}));
}

TEST_F(ComplexTest, OnlyTheRectangleSizeCounts)
{
    Area(50, 100);
    ASSERT_EQ(Layout({Text(L"aaaa bbbb cccc")}), 1);
    // A copy, not a reference: the second layout replaces the records, and the comparison would
    // otherwise be made with itself.
    const auto first = Records();
    // The same 50 by 100 area with its corners exchanged, so both the origin and the order of the
    // corners differ from the first call.
    const __MP_BOX swapped{50, 100, 0, 0};
    processor.SetLayoutRect(&swapped);
    ASSERT_EQ(Layout({Text(L"aaaa bbbb cccc")}), 1);
    ASSERT_EQ(Records().size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(Records()[i].x, first[i].x);
        EXPECT_EQ(Records()[i].y, first[i].y);
    }
}

TEST_F(ComplexTest, NothingToLayOut)
{
    // An empty and a null text count alike as no content. The enumerator must still exist
    // afterwards and simply have nothing to step to.
    EXPECT_EQ(Layout({Text(L""), Text(nullptr)}), 4);
    ASSERT_NE(processor.GetLayoutEnumerator(), nullptr);
    EXPECT_TRUE(Records().empty());
    EXPECT_FALSE(Enum().NextChar());
}

TEST_F(ComplexTest, LineBreaking)
{
    // The widths sit close to the limits. Six letters take exactly 30, and an exact fit still
    // fits. In the hanging case the two words and their space take 47.5 of 48, so only the
    // trailing space goes over. A newline stays as a record on the line it ends.
    struct Case {
        const wchar_t* text;
        double width;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"aaaa bbbb cccc", 50, {L"aaaa bbbb ", L"cccc"}},
        // No break opportunity: cut after the last character that fits.
        {L"abcdefghijkl", 30, {L"abcdef", L"ghijkl"}},
        // A slash before a Latin letter never breaks.
        {L"a b/cd", 25, {L"a ", L"b/cd"}},
        // An overflowing space hangs; the word before it stays.
        {L"aaaa bbbbb c", 48, {L"aaaa bbbbb ", L"c"}},
        {L"one\ntwo", 100, {L"one\n", L"two"}},
    };
    for (const Case& c : cases) {
        Area(c.width, 1000);
        ASSERT_EQ(Layout({Text(c.text)}), 1) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(LineTexts(), c.lines) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST_F(ComplexTest, CharacterWiderThanTheLineStandsAlone)
{
    // Each ideograph is 20 wide on a line of 10. With emergency breaks each gets a line of its
    // own; without them nothing can be placed and the result is 5.
    Area(10, 1000);
    ASSERT_EQ(Layout({Text(L"中中", 20, L"CJK")}), 1);
    EXPECT_EQ(LineTexts(), (std::vector<std::wstring>{L"中", L"中"}));
    processor.SetEmergencyBreak(false);
    EXPECT_EQ(Layout({Text(L"中中", 20, L"CJK")}), 5);
    EXPECT_TRUE(Records().empty());
}

TEST_F(ComplexTest, Alignment)
{
    // Four letters take 20 of 100, leaving 80 free: all of it goes before the text for 1, half of
    // it for 2. Alignment 3 leaves this line at 0 because the last line is not stretched.
    struct Case {
        int alignment;
        double firstX;
    } cases[] = {{0, 0}, {1, 80}, {2, 40}, {3, 0}};
    for (const Case& c : cases) {
        ComplexLayoutItem item = Text(L"abcd");
        item.nAlignment = c.alignment;
        ASSERT_EQ(Layout({item}), 1);
        EXPECT_DOUBLE_EQ(Records()[0].x, c.firstX) << c.alignment;
    }
}

TEST_F(ComplexTest, JustifiedLines)
{
    // The first line is 35 wide without its trailing space, so 5 are spare. The two inner spaces
    // take 2.5 each and grow from 2.5 to 5; the trailing space gets no share and hangs at 40.
    Area(40, 1000);
    ComplexLayoutItem item = Text(L"aa bb cc dd ee");
    item.nAlignment = 3;
    ASSERT_EQ(Layout({item}), 1);
    EXPECT_EQ(LineTexts(), (std::vector<std::wstring>{L"aa bb cc ", L"dd ee"}));
    std::vector<double> xs;
    for (const LayoutOutputItem& r : Records()) {
        xs.push_back(r.x);
    }
    // The first letter stays, no space goes inside a word, the line ends at
    // 40; the last line keeps its natural spacing.
    EXPECT_EQ(xs, (std::vector<double>{0, 5, 10, 15, 20, 25, 30, 35, 40, 0, 5, 10, 12.5, 17.5}));
    EXPECT_DOUBLE_EQ(Enum().Lines()[0].dEnd, 40);
}

TEST_F(ComplexTest, LineEndPunctuation)
{
    // Options are bits: 4 squeezes punctuation, 2 lets it hang, and 12 adds the squeezing of an
    // opening mark at the line start. In the fourth case the text needs 50 but has 46, so the
    // comma gives up 4 of its possible 5 and the last ideograph starts at 36.
    struct Case {
        const wchar_t* text;
        double width;
        unsigned options;
        size_t lines;
        int ch; // the record looked at
        int nth;
        double x0; // its box
        double x1;
    } cases[] = {
        // Squeezing: a comma overflowing by half its advance ends at the edge.
        {L"中中中，", 35, 4, 1, 0xFF0C, 0, 30, 35},
        // Hanging: it keeps its advance beyond the edge.
        {L"中中中，", 35, 2, 1, 0xFF0C, 0, 30, 40},
        // Neither: it goes to the next line with the ideograph before it.
        {L"中中中，", 35, 0, 2, 0xFF0C, 0, 10, 20},
        // The line gives up squeezable room so that the last ideograph fits.
        {L"中，中中中", 46, 4, 1, 0x4E2D, 3, 36, 46},
        // An opening mark at the line start takes its squeezed advance.
        {L"（中", 100, 12, 1, 0x4E2D, 0, 5, 15},
        // Adjacent marks: the closing one gives up half its advance.
        {L"中。（中", 100, 4, 1, 0xFF08, 0, 15, 25},
    };
    for (const Case& c : cases) {
        Area(c.width, 1000);
        // Set for every case, since the processor would otherwise go on with the options of the
        // case before.
        processor.SetLayoutOptions(c.options);
        ASSERT_EQ(Layout({Text(c.text, 10, L"CJK")}), 1);
        EXPECT_EQ(Enum().Lines().size(), c.lines) << testing::PrintToString(std::wstring(c.text)) << c.options;
        const LayoutOutputItem* r = Find(c.ch, c.nth);
        ASSERT_NE(r, nullptr);
        EXPECT_DOUBLE_EQ(r->box.X0, c.x0) << testing::PrintToString(std::wstring(c.text)) << c.options;
        EXPECT_DOUBLE_EQ(r->box.X1, c.x1) << testing::PrintToString(std::wstring(c.text)) << c.options;
    }
}

TEST_F(ComplexTest, CjkLatinGap)
{
    processor.SetLayoutOptions(1);
    // Option 1 puts a quarter of the font size, 2.5, between an ideograph and a Latin letter, in
    // either order, but not before a comma or after U+3007. The letter after a hex escape is Z
    // because the escape would swallow any letter from A to F as another digit.
    struct Case {
        const wchar_t* text;
        int ch;
        double x;
    } cases[] = {{L"中A", 'A', 12.5},     {L"A中", 0x4E2D, 7.5},     {L"中，", 0xFF0C, 10}, {L"中b", 'b', 12.5},
                 {L"\x9FEFZ", 'Z', 12.5}, {L"A\xFA6B", 0xFA6B, 7.5}, {L"\x3007Z", 'Z', 10}};
    for (const Case& c : cases) {
        ASSERT_EQ(Layout({Text(c.text)}), 1);
        ASSERT_NE(Find(c.ch), nullptr);
        EXPECT_DOUBLE_EQ(Find(c.ch)->x, c.x) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST_F(ComplexTest, LetterAndWordSpacing)
{
    ComplexLayoutItem item = Text(L"ab cd");
    item.dLetterSpacing = 1;
    item.dWordSpacing = 3;
    ASSERT_EQ(Layout({item}), 1);
    std::vector<double> xs;
    for (const LayoutOutputItem& r : Records()) {
        xs.push_back(r.x);
    }
    // Letter spacing follows the space as well: it takes 2.5 + 1 + 3 = 6.5, which moves 'c' from
    // 12 to 18.5.
    EXPECT_EQ(xs, (std::vector<double>{0, 6, 12, 18.5, 24.5}));
}

// Adds the hyphenation data to the fixture. The layout engine's state is global, so it is taken
// down both before and after each test to keep the tests independent of their order.
class HyphenationTest : public ComplexTest {
protected:
    void SetUp() override
    {
        // Repeated until the call no longer answers 1, so that the initialisation below starts
        // afresh with this directory.
        while (UninitLayoutEngine() == 1) {
        }
        const std::string root = ORVIA_SOURCE_DIR;
        ASSERT_EQ(InitLayoutEngine(std::wstring(root.begin(), root.end()).c_str()), 1);
        // The base set-up has to be called by hand because this override replaces it; without it
        // the processor would have neither a font engine nor an area.
        ComplexTest::SetUp();
        ASSERT_EQ(processor.SetHyphenationLanguage(kHyphenEnglish), 1);
    }
    void TearDown() override
    {
        while (UninitLayoutEngine() == 1) {
        }
    }
};

TEST_F(HyphenationTest, LooseLineTakesPartOfTheNextWord)
{
    // "a b " takes 15 and "inter" 25, so the hyphen stands at 40 in a line of 44.
    Area(44, 1000);
    ASSERT_EQ(Layout({Text(L"a b international")}), 1);
    const std::vector<std::wstring> lines = LineTexts();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"a b inter-");
    // The hyphen is a record but not a character of the text.
    EXPECT_EQ(Enum().Lines()[0].nItemCount, 10);
    // Nine characters of the text precede the second line although ten records do. The total of 17
    // leaves the hyphen out as well.
    EXPECT_EQ(Enum().Lines()[1].nFirstTextIndex, 9);
    const LayoutOutputItem& hyphen = Records()[9];
    EXPECT_EQ(hyphen.bInserted, 1);
    EXPECT_DOUBLE_EQ(hyphen.x, 40);
    // NextLine on the next line lands on its first real character.
    IComplexBlockLayoutEnumerator& e = Enum();
    // Reset puts the enumerator before the first line, so it takes two NextLine calls to reach the
    // second.
    e.Reset();
    ASSERT_TRUE(e.NextLine());
    ASSERT_TRUE(e.NextLine());
    LayoutOutputItem r;
    e.GetCharInfo(&r);
    EXPECT_EQ(r.nChar, 'n');
    __MP_LINEINFO info;
    e.GetLineInfo(&info);
    EXPECT_EQ(info.nFirstTextIndex, 9);
    EXPECT_EQ(e.GetCharCount(), 17);
}

TEST_F(HyphenationTest, ShortWordsAndTightLinesStayWhole)
{
    // In the second case the words before "international" end at 57.5 of 70, so the line is
    // already well filled and the long word moves down undivided.
    struct Case {
        const wchar_t* text;
        double width;
        const wchar_t* first;
    } cases[] = {
        // Four letters: never hyphenated.
        {L"a b cdef", 25, L"a b "},
        // A tight line (free room below 0.9 of the stretchable advances).
        {L"abcdefgh ijk international", 70, L"abcdefgh ijk "},
    };
    for (const Case& c : cases) {
        Area(c.width, 1000);
        ASSERT_EQ(Layout({Text(c.text)}), 1);
        EXPECT_EQ(LineTexts()[0], c.first);
    }
}

TEST_F(ComplexTest, FirstLineTallerThanTheArea)
{
    // An object of 200 in an area 100 high. It is refused by default and accepted either through
    // the lasting SetFirstContent setting or through the overflow argument of a single call.
    ComplexLayoutItem image = Object(20, 200);
    EXPECT_EQ(Layout({image}), 5);
    EXPECT_TRUE(Records().empty());
    processor.SetFirstContent(true);
    EXPECT_EQ(Layout({image}), 1);
    EXPECT_EQ(Records().size(), 1u);
    // Switched off again so that the next layout succeeds through the overflow argument alone.
    processor.SetFirstContent(false);
    EXPECT_EQ(Layout({image}, false, true), 1);
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(ComplexTest, AreaFullReportsWhereToGoOn)
{
    Area(50, 25);
    ASSERT_EQ(Layout({Text(L"aaaa bbbb cccc dddd eeee")}), 2);
    // Two lines of 10 fit (bottoms 10 and 20); the third would end at 30.
    EXPECT_EQ(Enum().Lines().size(), 2u);
    // Two lines of ten characters each, trailing spaces included, were placed. The count is
    // therefore also the index of the first character left over, the first 'e'.
    EXPECT_EQ(Enum().GetCharCount(), 20);
}

TEST_F(ComplexTest, MeasuringOnlyCountsWithoutLines)
{
    Area(50, 1000);
    // Measuring produces one record for each character but fills in only its visibility; character
    // and position stay 0, and no lines are recorded.
    ASSERT_EQ(Layout({Text(L"aaaa bbbb cccc")}, true), 1);
    EXPECT_EQ(Records().size(), 14u);
    EXPECT_TRUE(Enum().Lines().empty());
    EXPECT_EQ(Enum().GetCharCount(), 14);
    for (const LayoutOutputItem& r : Records()) {
        EXPECT_EQ(r.bVisible, 1);
        EXPECT_EQ(r.nChar, 0);
        EXPECT_EQ(r.x, 0);
    }
    IComplexBlockLayoutEnumerator& e = Enum();
    e.Reset();
    EXPECT_TRUE(e.NextLine());
    __MP_LINEINFO info;
    // A marker value: GetLineInfo must leave the structure alone when no line was recorded, while
    // NextLine still succeeds once for the block as a whole.
    info.nItemCount = -7;
    e.GetLineInfo(&info);
    EXPECT_EQ(info.nItemCount, -7);
    EXPECT_FALSE(e.NextLine());
    EXPECT_FALSE(e.NextLine());
}

TEST_F(ComplexTest, EnumeratorStaysExhaustedUntilReset)
{
    ASSERT_EQ(Layout({Text(L"ab")}), 1);
    IComplexBlockLayoutEnumerator& e = Enum();
    EXPECT_TRUE(e.NextChar());
    EXPECT_TRUE(e.NextChar());
    EXPECT_FALSE(e.NextChar());
    // Asked a second time, because running off the end must not wrap round to the first character.
    // Only Reset makes the records available again.
    EXPECT_FALSE(e.NextChar());
    e.Reset();
    EXPECT_TRUE(e.NextChar());
    LayoutOutputItem r;
    e.GetCharInfo(&r);
    EXPECT_EQ(r.nChar, 'a');
}

TEST_F(ComplexTest, TwoLayoutsLeaveOnlyTheSecond)
{
    // The two texts differ in length and letters, so records left over from the first layout would
    // show in the count or in the first character.
    ASSERT_EQ(Layout({Text(L"abc")}), 1);
    ASSERT_EQ(Layout({Text(L"de")}), 1);
    EXPECT_EQ(Records().size(), 2u);
    EXPECT_EQ(Enum().GetCharCount(), 2);
    EXPECT_EQ(Records()[0].nChar, 'd');
}

TEST_F(ComplexTest, InputNormalisation)
{
    // A script size not below the font size is no script at all.
    ComplexLayoutItem raised = Text(L"a");
    // With a script size of 12 on a font of 10, the letter keeps its normal baseline at 8 and its
    // full advance of 5. With 5 it is really raised, which means a smaller y.
    raised.bRaised = 1;
    raised.dScriptSize = 12;
    ASSERT_EQ(Layout({raised}), 1);
    EXPECT_DOUBLE_EQ(Records()[0].y, 8);
    EXPECT_DOUBLE_EQ(Records()[0].box.X1, 5);
    raised.dScriptSize = 5;
    ASSERT_EQ(Layout({raised}), 1);
    EXPECT_LT(Records()[0].y, 8);

    // Baseline positions above 1000 count as 1000.
    ComplexLayoutItem image = Object(20, 20);
    image.nBaselinePosition = 1000;
    ASSERT_EQ(Layout({image}), 1);
    const __MP_BOX expected = Records()[0].box;
    // Everything but the position is unchanged, so equal boxes show that 1500 was limited to 1000.
    image.nBaselinePosition = 1500;
    ASSERT_EQ(Layout({image}), 1);
    EXPECT_DOUBLE_EQ(Records()[0].box.Y0, expected.Y0);
    EXPECT_DOUBLE_EQ(Records()[0].box.Y1, expected.Y1);
}

TEST_F(ComplexTest, ObjectThatStandsUprightInVerticalWriting)
{
    processor.SetWritingMode(1);
    ComplexLayoutItem image = Object(30, 20);
    // Four different margins, so that the expected position reveals which of them ended up before
    // the object along the line.
    image.margins[kMarginLeft] = 1;
    image.margins[kMarginRight] = 2;
    image.margins[kMarginTop] = 3;
    image.margins[kMarginBottom] = 4;
    // The object stays upright on the page while the line runs down it. Measured along the line
    // its extent is therefore its height, 20, and across the line its width, 30.
    image.bTurnsWithLine = 0;
    ASSERT_EQ(Layout({Text(L"A"), image}), 1);
    const LayoutOutputItem& r = Records()[1];
    EXPECT_DOUBLE_EQ(r.box.X1 - r.box.X0, 20);
    EXPECT_DOUBLE_EQ(r.box.Y1 - r.box.Y0, 30);
    // Left margin 3 (the old top) before it, after 'A' and half a space.
    EXPECT_DOUBLE_EQ(r.box.X0, 5 + 3 + 1.25);
    EXPECT_EQ(r.nExtraQuarterTurns, 3);
    EXPECT_EQ(r.nLineQuarterTurns, 0);
    // Now the object turns with the line: its width lies along the line again, and the single
    // quarter turn belongs to the line instead of the object.
    image.bTurnsWithLine = 1;
    ASSERT_EQ(Layout({Text(L"A"), image}), 1);
    EXPECT_DOUBLE_EQ(Records()[1].box.X1 - Records()[1].box.X0, 30);
    EXPECT_EQ(Records()[1].nExtraQuarterTurns, 0);
    EXPECT_EQ(Records()[1].nLineQuarterTurns, 1);
    double m[6];
    Enum().GetMatrix(m);
    // Takes line coordinates to the page as (100 - y, x): x runs down, and the first line starts
    // at the right edge of the area, which is 100 wide.
    EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{0, 1, -1, 0, 100, 0}));
}

TEST_F(ComplexTest, VerticalQuotesWithoutVerticalForms)
{
    processor.SetWritingMode(1);
    // The Serif test font offers no vertical forms for the quotes, so the characters themselves
    // are replaced by corner brackets. nChar therefore need not equal the input character in
    // vertical writing.
    ASSERT_EQ(Layout({Text(L"“书”")}), 1);
    ASSERT_EQ(Records().size(), 3u);
    EXPECT_EQ(Records()[0].nChar, 0x300E);
    EXPECT_EQ(Records()[2].nChar, 0x300F);
}

TEST_F(ComplexTest, VerticalCharacterPlacement)
{
    processor.SetWritingMode(1);
    ASSERT_EQ(Layout({Text(L"Ab")}), 1);
    // A turned Latin letter: baseline across at y + F/2 + descender.
    const LayoutOutputItem& a = Records()[0];
    EXPECT_EQ(a.nLineQuarterTurns, 1);
    EXPECT_EQ(a.nExtraQuarterTurns, 0);
    EXPECT_DOUBLE_EQ(a.y, 7 + 5 - 2);
    // The box follows from the baseline at 10: 8 of ascent on one side and 2 of descent on the
    // other, centred on 7.
    EXPECT_DOUBLE_EQ(a.box.Y0, 2);
    EXPECT_DOUBLE_EQ(a.box.Y1, 12);
    EXPECT_DOUBLE_EQ(Records()[1].x, 5);

    // Full-width marks without a vertical form: corner or centred by the
    // punctuation mode (origin across 7.8 in the corner, 10.8 centred).
    struct Case {
        int mode;
        double periodY;
        double bangY;
    } cases[] = {{0, 7.8, 7.8}, {1, 10.8, 10.8}, {2, 7.8, 10.8}};
    for (const Case& c : cases) {
        processor.SetPunctuationMode(c.mode);
        ASSERT_EQ(Layout({Text(L"。！")}), 1);
        EXPECT_NEAR(Records()[0].y, c.periodY, 1e-9) << c.mode;
        EXPECT_NEAR(Records()[1].y, c.bangY, 1e-9) << c.mode;
        EXPECT_EQ(Records()[0].nExtraQuarterTurns, 3);
        EXPECT_EQ(Records()[0].nLineQuarterTurns, 0);
        EXPECT_DOUBLE_EQ(Records()[1].x, 13);
    }
}

TEST_F(ComplexTest, VerticalFormsAreRecorded)
{
    processor.SetWritingMode(1);
    ASSERT_EQ(Layout({Text(L"中，", 10, L"CJK")}), 1);
    // The comma has a vertical glyph in this font and its index is recorded; the ideograph needs
    // no substitution and keeps 0.
    EXPECT_EQ(Records()[1].nGlyphIndex, CTestLayoutFontEngine::VerticalGlyphOf(0xFF0C));
    EXPECT_EQ(Records()[0].nGlyphIndex, 0);
}

TEST_F(ComplexTest, RubyGivesBaseAndAnnotationRecords)
{
    const ComplexSubItem base[] = {SubRun(L"漢字", 10, L"CJK")};
    const ComplexSubItem text[] = {SubRun(L"かんじ", 5, L"CJK")};
    ComplexLayoutItem ruby = Text(nullptr);
    ruby.nKind = kItemRuby;
    ruby.pRubyBase = base;
    ruby.nRubyBaseCount = 1;
    ruby.pRubyText = text;
    ruby.nRubyTextCount = 1;
    ASSERT_EQ(Layout({Text(L"A"), ruby, Text(L"B")}), 1);
    // Two base characters, three annotation characters and the two letters. The ruby item leaves
    // no record of its own, which the loop below confirms.
    ASSERT_EQ(Records().size(), 7u);
    EXPECT_EQ(Enum().GetCharCount(), 7);
    for (const LayoutOutputItem& r : Records()) {
        EXPECT_NE(r.nKind, kItemRuby);
    }
    // The base sits on the line's baseline, the annotation above it,
    // centred over the base.
    const LayoutOutputItem* han = Find(0x6F22);
    // The annotation is 15 wide over a base of 20, so it starts 2.5 after the base, at 7.5. Its
    // height of 5 pushes the baseline of the whole line from 8 to 13, plain letters included.
    const LayoutOutputItem* ka = Find(0x304B);
    ASSERT_TRUE(han && ka);
    EXPECT_DOUBLE_EQ(han->x, 5);
    EXPECT_DOUBLE_EQ(han->y, 13);
    // Records point back to the item they came from; the ruby is the second of the three.
    EXPECT_EQ(han->nItemIndex, 1);
    EXPECT_DOUBLE_EQ(ka->x, 7.5);
    EXPECT_DOUBLE_EQ(ka->y, 4);
    EXPECT_DOUBLE_EQ(Find('A')->y, 13);
    EXPECT_DOUBLE_EQ(Find('B')->x, 25);
}

TEST_F(ComplexTest, RubyInVerticalText)
{
    processor.SetWritingMode(1);
    const ComplexSubItem base[] = {SubRun(L"漢字", 10, L"CJK")};
    const ComplexSubItem text[] = {SubRun(L"かんじ", 5, L"CJK")};
    ComplexLayoutItem ruby = Text(nullptr, 10, L"CJK");
    ruby.nKind = kItemRuby;
    ruby.pRubyBase = base;
    ruby.nRubyBaseCount = 1;
    ruby.pRubyText = text;
    ruby.nRubyTextCount = 1;
    ASSERT_EQ(Layout({Text(L"中", 10, L"CJK"), ruby, Text(L"中", 10, L"CJK")}), 1);
    ASSERT_EQ(Records().size(), 7u);
    // The base runs down the line after the first ideograph, centred on the
    // line's baseline; the annotation beside it (towards the line's top),
    // centred along the base.
    const LayoutOutputItem* han = Find(0x6F22);
    const LayoutOutputItem* ka = Find(0x304B);
    ASSERT_TRUE(han && ka);
    // Along the line: 10 for the first ideograph, then 20 for the base, so the last ideograph
    // starts at 30. Across it the annotation takes the first 5, centred on 2.5, and the base the
    // next 10, centred on 10.
    EXPECT_DOUBLE_EQ(han->box.X0, 10);
    EXPECT_DOUBLE_EQ((han->box.Y0 + han->box.Y1) / 2, 10);
    EXPECT_EQ(han->nExtraQuarterTurns, 3);
    EXPECT_DOUBLE_EQ(ka->box.X0, 12.5);
    EXPECT_DOUBLE_EQ((ka->box.Y0 + ka->box.Y1) / 2, 2.5);
    EXPECT_DOUBLE_EQ(Find(0x4E2D, 1)->box.X0, 30);
    EXPECT_DOUBLE_EQ(Enum().Lines()[0].dBaseline, 10);
}

TEST_F(ComplexTest, FontMarksFollowTheGlyphAdvanceOfIdeographs)
{
    TestFont wide;
    wide.name = L"Wide";
    // Makes ideograph glyphs 15 wide at size 10, while Latin letters keep 5. In "a中中" the second
    // ideograph therefore starts at 5 + 15 = 20.
    wide.ideographGlyphFactor = 1.5;
    CTestLayoutFontEngine wideEngine({wide});
    struct Case {
        const wchar_t* text;
        int ch;
        int nth;
        double x;
    } cases[] = {
        // First selected at an ideograph: the ratio of its glyph advance.
        {L"中中a", 0x4E2D, 1, 15},
        {L"中中a", 'a', 0, 30},
        // First selected at a Latin letter: decided at the first ideograph.
        {L"a中中", 0x4E2D, 1, 20},
        // The ratio holds for every ideograph, to the end of the block.
        {L"中\x9FEFz", 'z', 0, 30},
        {L"中\x4DBFz", 'z', 0, 30},
    };
    for (const Case& c : cases) {
        // A new processor for each case, because what is decided about a font holds on within a
        // block and the cases differ in the character that first selects it.
        CComplexBlockProcessor p(&zero);
        p.PrepareLineBreaking();
        p.AttachFontEngine(&wideEngine);
        const __MP_BOX rect{0, 0, 100, 100};
        p.SetLayoutRect(&rect);
        const ComplexLayoutItem item = Text(c.text, 10, L"Wide");
        ASSERT_EQ(p.LayoutItems(&item, 1, false, false), 1);
        const auto& records = static_cast<CComplexBlockLayoutEnumerator*>(p.GetLayoutEnumerator())->Records();
        // A copy to count down, as the case is const. The search is written out because Find looks
        // at the fixture's processor.
        int nth = c.nth;
        const LayoutOutputItem* found = nullptr;
        for (const LayoutOutputItem& r : records) {
            if (r.nChar == c.ch && nth-- == 0) {
                found = &r;
            }
        }
        ASSERT_NE(found, nullptr);
        EXPECT_DOUBLE_EQ(found->x, c.x) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST_F(ComplexTest, UprightGroupInVerticalText)
{
    processor.SetWritingMode(1);
    const ComplexSubItem digits[] = {SubRun(L"123")};
    ComplexLayoutItem group = Text(nullptr, 10, L"CJK");
    group.nKind = kItemUpright;
    group.pNested = digits;
    group.nNestedCount = 1;
    ASSERT_EQ(Layout({Text(L"中", 10, L"CJK"), group, Text(L"中", 10, L"CJK")}), 1);
    ASSERT_EQ(Records().size(), 5u);
    // Set horizontally (15 wide) and squeezed into the line's 10 across,
    // along the line it takes one line height.
    const double g = 10.0 / 15.0;
    // The values fall because y grows towards the left of the page, so digits that read from left
    // to right have decreasing y.
    const double ys[] = {13.8, 13.8 - 5 * g, 13.8 - 10 * g};
    for (int i = 0; i < 3; ++i) {
        const LayoutOutputItem& r = Records()[static_cast<size_t>(1 + i)];
        EXPECT_EQ(r.nChar, '1' + i);
        EXPECT_DOUBLE_EQ(r.x, 18);
        EXPECT_NEAR(r.y, ys[i], 1e-9);
        EXPECT_NEAR(r.box.Y1 - r.box.Y0, 5 * g, 1e-9);
        EXPECT_DOUBLE_EQ(r.box.X0, 10);
        EXPECT_DOUBLE_EQ(r.box.X1, 20);
        EXPECT_NEAR(r.dScale, g, 1e-9);
        EXPECT_EQ(r.nExtraQuarterTurns, 3);
        EXPECT_EQ(r.nLineQuarterTurns, 0);
    }
    EXPECT_DOUBLE_EQ(Records()[4].box.X0, 20);
}

// Adds a helper for embedded blocks, whose text is set in several stacked lines inside one line of
// the surrounding text.
class EmbeddedInLineTest : public ComplexTest {
protected:
    ComplexLayoutItem Block(const wchar_t* text, int lines)
    {
        // Kept in the fixture because the item only points to it and is returned to the caller. A
        // second call overwrites it, so only one block can be in use at a time.
        sub = SubRun(text);
        ComplexLayoutItem item = Text(nullptr);
        item.nKind = kItemEmbedded;
        item.pNested = &sub;
        item.nNestedCount = 1;
        item.nLineCount = lines;
        return item;
    }
    ComplexSubItem sub;
};

TEST_F(EmbeddedInLineTest, TwoStackedLinesInsideOneLine)
{
    ASSERT_EQ(Layout({Text(L"A"), Block(L"AAAA BBBB", 2), Text(L"B")}), 1);
    // The nine characters of the block, its space included, and one letter on each side. The block
    // counts with its characters, not as a single object.
    ASSERT_EQ(Records().size(), 11u);
    EXPECT_EQ(Enum().GetCharCount(), 11);
    EXPECT_EQ(Enum().Lines().size(), 1u);
    // The block (22.5 wide, 20 high) is centred on the font box: its two
    // baselines lie at 8 and 18 from its top at 0.
    EXPECT_DOUBLE_EQ(Records()[1].x, 5);
    EXPECT_DOUBLE_EQ(Records()[1].y, 8);
    EXPECT_DOUBLE_EQ(Records()[6].x, 5);
    EXPECT_DOUBLE_EQ(Records()[6].y, 18);
    // The fifth 'B', after the four inside the block: 5 + 22.5 = 27.5. The font box of 10 sits in
    // the middle of the block's 20, from 5 to 15, which puts the baseline at 13.
    EXPECT_DOUBLE_EQ(Find('B', 4)->x, 27.5);
    EXPECT_DOUBLE_EQ(Find('B', 4)->y, 13);
}

TEST_F(EmbeddedInLineTest, ThreeLines)
{
    ASSERT_EQ(Layout({Block(L"AA BB CC DD EE FF", 3)}), 1);
    std::vector<double> baselines;
    for (const LayoutOutputItem& r : Records()) {
        // Records come stacked line by stacked line, so comparing with the last baseline is enough
        // to collect each once.
        if (baselines.empty() || baselines.back() != r.y) {
            baselines.push_back(r.y);
        }
    }
    EXPECT_EQ(baselines.size(), 3u);
    EXPECT_DOUBLE_EQ(baselines[1] - baselines[0], 10);
}

TEST_F(EmbeddedInLineTest, BlockGoesOnOnTheNextLine)
{
    Area(30, 1000);
    // A width of 30 has room for one word in each stacked line. The first line takes AAAA over
    // BBBB with their spaces, ten records, and the other nine characters continue below.
    ASSERT_EQ(Layout({Block(L"AAAA BBBB CCCC DDDD", 2)}), 1);
    ASSERT_EQ(Enum().Lines().size(), 2u);
    EXPECT_EQ(Enum().Lines()[0].nItemCount, 10);
    EXPECT_EQ(Enum().Lines()[1].nFirstTextIndex, 10);
    EXPECT_EQ(Enum().GetCharCount(), 19);
    // The second line lies below the first.
    EXPECT_GT(Enum().Lines()[1].dBaseline, Enum().Lines()[0].dBaseline + 15);
    EXPECT_EQ(Records()[10].nChar, 'C');
    EXPECT_DOUBLE_EQ(Records()[10].x, 0);
}

TEST_F(ComplexTest, LineSpacingAndParagraphSpacing)
{
    // Lays out the item, followed by any others, and returns the baseline of the second line, or
    // -1 if there is only one line, which no expectation matches.
    auto second = [&](ComplexLayoutItem item, std::vector<ComplexLayoutItem> more = {}) {
        more.insert(more.begin(), item);
        EXPECT_EQ(Layout(more), 1);
        return Enum().Lines().size() > 1 ? Enum().Lines()[1].dBaseline : -1.0;
    };
    ComplexLayoutItem fixed = Text(L"aa\nbb");
    // Mode 1 takes the spacing as an absolute distance: the baselines at 12 and 27 are 15 apart. A
    // paragraph spacing of 1 adds another 15.
    fixed.nLineSpacingMode = 1;
    fixed.dLineSpacing = 15;
    EXPECT_DOUBLE_EQ(second(fixed), 27);
    EXPECT_DOUBLE_EQ(Enum().Lines()[0].dBaseline, 12);
    fixed.dParaSpacing = 1;
    EXPECT_DOUBLE_EQ(second(fixed), 42);

    // Here the spacing is a factor of the line height of 10. A paragraph spacing of 0.5 adds 5 to
    // the 18 of plain lines.
    ComplexLayoutItem proportional = Text(L"aa\nbb");
    EXPECT_DOUBLE_EQ(second(proportional), 18);
    proportional.dParaSpacing = 0.5;
    EXPECT_DOUBLE_EQ(second(proportional), 23);
    // A smaller paragraph spacing grows to the extra line spacing.
    proportional.dParaSpacing = 0.2;
    // The extra line spacing is 5 and the paragraph spacing 2. The larger one counts, not their
    // sum, which gives 23 instead of 25.
    proportional.dLineSpacing = 1.5;
    EXPECT_DOUBLE_EQ(second(proportional), 23);
    proportional.dParaSpacing = 0;
    EXPECT_DOUBLE_EQ(second(proportional), 23);
    proportional.dLineSpacing = 0.8;
    // A factor below 1 pulls the lines together: 8 + 0.8 * 10 = 16.
    EXPECT_DOUBLE_EQ(second(proportional), 16);

    // A line break item is no paragraph end for spacing.
    ComplexLayoutItem first = Text(L"aa");
    first.dParaSpacing = 1;
    ComplexLayoutItem lineBreak = first;
    lineBreak.nKind = kItemLineBreak;
    lineBreak.pText = nullptr;
    // With paragraph spacing applied the second baseline would be at 28.
    EXPECT_DOUBLE_EQ(second(first, {lineBreak, Text(L"bb")}), 18);
}

TEST_F(ComplexTest, FirstLineIndent)
{
    ComplexLayoutItem item = Text(L"  abc\n  def");
    item.dFirstLineIndent = 2;
    ASSERT_EQ(Layout({item}), 1);
    // Leading spaces take no room; the indent is two font sizes.
    EXPECT_DOUBLE_EQ(Find('a')->x, 20);
    EXPECT_EQ(Records()[0].bVisible, 0);
    EXPECT_DOUBLE_EQ(Find('d')->x, 20);
    // Passed by address to tell the processor that the items continue an earlier block. The first
    // line then gets no indent and its two spaces keep their 5, while the paragraph after the
    // newline is indented as usual.
    const bool fresh = false;
    ASSERT_EQ(processor.LayoutItemsEx(&item, 1, &fresh, false, false), 1);
    // Not a fresh start: the first paragraph goes on, spaces and all.
    EXPECT_DOUBLE_EQ(Find('a')->x, 5);
    EXPECT_DOUBLE_EQ(Find('d')->x, 20);
    processor.SetTrimLineStart(0);
    ASSERT_EQ(Layout({item}), 1);
    // With trimming off, the spaces count in addition to the indent: 20 + 5.
    EXPECT_DOUBLE_EQ(Find('a')->x, 25);
}

TEST_F(ComplexTest, SqueezedGlyphWithoutSideBearings)
{
    TestFont solid;
    solid.name = L"Solid";
    // The ink covers the whole advance, so there is no blank beside the comma to take the squeezed
    // room from. The position must still come out as a finite number, at the 30 where the
    // ideographs end.
    solid.inkFillsAdvance = true;
    CTestLayoutFontEngine solidEngine({solid});
    CComplexBlockProcessor p(&zero);
    p.PrepareLineBreaking();
    p.AttachFontEngine(&solidEngine);
    const __MP_BOX rect{0, 0, 35, 100};
    p.SetLayoutRect(&rect);
    p.SetLayoutOptions(4);
    const ComplexLayoutItem item = Text(L"中中中，", 10, L"Solid");
    ASSERT_EQ(p.LayoutItems(&item, 1, false, false), 1);
    const auto& records = static_cast<CComplexBlockLayoutEnumerator*>(p.GetLayoutEnumerator())->Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_TRUE(std::isfinite(records[3].x));
    EXPECT_DOUBLE_EQ(records[3].x, 30);
}

TEST_F(ComplexTest, HostileItems)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ComplexLayoutItem negative = Text(L"abc", -5);
    ComplexLayoutItem noFontName = Text(L"abc", 10, L"");
    ComplexLayoutItem emptyRuby = Text(nullptr);
    emptyRuby.nKind = kItemRuby;
    // Counts without matching arrays, one of them even negative; the ruby must give way without
    // spoiling the text before it.
    emptyRuby.nRubyBaseCount = 5;
    emptyRuby.nRubyTextCount = -3;
    ComplexSubItem sub = SubRun(L"abc");
    ComplexLayoutItem wildBlock = Text(nullptr);
    wildBlock.nKind = kItemEmbedded;
    wildBlock.pNested = &sub;
    wildBlock.nNestedCount = 1;
    // A line count and a progress far beyond what three characters can supply.
    wildBlock.nLineCount = 7;
    wildBlock.nProgress = 1000;
    ComplexLayoutItem nanImage = Object(nan, 10);
    ComplexLayoutItem unknown = Text(L"abc");
    unknown.nKind = 42;
    ComplexLayoutItem oddLength = Text(L"abc");
    oddLength.nTextLength = -7;
    // An unusable size or font name ends the layout with 3. An unknown kind is passed over, which
    // leaves nothing to lay out and gives 4. The other items do not stop the layout, and no record
    // may carry a NaN or an infinite x.
    struct Case {
        std::vector<ComplexLayoutItem> items;
        int result;
    } cases[] = {
        {{negative}, 3},
        {{noFontName}, 3},
        {{Text(L"a"), emptyRuby}, 1},
        {{Text(L"a"), wildBlock}, 1},
        {{Text(L"a"), nanImage}, 1},
        {{unknown}, 4},
        {{oddLength}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Layout(c.items), c.result);
        for (const LayoutOutputItem& r : Records()) {
            EXPECT_TRUE(std::isfinite(r.box.X0) && std::isfinite(r.box.X1));
        }
    }
}

TEST_F(ComplexTest, ObjectsAndGroupsWithoutAFontOfTheirOwn)
{
    ComplexLayoutItem image = Object(10, 10, nullptr);
    image.dFontSize = 0;
    ASSERT_EQ(Layout({Text(L"ab"), image, Text(L"c")}), 1);
    ASSERT_EQ(Records().size(), 4u);
    // Half a space of the text's font before the image.
    EXPECT_DOUBLE_EQ(Records()[2].box.X0, 10 + 1.25);
    // Alone, the image has no neighbour to borrow a font from, yet the layout still succeeds.
    EXPECT_EQ(Layout({image}), 1);

    // A group opening the block takes the font of its first run.
    const ComplexSubItem digits[] = {SubRun(L"12", 20)};
    ComplexLayoutItem group = Text(nullptr, 0, nullptr);
    group.nKind = kItemUpright;
    group.pNested = digits;
    group.nNestedCount = 1;
    ASSERT_EQ(Layout({group, Text(L"a")}), 1);
    EXPECT_EQ(Records().size(), 3u);
    // 0.8 of the size 20 of the group's digits, not of the size 10 of the letter after it.
    EXPECT_DOUBLE_EQ(Enum().Lines()[0].dAscent, 16);
}

// One processor measures the same letters in several fonts and sizes, one
// after the other and back again: what it kept of one font and size never
// answers for another.
TEST(ComplexMeasuring, AdvancesAndKerningFollowTheFontAndSize)
{
    TestFont kerned;
    kerned.name = L"Kerned";
    kerned.kerning = true;
    TestFont plain;
    plain.name = L"Plain";
    CTestLayoutFontEngine engine({kerned, plain});
    __MP_BOX zero{};
    CComplexBlockProcessor processor(&zero);
    processor.PrepareLineBreaking();
    processor.AttachFontEngine(&engine);
    // Wide enough for every size to stay on one line, so that positions depend on the advances and
    // the kerning alone.
    const __MP_BOX rect{0, 0, 500, 500};
    processor.SetLayoutRect(&rect);
    // Each change alters the font, the size or both, and both Kerned sizes come up a second time
    // after other entries. A value kept under the wrong font or size would give a wrong position
    // there.
    const struct {
        const wchar_t* font;
        double size;
        double kerning; // of 'A' 'V', in em
    } cases[] = {
        {L"Kerned", 10, -0.1}, {L"Kerned", 20, -0.1}, {L"Plain", 10, 0},
        {L"Kerned", 10, -0.1}, {L"Plain", 20, 0},     {L"Kerned", 20, -0.1},
    };
    // Latin letters, and Cyrillic ones beyond the Latin tables: the kerned
    // pair leads, the reversed pair and the pair after a blank do not kern.
    for (const wchar_t* text : {L"AVA V", L"\u0413\u0410\u0413 \u0410"}) {
        for (const auto& c : cases) {
            const ComplexLayoutItem item = Text(text, c.size, c.font);
            ASSERT_EQ(processor.LayoutItems(&item, 1, false, false), 1) << c.size;
            const auto& records =
                static_cast<CComplexBlockLayoutEnumerator*>(processor.GetLayoutEnumerator())->Records();
            ASSERT_EQ(records.size(), 5u);
            const double a = 0.5 * c.size;
            // Start of the second letter. For Kerned at size 10 it is 5 - 1 = 4, and the letters
            // after it follow at 9 and, past a space of 2.5, at 16.5.
            const double v = a + c.kerning * c.size;
            EXPECT_DOUBLE_EQ(records[1].x, v) << c.font << " " << c.size;
            EXPECT_DOUBLE_EQ(records[2].x, v + 0.5 * c.size) << c.font << " " << c.size;
            EXPECT_DOUBLE_EQ(records[4].x, v + 1.25 * c.size) << c.font << " " << c.size;
        }
    }
}

TEST_F(ComplexTest, CallersEngineIsLeftAlone)
{
    {
        // The inner block ends this processor's life before the counts are checked, so both the
        // explicit release and the destructor have had their chance to shut the engine down.
        CComplexBlockProcessor p(&zero);
        p.AttachFontEngine(&engine);
        p.ReleaseFontEngine();
    }
    EXPECT_EQ(engine.DoneCount(), 0);
    // At least 1 rather than an exact number, because the fixture has attached the same engine to
    // its own processor.
    EXPECT_GE(engine.InitCount(), 1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
