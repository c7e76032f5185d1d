// The style table: its CSS, its reading-time settings, its edits and the
// StyleTable part it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Base/ColorValue.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

// Puts a style straight into the table's list, past the edit methods: the id is the one given, and
// the list is not sorted. The list itself is created on first use.
CXEKPieceStyle* AddStyle(CXEKStyleTable& table, int32_t id)
{
    if (table.pieceStyle == nullptr)
        table.pieceStyle = new std::vector<CXEKPieceStyle*>;
    auto* style = new CXEKPieceStyle;
    style->id = id;
    table.pieceStyle->push_back(style);
    return style;
}

// Starts from opaque black, which shows in the CSS as #000000. The record is returned so that a
// case can change the colour afterwards.
XEKStyleText* TextOf(CXEKPieceStyle& style, int align, double indent, double lineGap, double spacing)
{
    style.text = new XEKStyleText;
    style.text->color.SetARGB(255, 0, 0, 0);
    style.text->align = align;
    style.text->indent = indent;
    style.text->lineGap = lineGap;
    style.text->paraSpacing = spacing;
    return style.text;
}

// The output starts with a marker text, so a table that leaves it alone can be told from one that
// writes an empty string.
std::wstring Css(const CXEKStyleTable& table)
{
    CWideString out(L"untouched");
    table.WriteCSS(out);
    return out.GetString();
}

TEST(StyleTableTest, CssOfAStyleWithTextAndFont)
{
    CXEKStyleTable table(nullptr, L"/Doc_0/StyleTable.xml");
    // The id becomes the class name, .style3. Alignment 3 gives justify, and weight 1 gives bold.
    CXEKPieceStyle& style = *AddStyle(table, 3);
    TextOf(style, 3, 2.0, 1.5, 0.5);
    style.font = new std::vector<XEKStyleFont*>{new XEKStyleFont};
    style.font->front()->name = L"SimSun";
    style.font->front()->size = 10.5;
    style.font->front()->weight = 1;
    // The comparison is exact, blanks included. The two blanks before font-weight are where
    // font-style would stand, since this font is not italic. Paragraph spacing goes into a second
    // rule, so it applies only between neighbouring paragraphs.
    EXPECT_EQ(Css(table), L".style3 { color: #000000; text-align: justify; text-indent: 2.0em; line-height: 1.5em;"
                          L"font-family: \"SimSun\"; font-size: 10.5pt;  font-weight: bold;}\n"
                          L"p + p.style3 { margin-top: 0.5em; }\n");
}

TEST(StyleTableTest, CssRulesByRecord)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*make)(CXEKPieceStyle&);
        std::wstring css;
    };
    // With no spacing of its own, a style takes the line gap less one: 3.0 gives 2.0em. A spacing
    // of 0.05 is too small for a sibling rule. Numbers are printed with one decimal, so an indent
    // of 0.25 appears as 0.2em. Margins are stored in tenths of a millimetre in the order left,
    // right, top, bottom: 25 becomes a top margin of 2.5mm.
    const std::vector<Case> cases = {
        {"nothing", [](CXEKPieceStyle&) {}, L".style5 { }\n"},
        {"line gap gives the spacing", [](CXEKPieceStyle& s) { TextOf(s, 0, 2.0, 3.0, 0.0); },
         L".style5 { color: #000000; text-align: left; text-indent: 2.0em; line-height: 3.0em;}\n"
         L"p + p.style5 { margin-top: 2.0em; }\n"},
        {"small spacing gives no sibling rule", [](CXEKPieceStyle& s) { TextOf(s, 0, 2.0, 1.0, 0.05); },
         L".style5 { color: #000000; text-align: left; text-indent: 2.0em; line-height: 1.0em;}\n"},
        {"unknown alignment leaves two blanks",
         [](CXEKPieceStyle& s) { TextOf(s, 9, 0.25, 1.0, 0.0)->color.SetARGB(255, 0xAB, 0x0C, 0xFF); },
         L".style5 { color: #AB0CFF;  text-indent: 0.2em; line-height: 1.0em;}\n"},
        {"italic unnamed font",
         [](CXEKPieceStyle& s) {
             // Size is left at its default, which prints as 10.0pt, and without a name no
             // font-family is written.
             s.font = new std::vector<XEKStyleFont*>{new XEKStyleFont};
             s.font->front()->style = 1;
         },
         L".style5 {  font-size: 10.0pt; font-style: italic; }\n"},
        {"margins in millimetres",
         [](CXEKPieceStyle& s) { s.margin = new XEKStyleMargin{10, 0, 25, -5}; },
         L".style5 { margin-left: 1.0mm; margin-right: 0.0mm; margin-top: 2.5mm; margin-bottom: -0.5mm; }\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXEKStyleTable table(nullptr, L"/S.xml");
        c.make(*AddStyle(table, 5));
        EXPECT_EQ(Css(table), c.css);
    }
}

