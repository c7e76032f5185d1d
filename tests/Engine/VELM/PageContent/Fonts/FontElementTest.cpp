/*
 * Checks how a font element writes itself as XML and how it behaves when edited inside a document.
 * The first two tests build bare fonts by hand and compare the written text and result code. The
 * later tests mostly use a fixture that joins a font registry, a document context and its font
 * cache, then register fonts with that cache. The fixture can draw a character, so a change of
 * program or character code is judged by pixels as well as by fields. LatinCluster supplies a
 * one-entry index file in memory to the tests that need a shared font file.
 */
#include "Engine/VELM/PageContent/Fonts/Font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Font/FreeTypeLibrary.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"
#include "support/fonts/TrueTypeFontBuilder.h"
#include "support/velm/VelmModelDoubles.h"

namespace ORVIA_UNITY_ID {

using namespace testfonts;

namespace {

// The "Font" element a font writes, with the resource folder as the
// writer's base.
std::string FontXml(CXEKFont& font, int32_t profile, int32_t version, int* result)
{
    return XEKWrittenXml(
        [&](CXMLWriter* writer) {
            // FontFile is written relative to this folder, which is how "/Doc_0/Res/Font_5.ttf" in
            // FullFont becomes "Font_5.ttf" in the expected text.
            writer->SetBaseFolder(CWideString(L"/Doc_0/Res/"));
            writer->StartElement(L"Font");
            // WriteContent adds attributes and children but not the Font tags, so the element is
            // opened and closed here. The code is held until after EndElement, which leaves the
            // element closed even when writing fails.
            const int written = font.EnsureElement()->WriteContent(writer, profile, version);
            writer->EndElement(L"Font");
            return written;
        },
        result);
}

// A font with every attribute and child.
std::unique_ptr<CXEKFont> FullFont()
{
    auto font = std::make_unique<CXEKFont>();
    font->id = 5;
    font->fontName = L"Serif";
    font->familyName = L"Book";
    font->italic = -1;
    font->weight = 700;
    font->unicodeText = false;
    // Encoding 4 is written as "Big5". The other test shows that 0 is written as "Symbol" and that
    // 1 adds no attribute.
    font->encoding = 4;
    font->embeddedFont = new XEKFontNameRecord();
    // The base font name is left unset on purpose: the expected Base element still carries
    // FontName="Serif", taken from the font itself.
    font->embeddedFont->base.familyName = L"Base";
    font->embeddedFont->base.weight = 700;
    font->embeddedFont->fontFile = L"/Doc_0/Res/Font_5.ttf";
    font->widthTable = new CXEKWidthTable();
    font->widthTable->defaultWidth = 900;
    // EXPECT is needed because the ASSERT macros return without a value, which a function
    // returning a pointer cannot do.
    EXPECT_EQ(font->widthTable->FinishLoad(), 0);
    // The order is fixed pitch, serif, italic, as the FontDescriptor attributes in the expected
    // text show.
    font->fontDescriptor = new XEKFontDescriptorRecord{true, false, true};
    return font;
}

TEST(VelmFontElement, WritesWhatTheVersionAndProfileKnow)
{
    // These attributes are expected in all four cases, so a difference between cases lies in what
    // follows them.
    const std::string head = "<Font ID=\"5\" FontName=\"Serif\" FamilyName=\"Book\" Italic=\"-1\" Weight=\"700\" "
                             "UnicodeText=\"false\"";
    const std::string embedded = "<EmbeddedFont><Base FontName=\"Serif\" FamilyName=\"Base\" Weight=\"700\"/>"
                                 "<FontFile>Font_5.ttf</FontFile></EmbeddedFont><WidthTable DefaultWidth=\"900\"/>";
    // With profile 16, version 0x102 writes everything, 0x101 loses the descriptor's Italic, and
    // 0x100 loses both Encoding and the whole descriptor. Profile 1 gives the 0x100 text even at
    // version 0x102.
    struct Case {
        int32_t profile, version;
        std::string xml;
    } cases[] = {
        {16, 0x102,
         head + " Encoding=\"Big5\">" + embedded +
             "<FontDescriptor FixedPitch=\"true\" Serif=\"false\" Italic=\"true\"/></Font>"},
        {16, 0x101,
         head + " Encoding=\"Big5\">" + embedded + "<FontDescriptor FixedPitch=\"true\" Serif=\"false\"/></Font>"},
        {16, 0x100, head + ">" + embedded + "</Font>"},
        {1, 0x102, head + ">" + embedded + "</Font>"},
    };
    for (const Case& c : cases) {
        auto font = FullFont();
        // Starting from -1 means a result that was not filled in fails the check for 0.
        int result = -1;
        EXPECT_EQ(FontXml(*font, c.profile, c.version, &result), c.xml) << c.profile << "/" << c.version;
        EXPECT_EQ(result, 0);
    }
}

// Fonts with few fields set show which attributes are left out, and the failing rows pin the exact
// code for each refusal. The "Kai" font without a record has no row under profile 16, so its
// failure is tied to profile 1 in the table alone.
TEST(VelmFontElement, ClusterFontsAndWhatCannotBeWritten)
{
    CXEKFontFile cluster;
    struct Case {
        const char* what;
        const wchar_t* name;
        int encoding;
        int program; // 0 none, 1 cluster entry, 2 record without a program
        int32_t profile;
        int result;
        std::string xml;
    } cases[] = {
        {"cluster entry", L"Kai", 1, 1, 16, 0,
         "<Font ID=\"7\" FontName=\"Kai\"><EmbeddedFont><Base FontName=\"Kai\"/><FontFileEx BaseRef=\"3\" "
         "Index=\"2\"/></EmbeddedFont></Font>"},
        {"symbol system font", L"Sym", 0, 0, 16, 0, "<Font ID=\"7\" FontName=\"Sym\" Encoding=\"Symbol\"/>"},
        {"no name", L"", 1, 0, 16, 1054, ""},
        {"A profile embeds every font", L"Kai", 1, 0, 1, 20560198, ""},
        {"record without a program", L"Kai", 1, 2, 16, 20560239, ""},
    };
    for (const Case& c : cases) {
        CXEKFont font;
        font.id = 7;
        font.fontName = c.name;
        font.encoding = c.encoding;
        if (c.program != 0) {
            font.embeddedFont = new XEKFontNameRecord();
            if (c.program == 1) {
                font.embeddedFont->cluster = &cluster;
                // The first number is written as BaseRef and the second as Index, so {3, 2} gives
                // BaseRef="3" Index="2".
                font.embeddedFont->fontFileEx = {3, 2};
            }
        }
        int result = -1;
        const std::string xml = FontXml(font, c.profile, 0x102, &result);
        EXPECT_EQ(result, c.result) << c.what;
        // After a failure the text written so far is not part of the expectation, so the empty
        // strings in those rows are not compared.
        if (c.result == 0) {
            EXPECT_EQ(xml, c.xml) << c.what;
        }
    }
}

// A document's fonts over a registry of "Serif" and the defaults.
class VelmFontEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default fonts are state outside the fixture, so they are reset both before and after
        // a test to keep one test from affecting the next.
        XEKResetDefaultFonts();
        serif = LatinFont("Serif");
        folder.WriteFile("zq-serif.ttf", serif);
        folder.WriteFile("zq-cjk.ttf", CjkFont(true));
        // Serif and Arial share one file, while SimSun gets the CJK font. Times has no file of its
        // own and is reached through the substitution to Serif.
        registry.RegisterFontFile(L"Serif", folder.WideJoin("zq-serif.ttf").c_str());
        registry.RegisterFontFile(L"Arial", folder.WideJoin("zq-serif.ttf").c_str());
        registry.RegisterFontFile(L"SimSun", folder.WideJoin("zq-cjk.ttf").c_str());
        registry.AddSubstitution(L"Times", L"Serif");
        context.SetFontHost(XEKFontCacheHost());
        // The font host is set before the manager is created, and the cache is fetched after that.
        // A failure stops here, before the cache pointer is used.
        ASSERT_EQ(context.CreateFontManager(), 0);
        cache = context.GetFontCache();
        cache->SetRegistry(&registry);
    }
    void TearDown() override { XEKResetDefaultFonts(); }

