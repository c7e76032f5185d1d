// Annotations read from the Annots arrays of whole documents: the factory,
// the common keys, links and their hit tests.
#include "Engine/PDF/Annot/Annotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/AnnotList.h"
#include "Engine/PDF/Annot/LinkAnnot.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/PDFEngine.h"
#include "Engine/PDF/Parser/Parser.h"
#include "support/pdf/PdfMemoryDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

// Tests build a small book in memory, load its page object and make the list straight from the
// Annots array, without going through the page's own list. The lists are locals of the test and
// the books are members of the fixture, so each list is gone before the document it reads from.
class AnnotationTest : public testing::Test {
protected:
    // A one-page book whose page has Annots [annots]; extra objects from 20.
    std::unique_ptr<CDPKAnnotList> List(const std::string& annots, std::map<int, std::string> extra = {})
    {
        // Set after the caller's objects came in, so an extra object numbered 1 would be replaced.
        // Callers keep to numbers from 20, clear of the catalog and the page objects.
        extra[1] = "<</Type/Catalog/Pages 2 0 R>>";
        AddPdfPages(extra, 3, 1, 4, {{0, "/Annots[" + annots + "]"}});
        // Each list's document stays open until the test ends.
        books.push_back(std::make_unique<PdfMemoryDocument>(PdfFileOfObjects(extra)));
        PdfMemoryDocument& book = *books.back();
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand
        // in a function that has to return a list.
        EXPECT_TRUE(book.opened);
        CDPKValue page;
        // Object 3 is the page, the number given to AddPdfPages above. The two must change
        // together.
        book.document->Parser()->LoadObject(page, 3, 0);
        CDPKValue array;
        page.GetDict()->Get(array, DPKNames::Annots);
        return std::make_unique<CDPKAnnotList>(book.document.get(), array, kDPKChangeNone);
    }

    // Held by pointer, so that growing the vector for a second list does not move the document the
    // first list still uses.
    std::vector<std::unique_ptr<PdfMemoryDocument>> books;
};

TEST_F(AnnotationTest, TheFactoryTakesDictionariesWithASubtypeName)
{
    // Five entries that make no annotation: a number, a null, a dictionary without Subtype, one
    // whose Subtype is a string and not a name, and a reference to a number. They leave no gaps in
    // the list, so GetAt(0) is null.
    auto empty = List("1 null <</Rect[0 0 1 1]>> <</Subtype(Text)>> 20 0 R", {{20, "7"}});
    EXPECT_EQ(empty->GetCount(), 0);
    EXPECT_EQ(empty->GetAt(0), nullptr);

    // A subtype outside the table, such as Widget, still makes an annotation, of kind Other, and a
    // missing Rect does not stop one either. Object 20 is listed twice on purpose.
    auto list = List("<</Subtype/Widget/Rect[1 2 3 4]/F 4>> 20 0 R 20 0 R <</Subtype/Highlight>> "
                     "<</Subtype/StrikeOut>> <</Subtype/Underline>> <</Subtype/Squiggly>> <</Subtype/Circle>>",
                     {{20, "<</Subtype/Text/Contents(note)>>"}});
    ASSERT_EQ(list->GetCount(), 8);
    const int kinds[] = {kDPKAnnotOther,     kDPKAnnotText,      kDPKAnnotText,     kDPKAnnotHighlight,
                         kDPKAnnotStrikeOut, kDPKAnnotUnderline, kDPKAnnotSquiggly, kDPKAnnotCircle};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(list->GetAt(static_cast<unsigned>(i))->GetKind(), kinds[i]) << i;
    // Two entries of one dictionary are two annotations.
    EXPECT_NE(list->GetAt(1), list->GetAt(2));
    EXPECT_EQ(list->IndexOf(list->GetAt(2)), 2);
    // GetAt(0) of the empty list is null, so this is the lookup of a null pointer, which answers
    // -1 like something not found.
    EXPECT_EQ(list->IndexOf(empty->GetAt(0)), -1);
    DPKRect rect;
    list->GetAt(0)->GetRect(&rect);
    EXPECT_EQ(rect.left, 1);
    // The top is the larger y: Rect [1 2 3 4] gives left 1 and top 4, as PDF coordinates run up
    // the page.
    EXPECT_EQ(rect.top, 4);
    EXPECT_EQ(list->GetAt(0)->GetFlags(), 4);
    EXPECT_EQ(std::wstring(list->GetAt(1)->GetContents()), L"note");

    EXPECT_EQ(list->QueryInterface(0), list.get());
    EXPECT_EQ(list->QueryInterface(10), static_cast<IDPKAnnotList*>(list.get()));
    // Asked twice below, the list must give the same editor each time and not a new one for each
    // call.
    void* editor = list->QueryInterface(29);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(list->QueryInterface(29), editor);
    EXPECT_EQ(list->QueryInterface(9), nullptr);
    IDPKAnnotation* first = list->GetAt(0);
    EXPECT_EQ(first->QueryInterface(9), first);
    EXPECT_EQ(first->QueryInterface(14), nullptr);
    // A link has the common editor only.
    EXPECT_NE(first->QueryInterface(28), nullptr);
    EXPECT_EQ(first->QueryInterface(30), nullptr);
}

