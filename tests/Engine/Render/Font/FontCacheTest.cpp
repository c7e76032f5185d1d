#include "Engine/Render/Font/FontCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/fonts/FontCacheFixture.h"
#include "support/fonts/FreeTypeMemoryProbe.h"
#include "support/fonts/TestFonts.h"
#include "support/fonts/TrueTypeFontBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

using testfonts::CjkFont;
using testfonts::LatinFont;

class FontCacheTest : public FontCacheFixture {};

TEST_F(FontCacheTest, OneNameUnderTwoIdsSharesOneEntry)
{
    const std::wstring path = RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    ASSERT_EQ(m_registry.RegisterFontFile(L"Latin Copy", path.c_str()), 1);
    CWideString name(L"Latin");
    int style = 0;
    ASSERT_EQ(m_cache->ResolveFont(name, &style, 0, 1, 1), 1);
    ASSERT_EQ(m_cache->ResolveFont(name, &style, 0, 2, 1), 1);
    CWideString other(L"Latin Copy");
    ASSERT_EQ(m_cache->ResolveFont(other, &style, 0, 3, 1), 1);

    EXPECT_EQ(m_cache->GetFontIdCount(), 3u);
    EXPECT_EQ(m_cache->GetFaceEntryCount(), 1u);
    const FontFaceEntry* entry = m_cache->FindFaceEntry(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry, m_cache->FindFaceEntry(2));
    EXPECT_EQ(entry->shareCount, 2);
    EXPECT_EQ(entry->fontId, 1);
    EXPECT_EQ(entry->kind, FontFaceEntry::kFontFile);
    EXPECT_EQ(std::wstring(entry->fullName.GetString()), L"Latin");
    EXPECT_FALSE(entry->collection);
    EXPECT_EQ(entry->glyphCount, 5);

    // Ids are found again without any lookup; id 0 is never valid.
    CWideString unknown(L"not registered");
    EXPECT_EQ(m_cache->ResolveFont(unknown, &style, 0, 2, 1), 1);
    EXPECT_EQ(m_cache->ResolveFont(name, &style, 0, 0, 1), 0);
}

TEST_F(FontCacheTest, NameSplitIntoFamilyAndStyleWords)
{
    RegisterFont(L"TimesNewRoman", "times.ttf", LatinFont("Times New Roman"));
    RegisterFont(L"Song", "song.ttf", LatinFont("Song"));
    struct Case {
        const wchar_t* name;
        int found;
        const wchar_t* resolved;
        int style;
    };
    const Case cases[] = {
        {L"TimesNewRomanPS-BoldMT", 1, L"TimesNewRoman", 1},
        {L"TimesNewRoman-Italic", 1, L"TimesNewRoman", 2},
        {L"TimesNewRomanPS-BoldItalicMT", 1, L"TimesNewRoman", 3},
        {L"TimesNewRoman-Xy", 1, L"TimesNewRoman", 9},
        {L"TimesNewRoman-B", 1, L"TimesNewRoman", 9},
        // A family inside the name, unless the name speaks of Arial.
        {L"ABCDEF+Song", 1, L"Song", 9},
        {L"ABCDEF+Song,Arial", 0, L"ABCDEF+Song,Arial", 9},
        {L"Unknown-Bold", 0, L"Unknown-Bold", 9},
    };
    int id = 10;
    for (const Case& c : cases) {
        CWideString name(c.name);
        int style = 9;
        EXPECT_EQ(m_cache->ResolveFont(name, &style, 0, id++, 1), c.found) << name.GetMultiByte(1);
        EXPECT_EQ(std::wstring(name.GetString()), c.resolved);
        EXPECT_EQ(style, c.style) << name.GetMultiByte(1);
    }
}

