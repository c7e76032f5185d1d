#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "Engine/VELM/PageContent/PageContentElement.h"
#include "Engine/VELM/PageContent/Resources/PatternUnit.h"
#include "Engine/VELM/PageContent/Resources/ResourceFactory.h"
#include "Engine/VELM/PageContent/Resources/Shading.h"
#include "support/render/CallLogDevice.h"
#include "support/velm/VelmResRoundTrip.h"

namespace ORVIA_UNITY_ID {

namespace {

// A 10 x 10 cell holding a diagonal gradient, red at its top left corner
// and blue at its bottom right, so a mirrored copy shows on both axes.
std::string PatternBody(const std::string& attributes, const std::string& cell = "CellWidth='10' CellHeight='10'")
{
    return "<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='8'/></ColorSpaces>"
        "<Shadings><AxialShd ID='2' StartPoint='0 0' EndPoint='10 10' Extend='3'><ColorSpace>1</ColorSpace>"
        "<StartColor Value='R 255 0 0'/><EndColor Value='R 0 0 255'/></AxialShd></Shadings>"
        "<Patterns><Pattern ID='3' " +
        attributes + "><CellContent " + cell +
        "><Layer><PageBlock ID='4'><PageObject ID='5' BaseRef='2' Boundary='0 0 10 10'/></PageBlock></Layer>"
        "</CellContent></Pattern></Patterns>";
}

std::string PatternPart(const std::string& attributes, const std::string& cell = "CellWidth='10' CellHeight='10'")
{
    return VelmResPartXml(PatternBody(attributes, cell));
}

enum Tone { kRed, kPurple, kBlue, kOther };

Tone ToneOf(uint32_t pixel)
{
    const uint32_t red = (pixel >> 16) & 0xFF;
    const uint32_t blue = pixel & 0xFF;
    if (red > 0xB0 && blue < 0x50)
        return kRed;
    if (blue > 0xB0 && red < 0x50)
        return kBlue;
    if (red > 0x50 && red < 0xB0 && blue > 0x50 && blue < 0xB0)
        return kPurple;
    return kOther;
}

class PatternUnitTest : public VelmResRoundTripTest {
protected:
    CXEKPatternUnit* Pattern(const CXEKResourcePart& part) { return Find<CXEKPatternUnit>(part, 3, kXEKKindPattern); }
};

} // namespace

// "Column" mirrors every other column of cells, "Row" every other row:
// probes in the first cell's neighbours show which copies are mirrored.
TEST_F(PatternUnitTest, ReflectMethodMirrorsColumnsAndRows)
{
    const struct {
        const char* method;
        Tone right; // cell (1, 0)
        Tone below; // cell (0, 1)
        Tone across; // cell (1, 1)
    } cases[] = {{"", kRed, kRed, kRed},
                 {" ReflectMethod='Column'", kPurple, kRed, kPurple},
                 {" ReflectMethod='Row'", kRed, kPurple, kPurple},
                 {" ReflectMethod='RowAndColumn'", kPurple, kPurple, kBlue}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        std::wstring log;
        auto part = LoadPart(PatternPart(std::string("Width='40' Height='40'") + c.method), 0x102, 16, &log);
        EXPECT_EQ(log, L"");
        CXEKPatternUnit* pattern = Pattern(*part);
        ASSERT_NE(pattern, nullptr);
        // At a scale of 2 the cell is rendered at 20 x 20 pixels.
        CCallLogDevice device(96, 96);
        pattern->Draw(&device, CFloatMatrix{2, 0, 0, 2, 0, 0}, nullptr);
        EXPECT_EQ(device.Count("BeginLayer"), 1);
        EXPECT_EQ(device.Count("DrawTiledBitmap"), 1);
        EXPECT_EQ(ToneOf(device.target.At(3, 3)), kRed) << std::hex << device.target.At(3, 3);
        EXPECT_EQ(ToneOf(device.target.At(23, 3)), c.right) << std::hex << device.target.At(23, 3);
        EXPECT_EQ(ToneOf(device.target.At(3, 23)), c.below) << std::hex << device.target.At(3, 23);
        EXPECT_EQ(ToneOf(device.target.At(23, 23)), c.across) << std::hex << device.target.At(23, 23);
        // The pattern fills its own area only.
        EXPECT_EQ(device.target.At(82, 40), 0xFFFFFFFFu);
    }
}

// Under a matrix that flips x the cell is rendered unflipped and the flip
// comes with the tiling: the first cell's red corner lands at the right.
TEST_F(PatternUnitTest, FlippedMatrixFlipsTheTiling)
{
    auto part = LoadPart(PatternPart("Width='20' Height='20'"), 0x102);
    CXEKPatternUnit* pattern = Pattern(*part);
    ASSERT_NE(pattern, nullptr);
    CCallLogDevice device(64, 64);
    pattern->Draw(&device, CFloatMatrix{-2, 0, 0, 2, 40, 0}, nullptr);
    EXPECT_EQ(ToneOf(device.target.At(38, 2)), kRed) << std::hex << device.target.At(38, 2);
    EXPECT_EQ(ToneOf(device.target.At(21, 17)), kBlue) << std::hex << device.target.At(21, 17);
    EXPECT_EQ(device.target.At(45, 10), 0xFFFFFFFFu);
}

// Steps and sizes that are not positive numbers draw nothing; neither does
// a pattern of more copies than the tiling allows. A huge cell is
// rendered into a bounded bitmap and still draws.
TEST_F(PatternUnitTest, HostileSizesAreBounded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* attributes;
        const char* cell;
        double xStep;
        bool drawn;
    } cases[] = {
        {"Width='40' Height='40'", "CellWidth='10' CellHeight='10'", -2, false},
        {"Width='40' Height='40'", "CellWidth='10' CellHeight='10'", 0, false},
        {"Width='40' Height='40'", "CellWidth='10' CellHeight='10'", nan, false},
        {"Width='1000000' Height='1000000'", "CellWidth='10' CellHeight='10'", 0.001, false},
        {"Width='1e9' Height='1e9'", "CellWidth='1e9' CellHeight='1e9'", 1e9, true},
        {"Width='40' Height='40'", "CellWidth='10' CellHeight='10'", 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attributes << " " << c.cell << " " << c.xStep);
        auto part = LoadPart(PatternPart(c.attributes, c.cell), 0x102);
        CXEKPatternUnit* pattern = Pattern(*part);
        ASSERT_NE(pattern, nullptr);
        static_cast<CXEKPatternUnitElement*>(pattern->GetElement())->SetXStep(c.xStep);
        CCallLogDevice device(64, 64);
        const auto start = std::chrono::steady_clock::now();
        pattern->Draw(&device, CFloatMatrix{2, 0, 0, 2, 0, 0}, nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(device.Count("DrawTiledBitmap"), c.drawn ? 1 : 0);
    }
    // A cell of a billionth of a unit needs more copies than the tiling
    // allows.
    auto part = LoadPart(PatternPart("Width='40' Height='40'", "CellWidth='1e-9' CellHeight='1e-9'"), 0x102);
    CCallLogDevice device(64, 64);
    Pattern(*part)->Draw(&device, CFloatMatrix(), nullptr);
    EXPECT_EQ(device.Count("DrawTiledBitmap"), 0);
}

// A pattern whose cell holds the pattern itself ends.
TEST_F(PatternUnitTest, SelfReferenceEnds)
{
    auto part = LoadPart(
        VelmResPartXml("<Patterns><Pattern ID='3' Width='40' Height='40'><CellContent CellWidth='10' CellHeight='10'>"
                       "<Layer><PageBlock ID='4'><PageObject ID='5' BaseRef='3' Boundary='0 0 10 10'/></PageBlock>"
                       "</Layer></CellContent></Pattern></Patterns>"),
        0x102);
    CXEKPatternUnit* pattern = Pattern(*part);
    ASSERT_NE(pattern, nullptr);
    pattern->ResolveResources(part.get());
    CCallLogDevice device(64, 64);
    pattern->Draw(&device, CFloatMatrix(), nullptr);
    EXPECT_EQ(device.Count("DrawTiledBitmap"), 1);
}

// Load checks, each logged with its code and dropping the pattern.
TEST_F(PatternUnitTest, LoadChecks)
{
    const struct {
        const char* attributes;
        const char* cell;
        const wchar_t* code;
    } cases[] = {{"Width='0' Height='40'", "CellWidth='10' CellHeight='10'", L"2:1080:@"},
                 {"Width='40' Height='40' XStep='-3'", "CellWidth='10' CellHeight='10'", L"2:1082:@"},
                 {"Width='40' Height='40' XStep='-3'", "CellWidth='0' CellHeight='10'", L"2:1082:@"},
                 {"Width='40' Height='40'", "CellWidth='0' CellHeight='10'", L"2:1081:@"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        std::wstring log;
        auto part = LoadPart(PatternPart(c.attributes, c.cell), 0x102, 16, &log);
        EXPECT_EQ(log.substr(0, 8), c.code) << log;
        EXPECT_EQ(Pattern(*part), nullptr);
    }
}

// What a pattern reads it writes back, leaving out what is implied: a
// zero origin, a step equal to the cell's size, no mirroring. Sizes that
// are not positive are refused.
TEST_F(PatternUnitTest, WritingRoundTrips)
{
    const struct {
        const char* attributes;
        const char* written;
    } cases[] = {
        {"Width='40' Height='30' ViewportOrg='1.5 2' XStep='12' YStep='10' ReflectMethod='Row'",
         "<Pattern ID=\"3\" Width=\"40\" Height=\"30\" ViewportOrg=\"1.5 2\" XStep=\"12\" ReflectMethod=\"Row\">"
         "<CellContent CellWidth=\"10\" CellHeight=\"10\"><Layer>"},
        {"Width='40' Height='30' ViewportOrg='0 0' XStep='10' ReflectMethod='Column'",
         "<Pattern ID=\"3\" Width=\"40\" Height=\"30\" ReflectMethod=\"Column\"><CellContent"},
    };
    for (const int32_t version : {0x100, 0x101, 0x102})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << version << c.attributes);
            std::string text;
            auto part = RoundTrip(PatternBody(c.attributes), version, 16, &text);
            EXPECT_NE(text.find(c.written), std::string::npos) << text;
            CXEKPatternUnit* pattern = Pattern(*part);
            ASSERT_NE(pattern, nullptr);
            ASSERT_NE(pattern->cellContent, nullptr);
            EXPECT_EQ(pattern->cellContent->GetLayerCount(), 1);
        }
    auto part = LoadPart(PatternPart("Width='40' Height='40'"), 0x102);
    auto* edit = static_cast<CXEKPatternUnitElement*>(Pattern(*part)->GetElement());
    const struct {
        void (*change)(CXEKPatternUnitElement*);
        int result;
    } refusals[] = {{[](CXEKPatternUnitElement* e) { e->SetWidth(0); }, CXEKPatternUnit::kBadSize},
                    {[](CXEKPatternUnitElement* e) {
                         e->SetWidth(40);
                         e->SetCellHeight(-1);
                     },
                     CXEKPatternUnit::kBadCell}};
    for (const auto& r : refusals) {
        r.change(edit);
        int result = 0;
        Written(*part, 16, 0x102, &result);
        EXPECT_EQ(result, r.result);
    }
    edit->SetReflectMethod(7);
    EXPECT_EQ(Pattern(*part)->reflectMethod, 0);
}

