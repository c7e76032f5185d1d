#include "Engine/EPUB/Chapter/XHTMLReader.h"
#include "Engine/EPUB/Chapter/AttributeValues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <map>

#include "ChapterFixture.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/Style/Style.h"

namespace ORVIA_UNITY_ID {

namespace {

TEST_F(ChapterTest, ItemsOfChapters)
{
    const struct {
        const char* body;
        const char* items;
    } kCases[] = {
        // White space between blocks makes no item; inside a block it
        // collapses.
        {"<p>a</p>\n   <p>  b \n c </p>", "5 6 \"a\" 7 6 \"b c \" 7"},
        {"<p>x<img src=\"../images/cover.png\"/>y</p>", "5 6 \"x\" img(OEBPS/images/cover.png) \"y\" 7"},
        // An img without a source still ends the run before it.
        {"<p>x<img src=\"\"/>y</p>", "5 6 \"x\" \"y\" 7"},
        {"<ul><li>a</li><li>b</li></ul>", "5 8 10 \"a\" 11 10 \"b\" 11 9"},
        {"<p>a<br clear=\"left\"/>b</p><hr/>", "5 6 \"a\" 4 \"b\" 7 4"},
        {"<ruby>K<rp>(</rp><rt>kan</rt><rp>)</rp></ruby>", "5 20 \"K\" 22 \"(\" 23 22 \"kan\" 23 22 \")\" 23 21"},
        {"<table><tr><td>a</td></tr></table>", "5 16 18 18 \"a\" 19 19 17"},
        {"<p><span style=\"display:block\">a</span><span style=\"float:left\">b</span>c</p>",
         "5 6 6 \"a\" 7 24 \"b\" 25 \"c\" 7"},
        {"<p>a <em>b</em> c</p>", "5 6 \"a \" \"b\" \" c\" 7"},
        {"<p>a <span>b</span> c</p>", "5 6 \"a b\" \" c\" 7"},
        {"<p>a <u>b</u> c</p>", "5 6 \"a \" \"b\" \" c\" 7"},
        {"<p>a <s>b</s> c</p>", "5 6 \"a \" \"b\" \" c\" 7"},
        {"<pre>  a\n    b</pre>", "5 6 \"  a\n    b\" 7"},
        {"<p style=\"white-space:pre-wrap\">a  b</p>", "5 6 \"a  b\" 7"},
        {"<p style=\"white-space:pre-line\">a \n  b</p>", "5 6 \"a \n b\" 7"},
        {"<svg><text>only text</text></svg><p>z</p>", "5 \"only text\" 6 \"z\" 7"},
        {"<svg width=\"10\"><rect width=\"1\" height=\"2\"/><circle r=\"3\"/><rect width=\"1\"/></svg>", "5 svg(2)"},
        {"<p>&#x1F600;</p>", "5 6 \"\\u1F600\" 7"},
        {"<unknown>a</unknown><p>b</p>", "5 \"a\" 6 \"b\" 7"},
    };
    for (const auto& c : kCases) {
        auto package = Parse(Page(c.body));
        EXPECT_EQ(parsed, 0) << c.body;
        EXPECT_EQ(Items(*package), c.items) << c.body;
    }
}

// Tag names compare without regard to case, and the reader remembers each
// name as written: the same tag in several spellings, and unknown names
// between them, read alike from the first chapter to the next.
TEST_F(ChapterTest, TagNamesInAnyCase)
{
    const std::string body = "<P>a</P><p>b</p><UL><Li>c</Li></UL><Unknown>d</Unknown><unknown>e</unknown><p>f</p>";
    const char* items = "5 6 \"a\" 7 6 \"b\" 7 8 10 \"c\" 11 9 \"de\" 6 \"f\" 7";
    auto package = Parse(Page(body), {{"OEBPS/text/ch2.xhtml", Page(body)}});
    EXPECT_EQ(parsed, 0);
    EXPECT_EQ(Items(*package, 1), items);
    ASSERT_EQ(package->EnsureChapterParsed(2), 0);
    EXPECT_EQ(Items(*package, 2), items);
}

TEST_F(ChapterTest, BodyWithoutHeadKeepsItsContent)
{
    auto package = Parse("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>kept</p></body></html>");
    EXPECT_EQ(parsed, 0);
    EXPECT_EQ(Items(*package), "5 6 \"kept\" 7");
}

TEST_F(ChapterTest, ParseErrors)
{
    // An error inside the body keeps what came before it, the text being
    // read included.
    auto cut = Parse(Page("<p>first</p><p>second <i>third</p>"));
    EXPECT_EQ(parsed, 0);
    EXPECT_EQ(Items(*cut), "5 6 \"first\" 7 6 \"second \" \"third\"");

    // Before a body began the chapter has failed, and says so every time.
    auto failed = Parse("<html><head><title>t</head></html>");
    EXPECT_EQ(parsed, EPKResult::kNoBody);
    EXPECT_EQ(failed->EnsureChapterParsed(1), EPKResult::kNoBody);

    int status = -1;
    auto noEntry = Open(CEpubBookBuilder::SmallBook().Remove("OEBPS/text/ch2.xhtml"), &status);
    EXPECT_EQ(noEntry->EnsureChapterParsed(2), EPKResult::kChapterRead);
    EXPECT_EQ(noEntry->EnsureChapterParsed(0), 51010306);
}

TEST_F(ChapterTest, TitleAndIdPositions)
{
    auto package = Parse(Page("<p id=\"x\">a</p><p id=\"x\">b</p><div id=\"y\"/>", "<title>The  Title</title>"));
    const EPKChapterContent* content = package->ChapterContent(1);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(StyleText::Narrow(content->title), "The  Title");
    ASSERT_EQ(content->idMap.size(), 2u);
    EXPECT_EQ(content->idMap.at(CWideString(L"x")), 1); // the first element wins
    EXPECT_EQ(content->idMap.at(CWideString(L"y")), 7);
}

TEST_F(ChapterTest, LinksAndAnchors)
{
    auto package = Parse(Page("<p><a href=\"ch2.xhtml#sec\" target=\"_blank\">link</a> after <a>plain</a></p>"));
    const EPKContentItem* link = Run(*package, L"link");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->flags & EPKElementFlags::kLink, EPKElementFlags::kLink);
    const auto& data = static_cast<const EPKTextData&>(*link->data);
    ASSERT_NE(data.link, nullptr);
    EXPECT_EQ(StyleText::Narrow(data.link->target), "OEBPS/text/ch2.xhtml#sec");
    EXPECT_EQ(StyleText::Narrow(data.link->anchor), "sec");
    EXPECT_EQ(data.link->targetCode, EPKLinkTargetCode::kBlank);
    ASSERT_NE(data.link->resource, nullptr);
    EXPECT_EQ(StyleText::Narrow(data.link->resource->href), "OEBPS/text/ch2.xhtml");
    for (const wchar_t* text : {L" after ", L"plain"}) {
        const EPKContentItem* run = Run(*package, text);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->flags & EPKElementFlags::kLink, 0);
        EXPECT_EQ(static_cast<const EPKTextData&>(*run->data).link, nullptr);
    }

