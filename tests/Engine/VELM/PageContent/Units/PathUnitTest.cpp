// Path units: reading abbreviated data, the adders and the element
// operations, bounds, arc centres and the device path they build.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/Device/DrawPath.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"

namespace ORVIA_UNITY_ID {

// A unit in a context whose log is on, so its diagnostics can be read.
struct LoggedPath {
    LoggedPath()
    {
        context.GetDiagLog().enabled = true;
        unit.SetContext(&context);
        unit.id = 7;
    }
    std::vector<int> Codes()
    {
        std::vector<int> codes;
        for (int i = 0; i < context.GetDiagLog().GetCount(); ++i)
            codes.push_back(context.GetDiagLog().EntryAt(i)->code);
        return codes;
    }
    mutable CXEKDocContext context{L"/tmp"};
    CXEKPathUnit unit;
};

struct DataCase {
    const wchar_t* text;
    int result;
    std::vector<int> opcodes;
    std::vector<double> values;
    std::vector<int> codes;
};

TEST(PathUnitTest, AbbreviatedDataReadsIntoOpcodesAndValues)
{
    const DataCase cases[] = {
        {L"S 0 0 L 100 0 L 100 100 C", 0, {1, 3, 3, 7}, {0, 0, 100, 0, 100, 100, 1}, {}},
        // Only E, R or S may open the data.
        {L"M 1 1 L 2 2", 1062, {}, {}, {1061, 1062}},
        {L"  L 1 1", 1062, {}, {}, {1061, 1062}},
        // A second start replaces the first; a close after a start is dropped.
        {L"S 0 0 S 5 5 L 1 1", 0, {1, 3}, {5, 5, 1, 1}, {}},
        {L"S 0 0 C", 0, {1}, {0, 0}, {}},
        // Separators other than spaces, cut numbers and unknown letters stop
        // the reading; what was read stays.
        {L"S 0 0, L 1 2", 1062, {1}, {0, 0}, {1062}},
        {L"S 0 0 L 10", 1062, {1}, {0, 0}, {1062}},
        {L"S 0 0 L 1 1 l 2 2", 1062, {1, 3}, {0, 0, 1, 1}, {1062}},
        {L"S 0 0 L 1 1\tL 2 2", 1062, {1, 3}, {0, 0, 1, 1}, {1062}},
        {L"R 0 0 0 5", 1062, {}, {}, {1063, 1062}},
        {L"E 0 0 0 0.5 0", 1062, {}, {}, {1064, 1062}},
        // An eccentricity outside 0..1 becomes a circle and reading goes on.
        {L"E 1 2 10 1.5 30 L 4 4", 0, {9, 3}, {1, 2, 10, 0, 30, 4, 4}, {1065}},
        // Numbers need no blank before a letter or a sign.
        {L"S0 0 L10 20", 0, {1, 3}, {0, 0, 10, 20}, {}},
        {L"S 0-5", 0, {1}, {0, -5}, {}},
        {L"S 1.5e1 -2.25 Q 1 2 3 4 B 1 2 3 4 5 6 M 7 8", 0, {1, 4, 5, 2},
         {15, -2.25, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8}, {}},
        // An arc reads radii, rotation and flags before its end point.
        {L"S 0 0 A 5 6 30 1 0 10 0 C", 0, {1, 6, 7}, {0, 0, 10, 0, 5, 6, 30, 1, 0, 1}, {}},
        {L"S 0 0 A 5 6 30 7 -2 10 0", 0, {1, 6}, {0, 0, 10, 0, 5, 6, 30, 1, 1}, {}},
        // The letter after a number is its exponent; the next number is then
        // where a command should be.
        {L"S 0 0 L 5 5E 1 1 2 0", 1062, {1, 3}, {0, 0, 5, 5}, {1062}},
        {L"R 1 2 3 4", 0, {8}, {1, 2, 3, 4}, {}},
        {L"   ", 1060, {}, {}, {1060}},
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.text));
        LoggedPath path;
        path.unit.SetAbbreviatedDataText(c.text);
        EXPECT_EQ(path.unit.Prepare(), c.result);
        EXPECT_TRUE(path.unit.IsPrepared());
        EXPECT_EQ(std::vector<int>(path.unit.GetOpcodes().begin(), path.unit.GetOpcodes().end()), c.opcodes);
        EXPECT_EQ(path.unit.GetValues(), c.values);
        EXPECT_EQ(path.Codes(), c.codes);
        // Preparing runs once: a second call reports nothing more.
        EXPECT_EQ(path.unit.Prepare(), 0);
        EXPECT_EQ(path.Codes().size(), c.codes.size());
    }
}

