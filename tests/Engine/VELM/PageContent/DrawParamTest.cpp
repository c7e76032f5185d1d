#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Resources/ColorSpace.h"
#include "support/render/CallLogDevice.h"
#include "support/velm/VelmResRoundTrip.h"
#include "support/velm/VelmTestUnit.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

class DrawParamTest : public VelmResRoundTripTest {
protected:
    CXEKDrawParam* Param(const CXEKResourcePart& part, int32_t id) { return Find<CXEKDrawParam>(part, id, 8); }
};

// A chain of draw parameters, a colour space with a 1-bit palette, and a set
// naming one written after it.
const char kChain[] =
    "<ColorSpaces><ColorSpace ID='1' Type='GRAY' BitsPerComponent='1'><Palette Count='2'><CV>G 0</CV><CV>G 1</CV>"
    "</Palette></ColorSpace></ColorSpaces>"
    "<DrawParams><DrawParam ID='9' Relative='13'/>"
    "<DrawParam ID='10'><StrokeColor Value='R 255 0 0'/><Width>2</Width><Join>1</Join><MiterLimit>4</MiterLimit>"
    "</DrawParam>"
    "<DrawParam ID='11' Relative='10'><Width>3</Width><Cap>2</Cap></DrawParam>"
    "<DrawParam ID='12' Relative='11'><ColorSpace>1</ColorSpace><FillColor Index='1'/><Dash>[2 1]</Dash></DrawParam>"
    "<DrawParam ID='13' Relative='12'/><DrawParam ID='14'><FillColor Index='5'/></DrawParam></DrawParams>";

} // namespace

// Each setting comes from the first set along the chain that holds it; a set
// with only Relative answers exactly as its base.
TEST_F(DrawParamTest, ChainResolvesEachSettingAtTheFirstSetHoldingIt)
{
    std::wstring log;
    auto part = LoadPart(VelmResPartXml(kChain), 0x102, 16, &log);
    EXPECT_EQ(log, L"");
    const CXEKDrawParam* p10 = Param(*part, 10);
    const CXEKDrawParam* p12 = Param(*part, 12);
    ASSERT_NE(p12, nullptr);
    for (const CXEKDrawParam* p : std::vector<const CXEKDrawParam*>{p12, Param(*part, 13), Param(*part, 9)}) {
        ASSERT_NE(p, nullptr);
        EXPECT_DOUBLE_EQ(p->GetLineWidth(), 3);
        EXPECT_EQ(p->GetLineJoin(), 2);  // file 1: round
        EXPECT_EQ(p->GetLineCap(), 1);   // file 2: square
        EXPECT_DOUBLE_EQ(p->GetMiterLimit(), 4);
        ASSERT_NE(p->GetStrokeColor(), nullptr);
        EXPECT_EQ(p->GetStrokeColor()->GetColorWord(), 0xFFFF0000u);
        ASSERT_NE(p->GetFillColor(), nullptr);
        EXPECT_EQ(p->GetFillColor()->GetColorWord(), kWhite);  // entry 1 of a 1-bit gray palette
        ASSERT_NE(p->GetDash(), nullptr);
        EXPECT_EQ(p->GetDash()->values.size(), 2u);
    }
    EXPECT_EQ(Param(*part, 9)->GetBase(), Param(*part, 13));
    EXPECT_DOUBLE_EQ(p12->GetLineWidth(true), 0);
    EXPECT_EQ(p12->GetStrokeColor(true), nullptr);
    EXPECT_EQ(p10->GetLineCap(), 0);
    EXPECT_EQ(p10->GetFillColor(), nullptr);
    EXPECT_EQ(p10->GetFillColorOrDefault().GetColorWord(), 0u);
    int argb[4] = {9, 9, 9, 9};
    EXPECT_EQ(p10->GetFillARGB(argb), 0);
    EXPECT_EQ(argb[0] + argb[1] + argb[2] + argb[3], 0);
    EXPECT_EQ(p12->GetStrokeARGB(argb), 1);
    EXPECT_EQ(argb[0], 255);
    EXPECT_EQ(argb[1], 255);

    // Nothing set anywhere: the defaults.
    const CXEKDrawParam* p14 = Param(*part, 14);
    EXPECT_DOUBLE_EQ(p14->GetMiterLimit(), 10.0);
    EXPECT_DOUBLE_EQ(p14->GetLineWidth(), 0);
    EXPECT_EQ(p14->GetDash(), nullptr);
    // An index past the palette (here: no colour space at all) leaves the
    // fill set, with the empty colour.
    ASSERT_NE(p14->GetFillColor(), nullptr);
    EXPECT_EQ(p14->GetFillColor()->GetColorWord(), 0u);
}