    // The link's attributes in any case; of two spellings the last counts;
    // names that only begin like them are others.
    const struct {
        const char* anchor;
        const char* target; // "" for no link
        int code;
    } kCases[] = {
        {"<A HREF=\"ch2.xhtml\" TARGET=\"_top\">x</A>", "OEBPS/text/ch2.xhtml", EPKLinkTargetCode::kTop},
        {"<a Href=\"ch2.xhtml\" hREF=\"ch3.xhtml\" Target=\"_self\" target=\"_parent\">x</a>", "OEBPS/text/ch3.xhtml",
         EPKLinkTargetCode::kParent},
        {"<a hrefs=\"ch2.xhtml\" hre=\"ch2.xhtml\" targets=\"_top\">x</a>", "", EPKLinkTargetCode::kNone},
        {"<a href=\"ch2.xhtml\" target=\"_nowhere\">x</a>", "OEBPS/text/ch2.xhtml", EPKLinkTargetCode::kNone},
        {"<a href=\"\" target=\"_top\">x</a>", "", EPKLinkTargetCode::kNone},
    };
    for (const auto& c : kCases) {
        auto linked = Parse(Page(std::string("<p>") + c.anchor + "</p>"));
        ASSERT_EQ(parsed, 0) << c.anchor;
        const EPKContentItem* run = Run(*linked, L"x");
        ASSERT_NE(run, nullptr) << c.anchor;
        const auto& text = static_cast<const EPKTextData&>(*run->data);
        if (*c.target == 0) {
            EXPECT_EQ(text.link, nullptr) << c.anchor;
            continue;
        }
        ASSERT_NE(text.link, nullptr) << c.anchor;
        EXPECT_EQ(StyleText::Narrow(text.link->target), c.target) << c.anchor;
        EXPECT_EQ(text.link->targetCode, c.code) << c.anchor;
    }
}

TEST_F(ChapterTest, PicturesAndObjects)
{
    auto package = Parse(Page("<p><img src=\"../images/cover.png\"/><object data=\"../images/cover.png\"/>"
                              "<img src=\"../images/missing.png\"/></p>"));
    const EPKChapterContent* content = package->ChapterContent(1);
    ASSERT_NE(content, nullptr);
    std::vector<const EPKImageRef*> pictures;
    for (const auto& item : content->items) {
        if (item->type == EPKItemType::kPicture) {
            EXPECT_EQ(item->flags & EPKElementFlags::kImage, EPKElementFlags::kImage);
            pictures.push_back(static_cast<const EPKTextData&>(*item->data).picture.get());
        }
    }
    ASSERT_EQ(pictures.size(), 3u);
    ASSERT_NE(pictures[0]->resource, nullptr);
    EXPECT_EQ(pictures[0]->resource, pictures[1]->resource);
    EXPECT_NE(pictures[0]->resourceId, 0);
    EXPECT_EQ(pictures[0]->resourceId, pictures[1]->resourceId); // one id per resource
    EXPECT_EQ(pictures[2]->resource, nullptr);
    EXPECT_EQ(StyleText::Narrow(pictures[2]->path), "OEBPS/images/missing.png");
}

