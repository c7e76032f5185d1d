/*
 * Drives a glyph cache with small synthetic fonts and checks the bitmaps, device independent
 * images, boxes, outlines and glyph runs it returns, down to exact pixel sizes and positions. A
 * typical test registers font files or adds in-memory programs, ties an id to a name and charset
 * where fallback matters, sends a request and compares the answer with numbers worked out from
 * font units. Bitmaps are copied out of the cache's views before those are freed, so answers from
 * different moments, caches or threads can be compared by value. The later tests rely on this to
 * show that memoised requests, evictions and shared use do not change a glyph.
 */
#include "Engine/Render/Font/FontCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/DoubleVector.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Font/GlyphDib.h"
#include "support/fonts/FontCacheFixture.h"
#include "support/fonts/TestFonts.h"
#include "support/fonts/TrueTypeFontBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

using testfonts::CjkFont;
using testfonts::LatinFont;

// A bitmap copied out of a view, for comparisons after the view is freed.
struct Bitmap {
    int width = 0;
    int rows = 0;
    double left = 0;
    double top = 0;
    // Rows are packed without padding, width bytes each, so pixel (x, y) is at y * width + x
    // whatever pitch the view had.
    std::vector<uint8_t> pixels;
    bool Empty() const { return pixels.empty(); }
    int Max() const { return pixels.empty() ? 0 : *std::max_element(pixels.begin(), pixels.end()); }
    // Positions are compared exactly, without a tolerance: two draws of the same request must
    // place the glyph at the very same coordinates.
    bool operator==(const Bitmap& o) const
    {
        return width == o.width && rows == o.rows && left == o.left && top == o.top && pixels == o.pixels;
    }
};

// GoogleTest builds a new fixture object for each test, so the small ids used below, often 1, do
// not clash between tests.
class FontCacheGlyphTest : public FontCacheFixture {
protected:
    // Draws with the fixture's own cache; by default antialiased and converted.
    Bitmap Draw(const GlyphFontRequest& font, const GlyphRequest& glyph, int antialias = 1, int convert = 1)
    {
        return DrawWith(*m_cache, font, glyph, antialias, convert);
    }
    // Takes the cache as an argument so that the same request can also be put to a second cache
    // and the two answers compared.
    static Bitmap DrawWith(CFontCache& cache, const GlyphFontRequest& font, const GlyphRequest& glyph,
                           int antialias = 1, int convert = 1)
    {
        GlyphBitmapView view;
        Bitmap out;
        double left = 0, top = 0;
        cache.GetGlyphBitmapLocked(font, glyph, antialias, &view, &left, &top, convert);
        // Null pixels mean that the request gave no bitmap. The result then keeps its zero size
        // and position, which makes two missing glyphs compare equal.
        if (view.pixels == nullptr) {
            return out;
        }
        out.width = view.width;
        out.rows = view.rows;
        out.left = left;
        out.top = top;
        for (int y = 0; y < view.rows; ++y) {
            // The view's pitch may exceed its width, so the row start is stepped by pitch while
            // just width bytes are copied; padding would otherwise break comparisons.
            const uint8_t* row = view.pixels + static_cast<size_t>(y) * static_cast<size_t>(view.pitch);
            out.pixels.insert(out.pixels.end(), row, row + view.width);
        }
        // The view is freed after the copy, as its pixels may not be read from here on. Freeing
        // must also clear both pointers.
        CFontCache::FreeGlyphHandles(&view);
        EXPECT_EQ(view.glyph, nullptr);
        EXPECT_EQ(view.pixels, nullptr);
        return out;
    }

    // Ties an id to a name and a charset, and the charset decides which default face answers for
    // missing glyphs. A failed ASSERT leaves just this helper, so the calling test would still go
    // on.
    void ResolveAs(const wchar_t* name, int id, int charset = 0)
    {
        CWideString n(name);
        int style = 0;
        ASSERT_EQ(m_cache->ResolveFont(n, &style, charset, id, 1), 1);
    }
};

TEST_F(FontCacheGlyphTest, EuroSignTakesTheTrueTypeNamesake)
{
    const std::wstring arial = RegisterFont(L"Arial", "arial.ttf", testfonts::EuroFont());
    const std::wstring helvetica = RegisterFont(L"Helvetica", "helvetica.ttf", LatinFont("Helvetica"));

    // Helvetica has a file of its own here, yet the euro is drawn from the file registered as
    // Arial.
    const Bitmap euro = Draw(Font(L"Helvetica", 11), Char(0x20AC, 128));
    ASSERT_FALSE(euro.Empty());
    EXPECT_EQ(euro.width, 16); // 800 units at 20 pixels
    // The entry is looked up after the draw, because the draw is what attaches a face to id 11 in
    // this test.
    const FontFaceEntry* entry = m_cache->FindFaceEntry(11);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::wstring(entry->path.GetString()), arial);

    // Any other character keeps the standard font's own file.
    EXPECT_FALSE(Draw(Font(L"Helvetica", 12), Char('A')).Empty());
    EXPECT_EQ(std::wstring(m_cache->FindFaceEntry(12)->path.GetString()), helvetica);
}

TEST_F(FontCacheGlyphTest, TwoByteCodesAreAskedWithTheirBytesSwapped)
{
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    // The request carries 0xA1B0, which is looked up as 0xB0A1. The Latin test font has a glyph at
    // that value, as the Unicode request at the end of the test shows.
    GlyphRequest swapped = Char(0, 0xA1B0);
    swapped.codeOnly = 1;
    int found = 0;
    EXPECT_TRUE(SameBox(Box(Font(L"Latin", 1), swapped, &found), testfonts::kLatinHangul));
    EXPECT_EQ(found, 1);

    // The unswapped code misses the face, and the default face of its charset
    // cannot be opened: no glyph, the default box.
    GlyphRequest unswapped = Char(0, 0xB0A1);
    unswapped.codeOnly = 1;
    const GlyphBox box = Box(Font(L"Latin", 1), unswapped, &found);
    EXPECT_EQ(found, 0);
    // These are compared exactly, without a tolerance, because the default box consists of fixed
    // values and not of scaled font units.
    EXPECT_EQ(box.bottom, -0.3);
    EXPECT_EQ(box.top, 0.95);
    // Unicode first, unless the request says codes only.
    EXPECT_TRUE(SameBox(Box(Font(L"Latin", 1), Char(0xB0A1)), testfonts::kLatinHangul));
}

TEST_F(FontCacheGlyphTest, MissingGlyphPerProgramType)
{
    RegisterFont(L"Song", "song.ttf", CjkFont(false));
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Song", 134), 1);
    const std::vector<uint8_t> program = testfonts::NotdefFont();
    // One row for each way a program without U+4E2D can be asked for it: the program's type and
    // the glyph index the caller offers decide which box comes back.
    struct Case {
        int programType;
        int fallbackGlyph;
        testfonts::GlyphRect expected;
    };
    const Case cases[] = {
        {2, 0, testfonts::kNotdef}, // its own missing-glyph glyph
        {2, 1, testfonts::kLatinA}, // the caller's glyph id
        {0, 0, testfonts::kNotdef},
        {1, 0, testfonts::kIdeograph}, // the charset's default face
    };
    // Each case gets an id and a name of its own, so no case can be answered by the face entry of
    // the case before it.
    int id = 20;
    for (const Case& c : cases) {
        const std::wstring name = L"Embedded" + std::to_wstring(id);
        ASSERT_EQ(m_cache->AddMemoryFont(name.c_str(), program.data(), program.size(), c.programType, "", id, 3), 1);
        GlyphRequest glyph = Char(0x4E2D);
        glyph.fallbackGlyph = c.fallbackGlyph;
        int found = 0;
        const GlyphBox box = Box(Font(name.c_str(), id, 20, true), glyph, &found);
        // A substitute counts as found too, be it the program's own missing-glyph shape, the
        // offered index or the default face's glyph.
        EXPECT_EQ(found, 1) << c.programType;
        EXPECT_TRUE(SameBox(box, c.expected)) << c.programType << " " << box.left << " " << box.right;
        ++id;
    }
}