// Each subtype of the table gets its own class and answers exactly the
// interface ids of its reads and its editors (28 for the editable kinds,
// 30 for editable markup kinds, 31-44 the kind's own); any other subtype is kind 0 with the common
// reads and the common editor.
TEST_F(AnnotationTest, EverySubtypeAnswersItsInterfaces)
{
    // FileAttachment and Sound are markup (11) but have no editors, Movie and Screen have neither,
    // and Watermark has an editor of its own without being markup. The last row is "text" in lower
    // case: PDF names are case-sensitive, so it counts as an unknown subtype.
    const struct {
        const char* subtype;
        int kind;
        std::vector<int> ids;
        bool markup;
    } cases[] = {
        {"Text", kDPKAnnotText, {0, 9, 11, 13, 28, 30, 32}, true},
        {"Popup", kDPKAnnotPopup, {0, 9, 12, 28, 31}, false},
        {"Link", kDPKAnnotLink, {0, 9, 14, 28, 33}, false},
        {"FreeText", kDPKAnnotFreeText, {0, 9, 11, 15, 28, 30, 34}, true},
        {"Highlight", kDPKAnnotHighlight, {0, 9, 11, 16, 28, 30, 35}, true},
        {"Underline", kDPKAnnotUnderline, {0, 9, 11, 16, 28, 30, 35}, true},
        {"Squiggly", kDPKAnnotSquiggly, {0, 9, 11, 16, 28, 30, 35}, true},
        {"StrikeOut", kDPKAnnotStrikeOut, {0, 9, 11, 16, 28, 30, 35}, true},
        {"Caret", kDPKAnnotCaret, {0, 9, 11, 17, 28, 30, 36}, true},
        {"Stamp", kDPKAnnotStamp, {0, 9, 11, 18, 28, 30, 37}, true},
        {"Ink", kDPKAnnotInk, {0, 9, 11, 19, 28, 30, 38}, true},
        {"Line", kDPKAnnotLine, {0, 9, 11, 27, 28, 30, 44}, true},
        {"FileAttachment", kDPKAnnotFileAttachment, {0, 9, 11, 20}, true},
        {"Sound", kDPKAnnotSound, {0, 9, 11, 21}, true},
        {"Movie", kDPKAnnotMovie, {0, 9, 22}, false},
        {"Screen", kDPKAnnotScreen, {0, 9, 23}, false},
        {"Watermark", kDPKAnnotWatermark, {0, 9, 24, 28, 41}, false},
        {"Polygon", kDPKAnnotPolygon, {0, 9, 11, 25, 28, 30, 42}, true},
        {"PolyLine", kDPKAnnotPolyLine, {0, 9, 11, 25, 28, 30, 42}, true},
        {"Square", kDPKAnnotSquare, {0, 9, 11, 26, 28, 30, 43}, true},
        {"Circle", kDPKAnnotCircle, {0, 9, 11, 26, 28, 30, 43}, true},
        {"Widget", kDPKAnnotOther, {0, 9, 28}, false},
        {"text", kDPKAnnotOther, {0, 9, 28}, false},
    };
    std::string annots;
    for (const auto& c : cases)
        annots += std::string("<</Subtype/") + c.subtype + "/Rect[0 0 10 10]>> ";
    auto list = List(annots);
    // The rows are matched to annotations by position, so one entry refused by the factory would
    // shift all that follow; the count is checked first.
    ASSERT_EQ(list->GetCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        IDPKAnnotation* a = list->GetAt(static_cast<unsigned>(i));
        EXPECT_EQ(a->GetKind(), cases[i].kind) << cases[i].subtype;
        EXPECT_EQ(static_cast<CDPKAnnotation*>(a)->IsMarkup(), cases[i].markup) << cases[i].subtype;
        std::vector<int> answered;
        // All ids from 0 to 44 are tried, so an interface too many fails just like a missing one.
        // A new id above 44 needs a higher limit here.
        for (int id = 0; id <= 44; ++id) {
            if (a->QueryInterface(id) != nullptr)
                answered.push_back(id);
        }
        EXPECT_EQ(answered, cases[i].ids) << cases[i].subtype;
        EXPECT_EQ(a->QueryInterface(0), static_cast<CDPKAnnotation*>(a)) << cases[i].subtype;
        EXPECT_EQ(a->QueryInterface(9), a) << cases[i].subtype;
    }
}