    // The caller owns the font, while the cache is handed a plain pointer. Tests keep these fonts
    // as locals, so they are destroyed before the fixture's context.
    std::unique_ptr<CXEKFont> Font(int id, const wchar_t* name)
    {
        auto font = std::make_unique<CXEKFont>();
        font->SetContext(&context);
        font->id = id;
        font->fontName = name;
        cache->RegisterFont(font.get());
        return font;
    }
    // Rows of the bitmap of 'A' at 20 pixels, the font realised first. The
    // bitmap is taken before the width is read: Pixels sets it, and the two
    // operands of a division are not sequenced.
    int RowsOfA(CXEKFont& font)
    {
        const int size = int(Pixels(font, 'A').size());
        // Pixels stores width bytes for each row, so dividing by the width gives the rows. An
        // empty bitmap has width 0, and the lower bound of 1 turns that into 0 rows instead of a
        // division by zero.
        return size / std::max(1, m_width);
    }
    // The coverage of a character's bitmap at 20 pixels.
    std::vector<uint8_t> Pixels(CXEKFont& font, int character)
    {
        // The write lock is held to the end of the function, covering realisation, drawing, the
        // copy and the release of the bitmap.
        CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
        XEKFontRequest request;
        font.GetInfo(&request);
        // Set after GetInfo has filled the request, so that the size asked for is 20 whatever
        // GetInfo put there.
        request.size = 20;
        EXPECT_EQ(font.Realize(cache, &request), 0);
        EXPECT_FALSE(cache->IsFallbackKey(font.id));
        XEKGlyphBitmap bitmap;
        EXPECT_EQ(cache->CharBitmap(request, character, CFloatMatrix(), true, false, 0, &bitmap, nullptr, nullptr), 0);
        std::vector<uint8_t> pixels;
        // Rows start pitch bytes apart but just width bytes are copied, which keeps row padding
        // out of the comparisons.
        for (int y = 0; y < bitmap.rows; ++y)
            pixels.insert(pixels.end(), bitmap.buffer + y * bitmap.pitch, bitmap.buffer + y * bitmap.pitch + bitmap.width);
        m_width = bitmap.width;
        CXEKFontCache::FreeGlyphBitmap(&bitmap);
        return pixels;
    }
    // Width of the bitmap last taken by Pixels, kept for RowsOfA.
    int m_width = 0;

