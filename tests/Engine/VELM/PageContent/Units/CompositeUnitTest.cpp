#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/UnitParts.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Expressions/Function.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "support/images/ImageFileBuilder.h"
#include "support/render/CallLogDevice.h"
#include "support/render/DeviceOnTarget.h"
#include "support/velm/VelmResRoundTrip.h"

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kUnitId = 10;
constexpr int32_t kFunctionId = 30;
constexpr int32_t kGrayParam = 7;
constexpr int32_t kCmykParam = 8;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// An 8 x 8 composite (unit 10): red on its left half, blue from x = 4 to
// 12, so the right half is blue and the rest lies outside the box. Image 20
// is "m.png"; draw parameters 7 and 8 carry a gray and a CMYK colour space.
std::string Body(const std::string& unitAttributes, const std::string& children, double width = 8, double height = 8)
{
    const std::string w = std::to_string(width), h = std::to_string(height);
    return "<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='8'/><ColorSpace ID='2' Type='GRAY' BitsPerComponent='8'/>"
           "<ColorSpace ID='9' Type='CMYK'/></ColorSpaces>"
           "<DrawParams><DrawParam ID='3'><ColorSpace>1</ColorSpace><FillColor Value='R 255 0 0'/></DrawParam>"
           "<DrawParam ID='4'><ColorSpace>1</ColorSpace><FillColor Value='R 0 0 255'/></DrawParam>"
           "<DrawParam ID='7'><ColorSpace>2</ColorSpace></DrawParam>"
           "<DrawParam ID='8'><ColorSpace>9</ColorSpace></DrawParam></DrawParams>"
           "<Paths><Path ID='5' Stroke='false' Fill='true'><AbbreviatedData>S 0 0 L " +
           std::to_string(width / 2) + " 0 L " + std::to_string(width / 2) + " " + h + " L 0 " + h +
           " C</AbbreviatedData></Path>"
           "<Path ID='6' Stroke='false' Fill='true'><AbbreviatedData>S " +
           std::to_string(width / 2) + " 0 L " + std::to_string(width * 1.5) + " 0 L " + std::to_string(width * 1.5) +
           " " + h + " L " + std::to_string(width / 2) + " " + h +
           " C</AbbreviatedData></Path></Paths>"
           "<Images><Image ID='20'><Data><ImageFile>m.png</ImageFile></Data></Image></Images>"
           "<CompositeGraphicUnits><CompositeGraphicUnit ID='10' Width='" +
           w + "' Height='" + h + "'" + unitAttributes + ">" + children +
           "<Content><Layer><PageBlock ID='11'><PageObject ID='12' BaseRef='5' DrawParam='3'/>"
           "<PageObject ID='13' BaseRef='6' DrawParam='4'/></PageBlock></Layer></Content>"
           "</CompositeGraphicUnit></CompositeGraphicUnits>";
}

std::string AlphaMask(int bits, int width, int height, const char* data = "a.bin")
{
    return "<Mask><AlphaArray Width='" + std::to_string(width) + "' Height='" + std::to_string(height) +
           "' BitsPerChannel='" + std::to_string(bits) + "' Data='" + data + "'/></Mask>";
}

// Samples packed as the alpha array holds them: below 8 bits from the high
// bits of each byte on, 16 and 32 bits in machine order.
Bytes Pack(const std::vector<uint32_t>& samples, int bits)
{
    Bytes out;
    if (bits < 8) {
        out.assign((samples.size() * bits + 7) / 8, 0);
        for (size_t i = 0; i < samples.size(); ++i) {
            const size_t bit = i * bits;
            out[bit / 8] |= static_cast<uint8_t>(samples[i] << (8 - bits - bit % 8));
        }
        return out;
    }
    for (uint32_t s : samples) {
        uint8_t bytes[4];
        if (bits == 8) {
            out.push_back(static_cast<uint8_t>(s));
        } else if (bits == 16) {
            const uint16_t v = static_cast<uint16_t>(s);
            std::memcpy(bytes, &v, 2);
            out.insert(out.end(), bytes, bytes + 2);
        } else {
            std::memcpy(bytes, &s, 4);
            out.insert(out.end(), bytes, bytes + 4);
        }
    }
    return out;
}

// A Function of our own: a fixed argument count, and a run that inverts
// the colour of the pixel (RGB), of its gray, or that sets black to one
// half (CMYK); with three arguments it halves the alpha.
class FakeFunction final : public CXEKFunction {
public:
    explicit FakeFunction(int count) : m_count(count)
    {
        id = kFunctionId;
        status = 0;
    }
    int GetInOutArgCount() const override { return m_count; }
    int RunOverArrays(double* const* channels, int channelCount, size_t count) override
    {
        ++runs;
        lastChannels = channelCount;
        for (size_t i = 0; i < count; ++i) {
            switch (channelCount) {
            case 3: // alpha, sample; out alpha
                channels[2][i] = channels[0][i] * 0.5;
                break;
            case 4: // alpha, gray; out alpha, gray
                channels[3][i] = 1.0 - channels[1][i];
                break;
            case 6: // alpha, gray, mask alpha, mask gray; out alpha, gray
                channels[5][i] = channels[3][i];
                break;
            case 8: // alpha, red, green, blue; out the same
                for (int c = 1; c < 4; ++c)
                    channels[4 + c][i] = 1.0 - channels[c][i];
                break;
            case 10: // alpha, c, m, y, k; out the same
                channels[9][i] = 0.5;
                break;
            case 12: // pixel, mask, out: the mask's red becomes the green
                channels[10][i] = channels[5][i];
                break;
            default:
                return 1;
            }
        }
        return 0;
    }
    int runs = 0;
    int lastChannels = 0;

private:
    int m_count;
};

