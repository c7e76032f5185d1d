/*
 * Feeds single declarations through the sheet parser and compares a text form of the resulting
 * style with an expected string, then checks the property constants against the vocabulary's name
 * lookup. The first test is driven by a table: each row's text is wrapped in a p rule, parsed by
 * the fixture and compared with the description of the whole store. The second test supports the
 * first, since a constant that no longer matches its name would send a value to the wrong field.
 */
#include "Engine/EPUB/Style/CssDeclarations.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "StyleFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using CssDeclarations = StyleTest;

// One row pairs the text between the braces of a p rule with the records it leaves. An unreadable
// value and an unknown property end differently: "font-weight:350" still stores a rule, with the
// empty record "Font{}", while "colour:red" stores no rule and expects "". "src:url(a.ttf)" also
// expects "", although src has an id of its own in the vocabulary.
struct DeclarationCase {
    const wchar_t* declarations;
    // The text names just the fields that were set, so a row also shows that no neighbouring field
    // was touched. "border-bottom-width:2px" must give w=1 together with width=2px, while the
    // keyword in "border-top-width:thin" gives w=2 and no width.
    const char* style; // of the rule for p; "" when no rule is stored
};

// Every property of the map with a value it reads, and the values that
// leave a field as it was.
const DeclarationCase kDeclarations[] = {
    {L"color:red", "Font{color=#ff0000}"},
    {L"background-color:transparent", "Background{}"},
    {L"background-color:#00f", "Background{color=#0000ff}"},
    {L"float:left", "Box{float=7}"},
    {L"float:right", "Box{float=8}"},
    {L"float:none", "Box{}"},
    {L"page-break-before:always", "PageBreak{before=2}"},
    {L"page-break-after:avoid", "PageBreak{after=3}"},
    {L"page-break-inside:avoid", "PageBreak{inside=3}"},
    {L"margin-top:1px", "Margin{top=1px}"},
    {L"margin-bottom:2px", "Margin{bottom=2px}"},
    {L"margin-left:3px", "Margin{left=3px}"},
    {L"margin-right:4px", "Margin{right=4px}"},
    {L"margin-left:auto", "Margin{}"},
    {L"padding-top:1px", "Padding{top=1px}"},
    {L"padding-bottom:2px", "Padding{bottom=2px}"},
    {L"padding-left:3px", "Padding{left=3px}"},
    {L"padding-right:4px", "Padding{right=4px}"},
    {L"width:50%", "Box{width=50%}"},
    {L"min-width:1em", "Box{minWidth=1em}"},
    {L"max-width:2em", "Box{maxWidth=2em}"},
    {L"height:3em", "Box{height=3em}"},
    {L"min-height:4em", "Box{minHeight=4em}"},
    {L"max-height:5em", "Box{maxHeight=5em}"},
    {L"font-family:\"Times New Roman\", serif", "Font{families=Times New Roman,serif}"},
    {L"font-weight:bold", "Font{weight=700}"},
    {L"font-weight:bolder", "Font{weight=900}"},
    {L"font-weight:lighter", "Font{weight=200}"},
    {L"font-weight:300", "Font{weight=300}"},
    {L"font-weight:350", "Font{}"},
    {L"font-style:oblique", "Font{style=3}"},
    {L"font-size:larger", "Font{size=1.2em}"},
    {L"font-size:x-large", "Font{size=1.44x}"},
    {L"font-variant:small-caps", "Font{variant=2}"},
    {L"text-align:justify", "Text{align=4}"},
    {L"text-align:start", "Text{}"},
    {L"text-decoration:underline overline", "Text{decoration=5}"},
    {L"text-decoration:blink giant", "Text{decoration=2}"},
    {L"text-decoration:giant", "Text{}"},
    {L"text-decoration:underline;text-decoration:giant", "Text{}"},
    {L"text-transform:uppercase", "Text{transform=3}"},
    {L"text-indent:2em", "Text{indent=2em}"},
    {L"letter-spacing:Normal", "Text{letter=0}"},
    {L"word-spacing:2px", "Text{word=2px}"},
    {L"line-height:1.5", "Font{line=1.5}"},
    {L"background-image:url(a.png)", "Background{image=OEBPS/a.png}"},
    {L"background-repeat:repeat-y", "Background{repeat=4}"},
    {L"background-attachment:fixed", "Background{attachment=2}"},
    {L"border-top-color:red", "Border{top(color=#ff0000)}"},
    {L"border-bottom-color:red", "Border{bottom(color=#ff0000)}"},
    {L"border-left-color:red", "Border{left(color=#ff0000)}"},
    {L"border-right-color:red", "Border{right(color=#ff0000)}"},
    {L"border-top-width:thin", "Border{top(w=2)}"},
    {L"border-bottom-width:2px", "Border{bottom(w=1 width=2px)}"},
    {L"border-left-width:thick", "Border{left(w=4)}"},
    {L"border-right-width:medium", "Border{right(w=3)}"},
    {L"border-top-style:dotted", "Border{top(style=3)}"},
    {L"border-bottom-style:double", "Border{bottom(style=6)}"},
    {L"border-left-style:groove", "Border{left(style=7)}"},
    {L"border-right-style:outset", "Border{right(style=10)}"},
    {L"outline-style:solid", "Outline{side(style=5)}"},
    {L"outline-width:thin", "Outline{side(w=2)}"},
    {L"outline-color:blue", "Outline{side(color=#0000ff)}"},
    {L"outline-offset:2px", "Outline{offset=2px}"},
    {L"display:Table-Cell", "Box{display=17}"},
    {L"display:none", "Box{display=2}"},
    {L"white-space:pre-wrap", "Text{white=4}"},
    {L"direction:rtl", "Text{direction=2}"},
    {L"unicode-bidi:bidi-override", "Text{bidi=3}"},
    {L"vertical-align:super", "Box{valign=6}"},
    {L"vertical-align:-2px", "Box{valign=0 valignLength=-2px}"},
    {L"vertical-align:inherit", "Box{}"},
    {L"list-style-type:lower-alpha", "List{type=10}"},
    {L"list-style-position:inside", "List{position=1}"},
    {L"list-style-image:url(i.png)", "List{image=OEBPS/i.png}"},
    {L"border-collapse:collapse", "Table{collapse=2}"},
    {L"border-spacing:2px", "Table{x=2px y=2px}"},
    {L"border-spacing:2px 3px", "Table{x=2px y=3px}"},
    {L"border-spacing:1px 2px 3px", "Table{}"},
    {L"caption-side:bottom", "Table{caption=2}"},
    {L"empty-cells:hide", "Table{empty=1}"},
    {L"table-layout:fixed", "Table{layout=2}"},
    {L"ruby-position:inline", "Ruby{position=2}"},
    {L"ruby-align:distribute-space", "Ruby{align=6}"},
    {L"COLOR:Red", "Font{color=#ff0000}"},
    {L"color:red;color:nonsense", "Font{}"},
    {L"src:url(a.ttf)", ""},
    {L"colour:red", ""},
    {L"src:url(a.ttf);colour:red", ""},
};

