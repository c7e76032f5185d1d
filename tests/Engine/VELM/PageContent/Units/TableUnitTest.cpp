/*
 * Builds small tables as XML, loads them as resource parts and checks the grid arithmetic, the
 * pixels drawn, the load and write codes and the interface lookups. The body builders feed the
 * tests that go through XML: a loaded table is found by its ID, drawn on a logging device and
 * sampled at single pixels, while the two grid tests call the grid class directly. Cells paint red
 * and the table's own content blue on white, so one pixel tells which of them drew there. Expected
 * positions come from dividing a length among its track weights.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/VELM/PageContent/Resources/Shading.h"
#include "Engine/VELM/PageContent/Units/TableUnit.h"
#include "support/render/CallLogDevice.h"
#include "support/velm/VelmResRoundTrip.h"

namespace ORVIA_UNITY_ID {

namespace {

// Pixels nothing has painted are compared with this exactly, while painted ones get a colour
// tolerance.
constexpr uint32_t kWhite = 0xFFFFFFFF;

// A cell content: a page object showing the small red triangle (unit 2)
// at the cell's origin.
const char kMark[] = "<Content><Layer><PageBlock ID='90'><PageObject ID='91' BaseRef='2' Boundary='0 0 4 4'/>"
                     "</PageBlock></Layer></Content>";

// head: the children before Content (title, description, table info).
std::string TableBody(const std::string& attributes, const std::string& rows, const std::string& head = "")
{
    // Shading 2 is a red triangle at the origin, which the cells reuse and the grid offsets move;
    // shading 3 is blue with its corner already at (30,30), so the table's own content shows there
    // without any offset. The table's ID 5 is the one the fixture looks up.
    return "<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='8'/></ColorSpaces>"
           "<Shadings><TriShd ID='2'><ColorSpace>1</ColorSpace><Point Pos='0 0'><Color Value='R 255 0 0'/></Point>"
           "<Point Pos='4 0'><Color Value='R 255 0 0'/></Point><Point Pos='0 4'><Color Value='R 255 0 0'/></Point>"
           "</TriShd><TriShd ID='3'><ColorSpace>1</ColorSpace><Point Pos='30 30'><Color Value='R 0 0 255'/></Point>"
           "<Point Pos='34 30'><Color Value='R 0 0 255'/></Point><Point Pos='30 34'><Color Value='R 0 0 255'/>"
           "</Point></TriShd></Shadings>"
           "<Tables><Table ID='5' " +
           attributes + ">" + head +
           "<Content><Layer><PageBlock ID='80'><PageObject ID='81' BaseRef='3' Boundary='30 30 34 34'/>"
           "</PageBlock></Layer></Content>" +
           rows + "</Table></Tables>";
}

// The column is written as given, with no check, so the load tests can pass -1 or a column past
// the end.
std::string Cell(int column) { return "<Cell StartGridV='" + std::to_string(column) + "'>" + kMark + "</Cell>"; }

// Three weighted columns over 80 and two equal rows over 40.
std::string GridTable()
{
    // The weights add up to 8 over a width of 80, so one share is 10 and the columns start at 0,
    // 50 and 70; the rows start at 0 and 20. The second row fills only column 2, which leaves two
    // places that must stay white.
    return TableBody("Width='80' Height='40' GridV='3' GridH='2' GridVGroup='[5 2 1]'",
                     "<Row StartGridH='0'>" + Cell(0) + Cell(1) + Cell(2) + "</Row><Row StartGridH='1'>" + Cell(2) +
                         "</Row>");
}

bool IsRed(uint32_t pixel) { return NearColor(pixel, 0xFFFF0000, 40); }

class TableUnitTest : public VelmResRoundTripTest {
protected:
    // Gives null when loading dropped the table, which the load checks rely on. The pointer is
    // only used while the part it came from is still in scope.
    CXEKTableUnit* Table(const CXEKResourcePart& part) { return Find<CXEKTableUnit>(part, 5, kXEKKindTable); }
};

} // namespace

// Track i weighs item i of the list for every track, the first included.
TEST_F(TableUnitTest, OffsetsFollowEveryWeight)
{
    // A weight that is missing, zero or negative counts as 1, and weights beyond the track count
    // are ignored. For 60 over three tracks with [2], the weights become 2, 1 and 1, a share is 15
    // and the offsets are 0, 30 and 45. With [1 -1 0] over 90 the three tracks come out equal, 30
    // each.
    const struct {
        double length;
        int tracks;
        const wchar_t* weights;
        std::vector<float> offsets;
    } cases[] = {{80, 3, L"[1 2 1]", {0, 20, 60}},
                 {80, 3, L"[5 2 1]", {0, 50, 70}},
                 {100, 2, nullptr, {0, 50}},
                 {90, 3, L"[1 -1 0]", {0, 30, 60}},
                 {60, 3, L"[2]", {0, 30, 45}},
                 {60, 2, L"[1 1 7]", {0, 30}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weights != nullptr ? c.weights : L"none");
        CBracketList list;
        if (c.weights != nullptr) {
            ASSERT_GE(list.Parse(0, c.weights), 0);
        }
        std::vector<float> offsets;
        CXEKTableGrid::ComputeOffsets(c.length, c.tracks, c.weights != nullptr ? &list : nullptr, offsets);
        // Exact float comparison works because each case divides into whole numbers.
        EXPECT_EQ(offsets, c.offsets);
    }
}

// The offset matrix answers -1 as "no offset" and refuses every other
// index outside the grid, negative ones included.
TEST_F(TableUnitTest, OffsetMatrixRefusesIndexesOutsideTheGrid)
{
    CBracketList weights;
    ASSERT_GE(weights.Parse(0, L"[5 2 1]"), 0);
    CXEKTableGrid grid;
    ASSERT_EQ(grid.Init(80, 40, 3, 2, &weights, nullptr), 0);
    // An index of -1 switches off the offset of its own axis only: column 2 with row -1 moves by
    // 70 across and 0 down. With three columns and two rows, column 3 and row 2 are the first
    // indexes past the end and give 5.
    const struct {
        int column;
        int row;
        int result;
        float e;
        float f;
    } cases[] = {{-1, -1, 0, 0, 0}, {2, -1, 0, 70, 0}, {1, 1, 0, 50, 20}, {3, -1, 5, 0, 0},
                 {-2, 0, 5, 0, 0},  {0, 2, 5, 0, 0},   {0, -7, 5, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << " " << c.row);
        // Filled with nines so that an expected zero or one can only come from the call having
        // written it.
        CFloatMatrix out{9, 9, 9, 9, 9, 9};
        EXPECT_EQ(grid.GetOffsetMatrix(c.column, c.row, &out), c.result);
        if (c.result == 0) {
            EXPECT_EQ(out, (CFloatMatrix{1, 0, 0, 1, c.e, c.f}));
        }
    }
    EXPECT_EQ(grid.GetOffsetMatrix(0, 0, nullptr), 5);
    // The track limit is checked against the count itself; one above it is refused with 8, a
    // different code from the bad index.
    EXPECT_EQ(grid.Init(1, 1, CXEKTableGrid::kMaxTracks + 1, 1, nullptr, nullptr), 8);
}

// Each cell's content lands at its grid column and its row's grid row,
// over the table's own content, clipped to the table's box.
TEST_F(TableUnitTest, CellsDrawAtTheirGridOffsets)
{
    std::wstring log;
    auto part = LoadPart(VelmResPartXml(GridTable()), 0x102, 16, &log);
    // An empty log rules out a load fault as the cause of a wrong pixel further down.
    EXPECT_EQ(log, L"");
    CXEKTableUnit* table = Table(*part);
    ASSERT_NE(table, nullptr);
    CCallLogDevice device(100, 50);
    table->Draw(&device, CFloatMatrix(), nullptr);
    // Each point lies one pixel inside a triangle's corner: column 1 starts at 50, so (51,1), and
    // column 2 in the second row starts at (70,20), so (71,21).
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {51, 1}, {71, 1}, {71, 21}})
        EXPECT_TRUE(IsRed(device.target.At(x, y))) << x << "," << y << " " << std::hex << device.target.At(x, y);
    // If the first weight were skipped and the columns weighed 2, 1 and 1, column 2 would start at
    // 60 and paint (61,1). The points at y 21 lie in the columns the second row leaves empty.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{21, 1}, {61, 1}, {1, 21}, {51, 21}})
        EXPECT_EQ(device.target.At(x, y), kWhite) << x << "," << y;
    EXPECT_TRUE(NearColor(device.target.At(31, 31), 0xFF0000FF, 40)) << std::hex << device.target.At(31, 31);

    // Half opacity draws through one layer.
    table->alpha = 0.5f;
    // A fresh device, because the first one already holds the opaque drawing.
    CCallLogDevice faded(100, 50);
    table->Draw(&faded, CFloatMatrix(), nullptr);
    // The table fades as a whole: its own content and four cells share the single layer instead of
    // opening one each.
    EXPECT_EQ(faded.Count("BeginLayer"), 1);
    // Red at half opacity over white leaves green and blue at about 128, hence FF8080.
    EXPECT_TRUE(NearColor(faded.target.At(51, 1), 0xFFFF8080, 40)) << std::hex << faded.target.At(51, 1);
}

// A table whose grid was never built draws its own content and no row.
TEST_F(TableUnitTest, TableWithoutGridDrawsItsContentOnly)
{
    auto part = LoadPart(VelmResPartXml(GridTable()), 0x102);
    CXEKTableUnit* loaded = Table(*part);
    ASSERT_NE(loaded, nullptr);
    CXEKTableUnit fresh;
    fresh.width = 80;
    fresh.height = 40;
    // Swapping moves the loaded content and rows into the new unit, so each list still has a
    // single holder when both units are destroyed.
    std::swap(fresh.content, loaded->content);
    std::swap(fresh.row, loaded->row);
    CCallLogDevice device(100, 50);
    fresh.Draw(&device, CFloatMatrix(), nullptr);
    EXPECT_TRUE(NearColor(device.target.At(31, 31), 0xFF0000FF, 40));
    // The cell in column 0 and row 0 needs no offset, yet it must stay undrawn as well: without a
    // grid the rows are skipped altogether.
    EXPECT_EQ(device.target.At(1, 1), kWhite);
    EXPECT_EQ(device.target.At(51, 1), kWhite);
}

// Load checks, each logged and dropping the table.
TEST_F(TableUnitTest, LoadChecks)
{
    // Code 1200 answers a zero width, 1201 a zero track count and 1202 a row or cell that leaves
    // the grid. Starts count from 0, so row 2 of 2 is already outside, and a MaxHeight of 3
    // exceeds two rows. In the last case one bad cell drops the table although its second row is
    // valid.
    const struct {
        const char* attributes;
        std::string rows;
        const wchar_t* code;
    } cases[] = {
        {"Width='0' Height='40' GridV='1' GridH='1'", "<Row StartGridH='0'>" + Cell(0) + "</Row>", L"2:1200:@"},
        {"Width='80' Height='40' GridV='1' GridH='0'", "<Row StartGridH='0'>" + Cell(0) + "</Row>", L"2:1201:@"},
        {"Width='80' Height='40' GridV='1' GridH='2'", "<Row StartGridH='2'>" + Cell(0) + "</Row>", L"2:1202:@"},
        {"Width='80' Height='40' GridV='1' GridH='2'", "<Row StartGridH='0'>" + Cell(-1) + "</Row>", L"2:1202:@"},
        {"Width='80' Height='40' GridV='1' GridH='2'", "<Row StartGridH='0' MaxHeight='3'>" + Cell(0) + "</Row>",
         L"2:1202:@"},
        {"Width='80' Height='40' GridV='2' GridH='2'",
         "<Row StartGridH='0'>" + Cell(2) + "</Row><Row StartGridH='1'>" + Cell(0) + "</Row>", L"2:1202:@"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attributes << c.rows);
        std::wstring log;
        auto part = LoadPart(VelmResPartXml(TableBody(c.attributes, c.rows)), 0x102, 16, &log);
        // Only the first eight characters, up to the @, are compared; the rest of the entry is
        // left open.
        EXPECT_EQ(log.substr(0, 8), c.code) << log;
        EXPECT_EQ(Table(*part), nullptr);
    }
}

// Tables come back unchanged from 1.1 on; a row's default MaxHeight and
// RowNum are left out. Faults found when writing stop it with their code.
TEST_F(TableUnitTest, WritingRoundTrips)
{
    const std::string body =
        TableBody("Width='80' Height='40' GridV='3' GridH='2' GridVGroup='[5 2 1]' GridHGroup='[1 3]'",
                  "<Row StartGridH='0'><Cell Class='head' StartGridV='0'>" + std::string(kMark) + "</Cell>" +
                      Cell(2) + "</Row><Row RowNum='2' MaxHeight='2' StartGridH='1'>" + Cell(1) + "</Row>",
                  "<Title>Prices</Title><Description>Two rows</Description><TableInfo><Header Width='3' "
                  "Height='1' X='0' Y='0'/><LastCol Width='1' Height='2' X='2' Y='0'/></TableInfo>");
    for (const int32_t version : {0x101, 0x102}) {
        SCOPED_TRACE(version);
        std::string text;
        auto part = RoundTrip(body, version, 16, &text);
        EXPECT_NE(text.find("<Table ID=\"5\" Width=\"80\" Height=\"40\" GridV=\"3\" GridH=\"2\" GridVGroup=\"[5 2 1]\" "
                            "GridHGroup=\"[1 3]\"><Title>Prices</Title><Description>Two rows</Description><TableInfo>"
                            "<Header Width=\"3\" Height=\"1\" X=\"0\" Y=\"0\"/><LastCol Width=\"1\" Height=\"2\" "
                            "X=\"2\" Y=\"0\"/></TableInfo><Content><Layer"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("<Row StartGridH=\"0\"><Cell Class=\"head\" StartGridV=\"0\"><Content>"), std::string::npos)
            << text;
        EXPECT_NE(text.find("<Row RowNum=\"2\" MaxHeight=\"2\" StartGridH=\"1\"><Cell StartGridV=\"1\">"),
                  std::string::npos)
            << text;
        CXEKTableUnit* table = Table(*part);
        ASSERT_NE(table, nullptr);
        ASSERT_NE(table->GetGrid(), nullptr);
        // Weights 1 and 3 split the height of 40 into 10 and 30, so the second row starts at 10.
        EXPECT_EQ(table->GetGrid()->rowOffsets, (std::vector<float>{0, 10}));
        // Drawn the same after the round trip: the second row's cell at
        // column 1 and row 1.
        CCallLogDevice device(100, 50);
        table->Draw(&device, CFloatMatrix(), nullptr);
        EXPECT_TRUE(IsRed(device.target.At(51, 11))) << std::hex << device.target.At(51, 11);
    }

    auto part = LoadPart(VelmResPartXml(body), 0x102);
    CXEKTableUnit* table = Table(*part);
    ASSERT_NE(table, nullptr);
    // The faults are added to one table and never undone, so their order matters: a bad row first,
    // then no rows at all, then a zero column count. The last result shows that the grid is
    // checked before the missing rows.
    int result = 0;
    (*table->row)[1]->startGridH = 5;
    Written(*part, 16, 0x102, &result);
    EXPECT_EQ(result, CXEKTableUnit::kBadRow);
    XEKDeleteOwnedList(table->row);
    Written(*part, 16, 0x102, &result);
    EXPECT_EQ(result, CXEKTableUnitElement::kNoRows);
    table->gridV = 0;
    Written(*part, 16, 0x102, &result);
    EXPECT_EQ(result, CXEKTableUnit::kBadGrid);
}

// The table interface and the companion answer each other's ids, always
// with the same pointers.
TEST_F(TableUnitTest, InterfacesAnswerTheirIds)
{
    auto part = LoadPart(VelmResPartXml(GridTable()), 0x102);
    CXEKTableUnit* unit = Table(*part);
    ASSERT_NE(unit, nullptr);
    // The lookup returns an untyped pointer, and casting that back adjusts nothing, so it must
    // already point at the requested base. This is why the checks below compare against a
    // static_cast to each base.
    auto* table = static_cast<IXEKTable*>(unit->QueryInterface(IXEKTable::kInterfaceId));
    ASSERT_NE(table, nullptr);
    void* companion = unit->QueryInterface(CXEKTableUnit::kElementInterfaceId);
    ASSERT_EQ(companion, static_cast<void*>(unit->GetElement()));
    auto* element = static_cast<CXEKTableUnitElement*>(companion);
    EXPECT_EQ(element->QueryInterface(75), table);
    EXPECT_EQ(element->QueryInterface(152), companion);
    EXPECT_EQ(element->QueryInterface(122), static_cast<CXEKGraphicUnitElement*>(element));
    EXPECT_EQ(table->QueryInterface(152), companion);
    EXPECT_EQ(table->QueryInterface(44), static_cast<CXEKGraphicUnit*>(unit));
    EXPECT_EQ(table->QueryInterface(kXEKInterfaceObject), static_cast<CXEKIdObject*>(unit));
}

}  // namespace ORVIA_UNITY_ID
