// PdfAnnotCreate: a fresh copy of pages 1-50 of the corpus's cplusplus.pdf
// (cut by qpdf) gets 20 annotations on every page through the kit's PDF
// annotation store (four each of three-line highlights, dashed underlines,
// strike-outs, 200-point drawings and notes with their pop-ups), and is
// saved incrementally; against MuPDF's library creating the same
// annotations (pdf_create_annot, quadrilaterals, ink list, colour, border,
// a Popup per note, pdf_update_annot) and saving with do_incremental.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "Classes/Annotation/PDFAnnotation.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/IDPKPage.h"
#include "Platform/Foundation/Text.h"
#include "bench/BenchPdfEngine.h"
#include "support/common/Corpus.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

// Shared by the qpdf page range, both page loops and the expected total of 50 * 4 * 5 = 1000, so a
// change here carries through to all of them.
constexpr int kPages = 50;
// Five kinds take turns by k % 5, so a page holds 4 * 5 = 20 annotations and the kinds alternate
// down it instead of coming in blocks.
constexpr int kEachKind = 4;
constexpr int kInkPoints = 200;

// The cut book beside the benchmark, made once; "" without the corpus or qpdf.
std::string CreateBase()
{
    static std::string made;
    // Set before the work starts, so a failure is remembered as well: later calls return the empty
    // path at once and do not run qpdf again.
    static bool tried = false;
    if (tried)
        return made;
    tried = true;
    const std::string corpus = CorpusDocument("cplusplus.pdf");
    const std::string folder = BesideBenchmark("..");
    if (corpus.empty() || folder.empty())
        return made;
    const std::string base = folder + "/annot-create-base.pdf";
    // Starting from --empty takes over the pages alone, without the book's outline and other
    // document-level data.
    const int cut = RunProcess({"qpdf", "--empty", "--pages", corpus, "1-" + std::to_string(kPages), "--", base});
    // qpdf exits with 3 when it wrote the output but had warnings, so that counts as success too.
    if ((cut == 0 || cut == 3) && std::filesystem::exists(base))
        made = base;
    return made;
}

// Both sides save into the file they opened, so each iteration needs the unannotated base copied
// over the last result; otherwise annotations would pile up from run to run.
std::string FreshCopy()
{
    const std::string base = CreateBase();
    if (base.empty())
        return base;
    const std::string copy = BesideBenchmark("..") + "/annot-create.pdf";
    // The error_code overload reports a failed copy here instead of throwing, and the caller sees
    // it as an empty path.
    std::error_code error;
    std::filesystem::copy_file(base, copy, std::filesystem::copy_options::overwrite_existing, error);
    return error ? std::string() : copy;
}

// Line k (0-19) of a page: a band 12 units high from y 700 down.
double LineTop(int k) { return 700.0 - k * 30.0; }

// The ink stroke of line k: 200 points in a wave across the band.
double InkX(int i) { return 72.0 + i * 2.0; }
// The wave is centred 6 below the line's top with an amplitude of 5, so it stays between top - 11
// and top - 1, inside the 12-unit band.
double InkY(int k, int i) { return LineTop(k) - 6.0 + 5.0 * std::sin(i * 0.2); }

// The kit gives the store page units: origin at the top-left corner of
// the page's visible box, y upward. Where the file's point (0, 0) lies in
// them; false when the page's box cannot be read.
bool PageOrigin(CDPKDoc& document, int number, pf::CPoint* origin)
{
    IDPKPage* page = document.GetPage(number);
    if (page == nullptr)
        return false;
    DPKRect box{};
    // A rotated page is refused as well, because the origin is a plain shift and could not express
    // a rotation.
    const bool read = page->GetBox(kDPKBoxVisible, &box) != 0 && page->GetRotation() == 0;
    // The page is given back before returning, whether or not the box was read. A false result
    // still fills in the origin, which the caller must then ignore.
    document.ReleasePage(page, 0);
    *origin = pf::MakePoint(-box.left, -box.top);
    return read;
}

