/*
 * Checks the converters that look codes up in text tables, along with two static helpers for
 * encoding names and full-width characters. A converter reads its file at the first Convert() and
 * then halves its way through the records, which the test tables list in ascending source order.
 * Most tests write their own table into a scratch folder and open an engine scope on it before
 * converting; the last uses the shipped tables. A code without an entry converts to 0.
 */
#include "Engine/PDF/Core/CodeTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfEngineScope.h"

namespace ORVIA_UNITY_ID {

namespace {

// A resource root in a scratch folder whose "Resource/CodeConvert/" holds
// one table file with the given records.
class TableRoot {
public:
    TableRoot(const std::string& fileName, const std::string& content)
    {
        // The folders must exist before the file can be written into them.
        std::filesystem::create_directories(m_folder.Join("Resource/CodeConvert"));
        m_folder.WriteFile("Resource/CodeConvert/" + fileName, content);
    }
    std::string Root() const { return m_folder.Path() + "/"; }

private:
    ScratchFolder m_folder;
};

// Builds one 12-character record: Record(0x41, 0xA3C1) gives "0041 A3C1", two spaces and a
// newline. Sources and targets must stay within four hex digits to keep that length.
std::string Record(unsigned source, unsigned target)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X %04X  \n", source, target);
    return text;
}

TEST(CodeTableTest, EncodingNames)
{
    struct Case {
        const char* name;
        bool eu;
    };
    // Letter case does not matter, but the whole name must match: a trailing space or a bare "EU"
    // fails, and null is simply not an EU name.
    const Case cases[] = {
        {"EU-BZ", true}, {"eu-bz", true},  {"Eu-hX", true},   {"EU-BX", true}, {"EU-HZ", true}, {"EU-BV", true},
        {"EU-QK", true}, {"EU-GB", false}, {"EU-BZ ", false}, {"EU", false},   {"", false},     {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDPKCodeConverter::IsEUEncoding(c.name), c.eu) << (c.name ? c.name : "(null)");
}

TEST(CodeTableTest, FullWidthPunctuation)
{
    struct Case {
        unsigned code;
        unsigned ascii;
    };
    // Here the lead byte is the high one. In row A3 the character is the code less 0xA380, so
    // 0xA3C1 gives 0x41. 0xA3A4 and 0xA3FE are exceptions because GB2312 puts other signs there;
    // the dollar and tilde come from 0xA1E7 and 0xA1AB.
    const Case cases[] = {
        {0xA1A1, 0x20}, {0xA1AB, '~'}, {0xA1E7, '$'}, {0xAAB1, '.'}, {0xAAB2, '-'},
        {0xA3A1, '!'},  {0xA3C1, 'A'}, {0xA3FD, '}'}, {0xA3B0, '0'}, {0xA3A4, 0},
        {0xA3A0, 0},    {0xA3FE, 0},   {0x3000, 0},   {0xA1A2, 0},   {0x41, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDPKCodeConverter::FullWidthToAscii(c.code), c.ascii) << std::hex << c.code;
}

TEST(CodeTableTest, HalvingSearchFindsEveryEntryAndEnds)
{
    struct Case {
        const char* name;
        std::string records;
        unsigned code;
        unsigned target;
    };
    // One or two entries are the critical sizes, as a halved range can then stop shrinking.
    const std::string two = Record(0x20, 0x3000) + Record(0x41, 0xA3C1);
    const std::string one = Record(0x41, 0xA3C1);
    std::string many;
    // Sources step by 3, leaving gaps such as 0x101 between entries. Entry 57 maps 0x1AB to
    // 0x8039.
    for (unsigned i = 0; i < 100; ++i)
        many += Record(0x100 + 3 * i, 0x8000 + i);
    const Case cases[] = {
        {"two, second", two, 0x41, 0xA3C1},
        {"two, first", two, 0x20, 0x3000},
        {"two, between", two, 0x30, 0},
        {"two, above", two, 0x50, 0},
        {"two, below", two, 0x10, 0},
        {"one, match", one, 0x41, 0xA3C1},
        {"one, above", one, 0x42, 0}, // used to spin for ever
        {"one, below", one, 0x40, 0},
        {"many, first", many, 0x100, 0x8000},
        {"many, last", many, 0x100 + 3 * 99, 0x8000 + 99},
        {"many, middle", many, 0x100 + 3 * 57, 0x8000 + 57},
        {"many, gap", many, 0x101, 0},
        {"many, beyond", many, 0xFFFF, 0},
        {"remainder ignored", one + "0050 00", 0x50, 0},
        {"empty", "", 0x41, 0},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh converter, since a table is read only once. The root is declared
        // before the engine scope and so outlives it.
        TableRoot root("EUtoGBK.dat", c.records);
        PdfEngineScope engine(root.Root());
        CDPKCodeConverter converter;
        EXPECT_EQ(converter.Convert(c.code), c.target) << c.name;
        EXPECT_TRUE(converter.IsLoaded());
    }
}

TEST(CodeTableTest, TargetsKeepTheirLow16Bits)
{
    TableRoot root("DocEncoding.dat", Record(0x41, 0xFFFF) + "0042 zz12  \n");
    PdfEngineScope engine(root.Root());
    CDPKDocEncodingConverter converter;
    // The top value must come back as 0xFFFF, not as a negative number.
    EXPECT_EQ(converter.Convert(0x41), 0xFFFF);
    EXPECT_EQ(converter.Convert(0x42), 0); // not hexadecimal: strtoul's 0
    // The record with the unreadable target still counts as an entry.
    EXPECT_EQ(converter.GetCount(), 2);
}

TEST(CodeTableTest, MissingFileIsAnEmptyTableLoadedOnce)
{
    ScratchFolder folder;
    PdfEngineScope engine(folder.Path() + "/");
    CDPKCodeConverter converter;
    EXPECT_FALSE(converter.IsLoaded());
    EXPECT_EQ(converter.Convert(0x41), 0);
    // Loaded means that loading was tried, not that a file was found. The CID tables differ: they
    // try again at later lookups.
    EXPECT_TRUE(converter.IsLoaded());
    // The file appearing later is not read: loading is tried once.
    std::filesystem::create_directories(folder.Join("Resource/CodeConvert"));
    // The record matches the code converted next, so a second read would show up as 0xB0A1.
    folder.WriteFile("Resource/CodeConvert/EUtoGBK.dat", Record(0x41, 0xB0A1));
    EXPECT_EQ(converter.Convert(0x41), 0);
}

TEST(CodeTableTest, ShippedTables)
{
    PdfEngineScope engine(ORVIA_PDF_RESOURCE_ROOT);
    CDPKDocEncodingConverter* doc = CDPKDocEncodingConverter::Get();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(CDPKDocEncodingConverter::Get(), doc);
    struct Case {
        unsigned byte;
        unsigned unicode;
    };
    const Case cases[] = {
        {0x41, 0x41},   {0x09, 0x09},   {0x18, 0x02D8}, {0x1F, 0x02DC}, {0x7E, 0x7E}, {0x7F, 0},
        {0x80, 0x2022}, {0x84, 0x2014}, {0x93, 0xFB01}, {0x9E, 0x017E}, {0x9F, 0},    {0xA0, 0x20AC},
        {0xAD, 0},      {0xAE, 0xAE},   {0xFF, 0xFF},   {0x00, 0},      {0x100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc->Convert(c.byte), c.unicode) << std::hex << c.byte;
    // This equals the 256 byte values less the four above that give 0: 00, 7F, 9F and AD.
    EXPECT_EQ(doc->GetCount(), 252);

    // The EU table ships empty.
    CDPKCodeConverter* eu = CDPKCodeConverter::Get();
    ASSERT_NE(eu, nullptr);
    EXPECT_EQ(eu->Convert(0x2121), 0);
    EXPECT_EQ(eu->GetCount(), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
