/*
 * Checks how CMap text and CMap names become a decoder from string bytes to CIDs. The parsing
 * tests build a CMap straight from text and read it through DecodeBytes, which returns both the
 * CID and the number of bytes taken. The resource tests ask the font tables for a CMap by
 * collection, name and optional embedded text, so they need a live engine scope around them. The
 * CMaps got that way are released by hand, before the scope ends.
 */
#include "Engine/PDF/Font/CMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Engine/PDF/Font/CMapCache.h"
#include "Engine/PDF/Font/FontTables.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfEngineScope.h"

namespace ORVIA_UNITY_ID {

namespace {

struct Decoded {
    uint32_t cid;
    int used;
};

Decoded DecodeBytes(const CDPKCMap& cmap, const std::vector<uint8_t>& bytes)
{
    // No test expects -1, so a Decode that leaves the used count unwritten fails the comparison.
    // The starting CID is overwritten by the return value in any case.
    Decoded d{0xDEAD, -1};
    d.cid = cmap.Decode(bytes.data(), int(bytes.size()), &d.used);
    return d;
}

// A CMap made from text, outside any cache.
struct TextCMap {
    explicit TextCMap(const std::string& text, const char* name = "Test")
        : cmap(CDPKCMap::Create(nullptr, "Adobe-GB1", name, text.c_str()))
    {
    }
    // A failed ASSERT_NE leaves the test through this destructor, so a null cmap has to be let
    // through here for the failure to be reported instead of a crash.
    ~TextCMap()
    {
        if (cmap != nullptr)
            cmap->Release();
    }
    // The one reference taken from Create. Tests only call through it; a copy of the struct would
    // release it twice.
    CDPKCMap* cmap;
};

// The lead bytes of the four code spaces do not overlap, so the first byte alone settles the
// length: 00-80 and A0-DF are one byte, 81-9F and E0-FC start two.
const char* const kShiftJisLike = "4 begincodespacerange <00> <80> <8140> <9FFC> <A0> <DF> <E040> <FCFC> "
                                  "endcodespacerange\n"
                                  "3 begincidrange <20> <7e> 1 <a0> <df> 326 <8140> <817e> 633 endcidrange\n";

TEST(CMapTest, DecodesCodesOfMixedLength)
{
    TextCMap t(kShiftJisLike);
    ASSERT_NE(t.cmap, nullptr);
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t cid;
        int used;
    };
    // A CID is the range's first CID plus the distance from its first code: 0x41 gives 1 + (0x41 -
    // 0x20) = 0x22, 0xA1 gives 326 + 1 = 327, and 0x817E gives 633 + 0x3E = 695.
    const Case cases[] = {
        {{0x41}, 0x22, 1},             // one-byte code space
        {{0x41, 0x81, 0x40}, 0x22, 1}, // only the first code is read
        {{0x81, 0x40}, 633, 2},
        {{0x81, 0x7E}, 695, 2},
        {{0x81, 0x7F}, 0, 2}, // inside the code space, no CID
        {{0xA1}, 327, 1},     // half-width katakana: one byte
        {{0xA1, 0x81}, 327, 1},
        {{0x81}, 0, 1}, // a two-byte code cut off by the end of the string
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        const Decoded d = DecodeBytes(*t.cmap, c.bytes);
        EXPECT_EQ(d.cid, c.cid) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(d.used, c.used) << ::testing::PrintToString(c.bytes);
    }
    EXPECT_EQ(t.cmap->GetWritingMode(), 0);
    EXPECT_FALSE(t.cmap->IsIdentity());
    // The CMap text names no collection, so this is the one handed to Create.
    EXPECT_EQ(t.cmap->GetCollection(), "Adobe-GB1");
}

TEST(CMapTest, CIDRangeVariesOnlyTheLastByte)
{
    TextCMap t("1 begincodespacerange <8140> <FEFE> endcodespacerange "
               "1 begincidrange <8140> <82FF> 1 endcidrange");
    ASSERT_NE(t.cmap, nullptr);
    EXPECT_EQ(DecodeBytes(*t.cmap, {0x81, 0x40}).cid, 1u);
    EXPECT_EQ(DecodeBytes(*t.cmap, {0x81, 0xFF}).cid, 0xFFu - 0x40 + 1);
    // Counted straight through, 0x8240 would be CID 1 + 0x100 = 257. The range runs over the last
    // byte under the low end's lead byte 0x81 only, so codes under 0x82 have no CID.
    EXPECT_EQ(DecodeBytes(*t.cmap, {0x82, 0x40}).cid, 0u);
    EXPECT_EQ(DecodeBytes(*t.cmap, {0x82, 0x41}).cid, 0u);
}

TEST(CMapTest, MalformedEntriesAreSkipped)
{
    TextCMap t("2 begincodespacerange <8140> <FEFE> <00> <8> endcodespacerange\n"
               "6 begincidrange <0041> <0042> 5\n" // outside every code space
               "<8140> <81> 7\n"                   // lengths differ
               "<81zz> <8145> 7\n"                 // not hexadecimal
               "<00> <10> 9\n"                     // one-byte codes were never declared: root entries
               "<8141> <8141> 20\n"
               "(x) <8145> 7 endcidrange");
    ASSERT_NE(t.cmap, nullptr);
    // This good entry follows three skipped ones, so it is found only if the parser steps over a
    // bad entry whole and stays in step with the triples.
    EXPECT_EQ(DecodeBytes(*t.cmap, {0x81, 0x41}).cid, 20u);
    // Inside the code space but without a CID: the entry that starts at <8140> must not have left
    // its 7 here.
    EXPECT_EQ(DecodeBytes(*t.cmap, {0x81, 0x40}).cid, 0u);
    // From the entry <00> <10> 9: 9 + 5 = 14.
    EXPECT_EQ(DecodeBytes(*t.cmap, {0x05}).cid, 14u);
    // Had <0041> been taken, these bytes could read as one two-byte code with CID 5. Instead 0x00
    // is a complete one-byte code and 0x41 is left for the next call.
    const Decoded d = DecodeBytes(*t.cmap, {0x00, 0x41});
    EXPECT_EQ(d.cid, 9u);
    EXPECT_EQ(d.used, 1);
}

TEST(CMapTest, WritingModeAndUnicodeFlag)
{
    TextCMap vertical("/CMapName /X def /WMode 1 def 1 begincodespacerange <00> <FF> endcodespacerange");
    ASSERT_NE(vertical.cmap, nullptr);
    EXPECT_EQ(vertical.cmap->GetWritingMode(), 1);
    EXPECT_FALSE(vertical.cmap->IsUnicode());

    struct Case {
        const char* name;
        bool unicode;
    };
    // The rows fix the naming rule: letter case does not matter, UCS2 and UTF16 names count while
    // the UTF8 one does not, and UniGB-UCS2 with nothing after it does not count either.
    const Case cases[] = {
        {"UniGB-UCS2-H", true},     {"unigb-ucs2-h", true},   {"UniJIS-UCS2-HW-H", true},
        {"UniKS-UTF16-V", true},    {"UniCNS-UCS2-H-X", true}, {"UniGB-UTF8-H", false},
        {"UniGB-UCS2", false},      {"GBK-EUC-H", false},      {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDPKCMap::IsUnicodeCMapName(c.name), c.unicode) << c.name;
        TextCMap t("", c.name);
        ASSERT_NE(t.cmap, nullptr);
        // The flag of a CMap made under a name must agree with the static check of that name.
        EXPECT_EQ(t.cmap->IsUnicode(), c.unicode) << c.name;
    }
}

TEST(CMapTest, HostileCodeSpacesStayBounded)
{
    // Four-byte code spaces over everything would need millions of nodes.
    TextCMap t("2 begincodespacerange <00000000> <FFFFFFFF> <0000000000> <FFFFFFFFFF> endcodespacerange "
               "1 begincidrange <00000000> <000000FF> 1 endcidrange");
    ASSERT_NE(t.cmap, nullptr);
    EXPECT_LE(t.cmap->NodeCount(), CDPKCMap::kMaxNodes);
    // The node limit must not cost the mapped codes: 1 + 7 = 8.
    EXPECT_EQ(DecodeBytes(*t.cmap, {0, 0, 0, 7}).cid, 8u);
    // Two bytes of a four-byte code: the used count stops at the bytes present, so a caller
    // advancing by it stays inside the string.
    const Decoded cut = DecodeBytes(*t.cmap, {0, 0});
    EXPECT_EQ(cut.used, 2);
    EXPECT_EQ(cut.cid, 0u);
}

class CMapResourceTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so the engine scope surrounds the whole
    // test body, including the releases at its end.
    PdfEngineScope m_engine{ORVIA_PDF_RESOURCE_ROOT};
};

