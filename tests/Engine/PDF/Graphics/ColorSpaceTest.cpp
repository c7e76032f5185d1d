/*
 * Checks how PDF colour space values become colour space objects and how those convert components
 * to RGB, gray and CMYK. Each test builds a PDF value, passes it to Create and holds the result in
 * a Space, which keeps one reference and wraps the conversions. An engine scope set up before the
 * first Create decides how DeviceCMYK converts: with NoTable it uses a formula, with the build's
 * resource root it goes through the shared lookup table. The composite spaces are checked through
 * the device space beneath them, so their expected colours follow from the device tests.
 */
#include "Engine/PDF/Graphics/ColorSpace.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "Engine/PDF/Graphics/CIEColorSpace.h"
#include "Engine/PDF/Graphics/CmykToRgb.h"
#include "Engine/PDF/Graphics/DeviceColorSpace.h"
#include "Engine/PDF/Graphics/SpecialColorSpace.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfEngineScope.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

namespace N = DPKNames;

// Holds one reference, as every holder of a space does.
class Space {
public:
    // Create hands out a space whose count is still 0, as the ReferenceCounts test shows, so this
    // AddRef takes the first reference. A null space is accepted, which lets tests wrap a refused
    // value and ask only whether it is there.
    explicit Space(CDPKColorSpace* space) : m_space(space)
    {
        if (m_space != nullptr)
            m_space->AddRef();
    }
    // A copy would share the pointer without a reference of its own, and the second destructor
    // would release once too often.
    Space(const Space&) = delete;
    Space& operator=(const Space&) = delete;
    ~Space()
    {
        if (m_space != nullptr)
            m_space->Release();
    }
    CDPKColorSpace* operator->() const { return m_space; }
    CDPKColorSpace* get() const { return m_space; }
    explicit operator bool() const { return m_space != nullptr; }

    std::array<double, 3> RGB(std::vector<double> components, int force = 0) const
    {
        // Spaces of up to eight components can be made, so padding with zeros to eight lets a test
        // name just the components it cares about without the conversion reading past the end.
        components.resize(8, 0);
        // No expected colour is negative, so a channel that the conversion left unwritten shows up
        // as -1.
        std::array<double, 3> rgb{-1, -1, -1};
        m_space->ToRGB(components.data(), rgb.data(), force);
        return rgb;
    }
    double Gray(std::vector<double> components) const
    {
        components.resize(8, 0);
        double gray = -1;
        m_space->ToGray(components.data(), &gray);
        return gray;
    }
    std::array<double, 4> CMYK(std::vector<double> components) const
    {
        components.resize(8, 0);
        std::array<double, 4> cmyk{-1, -1, -1, -1};
        m_space->ToCMYK(components.data(), cmyk.data());
        return cmyk;
    }

private:
    CDPKColorSpace* m_space;
};

// Returns the space without a reference; the caller has to take one, usually by wrapping the
// result in a Space.
CDPKColorSpace* Create(const CDPKValue& value) { return CDPKColorSpace::Create(value); }

void ExpectRGB(const std::array<double, 3>& got, double r, double g, double b, double tolerance = 1e-12)
{
    EXPECT_NEAR(got[0], r, tolerance);
    EXPECT_NEAR(got[1], g, tolerance);
    EXPECT_NEAR(got[2], b, tolerance);
}

// A resource root without the CMYK table: DeviceCMYK uses its formula.
class NoTable {
public:
    NoTable() : m_engine(m_folder.Path() + "/") {}

private:
    // The folder must be declared before the engine scope: members are built in this order, and
    // the scope's constructor argument reads the folder's path. Destruction runs the other way, so
    // the folder outlives the scope.
    ScratchFolder m_folder;
    PdfEngineScope m_engine;
};