class CompositeUnitTest : public VelmResRoundTripTest {
protected:
    CXEKCompositeUnit* Unit(const CXEKResourcePart& part)
    {
        return Find<CXEKCompositeUnit>(part, kUnitId, kXEKKindComposite);
    }

    void WriteBytes(const wchar_t* path, const Bytes& bytes) { Write(path, std::string(bytes.begin(), bytes.end())); }

    // Loaded and resolved in its own part.
    CXEKCompositeUnit* Load(const std::string& body, std::unique_ptr<CXEKResourcePart>& part,
                            std::wstring* log = nullptr)
    {
        part = LoadPart(VelmResPartXml(body), 0x102, 16, log);
        CXEKCompositeUnit* unit = Unit(*part);
        if (unit != nullptr)
            unit->ResolveResources(part.get());
        return unit;
    }

    // "own.xml" beside the part: path 75, an 8 x 8 square.
    void WriteOwnPart()
    {
        Write(L"/Doc_0/Res/own.xml",
              VelmResPartXml("<Paths><Path ID='75' Stroke='false' Fill='true'><AbbreviatedData>S 0 0 L 8 0 L 8 8 L 0 8 C"
                             "</AbbreviatedData></Path></Paths>"));
    }

    // An 8 x 8 PNG of four 4 x 4 quadrants as the Mask image.
    void WriteMaskImage(uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight)
    {
        testimage::Picture picture{8, 8, {}};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                picture.argb.push_back(y < 4 ? (x < 4 ? topLeft : topRight) : (x < 4 ? bottomLeft : bottomRight));
        WriteBytes(L"/Doc_0/Res/m.png", testimage::EncodePNG(picture));
    }
};

// Red (left) or blue (right) with the coverage c laid over white, as the
// device composites it.
uint32_t OverWhite(bool red, double coverage)
{
    const int a = static_cast<int>(255 * coverage);
    const int rest = 255 - a;
    return red ? 0xFF000000u | 255u << 16 | uint32_t(rest) << 8 | uint32_t(rest)
               : 0xFF000000u | uint32_t(rest) << 16 | uint32_t(rest) << 8 | 255u;
}

} // namespace

// Without Function and Mask the content is drawn straight onto the device,
// clipped to the box and, when the unit is translucent, through one layer.
TEST_F(CompositeUnitTest, DirectDrawingClipsToTheBoxAndAppliesOpacity)
{
    const struct {
        const char* attributes;
        double alpha;
        int layers;
    } cases[] = {{"", 1.0, 0}, {" Alpha='0.5'", 0.5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        std::unique_ptr<CXEKResourcePart> part;
        CXEKCompositeUnit* unit = Load(Body(c.attributes, ""), part);
        ASSERT_NE(unit, nullptr);
        CCallLogDevice device(64, 64);
        unit->Draw(&device, CFloatMatrix{4, 0, 0, 4, 0, 0}, nullptr);
        EXPECT_EQ(device.Count("BeginLayer"), c.layers);
        EXPECT_TRUE(NearColor(device.target.At(8, 16), OverWhite(true, c.alpha), 2))
            << std::hex << device.target.At(8, 16);
        EXPECT_TRUE(NearColor(device.target.At(24, 16), OverWhite(false, c.alpha), 2))
            << std::hex << device.target.At(24, 16);
        // The blue path reaches x = 12 units; the box ends at 8 (32 pixels).
        EXPECT_EQ(device.target.At(40, 16), kWhite);
        EXPECT_FALSE(unit->HasCachedBitmap());
    }
}

// An alpha array of every depth scales the bitmap's pixels: a 4 x 4 array
// over the 8 x 8 bitmap, one sample per 2 x 2 pixels, each probe held
// against the coverage sample / maximum.
TEST_F(CompositeUnitTest, AlphaArrayOfEveryDepthMasksTheBitmap)
{
    for (int bits : {1, 2, 4, 8, 16, 32}) {
        SCOPED_TRACE(bits);
        const double maximum = bits == 32 ? 4294967295.0 : double((uint64_t(1) << bits) - 1);
        std::vector<uint32_t> samples;
        for (int k = 0; k < 16; ++k)
            samples.push_back(static_cast<uint32_t>(std::floor(maximum * k / 15.0)));
        WriteBytes(L"/Doc_0/Res/a.bin", Pack(samples, bits));
        std::unique_ptr<CXEKResourcePart> part;
        std::wstring log;
        CXEKCompositeUnit* unit = Load(Body("", AlphaMask(bits, 4, 4)), part, &log);
        EXPECT_EQ(log, L"");
        ASSERT_NE(unit, nullptr);
        DeviceOnTarget device(64, 64);
        unit->Draw(&device.device, CFloatMatrix{8, 0, 0, 8, 0, 0}, nullptr);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                const double coverage = std::floor(255.0 * samples[size_t(j * 4 + i)] / maximum) / 255.0;
                const uint32_t expected = OverWhite(i < 2, coverage);
                const uint32_t got = device.target.At(16 * i + 8, 16 * j + 8);
                EXPECT_TRUE(NearColor(got, expected, 3)) << i << "," << j << " " << std::hex << got << " " << expected;
            }
    }
}