TEST_F(FontCacheTest, FailedNameIsNotLookedUpAgain)
{
    CWideString name(L"Later");
    int style = 0;
    ASSERT_EQ(m_cache->ResolveFont(name, &style, 134, 1, 1), 0);
    RegisterFont(L"Later", "later.ttf", LatinFont("Later"));
    CWideString again(L"LATER");
    EXPECT_EQ(m_cache->ResolveFont(again, &style, 0, 2, 1), 0);
    EXPECT_EQ(m_cache->GetFontIdCount(), 0u);
    // Its charset was recorded on the first attempt and is never replaced.
    EXPECT_EQ(m_cache->GetNameCharset(L"Later"), 134);
    EXPECT_EQ(m_cache->GetNameCharset(L"LATER"), 134);
    EXPECT_EQ(m_cache->GetNameCharset(nullptr), 134);

    RegisterFont(L"Plain", "plain.ttf", LatinFont("Plain"));
    CWideString plain(L"Plain");
    ASSERT_EQ(m_cache->ResolveFont(plain, &style, 0, 3, 1), 1);
    EXPECT_EQ(m_cache->GetNameCharset(L"Plain"), 0);
    CWideString plainAgain(L"Plain");
    ASSERT_EQ(m_cache->ResolveFont(plainAgain, &style, 128, 4, 1), 1);
    EXPECT_EQ(m_cache->GetNameCharset(L"Plain"), 0);
}

TEST_F(FontCacheTest, FileThatIsNotAFontFails)
{
    const std::wstring path = WriteFont("broken.ttf", std::string("not a font at all"));
    ASSERT_EQ(m_registry.RegisterFontFile(L"Broken", path.c_str()), 1);
    CWideString name(L"Broken");
    int style = 0;
    EXPECT_EQ(m_cache->ResolveFont(name, &style, 0, 1, 1), 0);
    EXPECT_EQ(m_cache->FindFaceEntry(1), nullptr);
}

TEST_F(FontCacheTest, CollectionFaceChosenByRegisteredFamily)
{
    const std::vector<uint8_t> ttc = TrueTypeFontBuilder::Collection(
        {LatinFont("Coll", "One"), LatinFont("Coll", "Two"), LatinFont("Coll", "Three")});
    const std::wstring path = WriteFont("coll.ttc", ttc);
    struct Case {
        const wchar_t* name;
        int faceIndex;
    };
    const Case cases[] = {
        {L"Coll Two", 1},
        {L"coll three", 2},
        {L"Coll Four", 0},
    };
    for (const Case& c : cases) {
        CFontRegistry registry;
        ASSERT_EQ(registry.RegisterFontFile(c.name, path.c_str()), 1);
        CFontCache cache;
        cache.SetRegistry(&registry);
        cache.InitFreeType();
        CWideString name(c.name);
        int style = 0;
        ASSERT_EQ(cache.ResolveFont(name, &style, 0, 7, 1), 1);
        const FontFaceEntry* entry = cache.FindFaceEntry(7);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->faceIndex, c.faceIndex) << name.GetMultiByte(1);
        EXPECT_TRUE(entry->collection);
        EXPECT_EQ(cache.GetFaceEntryCount(), 1u);
        EXPECT_EQ(cache.ReleaseFaces(), 0);
    }
}

TEST_F(FontCacheTest, EmbeddedProgramsShareByNameSizeAndTag)
{
    const std::vector<uint8_t> program = LatinFont("Embedded");
    const uint8_t* data = program.data();
    const size_t size = program.size();
    ASSERT_EQ(m_cache->AddMemoryFont(L"F1", data, size, 1, "ABCDEF+Font", 1, 7), 1);
    ASSERT_EQ(m_cache->AddMemoryFont(L"f1", data, size, 1, "abcdef+font", 2, 0), 1);
    ASSERT_EQ(m_cache->AddMemoryFont(L"F1", data, size, 1, "OTHER+Font", 3, 0), 1);
    ASSERT_EQ(m_cache->AddMemoryFont(L"F2", data, size, 2, "ABCDEF+Font", 4, 0), 1);
    // An id already known is kept, whatever the new program.
    ASSERT_EQ(m_cache->AddMemoryFont(L"F9", data, size, 0, "", 4, 0), 1);

    EXPECT_EQ(m_cache->GetFontIdCount(), 4u);
    EXPECT_EQ(m_cache->GetFaceEntryCount(), 3u);
    const FontFaceEntry* first = m_cache->FindFaceEntry(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, m_cache->FindFaceEntry(2));
    EXPECT_EQ(first->shareCount, 1);
    EXPECT_EQ(first->kind, FontFaceEntry::kMemoryProgram + 1);
    EXPECT_EQ(first->callerWord, 7);
    EXPECT_STREQ(first->tag, "ABCDEF+Font");
    EXPECT_EQ(first->dataSize, size);
    EXPECT_NE(first->data.get(), data);
    EXPECT_EQ(m_cache->FindFaceEntry(4)->kind, FontFaceEntry::kMemoryProgram + 2);

    // Long tags are compared on their first 32 characters.
    const std::string longTag(40, 'T');
    ASSERT_EQ(m_cache->AddMemoryFont(L"Long", data, size, 1, (longTag + "a").c_str(), 5, 0), 1);
    ASSERT_EQ(m_cache->AddMemoryFont(L"Long", data, size, 1, (longTag + "b").c_str(), 6, 0), 1);
    EXPECT_EQ(m_cache->FindFaceEntry(5), m_cache->FindFaceEntry(6));
}

