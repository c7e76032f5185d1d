// VelmGlyphBitmaps: 100,000 character bitmaps at 18 pixels through the VELM
// document font cache (face selection, glyph lookup and bitmap under the
// cache's lock, taken for each line of 30 characters as a text unit takes it
// around its run), a 3,000-character Chinese text on WenQuanYi Zen Hei in
// turns of 3,000 with a Latin text on DejaVu Sans, against FreeType's
// charmap and image caches called directly on the same requests.
//
// VelmGlyphStyled: 20,000 bold, italic and 30-degree rotated bitmaps, each
// (character, style) asked once so no cache can serve it, against FreeType
// directly: FT_Load_Glyph, FT_Outline_Embolden, FT_Outline_Transform,
// FT_Render_Glyph.
#include "Engine/VELM/PageContent/Fonts/FontCache.h"

#include <benchmark/benchmark.h>

#include "bench/BenchCjkText.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include FT_OUTLINE_H

#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Font/FreeTypeLibrary.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kTextLength = 3000;
// Not a whole number of turns or lines: turns 0 to 32 are full and turn 33, a Latin one, stops
// after 1,000 requests, which gives 51,000 Chinese and 49,000 Latin requests. The last line starts
// at 99,990 and has 10 characters.
constexpr int kRequests = 100000;
// Three styles of each character make 20,001 bitmaps per iteration.
constexpr int kStyledCharacters = 6667;
constexpr int kPixels = 18;
// Divides kTextLength evenly, so a line never mixes the two fonts.
constexpr int kLineLength = 30;
constexpr double kPi = 3.141592653589793;

const char* const kCjkPath = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
const char* const kLatinPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Widens byte by byte, which is right for ASCII text such as the two font paths.
std::wstring Wide(const char* s) { return std::wstring(s, s + std::char_traits<char>::length(s)); }

// The Latin text is words of letters.
const std::vector<int>& LatinText()
{
    static const std::vector<int> text = [] {
        const std::string words = "The quick brown fox jumps over the lazy dog while Orvia lays out pages, "
                                  "measures every glyph and draws text with care. ";
        std::vector<int> t;
        // The sentence repeats until the text is full; its trailing space keeps the last word of
        // one round apart from the first of the next.
        while (t.size() < kTextLength)
            t.push_back(static_cast<unsigned char>(words[t.size() % words.size()]));
        return t;
    }();
    return text;
}

// Request i: Chinese in even turns of 3,000, Latin in odd ones.
inline bool IsCjkTurn(int i) { return (i / kTextLength) % 2 == 0; }
// Both texts need at least kTextLength entries. Request 3,005 falls in turn 1, so it takes entry 5
// of the Latin text, the 'u' of "quick".
inline int CharOf(int i) { return (IsCjkTurn(i) ? BenchCjkText() : LatinText())[size_t(i % kTextLength)]; }

// The cache is given a pointer to the registry, so the registry is declared first: members are
// destroyed in reverse order, and the cache goes while the registry still exists.
struct VelmFonts {
    CFontRegistry registry;
    CXEKFontCache cache;
    int cjkKey = 0, latinKey = 0;
    bool ok = false;
    VelmFonts()
    {
        registry.RegisterFontFile(L"WenQuanYi Zen Hei", Wide(kCjkPath).c_str());
        registry.RegisterFontFile(L"DejaVu Sans", Wide(kLatinPath).c_str());
        cache.SetRegistry(&registry);
        int style = 0;
        // Evaluated left to right and stopped at the first failure, so the cache is open before a
        // face is looked up. A fallback key also counts as failure; otherwise a missing font could
        // go unnoticed and another face be timed in its place.
        ok = cache.Open() == 0 && cache.FindFaceByName(L"WenQuanYi Zen Hei", &style, &cjkKey) == 0 &&
             cache.FindFaceByName(L"DejaVu Sans", &style, &latinKey) == 0 && !cache.IsFallbackKey(cjkKey) &&
             !cache.IsFallbackKey(latinKey);
    }
};

