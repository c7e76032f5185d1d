/*
 * Checks how a path is built, read back, measured and reshaped, and how device rectangles are
 * rounded and turned into paths. A typical test builds a CDrawPath from lines, curves or
 * rectangles, runs an operation on it and compares the text Dump makes of its verbs and points.
 * Where exact text would be awkward, as with arcs and widened strokes, end points, bounds or hit
 * tests are compared instead. Reverse, Transform, Rotate and Widen change the path in place, so
 * the order of calls inside a test matters and a shape needed twice is cloned first.
 */
#include "Engine/Render/Device/DrawPath.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/DeviceGeometry.h"
#include "Engine/Render/Device/DrawPen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

// The path as text: "M0,0 L10,0 Z" (coordinates rounded to 3 decimals).
std::string Dump(CDrawPath& path)
{
    std::string s;
    const CPathData* d = path.Data();
    // Verbs and points are stored in separate lists, so this index runs on across verbs and moves
    // by as many points as the verb owns; a close owns none.
    size_t pi = 0;
    auto num = [](float v) {
        char buf[32];
        // Rounding hides small float errors, such as those a rotation leaves, so that paths can be
        // compared as plain text.
        std::snprintf(buf, sizeof buf, "%g", std::round(v * 1000) / 1000);
        return std::string(buf);
    };
    for (PathVerb v : d->Verbs()) {
        if (!s.empty())
            s += ' ';
        // Indexed by the numeric value of PathVerb, so the letters must stay in the order of the
        // enum: move, line, quad, cubic, close.
        static const char* names = "MLQCZ";
        s += names[static_cast<int>(v)];
        for (int i = 0; i < CPathData::PointCount(v); ++i, ++pi)
            s += (i ? " " : "") + num(d->Points()[pi].x) + "," + num(d->Points()[pi].y);
    }
    return s;
}

} // namespace

TEST(DrawPathTest, AddLineJoinsItsStartPoint)
{
    CDrawPath path;
    path.AddLine(0, 0, 10, 0);
    EXPECT_EQ(Dump(path), "M0,0 L10,0");
    path.AddLine(10, 0.00005, 10, 10); // close enough: no joining line
    EXPECT_EQ(Dump(path), "M0,0 L10,0 L10,10");
    // The start (12,0) is away from the current point (10,10), so AddLine draws a joining line to
    // it instead of beginning a new figure.
    path.AddLine(12, 0, 12, 10);
    EXPECT_EQ(Dump(path), "M0,0 L10,0 L10,10 L12,0 L12,10");
    path.Close();
    path.AddBezier(1, 1, 2, 2, 3, 3, 4, 4); // after a close a new figure begins
    EXPECT_EQ(Dump(path), "M0,0 L10,0 L10,10 L12,0 L12,10 Z M1,1 C2,2 3,3 4,4");
}

TEST(DrawPathTest, FiguresBeginWhereTheyShould)
{
    CDrawPath path;
    CDoubleVector p;
    // An empty path reports the origin as its current point.
    path.GetCurrentPoint(&p);
    EXPECT_EQ(p, CDoubleVector(0, 0));
    path.BeginFigure();
    path.MoveTo(5, 6); // replaces the figure's placeholder move
    path.LineTo(7, 8);
    EXPECT_EQ(Dump(path), "M5,6 L7,8");
    path.GetCurrentPoint(&p);
    EXPECT_EQ(p, CDoubleVector(7, 8));
    CDoubleVector c(1, 2), e(3, 4);
    path.QuadTo(&c, &e);
    // A null control point is refused with 0 and adds nothing; the dump below shows a single Q.
    EXPECT_EQ(path.QuadTo(nullptr, &e), 0);
    // The arguments are x, y, width and height. The rectangle brings its own move and close, so
    // the open figure before it is left unclosed and the path then waits for a new first point.
    path.AddRectangle(0, 0, 2, 1);
    EXPECT_EQ(Dump(path), "M5,6 L7,8 Q1,2 3,4 M0,0 L2,0 L2,1 L0,1 Z");
    // The copy keeps figures and the awaiting flag.
    std::unique_ptr<CDrawPath> copy(path.Clone());
    EXPECT_EQ(Dump(*copy), Dump(path));
    EXPECT_TRUE(copy->IsAwaitingFirstPoint());
    // The path is appended to itself, so the source grows while it is being read. The verb count
    // must come out exactly doubled, from 8 to 16.
    copy->AddPath(copy.get(), nullptr);
    EXPECT_EQ(copy->Data()->Verbs().size(), 2 * path.Data()->Verbs().size());
}