TEST_F(CMapResourceTest, IdentityNamesAreBuiltIn)
{
    CDPKFontTables* tables = CDPKFontTables::Get();
    ASSERT_NE(tables, nullptr);
    struct Case {
        const char* name;
        int mode;
    };
    for (const Case& c : {Case{"Identity-H", 0}, Case{"Identity-V", 1}, Case{"Identity", 0}}) {
        CDPKCMap* cmap = tables->GetCMap("Adobe-Identity", c.name, nullptr);
        ASSERT_NE(cmap, nullptr) << c.name;
        EXPECT_TRUE(cmap->IsIdentity());
        EXPECT_EQ(cmap->GetWritingMode(), c.mode);
        Decoded d = DecodeBytes(*cmap, {0x12, 0x34});
        // The code is its own CID, high byte first.
        EXPECT_EQ(d.cid, 0x1234u);
        EXPECT_EQ(d.used, 2);
        // A lone byte: no CID, and no more bytes used than there are.
        d = DecodeBytes(*cmap, {0x12});
        EXPECT_EQ(d.cid, 0u);
        EXPECT_EQ(d.used, 1);
        cmap->Release();
    }
    EXPECT_EQ(tables->GetCMap("Adobe-GB1", "NoSuchCMap", nullptr), nullptr);
    // A name is not a path. GBK-EUC-H loads by its plain name in the next test, but not by way of
    // a folder, and an absolute path is refused too; reading /dev/zero would never reach an end.
    EXPECT_EQ(tables->GetCMap("Adobe-GB1", "../CMap/GBK-EUC-H", nullptr), nullptr);
    EXPECT_EQ(tables->GetCMap("Adobe-GB1", "/dev/zero", nullptr), nullptr);
}

