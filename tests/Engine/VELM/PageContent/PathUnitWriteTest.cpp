// Path units written back: abbreviated data from 1.1 on, one element per
// operation in 1.0 (what 1.0 lacks becoming lines and curves that draw the
// same), and the path's own attributes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "support/render/DeviceOnTarget.h"
#include "support/velm/VelmResRoundTrip.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

// Saves through the unit's companion element, so each call runs the same writer path as a document
// save. The save's code comes back through result; calls that look only at the text leave it null.
std::string PathXml(CXEKPathUnit& unit, int32_t profile, int32_t version, int* result = nullptr)
{
    return VelmWrittenXml(
        L"Path", [&](CXMLWriter* writer) { return unit.EnsureElement()->Save(writer, profile, version); }, result);
}

// The text between the Path tags.
std::string Body(const std::string& xml)
{
    // The first '>' ends the opening tag, attributes included, and the last "</Path>" starts the
    // closing one. A self-closed "<Path/>" has no closing tag, so the whole text is returned and a
    // failed comparison shows it.
    const size_t open = xml.find('>');
    const size_t close = xml.rfind("</Path>");
    return open == std::string::npos || close == std::string::npos ? xml : xml.substr(open + 1, close - open - 1);
}

// One input with its expected text in both forms: abbreviated for versions 0x101 and 0x102,
// elements for 0x100 in profile 16.
struct FormCase {
    const wchar_t* data;
    const char* abbreviated;
    const char* elements;
};

TEST(PathUnitWriteTest, EachOperationHasBothWrittenForms)
{
    // Numbers are cut to three decimals (0.12345 becomes 0.123) and runs of spaces to one. Equal
    // radii share one entry, "[5]", and a negative radius keeps its sign in the abbreviated form
    // but loses it in the element, so -5 7 gives "[5 7]". A rectangle has no element of its own: R
    // 1 2 3 4 becomes lines through the far corner 4 6, which is 1 + 3 and 2 + 4.
    const FormCase cases[] = {
        {L"S 0 0 L 10.5 20 C", "S 0 0 L 10.5 20 C", "<Start>0 0</Start><Line>10.5 20</Line><Close>true</Close>"},
        {L"S  1 2   M 3.25 4", "S 1 2 M 3.25 4", "<Start>1 2</Start><Current>3.25 4</Current>"},
        {L"S 0.12345 -2.5 Q 1 2 3 4", "S 0.123 -2.5 Q 1 2 3 4",
         "<Start>0.123 -2.5</Start><QuadraticBezier Point1=\"1 2\" Point2=\"3 4\"/>"},
        {L"S 0 0 B 1 2 3 4 5 6", "S 0 0 B 1 2 3 4 5 6",
         "<Start>0 0</Start><CubicBezier Point1=\"1 2\" Point2=\"3 4\" Point3=\"5 6\"/>"},
        {L"S 0 0 A 5 5 30 1 0 10 0", "S 0 0 A 5 5 30 1 0 10 0",
         "<Start>0 0</Start><Arc EndPoint=\"10 0\" EllipseSize=\"[5]\" RotationAngle=\"30\" LargeArc=\"true\" "
         "SweepDirection=\"false\"/>"},
        {L"S 0 0 A -5 7 0 0 1 10 0", "S 0 0 A -5 7 0 0 1 10 0",
         "<Start>0 0</Start><Arc EndPoint=\"10 0\" EllipseSize=\"[5 7]\" RotationAngle=\"0\" LargeArc=\"false\" "
         "SweepDirection=\"true\"/>"},
        {L"R 1 2 3 4", "R 1 2 3 4",
         "<Start>1 2</Start><Line>4 2</Line><Line>4 6</Line><Line>1 6</Line><Close>true</Close>"},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.data));
        CXEKPathUnit unit;
        ASSERT_EQ(unit.SetAbbreviatedData(c.data), 0);
        const std::string data = std::string("<AbbreviatedData>") + c.abbreviated + "</AbbreviatedData>";
        EXPECT_EQ(Body(PathXml(unit, 16, 0x101)), data);
        EXPECT_EQ(Body(PathXml(unit, 16, 0x102)), data);
        EXPECT_EQ(Body(PathXml(unit, 16, 0x100)), c.elements);
        // The written text reads back as the same operations.
        CXEKPathUnit again;
        const std::wstring wide(c.abbreviated, c.abbreviated + std::char_traits<char>::length(c.abbreviated));
        ASSERT_EQ(again.SetAbbreviatedData(wide.c_str()), 0);
        // Only the opcodes are compared, because the coordinates may differ after rounding.
        EXPECT_EQ(again.GetOpcodes(), unit.GetOpcodes());
    }
}

