#include "Engine/EPUB/Style/Cascade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../Chapter/ChapterFixture.h"
#include "Engine/EPUB/Style/RuleStore.h"
#include "Engine/EPUB/Style/Style.h"

namespace ORVIA_UNITY_ID {

namespace {

class CascadeTest : public ChapterTest {
protected:
    // The colour of the run holding that text, "#rrggbb"; "?" without one.
    static std::string ColorOf(const CEPKPackage& package, const std::wstring& text)
    {
        const EPKContentItem* run = Run(package, text);
        if (run == nullptr || run->style == nullptr || run->style->Font == nullptr)
            return "?";
        return StyleText::Color(run->style->Font->Color);
    }
    static std::string Link(const char* href)
    {
        return std::string("<link rel=\"stylesheet\" type=\"text/css\" href=\"") + href + "\"/>";
    }
};

// Each case: two linked sheets (or none), a style element, a body, and the
// colour of the run "x".
TEST_F(CascadeTest, OrderOfMatches)
{
    const struct {
        const char* first;
        const char* second;
        const char* style;
        const char* body;
        const char* color;
    } kCases[] = {
        // A later sheet outranks an earlier one; in one sheet the later rule.
        {"p{color:red}", "p{color:blue}", "", "<p>x</p>", "#0000ff"},
        {"p{color:red} p{color:blue}", "", "", "<p>x</p>", "#0000ff"},
        {"p{color:blue}", "p{color:red}", "p{color:green}", "<p>x</p>", "#ff0000"},
        // Selectors with steps outrank those without, whatever the sheets.
        {"div p{color:blue}", "p{color:red}", "", "<div><p>x</p></div>", "#0000ff"},
        // The nearer ancestor match wins.
        {"div p{color:blue} body p{color:red}", "", "", "<div><p>x</p></div>", "#0000ff"},
        {"body p{color:red} div p{color:blue}", "", "", "<div><p>x</p></div>", "#0000ff"},
        // Key runs come before the tag run; a tagged key before a bare key.
        {".note{color:blue}", "p{color:red}", "", "<p class=\"note\">x</p>", "#0000ff"},
        // Attribute names in any case, long unknown ones between them.
        {".note{color:blue}", "p{color:red}", "",
         "<p CLASS=\"note\">y</p><p data-a-rather-long-name=\"1\" Class=\"note\">x</p>", "#0000ff"},
        {".note{color:blue}", "p{color:red}", "", "<p CLASS=\"note\">y</p><p clas=\"note\">x</p>", "#ff0000"},
        {"p.note{color:blue}", ".note{color:red}", "", "<p class=\"note\">x</p>", "#0000ff"},
        {"#me{color:blue}", ".note{color:red}", "", "<p id=\"me\" class=\"note\">x</p>", "#0000ff"},
        // Siblings.
        {"h1 + p{color:blue}", "", "", "<h1>t</h1><p>x</p>", "#0000ff"},
        {"h1 + p{color:blue}", "", "", "<h1>t</h1><div/><p>x</p>", "#000000"},
        {"h1 ~ p{color:blue}", "", "", "<h1>t</h1><div/><p>x</p>", "#0000ff"},
        {"h1 ~ p{color:blue}", "", "", "<p>x</p><h1>t</h1>", "#000000"},
        {"h1 ~ p{color:blue}", "", "", "<h1>t</h1><div/><p>y</p><p>x</p>", "#0000ff"},
        {"div > p{color:blue}", "", "", "<div><span><p>x</p></span></div>", "#000000"},
        {"div > p{color:blue}", "", "", "<div><p>x</p></div>", "#0000ff"},
        // Ancestors asked for by tag, class and id, near or far; one that is
        // missing, or asked for twice but there once, fails the rule.
        {"div.box p{color:blue}", "", "", "<div class=\"box\"><span><p>x</p></span></div>", "#0000ff"},
        {"#top .note span{color:blue}", "", "", "<div id=\"top\"><p class=\"note\"><span>x</span></p></div>",
         "#0000ff"},
        {"div.box p{color:blue}", "", "", "<div class=\"other\"><p>x</p></div>", "#000000"},
        {".a .a p{color:blue}", "", "", "<div class=\"a\"><p>x</p></div>", "#000000"},
        // A sibling step names an element beside the chain, not above it.
        {"div.box h1.t + p{color:blue}", "", "", "<div class=\"box\"><h1 class=\"t\">t</h1><p>x</p></div>",
         "#0000ff"},
        {"h1.t + p{color:blue}", "", "", "<div class=\"box\"><h1 class=\"t\">t</h1><p>x</p></div>", "#0000ff"},
        // A chapter rule outranks the default sheet's rule of the same run.
        {"a{color:red}", "", "", "<p><a href=\"#\">x</a></p>", "#ff0000"},
        {"", "", "", "<p><a href=\"#\">x</a></p>", "#0000ff"},
        // Inherited from the ancestors, innermost first.
        {"div{color:red} span{color:blue}", "", "", "<div><p>y<span>x</span></p></div>", "#0000ff"},
        {"div{color:red}", "", "", "<div><p>x</p></div>", "#ff0000"},
    };
    for (const auto& c : kCases) {
        std::string head = Link("../a.css") + Link("../b.css");
        if (*c.style != 0)
            head += std::string("<style>") + c.style + "</style>";
        auto package = Parse(Page(c.body, head), {{"OEBPS/a.css", c.first}, {"OEBPS/b.css", c.second}});
        EXPECT_EQ(ColorOf(*package, L"x"), c.color) << c.first << " | " << c.second << " | " << c.body;
    }
}

TEST_F(CascadeTest, SheetsOfOtherChaptersDoNotApply)
{
    CEpubBookBuilder book = CEpubBookBuilder::SmallBook();
    book.Set("OEBPS/text/ch1.xhtml", Page("<p>x</p>", "<link rel=\"stylesheet\" href=\"../a.css\"/>"));
    book.Set("OEBPS/text/ch2.xhtml", Page("<p>x</p>"));
    book.Set("OEBPS/a.css", "@import url(b.css); p{color:red}");
    book.Set("OEBPS/b.css", "p{color:blue} div{color:green}");
    int status = -1;
    auto package = Open(book, &status);
    ASSERT_EQ(package->EnsureChapterParsed(1), 0);
    ASSERT_EQ(package->EnsureChapterParsed(2), 0);
    // The importing sheet's own rule wins over its import's.
    EXPECT_EQ(ColorOf(*package, L"x"), "#ff0000");
    const EPKContentItem* other = nullptr;
    for (const auto& item : package->ChapterContent(2)->items)
        other = item->type == EPKItemType::kTextRun ? item.get() : other;
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(StyleText::Color(other->style->Font->Color), "#000000");
    // The chapter's sheets: its own, the linked sheet, its import.
    EXPECT_EQ(package->SpineEntry(1)->sheets.size(), 3u);
}

// Imported rules stand before the importing sheet's rules, as if written at
// the @import: the importer wins, and of two imports the later one. Each
// case links a.css, then b.css when `both` is set.
TEST_F(CascadeTest, ImportsLoseToTheirImporter)
{
    const struct {
        const char* a;
        const char* b;
        const char* c;
        bool both;
        const char* color;
    } kCases[] = {
        {"@import url(b.css); p{color:red}", "p{color:blue}", "", false, "#ff0000"},
        {"@import url(b.css);", "@import url(c.css); p{color:blue}", "p{color:green}", false, "#0000ff"},
        {"@import url(b.css); @import url(c.css);", "p{color:blue}", "p{color:green}", false, "#008000"},
        {"@import url(c.css); p{color:red}", "p{color:blue}", "p{color:green}", true, "#0000ff"},
        // A sheet imported by two linked sheets keeps its first place.
        {"@import url(c.css);", "@import url(c.css); p{color:blue}", "p{color:green}", true, "#0000ff"},
        {"@import url(c.css); p{color:red}", "@import url(c.css);", "p{color:green}", true, "#ff0000"},
    };
    for (const auto& c : kCases) {
        const std::string head = Link("../a.css") + (c.both ? Link("../b.css") : "");
        auto package =
            Parse(Page("<p>x</p>", head), {{"OEBPS/a.css", c.a}, {"OEBPS/b.css", c.b}, {"OEBPS/c.css", c.c}});
        EXPECT_EQ(ColorOf(*package, L"x"), c.color) << c.a << " | " << c.b << " | " << c.c;
    }
}

// A bucket holding the rules of many sheets ranks them as one holding a few:
// the last sheet listed wins, and a sheet listed again keeps its first place.
TEST_F(CascadeTest, ManySheetsInOneBucket)
{
    for (const int sheetCount : {3, 16, 17, 24}) {
        std::vector<std::pair<std::string, std::string>> files;
        std::string head;
        for (int i = 0; i < sheetCount; ++i) {
            char name[32];
            char rule[64];
            std::snprintf(name, sizeof name, "s%d.css", i);
            std::snprintf(rule, sizeof rule, "p{color:#0000%02x}", i + 1);
            files.emplace_back(std::string("OEBPS/") + name, rule);
            head += Link((std::string("../") + name).c_str());
        }
        char last[16];
        std::snprintf(last, sizeof last, "#0000%02x", sheetCount);
        auto package = Parse(Page("<p>x</p>", head + Link("../s0.css")), files);
        EXPECT_EQ(ColorOf(*package, L"x"), last) << sheetCount << " sheets";
    }
}

// A sheet that imports itself over and over still gives one entry in the
// chapter's list, and the chapter is read at once.
TEST_F(CascadeTest, SelfImportingSheets)
{
    std::string sheet;
    for (int i = 0; i < 60; ++i)
        sheet += "@import url(a.css);\n";
    sheet += "p{color:red}";
    auto package = Parse(Page("<p>x</p>", Link("../a.css") + Link("../a.css")), {{"OEBPS/a.css", sheet}});
    EXPECT_EQ(parsed, 0);
    EXPECT_EQ(package->SpineEntry(1)->sheets.size(), 2u);
    EXPECT_EQ(ColorOf(*package, L"x"), "#ff0000");
}

TEST_F(CascadeTest, EqualAncestriesShareRecords)
{
    auto package = Parse(Page("<div class=\"a\"><p class=\"b\">one</p><p class=\"b\">two</p></div><p>three</p>",
                              "<style>.a{color:red} .b{margin:1px} p{font-size:2em}</style>"));
    const EPKContentItem* one = Run(*package, L"one");
    const EPKContentItem* two = Run(*package, L"two");
    const EPKContentItem* three = Run(*package, L"three");
    ASSERT_TRUE(one != nullptr && two != nullptr && three != nullptr);
    EXPECT_EQ(one->style, two->style);
    EXPECT_NE(one->style, three->style);
    EXPECT_EQ(StyleText::Color(one->style->Font->Color), "#ff0000");
    // A run takes only the inherited groups of its block.
    EXPECT_EQ(one->style->Margin, EPKDefaultStyle()->Margin);
    EXPECT_TRUE(one->style->Usage & EPKStyleUsage::kText);
    // The block markers see the element's own record whole.
    const EPKChapterContent* content = package->ChapterContent(1);
    const EPKContentItem* marker = content->items[2].get(); // the first p's start
    ASSERT_EQ(marker->type, EPKItemType::kBlockStart);
    ASSERT_NE(marker->style->Margin, nullptr);
    EXPECT_EQ(StyleText::Length(marker->style->Margin->Top), "1px");
    EXPECT_TRUE(marker->style->Usage & EPKStyleUsage::kMarker);
}

// Margins, borders, padding and backgrounds belong to the element that sets
// them: a child without rules of its own starts from the defaults there,
// while font, colour and text settings still come down.
TEST_F(CascadeTest, OnlyInheritedGroupsComeDown)
{
    auto package = Parse(Page("<div>x<div style=\"margin:3px\">y</div><p>z<img src=\"../images/cover.png\"/></p></div>",
                              "<style>body{margin:8px; padding:4px; border:2px solid; background-color:#00ff00;"
                              " color:#ff0000; font-style:italic; text-indent:2em} p{margin:0}</style>"));
    const EPKChapterContent* content = package->ChapterContent(1);
    ASSERT_NE(content, nullptr);
    std::vector<const EPKContentItem*> blocks;
    const EPKContentItem* picture = nullptr;
    for (const auto& item : content->items) {
        if (item->type == EPKItemType::kBlockStart)
            blocks.push_back(item.get());
        else if (item->type == EPKItemType::kPicture)
            picture = item.get();
    }
    ASSERT_EQ(blocks.size(), 3u); // div, inner div, p
    ASSERT_NE(picture, nullptr);
    const CEPKStyle* body = content->items[0]->style; // the body's own marker
    const CEPKStyle* plain = blocks[0]->style;
    const CEPKStyle* own = blocks[1]->style;
    ASSERT_TRUE(body != nullptr && plain != nullptr && own != nullptr && picture->style != nullptr);
    EXPECT_EQ(StyleText::Length(body->Margin->Top), "8px");
    for (const CEPKStyle* style : {plain, picture->style}) {
        EXPECT_EQ(style->Margin, EPKDefaultStyle()->Margin);
        EXPECT_EQ(style->Padding, EPKDefaultStyle()->Padding);
        EXPECT_EQ(style->Border, EPKDefaultStyle()->Border);
        EXPECT_EQ(style->Background, EPKDefaultStyle()->Background);
    }
    ASSERT_NE(own->Margin, nullptr);
    EXPECT_EQ(StyleText::Length(own->Margin->Left), "3px");
    EXPECT_EQ(own->Padding, EPKDefaultStyle()->Padding);
    for (const wchar_t* text : {L"x", L"y", L"z"}) {
        const EPKContentItem* run = Run(*package, text);
        ASSERT_TRUE(run != nullptr && run->style != nullptr && run->style->TextStyle != nullptr);
        EXPECT_EQ(StyleText::Color(run->style->Font->Color), "#ff0000");
        EXPECT_EQ(run->style->Font->FontStyle, 2);
        EXPECT_EQ(StyleText::Length(run->style->TextStyle->Indent), "2em");
        EXPECT_EQ(run->style->Margin, EPKDefaultStyle()->Margin);
    }
    EXPECT_EQ(StyleText::Color(plain->Font->Color), "#ff0000");
}

TEST_F(CascadeTest, MatchAndComputeDirectly)
{
    auto package = Parse(Page("<p>x</p>", "<style>p{color:red} .k{color:blue}</style>"));
    const std::vector<int> sheets = package->SpineEntry(1)->sheets;
    EPKElement body;
    body.tagId = 14;
    EPKElement unknown;
    unknown.tagId = 73; // span: no rule
    std::vector<EPKElement*> stack{&body, &unknown};
    EXPECT_EQ(MatchElement(package.get(), stack, sheets), EPKEmptyStyle());
    EXPECT_EQ(MatchElement(package.get(), {}, sheets), EPKEmptyStyle());
    // A text run with nothing matched gets the default style's values.
    const CEPKStyle* plain = GetComputedStyle(package.get(), {}, EPKStyleUsage::kText, true);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(StyleText::Color(plain->Font->Color), StyleText::Color(EPKDefaultStyle()->Font->Color));
    EXPECT_EQ(GetComputedStyle(package.get(), {}, EPKStyleUsage::kPicture, true), plain);
    EXPECT_TRUE(plain->Usage & EPKStyleUsage::kPicture);

    EPKElement p;
    p.tagId = 64;
    p.AddSelectorKey(L".", L"k", 1, 1);
    std::vector<EPKElement*> withP{&body, &p};
    const CEPKStyle* matched = MatchElement(package.get(), withP, sheets);
    ASSERT_NE(matched, nullptr);
    EXPECT_EQ(StyleText::Color(matched->Font->Color), "#0000ff");
    EXPECT_GE(matched->Key.size(), 2u);
    EXPECT_EQ(MatchElement(package.get(), withP, sheets), matched);
    // Sheets the chapter does not list are not consulted.
    EXPECT_EQ(MatchElement(package.get(), withP, {}), MatchElement(package.get(), withP, {}));
    EXPECT_NE(MatchElement(package.get(), withP, {}), matched);
}

// Each chapter is read with element sharing and without: every item and its
// style record must come out the same. The chapters hold what makes an
// element's match differ from that of an earlier element of the same path:
// siblings, ancestors' siblings, rules filed after elements were matched.
TEST_F(CascadeTest, SharedMatchesKeepEveryItem)
{
    std::string deep;
    for (int i = 0; i < 120; ++i)
        deep += i % 3 == 0 ? "<div class=\"z\">" : "<div>";
    deep += "<p>deep</p><p class=\"z\">deeper</p>";
    for (int i = 0; i < 120; ++i)
        deep += "</div>";
    deep += "<div><div><p>shallow</p></div></div>";
    const struct {
        const char* style;
        std::string body;
    } kCases[] = {
        {"h1 + p{color:blue} h1 ~ div{color:red}",
         "<h1>t</h1><p>a</p><p>b</p><h1>t</h1><p>c</p><div>d</div><p>e</p><div>f</div>"},
        // The sibling lies beside an ancestor.
        {"h1 + div p{color:blue} h2 ~ div p{color:red}",
         "<div><p>a</p></div><h1>t</h1><div><p>b</p></div><div><p>c</p></div><h2>u</h2><div><p>d</p></div>"},
        // One shape holds a sibling rule and a descendant rule.
        {"h1 p{color:red} h1 + p{color:blue}", "<h1>t<p>a</p></h1><p>b</p><p>c</p><h1>u</h1><p>d</p>"},
        {"div.a .x{color:red} div.b .x{color:blue} div > .x{font-style:italic}",
         "<div class=\"a\"><p class=\"x\">1</p></div><div class=\"b\"><p class=\"x\">2</p></div>"
         "<div class=\"a\"><span><p class=\"x\">3</p></span></div><div class=\"a\"><p class=\"x\">4</p></div>"},
        // Rules filed in the middle of the body: the generated class of a
        // style attribute (written here before it is made) and a style
        // element, which the body does not parse.
        {"", "<p class=\"@INLINE0\">a</p><p class=\"k\" style=\"color:red\">b</p><p class=\"@INLINE0\">c</p>"},
        {"", "<p class=\"k\">a</p><style>.k{color:red}</style><p class=\"k\">b</p>"},
        {".k{color:green}",
         "<p class=\"k\">a</p><p style=\"color:red\">b</p><p class=\"k\">c</p><p style=\"color:blue\" class=\"k\">d</p>"
         "<p class=\"k\" align=\"center\">e</p><p class=\"k\">f</p><p align=\"center\">g</p><p align=\"center\">h</p>"},
        {"#a{color:red} p#b{color:blue} #a p{font-weight:bold}",
         "<p id=\"a\">1</p><p id=\"b\">2</p><p id=\"a\">3</p><div id=\"a\"><p>4</p><p id=\"b\">5</p></div><p>6</p>"},
        // Key order and how the keys split between class lists.
        {".a{color:red} .b{color:blue} .ab{color:green} .a.b{font-style:italic}",
         "<p class=\"a b\">1</p><p class=\"b a\">2</p><p class=\"ab\">3</p><p class=\"a  b\">4</p><p class=\"a b\">5</p>"},
        {"div div div p{color:red} .z .z p{color:blue} .z > .z > p{font-style:italic}", deep},
        {"li + li{color:red} li ~ li a{color:blue}",
         "<ul><li>1</li><li>2<a href=\"#x\">x</a></li><li>3</li></ul><ul><li><a href=\"#y\">y</a></li></ul>"},
    };
    // The chapter's sheet id, which names the classes of its style
    // attributes: it comes before anything the chapter holds.
    std::string inlineName;
    {
        auto probe = Parse(Page("<p>x</p>"));
        inlineName = "@CSSIN" + std::to_string(probe->SpineEntry(1)->sheetId) + "_";
    }
    for (const auto& c : kCases) {
        std::string body = c.body;
        for (size_t at = body.find("@INLINE"); at != std::string::npos; at = body.find("@INLINE"))
            body.replace(at, 7, inlineName);
        const std::string xhtml = Page(body, std::string("<style>") + c.style + "</style>");
        // By sharing and reading: the second reading finds the chapter's
        // rules in the store.
        std::vector<std::string> lines[2][2];
        for (int sharing = 0; sharing < 2; ++sharing) {
            int status = -1;
            auto package = Open(CEpubBookBuilder::SmallBook().Set("OEBPS/text/ch1.xhtml", xhtml), &status);
            ASSERT_EQ(status, 0);
            package->RuleStore().SetElementSharing(sharing != 0);
            for (int reading = 0; reading < 2; ++reading) {
                package->ReleaseParsedChapter(1);
                ASSERT_EQ(package->EnsureChapterParsed(1), 0) << body;
                lines[sharing][reading] = ChapterText::ItemLines(*package);
            }
        }
        EXPECT_FALSE(lines[0][0].empty()) << body;
        ChapterText::ExpectSameItems(lines[0][0], lines[1][0], body);
        ChapterText::ExpectSameItems(lines[0][1], lines[1][1], "again: " + body);
    }
}

// A reader keeps its element paths and their matches from chapter to
// chapter: every chapter must read the same with sharing and without,
// whatever the chapters read before it. The chapters of each book share a
// sheet and differ in what shows when a match is taken where it does not
// hold: a sheet of their own whose rules (from a style element or a style
// attribute) are filed between the readings of the others, linked sheets in
// another order, a sheet only some link, sibling rules. Every order of the
// three chapters is read, twice over (the second time the rules are known).
TEST_F(CascadeTest, SharedMatchesAcrossChapters)
{
    const std::string common =
        "p{color:red} .k{color:blue} div .k{font-style:italic} h1 + p{color:green} .n p{font-weight:bold}";
    const std::string tail = "<h1>t</h1><p>a</p><p class=\"k\">b</p><div><p class=\"k\">c</p></div>"
                             "<div class=\"n\"><p>d</p><p class=\"k\">e</p></div><p>f</p>";
    const struct {
        const char* name;
        std::string heads[3];
        std::string bodies[3];
    } kCases[] = {
        {"own style element",
         {Link("../a.css"), Link("../a.css") + "<style>.k{color:black} p{text-indent:1em}</style>", Link("../a.css")},
         {tail, tail, tail}},
        {"own key rule only",
         {Link("../a.css"), Link("../a.css") + "<style>.k{color:black} .n{color:gray}</style>", Link("../a.css")},
         {tail, tail, "<div class=\"n\"><p class=\"k\">x</p></div>" + tail}},
        {"style attributes",
         {Link("../a.css"), Link("../a.css"), Link("../a.css")},
         {tail, "<p class=\"k\">x</p><p class=\"k\" style=\"color:gray\">y</p>" + tail + "<p align=\"center\">z</p>",
          "<div style=\"margin:1px\"><p class=\"k\">x</p></div>" + tail}},
        {"sheets in another order",
         {Link("../a.css") + Link("../b.css"), Link("../b.css") + Link("../a.css"), Link("../a.css") + Link("../b.css")},
         {tail, tail, tail}},
        {"a sheet only one links",
         {Link("../a.css"), Link("../a.css") + Link("../b.css"), Link("../a.css")},
         {tail, tail, tail}},
        {"a sheet listed twice",
         {Link("../a.css") + Link("../b.css") + Link("../a.css"), Link("../b.css") + Link("../a.css"), Link("../a.css")},
         {tail, tail, tail}},
    };
    const std::string second = ".k{color:yellow} p{text-align:center} div p{color:purple} h1 ~ .k{color:olive}";
    for (const auto& c : kCases) {
        CEpubBookBuilder book = CEpubBookBuilder::SmallBook();
        book.Set("OEBPS/a.css", common).Set("OEBPS/b.css", second);
        for (int n = 0; n < 3; ++n)
            book.Set("OEBPS/text/ch" + std::to_string(n + 1) + ".xhtml", Page(c.bodies[n], c.heads[n]));
        int order[3] = {1, 2, 3};
        do {
            std::string what = std::string(c.name) + ", order ";
            for (int n : order)
                what += std::to_string(n);
            std::vector<std::string> lines[2][2][3]; // by sharing, reading, chapter
            for (int sharing = 0; sharing < 2; ++sharing) {
                int status = -1;
                auto package = Open(book, &status);
                ASSERT_EQ(status, 0) << what;
                package->RuleStore().SetElementSharing(sharing != 0);
                for (int reading = 0; reading < 2; ++reading) {
                    for (int n : order) {
                        ASSERT_EQ(package->EnsureChapterParsed(n), 0) << what;
                        lines[sharing][reading][n - 1] = ChapterText::ItemLines(*package, n);
                        package->ReleaseParsedChapter(n);
                    }
                }
            }
            for (int reading = 0; reading < 2; ++reading) {
                for (int n = 0; n < 3; ++n) {
                    const std::string where = what + (reading == 0 ? ", chapter " : ", again, chapter ") +
                                              std::to_string(n + 1);
                    EXPECT_FALSE(lines[0][reading][n].empty()) << where;
                    ChapterText::ExpectSameItems(lines[0][reading][n], lines[1][reading][n], where);
                }
            }
        } while (std::next_permutation(std::begin(order), std::end(order)));
    }
}

// The paths of a chapter: equal paths are one node, compared exactly; a
// node's match is taken until the store or the sheet list changes, and only
// by elements its sibling rules do not match.
TEST_F(CascadeTest, ElementPathsShareMatches)
{
    auto package = Parse(Page("<p>x</p>", "<style>p{color:red} .k{color:blue} h1 + p.s{color:green}</style>"));
    const std::vector<int> sheets = package->SpineEntry(1)->sheets;
    auto element = [](int tag, std::vector<std::pair<const wchar_t*, int>> keys) {
        auto made = std::make_unique<EPKElement>();
        made->tagId = tag;
        for (const auto& [name, order] : keys)
            made->AddSelectorKey(L".", name, std::wcslen(name), order);
        return made;
    };
    CEPKElementPaths paths;
    auto body = element(14, {});
    auto p1 = element(64, {{L"k", 1}});
    auto p2 = element(64, {{L"k", 1}});
    const uint32_t bodyNode = paths.Intern(CEPKElementPaths::kRoot, *body);
    ASSERT_NE(bodyNode, CEPKElementPaths::kNoNode);
    const uint32_t node = paths.Intern(bodyNode, *p1);
    EXPECT_EQ(paths.Intern(bodyNode, *p2), node);
    EXPECT_EQ(paths.Intern(node, *p2), paths.Intern(node, *p1));
    EXPECT_NE(paths.Intern(node, *p2), node);
    // Every part of a key counts: text, split, order, tag.
    const std::vector<std::unique_ptr<EPKElement>> others = [&] {
        std::vector<std::unique_ptr<EPKElement>> list;
        list.push_back(element(64, {{L"k", 2}}));
        list.push_back(element(64, {{L"kk", 1}}));
        list.push_back(element(64, {{L"a", 1}, {L"b", 1}}));
        list.push_back(element(64, {{L"b", 1}, {L"a", 1}}));
        list.push_back(element(64, {{L"ab", 1}}));
        list.push_back(element(64, {}));
        list.push_back(element(65, {{L"k", 1}}));
        return list;
    }();
    std::vector<uint32_t> made{node};
    for (const auto& other : others) {
        const uint32_t otherNode = paths.Intern(bodyNode, *other);
        EXPECT_EQ(std::count(made.begin(), made.end(), otherNode), 0);
        made.push_back(otherNode);
        EXPECT_EQ(paths.Intern(bodyNode, *other), otherNode);
    }

    // A kept match is what the next element of the path gets, unmatched.
    std::vector<EPKElement*> stack{body.get(), p1.get()};
    std::vector<uint32_t> nodes;
    const CEPKStyle* matched = MatchSharedElement(package.get(), stack, sheets, nullptr, paths, nodes);
    ASSERT_NE(matched, nullptr);
    EXPECT_EQ(matched, MatchElement(package.get(), stack, sheets));
    EXPECT_EQ(nodes, (std::vector<uint32_t>{bodyNode, node}));
    EXPECT_EQ(paths.Kept(node), matched);
    // Kept as found in a bucket holding rules of the chapter's sheets.
    paths.Keep(node, EPKDefaultStyle(), {}, sheets);
    stack.back() = p2.get();
    EXPECT_EQ(MatchSharedElement(package.get(), stack, sheets, nullptr, paths, nodes), EPKDefaultStyle());
    // Other sheets, or a rule filed since, and the element is matched again.
    EXPECT_EQ(MatchSharedElement(package.get(), stack, {}, nullptr, paths, nodes), MatchElement(package.get(), stack, {}));
    paths.Keep(node, EPKDefaultStyle(), {}, sheets);
    EXPECT_EQ(MatchSharedElement(package.get(), stack, sheets, nullptr, paths, nodes), matched);
    auto file = [&](const wchar_t* selector, int ruleIndex) {
        std::vector<EPKSelector> selectors;
        ASSERT_TRUE(ParseSelectorList(EPKRangeOf(selector), selectors));
        CEPKStyle* rule = CloneStyle(nullptr, 0);
        ASSERT_NE(rule, nullptr);
        if (!package->RuleStore().AddRule(rule, selectors, sheets.front(), ruleIndex))
            DestroyStyle(rule);
    };
    // A rule under a key the element lacks leaves its match kept; one under
    // its key, its tag or no key at all does not.
    const struct {
        const wchar_t* selector;
        bool kept;
    } kFilings[] = {{L".other", true}, {L"#k", true}, {L"div .other", true}, {L"div.k", false},
                    {L"div .k", false}, {L"em", false}, {L"*", false}};
    int ruleIndex = 99;
    for (const auto& filing : kFilings) {
        paths.Keep(node, EPKDefaultStyle(), {}, sheets);
        file(filing.selector, ruleIndex++);
        const CEPKStyle* now = MatchSharedElement(package.get(), stack, sheets, nullptr, paths, nodes);
        if (filing.kept)
            EXPECT_EQ(now, EPKDefaultStyle()) << StyleText::Narrow(filing.selector);
        else
            EXPECT_EQ(now, MatchElement(package.get(), stack, sheets)) << StyleText::Narrow(filing.selector);
    }

    // A rule with a sibling step is tried on every element of the path; the
    // match kept holds for those it does not match.
    auto alone = element(64, {{L"s", 1}});
    stack.back() = alone.get();
    nodes.resize(1);
    const CEPKStyle* withoutHeading = MatchSharedElement(package.get(), stack, sheets, nullptr, paths, nodes);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(withoutHeading, MatchElement(package.get(), stack, sheets));
    EXPECT_EQ(paths.Kept(nodes.back()), withoutHeading);
    size_t siblingRules = 0;
    paths.SiblingRules(nodes.back(), &siblingRules);
    EXPECT_EQ(siblingRules, 1u);
    body->children.push_back(element(EPKGetVocabulary()->FindSelectorTag(EPKRangeOf(L"h1")), {}));
    auto afterHeading = element(64, {{L"s", 1}});
    stack.back() = afterHeading.get();
    const CEPKStyle* withHeading = MatchSharedElement(package.get(), stack, sheets, nullptr, paths, nodes);
    EXPECT_EQ(withHeading, MatchElement(package.get(), stack, sheets));
    EXPECT_NE(withHeading, withoutHeading);
    EXPECT_EQ(paths.Kept(nodes.back()), withoutHeading);
    body->children.clear();
    EXPECT_EQ(MatchSharedElement(package.get(), stack, sheets, nullptr, paths, nodes), withoutHeading);

    // Past the most nodes a chapter keeps, new paths (and all below them)
    // have none; known ones keep theirs.
    std::vector<std::unique_ptr<EPKElement>> many;
    uint32_t last = 0;
    for (size_t i = 0; last != CEPKElementPaths::kNoNode && i <= CEPKElementPaths::kMostNodes; ++i) {
        const std::wstring name = L"n" + std::to_wstring(i);
        many.push_back(std::make_unique<EPKElement>());
        many.back()->tagId = 64;
        many.back()->AddSelectorKey(L".", name.c_str(), name.size(), 1);
        last = paths.Intern(bodyNode, *many.back());
    }
    EXPECT_EQ(last, CEPKElementPaths::kNoNode);
    EXPECT_EQ(paths.NodeCount(), CEPKElementPaths::kMostNodes);
    EXPECT_EQ(paths.Intern(CEPKElementPaths::kNoNode, *p1), CEPKElementPaths::kNoNode);
    EXPECT_EQ(paths.Intern(bodyNode, *p1), node);
    paths.Clear();
    EXPECT_EQ(paths.NodeCount(), 0u);
    EXPECT_EQ(paths.Kept(node), nullptr);

    // The key text the nodes copy is bounded too: paths of long class lists
    // stop getting nodes once it is spent, whatever their number.
    const size_t longest = CEPKElementPaths::kMostText / 3;
    const uint32_t root = paths.Intern(CEPKElementPaths::kRoot, *body);
    size_t withNode = 0;
    for (int i = 0; i < 4; ++i) {
        auto wide = std::make_unique<EPKElement>();
        wide->tagId = 64;
        const std::wstring name(longest, static_cast<wchar_t>(L'a' + i));
        wide->AddSelectorKey(L".", name.c_str(), name.size(), 1);
        if (paths.Intern(root, *wide) != CEPKElementPaths::kNoNode)
            ++withNode;
    }
    EXPECT_EQ(withNode, 2u);
    EXPECT_NE(paths.Intern(root, *p1), CEPKElementPaths::kNoNode);
}

// A match is kept with the sheets of the buckets looked at, which name few
// sheets many times over, or many: under another sheet list it holds only
// while no sheet it met and the list did not hold comes in, whichever of
// them it is, and while the listed ones keep their places.
TEST_F(CascadeTest, KeptMatchFollowsEverySheetMet)
{
    auto package = Parse(Page("<p>x</p>", "<style>p{color:red} .k{color:blue}</style>"));
    const std::vector<int> sheets = package->SpineEntry(1)->sheets;
    ASSERT_FALSE(sheets.empty());
    auto body = std::make_unique<EPKElement>();
    body->tagId = 14;
    auto p = std::make_unique<EPKElement>();
    p->tagId = 64;
    p->AddSelectorKey(L".", L"k", 1, 1);
    CEPKElementPaths paths;
    const std::vector<EPKElement*> stack{body.get(), p.get()};
    std::vector<uint32_t> nodes;
    const CEPKStyle* matched = MatchSharedElement(package.get(), stack, sheets, nullptr, paths, nodes);
    ASSERT_NE(matched, nullptr);
    ASSERT_NE(matched, EPKDefaultStyle());
    ASSERT_EQ(nodes.size(), 2u);
    const uint32_t node = nodes.back();

    // Twenty sheets met besides the listed ones, each twice and out of order.
    constexpr int kFirstUnlisted = 1000;
    constexpr int kUnlisted = 20;
    std::vector<int> met;
    for (int i = 0; i < kUnlisted; ++i) {
        const int id = kFirstUnlisted + (i * 7) % kUnlisted;
        met.insert(met.end(), {id, sheets.back(), id, 0});
    }
    auto with = [&](std::vector<int> before, std::vector<int> after) {
        before.insert(before.end(), sheets.begin(), sheets.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    const struct {
        std::vector<int> list;
        bool kept;
    } kLists[] = {
        {with({}, {999}), true},
        {with({}, sheets), true},
        {with({}, {kFirstUnlisted}), false},
        {with({}, {kFirstUnlisted + 15}), false},
        {with({}, {kFirstUnlisted + 16}), false},
        {with({}, {kFirstUnlisted + kUnlisted - 1}), false},
        {with({kFirstUnlisted + 17}, {}), false},
        {with({}, {kFirstUnlisted + kUnlisted}), true},
    };
    for (size_t i = 0; i < std::size(kLists); ++i) {
        MatchSharedElement(package.get(), stack, sheets, nullptr, paths, nodes);
        paths.Keep(node, EPKDefaultStyle(), {}, met);
        nodes.resize(1);
        const CEPKStyle* now = MatchSharedElement(package.get(), stack, kLists[i].list, nullptr, paths, nodes);
        if (kLists[i].kept)
            EXPECT_EQ(now, EPKDefaultStyle()) << i;
        else
            EXPECT_EQ(now, MatchElement(package.get(), stack, kLists[i].list)) << i;
        nodes.resize(1);
    }
}

// Siblings of one tag whose keys differ in one place only: each keeps its
// own node however they alternate, and the same keys always find the same
// node, whichever way (the parent's last child, a recent slot, the index)
// they are found.
TEST_F(CascadeTest, SiblingPathsAreToldApartInAnyOrder)
{
    const std::wstring longText(40, L'x');
    std::wstring longMiddle = longText;
    longMiddle[20] = L'y';
    std::wstring longLast = longText;
    longLast.back() = L'y';
    const std::wstring justOver(33, L'z'); // past the characters compared in line
    std::wstring justOverLast = justOver;
    justOverLast.back() = L'y';
    struct Shape {
        int tag;
        std::vector<std::pair<std::wstring, int>> keys;
    };
    const std::vector<Shape> shapes = {
        {64, {}},
        {64, {{L"c1", 1}}},
        {64, {{L"c2", 1}}},
        {64, {{L"c3", 1}}},
        {64, {{L"c1", 2}}},                 // order only
        {64, {{L"abc", 1}}},                // odd length, last character
        {64, {{L"abd", 1}}},
        {64, {{L"a", 1}, {L"bc", 1}}},      // the same names split otherwise
        {64, {{L"ab", 1}, {L"c", 1}}},
        {64, {{L"bc", 1}, {L"a", 1}}},
        {64, {{longText, 1}}},
        {64, {{longMiddle, 1}}},
        {64, {{longLast, 1}}},
        {64, {{justOver, 1}}},
        {64, {{justOverLast, 1}}},
        {65, {{L"c1", 1}}},                 // tag only
    };
    auto make = [](const Shape& shape) {
        auto made = std::make_unique<EPKElement>();
        made->tagId = shape.tag;
        for (const auto& [name, order] : shape.keys)
            made->AddSelectorKey(L".", name.c_str(), name.size(), order);
        return made;
    };
    // Forward, backward, each twice running, and two far apart by turns.
    std::vector<size_t> order;
    for (size_t i = 0; i < shapes.size(); ++i)
        order.push_back(i);
    for (size_t i = shapes.size(); i-- > 0;)
        order.insert(order.end(), {i, i});
    for (size_t i = 0; i < shapes.size(); ++i)
        order.insert(order.end(), {i, shapes.size() - 1 - i});
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "first seen backwards" : "first seen forwards");
        CEPKElementPaths paths;
        auto body = make({14, {}});
        const uint32_t parent = paths.Intern(CEPKElementPaths::kRoot, *body);
        ASSERT_NE(parent, CEPKElementPaths::kNoNode);
        std::vector<uint32_t> nodes(shapes.size(), CEPKElementPaths::kNoNode);
        std::vector<size_t> seen = order;
        if (backwards)
            std::reverse(seen.begin(), seen.end());
        for (const size_t i : seen) {
            auto element = make(shapes[i]);
            const uint32_t node = paths.Intern(parent, *element);
            ASSERT_NE(node, CEPKElementPaths::kNoNode) << i;
            if (nodes[i] == CEPKElementPaths::kNoNode)
                nodes[i] = node;
            EXPECT_EQ(node, nodes[i]) << "shape " << i;
        }
        std::vector<uint32_t> distinct = nodes;
        std::sort(distinct.begin(), distinct.end());
        EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
        // Under another parent the same keys are another path.
        auto nested = make(shapes[1]);
        EXPECT_NE(paths.Intern(nodes[1], *nested), nodes[1]);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