// Some rows fix rules that are easy to break. An unreadable value also drops an earlier good one,
// so "color:red;color:nonsense" ends as "Font{}". Decoration words combine into one number, as
// "underline overline" gives 5, and an unknown word beside a known one is passed over, as "blink
// giant" gives 2. One border-spacing length fills x and y, two fill them in turn, and three leave
// the record empty. Property names and keywords match in any case, as in "COLOR:Red".
TEST_F(CssDeclarations, EachPropertyWritesItsField)
{
    // The comparison covers the whole store, so the rows can pass only if no call sees rules from
    // the row before: "margin-left:auto" expects an empty Margin although earlier rows set margins
    // on the same tag.
    for (const DeclarationCase& c : kDeclarations) {
        SCOPED_TRACE(StyleText::Narrow(c.declarations));
        // 64 is the tag id of p. "float:left" turns into the expectation "tag64: Box{float=7}"
        // plus a line break. A row with an empty style expects an empty string without the prefix,
        // since no rule line may appear at all.
        const std::string expected = *c.style != 0 ? std::string("tag64: ") + c.style + "\n" : "";
        // No semicolon is added after the text, so in each row the closing brace has to end the
        // last declaration: "color:red" is parsed as "p{color:red}".
        EXPECT_EQ(ParseSheet(std::wstring(L"p{") + c.declarations + L"}"), expected);
    }
}

