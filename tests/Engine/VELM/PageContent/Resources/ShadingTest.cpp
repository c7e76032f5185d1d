/*
 * Checks axial, radial and triangle shadings from the XML they are read from to the pixels, device
 * records and XML they produce. Most tests build a resource part from short XML text, find a
 * shading by its ID, resolve its colour space and Function against that part, and then draw, query
 * or edit it. Drawing goes to small devices whose pixels, call counts or stored parameters are
 * then compared. Resolving comes before drawing, and a test that supplies its own Function sets it
 * after resolving. Edits are checked in the object itself and again in the written text or a
 * reloaded part.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Render/Device/Shading.h"
#include "Engine/VELM/PageContent/Expressions/Function.h"
#include "Engine/VELM/PageContent/Resources/Shading.h"
#include "support/render/CallLogDevice.h"
#include "support/render/PixelTarget.h"
#include "support/velm/VelmResRoundTrip.h"

namespace ORVIA_UNITY_ID {

namespace {

// A Function as the expression code will run it, standing in until that
// code exists: it swaps its first and last argument, or sets every lane of
// the first argument to a constant.
class CSwapFunction final : public CXEKFunction {
public:
    // A negative firstValue selects swapping, while zero or more selects the constant. So 0.0 is a
    // real constant: with four outputs it sets the first lane, alpha, to zero.
    explicit CSwapFunction(int outputs, double firstValue = -1) : m_outputs(outputs), m_first(firstValue) {}
    int GetInOutArgCount() const override { return m_outputs; }
    // Works in place on one array per channel, with count entries in each. With three channels r,
    // g, b the swap exchanges red and blue, so (255, 0, 0) becomes (0, 0, 255) and green stays.
    int RunOverArrays(double* const* channels, int channelCount, size_t count) override
    {
        // Counted before the failure check, so a failed call also shows up in runs and a test can
        // tell that the Function was really tried.
        ++runs;
        // The non-zero code is returned before a lane is touched, so the caller still has its
        // unmapped colours in the arrays.
        if (fail)
            return 7;
        for (size_t i = 0; i < count; ++i) {
            if (m_first >= 0)
                channels[0][i] = m_first;
            else
                std::swap(channels[0][i], channels[channelCount - 1][i]);
        }
        return 0;
    }
    int runs = 0;
    bool fail = false;

private:
    int m_outputs;
    double m_first;
};

// The real device over a pixel target, keeping the records the shadings
// hand it.
class CShadingRecordDevice final : public CDrawDevice {
public:
    // The target is a member and is built before the constructor body runs, so its buffer exists
    // by the time it is attached.
    CShadingRecordDevice() : target(64, 64) { AttachTarget(1, &target.buffer, 0, nullptr, nullptr); }
    void DrawAxialShading(const AxialShadingParams* params) override
    {
        // The parameter struct is copied before the base class draws, so a test can read it after
        // Draw has returned. The base call still paints, which keeps the real drawing path under
        // test.
        axial.push_back(*params);
        CDrawDevice::DrawAxialShading(params);
    }
    void DrawRadialShading(const RadialShadingParams* params) override
    {
        radial.push_back(*params);
        CDrawDevice::DrawRadialShading(params);
    }
    PixelTarget target;
    std::vector<AxialShadingParams> axial;
    std::vector<RadialShadingParams> radial;
};

// The three spaces differ in their number of channels: three for ID 1, four for ID 2 and one for
// ID 3. That is what the Function checks depend on. ID 5 is left undefined so that a test can
// refer to a space that does not exist.
const char kSpaces[] = "<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='8'/><ColorSpace ID='2' Type='ARGB' BitsPerComponent='8'/>"
                       "<ColorSpace ID='3' Type='GRAY' BitsPerComponent='8'/></ColorSpaces>";

// Function 30 has three arguments and 31 has four with alpha first, so they fit spaces 1 and 2
// respectively. The IDs stay clear of the colour spaces and shadings used in the same part.
std::string Functions()
{
    return "<Functions><Function ID='30' Name='three'><InOutArgs>[r g b]</InOutArgs><Expression>[set r 1]"
           "</Expression></Function><Function ID='31' Name='four'><InOutArgs>[a r g b]</InOutArgs>"
           "<Expression>[set r 1]</Expression></Function></Functions>";
}

// A horizontal axial shading across a 64-pixel device, red to blue.
std::string Axial(const std::string& attributes = "", const std::string& children = "<ColorSpace>1</ColorSpace>")
{
    // The attributes are pasted straight after EndPoint, so the caller's text must begin with a
    // space. The children replace the default as a whole, so a caller that adds a Function must
    // also repeat the ColorSpace element.
    return "<AxialShd ID='9' StartPoint='0 0' EndPoint='64 0'" + attributes + ">" + children +
           "<StartColor Value='R 255 0 0'/><EndColor Value='R 0 0 255'/></AxialShd>";
}

class ShadingTest : public VelmResRoundTripTest {
protected:
    // Finds the shading and resolves it in one step, ready for drawing; it returns null when the
    // ID or type does not match, so callers assert on the result. Tests that look at resolving
    // itself, or at unresolved objects, call Find directly.
    template <class T>
    T* Shading(const CXEKResourcePart& part, int32_t id)
    {
        auto* shading = Find<T>(part, id, kXEKKindShading);
        // Resolving takes a part that is not const, while the lookup takes a const one, hence the
        // cast.
        if (shading != nullptr)
            shading->ResolveResources(const_cast<CXEKResourcePart*>(&part));
        return shading;
    }
};

} // namespace

// The device receives the colours after the Function and then the unit's
// Alpha: probes at the start of a red-to-blue gradient over white.
TEST_F(ShadingTest, AxialColoursGoThroughTheFunctionThenAlpha)
{
    // The part holds no Functions, since the test puts its own objects into functionResource after
    // resolving.
    auto part = LoadPart(VelmResPartXml(std::string(kSpaces) + "<Shadings>" + Axial() + "</Shadings>"), 0x102);
    auto* axial = Shading<CXEKAxialShading>(*part, 9);
    ASSERT_NE(axial, nullptr);
    CSwapFunction swap(3);
    CSwapFunction failing(3);
    failing.fail = true;
    // Alpha blends over the white target: red at 0.5 keeps its red channel at 255, and green and
    // blue become 255 * 0.5, about 0x80, which gives 0xFFFF8080. With the swap the two ends change
    // places, and alpha is then applied to the swapped colours.
    const struct {
        CXEKFunction* function;
        float alpha;
        uint32_t start;
        uint32_t end;
    } cases[] = {{nullptr, 1.0f, 0xFFFF0000, 0xFF0000FF},
                 {nullptr, 0.5f, 0xFFFF8080, 0xFF8080FF},
                 {&swap, 1.0f, 0xFF0000FF, 0xFFFF0000},
                 {&swap, 0.5f, 0xFF8080FF, 0xFFFF8080},
                 // A Function that fails leaves the plain colours.
                 {&failing, 1.0f, 0xFFFF0000, 0xFF0000FF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alpha << " " << (c.function != nullptr));
        axial->functionResource = c.function;
        axial->alpha = c.alpha;
        // A fresh device for each case gives a white background again; otherwise the
        // half-transparent cases would blend over the previous gradient.
        CCallLogDevice device(64, 8);
        axial->Draw(&device, CFloatMatrix(), nullptr);
        // The axis is as long as the device is wide, so columns 0 and 63 lie next to its two ends.
        // One column is 1/64 of the gradient, about 4 of 255 levels, which the tolerance of 8
        // covers.
        EXPECT_TRUE(NearColor(device.target.At(0, 4), c.start, 8)) << std::hex << device.target.At(0, 4);
        EXPECT_TRUE(NearColor(device.target.At(63, 4), c.end, 8)) << std::hex << device.target.At(63, 4);
    }
    // Two cases use the swap and one the failing Function, so the counts show one run for each
    // Draw: the colours go through as arrays in a single call, not pixel by pixel.
    EXPECT_EQ(swap.runs, 2);
    EXPECT_EQ(failing.runs, 1);
}

// A four-output Function maps alpha too: here it makes the colours
// transparent, so nothing shows.
TEST_F(ShadingTest, FourOutputFunctionMapsAlpha)
{
    auto part = LoadPart(VelmResPartXml(std::string(kSpaces) + "<Shadings>" + Axial() + "</Shadings>"), 0x102);
    auto* axial = Shading<CXEKAxialShading>(*part, 9);
    ASSERT_NE(axial, nullptr);
    CSwapFunction clear(4, 0.0);
    axial->functionResource = &clear;
    CCallLogDevice device(64, 8);
    axial->Draw(&device, CFloatMatrix(), nullptr);
    // An alpha of zero at both ends leaves the white background exactly as it was, so no tolerance
    // is needed here.
    EXPECT_EQ(device.target.At(0, 4), 0xFFFFFFFFu);
    EXPECT_EQ(device.target.At(63, 4), 0xFFFFFFFFu);
}

// The colour space and the Function are found when a page object resolves
// the shading; what is missing or does not fit is dropped and logged once.
TEST_F(ShadingTest, ResourcesAreCheckedWhenResolved)
{
    // A Function that is found but has the wrong number of outputs keeps its ID and loses just the
    // resolved pointer, as with space 2 and Function 30. A Function that is missing has its ID
    // reset to 0. A missing colour space is also reset to 0, and the Function is then kept because
    // there is no channel count to compare it with.
    const struct {
        const char* children;
        const wchar_t* log;
        int32_t colorSpace;
        int32_t function;
        bool functionKept;
    } cases[] = {
        {"<ColorSpace>1</ColorSpace><Function>30</Function>", L"", 1, 30, true},
        {"<ColorSpace>2</ColorSpace><Function>31</Function>", L"", 2, 31, true},
        {"<ColorSpace>2</ColorSpace><Function>30</Function>", L"1:1074:@", 2, 30, false},
        {"<ColorSpace>3</ColorSpace><Function>30</Function>", L"1:1074:@", 3, 30, false},
        {"<ColorSpace>1</ColorSpace><Function>77</Function>", L"1:1074:@", 1, 0, false},
        {"<ColorSpace>5</ColorSpace><Function>30</Function>", L"2:1070:@", 0, 30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.children);
        // The Function written after the shading is found as well.
        auto part = LoadPart(
            VelmResPartXml(std::string(kSpaces) + "<Shadings>" + Axial("", c.children) + "</Shadings>" + Functions()),
            0x102);
        auto* axial = Find<CXEKAxialShading>(*part, 9, kXEKKindShading);
        ASSERT_NE(axial, nullptr);
        // Taking the count here limits the comparison to entries logged while resolving, leaving
        // out what loading may have added.
        const int before = m_context.GetDiagLog().GetCount();
        // Resolving twice is deliberate: the expected log has one entry, so a second page object
        // using the same shading must not report the problem again.
        axial->ResolveResources(part.get());
        axial->ResolveResources(part.get());
        EXPECT_EQ(DescribeFrom(before), c.log);
        EXPECT_EQ(axial->colorSpace, c.colorSpace);
        EXPECT_EQ(axial->function, c.function);
        EXPECT_EQ(axial->functionResource != nullptr, c.functionKept);
        // The start colour reads as opaque red in all the cases, even where the colour space is
        // missing or has another channel count.
        EXPECT_EQ(axial->startValue.GetColorWord(), 0xFFFF0000u);
    }
}

// A radial shading needs a matrix that keeps circles circles; its radii
// follow the scale and the ellipses' boxes make its bounds.
TEST_F(ShadingTest, RadialDrawsUnderUniformScalesOnly)
{
    auto part = LoadPart(VelmResPartXml(std::string(kSpaces) +
                                        "<Shadings><RadialShd ID='10'><ColorSpace>1</ColorSpace>"
                                        "<Ellipse Center='16 16' Radius='0'><Color Value='R 255 0 0'/></Ellipse>"
                                        "<Ellipse Center='16 16' Radius='8'><Color Value='R 0 0 255'/></Ellipse>"
                                        "</RadialShd></Shadings>"),
                         0x102);
    auto* radial = Shading<CXEKRadialShading>(*part, 10);
    ASSERT_NE(radial, nullptr);
    double bounds[4];
    // With no matrix the bounds stay in the shading's own units. The outer circle reaches 16 - 8 =
    // 8 and 16 + 8 = 24 on both axes, and the inner one of radius 0 adds nothing.
    EXPECT_TRUE(radial->ComputeBounds(nullptr, bounds));
    EXPECT_EQ(std::vector<double>(bounds, bounds + 4), (std::vector<double>{8, 8, 24, 24}));
    // At scale 1 the outer circle ends at x = 24, so column 23 is inside. At scale 2 the centre
    // moves to 32 and the radius grows to 16, so it ends at 48 and column 47 is inside. The last
    // matrix stretches x alone, which would turn the circles into ellipses, so no device call is
    // expected.
    const struct {
        CFloatMatrix matrix;
        bool drawn;
        int edge; // a pixel column just inside the outer circle
    } cases[] = {{CFloatMatrix(), true, 23}, {CFloatMatrix{2, 0, 0, 2, 0, 0}, true, 47}, {CFloatMatrix{2, 0, 0, 1, 0, 0}, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matrix.a + c.matrix.d);
        CCallLogDevice device(64, 64);
        radial->Draw(&device, c.matrix, nullptr);
        EXPECT_EQ(device.Count("DrawRadialShading"), c.drawn ? 1 : 0);
        if (!c.drawn)
            continue;
        const int centre = static_cast<int>(16 * c.matrix.a);
        // At scale 1 a single pixel is 1/8 of the radius, about 32 of 255 levels, so the pixel at
        // the centre may already have moved well away from pure red. The wide tolerance allows for
        // that.
        EXPECT_TRUE(NearColor(device.target.At(centre, centre), 0xFFFF0000, 40)) << std::hex << device.target.At(centre, centre);
        const uint32_t rim = device.target.At(c.edge, centre);
        // Column 23 lies 7 units from the centre, 7/8 of the way to blue or about 223, which is
        // above the limit of 192. Three columns further on the probe is outside the circle and
        // must still be white, since neither ellipse is extended.
        EXPECT_GT(rim & 0xFF, 0xC0u) << std::hex << rim;
        EXPECT_EQ(device.target.At(c.edge + 3, centre), 0xFFFFFFFFu);
    }
}

// A triangle shading puts each corner's colour at the corner's mapped
// point.
TEST_F(ShadingTest, TriangleCornersKeepTheirColours)
{
    auto part = LoadPart(VelmResPartXml(std::string(kSpaces) +
                                        "<Shadings><TriShd ID='11'><ColorSpace>1</ColorSpace>"
                                        "<Point Pos='0 0'><Color Value='R 255 0 0'/></Point>"
                                        "<Point Pos='32 0'><Color Value='R 0 255 0'/></Point>"
                                        "<Point Pos='0 32'><Color Value='R 0 0 255'/></Point></TriShd></Shadings>"),
                         0x102);
    auto* triangle = Shading<CXEKTriangleShading>(*part, 11);
    ASSERT_NE(triangle, nullptr);
    double bounds[4];
    EXPECT_TRUE(triangle->ComputeBounds(nullptr, bounds));
    EXPECT_EQ(std::vector<double>(bounds, bounds + 4), (std::vector<double>{0, 0, 32, 32}));
    CCallLogDevice device(64, 64);
    // The scale of 2 maps the corners to (0, 0), (64, 0) and (0, 64). Each probe sits a little
    // inside its corner, where the other two colours have begun to mix in; at (61, 1) green is at
    // about 61/64, or 243.
    triangle->Draw(&device, CFloatMatrix{2, 0, 0, 2, 0, 0}, nullptr);
    EXPECT_TRUE(NearColor(device.target.At(1, 1), 0xFFFF0000, 24)) << std::hex << device.target.At(1, 1);
    EXPECT_TRUE(NearColor(device.target.At(61, 1), 0xFF00FF00, 24)) << std::hex << device.target.At(61, 1);
    EXPECT_TRUE(NearColor(device.target.At(1, 61), 0xFF0000FF, 24)) << std::hex << device.target.At(1, 61);
    // The slanted edge is the line x + y = 64, and 60 + 60 is well beyond it, so this pixel shows
    // that the fill stops at the edge and does not cover the whole bounding box.
    EXPECT_EQ(device.target.At(60, 60), 0xFFFFFFFFu);
    // An invisible shading must stop before it reaches the device, so the test counts calls on a
    // second device instead of looking at pixels.
    triangle->invisible = true;
    CCallLogDevice hidden(64, 64);
    triangle->Draw(&hidden, CFloatMatrix(), nullptr);
    EXPECT_EQ(hidden.Count("DrawTriangleShading"), 0);
}

// A repeating gradient's period is measured in the unit's space; points
// too close to measure leave it unscaled instead of dividing by zero.
TEST_F(ShadingTest, RepeatPeriodFollowsTheMatrix)
{
    auto part = LoadPart(VelmResPartXml(std::string(kSpaces) + "<Shadings>" +
                                        Axial(" MapType='Repeat' MapUnit='8' Extend='3'") + "</Shadings>"),
                         0x102);
    auto* axial = Shading<CXEKAxialShading>(*part, 9);
    ASSERT_NE(axial, nullptr);
    // Shortening the axis to 32 units makes it 64 pixels long under the scale of 2, so four
    // periods of 16 pixels fit across the device.
    axial->endPoint = CDoubleVector(32, 0);
    // Under a scale of 2 one period spans 16 pixels: pixel 17 starts the
    // second period again near red, pixel 15 ends the first near blue.
    CCallLogDevice device(64, 8);
    axial->Draw(&device, CFloatMatrix{2, 0, 0, 2, 0, 0}, nullptr);
    // Columns 15 and 16 lie on either side of the seam between two periods. Column 15 is about
    // 15/16 through the first, so its blue is near 239, and column 16 starts again at red. Both
    // are above the limit of 208.
    EXPECT_GT((device.target.At(16, 4) >> 16) & 0xFF, 0xD0u) << std::hex << device.target.At(16, 4);
    EXPECT_GT(device.target.At(15, 4) & 0xFF, 0xD0u) << std::hex << device.target.At(15, 4);
    // Coinciding points draw nothing and do not fault.
    axial->endPoint = axial->startPoint;
    // With equal end points the length is zero before and after mapping, so the two lengths give
    // no usable ratio. Nothing is painted even though the shading is set to extend.
    CCallLogDevice point(64, 8);
    axial->Draw(&point, CFloatMatrix{2, 0, 0, 2, 0, 0}, nullptr);
    EXPECT_EQ(point.target.At(10, 4), 0xFFFFFFFFu);
}

// The period of a repeating shading is carried into device space by the
// change of the distance it runs along; ellipses with one centre have no
// such distance and keep their period, never a quotient of zeros.
TEST_F(ShadingTest, PeriodFollowsTheDistanceAndStaysFinite)
{
    auto part = LoadPart(VelmResPartXml(std::string(kSpaces) + "<Shadings>" +
                                        Axial(" MapType='Repeat' MapUnit='8'") +
                                        "<RadialShd ID='10' MapType='Reflect' MapUnit='3' Angle='10'>"
                                        "<ColorSpace>1</ColorSpace>"
                                        "<Ellipse Center='16 16' Radius='1'><Color Value='R 255 0 0'/></Ellipse>"
                                        "<Ellipse Center='16 16' Radius='8'><Color Value='R 0 0 255'/></Ellipse>"
                                        "</RadialShd></Shadings>"),
                         0x102);
    auto* axial = Shading<CXEKAxialShading>(*part, 9);
    auto* radial = Shading<CXEKRadialShading>(*part, 10);
    ASSERT_NE(axial, nullptr);
    ASSERT_NE(radial, nullptr);
    CShadingRecordDevice device;
    // The shift of 1 in x tells points from distances: the start becomes 0 * 2 + 1 = 1 and the end
    // 64 * 2 + 1 = 129, while the period is just 8 * 2 = 16.
    const CFloatMatrix twice{2, 0, 0, 2, 1, 0};
    axial->Draw(&device, twice, nullptr);
    radial->Draw(&device, twice, nullptr);
    ASSERT_EQ(device.axial.size(), 1u);
    EXPECT_DOUBLE_EQ(device.axial[0].period, 16);
    EXPECT_DOUBLE_EQ(device.axial[0].startX, 1);
    EXPECT_DOUBLE_EQ(device.axial[0].endX, 129);
    ASSERT_EQ(device.radial.size(), 1u);
    // Both centres are at (16, 16), so the distance between them is 0 and the period stays at 3
    // although the matrix doubles everything. The radii do follow the scale, from 1 and 8 to 2 and
    // 16.
    EXPECT_DOUBLE_EQ(device.radial[0].period, 3);
    EXPECT_EQ(device.radial[0].mapMode, 2);
    EXPECT_DOUBLE_EQ(device.radial[0].startRadius, 2);
    EXPECT_DOUBLE_EQ(device.radial[0].endRadius, 16);
    // A uniform scale does not turn the ellipses, so the angle of 10 must come through, apart from
    // small rounding.
    EXPECT_NEAR(device.radial[0].angle, 10, 1e-6);
    EXPECT_EQ(device.radial[0].endColor[0], 255); // blue, in the device's byte order
}

// Every kind writes back what it read, at each version; a radial shading
// read with three ellipses writes the two it draws, so the book it is
// saved into still loads.
TEST_F(ShadingTest, WritingRoundTrips)
{
    // The input covers non-default attributes, a third ellipse that must be dropped, and colours
    // with and without alpha, so that a value lost on the way shows up below.
    const std::string body =
        std::string(kSpaces) + "<Shadings>" +
        Axial(" MapType='Reflect' MapUnit='2.5' Extend='2' Name='ramp' Alpha='0.5'",
              "<ColorSpace>1</ColorSpace><Function>30</Function>") +
        "<RadialShd ID='10' MapType='Repeat' MapUnit='3' Eccentricity='0.5' Angle='30'><ColorSpace>1</ColorSpace>"
        "<Ellipse Center='1 2' Radius='1'><Color Value='R 1 2 3'/></Ellipse>"
        "<Ellipse Center='3 4' Radius='5' Extend='true'><Color Value='AR 128 4 5 6'/></Ellipse>"
        "<Ellipse Center='9 9' Radius='9'><Color Value='R 9 9 9'/></Ellipse></RadialShd>"
        "<TriShd ID='11'><ColorSpace>1</ColorSpace><Point Pos='0 0'><Color Value='R 1 0 0'/></Point>"
        "<Point Pos='1.5 0'><Color Value='R 0 1 0'/></Point><Point Pos='0 1'><Color Value='R 0 0 1'/></Point>"
        "</TriShd></Shadings>";
    for (const int32_t version : {0x100, 0x101, 0x102}) {
        SCOPED_TRACE(version);
        std::string text;
        auto part = RoundTrip(body, version, 16, &text);
        // The whole element is compared, which fixes the order of attributes and children as well
        // as their values. The input has its attributes in a different order and its colours
        // without brackets, so this is the writer's own form and not an echo of the input.
        EXPECT_NE(text.find("<AxialShd ID=\"9\" Name=\"ramp\" Alpha=\"0.5\" MapType=\"Reflect\" MapUnit=\"2.5\" "
                            "Extend=\"2\" StartPoint=\"0 0\" EndPoint=\"64 0\"><ColorSpace>1</ColorSpace>"
                            "<Function>30</Function><StartColor Value=\"[R 255 0 0]\"/>"
                            "<EndColor Value=\"[R 0 0 255]\"/></AxialShd>"),
                  std::string::npos)
            << text;
        auto* axial = Find<CXEKAxialShading>(*part, 9, kXEKKindShading);
        auto* radial = Find<CXEKRadialShading>(*part, 10, kXEKKindShading);
        auto* triangle = Find<CXEKTriangleShading>(*part, 11, kXEKKindShading);
        ASSERT_NE(axial, nullptr);
        ASSERT_NE(radial, nullptr);
        ASSERT_NE(triangle, nullptr);
        EXPECT_EQ(axial->mapType, 2);
        EXPECT_EQ(axial->extend, 2);
        ASSERT_EQ(radial->ellipse->size(), 2u);
        EXPECT_DOUBLE_EQ(radial->eccentricity, 0.5);
        EXPECT_DOUBLE_EQ(radial->angle, 30);
        EXPECT_TRUE((*radial->ellipse)[1]->extend);
        EXPECT_FALSE((*radial->ellipse)[0]->extend);
        EXPECT_DOUBLE_EQ((*radial->ellipse)[1]->radius, 5);
        radial->ResolveResources(part.get());
        triangle->ResolveResources(part.get());
        // Colour words are read after resolving. 'AR 128 4 5 6' carries its own alpha, 128 or
        // 0x80, giving 0x80040506, while the triangle's 'R 0 0 1' has none and reads as opaque.
        EXPECT_EQ((*radial->ellipse)[1]->value.GetColorWord(), 0x80040506u);
        EXPECT_DOUBLE_EQ(triangle->GetVertex(1)->pos.x, 1.5);
        EXPECT_EQ(triangle->GetVertex(2)->value.GetColorWord(), 0xFF000001u);
    }
    // Profile 1 leaves the Function out.
    std::string text;
    RoundTrip(body, 0x102, 1, &text);
    EXPECT_EQ(text.find("<Function>30</Function>"), std::string::npos) << text;
}

// Edits clamp what the device cannot take and are written; an index past
// the ellipses or points is refused.
TEST_F(ShadingTest, EditsAreCheckedAndWritten)
{
    auto part = LoadPart(VelmResPartXml(std::string(kSpaces) + "<Shadings>" + Axial() +
                                        "<RadialShd ID='10'><ColorSpace>1</ColorSpace>"
                                        "<Ellipse Center='0 0' Radius='1'><Color Value='R 1 1 1'/></Ellipse>"
                                        "<Ellipse Center='0 0' Radius='2'><Color Value='R 2 2 2'/></Ellipse>"
                                        "</RadialShd><TriShd ID='11'><ColorSpace>1</ColorSpace>"
                                        "<Point Pos='0 0'><Color Value='R 1 0 0'/></Point>"
                                        "<Point Pos='1 0'><Color Value='R 0 1 0'/></Point>"
                                        "<Point Pos='0 1'><Color Value='R 0 0 1'/></Point></TriShd></Shadings>"),
                         0x102);
    auto* axial = Find<CXEKAxialShading>(*part, 9, kXEKKindShading);
    auto* radial = Find<CXEKRadialShading>(*part, 10, kXEKKindShading);
    auto* triangle = Find<CXEKTriangleShading>(*part, 11, kXEKKindShading);
    ASSERT_NE(axial, nullptr);
    auto* axialEdit = static_cast<CXEKAxialShadingElement*>(axial->GetElement());
    // An unknown map type or extend value falls back to 0 and not to the nearest valid one: 3 and
    // 4 both become 0. Colour channels are limited to their range instead, so alpha 300 becomes
    // 255 and red -5 becomes 0, which gives 0xFF000A14.
    axialEdit->SetMapType(3);
    axialEdit->SetExtend(4);
    axialEdit->SetStartColor(300, -5, 10, 20);
    EXPECT_EQ(axial->mapType, 0);
    EXPECT_EQ(axial->extend, 0);
    EXPECT_EQ(axial->startValue.GetColorWord(), 0xFF000A14u);
    auto* radialEdit = static_cast<CXEKRadialShadingElement*>(radial->GetElement());
    // With two ellipses the valid indices are 0 and 1. The refused call must change nothing, which
    // the written text confirms: the radii there are the original 1 and the newly set 6.
    EXPECT_EQ(radialEdit->SetEllipseRadius(2, 5), CXEKShadingElement::kEllipseIndex);
    EXPECT_EQ(radialEdit->SetEllipseRadius(1, 6), 0);
    EXPECT_EQ(radialEdit->SetEllipseCenter(0, 3, 4), 0);
    auto* triangleEdit = static_cast<CXEKTriangleShadingElement*>(triangle->GetElement());
    EXPECT_EQ(triangleEdit->SetVertexPoint(3, 1, 1), CXEKShadingElement::kVertexIndex);
    EXPECT_EQ(triangleEdit->SetVertexColor(-1, 1, 1, 1, 1), CXEKShadingElement::kVertexIndex);
    EXPECT_EQ(triangleEdit->SetVertexColor(2, 255, 7, 8, 9), 0);
    const std::string text = Written(*part, 16, 0x102);
    // A colour set through an editor is written in the AR form with its alpha, even when it is
    // opaque. The map type is back at its default of 0, so its attribute is left out.
    EXPECT_NE(text.find("<StartColor Value=\"[AR 255 0 10 20]\"/>"), std::string::npos) << text;
    EXPECT_EQ(text.find("MapType="), std::string::npos) << text;
    EXPECT_NE(text.find("<Ellipse Center=\"3 4\" Radius=\"1\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<Ellipse Center=\"0 0\" Radius=\"6\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<Point Pos=\"0 1\"><Color Value=\"[AR 255 7 8 9]\"/></Point>"), std::string::npos) << text;
}

// Each kind's interfaces read the shading as loaded, and its editors,
// reached from the unit, its companion or any interface alike, change it:
// the part is marked modified and writes back what was set.
TEST_F(ShadingTest, InterfacesReadAndEditEachKind)
{
    const std::string body =
        std::string(kSpaces) + "<Shadings>" + Axial(" MapType='Repeat' MapUnit='8' Extend='3'") +
        "<RadialShd ID='10' MapType='Reflect' MapUnit='2' Eccentricity='0.5' Angle='30'><ColorSpace>1</ColorSpace>"
        "<Ellipse Center='1 2' Radius='3'><Color Value='R 1 2 3'/></Ellipse>"
        "<Ellipse Center='4 5' Radius='6' Extend='true'><Color Value='AR 128 4 5 6'/></Ellipse></RadialShd>"
        "<TriShd ID='11'><ColorSpace>1</ColorSpace><Point Pos='0 0'><Color Value='R 1 0 0'/></Point>"
        "<Point Pos='1.5 0'><Color Value='R 0 1 0'/></Point><Point Pos='0 1'><Color Value='R 0 0 1'/></Point>"
        "</TriShd></Shadings>";
    auto part = LoadPart(VelmResPartXml(body), 0x102);
    auto* axialUnit = Shading<CXEKAxialShading>(*part, 9);
    auto* radialUnit = Shading<CXEKRadialShading>(*part, 10);
    auto* triangleUnit = Shading<CXEKTriangleShading>(*part, 11);
    ASSERT_NE(axialUnit, nullptr);
    ASSERT_NE(radialUnit, nullptr);
    ASSERT_NE(triangleUnit, nullptr);

    // Each row pairs a unit with its shading type, the number of its type-specific interface and
    // the number of that type's editor. The loop then asks for the same interfaces from different
    // starting points and expects the same pointers.
    const struct {
        CXEKShading* unit;
        int type;
        int typeId;
        int editorId;
    } kinds[] = {{axialUnit, 0, 21, 101}, {radialUnit, 1, 59, 137}, {triangleUnit, 2, 80, 157}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.type);
        // QueryInterface hands back an untyped pointer, so this cast is valid just because the
        // number asked for belongs to the type cast to. A mismatched pair would compile and then
        // call through the wrong interface.
        auto* shading = static_cast<IXEKShading*>(k.unit->QueryInterface(IXEKShading::kInterfaceId));
        ASSERT_NE(shading, nullptr);
        EXPECT_EQ(shading->GetShadingType(), k.type);
        void* typeInterface = k.unit->QueryInterface(k.typeId);
        auto* shadingEditor = static_cast<IXEKShadingEditor*>(k.unit->QueryInterface(IXEKShadingEditor::kInterfaceId));
        void* editor = k.unit->QueryInterface(k.editorId);
        ASSERT_NE(typeInterface, nullptr);
        ASSERT_NE(shadingEditor, nullptr);
        ASSERT_NE(editor, nullptr);
        auto* companion = dynamic_cast<CXEKShadingElement*>(k.unit->GetElement());
        ASSERT_NE(companion, nullptr);
        EXPECT_EQ(companion->QueryInterface(71), shading);
        EXPECT_EQ(companion->QueryInterface(k.typeId), typeInterface);
        EXPECT_EQ(companion->QueryInterface(148), shadingEditor);
        EXPECT_EQ(companion->QueryInterface(k.editorId), editor);
        // The cast to the base matters: with several bases the address of a base part can differ
        // from that of the whole object, and an untyped pointer is compared by address alone.
        EXPECT_EQ(companion->QueryInterface(122), static_cast<CXEKGraphicUnitElement*>(companion));
        EXPECT_EQ(shading->QueryInterface(k.editorId), editor);
        EXPECT_EQ(shadingEditor->QueryInterface(k.typeId), typeInterface);
        EXPECT_EQ(shading->QueryInterface(44), static_cast<CXEKGraphicUnit*>(k.unit));
    }

    auto* axial = static_cast<IXEKAxialShading*>(axialUnit->QueryInterface(IXEKAxialShading::kInterfaceId));
    EXPECT_EQ(axial->GetMapType(), 1);
    EXPECT_DOUBLE_EQ(axial->GetMapUnit(), 8.0);
    EXPECT_EQ(axial->GetExtend(), 3);
    // The outputs start at -1 so that a getter which writes nothing cannot pass by accident. The
    // arrays below are filled in the order alpha, red, green, blue.
    double x = -1, y = -1;
    axial->GetEndPoint(&x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(64.0, 0.0));
    int argb[4] = {-1, -1, -1, -1};
    axial->GetStartColor(&argb[0], &argb[1], &argb[2], &argb[3]);
    EXPECT_EQ(std::vector<int>(argb, argb + 4), (std::vector<int>{255, 255, 0, 0}));

    auto* radial = static_cast<IXEKRadialShading*>(radialUnit->QueryInterface(IXEKRadialShading::kInterfaceId));
    EXPECT_EQ(radial->GetMapType(), 2);
    EXPECT_DOUBLE_EQ(radial->GetEccentricity(), 0.5);
    EXPECT_DOUBLE_EQ(radial->GetAngle(), 30.0);
    ASSERT_EQ(radial->GetEllipseCenter(0, &x, &y), 0);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(1.0, 2.0));
    double radius = 0;
    bool extend = false;
    // Any index but 0 reads the second ellipse.
    ASSERT_EQ(radial->GetEllipseRadius(5, &radius), 0);
    EXPECT_DOUBLE_EQ(radius, 6.0);
    ASSERT_EQ(radial->GetEllipseExtend(-1, &extend), 0);
    EXPECT_TRUE(extend);
    ASSERT_EQ(radial->GetEllipseColor(1, &argb[0], &argb[1], &argb[2], &argb[3]), 0);
    EXPECT_EQ(std::vector<int>(argb, argb + 4), (std::vector<int>{128, 4, 5, 6}));

    auto* triangle =
        static_cast<IXEKTriangleShading*>(triangleUnit->QueryInterface(IXEKTriangleShading::kInterfaceId));
    // Index 7 is past the last point and reads the third one, (0, 1), while a negative index
    // returns a code and leaves the -9 markers in place. GetVertexColor is stricter and refuses an
    // index of 3.
    const struct {
        int index;
        int result;
        double x;
        double y;
    } points[] = {{1, 0, 1.5, 0}, {7, 0, 0, 1}, {-1, CXEKTriangleShadingInterface::kNoVertex, -9, -9}};
    for (const auto& p : points) {
        x = y = -9;
        EXPECT_EQ(triangle->GetVertexPoint(p.index, &x, &y), p.result);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(p.x, p.y)) << p.index;
    }
    ASSERT_EQ(triangle->GetVertexColor(2, &argb[0], &argb[1], &argb[2], &argb[3]), 0);
    EXPECT_EQ(std::vector<int>(argb, argb + 4), (std::vector<int>{255, 0, 0, 1}));
    // Past the third point a colour is refused and the outputs stay.
    EXPECT_EQ(triangle->GetVertexColor(3, &argb[0], &argb[1], &argb[2], &argb[3]),
              CXEKTriangleShadingInterface::kNoVertex);
    EXPECT_EQ(std::vector<int>(argb, argb + 4), (std::vector<int>{255, 0, 0, 1}));

    // Loading, resolving, querying and reading must all leave the part unmodified. Checking this
    // just before the first edit ties the later change of the flag to the editors.
    EXPECT_FALSE(part->IsModified());
    auto* axialEditor = static_cast<IXEKAxialShadingEditor*>(axialUnit->QueryInterface(101));
    axialEditor->SetMapType(2);
    axialEditor->SetEndPoint(32, 8);
    axialEditor->SetEndColor(255, 0, 128, 0);
    auto* radialEditor = static_cast<IXEKRadialShadingEditor*>(radialUnit->QueryInterface(137));
    radialEditor->SetAngle(45);
    EXPECT_EQ(radialEditor->SetEllipseRadius(1, 1), 0);
    EXPECT_EQ(radialEditor->SetEllipseExtend(0, true), 0);
    // The setters do not share the getters' leniency: index 2 would read the second ellipse, but
    // writing to it is refused so that an edit cannot land on the wrong one.
    EXPECT_EQ(radialEditor->SetEllipseCenter(2, 0, 0), CXEKShadingElement::kEllipseIndex);
    // The second ellipse shrank inside the first one's reach.
    EXPECT_DOUBLE_EQ(radialUnit->GetBounds()[2], 5.0);
    auto* triangleEditor = static_cast<IXEKTriangleShadingEditor*>(triangleUnit->QueryInterface(157));
    EXPECT_EQ(triangleEditor->SetVertexPoint(0, 2, 3), 0);
    EXPECT_EQ(triangleEditor->SetVertexColor(1, 255, 9, 9, 9), 0);
    EXPECT_TRUE(part->IsModified());

    const std::string text = Written(*part, 16, 0x102);
    // The written text is loaded as a second part under another path, and the unit pointers are
    // moved over to it. From here on the checks see what was saved, not the edited objects still
    // held by the first part.
    auto again = LoadPart(text, 0x102, 16, nullptr, L"/Doc_0/Res2.xml");
    axialUnit = Shading<CXEKAxialShading>(*again, 9);
    radialUnit = Shading<CXEKRadialShading>(*again, 10);
    triangleUnit = Shading<CXEKTriangleShading>(*again, 11);
    ASSERT_NE(axialUnit, nullptr) << text;
    ASSERT_NE(radialUnit, nullptr) << text;
    ASSERT_NE(triangleUnit, nullptr) << text;
    axial = static_cast<IXEKAxialShading*>(axialUnit->QueryInterface(IXEKAxialShading::kInterfaceId));
    EXPECT_EQ(axial->GetMapType(), 2);
    axial->GetEndPoint(&x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(32.0, 8.0));
    axial->GetEndColor(&argb[0], &argb[1], &argb[2], &argb[3]);
    EXPECT_EQ(std::vector<int>(argb, argb + 4), (std::vector<int>{255, 0, 128, 0}));
    radial = static_cast<IXEKRadialShading*>(radialUnit->QueryInterface(IXEKRadialShading::kInterfaceId));
    EXPECT_DOUBLE_EQ(radial->GetAngle(), 45.0);
    ASSERT_EQ(radial->GetEllipseRadius(1, &radius), 0);
    EXPECT_DOUBLE_EQ(radius, 1.0);
    // The earlier read left this true, so it is reset first; otherwise a getter that wrote nothing
    // would still pass.
    extend = false;
    ASSERT_EQ(radial->GetEllipseExtend(0, &extend), 0);
    EXPECT_TRUE(extend);
    triangle = static_cast<IXEKTriangleShading*>(triangleUnit->QueryInterface(IXEKTriangleShading::kInterfaceId));
    ASSERT_EQ(triangle->GetVertexPoint(0, &x, &y), 0);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(2.0, 3.0));
    ASSERT_EQ(triangle->GetVertexColor(1, &argb[0], &argb[1], &argb[2], &argb[3]), 0);
    EXPECT_EQ(std::vector<int>(argb, argb + 4), (std::vector<int>{255, 9, 9, 9}));
}

// A shading short of its ellipses or points answers the indexed getters
// with a code and leaves the outputs alone.
TEST(ShadingInterfaceTest, MissingEntriesAreReportedNotRead)
{
    // The shading is built directly, without a part or XML, so it has no ellipses at all. Even
    // index 0, valid for a loaded shading, must then give the code and leave the radius at -1.
    CXEKRadialShading radial;
    auto* ellipses = static_cast<IXEKRadialShading*>(radial.QueryInterface(IXEKRadialShading::kInterfaceId));
    double radius = -1;
    EXPECT_EQ(ellipses->GetEllipseRadius(0, &radius), CXEKRadialShadingInterface::kNoEllipse);
    EXPECT_EQ(radius, -1);
    CXEKTriangleShading triangle;
    auto* points = static_cast<IXEKTriangleShading*>(triangle.QueryInterface(IXEKTriangleShading::kInterfaceId));
    double x = -1, y = -1;
    EXPECT_EQ(points->GetVertexPoint(0, &x, &y), CXEKTriangleShadingInterface::kNoVertex);
    EXPECT_EQ(x, -1);
}

}  // namespace ORVIA_UNITY_ID