// Returns the sum of what addAnnot reported, or -1 when the document does not open or a page's
// origin cannot be found; in the latter case nothing is saved.
int CreateOurs(const std::string& path)
{
    CDPKDoc document;
    const std::wstring wide = pf::ToWide(pf::FromUTF8(path));
    if (document.Open(wide.c_str(), nullptr, 0) != 1)
        return -1;
    // The store is given the document's address, so it is declared after it and thereby destroyed
    // before it.
    CMKPDFAnnotation store(&document);
    int made = 0;
    for (int page = 1; page <= kPages; ++page) {
        // The same places on the page as the reference's, which writes the
        // file's own coordinates.
        pf::CPoint o;
        if (!PageOrigin(document, page, &o))
            return -1;
        for (int k = 0; k < kEachKind * 5; ++k) {
            const double top = LineTop(k) + o.y;
            const double left = 72 + o.x;
            std::shared_ptr<CMKAnnotationObject> object;
            switch (k % 5) {
            case 0: {
                auto mark = std::make_shared<CMKAnnHighlightObject>();
                // Negative heights make each rectangle run down from its top edge. The three reach
                // 28 units below the line's top, just short of the next line, which starts 30
                // below.
                mark->setRectsArray({pf::MakeRect(left, top, 400, -10), pf::MakeRect(left, top - 10, 400, -10),
                                     pf::MakeRect(left, top - 20, 200, -8)});
                object = mark;
                break;
            }
            case 1:
            case 2: {
                // Underline and strike-out differ in class and line style only, so they are set up
                // through their common base.
                std::shared_ptr<CMKAnnLineMarkObject> mark;
                if (k % 5 == 1)
                    mark = std::make_shared<CMKAnnUnderlineObject>();
                else
                    mark = std::make_shared<CMKAnnCrosslineObject>();
                mark->setRectsArray({pf::MakeRect(left, top, 400, -12)});
                mark->setStyle(k % 5 == 1 ? kMKAnnLineStyleDash : kMKAnnLineStyleSolid);
                object = mark;
                break;
            }
            case 3: {
                auto pencil = std::make_shared<CMKAnnPencilObject>();
                std::vector<pf::CPoint> points;
                for (int i = 0; i < kInkPoints; ++i)
                    points.push_back(pf::MakePoint(InkX(i) + o.x, InkY(k, i) + o.y));
                pencil->setArrayPoints(std::move(points));
                pencil->setWidth(2);
                pencil->setColor(pf::MakeColor(0, 0, 1));
                object = pencil;
                break;
            }
            default: {
                auto note = std::make_shared<CMKAnnNoteObject>();
                note->setStrContent(u"A note on this line");
                note->setPtPosition(pf::MakePoint(480 + o.x, top - 12));
                object = note;
                break;
            }
            }
            // Page numbers count from 1 here, as in the GetPage call, while the MuPDF loop counts
            // from 0.
            object->setNPageNumber(page);
            made += store.addAnnot(object);
        }
    }
    // One save after all the pages, so an iteration's time holds a single write of the file, as on
    // the MuPDF side.
    store.saveAnnotation();
    return made;
}

void PdfAnnotCreateOurs(benchmark::State& state)
{
    BenchStartPdfEngine();
    int made = 0;
    for (auto _ : state) {
        // The copy is kept out of the timing, and so is the qpdf cut that the first call may have
        // to make.
        state.PauseTiming();
        const std::string copy = FreshCopy();
        state.ResumeTiming();
        if (copy.empty()) {
            state.SkipWithError("no copy of cplusplus.pdf: the corpus (scripts/fetch-corpus.sh) and qpdf are needed");
            return;
        }
        made = CreateOurs(copy);
    }
    // Catches a short count and the -1 of a failed run alike.
    if (made != kPages * kEachKind * 5)
        state.SkipWithError("not every annotation was made");
    state.counters["annotations"] = made;
}

#ifdef ORVIA_HAVE_MUPDF
// Filled in through a pointer, so that the cleanup and error branches of the caller's fz_try can
// reach the document and the count.
struct MupdfCreate {
    pdf_document* doc = nullptr;
    int made = 0;
};

