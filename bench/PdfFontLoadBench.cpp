// PdfFontLoad: every font dictionary of lshort-zh-cn.pdf and cplusplus.pdf
// loaded: ToUnicode parsed, font programs read and registered with a fresh
// font cache; against MuPDF's pdf_load_font on the same dictionaries, its
// resource store emptied between rounds. Both open the books once
// beforehand (the engine through CDPKParser, keeping stream objects as MuPDF
// keeps every object it has parsed); the font dictionaries are loaded
// objects by then on both sides. Skipped without the corpus.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Font/Font.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "support/common/Corpus.h"
#include "support/pdf/PdfEngineScope.h"
#include "support/pdf/PdfOpenedFile.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

// Both benchmarks compare the number of opened books with this list and skip unless every one is
// there.
const char* const kBooks[] = {"lshort-zh-cn.pdf", "cplusplus.pdf"};

// The parser stays open for the whole run, so the font dictionaries found once can be loaded again
// by number in each iteration.
struct Book {
    std::string path;
    std::unique_ptr<PdfOpenedFile> file;
    std::vector<std::pair<int, int>> fonts; // the font dictionaries' numbers and generations
};

// Opens the books and collects their font dictionaries before any timing. A book that is missing
// or does not parse is left out, which makes the list shorter than the names and so skips both
// benchmarks.
struct Books {
    Books()
    {
        for (const char* name : kBooks) {
            const std::string path = CorpusDocument(name);
            if (path.empty())
                continue;
            Book book;
            book.path = path;
            book.file = std::make_unique<PdfOpenedFile>(path, 1);
            CDPKParser& parser = book.file->parser;
            if (!parser.IsOk())
                continue;
            // Object 0 is the head of the free list in a PDF cross-reference table, so the scan
            // starts at 1.
            for (int32_t number = 1; number < parser.GetSize(); ++number) {
                const DPKXrefEntry* entry = parser.GetXrefEntry(number);
                if (entry == nullptr || (entry->type != DPKXrefEntry::kInUse && entry->type != DPKXrefEntry::kCompressed))
                    continue;
                CDPKValue value, type, subtype;
                parser.LoadObject(value, number, entry->generation);
                DPKFontDictGet(type, value, DPKNames::Type);
                DPKFontDictGet(subtype, value, DPKNames::Subtype);
                // CIDFont dictionaries are descendants of a Type0 font and are reached through it,
                // so they are not loaded on their own.
                if (DPKIsNameValue(type, "Font") && !DPKIsNameValue(subtype, "CIDFontType0") &&
                    !DPKIsNameValue(subtype, "CIDFontType2"))
                    book.fonts.push_back({number, entry->generation});
            }
            list.push_back(std::move(book));
        }
    }
    // Declared before the list so that the engine is running when the constructor opens files, and
    // is still there when the books are destroyed, as members go in reverse order.
    PdfEngineScope engine{ORVIA_RESOURCE_DIR "/../"};
    std::vector<Book> list;
};

// One set for both sides, so they load the same dictionaries from the same files.
Books& TheBooks()
{
    static Books books;
    return books;
}

void PdfFontLoadOurs(benchmark::State& state)
{
    Books& books = TheBooks();
    if (books.list.size() != std::size(kBooks)) {
        state.SkipWithError("corpus missing");
        return;
    }
    // Kept across iterations, unlike the font cache, which is new for each book in each round.
    CFontRegistry registry;
    int64_t loaded = 0;
    for (auto _ : state) {
        // Reset each round, so the counter reports the fonts of one pass and does not grow with
        // the iterations.
        loaded = 0;
        for (Book& book : books.list) {
            CFontCache cache;
            cache.SetRegistry(&registry);
            cache.InitFreeType();
            CDPKParser& parser = book.file->parser;
            parser.SetFontCache(&cache);
            // Shared by the fonts of one book only, and declared after the cache so that it is
            // destroyed first.
            CDPKFontProgramMap programs;
            for (const auto& [number, generation] : book.fonts) {
                CDPKValue dict, reference;
                parser.LoadObject(dict, number, generation);
                reference.SetRef(number, generation);
                CDPKFont* font = CDPKFont::Load(&parser, "F", &programs, 0, reference, dict);
                if (font != nullptr) {
                    // The loop holds its reference just long enough to count the font, then drops
                    // it before loading the next.
                    font->AddRef();
                    loaded += font->IsLoaded() ? 1 : 0;
                    font->Release();
                }
            }
            // Teardown runs from user to owner: the font programs go first, then the cache's
            // faces, and the parser forgets the cache before it leaves scope. Otherwise the
            // parser, which outlives it, would keep a dangling pointer.
            programs.Clear();
            cache.ReleaseFaces();
            parser.SetFontCache(nullptr);
        }
    }
    state.counters["fonts"] = double(loaded);
}
BENCHMARK(PdfFontLoadOurs)->Name("PdfFontLoad/ours")->Unit(benchmark::kMillisecond);