void VelmGlyphBitmapsOurs(benchmark::State& state)
{
    VelmFonts fonts;
    if (!fonts.ok) {
        state.SkipWithError("the Debian fonts cannot be opened");
        return;
    }
    XEKFontRequest cjk, latin;
    cjk.key = fonts.cjkKey;
    latin.key = fonts.latinKey;
    cjk.size = latin.size = kPixels;
    const CFloatMatrix identity;
    for (auto _ : state) {
        uint64_t ink = 0;
        for (int line = 0; line < kRequests; line += kLineLength) {
            // The guard lives for one pass of the outer loop, so the lock is taken once per line
            // and covers both the bitmap calls and the freeing.
            CRWLockGuard hold(fonts.cache.GetLock(), CRWLockGuard::kWrite);
            for (int i = line; i < line + kLineLength && i < kRequests; ++i) {
                XEKGlyphBitmap bitmap;
                // Adding one pixel from the middle of each bitmap gives the result a use at little
                // cost. With 16 rows, width 14 and pitch 16 it reads byte 8 * 16 + 7 = 135. A
                // bitmap without a buffer adds nothing.
                if (fonts.cache.CharBitmap(IsCjkTurn(i) ? cjk : latin, CharOf(i), identity, true, false, 0, &bitmap,
                                           nullptr, nullptr) == 0 &&
                    bitmap.buffer != nullptr)
                    ink += bitmap.buffer[(bitmap.rows / 2) * bitmap.pitch + bitmap.width / 2];
                CXEKFontCache::FreeGlyphBitmap(&bitmap);
            }
        }
        benchmark::DoNotOptimize(ink);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRequests);
}

// The face ID is the path pointer itself. FreeType's manager tells faces apart by that pointer,
// not by the text, so each font must keep using one pointer. The manager owns the opened face and
// closes it.
FT_Error RequestFace(FTC_FaceID faceId, FT_Library library, FT_Pointer, FT_Face* face)
{
    return FT_New_Face(library, static_cast<const char*>(faceId), 0, face);
}

void VelmGlyphBitmapsRef(benchmark::State& state)
{
    FT_Library library = nullptr;
    FTC_Manager manager = nullptr;
    FTC_CMapCache cmaps = nullptr;
    FTC_ImageCache images = nullptr;
    // The two caches hang on the manager and the manager on the library, hence the order. The
    // manager may keep 6 faces, 15 sizes and 2,000,000 bytes of cached data.
    if (CreateFreeTypeLibrary(&library) != 0 ||
        FTC_Manager_New(library, 6, 15, 2000000, &RequestFace, nullptr, &manager) != 0 ||
        FTC_CMapCache_New(manager, &cmaps) != 0 || FTC_ImageCache_New(manager, &images) != 0) {
        state.SkipWithError("FreeType's cache cannot start");
        return;
    }
    FTC_ImageTypeRec types[2];
    const char* paths[2] = {kCjkPath, kLatinPath};
    for (int f = 0; f < 2; ++f) {
        types[f].face_id = const_cast<char*>(paths[f]);
        types[f].width = kPixels;
        types[f].height = kPixels;
        // FT_LOAD_RENDER makes the image cache keep finished bitmaps instead of outlines, which
        // the format test and the cast below rely on.
        types[f].flags = FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER;
    }
    for (auto _ : state) {
        uint64_t ink = 0;
        for (int i = 0; i < kRequests; ++i) {
            const FTC_ImageTypeRec& type = types[IsCjkTurn(i) ? 0 : 1];
            // Index -1 uses the charmap the face already has selected.
            const FT_UInt index = FTC_CMapCache_Lookup(cmaps, type.face_id, -1, FT_UInt32(CharOf(i)));
            FT_Glyph glyph = nullptr;
            // No node is requested, so the glyph stays the cache's property and a later lookup may
            // evict it. It is read at once and not freed here.
            if (FTC_ImageCache_Lookup(images, const_cast<FTC_ImageTypeRec*>(&type), index, &glyph, nullptr) == 0 &&
                glyph->format == FT_GLYPH_FORMAT_BITMAP) {
                const FT_Bitmap& b = reinterpret_cast<FT_BitmapGlyph>(glyph)->bitmap;
                if (b.buffer != nullptr)
                    ink += b.buffer[(b.rows / 2) * unsigned(b.pitch) + b.width / 2];
            }
        }
        benchmark::DoNotOptimize(ink);
    }
    // Takes the caches and the faces with it, so it has to run before the library goes.
    FTC_Manager_Done(manager);
    DestroyFreeTypeLibrary(library);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRequests);
}

// Style s of request i: 0 bold, 1 italic, 2 rotated by 30 degrees.
CFloatMatrix Rotation()
{
    const float c = float(std::cos(30 * kPi / 180));
    const float s = float(std::sin(30 * kPi / 180));
    return CFloatMatrix{c, s, -s, c, 0, 0};
}