// Has no fz_try of its own: a MuPDF error in here jumps straight to the caller's handler, which
// drops the document.
void CreateMupdfPages(fz_context* ctx, const std::string& path, MupdfCreate* c)
{
    c->doc = pdf_open_document(ctx, path.c_str());
    const float yellow[] = {1, 0.94f, 0.44f};
    const float red[] = {1, 0, 0};
    const float blue[] = {0, 0, 1};
    for (int n = 0; n < kPages; ++n) {
        pdf_page* page = pdf_load_page(ctx, c->doc, n);
        for (int k = 0; k < kEachKind * 5; ++k) {
            const float top = static_cast<float>(LineTop(k));
            pdf_annot* a = nullptr;
            switch (k % 5) {
            case 0: {
                a = pdf_create_annot(ctx, page, PDF_ANNOT_HIGHLIGHT);
                pdf_set_annot_color(ctx, a, 3, yellow);
                // Corners go upper left, upper right, lower left, lower right. The widths are 400,
                // 400 and 200 and the heights 10, 10 and 8, the same sizes as the kit's
                // rectangles.
                const fz_quad quads[] = {
                    fz_make_quad(72, top, 472, top, 72, top - 10, 472, top - 10),
                    fz_make_quad(72, top - 10, 472, top - 10, 72, top - 20, 472, top - 20),
                    fz_make_quad(72, top - 20, 272, top - 20, 72, top - 28, 272, top - 28),
                };
                pdf_set_annot_quad_points(ctx, a, 3, quads);
                pdf_set_annot_border(ctx, a, 5);
                break;
            }
            case 1:
            case 2: {
                a = pdf_create_annot(ctx, page, k % 5 == 1 ? PDF_ANNOT_UNDERLINE : PDF_ANNOT_STRIKE_OUT);
                pdf_set_annot_color(ctx, a, 3, red);
                const fz_quad quad = fz_make_quad(72, top, 472, top, 72, top - 12, 472, top - 12);
                pdf_set_annot_quad_points(ctx, a, 1, &quad);
                pdf_set_annot_border(ctx, a, 1);
                if (k % 5 == 1) {
                    // This puts a new border style dictionary in place, so the width is written
                    // again. The name D serves twice: as the value of S it means dashed, and as a
                    // key it holds the pattern, 8 on and 4 off.
                    pdf_obj* bs = pdf_dict_put_dict(ctx, pdf_annot_obj(ctx, a), PDF_NAME(BS), 3);
                    pdf_dict_put_real(ctx, bs, PDF_NAME(W), 1);
                    pdf_dict_put(ctx, bs, PDF_NAME(S), PDF_NAME(D));
                    pdf_obj* dash = pdf_dict_put_array(ctx, bs, PDF_NAME(D), 2);
                    pdf_array_push_int(ctx, dash, 8);
                    pdf_array_push_int(ctx, dash, 4);
                }
                break;
            }
            case 3: {
                a = pdf_create_annot(ctx, page, PDF_ANNOT_INK);
                std::vector<fz_point> points;
                for (int i = 0; i < kInkPoints; ++i)
                    points.push_back(fz_make_point(static_cast<float>(InkX(i)), static_cast<float>(InkY(k, i))));
                const int count = kInkPoints;
                // One stroke, so the count array has a single entry, 200, and the points lie in
                // one flat run.
                pdf_set_annot_ink_list(ctx, a, 1, &count, points.data());
                pdf_set_annot_color(ctx, a, 3, blue);
                pdf_set_annot_border(ctx, a, 2);
                break;
            }
            default: {
                a = pdf_create_annot(ctx, page, PDF_ANNOT_TEXT);
                pdf_set_annot_rect(ctx, a, fz_make_rect(480, top - 12, 509, top + 13));
                pdf_set_annot_contents(ctx, a, "A note on this line");
                // The pop-up is an annotation of its own with its own reference to drop, but it is
                // not counted: a note and its pop-up add one to the total, which keeps 20 per
                // page.
                pdf_annot* popup = pdf_create_annot(ctx, page, PDF_ANNOT_POPUP);
                pdf_set_annot_rect(ctx, popup, fz_make_rect(480, top - 12, 509, top + 13));
                pdf_set_annot_popup(ctx, a, fz_make_rect(480, top - 12, 509, top + 13));
                pdf_update_annot(ctx, popup);
                pdf_drop_annot(ctx, popup);
                break;
            }
            }
            // Comes after all the properties are set, because this is where MuPDF builds the
            // appearance from them.
            pdf_update_annot(ctx, a);
            pdf_drop_annot(ctx, a);
            ++c->made;
        }
        fz_drop_page(ctx, &page->super);
    }
    pdf_write_options options = pdf_default_write_options;
    // An incremental save appends to the existing file, so the path has to be the one the document
    // was opened from.
    options.do_incremental = 1;
    pdf_save_document(ctx, c->doc, path.c_str(), &options);
}
#endif

void PdfAnnotCreateRef(benchmark::State& state)
{
#ifdef ORVIA_HAVE_MUPDF
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    // Swallows warnings, so that printing them neither clutters the results nor adds to the time.
    fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string copy = FreshCopy();
        state.ResumeTiming();
        if (copy.empty()) {
            state.SkipWithError("no copy of cplusplus.pdf: the corpus (scripts/fetch-corpus.sh) and qpdf are needed");
            // Leaves the loop without returning, so the context is still dropped. The count check
            // below then fails too, but the benchmark library keeps the first message.
            break;
        }
        MupdfCreate c;
        // The pointer itself does not change inside fz_try, so it can still be relied on after an
        // error has jumped out.
        MupdfCreate* held = &c;
        fz_try(ctx) { CreateMupdfPages(ctx, copy, held); }
        // Runs after success and failure alike. Closing the document is thus timed, as it is for
        // the kit, whose document closes when CreateOurs returns.
        fz_always(ctx) { pdf_drop_document(ctx, held->doc); }
        fz_catch(ctx) { held->made = -1; }
        made = held->made;
    }
    fz_drop_context(ctx);
    if (made != kPages * kEachKind * 5)
        state.SkipWithError("MuPDF did not make every annotation");
    state.counters["annotations"] = made;
#else
    state.SkipWithError("built without MuPDF");
#endif
}

} // namespace

BENCHMARK(PdfAnnotCreateOurs)->Name("PdfAnnotCreate/ours")->Unit(benchmark::kMillisecond);
// Registered in builds without MuPDF as well, where it shows up as skipped with the reason.
BENCHMARK(PdfAnnotCreateRef)->Name("PdfAnnotCreate/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