#ifdef ORVIA_HAVE_MUPDF
// One font dictionary through pdf_load_font; false when it throws.
bool MuPdfLoadFont(fz_context* ctx, pdf_document* doc, pdf_obj* resources, int number)
{
    pdf_font_desc* font = nullptr;
    pdf_obj* dict = nullptr;
    // MuPDF reports errors through longjmp, which may lose changes to locals held in registers;
    // fz_var keeps these two valid in the always and catch blocks.
    fz_var(font);
    fz_var(dict);
    fz_try(ctx)
    {
        dict = pdf_load_object(ctx, doc, number);
        font = pdf_load_font(ctx, doc, resources, dict);
    }
    // Runs on success and on error alike. The dictionary may still be null here, which MuPDF's
    // drop functions accept.
    fz_always(ctx) { pdf_drop_obj(ctx, dict); }
    fz_catch(ctx) { font = nullptr; }
    if (font == nullptr)
        return false;
    pdf_drop_font(ctx, font);
    return true;
}

// An empty resource dictionary to pass to pdf_load_font; null when creating it throws.
pdf_obj* MuPdfNewDict(fz_context* ctx, pdf_document* doc)
{
    pdf_obj* dict = nullptr;
    fz_var(dict);
    fz_try(ctx) { dict = pdf_new_dict(ctx, doc, 1); }
    fz_catch(ctx) { dict = nullptr; }
    return dict;
}

void PdfFontLoadRef(benchmark::State& state)
{
    Books& books = TheBooks();
    if (books.list.size() != std::size(kBooks)) {
        state.SkipWithError("corpus missing");
        return;
    }
    // With no size limit the store evicts nothing during a round, so it is emptied only where the
    // loop does so.
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    if (ctx == nullptr) {
        state.SkipWithError("no MuPDF context");
        return;
    }
    fz_set_warning_callback(ctx, nullptr, nullptr);
    std::vector<pdf_document*> documents;
    for (const Book& book : books.list) {
        pdf_document* doc = nullptr;
        fz_try(ctx) { doc = pdf_open_document(ctx, book.path.c_str()); }
        fz_catch(ctx) { doc = nullptr; }
        // A failed book is kept as null, so that documents and books share the same index.
        documents.push_back(doc);
    }
    int64_t loaded = 0;
    bool failed = false;
    for (auto _ : state) {
        loaded = 0;
        for (size_t b = 0; b < books.list.size(); ++b) {
            pdf_document* doc = documents[b];
            if (doc == nullptr) {
                failed = true;
                continue;
            }
            pdf_obj* resources = MuPdfNewDict(ctx, doc);
            for (const auto& font : books.list[b].fonts)
                loaded += MuPdfLoadFont(ctx, doc, resources, font.first) ? 1 : 0;
            pdf_drop_obj(ctx, resources);
        }
        // Without this, later iterations would find the fonts in the store and measure lookups. It
        // is part of the timed loop.
        fz_empty_store(ctx);
    }
    // Documents belong to the context and must be dropped before it.
    for (pdf_document* doc : documents)
        pdf_drop_document(ctx, doc);
    fz_drop_context(ctx);
    if (failed)
        state.SkipWithError("MuPDF cannot open a book");
    state.counters["fonts"] = double(loaded);
}
BENCHMARK(PdfFontLoadRef)->Name("PdfFontLoad/ref")->Unit(benchmark::kMillisecond);
#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