void VelmGlyphStyledOurs(benchmark::State& state)
{
    VelmFonts fonts;
    if (!fonts.ok) {
        state.SkipWithError("the Debian fonts cannot be opened");
        return;
    }
    XEKFontRequest bold, italic, plain;
    bold.key = italic.key = plain.key = fonts.cjkKey;
    bold.size = italic.size = plain.size = kPixels;
    bold.style = kXEKStyleBold;
    bold.weight = 700;
    italic.style = kXEKStyleItalic;
    // The same 12 degrees as the slant matrix of the FreeType side; change both together.
    italic.italicAngle = 12;
    const CFloatMatrix identity;
    const CFloatMatrix rotation = Rotation();
    for (auto _ : state) {
        uint64_t ink = 0;
        // Covers U+4E00 to U+680A. The lock is held for the three styles of one character.
        for (int c = 0; c < kStyledCharacters; ++c) {
            CRWLockGuard hold(fonts.cache.GetLock(), CRWLockGuard::kWrite);
            for (int s = 0; s < 3; ++s) {
                XEKGlyphBitmap bitmap;
                // Rotation is no style of the request: the plain request is used and the matrix
                // argument turns the glyph.
                const XEKFontRequest& request = s == 0 ? bold : s == 1 ? italic : plain;
                if (fonts.cache.CharBitmap(request, 0x4E00 + c, s == 2 ? rotation : identity, true, false, 0,
                                           &bitmap, nullptr, nullptr) == 0 &&
                    bitmap.buffer != nullptr)
                    ink += bitmap.buffer[(bitmap.rows / 2) * bitmap.pitch + bitmap.width / 2];
                CXEKFontCache::FreeGlyphBitmap(&bitmap);
            }
        }
        benchmark::DoNotOptimize(ink);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStyledCharacters * 3);
}

void VelmGlyphStyledRef(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (CreateFreeTypeLibrary(&library) != 0 || FT_New_Face(library, kCjkPath, 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, kPixels, kPixels) != 0) {
        state.SkipWithError("the Debian fonts cannot be opened");
        return;
    }
    // FT_LOAD_RENDER is left out because the outline has to be changed before it is rasterised.
    // FT_LOAD_NO_BITMAP matters too, as an embedded bitmap would bring no outline to change.
    const FT_Int32 flags = FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    // In 16.16 fixed point, tan 12° is 13930, so x grows by about 0.21 of y: a point 18 pixels up
    // moves right by about 3.8 pixels.
    const FT_Matrix slant{0x10000, FT_Fixed(std::tan(12 * kPi / 180) * 65536), 0, 0x10000};
    const double c30 = std::cos(30 * kPi / 180), s30 = std::sin(30 * kPi / 180);
    const FT_Matrix rotation{FT_Fixed(c30 * 65536), FT_Fixed(s30 * 65536), FT_Fixed(-s30 * 65536),
                             FT_Fixed(c30 * 65536)};
    for (auto _ : state) {
        uint64_t ink = 0;
        for (int c = 0; c < kStyledCharacters; ++c) {
            const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(0x4E00 + c));
            for (int s = 0; s < 3; ++s) {
                // Loaded anew for each style, since emboldening, transforming and rendering all
                // change the glyph slot in place.
                if (FT_Load_Glyph(face, index, flags) != 0)
                    continue;
                FT_Outline* outline = &face->glyph->outline;
                if (s == 0) {
                    // The em size in 26.6 units: 18 pixels give 1152. The strength is then 300 *
                    // (1152 / 72) / 100 = 48, three quarters of a pixel. The divisions are integer
                    // ones, so regrouping them can change the result.
                    const FT_Pos em = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale);
                    FT_Outline_Embolden(outline, 300 * (em / 72) / 100);
                } else {
                    FT_Outline_Transform(outline, s == 1 ? &slant : &rotation);
                }
                // The bitmap belongs to the face's slot and lasts until the next load, so nothing
                // is freed here.
                if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                    const FT_Bitmap& b = face->glyph->bitmap;
                    if (b.buffer != nullptr)
                        ink += b.buffer[(b.rows / 2) * unsigned(b.pitch) + b.width / 2];
                }
            }
        }
        benchmark::DoNotOptimize(ink);
    }
    FT_Done_Face(face);
    DestroyFreeTypeLibrary(library);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStyledCharacters * 3);
}

} // namespace

// The time shown is for a whole iteration of 100,000 bitmaps: 10 ms would mean 100 ns per bitmap.
BENCHMARK(VelmGlyphBitmapsOurs)->Name("VelmGlyphBitmaps/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(VelmGlyphBitmapsRef)->Name("VelmGlyphBitmaps/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(VelmGlyphStyledOurs)->Name("VelmGlyphStyled/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(VelmGlyphStyledRef)->Name("VelmGlyphStyled/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