// The pattern interface reads the unit as loaded, and the editor, reached
// from the unit, its companion or the interface alike, changes it: the
// part is marked modified and writes back what was set.
TEST_F(PatternUnitTest, InterfacesReadAndEditThePattern)
{
    auto part =
        LoadPart(PatternPart("Width='40' Height='30' ViewportOrg='1.5 2' XStep='12' ReflectMethod='Column'"), 0x102);
    CXEKPatternUnit* unit = Pattern(*part);
    ASSERT_NE(unit, nullptr);
    auto* pattern = static_cast<IXEKPattern*>(unit->QueryInterface(IXEKPattern::kInterfaceId));
    auto* editor = static_cast<IXEKPatternEditor*>(unit->QueryInterface(IXEKPatternEditor::kInterfaceId));
    ASSERT_NE(pattern, nullptr);
    ASSERT_NE(editor, nullptr);
    CXEKElement* companion = unit->GetElement();
    auto* element = static_cast<CXEKPatternUnitElement*>(companion);
    EXPECT_EQ(element->QueryInterface(56), pattern);
    EXPECT_EQ(element->QueryInterface(134), editor);
    EXPECT_EQ(element->QueryInterface(122), static_cast<CXEKGraphicUnitElement*>(element));
    EXPECT_EQ(pattern->QueryInterface(134), editor);
    EXPECT_EQ(editor->QueryInterface(56), pattern);
    EXPECT_EQ(pattern->QueryInterface(44), static_cast<CXEKGraphicUnit*>(unit));

    EXPECT_DOUBLE_EQ(pattern->GetWidth(), 40.0);
    EXPECT_DOUBLE_EQ(pattern->GetHeight(), 30.0);
    double x = 0, y = 0;
    pattern->GetViewportOrg(&x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(1.5, 2.0));
    EXPECT_DOUBLE_EQ(pattern->GetXStep(), 12.0);
    EXPECT_DOUBLE_EQ(pattern->GetYStep(), 10.0); // the cell's height
    EXPECT_EQ(pattern->GetReflectMethod(), 2);
    EXPECT_DOUBLE_EQ(pattern->GetCellWidth(), 10.0);
    EXPECT_DOUBLE_EQ(pattern->GetCellHeight(), 10.0);
    EXPECT_EQ(pattern->GetCellContent(), unit->cellContent);

    EXPECT_FALSE(part->IsModified());
    editor->SetWidth(50);
    editor->SetViewportOrg(0, 0);
    editor->SetYStep(5);
    editor->SetReflectMethod(3);
    EXPECT_EQ(editor->SetCellWidth(8), 0);
    EXPECT_TRUE(part->IsModified());
    EXPECT_DOUBLE_EQ(unit->GetBounds()[2], 50.0);

    const std::string text = Written(*part, 16, 0x102);
    EXPECT_EQ(text.find("ViewportOrg"), std::string::npos) << text;
    auto again = LoadPart(text, 0x102, 16, nullptr, L"/Doc_0/Res2.xml");
    ASSERT_NE(Pattern(*again), nullptr) << text;
    pattern = static_cast<IXEKPattern*>(Pattern(*again)->QueryInterface(IXEKPattern::kInterfaceId));
    EXPECT_DOUBLE_EQ(pattern->GetWidth(), 50.0);
    EXPECT_DOUBLE_EQ(pattern->GetXStep(), 12.0);
    EXPECT_DOUBLE_EQ(pattern->GetYStep(), 5.0);
    EXPECT_EQ(pattern->GetReflectMethod(), 3);
    EXPECT_DOUBLE_EQ(pattern->GetCellWidth(), 8.0);
    EXPECT_DOUBLE_EQ(pattern->GetCellHeight(), 10.0);
}