TEST(ColorSpaceTest, FactoryNamesAndArrays)
{
    NoTable engine;
    // A missing or null value falls back to DeviceGray, while an unknown name, a number or a
    // string gives no space. Families that need parameters, such as Indexed or CalGray, are
    // refused as bare names. Elements behind a device name in an array are ignored.
    const struct {
        CDPKValue value;
        int family; // -1: null
        int components;
    } cases[] = {
        {CDPKValue::None(), kDPKFamilyDeviceGray, 1},
        {CDPKValue::Null(), kDPKFamilyDeviceGray, 1},
        {PdfName(N::G), kDPKFamilyDeviceGray, 1},
        {PdfName(N::DeviceGray), kDPKFamilyDeviceGray, 1},
        {PdfName(N::RGB), kDPKFamilyDeviceRGB, 3},
        {PdfName(N::DeviceRGB), kDPKFamilyDeviceRGB, 3},
        {PdfName(N::CMYK), kDPKFamilyDeviceCMYK, 4},
        {PdfName(N::DeviceCMYK), kDPKFamilyDeviceCMYK, 4},
        {PdfName(N::Pattern), kDPKFamilyPattern, 0},
        {PdfName(N::Indexed), -1, 0},
        {PdfName(N::I), -1, 0},
        {PdfName(N::CalGray), -1, 0},
        {PdfName(N::ICCBased), -1, 0},
        {PdfName(N::Type), -1, 0},
        {PdfArrayOf({PdfName(N::DeviceRGB), PdfInteger(5)}), kDPKFamilyDeviceRGB, 3},
        {PdfArrayOf({PdfName(N::G)}), kDPKFamilyDeviceGray, 1},
        {PdfArrayOf({PdfName(N::CMYK), PdfName(N::None), PdfName(N::None)}), kDPKFamilyDeviceCMYK, 4},
        {PdfArrayOf({PdfName(N::Pattern)}), kDPKFamilyPattern, 0},
        {PdfArrayOf({PdfName(N::Type)}), -1, 0},
        {PdfArrayOf({PdfInteger(1)}), -1, 0},
        {PdfArrayOf({}), -1, 0},
        {PdfInteger(3), -1, 0},
        {PdfStringOf("DeviceRGB"), -1, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Space space(Create(cases[i].value));
        if (cases[i].family < 0) {
            EXPECT_FALSE(space) << i;
            continue;
        }
        ASSERT_TRUE(space) << i;
        EXPECT_EQ(space->GetFamily(), cases[i].family) << i;
        EXPECT_EQ(space->GetComponentCount(), cases[i].components) << i;
    }
}

TEST(ColorSpaceTest, ReferenceCounts)
{
    // Held as a raw pointer rather than in a Space, whose own reference would shift each of the
    // counts by one.
    CDPKColorSpace* space = Create(PdfName(N::DeviceRGB));
    EXPECT_EQ(space->AddRef(), 1);
    EXPECT_EQ(space->AddRef(), 2);
    EXPECT_EQ(space->Release(), 1);
    EXPECT_EQ(space->Release(), 0);
}

TEST(ColorSpaceTest, DeviceGrayAndRGB)
{
    NoTable engine;
    Space gray(Create(PdfName(N::G)));
    ExpectRGB(gray.RGB({0.25}), 0.25, 0.25, 0.25);
    ExpectRGB(gray.RGB({1.5}), 1, 1, 1);
    EXPECT_EQ(gray.Gray({-0.5}), 0);
    const auto k = gray.CMYK({0.25});
    EXPECT_EQ(k[0], 0);
    EXPECT_EQ(k[2], 0);
    // Gray turns into black ink alone: K = 1 - 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(k[3], 0.75);

    Space rgb(Create(PdfName(N::RGB)));
    ExpectRGB(rgb.RGB({-1, 0.5, 2}), 0, 0.5, 1);
    // Gray is weighted 0.299 red, 0.587 green and 0.114 blue; pure red shows the first weight, and
    // white shows that they add up to 1.
    EXPECT_DOUBLE_EQ(rgb.Gray({1, 0, 0}), 0.299);
    EXPECT_DOUBLE_EQ(rgb.Gray({1, 1, 1}), 1);
    // Black is the smallest of the three complements and is taken out of the others: 1 - rgb gives
    // 0.8, 0.5, 0.1, so K = 0.1, C = 0.7, M = 0.4 and Y = 0.
    const auto cmyk = rgb.CMYK({0.2, 0.5, 0.9});
    EXPECT_NEAR(cmyk[0], 0.7, 1e-12);
    EXPECT_NEAR(cmyk[1], 0.4, 1e-12);
    EXPECT_NEAR(cmyk[2], 0, 1e-12);
    EXPECT_NEAR(cmyk[3], 0.1, 1e-12);
    // NaN components clamp to 0 like anything below the range.
    ExpectRGB(rgb.RGB({NAN, 0, 0}), 0, 0, 0);
}

TEST(ColorSpaceTest, DeviceCMYKFormula)
{
    NoTable engine;
    Space cmyk(Create(PdfName(N::CMYK)));
    // The cast is valid because the CMYK name yields this class.
    EXPECT_FALSE(static_cast<CDPKDeviceCMYKColorSpace*>(cmyk.get())->IsTableUsable());
    // Inks this close to zero count as exact white. Plain interpolation would give a red of
    // 0.99995, which the tolerance of 1e-12 would reject.
    ExpectRGB(cmyk.RGB({0.00005, 0, 0, 0}), 1, 1, 1);
    // An ink of 0.0001 is already past the near-white test and is interpolated: each channel moves
    // from 1 towards the black corner by a ten-thousandth of the distance.
    ExpectRGB(cmyk.RGB({0, 0, 0, 0.0001}), 1 - 0.0001 * (1 - 0.1373), 1 - 0.0001 * (1 - 0.1216),
              1 - 0.0001 * (1 - 0.1255), 1e-9);
    ExpectRGB(cmyk.RGB({0, 0, 0, 1}), 0.1373, 0.1216, 0.1255);
    ExpectRGB(cmyk.RGB({1, 1, 1, 1}), 0, 0, 0);
    ExpectRGB(cmyk.RGB({1, 0, 0, 0}), 0, 0.6784, 0.9373);
    ExpectRGB(cmyk.RGB({1, 1, 1, 0}), 0.2118, 0.2119, 0.2235);
    // Halfway along cyan: the average of the two corners.
    ExpectRGB(cmyk.RGB({0.5, 0, 0, 0}), 0.5, (1 + 0.6784) / 2, (1 + 0.9373) / 2);
    // Black counts fully and the other inks by their gray weights: 0.299 x 0.1 = 0.0299, 0.587 x
    // 0.2 = 0.1174 and 0.114 x 0.3 = 0.0342, which leaves 0.7185.
    EXPECT_DOUBLE_EQ(cmyk.Gray({0.1, 0.2, 0.3, 0.1}), 1 - 0.1 - 0.0299 - 0.1174 - 0.0342);
    // The same sum gives 1 - 1 - 1 = -1 here, which is held to 0.
    EXPECT_EQ(cmyk.Gray({1, 1, 1, 1}), 0);
    const auto clamped = cmyk.CMYK({-1, 0.5, 2, 0.25});
    EXPECT_EQ(clamped[0], 0);
    EXPECT_EQ(clamped[1], 0.5);
    EXPECT_EQ(clamped[2], 1);
    EXPECT_EQ(clamped[3], 0.25);
}

TEST(ColorSpaceTest, DeviceCMYKThroughTheTable)
{
    PdfEngineScope engine(ORVIA_PDF_RESOURCE_ROOT);
    Space cmyk(Create(PdfName(N::DeviceCMYK)));
    ASSERT_TRUE(static_cast<CDPKDeviceCMYKColorSpace*>(cmyk.get())->IsTableUsable());
    CDPKCmykToRgb* holder = CDPKCmykToRgb::Shared();
    // The table's bytes / 255 for the inks x 255 truncated: 0.5 is 127.
    uint8_t r = 0, g = 0, b = 0;
    // A separate holder over the same table supplies the expected bytes, so its lookups don't add
    // to the shared holder's conversion count checked below.
    CDPKCmykToRgb reference;
    reference.InitCache();
    ASSERT_EQ(reference.Init(), 1);
    reference.LookupRecent(127, 0, 63, 0, r, g, b);
    ExpectRGB(cmyk.RGB({0.5, 0, 0.25, 0}), r / 255.0, g / 255.0, b / 255.0);
    // One colour has gone through the shared table so far. The count must still be 1 after the
    // next two conversions, which shows that they took another way.
    EXPECT_EQ(holder->GetConversionCount(), 1u);
    // The force-formula flag, and the near-white test, skip the table.
    ExpectRGB(cmyk.RGB({0, 0, 0, 1}, 1), 0.1373, 0.1216, 0.1255);
    ExpectRGB(cmyk.RGB({0.00009, 0, 0, 0}), 1, 1, 1);
    EXPECT_EQ(holder->GetConversionCount(), 1u);
    // Inks beyond 0..1 are taken as 0 and 255.
    reference.LookupRecent(255, 0, 0, 0, r, g, b);
    ExpectRGB(cmyk.RGB({7, -3, 0, 0}), r / 255.0, g / 255.0, b / 255.0);

    // A clone binds the same table.
    Space copy(cmyk->Clone());
    EXPECT_TRUE(static_cast<CDPKDeviceCMYKColorSpace*>(copy.get())->IsTableUsable());

    // Worker threads convert at once under the shared mutex.
    std::vector<std::thread> threads;
    // Atomic because four threads add to it; it is read after the joins.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            Space own(Create(PdfName(N::DeviceCMYK)));
            for (int i = 0; i < 2000; ++i) {
                // 37 and 256 have no common factor, so 256 successive values of i visit each cyan
                // level once: thread 0 goes 0, 37, 74 and so on. The offset of 11 per thread makes
                // the threads ask for different colours at the same step.
                const double c = ((i * 37 + t * 11) % 256) / 255.0;
                const auto rgb = own.RGB({c, 0.2, 0.4, 0.1});
                for (double v : rgb)
                    wrong += v < 0 || v > 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ColorSpaceTest, CalibratedSpacesConvertAsDeviceSpaces)
{
    NoTable engine;
    const CDPKValue params = PdfDictOf({{N::WhitePoint, PdfNumbers({0.9505, 1, 1.089})},
                                        {N::BlackPoint, PdfArrayOf({PdfInteger(1), PdfName(N::None), PdfReal(0.5)})},
                                        {N::Gamma, PdfReal(2.2)}});
    Space calGray(Create(PdfArrayOf({PdfName(N::CalGray), params})));
    ASSERT_TRUE(calGray);
    EXPECT_EQ(calGray->GetFamily(), kDPKFamilyCalGray);
    const auto& gray = static_cast<const CDPKCalGrayColorSpace&>(*calGray.get());
    EXPECT_EQ(gray.whitePoint[0], 0.9505);
    EXPECT_EQ(gray.blackPoint[1], 0); // a non-number reads as 0
    EXPECT_EQ(gray.blackPoint[2], 0.5);
    EXPECT_EQ(gray.gamma, 2.2);
    // The gamma of 2.2 and the white point are stored but not applied: 0.3 comes out as 0.3, as in
    // DeviceGray.
    ExpectRGB(calGray.RGB({0.3}), 0.3, 0.3, 0.3);
    EXPECT_DOUBLE_EQ(calGray.CMYK({0.3})[3], 0.7);

    const CDPKValue rgbParams = PdfDictOf({{N::Gamma, PdfNumbers({1.8, 1.8})}, // wrong size: default
                                           {N::Matrix, PdfNumbers({0.4, 0.2, 0, 0.3, 0.7, 0.1, 0.2, 0.1, 0.9})}});
    Space calRGB(Create(PdfArrayOf({PdfName(N::CalRGB), rgbParams})));
    ASSERT_TRUE(calRGB);
    const auto& rgb = static_cast<const CDPKCalRGBColorSpace&>(*calRGB.get());
    EXPECT_EQ(rgb.gamma[0], 1);
    // The nine numbers are kept in the order of the array, so index 0 is its first and index 8 its
    // last.
    EXPECT_EQ(rgb.matrix[0], 0.4);
    EXPECT_EQ(rgb.matrix[8], 0.9);
    // The matrix isn't applied either. The components pass through as DeviceRGB and are only
    // clamped, 1.2 to 1.
    ExpectRGB(calRGB.RGB({0.1, 1.2, 0.3}), 0.1, 1, 0.3);
    EXPECT_DOUBLE_EQ(calRGB.Gray({0, 1, 0}), 0.587);

    // The clone has to carry the parameters along, not just the family.
    Space copy(calRGB->Clone());
    EXPECT_EQ(static_cast<const CDPKCalRGBColorSpace&>(*copy.get()).matrix[4], 0.7);

    // The parameter dictionary is required for these three families: neither a lone name nor a
    // number in its place makes a space.
    for (const char* family : {N::CalGray, N::CalRGB, N::Lab}) {
        EXPECT_FALSE(Space(Create(PdfArrayOf({PdfName(family)}))));
        EXPECT_FALSE(Space(Create(PdfArrayOf({PdfName(family), PdfInteger(1)}))));
    }
}

TEST(ColorSpaceTest, Lab)
{
    NoTable engine;
    // An empty dictionary is enough, since white point and range have defaults.
    Space lab(Create(PdfArrayOf({PdfName(N::Lab), PdfDictOf({})})));
    ASSERT_TRUE(lab);
    EXPECT_EQ(lab->GetFamily(), kDPKFamilyLab);
    EXPECT_EQ(lab->GetComponentCount(), 3);
    // With the default white point every value before the square root is 1.
    ExpectRGB(lab.RGB({100, 0, 0}), 1, 1, 1, 1e-12);
    // L 0 gives t = 16/116 = 4/29, exactly where the linear branch reaches 0.
    ExpectRGB(lab.RGB({0, 0, 0}), 0, 0, 0);
    // L 50: f(t1) with t1 = 66/116 (above 6/29): t1^3 on every channel, then
    // the square root.
    const double t = 66.0 / 116.0;
    // In numbers: 66/116 is about 0.569, its cube about 0.184 and the root about 0.429.
    const double v = std::sqrt(t * t * t);
    ExpectRGB(lab.RGB({50, 0, 0}), v, v, v, 1e-9);
    // L 5: t1 = 21/116 is below 6/29: the linear branch.
    const double low = std::sqrt((21.0 / 116.0 - 4.0 / 29.0) * 108.0 / 841.0);
    ExpectRGB(lab.RGB({5, 0, 0}), low, low, low, 1e-9);
    EXPECT_DOUBLE_EQ(lab.Gray({100, 0, 0}), 1);
    EXPECT_EQ(lab.CMYK({100, 0, 0})[3], 0);
    double minima[3];
    double ranges[3];
    // The second array receives the width of each component's range, not its maximum: a default of
    // -100 to 100 is reported as minimum -100 and width 200. The last argument, the largest sample
    // value, has no effect on Lab.
    lab->GetDefaultDecode(minima, ranges, 255);
    EXPECT_EQ(minima[0], 0);
    EXPECT_EQ(ranges[0], 100);
    EXPECT_EQ(minima[1], -100);
    EXPECT_EQ(ranges[1], 200);
    EXPECT_EQ(minima[2], -100);
    EXPECT_EQ(ranges[2], 200);

    Space ranged(Create(PdfArrayOf({PdfName(N::Lab), PdfDictOf({{N::Range, PdfNumbers({-50, 50, 0, 20})},
                                                                {N::WhitePoint, PdfNumbers({0.9505, 1, 1.089})}})})));
    // Range holds a pair for each of the last two components: -50 to 50 gives a width of 100, and
    // 0 to 20 a width of 20.
    ranged->GetDefaultDecode(minima, ranges, 255);
    EXPECT_EQ(minima[1], -50);
    EXPECT_EQ(ranges[1], 100);
    EXPECT_EQ(minima[2], 0);
    EXPECT_EQ(ranges[2], 20);
    // The D65 white point scales to white too.
    ExpectRGB(ranged.RGB({100, 0, 0}), 1, 1, 1, 1e-6);
    // A white point with a zero scale factor cannot yield NaN.
    Space degenerate(Create(PdfArrayOf({PdfName(N::Lab), PdfDictOf({{N::WhitePoint, PdfNumbers({0, 0, 0})}})})));
    // Just NaN is ruled out; which colour comes out is left open.
    for (double c : degenerate.RGB({50, 10, 10}))
        EXPECT_FALSE(std::isnan(c));
}

// [/ICCBased stream] with the stream's dictionary entries.
CDPKValue ICC(std::initializer_list<std::pair<const char*, CDPKValue>> entries)
{
    return PdfArrayOf({PdfName(N::ICCBased), PdfStreamOf(PdfDictOf(entries), "profile")});
}

TEST(ColorSpaceTest, ICCBased)
{
    NoTable engine;
    PdfStreamAccessScope access;
    // With no Alternate, N alone picks the device space that converts: 1 stands for gray, 3 for
    // RGB and 4 for CMYK.
    Space rgb(Create(ICC({{N::N, PdfInteger(3)}})));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->GetFamily(), kDPKFamilyICCBased);
    EXPECT_EQ(rgb->GetComponentCount(), 3);
    ExpectRGB(rgb.RGB({0.1, 0.2, 0.3}), 0.1, 0.2, 0.3);
    EXPECT_EQ(access.opened, 0); // the profile is never read
    // A direct stream is recorded as the reference 0 0.
    int number = -1, generation = -1;
    // GetRef must succeed and overwrite both -1 presets, so the zeros checked below come from the
    // space itself.
    ASSERT_TRUE(static_cast<CDPKICCBasedColorSpace*>(rgb.get())->GetElement().GetRef(number, generation));
    EXPECT_EQ(number, 0);
    EXPECT_EQ(generation, 0);

    Space gray(Create(ICC({{N::N, PdfInteger(1)}, {N::Range, PdfNumbers({0, 100})}})));
    ASSERT_TRUE(gray);
    double minima[8];
    double ranges[8];
    gray->GetDefaultDecode(minima, ranges, 255);
    EXPECT_EQ(minima[0], 0);
    // Range sets the default decode to 0..100 but doesn't scale the conversion: 0.5 still gives a
    // gray of 0.5.
    EXPECT_EQ(ranges[0], 100);
    ExpectRGB(gray.RGB({0.5}), 0.5, 0.5, 0.5);

    // An Alternate is used when it can be made, else the space of N.
    Space alternate(Create(ICC({{N::N, PdfInteger(3)}, {N::Alternate, PdfName(N::DeviceGray)}})));
    // The DeviceGray alternate reads just the first component, so the two values of 0.9 have no
    // influence.
    ExpectRGB(alternate.RGB({0.4, 0.9, 0.9}), 0.4, 0.4, 0.4);
    Space broken(Create(ICC({{N::N, PdfInteger(4)}, {N::Alternate, PdfName(N::Type)}})));
    ASSERT_TRUE(broken);
    // The name Type makes no space, so N = 4 decides and DeviceCMYK takes the alternate's place.
    EXPECT_EQ(static_cast<CDPKICCBasedColorSpace*>(broken.get())->GetAlternate()->GetFamily(), kDPKFamilyDeviceCMYK);

    // N = 5 over a DeviceN alternate: its Range (more pairs than are held)
    // is ignored and every component decodes over 0..1.
    CPdfDocumentDouble doc;
    const CDPKValue fiveNames = PdfArrayOf({PdfName(doc.Name("A")), PdfName(doc.Name("B")), PdfName(doc.Name("C")),
                                            PdfName(doc.Name("D")), PdfName(doc.Name("E"))});
    // This function has one input while the space has five components. No colour is converted
    // through it here; it is present so that the alternate can be made.
    const CDPKValue tint = PdfDictOf({{N::FunctionType, PdfInteger(2)},
                                      {N::Domain, PdfNumbers({0, 1})},
                                      {N::N, PdfInteger(1)},
                                      {N::C1, PdfNumbers({1, 0, 0})}});
    Space five(
        Create(ICC({{N::N, PdfInteger(5)},
                    {N::Range, PdfNumbers({1, 2, 1, 2, 1, 2, 1, 2, 1, 2})},
                    {N::Alternate, PdfArrayOf({PdfName(N::DeviceN), fiveNames, PdfName(N::DeviceRGB), tint})}})));
    ASSERT_TRUE(five);
    EXPECT_EQ(five->GetComponentCount(), 5);
    five->GetDefaultDecode(minima, ranges, 255);
    for (int i = 0; i < 5; ++i) {
        // The ignored pairs run from 1 to 2, whose width is also 1, so it is the minimum of 0
        // rather than the width that proves they weren't used.
        EXPECT_EQ(minima[i], 0) << i;
        EXPECT_EQ(ranges[i], 1) << i;
    }

    // The entries with N = 9 and N = 0 name a usable alternate, so it is the component count that
    // gets them refused. N must be an integer: a real 3 isn't accepted.
    const struct {
        CDPKValue value;
        const char* why;
    } refused[] = {
        {ICC({{N::N, PdfInteger(2)}}), "N 2 without an alternate"},
        {ICC({{N::N, PdfReal(3)}}), "a real N"},
        {ICC({}), "no N"},
        {ICC({{N::N, PdfInteger(9)}, {N::Alternate, PdfName(N::DeviceRGB)}}), "more components than held"},
        {ICC({{N::N, PdfInteger(0)}, {N::Alternate, PdfName(N::DeviceRGB)}}), "no components"},
        {PdfArrayOf({PdfName(N::ICCBased), PdfDictOf({{N::N, PdfInteger(3)}})}), "a dictionary, not a stream"},
        {PdfArrayOf({PdfName(N::ICCBased)}), "no stream"},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(Space(Create(c.value))) << c.why;
}

TEST(ColorSpaceTest, ICCBasedThatLeadsBackToItselfStops)
{
    NoTable engine;
    PdfStreamAccessScope access;
    CPdfDocumentDouble doc;
    // 7 0 obj: a profile stream whose Alternate is [/ICCBased 7 0 R].
    const CDPKValue self = PdfArrayOf({PdfName(N::ICCBased), PdfRef(7, 0)}, &doc);
    // Stored only after the array that refers to it was built; the reference 7 0 is what closes
    // the loop.
    doc.Put(7, 0, PdfStreamOf(PdfDictOf({{N::N, PdfInteger(3)}, {N::Alternate, self}}, &doc), "p"));
    Space space(Create(self));
    // The nesting stops; the innermost level falls back to DeviceRGB.
    ASSERT_TRUE(space);
    ExpectRGB(space.RGB({0.1, 0.2, 0.3}), 0.1, 0.2, 0.3);
    // Unlike the direct stream in the test above, a stream reached through a reference keeps its
    // object number.
    int number = 0, generation = -1;
    ASSERT_TRUE(static_cast<CDPKICCBasedColorSpace*>(space.get())->GetElement().GetRef(number, generation));
    EXPECT_EQ(number, 7);

    // An Indexed space whose base is itself fails without end.
    const CDPKValue indexed = PdfArrayOf({PdfName(N::Indexed), PdfRef(8, 0), PdfInteger(0), PdfStringOf("abc")}, &doc);
    doc.Put(8, 0, indexed);
    // An Indexed space has nothing like N to fall back on, so a base that can't be made fails each
    // level up to the outermost.
    EXPECT_FALSE(Space(Create(indexed)));
}

TEST(ColorSpaceTest, Indexed)
{
    NoTable engine;
    PdfStreamAccessScope access;
    // Two entries of three bytes need 6 bytes. The seventh is surplus and is dropped, as the
    // lookup size below shows.
    Space space(Create(PdfArrayOf({PdfName(N::Indexed), PdfName(N::DeviceRGB), PdfInteger(1),
                                   PdfStringOf(std::vector<uint8_t>{0xFF, 0, 0, 0, 0xFF, 0, 7})})));
    ASSERT_TRUE(space);
    EXPECT_EQ(space->GetFamily(), kDPKFamilyIndexed);
    EXPECT_EQ(space->GetComponentCount(), 1);
    EXPECT_EQ(static_cast<CDPKIndexedColorSpace*>(space.get())->GetLookup().size(), 6u);
    ExpectRGB(space.RGB({0}), 1, 0, 0);
    ExpectRGB(space.RGB({1}), 0, 1, 0);
    // An index is rounded to the nearest entry: 0.6 selects entry 1 and 0.4 entry 0.
    ExpectRGB(space.RGB({0.6}), 0, 1, 0);
    ExpectRGB(space.RGB({0.4}), 1, 0, 0);
    // Indices outside 0..hival are held to it.
    ExpectRGB(space.RGB({-5}), 1, 0, 0);
    ExpectRGB(space.RGB({7}), 0, 1, 0);
    // The index has to be limited while it is still a double, since converting 1e30 or NaN to an
    // integer is undefined in C++. NaN selects entry 0.
    ExpectRGB(space.RGB({1e30}), 0, 1, 0);
    ExpectRGB(space.RGB({NAN}), 1, 0, 0);
    EXPECT_DOUBLE_EQ(space.Gray({1}), 0.587);
    // Entry 0 is pure red, whose complements are 0, 1, 1: no black, and full magenta.
    EXPECT_EQ(space.CMYK({0})[1], 1);
    double minimum = -1, range = -1;
    // Here the last argument matters: the range equals the largest sample, 15 for four-bit
    // samples, so that a sample decodes to itself as an index.
    space->GetDefaultDecode(&minimum, &range, 15);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(range, 15);

    Space copy(space->Clone());
    ExpectRGB(copy.RGB({1}), 0, 1, 0);

    // A lookup stream, and one of a hival above 255.
    std::string lookup;
    // The bytes repeat after 256, so entry 299 holds 299 - 256 = 43. An index capped at 255 would
    // give 255 instead.
    for (int i = 0; i < 300; ++i)
        lookup += char(i % 256);
    Space streamed(
        Create(PdfArrayOf({PdfName(N::I), PdfName(N::G), PdfInteger(299), PdfStreamOf(PdfDictOf({}), lookup)})));
    ASSERT_TRUE(streamed);
    EXPECT_DOUBLE_EQ(streamed.Gray({44}), 44 / 255.0);
    EXPECT_DOUBLE_EQ(streamed.Gray({299}), 43 / 255.0);

    // Each lookup must hold (hival + 1) x base components bytes. DeviceRGB with hival 1 needs 6,
    // so 5 are too few. The three bytes given with the real hival 2.0 would be enough, so its type
    // alone is the reason for refusal.
    const struct {
        CDPKValue value;
        const char* why;
    } refused[] = {
        {PdfArrayOf({PdfName(N::Indexed), PdfName(N::DeviceRGB), PdfInteger(1),
                     PdfStringOf(std::vector<uint8_t>{0xFF, 0, 0, 0, 0xFF})}),
         "lookup of 5 bytes"},
        {PdfArrayOf(
             {PdfName(N::Indexed), PdfName(N::DeviceGray), PdfReal(2.0), PdfStringOf(std::vector<uint8_t>{0, 0, 0})}),
         "real hival"},
        {PdfArrayOf(
             {PdfName(N::Indexed), PdfName(N::DeviceGray), PdfInteger(-1), PdfStringOf(std::vector<uint8_t>{0, 0, 0})}),
         "negative hival"},
        {PdfArrayOf({PdfName(N::Indexed), PdfName(N::Type), PdfInteger(0), PdfStringOf(std::vector<uint8_t>{0, 0, 0})}),
         "bad base"},
        {PdfArrayOf({PdfName(N::Indexed), PdfName(N::DeviceGray), PdfInteger(0)}), "three elements"},
        {PdfArrayOf({PdfName(N::Indexed), PdfName(N::DeviceGray), PdfInteger(0), PdfInteger(0)}), "a number lookup"},
        {PdfArrayOf({PdfName(N::Indexed), PdfName(N::DeviceGray), PdfInteger(300), PdfStreamOf(PdfDictOf({}), "ab")}),
         "a lookup stream that ends early"},
        {PdfArrayOf(
             {PdfName(N::Indexed), PdfName(N::DeviceCMYK), PdfInteger(2147483647), PdfStreamOf(PdfDictOf({}), lookup)}),
         "a huge hival over short data"},
    };
    for (const auto& c : refused) {
        // The time limit matters for the last entry, whose hival asks for 2^31 entries of 4 bytes,
        // or 8 GiB. It has to be refused without working through that amount, and the size doesn't
        // fit in 32 bits.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Space(Create(c.value))) << c.why;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.why;
    }
}

// An exponential tint transform from 0 to c1.
CDPKValue Tint(std::vector<double> c1, int inputs = 1)
{
    // An exponential function takes a single input. With exponent 1 and the default start of 0,
    // output j is simply the tint times c1[j].
    if (inputs == 1)
        return PdfDictOf({{N::FunctionType, PdfInteger(2)},
                          {N::Domain, PdfNumbers({0, 1})},
                          {N::N, PdfInteger(1)},
                          {N::C1, PdfNumbers(c1)}});
    // A calculator function: the outputs from the first input.
    std::vector<double> domain;
    std::vector<double> range;
    for (int i = 0; i < inputs; ++i) {
        domain.push_back(0);
        domain.push_back(1);
    }
    // The pops remove the later inputs from the top of the stack and leave the first. For two
    // inputs and c1 = 1, 0.5, 0.25 the program is, with the numbers shortened, { pop dup 1 mul
    // exch dup 0.5 mul exch 0.25 mul }.
    std::string program = "{";
    for (int i = 1; i < inputs; ++i)
        program += " pop";
    // Each output but the last works on a duplicate, and exch brings the input back on top for the
    // next. The last one uses up the input itself, so exactly c1.size() values remain.
    for (size_t j = 0; j < c1.size(); ++j) {
        range.push_back(0);
        range.push_back(1);
        program +=
            j + 1 < c1.size() ? " dup " + std::to_string(c1[j]) + " mul exch" : " " + std::to_string(c1[j]) + " mul";
    }
    program += " }";
    return PdfStreamOf(
        PdfDictOf({{N::FunctionType, PdfInteger(4)}, {N::Domain, PdfNumbers(domain)}, {N::Range, PdfNumbers(range)}}),
        program);
}

TEST(ColorSpaceTest, SeparationAndDeviceN)
{
    NoTable engine;
    PdfStreamAccessScope access;
    CPdfDocumentDouble doc;
    Space separation(Create(
        PdfArrayOf({PdfName(N::Separation), PdfName(doc.Name("Spot")), PdfName(N::DeviceCMYK), Tint({0, 0, 0, 1})})));
    ASSERT_TRUE(separation);
    EXPECT_EQ(separation->GetFamily(), kDPKFamilySeparation);
    EXPECT_EQ(separation->GetComponentCount(), 1);
    EXPECT_EQ(static_cast<CDPKSeparationColorSpace*>(separation.get())->GetColorant(), "Spot");
    // Tint 1 becomes the inks 0, 0, 0, 1, and with no table loaded the formula turns them into its
    // black corner.
    ExpectRGB(separation.RGB({1}), 0.1373, 0.1216, 0.1255);
    ExpectRGB(separation.RGB({0}), 1, 1, 1);
    EXPECT_DOUBLE_EQ(separation.Gray({0.5}), 0.5);
    // CMYK output comes straight from the tint transform: half the tint is half the black ink.
    EXPECT_DOUBLE_EQ(separation.CMYK({0.5})[3], 0.5);
    Space copy(separation->Clone());
    ExpectRGB(copy.RGB({1}), 0.1373, 0.1216, 0.1255);

    // "None" and "All" are names like any other.
    Space none(Create(PdfArrayOf({PdfName(N::Separation), PdfName(N::None), PdfName(N::DeviceGray), Tint({1})})));
    ASSERT_TRUE(none);
    EXPECT_EQ(static_cast<CDPKSeparationColorSpace*>(none.get())->GetColorant(), "None");

    const CDPKValue names = PdfArrayOf({PdfName(doc.Name("Cyan")), PdfName(doc.Name("Orange"))});
    Space deviceN(Create(PdfArrayOf({PdfName(N::DeviceN), names, PdfName(N::DeviceRGB), Tint({1, 0.5, 0.25}, 2)})));
    ASSERT_TRUE(deviceN);
    EXPECT_EQ(deviceN->GetFamily(), kDPKFamilyDeviceN);
    EXPECT_EQ(deviceN->GetComponentCount(), 2);
    EXPECT_EQ(static_cast<CDPKDeviceNColorSpace*>(deviceN.get())->GetColorants()[1], "Orange");
    // The tint program drops the second component, so 0.1 has no effect and the outputs are 0.8 x
    // 1, 0.8 x 0.5 and 0.8 x 0.25.
    ExpectRGB(deviceN.RGB({0.8, 0.1}), 0.8, 0.4, 0.2, 1e-9);
    // An optional fifth element, the attributes dictionary, is accepted; a sixth is refused
    // further down.
    Space withAttributes(Create(
        PdfArrayOf({PdfName(N::DeviceN), names, PdfName(N::DeviceRGB), Tint({1, 0.5, 0.25}, 2), PdfDictOf({})})));
    EXPECT_TRUE(withAttributes);
    Space deviceNCopy(deviceN->Clone());
    ExpectRGB(deviceNCopy.RGB({0.8, 0.1}), 0.8, 0.4, 0.2, 1e-9);

    // Eight colorants are the most a space can have. The same kind of array is made with eight
    // names here and refused with nine below.
    std::vector<CDPKValue> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back(PdfName(doc.Name(("N" + std::to_string(i)).c_str())));
    std::vector<CDPKValue> eight(nine.begin(), nine.begin() + 8);
    EXPECT_TRUE(
        Space(Create(PdfArrayOf({PdfName(N::DeviceN), PdfArrayOf(eight), PdfName(N::DeviceGray), Tint({1}, 8)}))));

    const struct {
        CDPKValue value;
        const char* why;
    } refused[] = {
        {PdfArrayOf({PdfName(N::Separation), PdfName(N::None), PdfName(N::DeviceGray), PdfInteger(1)}),
         "the tint transform cannot be made"},
        {PdfArrayOf({PdfName(N::Separation), PdfStringOf("Spot"), PdfName(N::DeviceGray), Tint({1})}), "a string name"},
        {PdfArrayOf({PdfName(N::Separation), PdfName(N::None), PdfName(N::Type), Tint({1})}), "a bad alternate"},
        {PdfArrayOf({PdfName(N::Separation), PdfName(N::None), PdfName(N::DeviceGray)}), "three elements"},
        {PdfArrayOf({PdfName(N::DeviceN), PdfArrayOf(nine), PdfName(N::DeviceGray), Tint({1}, 9)}), "nine colorants"},
        {PdfArrayOf({PdfName(N::DeviceN), PdfArrayOf({PdfInteger(1)}), PdfName(N::DeviceGray), Tint({1})}),
         "a colorant that is no name"},
        {PdfArrayOf({PdfName(N::DeviceN), PdfName(N::None), PdfName(N::DeviceGray), Tint({1})}), "no name array"},
        {PdfArrayOf({PdfName(N::DeviceN), names, PdfName(N::DeviceRGB), PdfInteger(1)}), "no tint transform"},
        {PdfArrayOf({PdfName(N::DeviceN), names, PdfName(N::DeviceRGB), Tint({1}), PdfDictOf({}), PdfDictOf({})}),
         "six elements"},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(Space(Create(c.value))) << c.why;
}

TEST(ColorSpaceTest, OnlyDeviceNHandsTheForceFlagOn)
{
    // The real table is needed: the force flag chooses between table and formula, and without a
    // table both settings would give the same colour.
    PdfEngineScope engine(ORVIA_PDF_RESOURCE_ROOT);
    PdfStreamAccessScope access;
    CPdfDocumentDouble doc;
    const CDPKValue one = PdfArrayOf({PdfName(doc.Name("K"))});
    Space deviceN(Create(PdfArrayOf({PdfName(N::DeviceN), one, PdfName(N::DeviceCMYK), Tint({0, 0, 0, 1})})));
    Space separation(Create(
        PdfArrayOf({PdfName(N::Separation), PdfName(doc.Name("K")), PdfName(N::DeviceCMYK), Tint({0, 0, 0, 1})})));
    Space device(Create(PdfName(N::DeviceCMYK)));
    ASSERT_TRUE(static_cast<CDPKDeviceCMYKColorSpace*>(device.get())->IsTableUsable());
    ExpectRGB(deviceN.RGB({1}, 1), 0.1373, 0.1216, 0.1255);
    // Exact comparison is possible because the tint transform yields exactly 0, 0, 0, 1 and both
    // sides then take the same route through the table.
    EXPECT_EQ(deviceN.RGB({1}, 0), device.RGB({0, 0, 0, 1}));
    // The table's black differs from the formula's.
    EXPECT_EQ(separation.RGB({1}, 1), device.RGB({0, 0, 0, 1}));
    EXPECT_NE(separation.RGB({1}, 1)[0], 0.1373);
}

TEST(ColorSpaceTest, Pattern)
{
    NoTable engine;
    Space plain(Create(PdfName(N::Pattern)));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetComponentCount(), 0);
    // With no underlying space the result is black whatever the components are; in CMYK that is
    // black ink alone.
    ExpectRGB(plain.RGB({0.5, 0.5, 0.5}), 0, 0, 0);
    EXPECT_EQ(plain.Gray({0.5}), 0);
    EXPECT_EQ(plain.CMYK({}), (std::array<double, 4>{0, 0, 0, 1}));

    Space underlying(Create(PdfArrayOf({PdfName(N::Pattern), PdfName(N::DeviceRGB)})));
    ASSERT_TRUE(underlying);
    EXPECT_EQ(underlying->GetFamily(), kDPKFamilyPattern);
    // The count stays 0 even with an underlying space, yet the conversion passes the components on
    // to it, so a caller must not size its component buffer by this count.
    EXPECT_EQ(underlying->GetComponentCount(), 0);
    ExpectRGB(underlying.RGB({0.2, 0.4, 0.6}), 0.2, 0.4, 0.6);
    Space copy(underlying->Clone());
    ExpectRGB(copy.RGB({0.2, 0.4, 0.6}), 0.2, 0.4, 0.6);

    EXPECT_FALSE(Space(Create(PdfArrayOf({PdfName(N::Pattern), PdfName(N::Type)}))));
    // A Pattern array has at most two elements; unlike the device names, it doesn't ignore a
    // surplus one.
    EXPECT_FALSE(Space(Create(PdfArrayOf({PdfName(N::Pattern), PdfName(N::DeviceRGB), PdfName(N::DeviceRGB)}))));
}

TEST(ColorSpaceTest, BaseDefaultDecodeAndPacking)
{
    NoTable engine;
    Space cmyk(Create(PdfName(N::DeviceCMYK)));
    // Preset to -1 so that a component the call skips would be noticed.
    double minima[4] = {-1, -1, -1, -1};
    double ranges[4] = {-1, -1, -1, -1};
    cmyk->GetDefaultDecode(minima, ranges, 255);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(minima[i], 0);
        EXPECT_EQ(ranges[i], 1);
    }

    // The bytes are written as blue, green, red and a constant 255, each x 255 and truncated: 0.5
    // gives 127.5 and so 127, 0.999 gives 254 and 0.003 gives 0. In the last case NaN packs as 0,
    // a huge positive value as 255 and a huge negative one as 0.
    const struct {
        double r, g, b;
        std::array<uint8_t, 4> want;
    } cases[] = {
        {1, 0.5, 0, {0, 127, 255, 255}},
        {0.999, 0.004, 0.003, {0, 1, 254, 255}},
        // Not clamped: 1.2 x 255 = 306 and -0.01 x 255 = -2 keep their low
        // bytes.
        {1.2, -0.01, 0, {0, 254, 50, 255}},
        {NAN, 1e300, -1e300, {0, 255, 0, 255}},
    };
    for (const auto& c : cases) {
        uint8_t out[4] = {9, 9, 9, 9};
        DPKPackRGB(c.r, c.g, c.b, out);
        EXPECT_EQ((std::array<uint8_t, 4>{out[0], out[1], out[2], out[3]}), c.want) << c.r << " " << c.g;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