    ScratchFolder folder;
    CFontRegistry registry;
    std::vector<uint8_t> serif;
    // Declared after the registry and so destroyed before it, since members are destroyed in
    // reverse order. The cache obtained from this context holds a pointer to that registry.
    CXEKDocContext context{L"/tmp/"};
    CXEKFontCache* cache = nullptr;
};

// A new program replaces the face drawn from the old one, which it may no
// longer read.
TEST_F(VelmFontEditing, SetProgramReplacesTheFace)
{
    auto font = Font(6, L"Swap");
    XEKFontProgram first;
    first.data = serif.data();
    first.size = int32_t(serif.size());
    // The font starts without an embedded record; setting a program creates one, named after the
    // font and pointing back to it.
    ASSERT_EQ(font->EnsureElement()->SetProgram(&first), 0);
    ASSERT_NE(font->embeddedFont, nullptr);
    EXPECT_EQ(font->embeddedFont->base.fontName, L"Swap");
    EXPECT_EQ(font->embeddedFont->owner, font.get());
    EXPECT_TRUE(font->embeddedFont->programDirty);
    EXPECT_NE(font->embeddedFont->programData.get(), serif.data());
    // Set by hand so that the check after the second SetProgram can show that the path survives a
    // change of program.
    font->embeddedFont->fontFile = L"/Doc_0/Res/Font_6.ttf";
    EXPECT_EQ(RowsOfA(*font), 14);

    TrueTypeFontBuilder low = PlainFont();
    low.familyName = "Low";
    // This 'A' is a much lower box than the one in the first font, so the row count tells which
    // program was drawn.
    low.AddBox('A', 500, 50, 0, 450, 300);
    std::vector<uint8_t> lowFont = low.Build();
    XEKFontProgram second;
    second.data = lowFont.data();
    second.size = int32_t(lowFont.size());
    ASSERT_EQ(font->EnsureElement()->SetProgram(&second), 0);
    // The caller's bytes were copied.
    std::memset(lowFont.data(), 0, lowFont.size());
    // Six rows instead of 14 shows that the earlier face was dropped. The source bytes are already
    // zeroed, so the drawing must come from the font's own copy.
    EXPECT_EQ(RowsOfA(*font), 6);
    EXPECT_EQ(font->embeddedFont->fontFile, L"/Doc_0/Res/Font_6.ttf");

    XEKFontProgram empty;
    EXPECT_EQ(font->EnsureElement()->SetProgram(&empty), 5);
    CXEKFontFile cluster;
    font->embeddedFont->cluster = &cluster;
    EXPECT_EQ(font->EnsureElement()->SetProgram(&second), 20560083);
    // The cluster is declared after the font and destroyed first, so the pointer is cleared before
    // it can dangle.
    font->embeddedFont->cluster = nullptr;
    CXEKFont detached;
    detached.fontName = L"Alone";
    // The program is the one accepted earlier; what differs is that this font has no context and
    // was not registered with the cache.
    EXPECT_EQ(detached.EnsureElement()->SetProgram(&first), 5);
}