TEST_F(FontCacheGlyphTest, SymbolicProgramsUseTheSymbolCharmap)
{
    const std::vector<uint8_t> program = testfonts::SymbolFont();
    ASSERT_EQ(m_cache->AddMemoryFont(L"Sym", program.data(), program.size(), 1, "", 1, 0), 1);
    int found = 0;
    // Unicode is 0, so the glyph is reached by its character code 0x41 alone.
    EXPECT_TRUE(SameBox(Box(Font(L"Sym", 1, 20, true), Char(0, 0x41), &found), testfonts::kLatinA));
    EXPECT_EQ(found, 1);
    // The returned box is ignored: for a code the font lacks, the found flag is what matters.
    Box(Font(L"Sym", 1, 20, true), Char(0, 0x5A), &found);
    EXPECT_EQ(found, 0);
    // A fallback index answers when the first charmap is not a symbol one.
    GlyphRequest withFallback = Char(0, 0x5A);
    // The same missing code as just before, now with glyph index 1 to fall back on, which is the
    // box of 'A'.
    withFallback.fallbackGlyph = 1;
    EXPECT_TRUE(SameBox(Box(Font(L"Sym", 1, 20, true), withFallback, &found), testfonts::kLatinA));
    EXPECT_EQ(found, 1);
}

// More programs than the cache manager keeps open, drawn round after round:
// each is opened when added, then closed and opened again as the manager
// evicts it, and serves the same glyph every time; programs never drawn are
// closed with the cache.
TEST_F(FontCacheGlyphTest, ProgramsServeTheSameGlyphsAcrossEvictions)
{
    // Three more than the cap, drawn in a fixed cycle: with the least recently used face evicted
    // first, a program has lost its open face by the time its turn comes round again.
    constexpr int kPrograms = CFontCache::kMaxFaces + 3;
    // Holds the font bytes until the test ends. When the outer vector grows, the inner vectors are
    // moved and keep their buffers, so the pointers already given to the cache stay valid.
    std::vector<std::vector<uint8_t>> programs;
    // The two extra programs are added but not drawn by the loops below.
    for (int i = 0; i < kPrograms + 2; ++i) {
        programs.push_back(LatinFont("Program" + std::to_string(i)));
        const std::wstring name = L"P" + std::to_wstring(i);
        ASSERT_EQ(m_cache->AddMemoryFont(name.c_str(), programs.back().data(), programs.back().size(), 2, "", i + 1,
                                         0),
                  1);
    }
    std::vector<Bitmap> first;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kPrograms; ++i) {
            const std::wstring name = L"P" + std::to_wstring(i);
            // Program i is drawn at 20 + i pixels in each round, so a bitmap compares with
            // first[i] and no other element.
            const Bitmap a = Draw(Font(name.c_str(), i + 1, 20 + i, true), Char('A'));
            ASSERT_FALSE(a.Empty()) << round << " " << i;
            if (round == 0) {
                // The first round records what each program draws; the two later rounds must
                // reproduce it after the face was reopened.
                first.push_back(a);
            } else {
                EXPECT_TRUE(a == first[i]) << round << " " << i;
            }
        }
    }
}

TEST_F(FontCacheGlyphTest, WhichCacheServesABitmap)
{
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    struct Case {
        double sizeX, sizeY;
        int renderOption;
        float a, b, d;
        CFontCache::GlyphSource source;
    };
    // Both sizes must be below 48 for the small bitmap cache: 47 by 47 goes there, 47 by 48
    // already to the image cache. A non-zero render option, a negative a or d, or a b of 0.5 loads
    // the glyph directly, while a b of 0.00005 is small enough to count as zero.
    const Case cases[] = {
        {47, 47, 0, 1, 0, 1, CFontCache::kSmallBitmapCache}, {48, 48, 0, 1, 0, 1, CFontCache::kImageCache},
        {47, 48, 0, 1, 0, 1, CFontCache::kImageCache},       {10, 10, 1, 1, 0, 1, CFontCache::kDirectLoad},
        {20, 20, 2, 1, 0, 1, CFontCache::kDirectLoad},       {20, 20, 3, 1, 0, 1, CFontCache::kDirectLoad},
        {20, 20, 0, -1, 0, 1, CFontCache::kDirectLoad},      {20, 20, 0, 1, 0, -1, CFontCache::kDirectLoad},
        {20, 20, 0, 1, 0.5f, 1, CFontCache::kDirectLoad},    {20, 20, 0, 1, 0.00005f, 1, CFontCache::kSmallBitmapCache},
    };
    for (const Case& c : cases) {
        GlyphFontRequest font = Font(L"Latin", 1);
        font.sizeX = c.sizeX;
        font.sizeY = c.sizeY;
        font.renderOption = c.renderOption;
        font.a = c.a;
        font.b = c.b;
        font.d = c.d;
        const Bitmap bitmap = Draw(font, Char('A'));
        // LastGlyphSource speaks of the latest request, so it is read before anything else is
        // drawn.
        EXPECT_EQ(m_cache->LastGlyphSource(), c.source) << c.sizeY << " option " << c.renderOption;
        EXPECT_FALSE(bitmap.Empty());
        // Full coverage must reach 255 on each route, so callers need not know which one served
        // the bitmap.
        EXPECT_EQ(bitmap.Max(), 255);
    }
    // The simulated italic leans the glyph: its bitmap is wider.
    GlyphFontRequest slanted = Font(L"Latin", 1, 40);
    slanted.renderOption = 2;
    // 'A' is 700 units tall, or 28 pixels at size 40. A lean of about 0.15 per unit of height
    // moves its top by some 4.2 pixels, so more than 3 extra columns are expected beside the
    // upright 16.
    EXPECT_GT(Draw(slanted, Char('A')).width, Draw(Font(L"Latin", 1, 40), Char('A')).width + 3);
}

TEST_F(FontCacheGlyphTest, SpaceYieldsNoBitmapAndNoImage)
{
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    for (double pixels : {12.0, 60.0}) {
        // With the two sizes this covers the three routes: 12 without an option uses the small
        // bitmap cache, 60 the image cache, and option 2 loads directly.
        for (int option : {0, 2}) {
            GlyphFontRequest font = Font(L"Latin", 1, pixels);
            font.renderOption = option;
            GlyphBitmapView view;
            // The value -7 is a marker no real placement here would give: without a bitmap the
            // caller's position must stay untouched.
            double left = -7, top = -7;
            m_cache->GetGlyphBitmapLocked(font, Char(' '), 1, &view, &left, &top, 1);
            EXPECT_EQ(view.pixels, nullptr);
            EXPECT_EQ(view.glyph, nullptr);
            EXPECT_EQ(left, -7);
            uint8_t* header = nullptr;
            uint8_t* pixels = nullptr;
            m_cache->GetGlyphImageLocked(font, Char(' '), 1, &header, &pixels, &left, &top, 1);
            EXPECT_EQ(header, nullptr);
            EXPECT_EQ(pixels, nullptr);
            // The position was passed to both calls, so finding the marker here shows that neither
            // of them wrote to top.
            EXPECT_EQ(top, -7);
        }
    }
}

TEST_F(FontCacheGlyphTest, SizesADocumentCannotMean)
{
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    // FreeType draws a zero size at one pixel; a size that is not a number
    // is taken as zero.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double pixels : {0.0, nan}) {
        const Bitmap bitmap = Draw(Font(L"Latin", 1, pixels), Char('A'));
        // At one pixel the 'A' covers less than a whole pixel in each direction. The bound accepts
        // a single pixel as well as no bitmap at all.
        EXPECT_LE(bitmap.width, 1);
        EXPECT_LE(bitmap.rows, 1);
    }
    // Negative sizes draw like positive ones.
    EXPECT_EQ(Draw(Font(L"Latin", 1, -20), Char('A')), Draw(Font(L"Latin", 1, 20), Char('A')));
}