// Data shorter than the array leaves the pixels past it as drawn; a Data
// part that cannot be read leaves the whole bitmap unmasked.
TEST_F(CompositeUnitTest, ShortOrMissingAlphaDataLeavesPixelsAlone)
{
    WriteBytes(L"/Doc_0/Res/a.bin", Bytes{0, 0});
    for (const char* data : {"a.bin", "missing.bin"}) {
        SCOPED_TRACE(data);
        std::unique_ptr<CXEKResourcePart> part;
        CXEKCompositeUnit* unit = Load(Body("", AlphaMask(8, 4, 4, data)), part);
        ASSERT_NE(unit, nullptr);
        DeviceOnTarget device(64, 64);
        unit->Draw(&device.device, CFloatMatrix{8, 0, 0, 8, 0, 0}, nullptr);
        // Two samples cover the first four pixels of the first row only.
        const bool shortData = std::string(data) == "a.bin";
        EXPECT_TRUE(NearColor(device.target.At(12, 4), shortData ? kWhite : OverWhite(true, 1), 2))
            << std::hex << device.target.At(12, 4);
        EXPECT_TRUE(NearColor(device.target.At(12, 12), OverWhite(true, 1), 2)) << std::hex << device.target.At(12, 12);
        EXPECT_TRUE(NearColor(device.target.At(56, 56), OverWhite(false, 1), 2));
    }
}

// A Mask image without a Function masks by its luminosity times its alpha.
TEST_F(CompositeUnitTest, MaskImageMasksByLuminosity)
{
    WriteMaskImage(0xFFFFFFFF, 0xFF000000, 0xFF808080, 0x80FFFFFF);
    std::unique_ptr<CXEKResourcePart> part;
    CXEKCompositeUnit* unit = Load(Body("", "<Mask><Image>20</Image></Mask>"), part);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->mask, nullptr);
    EXPECT_NE(unit->mask->imageUnit, nullptr);
    DeviceOnTarget device(64, 64);
    unit->Draw(&device.device, CFloatMatrix{8, 0, 0, 8, 0, 0}, nullptr);
    const struct {
        int x, y;
        bool red;
        double coverage;
    } probes[] = {{12, 12, true, 1.0}, {52, 12, false, 0.0}, {12, 52, true, 128 / 255.0}, {52, 52, false, 0.5}};
    for (const auto& p : probes)
        EXPECT_TRUE(NearColor(device.target.At(p.x, p.y), OverWhite(p.red, p.coverage), 3))
            << p.x << "," << p.y << " " << std::hex << device.target.At(p.x, p.y);
}