TEST_F(VelmFontEditing, EmbedOnSaveOnlyForSystemFonts)
{
    auto embedded = Font(2, L"Own");
    embedded->embeddedFont = new XEKFontNameRecord();
    // The return value is 1 whether or not the request takes effect, so the flags have to be read
    // to see the outcome. A font with an embedded record leaves both its own flag and the
    // document's unset.
    EXPECT_EQ(embedded->EnsureElement()->SetEmbedOnSave(true), 1);
    EXPECT_FALSE(embedded->embedOnSave);
    EXPECT_FALSE(context.GetEmbedFonts());
    auto system = Font(3, L"Serif");
    EXPECT_EQ(system->EnsureElement()->SetEmbedOnSave(true), 1);
    EXPECT_TRUE(system->embedOnSave);
    // Accepting the request on one font also turns on embedding for the document.
    EXPECT_TRUE(context.GetEmbedFonts());
    EXPECT_EQ(system->EnsureElement()->SetEmbedOnSave(false), 1);
    EXPECT_FALSE(system->embedOnSave);
}

// A cluster of one font: the Latin test font with its 'A' and 'B'.
std::unique_ptr<CEFCIndexFile> LatinCluster(const std::vector<uint8_t>& program, uint32_t* glyphA, uint32_t* glyphB)
{
    FT_Library library = nullptr;
    EXPECT_EQ(CreateFreeTypeLibrary(&library), 0);
    FT_Face face = nullptr;
    // FreeType reads the caller's buffer in place, so the program must stay alive until
    // FT_Done_Face. The glyph numbers are looked up here so that the tests do not depend on the
    // font's glyph order.
    EXPECT_EQ(FT_New_Memory_Face(library, program.data(), FT_Long(program.size()), 0, &face), 0);
    *glyphA = FT_Get_Char_Index(face, 'A');
    *glyphB = FT_Get_Char_Index(face, 'B');
    FT_Done_Face(face);
    DestroyFreeTypeLibrary(library);
    auto file = std::make_unique<CEFCIndexFile>();
    const EFCPair pairs[] = {{'A', *glyphA}, {'B', *glyphB}};
    int blob = 0, array = 0, number = 0;
    EXPECT_EQ(file->AddBlob({program.data(), uint32_t(program.size())}, &blob), 0);
    EXPECT_EQ(file->AddPairArray({pairs, 2, 1, 4}, &array), 0);
    // The entry joins the font bytes to the code and glyph pairs. Its number is not returned;
    // callers address this single entry as 1.
    EXPECT_EQ(file->AddEntry(blob, array, &number), 0);
    return file;
}