TEST_F(FontCacheGlyphTest, VerticalFormsComeFromTheVertFeature)
{
    RegisterFont(L"VertCjk", "vert.ttf", CjkFont(true));
    RegisterFont(L"PlainCjk", "plain.ttf", CjkFont(false));
    struct Case {
        const wchar_t* name;
        int id;
        int vertical;
        // At 50 pixels the heights are 400 * 50 / 1000 = 20 and 200 * 50 / 1000 = 10, so the row
        // count alone tells which form was drawn.
        int rows; // at 50 pixels: the vertical form is 400 units high, the comma 200
    };
    // The font without the feature keeps its ordinary comma even when asked for the vertical form.
    // The last row repeats the first, to show that the requests in between left nothing behind.
    const Case cases[] = {
        {L"VertCjk", 1, 1, 20},
        {L"VertCjk", 1, 0, 10},
        {L"PlainCjk", 2, 1, 10},
        {L"VertCjk", 1, 1, 20},
    };
    for (const Case& c : cases) {
        GlyphFontRequest font = Font(c.name, c.id, 50);
        font.vertical = c.vertical;
        const Bitmap bitmap = Draw(font, Char(0x3001));
        EXPECT_EQ(bitmap.rows, c.rows) << c.id << " vertical " << c.vertical;
        // Size 50 is served from the image cache and 20 from the small bitmap cache, so the
        // substitution is checked on both. The heights shrink by 20 / 50, from 20 and 10 rows to 8
        // and 4.
        font.sizeX = font.sizeY = 20;
        EXPECT_EQ(Draw(font, Char(0x3001)).rows, c.rows * 2 / 5);
    }
    const FontFaceEntry* vert = m_cache->FindFaceEntry(1);
    ASSERT_NE(vert, nullptr);
    ASSERT_TRUE(vert->vertical);
    // There is still a single result although the vertical comma was asked for in two cases and at
    // two sizes each.
    EXPECT_EQ(vert->vertical->GetLookupResults().size(), 1u);
    ASSERT_TRUE(m_cache->FindFaceEntry(2)->vertical);
    // For the font without the feature the object exists but holds no lookups, so an empty result
    // and not a null pointer stands for having no vertical forms.
    EXPECT_TRUE(m_cache->FindFaceEntry(2)->vertical->GetLookupResults().empty());

    // Boxes never ask for vertical forms.
    GlyphFontRequest font = Font(L"VertCjk", 1);
    font.vertical = 1;
    EXPECT_TRUE(SameBox(Box(font, Char(0x3001)), testfonts::kIdeographComma));
}

TEST_F(FontCacheGlyphTest, BitmapOnlyGlyphHasTheDefaultBox)
{
    const std::string bdf = testfonts::BitmapOnlyFont();
    ASSERT_EQ(m_cache->AddMemoryFont(L"Bits", reinterpret_cast<const uint8_t*>(bdf.data()), bdf.size(), 2, "", 1, 0),
              1);
    for (double pixels : {16.0, 30.0}) {
        // Starts at 1, so the 0 checked below must have been written by the call.
        int found = 1;
        const GlyphBox box = Box(Font(L"Bits", 1, pixels, true), Char('A'), &found);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(box.left, 0);
        EXPECT_EQ(box.bottom, -0.3);
        EXPECT_EQ(box.right, 1.0);
        EXPECT_EQ(box.top, 0.95);
    }
}

TEST_F(FontCacheGlyphTest, MissingGlyphFallsBackToTheCharsetDefault)
{
    const std::wstring latinPath = RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    RegisterFont(L"Song", "song.ttf", CjkFont(false));
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Song", 134), 1);
    // Resolving under charset 134 is what sends this Latin font's missing glyphs to Song; it has
    // to happen before the first request for id 1.
    ResolveAs(L"Latin", 1, 134);
    const GlyphFontRequest latin = Font(L"Latin", 1, 20);

    struct Step {
        int unicode;
        int found;
        testfonts::GlyphRect box;
    };
    // Each request after a fallback finds the requested font current again,
    // also after a fallback that found nothing.
    const Step steps[] = {
        {0x4E2D, 1, testfonts::kIdeograph},      {'A', 1, testfonts::kLatinA},
        {0x4E8C, 0, testfonts::kLatinA},         {'B', 1, testfonts::kLatinB},
        {0x3001, 1, testfonts::kIdeographComma}, {'A', 1, testfonts::kLatinA},
    };
    for (const Step& s : steps) {
        int found = 0;
        const GlyphBox box = Box(latin, Char(s.unicode), &found);
        EXPECT_EQ(found, s.found) << s.unicode;
        if (s.found) {
            EXPECT_TRUE(SameBox(box, s.box)) << s.unicode;
        }
    }
    // Bitmaps, twice over: the second time the face is known to lack the
    // glyph, and the fallback still answers.
    for (int pass = 0; pass < 2; ++pass) {
        // The widths identify the glyph that answered: at 20 pixels the ideograph's 800 units give
        // 16, 'B' gives 12 and 'A' gives 8.
        EXPECT_EQ(Draw(latin, Char(0x4E2D)).width, 16);
        EXPECT_EQ(Draw(latin, Char('B')).width, 12);
        EXPECT_TRUE(Draw(latin, Char(0x4E8C)).Empty());
        EXPECT_EQ(Draw(latin, Char('A')).width, 8);
    }
    // A new default of the charset serves the same missing glyph at once.
    RegisterFont(L"Wide", "wide.ttf", [] {
        TrueTypeFontBuilder b = testfonts::PlainFont();
        // The ink is 1000 units wide, so at 20 pixels this ideograph is 20 pixels wide and can be
        // told from Song's 16.
        b.AddBox(0x4E2D, 1000, 0, 0, 1000, 700);
        return b.Build();
    }());
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Wide", 134), 1);
    // The missing glyph was already answered by Song above; a remembered fallback that ignored the
    // new default would still give 16 here.
    EXPECT_EQ(Draw(latin, Char(0x4E2D)).width, 20);
    // Song is put back because the last check of the test expects its ideograph again.
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Song", 134), 1);

    // The same file under a name of the ANSI charset falls back to the ANSI
    // default.
    RegisterFont(L"Euro", "euro.ttf", testfonts::EuroFont());
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Euro", 0), 1);
    // The path is the one registered as Latin, so two names with different charsets now lead to
    // one file.
    ASSERT_EQ(m_registry.RegisterFontFile(L"Western", latinPath.c_str()), 1);
    ResolveAs(L"Western", 2, 0);
    // Both ids share one entry, yet id 1 falls back to Song and id 2 to Euro. The shared face
    // alone therefore cannot decide which default applies.
    EXPECT_EQ(m_cache->FindFaceEntry(2), m_cache->FindFaceEntry(1));
    const GlyphFontRequest ansi = Font(L"Western", 2, 20);
    EXPECT_TRUE(SameBox(Box(ansi, Char(0x20AC)), testfonts::kEuroSign));
    // Going back to id 1 after the ANSI fallback shows that the second name did not redirect the
    // first one's default.
    EXPECT_TRUE(SameBox(Box(latin, Char(0x4E2D)), testfonts::kIdeograph));
}

// A default set while the system's fonts wait to be listed is taken on trust
// and opened by the first glyph that falls back to it; a face of the default
// set before does not stay in its place.
TEST_F(FontCacheGlyphTest, DefaultOfAFontSourceOpensOnTheFirstFallback)
{
    RegisterFont(L"Wide", "wide.ttf", [] {
        TrueTypeFontBuilder b = testfonts::PlainFont();
        // Wide has the ideograph too, with ink over the full 1000 units, so a stale default would
        // be found but with the wrong box.
        b.AddBox(0x4E2D, 1000, 0, 0, 1000, 700);
        return b.Build();
    }());
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Wide", 134), 1);
    // The file is written but not registered: its name becomes known when the font source runs.
    const std::wstring song = WriteFont("song.ttf", CjkFont(false));
    int runs = 0;
    // The callback uses locals of this test by reference, so it may run only while the test body
    // is active. It is expected to run once, at the first fallback.
    m_registry.SetFontSource([&] {
        ++runs;
        m_registry.RegisterFontFile(L"Song", song.c_str());
    });

    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Song", 134), 1);
    const std::vector<uint8_t> program = testfonts::NotdefFont();
    // A program of type 1 passes its missing glyphs on to the charset's default face, which is the
    // fallback this test needs.
    ASSERT_EQ(m_cache->AddMemoryFont(L"Embedded", program.data(), program.size(), 1, "", 1, 3), 1);
    // Neither choosing the default nor adding a program may trigger the listing of fonts.
    EXPECT_EQ(runs, 0);
    int found = 0;
    EXPECT_TRUE(SameBox(Box(Font(L"Embedded", 1, 20, true), Char(0x4E2D), &found), testfonts::kIdeograph));
    EXPECT_EQ(found, 1);
    EXPECT_EQ(runs, 1);
    // A width of 16 is Song's ideograph; Wide's would be 20.
    EXPECT_EQ(Draw(Font(L"Embedded", 1, 20, true), Char(0x4E2D)).width, 16);
    EXPECT_TRUE(SameBox(Box(Font(L"Embedded", 1, 20, true), Char(0x3001)), testfonts::kIdeographComma));
    EXPECT_STREQ(m_registry.GetDefaultFontName(134), L"Song");
}