TEST_F(FontCacheTest, HostileProgramsFailCleanly)
{
    const std::vector<uint8_t> good = LatinFont("Good");
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 40);
    std::vector<uint8_t> garbage(300, 0xAB);
    std::vector<uint8_t> noTables = good;
    noTables[4] = 0;
    noTables[5] = 0;
    const std::vector<uint8_t>* cases[] = {&truncated, &garbage, &noTables};
    int id = 1;
    for (const auto* bytes : cases) {
        EXPECT_EQ(m_cache->AddMemoryFont(L"Bad", bytes->data(), bytes->size(), 1, "T", id, 0), 0) << id;
        EXPECT_EQ(m_cache->FindFaceEntry(id), nullptr);
        ++id;
    }
    EXPECT_EQ(m_cache->AddMemoryFont(L"Null", nullptr, 10, 1, "T", 9, 0), 0);
    EXPECT_EQ(m_cache->AddMemoryFont(L"Type", good.data(), good.size(), 4, "T", 9, 0), 0);
    EXPECT_EQ(m_cache->GetFontIdCount(), 0u);
}

TEST_F(FontCacheTest, DefaultFontSharesAnOpenEntry)
{
    RegisterFont(L"Song", "song.ttf", CjkFont(false));
    CWideString name(L"Song");
    int style = 0;
    ASSERT_EQ(m_cache->ResolveFont(name, &style, 134, 5, 1), 1);
    EXPECT_EQ(m_cache->SetDefaultFontForCharset(L"Song", 129), 0);
    EXPECT_EQ(m_cache->SetDefaultFontForCharset(L"Missing", 134), 0);
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"song", 134), 1);

    const FontFaceEntry* entry = m_cache->FindFaceEntry(5);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(m_cache->FindFaceEntry(CFontCache::kDefaultIdGb2312), entry);
    EXPECT_EQ(entry->shareCount, 1);
    // Setting it again does not share twice.
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Song", 134), 1);
    EXPECT_EQ(entry->shareCount, 1);
    EXPECT_EQ(m_cache->GetFaceEntryCount(), 1u);

    // A default that is not open yet is loaded under the reserved id.
    RegisterFont(L"Other", "other.ttf", LatinFont("Other"));
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Other", 0), 1);
    const FontFaceEntry* ansi = m_cache->FindFaceEntry(CFontCache::kDefaultIdAnsi);
    ASSERT_NE(ansi, nullptr);
    EXPECT_NE(ansi, entry);
    EXPECT_EQ(ansi->fontId, CFontCache::kDefaultIdAnsi);
}