// The property table and the shorthands switch on the named ids: each name
// must be the id the vocabulary gives that property.
TEST_F(CssDeclarations, NamedPropertyIdsAreTheVocabularys)
{
    // Each row sets the spelling used in a sheet beside the constant that the code switches on.
    // Shorthands such as margin, font and border are listed next to the single properties, because
    // they have ids too. A property added to the vocabulary needs a row here, or the count check
    // below fails.
    const struct {
        const wchar_t* name;
        int id;
    } ids[] = {
        {L"color", EPKProperty::kColor},
        {L"background-color", EPKProperty::kBackgroundColor},
        {L"float", EPKProperty::kFloat},
        {L"page-break-before", EPKProperty::kPageBreakBefore},
        {L"page-break-after", EPKProperty::kPageBreakAfter},
        {L"page-break-inside", EPKProperty::kPageBreakInside},
        {L"margin-top", EPKProperty::kMarginTop},
        {L"margin-bottom", EPKProperty::kMarginBottom},
        {L"margin-left", EPKProperty::kMarginLeft},
        {L"margin-right", EPKProperty::kMarginRight},
        {L"margin", EPKProperty::kMargin},
        {L"padding-top", EPKProperty::kPaddingTop},
        {L"padding-bottom", EPKProperty::kPaddingBottom},
        {L"padding-left", EPKProperty::kPaddingLeft},
        {L"padding-right", EPKProperty::kPaddingRight},
        {L"padding", EPKProperty::kPadding},
        {L"width", EPKProperty::kWidth},
        {L"min-width", EPKProperty::kMinWidth},
        {L"max-width", EPKProperty::kMaxWidth},
        {L"height", EPKProperty::kHeight},
        {L"min-height", EPKProperty::kMinHeight},
        {L"max-height", EPKProperty::kMaxHeight},
        {L"font-family", EPKProperty::kFontFamily},
        {L"font-weight", EPKProperty::kFontWeight},
        {L"font-style", EPKProperty::kFontStyle},
        {L"font-size", EPKProperty::kFontSize},
        {L"font-variant", EPKProperty::kFontVariant},
        {L"font", EPKProperty::kFont},
        {L"text-align", EPKProperty::kTextAlign},
        {L"text-decoration", EPKProperty::kTextDecoration},
        {L"text-transform", EPKProperty::kTextTransform},
        {L"text-indent", EPKProperty::kTextIndent},
        {L"letter-spacing", EPKProperty::kLetterSpacing},
        {L"word-spacing", EPKProperty::kWordSpacing},
        {L"line-height", EPKProperty::kLineHeight},
        {L"background-image", EPKProperty::kBackgroundImage},
        {L"background-repeat", EPKProperty::kBackgroundRepeat},
        {L"background-attachment", EPKProperty::kBackgroundAttachment},
        {L"background-position", EPKProperty::kBackgroundPosition},
        {L"background", EPKProperty::kBackground},
        {L"border", EPKProperty::kBorder},
        {L"border-left", EPKProperty::kBorderLeft},
        {L"border-right", EPKProperty::kBorderRight},
        {L"border-top", EPKProperty::kBorderTop},
        {L"border-bottom", EPKProperty::kBorderBottom},
        {L"border-color", EPKProperty::kBorderColor},
        {L"border-width", EPKProperty::kBorderWidth},
        {L"border-style", EPKProperty::kBorderStyle},
        {L"border-top-color", EPKProperty::kBorderTopColor},
        {L"border-bottom-color", EPKProperty::kBorderBottomColor},
        {L"border-left-color", EPKProperty::kBorderLeftColor},
        {L"border-right-color", EPKProperty::kBorderRightColor},
        {L"border-top-width", EPKProperty::kBorderTopWidth},
        {L"border-bottom-width", EPKProperty::kBorderBottomWidth},
        {L"border-left-width", EPKProperty::kBorderLeftWidth},
        {L"border-right-width", EPKProperty::kBorderRightWidth},
        {L"border-top-style", EPKProperty::kBorderTopStyle},
        {L"border-bottom-style", EPKProperty::kBorderBottomStyle},
        {L"border-left-style", EPKProperty::kBorderLeftStyle},
        {L"border-right-style", EPKProperty::kBorderRightStyle},
        {L"outline", EPKProperty::kOutline},
        {L"outline-style", EPKProperty::kOutlineStyle},
        {L"outline-width", EPKProperty::kOutlineWidth},
        {L"outline-color", EPKProperty::kOutlineColor},
        {L"outline-offset", EPKProperty::kOutlineOffset},
        {L"display", EPKProperty::kDisplay},
        {L"white-space", EPKProperty::kWhiteSpace},
        {L"direction", EPKProperty::kDirection},
        {L"unicode-bidi", EPKProperty::kUnicodeBidi},
        {L"vertical-align", EPKProperty::kVerticalAlign},
        {L"list-style", EPKProperty::kListStyle},
        {L"list-style-type", EPKProperty::kListStyleType},
        {L"list-style-position", EPKProperty::kListStylePosition},
        {L"list-style-image", EPKProperty::kListStyleImage},
        {L"border-collapse", EPKProperty::kBorderCollapse},
        {L"border-spacing", EPKProperty::kBorderSpacing},
        {L"caption-side", EPKProperty::kCaptionSide},
        {L"empty-cells", EPKProperty::kEmptyCells},
        {L"table-layout", EPKProperty::kTableLayout},
        {L"src", EPKProperty::kSrc},
        {L"ruby-position", EPKProperty::kRubyPosition},
        {L"ruby-align", EPKProperty::kRubyAlign},
    };
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    // The vocabulary is used through this pointer in the rest of the test, so a null has to end
    // the test here.
    ASSERT_NE(vocabulary, nullptr);
    // Comparing the counts finds a property that the vocabulary knows and the table lacks; the
    // loop below can only test names that are in the table.
    ASSERT_EQ(std::size(ids), vocabulary->PropertyCount());
    // The loop uses EXPECT, so one wrong id does not hide the others, and the trace names the
    // property that failed. If two constants were swapped, both of their rows would be reported.
    for (const auto& p : ids) {
        SCOPED_TRACE(StyleText::Narrow(p.name));
        EXPECT_EQ(vocabulary->FindProperty(EPKRangeOf(p.name)), p.id);
    }
    // The two bounds have to stay on color and ruby-align, the first and last rows of the table. A
    // property given an id outside that range must move the matching bound as well.
    EXPECT_EQ(EPKProperty::kFirst, EPKProperty::kColor);
    EXPECT_EQ(EPKProperty::kLast, EPKProperty::kRubyAlign);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
