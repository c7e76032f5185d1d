/*
 * Checks a table that maps character codes to one or more Unicode values, built from CMap text,
 * from a 256-entry array, or from a file found by name under a resource root. Lookups mostly go
 * through Look, whose result is compared as a whole vector, so a missing mapping shows up as an
 * empty one. Tables are reference counted: Table releases those parsed from text, and the other
 * tests release theirs by hand. Loading by name depends on a PdfEngineScope that is set to the
 * resource root first.
 */
#include "Engine/PDF/Font/UnicodeTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/PDF/Font/FontTables.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfEngineScope.h"

namespace ORVIA_UNITY_ID {

namespace {

// The buffer holds 8 values, so max must not exceed 8. A code without a mapping counts 0 and gives
// an empty vector.
std::vector<uint32_t> Look(const CDPKUnicodeTable& table, uint32_t code, int max = 8)
{
    uint32_t out[8] = {};
    const int count = table.Lookup(code, out, max);
    return std::vector<uint32_t>(out, out + count);
}

using Values = std::vector<uint32_t>;

// Owns one reference to the parsed table. The null check matters because a failed ASSERT_NE leaves
// the test early and still runs this destructor. A copy would release the same reference twice.
struct Table {
    explicit Table(const std::string& text) : table(CDPKUnicodeTable::CreateFromCMapText(text.c_str(), 16)) {}
    ~Table()
    {
        if (table != nullptr)
            table->Release();
    }
    CDPKUnicodeTable* table;
};

TEST(UnicodeTableTest, BfCharAndBfRange)
{
    // Source codes of different lengths share one key space, so <05> is looked up as 0x05 just
    // like <0005>. In a range the offset is added to the last value only: <0010> <0011> <00660066>
    // gives 66 66 and then 66 67.
    Table t("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
            "4 beginbfchar\n<0041> <0062>\n<05> <00410042>\n<000102> <0043>\n<0007> <D835DC00>\nendbfchar\n"
            "5 beginbfrange\n<0020> <0022> <0041>\n<0010> <0011> <00660066>\n"
            "<0001> <0003> [<0061> <00620063>]\n<0030> <002F> <0031>\n<4E00> <4E01> <4E00>\nendbfrange\n"
            "endcmap CMapName currentdict /CMap defineresource pop end end");
    ASSERT_NE(t.table, nullptr);
    struct Case {
        uint32_t code;
        Values values;
    };
    // The surrogate pair D835 DC00 stays two separate values and is not joined into one code
    // point.
    const Case cases[] = {
        {0x41, {0x62}},
        {0x05, {0x41, 0x42}},
        {0x102, {}}, // a three-byte source code is ignored
        {0x07, {0xD835, 0xDC00}},
        {0x20, {0x41}},
        {0x21, {0x42}},
        {0x22, {0x43}},
        {0x23, {}},
        {0x10, {0x66, 0x66}},
        {0x11, {0x66, 0x67}},
        {0x01, {0x61}},
        {0x02, {0x62, 0x63}},
        {0x03, {}}, // the array ended early
        {0x30, {}}, // high below low
        {0x2F, {}},
        {0x4E01, {0x4E01}},
        {0x10000, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Look(*t.table, c.code), c.values) << std::hex << c.code;
    // The output is cut at the caller's maximum.
    EXPECT_EQ(Look(*t.table, 0x05, 1), (Values{0x41}));
    EXPECT_EQ(Look(*t.table, 0x05, 0), (Values{}));
    // The highest mapped code is 0x4E01, and the next multiple of 256 above it is 0x4F00.
    EXPECT_GE(t.table->GetCapacity(), 0x4F00u);
}

TEST(UnicodeTableTest, ArrayLongerThanItsRangeAndBrokenEntries)
{
    // The lone "]" after a full array is passed over.
    Table t("3 beginbfrange\n<01> <02> [<0061> <0062>]\n<zz> <05> <0041>\n<10> <10> (x)\n<20> <20> <0070>\n"
            "endbfrange 1 beginbfchar <40> <> <41> <12G4> <42> <0042> endbfchar");
    // A broken entry costs only itself: after <zz> and (x) the range for 0x20 is still read, and
    // after <> and <12G4> so is the mapping of 0x42.
    ASSERT_NE(t.table, nullptr);
    EXPECT_EQ(Look(*t.table, 0x01), (Values{0x61}));
    EXPECT_EQ(Look(*t.table, 0x02), (Values{0x62}));
    EXPECT_EQ(Look(*t.table, 0x20), (Values{0x70}));
    EXPECT_EQ(Look(*t.table, 0x10), (Values{}));
    EXPECT_EQ(Look(*t.table, 0x40), (Values{}));
    EXPECT_EQ(Look(*t.table, 0x41), (Values{}));
    EXPECT_EQ(Look(*t.table, 0x42), (Values{0x42}));
}

TEST(UnicodeTableTest, FirstSequenceOfACodeStandsAndSingleValuesWin)
{
    Table t("3 beginbfchar <01> <00410042> <01> <00430044> <02> <00410042> endbfchar "
            "1 beginbfchar <02> <0045> endbfchar");
    ASSERT_NE(t.table, nullptr);
    EXPECT_EQ(Look(*t.table, 0x01), (Values{0x41, 0x42}));
    // The single value 0x45 replaces the sequence as the answer for 0x02, yet that sequence's
    // record still counts below: one for 0x01 and one for 0x02.
    EXPECT_EQ(Look(*t.table, 0x02), (Values{0x45}));
    EXPECT_EQ(t.table->SequenceCount(), 2u);

    // A range over every two-byte code into sequences, repeated, stays one
    // record per code.
    std::string text = "1 beginbfrange";
    for (int i = 0; i < 5; ++i)
        text += " <0000> <FFFF> <00410000>";
    Table big(text + " endbfrange");
    ASSERT_NE(big.table, nullptr);
    EXPECT_EQ(big.table->SequenceCount(), 0x10000u);
    // The offset of the top code goes into the last value, 0x0000 + 0xFFFF = 0xFFFF, without
    // touching the leading 0x41.
    EXPECT_EQ(Look(*big.table, 0xFFFF), (Values{0x41, 0xFFFF}));
}

TEST(UnicodeTableTest, AddMappingAndCreateFrom256)
{
    uint32_t values[256] = {};
    values[65] = 0x41;
    CDPKUnicodeTable* table = CDPKUnicodeTable::CreateFrom256(values);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetCapacity(), 256u);
    EXPECT_EQ(Look(*table, 65), (Values{0x41}));
    const uint32_t pair[2] = {0x66, 0x69};
    EXPECT_EQ(table->AddMapping(66, pair, 2), 1);
    EXPECT_EQ(Look(*table, 66), (Values{0x66, 0x69}));
    // A mapping takes 1 to 8 values. Lengths 9 and 0 return 0, and 8 is the longest accepted.
    const uint32_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(table->AddMapping(67, nine, 9), 0);
    EXPECT_EQ(table->AddMapping(67, nine, 0), 0);
    EXPECT_EQ(table->AddMapping(67, nine, 8), 1);
    EXPECT_EQ(Look(*table, 67).size(), 8u);
    // With 256 entries, code 257 lies past the end and is refused, while 256 equals the capacity
    // and grows the table to 512. The refusal has to be tried first, since after the growth 257
    // would be in range.
    EXPECT_EQ(table->AddMapping(257, pair, 1), 0);
    EXPECT_EQ(table->AddMapping(256, pair, 1), 1);
    EXPECT_EQ(table->GetCapacity(), 512u);
    EXPECT_EQ(Look(*table, 256), (Values{0x66}));
    EXPECT_EQ(table->AddRef(), 2);
    EXPECT_EQ(table->Release(), 1);
    EXPECT_EQ(table->Release(), 0);
}

TEST(UnicodeTableFileTest, LinesAndCache)
{
    ScratchFolder root;
    std::filesystem::create_directories(root.Join("Resource/CIDToUnicode"));
    std::filesystem::create_directories(root.Join("Resource/CMap"));
    root.WriteFile("Resource/CIDToUnicode/Test-One.cidToUnicode", "0020\n\n4E00 trailing words\nzz\n");
    for (const char* name : {"Test-A", "Test-B", "Test-C", "Test-D"})
        root.WriteFile(std::string("Resource/CIDToUnicode/") + name + ".cidToUnicode", "0041\n");
    root.WriteFile("Resource/CMap/Bf", "1 beginbfchar <41> <005A> endbfchar /Bf usecmap");
    PdfEngineScope engine(root.Path() + "/");

    CDPKUnicodeTable* one = CDPKUnicodeTable::LoadCIDToUnicodeFile("Test-One");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetName(), "Test-One");
    EXPECT_EQ(one->GetCapacity(), 4u);
    EXPECT_EQ(Look(*one, 0), (Values{0x20}));
    EXPECT_EQ(Look(*one, 1), (Values{}));
    EXPECT_EQ(Look(*one, 2), (Values{0x4E00}));
    EXPECT_EQ(Look(*one, 3), (Values{}));
    EXPECT_EQ(Look(*one, 4), (Values{}));
    one->Release();
    EXPECT_EQ(CDPKUnicodeTable::LoadCIDToUnicodeFile("Missing"), nullptr);
    // The path would lead back to an existing file, so the null result comes from the name being
    // refused, not from a missing file.
    EXPECT_EQ(CDPKUnicodeTable::LoadCIDToUnicodeFile("../CIDToUnicode/Test-One"), nullptr);