// Every cache joins the process's one library and cache manager; a front
// over a cache keeps entries of its own kind there, which the one face
// requester opens as each entry says. Leaving takes the cache's pointers,
// not the manager, from the caches still in it.
TEST(FontCacheFront, OwnEntriesOpenThroughTheProcesssManager)
{
    struct ProgramSource : CFaceSource {
        std::vector<uint8_t> program = LatinFont("Front Face");
        mutable int opens = 0;
        FT_Error OpenFace(FT_Library library, FT_Face* face) const override
        {
            ++opens;
            return FT_New_Memory_Face(library, program.data(), FT_Long(program.size()), 0, face);
        }
    };
    CFontCache cache;
    CFontCache other;
    EXPECT_EQ(cache.Manager(), nullptr);
    ASSERT_EQ(cache.StartFreeType(), CFontCache::kStarted);
    EXPECT_EQ(cache.StartFreeType(), CFontCache::kStarted);
    ASSERT_EQ(other.StartFreeType(), CFontCache::kStarted);
    ASSERT_NE(cache.Library(), nullptr);
    ASSERT_NE(cache.ImageCache(), nullptr);
    ASSERT_NE(cache.SmallBitmapCache(), nullptr);
    ASSERT_NE(cache.CharmapCache(), nullptr);
    EXPECT_EQ(other.Library(), cache.Library());
    EXPECT_EQ(other.Manager(), cache.Manager());
    ProgramSource source;
    {
        CFreeTypeHold hold;
        FT_Face face = nullptr;
        ASSERT_EQ(FTC_Manager_LookupFace(cache.Manager(), static_cast<CFaceSource*>(&source), &face), 0);
        ASSERT_NE(face, nullptr);
        EXPECT_STREQ(face->family_name, "Front Face");
        ASSERT_EQ(FTC_Manager_LookupFace(other.Manager(), static_cast<CFaceSource*>(&source), &face), 0);
        EXPECT_EQ(source.opens, 1);
    }
    EXPECT_EQ(cache.ReleaseFaces(), 0);
    EXPECT_EQ(cache.Manager(), nullptr);
    EXPECT_EQ(cache.Library(), nullptr);
    ASSERT_NE(other.Manager(), nullptr);
    {
        CFreeTypeHold hold;
        FT_Face face = nullptr;
        EXPECT_EQ(FTC_Manager_LookupFace(other.Manager(), static_cast<CFaceSource*>(&source), &face), 0);
        EXPECT_EQ(source.opens, 1);
        FTC_Manager_RemoveFaceID(other.Manager(), static_cast<CFaceSource*>(&source));
    }
    EXPECT_EQ(other.ReleaseFaces(), 0);
}

TEST_F(FontCacheTest, ReservedIds)
{
    struct Case {
        int charset;
        int id;
    };
    const Case cases[] = {{0, -10000}, {128, -10004}, {130, -10003}, {134, -10001}, {136, -10002}, {177, -10000}};
    for (const Case& c : cases) {
        EXPECT_EQ(CFontCache::ReservedIdOfCharset(c.charset), c.id);
    }
}

// Releasing an entry that another id shares leaves it drawing for that id.
TEST_F(FontCacheTest, ReattachKeepsSharedEntries)
{
    RegisterFont(L"Song", "song.ttf", CjkFont(false));
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    CWideString name(L"Song");
    int style = 0;
    ASSERT_EQ(m_cache->ResolveFont(name, &style, 134, 5, 1), 1);
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Song", 134), 1);
    const FontFaceEntry* song = m_cache->FindFaceEntry(5);

    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Latin", 134), 1);
    EXPECT_EQ(m_cache->FindFaceEntry(5), song);
    EXPECT_EQ(song->shareCount, 0);
    EXPECT_NE(m_cache->FindFaceEntry(CFontCache::kDefaultIdGb2312), song);
    EXPECT_TRUE(SameBox(Box(Font(L"Song", 5), Char(0x4E2D)), testfonts::kIdeograph));
}