// The ellipse, and in a profile other than the full one the arc, have no
// element in 1.0: they are written as curves of a figure.
TEST(PathUnitWriteTest, ShapesWithoutElementsBecomeCurves)
{
    CXEKPathUnit ellipse;
    ASSERT_EQ(ellipse.SetAbbreviatedData(L"E 10 10 5 0 0"), 0);
    const std::string form = Body(PathXml(ellipse, 16, 0x100));
    // With position 0, rfind matches only at the very start. The figure starts at 15 10: the
    // centre's x of 10 plus the radius 5.
    EXPECT_EQ(form.rfind("<Start>15 10</Start>", 0), 0u) << form;
    EXPECT_EQ(form.find("Ellipse"), std::string::npos);
    size_t curves = 0;
    for (size_t at = form.find("<CubicBezier"); at != std::string::npos; at = form.find("<CubicBezier", at + 1))
        ++curves;
    EXPECT_EQ(curves, 4u);
    EXPECT_NE(form.find("<Close>true</Close>"), std::string::npos);

    CXEKPathUnit arc;
    // The first arc is an ordinary half circle. The second has an x radius of 0 and must come out
    // as a straight line to its end point, 20 0. The third ends where it starts.
    ASSERT_EQ(arc.SetAbbreviatedData(L"S 0 0 A 5 5 0 0 1 10 0 A 0 5 0 0 1 20 0 A 5 5 0 0 1 20 0"), 0);
    const std::string basic = Body(PathXml(arc, 1, 0x100));
    EXPECT_EQ(basic.find("<Arc"), std::string::npos);
    // The "/>" in front ties the line to the curve element before it, so the order of the
    // operations is checked too.
    EXPECT_NE(basic.find("/><Line>20 0</Line>"), std::string::npos) << basic;
    EXPECT_NE(Body(PathXml(arc, 16, 0x100)).find("<Arc"), std::string::npos);
}

TEST(PathUnitWriteTest, AttributesAndFailures)
{
    // Values that are implied are left out: no fill, a stroke, rule 1. The last case shows that
    // rule 2 is also left out when the path is not filled.
    struct Case {
        bool fill;
        bool stroke;
        int rule;
        const char* start;
    } cases[] = {
        {false, true, 1, "<Path ID=\"3\">"},
        {true, true, 1, "<Path ID=\"3\" Fill=\"true\">"},
        {true, true, 2, "<Path ID=\"3\" Fill=\"true\" Rule=\"Even-Odd\">"},
        {false, false, 2, "<Path ID=\"3\" Stroke=\"false\">"},
    };
    for (const Case& c : cases) {
        CXEKPathUnit unit;
        unit.id = 3;
        unit.fill = c.fill;
        unit.stroke = c.stroke;
        unit.rule = c.rule;
        ASSERT_EQ(unit.SetAbbreviatedData(L"S 0 0 L 1 1"), 0);
        const std::string xml = PathXml(unit, 16, 0x102);
        EXPECT_EQ(xml.rfind(std::string(c.start) + "<AbbreviatedData>", 0), 0u) << xml;
    }

    CXEKPathUnit bad;
    // This only stores the text. It is read when the unit is first saved, which is where the error
    // for a path without a start point appears.
    bad.SetAbbreviatedDataText(L"L 1 1");
    int result = 0;
    const std::string xml = PathXml(bad, 16, 0x102, &result);
    EXPECT_EQ(result, 1062);
    EXPECT_EQ(xml, "<Path/>");
    // Prepared before, with nothing read: the writer has no operations.
    PathXml(bad, 16, 0x102, &result);
    EXPECT_EQ(result, CXEKPathUnitElement::kNoOperations);
    // The writer is checked before the operations: this unit still has none, yet the null argument
    // is what gets reported.
    EXPECT_EQ(bad.EnsureElement()->Save(nullptr, 16, 0x102), EngineResult::kInvalidArgument);
}

// The companion's edits reach the unit, recompute its bounds (once per
// update) and leave the unit modified.
TEST(PathUnitWriteTest, CompanionEditsUpdateBounds)
{
    CXEKPathUnit unit;
    unit.MarkPrepared();
    CXEKPathUnitElement* element = unit.EnsureElement();
    ASSERT_EQ(static_cast<void*>(element), unit.QueryInterface(133));
    EXPECT_EQ(unit.QueryInterface(55), &unit);
    // Left, top, right, bottom: the rectangle starts at the left and top
    // given and spans the distances to the others.
    EXPECT_EQ(element->AddRect(10, 20, 4, 8), 0);
    // The height is the distance from 20 to 8, so the bottom is 20 + 12 = 32. Likewise the right
    // edge is 10 + 6 = 16, the value expected below.
    EXPECT_EQ(unit.bounds[0], 10);
    EXPECT_EQ(unit.bounds[3], 32);
    element->BeginUpdate();
    EXPECT_EQ(element->AddLine(50, 50), 0);
    // The line to 50 50 is already added, but the bounds stay stale until the update ends.
    EXPECT_EQ(unit.bounds[2], 16);
    element->EndUpdate();
    EXPECT_EQ(unit.bounds[2], 50);
    // Left and right are equal, so the width is 0 and the rectangle is refused.
    EXPECT_EQ(element->AddRect(0, 0, 0, 5), 1063);
    EXPECT_EQ(element->SetStartPoint(1, 1), CXEKPathUnit::kStartNotFirst);
    element->Clear();
    EXPECT_EQ(unit.GetOpCount(), 0);
}

