// GlyphBitmapCached: 100,000 glyph bitmap requests at 18 pixels over a
// 3,000-character Chinese text, through the font cache, against FreeType's
// cache subsystem called directly (charmap cache and image cache holding
// rendered glyphs), both on the resource folder's Song face.
#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Font/FreeTypeLibrary.h"
#include "Engine/Render/Font/ResourceFonts.h"

#include <benchmark/benchmark.h>

#include "bench/BenchCjkText.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kRequests = 100000;
constexpr int kPixels = 18;

// The installed file behind the resource folder's "SimSun".
std::string SongFontPath()
{
    for (size_t i = 0; i < kResourceFontRowCount; ++i) {
        if (std::wcscmp(kResourceFontRows[i].name, L"SimSun") == 0) {
            return std::string("/usr/share/fonts/") + kResourceFontRows[i].source;
        }
    }
    return std::string();
}

const std::vector<int>& Text() { return BenchCjkText(); }

void GlyphBitmapCachedOurs(benchmark::State& state)
{
    const std::string path = SongFontPath();
    const std::wstring widePath(path.begin(), path.end());
    CFontRegistry registry;
    registry.RegisterFontFile(L"SimSun", widePath.c_str());
    CFontCache cache;
    cache.SetRegistry(&registry);
    cache.InitFreeType();
    CWideString name(L"SimSun");
    int style = 0;
    // As the reader sets it up: the face is also the default of its charset.
    if (!cache.ResolveFont(name, &style, 134, 1, 1) || !cache.SetDefaultFontForCharset(L"SimSun", 134)) {
        state.SkipWithError("the Song face cannot be opened");
        return;
    }
    GlyphFontRequest font;
    font.fontName = L"SimSun";
    font.fontId = 1;
    font.sizeX = kPixels;
    font.sizeY = kPixels;
    const std::vector<int>& text = Text();
    for (auto _ : state) {
        uint64_t ink = 0;
        for (int i = 0; i < kRequests; ++i) {
            GlyphRequest glyph;
            glyph.unicode = glyph.code = text[static_cast<size_t>(i) % text.size()];
            GlyphBitmapView view;
            double left = 0, top = 0;
            cache.GetGlyphBitmapLocked(font, glyph, 1, &view, &left, &top, 1);
            if (view.pixels != nullptr) {
                ink += view.pixels[(view.rows / 2) * view.pitch + view.width / 2];
            }
            CFontCache::FreeGlyphHandles(&view);
        }
        benchmark::DoNotOptimize(ink);
    }
    cache.ReleaseFaces();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRequests);
}

FT_Error RequestFace(FTC_FaceID, FT_Library library, FT_Pointer data, FT_Face* face)
{
    return FT_New_Face(library, static_cast<const char*>(data), 0, face);
}

void GlyphBitmapCachedRef(benchmark::State& state)
{
    std::string path = SongFontPath();
    FT_Library library = nullptr;
    FTC_Manager manager = nullptr;
    FTC_CMapCache cmaps = nullptr;
    FTC_ImageCache images = nullptr;
    // The same zero-filled library as the font cache's: with FreeType's own
    // allocator the image cache misses at random (see FreeTypeLibrary.h).
    if (CreateFreeTypeLibrary(&library) != 0 ||
        FTC_Manager_New(library, 4, 10, 1000000, &RequestFace, path.data(), &manager) != 0 ||
        FTC_CMapCache_New(manager, &cmaps) != 0 || FTC_ImageCache_New(manager, &images) != 0) {
        state.SkipWithError("FreeType's cache cannot start");
        return;
    }
    // Any non-null id names the one face.
    const FTC_FaceID faceId = &path;
    FTC_ImageTypeRec type;
    type.face_id = faceId;
    type.width = kPixels;
    type.height = kPixels;
    type.flags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER;
    const std::vector<int>& text = Text();
    for (auto _ : state) {
        uint64_t ink = 0;
        for (int i = 0; i < kRequests; ++i) {
            const FT_UInt index = FTC_CMapCache_Lookup(
                cmaps, faceId, -1, static_cast<FT_UInt32>(text[static_cast<size_t>(i) % text.size()]));
            FT_Glyph glyph = nullptr;
            if (FTC_ImageCache_Lookup(images, &type, index, &glyph, nullptr) == 0 &&
                glyph->format == FT_GLYPH_FORMAT_BITMAP) {
                const FT_Bitmap& b = reinterpret_cast<FT_BitmapGlyph>(glyph)->bitmap;
                if (b.buffer != nullptr) {
                    ink += b.buffer[(b.rows / 2) * static_cast<unsigned>(b.pitch) + b.width / 2];
                }
            }
        }
        benchmark::DoNotOptimize(ink);
    }
    FTC_Manager_Done(manager);
    DestroyFreeTypeLibrary(library);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRequests);
}

} // namespace

BENCHMARK(GlyphBitmapCachedOurs)->Name("GlyphBitmapCached/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(GlyphBitmapCachedRef)->Name("GlyphBitmapCached/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