// The Function runs only when its argument count is the one the colour kind
// and the Mask ask for; its values are in the draw parameter's colour kind.
TEST_F(CompositeUnitTest, FunctionRunsWhenItsArgumentCountMatches)
{
    WriteMaskImage(0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000);
    WriteBytes(L"/Doc_0/Res/a.bin", Bytes(16, 255));
    const struct {
        const char* name;
        std::string mask;
        int drawParam;
        int count;
        bool runs;
        uint32_t left; // the red half afterwards, over white
    } cases[] = {
        {"RGB inverted", "", 0, 8, true, 0xFF00FFFF},
        {"RGB refuses four", "", 0, 4, false, 0xFFFF0000},
        {"gray inverted", "", kGrayParam, 4, true, 0xFFB3B3B3},
        {"gray refuses eight", "", kGrayParam, 8, false, 0xFFFF0000},
        {"CMYK half black", "", kCmykParam, 10, true, 0xFF800000},
        {"mask image: mask red to green", "<Mask><Image>20</Image></Mask>", 0, 12, true, 0xFFFFFF00},
        // Without its Function the red mask image covers by its luminosity.
        {"mask image refuses eight", "<Mask><Image>20</Image></Mask>", 0, 8, false, 0xFFFFB3B3},
        {"gray mask image", "<Mask><Image>20</Image></Mask>", kGrayParam, 6, true, 0xFF4C4C4C},
        {"alpha array halves alpha", AlphaMask(8, 4, 4), 0, 3, true, 0xFFFF8080},
        {"alpha array refuses eight", AlphaMask(8, 4, 4), 0, 8, false, 0xFFFF0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CXEKResourcePart> part =
            LoadPart(VelmResPartXml(Body("", "<Function>30</Function>" + c.mask)), 0x102);
        auto* function = new FakeFunction(c.count);
        ASSERT_EQ(part->EnsureElement()->AddResource(function, 0, nullptr), 0);
        CXEKCompositeUnit* unit = Unit(*part);
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(unit->Resolve(part.get()), 0);
        ASSERT_EQ(unit->GetFunction(), function);
        const CXEKDrawParam* param =
            c.drawParam != 0 ? Find<CXEKDrawParam>(*part, c.drawParam, kXEKKindDrawParam) : nullptr;
        DeviceOnTarget device(64, 64);
        unit->Draw(&device.device, CFloatMatrix{8, 0, 0, 8, 0, 0}, param);
        EXPECT_EQ(function->runs > 0, c.runs);
        EXPECT_TRUE(NearColor(device.target.At(12, 12), c.left, 3)) << std::hex << device.target.At(12, 12);
    }
}

class CompositeFunctionTest : public CompositeUnitTest {};

// A Function program of the document (three colour outputs set to one minus
// the inputs) run over the bitmap: red becomes cyan, and under a gray draw
// parameter a four-argument program inverts the gray.
TEST_F(CompositeFunctionTest, FunctionProgramTransformsTheBitmap)
{
    const struct {
        const char* name;
        const char* program;
        int drawParam;
        uint32_t left;
    } cases[] = {
        {"RGB", "<InOutArgs>[a r g b oa or og ob]</InOutArgs><Expression>[set or [sub 1.0 r]]</Expression>"
                "<Expression>[set og [sub 1.0 g]]</Expression><Expression>[set ob [sub 1.0 b]]</Expression>",
         0, 0xFF00FFFF},
        {"gray", "<InOutArgs>[a y oa oy]</InOutArgs><Expression>[set oy [sub 1.0 y]]</Expression>", kGrayParam,
         0xFFB2B2B2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CXEKResourcePart> part;
        CXEKCompositeUnit* unit = Load(Body("", "<Function>30</Function>") +
                                           "<Functions><Function ID='30' Name='transfer'>" + c.program +
                                           "</Function></Functions>",
                                       part);
        ASSERT_NE(unit, nullptr);
        CXEKFunction* function = unit->GetFunction();
        ASSERT_NE(function, nullptr);
        std::vector<double> probe(8, 0.5);
        std::vector<double*> arrays;
        for (double& value : probe)
            arrays.push_back(&value);
        ASSERT_EQ(function->RunOverArrays(arrays.data(), function->GetInOutArgCount(), 1), 0);
        const CXEKDrawParam* param =
            c.drawParam != 0 ? Find<CXEKDrawParam>(*part, c.drawParam, kXEKKindDrawParam) : nullptr;
        DeviceOnTarget device(64, 64);
        unit->Draw(&device.device, CFloatMatrix{8, 0, 0, 8, 0, 0}, param);
        EXPECT_TRUE(NearColor(device.target.At(12, 12), c.left, 3)) << std::hex << device.target.At(12, 12);
    }
}

// The pixel callback refuses values that differ from the Function's count.
TEST_F(CompositeUnitTest, EvaluateFunctionChecksTheArgumentCount)
{
    FakeFunction function(8);
    std::vector<double> store(8, 0.5);
    double* columns[8];
    for (int i = 0; i < 8; ++i)
        columns[i] = &store[size_t(i)];
    XEKCompositeTransfer transfer{&function, CColorValue::kGray, 3};
    EXPECT_EQ(CXEKCompositeUnit::EvaluateFunction(&transfer, 0, columns, 1), CXEKCompositeUnit::kArgumentCount);
    transfer.colorKind = CColorValue::kRGB;
    EXPECT_EQ(CXEKCompositeUnit::EvaluateFunction(&transfer, 0, columns, 1), 0);
    EXPECT_EQ(function.lastChannels, 8);
    EXPECT_EQ(CXEKCompositeUnit::EvaluateFunction(nullptr, 0, columns, 1), 5);
    for (const auto& [kind, mask, count] :
         {std::tuple{CColorValue::kGray, false, 4}, std::tuple{CColorValue::kCMYK, false, 10},
          std::tuple{CColorValue::kAlphaCMYK, false, 10}, std::tuple{CColorValue::kRGB, false, 8},
          std::tuple{CColorValue::kGray, true, 6}, std::tuple{CColorValue::kCMYK, true, 15},
          std::tuple{CColorValue::kARGB, true, 12}})
        EXPECT_EQ(CXEKCompositeUnit::ExpectedArgumentCount(kind, mask), count) << kind << " " << mask;
}

// A bitmap of at most 1024 pixels stays for the next draw, which then makes
// no new bitmap; a larger one is made again every time.
TEST_F(CompositeUnitTest, SmallBitmapsStayCached)
{
    WriteBytes(L"/Doc_0/Res/a.bin", Bytes(33 * 32, 255));
    const struct {
        double width;
        bool cached;
    } cases[] = {{32, true}, {33, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        std::unique_ptr<CXEKResourcePart> part;
        CXEKCompositeUnit* unit = Load(Body("", AlphaMask(8, 33, 32), c.width, 32), part);
        ASSERT_NE(unit, nullptr);
        CCallLogDevice device(64, 64);
        unit->Draw(&device, CFloatMatrix(), nullptr);
        EXPECT_EQ(unit->HasCachedBitmap(), c.cached);
        unit->Draw(&device, CFloatMatrix(), nullptr);
        EXPECT_EQ(device.Count("BeginLayer"), c.cached ? 1 : 2);
        EXPECT_EQ(device.Count("DrawLayer"), 2);
        EXPECT_TRUE(NearColor(device.target.At(2, 2), 0xFFFF0000, 2)) << std::hex << device.target.At(2, 2);
    }
}

// The bitmap's pixel count is formed in 64 bits and bounded: a unit of a
// million by a million units is rendered into a smaller bitmap that the
// placing matrix scales back over the whole box. A unit under half a unit
// wide makes no bitmap at all.
TEST_F(CompositeUnitTest, HugeUnitsGetABoundedBitmap)
{
    WriteBytes(L"/Doc_0/Res/a.bin", Bytes{255});
    std::unique_ptr<CXEKResourcePart> part;
    CXEKCompositeUnit* unit = Load(Body("", AlphaMask(8, 1, 1), 1e6, 1e6), part);
    ASSERT_NE(unit, nullptr);
    CCallLogDevice device(64, 64);
    unit->Draw(&device, CFloatMatrix{64e-6f, 0, 0, 64e-6f, 0, 0}, nullptr);
    EXPECT_EQ(device.Count("DrawLayer"), 1);
    EXPECT_FALSE(unit->HasCachedBitmap());
    EXPECT_TRUE(NearColor(device.target.At(8, 32), 0xFFFF0000, 2)) << std::hex << device.target.At(8, 32);
    EXPECT_TRUE(NearColor(device.target.At(56, 32), 0xFF0000FF, 2)) << std::hex << device.target.At(56, 32);

    auto thin = Load(Body("", AlphaMask(8, 1, 1), 0.4, 8), part);
    ASSERT_NE(thin, nullptr);
    CCallLogDevice other(64, 64);
    thin->Draw(&other, CFloatMatrix{8, 0, 0, 8, 0, 0}, nullptr);
    EXPECT_EQ(other.Count("BeginLayer"), 0);
    EXPECT_EQ(other.target.At(1, 8), kWhite);
}

// A bad size or alpha array fails the load: the unit is reported and left
// out of its part. A missing Function is only a warning and the unit draws
// without it.
TEST_F(CompositeUnitTest, BadSizesMasksAndFunctionsAreReported)
{
    const struct {
        std::string body;
        const wchar_t* code;
        bool kept;
    } cases[] = {
        {Body("", AlphaMask(3, 4, 4)), L"1111", false},
        {Body("", "<Mask><AlphaArray BitsPerChannel='8' Data=''/></Mask>"), L"1111", false},
        {Body("", "", 0, 8), L"1110", false},
        {Body("", "<Function>99</Function>"), L"1112", true},
        // Found but not compiled: the unit draws as if it had none.
        {Body("", "<Function>30</Function>") + "<Functions><Function ID='30' Name='broken'>"
                                                  "<InOutArgs>[a r g b oa or og ob]</InOutArgs>"
                                                  "<Expression>[add r]</Expression></Function></Functions>",
         L"1112", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code);
        std::unique_ptr<CXEKResourcePart> part;
        std::wstring log;
        CXEKCompositeUnit* unit = Load(c.body, part, &log);
        const std::wstring all = log + DescribeFrom(0);
        EXPECT_NE(all.find(c.code), std::wstring::npos) << all;
        EXPECT_EQ(unit != nullptr, c.kept);
        if (unit != nullptr) {
            EXPECT_EQ(unit->GetFunction(), nullptr);
            DeviceOnTarget device(64, 64);
            unit->Draw(&device.device, CFloatMatrix{4, 0, 0, 4, 0, 0}, nullptr);
            EXPECT_TRUE(NearColor(device.target.At(8, 16), 0xFFFF0000, 2));
        }
    }
}

// A unit with resources of its own finds its units there and, along the
// chain, in the part that holds it.
TEST_F(CompositeUnitTest, OwnResourcesAreLoadedAndChained)
{
    Write(L"/Doc_0/Res/own.xml",
          VelmResPartXml("<Paths><Path ID='75' Stroke='false' Fill='true'><AbbreviatedData>S 0 0 L 8 0 L 8 8 L 0 8 C"
                         "</AbbreviatedData></Path></Paths>"));
    std::unique_ptr<CXEKResourcePart> part;
    std::wstring log;
    CXEKCompositeUnit* unit = Load(
        "<DrawParams><DrawParam ID='3'><FillColor Value='R 255 0 0'/></DrawParam></DrawParams>"
        "<CompositeGraphicUnits><CompositeGraphicUnit ID='10' Width='8' Height='8'><Res>own.xml</Res>"
        "<Content><Layer><PageBlock ID='11'><PageObject ID='12' BaseRef='75' DrawParam='3'/></PageBlock></Layer>"
        "</Content></CompositeGraphicUnit></CompositeGraphicUnits>",
        part, &log);
    EXPECT_EQ(log, L"");
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->GetRes(), nullptr);
    EXPECT_NE(unit->GetRes()->FindResource(75, kXEKKindPath), nullptr);
    DeviceOnTarget device(64, 64);
    unit->Draw(&device.device, CFloatMatrix{8, 0, 0, 8, 0, 0}, nullptr);
    EXPECT_TRUE(NearColor(device.target.At(32, 32), 0xFFFF0000, 2)) << std::hex << device.target.At(32, 32);
}

// An alpha array without sizes takes the unit's, rounded up; both sizes,
// the depth and the Data path come back through the writer.
TEST_F(CompositeUnitTest, AlphaArrayDefaultsAndRoundTrip)
{
    std::string text;
    auto part = RoundTrip(Body(" Alpha='0.5'",
                               "<Function>30</Function><Mask><AlphaArray BitsPerChannel='4' "
                               "Data='a.bin'/></Mask>",
                               7.5, 6.2),
                          0x102, 16, &text);
    CXEKCompositeUnit* unit = Unit(*part);
    ASSERT_NE(unit, nullptr);
    EXPECT_NE(text.find("<AlphaArray Width=\"8\" Height=\"7\" BitsPerChannel=\"4\" Data=\"a.bin\"/>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<Function>30</Function>"), std::string::npos) << text;
    EXPECT_DOUBLE_EQ(unit->width, 7.5);
    // Resolving makes the Data path absolute against the part's folder.
    unit->ResolveResources(part.get());
    ASSERT_NE(unit->mask, nullptr);
    ASSERT_NE(unit->mask->alphaArray, nullptr);
    EXPECT_EQ(unit->mask->alphaArray->data.GetPath(), L"/Doc_0/Res/a.bin");
    ASSERT_NE(unit->GetContent(), nullptr);
    EXPECT_EQ(unit->GetContent()->GetLayerCount(), 1);
}

// A new thumbnail is written before the old part is removed; reading gives
// the new bytes. Buffers without bytes and units without a context fail.
TEST_F(CompositeUnitTest, ThumbnailIsWrittenBeforeTheOldPartGoes)
{
    std::unique_ptr<CXEKResourcePart> part;
    CXEKCompositeUnit* unit = Load(Body("", ""), part);
    ASSERT_NE(unit, nullptr);
    XEKFileData none;
    EXPECT_EQ(unit->GetThumbnail(&none), CXEKCompositeUnit::kNoThumbnail);
    EXPECT_EQ(unit->GetSubstitution(&none), CXEKCompositeUnit::kNoSubstitution);
    CXEKCompositeUnitElement* element = unit->EnsureElement();
    ASSERT_NE(element, nullptr);
    XEKFileData empty;
    EXPECT_EQ(element->SetThumbnail(&empty), CXEKCompositeUnitElement::kThumbnailBadBuffer);
    EXPECT_EQ(element->SetSubstitution(nullptr), CXEKCompositeUnitElement::kSubstitutionBadBuffer);

    // The second image has another type, so it goes into a part of another
    // name and the first part is removed after it is written.
    CWideString first;
    const struct {
        const char* bytes;
        const wchar_t* type;
    } images[] = {{"first", L"png"}, {"second", L"jpg"}};
    for (const auto& image : images) {
        XEKFileData buffer;
        buffer.size = static_cast<uint32_t>(std::strlen(image.bytes));
        buffer.data = new uint8_t[buffer.size];
        std::memcpy(buffer.data, image.bytes, buffer.size);
        std::wcscpy(buffer.fileType, image.type);
        ASSERT_EQ(element->SetThumbnail(&buffer), 0);
        buffer.Release();
        ASSERT_NE(unit->thumbnail, nullptr);
        XEKFileData read;
        ASSERT_EQ(unit->GetThumbnail(&read), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.data), read.size), image.bytes);
        EXPECT_STREQ(read.fileType, image.type);
        CXEKCompositeUnit::FreeBuffer(&read);
        EXPECT_EQ(read.data, nullptr);
        if (first.IsEmpty())
            first = unit->thumbnail->GetPath();
    }
    EXPECT_NE(unit->thumbnail->GetPath(), first);
    // The first part is gone from the package, the second is there.
    CVPKPackage* package = m_context.GetTargetPackage();
    ASSERT_NE(package, nullptr);
    const int missing = package->GetPathKind(CWideString(L"/no/such/part.png"));
    EXPECT_EQ(package->GetPathKind(first), missing);
    EXPECT_NE(package->GetPathKind(unit->thumbnail->GetPath()), missing);

    CXEKCompositeUnit loose;
    XEKFileData buffer;
    EXPECT_EQ(loose.EnsureElement()->SetThumbnail(&buffer), CXEKCompositeUnitElement::kNoContext);
}