// A million commands read in bounded time; huge and missing numbers stay
// numbers the geometry copes with.
TEST(PathUnitTest, LongAndHostileDataStayBounded)
{
    std::wstring text = L"S 0 0";
    for (int i = 0; i < 1000000; ++i)
        text += (i % 1000) != 0 ? L" L 1 2" : L" A 1e308 1e308 1e308 1 1 1e308 -1e308";
    LoggedPath path;
    EXPECT_EQ(path.unit.SetAbbreviatedData(text.c_str()), 0);
    EXPECT_EQ(path.unit.GetOpCount(), 1000001);
    double box[4];
    EXPECT_TRUE(path.unit.ComputeBounds(nullptr, box));
    CDrawPath device;
    EXPECT_EQ(path.unit.BuildDevicePath(&device, CFloatMatrix()), 0);

    LoggedPath nan;
    nan.unit.MarkPrepared();
    ASSERT_EQ(nan.unit.AddStart(0, 0), 0);
    ASSERT_EQ(nan.unit.AddArc(NAN, 5, NAN, true, true, 10, NAN), 0);
    ASSERT_EQ(nan.unit.AddArc(5, 5, 0, false, true, INFINITY, 3), 0);
    CDrawPath nanPath;
    EXPECT_EQ(nan.unit.BuildDevicePath(&nanPath, CFloatMatrix()), 0);
    EXPECT_TRUE(nan.unit.ComputeBounds(nullptr, box));
}

TEST(PathUnitTest, AddersFollowTheirRules)
{
    LoggedPath path;
    // Without MarkPrepared the first adder prepares an empty source.
    EXPECT_EQ(path.unit.AddLine(1, 1), 1060);
    EXPECT_EQ(path.unit.GetOpCount(), 0);

    LoggedPath made;
    CXEKPathUnit& unit = made.unit;
    unit.MarkPrepared();
    EXPECT_EQ(unit.SetStartPoint(3, 4), 0);
    EXPECT_EQ(unit.SetStartPoint(5, 6), 0);
    EXPECT_EQ(unit.AddClose(true), 0); // after a start: nothing
    EXPECT_EQ(unit.AddCurrent(1, 1), 0);
    EXPECT_EQ(unit.AddCurrent(2, 2), 0); // replaces the move
    EXPECT_EQ(unit.AddLine(9, 9), 0);
    EXPECT_EQ(unit.AddClose(false), 0); // a false flag adds nothing
    EXPECT_EQ(unit.AddClose(true), 0);
    EXPECT_EQ(unit.AddRect(0, 0, 5, -1), 1063);
    EXPECT_EQ(unit.AddEllipse(0, 0, -1, 0, 0), 1064);
    EXPECT_EQ(unit.AddEllipse(0, 0, 2, -0.5, 0), 0);
    EXPECT_EQ(std::vector<int>(unit.GetOpcodes().begin(), unit.GetOpcodes().end()),
              (std::vector<int>{1, 2, 3, 7, 9}));
    EXPECT_EQ(unit.GetValues(), (std::vector<double>{5, 6, 2, 2, 9, 9, 1, 0, 0, 2, 0, 0}));
    EXPECT_EQ(made.Codes(), (std::vector<int>{1063, 1064, 1065}));

    CXEKPathOpRecord record;
    ASSERT_EQ(unit.GetOp(4, &record), 0);
    EXPECT_EQ(record.opcode, 9);
    EXPECT_EQ(record.values[2], 2);
    EXPECT_EQ(unit.GetOp(5, &record), EngineResult::kInvalidArgument);
    EXPECT_EQ(unit.GetOp(-1, &record), EngineResult::kInvalidArgument);
    EXPECT_EQ(unit.ExportOps(nullptr), EngineResult::kInvalidArgument);
    std::vector<CXEKPathOpRecord> all(static_cast<size_t>(unit.GetOpCount()));
    ASSERT_EQ(unit.ExportOps(all.data()), 0);
    EXPECT_EQ(all[2].opcode, 3);
    EXPECT_EQ(all[2].values[0], 9);

    LoggedPath rect;
    ASSERT_EQ(rect.unit.SetAbbreviatedData(L"R 0 0 1 1"), 0);
    EXPECT_EQ(rect.unit.SetStartPoint(1, 1), CXEKPathUnit::kStartNotFirst);
}

