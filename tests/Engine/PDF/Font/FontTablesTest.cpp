/*
 * Checks the shared font tables: glyph names to Unicode, widths of the standard fonts, and the
 * CMap and CID-to-Unicode resource files. Lookups go through the one CDPKFontTables instance,
 * which needs a running engine, so the fixture holds an engine scope for the length of a test. The
 * hash table under the name lookups is also tested alone for growth and probing. File tests use
 * either a scratch root with known contents or the built resource folder, which they compare with
 * the installed poppler data. Tests that need installed lists or CMaps skip when those are
 * missing.
 */
#include "Engine/PDF/Font/FontTables.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/PDF/Core/StdFile.h"
#include "Engine/PDF/Font/CMap.h"
#include "Engine/PDF/Font/UnicodeTable.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfEngineScope.h"

namespace ORVIA_UNITY_ID {

namespace {

class FontTablesTest : public ::testing::Test {
protected:
    PdfEngineScope m_engine{ORVIA_PDF_RESOURCE_ROOT};
};

// Returns exactly the values the lookup counted, so an unknown name gives an empty vector. The
// buffer has the size the lookup is allowed to fill.
std::vector<uint32_t> NameToUnicode(const CDPKFontTables& tables, const char* name, int unicodeNames)
{
    uint32_t out[kDPKMaxGlyphNameValues] = {};
    int count = tables.GlyphNameToUnicode(name, out, unicodeNames);
    return std::vector<uint32_t>(out, out + count);
}

// Reads up to the first negative result, which marks the end of the file. The int keeps a byte of
// 0xFF apart from that mark.
std::string ReadAll(CDPKStdFile& file)
{
    std::string text;
    for (int c = file.GetChar(); c >= 0; c = file.GetChar())
        text.push_back(char(c));
    return text;
}

TEST_F(FontTablesTest, GlyphNameLookups)
{
    CDPKFontTables* tables = CDPKFontTables::Get();
    ASSERT_NE(tables, nullptr);
    struct Case {
        const char* name;
        int unicodeNames;
        std::vector<uint32_t> values;
    };
    // The flag chooses the name list: 1 for Unicode glyph names, 0 for dingbat names, so "A" has
    // no value under 0 and "a1" none under 1. Spelled-out names are cut into groups of four
    // digits: "uni00410042" gives 0x41 and 0x42, "uni004" fails, and a suffix after a dot is
    // ignored. Four values still fit, as "rehyehaleflamarabic" shows, while five groups give
    // nothing at all rather than a shortened list.
    const Case cases[] = {
        {"A", 1, {0x41}},
        {"space", 1, {0x20}},
        {"Asmall", 1, {0xF761}},      // private use
        {"commaaccent", 1, {0xF6C3}}, // private use
        // Names that spell their characters out.
        {"uni4E00", 1, {0x4E00}},
        {"uni0058", 1, {0x58}},
        {"uni00410042", 1, {0x41, 0x42}},
        {"uni0041.sc", 1, {0x41}},
        {"u1F600", 1, {0x1F600}},
        {"uni4e00", 1, {}},  // lower-case digits spell nothing
        {"uniD800", 1, {}},  // a surrogate is no character
        {"uni004", 1, {}},   // not whole groups
        {"u110000", 1, {}},  // beyond Unicode
        {"uni00410042004300440045", 1, {}}, // more than a name gives
        {"dalethatafpatah", 1, {0x05D3, 0x05B2}},
        {"tchehmeeminitialarabic", 1, {0xFB7C, 0xFEE4}},
        {"rehyehaleflamarabic", 1, {0x0631, 0xFEF3, 0xFE8E, 0x0644}},
        {"a1", 1, {}}, // a dingbat name is not a Unicode name
        {"nosuchglyph", 1, {}},
        {"", 1, {}},
        {"a1", 0, {0x2701}},
        {"a191", 0, {0x27BE}},
        {"a71", 0, {0x25CF}}, // outside the dingbats block
        {"space", 0, {0x20}},
        {"A", 0, {}},
        {"a300", 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameToUnicode(*tables, c.name, c.unicodeNames), c.values) << c.name << " " << c.unicodeNames;
    uint32_t out[kDPKMaxGlyphNameValues] = {};
    // A null name or a null buffer counts as no match and must not crash.
    EXPECT_EQ(tables->GlyphNameToUnicode(nullptr, out, 1), 0);
    EXPECT_EQ(tables->GlyphNameToUnicode("A", nullptr, 1), 0);
}

// Every row of Debian's glyph list answers as listed, sequences included.
TEST_F(FontTablesTest, AgreesWithTheInstalledGlyphLists)
{
    CDPKFontTables* tables = CDPKFontTables::Get();
    ASSERT_NE(tables, nullptr);
    struct List {
        const char* path;
        int unicodeNames;
        size_t rows;
    };
    // The row counts pin the installed lists. A different list, or rows lost in reading, shows up
    // here and not as a silently smaller test.
    const List lists[] = {
        {"/usr/share/aglfn/glyphlist.txt", 1, 4281},
        {"/usr/share/aglfn/zapfdingbats.txt", 0, 201},
    };
    for (const List& list : lists) {
        std::ifstream in(list.path);
        if (!in)
            GTEST_SKIP() << list.path << " missing (install aglfn)";
        size_t rows = 0;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            size_t semicolon = line.find(';');
            ASSERT_NE(semicolon, std::string::npos) << line;
            // A row is a name, a semicolon and one or more hexadecimal values separated by spaces.
            // More than one value makes it a sequence, so the whole list is compared in order.
            std::istringstream values(line.substr(semicolon + 1));
            std::vector<uint32_t> expected;
            std::string unit;
            while (values >> unit)
                expected.push_back(uint32_t(std::stoul(unit, nullptr, 16)));
            std::string name = line.substr(0, semicolon);
            EXPECT_EQ(NameToUnicode(*tables, name.c_str(), list.unicodeNames), expected) << name;
            ++rows;
        }
        EXPECT_EQ(rows, list.rows) << list.path;
    }
    // Names with one value and names with a sequence live in separate tables, and 4200 + 81 makes
    // up the 4281 rows. The dingbat table holds one entry more than the 201 rows of its list.
    EXPECT_EQ(tables->GlyphNames().EntryCount(), 4200u);
    EXPECT_EQ(tables->SequenceNames().EntryCount(), 81u);
    EXPECT_EQ(tables->DingbatNames().EntryCount(), 202u);
}

TEST(NameTableTest, GrowsWhenHalfFull)
{
    CDPKNameTable table;
    EXPECT_EQ(table.SlotCount(), 31u);
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("glyph" + std::to_string(i));
    // Values start at 1 because Lookup answers 0 for a name it does not have. With 31 slots, 15
    // entries are the most that fit before the table grows.
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(table.Insert(names[size_t(i)].c_str(), uint32_t(i + 1)));
    EXPECT_EQ(table.SlotCount(), 31u);
    // Replacing a value adds no entry.
    ASSERT_TRUE(table.Insert("glyph0", 100));
    EXPECT_EQ(table.EntryCount(), 15u);
    EXPECT_EQ(table.SlotCount(), 31u);
    // The sixteenth entry takes the table past half full, and it grows to 2 * 31 + 1 = 63 slots.
    ASSERT_TRUE(table.Insert(names[15].c_str(), 16));
    EXPECT_EQ(table.SlotCount(), 63u);
    for (int i = 16; i < 40; ++i)
        ASSERT_TRUE(table.Insert(names[size_t(i)].c_str(), uint32_t(i + 1)));
    // 63 slots hold 31 entries, so the thirty-second brought the next step, 2 * 63 + 1 = 127, and
    // 40 entries stay well below the limit of that size.
    EXPECT_EQ(table.SlotCount(), 127u);
    EXPECT_EQ(table.EntryCount(), 40u);
    // The replaced value has to survive both times the entries were moved to a larger table.
    EXPECT_EQ(table.Lookup("glyph0"), 100u);
    for (int i = 1; i < 40; ++i)
        EXPECT_EQ(table.Lookup(names[size_t(i)].c_str()), uint32_t(i + 1)) << names[size_t(i)];
    EXPECT_EQ(table.Lookup("glyph40"), 0u);
    EXPECT_EQ(table.Lookup(nullptr), 0u);
    EXPECT_FALSE(table.Insert(nullptr, 1));
}

// A table made for a list's length takes the whole list without growing and
// grows as any other past it.
TEST(NameTableTest, SizedTableHoldsItsListWithoutGrowing)
{
    const size_t sizes[] = {0, 1, 15, 40};
    for (const size_t n : sizes) {
        SCOPED_TRACE(n);
        CDPKNameTable table(n);
        const size_t slots = table.SlotCount();
        // A list of 40 gets 81 slots. Lists of 0, 1 and 15 all get the minimum of 31, since 2 * 15
        // + 1 is just that.
        EXPECT_EQ(slots, std::max<size_t>(31, 2 * n + 1));
        std::vector<std::string> names;
        // Makes one name more than fits, kept for the insert that has to trigger the growth.
        for (size_t i = 0; i <= std::max<size_t>(n, 15); ++i)
            names.push_back("glyph" + std::to_string(i));
        // Even a table made for an empty list takes 15 entries, because the minimum of 31 slots
        // sets the limit.
        const size_t fits = std::max<size_t>(n, 15);
        for (size_t i = 0; i < fits; ++i)
            ASSERT_TRUE(table.Insert(names[i].c_str(), uint32_t(i + 1)));
        EXPECT_EQ(table.SlotCount(), slots);
        for (size_t i = 0; i < fits; ++i)
            EXPECT_EQ(table.Lookup(names[i].c_str()), uint32_t(i + 1)) << names[i];
        ASSERT_TRUE(table.Insert(names[fits].c_str(), 99));
        EXPECT_GT(table.SlotCount(), slots);
        EXPECT_EQ(table.Lookup(names[fits].c_str()), 99u);
        // An entry from before the growth must still be found, which fails if the move to the
        // larger table kept the old slots.
        EXPECT_EQ(table.Lookup(names[0].c_str()), 1u);
    }
}

TEST_F(FontTablesTest, BuiltInNameTablesDidNotGrow)
{
    const CDPKFontTables* tables = CDPKFontTables::Get();
    ASSERT_NE(tables, nullptr);
    // The bound comes from the entries a table really holds: 81 sequence names allow 163 slots. A
    // list length given too small when a table is built would make it grow and normally end above
    // that.
    for (const CDPKNameTable* built : {&tables->GlyphNames(), &tables->DingbatNames(), &tables->SequenceNames()})
        EXPECT_LE(built->SlotCount(), std::max<size_t>(31, 2 * built->EntryCount() + 1));
}

// Names that share a start slot probe on, wrapping past the last slot.
TEST(NameTableTest, CollidingNamesWrapAround)
{
    // Each character is added after multiplying by 17, so "ab" gives 97 * 17 + 98 = 1747. The
    // start slot is this value modulo the number of slots.
    EXPECT_EQ(DPKGlyphNameHash("ab"), 97u * 17 + 98);
    // Collect names whose start slot is the last one (30 of 31).
    std::vector<std::string> names;
    // Searches for real names instead of listing them, and runs until four have been found.
    for (int i = 0; names.size() < 4; ++i) {
        std::string name = "n" + std::to_string(i);
        if (DPKGlyphNameHash(name.c_str()) % 31 == 30)
            names.push_back(name);
    }
    CDPKNameTable table;
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_TRUE(table.Insert(names[i].c_str(), uint32_t(i + 7)));
    // Four entries are far from half of 31, so the table cannot have grown. Growth would change
    // the start slots, and the names would no longer have to collide.
    EXPECT_EQ(table.SlotCount(), 31u);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(table.Lookup(names[i].c_str()), uint32_t(i + 7)) << names[i];
}

TEST_F(FontTablesTest, StandardFontWidths)
{
    CDPKFontTables* tables = CDPKFontTables::Get();
    ASSERT_NE(tables, nullptr);
    struct Font {
        const char* name;
        size_t count;
    };
    // The order is part of the interface: the position in this list is the index that
    // GetStdFontWidths takes and that the cases below use, such as 4 for Helvetica and 12 for
    // Times-Roman.
    const Font fonts[CDPKFontTables::kStdFontCount] = {
        {"Courier", 229},     {"Courier-Bold", 229},   {"Courier-BoldOblique", 229},   {"Courier-Oblique", 229},
        {"Helvetica", 229},   {"Helvetica-Bold", 229}, {"Helvetica-BoldOblique", 229}, {"Helvetica-Oblique", 229},
        {"Symbol", 190},      {"Times-Bold", 229},     {"Times-BoldItalic", 229},      {"Times-Italic", 229},
        {"Times-Roman", 229}, {"ZapfDingbats", 202},
    };
    for (int i = 0; i < CDPKFontTables::kStdFontCount; ++i) {
        const CDPKStdFontWidthTable* table = tables->GetStdFontWidths(i);
        ASSERT_NE(table, nullptr) << i;
        EXPECT_STREQ(table->FontName(), fonts[i].name);
        EXPECT_EQ(table->Count(), fonts[i].count) << fonts[i].name;
    }
    // One below and one past the valid range both answer null instead of reading outside the
    // array.
    EXPECT_EQ(tables->GetStdFontWidths(-1), nullptr);
    EXPECT_EQ(tables->GetStdFontWidths(CDPKFontTables::kStdFontCount), nullptr);

    struct Case {
        int font;
        const char* glyph;
        int width; // -1: not listed
    };
    const Case cases[] = {
        {0, "A", 600},
        {1, "Euro", 600},
        {2, "zcaron", 600},
        {3, "fi", 600},
        {4, "Ntilde", 722},
        {4, "comma", 278},
        {5, "A", 722},
        {6, "quoteright", 278},
        {7, "ydieresis", 500},
        {8, "alpha", 631},
        {8, "Euro", 750},
        {8, "Alpha", 722},
        {9, "A", 722},
        {10, "ampersand", 778},
        {11, "A", 611},
        {12, "comma", 250},
        {12, "space", 250},
        {13, "a1", 974},
        {13, "a191", 918},
        {13, "space", 278},
        // Glyphs of the face outside the Latin encodings are not listed.
        {4, "afii10017", -1},
        {12, "Amacron", -1},
        {12, "alpha", -1},
        {0, ".notdef", -1},
        {8, ".notdef", -1},
        {13, "A", -1},
        {4, "", -1},
    };
    for (const Case& c : cases) {
        // A value that no case expects shows whether the lookup wrote anything. On a miss it has
        // to return 0 and leave the caller's width as it was.
        uint16_t width = 0xBEEF;
        int found = DPKStdFontWidthLookup(tables->GetStdFontWidths(c.font), c.glyph, &width);
        if (c.width < 0) {
            EXPECT_EQ(found, 0) << c.font << " " << c.glyph;
            EXPECT_EQ(width, 0xBEEF);
        } else {
            EXPECT_EQ(found, 1) << c.font << " " << c.glyph;
            EXPECT_EQ(width, c.width) << c.font << " " << c.glyph;
        }
    }
    uint16_t width = 0;
    // A null table is accepted, so the result of GetStdFontWidths can be passed on without a check
    // of its own.
    EXPECT_EQ(DPKStdFontWidthLookup(nullptr, "A", &width), 0);
    EXPECT_EQ(DPKStdFontWidthLookup(tables->GetStdFontWidths(0), nullptr, &width), 0);
}

TEST(ResourceFileNameTest, OnlyPlainBoundedNames)
{
    // The cases below hold plain pointers into these two strings, so both have to live as long as
    // the array. The limit itself is still accepted; one character more is not.
    const std::string longest(kDPKMaxResourceFileName, 'A');
    const std::string tooLong(kDPKMaxResourceFileName + 1, 'A');
    struct Case {
        const char* name;
        bool accepted;
    };
    // Letters, digits, hyphen, underscore, plus and dot may appear, but a name may not begin with
    // a dot, which rules out "." and "..". Slashes of either kind, spaces, percent signs, control
    // characters and bytes beyond ASCII are refused, so an accepted name cannot leave its folder.
    const Case cases[] = {
        {"GBK-EUC-H", true},
        {"UniJIS-UCS2-HW-H", true},
        {"Adobe-GB1", true},
        {"a_b+c.d", true},
        {longest.c_str(), true},
        {tooLong.c_str(), false},
        {"", false},
        {nullptr, false},
        {"../CMap/GBK-EUC-H", false},
        {"..", false},
        {".", false},
        {".hidden", false},
        {"/dev/zero", false},
        {"a/b", false},
        {"a\\b", false},
        {"a b", false},
        {"%2F", false},
        {"GBK\xC3\xA9", false},
        {"x\ny", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DPKIsResourceFileName(c.name), c.accepted) << (c.name ? c.name : "(null)");
}

// The resource files open below the engine's root, and names that are not
// plain file names open nothing, even where such a file exists.
TEST(FontTablesFileTest, ResourceFilesBelowTheRoot)
{
    ScratchFolder root;
    std::filesystem::create_directories(root.Join("Resource/CMap"));
    std::filesystem::create_directories(root.Join("Resource/CIDToUnicode"));
    root.WriteFile("Resource/CMap/Test-H", "cmap text");
    root.WriteFile("Resource/CIDToUnicode/Test-Coll.cidToUnicode", "0020\n4e00\n");
    // Both secret files really exist at the places the refused names point to. The null results
    // below therefore come from the check of the name and not from a file that is not there.
    root.WriteFile("Resource/secret", "not a cmap");
    root.WriteFile("Resource/CMap/secret.cidToUnicode", "not a table");
    // The root is passed with its trailing slash. The folder is declared before the engine scope,
    // so the engine is torn down while the folder still exists.
    PdfEngineScope engine(root.Path() + "/");

    std::unique_ptr<CDPKStdFile> cmap(CDPKFontTables::OpenCMapFile("Test-H"));
    ASSERT_NE(cmap, nullptr);
    EXPECT_EQ(ReadAll(*cmap), "cmap text");
    // The caller gives only the collection name, and the opener adds the folder and the
    // .cidToUnicode suffix. The file object belongs to the caller, hence the unique_ptr.
    std::unique_ptr<CDPKStdFile> table(CDPKFontTables::OpenUnicodeTableFile("Test-Coll"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(ReadAll(*table), "0020\n4e00\n");

    const char* refusedCMaps[] = {"../secret", "..", "Missing-H", "", nullptr, "Test-H/", "/dev/zero"};
    for (const char* name : refusedCMaps)
        EXPECT_EQ(std::unique_ptr<CDPKStdFile>(CDPKFontTables::OpenCMapFile(name)), nullptr)
            << (name ? name : "(null)");
    // With folder and suffix added, the first name would reach the file in the CMap folder.
    // "Test-H" is a valid name, but it exists only as a CMap.
    const char* refusedTables[] = {"../CMap/secret", "Test-H", "Missing", nullptr};
    for (const char* name : refusedTables)
        EXPECT_EQ(std::unique_ptr<CDPKStdFile>(CDPKFontTables::OpenUnicodeTableFile(name)), nullptr)
            << (name ? name : "(null)");
}

TEST(FontTablesFileTest, NothingOpensWithoutTheEngine)
{
    // No engine scope is alive in this test, so there is no root to look below, and even a valid
    // name gives null.
    EXPECT_EQ(std::unique_ptr<CDPKStdFile>(CDPKFontTables::OpenCMapFile("GBK-EUC-H")), nullptr);
}

// The build's resource folder: poppler-data's CMaps flattened, cidchar
// sections as one-code cidrange sections, the Identity files left out.
TEST_F(FontTablesTest, BuiltCMapFolder)
{
    const std::filesystem::path poppler = "/usr/share/poppler/cMap";
    if (!std::filesystem::is_directory(poppler))
        GTEST_SKIP() << "poppler-data missing";
    std::unique_ptr<CDPKStdFile> gbk(CDPKFontTables::OpenCMapFile("GBK-EUC-H"));
    ASSERT_NE(gbk, nullptr);
    // GBK-EUC-H has no cidchar section: it stands as poppler-data has it.
    EXPECT_EQ(ReadAll(*gbk), ScratchFolder::ReadFile((poppler / "Adobe-GB1/GBK-EUC-H").string()));
    EXPECT_EQ(std::unique_ptr<CDPKStdFile>(CDPKFontTables::OpenCMapFile("Identity-H")), nullptr);
    EXPECT_EQ(std::unique_ptr<CDPKStdFile>(CDPKFontTables::OpenCMapFile("Identity-V")), nullptr);

    std::unique_ptr<CDPKStdFile> utf16(CDPKFontTables::OpenCMapFile("UniGB-UTF16-H"));
    ASSERT_NE(utf16, nullptr);
    std::string rewritten = ReadAll(*utf16);
    EXPECT_EQ(rewritten.find("cidchar"), std::string::npos);
    // Lines go into a set because the rewritten sections need not stand in the order of the
    // source. Only the presence of each line is tested.
    std::set<std::string> rangeLines;
    std::istringstream lines(rewritten);
    for (std::string line; std::getline(lines, line);)
        rangeLines.insert(line);
    // Every cidchar entry of the source is a one-code range now.
    std::istringstream source(ScratchFolder::ReadFile((poppler / "Adobe-GB1/UniGB-UTF16-H").string()));
    bool inCidChar = false;
    size_t entries = 0;
    for (std::string line; std::getline(source, line);) {
        if (line.find("begincidchar") != std::string::npos) {
            inCidChar = true;
        } else if (line.find("endcidchar") != std::string::npos) {
            inCidChar = false;
        } else if (inCidChar) {
            // An entry such as "<0020> 1" has to appear as "<0020> <0020> 1", with the code as
            // both ends of the range.
            std::istringstream fields(line);
            std::string code, cid;
            fields >> code >> cid;
            EXPECT_TRUE(rangeLines.count(code + " " + code + " " + cid) == 1) << line;
            ++entries;
        }
    }
    // Guards against a loop that found no cidchar section and so compared nothing.
    EXPECT_GT(entries, 1000u);

    // Counts the files one level down in each collection folder. The build puts them all into one
    // folder, so two collections sharing a file name would leave the built count short.
    size_t expected = 0;
    for (const auto& collection : std::filesystem::directory_iterator(poppler))
        if (collection.is_directory())
            for ([[maybe_unused]] const auto& file : std::filesystem::directory_iterator(collection))
                ++expected;
    size_t built = 0;
    for ([[maybe_unused]] const auto& file : std::filesystem::directory_iterator(ORVIA_RESOURCE_DIR "/CMap"))
        ++built;
    EXPECT_EQ(built, expected);

    std::unique_ptr<CDPKStdFile> gb1(CDPKFontTables::OpenUnicodeTableFile("Adobe-GB1"));
    ASSERT_NE(gb1, nullptr);
    // Unlike the CMaps, this table is expected byte for byte as poppler-data has it.
    EXPECT_EQ(ReadAll(*gb1), ScratchFolder::ReadFile("/usr/share/poppler/cidToUnicode/Adobe-GB1"));
}

// Worker threads asking together get the one instance; after shutdown a new
// user gets working tables again.
TEST_F(FontTablesTest, MadeOnceAndAgainAfterShutdown)
{
    std::vector<CDPKFontTables*> seen(4, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector that does not change size, so no lock is
    // needed. The results are read only after the joins.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = CDPKFontTables::Get(); });
    for (std::thread& t : threads)
        t.join();
    ASSERT_NE(seen[0], nullptr);
    for (CDPKFontTables* tables : seen)
        EXPECT_EQ(tables, seen[0]);

    // The pointers collected above must not be used past this call. The instance is fetched again,
    // even though the engine scope of the fixture is still alive.
    DPKShutdownGlobals();
    CDPKFontTables* again = CDPKFontTables::Get();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(NameToUnicode(*again, "A", 1), std::vector<uint32_t>{0x41});
    uint16_t width = 0;
    EXPECT_EQ(DPKStdFontWidthLookup(again->GetStdFontWidths(12), "comma", &width), 1);
    EXPECT_EQ(width, 250);
    // The caches work again after the shutdown.
    CDPKCMap* cmap = again->GetCMap("Adobe-GB1", "GBK-EUC-H", nullptr);
    ASSERT_NE(cmap, nullptr);
    // GetCMap and GetUnicodeTable each hand the caller a reference, which has to be given back.
    cmap->Release();
    CDPKUnicodeTable* table = again->GetUnicodeTable("Adobe-GB1");
    ASSERT_NE(table, nullptr);
    table->Release();
}

} // namespace

}  // namespace ORVIA_UNITY_ID