// An invisible unit draws nothing but still prepares its content; the
// interfaces answer by id.
TEST_F(CompositeUnitTest, InvisibleUnitPreparesItsContent)
{
    std::unique_ptr<CXEKResourcePart> part;
    CXEKCompositeUnit* unit = Load(Body(" Invisible='true'", ""), part);
    ASSERT_NE(unit, nullptr);
    DeviceOnTarget device(64, 64);
    unit->Draw(&device.device, CFloatMatrix{4, 0, 0, 4, 0, 0}, nullptr);
    EXPECT_EQ(device.target.At(8, 16), kWhite);
    EXPECT_TRUE(unit->GetContent()->IsPrepared());
    EXPECT_EQ(unit->QueryInterface(28), unit);
    EXPECT_EQ(unit->QueryInterface(108), unit->EnsureElement());
    double box[4];
    EXPECT_TRUE(unit->ComputeBounds(nullptr, box));
    EXPECT_EQ(box[2], 8.0);
    EXPECT_EQ(box[3], 8.0);
    std::unique_ptr<CXEKPageObjectIterator> iterator(unit->GetIterator());
    ASSERT_NE(iterator, nullptr);
    int objects = 0;
    while (iterator->Next())
        ++objects;
    EXPECT_EQ(objects, 2);
}

