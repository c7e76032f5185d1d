// TextRunGlyphs: the text units of the 50 generated text pages (the book of
// VelmTextPages: positioned runs in English on DejaVu Sans and in Chinese on
// WenQuanYi Zen Hei, both embedded as subsets, 9 to 14 points, some with
// Kerning and glyph transforms) drawn through CXEKTextUnit::Draw at 150 dpi
// on a 1536 x 2048 buffer, with the book opened, the fonts realised and the
// runs laid out before timing and the text gamma 1. Against the same glyphs
// at the same device positions and in the same colours shown by
// cairo_show_glyphs, with cairo faces over FreeType faces of the same
// embedded font programs. Each side clears the page's pixels before drawing
// it.
#include "Engine/VELM/PageContent/Units/TextUnit.h"

#include <benchmark/benchmark.h>

#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/ColorValue.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Font/FreeTypeLibrary.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/GlyphPainter.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/VelmTwinPages.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kTargetWidth = 1536;
constexpr int kTargetHeight = 2048;
constexpr double kDpi = 150;
constexpr double kMillimetresPerInch = 25.4;

// A text unit placed on its page: the page object's matrix on the page
// matrix, and its draw parameter.
struct PlacedText {
    CXEKTextUnit* unit = nullptr;
    CFloatMatrix matrix;
    const CXEKDrawParam* drawParam = nullptr;
};

// What cairo shows for one placed unit: its face, em in pixels, colour and
// glyphs at their device positions.
struct CairoRun {
    int face = 0;
    double pixels = 0;
    double rgb[3] = {0, 0, 0};
    std::vector<cairo_glyph_t> glyphs;
};

// Takes the glyphs layout hands to a painter: the glyph the unit's face
// draws for each, at its device position.
class GlyphRecorder final : public CXEKGlyphPainter {
public:
    GlyphRecorder(CXEKTextState* state, const CFloatMatrix& matrix, CXEKFontCache* cache,
                  std::vector<cairo_glyph_t>* glyphs)
        : CXEKGlyphPainter(state, matrix, nullptr), m_cache(cache), m_glyphs(glyphs)
    {
    }
    int DrawGlyph(double x, double y, int character, const XEKGlyphRecord& glyph, bool vertical) override
    {
        CDoubleVector origin{x, y};
        CFloatMatrix::TransformPoint(m_textMatrix, origin);
        unsigned long index = static_cast<unsigned long>(glyph.glyphIndex);
        if (index == 0 && m_cache->SelectFace(m_state->fontInfo.key) != 0)
            index = m_cache->LookupGlyph(character, vertical, nullptr);
        m_glyphs->push_back({index, origin.x, origin.y});
        return EngineResult::kOk;
    }

private:
    CXEKFontCache* m_cache;
    std::vector<cairo_glyph_t>* m_glyphs;
};

// The generated text book opened once for the process, its pages held with
// their text units placed, and what cairo shows of each page.
struct TextBook {
    ScratchFolder folder;
    std::unique_ptr<CXEKVELMFile> file;
    IXEKDoc* opened = nullptr;
    CXEKDoc* doc = nullptr;
    std::vector<CXEKPage*> held;
    std::vector<std::vector<PlacedText>> pages;
    std::vector<std::vector<CairoRun>> cairoPages;
    // The cache's faces the units draw with (their embedded programs), in
    // the order cairo's faces are made.
    std::vector<const XEKFaceEntry*> faces;
    int pageWidth = 0;
    int pageHeight = 0;
    int64_t glyphsPerPass = 0;
    bool ok = false;
    // Why the book is not at hand, for the skip message.
    std::string why = "the text book cannot be made (DejaVu Sans or WenQuanYi Zen Hei missing)";