TEST_F(FontCacheGlyphTest, BitmapPlacementAndCoverage)
{
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    GlyphRequest glyph = Char('A');
    glyph.originX = 100;
    glyph.originY = 200;
    // One size for each bitmap cache. At 20 pixels 'A' is 8 by 14 and lands at 101, 186; at 100
    // pixels it is 40 by 70 and lands at 105, 130. Vertical positions grow downwards, so the
    // height is subtracted from the origin.
    for (double pixels : {20.0, 100.0}) {
        const Bitmap bitmap = Draw(Font(L"Latin", 1, pixels), glyph);
        ASSERT_FALSE(bitmap.Empty());
        EXPECT_EQ(bitmap.left, 100 + 50 * pixels / 1000);
        EXPECT_EQ(bitmap.top, 200 - 700 * pixels / 1000);
        EXPECT_EQ(bitmap.width, 400 * pixels / 1000);
        EXPECT_EQ(bitmap.rows, 700 * pixels / 1000);
        EXPECT_EQ(bitmap.Max(), 255);
    }
    // Monochrome glyphs come only converted, and then span 0..255 as well.
    EXPECT_TRUE(Draw(Font(L"Latin", 1, 20), glyph, 0, 0).Empty());
    for (double pixels : {20.0, 100.0}) {
        const Bitmap mono = Draw(Font(L"Latin", 1, pixels), glyph, 0, 1);
        ASSERT_FALSE(mono.Empty());
        // Converted one-bit pixels are stretched to the full range, with no grey in between.
        EXPECT_TRUE(std::all_of(mono.pixels.begin(), mono.pixels.end(), [](uint8_t v) { return v == 0 || v == 255; }));
        EXPECT_EQ(mono.Max(), 255);
    }
}

// Exact requests keep the fraction of the size and place the glyph by the
// quarter pixel its origin falls in; other requests draw whole sizes at the
// origin as asked.
TEST_F(FontCacheGlyphTest, ExactSizesAndQuarterPixelPlaces)
{
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    // Returns the total coverage and the coverage-weighted mean x of a bitmap. The first grows
    // with the glyph's area; the second shows shifts of less than a pixel, which the bitmap's
    // whole-pixel position cannot.
    auto ink = [](const Bitmap& b) {
        double sum = 0, moment = 0;
        for (int y = 0; y < b.rows; ++y)
            for (int x = 0; x < b.width; ++x) {
                const uint8_t v = b.pixels[static_cast<size_t>(y) * b.width + x];
                sum += v;
                // Half a pixel is added to measure from the centre of the column, and left makes
                // the mean an absolute position.
                moment += v * (b.left + x + 0.5);
            }
        // A bitmap without ink has no mean, so the division by zero is avoided and 0 returned.
        return std::pair{sum, sum > 0 ? moment / sum : 0.0};
    };
    GlyphFontRequest exact = Font(L"Latin", 1, 20);
    exact.exact = 1;
    GlyphFontRequest exactHalf = exact;
    exactHalf.sizeX = exactHalf.sizeY = 20.5;
    GlyphFontRequest exact21 = exact;
    exact21.sizeX = exact21.sizeY = 21;
    const GlyphRequest glyph = Char('A');
    // Whole sizes draw alike either way; the fraction is dropped only when
    // not exact.
    EXPECT_EQ(Draw(exact, glyph), Draw(Font(L"Latin", 1, 20), glyph));
    EXPECT_EQ(Draw(Font(L"Latin", 1, 20.5), glyph), Draw(Font(L"Latin", 1, 20), glyph));
    const double at20 = ink(Draw(exact, glyph)).first;
    const double at20Half = ink(Draw(exactHalf, glyph)).first;
    const double at21 = ink(Draw(exact21, glyph)).first;
    // Ink grows with the square of the size: 20.5 against 20 gives about 1.05 times as much, and
    // 21 against 20.5 about the same again. A margin of 1.02 on both sides thus shows that 20.5
    // was not rounded either way.
    EXPECT_GT(at20Half, at20 * 1.02);
    EXPECT_LT(at20Half, at21 / 1.02);

    // 'A' starts 1 pixel right of its origin at 20 pixels.
    const struct {
        // The fraction is taken above the floor and cut down to a quarter: 100.2 gives 0 and
        // 100.99 gives 0.75. For -0.1 the floor is -1 and the fraction 0.9, so the bitmap starts
        // at -1 + 1 = 0 with its ink moved by 0.75. Four times 2e9 would not fit a 32-bit integer,
        // yet that origin must be placed correctly too.
        double originX;
        double left;  // where the bitmap lands
        double moved; // how far its ink moved from the origin's whole pixel
    } places[] = {
        {100, 101, 0},       {100.2, 101, 0}, {100.25, 101, 0.25}, {100.5, 101, 0.5},
        {100.99, 101, 0.75}, {-0.1, 0, 0.75}, {-1, 0, 0},          {2e9, 2e9 + 1, 0},
    };
    GlyphRequest origin = glyph;
    origin.originX = 100;
    // With a whole origin the ink of 'A' runs from 1 to 9 pixels right of it, so this is close to
    // 5; the shifts below are measured against it.
    const double base = ink(Draw(exact, origin)).second - 100;
    for (const auto& p : places) {
        origin.originX = p.originX;
        const Bitmap placed = Draw(exact, origin);
        // A shift of up to 0.75 starts the ink at most 1.75 pixels right of the whole origin,
        // still in the same first column, so left does not change.
        EXPECT_EQ(placed.left, p.left) << p.originX;
        // For 100.5 the mean is expected near 105.5, which is 5 + 0.5 above the floor. The
        // tolerance covers the rounding of coverage to 8 bits.
        EXPECT_NEAR(ink(placed).second - std::floor(p.originX), base + p.moved, 0.03) << p.originX;
        // Not exact: the whole bitmap moves with the origin.
        EXPECT_EQ(Draw(Font(L"Latin", 1, 20), origin).left, p.originX + 1) << p.originX;
    }
}

// Reads a little-endian value byte by byte, so the pointer needs no alignment. The top byte is
// made unsigned before its shift, as it could otherwise run into the sign bit of an int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