    CDPKFontTables* tables = CDPKFontTables::Get();
    ASSERT_NE(tables, nullptr);
    CDPKUnicodeTable* first = tables->GetUnicodeTable("Test-One");
    ASSERT_NE(first, nullptr);
    CDPKUnicodeTable* again = tables->GetUnicodeTable("Test-One");
    EXPECT_EQ(again, first);
    again->Release();
    // Loading four other tables pushes Test-One out of the cache, so the next request builds a new
    // one. The test keeps its reference to first until after the comparison, so the new table
    // cannot reuse that address and look equal.
    for (const char* name : {"Test-A", "Test-B", "Test-C", "Test-D"})
        tables->GetUnicodeTable(name)->Release();
    CDPKUnicodeTable* fresh = tables->GetUnicodeTable("Test-One");
    EXPECT_NE(fresh, first);
    fresh->Release();
    first->Release();
    EXPECT_EQ(tables->GetUnicodeTable(""), nullptr);
    EXPECT_EQ(tables->GetUnicodeTable(nullptr), nullptr);

    // usecmap reads a predefined file into the same table, and a file that
    // uses itself ends.
    Table used("/Bf usecmap 1 beginbfchar <42> <0059> endbfchar");
    ASSERT_NE(used.table, nullptr);
    // This value comes from the Bf file, the next one from the text itself.
    EXPECT_EQ(Look(*used.table, 0x41), (Values{0x5A}));
    EXPECT_EQ(Look(*used.table, 0x42), (Values{0x59}));
}

TEST(UnicodeTableFileTest, RealCollectionMatchesPoppler)
{
    PdfEngineScope engine(ORVIA_PDF_RESOURCE_ROOT);
    CDPKUnicodeTable* gb1 = CDPKUnicodeTable::LoadCIDToUnicodeFile("Adobe-GB1");
    ASSERT_NE(gb1, nullptr);
    std::ifstream in("/usr/share/poppler/cidToUnicode/Adobe-GB1");
    std::string line;
    uint32_t cid = 0;
    int mismatches = 0;
    while (std::getline(in, line)) {
        // A blank line and 0000 both stand for no mapping, so an empty lookup is expected for
        // them.
        const Values expected = line.empty() || line == "0000" ? Values{} : Values{uint32_t(std::stoul(line, nullptr, 16))};
        if (Look(*gb1, cid) != expected)
            ++mismatches;
        ++cid;
    }
    // Each line of the reference file has one slot, so the capacity equals the line count.
    EXPECT_EQ(gb1->GetCapacity(), cid);
    EXPECT_EQ(mismatches, 0);
    gb1->Release();
}

} // namespace

}  // namespace ORVIA_UNITY_ID