TEST(DrawPathTest, ArcsAndEllipsesRunClockwise)
{
    CDrawPath path;
    CDoubleRect oval(0, 0, 20, 10);
    path.AddArc(&oval, 0, 90, nullptr);
    CDoubleVector end;
    path.GetCurrentPoint(&end);
    EXPECT_NEAR(end.x, 10, 1e-4); // a quarter turn from (20, 5) reaches the bottom
    EXPECT_NEAR(end.y, 10, 1e-4);
    EXPECT_EQ(Dump(path).substr(0, 6), "M20,5 ");

    CFloatMatrix shift;
    shift.e = 100;
    path.Reset();
    // The sweep runs from 180 to 90 degrees, ending at (10,10) in the oval's own space; the matrix
    // then moves that by 100 to x = 110.
    path.AddArc(&oval, 180, -90, &shift);
    path.GetCurrentPoint(&end);
    EXPECT_NEAR(end.x, 110, 1e-4); // back from the left through the lower left to the bottom
    EXPECT_NEAR(end.y, 10, 1e-4);

    path.Reset();
    path.AddEllipse(10, 10, -10, -10); // a reversed box is normalised
    CDoubleRect b;
    ASSERT_EQ(path.GetBounds(&b, 0), 1);
    EXPECT_NEAR(b.left, 0, 1e-4);
    EXPECT_NEAR(b.bottom, 10, 1e-4);
    EXPECT_TRUE(path.HitTest(5, 5));
    // The box corner is outside the ellipse: (0.5,0.5) lies about 6.4 from the centre (5,5), while
    // the radius is 5.
    EXPECT_FALSE(path.HitTest(0.5, 0.5));
}

// The continuing arc joins the figure it is drawn in with a line to its
// start, so a Close after it closes the whole outline; on a fresh figure it
// starts one, and under a matrix it lands where AddArc's arc lands.
TEST(DrawPathTest, ContinuedArcStaysInItsFigure)
{
    CDrawPath path;
    CDoubleRect oval(0, 0, 20, 20);
    path.MoveTo(0, 30);
    path.LineTo(20, 30);
    path.ContinueArc(&oval, 0, 90, nullptr);
    path.Close();
    const std::string dump = Dump(path);
    // The arc starts at angle 0, the point (20,10), so a line from (20,30) leads to it before the
    // first cubic.
    EXPECT_EQ(dump.substr(0, 21), "M0,30 L20,30 L20,10 C") << dump;
    EXPECT_EQ(std::count(dump.begin(), dump.end(), 'M'), 1) << dump;
    EXPECT_EQ(dump.back(), 'Z');

    CFloatMatrix shift;
    shift.e = 100;
    CDrawPath fresh;
    fresh.ContinueArc(&oval, 180, -90, &shift);
    CDrawPath own;
    own.AddArc(&oval, 180, -90, &shift);
    EXPECT_EQ(Dump(fresh), Dump(own));
    CDoubleRect empty(0, 0, 0, 0);
    // An empty oval counts as success but leaves the path alone, while a null one is refused with
    // 0.
    EXPECT_EQ(fresh.ContinueArc(&empty, 0, 90, nullptr), 1);
    EXPECT_EQ(Dump(fresh), Dump(own));
    EXPECT_EQ(fresh.ContinueArc(nullptr, 0, 90, nullptr), 0);
}