TEST_F(FontCacheGlyphTest, GlyphImagesAsDeviceIndependentBitmaps)
{
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    GlyphRequest glyph = Char('B');
    glyph.originX = 10;
    glyph.originY = 50;
    const GlyphFontRequest font = Font(L"Latin", 1, 20); // 'B' is 12 x 14 pixels

    struct Case {
        int antialias;
        int convert;
        int bits;
        uint32_t colours;
        // Rows are padded to four bytes: 12 pixels take 12 bytes at 8 bits each, but at one bit
        // each 2 bytes that grow to 4.
        size_t stride;
    };
    // Antialiased with 256 greys, plain monochrome with one bit per pixel, and monochrome
    // converted to one byte per pixel with two colours. The one-bit form leaves its colour count
    // at 0.
    const Case cases[] = {{1, 0, 8, 256, 12}, {0, 0, 1, 0, 4}, {0, 1, 8, 2, 12}};
    for (const Case& c : cases) {
        uint8_t* header = nullptr;
        uint8_t* pixels = nullptr;
        double left = 0, top = 0;
        m_cache->GetGlyphImageLocked(font, glyph, c.antialias, &header, &pixels, &left, &top, c.convert);
        ASSERT_NE(header, nullptr);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(U32(header), 40u);
        EXPECT_EQ(U32(header + 4), 12u);
        EXPECT_EQ(U32(header + 8), 14u);
        EXPECT_EQ(header[12] | (header[13] << 8), 1);
        EXPECT_EQ(header[14] | (header[15] << 8), c.bits);
        EXPECT_EQ(U32(header + 16), 0u);
        EXPECT_EQ(U32(header + 32), c.colours);
        // The palette follows the 40 header bytes directly, with four bytes for each entry.
        const uint8_t* palette = header + 40;
        EXPECT_EQ(U32(palette), 0x00FFFFFFu);
        // Colours run from white to black, since the pixels hold coverage: grey entry i is 255 -
        // i, so entry 1 is 0xFE and entry 128 is 127. In the two-colour forms entry 1 is already
        // black.
        EXPECT_EQ(U32(palette + 4), c.colours == 256 ? 0x00FEFEFEu : 0u);
        // Read in each case, so the header buffer needs room for 256 entries even when the image
        // uses two colours.
        EXPECT_EQ(U32(palette + 4 * 255), 0u);
        if (c.colours == 256) {
            EXPECT_EQ(palette[4 * 128], 127);
        }
        // The ink starts 50 units right of the origin, which is 1 pixel, and is 14 pixels tall: 10
        // + 1 = 11 and 50 - 14 = 36.
        EXPECT_EQ(left, 11);
        EXPECT_EQ(top, 36);
        // A middle row crosses the whole glyph.
        const uint8_t* row = pixels + c.stride * 7;
        if (c.bits == 8) {
            // Converted monochrome pixels are palette indexes here, so full ink is 1 and not the
            // 255 that plain bitmaps use.
            const uint8_t full = c.colours == 256 ? 255 : 1;
            EXPECT_EQ(std::count(row, row + 12, full), 12);
        } else {
            // Twelve set bits with the leftmost pixel in the highest bit: eight fill the first
            // byte and four the upper half of the second.
            EXPECT_EQ(row[0], 0xFF);
            EXPECT_EQ(row[1], 0xF0);
        }
        CFontCache::FreeGlyphBuffers(&header, &pixels);
        EXPECT_EQ(header, nullptr);
        EXPECT_EQ(pixels, nullptr);
    }

    // Without metrics: positions start at 0 and the glyph is monochrome.
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    // Non-zero at the start, so the zeros expected after the missing glyph below must have been
    // written by the call.
    double left = 5, top = 5;
    m_cache->GetGlyphImageLockedNoMetrics(font, glyph, &header, &pixels, &left, &top, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header[14], 1);
    EXPECT_EQ(left, 11);
    CFontCache::FreeGlyphBuffers(&header, &pixels);
    // The buffers were freed and cleared just before, so they can be passed again. For a missing
    // glyph this form resets the position to 0, unlike the calls for a space above, which leave it
    // as it was.
    m_cache->GetGlyphImageLockedNoMetrics(font, Char(0x4E2D), &header, &pixels, &left, &top, 0);
    EXPECT_EQ(header, nullptr);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
}

// Copies the nodes so their kinds and points can be checked after the list is freed. The copied
// next pointers then lead nowhere and must not be followed.
std::vector<GlyphSegment> Segments(const GlyphSegmentList& list)
{
    std::vector<GlyphSegment> out;
    for (const GlyphSegment* s = list.head; s != nullptr; s = s->next) {
        out.push_back(*s);
    }
    return out;
}

TEST_F(FontCacheGlyphTest, OutlineSegmentsOfARectangle)
{
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    struct Case {
        int renderOption;
        float b;
        double lean; // x offset per unit of y
    };
    // The segment form slants a simulated italic, but leaves a sheared
    // matrix to its caller.
    const Case cases[] = {{0, 0, 0}, {2, 0, 9830.0 / 65536}, {0, 0.5f, 0}, {3, 0.5f, 0}};
    for (const Case& c : cases) {
        GlyphFontRequest font = Font(L"Latin", 1, 100);
        font.renderOption = c.renderOption;
        font.b = c.b;
        GlyphSegmentList list;
        ASSERT_EQ(m_cache->GetGlyphSegments(font, Char('A'), &list), 1);
        const std::vector<GlyphSegment> segments = Segments(list);
        FreeGlyphSegments(&list);
        EXPECT_EQ(list.head, nullptr);
        // A rectangle gives one move and four lines, the last of which returns to the start
        // explicitly. At 100 pixels its corners come from 50 to 450 units across and 0 to 700
        // units up, with y growing upwards here.
        ASSERT_EQ(segments.size(), 5u);
        const double points[5][2] = {{5, 0}, {5, 70}, {45, 70}, {45, 0}, {5, 0}};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(segments[i].kind, i == 0 ? GlyphSegment::kMove : GlyphSegment::kLine);
            EXPECT_NEAR(segments[i].points[0].x, points[i][0] + c.lean * points[i][1], 0.02) << i;
            EXPECT_NEAR(segments[i].points[0].y, points[i][1], 0.02) << i;
        }
    }

    // Segments are appended to what the caller's list holds.
    GlyphSegmentList list;
    ASSERT_EQ(m_cache->GetGlyphSegments(Font(L"Latin", 1, 100), Char('A'), &list), 1);
    ASSERT_EQ(m_cache->GetGlyphSegments(Font(L"Latin", 1, 100), Char('B'), &list), 1);
    EXPECT_EQ(Segments(list).size(), 10u);
    // Elements 5 to 9 belong to 'B'. Element 7 is its upper right corner at 650 units, which is 65
    // at this size.
    EXPECT_EQ(Segments(list)[7].points[0].x, 65);
    // After the free the list is empty and can be filled again, as the next call does.
    FreeGlyphSegments(&list);
    // A glyph without an outline is found but adds nothing.
    EXPECT_EQ(m_cache->GetGlyphSegments(Font(L"Latin", 1, 100), Char(' '), &list), 1);
    EXPECT_EQ(list.head, nullptr);
}

TEST_F(FontCacheGlyphTest, OutlinePathUnderATransform)
{
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    RegisterFont(L"VertCjk", "vert.ttf", CjkFont(true));
    struct Case {
        const wchar_t* name;
        int vertical;
        int unicode;
        float a;
        int renderOption;
        CDoubleRect bounds;
    };
    // Maps x to x + 10 and y to 200 - y. For 'A', x from 5 to 45 becomes 15 to 55 and y from 0 to
    // 70 becomes 130 to 200.
    const float flip[6] = {1, 0, 0, -1, 10, 200};
    const Case cases[] = {
        {L"Latin", 0, 'A', 1, 0, CDoubleRect(15, 130, 55, 200)},
        {L"VertCjk", 0, 0x3001, 1, 0, CDoubleRect(20, 190, 40, 210)},
        {L"VertCjk", 1, 0x3001, 1, 0, CDoubleRect(70, 110, 100, 150)},
        // A negative a mirrors the outline only on the direct path.
        {L"Latin", 0, 'A', -1, 0, CDoubleRect(15, 130, 55, 200)},
        {L"Latin", 0, 'A', -1, 2, CDoubleRect(-35, 130, 5, 200)},
    };
    int id = 1;
    for (const Case& c : cases) {
        // The id goes up here, so each case gets a face of its own. The messages below therefore
        // show the id after the one the case used.
        GlyphFontRequest font = Font(c.name, id++, 100);
        font.vertical = c.vertical;
        font.a = c.a;
        font.renderOption = c.renderOption;
        CDrawPath path;
        ASSERT_EQ(m_cache->GetGlyphPath(font, Char(c.unicode), &path, flip), 1);
        std::vector<CDoubleVector> points;
        std::vector<int> starts;
        // These outlines consist of straight lines, so flattening keeps their corners and the
        // bounds can be compared closely.
        ASSERT_EQ(path.Flatten(1.0, &points, &starts), 1);
        ASSERT_FALSE(points.empty());
        // Starts inside out, so the first point sets all four sides.
        CDoubleRect box(1e9, 1e9, -1e9, -1e9);
        for (const CDoubleVector& p : points) {
            box.left = std::min(box.left, p.x);
            box.top = std::min(box.top, p.y);
            box.right = std::max(box.right, p.x);
            box.bottom = std::max(box.bottom, p.y);
        }
        EXPECT_NEAR(box.left, c.bounds.left, 0.05) << id;
        EXPECT_NEAR(box.top, c.bounds.top, 0.05) << id;
        EXPECT_NEAR(box.right, c.bounds.right, 0.05) << id;
        EXPECT_NEAR(box.bottom, c.bounds.bottom, 0.05) << id;
    }
}