    TextBook()
    {
        const std::string path = folder.Join("text.velm");
        if (WriteVelmTextBook(path, "", kVelmTextPages, kVelmTextSeed) != 0)
            return;
        why = "the text book does not open";
        file = std::make_unique<CXEKVELMFile>(CWideString(L"/tmp/"), CWideString(L"/tmp/"), CWideString());
        const std::wstring wide(path.begin(), path.end());
        if (file->Open(wide.c_str(), 0) != 0 || file->OpenDocument(&opened, 0, nullptr) != 0)
            return;
        doc = dynamic_cast<CXEKDoc*>(opened);
        if (doc == nullptr || doc->GetPageCountValue() != uint32_t(kVelmTextPages))
            return;
        CXEKFontCache* cache = doc->GetContext()->GetFontCache();
        if (cache == nullptr)
            return;
        why = "a page of the text book does not load";
        const double scale = doc->GetUnit() / kMillimetresPerInch * kDpi;
        const CFloatMatrix pageMatrix{float(scale), 0, 0, float(scale), 0, 0};
        for (uint32_t n = 1; n <= uint32_t(kVelmTextPages); ++n) {
            auto* page = static_cast<CXEKPage*>(doc->GetPage(n));
            if (page == nullptr)
                return;
            held.push_back(page);
            CDoubleRect box;
            if (page->LoadContent(3) != 0 || page->GetPageBox(1, &box) != 0 || page->GetContent() == nullptr)
                return;
            pageWidth = std::max(pageWidth, int(std::ceil(box.right * scale)));
            pageHeight = std::max(pageHeight, int(std::ceil(box.bottom * scale)));
            std::unique_ptr<CXEKPageObjectIterator> iterator(page->GetContent()->CreateIterator(kXEKKindText));
            if (iterator == nullptr)
                return;
            std::vector<PlacedText> placed;
            std::vector<CairoRun> runs;
            while (iterator->Next()) {
                CXEKPageObject* object = iterator->GetObject();
                auto* unit = object != nullptr ? dynamic_cast<CXEKTextUnit*>(object->GetUnit()) : nullptr;
                if (unit == nullptr)
                    continue;
                PlacedText text{unit, CFloatMatrix(), object->GetDrawParam()};
                CFloatMatrix m = pageMatrix;
                if (object->offset[0] != 0 || object->offset[1] != 0) {
                    const CFloatMatrix shift{1, 0, 0, 1, float(object->offset[0]), float(object->offset[1])};
                    CFloatMatrix::Concat(shift, pageMatrix, m);
                }
                CFloatMatrix::Concat(object->GetCTM(), m, text.matrix);
                CairoRun run;
                if (!Record(cache, text, &run)) {
                    why = "a font of the text book is not realised";
                    return;
                }
                placed.push_back(text);
                glyphsPerPass += int64_t(run.glyphs.size());
                runs.push_back(std::move(run));
            }
            pages.push_back(std::move(placed));
            cairoPages.push_back(std::move(runs));
        }
        why = "the pages do not fit the buffer or hold no glyph";
        ok = pageWidth > 0 && pageWidth <= kTargetWidth && pageHeight > 0 && pageHeight <= kTargetHeight &&
             glyphsPerPass > 0;
    }

    ~TextBook()
    {
        for (CXEKPage* page : held)
            doc->ReleasePage(page);
        if (opened != nullptr)
            file->CloseDocument(opened);
    }

    // Realises the unit's font, lays its runs out and records the glyphs
    // and colour cairo is to show; false when the face is not at hand.
    bool Record(CXEKFontCache* cache, const PlacedText& text, CairoRun* run)
    {
        CXEKTextUnit* unit = text.unit;
        CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
        CXEKTextState state;
        state.FromTextUnit(unit);
        if (unit->GetFont() == nullptr || unit->GetFont()->Realize(cache, &state.fontInfo) != 0)
            return false;
        const XEKFaceEntry* entry = cache->FindFace(state.fontInfo.key);
        if (entry == nullptr)
            return false;
        auto known = std::find(faces.begin(), faces.end(), entry);
        if (known == faces.end())
            known = faces.insert(faces.end(), entry);
        run->face = int(known - faces.begin());
        run->pixels = unit->GetEmSize() * std::hypot(double(text.matrix.a), double(text.matrix.b));
        if (text.drawParam != nullptr && text.drawParam->GetFillColor() != nullptr) {
            int alpha = 0, red = 0, green = 0, blue = 0;
            text.drawParam->GetFillColor()->GetARGB(&alpha, &red, &green, &blue);
            run->rgb[0] = red / 255.0;
            run->rgb[1] = green / 255.0;
            run->rgb[2] = blue / 255.0;
        }
        GlyphRecorder recorder(&state, text.matrix, cache, &run->glyphs);
        const bool vertical = unit->IsVertical();
        for (CXEKTextCode* code = unit->firstTextCode; code != nullptr; code = code->next)
            CXEKTextUnit::LayoutTextCode(unit, &recorder, code, text.matrix, false, vertical, nullptr, nullptr);
        return true;
    }
};