namespace {

// A unit with resources of its own ("own.xml": path 75) and a thumbnail,
// substitution and alpha array named; unit 10 in part "/Doc_0/Res.xml".
std::string OwnResourcesBody()
{
    return "<DrawParams><DrawParam ID='3'><FillColor Value='R 255 0 0'/></DrawParam></DrawParams>"
           "<CompositeGraphicUnits><CompositeGraphicUnit ID='10' Width='8' Height='8'><Res>own.xml</Res>"
           "<Thumbnail>t.png</Thumbnail><Substitution>s.jpg</Substitution>" +
           AlphaMask(8, 1, 1) +
           "<Content><Layer><PageBlock ID='11'><PageObject ID='12' BaseRef='75' DrawParam='3'/></PageBlock></Layer>"
           "</Content></CompositeGraphicUnit></CompositeGraphicUnits>";
}

// A Goto to the page at left 10 in the unit's Actions.
void AddGoto(CXEKGraphicUnit& unit, int32_t page)
{
    XEKRegisterUnitParts();
    CXEKActionElement* action = unit.EnsureUnitElement()->GetOrCreateActions()->EnsureElement()->AddAction()->EnsureElement();
    auto* go = static_cast<CXEKGotoAction*>(action->AddOperation(CXEKActionOp::kGoto));
    auto* element = static_cast<CXEKGotoActionElement*>(go->EnsureElement());
    element->SetDestType(1);
    element->SetPageNum(page);
    element->SetLeft(10);
}

// The pages of the unit's Gotos in order, with their left sides.
std::vector<std::pair<int, double>> Gotos(const CXEKGraphicUnit& unit)
{
    std::vector<std::pair<int, double>> out;
    if (unit.GetActions() != nullptr)
        unit.GetActions()->ForEachOperation([&](const CXEKActionOp* op) {
            if (op->GetKind() == CXEKActionOp::kGoto) {
                const auto* go = static_cast<const CXEKGotoAction*>(op);
                out.emplace_back(go->dest.pageNum, go->dest.left);
            }
        });
    return out;
}

} // namespace