TEST(StyleTableTest, CssFollowsTableOrderAndEmptyTablesWriteNothing)
{
    CXEKStyleTable table(nullptr, L"/S.xml");
    EXPECT_EQ(Css(table), L"untouched");
    CWideString out(L"kept");
    // The return value 1 tells the caller that there was nothing to write, and the output keeps
    // its old text.
    EXPECT_EQ(table.WriteCSS(out), 1);
    wchar_t* css = nullptr;
    // GetCSS differs from WriteCSS here: it succeeds with an allocated empty string, which still
    // has to go back through FreeCSS.
    ASSERT_EQ(table.GetCSS(&css), 0);
    ASSERT_NE(css, nullptr);
    EXPECT_STREQ(css, L"");
    table.FreeCSS(css);

    // Ids 9 and 2 come out in that order, so the CSS follows the list and not the ids. That
    // matters because later CSS rules win over earlier ones of equal weight.
    AddStyle(table, 9);
    AddStyle(table, 2);
    EXPECT_EQ(Css(table), L".style9 { }\n.style2 { }\n");
    ASSERT_EQ(table.GetCSS(&css), 0);
    EXPECT_STREQ(css, L".style9 { }\n.style2 { }\n");
    table.FreeCSS(css);
}

TEST(StyleTableTest, SizeLimit)
{
    CXEKStyleTable table(nullptr, L"/S.xml");
    double limit = -1;
    // The answer 0 means that no limit is in force.
    EXPECT_EQ(table.GetSizeLimit(&limit), 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A limit has to be a finite number above zero. Anything else is ignored even with the switch
    // set to 1.
    for (double refused : {0.0, -4.0, nan, inf}) {
        table.SetSizeLimit(refused, 1);
        EXPECT_EQ(table.GetSizeLimit(&limit), 0) << refused;
    }
    table.SetSizeLimit(12, 1);
    ASSERT_EQ(table.GetSizeLimit(&limit), 1);
    EXPECT_EQ(limit, 12);
    struct Case {
        double in, out;
    };
    // The limit only lowers a size: 14 becomes 12, while 10 and 12 stay as they are.
    for (const Case& c : {Case{14, 12}, Case{10, 10}, Case{12, 12}}) {
        double size = c.in;
        table.ApplySizeLimit(&size);
        EXPECT_EQ(size, c.out) << c.in;
    }
    // Switching off keeps the value; a refused value leaves the switch.
    table.SetSizeLimit(0, 0);
    // The 0 is refused as a value, and the switch in the same call is refused with it, so the
    // limit is still on. The next call has a valid value and therefore does switch it off.
    EXPECT_EQ(table.GetSizeLimit(&limit), 1);
    table.SetSizeLimit(30, 0);
    EXPECT_EQ(table.GetSizeLimit(&limit), 0);
    double size = 14;
    table.ApplySizeLimit(&size);
    EXPECT_EQ(size, 14);
}

TEST(StyleTableTest, SettingsStartAsTheReaderExpects)
{
    CXEKStyleTable table(nullptr, L"/S.xml");
    // The starting flags are -1, which has all bits set; setting B starts at 1, unlike hyphenation
    // and setting A.
    EXPECT_EQ(table.GetFlags(), -1);
    EXPECT_EQ(table.GetHyphenation(), 0);
    EXPECT_EQ(table.GetSettingA(), 0);
    EXPECT_EQ(table.GetSettingB(), 1);
    table.SetFlags(-17);
    table.SetHyphenation(3);
    table.SetSettingA(4);
    table.SetSettingB(0);
    EXPECT_EQ(table.GetFlags(), -17);
    EXPECT_EQ(table.GetHyphenation(), 3);
    EXPECT_EQ(table.GetSettingA(), 4);
    EXPECT_EQ(table.GetSettingB(), 0);
    EXPECT_EQ(table.QueryInterface(kXEKInterfaceObject), &table);
    // The result is an untyped pointer, so this cast is right only if the table returned exactly
    // its IXEKStyleTable base.
    auto* facade = static_cast<IXEKStyleTable*>(table.QueryInterface(74));
    ASSERT_EQ(facade, static_cast<IXEKStyleTable*>(&table));
    // The editor is the table's element and not the table, but asking the editor for 74 leads back
    // to the table's own interface.
    auto* editor = static_cast<IXEKStyleTableEditor*>(table.QueryInterface(151));
    ASSERT_EQ(editor, static_cast<IXEKStyleTableEditor*>(table.EnsureElement()));
    EXPECT_EQ(editor->QueryInterface(74), facade);
    EXPECT_EQ(table.QueryInterface(58), nullptr);
    // The kit reads and sets through the interface what the table holds.
    facade->SetSizeLimit(12.5, 1);
    // The limit was set through the interface and is read from the table, which shows that both
    // work on one state.
    double limit = 0;
    EXPECT_EQ(table.GetSizeLimit(&limit), 1);
    EXPECT_DOUBLE_EQ(limit, 12.5);
    EXPECT_EQ(facade->GetFlags(), -17);
    EXPECT_EQ(facade->GetStyleCount(), 0);
    EXPECT_EQ(facade->GetStyle(0), nullptr);
    // The default style is there even though the table has no styles, and it is not counted in
    // GetStyleCount.
    IXEKPieceStyle* shown = facade->GetDefaultStyle();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, static_cast<IXEKPieceStyle*>(table.GetDefaultStyle()));
    EXPECT_EQ(shown->GetFontCount(), 1);
    wchar_t* css = nullptr;
    ASSERT_EQ(facade->GetCSS(&css), 0);
    EXPECT_STREQ(css, L"");
    facade->FreeCSS(css);

    // The fallback has one font and an indent of 2.0, so text without a style can still be laid
    // out.
    CXEKPieceStyle* fallback = table.GetDefaultStyle();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetFontCount(), 1);
    EXPECT_DOUBLE_EQ(fallback->GetIndent(), 2.0);
    EXPECT_EQ(table.ResetDefaultStyle(), 0);
}

