#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace ORVIA_UNITY_ID {

namespace {

std::unique_ptr<CXEKWidthTable> Table(const wchar_t* widths, const wchar_t* vMetrics = nullptr)
{
    auto table = std::make_unique<CXEKWidthTable>();
    if (widths != nullptr)
        table->widths = new CWideString(widths);
    if (vMetrics != nullptr)
        table->vMetrics = new CWideString(vMetrics);
    EXPECT_EQ(table->FinishLoad(), 0);
    return table;
}

// Every code of the widths map, expanded (tables of the tests are small).
std::map<uint32_t, int32_t> Widths(CXEKWidthTable& table)
{
    table.ParseWidths();
    std::map<uint32_t, int32_t> out;
    if (const auto* map = table.GetWidthMap()) {
        for (const auto& [first, range] : map->GetRanges()) {
            for (uint32_t c = first; c <= range.last; ++c)
                out[c] = range.value;
        }
    }
    return out;
}

std::string Saved(CXEKWidthTable& table)
{
    IEosStream* stream = nullptr;
    EXPECT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
    const CWideString partPath(L"/Doc_0/Res.xml");
    {
        std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, &partPath));
        XMLWriterSettings settings;
        settings.noDeclaration = 1;
        settings.noByteOrderMark = 1;
        EXPECT_EQ(writer->WriteDeclaration(&settings), 0);
        EXPECT_EQ(writer->StartElement(L"WidthTable"), 0);
        EXPECT_EQ(table.Save(writer.get(), 16, 0x102), 0);
        EXPECT_EQ(writer->EndElement(L"WidthTable"), 0);
        EXPECT_EQ(writer->Close(), 0);
    }
    unsigned char* bytes = nullptr;
    int64_t length = 0;
    if (!stream->IsOpen()) {
        EXPECT_EQ(stream->Open(kEosOpenRead), 0);
    }
    EXPECT_EQ(LoadStream(stream, &bytes, &length), 0);
    std::string text(reinterpret_cast<char*>(bytes), size_t(length));
    delete[] bytes;
    ReleaseStream(&stream);
    return text;
}

TEST(WidthTable, ParsesWidthGroups)
{
    struct Case {
        const wchar_t* text;
        std::map<uint32_t, int32_t> widths;
    } cases[] = {
        {L"[1 [500 600 [7] 800]]", {{1, 500}, {2, 600}, {4, 800}}},
        {L"[10 12 300 11 [900 950]]", {{10, 300}, {11, 300}, {12, 300}}}, // the first width wins
        {L"[5 3 400]", {}},          // a range running down spoils the table
        {L"[[1] 2 3]", {}},          // a list where a code stands
        {L"[1 2 [3]]", {}},          // a list where a range's width stands
        {L"[-1 [5]]", {}},           // negative code
        {L"[7]", {}},                // a code without widths
        {L"1 [500]", {}},            // not a bracket list
        {L"[]", {}},
        {L"[65 [-20]]", {{65, -20}}}, // widths may be negative
    };
    for (const Case& c : cases) {
        auto table = Table(c.text);
        EXPECT_EQ(Widths(*table), c.widths) << std::wstring(c.text).size();
        EXPECT_EQ(table->widths, nullptr); // the text goes once parsed
    }
}

// A range over every code a 32-bit number reaches would expand to billions of
// entries; codes end at the last Unicode character and a range stays one
// range, so the table's size follows its text.
TEST(WidthTable, HugeRangesStayRanges)
{
    auto table = Table(L"[0 2000000000 5 10 [7 8]]");
    EXPECT_DOUBLE_EQ(table->GetWidth(0x10FFFF, 1000), 5);
    EXPECT_DOUBLE_EQ(table->GetWidth(0x110000, 1000), 1000); // beyond: default
    EXPECT_DOUBLE_EQ(table->GetWidth(10, 1000), 5);          // the first width given wins
    ASSERT_NE(table->GetWidthMap(), nullptr);
    EXPECT_EQ(table->GetWidthMap()->GetRangeCount(), 1u);

    auto listed = Table(L"[1114110 [1 2 3 4]]");
    EXPECT_EQ(Widths(*listed), (std::map<uint32_t, int32_t>{{1114110, 1}, {1114111, 2}}));
}