TEST_F(CMapResourceTest, PredefinedCMapsAndUsecmap)
{
    CDPKFontTables* tables = CDPKFontTables::Get();
    ASSERT_NE(tables, nullptr);
    // GBK-EUC-H: <b0a1> <b0fe> 940.
    CDPKCMap* gbk = tables->GetCMap("Adobe-GB1", "GBK-EUC-H", nullptr);
    ASSERT_NE(gbk, nullptr);
    EXPECT_EQ(DecodeBytes(*gbk, {0xB0, 0xA1}).cid, 940u);
    // The distance within the range is 0xFE - 0xA1 = 0x5D, so the CID is 940 + 93 = 1033.
    EXPECT_EQ(DecodeBytes(*gbk, {0xB0, 0xFE}).cid, 940u + 0x5D);
    EXPECT_EQ(DecodeBytes(*gbk, {0x41}).used, 1);
    gbk->Release();

    // 90ms-RKSJ-V takes the horizontal codes with usecmap and sets WMode 1.
    CDPKCMap* vertical = tables->GetCMap("Adobe-Japan1", "90ms-RKSJ-V", nullptr);
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->GetWritingMode(), 1);
    Decoded d = DecodeBytes(*vertical, {0xA1});
    EXPECT_EQ(d.cid, 327u);
    EXPECT_EQ(d.used, 1);
    vertical->Release();

    // An embedded CMap over a predefined one; its own ranges win.
    CDPKCMap* embedded = tables->GetCMap("Adobe-GB1", "MyGBK",
                                         "/GBK-EUC-H usecmap 1 begincidrange <b0a1> <b0a1> 7 endcidrange");
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(DecodeBytes(*embedded, {0xB0, 0xA1}).cid, 7u);
    // The embedded text declares no code space and maps only <b0a1>, so both the two-byte reading
    // and CID 941 come from GBK-EUC-H.
    EXPECT_EQ(DecodeBytes(*embedded, {0xB0, 0xA2}).cid, 941u);
    embedded->Release();
}