class StyleTableBookTest : public VelmBookTest {};

TEST_F(StyleTableBookTest, EditsKeepTheIdOrderAndEffectiveCopies)
{
    // New ids have to lie above the highest one already used in the document, here 40.
    m_context.SetMaxUnitID(40);
    CXEKStyleTable table(nullptr, L"/Doc_0/StyleTable.xml");
    table.SetContext(&m_context);
    CXEKStyleTableElement* element = table.EnsureElement();
    CXEKPieceStyle* a = nullptr;
    CXEKPieceStyle* b = nullptr;
    CXEKPieceStyle* c = nullptr;
    ASSERT_EQ(element->AppendStyle(&a), 0);
    ASSERT_EQ(element->AddStyle(0, &b), 0);
    // An index past the end appends.
    ASSERT_EQ(element->AddStyle(99, &c), 0);
    EXPECT_TRUE(element->IsModified());
    ASSERT_EQ(table.GetStyleCount(), 3);
    // The list order is b, a, c, while the ids rise in the order of creation: a, b, c. The two
    // orders differ on purpose, so that mixing them up is noticed.
    EXPECT_EQ(table.GetStyleAt(0), b);
    EXPECT_EQ(table.GetStyleAt(1), a);
    EXPECT_EQ(table.GetStyleAt(2), c);
    EXPECT_LT(a->id, b->id);
    EXPECT_LT(b->id, c->id);
    EXPECT_GT(a->id, 40);
    int position = -1;
    EXPECT_EQ(table.FindStyleIndexed(b->id, &position), b);
    // The position is that in id order, where b comes second, and not the list index, which is 0.
    EXPECT_EQ(position, 1);
    EXPECT_EQ(element->FindStyle(c->id), c);
    auto* editor = static_cast<IXEKStyleTableEditor*>(table.QueryInterface(151));
    EXPECT_EQ(editor->FindStyle(c->id), static_cast<IXEKPieceStyle*>(c));
    EXPECT_EQ(editor->GetStyleAt(1), static_cast<IXEKPieceStyle*>(a));

    // GetStyle gives the effective copy of the style at that index, while GetStyleAt gives the
    // stored record. Edits belong on the record.
    CXEKPieceStyle* copy = table.GetStyle(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy, a->GetEffectiveStyle());
    EXPECT_EQ(table.ResetStyle(1), 0);
    // An index past the end answers 1 here, but RemoveStyle answers 5 for the same mistake.
    EXPECT_EQ(table.ResetStyle(3), 1);
    EXPECT_EQ(table.GetStyle(3), nullptr);

    // Saved first, because b is gone from the table once index 0 has been removed.
    const int32_t removedID = b->id;
    EXPECT_EQ(element->RemoveStyle(3), 5);
    EXPECT_EQ(element->RemoveStyle(0), 0);
    EXPECT_EQ(table.GetStyleCount(), 2);
    // Removal has to update the id lookup as well as the list; otherwise a search would still find
    // the removed style.
    EXPECT_EQ(table.FindStyle(removedID), nullptr);
    EXPECT_EQ(table.FindStyle(a->id), a);
    EXPECT_EQ(element->Clear(), 0);
    EXPECT_EQ(table.GetStyleCount(), 0);
    EXPECT_EQ(table.FindStyle(removedID + 1), nullptr);

    CXEKStyleTable empty(nullptr, L"/S.xml");
    // Clearing a table that has no styles is refused with 5 and does not count as success.
    EXPECT_EQ(empty.EnsureElement()->Clear(), 5);
    EXPECT_EQ(empty.EnsureElement()->RemoveStyle(0), 5);
}