// Element operations as the binding reads them: the first must start a
// figure; a Close without its flag starts one at the current point; cubic
// control points default to the ends; arc radii come from EllipseSize.
TEST(PathUnitTest, ElementOperationsPrepareThroughTheAdders)
{
    LoggedPath path;
    auto* start = new CXEKPathStart();
    start->point = {1, 2};
    auto* line = new CXEKPathLine();
    line->point = {10, 2};
    auto* open = new CXEKPathClose();
    auto* cubic = new CXEKPathCubicBezier();
    cubic->point3 = {20, 20};
    auto* arc = new CXEKPathArc();
    arc->endPoint = {30, 20};
    arc->ellipseSize.Parse(0, L"[-5 x 7]");
    auto* rect = new CXEKPathRect();
    rect->rect = CDoubleRect(4, 4, 4, 9); // no width: skipped, logged
    auto* close = new CXEKPathClose();
    close->close = true;
    path.unit.operations = new std::vector<CXEKPathOp*>{start, line, open, cubic, arc, rect, close};
    EXPECT_EQ(path.unit.Prepare(), 0);
    EXPECT_EQ(path.unit.operations, nullptr);
    EXPECT_EQ(std::vector<int>(path.unit.GetOpcodes().begin(), path.unit.GetOpcodes().end()),
              (std::vector<int>{1, 3, 1, 5, 6, 7}));
    EXPECT_EQ(path.unit.GetValues(), (std::vector<double>{1, 2, 10, 2, 10, 2, 10, 2, 20, 20, 20, 20, 30, 20, 5, 7,
                                                          0, 0, 1, 1}));
    EXPECT_EQ(path.Codes(), (std::vector<int>{1063}));

    LoggedPath lineFirst;
    lineFirst.unit.operations = new std::vector<CXEKPathOp*>{new CXEKPathLine()};
    EXPECT_EQ(lineFirst.unit.Prepare(), 1061);
    EXPECT_EQ(lineFirst.Codes(), (std::vector<int>{1061}));

    LoggedPath empty;
    EXPECT_EQ(empty.unit.Prepare(), 1060);
}

// The two centres of a circle through two points, and the four arcs on them
// that the large-arc and sweep flags choose.
TEST(PathUnitTest, ArcCentresFollowTheFlags)
{
    const double h = 5 * std::sqrt(3.0);
    struct Case {
        bool large;
        bool sweep;
        double cy;
        double sweepDegrees;
    } cases[] = {{false, true, h, 60}, {true, false, h, -300}, {false, false, -h, -60}, {true, true, -h, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.large << c.sweep);
        XEKArcGeometry arc;
        ASSERT_TRUE(XEKComputeArcGeometry({0, 0}, {10, 0}, 10, 10, 0, c.large, c.sweep, arc));
        EXPECT_NEAR(arc.matrix.e, 5, 1e-4);
        EXPECT_NEAR(arc.matrix.f, c.cy, 1e-4);
        EXPECT_NEAR(arc.sweepAngle * 180 / M_PI, c.sweepDegrees, 1e-6);
        EXPECT_NEAR(arc.radiusX, 10, 1e-12);
    }
    // Radii too short to reach grow until the ends lie on the ellipse.
    XEKArcGeometry grown;
    ASSERT_TRUE(XEKComputeArcGeometry({0, 0}, {10, 0}, 2, 2, 0, false, true, grown));
    EXPECT_NEAR(grown.radiusX, 5, 1e-6);
    EXPECT_NEAR(grown.matrix.e, 5, 1e-4);
    EXPECT_NEAR(grown.matrix.f, 0, 1e-4);
    EXPECT_NEAR(std::fabs(grown.sweepAngle), M_PI, 1e-6);
    // A radius below the tolerance makes no arc.
    EXPECT_FALSE(XEKComputeArcGeometry({0, 0}, {10, 0}, 0, 5, 0, false, true, grown));

    // The element arc computes the same from the point before it.
    CXEKPathArc element;
    element.endPoint = {10, 0};
    element.radiusX = element.radiusY = 10;
    element.largeArc = true;
    element.sweepDirection = true;
    element.ComputeCenter({0, 0});
    EXPECT_TRUE(element.computed);
    EXPECT_NEAR(element.geometry.matrix.f, -h, 1e-4);
}