// The parts a unit keeps: its own resource part's, then the thumbnail,
// substitution and alpha-array parts. The part that holds the unit counts
// them as its files, so removing the unit names them all for deletion.
TEST_F(CompositeUnitTest, PartNamesCoverOwnResourcesAndImages)
{
    WriteOwnPart();
    std::unique_ptr<CXEKResourcePart> part;
    CXEKCompositeUnit* unit = Load(OwnResourcesBody(), part);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->GetRes(), nullptr);
    const std::vector<CWideString> expected = {L"/Doc_0/Res/own.xml", L"/Doc_0/Res/t.png", L"/Doc_0/Res/s.jpg",
                                               L"/Doc_0/Res/a.bin"};
    std::vector<CWideString> names;
    unit->CollectFilePaths(names);
    EXPECT_EQ(names, expected);

    ASSERT_EQ(part->EnsureElement()->RemoveResourceEx(kXEKKindComposite, kUnitId, 0, 1), 1);
    const std::vector<CWideString>& doomed = part->EnsureElement()->GetPartsToDelete();
    for (const CWideString& name : expected)
        EXPECT_NE(std::find(doomed.begin(), doomed.end(), name), doomed.end()) << std::wstring(name.GetString());

    CXEKCompositeUnit bare;
    names.clear();
    bare.CollectFilePaths(names);
    EXPECT_TRUE(names.empty());
}

// The segment the holding part is written under reaches the own resource
// part, and through it the units nested there.
TEST_F(CompositeUnitTest, KeySegmentReachesTheOwnResources)
{
    WriteOwnPart();
    std::unique_ptr<CXEKResourcePart> part;
    CXEKCompositeUnit* unit = Load(OwnResourcesBody(), part);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->GetRes(), nullptr);
    part->SetSegment(7);
    EXPECT_EQ(unit->GetRes()->targetSegment, 7);
    unit->PropagateToResources(9);
    EXPECT_EQ(unit->GetRes()->targetSegment, 9);
    // Without own resources nothing is there to take it.
    CXEKCompositeUnit bare;
    bare.PropagateToResources(9);
    EXPECT_EQ(bare.GetRes(), nullptr);
}

// When pages move or go, the Gotos of the unit's own Actions and of the
// units in its own resources follow; other operations and pages before the
// first stay.
TEST_F(CompositeUnitTest, GotosOfTheUnitAndItsOwnResourcesFollowPages)
{
    WriteOwnPart();
    std::unique_ptr<CXEKResourcePart> part;
    CXEKCompositeUnit* unit = Load(OwnResourcesBody(), part);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->GetRes(), nullptr);
    auto* inner = dynamic_cast<CXEKGraphicUnit*>(unit->GetRes()->FindResource(75, kXEKKindPath));
    ASSERT_NE(inner, nullptr);
    for (int page : {1, 3})
        AddGoto(*unit, page);
    for (int page : {2, 4})
        AddGoto(*inner, page);
    CXEKCompositeUnitElement* element = unit->EnsureElement();
    // Through the part that holds the unit, as a page move does.
    ASSERT_EQ(part->EnsureElement()->ShiftGotos(3, 2, 0.5), 0);
    using Gotos_ = std::vector<std::pair<int, double>>;
    EXPECT_EQ(Gotos(*unit), (Gotos_{{1, 10.0}, {5, 5.0}}));
    EXPECT_EQ(Gotos(*inner), (Gotos_{{2, 10.0}, {6, 5.0}}));
    ASSERT_EQ(element->RemapGotos(2, 1, 1.0), 0);
    EXPECT_EQ(Gotos(*unit), (Gotos_{{1, 10.0}, {6, 5.0}}));
    EXPECT_EQ(Gotos(*inner), (Gotos_{{3, 10.0}, {7, 5.0}}));
    ASSERT_EQ(element->RemoveGotosInRange(3, 7), 0);
    EXPECT_EQ(Gotos(*unit), (Gotos_{{1, 10.0}}));
    EXPECT_EQ(Gotos(*inner), (Gotos_{{7, 5.0}}));
    ASSERT_EQ(part->EnsureElement()->RemoveGotosInRange(1, 100), 0);
    EXPECT_TRUE(Gotos(*unit).empty());
    EXPECT_TRUE(Gotos(*inner).empty());
}

// The own resource part is made once, named in the unit's folder beside the
// holding part, and chains to it; without a context there is none.
TEST_F(CompositeUnitTest, EnsureOwnResourcesMakesOnePartInTheUnitFolder)
{
    std::unique_ptr<CXEKResourcePart> part;
    CXEKCompositeUnit* unit = Load(Body("", ""), part);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->GetRes(), nullptr);
    CXEKCompositeUnitElement* element = unit->EnsureElement();
    EXPECT_FALSE(part->IsModified());
    CXEKResourcePart* own = element->EnsureOwnResources();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own, unit->GetRes());
    EXPECT_EQ(own->GetPartName(), L"/Doc_0/Res/CGU_10/Res_1.xml");
    EXPECT_EQ(unit->res, own->GetPartName());
    EXPECT_TRUE(part->IsModified());
    EXPECT_EQ(element->EnsureOwnResources(), own);
    // Lookups go on from the new part to the one holding the unit.
    EXPECT_EQ(FindResourceInChain(own, 5, kXEKKindPath), part->FindResource(5, kXEKKindPath));
    std::string text = Written(*part, 16, 0x102);
    EXPECT_NE(text.find("<Res>CGU_10/Res_1.xml</Res>"), std::string::npos) << text;

    CXEKCompositeUnit loose;
    EXPECT_EQ(loose.EnsureElement()->EnsureOwnResources(), nullptr);
    EXPECT_EQ(loose.GetRes(), nullptr);
}