TEST_F(AnnotationTest, CommonKeys)
{
    // Bad values fall back in different ways. A negative dash entry drops the dash but keeps width
    // 2, and a Border of two numbers gives width 0. Colour parts are clamped, so [1.5 0.5 -2]
    // reads as 1, 0.5, 0, but a wrong count or a part that is no number drops the whole colour.
    // With BS present, the width of this Text is the default 1 and not Border's 5. Empty Contents
    // read as null.
    const struct {
        const char* entries;
        double width;
        std::vector<double> dash;
        std::vector<double> color;
        bool contents;
    } cases[] = {
        {"", 1.0, {}, {}, false},
        {"/Border[0 0 2[3 2]]", 2, {3, 2}, {}, false},
        {"/Border[0 0 2[3 -1]]", 2, {}, {}, false},
        {"/Border[0 0]", 0, {}, {}, false},
        {"/BS<</W 3>>/Border[0 0 5]", 1.0, {}, {}, false},
        {"/C[1.5 0.5 -2]", 1.0, {}, {1, 0.5, 0}, false},
        {"/C[1 0]", 1.0, {}, {}, false},
        {"/C[]", 1.0, {}, {}, false},
        {"/C[0.2 0.4 0.6 (x)]", 1.0, {}, {}, false},
        {"/C[0.25]/Contents()", 1.0, {}, {0.25}, false},
        {"/Contents(x)", 1.0, {}, {}, true},
    };
    std::string annots;
    for (const auto& c : cases)
        annots += std::string("<</Subtype/Text/Rect[0 0 10 10]") + c.entries + ">> ";
    auto list = List(annots);
    ASSERT_EQ(list->GetCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        IDPKAnnotation* a = list->GetAt(static_cast<unsigned>(i));
        EXPECT_EQ(a->GetBorderWidth(), cases[i].width) << cases[i].entries;
        // With a count of 0 both ends of the range are the same pointer, so the vector is empty
        // whether that pointer is null or left over from the call before.
        const double* values = nullptr;
        const int dashes = a->GetDash(&values);
        EXPECT_EQ(std::vector<double>(values, values + dashes), cases[i].dash) << cases[i].entries;
        const int components = a->GetColor(&values);
        EXPECT_EQ(std::vector<double>(values, values + components), cases[i].color) << cases[i].entries;
        EXPECT_EQ(a->GetContents() != nullptr, cases[i].contents) << cases[i].entries;
    }
}

// Either pair of corners makes the same rectangle: a link stored with its
// corners swapped is hit like the straight one.
TEST_F(AnnotationTest, HitTestsTakeTheRectEitherWayRound)
{
    auto list = List("<</Subtype/Link/Rect[100 200 300 400]>> <</Subtype/Link/Rect[300 400 100 200]>> "
                     "<</Subtype/Text/Rect[100 200 300 400]>>");
    auto* straight = static_cast<CDPKAnnotation*>(list->GetAt(0));
    auto* reversed = static_cast<CDPKAnnotation*>(list->GetAt(1));
    auto* text = static_cast<CDPKAnnotation*>(list->GetAt(2));
    const struct {
        // The first two points are corners, so the edges count as inside. 99.9 and 400.1 lie a
        // tenth outside, and NaN must miss, as comparisons with it are false.
        double x, y;
    } points[] = {{100, 400}, {300, 200}, {200, 300}, {99.9, 300}, {200, 400.1}, {std::nan(""), 300}};
    const bool expected[] = {true, true, true, false, false, false};
    for (size_t i = 0; i < std::size(points); ++i) {
        // Filled with -1 so that a miss can be seen to leave the caller's rectangle alone. On a
        // hit the swapped link gives left 100 and top 400, the ordered corners and not the stored
        // ones.
        DPKRect out{-1, -1, -1, -1};
        EXPECT_EQ(CDPKAnnotation::HitTest(straight, points[i].x, points[i].y, &out, kDPKAnnotLink), expected[i]) << i;
        EXPECT_EQ(out.left, expected[i] ? 100 : -1) << i;
        DPKRect swapped{-1, -1, -1, -1};
        EXPECT_EQ(CDPKAnnotation::HitTest(reversed, points[i].x, points[i].y, &swapped, kDPKAnnotLink), expected[i])
            << i;
        EXPECT_EQ(swapped.left, expected[i] ? 100 : -1) << i;
        EXPECT_EQ(swapped.top, expected[i] ? 400 : -1) << i;
        // The text annotation has the same Rect as the links, so only the kind passed in can turn
        // it away.
        EXPECT_FALSE(CDPKAnnotation::HitTest(text, points[i].x, points[i].y, &out, kDPKAnnotLink)) << i;
    }
}

