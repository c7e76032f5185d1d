// TextRunGlyphs: 8 pages of positioned text runs (English on DejaVu Sans,
// Chinese on WenQuanYi Zen Hei, 9 to 14 points, some with kerning gaps and
// glyph groups) drawn at 150 dpi on a 1536 x 2048 page through
// CXEKTextUnit::Draw, with the fonts realised and the runs laid out before
// timing and the text gamma 1, against the same glyphs at the same device
// positions shown by cairo_show_glyphs with cairo faces over FreeType faces
// of the same files.
#include "Engine/VELM/PageContent/TextUnit.h"

#include <benchmark/benchmark.h>

#include <cairo-ft.h>
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchCjkText.h"
#include "BenchRandom.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Font/FreeTypeLibrary.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/FontCache.h"

namespace {

constexpr int kPageWidth = 1536;
constexpr int kPageHeight = 2048;
constexpr int kPages = 8;
constexpr double kScale = 150.0 / 72.0;
const char* const kLatinPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kCjkPath = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

std::wstring Wide(const char* s) { return std::wstring(s, s + std::char_traits<char>::length(s)); }

// The pages as text units over a document in points, laid out once.
struct TextPages {
    CFontRegistry registry;
    CXEKDocContext context{L"/tmp/"};
    CXEKFont latin, cjk;
    std::vector<std::vector<std::unique_ptr<CXEKTextUnit>>> pages;
    CFloatMatrix matrix;
    bool ok = false;

    TextPages()
    {
        registry.RegisterFontFile(L"DejaVu Sans", Wide(kLatinPath).c_str());
        registry.RegisterFontFile(L"WenQuanYi Zen Hei", Wide(kCjkPath).c_str());
        context.SetUnit(25.4 / 72.0);
        if (context.CreateFontManager() != 0)
            return;
        CXEKFontCache* cache = context.GetFontCache();
        cache->SetRegistry(&registry);
        CXEKFont* fonts[2] = {&latin, &cjk};
        const wchar_t* names[2] = {L"DejaVu Sans", L"WenQuanYi Zen Hei"};
        for (int i = 0; i < 2; ++i) {
            fonts[i]->SetContext(&context);
            fonts[i]->id = i + 1;
            fonts[i]->fontName = names[i];
            cache->RegisterFont(fonts[i]);
        }
        matrix.a = matrix.d = float(kScale);
        const std::string words = "The quick brown fox jumps over the lazy dog while the reader lays out pages, "
                                  "measures every glyph and draws text with care. ";
        BenchRandom r{53};
        size_t latinAt = 0, cjkAt = 0;
        for (int p = 0; p < kPages; ++p) {
            std::vector<std::unique_ptr<CXEKTextUnit>> units;
            double y = 40;
            while (y < 940) {
                const bool chinese = r.Next() % 3 == 0;
                auto unit = std::make_unique<CXEKTextUnit>();
                unit->SetContext(&context);
                unit->fontResource = chinese ? &cjk : &latin;
                unit->fontResource->GetInfo(&unit->fontInfo);
                unit->size = 9 + r.Next() % 6;
                unit->fontInfo.size = unit->size;
                auto* run = new CXEKTextCode;
                run->x = 36;
                run->y = y + unit->size;
                const int length = chinese ? int(640 / unit->size) : int(1150 / unit->size);
                std::wstring text;
                for (int i = 0; i < length; ++i) {
                    text += chinese ? wchar_t(BenchCjkText()[cjkAt++ % BenchCjkText().size()])
                                    : wchar_t(words[latinAt++ % words.size()]);
                }
                run->text = text.c_str();
                if (r.Next() % 4 == 0) {
                    run->positionEntries = new std::vector<XEKPositionEntry>;
                    for (int i = 3; i < length; i += 7)
                        run->positionEntries->push_back({i, int32_t(r.Next() % 200) - 100, false, 0});
                }
                if (!chinese && r.Next() % 4 == 0) {
                    // A glyph group: a letter drawn by its glyph index with an
                    // adjustment, as ligature and kerning tools write them.
                    run->glyphTable = new XEKCharGlyphs[size_t(length)];
                    for (int i = 5; i < length; i += 11) {
                        run->glyphTable[i].record.glyphIndex = 36 + int(r.Next() % 26);
                        run->glyphTable[i].record.advanceAdjust = 20;
                    }
                }
                unit->firstTextCode = run;
                unit->textCodeCount = 1;
                CXEKTextUnit::RelayoutAll(unit.get());
                units.push_back(std::move(unit));
                y += 9 + 14 * 1.2 - 9 + r.Next() % 4;
            }
            pages.push_back(std::move(units));
        }
        ok = cache->FindFace(1) != nullptr && cache->FindFace(2) != nullptr;
    }
};

TextPages& Pages()
{
    static TextPages pages;
    return pages;
}

struct Target {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kPageWidth) * kPageHeight, 0xFFFFFFFF);
    __EK_BITMAPBUFFER_DEV buffer{kPageWidth,     kPageHeight, kBitmapFormatOpaque,
                                 kPageWidth * 4, 96,          reinterpret_cast<unsigned char*>(pixels.data())};
};