TEST(PathUnitTest, BoundsCoverPointsControlPolygonsAndWholeEllipses)
{
    struct Case {
        const wchar_t* text;
        double width;
        double box[4];
    } cases[] = {
        {L"S 0 0 L 10 20", 2, {-1, -1, 11, 21}},
        {L"S 0 0 L 10 20", 0, {0, 0, 10, 20}},
        {L"S 0 0 Q 5 -10 10 0 B 0 30 12 4 1 1", 0, {0, -10, 12, 30}},
        {L"R 2 3 4 5", 0, {2, 3, 6, 8}},
        // The whole circle of an arc counts, not only its swept part.
        {L"S 0 0 A 5 5 0 0 1 10 0", 0, {0, -5, 10, 5}},
        // An arc to its own start adds nothing; a flat one only its end.
        {L"S 0 0 A 5 5 0 0 1 0 0", 0, {0, 0, 0, 0}},
        {L"S 0 0 A 0 5 0 0 1 4 3", 0, {0, 0, 4, 3}},
        // Eccentricity 0.5: the minor axis is 20 * 0.5 / 1.5.
        {L"E 0 0 20 0.5 0", 0, {-20, -20.0 / 3, 20, 20.0 / 3}},
        {L"E 0 0 20 0.5 90", 0, {-20.0 / 3, -20, 20.0 / 3, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.text));
        LoggedPath path;
        ASSERT_EQ(path.unit.SetAbbreviatedData(c.text), 0);
        CXEKDrawParam param;
        param.SetLineWidth(c.width);
        double box[4] = {};
        ASSERT_TRUE(path.unit.ComputeBounds(c.width > 0 ? &param : nullptr, box));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], c.box[i], 1e-4) << i;
    }
    LoggedPath empty;
    double untouched[4] = {1, 2, 3, 4};
    EXPECT_FALSE(empty.unit.ComputeBounds(nullptr, untouched));
    EXPECT_EQ(untouched[0], 1);
}

int CountVerbs(const CDrawPath& path, PathVerb verb)
{
    int n = 0;
    for (PathVerb v : path.Data()->Verbs())
        n += v == verb;
    return n;
}

// Lines and arcs of one outline make one figure, so its Close ends the whole
// outline; an arc after a quadratic starts at the quadratic's end.
TEST(PathUnitTest, DevicePathKeepsARoundedOutlineOneFigure)
{
    LoggedPath path;
    ASSERT_EQ(path.unit.SetAbbreviatedData(L"S 10 0 L 90 0 A 10 10 0 0 1 100 10 L 100 90 A 10 10 0 0 1 90 100 "
                                           L"L 10 100 A 10 10 0 0 1 0 90 L 0 10 A 10 10 0 0 1 10 0 C"),
              0);
    CDrawPath device;
    ASSERT_EQ(path.unit.BuildDevicePath(&device, CFloatMatrix()), 0);
    EXPECT_EQ(CountVerbs(device, PathVerb::kMove), 1);
    EXPECT_EQ(CountVerbs(device, PathVerb::kClose), 1);
    EXPECT_EQ(CountVerbs(device, PathVerb::kCubic), 4);

    LoggedPath quad;
    ASSERT_EQ(quad.unit.SetAbbreviatedData(L"S 0 0 Q 5 5 10 0 A 5 5 0 0 1 20 0"), 0);
    CDrawPath joined;
    ASSERT_EQ(quad.unit.BuildDevicePath(&joined, CFloatMatrix{2, 0, 0, 2, 1, 1}), 0);
    EXPECT_EQ(CountVerbs(joined, PathVerb::kMove), 1);
    PathPoint last;
    ASSERT_TRUE(joined.Data()->LastPoint(&last));
    EXPECT_NEAR(last.x, 41, 1e-3);
    EXPECT_NEAR(last.y, 1, 1e-3);

    // Rectangles and ellipses are closed figures of their own; the fill rule
    // follows Rule.
    LoggedPath shapes;
    shapes.unit.rule = 2;
    ASSERT_EQ(shapes.unit.SetAbbreviatedData(L"R 0 0 5 5 E 20 20 5 0 0 S 1 1 A 0 0 0 0 1 3 3 A 1 1 0 0 1 3 3"), 0);
    CDrawPath drawn;
    ASSERT_EQ(shapes.unit.BuildDevicePath(&drawn, CFloatMatrix()), 0);
    EXPECT_EQ(CountVerbs(drawn, PathVerb::kClose), 2);
    EXPECT_EQ(drawn.Data()->FillRule(), PathFillRule::kEvenOdd);
    ASSERT_TRUE(drawn.Data()->LastPoint(&last));
    EXPECT_EQ(last.x, 3); // the flat arc became a line; the closed one nothing
    EXPECT_EQ(CountVerbs(drawn, PathVerb::kLine), 4);

    EXPECT_EQ(shapes.unit.BuildDevicePath(nullptr, CFloatMatrix()), 1);
}

}  // namespace ORVIA_UNITY_ID