TEST(WidthTable, WidthsAndVerticalMetricsScaleWithSize)
{
    auto table = Table(L"[65 [600]]", L"[100 [1000 500 -880 900 450 -800] 200 201 800 400 -700]");
    EXPECT_DOUBLE_EQ(table->GetWidth(65, 12), 7.2);
    EXPECT_DOUBLE_EQ(table->GetWidth(66, 10), 10);
    struct Case {
        uint32_t code;
        double advance, x, y;
    } cases[] = {{100, 1000, 500, -880}, {101, 900, 450, -800}, {200, 800, 400, -700},
                 {201, 800, 400, -700},  {102, 1000, 500, -880}};
    for (const Case& c : cases) {
        double advance = 0, x = 0, y = 0;
        table->GetVMetrics(c.code, 1000, &advance, &x, &y);
        EXPECT_DOUBLE_EQ(advance, c.advance) << c.code;
        EXPECT_DOUBLE_EQ(x, c.x) << c.code;
        EXPECT_DOUBLE_EQ(y, c.y) << c.code;
    }
    // A triple with a list spoils the whole vertical table.
    auto spoiled = Table(nullptr, L"[100 [1000 [5] -880] 300 [1 2 3]]");
    double advance = 0;
    spoiled->GetVMetrics(300, 1000, &advance, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(advance, 1000);
}

TEST(WidthTable, DefaultsAfterLoading)
{
    struct Case {
        int32_t defaultWidth;
        const wchar_t* vMetrics; // null: none given
        int result;
        int32_t originY, originX, advance;
    } cases[] = {
        {1200, L"[-900 1000]", 0, -900, 600, 1000},
        {1000, nullptr, 0, -880, 500, 1000},
        {1000, L"[-900]", 0, -880, 500, 1000}, // one number: the defaults stay
        {0, nullptr, 1053, -880, 500, 1000},
        {1000, L"[-900 0]", 1053, -900, 500, 0},
    };
    for (const Case& c : cases) {
        CXEKWidthTable table;
        table.defaultWidth = c.defaultWidth;
        if (c.vMetrics != nullptr) {
            table.defaultVMetrics = new CBracketList();
            ASSERT_GE(table.defaultVMetrics->Parse(0, c.vMetrics), 0);
        }
        EXPECT_EQ(table.FinishLoad(), c.result) << c.defaultWidth;
        EXPECT_EQ(table.defaultVMetrics, nullptr);
        EXPECT_EQ(table.defaultOriginY, c.originY);
        EXPECT_EQ(table.defaultOriginX, c.originX);
        EXPECT_EQ(table.defaultVAdvance, c.advance);
    }
}

TEST(WidthTable, RunEncoding)
{
    struct Case {
        const wchar_t* widths;
        const wchar_t* text;
    } cases[] = {
        {L"[10 [500 500 600] 20 [700]]", L"[10 11 500 12 [600] 20 [700] ]"},
        {L"[10 [5 6 7 7]]", L"[10 [5 6] 12 13 7 ]"},
        {L"[1 [4] 3 [4]]", L"[1 [4] 3 [4] ]"},
        {L"[0 2000000000 5]", L"[0 1114111 5 ]"},
        {L"[1 3 9 4 [9 9 2]]", L"[1 5 9 6 [2] ]"},
    };
    for (const Case& c : cases) {
        auto table = Table(c.widths);
        CWideString text;
        table->FormatWidths(text);
        EXPECT_EQ(text, c.text);
        // What is written reads back to the same table.
        auto again = Table(text.GetString());
        EXPECT_EQ(Widths(*again), Widths(*table));
    }
    auto vertical = Table(nullptr, L"[5 [1000 500 -880 1000 500 -880 900 1 2]]");
    CWideString text;
    vertical->FormatVMetrics(text);
    EXPECT_EQ(text, L"[5 6 1000 500 -880 7 [900 1 2] ]");
}

// The default vertical metrics read at loading are written back, also after
// the check released the list they came in.
TEST(WidthTable, SaveWritesWhatWasRead)
{
    CXEKWidthTable table;
    table.defaultWidth = 1200;
    table.defaultVMetrics = new CBracketList();
    ASSERT_GE(table.defaultVMetrics->Parse(0, L"[-900 1000]"), 0);
    table.widths = new CWideString(L"[10 [500 500 600]]");
    table.vMetrics = new CWideString(L"[10 [1000 600 -900]]");
    ASSERT_EQ(table.FinishLoad(), 0);
    EXPECT_EQ(Saved(table), "<WidthTable DefaultWidth=\"1200\" DefaultVMetrics=\"[-900 1000]\">"
                            "<Widths>[10 11 500 12 [600] ]</Widths><VMetrics>[10 [1000 600 -900] ]</VMetrics>"
                            "</WidthTable>");

    CXEKWidthTable empty;
    ASSERT_EQ(empty.FinishLoad(), 0);
    EXPECT_EQ(Saved(empty), "<WidthTable/>");
}

TEST(WidthTable, RecodeMovesBothEntries)
{
    auto table = Table(L"[65 [600 700]]", L"[65 [900 300 -800]]");
    EXPECT_TRUE(table->RecodeEntry(65, 90));
    EXPECT_DOUBLE_EQ(table->GetWidth(90, 1000), 600);
    EXPECT_DOUBLE_EQ(table->GetWidth(65, 1000), 1000);
    double advance = 0;
    table->GetVMetrics(90, 1000, &advance, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(advance, 900);
    // An entry the new code had stays.
    EXPECT_TRUE(table->RecodeEntry(90, 66));
    EXPECT_DOUBLE_EQ(table->GetWidth(66, 1000), 700);
    EXPECT_FALSE(table->RecodeEntry(1, 2));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
