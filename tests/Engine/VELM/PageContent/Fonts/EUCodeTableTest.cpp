#include "Engine/VELM/PageContent/Fonts/EUCodeTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Engine/Base/EngineFolders.h"
#include "Engine/PDF/Core/CodeTable.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfEngineScope.h"

namespace ORVIA_UNITY_ID {

namespace {

// A resource folder holding the table file with these bytes.
struct TableFolder {
    ScratchFolder folder;
    explicit TableFolder(const std::string& bytes)
    {
        std::filesystem::create_directories(folder.Path() + "/Resource/CodeConvert");
        folder.WriteFile("Resource/CodeConvert/EUtoGBK.dat", bytes);
    }
};

// Two records, then one byte that makes no record.
const std::string kTwoRecords = "8140 B0A1;\r\n"
                                "8150 A3C1;\r\n"
                                "X";

TEST(EUCodeTable, RecordsFromTheFile)
{
    TableFolder files(kTwoRecords);
    ASSERT_EQ(kTwoRecords.size(), 25u);
    CXEKEUCodeTable table;
    EXPECT_EQ(table.SetResourceRoot(files.folder.WidePath().c_str()), 1);
    EXPECT_EQ(table.GetCount(), 2);
    struct Case {
        uint32_t eu, gbk;
    } cases[] = {{0x8140, 0xB0A1}, {0x8150, 0xA3C1}, {0x8000, 0}, {0x8145, 0}, {0x9000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(table.Lookup(c.eu), c.gbk) << std::hex << c.eu;
}

TEST(EUCodeTable, OneRecordAndMissingFile)
{
    TableFolder files("8140 B0A1;\r\n");
    CXEKEUCodeTable one;
    one.SetResourceRoot((files.folder.WidePath() + L"/").c_str());
    EXPECT_EQ(one.Lookup(0x8140), 0xB0A1u);
    EXPECT_EQ(one.Lookup(0x8141), 0u);
    EXPECT_EQ(one.Lookup(0x813F), 0u);

    CXEKEUCodeTable none;
    EXPECT_EQ(none.SetResourceRoot(L""), 0);
    EXPECT_EQ(none.Lookup(0x8140), 0u);
    EXPECT_TRUE(none.IsLoaded());
    EXPECT_EQ(none.EncodeChar(L'A'), 0);
}

// The PDF engine's converter reads the same file through the same reader:
// under one resource root both answer alike, the 25th byte ignored by both.
TEST(EUCodeTable, AgreesWithThePdfEnginesTable)
{
    TableFolder files(kTwoRecords);
    const std::string root = files.folder.Path() + "/";
    PdfEngineScope engine(root);
    CDPKCodeConverter pdf;
    CXEKEUCodeTable velm;
    velm.SetResourceRoot(files.folder.WidePath().c_str());
    for (uint32_t code : {0x8140u, 0x8150u, 0x8141u, 0x0058u})
        EXPECT_EQ(velm.Lookup(code), pdf.Convert(code)) << std::hex << code;
    EXPECT_EQ(pdf.GetCount(), velm.GetCount());
    EXPECT_EQ(pdf.Convert(0x8150), 0xA3C1);
}

// A font with an EU encoding is handed the character whose GBK code is the
// EU code of the wanted one: 'A' is looked for as its full-width GBK form.
TEST(EUCodeTable, EncodeCharGoesThroughGbk)
{
    TableFolder files(kTwoRecords);
    CXEKEUCodeTable table;
    table.SetResourceRoot(files.folder.WidePath().c_str());
    // GBK 0xA3C1 is the EU code 0x8150, which GBK decodes to U+4E33.
    EXPECT_EQ(table.EncodeChar(L'A'), wchar_t(0x4E33));
    // U+554A is GBK 0xB0A1, the EU code 0x8140: GBK U+4E02.
    EXPECT_EQ(table.EncodeChar(wchar_t(0x554A)), wchar_t(0x4E02));
    EXPECT_EQ(table.EncodeChar(L'B'), 0);
}

// A document's font cache reads the table below the root the started engines
// share; the folder its file names counts only when no engine holds one.
TEST(EUCodeTable, FontCacheTakesTheEnginesRoot)
{
    TableFolder engines("8140 B0A1;\r\n");
    TableFolder file("8140 A3C1;\r\n");
    {
        CXEKFontCache cache;
        cache.PassContextValue(file.folder.WidePath().c_str());
        EXPECT_EQ(cache.GetCodeConverter().Lookup(0x8140), 0xA3C1u);
    }
    ASSERT_TRUE(EngineFoldersJoin(engines.folder.WidePath().c_str(), nullptr));
    {
        CXEKFontCache cache;
        cache.PassContextValue(file.folder.WidePath().c_str());
        EXPECT_EQ(cache.GetCodeConverter().Lookup(0x8140), 0xB0A1u);
    }
    EngineFoldersLeave();
}

TEST(EUCodeTable, EncodingNames)
{
    struct Case {
        const wchar_t* name;
        int eu;
    } cases[] = {{L"eu-hz", 1}, {L"Eu-Hz", 1}, {L"EU-FX", 1}, {L"eU-bv", 1}, {L"EU-QK", 0},
                 {L"eu-hz1", 0}, {L"eu_hz", 0}, {L"eu-h", 0},  {L"", 0},      {nullptr, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(XEKIsEUEncoding(c.name), c.eu) << (c.name ? std::wstring(c.name).size() : 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