// An entry freed on re-attach leaves nothing behind in FreeType's cache, even
// when a new entry of another font takes over its address.
TEST_F(FontCacheTest, FreedEntryLeavesNothingInFreeTypeCache)
{
    const int widths[] = {200, 400, 650, 900};
    const wchar_t* names[] = {L"W200", L"W400", L"W650", L"W900"};
    for (int i = 0; i < 4; ++i) {
        TrueTypeFontBuilder b = testfonts::PlainFont();
        b.AddBox('A', 1000, 0, 0, static_cast<int16_t>(widths[i]), 700);
        RegisterFont(names[i], "w" + std::to_string(widths[i]) + ".ttf", b.Build());
    }
    // Four fonts in turn: whichever recent entry's address a new entry
    // takes over, it belonged to another font.
    for (int round = 0; round < 12; ++round) {
        const int i = round % 4;
        ASSERT_EQ(m_cache->SetDefaultFontForCharset(names[i], 134), 1);
        for (double pixels : {20.0, 60.0}) {
            GlyphBitmapView view;
            double left = 0, top = 0;
            m_cache->GetGlyphBitmapLocked(Font(names[i], CFontCache::kDefaultIdGb2312, pixels), Char('A'), 1, &view,
                                          &left, &top, 1);
            ASSERT_NE(view.pixels, nullptr) << round;
            EXPECT_NEAR(view.width, widths[i] * pixels / 1000, 1.0) << round << " at " << pixels;
            CFontCache::FreeGlyphHandles(&view);
        }
        GlyphBox box;
        ASSERT_EQ(m_cache->GetGlyphBox(Font(names[i], CFontCache::kDefaultIdGb2312), Char('A'), &box), 1);
        EXPECT_DOUBLE_EQ(box.right, widths[i] / 1000.0) << round;
    }
    EXPECT_EQ(m_cache->GetFaceEntryCount(), 1u);
}

TEST_F(FontCacheTest, ReleaseFacesEmptiesTheCache)
{
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    CWideString name(L"Latin");
    int style = 0;
    ASSERT_EQ(m_cache->ResolveFont(name, &style, 0, 1, 1), 1);
    ASSERT_EQ(m_cache->ResolveFont(name, &style, 0, 2, 1), 1);
    EXPECT_EQ(m_cache->ReleaseFaces(), 0);
    EXPECT_EQ(m_cache->GetFontIdCount(), 0u);
    // Glyph requests after the release find nothing and do not crash.
    GlyphBox box;
    EXPECT_EQ(m_cache->GetGlyphBox(Font(L"Latin", 1), Char('A'), &box), 0);
    m_cache.reset();
}

// A name measured through the cache and drawn through it lands on one face,
// whichever asks first; the measuring side leaves the charset the drawing
// side records alone.
TEST_F(FontCacheTest, NameFindsTheFaceItIsDrawnWith)
{
    const std::wstring pair = WriteFont("pair.ttc", testfonts::PairCollection());
    ASSERT_EQ(m_registry.RegisterFontFile(L"Pair Wide", pair.c_str()), 1);
    // A second file that the name could reach by its file name.
    RegisterFont(L"Other", "Pair.ttf", LatinFont("Other"));
    const std::wstring times = RegisterFont(L"TimesNewRoman", "times.ttf", LatinFont("Times New Roman"));
    struct Case {
        const wchar_t* name;
        bool measureFirst;
        int found;
        std::wstring path;
        int faceIndex;
    };
    const Case cases[] = {
        {L"Pair Wide", true, 1, pair, 1},
        {L"Pair Wide", false, 1, pair, 1},
        {L"TimesNewRomanPS-BoldMT", true, 1, times, 0},
        {L"Unknown Face", true, 0, L"", 0},
    };
    int drawId = 1;
    for (const Case& c : cases) {
        CFontCache cache;
        cache.SetRegistry(&m_registry);
        cache.InitFreeType();
        CWideString path;
        int faceIndex = -1;
        CWideString drawn(c.name);
        int style = 0;
        int drawFound = 0;
        int measureFound = 0;
        if (!c.measureFirst) {
            drawFound = cache.ResolveFont(drawn, &style, 128, drawId, 1);
        }
        measureFound = cache.FindFaceOfName(c.name, path, &faceIndex);
        if (c.measureFirst) {
            drawFound = cache.ResolveFont(drawn, &style, 128, drawId, 1);
        }
        EXPECT_EQ(measureFound, c.found) << drawn.GetMultiByte(1);
        EXPECT_EQ(drawFound, c.found) << drawn.GetMultiByte(1);
        if (c.found != 0) {
            EXPECT_EQ(std::wstring(path.GetString()), c.path);
            EXPECT_EQ(faceIndex, c.faceIndex);
            const FontFaceEntry* entry = cache.FindFaceEntry(drawId);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(std::wstring(entry->path.GetString()), c.path);
            EXPECT_EQ(entry->faceIndex, c.faceIndex);
            EXPECT_EQ(cache.GetNameCharset(c.name), 128);
            // Asking again takes no further id.
            const size_t ids = cache.GetFontIdCount();
            EXPECT_EQ(cache.FindFaceOfName(c.name, path, &faceIndex), 1);
            EXPECT_EQ(cache.GetFontIdCount(), ids);
        }
        EXPECT_EQ(cache.ReleaseFaces(), 0);
        ++drawId;
    }
}