TEST_F(VelmFontEditing, RecodeCharacterMovesGlyphAndWidths)
{
    uint32_t glyphA = 0, glyphB = 0;
    // Declared before the font that points to it, so it is destroyed after that font.
    CXEKFontFile cluster;
    ASSERT_EQ(cluster.LoadIndexFile(LatinCluster(serif, &glyphA, &glyphB)), 0);
    auto font = Font(4, L"Embedded");
    font->embeddedFont = new XEKFontNameRecord();
    font->embeddedFont->cluster = &cluster;
    font->embeddedFont->fontFileEx = {1, 1};
    font->widthTable = new CXEKWidthTable();
    // The list starts at code 65, giving 'A' a width of 600 and 'B' 700.
    font->widthTable->widths = new CWideString(L"[65 [600 700]]");
    ASSERT_EQ(font->widthTable->FinishLoad(), 0);

    ASSERT_EQ(font->EnsureElement()->RecodeCharacter('A', 'Z'), 0);
    EXPECT_TRUE(cluster.IsModified());
    const XEKCodeMapView* view = cluster.GetCodeMap(1);
    EXPECT_EQ(XEKCodeMapFind(view, 'Z'), glyphA);
    EXPECT_EQ(XEKCodeMapFind(view, 'A'), 0u);
    // The 600 moved from 'A' to 'Z': 600 * 10 / 1000 = 6. 'A' no longer has an entry and gets the
    // default, 1000 * 10 / 1000 = 10.
    EXPECT_DOUBLE_EQ(font->widthTable->GetWidth('Z', 10), 6);
    EXPECT_DOUBLE_EQ(font->widthTable->GetWidth('A', 10), 10);
    // The index file a save writes holds the new code.
    EFCEntryRecord entry;
    ASSERT_NE(cluster.SyncIndexFile(), nullptr);
    ASSERT_EQ(cluster.SyncIndexFile()->GetEntry(1, &entry), 0);
    ASSERT_EQ(entry.nPairCount, 2u);
    // The pairs come back ordered by code, so 'B' (66) now precedes 'Z' (90), although 'Z' took
    // the place of the first pair.
    EXPECT_EQ(entry.pPairs[0].first, uint32_t('B'));
    EXPECT_EQ(entry.pPairs[1].first, uint32_t('Z'));

    // 'A' lost its glyph in the first recode, so there is nothing left to move.
    EXPECT_EQ(font->EnsureElement()->RecodeCharacter('A', 'Y'), 20510085);

    // A character drawn before it was renamed onto another glyph is drawn
    // with the new glyph afterwards.
    const std::vector<uint8_t> b = Pixels(*font, 'B');
    const std::vector<uint8_t> z = Pixels(*font, 'Z');
    // If the two characters looked alike, the later comparison would pass without proving that the
    // drawing changed.
    ASSERT_NE(b, z);
    // The target code is already in use here; 'B' takes it over, and the bitmap cached for 'Z'
    // must not be reused.
    ASSERT_EQ(font->EnsureElement()->RecodeCharacter('B', 'Z'), 0);
    EXPECT_EQ(Pixels(*font, 'Z'), b);
    auto plain = Font(8, L"Serif");
    EXPECT_EQ(plain->EnsureElement()->RecodeCharacter('A', 'Y'), 20560125);
}