TEST_F(ChapterTest, TablesAndStructureFlags)
{
    auto package = Parse(Page("<table border=\"2\" rules=\"all\"><tr><td colspan=\"5000\" rowspan=\"3\">a</td>"
                              "<td>b</td></tr></table><h2>h<sup>s</sup></h2>"));
    const EPKChapterContent* content = package->ChapterContent(1);
    ASSERT_NE(content, nullptr);
    const EPKTableAttributes* table = nullptr;
    std::vector<const EPKCellAttributes*> cells;
    for (const auto& item : content->items) {
        if (item->type == EPKItemType::kTableStart)
            table = dynamic_cast<const EPKTableAttributes*>(item->data.get());
        if (item->type == EPKItemType::kTablePartStart && item->tagId == 81)
            cells.push_back(dynamic_cast<const EPKCellAttributes*>(item->data.get()));
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(StyleText::Length(table->border), "2px");
    EXPECT_EQ(table->rules, 5);
    ASSERT_EQ(cells.size(), 2u);
    ASSERT_NE(cells[0], nullptr);
    EXPECT_EQ(cells[0]->columnSpan, kMaxColumnSpan);
    EXPECT_EQ(cells[0]->rowSpan, 3);
    EXPECT_EQ(cells[1], nullptr); // a cell without attributes keeps the spans of 1
    const EPKContentItem* a = Run(*package, L"a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->flags, EPKElementFlags::kTable | EPKElementFlags::kTextRun);
    const EPKContentItem* s = Run(*package, L"s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->flags, EPKElementFlags::kHeading | EPKElementFlags::kSup | EPKElementFlags::kTextRun);
}

TEST_F(ChapterTest, ParagraphNumbers)
{
    auto package = Parse(Page("<p>a</p><hr/><ul><li>b</li><hr/><p>c</p></ul><p>d</p>"));
    std::string paragraphs;
    for (const auto& item : package->ChapterContent(1)->items)
        paragraphs += std::to_string(item->paragraph);
    // p 1, hr 2, ul 3 (an hr or p inside the list does not count), p 4.
    EXPECT_EQ(paragraphs, "0"
                          "111"
                          "2"
                          "3"
                          "333"
                          "3"
                          "333"
                          "3"
                          "444");
}

TEST_F(ChapterTest, SvgPictures)
{
    auto package = Parse(Page("<svg width=\"100\" height=\"50%\" preserveAspectRatio=\"xMidYMax slice\" "
                              "viewBox=\"0 0 10 20\" x=\"3\"><rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" "
                              "fill=\"red\" stroke=\"#00ff00\"/><polygon points=\"0,0 1,0 1,1\"/>"
                              "<ellipse rx=\"3\" ry=\"5\" fill=\"none\"/><path d=\"M0 0 L1 1\"/>"
                              "<image xlink:href=\"../images/cover.png\" width=\"5\" height=\"10%\"/></svg>"));
    const EPKChapterContent* content = package->ChapterContent(1);
    ASSERT_NE(content, nullptr);
    const EPKSvgPicture* picture = nullptr;
    for (const auto& item : content->items) {
        if (item->type == EPKItemType::kSvgPicture)
            picture = static_cast<const EPKSvgPicture*>(item->data.get());
    }
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->x, 3);
    EXPECT_EQ(StyleText::Length(picture->width), "100px");
    EXPECT_EQ(StyleText::Length(picture->height), "50%");
    ASSERT_NE(picture->viewport, nullptr);
    EXPECT_EQ(picture->viewport->viewBox.height, 20);
    EXPECT_EQ(picture->viewport->alignX, 2); // read before the view box, kept for it
    EXPECT_EQ(picture->viewport->alignY, 3);
    EXPECT_TRUE(picture->viewport->slice);
    ASSERT_EQ(picture->shapes.size(), 4u);
    const EPKSvgShape& rect = *picture->shapes[0];
    EXPECT_EQ(rect.CommandCount(), 2);
    EXPECT_EQ(rect.commands[0].operation, EPKPathOp::kRectangle);
    EXPECT_EQ(StyleText::Color(rect.fillColor), "#ff0000");
    EXPECT_EQ(rect.strokeOn, 1);
    EXPECT_EQ(StyleText::Color(rect.strokeColor), "#00ff00");
    const EPKSvgShape& polygon = *picture->shapes[1];
    ASSERT_EQ(polygon.CommandCount(), 4);
    EXPECT_EQ(polygon.commands[3].operation, EPKPathOp::kEndFigure);
    EXPECT_EQ(polygon.commands[3].a, 1);
    const EPKSvgShape& ellipse = *picture->shapes[2];
    EXPECT_EQ(ellipse.fillOn, 0);
    EXPECT_EQ(ellipse.strokeOn, 0);
    ASSERT_EQ(ellipse.CommandCount(), 3);
    EXPECT_DOUBLE_EQ(ellipse.commands[1].b, 0.8);
    EXPECT_EQ(ellipse.commands[2].a, 90);
    ASSERT_EQ(picture->images.size(), 1u);
    EXPECT_NE(picture->images[0]->resource, nullptr);
    EXPECT_EQ(StyleText::Length(picture->images[0]->height), "10%");
}

// Underlined and struck-out text is a run of its own that carries the
// decoration; the text around it carries none.
TEST_F(ChapterTest, DecorationElementsStyleTheirRuns)
{
    const struct {
        const char* body;
        int decoration;
    } kCases[] = {
        {"<p>a <u>b</u> c</p>", 1},
        {"<p>a <s>b</s> c</p>", 8},
        {"<p>a <ins>b</ins> c</p>", 1},
        {"<p>a <u><span>b</span></u> c</p>", 1},
    };
    for (const auto& c : kCases) {
        auto package = Parse(Page(c.body));
        ASSERT_EQ(parsed, 0) << c.body;
        EXPECT_EQ(Items(*package), "5 6 \"a \" \"b\" \" c\" 7") << c.body;
        const EPKContentItem* b = Run(*package, L"b");
        const EPKContentItem* a = Run(*package, L"a ");
        ASSERT_TRUE(a != nullptr && b != nullptr) << c.body;
        ASSERT_TRUE(b->style != nullptr && b->style->TextStyle != nullptr) << c.body;
        EXPECT_EQ(b->style->TextStyle->Decoration, c.decoration) << c.body;
        ASSERT_TRUE(a->style != nullptr && a->style->TextStyle != nullptr) << c.body;
        EXPECT_EQ(a->style->TextStyle->Decoration & (1 | 8), 0) << c.body;
    }
}

// The class lists of an element and the rules its attributes make.
// The first rule filed under the generated class n of a chapter's sheet.
std::string InlineRule(const CEPKPackage& package, int sheet, int n)
{
    CWideString key;
    key.Format(L".@CSSIN%ld_%ld", static_cast<long>(sheet), static_cast<long>(n));
    const EPKKeyBucket* bucket = package.RuleStore().FindKeyBucket(key);
    return bucket != nullptr && !bucket->Entries.IsEmpty() ? StyleText::Describe(bucket->Entries.Entries()[0].Style)
                                                           : std::string("(none)");
}

TEST_F(ChapterTest, ClassesStylesAndPresentationalAttributes)
{
    auto package = Parse(Page("<p class=\"a  b\" style=\"color:blue\">x</p><td width=\"50\" align=\"right\" "
                              "class=\"c\">y</td><td width=\"50%\">z</td>",
                              "<style>.a{color:red} .c{text-align:left}</style>"));
    ASSERT_EQ(parsed, 0);
    const int sheet = package->SpineEntry(1)->sheetId;
    auto rule = [&](int n) { return InlineRule(*package, sheet, n); };
    EXPECT_EQ(rule(0), "Font{color=#0000ff}");
    EXPECT_EQ(rule(1), "Text{align=2} Box{width=50px}");
    EXPECT_EQ(rule(2), "Box{width=50%}");
    // The style attribute's class outranks the author's, which outrank the
    // presentational one.
    const EPKContentItem* x = Run(*package, L"x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(StyleText::Color(x->style->Font->Color), "#0000ff");
    const EPKContentItem* y = Run(*package, L"y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->style->TextStyle->Align, 1);

    // A second reading makes the same names and parses nothing again.
    const size_t styles = package->RuleStore().StyleCount();
    package->ReleaseParsedChapter(1);
    EXPECT_EQ(package->EnsureChapterParsed(1), 0);
    EXPECT_EQ(package->SpineEntry(1)->sheetId, sheet);
    EXPECT_EQ(rule(0), "Font{color=#0000ff}");
    const EPKContentItem* again = Run(*package, L"x");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(StyleText::Color(again->style->Font->Color), "#0000ff");
    EXPECT_EQ(package->RuleStore().StyleCount(), styles);
}

// Each style or presentational attribute makes a class of its own, named by
// the chapter's sheet and a count that runs past one digit.
TEST_F(ChapterTest, GeneratedClassNamesCountOn)
{
    std::string body;
    for (int i = 0; i < 12; ++i)
        body += "<p style=\"color:" + std::string(i == 10 ? "red" : "blue") + "\" width=\"" + std::to_string(i + 1) +
                "\">x" + std::to_string(i) + "</p>";
    auto package = Parse(Page(body));
    ASSERT_EQ(parsed, 0);
    const int sheet = package->SpineEntry(1)->sheetId;
    auto rule = [&](int n) { return InlineRule(*package, sheet, n); };
    // Each paragraph takes two names: its style's, then its width's.
    EXPECT_EQ(rule(0), "Font{color=#0000ff}");
    EXPECT_EQ(rule(19), "Box{width=10px}");
    EXPECT_EQ(rule(20), "Font{color=#ff0000}");
    EXPECT_EQ(rule(23), "Box{width=12px}");
    EXPECT_EQ(rule(24), "(none)");
    const EPKContentItem* tenth = Run(*package, L"x10");
    ASSERT_NE(tenth, nullptr);
    EXPECT_EQ(StyleText::Color(tenth->style->Font->Color), "#ff0000");
}

// Attribute names are found by their bytes as written, with A-Z folded,
// and only the values kept are widened: names that differ in case, length or
// by a prefix, values beyond ASCII, with references or empty, and the
// attributes of handlers that read theirs.
TEST_F(ChapterTest, AttributeNamesAndValues)
{
    const struct {
        const char* body;
        const char* color; // of the run "x": red, blue or none
        const char* ids;   // the id map's keys, in order
        const char* items;
    } kCases[] = {
        {"<p CLASS=\"a\">x</p>", "red", "", "5 6 \"x\" 7"},
        {"<p Class=\"b\" iD=\"k\">x</p>", "blue", "k", "5 6 \"x\" 7"},
        // Longer, shorter and prefixed names are other attributes.
        {"<p classes=\"a\" clas=\"a\" idx=\"k\" i=\"k\">x</p>", "none", "", "5 6 \"x\" 7"},
        {"<p xmlns:h=\"urn:h\" h:class=\"a\" h:id=\"k\">x</p>", "none", "", "5 6 \"x\" 7"},
        // Two spellings of one name: the last wins.
        {"<p class=\"a\" CLASS=\"b\">x</p>", "blue", "", "5 6 \"x\" 7"},
        {"<p CLASS=\"b\" class=\"a\">x</p>", "red", "", "5 6 \"x\" 7"},
        // A name longer than the reader remembers is looked up each time.
        {"<p data-a-rather-long-attribute-name=\"1\" class=\"a\">x</p>", "red", "", "5 6 \"x\" 7"},
        {"<p data-a-rather-long-attribute-name=\"1\" class=\"b\">x</p>", "blue", "", "5 6 \"x\" 7"},
        {"<p d\xC3\xA9=\"1\" class=\"a\">x</p>", "red", "", "5 6 \"x\" 7"},
        // Values with references, beyond ASCII and empty.
        {"<p class=\"&#x61;\" id=\"&lt;&amp;\">x</p>", "red", "<&", "5 6 \"x\" 7"},
        {"<p class=\"c  b\" id=\"\xC3\xA9\xF0\x9F\x98\x80\">x</p>", "blue", "\\uE9\\u1F600", "5 6 \"x\" 7"},
        {"<p class=\"\" id=\"\" style=\"\">x</p>", "none", "", "5 6 \"x\" 7"},
        {"<p class=\"   \">x</p>", "none", "", "5 6 \"x\" 7"},
        // Class lists: blanks of every kind around and between the names,
        // names beyond ASCII, the name that counts last.
        {"<p class=\"&#9;b&#10; &#13;\">x</p>", "blue", "", "5 6 \"x\" 7"},
        {"<p class=\"\xC3\xA9\">x</p>", "red", "", "5 6 \"x\" 7"},
        {"<p class=\"\xC3\xA9x a\xC3\xA9 x\xF0\x9F\x98\x80 b\">x</p>", "blue", "", "5 6 \"x\" 7"},
        {"<p class=\"q r s t u v w b\">x</p>", "blue", "", "5 6 \"x\" 7"},
        {"<p class=\"ab ba\">x</p>", "none", "", "5 6 \"x\" 7"},
        // The attributes that make rules, in any case, and names that only
        // begin like them.
        {"<p STYLE=\"color:red\" Class=\"b\">x</p>", "red", "", "5 6 \"x\" 7"},
        {"<p Style=\"color:blue\" style=\"color:red\">x</p>", "red", "", "5 6 \"x\" 7"},
        {"<p styles=\"color:red\" s=\"1\" b=\"1\" bord=\"1\" valignment=\"top\" w=\"1\" h=\"1\" ALIGNS=\"1\" "
         "class=\"b\">x</p>",
         "blue", "", "5 6 \"x\" 7"},
        {"<p ALIGN=\"center\" class=\"a\" ID=\"\xC3\xA9\">x</p>", "red", "\\uE9", "5 6 \"x\" 7"},
        // Handlers that read their attributes still find them in any case.
        {"<P><IMG SRC=\"../images/cover.png\"/>x</P>", "none", "", "5 6 img(OEBPS/images/cover.png) \"x\" 7"},
        {"<p>a<BR Clear=\"left\"/>x</p>", "none", "", "5 6 \"a\" 4 \"x\" 7"},
        {"<p><A HREF=\"ch2.xhtml\" class=\"a\">x</A></p>", "red", "", "5 6 \"x\" 7"},
    };
    const std::string sheet = "<style>.a{color:red} .b{color:blue} .\xC3\xA9{color:red}</style>";
    for (const auto& c : kCases) {
        auto package = Parse(Page(c.body, sheet));
        ASSERT_EQ(parsed, 0) << c.body;
        EXPECT_EQ(Items(*package), c.items) << c.body;
        const EPKContentItem* x = Run(*package, L"x");
        ASSERT_NE(x, nullptr) << c.body;
        std::string color = "none";
        if (x->style != nullptr && x->style->Font != nullptr) {
            const std::string value = StyleText::Color(x->style->Font->Color);
            color = value == "#ff0000" ? "red" : value == "#0000ff" ? "blue" : "none";
        }
        EXPECT_EQ(color, c.color) << c.body;
        std::string ids;
        for (const auto& [id, position] : package->ChapterContent(1)->idMap)
            ids += StyleText::Narrow(id);
        EXPECT_EQ(ids, c.ids) << c.body;
    }
    // A link read through the handler's own lookup.
    auto linked = Parse(Page("<p><A HREF=\"ch2.xhtml\">x</A></p>"));
    const EPKContentItem* link = Run(*linked, L"x");
    ASSERT_NE(link, nullptr);
    ASSERT_NE(static_cast<const EPKTextData&>(*link->data).link, nullptr);
    EXPECT_EQ(StyleText::Narrow(static_cast<const EPKTextData&>(*link->data).link->target), "OEBPS/text/ch2.xhtml");
}

// GBK bytes: 中文. Shift_JIS bytes: 日本.
TEST_F(ChapterTest, MetaCharsetRestartsInItsCodePage)
{
    const struct {
        const char* charset;
        const char* bytes;
        const char* items;
    } kCases[] = {
        {"gbk", "\xD6\xD0\xCE\xC4", "5 6 \"\\u4E2D\\u6587\" 7"},
        {"shift_jis", "\x93\xFA\x96\x7B", "5 6 \"\\u65E5\\u672C\" 7"},
        {"utf-8", "\xE4\xB8\xAD", "5 6 \"\\u4E2D\" 7"},
    };
    for (const auto& c : kCases) {
        const std::string xhtml = std::string("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                              "charset=") +
                                  c.charset + "\"/><title>t</title></head><body><p>" + c.bytes + "</p></body></html>";
        auto package = Parse(xhtml);
        EXPECT_EQ(parsed, 0) << c.charset;
        EXPECT_EQ(Items(*package), c.items) << c.charset;
        EXPECT_EQ(StyleText::Narrow(package->ChapterContent(1)->title), "t") << c.charset;
    }
}

TEST_F(ChapterTest, FramesetsEndEvenWhenTheyShowThemselves)
{
    const std::string selfFrames = "<html><head/><frameset cols=\"25%,*\"><frame src=\"ch1.xhtml\" name=\"me\" "
                                   "scrolling=\"no\" frameborder=\"1\"/><frame src=\"ch2.xhtml\"/></frameset></html>";
    const std::string ring2 = "<html><head/><frameset rows=\"100\"><frame src=\"ch3.xhtml\"/></frameset></html>";
    const std::string ring3 = "<html><head/><frameset rows=\"100\"><frame src=\"ch2.xhtml\"/></frameset></html>";
    auto package = Parse(selfFrames, {{"OEBPS/text/ch2.xhtml", ring2}, {"OEBPS/text/ch3.xhtml", ring3}});
    EXPECT_EQ(parsed, 0);
    EXPECT_EQ(Items(*package, 1), "12 14 14");
    // The documents the frames show were read after the chapter, once each.
    EXPECT_EQ(package->SpineEntry(2)->status, 0);
    EXPECT_EQ(package->SpineEntry(3)->status, 0);
    EXPECT_EQ(Items(*package, 2), "12 14");
    const EPKChapterContent* content = package->ChapterContent(1);
    const auto* layout = dynamic_cast<const EPKFramesetLayout*>(content->items[0]->data.get());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->columns.size(), 2u);
    const auto* frame = dynamic_cast<const EPKFrameInfo*>(content->items[1]->data.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->target, package->SpineEntry(1));
    EXPECT_EQ(frame->scrolling, 2);
    EXPECT_EQ(frame->border, 1);
    EXPECT_EQ(StyleText::Narrow(frame->name), "me");
}

TEST_F(ChapterTest, DeepNestingDoesNotExhaustTheStack)
{
    constexpr int kDepth = 100000;
    std::string body;
    body.reserve(kDepth * 12);
    for (int i = 0; i < kDepth; ++i)
        body += "<span>";
    body += "deep";
    for (int i = 0; i < kDepth; ++i)
        body += "</span>";
    auto package = Parse(Page(body));
    EXPECT_EQ(parsed, 0);
    EXPECT_EQ(Items(*package), "5 \"deep\"");
}

// The title, the ids with their positions, then every field of every item
// of a chapter, one item a line.
std::string ItemDetails(const CEPKPackage& package, int chapter)
{
    const EPKChapterContent* content = package.ChapterContent(chapter);
    if (content == nullptr)
        return "(none)";
    std::string out = "title=\"" + StyleText::Narrow(content->title) + "\"";
    for (const auto& [id, position] : content->idMap)
        out += " #" + StyleText::Narrow(id) + "=" + std::to_string(position);
    out += '\n';
    for (const auto& item : content->items) {
        out += std::to_string(item->type) + " tag=" + std::to_string(item->tagId) +
               " flags=" + std::to_string(item->flags) + " at=" + std::to_string(item->position) +
               " para=" + std::to_string(item->paragraph) + (item->style != nullptr ? " styled" : "");
        if (item->type == EPKItemType::kTextRun || item->type == EPKItemType::kPicture) {
            const auto& data = static_cast<const EPKTextData&>(*item->data);
            out += " text=\"" + StyleText::Narrow(data.text) + "\"";
            // A reused record's text sits in a buffer an earlier run filled:
            // it must end where its length says.
            if (std::wcslen(data.text.GetString()) != static_cast<size_t>(data.text.GetLength()))
                out += " unterminated";
            if (data.picture)
                out += " picture=" + StyleText::Narrow(data.picture->path);
            if (data.link)
                out += " link=" + StyleText::Narrow(data.link->target) + "#" + StyleText::Narrow(data.link->anchor);
            out += " reserved=" + std::to_string(data.reserved);
        } else if (item->data) {
            out += " data";
        }
        out += '\n';
    }
    return out;
}

// The items of a released chapter are used again for the chapters read
// after it: a chapter reads the same whichever chapters went before, and no
// text, picture or link of an earlier chapter stays on its items.
// The styles composed for a stack of matched styles are kept with the stack
// for the whole book: the same inner class under different parents, the
// text after it back in its parent's style, and a second chapter meeting
// the same stacks in the other order.
TEST_F(ChapterTest, RunsTakeTheStyleOfTheirOwnStack)
{
    const std::string head = "<style>.r{color:red} .g{color:green} .i{font-weight:bold}</style>";
    const std::string red = "<div class=\"r\">a <span class=\"i\">b</span> c</div>";
    const std::string green = "<div class=\"g\">d <span class=\"i\">e</span> f</div>";
    auto package = Parse(Page(red + green, head), {{"OEBPS/text/ch2.xhtml", Page(green + red, head)}});
    ASSERT_EQ(parsed, 0);
    const struct {
        const wchar_t* text;
        const char* color;
        bool bold;
    } kRuns[] = {
        {L"a ", "#ff0000", false}, {L"b", "#ff0000", true}, {L" c", "#ff0000", false},
        {L"d ", "#008000", false}, {L"e", "#008000", true}, {L" f", "#008000", false},
    };
    for (int chapter : {1, 2}) {
        if (chapter == 2) {
            package->ReleaseParsedChapter(1);
            ASSERT_EQ(package->EnsureChapterParsed(2), 0);
        }
        std::vector<const CEPKStyle*> seen;
        for (const auto& run : kRuns) {
            const EPKContentItem* item = Run(*package, run.text, chapter);
            ASSERT_TRUE(item != nullptr && item->style != nullptr && item->style->Font != nullptr)
                << chapter << " " << StyleText::Narrow(run.text);
            EXPECT_EQ(StyleText::Color(item->style->Font->Color), run.color)
                << chapter << " " << StyleText::Narrow(run.text);
            EXPECT_EQ(item->style->Font->Weight >= 700, run.bold) << chapter << " " << StyleText::Narrow(run.text);
            seen.push_back(item->style);
        }
        // Text before and after the span stands in the same stack.
        EXPECT_EQ(seen[0], seen[2]);
        EXPECT_EQ(seen[3], seen[5]);
        EXPECT_NE(seen[1], seen[4]);
    }
}

// The content record of a released chapter, its list of items with it, is
// the next chapter's: no title or id of the earlier chapter stays in it.
TEST_F(ChapterTest, ReleasedItemsCarryNothingIntoTheNextChapter)
{
    const std::string linked =
        Page("<p id=\"p1\">a <a href=\"ch2.xhtml#x\">linked <img src=\"../images/cover.png\"/> text</a> b</p>"
             "<table id=\"t\"><tr><td>c</td></tr></table><br clear=\"all\"/><p id=\"z\">d</p>"
             "<p>a last run long enough for the next chapter's first runs to fit in</p>",
             "<title>Linked</title>");
    // Runs shorter and longer than those before them, and one beyond ASCII,
    // whose buffer gives back part of its room.
    const std::string plain = Page("<p>one</p><p id=\"x\">two <em>three</em></p><ul><li>four</li></ul>"
                                   "<p>five six</p><p>caf\xC3\xA9 cr\xC3\xA8me</p>");
    auto package = Parse(linked, {{"OEBPS/text/ch2.xhtml", plain}});
    ASSERT_EQ(parsed, 0);
    const std::string first = ItemDetails(*package, 1);
    EXPECT_NE(first.find("link="), std::string::npos) << first;
    EXPECT_NE(first.find("picture="), std::string::npos) << first;
    EXPECT_NE(first.find("title=\"Linked\" #p1="), std::string::npos) << first;

    // The plain chapter read on its own, in a book of its own, is what the
    // plain chapter must read as after the linked one.
    auto alone = Parse(plain);
    ASSERT_EQ(parsed, 0);
    const std::string expected = ItemDetails(*alone, 1);

    package->ReleaseParsedChapter(1);
    ASSERT_EQ(package->EnsureChapterParsed(2), 0);
    EXPECT_EQ(ItemDetails(*package, 2), expected);
    EXPECT_EQ(expected.rfind("title=\"\" #x=", 0), 0u) << expected;
    EXPECT_EQ(expected.find('#'), expected.rfind('#', expected.find('\n'))) << expected;
    package->ReleaseParsedChapter(2);
    ASSERT_EQ(package->EnsureChapterParsed(1), 0);
    EXPECT_EQ(ItemDetails(*package, 1), first);
    // Read twice more, each after the other: the same each time.
    for (int round = 0; round < 2; ++round) {
        package->ReleaseParsedChapter(1);
        ASSERT_EQ(package->EnsureChapterParsed(2), 0);
        EXPECT_EQ(ItemDetails(*package, 2), expected) << round;
        package->ReleaseParsedChapter(2);
        ASSERT_EQ(package->EnsureChapterParsed(1), 0);
        EXPECT_EQ(ItemDetails(*package, 1), first) << round;
    }
}

// The red one of a chapter's runs: "red" or "none".
std::string RunColor(const EPKContentItem* run)
{
    if (run == nullptr || run->style == nullptr || run->style->Font == nullptr)
        return "none";
    return StyleText::Color(run->style->Font->Color) == "#ff0000" ? "red" : "none";
}

// An ended element's record serves the elements that start after its
// parent ends, in its chapter and in the next: what the first use gave it
// (a key, an ended child, a flag) must not show on the second. Each chapter
// styles "a" and must leave "b" alone, "b" standing where a record of "a"'s
// chain is reused.
TEST_F(ChapterTest, ReusedElementsCarryNothingOver)
{
    const struct {
        const char* sheet;
        const char* body;
    } kCases[] = {
        {".x{color:red}", "<div><p class=\"x\">a</p></div><div><p>b</p></div>"},
        {".x{color:red}", "<div><p class=\"y x\"><em class=\"x\">a</em></p></div><div><p><em>b</em></p></div>"},
        {"#i{color:red}", "<div><p id=\"i\">a</p></div><div><p>b</p></div>"},
        {"div.x p{color:red}",
         "<section><div class=\"x\"><p>a</p></div></section><section><div><p>b</p></div></section>"},
        {"div > p{color:red}", "<div><p>a</p></div><div><span>b</span></div>"},
        {"h6{color:blue}", "<div><p style=\"color:red\">a</p></div><div><span>b</span></div>"},
        {"h1 + p{color:red}", "<section><div><h1>t</h1><p>a</p></div></section><section><div><p>b</p></div></section>"},
        {"h1 ~ p{color:red}",
         "<section><div><h1>t</h1><em>e</em><p>a</p></div></section><section><div><em>f</em><p>b</p></div></section>"},
        {"h1 + p{color:red}", "<div><h1>t</h1><p>a</p></div><div><h1>u</h1></div><div><p>b</p></div>"},
        {"h1 + p{color:red}",
         "<div><h1>t</h1><p>a</p></div><section><div><h1>u</h1></div></section><div><p>b</p></div>"},
        {"em + p{color:red}", "<div><div><em>e</em><p>a</p></div></div><div><div><p>b</p></div></div>"},
    };
    for (const auto& c : kCases) {
        const std::string head = std::string("<style>") + c.sheet + "</style>";
        auto package = Parse(Page(c.body, head));
        ASSERT_EQ(parsed, 0) << c.body;
        EXPECT_EQ(RunColor(Run(*package, L"a")), "red") << c.body;
        EXPECT_EQ(RunColor(Run(*package, L"b")), "none") << c.body;
    }

    // Flags: a table's and a list's reach their own runs only.
    auto flagged = Parse(Page("<table><tr><td><p>a</p></td></tr></table><ol><li><p>c</p></li></ol>"
                              "<div><p>b</p></div><div><div><p>d</p></div></div>"));
    ASSERT_EQ(parsed, 0);
    const EPKContentItem* a = Run(*flagged, L"a");
    const EPKContentItem* b = Run(*flagged, L"b");
    const EPKContentItem* cRun = Run(*flagged, L"c");
    const EPKContentItem* d = Run(*flagged, L"d");
    ASSERT_TRUE(a != nullptr && b != nullptr && cRun != nullptr && d != nullptr);
    EXPECT_NE(a->flags & EPKElementFlags::kTable, 0);
    EXPECT_NE(cRun->flags & EPKElementFlags::kOrderedList, 0);
    EXPECT_EQ(b->flags, EPKElementFlags::kTextRun);
    EXPECT_EQ(d->flags, EPKElementFlags::kTextRun);

    // The next chapter's body is the last one's record: its class and its
    // children stay behind, and the chapter reads as it reads alone.
    const std::string classed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head></head>"
                                "<body class=\"x\" id=\"top\"><p>a</p><ol><li>l</li></ol><h1>t</h1></body></html>\n";
    const std::string plain = Page("<p>b</p><div><p>c</p></div><li>d</li>",
                                   "<style>.x p{color:red} #top p{color:red} h1 + p{color:red}</style>");
    // Style ids follow the book's reading order: the lines keep the
    // records' groups and leave out their ids.
    auto withoutIds = [](std::vector<std::string> lines) {
        for (std::string& line : lines) {
            const size_t from = line.find(" style=");
            const size_t to = line.find(" usage=");
            if (from != std::string::npos && to != std::string::npos)
                line.erase(from, to - from);
        }
        return lines;
    };
    auto alone = Parse(plain);
    ASSERT_EQ(parsed, 0);
    const std::vector<std::string> expected = withoutIds(ChapterText::ItemLines(*alone, 1));
    auto book = Parse(classed, {{"OEBPS/text/ch2.xhtml", plain}});
    ASSERT_EQ(parsed, 0);
    for (int round = 0; round < 2; ++round) {
        book->ReleaseParsedChapter(1);
        ASSERT_EQ(book->EnsureChapterParsed(2), 0);
        EXPECT_EQ(RunColor(Run(*book, L"b", 2)), "none") << round;
        const EPKContentItem* listed = Run(*book, L"d", 2);
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->flags & EPKElementFlags::kOrderedList, 0) << round;
        ChapterText::ExpectSameItems(expected, withoutIds(ChapterText::ItemLines(*book, 2)), "after a classed body");
        book->ReleaseParsedChapter(2);
        ASSERT_EQ(book->EnsureChapterParsed(1), 0);
    }
}

} // namespace

// A center is a block whose text-align reaches its lines; a font styles its
// own runs like the other inline elements.
TEST_F(ChapterTest, CenterAndFontStyleTheirText)
{
    auto centred = Parse(Page("<center>a</center><p>b</p>"));
    ASSERT_EQ(parsed, 0);
    EXPECT_EQ(Items(*centred), "5 6 \"a\" 7 6 \"b\" 7");
    const EPKContentItem* a = Run(*centred, L"a");
    const EPKContentItem* b = Run(*centred, L"b");
    ASSERT_TRUE(a != nullptr && a->style != nullptr && a->style->TextStyle != nullptr);
    EXPECT_EQ(a->style->TextStyle->Align, 3);
    ASSERT_TRUE(b != nullptr);
    EXPECT_TRUE(b->style == nullptr || b->style->TextStyle == nullptr || b->style->TextStyle->Align != 3);

    auto font =
        Parse(Page("<p>a <font style=\"color:#ff0000\">b</font> c</p>", "<style>font{font-style:italic}</style>"));
    ASSERT_EQ(parsed, 0);
    EXPECT_EQ(Items(*font), "5 6 \"a \" \"b\" \" c\" 7");
    const EPKContentItem* inside = Run(*font, L"b");
    ASSERT_TRUE(inside != nullptr && inside->style != nullptr && inside->style->Font != nullptr);
    EXPECT_EQ(inside->style->Font->Color.Red, 255);
    EXPECT_EQ(inside->style->Font->Color.Green, 0);
    EXPECT_EQ(inside->style->Font->FontStyle, 2);
}

// A chapter lists each sheet it links once, where it first comes, and a
// sheet's imports just before it, depth first: linked twice, under another
// spelling of its path, after it was imported, or missing from the book, a
// sheet keeps that place. The list and the colour it gives are the same when
// the chapter is read again and in a second chapter linking the same sheets,
// whose sheets are all loaded by then.
TEST_F(ChapterTest, LinkedSheetsStandOnceInTheirOrder)
{
    const std::vector<std::pair<std::string, std::string>> sheets = {
        {"OEBPS/a.css", "p{color:red}"},
        {"OEBPS/b.css", "p{color:blue}"},
        {"OEBPS/i.css", "@import url(b.css); p{color:green}"},
        {"OEBPS/c.css", "@import url(i.css); p{color:olive}"},
        {"OEBPS/self.css", "@import url(self.css); @import \"a.css\"; p{font-style:italic}"},
    };
    const struct {
        std::vector<const char*> links;
        const char* order; // the chapter's own sheet first
        const char* color;
    } kCases[] = {
        {{"../a.css", "../b.css", "../a.css"}, "own a b", "#0000ff"},
        {{"../b.css", "../a.css", "./../b.css", "././../a.css"}, "own b a", "#ff0000"},
        {{"../c.css"}, "own b i c", "#808000"},
        {{"../b.css", "../c.css"}, "own b i c", "#808000"},
        {{"../c.css", "../b.css", "../i.css"}, "own b i c", "#808000"},
        {{"../i.css", "../a.css", "../c.css"}, "own b i a c", "#808000"},
        {{"../a.css", "../missing.css", "../b.css", "../missing.css"}, "own a missing b", "#0000ff"},
        {{"../missing.css", "../a.css"}, "own missing a", "#ff0000"},
        {{"../self.css", "../b.css"}, "own a self b", "#0000ff"},
        {{"../b.css", "../self.css"}, "own b a self", "#ff0000"},
    };
    for (const auto& c : kCases) {
        std::string head;
        for (const char* link : c.links)
            head += std::string("<link rel=\"stylesheet\" type=\"text/css\" href=\"") + link + "\"/>";
        const std::string page = Page("<p>x</p>", head);
        std::vector<std::pair<std::string, std::string>> members = sheets;
        members.emplace_back("OEBPS/text/ch2.xhtml", page);
        auto package = Parse(page, members);
        ASSERT_EQ(parsed, 0);
        auto color = [&](int chapter) {
            const EPKContentItem* run = Run(*package, L"x", chapter);
            return run != nullptr && run->style != nullptr && run->style->Font != nullptr
                       ? StyleText::Color(run->style->Font->Color)
                       : std::string("?");
        };
        std::vector<std::vector<int>> lists{package->SpineEntry(1)->sheets};
        std::vector<std::string> colors{color(1)};
        package->ReleaseParsedChapter(1);
        ASSERT_EQ(package->EnsureChapterParsed(1), 0);
        lists.push_back(package->SpineEntry(1)->sheets);
        colors.push_back(color(1));
        ASSERT_EQ(package->EnsureChapterParsed(2), 0);
        lists.push_back(package->SpineEntry(2)->sheets);
        colors.push_back(color(2));
        // Named only now: naming a sheet files it under its path.
        std::map<int, std::string> names{{package->SpineEntry(1)->sheetId, "own"},
                                         {package->SpineEntry(2)->sheetId, "own"}};
        for (const char* name : {"a", "b", "i", "c", "self", "missing"}) {
            const std::wstring path = L"OEBPS/" + std::wstring(name, name + std::strlen(name)) + L".css";
            const EPKStyleSheet* sheet = package->FindOrAddStyleSheet(CWideString(path.c_str()), nullptr);
            ASSERT_NE(sheet, nullptr);
            names.emplace(sheet->Id, name);
        }
        const std::string what = head;
        for (size_t i = 0; i < lists.size(); ++i) {
            std::string order;
            for (int id : lists[i])
                order += (order.empty() ? "" : " ") + (names.count(id) != 0 ? names[id] : std::to_string(id));
            EXPECT_EQ(order, c.order) << what << " reading " << i;
            EXPECT_EQ(colors[i], c.color) << what << " reading " << i;
        }
    }
}

}  // namespace ORVIA_UNITY_ID