// Every quadratic curve of a TrueType outline becomes a cubic whose two
// controls lead back to one and the same quadratic control point.
TEST_F(FontCacheGlyphTest, QuadraticCurvesAreElevatedExactly)
{
    // The empty wide literal in front turns the joined path literals into one wide string.
    m_registry.LoadResourceFonts(L"" ORVIA_RESOURCE_DIR "/../", 1);
    GlyphSegmentList list;
    ASSERT_EQ(m_cache->GetGlyphSegments(Font(L"Arial", 1, 200), Char('O'), &list), 1);
    const std::vector<GlyphSegment> segments = Segments(list);
    FreeGlyphSegments(&list);
    int curves = 0;
    // The pen position before the next segment. A curve stores its two controls and its end but
    // not its start, so the start has to be carried along.
    GlyphPoint current;
    for (const GlyphSegment& s : segments) {
        if (s.kind == GlyphSegment::kCurve) {
            const GlyphPoint& c1 = s.points[0];
            const GlyphPoint& c2 = s.points[1];
            const GlyphPoint& end = s.points[2];
            // Raising a quadratic with control q gives c1 = (start + 2q) / 3 and c2 = (end + 2q) /
            // 3; both are solved for q here and must agree. From 0 to 6 with q = 3 the controls
            // are 2 and 4, and (3 * 2 - 0) / 2 and (3 * 4 - 6) / 2 both give 3.
            EXPECT_NEAR((3 * c1.x - current.x) / 2, (3 * c2.x - end.x) / 2, 1e-9);
            EXPECT_NEAR((3 * c1.y - current.y) / 2, (3 * c2.y - end.y) / 2, 1e-9);
            current = end;
            ++curves;
        } else {
            current = s.points[0];
        }
    }
    // Makes sure the loop really met curves; without any, the checks above would pass without
    // testing a thing.
    EXPECT_GT(curves, 8);
}

TEST_F(FontCacheGlyphTest, ResourceFontsDrawLatinAndCjk)
{
    m_registry.LoadResourceFonts(L"" ORVIA_RESOURCE_DIR "/../", 1);
    // Both defaults are set before the fonts are resolved. The last case needs the first of them,
    // since the Latin face has no ideograph.
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"SimSun", 134), 1);
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Arial", 0), 1);
    struct Case {
        const wchar_t* name;
        int unicode;
        int code;
        int charset;
    };
    // Two-byte codes are given with their bytes swapped: U+4E2D is D6 D0 in GB2312 and appears as
    // 0xD0D6.
    const Case cases[] = {
        {L"Helvetica", 'A', 'A', 0},
        {L"Times-Bold", 'g', 'g', 0},
        {L"Courier", 0x20AC, 128, 0},
        {L"SimSun", 0x4E2D, 0xD0D6, 134},
        {L"SimHei", 0x6587, 0xC4CE, 134},
        {L"Batang", 0xAC00, 0, 130},
        // Missing from the Latin face: drawn from the charset's default.
        {L"Times-Roman", 0x4E2D, 0, 134},
    };
    int id = 1;
    for (const Case& c : cases) {
        CWideString name(c.name);
        int style = 0;
        // Links the id to its charset before the draw; for Times-Roman under 134 this makes SimSun
        // the face that stands in.
        ASSERT_EQ(m_cache->ResolveFont(name, &style, c.charset, id, 1), 1) << name.GetMultiByte(1);
        const Bitmap bitmap = Draw(Font(c.name, id, 18), Char(c.unicode, c.code));
        EXPECT_GT(bitmap.width, 4) << name.GetMultiByte(1);
        EXPECT_GT(bitmap.rows, 4) << name.GetMultiByte(1);
        GlyphBox box;
        EXPECT_EQ(m_cache->GetGlyphBox(Font(c.name, id, 18), Char(c.unicode, c.code), &box), 1);
        EXPECT_GT(box.right, box.left);
        // Boxes are in fractions of the font size, not in pixels, so a right edge far above 1
        // would mean a scaling mistake.
        EXPECT_LT(box.right, 1.2);
        ++id;
    }
}