// A set naming itself, or two naming each other, would make every lookup
// endless: resolving refuses the base that closes the ring and logs it.
TEST_F(DrawParamTest, RelativeCyclesAreRefusedWhenResolving)
{
    std::wstring log;
    auto part = LoadPart(VelmResPartXml("<DrawParams><DrawParam ID='1' Relative='2'><Width>1</Width></DrawParam>"
                                        "<DrawParam ID='2' Relative='1'><Cap>1</Cap></DrawParam>"
                                        "<DrawParam ID='3' Relative='3'/></DrawParams>"),
                         0x102, 16, &log);
    EXPECT_EQ(log, L"2:1131:@; 2:1131:@");
    CXEKDrawParam* one = Param(*part, 1);
    CXEKDrawParam* two = Param(*part, 2);
    CXEKDrawParam* three = Param(*part, 3);
    EXPECT_EQ(one->GetBase(), two);
    EXPECT_EQ(two->GetBase(), nullptr);
    EXPECT_EQ(three->GetBase(), nullptr);
    EXPECT_EQ(one->GetLineCap(), 2);
    EXPECT_DOUBLE_EQ(two->GetLineWidth(), 0);
    EXPECT_DOUBLE_EQ(three->GetMiterLimit(), 10.0);

    // Edits cannot close a ring either.
    EXPECT_EQ(two->EnsureElement()->SetBase(one), 5);
    EXPECT_EQ(three->SetBase(three), 5);
    EXPECT_EQ(two->GetBase(), nullptr);
    EXPECT_EQ(two->relative, 1);
    EXPECT_EQ(three->EnsureElement()->SetBase(one), 0);
    EXPECT_EQ(three->relative, 1);
    EXPECT_DOUBLE_EQ(three->GetLineWidth(), 1);
    EXPECT_EQ(three->SetBase(nullptr), 0);
    EXPECT_EQ(three->relative, 0);
}