// Faces handed out for reading come from the cache's one zero-filling
// library; the cache closes what its holders left open.
TEST_F(FontCacheTest, FacesForReadingShareTheCacheLibrary)
{
    const std::wstring path = WriteFont("latin.ttf", LatinFont("Latin"));
    const std::vector<uint8_t> program = LatinFont("Program");
    EXPECT_EQ(CFontCache().OpenFaceOfFile(path.c_str(), 0), nullptr); // FreeType not started

    FT_Face file = m_cache->OpenFaceOfFile(path.c_str(), 0);
    FT_Face memory = m_cache->OpenFaceOfProgram(program.data(), program.size(), 0);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(file->glyph->library, memory->glyph->library);
    EXPECT_TRUE(AllocatesZeroFilled(file->memory));
    EXPECT_STREQ(memory->family_name, "Program");

    const std::string junk = "not a font";
    EXPECT_EQ(m_cache->OpenFaceOfFile(L"/nonexistent/font.ttf", 0), nullptr);
    EXPECT_EQ(m_cache->OpenFaceOfFile(path.c_str(), 3), nullptr);
    EXPECT_EQ(m_cache->OpenFaceOfFile(nullptr, 0), nullptr);
    EXPECT_EQ(m_cache->OpenFaceOfProgram(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), 0), nullptr);
    EXPECT_EQ(m_cache->OpenFaceOfProgram(nullptr, 10, 0), nullptr);

    m_cache->CloseFace(file);
    m_cache->CloseFace(nullptr);
    // The program's face is still open: the release closes it, and a late
    // close of it does nothing.
    EXPECT_EQ(m_cache->ReleaseFaces(), 0);
    m_cache->CloseFace(memory);
}

// A program read before it is added (a simple font's own encoding) is
// opened once: AddMemoryFont of the same bytes attaches the face the reader
// gave back, with the charmap FreeType chose when it opened it; a face whose
// first charmap cannot be chosen again (FreeType chose none) is not taken.
// Other bytes open their own face, and a second reader while the first
// holds the face reads a face of its own.
TEST_F(FontCacheTest, AProgramReadBeforeItIsAddedIsOpenedOnce)
{
    TrueTypeFontBuilder twoMaps = testfonts::PlainFont();
    twoMaps.familyName = "Two Maps";
    twoMaps.AddBox('A', 600);
    twoMaps.cmapSubtables = {TtfCmapSubtable{3, 1, {{'A', 1}}}, TtfCmapSubtable{1, 0, {{'A', 1}}}};
    const struct {
        const char* name;
        std::vector<uint8_t> program;
        bool taken;
    } kCases[] = {
        {"a Unicode charmap chosen at the open", twoMaps.Build(), true},
        {"no charmap chosen at the open", testfonts::SymbolFont(), false},
    };
    const std::vector<uint8_t> other = LatinFont("Other");
    int fontId = 7;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FT_Face read = m_cache->OpenProgramFace(c.program.data(), c.program.size());
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->num_charmaps, 2);
        const FT_CharMap chosen = read->charmap;
        ASSERT_EQ(chosen != nullptr, c.taken);
        // The reader looks through the other charmap.
        ASSERT_EQ(FT_Set_Charmap(read, read->charmaps[0] != chosen ? read->charmaps[0] : read->charmaps[1]), 0);
        FT_Face second = m_cache->OpenProgramFace(c.program.data(), c.program.size());
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second, read);
        m_cache->ReturnProgramFace(second);
        m_cache->ReturnProgramFace(read);
        ASSERT_EQ(m_cache->AddMemoryFont(L"Read", c.program.data(), c.program.size(), 2, "R", fontId, 0), 1);
        const FontFaceEntry* entry = m_cache->FindFaceEntry(fontId++);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->describedFace, nullptr);
        // A face not taken was closed: its address may come back.
        if (c.taken) {
            EXPECT_EQ(entry->describedFace, read);
        }
        EXPECT_EQ(entry->describedFace->charmap, chosen);

        FT_Face kept = m_cache->OpenProgramFace(c.program.data(), c.program.size());
        ASSERT_NE(kept, nullptr);
        m_cache->ReturnProgramFace(kept);
        ASSERT_EQ(m_cache->AddMemoryFont(L"Other", other.data(), other.size(), 2, "O", fontId, 0), 1);
        entry = m_cache->FindFaceEntry(fontId++);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->describedFace->family_name, "Other");
    }
    // The face nobody took is closed with the others.
    EXPECT_EQ(m_cache->ReleaseFaces(), 0);
    const std::vector<uint8_t> program = LatinFont("Program");
    EXPECT_EQ(CFontCache().OpenProgramFace(program.data(), program.size()), nullptr); // FreeType not started
}