// A request like the one before it may skip selection, but only when nothing
// that decides the glyph changed: each second request below answers what a
// cache that never saw the first one answers.
TEST_F(FontCacheGlyphTest, RepeatedRequestsAnswerAsAFreshCache)
{
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    RegisterFont(L"VertCjk", "vert.ttf", CjkFont(true));
    // Brings a cache to the common starting state, so the fixture's cache and each fresh one
    // differ just in the requests they have seen. A failed ASSERT leaves the lambda alone, not the
    // test.
    auto setUp = [](CFontCache& cache) {
        for (const auto& [name, id, charset] : {std::tuple{L"Latin", 1, 0}, std::tuple{L"VertCjk", 2, 134}}) {
            CWideString n(name);
            int style = 0;
            ASSERT_EQ(cache.ResolveFont(n, &style, charset, id, 1), 1);
        }
        ASSERT_EQ(cache.SetDefaultFontForCharset(L"VertCjk", 134), 1);
    };
    setUp(*m_cache);
    // A program whose glyphs the memo keeps by their index once looked up.
    const std::vector<uint8_t> program = LatinFont("Program");
    auto addProgram = [&](CFontCache& cache) {
        ASSERT_EQ(cache.AddMemoryFont(L"Program", program.data(), program.size(), 0, "", 3, 0), 1);
    };
    addProgram(*m_cache);

    // The text of this buffer changes while its address stays the same, so comparing name pointers
    // is not enough to recognise a repeated request.
    wchar_t rewritten[16] = L"Latin";
    const GlyphFontRequest latin = Font(L"Latin", 1, 20);
    const GlyphFontRequest cjk = Font(L"VertCjk", 2, 40);
    // Asks through the id reserved for the charset's default, so the face behind it can change
    // while the request stays the same.
    const GlyphFontRequest charsetDefault = Font(L"VertCjk", CFontCache::kDefaultIdGb2312, 40);
    const GlyphFontRequest inBuffer = Font(rewritten, 1, 20);
    // Works on a copy and returns it, so each case can change one property and leave the shared
    // base requests as they are.
    auto with = [](GlyphFontRequest font, const std::function<void(GlyphFontRequest&)>& change) {
        change(font);
        return font;
    };
    const GlyphFontRequest exactLatin = with(latin, [](auto& f) { f.exact = 1; });
    // The fraction of 20.25 matters to the exact variant alone; the two requests otherwise agree,
    // which makes them easy to confuse if the exact flag were left out of the comparison.
    const GlyphFontRequest program20 = Font(L"Program", 3, 20.25, true);
    const GlyphFontRequest exactProgram = with(program20, [](auto& f) { f.exact = 1; });
    auto At = [](int unicode, double x) {
        GlyphRequest g = Char(unicode);
        g.originX = x;
        return g;
    };
    struct Case {
        const char* what;
        GlyphFontRequest first;
        GlyphRequest firstGlyph;
        // Runs between the two requests, on the fixture's cache and again on the fresh one, so it
        // must give the same state when run twice.
        std::function<void(CFontCache&)> between;
        GlyphFontRequest then;
        GlyphRequest thenGlyph;
        int antialias;
        int convert;
    };
    // Each row keeps the first request and varies what a careless comparison could miss: size,
    // matrix, slant, antialiasing, vertical form, name text, exactness, quarter pixel, or the
    // state of the cache between the two.
    const Case cases[] = {
        {"same request", latin, Char('A'), nullptr, latin, Char('A'), 1, 1},
        {"another glyph", latin, Char('A'), nullptr, latin, Char('B'), 1, 1},
        {"size", latin, Char('A'), nullptr, with(latin, [](auto& f) { f.sizeY = 30; }), Char('A'), 1, 1},
        {"matrix", latin, Char('A'), nullptr, with(latin, [](auto& f) { f.a = 1.5f; }), Char('A'), 1, 1},
        {"sheared", latin, Char('A'), nullptr, with(latin, [](auto& f) { f.c = 0.5f; }), Char('A'), 1, 1},
        {"slanted", latin, Char('A'), nullptr, with(latin, [](auto& f) { f.renderOption = 2; }), Char('A'), 1, 1},
        {"monochrome", latin, Char('A'), nullptr, latin, Char('A'), 0, 1},
        {"monochrome unconverted", latin, Char('A'), nullptr, latin, Char('A'), 0, 0},
        {"vertical", cjk, Char(0x3001), nullptr, with(cjk, [](auto& f) { f.vertical = 1; }), Char(0x3001), 1, 1},
        {"another font", latin, Char('A'), nullptr, with(cjk, [](auto& f) { f.sizeY = f.sizeX = 20; }), Char(0x3001), 1,
         1},
        {"name rewritten in place", inBuffer, Char('A'), [&](CFontCache&) { std::wcscpy(rewritten, L"VertCjk"); },
         inBuffer, Char('A'), 1, 1},
        {"name emptied in place", inBuffer, Char('A'), [&](CFontCache&) { rewritten[0] = 0; }, inBuffer, Char('A'), 1,
         1},
        {"outline of another font between", latin, Char('A'),
         [&](CFontCache& cache) {
             GlyphSegmentList list;
             EXPECT_EQ(cache.GetGlyphSegments(cjk, Char(0x3001), &list), 1);
             FreeGlyphSegments(&list);
         },
         latin, Char('A'), 1, 1},
        {"exact size", latin, Char('A'), nullptr, with(latin, [](auto& f) { f.exact = 1, f.sizeX = f.sizeY = 20.5; }),
         Char('A'), 1, 1},
        {"whole size after exact", with(latin, [](auto& f) { f.exact = 1, f.sizeX = f.sizeY = 20.5; }), Char('A'),
         nullptr, latin, Char('A'), 1, 1},
        {"another quarter", exactLatin, At('A', 10), nullptr, exactLatin, At('A', 10.5), 1, 1},
        {"exact program", exactProgram, Char('A'), nullptr, exactProgram, Char('B'), 1, 1},
        {"exact program, another quarter", exactProgram, At('A', 3.25), nullptr, exactProgram, At('A', 3.75), 1, 1},
        {"exact program after its whole size", program20, Char('A'), nullptr, exactProgram, Char('A'), 1, 1},
        {"charset default moved", charsetDefault, Char(0x3001),
         [](CFontCache& cache) { EXPECT_EQ(cache.SetDefaultFontForCharset(L"Latin", 134), 1); }, charsetDefault,
         Char(0x3001), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bitmap first = Draw(c.first, c.firstGlyph);
        // The immediate repeat has to equal the first answer, and it leaves the cache with that
        // request as its latest.
        EXPECT_EQ(Draw(c.first, c.firstGlyph), first);
        if (c.between) {
            c.between(*m_cache);
        }
        const Bitmap then = Draw(c.then, c.thenGlyph, c.antialias, c.convert);
        // The second request is repeated as well, because its own repeat could go wrong even when
        // its first answer was right.
        EXPECT_EQ(Draw(c.then, c.thenGlyph, c.antialias, c.convert), then);

        // A second cache on the same registry, which has not seen the first request. Its registry
        // and FreeType are in place before setUp, which already resolves fonts.
        CFontCache fresh;
        fresh.SetRegistry(&m_registry);
        fresh.InitFreeType();
        // This also sets the charset's default in the shared registry back to VertCjk, so a case
        // that moves the default has to move it again for the fresh cache.
        setUp(fresh);
        addProgram(fresh);
        if (c.between) {
            c.between(fresh);
        }
        // The reference answer: whatever the fixture's cache remembered from the first request
        // must not show in the second.
        EXPECT_EQ(DrawWith(fresh, c.then, c.thenGlyph, c.antialias, c.convert), then);
        EXPECT_EQ(fresh.ReleaseFaces(), 0);
        // Put back what the case moved.
        if (m_registry.GetDefaultFontName(134) != nullptr &&
            std::wcscmp(m_registry.GetDefaultFontName(134), L"VertCjk") != 0) {
            ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"VertCjk", 134), 1);
        }
        // Requests built on this buffer expect Latin at the start of their case, so the text is
        // restored after each one.
        std::wcscpy(rewritten, L"Latin");
    }
}

// A face whose id was given to another face may stay current under its own
// full name; a repeat of that request under another name must select what
// the face table now holds, as the first request under that name would.
TEST_F(FontCacheGlyphTest, RepeatUnderAnotherNameFollowsTheFaceTable)
{
    RegisterFont(L"Song", "song.ttf", CjkFont(false));
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Song", 134), 1);
    ResolveAs(L"Song", 7, 134); // shares the default's entry
    // The reserved id now leads to Latin, while the Song entry lives on because id 7 still refers
    // to it.
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Latin", 134), 1);
    // Drawing through id 7 makes Song the current face, which is the state the two requests below
    // depend on.
    ASSERT_FALSE(Draw(Font(L"Song", 7), Char(0x4E2D)).Empty());
    // Copied into a local string, so the name used by the request below does not depend on the
    // entry.
    const std::wstring songFullName = m_cache->FindFaceEntry(7)->fullName.GetString();
    ASSERT_FALSE(songFullName.empty());

    // Asked by its full name under the id it was first attached to, the
    // current entry stays; under any other name the id's new face is taken,
    // which has no such glyph, nor has the charset's default (the same face).
    const GlyphFontRequest byFullName = Font(songFullName.c_str(), CFontCache::kDefaultIdGb2312);
    EXPECT_FALSE(Draw(byFullName, Char(0x4E2D)).Empty());
    EXPECT_TRUE(Draw(Font(L"Other", CFontCache::kDefaultIdGb2312), Char(0x4E2D)).Empty());
}

// A bitmap handed out stays intact however much the cache turns over before
// its view is freed.
TEST_F(FontCacheGlyphTest, BitmapsOutliveCacheTurnover)
{
    m_registry.LoadResourceFonts(L"" ORVIA_RESOURCE_DIR "/../", 1);
    ResolveAs(L"SimHei", 1, 134);
    // Size 30 is held from the small bitmap cache, 60 from the image cache.
    for (double pixels : {30.0, 60.0}) {
        const GlyphFontRequest font = Font(L"SimHei", 1, pixels);
        const Bitmap expected = Draw(font, Char(0x4E2D));
        ASSERT_FALSE(expected.Empty());
        GlyphBitmapView held;
        double left = 0, top = 0;
        m_cache->GetGlyphBitmapLocked(font, Char(0x4E2D), 1, &held, &left, &top, 1);
        ASSERT_NE(held.pixels, nullptr);
        // 1500 different characters over the sizes 30 to 46 push new glyphs through the cache. The
        // held glyph is not asked for again: U+4E2D comes up at i = 44, with size 30 + 44 % 17 =
        // 40.
        for (int i = 0; i < 1500; ++i) {
            GlyphBitmapView view;
            double l = 0, t = 0;
            m_cache->GetGlyphBitmapLocked(Font(L"SimHei", 1, 30 + i % 17), Char(0x4E00 + 1 + i), 1, &view, &l, &t, 1);
            // Each passing view is given back at once, so the held one is the sole view kept
            // across the loop.
            CFontCache::FreeGlyphHandles(&view);
        }
        Bitmap got;
        got.width = held.width;
        got.rows = held.rows;
        got.left = left;
        got.top = top;
        for (int y = 0; y < held.rows; ++y) {
            // The held pixels are read after the turnover; copying them earlier would prove
            // nothing.
            const uint8_t* row = held.pixels + static_cast<size_t>(y) * static_cast<size_t>(held.pitch);
            got.pixels.insert(got.pixels.end(), row, row + held.width);
        }
        CFontCache::FreeGlyphHandles(&held);
        EXPECT_TRUE(got == expected) << pixels;
    }
}