TEST(DrawPathTest, BoundsRulesAndTransforms)
{
    CDrawPath path;
    path.MoveTo(0, 0);
    CDoubleVector c1(5, -10), c2(10, 20), e(15, 0);
    path.CubicTo(&c1, &c2, &e);
    CDoubleRect b;
    EXPECT_EQ(path.GetBounds(&b, -1), 0);
    EXPECT_EQ(path.GetBounds(nullptr, 1), 0);
    // Half the width is added on each side: the points span (0,-10) to (15,20), and a width of 4
    // grows that by 2 to (-2,-12) and (17,22). A negative width or a null result is refused.
    ASSERT_EQ(path.GetBounds(&b, 4), 1);
    EXPECT_EQ(b, CDoubleRect(-2, -12, 17, 22)); // control points count

    path.SetFillRule(0);
    // A value of 2 does not select winding: the rule is still even-odd, as set by 0.
    path.SetFillRule(2);
    EXPECT_EQ(path.Data()->FillRule(), PathFillRule::kEvenOdd);
    path.SetFillRule(1);
    EXPECT_EQ(path.Data()->FillRule(), PathFillRule::kWinding);

    std::string before = Dump(path);
    CFloatMatrix almost;
    almost.e = 0.00005f;
    path.Transform(&almost);
    EXPECT_EQ(Dump(path), before);
    CFloatMatrix scale;
    scale.a = 2;
    scale.f = 1;
    // Maps (x,y) to (2x, y+1), so the control point (5,-10) becomes (10,-9).
    path.Transform(&scale);
    EXPECT_EQ(Dump(path), "M0,1 C10,-9 20,21 30,1");
    // Works on the points already scaled above and maps (x,y) to (-y,x): (10,-9) becomes (9,10).
    path.Rotate(90);
    EXPECT_EQ(Dump(path), "M-1,0 C9,10 -21,20 -1,30");
}

TEST(DrawPathTest, ReverseRunsFiguresBackwards)
{
    // Reversing swaps the control points of a cubic and also the order of the figures, so the last
    // figure comes first. For a closed figure the implied closing edge becomes a real line: the
    // triangle gains an L0,0 before its Z.
    struct Case {
        const char* name;
        void (*build)(CDrawPath&);
        const char* expect;
    } cases[] = {
        {"closed triangle",
         [](CDrawPath& p) {
             p.MoveTo(0, 0);
             p.LineTo(10, 0);
             p.LineTo(0, 10);
             p.Close();
         },
         "M0,0 L0,10 L10,0 L0,0 Z"},
        {"open curve",
         [](CDrawPath& p) {
             p.MoveTo(0, 0);
             CDoubleVector c(5, 5), e(10, 0);
             p.QuadTo(&c, &e);
             p.LineTo(20, 0);
         },
         "M20,0 L10,0 Q5,5 0,0"},
        {"two figures",
         [](CDrawPath& p) {
             p.AddLine(0, 0, 1, 0);
             p.MoveTo(5, 5);
             CDoubleVector c1(6, 6), c2(7, 7), e(8, 5);
             p.CubicTo(&c1, &c2, &e);
         },
         "M8,5 C7,7 6,6 5,5 M1,0 L0,0"},
    };
    for (const Case& c : cases) {
        CDrawPath path;
        c.build(path);
        path.Reverse();
        EXPECT_EQ(Dump(path), c.expect) << c.name;
    }
}

TEST(DrawPathTest, FlattenSplitsCurvesOnly)
{
    CDrawPath path;
    path.MoveTo(0, 0);
    path.LineTo(100, 0);
    CDoubleVector c(100, 50), e(0, 50);
    path.QuadTo(&c, &e);
    path.Close();
    path.MoveTo(200, 200);
    path.LineTo(201, 200);
    // Both lists start with stale entries to show that Flatten replaces their contents and does
    // not append.
    std::vector<CDoubleVector> points = {{9, 9}};
    std::vector<int> starts = {7};
    ASSERT_EQ(path.Flatten(10, &points, &starts), 1);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(points[1], CDoubleVector(100, 0)); // the line stays one piece
    // Only the pieces of the curve are measured. The 100-long line before it and the 50-long
    // closing edge from (0,50) to (0,0) are left out, since straight segments are not split to the
    // limit of 10.
    for (int i = 2; i < starts[1] - 1; ++i)
        EXPECT_LE(DistancePointToPoint(points[i - 1], points[i]), 10.0) << i;
    // The closed figure ends back at its start.
    EXPECT_EQ(points[starts[1] - 1], CDoubleVector(0, 0));
    EXPECT_EQ(points[starts[1]], CDoubleVector(200, 200));
    EXPECT_EQ(points.back(), CDoubleVector(201, 200));
}