// A pattern made by the resource factory gets a cell of its own with one
// layer and the part is marked modified; it cannot be written until the
// cell has a size. A second InitCell keeps the cell.
TEST_F(PatternUnitTest, NewPatternGetsItsCellWithOneLayer)
{
    // Without a cell the cell's values read as nothing.
    CXEKPatternUnit bare;
    auto* empty = static_cast<IXEKPattern*>(bare.QueryInterface(IXEKPattern::kInterfaceId));
    EXPECT_EQ(empty->GetCellWidth(), 0.0);
    EXPECT_EQ(empty->GetCellContent(), nullptr);

    auto part = LoadPart(PatternPart("Width='40' Height='30'"), 0x102);
    auto* factory = static_cast<CXEKResourceFactoryElement*>(part->QueryInterface(142));
    ASSERT_NE(factory, nullptr);
    auto* unit = dynamic_cast<CXEKPatternUnit*>(factory->CreateGraphicUnit(kXEKKindPattern));
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(part->IsModified());
    CXEKPatternCell* cell = unit->cellContent;
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetParent(), unit);
    EXPECT_TRUE(cell->HasElement());
    ASSERT_EQ(cell->GetLayerCount(), 1);
    EXPECT_EQ(cell->GetLayer(0)->GetParent(), cell);

    auto* element = static_cast<CXEKPatternUnitElement*>(unit->GetElement());
    EXPECT_EQ(element->InitCell(), 0);
    EXPECT_EQ(unit->cellContent, cell);
    EXPECT_EQ(cell->GetLayerCount(), 1);

    element->SetWidth(10);
    element->SetHeight(10);
    int result = 0;
    Written(*part, 16, 0x102, &result);
    EXPECT_EQ(result, CXEKPatternUnit::kBadCell);
    element->SetCellWidth(5);
    element->SetCellHeight(5);
    Written(*part, 16, 0x102, &result);
    EXPECT_EQ(result, 0);
}

}  // namespace ORVIA_UNITY_ID