TextBook& Book()
{
    static TextBook book;
    return book;
}

struct Target {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kTargetWidth) * kTargetHeight, 0xFFFFFFFF);
    __EK_BITMAPBUFFER_DEV buffer{kTargetWidth,
                                 kTargetHeight,
                                 kBitmapFormatOpaque,
                                 kTargetWidth * 4,
                                 96,
                                 reinterpret_cast<unsigned char*>(pixels.data())};

    // The page's pixels back to white before it is drawn.
    void ClearPage(int width, int height)
    {
        for (int y = 0; y < height; ++y)
            std::fill_n(pixels.begin() + ptrdiff_t(y) * kTargetWidth, width, 0xFFFFFFFFu);
    }
};

void TextRunGlyphsOurs(benchmark::State& state)
{
    TextBook& book = Book();
    if (!book.ok) {
        state.SkipWithError(book.why.c_str());
        return;
    }
    Target target;
    CDrawDevice device;
    device.AttachTarget(1, &target.buffer, 0, nullptr, nullptr);
    device.SetRenderFlags(CDrawDevice::kFlagFilterBitmaps | CDrawDevice::kFlagAntiAlias |
                          CDrawDevice::kFlagPathAntiAlias);
    device.SetTextGamma(1.0);
    for (auto _ : state) {
        for (const auto& page : book.pages) {
            target.ClearPage(book.pageWidth, book.pageHeight);
            for (const PlacedText& text : page)
                text.unit->Draw(&device, text.matrix, text.drawParam);
        }
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * book.glyphsPerPass);
}

// FreeType faces of the embedded programs and cairo faces over them, made
// once and kept for the process: cairo keeps scaled fonts of a face alive
// after the last user.
struct CairoFaces {
    FT_Library library = nullptr;
    std::vector<FT_Face> faces;
    std::vector<cairo_font_face_t*> cairoFaces;
    bool ok = false;

    explicit CairoFaces(const std::vector<const XEKFaceEntry*>& entries)
    {
        if (CreateFreeTypeLibrary(&library) != 0)
            return;
        for (const XEKFaceEntry* entry : entries) {
            FT_Face face = nullptr;
            const int opened =
                entry->programData != nullptr
                    ? FT_New_Memory_Face(library, entry->programData, entry->programSize, entry->faceIndex, &face)
                    : FT_New_Face(library, entry->narrowPath.c_str(), entry->faceIndex, &face);
            if (opened != 0)
                return;
            faces.push_back(face);
            cairoFaces.push_back(cairo_ft_font_face_create_for_ft_face(face, 0));
        }
        ok = !faces.empty();
    }
};

void TextRunGlyphsRef(benchmark::State& state)
{
    TextBook& book = Book();
    if (!book.ok) {
        state.SkipWithError(book.why.c_str());
        return;
    }
    static CairoFaces* shared = new CairoFaces(book.faces);
    if (!shared->ok) {
        state.SkipWithError("the embedded fonts do not open in FreeType");
        return;
    }
    Target target;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.pixels.data()), CAIRO_FORMAT_ARGB32,
                                            kTargetWidth, kTargetHeight, kTargetWidth * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    for (auto _ : state) {
        for (const auto& page : book.cairoPages) {
            target.ClearPage(book.pageWidth, book.pageHeight);
            cairo_surface_mark_dirty(surface);
            for (const CairoRun& run : page) {
                cairo_set_source_rgb(cr, run.rgb[0], run.rgb[1], run.rgb[2]);
                cairo_set_font_face(cr, shared->cairoFaces[size_t(run.face)]);
                cairo_set_font_size(cr, run.pixels);
                cairo_show_glyphs(cr, run.glyphs.data(), int(run.glyphs.size()));
            }
            cairo_surface_flush(surface);
        }
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * book.glyphsPerPass);
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(TextRunGlyphsOurs)->Name("TextRunGlyphs/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(TextRunGlyphsRef)->Name("TextRunGlyphs/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
