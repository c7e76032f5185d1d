#include "Engine/EPUB/Style/CssDeclarations.h"

#include <gtest/gtest.h>

#include <string>

#include "StyleFixture.h"

namespace {

using CssDeclarations = StyleTest;

struct DeclarationCase {
    const wchar_t* declarations;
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

TEST_F(CssDeclarations, EachPropertyWritesItsField)
{
    for (const DeclarationCase& c : kDeclarations) {
        SCOPED_TRACE(StyleText::Narrow(c.declarations));
        const std::string expected = *c.style != 0 ? std::string("tag64: ") + c.style + "\n" : "";
        EXPECT_EQ(ParseSheet(std::wstring(L"p{") + c.declarations + L"}"), expected);
    }
}

} // namespace