TEST_F(StyleTableBookTest, FindStyleNeverAnswersIdZero)
{
    CXEKStyleTable table(nullptr, L"/S.xml");
    AddStyle(table, 0);
    AddStyle(table, 4);
    // The binding's load sorts; a table built by hand is sorted by an edit.
    CXEKPieceStyle* added = nullptr;
    // The context comes before the append because the new style takes its id from there.
    table.SetContext(&m_context);
    ASSERT_EQ(table.AppendStyle(&added), 0);
    // A style with id 0 is in the table, yet the lookup does not return it; style 4 beside it is
    // found.
    EXPECT_EQ(table.FindStyle(0), nullptr);
    EXPECT_EQ(table.FindStyle(4), table.GetStyleAt(1));
}

TEST_F(StyleTableBookTest, PartWrittenAndReadBack)
{
    const wchar_t* path = L"/Doc_0/StyleTable.xml";
    m_context.SetMaxUnitID(7);
    CXEKStyleTable table(nullptr, path);
    table.SetContext(&m_context);
    CXEKStyleTableElement* element = table.EnsureElement();
    // The arguments are profile, then format. Both are checked before the modified flag, so even
    // an unchanged table answers 23 or 22 for a pair it cannot write.
    EXPECT_EQ(element->WritePart(1, 0x102), 23);
    EXPECT_EQ(element->WritePart(16, 0x100), 22);
    // Nothing changed: nothing written, nothing failed.
    EXPECT_EQ(element->WritePart(16, 0x102), 0);

    CXEKPieceStyle* style = nullptr;
    ASSERT_EQ(element->AppendStyle(&style), 0);
    style->SetName(L"Body");
    style->SetType(12);
    // Only the alignment is set; the colour keeps its default, which reads back below as opaque
    // black.
    XEKPieceStyleText text;
    text.align = 1;
    style->SetText(text);
    style->SetMargin(XEKStyleMargin{0, 0, 3, 0});
    ASSERT_EQ(style->SetFont(0, XEKPieceStyleFont{L"Serif", 11, L"GB", 0, 1}), 0);
    ASSERT_EQ(element->WritePart(16, 0x101), 0);
    EXPECT_FALSE(element->IsModified());

    CXEKStyleTable read(nullptr, path);
    read.SetContext(&m_context);
    // Here the format comes first and the profile second, the reverse of WritePart. The pair
    // matches the one used for writing.
    m_context.SetFormat(0x101, 16);
    ASSERT_EQ(read.Load(), 0);
    ASSERT_EQ(read.GetStyleCount(), 1);
    const CXEKPieceStyle& back = *read.GetStyleAt(0);
    EXPECT_EQ(back.id, style->id);
    EXPECT_STREQ(back.GetName(), L"Body");
    EXPECT_EQ(back.type, 12);
    EXPECT_EQ(back.GetAlign(), 1);
    EXPECT_EQ(back.GetTextColor(), 0xFF000000u);
    ASSERT_EQ(back.GetFontCount(), 1);
    EXPECT_EQ(*back.GetFontName(0), L"Serif");
    EXPECT_EQ(back.GetFontEntry(0)->weight, 1);
    ASSERT_NE(back.margin, nullptr);
    EXPECT_DOUBLE_EQ(back.margin->top, 3);
    // Loading also fills the id lookup, so no edit is needed before a search.
    EXPECT_EQ(read.FindStyle(style->id), &back);

    CXEKStyleTable unnamed(nullptr, L"");
    unnamed.SetContext(&m_context);
    ASSERT_EQ(unnamed.AppendStyle(&style), 0);
    // The flag is set explicitly because an unmodified table answers 0 without trying to write,
    // and the failure would not be reached.
    unnamed.EnsureElement()->SetModified();
    EXPECT_EQ(unnamed.EnsureElement()->WritePart(16, 0x102), 1191);
}

