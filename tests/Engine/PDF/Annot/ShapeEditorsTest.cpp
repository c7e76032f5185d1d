// The editors of the geometric kinds: the quadrilateral rule of text marks,
// Ink strokes with their clamped indexes, lines, polygons and shapes, and
// what the save writes for each.
#include "Engine/PDF/Annot/ShapeEditors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/PDF/Annot/ShapeAnnots.h"
#include "support/pdf/PdfAnnotPage.h"

namespace ORVIA_UNITY_ID {

namespace {

// The cast helpers here ask for annotation 0, so the annotation under test must be the first on
// its page. Each wants a subtype that has the editor: the result is used without a null check.
IDPKTextMarkupAnnotationEditor* Quads(IDPKAnnotList& l)
{
    return AnnotReads<IDPKTextMarkupAnnotationEditor>(l, 0, kDPKAnnotInterfaceTextMarkupEditor);
}
IDPKInkAnnotationEditor* Ink(IDPKAnnotList& l)
{
    return AnnotReads<IDPKInkAnnotationEditor>(l, 0, kDPKAnnotInterfaceInkEditor);
}
IDPKLineAnnotationEditor* Line(IDPKAnnotList& l)
{
    return AnnotReads<IDPKLineAnnotationEditor>(l, 0, kDPKAnnotInterfaceLineEditor);
}
IDPKPolygonAnnotationEditor* Polygon(IDPKAnnotList& l)
{
    return AnnotReads<IDPKPolygonAnnotationEditor>(l, 0, kDPKAnnotInterfacePolygonEditor);
}
IDPKSquareCircleAnnotationEditor* Shape(IDPKAnnotList& l)
{
    return AnnotReads<IDPKSquareCircleAnnotationEditor>(l, 0, kDPKAnnotInterfaceSquareCircleEditor);
}
// The list hands out an interface, while the change state lives on the concrete class, hence the
// cast. It needs a list with at least one annotation.
int State(IDPKAnnotList& l) { return static_cast<CDPKAnnotation*>(l.GetAt(0))->GetChangeState(); }

constexpr char kHighlight[] =
    "<</Subtype/Highlight/Rect[100 180 300 200]/QuadPoints[100 200 300 200 100 180 300 180]>>";
// The corners lie exactly on the edges of Rect[100 180 300 200], so a passing test also shows that
// the border counts as inside. kOutside differs in its first x alone: 300.5 is half a unit past
// the right edge at 300.
const DPKQuad kInside{100, 200, 300, 200, 100, 180, 300, 180};
const DPKQuad kOutside{300.5, 200, 300, 200, 100, 180, 300, 180};

class ShapeEditorsTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so pages made in one test are not seen
    // by another.
    PdfAnnotPages pages;
};

// Quadrilaterals are taken together or not at all: a single one beyond the annotation's rectangle
// voids the whole call. The table looks at the saved text, the lines after it at the change state
// and at what the reading interface reports.
TEST_F(ShapeEditorsTest, QuadrilateralRule)
{
    const DPKQuad lower{100, 190, 200, 190, 100, 180, 200, 180};
    const DPKQuad two[] = {kInside, kOutside};
    const DPKQuad good[] = {kInside, lower};
    // A row holds a name, the annotation's source, the edit, the key looked up after the save and
    // the text expected for it. Numbers are compared as text, so spacing and number format count
    // as well.
    RunWriteBackCases(pages, {
        {"inside", "<</Subtype/Highlight/Rect[100 180 300 200]>>", [](auto& l) { Quads(l)->SetQuadPoints(1, &kInside); },
         "QuadPoints", "[ 100 200 300 200 100 180 300 180 ]"},
        {"two inside", "<</Subtype/Underline/Rect[100 180 300 200]>>",
         [&](auto& l) { Quads(l)->SetQuadPoints(2, good); }, "QuadPoints",
         "[ 100 200 300 200 100 180 300 180 100 190 200 190 100 180 200 180 ]"},
        // Refused: none kept, marked, and the file's QuadPoints stay.
        {"one outside", kHighlight, [&](auto& l) { Quads(l)->SetQuadPoints(2, two); }, "QuadPoints",
         "[ 100 200 300 200 100 180 300 180 ]"},
        {"subtype", "<</Subtype/StrikeOut/Rect[100 180 300 200]>>", [](auto& l) { Quads(l)->SetQuadPoints(1, &kInside); },
         "Subtype", "/StrikeOut"},
    });
    auto list = pages.List(kHighlight);
    auto* read = AnnotReads<IDPKTextMarkupAnnotation>(*list, 0, kDPKAnnotInterfaceTextMarkup);
    // A count of 0 is no edit, even with a valid pointer: the mark stays off and the quadrilateral
    // read from the file is still there.
    Quads(*list)->SetQuadPoints(0, &kInside);
    EXPECT_EQ(State(*list), kDPKChangeNone);
    EXPECT_EQ(read->GetQuadPoints(nullptr), 1);
    // kInside comes first and would pass alone, but kOutside voids the call. The annotation then
    // holds no quadrilaterals and is marked as changed, which is why the save in the table has
    // nothing to put in place of the file's QuadPoints.
    Quads(*list)->SetQuadPoints(2, two);
    EXPECT_EQ(State(*list), kDPKChangeChanged);
    EXPECT_EQ(read->GetQuadPoints(nullptr), 0);
    // A rectangle stored upside down admits nothing.
    auto upside = pages.List("<</Subtype/Highlight/Rect[0 0 9 9]>>");
    // The same four numbers that admit kInside when they come from a Rect array admit nothing when
    // SetRect gets them in this order, because SetRect stores them as given instead of sorting
    // them.
    static_cast<IDPKAnnotationEditor*>(upside->GetAt(0)->QueryInterface(kDPKAnnotInterfaceEditor))
        ->SetRect(DPKRect{100, 180, 300, 200});
    Quads(*upside)->SetQuadPoints(1, &kInside);
    EXPECT_EQ(AnnotReads<IDPKTextMarkupAnnotation>(*upside, 0, 16)->GetQuadPoints(nullptr), 0);
}

// The strokes as their first x, in list order.
std::vector<double> FirstXs(IDPKAnnotList& list)
{
    auto* ink = AnnotReads<IDPKInkAnnotation>(list, 0, kDPKAnnotInterfaceInk);
    std::vector<double> xs;
    for (int i = 0; i < ink->GetStrokeCount(); ++i) {
        const double* points = nullptr;
        // GetStroke returns the number of points and sets the pointer, which is read only when
        // there is a point. An empty stroke shows as -1, a value that no stroke in these tests
        // starts with.
        xs.push_back(ink->GetStroke(unsigned(i), &points) > 0 ? points[0] : -1);
    }
    return xs;
}

// Covers two things: the saved keys of an Ink annotation, and how each stroke operation treats an
// index outside the list. Insert and remove clamp such an index, move refuses it.
TEST_F(ShapeEditorsTest, InkStrokes)
{
    const DPKPoint p1[] = {{10, 20}, {30, 40}};
    const DPKPoint p2[] = {{50, 60}};
    RunWriteBackCases(pages, {
        {"two strokes", "<</Subtype/Ink/Rect[0 0 99 99]>>",
         [&](auto& l) { Ink(l)->AddStroke(p1, 2), Ink(l)->AddStroke(p2, 1); }, "InkList",
         "[ [ 10 20 30 40 ] [ 50 60 ] ]"},
        {"border as BS", "<</Subtype/Ink/Rect[0 0 99 99]>>",
         [&](auto& l) {
             // The source has no BS, so the dictionary in the save comes from the edit alone:
             // width 3 gives W 3.
             Ink(l)->AddStroke(p1, 2);
             static_cast<IDPKAnnotationEditor*>(l.GetAt(0)->QueryInterface(28))->SetBorderWidth(3);
         },
         "BS", "<</W 3>>"},
        // No strokes: the file's InkList stays, but the rectangle and colour
        // are written all the same.
        {"no strokes keeps InkList", "<</Subtype/Ink/Rect[0 0 99 99]/InkList[[1 2]]>>",
         [](auto& l) { Ink(l)->RemoveStroke(0); }, "InkList", "[ [ 1 2 ] ]"},
        {"no strokes writes the colour", "<</Subtype/Ink/Rect[0 0 99 99]>>",
         [](auto& l) {
             const double blue[] = {0, 0, 1};
             static_cast<IDPKAnnotationEditor*>(l.GetAt(0)->QueryInterface(28))->SetColor(3, blue);
         },
         "C", "[ 0 0 1 ]"},
    });

    // The x of each point serves as the stroke's label, so FirstXs shows the order directly: {1,
    // 2, 4, 3} means a, b, d, c.
    const DPKPoint a{1, 0}, b{2, 0}, c{3, 0}, d{4, 0};
    // With three strokes the last index is 2. Insert at 5 is clamped to 2 and puts d before c, so
    // insert cannot append to a filled list; AddStroke does that. Remove at 9 takes index 2. Move
    // from 0 to 2 takes a out and lets the others close up, giving {2, 3, 1}, while a move to 3
    // changes nothing and leaves no mark. AddStroke with a null pointer adds a stroke without
    // points, whatever its count says.
    const struct {
        const char* name;
        std::function<void(IDPKInkAnnotationEditor&)> edit;
        std::vector<double> strokes;
        bool marked;
    } cases[] = {
        {"insert past the end goes before the last", [&](auto& e) { e.InsertStroke(5, &d, 1); }, {1, 2, 4, 3}, true},
        {"insert first", [&](auto& e) { e.InsertStroke(0, &d, 1); }, {4, 1, 2, 3}, true},
        {"remove past the end takes the last", [](auto& e) { e.RemoveStroke(9); }, {1, 2}, true},
        {"move 0 to 2", [](auto& e) { e.MoveStroke(0, 2); }, {2, 3, 1}, true},
        {"move to itself", [](auto& e) { e.MoveStroke(1, 1); }, {1, 2, 3}, false},
        {"move past the end", [](auto& e) { e.MoveStroke(0, 3); }, {1, 2, 3}, false},
        {"empty stroke stays", [](auto& e) { e.AddStroke(nullptr, 4); }, {1, 2, 3, -1}, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto list = pages.List("<</Subtype/Ink/Rect[0 0 99 99]>>");
        for (const DPKPoint* p : {&a, &b, &c})
            Ink(*list)->AddStroke(p, 1);
        // Adding the three strokes has already marked the annotation. The mark is cleared so that
        // the check below tells only of the edit under test.
        static_cast<CDPKAnnotation*>(list->GetAt(0))->SetChangeState(kDPKChangeNone);
        k.edit(*Ink(*list));
        EXPECT_EQ(FirstXs(*list), k.strokes);
        EXPECT_EQ(State(*list) == kDPKChangeChanged, k.marked);
    }
    auto empty = pages.List("<</Subtype/Ink/Rect[0 0 99 99]>>");
    // There is no last stroke to clamp to in an empty list: remove must do nothing, and insert at
    // 3 must put the stroke at the front.
    Ink(*empty)->RemoveStroke(0);
    Ink(*empty)->InsertStroke(3, &a, 1);
    EXPECT_EQ(FirstXs(*empty), std::vector<double>{1});
}

// The sources carry values unlike those being set, so a kept value and a written one can be told
// apart in the save. A dash in the expected column stands for a key that is gone.
TEST_F(ShapeEditorsTest, LinesPolygonsAndShapes)
{
    const double line[] = {1, 2, 3, 4.5};
    // Only three numbers are here, so the row that passes a count of 5 relies on the count being
    // refused before any component is read. A count of 0 removes IC, 3 writes it, and 2 or 5 leave
    // the file's value.
    const double rgb[] = {0.5, 0.25, 1};
    const DPKPoint vertices[] = {{1, 1}, {5, 1}, {3, 4}};
    constexpr char kLine[] = "<</Subtype/Line/Rect[0 0 99 99]/L[9 9 9 9]/IC[1 0 0]>>";
    // The rectangle is 200 wide, which sets the limit for the differences: 50 + 151 = 201 is
    // refused with 0, while 50 + 100 = 150 is taken with 1. A refusal still leads to an RD of four
    // zeros in the save.
    constexpr char kSquare[] = "<</Subtype/Square/Rect[0 0 200 100]/IC[1 0 0]/BE<</S/C>>>>";
    // The second argument of SetLineEnding picks the end: 1 is the first name in LE, 0 the second,
    // and an end that was never set is written as None. Effect intensities are held between 0 and
    // 2, so 3.5 is saved as 2 and -2 as 0; style 0 removes BE altogether.
    RunWriteBackCases(pages, {
        {"line", kLine, [&](auto& l) { Line(l)->SetLine(line); }, "L", "[ 1 2 3 4.5 ]"},
        {"line unset keeps L", kLine, [](auto& l) { Line(l)->SetLine(nullptr), Line(l)->SetLineEnding(0, 0); }, "L",
         "[ 9 9 9 9 ]"},
        {"line endings", kLine, [](auto& l) { Line(l)->SetLineEnding(5, 1), Line(l)->SetLineEnding(0, 0); }, "LE",
         "[/ClosedArrow/None ]"},
        {"line ending outside", kLine, [](auto& l) { Line(l)->SetLineEnding(12, 1), Line(l)->SetLineEnding(4, 0); },
         "LE", "[/OpenArrow ]"},
        {"interior five keeps", kLine, [&](auto& l) { Line(l)->SetInteriorColor(rgb, 5); }, "IC", "[ 1 0 0 ]"},
        {"interior none removes", kLine, [&](auto& l) { Line(l)->SetInteriorColor(rgb, 0); }, "IC", "-"},
        {"interior two keeps", kLine, [&](auto& l) { Line(l)->SetInteriorColor(rgb, 2); }, "IC", "[ 1 0 0 ]"},
        {"interior rgb", kSquare, [&](auto& l) { Shape(l)->SetInteriorColor(rgb, 3); }, "IC", "[ 0.5 0.25 1 ]"},
        {"effect clamped", kSquare, [](auto& l) { Shape(l)->SetBorderEffect(1, 3.5); }, "BE", "<</I 2/S/C>>"},
        {"effect off", kSquare, [](auto& l) { Shape(l)->SetBorderEffect(0, 1); }, "BE", "-"},
        {"RD refused", kSquare, [](auto& l) { EXPECT_EQ(Shape(l)->SetRectDifferences({50, 10, 151, 10}), 0); }, "RD",
         "[ 0 0 0 0 ]"},
        {"RD", kSquare, [](auto& l) { EXPECT_EQ(Shape(l)->SetRectDifferences({50, 10, 100, 10}), 1); }, "RD",
         "[ 50 10 100 10 ]"},
        {"circle", "<</Subtype/Circle/Rect[0 0 9 9]>>", [](auto& l) { Shape(l)->SetBorderEffect(0, 0); }, "Subtype",
         "/Circle"},
        {"vertices", "<</Subtype/Polygon/Rect[0 0 9 9]>>", [&](auto& l) { Polygon(l)->SetVertices(vertices, 3); },
         "Vertices", "[ 1 1 5 1 3 4 ]"},
        {"no vertices keep", "<</Subtype/Polygon/Rect[0 0 9 9]/Vertices[0 0 1 1]>>",
         [&](auto& l) { Polygon(l)->SetVertices(vertices, 0); }, "Vertices", "[ 0 0 1 1 ]"},
        {"polyline endings", "<</Subtype/PolyLine/Rect[0 0 9 9]>>", [](auto& l) { Polygon(l)->SetLineEnding(9, 0); },
         "LE", "[/None/Slash ]"},
        {"polygon endings", "<</Subtype/Polygon/Rect[0 0 9 9]>>", [](auto& l) { Polygon(l)->SetLineEnding(1, 1); },
         "LE", "[/Square/None ]"},
        {"polygon effect", "<</Subtype/Polygon/Rect[0 0 9 9]>>", [](auto& l) { Polygon(l)->SetBorderEffect(1, -2); },
         "BE", "<</I 0/S/C>>"},
    });
}

} // namespace

}  // namespace ORVIA_UNITY_ID
