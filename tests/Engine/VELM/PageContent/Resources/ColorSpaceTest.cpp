#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/PageContent/Resources/ColorSpace.h"
#include "support/velm/VelmResRoundTrip.h"

namespace ORVIA_UNITY_ID {

namespace {

class ColorSpaceTest : public VelmResRoundTripTest {
protected:
    static CXEKColorSpace* Space(const CXEKResourcePart& part, int32_t id)
    {
        return Find<CXEKColorSpace>(part, id, kXEKKindColorSpace);
    }
};

std::string Spaces(const std::string& items) { return VelmResPartXml("<ColorSpaces>" + items + "</ColorSpaces>"); }

} // namespace

// Palettes and depths as the binding ends a colour space: what is logged,
// how many entries an index may reach and the cached colour of entry 0.
TEST_F(ColorSpaceTest, PaletteAndDepthChecks)
{
    const struct {
        const char* space;
        const wchar_t* log;
        bool kept;
        int count;
        uint32_t first;
    } cases[] = {
        {"<ColorSpace ID='1' Type='GRAY' BitsPerComponent='1'><Palette Count='2'><CV>G 0</CV><CV>G 1</CV>"
         "</Palette></ColorSpace>",
         L"", true, 2, 0xFF000000},
        // The cached entry is read at 1 bit; the A, R, G, B asked for are
        // the components read at 8 bits.
        {"<ColorSpace ID='1' Type='RGB' BitsPerComponent='1'><Palette Count='1'><CV>R 1 0 1</CV></Palette>"
         "</ColorSpace>",
         L"", true, 1, 0xFF010001},
        // A depth left out is taken as 8, and said: these relied on the 8
        // quietly, so a space missing its depth never showed in the log.
        {"<ColorSpace ID='1' Type='RGB'><Palette Count='3'><CV>R 1 2 3</CV><CV>R 4 5 6</CV></Palette>"
         "</ColorSpace>",
         L"1:1041:@; 1:1211:@", true, 2, 0xFF010203},
        {"<ColorSpace ID='1' Type='RGB'><Palette Count='1'><CV>R 1 2 3</CV><CV>R 4 5 6</CV></Palette>"
         "</ColorSpace>",
         L"1:1041:@; 1:1211:@", true, 1, 0xFF010203},
        {"<ColorSpace ID='1' Type='GRAY'><Palette Count='1'><CV>G 128</CV></Palette></ColorSpace>", L"1:1211:@",
         true, 1, 0xFF808080},
        {"<ColorSpace ID='1' Type='RGB' BitsPerComponent='8'><Palette Count='1'><CV>R 1 2 3</CV></Palette>"
         "</ColorSpace>",
         L"", true, 1, 0xFF010203},
        // A CMYK space never checks a depth.
        {"<ColorSpace ID='1' Type='CMYK' BitsPerComponent='16'><Palette Count='1'><CV>C 0 0 0 1</CV></Palette>"
         "</ColorSpace>",
         L"", true, 1, 0xFF231F20},
        {"<ColorSpace ID='1' Type='RGB' BitsPerComponent='16'/>",
         L"2:1210:@; 2:1023:ColorSpace@/Res/ColorSpaces/ColorSpace; 2:1010:ColorSpace@/Res/ColorSpaces", false, 0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space);
        std::wstring log;
        auto part = LoadPart(Spaces(c.space), 0x102, 16, &log);
        EXPECT_EQ(log, c.log);
        CXEKColorSpace* space = Space(*part, 1);
        ASSERT_EQ(space != nullptr, c.kept);
        if (space == nullptr)
            continue;
        EXPECT_EQ(space->GetPaletteCount(), c.count);
        if (space->type != 5) {
            EXPECT_EQ(space->GetEffectiveBits(), space->bitsPerComponent);
        }
        if (space->type == 2 && space->bitsPerComponent == 1) {
            EXPECT_EQ((*space->palette.cv)[0]->GetColorWord(), 0xFFFF00FFu);
        }
        int argb[4] = {-1, -1, -1, -1};
        ASSERT_EQ(space->GetPaletteColor(0, argb), 0);
        EXPECT_EQ(static_cast<uint32_t>(argb[0] << 24 | argb[1] << 16 | argb[2] << 8 | argb[3]), c.first);
        EXPECT_EQ(space->GetPaletteColor(c.count, argb), 1);
        EXPECT_EQ(space->GetPaletteColor(-1, argb), 1);
    }
}

// An empty palette is dropped: nothing an index could reach remains.
TEST_F(ColorSpaceTest, EmptyPaletteIsDropped)
{
    CXEKColorSpace space;
    space.palette.count = 4;
    space.palette.cv = new std::vector<CColorValue*>();
    EXPECT_EQ(space.palette.FinishLoad(&space), 0);
    EXPECT_EQ(space.palette.count, 0);
    EXPECT_EQ(space.palette.cv, nullptr);
    EXPECT_EQ(space.GetPaletteCount(), 0);
}

// A reference resolves to its value (at the space's depth) or to its palette
// entry; a missing space or an index past the palette writes nothing.
TEST_F(ColorSpaceTest, ResolvingReferences)
{
    auto part = LoadPart(Spaces("<ColorSpace ID='1' Type='GRAY' BitsPerComponent='1'><Palette Count='2'>"
                                "<CV>G 0</CV><CV>G 1</CV></Palette></ColorSpace>"),
                         0x102);
    const CXEKColorSpace* space = Space(*part, 1);
    ASSERT_NE(space, nullptr);
    CColorValue direct;
    direct.Parse(L"G 1");
    const struct {
        int32_t index;
        const CColorValue* value;
        const CXEKColorSpace* space;
        uint32_t expected;
    } cases[] = {{0, nullptr, space, 0xFF000000}, {1, nullptr, space, 0xFFFFFFFF}, {2, nullptr, space, 0x12345678},
                 {1, nullptr, nullptr, 0x12345678}, {-1, &direct, space, 0xFFFFFFFF}, {-1, &direct, nullptr, 0xFF010101}};
    for (const auto& c : cases) {
        XEKColorEntry reference;
        reference.index = c.index;
        if (c.value != nullptr)
            reference.value = new CColorValue(*c.value);
        CColorValue out;
        out.SetARGB(0x12, 0x34, 0x56, 0x78);
        XEKResolveIndexedColor(&reference, &out, c.space);
        EXPECT_EQ(out.GetColorWord(), c.expected) << c.index;
    }
    CColorValue untouched;
    XEKResolveIndexedColor(nullptr, &untouched, space);
    EXPECT_EQ(untouched.GetKind(), 0);
}

// Type, depth, profile and palette come back through the writer in every
// version and profile; the palette keeps the components as stored, so a
// 1-bit entry stays 1.
TEST_F(ColorSpaceTest, WritingRoundTripsWithThePalette)
{
    const std::string body =
        "<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='1' Profile='Res/icc.bin'><Palette Count='2'>"
        "<CV>R 1 0 1</CV><CV>R 0 1 0</CV></Palette></ColorSpace>"
        "<ColorSpace ID='2' Type='GRAY' BitsPerComponent='8'><Palette Count='1'><CV>G 128</CV></Palette></ColorSpace>"
        "<ColorSpace ID='3' Type='ACMYK'><Palette Count='1'><CV>AC 0.5 0 1 1 0</CV></Palette></ColorSpace>"
        "<ColorSpace ID='4' Type='SCRGB'/></ColorSpaces>";
    for (const int32_t version : {0x100, 0x101, 0x102}) {
        for (const int32_t profile : {1, 16}) {
            SCOPED_TRACE(testing::Message() << std::hex << version << " profile " << std::dec << profile);
            std::string text;
            auto part = RoundTrip(body, version, profile, &text);
            const CXEKColorSpace* rgb = Space(*part, 1);
            ASSERT_NE(rgb, nullptr) << text;
            EXPECT_EQ(rgb->type, 2);
            EXPECT_EQ(rgb->bitsPerComponent, 1);
            ASSERT_NE(rgb->profile, nullptr);
            EXPECT_EQ(rgb->profile->GetPath(), L"Res/icc.bin");
            ASSERT_EQ(rgb->GetPaletteCount(), 2);
            EXPECT_EQ((*rgb->palette.cv)[0]->GetColorWord(), 0xFFFF00FFu);
            EXPECT_EQ((*rgb->palette.cv)[1]->GetColorWord(), 0xFF00FF00u);
            const CXEKColorSpace* gray = Space(*part, 2);
            ASSERT_NE(gray, nullptr);
            ASSERT_EQ(gray->GetPaletteCount(), 1);
            EXPECT_EQ((*gray->palette.cv)[0]->GetColorWord(), 0xFF808080u);
            const CXEKColorSpace* acmyk = Space(*part, 3);
            ASSERT_NE(acmyk, nullptr);
            ASSERT_EQ(acmyk->GetPaletteCount(), 1);
            EXPECT_EQ((*acmyk->palette.cv)[0]->GetRealComponents(), (std::vector<double>{0.5, 0, 1, 1, 0}));
            ASSERT_NE(Space(*part, 4), nullptr);
            EXPECT_EQ(Space(*part, 4)->type, 4);
            // Only the integer types carry a depth.
            EXPECT_EQ(text.find("ID=\"3\" Type=\"ACMYK\" BitsPerComponent"), std::string::npos) << text;
        }
    }
}

}  // namespace ORVIA_UNITY_ID