void TextRunGlyphsOurs(benchmark::State& state)
{
    TextPages& pages = Pages();
    if (!pages.ok) {
        state.SkipWithError("the Debian fonts cannot be opened");
        return;
    }
    Target target;
    CDrawDevice device;
    device.AttachTarget(1, &target.buffer, 0, nullptr, nullptr);
    device.SetRenderFlags(0x0E);
    device.SetTextGamma(1.0);
    int64_t glyphs = 0;
    for (auto _ : state) {
        for (const auto& page : pages.pages) {
            std::fill(target.pixels.begin(), target.pixels.end(), 0xFFFFFFFF);
            for (const auto& unit : page) {
                unit->Draw(&device, pages.matrix, nullptr);
                glyphs += unit->firstTextCode->text.GetLength();
            }
        }
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetItemsProcessed(glyphs);
}

// The glyphs of a page as cairo shows them: per run its face, size and the
// device positions of its glyphs.
struct CairoRun {
    int face = 0;
    double pixels = 0;
    std::vector<cairo_glyph_t> glyphs;
};

// The FreeType faces and their cairo faces, made once and kept for the
// process: cairo keeps scaled fonts of a face alive after the last user.
struct CairoFaces {
    FT_Library library = nullptr;
    FT_Face faces[2] = {};
    cairo_font_face_t* cairoFaces[2] = {};
    bool ok = false;
    CairoFaces()
    {
        ok = CreateFreeTypeLibrary(&library) == 0 && FT_New_Face(library, kLatinPath, 0, &faces[0]) == 0 &&
             FT_New_Face(library, kCjkPath, 0, &faces[1]) == 0;
        if (ok) {
            cairoFaces[0] = cairo_ft_font_face_create_for_ft_face(faces[0], 0);
            cairoFaces[1] = cairo_ft_font_face_create_for_ft_face(faces[1], 0);
        }
    }
};

void TextRunGlyphsRef(benchmark::State& state)
{
    TextPages& pages = Pages();
    static CairoFaces* shared = new CairoFaces;
    if (!pages.ok || !shared->ok) {
        state.SkipWithError("the Debian fonts cannot be opened");
        return;
    }
    FT_Face* faces = shared->faces;
    cairo_font_face_t** cairoFaces = shared->cairoFaces;
    // The same positions: the laid-out glyph origins mapped to the device.
    std::vector<std::vector<CairoRun>> runs;
    CXEKFontCache* cache = pages.context.GetFontCache();
    for (const auto& page : pages.pages) {
        std::vector<CairoRun> pageRuns;
        for (const auto& unit : page) {
            CXEKTextCode* code = unit->firstTextCode;
            CairoRun run;
            run.face = unit->fontResource == &pages.cjk ? 1 : 0;
            run.pixels = unit->GetEmSize() * kScale;
            std::vector<double> origins(2 * size_t(code->GetGlyphCount()));
            uint32_t count = code->GetGlyphCount();
            {
                CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
                CXEKTextUnit::LayoutTextCode(unit.get(), nullptr, code, pages.matrix, true, false, origins.data(),
                                             &count);
            }
            for (uint32_t i = 0; i < count; ++i) {
                const XEKCharGlyphs* table = code->glyphTable != nullptr ? &code->glyphTable[i] : nullptr;
                const unsigned long index = table != nullptr && table->record.glyphIndex != 0
                                                ? static_cast<unsigned long>(table->record.glyphIndex)
                                                : FT_Get_Char_Index(faces[run.face], FT_ULong(code->text[i]));
                run.glyphs.push_back({index, origins[2 * i] * kScale, origins[2 * i + 1] * kScale});
            }
            pageRuns.push_back(std::move(run));
        }
        runs.push_back(std::move(pageRuns));
    }
    Target target;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(target.pixels.data()), CAIRO_FORMAT_ARGB32, kPageWidth, kPageHeight,
        kPageWidth * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    int64_t glyphs = 0;
    for (auto _ : state) {
        for (const auto& page : runs) {
            std::fill(target.pixels.begin(), target.pixels.end(), 0xFFFFFFFF);
            cairo_surface_mark_dirty(surface);
            cairo_set_source_rgb(cr, 0, 0, 0);
            for (const CairoRun& run : page) {
                cairo_set_font_face(cr, cairoFaces[run.face]);
                cairo_set_font_size(cr, run.pixels);
                cairo_show_glyphs(cr, run.glyphs.data(), int(run.glyphs.size()));
                glyphs += int64_t(run.glyphs.size());
            }
            cairo_surface_flush(surface);
        }
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetItemsProcessed(glyphs);
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(TextRunGlyphsOurs)->Name("TextRunGlyphs/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(TextRunGlyphsRef)->Name("TextRunGlyphs/ref")->Unit(benchmark::kMillisecond);