TEST(DrawPathTest, SnapToPixelRectWidensAxisRectangles)
{
    // Edges go to the nearest whole pixel, not always outwards: 10.6 becomes 11 but 5.4 becomes 5.
    // An extent that would vanish is kept one pixel wide, so 4.2 to 4.3 becomes 4 to 5. Shapes
    // that are not a single axis-aligned rectangle give 0 and stay unchanged.
    struct Case {
        const char* name;
        void (*build)(CDrawPath&);
        int result;
        CDoubleRect snapped;
    } cases[] = {
        {"rectangle", [](CDrawPath& p) { p.AddRectangle(0.2, 0.3, 10.4, 5.1); }, 1, {0, 0, 11, 5}},
        {"four lines back to start",
         [](CDrawPath& p) {
             p.MoveTo(3.4, 2.2);
             p.LineTo(3.4, 8.7);
             p.LineTo(9.6, 8.7);
             p.LineTo(9.6, 2.2);
             p.LineTo(3.4, 2.2);
         },
         1,
         {3, 2, 10, 9}},
        {"hairline extent", [](CDrawPath& p) { p.AddRectangle(4.2, 1, 0.1, 3); }, 1, {4, 1, 5, 4}},
        {"diamond",
         [](CDrawPath& p) {
             p.MoveTo(5, 0);
             p.LineTo(10, 5);
             p.LineTo(5, 10);
             p.LineTo(0, 5);
             p.Close();
         },
         0,
         {}},
        {"triangle",
         [](CDrawPath& p) {
             p.MoveTo(0, 0);
             p.LineTo(5, 0);
             p.LineTo(5, 5);
             p.Close();
         },
         0,
         {}},
        {"rectangle and more",
         [](CDrawPath& p) {
             p.AddRectangle(0, 0, 4, 4);
             p.LineTo(9, 9);
         },
         0,
         {}},
    };
    for (const Case& c : cases) {
        CDrawPath path;
        c.build(path);
        std::string before = Dump(path);
        ASSERT_EQ(path.SnapToPixelRect(), c.result) << c.name;
        if (!c.result) {
            EXPECT_EQ(Dump(path), before) << c.name;
            continue;
        }
        CDoubleRect b;
        path.GetBounds(&b, 0);
        EXPECT_EQ(b, c.snapped) << c.name;
        EXPECT_EQ(path.Data()->Verbs()[0], PathVerb::kMove);
        // The snapped path is rewritten as four corners and a close, even where the input came
        // back to its start with a fourth line.
        EXPECT_EQ(path.Data()->Verbs()[4], PathVerb::kClose);
    }
}

TEST(DrawPathTest, HitTestsUseFillRuleAndStroke)
{
    CDrawPath ring;
    ring.AddRectangle(0, 0, 30, 30);
    ring.AddRectangle(10, 10, 10, 10);
    // Both rectangles run the same way, so the inner area has winding number 2 and counts as
    // filled; under even-odd the two crossings cancel and it becomes a hole.
    EXPECT_TRUE(ring.HitTest(15, 15));
    ring.SetFillRule(0);
    EXPECT_FALSE(ring.HitTest(15, 15));
    EXPECT_TRUE(ring.HitTest(5, 5));
    EXPECT_FALSE(ring.HitTest(35, 5));

    CDrawPath line;
    line.AddLine(0, 10.5, 40, 10.5);
    EXPECT_FALSE(line.HitTest(20, 10)); // an open line has no area
    EXPECT_TRUE(line.HitTestStroke(20, 10, nullptr));
    EXPECT_FALSE(line.HitTestStroke(20, 13, nullptr));
    CDrawPen pen;
    pen.SetWidth(8);
    // With width 8 the stroke covers y from 6.5 to 14.5, which takes in 13.4 but not 15.6.
    EXPECT_TRUE(line.HitTestStroke(20, 13.4, &pen));
    EXPECT_FALSE(line.HitTestStroke(20, 15.6, &pen));
    EXPECT_FALSE(line.HitTestStroke(43, 10, &pen)); // butt ends
    // The cap adds 4 beyond the end at x = 40, so the stroke now reaches x = 44 and covers 43.
    pen.SetLineCap(1);
    EXPECT_TRUE(line.HitTestStroke(43, 10, &pen)); // square ends reach out half the width
}

