// The plain text of a chapter: a paragraph a line, in content order.
#include "Engine/EPUB/Chapter/ChapterText.h"

#include <gtest/gtest.h>

#include "ChapterFixture.h" // beside the tests

namespace ORVIA_UNITY_ID {

namespace {

// A line ends in a newline, the last one included. A br, a list item and a table cell end lines
// too, while a blank paragraph adds none and an empty body gives an empty string.
TEST_F(ChapterTest, ChapterTextIsAParagraphALine)
{
    // In the pre case the tab becomes one space and CR LF a single newline.
    const struct Case {
        const char* body;
        const wchar_t* text;
    } cases[] = {
        {"<p>One  <b>two</b></p><p>three</p>", L"One two\nthree\n"},
        {"<p> </p><div>  <span>x</span>  </div>", L"x\n"},
        {"<pre>a\tb\r\nc</pre>", L"a b\nc\n"},
        {"<p>a<br/>b</p>", L"a\nb\n"},
        {"<ul><li>x</li><li>y</li></ul>", L"x\ny\n"},
        {"<table><tr><td>1</td><td>2</td></tr></table>", L"1\n2\n"},
        {"<p>\xE4\xB8\xAD\xE6\x96\x87 <i>text</i></p>", L"\u4E2D\u6587 text\n"},
        {"", L""},
    };
    for (const Case& c : cases) {
        auto package = Parse(Page(c.body));
        ASSERT_EQ(parsed, 0) << c.body;
        const EPKChapterContent* content = package->ChapterContent(1);
        // Fatal because the pointer is dereferenced next; failing also skips the remaining cases.
        ASSERT_NE(content, nullptr) << c.body;
        EXPECT_EQ(EPKChapterText(*content), c.text) << c.body;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