// A document may be closed while a glyph it drew is still on its way to the
// screen: the view keeps its pixels past the cache.
TEST_F(FontCacheGlyphTest, BitmapsOutliveTheCache)
{
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    const Bitmap expected = Draw(Font(L"Latin", 1, 30), Char('A'));
    ASSERT_FALSE(expected.Empty());
    GlyphBitmapView held;
    double left = 0, top = 0;
    m_cache->GetGlyphBitmapLocked(Font(L"Latin", 1, 30), Char('A'), 1, &held, &left, &top, 1);
    // The view must own a share of its bitmap, as this is what keeps the pixels alive once the
    // cache is gone.
    ASSERT_NE(held.sharedBitmap, nullptr);
    // Faces are released before the cache is destroyed, while the view is still held; holding it
    // must not make the release fail.
    EXPECT_EQ(m_cache->ReleaseFaces(), 0);
    m_cache.reset();
    Bitmap got;
    got.width = held.width;
    got.rows = held.rows;
    got.left = left;
    got.top = top;
    for (int y = 0; y < held.rows; ++y) {
        const uint8_t* row = held.pixels + static_cast<size_t>(y) * static_cast<size_t>(held.pitch);
        got.pixels.insert(got.pixels.end(), row, row + held.width);
    }
    // Freeing is static and works without a cache, which by now no longer exists.
    CFontCache::FreeGlyphHandles(&held);
    EXPECT_EQ(got, expected);
}

// Documents on several threads share one cache: every thread gets exactly
// the glyphs it would get alone.
TEST_F(FontCacheGlyphTest, ConcurrentGlyphRequests)
{
    RegisterFont(L"Latin", "latin.ttf", LatinFont("Latin"));
    RegisterFont(L"Song", "song.ttf", CjkFont(true));
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Song", 134), 1);
    ResolveAs(L"Latin", 1, 134);
    ResolveAs(L"Song", 2, 134);

    struct Job {
        GlyphFontRequest font;
        GlyphRequest glyph;
        // Drawn on the main thread before the others start, so it is the answer without any
        // competition.
        Bitmap expected;
    };
    std::vector<Job> jobs;
    const int chars[] = {'A', 'B', 0x4E2D, 0x3001};
    // The sizes lie on both sides of 48, so both bitmap caches are used at once. With two fonts,
    // four characters and two writing directions this makes 96 jobs.
    for (int size : {9, 14, 30, 47, 48, 70}) {
        for (int id : {1, 2}) {
            for (int ch : chars) {
                for (int vertical : {0, 1}) {
                    Job job{Font(id == 1 ? L"Latin" : L"Song", id, size), Char(ch), {}};
                    job.font.vertical = vertical;
                    job.expected = Draw(job.font, job.glyph);
                    jobs.push_back(job);
                }
            }
        }
    }
    // Threads just count differences here; the expectation is checked once, after they have been
    // joined.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is copied because the loop variable changes. The rest is used by
        // reference, which holds because the threads are joined before these locals go away.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // Starting points 0 to 3 with a step of 3 give threads 0 and 3 nearly the same
                // jobs, so equal glyphs are asked for at the same time, while threads 1 and 2
                // compete with different ones.
                for (size_t j = static_cast<size_t>(t); j < jobs.size(); j += 3) {
                    // Twice: the second often repeats the request just served.
                    for (int again = 0; again < 2; ++again) {
                        GlyphBitmapView view;
                        double left = 0, top = 0;
                        m_cache->GetGlyphBitmapLocked(jobs[j].font, jobs[j].glyph, 1, &view, &left, &top, 1);
                        Bitmap got;
                        if (view.pixels != nullptr) {
                            got.width = view.width;
                            got.rows = view.rows;
                            got.left = left;
                            got.top = top;
                            // Read after other threads may have used the cache.
                            std::this_thread::yield();
                            for (int y = 0; y < view.rows; ++y) {
                                const uint8_t* row = view.pixels + static_cast<size_t>(y) * view.pitch;
                                got.pixels.insert(got.pixels.end(), row, row + view.width);
                            }
                        }
                        CFontCache::FreeGlyphHandles(&view);
                        // A request without a bitmap leaves got empty, which then has to match an
                        // empty expectation.
                        if (!(got == jobs[j].expected)) {
                            ++mismatches;
                        }
                    }
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace

namespace {

// A run is laid out from its origin by the glyphs' advances: 'A' and 'B'
// advance an em (20 pixels at 20), a space a quarter; ink starts 1 pixel
// right of each pen position.
TEST_F(FontCacheGlyphTest, RenderGlyphsLaysOutARun)
{
    RegisterFont(L"Latin", "latin.ttf", testfonts::LatinFont("Latin"));
    struct Case {
        std::vector<int> text;
        std::vector<double> lefts;
    } cases[] = {
        {{'A', 'B', 'A'}, {101, 121, 141}},
        {{'A', ' ', 'A'}, {101, 126}},
        {{' '}, {}},
    };
    for (const Case& c : cases) {
        GlyphRun run;
        // The run borrows the text from the case, which outlives it.
        run.unicodes = c.text.data();
        run.count = static_cast<int>(c.text.size());
        run.originX = 100;
        run.originY = 50;
        // The return value counts the images made, not the characters read: 'A', space, 'A' gives
        // 2.
        EXPECT_EQ(m_cache->RenderGlyphs(Font(L"Latin", 1), &run), static_cast<int>(c.lefts.size()));
        std::vector<double> lefts;
        // The nodes are linked in text order, so the positions can be compared as a sequence.
        for (const GlyphRunNode* node = run.glyphs; node != nullptr; node = node->next) {
            EXPECT_NE(node->header, nullptr);
            EXPECT_NE(node->pixels, nullptr);
            EXPECT_EQ(node->top, 50 - 14); // ink 700 units tall
            lefts.push_back(node->left);
        }
        EXPECT_EQ(lefts, c.lefts);
        FreeGlyphRun(&run);
        EXPECT_EQ(run.glyphs, nullptr);
    }
    // A run without text and a null run are both accepted and give no glyphs.
    GlyphRun empty;
    EXPECT_EQ(m_cache->RenderGlyphs(Font(L"Latin", 1), &empty), 0);
    EXPECT_EQ(m_cache->RenderGlyphs(Font(L"Latin", 1), nullptr), 0);
}

// Each of the CJK charsets keeps a default face of its own beside the
// general default.
TEST_F(FontCacheGlyphTest, DefaultFacePerCharset)
{
    RegisterFont(L"Latin", "latin.ttf", testfonts::LatinFont("Latin"));
    RegisterFont(L"Song", "song.ttf", CjkFont(false));
    ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Latin", 0), 1);
    const FontFaceEntry* ansi = m_cache->FindFaceEntry(CFontCache::ReservedIdOfCharset(0));
    ASSERT_NE(ansi, nullptr);
    std::vector<int> ids;
    for (int charset : {128, 130, 134, 136}) {
        // One font serves the four charsets on purpose: the ids must differ because of the
        // charset, not because of the file.
        ASSERT_EQ(m_cache->SetDefaultFontForCharset(L"Song", charset), 1) << charset;
        const int id = CFontCache::ReservedIdOfCharset(charset);
        EXPECT_NE(id, CFontCache::ReservedIdOfCharset(0)) << charset;
        const FontFaceEntry* entry = m_cache->FindFaceEntry(id);
        ASSERT_NE(entry, nullptr) << charset;
        // The ANSI default uses another file, so an equal entry would mean that this charset had
        // been given the general default.
        EXPECT_NE(entry, ansi) << charset;
        ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    // After sorting, equal ids would be neighbours, and unique returns the end just when there are
    // none.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    // A name the registry does not know changes nothing.
    EXPECT_EQ(m_cache->SetDefaultFontForCharset(L"Nowhere", 128), 0);
    // Looked up again after the refused change: the reserved id must still lead to the Song file
    // set in the loop.
    const FontFaceEntry* japanese = m_cache->FindFaceEntry(CFontCache::ReservedIdOfCharset(128));
    ASSERT_NE(japanese, nullptr);
    EXPECT_EQ(std::wstring(japanese->path.GetString()), m_folder.WideJoin("song.ttf"));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