// Measuring and drawing agree only while every face comes from a font
// cache: no engine code outside the font service makes a FreeType library or
// opens a face of its own. The VELM document font cache is a font cache of
// its own kind: it takes its library from the service's CreateFreeTypeLibrary
// and its cache manager opens the faces.
TEST(FontCacheSources, OnlyTheFontServiceOpensFreeType)
{
    const char* const kCalls[] = {"FT_Init_FreeType", "FT_New_Library",     "CreateFreeTypeLibrary",
                                  "FT_New_Face",      "FT_New_Memory_Face", "FT_Open_Face"};
    const std::filesystem::path engine = std::filesystem::path(ORVIA_SOURCE_DIR) / "Engine";
    const std::filesystem::path service = engine / "Render" / "Font";
    std::vector<std::string> offenders;
    for (const auto& item : std::filesystem::recursive_directory_iterator(engine)) {
        const std::filesystem::path& path = item.path();
        if (!item.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h") ||
            path.parent_path() == service || path == engine / "VELM" / "PageContent" / "Fonts" / "FontCache.cpp") {
            continue;
        }
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char* call : kCalls) {
            if (text.find(std::string(call) + "(") != std::string::npos) {
                offenders.push_back(path.lexically_relative(engine).string() + ": " + call);
            }
        }
    }
    EXPECT_EQ(offenders, std::vector<std::string>{});
}

// Threads resolve new ids while others draw glyphs through the same cache.
TEST_F(FontCacheTest, ConcurrentResolutionAndDrawing)
{
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    RegisterFont(L"Song", "song.ttf", CjkFont(false));
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Song", 134), 1);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const int id = 1 + t * 1000 + i;
                CWideString name(i % 2 ? L"Latin" : L"Song");
                int style = 0;
                if (m_cache->ResolveFont(name, &style, 0, id, 1) != 1) {
                    ++failures;
                }
                const bool latin = i % 2 != 0;
                GlyphFontRequest font = Font(latin ? L"Latin" : L"Song", id, 10 + i % 50);
                GlyphBitmapView view;
                double left = 0, top = 0;
                m_cache->GetGlyphBitmapLocked(font, Char(latin ? 'A' : 0x4E2D), 1, &view, &left, &top, 1);
                if (view.pixels == nullptr) {
                    ++failures;
                }
                CFontCache::FreeGlyphHandles(&view);
                GlyphBox box;
                if (m_cache->GetGlyphBox(font, Char(latin ? 'B' : 0x3001), &box) != 1 ||
                    !SameBox(box, latin ? testfonts::kLatinB : testfonts::kIdeographComma)) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(m_cache->GetFaceEntryCount(), 2u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