TEST_F(CMapResourceTest, CacheKeepsFourMostRecent)
{
    CDPKFontTables* tables = CDPKFontTables::Get();
    ASSERT_NE(tables, nullptr);
    const char* text = "1 begincodespacerange <00> <FF> endcodespacerange";
    auto get = [&](const char* name) { return tables->GetCMap("Adobe-GB1", name, text); };
    // This reference is held until after the eviction check. It keeps the object alive, so a newly
    // made CMap cannot land on the same address and pass for the old one.
    CDPKCMap* first = get("A");
    ASSERT_NE(first, nullptr);
    CDPKCMap* again = get("A");
    EXPECT_EQ(again, first);
    again->Release();
    for (const char* name : {"B", "C", "D"})
        get(name)->Release();
    // Four keys fit: "A" is still there, and now the most recent.
    again = get("A");
    EXPECT_EQ(again, first);
    again->Release();
    // "A" was used last, so B, C and D move ahead of it again, which leaves "A" the oldest when
    // "E" needs a place.
    for (const char* name : {"B", "C", "D", "E"})
        get(name)->Release();
    // Five keys asked in turn: "A" was evicted and is made anew.
    CDPKCMap* fresh = get("A");
    EXPECT_NE(fresh, first);
    fresh->Release();
    first->Release();

    // Embedded CMaps of one name but different text are different CMaps,
    // also against a predefined CMap of that name; a different collection
    // is a different key.
    CDPKCMap* plain = get("F");
    CDPKCMap* vertical = tables->GetCMap("Adobe-GB1", "F", "/WMode 1 def");
    EXPECT_NE(vertical, plain);
    EXPECT_EQ(vertical->GetWritingMode(), 1);
    CDPKCMap* japan = tables->GetCMap("Adobe-Japan1", "F", text);
    EXPECT_NE(japan, plain);
    // Released only after the comparisons, so the differing pointers belong to CMaps alive at the
    // same time.
    for (CDPKCMap* cmap : {plain, vertical, japan})
        cmap->Release();
    CDPKCMap* predefined = tables->GetCMap("Adobe-GB1", "GBK-EUC-H", nullptr);
    CDPKCMap* sameName = tables->GetCMap("Adobe-GB1", "GBK-EUC-H", "/WMode 1 def");
    EXPECT_NE(predefined, sameName);
    EXPECT_EQ(sameName->GetWritingMode(), 1);
    predefined->Release();
    sameName->Release();
}

TEST(CMapLoopTest, UsecmapLoopsEnd)
{
    ScratchFolder root;
    std::filesystem::create_directories(root.Join("Resource/CMap"));
    root.WriteFile("Resource/CMap/LoopA", "/LoopB usecmap 1 begincodespacerange <00> <FF> endcodespacerange");
    root.WriteFile("Resource/CMap/LoopB", "/LoopA usecmap 1 begincidrange <41> <41> 5 endcidrange");
    root.WriteFile("Resource/CMap/Self", "/Self usecmap 1 begincodespacerange <00> <FF> endcodespacerange");
    // Declared after the folder, so the engine scope is destroyed before it.
    PdfEngineScope engine(root.Path() + "/");
    CDPKFontTables* tables = CDPKFontTables::Get();
    ASSERT_NE(tables, nullptr);
    for (const char* name : {"LoopA", "LoopB", "Self"}) {
        CDPKCMap* cmap = tables->GetCMap("Adobe-GB1", name, nullptr);
        // Ending the loop is not enough: the name must still yield a CMap. Which codes it maps is
        // left unchecked.
        ASSERT_NE(cmap, nullptr) << name;
        cmap->Release();
    }
    // Here the embedded CMap names itself, and no file called Loop was written, so the usecmap
    // finds nothing to load and the CMap is still made.
    CDPKCMap* self = tables->GetCMap("Adobe-GB1", "Loop", "/Loop usecmap");
    ASSERT_NE(self, nullptr);
    self->Release();
}

} // namespace

}  // namespace ORVIA_UNITY_ID