// Fitting moves the objects so that their union starts at 0, 0 and sizes
// the unit to it; the old origin comes back. Without objects nothing moves.
TEST_F(CompositeUnitTest, FitToContentMovesObjectsToTheOrigin)
{
    std::unique_ptr<CXEKResourcePart> part;
    CXEKCompositeUnit* unit = Load(
        "<DrawParams><DrawParam ID='3'><FillColor Value='R 255 0 0'/></DrawParam></DrawParams>"
        "<Paths><Path ID='5' Stroke='false' Fill='true'><AbbreviatedData>S 0 0 L 4 0 L 4 2 L 0 2 C</AbbreviatedData>"
        "</Path></Paths>"
        "<CompositeGraphicUnits><CompositeGraphicUnit ID='10' Width='50' Height='50'><Content><Layer>"
        "<PageBlock ID='11'><PageObject ID='12' BaseRef='5' DrawParam='3' CTM='1 0 0 1 3 5'/>"
        "<PageObject ID='13' BaseRef='5' DrawParam='3' CTM='2 0 0 2 10 -1'/></PageBlock></Layer></Content>"
        "</CompositeGraphicUnit></CompositeGraphicUnits>",
        part);
    ASSERT_NE(unit, nullptr);
    CXEKCompositeUnitElement* element = unit->EnsureElement();
    const CDoubleVector origin = element->FitToContent();
    EXPECT_EQ(origin, CDoubleVector(3, -1));
    // The union ran from (3, -1) to (18, 7).
    EXPECT_DOUBLE_EQ(unit->width, 15.0);
    EXPECT_DOUBLE_EQ(unit->height, 8.0);
    EXPECT_TRUE(part->IsModified());
    double box[4];
    ASSERT_TRUE(unit->ComputeBounds(nullptr, box));
    EXPECT_EQ(box[2], 15.0);
    const struct {
        int32_t id;
        CDoubleRect boundary;
    } moved[] = {{12, {0, 6, 4, 8}}, {13, {7, 0, 15, 4}}};
    std::unique_ptr<CXEKPageObjectIterator> walk(unit->GetIterator());
    ASSERT_NE(walk, nullptr);
    size_t seen = 0;
    while (walk->Next()) {
        CXEKPageObject* object = walk->GetObject();
        ASSERT_LT(seen, std::size(moved));
        EXPECT_EQ(object->id, moved[seen].id);
        CDoubleRect boundary = object->GetBoundary();
        boundary.Normalize();
        EXPECT_EQ(boundary, moved[seen].boundary) << boundary.left << " " << boundary.top;
        ++seen;
    }
    EXPECT_EQ(seen, std::size(moved));
    // Fitted once, a second fit finds the union at the origin already.
    EXPECT_EQ(element->FitToContent(), CDoubleVector(0, 0));

    CXEKCompositeUnit empty;
    empty.width = 5;
    ASSERT_EQ(empty.InitContent(nullptr), 0);
    EXPECT_EQ(empty.EnsureElement()->FitToContent(), CDoubleVector(0, 0));
    EXPECT_EQ(empty.width, 5.0);
}

// A page object joins the body layer of the content, which a unit without
// content first gets; the unit owns the object afterwards.
TEST_F(CompositeUnitTest, ApplyToBodyLayerAddsTheObject)
{
    std::unique_ptr<CXEKResourcePart> part;
    CXEKCompositeUnit* loaded = Load(Body("", ""), part);
    ASSERT_NE(loaded, nullptr);
    auto* path = Find<CXEKGraphicUnit>(*part, 5, kXEKKindPath);
    ASSERT_NE(path, nullptr);
    CXEKCompositeUnit fresh;
    fresh.width = fresh.height = 8;
    for (CXEKCompositeUnit* unit : {loaded, &fresh}) {
        const int before = [&] {
            std::unique_ptr<CXEKPageObjectIterator> walk(unit->GetIterator());
            int count = 0;
            while (walk != nullptr && walk->Next())
                ++count;
            return count;
        }();
        auto* object = new CXEKPageObject();
        object->id = 99;
        object->EnsureElement()->SetUnit(path);
        CXEKCompositeUnitElement* element = unit->EnsureElement();
        ASSERT_EQ(element->ApplyToBodyLayer(object), 0);
        // The part holding the loaded unit must be written again.
        if (unit == loaded) {
            EXPECT_TRUE(part->IsModified());
        }
        ASSERT_NE(unit->GetContent(), nullptr);
        EXPECT_EQ(unit->GetContent()->GetParent(), unit);
        std::unique_ptr<CXEKPageObjectIterator> walk(unit->GetIterator());
        int count = 0;
        CXEKPageObject* last = nullptr;
        while (walk->Next()) {
            ++count;
            last = walk->GetObject();
        }
        EXPECT_EQ(count, before + 1);
        EXPECT_EQ(last, object);
        EXPECT_EQ(element->ApplyToBodyLayer(nullptr), EngineResult::kInvalidArgument);
    }
}

}  // namespace ORVIA_UNITY_ID