TEST(DrawPathTest, WidenOutlinesTheStroke)
{
    CDrawPen pen;
    pen.SetWidth(10);
    CDrawPath corner;
    corner.MoveTo(10, 30);
    corner.LineTo(10.5, 10.5);
    corner.LineTo(30, 10.5);
    // Widen replaces the path by its outline, so each join style works on its own clone of the
    // corner.
    std::unique_ptr<CDrawPath> miter(corner.Clone());
    miter->Widen(&pen);
    EXPECT_TRUE(miter->HitTest(7, 7)); // the miter fills the outer corner
    EXPECT_TRUE(miter->HitTest(20, 11));
    EXPECT_FALSE(miter->HitTest(20, 17));
    pen.SetLineJoin(1);
    std::unique_ptr<CDrawPath> bevel(corner.Clone());
    bevel->Widen(&pen);
    EXPECT_FALSE(bevel->HitTest(7, 7)); // a bevel cuts it off
    EXPECT_TRUE(bevel->HitTest(20, 11));

    // Dashes leave gaps in the outline.
    CDrawPath line;
    line.AddLine(0, 5, 100, 5);
    double dashes[] = {10, 10};
    // Dash lengths are in path units and not multiples of the pen width: paint runs from 0 to 10
    // and from 20 to 30. Scaled by the width of 10, the first dash would cover the whole line.
    pen.SetDashes(dashes, 2, 0);
    pen.SetDashStyle(3);
    line.Widen(&pen);
    EXPECT_TRUE(line.HitTest(5, 5));
    EXPECT_FALSE(line.HitTest(15, 5));
    EXPECT_TRUE(line.HitTest(25, 5));
    EXPECT_EQ(line.Widen(nullptr), 0);
}

TEST(DeviceGeometryTest, RoundRectOutToPixels)
{
    // In an ordinary pair the lower edge goes down and the upper edge up, also below zero: -2.6
    // becomes -3 and 1.5 becomes 2.
    struct Case {
        CDoubleRect in, out;
    } cases[] = {
        {{0.2, 0.3, 0.4, 0.45}, {0, 0, 1, 1}},
        {{2.3, 1.0, 5.6, 4.0}, {2, 1, 6, 4}},
        {{3.2, 0, 2.9, 1}, {4, 0, 3, 1}}, // a reversed pair stays reversed
        {{-2.6, -0.5, 1.5, 0.5}, {-3, -1, 2, 1}},
        {{2.5, 7, 2.5, 7}, {2, 7, 3, 8}}, // an empty pair becomes one pixel from the floor of its middle
    };
    for (const Case& c : cases) {
        CDoubleRect r = c.in;
        RoundRectOutToPixels(r);
        EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom;
    }
}

TEST(DeviceGeometryTest, AddTransformedRectToPathReplacesThePath)
{
    CDrawPath path;
    // This line must be gone from the first dump, which shows that the path is cleared before the
    // rectangle is added.
    path.AddLine(50, 50, 60, 60);
    CFloatMatrix identity;
    EXPECT_EQ(AddTransformedRectToPath(identity, CDoubleRect(0, 0, 10, 5), &path), 1);
    EXPECT_EQ(Dump(path), "M0,0 L10,0 L10,5 L0,5 Z");
    CFloatMatrix turn;
    CFloatMatrix::FromRotation(90, turn);
    // The corners are turned one by one, (x,y) to (-y,x), and keep their order, so (10,5) becomes
    // (-5,10) as the third point.
    AddTransformedRectToPath(turn, CDoubleRect(0, 0, 10, 5), &path);
    EXPECT_EQ(Dump(path), "M0,0 L0,10 L-5,10 L-5,0 Z");
    EXPECT_EQ(AddTransformedRectToPath(identity, CDoubleRect(0, 0, 1, 1), nullptr), 0);
}

}  // namespace ORVIA_UNITY_ID
