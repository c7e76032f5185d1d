/*
 * Checks paragraphs derived from the page content of books that have no story part of their own.
 * Small books are built as XML, opened, and their story is asked for paragraphs through a page
 * holder, which makes it read pages one after another. The tests compare the run texts, the
 * paragraph breaks and the styles that the runs share. Derivation is lazy and can be reset, so the
 * counts depend on what was asked for before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/Structure/DerivedStory.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "support/velm/VelmOpenedBook.h"
#include "support/velm/VelmTextPage.h"

namespace ORVIA_UNITY_ID {

namespace {

// The order of the fields matters, since the tests fill them by position as text, size, y and x.
// With x last, most lines can leave it out and start at 10.
struct Line {
    std::string text;
    double size = 10;
    double y = 0;
    double x = 10;
};

// A page of text objects, one per line, in one font without a program (so
// every character takes just its spacing of 2 units); images are filled
// squares placed by their top left corner, listed before the text.
VelmBookPage LinesPage(const std::vector<Line>& lines, const std::vector<std::pair<double, double>>& images = {})
{
    VelmBookPage page;
    std::string texts;
    std::string objects;
    std::string paths;
    // Each object takes two IDs, an even one for the resource and the next for the PageObject that
    // refers to it. Starting at 100 keeps clear of the font's 1 and the block's 2.
    int id = 100;
    for (const auto& [x, y] : images) {
        // The square is drawn at the origin and moved by the matrix, whereas a text carries its
        // position in its own TextCode.
        objects += "<PageObject ID='" + std::to_string(id + 1) + "' BaseRef='" + std::to_string(id) +
                   "' CTM='1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + "'/>";
        paths += "<Path ID='" + std::to_string(id) + "' Fill='true'><Rect>0 0 5 5</Rect></Path>";
        id += 2;
    }
    for (const Line& line : lines) {
        texts += "<Text ID='" + std::to_string(id) + "' Font='1' Size='" + std::to_string(line.size) +
                 "'><TextCode x='" + std::to_string(line.x) + "' y='" + std::to_string(line.y) + "' CharSpace='2'>" + line.text +
                 "</TextCode></Text>";
        objects += "<PageObject ID='" + std::to_string(id + 1) + "' BaseRef='" + std::to_string(id) + "'/>";
        id += 2;
    }
    // The Texts and Paths groups are left out when nothing goes in them, so an empty page has only
    // the font.
    page.res = "<Fonts><Font ID='1' FontName='Serif'/></Fonts>" + (texts.empty() ? "" : "<Texts>" + texts + "</Texts>") +
               (paths.empty() ? "" : "<Paths>" + paths + "</Paths>");
    page.content = "<Layer><PageBlock ID='2'>" + objects + "</PageBlock></Layer>";
    return page;
}

// Keeps the book open and reaches into its structure. The pointers handed out belong to the book
// and must not be used after it is gone. Story() is null when the structure's content is not a
// derived story.
struct DerivedBook {
    explicit DerivedBook(const std::vector<VelmBookPage>& pages) : book(pages) {}

    CXEKDoc* Doc() const { return dynamic_cast<CXEKDoc*>(book.Doc()); }
    CXEKStructureDoc* Structure() const { return Doc()->GetStructureDocObject(); }
    CXEKDerivedStory* Story() const { return dynamic_cast<CXEKDerivedStory*>(Structure()->GetContent()); }

    VelmOpenedBook book;
};

// The text of each run of the paragraph, without the line end the last one
// carries.
std::vector<std::wstring> RunTexts(CXEKDerivedParagraph* paragraph)
{
    std::vector<std::wstring> out;
    for (const CXEKDerivedParagraph::Record& record : paragraph->GetRecords()) {
        // The kind is checked before the cast below, which has no check of its own. Whatever is
        // not text gets the same mark.
        if (record.item->GetKind() != kXEKItemText) {
            out.push_back(L"[image]");
            continue;
        }
        std::wstring text = static_cast<CXEKHtmlText*>(record.item)->text.GetString();
        // The empty test has to come first, because back() on an empty string is undefined.
        if (!text.empty() && text.back() == L'\n')
            text.pop_back();
        out.push_back(text);
    }
    return out;
}

// Loads the whole story before counting, as GetCount covers only what has been derived so far.
// Called again after an unload, it derives everything anew.
std::vector<std::vector<std::wstring>> AllParagraphs(DerivedBook& book)
{
    CXEKPageHolder pages(book.Doc());
    CXEKDerivedStory* story = book.Story();
    EXPECT_EQ(story->EnsureLoaded(&pages), 0);
    std::vector<std::vector<std::wstring>> out;
    for (uint32_t i = 0; i < story->GetCount(); ++i)
        out.push_back(RunTexts(story->GetParagraph(i)));
    return out;
}

// Bit 1 of the flags asks for bold and bit 2 for italic. The key is a font ID, which plays no part
// in matching styles.
XEKFontRequest Font(double size, int flags = 0, const wchar_t* name = L"Serif")
{
    XEKFontRequest font;
    font.key = 1;
    font.name = name;
    font.style = flags;
    font.size = size;
    return font;
}

} // namespace

TEST(DerivedStoryTest, BookWithoutStoryPartDerivesItsParagraphs)
{
    DerivedBook book({LinesPage({{"first line", 10, 20}})});
    CXEKStructureDoc* structure = book.Structure();
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(structure->GetMode(), 1);
    ASSERT_NE(book.Story(), nullptr);
    EXPECT_EQ(structure->IsEmpty(), 0);
    // The count is asked for before any page holder is passed in, so the structure must get at the
    // pages by itself.
    EXPECT_EQ(structure->GetParagraphCount(), 1u);
    EXPECT_EQ(AllParagraphs(book), (std::vector<std::vector<std::wstring>>{{L"first line"}}));
}

TEST(DerivedStoryTest, ParagraphBreaksBetweenLines)
{
    const std::string longLine(40, 'w');
    struct Case {
        const char* name;
        Line first;
        Line second;
        size_t paragraphs;
    };
    const Case cases[] = {
        {"lines of one look and length", {"abcdefghij", 10, 20}, {"abcdefghijk", 10, 40}, 1},
        {"a short line ends its paragraph", {"ab", 10, 20}, {longLine, 10, 40}, 2},
        {"a long line after a short one's start", {longLine, 10, 20}, {"ab", 10, 40}, 1},
        {"one point larger", {"abcdefghij", 10, 20}, {"abcdefghij", 11, 40}, 2},
        {"half a point larger", {"abcdefghij", 10, 20}, {"abcdefghij", 10.5, 40}, 1},
    };
    for (const Case& c : cases) {
        DerivedBook book({LinesPage({c.first, c.second})});
        EXPECT_EQ(AllParagraphs(book).size(), c.paragraphs) << c.name;

    }
}

TEST(DerivedStoryTest, TwoObjectsOnOneLineGiveTwoRunsOfOneParagraph)
{
    // Both texts share y 20. The first spans x 10 to 18, which leaves a wide gap before the second
    // at 60.
    DerivedBook book({LinesPage({{"left", 10, 20, 10}, {"right", 10, 20, 60}})});
    const auto paragraphs = AllParagraphs(book);
    ASSERT_EQ(paragraphs.size(), 1u);
    ASSERT_EQ(paragraphs[0].size(), 2u);
    // Only the first four characters are compared, so white space added for the gap does not
    // matter here.
    EXPECT_EQ(paragraphs[0][0].substr(0, 4), L"left");
    EXPECT_EQ(paragraphs[0][1], L"right");
}

TEST(DerivedStoryTest, ImagesFollowTheNearestLine)
{
    // The square comes first in the content but lies by the second line,
    // which starts its own paragraph (it is much larger).
    DerivedBook near({LinesPage({{"top", 10, 20}, {"bottom", 20, 80}}, {{10, 79}})});
    // The line end before a new paragraph still reads as a space, as in the
    // page's text.
    EXPECT_EQ(AllParagraphs(near),
              (std::vector<std::vector<std::wstring>>{{L"top "}, {L"bottom", L"[image]"}}));

    // With no line to attach to, the image makes a paragraph of its own.
    DerivedBook alone({LinesPage({}, {{10, 79}})});
    EXPECT_EQ(AllParagraphs(alone), (std::vector<std::vector<std::wstring>>{{L"[image]"}}));
}

TEST(DerivedStoryTest, BookWithoutReflowableContentDerivesNothing)
{
    DerivedBook book({LinesPage({}), LinesPage({})});
    CXEKPageHolder pages(book.Doc());
    CXEKDerivedStory* story = book.Story();
    // The story has to go through both empty pages before it can say that paragraph 0 does not
    // exist, which is why it is done afterwards.
    EXPECT_EQ(story->EnsureParagraph(0, &pages), CXEKDerivedStory::kPastTheEnd);
    EXPECT_TRUE(story->IsDone());
    EXPECT_EQ(story->GetCount(), 0u);
    // The missing page holder is reported even though the story is done, so that check comes
    // before the one for the end.
    EXPECT_EQ(story->EnsureParagraph(0, nullptr), CXEKDerivedStory::kNoPages);
    EXPECT_EQ(story->GetParagraph(0), nullptr);
}

TEST(DerivedStoryTest, PagesAreDerivedOnlyAsFarAsAsked)
{
    DerivedBook book({LinesPage({{"one", 10, 20}}), LinesPage({{"two", 10, 20}}), LinesPage({{"three", 10, 20}})});
    CXEKPageHolder pages(book.Doc());
    CXEKDerivedStory* story = book.Story();
    EXPECT_EQ(story->EnsureParagraph(0, &pages), 0);
    EXPECT_EQ(story->GetCount(), 1u);
    // Pages count from 1. Page 1 gave the paragraph asked for, so page 2 is next and has not been
    // derived.
    EXPECT_EQ(story->GetNextPageIndex(), 2u);
    EXPECT_FALSE(story->IsDone());
    EXPECT_EQ(story->EnsureLoaded(&pages), 0);
    EXPECT_EQ(story->GetCount(), 3u);
    EXPECT_TRUE(story->IsDone());
    EXPECT_EQ(story->EnsureParagraph(3, &pages), CXEKDerivedStory::kPastTheEnd);
}

TEST(DerivedStoryTest, ResetThenDeriveAgainKeepsEveryStyleInTheTable)
{
    DerivedBook book({LinesPage({{"one", 10, 20}}), LinesPage({{"two", 14, 20}})});
    const auto before = AllParagraphs(book);
    CXEKStructureDoc* structure = book.Structure();
    CXEKStyleTable* table = structure->GetStyleTableObject();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetStyleCount(), 3); // the default and two looks

    // Unloading empties the story and the style table together. The table object itself stays, so
    // the pointer taken above is still good.
    EXPECT_EQ(structure->Unload(), 0);
    CXEKDerivedStory* story = book.Story();
    EXPECT_EQ(story->GetCount(), 0u);
    EXPECT_EQ(story->GetNextPageIndex(), 1u);
    // The default style is made again in the emptied table, not kept from
    // before.
    CXEKPieceStyle* fallback = story->GetStyleBuilder()->GetDefaultStyle();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(table->FindStyle(fallback->id), fallback);
    // No font at all also answers the default style, and it must be the new one.
    EXPECT_EQ(story->GetStyleBuilder()->GetStyle(nullptr, nullptr, true), fallback);

    EXPECT_EQ(AllParagraphs(book), before);
    EXPECT_EQ(table->GetStyleCount(), 3);
    for (uint32_t i = 0; i < story->GetCount(); ++i) {
        for (const CXEKDerivedParagraph::Record& record : story->GetParagraph(i)->GetRecords()) {
            ASSERT_NE(record.item->style, nullptr);
            // The style must be the very object the table holds under that ID. A pointer left from
            // before the unload would fail here.
            EXPECT_EQ(table->FindStyle(record.item->style->id), record.item->style);
        }
    }
}

TEST(DerivedStoryTest, StylesAreKeyedByLookWithSizesWithinTheTolerance)
{
    DerivedBook book({LinesPage({{"one", 10, 20}})});
    CXEKDerivedStyleBuilder* builder = book.Story()->GetStyleBuilder();
    ASSERT_NE(builder, nullptr);
    const XEKFontRequest base = Font(10.0);
    CXEKPieceStyle* style = builder->GetStyle(&base, nullptr, true);
    ASSERT_NE(style, nullptr);
    EXPECT_NE(style, builder->GetDefaultStyle());

    struct Case {
        const char* name;
        XEKFontRequest font;
        bool same;
    };
    // A difference of 0.00004 in size still matches and 0.001 does not. Name and flags must be
    // equal, while the font ID in key is ignored.
    const Case cases[] = {
        {"within the tolerance above", Font(10.00004), true},
        {"within the tolerance below", Font(9.99996), true},
        {"another font ID, same description", [] { auto f = Font(10.0); f.key = 7; return f; }(), true},
        {"beyond the tolerance", Font(10.001), false},
        {"bold", Font(10.0, 1), false},
        {"another name", Font(10.0, 0, L"Sans"), false},
        {"no name", Font(10.0, 0, nullptr), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(builder->GetStyle(&c.font, nullptr, true) == style, c.same) << c.name;
    // An unknown look without create answers the default.
    const XEKFontRequest unseen = Font(30.0);
    EXPECT_EQ(builder->GetStyle(&unseen, nullptr, false), builder->GetDefaultStyle());
}

TEST(DerivedStoryTest, StyleFlagsGiveBoldAndItalic)
{
    DerivedBook book({LinesPage({{"one", 10, 20}})});
    CXEKDerivedStyleBuilder* builder = book.Story()->GetStyleBuilder();
    struct Case {
        int flags;
        int32_t weight;
        int32_t slant;
    };
    // The flags combine as bits, so 3 sets both weight and slant.
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}};
    for (const Case& c : cases) {
        const XEKFontRequest font = Font(12.5, c.flags);
        CXEKPieceStyle* style = builder->GetStyle(&font, nullptr, true);
        ASSERT_NE(style, nullptr);
        XEKPieceStyleFont entry;
        ASSERT_EQ(style->GetFont(0, &entry), 0);
        EXPECT_EQ(entry.weight, c.weight) << c.flags;
        EXPECT_EQ(entry.style, c.slant) << c.flags;
        EXPECT_DOUBLE_EQ(entry.size, 12.5);
    }
}

TEST(DerivedStoryTest, StoryOfAFixedPageBookEqualsItsPageText)
{
    std::vector<VelmBookPage> pages;
    for (int n = 0; n < 4; ++n)
        pages.push_back(VelmTextPage(n));
    DerivedBook book(pages);
    CXEKPageHolder holder(book.Doc());
    CXEKDerivedStory* story = book.Story();
    ASSERT_EQ(story->EnsureLoaded(&holder), 0);
    std::wstring derived;
    for (uint32_t i = 0; i < story->GetCount(); ++i) {
        for (const CXEKDerivedParagraph::Record& record : story->GetParagraph(i)->GetRecords())
            if (record.item->GetKind() == kXEKItemText)
                derived += static_cast<CXEKHtmlText*>(record.item)->text.GetString();
    }
    // Line ends mark the paragraphs and are not in the page text. Spaces stay, so those put in at
    // line ends have to agree as well.
    std::erase(derived, L'\n');
    std::wstring expected;
    for (uint32_t n = 1; n <= 4; ++n) {
        std::wstring text;
        // The pages are generated from 0 but looked up from 1.
        ASSERT_EQ(book.book.Page(n)->CollectLines(text, 0, nullptr), 0);
        expected += text;
    }
    // Without this, two empty strings would count as equal and the test would prove nothing.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(derived, expected);
}

}  // namespace ORVIA_UNITY_ID