class PathUnitRoundTripTest : public VelmResRoundTripTest {};

// Pixels of the unit filled and stroked in black on white.
std::vector<uint32_t> Drawn(CXEKPathUnit& unit)
{
    DeviceOnTarget on(120, 120);
    // The matrix doubles the size and shifts by 10, so a coordinate of 50 lands at pixel 110,
    // inside the 120 pixel target.
    unit.Draw(&on.device, CFloatMatrix{2, 0, 0, 2, 10, 10}, nullptr);
    return on.target.pixels;
}

// Written in 1.0 and read again, a path of rectangles, ellipses and arcs
// draws as it did.
TEST_F(PathUnitRoundTripTest, TheElementFormDrawsTheSame)
{
    const char* body = "<Paths><Path ID='1' Fill='true'><AbbreviatedData>R 2 2 10 6 E 30 30 12 0.3 20 "
                       "S 5 40 L 20 40 A 6 4 10 1 1 20 50 L 5 50 C S 40 5 A 8 8 0 0 0 50 15 L 40 15 C"
                       "</AbbreviatedData></Path></Paths>";
    // Profile 1 writes the arcs as curves and profile 16 keeps them as elements, so both routes
    // are compared with the original.
    for (const int profile : {1, 16}) {
        SCOPED_TRACE(profile);
        auto part = LoadPart(VelmResPartXml(body), 0x102, 16);
        auto* original = Find<CXEKPathUnit>(*part, 1, kXEKKindPath);
        ASSERT_NE(original, nullptr);
        EXPECT_FALSE(original->IsPrepared());
        const std::string written = Written(*part, profile, 0x100);
        EXPECT_EQ(written.find("AbbreviatedData"), std::string::npos);
        auto again = LoadPart(written, 0x100, profile, nullptr, L"/Doc_0/Res2.xml");
        auto* copy = Find<CXEKPathUnit>(*again, 1, kXEKKindPath);
        ASSERT_NE(copy, nullptr);
        // Element operations are prepared as their element ends.
        EXPECT_TRUE(copy->IsPrepared());
        EXPECT_EQ(copy->operations, nullptr);
        const std::vector<uint32_t> a = Drawn(*original);
        const std::vector<uint32_t> b = Drawn(*copy);
        int differ = 0;
        int ink = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            differ += a[i] != b[i];
            ink += a[i] != 0xFFFFFFFF;
        }
        // Without a minimum of ink, two blank drawings would pass as equal.
        EXPECT_GT(ink, 1500);
        // Up to 2% of the inked pixels may differ, since rounded coordinates and curves standing
        // in for arcs can shift edge pixels.
        EXPECT_LT(differ, ink / 50) << differ << " of " << ink;
    }
}

TEST_F(PathUnitRoundTripTest, AbbreviatedDataComesBackUnchanged)
{
    std::string text;
    // The text is already as the writer forms it, with single spaces and at most three decimals,
    // so it can be compared exactly.
    const char* data = "S 0 0 L 10.5 20 A 5 7 30 1 0 3 4 Q 1 2 3 4 B 1 2 3 4 5 6 C R 1 2 3 4 E 1 2 3 0.5 45";
    auto part = RoundTrip(std::string("<Paths><Path ID='3' Fill='true' Rule='Even-Odd'><AbbreviatedData>") + data +
                              "</AbbreviatedData></Path></Paths>",
                          0x102, 16, &text);
    EXPECT_NE(text.find(std::string("<AbbreviatedData>") + data + "</AbbreviatedData>"), std::string::npos) << text;
    auto* unit = Find<CXEKPathUnit>(*part, 3, kXEKKindPath);
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->fill);
    EXPECT_EQ(unit->rule, 2);
    EXPECT_EQ(unit->Prepare(), 0);
    // Each letter counts as one operation, the rectangle and the ellipse included: S, L, A, Q, B,
    // C, R and E.
    EXPECT_EQ(unit->GetOpCount(), 8);
}

}  // namespace ORVIA_UNITY_ID
