// Text-markup, Ink, Line, Square, Circle, Polygon and PolyLine annotations:
// their own keys over tables of dictionaries.
#include "Engine/PDF/Annot/ShapeAnnots.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "support/pdf/PdfAnnotPage.h"

namespace ORVIA_UNITY_ID {

namespace {

// Feeds dictionaries of text-markup and drawing annotations to the parser and checks the geometry,
// colours, line endings and borders read back. Several kinds share one interface, so GetKind is
// compared as well to tell them apart. Variable-length values come back as a count and a pointer
// set through an argument, which Values turns into a vector for comparison. The malformed entries
// show where a bad element is skipped, shortens an array or voids it altogether.
class ShapeAnnotsTest : public testing::Test {
protected:
    PdfAnnotPages pages;
};

// A null pointer gives an empty vector whatever the count, so a missing array shows up as a failed
// comparison instead of a crash.
std::vector<double> Values(const double* values, int count)
{
    return values != nullptr ? std::vector<double>(values, values + count) : std::vector<double>();
}

// Quadrilaterals must lie in the rectangle, which is read either way round.
TEST_F(ShapeAnnotsTest, TextMarkupQuadrilaterals)
{
    // The second rectangle names its corners in reverse and still contains the points. The third
    // has one x of 101 against a right edge of 100, and the fourth has twelve numbers, which is
    // not a multiple of eight; each loses all its quadrilaterals, even the complete one at the
    // start of the fourth.
    auto list = pages.List("<</Subtype/Highlight/Rect[0 0 100 20]/QuadPoints[0 20 100 20 0 0 100 0]>> "
                           "<</Subtype/Underline/Rect[100 20 0 0]/QuadPoints[0 20 100 20 0 0 100 0]>> "
                           "<</Subtype/Squiggly/Rect[0 0 100 20]/QuadPoints[0 20 101 20 0 0 100 0]>> "
                           "<</Subtype/StrikeOut/Rect[0 0 100 20]/QuadPoints[0 20 100 20 0 0 100 0 1 2 3 4]>> "
                           "<</Subtype/Highlight/Rect[0 0 100 20]/QuadPoints 5>>");
    const int counts[] = {1, 1, 0, 0, 0};
    const int kinds[] = {kDPKAnnotHighlight, kDPKAnnotUnderline, kDPKAnnotSquiggly, kDPKAnnotStrikeOut,
                         kDPKAnnotHighlight};
    for (unsigned i = 0; i < std::size(counts); ++i) {
        auto* markup = AnnotReads<IDPKTextMarkupAnnotation>(*list, i, kDPKAnnotInterfaceTextMarkup);
        ASSERT_NE(markup, nullptr);
        const double* points = nullptr;
        EXPECT_EQ(markup->GetQuadPoints(&points), counts[i]) << i;
        // The pointer must agree with the count: null when no quadrilateral was accepted.
        EXPECT_EQ(points != nullptr, counts[i] > 0) << i;
        EXPECT_EQ(list->GetAt(i)->GetKind(), kinds[i]) << i;
    }
}

TEST_F(ShapeAnnotsTest, InkStrokes)
{
    // A stroke containing a non-number is left out and the next one moves up, so the third array
    // becomes stroke 1. Its seven numbers make three points, the odd last one being ignored. An
    // InkList element that is not an array is treated more strictly: it voids the whole list,
    // including the good stroke before it.
    auto list = pages.List("<</Subtype/Ink/InkList[[10 10 20 20] [30 (a) 40 40] [1 2 3 4 5 6 7]]/BS<</W 4>>>> "
                           "<</Subtype/Ink/InkList[[10 10 20 20] 5]>> <</Subtype/Ink/InkList 5>>");
    auto* ink = AnnotReads<IDPKInkAnnotation>(*list, 0, kDPKAnnotInterfaceInk);
    ASSERT_NE(ink, nullptr);
    ASSERT_EQ(ink->GetStrokeCount(), 2);
    const double* points = nullptr;
    EXPECT_EQ(ink->GetStroke(0, &points), 2);
    EXPECT_EQ(Values(points, 4), (std::vector<double>{10, 10, 20, 20}));
    EXPECT_EQ(ink->GetStroke(1, &points), 3);
    // An index past the end gives 0 and also clears the pointer, which still held stroke 1.
    EXPECT_EQ(ink->GetStroke(5, &points), 0);
    EXPECT_EQ(points, nullptr);
    EXPECT_EQ(list->GetAt(0)->GetBorderWidth(), 4);
    EXPECT_EQ(AnnotReads<IDPKInkAnnotation>(*list, 1, kDPKAnnotInterfaceInk)->GetStrokeCount(), 0);
    EXPECT_EQ(AnnotReads<IDPKInkAnnotation>(*list, 2, kDPKAnnotInterfaceInk)->GetStrokeCount(), 0);
}

TEST_F(ShapeAnnotsTest, Lines)
{
    // Colour components are limited to 1, so IC[1 0.5 2] reads as 1, 0.5, 1. L takes exactly four
    // numbers: unlike a caret's RD, a fifth entry voids it, and so does a string among the four.
    auto list = pages.List("<</Subtype/Line/L[0 0 100 100]/IC[1 0.5 2]/LE[/Butt/ROpenArrow]/BS<</W 2/S/D/D[3 1]>>>> "
                           "<</Subtype/Line/L[0 0 100 100 5]/IC[1 0]/LE[/Slash]>> "
                           "<</Subtype/Line/L[0 (x) 1 1]/IC 3>>");
    auto* line = AnnotReads<IDPKLineAnnotation>(*list, 0, kDPKAnnotInterfaceLine);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Values(line->GetLine(), 4), (std::vector<double>{0, 0, 100, 100}));
    const double* color = nullptr;
    EXPECT_EQ(Values(color, line->GetInteriorColor(&color)), (std::vector<double>{1, 0.5, 1}));
    EXPECT_EQ(line->GetLineEnding(true), 6);
    EXPECT_EQ(line->GetLineEnding(false), 7);
    const double* dashes = nullptr;
    EXPECT_EQ(Values(dashes, list->GetAt(0)->GetDash(&dashes)), (std::vector<double>{3, 1}));
    EXPECT_EQ(list->GetAt(0)->GetBorderWidth(), 2);
    // Both remaining lines fall back to nothing, for different reasons: a two-component IC is no
    // valid colour, and the other IC is not an array.
    for (unsigned i = 1; i < 3; ++i) {
        auto* other = AnnotReads<IDPKLineAnnotation>(*list, i, kDPKAnnotInterfaceLine);
        EXPECT_EQ(other->GetLine(), nullptr) << i;
        EXPECT_EQ(other->GetInteriorColor(&color), 0) << i;
        EXPECT_EQ(other->GetLineEnding(true), 0) << i;
    }
}

TEST_F(ShapeAnnotsTest, SquaresCirclesAndPolygons)
{
    // Vertices are counted in points: the polygon's seven numbers give three, or six values, and
    // the trailing 5 is dropped. The square's single IC component is a valid colour, and its
    // effect intensity of 5 is cut to 2.
    auto shapes = pages.List("<</Subtype/Square/IC[0.5]/BS<</W 3/S/D/D[2 1]>>/BE<</S/C/I 5>>/RD[1 2 3 4]>> "
                             "<</Subtype/Circle/BS<</W 3/S/S>>/BE<</I -1>>/Border[0 0 9]>> "
                             "<</Subtype/Polygon/Vertices[0 0 10 0 10 10 5]/LE[/Diamond/Square]/IC[0 0 1]"
                             "/BE<</S/C>>/BS<</W 0>>>> "
                             "<</Subtype/PolyLine/Vertices[0 0 (x) 1]/LE[/Circle]>>");
    auto* square = AnnotReads<IDPKSquareCircleAnnotation>(*shapes, 0, kDPKAnnotInterfaceSquareCircle);
    ASSERT_NE(square, nullptr);
    const double* values = nullptr;
    EXPECT_EQ(Values(values, square->GetInteriorColor(&values)), (std::vector<double>{0.5}));
    EXPECT_TRUE(square->GetBorderEffectStyle());
    EXPECT_EQ(square->GetBorderEffectIntensity(), 2);
    EXPECT_EQ(shapes->GetAt(0)->GetBorderWidth(), 3);
    EXPECT_EQ(Values(values, shapes->GetAt(0)->GetDash(&values)), (std::vector<double>{2, 1}));
    DPKRect rd;
    square->GetRectDifferences(&rd);
    EXPECT_EQ(rd.top, 2);
    EXPECT_EQ(rd.bottom, 4);

    // The intensity is limited from below as well, so -1 reads as 0, and without an S the effect
    // is not cloudy.
    auto* circle = AnnotReads<IDPKSquareCircleAnnotation>(*shapes, 1, kDPKAnnotInterfaceSquareCircle);
    EXPECT_EQ(shapes->GetAt(1)->GetKind(), kDPKAnnotCircle);
    EXPECT_FALSE(circle->GetBorderEffectStyle());
    EXPECT_EQ(circle->GetBorderEffectIntensity(), 0);
    // BS stands: Border is not read.
    EXPECT_EQ(shapes->GetAt(1)->GetBorderWidth(), 3);
    EXPECT_EQ(shapes->GetAt(1)->GetDash(&values), 0);

    auto* polygon = AnnotReads<IDPKPolygonAnnotation>(*shapes, 2, kDPKAnnotInterfacePolygon);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(Values(values, polygon->GetVertices(&values) * 2), (std::vector<double>{0, 0, 10, 0, 10, 10}));
    EXPECT_EQ(polygon->GetLineEnding(true), 3);
    EXPECT_EQ(polygon->GetLineEnding(false), 1);
    EXPECT_EQ(polygon->GetInteriorColor(&values), 3);
    EXPECT_TRUE(polygon->GetBorderEffectStyle());
    // An explicit width of 0 is kept and not replaced by a default.
    EXPECT_EQ(shapes->GetAt(2)->GetBorderWidth(), 0);

    // One string among the vertices voids the whole array, even though the first point is
    // complete. The pointer was last set by the polygon's colour, so its null shows that the
    // failed read clears it.
    auto* polyline = AnnotReads<IDPKPolygonAnnotation>(*shapes, 3, kDPKAnnotInterfacePolygon);
    EXPECT_EQ(shapes->GetAt(3)->GetKind(), kDPKAnnotPolyLine);
    EXPECT_EQ(polyline->GetVertices(&values), 0);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(polyline->GetLineEnding(true), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