TEST_F(AnnotationTest, LinksTakeDestThenAHighlightAndQuadPoints)
{
    // Link by link: Dest wins over A, while a null Dest counts as absent and lets A through. Of
    // the QuadPoints, the first set fits its Rect and gives one quadrilateral; the second reaches
    // x 101, past the right edge at 100, and the third has seven numbers, so both are ignored. An
    // A that is an array gives no action.
    auto list = List("<</Subtype/Link/Rect[0 0 100 20]/Dest[0/Fit]/A<</S/URI/URI(x)>>/H/P>> "
                     "<</Subtype/Link/Rect[0 0 100 20]/Dest null/A<</S/URI/URI(x)>>/H/X>> "
                     "<</Subtype/Link/Rect[0 0 100 20]/QuadPoints[0 0 100 0 0 20 100 20]/H/O>> "
                     "<</Subtype/Link/Rect[0 0 100 20]/QuadPoints[0 0 101 0 0 20 100 20]>> "
                     "<</Subtype/Link/Rect[0 0 100 20]/QuadPoints[0 0 100 0 0 20 100]>> "
                     "<</Subtype/Link/Rect[0 0 100 20]/A[/S/URI]>>");
    ASSERT_EQ(list->GetCount(), 6);
    // The modes follow H: P is 3, O is 2, and 0 stands both for a missing H and for one not known,
    // such as X.
    const struct {
        int actionKind; // -1: no action
        int mode;
        int quads;
    } cases[] = {{kDPKActionGoTo, 3, 0}, {kDPKActionURI, 0, 0}, {-1, 2, 1}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto* link = dynamic_cast<CDPKLinkAnnot*>(static_cast<CDPKAnnotation*>(list->GetAt(static_cast<unsigned>(i))));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->Action() != nullptr ? link->Action()->GetType() : -1, cases[i].actionKind) << i;
        auto* reads = static_cast<IDPKLinkAnnotation*>(link->QueryInterface(kDPKAnnotInterfaceLink));
        ASSERT_NE(reads, nullptr);
        EXPECT_EQ(reads->GetHighlightMode(), cases[i].mode) << i;
        const double* points = nullptr;
        EXPECT_EQ(reads->GetQuadPoints(&points), cases[i].quads) << i;
    }
}

// The name of a link's action where its kind fills no block: N of a Named
// action, S of a kind not followed; nothing for the other kinds, a link
// without action or another subtype.
TEST_F(AnnotationTest, LinkActionNames)
{
    // The result says whether there is an action, the name only what it is called, so the URI link
    // answers true with an empty name. The last entry has a Named action but is a Text, and its A
    // is not looked at as a link's.
    auto list = List("<</Subtype/Link/Rect[0 0 1 1]/A<</S/Named/N/NextPage>>>> "
                     "<</Subtype/Link/Rect[0 0 1 1]/A<</S/JavaScript/JS(x)>>>> "
                     "<</Subtype/Link/Rect[0 0 1 1]/A<</S/URI/URI(x)>>>> "
                     "<</Subtype/Link/Rect[0 0 1 1]>> "
                     "<</Subtype/Text/Rect[0 0 1 1]/A<</S/Named/N/NextPage>>>>");
    ASSERT_EQ(list->GetCount(), 5);
    const struct {
        bool hasAction;
        const char* name;
    } cases[] = {{true, "NextPage"}, {true, "JavaScript"}, {true, ""}, {false, ""}, {false, ""}};
    for (unsigned i = 0; i < std::size(cases); ++i) {
        // Starts with a leftover value, so that the rows expecting an empty name show it being
        // cleared, also where the answer is false.
        std::string name = "stale";
        EXPECT_EQ(DPKLinkActionName(*list->GetAt(i), &name), cases[i].hasAction) << i;
        EXPECT_EQ(name, cases[i].name) << i;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