TEST_F(StyleTableBookTest, XmlOfATableWithoutStylesIsRefused)
{
    CXEKStyleTable table(nullptr, L"/S.xml");
    IEosStream* stream = nullptr;
    ASSERT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
    EXPECT_EQ(table.EnsureElement()->WriteXML(stream, 16, 0x102), CXEKStyleTableElement::kNoStyles);
    // The table is still without styles, so the 5 shows that the stream is checked before the
    // styles are.
    EXPECT_EQ(table.EnsureElement()->WriteXML(nullptr, 16, 0x102), 5);
    ReleaseStream(&stream);
}

TEST_F(StyleTableBookTest, CopyFromGivesNewIdsAndTranslatesBases)
{
    m_context.SetMaxUnitID(10);
    CXEKStyleTable source(nullptr, L"/A.xml");
    CXEKPieceStyle& base = *AddStyle(source, 3);
    CXEKPieceStyle& derived = *AddStyle(source, 4);
    // The base is named by id, so copying the number unchanged would leave the copy pointing at an
    // id from the source table.
    derived.base = 3;
    derived.name = new CWideString(L"Derived");
    CXEKStyleTable target(nullptr, L"/B.xml");
    target.SetContext(&m_context);
    CXEKStyleTableElement* element = target.EnsureElement();
    // Neither null nor the table itself is accepted as a source.
    EXPECT_EQ(element->CopyFrom(nullptr), 5);
    EXPECT_EQ(element->CopyFrom(&target), 5);
    ASSERT_EQ(element->CopyFrom(&source), 0);
    ASSERT_EQ(target.GetStyleCount(), 2);
    const CXEKPieceStyle& copiedBase = *target.GetStyleAt(0);
    const CXEKPieceStyle& copiedDerived = *target.GetStyleAt(1);
    EXPECT_NE(copiedBase.id, base.id);
    // The link follows the base to its new id, so derived still rests on its own base after the
    // merge.
    EXPECT_EQ(copiedDerived.base, copiedBase.id);
    EXPECT_STREQ(copiedDerived.GetName(), L"Derived");
    EXPECT_FALSE(copiedDerived.IsEffectiveCopy());
    // The copy belongs to the target and is a stored record, not an effective copy.
    EXPECT_EQ(copiedDerived.GetParent(), &target);
    EXPECT_TRUE(element->IsModified());
    // A merged style reports its changes like any other.
    CXEKPieceStyle& merged = *target.GetStyleAt(1);
    // The element appears only when the style is first changed, so a copied style starts without
    // one.
    EXPECT_FALSE(merged.HasElement());
    merged.SetName(L"Renamed");
    EXPECT_TRUE(merged.HasElement());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