// Join and cap codes: the file's 1 is round and 2 bevel (square), the model's
// the other way round, mapped the same way reading and writing.
TEST_F(DrawParamTest, JoinAndCapCodesMapBothWays)
{
    const struct {
        int32_t file;
        int32_t model;
        int32_t writtenBack;
    } cases[] = {{0, 0, 0}, {1, 2, 1}, {2, 1, 2}, {3, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(XEKLineCodeFromFile(c.file), c.model) << c.file;
        EXPECT_EQ(XEKLineCodeToFile(c.model), c.writtenBack) << c.file;
    }
    for (int file = 1; file <= 2; ++file) {
        const std::string n = std::to_string(file);
        std::string text;
        auto part = RoundTrip("<DrawParams><DrawParam ID='1'><Join>" + n + "</Join><Cap>" + n + "</Cap></DrawParam>"
                              "</DrawParams>",
                              0x102, 16, &text);
        EXPECT_NE(text.find("<Join>" + n + "</Join>"), std::string::npos) << text;
        EXPECT_NE(text.find("<Cap>" + n + "</Cap>"), std::string::npos) << text;
        EXPECT_EQ(Param(*part, 1)->GetLineJoin(), XEKLineCodeFromFile(file));
    }
    // Storing a code the pen does not know stores 0.
    CXEKDrawParam param;
    param.SetLineJoin(7);
    param.SetLineCap(-2);
    EXPECT_EQ(param.GetLineJoin(true), 0);
    EXPECT_EQ(param.GetLineCap(true), 0);
}

// Every setting survives writing and reading again in each version and
// profile; MiterLimit only from 1.2 on. A fill given by index comes back as
// its value, and a zero the set holds over a base stays zero.
TEST_F(DrawParamTest, WritingRoundTripsPerVersionAndProfile)
{
    const std::string body =
        "<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='8'><Palette Count='1'><CV>R 0 0 255</CV></Palette></ColorSpace>"
        "</ColorSpaces><DrawParams>"
        "<DrawParam ID='20'><ColorSpace>1</ColorSpace><FillColor Index='0'/><StrokeColor Value='AR 128 0 255 0'/>"
        "<Width>2.5</Width><Join>2</Join><Dash>[1.5 [3 1]]</Dash><Cap>1</Cap><MiterLimit>3</MiterLimit></DrawParam>"
        "<DrawParam ID='21' Relative='20'><Width>0</Width><Join>0</Join><Cap>0</Cap><MiterLimit>10</MiterLimit>"
        "</DrawParam></DrawParams>";
    for (const int32_t version : {0x100, 0x101, 0x102}) {
        for (const int32_t profile : {1, 16}) {
            SCOPED_TRACE(testing::Message() << std::hex << version << " profile " << std::dec << profile);
            std::string text;
            auto part = RoundTrip(body, version, profile, &text);
            EXPECT_EQ(text.find("Index="), std::string::npos) << text;
            const CXEKDrawParam* full = Param(*part, 20);
            const CXEKDrawParam* zeros = Param(*part, 21);
            ASSERT_NE(full, nullptr);
            ASSERT_NE(zeros, nullptr);
            ASSERT_NE(full->GetFillColor(), nullptr);
            EXPECT_EQ(full->GetFillColor()->GetColorWord(), 0xFF0000FFu);
            EXPECT_EQ(full->GetStrokeColor()->GetColorWord(), 0x8000FF00u);
            EXPECT_DOUBLE_EQ(full->GetLineWidth(), 2.5);
            EXPECT_EQ(full->GetLineJoin(), 1);
            EXPECT_EQ(full->GetLineCap(), 2);
            ASSERT_NE(full->GetDash(), nullptr);
            EXPECT_DOUBLE_EQ(full->GetDash()->offset, 1.5);
            EXPECT_EQ(full->GetDash()->values, (std::vector<double>{3, 1}));
            EXPECT_DOUBLE_EQ(full->GetMiterLimit(), version >= 0x102 ? 3.0 : 10.0);
            EXPECT_EQ(zeros->GetBase(), full);
            EXPECT_DOUBLE_EQ(zeros->GetLineWidth(), 0);
            EXPECT_EQ(zeros->GetLineJoin(), 0);
            EXPECT_EQ(zeros->GetLineCap(), 0);
            EXPECT_DOUBLE_EQ(zeros->GetMiterLimit(), 10.0);
        }
    }
}

// Without a base, zero settings and the default miter limit are what the
// reader assumes anyway and are left out; edits through the companion are
// written and mark the set changed.
TEST_F(DrawParamTest, DefaultsAreLeftOutAndEditsAreWritten)
{
    auto part = LoadPart(VelmResPartXml("<DrawParams><DrawParam ID='5'><Width>0</Width><Join>0</Join><Cap>0</Cap>"
                                        "<MiterLimit>10.00005</MiterLimit></DrawParam></DrawParams>"),
                         0x102);
    std::string text = Written(*part, 16, 0x102);
    EXPECT_NE(text.find("<DrawParam ID=\"5\"/>"), std::string::npos) << text;

    CXEKDrawParamElement* editor = Param(*part, 5)->EnsureElement();
    ASSERT_EQ(static_cast<void*>(editor), Param(*part, 5)->QueryInterface(114));
    EXPECT_EQ(Param(*part, 5)->QueryInterface(34), Param(*part, 5));
    editor->SetFillColor(300, 10, -4, 20);
    editor->SetLineJoin(2);
    const double lengths[] = {4, 2};
    editor->SetDash(0, lengths, 2);
    EXPECT_TRUE(part->IsModified());
    text = Written(*part, 16, 0x102);
    EXPECT_NE(text.find("<FillColor Value=\"[AR 255 10 0 20]\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Join>1</Join>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Dash>[4.000 2.000]</Dash>"), std::string::npos) << text;
}

namespace {

struct StrokeCase {
    const char* name;
    const char* param;  // children of the DrawParam element
    std::vector<CDoubleVector> points;
    bool closed;
    // Probes: pixel and whether it is inked.
    std::vector<std::pair<CDoubleVector, bool>> probes;
};

} // namespace

// Joins, caps, dashes and miter limits as a path unit hands them to the real
// device: probes where the shapes differ.
TEST_F(DrawParamTest, StrokesOnTheDeviceFollowTheSettings)
{
    const std::vector<CDoubleVector> vee = {{10, 50}, {32, 14}, {54, 50}};
    const std::vector<CDoubleVector> line = {{4, 32}, {60, 32}};
    const std::vector<CDoubleVector> stub = {{16, 32}, {48, 32}};
    const StrokeCase cases[] = {
        // The apex at (32, 14): a miter reaches up to y 2.5, a round join to
        // y 8, a bevel to y 10.9.
        {"miter", "<Width>12</Width>", vee, false, {{{32, 5}, true}, {{32, 9}, true}}},
        {"round join", "<Width>12</Width><Join>1</Join>", vee, false, {{{32, 5}, false}, {{32, 9}, true}}},
        {"bevel", "<Width>12</Width><Join>2</Join>", vee, false, {{{32, 5}, false}, {{32, 9}, false}}},
        {"miter over its limit", "<Width>12</Width><MiterLimit>1.5</MiterLimit>", vee, false,
         {{{32, 5}, false}, {{32, 9}, false}}},
        // Caps: the stub ends at x 48 with a half width of 4.
        {"butt", "<Width>8</Width>", stub, false, {{{50, 32}, false}, {{46, 32}, true}}},
        {"square", "<Width>8</Width><Cap>2</Cap>", stub, false, {{{50, 32}, true}, {{51, 28}, true}}},
        {"round cap", "<Width>8</Width><Cap>1</Cap>", stub, false, {{{50, 32}, true}, {{51, 28}, false}}},
        // Dashes from x 4: on 4..12, off 12..20, on 20..28 ...
        {"dash", "<Width>4</Width><Dash>[8 8]</Dash>", line, false,
         {{{8, 32}, true}, {{16, 32}, false}, {{24, 32}, true}, {{48, 32}, false}}},
        {"dash with phase", "<Width>4</Width><Dash>[4 [8 8]]</Dash>", line, false,
         {{{6, 32}, true}, {{12, 32}, false}, {{20, 32}, true}}},
        {"one length draws solid", "<Width>4</Width><Dash>[8]</Dash>", line, false,
         {{{16, 32}, true}, {{48, 32}, true}}},
        {"a third length is left out", "<Width>4</Width><Dash>[8 8 100]</Dash>", line, false,
         {{{16, 32}, false}, {{48, 32}, false}}},
    };
    for (const StrokeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = LoadPart(VelmResPartXml(std::string("<DrawParams><DrawParam ID='1'>"
                                                        "<StrokeColor Value='R 0 0 0'/>") +
                                            c.param + "</DrawParam></DrawParams>"),
                             0x102);
        CTestLineUnit unit(2, c.points, false, true, c.closed);
        CCallLogDevice device(64, 64);
        unit.Draw(&device, CFloatMatrix(), Param(*part, 1));
        for (const auto& [at, inked] : c.probes) {
            const uint32_t pixel = device.target.At(static_cast<int>(at.x), static_cast<int>(at.y));
            EXPECT_EQ(pixel != kWhite, inked) << at.x << "," << at.y << " " << std::hex << pixel;
        }
    }
}

// Fills through colour spaces and opacity: a value read at the space's
// depth, a palette entry, CMYK black (through the CMYK table), and a unit at
// half opacity over white.
TEST_F(DrawParamTest, FillsOnTheDeviceResolveColoursAndOpacity)
{
    auto part = LoadPart(
        VelmResPartXml("<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='1'/>"
                       "<ColorSpace ID='2' Type='GRAY' BitsPerComponent='1'><Palette Count='2'><CV>G 0</CV>"
                       "<CV>G 1</CV></Palette></ColorSpace><ColorSpace ID='3' Type='CMYK'/></ColorSpaces>"
                       "<DrawParams><DrawParam ID='11'><ColorSpace>1</ColorSpace><FillColor Value='R 1 0 1'/>"
                       "</DrawParam><DrawParam ID='12'><ColorSpace>2</ColorSpace><FillColor Index='0'/></DrawParam>"
                       "<DrawParam ID='13'><ColorSpace>3</ColorSpace><FillColor Value='C 0 0 0 1'/></DrawParam>"
                       "<DrawParam ID='14'><FillColor Value='R 0 0 0'/></DrawParam></DrawParams>"),
        0x102);
    const struct {
        int32_t param;
        float alpha;
        uint32_t expected;
    } cases[] = {{11, 1.0f, 0xFFFF00FF}, {12, 1.0f, 0xFF000000}, {13, 1.0f, 0xFF231F20}, {14, 0.5f, 0xFF808080}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        CTestLineUnit unit(2, {{8, 8}, {56, 8}, {56, 56}, {8, 56}}, true, false, true);
        unit.alpha = c.alpha;
        CCallLogDevice device(64, 64);
        unit.Draw(&device, CFloatMatrix(), Param(*part, c.param));
        EXPECT_TRUE(NearColor(device.target.At(32, 32), c.expected, 2)) << std::hex << device.target.At(32, 32);
        EXPECT_EQ(device.target.At(2, 2), kWhite);
    }
    // No draw parameter at all: opaque black.
    CTestLineUnit unit(2, {{8, 8}, {56, 8}, {56, 56}, {8, 56}}, true, false, true);
    CCallLogDevice device(64, 64);
    unit.Draw(&device, CFloatMatrix(), nullptr);
    EXPECT_EQ(device.target.At(32, 32), 0xFF000000u);
}

}  // namespace ORVIA_UNITY_ID
