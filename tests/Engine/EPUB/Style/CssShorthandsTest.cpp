/*
 * Feeds CSS shorthand declarations through the style parser and checks the printed style. The
 * first table pairs each shorthand with longhand declarations; ParseSheet reads both inside the
 * same p rule, so the expected text is computed and not written out. The second table holds
 * literal style text for inputs where values are dropped, reset or filled in. Both tests are plain
 * loops over their tables, so a new case is one more row.
 */
#include "Engine/EPUB/Style/CssShorthands.h"

#include <gtest/gtest.h>

#include <string>

#include "StyleFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using CssShorthands = StyleTest;

// Both strings are bare declarations, without selector or braces. The longhand side lists just
// what takes effect: in margin:1px foo the second value would serve right and left, so only top
// and bottom remain, and a fifth margin value leaves no trace.
struct LongFormCase {
    const wchar_t* shorthand;
    const wchar_t* longhand;
};

// Each shorthand against the longhand declarations it stands for.
const LongFormCase kLongForms[] = {
    {L"margin:1px", L"margin-top:1px;margin-right:1px;margin-bottom:1px;margin-left:1px"},
    {L"margin:1px 2px", L"margin-top:1px;margin-right:2px;margin-bottom:1px;margin-left:2px"},
    {L"margin:1px 2px 3px", L"margin-top:1px;margin-right:2px;margin-bottom:3px;margin-left:2px"},
    {L"margin:1px 2px 3px 4px", L"margin-top:1px;margin-right:2px;margin-bottom:3px;margin-left:4px"},
    {L"margin:1px 2px 3px 4px 5px", L"margin-top:1px;margin-right:2px;margin-bottom:3px;margin-left:4px"},
    {L"margin:1px foo", L"margin-top:1px;margin-bottom:1px"},
    {L"margin:1px\n2px", L"margin-top:1px;margin-right:2px;margin-bottom:1px;margin-left:2px"},
    {L"padding:0 1em", L"padding-top:0;padding-right:1em;padding-bottom:0;padding-left:1em"},
    {L"border:1px solid red",
     L"border-top-width:1px;border-top-style:solid;border-top-color:red;border-right-width:1px;"
     L"border-right-style:solid;border-right-color:red;border-bottom-width:1px;border-bottom-style:solid;"
     L"border-bottom-color:red;border-left-width:1px;border-left-style:solid;border-left-color:red"},
    {L"border-left:red thick dashed", L"border-left-color:red;border-left-width:thick;border-left-style:dashed"},
    {L"border-top:solid 2px", L"border-top-style:solid;border-top-width:2px"},
    {L"border-right:2px", L"border-right-width:2px"},
    {L"border-bottom:inset", L"border-bottom-style:inset"},
    {L"border-color:red blue",
     L"border-top-color:red;border-bottom-color:red;border-left-color:blue;border-right-color:blue"},
    {L"border-color:red blue green",
     L"border-top-color:red;border-left-color:blue;border-right-color:blue;border-bottom-color:green"},
    {L"border-width:thin thick", L"border-top-width:thin;border-bottom-width:thin;border-left-width:thick;"
                                 L"border-right-width:thick"},
    {L"border-style:solid dotted double groove",
     L"border-top-style:solid;border-right-style:dotted;border-bottom-style:double;border-left-style:groove"},
    {L"outline:1px dotted blue", L"outline-width:1px;outline-style:dotted;outline-color:blue"},
    {L"font:italic bold 12px/1.5 Georgia, serif",
     L"font-style:italic;font-weight:bold;font-size:12px;line-height:1.5;font-family:Georgia,serif"},
    {L"font:small-caps 700 1em \"Times New Roman\"",
     L"font-variant:small-caps;font-weight:700;font-size:1em;font-family:Times New Roman"},
    {L"font:12px 'Gill Sans', sans-serif", L"font-size:12px;font-family:Gill Sans,sans-serif"},
    {L"font:12px serif", L"font-size:12px;font-family:serif"},
    {L"background:#fff url(bg.png) no-repeat fixed left top",
     L"background-color:#fff;background-image:url(bg.png);background-repeat:no-repeat;"
     L"background-attachment:fixed;background-position:left top"},
    {L"background:url(bg.png) repeat-x 10px 20px",
     L"background-image:url(bg.png);background-repeat:repeat-x;background-position:10px 20px"},
    {L"background:red", L"background-color:red"},
    {L"list-style:square inside url(dot.png)",
     L"list-style-type:square;list-style-position:inside;list-style-image:url(dot.png)"},
    {L"list-style:decimal", L"list-style-type:decimal"},
};

TEST_F(CssShorthands, EachShorthandEqualsItsLongForm)
{
    for (const LongFormCase& c : kLongForms) {
        SCOPED_TRACE(StyleText::Narrow(c.shorthand));
        const std::string shorthand = ParseSheet(std::wstring(L"p{") + c.shorthand + L"}");
        // Two sides that both parsed to nothing would compare equal, so the shorthand must first
        // produce some output.
        EXPECT_NE(shorthand, "");
        EXPECT_EQ(shorthand, ParseSheet(std::wstring(L"p{") + c.longhand + L"}"));
    }
}

// These rows need literal text because the result depends on order or on a partial failure. For
// example, border-left:solid wipes the red set before it on that side, while border-width:thin
// thick keeps an earlier top color and adds widths 2 and 4.
struct ShorthandCase {
    const wchar_t* declarations;
    // Holds only the style part; the loop adds the tag prefix and the newline. Empty braces are a
    // result of their own: margin: is expected to print Margin{}, not to vanish.
    const char* style;
};

// Where the stage rules make a shorthand read less than its words say.
const ShorthandCase kStages[] = {
    {L"border-left-color:red;border-left:solid", "Border{left(style=5)}"},
    {L"border-top-color:red;border-width:thin thick",
     "Border{top(w=2 color=#ff0000) right(w=4) bottom(w=2) left(w=4)}"},
    {L"border-color:red nonsense", "Border{top(color=#ff0000) bottom(color=#ff0000)}"},
    {L"font:large serif", "Font{families=large}"},
    {L"font:bold", "Font{weight=700}"},
    {L"font:12px/x serif", "Font{families=12px/x size=12px}"},
    {L"background:red nonsense url(bg.png)", "Background{color=#ff0000}"},
    {L"background-position:center", "Background{x=50% y=50%}"},
    {L"background-position:top", "Background{x=50% y=0%}"},
    {L"background-position:10px", "Background{x=10px y=50%}"},
    {L"background-position:right bottom", "Background{x=100% y=100%}"},
    {L"background-position:1px 2px 3px", "Background{}"},
    {L"background-position:left foo", "Background{x=0%}"},
    {L"list-style:inside square", "List{position=1}"},
    {L"margin:", "Margin{}"},
};

// Order matters for some shorthands. list-style:inside square keeps the position but loses the
// type, since the type has to come first, whereas border-left takes its parts in another order in
// the table above. A bad part need not undo earlier ones: background:red nonsense url(bg.png)
// keeps red and loses the image. A lone background-position value fills the other axis with 50%,
// so top gives x=50% y=0%.
TEST_F(CssShorthands, StagesAndFailures)
{
    for (const ShorthandCase& c : kStages) {
        SCOPED_TRACE(StyleText::Narrow(c.declarations));
        // Compares the whole output, so a stray extra rule or property fails the row as well.
        EXPECT_EQ(ParseSheet(std::wstring(L"p{") + c.declarations + L"}"), std::string("tag64: ") + c.style + "\n");
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