TEST_F(VelmFontEditing, ProgramsHandedOut)
{
    XEKFontProgram program;
    auto system = Font(1, L"Serif");
    EXPECT_EQ(system->GetProgram(&program), 20540355);

    auto own = Font(2, L"Own");
    own->embeddedFont = new XEKFontNameRecord();
    own->embeddedFont->fontFile = L"/Doc_0/Res/Font_2.otf";
    // Three bytes that are not a font show that an embedded program is handed out as it is,
    // without being parsed.
    own->embeddedFont->programData.reset(new uint8_t[3]{1, 2, 3});
    own->embeddedFont->programSize = 3;
    ASSERT_EQ(own->GetProgram(&program), 0);
    EXPECT_EQ(std::vector<uint8_t>(program.data, program.data + program.size), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_NE(program.data, own->embeddedFont->programData.get());
    // The type comes from the extension of the font file's path, as these bytes give no hint of a
    // format.
    EXPECT_STREQ(program.fileType, L"otf");
    EXPECT_EQ(CXEKFont::FreeProgram(&program), 0);
    EXPECT_EQ(program.data, nullptr);
    EXPECT_EQ(program.size, 0);
    std::vector<CWideString> names;
    own->ListPartNames(names);
    system->ListPartNames(names);
    // Both fonts append to the same list, so a single name means the system font added none.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], L"/Doc_0/Res/Font_2.otf");

    // A cluster entry comes out as a TrueType subset of its glyphs.
    uint32_t glyphA = 0, glyphB = 0;
    CXEKFontFile cluster;
    ASSERT_EQ(cluster.LoadIndexFile(LatinCluster(serif, &glyphA, &glyphB)), 0);
    auto clustered = Font(3, L"Clustered");
    clustered->embeddedFont = new XEKFontNameRecord();
    clustered->embeddedFont->cluster = &cluster;
    clustered->embeddedFont->fontFileEx = {1, 2};
    // The cluster holds one entry, so index 2 does not exist.
    EXPECT_EQ(clustered->GetProgram(&program), 20540361);
    clustered->embeddedFont->fontFileEx = {1, 1};
    ASSERT_EQ(clustered->GetProgram(&program), 0);
    EXPECT_STREQ(program.fileType, L"ttf");
    FT_Library library = nullptr;
    ASSERT_EQ(CreateFreeTypeLibrary(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, program.data, program.size, 0, &face), 0);
    // The leading glyphs and the two of the pairs.
    EXPECT_EQ(face->num_glyphs, 5);
    // The face reads program.data in place, so it is closed before FreeProgram releases those
    // bytes.
    FT_Done_Face(face);
    DestroyFreeTypeLibrary(library);
    CXEKFont::FreeProgram(&program);
}

TEST_F(VelmFontEditing, SystemFontNames)
{
    // Kept in a named variable because the table stores c_str pointers into it.
    const std::wstring serifFile = folder.WideJoin("zq-serif.ttf");
    struct Case {
        const wchar_t* name;
        const wchar_t* found;
        const wchar_t* file; // the face's file; "" when none was found
    } cases[] = {{L"Serif", L"Serif", serifFile.c_str()},
                 {L"Times", L"Serif", serifFile.c_str()},
                 {L"Not Installed", L"SimSun", L""},
                 {nullptr, L"SimSun", L""}};
    // Times is resolved through the substitution to Serif and its file. An unknown or null name
    // reports SimSun but no file, even though SimSun is registered with one.
    for (const Case& c : cases) {
        CWideString out;
        CXEKFont::FindSystemFont(c.name, out, &registry);
        EXPECT_EQ(out, c.found);
        // The old text shows that the file name is cleared, not just left alone, when no font is
        // found.
        CWideString file(L"stale");
        CXEKFont::FindSystemFont(c.name, out, &registry, &file);
        EXPECT_EQ(file, c.file);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
