// Annotations of a real book with 10,000 more added: annots.pdf in the build
// folder is pages 1-50 of the corpus's cplusplus.pdf (cut by qpdf, without
// object streams) and, as an incremental update written with the test
// builder, 200 annotations on each page, every subtype in turn, each with a
// normal appearance stream; 100 of them are FileAttachments of 64 KiB.
//
//   PdfAnnotList: the book opened, every page's list built and every field
//   read, the attached files decoded, against MuPDF reading the same
//   (pdf_first_annot / pdf_next_annot, the fields of each type, the embedded
//   files' contents).
//   PdfRenderAnnots: `orvia render annots.pdf --pages 1-20 --dpi 150` to
//   PGM against `mutool draw -r 150 -c gray`, whole processes.
//   PdfAnnotEditSave: a fresh copy of the book opened, every highlight of
//   pages 1-20 given a colour, contents and border width and its appearance
//   drawn again (removed, begun, the reading kit's highlight pattern), and
//   the copy saved incrementally; against MuPDF making the same edits
//   (pdf_set_annot_color, _contents, _border, pdf_update_annot redrawing the
//   appearance) and saving with do_incremental.
//   AnnotAppearanceBuild: 1,000,000 builder operations in the highlight and
//   ink patterns (q gs rg m l h f w d S Q; highlights of six lines, strokes
//   of forty points) into one appearance, against
//   fz_append_printf writing the same operators and numbers into a
//   fz_buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/AnnotEditor.h"
#include "Engine/PDF/Annot/AnnotList.h"
#include "Engine/PDF/Annot/Annotation.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Parser/Parser.h"
#include "bench/BenchPdfEngine.h"
#include "support/common/Corpus.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfFileBuilder.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

// Makes a book full of annotations once per process and measures reading, rendering and editing
// it, then measures writing appearance content into a small document built in memory. AnnotsBook
// returns the path of the shared book, or an empty string that makes the benchmarks skip. Reading
// and rendering leave the book alone, while the editing pair works on a copy that EditCopy
// replaces before each round, since the save goes back into the file that was opened. The MuPDF
// reading and editing passes run inside fz_try and report failure as -1, the value the engine's
// passes use too.
constexpr int kPages = 50;
constexpr int kPerPage = 200;
// Two a page over 50 pages. AnnotsBook stops making attachments at this count, so more pages would
// not bring more of them.
constexpr int kAttachments = 100;
constexpr size_t kAttachmentBytes = 64 * 1024;

// The annotation's index modulo 20 picks the entry. As 200 is a multiple of 20, each page starts
// again at Text and has ten places for each subtype. The two attachments of a page stand at places
// 7 and 107, which would both have been a Stamp, so eight stamps remain.
const char* const kSubtypes[] = {"Text",   "FreeText", "Highlight", "Underline", "Squiggly", "StrikeOut",
                                 "Caret",  "Stamp",    "Ink",       "Line",      "Square",   "Circle",
                                 "Polygon", "PolyLine", "Sound",    "Movie",     "Screen",   "Watermark",
                                 "Popup",  "Link"};

std::string ReadBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string. Binary mode matters, because these bytes
    // are copied into the new book and cross-reference offsets count them.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Num(double v)
{
    char text[32];
    // Six significant digits are enough here: the annotations' coordinates are whole numbers up to
    // 734. From a million on, %g would switch to an exponent, which PDF numbers do not have.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The dictionary entries of annotation i of a subtype over the rectangle
// x0 y0 x1 y1 (20 x 10 units), without Subtype, Rect and AP.
std::string KindEntries(const std::string& subtype, double x0, double y0, double x1, double y1, int i)
{
    // The corners go top left, top right, bottom left, bottom right, not round the edge. For the
    // rectangle 20 40 40 50 this gives "20 50 40 50 20 40 40 40". DrawHighlight depends on this
    // order.
    const std::string quad = Num(x0) + " " + Num(y1) + " " + Num(x1) + " " + Num(y1) + " " + Num(x0) + " " +
                             Num(y0) + " " + Num(x1) + " " + Num(y0);
    // The author's name repeats after seven annotations, while NM carries the index and so is
    // unique in the added set. Movie, Screen, Watermark, Link and Popup do without these shared
    // entries.
    const std::string common = "/T(Reviewer " + std::to_string(i % 7) + ")/CreationDate(D:20240102030405Z)" +
                               "/M(D:20240102030405Z)/NM(a" + std::to_string(i) + ")";
    if (subtype == "Text")
        return common + "/Contents(A note on this line)/Name/Comment/State(Accepted)/C[1 1 0]";
    if (subtype == "FreeText")
        return common + "/Contents(Free text)/DA(/Helv 8 Tf 0 g)/Q 1/BS<</W 1>>/RD[1 1 1 1]";
    if (subtype == "Highlight" || subtype == "Underline" || subtype == "Squiggly" || subtype == "StrikeOut")
        return common + "/C[1 0.8 0]/QuadPoints[" + quad + "]";
    if (subtype == "Caret")
        return common + "/Sy/P/RD[0 0 0 0]";
    if (subtype == "Stamp")
        return common + "/Name/Approved";
    if (subtype == "Ink")
        return common + "/InkList[[" + Num(x0) + " " + Num(y0) + " " + Num(x1) + " " + Num(y1) + " " + Num(x0) +
               " " + Num(y1) + "]]/BS<</W 2>>";
    if (subtype == "Line")
        return common + "/L[" + Num(x0) + " " + Num(y0) + " " + Num(x1) + " " + Num(y1) + "]/LE[/None/OpenArrow]";
    if (subtype == "Square" || subtype == "Circle")
        return common + "/IC[0 0 1]/BE<</S/C/I 1>>";
    if (subtype == "Polygon" || subtype == "PolyLine")
        return common + "/Vertices[" + Num(x0) + " " + Num(y0) + " " + Num(x1) + " " + Num(y0) + " " + Num(x1) +
               " " + Num(y1) + "]/IC[0.5]";
    if (subtype == "Sound")
        return common + "/Name/Mic";
    if (subtype == "Movie")
        return "/T(Clip)/Movie<</F(clip.mov)/Aspect[4 3]>>";
    if (subtype == "Screen")
        return "/A<</S/Rendition/R<</C<</D<</F(clip.mp4)>>>>>>>>";
    if (subtype == "Watermark")
        return "/FixedPrint<</Matrix[1 0 0 1 0 0]/H 0.5/V 0.5>>";
    if (subtype == "Link")
        return "/A<</S/URI/URI(https://example.org/" + std::to_string(i) + ")>>";
    // Of the listed subtypes only Popup gets here. FileAttachment does too, but AnnotsBook then
    // replaces its entries.
    return "/Open false";
}

// Data of an attachment: text-like, so that it deflates as documents do.
std::string AttachmentData(int n)
{
    std::string data;
    data.reserve(kAttachmentBytes);
    // The start value depends on n, so the attachments differ from one another and yet come out
    // the same at each build of the book. The unsigned arithmetic wraps by definition.
    for (unsigned x = 2166136261u + unsigned(n); data.size() < kAttachmentBytes;) {
        x = x * 16777619u ^ (x >> 13);
        data += "line " + std::to_string(x % 100000) + " of attachment " + std::to_string(n) + "\n";
    }
    // The loop ends on a whole line at or past the limit. The cut makes the length exactly 65,536
    // bytes, the figure the stream's Params give as Size.
    data.resize(kAttachmentBytes);
    return data;
}

// The value's PDF text through the engine's own writer.
std::string ValueText(const CDPKValue& value)
{
    MemoryFileOp out({});
    value.Write(&out);
    return std::string(out.Bytes().begin(), out.Bytes().end());
}

// annots.pdf beside the build's tools folder, made on first use; "" without
// the corpus or qpdf.
std::string AnnotsBook()
{
    // The outcome is kept for the whole process, failures included: after an early return below,
    // later callers get the empty string at once and qpdf is not run again.
    static std::string made;
    static bool tried = false;
    if (tried)
        return made;
    tried = true;
    const std::string corpus = CorpusDocument("cplusplus.pdf");
    const std::string folder = BesideBenchmark("..");
    if (corpus.empty() || folder.empty())
        return made;
    const std::string base = folder + "/annots-base.pdf";
    const std::string out = folder + "/annots.pdf";
    // A book made by this very benchmark binary is used again.
    std::error_code error;
    const auto self = std::filesystem::last_write_time(BesideBenchmark("orvia_bench"), error);
    const auto book = std::filesystem::last_write_time(out, error);
    // A missing book leaves error set, and a benchmark binary built after the book is newer than
    // it. Both lead on to building the book again, so a change to the generator code reaches the
    // file.
    if (!error && book > self) {
        made = out;
        return made;
    }
    // qpdf exits 3 for warnings, and the copy is still written.
    const int cut =
        RunProcess({"qpdf", "--object-streams=disable", "--empty", "--pages", corpus, "1-" + std::to_string(kPages),
                    "--", base});
    // Any other exit code, such as that of a missing qpdf, leaves the result empty.
    if (cut != 0 && cut != 3)
        return made;
    const std::string bytes = ReadBytes(base);
    std::smatch m;
    // These searches need the trailer as plain text, which is why qpdf is told above to write no
    // object streams. The loops below overwrite their result at each match and so keep the last
    // one, the trailer at the end of the file.
    const std::regex sizeKey(R"(/Size (\d+))");
    const std::regex rootKey(R"(/Root (\d+) (\d+) R)");
    const std::regex startKey(R"(startxref\s+(\d+))");
    std::string size;
    std::string root;
    std::string start;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), sizeKey); it != std::sregex_iterator(); ++it)
        size = (*it)[1];
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), rootKey); it != std::sregex_iterator(); ++it)
        root = (*it)[1].str() + " " + (*it)[2].str() + " R";
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), startKey); it != std::sregex_iterator(); ++it)
        start = (*it)[1];
    if (size.empty() || root.empty() || start.empty())
        return made;

    BenchStartPdfEngine();
    // The file object is declared before the document, so it is destroyed after the document that
    // reads from it.
    MemoryFileOp file(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    CDPKDoc document;
    if (document.OpenFromFileOp(&file, 0, 0) != 1 || document.GetPageCount() < kPages)
        return made;
    PdfFileBuilder b("");
    // The base goes in unchanged and the new objects follow it, as an incremental update requires.
    // Its own cross-reference table stays valid because none of its bytes move.
    b.Raw(bytes);
    // A trailer's Size is one more than the highest object number in use, so it is the first free
    // number.
    int next = std::stoi(size);
    const int first = next;
    // Pairs of a first object number and a count, one for each run of consecutive numbers in the
    // new cross-reference table.
    std::vector<std::pair<int, int>> sections;
    int attachments = 0;
    for (int n = 1; n <= kPages; ++n) {
        auto* page = static_cast<CDPKPage*>(document.GetPage(n)->GetInterface(kDPKPageInterfaceObject));
        int number = -1;
        // The page dictionary is written again under its old number, so a page without a number of
        // its own cannot be changed this way.
        page->GetObjectRef(&number, nullptr);
        if (number <= 0)
            return made;
        CDPKValue dict;
        document.Parser()->LoadObject(dict, number, 0);
        CDPKDict* d = dict.GetDict();
        std::string annots;
        CDPKValue old;
        // Annots may hold the array itself or a reference to it. The raw value tells which, and a
        // reference is followed to reach the array.
        d->GetRaw(old, DPKNames::Annots);
        if (old.IsRef()) {
            d->Get(old, DPKNames::Annots);
        }
        if (const CDPKArray* array = old.GetArray(); array != nullptr) {
            for (int i = 0; i < array->GetCount(); ++i) {
                CDPKValue element;
                // The elements are read raw so that a reference is copied as a reference, and the
                // page's own annotations are not written out a second time.
                array->GetAtRaw(element, i);
                annots += ValueText(element) + " ";
            }
        }
        // The old entry has to go, because a new Annots is inserted into the written text below
        // and the key must not occur twice.
        d->Remove(DPKNames::Annots);
        for (int k = 0; k < kPerPage; ++k) {
            // The index runs through the whole book, while the position depends on k alone, in ten
            // columns and twenty rows. On page 3, k = 25 gives i = 425, a StrikeOut with its lower
            // left corner at (295, 112).
            const int i = (n - 1) * kPerPage + k;
            const double x0 = 20 + (k % 10) * 55;
            const double y0 = 40 + (k / 10) * 36;
            const double x1 = x0 + 20;
            const double y1 = y0 + 10;
            // Two attachments a page, the other annotations every subtype in turn.
            const bool attach = k % (kPerPage / 2) == 7 && attachments < kAttachments;
            const std::string subtype = attach ? "FileAttachment" : kSubtypes[i % std::size(kSubtypes)];
            // Numbers are handed out in the order the objects are written: appearance, attached
            // data if there is any, annotation. A page takes 200 * 2 + 2 = 402 of them.
            const int appearance = next++;
            // The BBox has the same 20 by 10 size as the annotation's Rect, so the appearance is
            // shown without scaling.
            b.Stream(appearance, "/Type/XObject/Subtype/Form/BBox[0 0 20 10]", "q 0.2 0.4 0.8 rg 0 0 20 10 re f Q");
            std::string entries = KindEntries(subtype, x0, y0, x1, y1, i);
            if (attach) {
                const int data = next++;
                // In a PDF name #2F stands for a slash, so the subtype reads text/plain.
                b.Stream(data,
                         "/Type/EmbeddedFile/Subtype/text#2Fplain/Params<</Size " + std::to_string(kAttachmentBytes) +
                             "/CreationDate(D:20240102)>>",
                         AttachmentData(attachments++), true);
                // The counter has already moved on in the call above, so the first attachment's
                // text says "attachment 0" while its file is named notes1.txt. The entries from
                // KindEntries are replaced, not extended.
                entries = "/T(Sender)/Contents(Attached)/Name/Paperclip/FS<</Type/Filespec/F(notes" +
                          std::to_string(attachments) + ".txt)/EF<</F " + std::to_string(data) + " 0 R>>>>";
            }
            const int annotation = next++;
            b.Object(annotation, "<</Type/Annot/Subtype/" + subtype + "/Rect[" + Num(x0) + " " + Num(y0) + " " +
                                     Num(x1) + " " + Num(y1) + "]/F 4/P " + std::to_string(number) + " 0 R" +
                                     entries + "/AP<</N " + std::to_string(appearance) + " 0 R>>>>");
            // The new annotations follow the page's old ones in the list, each as a reference.
            annots += std::to_string(annotation) + " 0 R ";
        }
        // The dictionary's own body: the value of a numbered object writes as
        // its reference.
        MemoryFileOp body({});
        d->Write(&body);
        std::string text(body.Bytes().begin(), body.Bytes().end());
        // The written dictionary opens with two angle brackets, so position 2 is just inside it,
        // ahead of the first key.
        text.insert(2, "/Annots[" + annots + "]");
        // In an incremental update the newest object with a number wins, so this page replaces the
        // one in the base.
        b.Object(number, text);
        sections.emplace_back(number, 1);
        document.ReleasePage(page, 0);
    }
    // The new objects have consecutive numbers and need one section: 50 * 402 = 20,100 entries
    // from first on.
    sections.emplace_back(first, next - first);
    const int64_t xref = b.XrefTable(b.Entries(next), sections);
    // Prev points at the base's cross-reference table, where a reader finds the objects this
    // update does not touch. Root is carried over because the catalog stays the same.
    b.Trailer("/Size " + std::to_string(next) + "/Root " + root + "/Prev " + start);
    b.StartXref(xref);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is handed out.
    std::ofstream(out, std::ios::binary) << b.Text();
    made = out;
    return made;
}

// Every field of every annotation of the book's first kPages pages, the
// attached files decoded; the number of annotations read.
int ReadOurs(const std::string& path)
{
    CDPKDoc document;
    // Each byte becomes one wide character, which suits an ASCII path.
    const std::wstring wide(path.begin(), path.end());
    if (document.Open(wide.c_str(), nullptr, 0) != 1)
        return -1;
    int read = 0;
    for (int n = 1; n <= kPages; ++n) {
        IDPKPage* page = document.GetPage(n);
        IDPKAnnotList* list = page != nullptr ? page->GetAnnotList() : nullptr;
        // The loop header counts the annotations. A page without a list adds nothing and does not
        // fail the pass.
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i, ++read) {
            IDPKAnnotation* a = list->GetAt(static_cast<unsigned>(i));
            DPKRect rect;
            a->GetRect(&rect);
            const double* values = nullptr;
            // The results are added up and handed to DoNotOptimize, so that the calls cannot be
            // dropped as unused.
            benchmark::DoNotOptimize(a->GetColor(&values) + a->GetFlags() + a->GetDash(&values));
            benchmark::DoNotOptimize(a->GetContents());
            // This query is made for annotations of any kind, so a null answer is expected and
            // tested. In the switch below the kind has already been settled, and the answers are
            // used directly.
            if (auto* m = static_cast<IDPKMarkupAnnotation*>(a->QueryInterface(kDPKAnnotInterfaceMarkup))) {
                benchmark::DoNotOptimize(m->GetTitle());
                benchmark::DoNotOptimize(m->GetCreationDate());
                benchmark::DoNotOptimize(m->GetPopup());
            }
            switch (a->GetKind()) {
            case kDPKAnnotHighlight:
            case kDPKAnnotUnderline:
            case kDPKAnnotSquiggly:
            case kDPKAnnotStrikeOut:
                benchmark::DoNotOptimize(static_cast<IDPKTextMarkupAnnotation*>(a->QueryInterface(16))->GetQuadPoints(&values));
                break;
            case kDPKAnnotInk: {
                // Strokes are fetched one by one, each through the same values pointer, which the
                // next call overwrites.
                auto* ink = static_cast<IDPKInkAnnotation*>(a->QueryInterface(kDPKAnnotInterfaceInk));
                for (int s = 0; s < ink->GetStrokeCount(); ++s)
                    benchmark::DoNotOptimize(ink->GetStroke(static_cast<unsigned>(s), &values));
                break;
            }
            case kDPKAnnotLine:
                benchmark::DoNotOptimize(static_cast<IDPKLineAnnotation*>(a->QueryInterface(27))->GetLine());
                break;
            case kDPKAnnotPolygon:
            case kDPKAnnotPolyLine:
                benchmark::DoNotOptimize(static_cast<IDPKPolygonAnnotation*>(a->QueryInterface(25))->GetVertices(&values));
                break;
            case kDPKAnnotFileAttachment: {
                auto* file = static_cast<IDPKFileAttachmentAnnotation*>(a->QueryInterface(20));
                __DPK_FILEDATA data{};
                // This is where the attached file is decoded, the heaviest field of the pass: 100
                // files of 64 KiB come to 6.25 MiB a round.
                file->GetData(&data);
                benchmark::DoNotOptimize(data.length + (file->GetFileName() != nullptr));
                break;
            }
            default:
                break;
            }
        }
        if (page != nullptr)
            document.ReleasePage(page, 0);
    }
    return read;
}

void PdfAnnotListOurs(benchmark::State& state)
{
    const std::string path = AnnotsBook();
    if (path.empty()) {
        state.SkipWithError("no annots.pdf: the corpus (scripts/fetch-corpus.sh) and qpdf are needed");
        return;
    }
    // AnnotsBook starts the engine only when it builds the book. With a book from an earlier run
    // it has not done so, and ReadOurs needs it.
    BenchStartPdfEngine();
    // One untimed round on each side: the first pass of a process mostly
    // grows its heap.
    int read = ReadOurs(path);
    for (auto _ : state)
        read = ReadOurs(path);
    // The test is for fewer, not for unequal, because annotations the corpus pages already had are
    // kept and counted on top of the 10,000.
    if (read < kPages * kPerPage)
        state.SkipWithError("fewer annotations than the book holds");
    state.counters["annotations"] = read;
}

#ifdef ORVIA_HAVE_MUPDF
// What a MuPDF read holds across its fz_try: kept in memory, never in a
// register that the throw's longjmp would leave stale.
struct MupdfRead {
    pdf_document* doc = nullptr;
    int read = 0;
};

void ReadMupdfPages(fz_context* ctx, const std::string& path, MupdfRead* r)
{
    // The document is stored through the pointer at once, so that the caller can drop it even if a
    // later call throws.
    r->doc = pdf_open_document(ctx, path.c_str());
    for (int n = 0; n < kPages; ++n) {
        pdf_page* page = pdf_load_page(ctx, r->doc, n);
        for (pdf_annot* a = pdf_first_annot(ctx, page); a != nullptr; a = pdf_next_annot(ctx, a), ++r->read) {
            const enum pdf_annot_type type = pdf_annot_type(ctx, a);
            benchmark::DoNotOptimize(pdf_bound_annot(ctx, a));
            float color[4];
            int components = 0;
            pdf_annot_color(ctx, a, &components, color);
            benchmark::DoNotOptimize(pdf_annot_flags(ctx, a) + components);
            benchmark::DoNotOptimize(pdf_annot_contents(ctx, a));
            // MuPDF throws when a field is asked of a subtype that cannot have it, and a throw
            // would end the whole pass. Hence the has-tests before the reads here and below.
            if (pdf_annot_has_author(ctx, a)) {
                benchmark::DoNotOptimize(pdf_annot_author(ctx, a));
                benchmark::DoNotOptimize(pdf_annot_creation_date(ctx, a));
            }
            if (pdf_annot_has_quad_points(ctx, a))
                benchmark::DoNotOptimize(pdf_annot_quad_point_count(ctx, a));
            if (pdf_annot_has_ink_list(ctx, a)) {
                const int strokes = pdf_annot_ink_list_count(ctx, a);
                for (int s = 0; s < strokes; ++s)
                    benchmark::DoNotOptimize(pdf_annot_ink_list_stroke_count(ctx, a, s));
            }
            if (pdf_annot_has_line(ctx, a)) {
                fz_point p;
                fz_point q;
                pdf_annot_line(ctx, a, &p, &q);
                benchmark::DoNotOptimize(p.x + q.y);
            }
            if (pdf_annot_has_vertices(ctx, a))
                benchmark::DoNotOptimize(pdf_annot_vertex_count(ctx, a));
            if (type == PDF_ANNOT_FILE_ATTACHMENT) {
                // The buffer belongs to the caller and is dropped after use. Asking for its
                // storage makes sure the contents are there in memory.
                fz_buffer* contents = pdf_load_embedded_file_contents(ctx, pdf_annot_filespec(ctx, a));
                benchmark::DoNotOptimize(fz_buffer_storage(ctx, contents, nullptr));
                fz_drop_buffer(ctx, contents);
            }
        }
        fz_drop_page(ctx, &page->super);
    }
}

int ReadMupdf(fz_context* ctx, const std::string& path)
{
    MupdfRead r;
    MupdfRead* held = &r;
    fz_try(ctx) { ReadMupdfPages(ctx, path, held); }
    // This runs after success and after a throw alike. If opening failed, doc is still null, which
    // MuPDF's drop functions accept.
    fz_always(ctx) { pdf_drop_document(ctx, held->doc); }
    fz_catch(ctx) { held->read = -1; }
    return held->read;
}
#endif

void PdfAnnotListRef(benchmark::State& state)
{
#ifdef ORVIA_HAVE_MUPDF
    const std::string path = AnnotsBook();
    if (path.empty()) {
        state.SkipWithError("no annots.pdf: the corpus (scripts/fetch-corpus.sh) and qpdf are needed");
        return;
    }
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    // The book's link destinations lie beyond the cut pages: MuPDF's
    // warnings about them are no part of the work.
    fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
    // An untimed round first, as on our side.
    int read = ReadMupdf(ctx, path);
    for (auto _ : state)
        read = ReadMupdf(ctx, path);
    fz_drop_context(ctx);
    // MuPDF keeps links apart from this list, so its count is lower than ours and is not held to
    // 10,000. Zero and the -1 of a failed pass are refused.
    if (read <= 0)
        state.SkipWithError("MuPDF read no annotation");
    state.counters["annotations"] = read;
#else
    state.SkipWithError("built without MuPDF");
#endif
}

void PdfRenderAnnots(benchmark::State& state, bool ours)
{
    const std::string path = AnnotsBook();
    if (path.empty()) {
        state.SkipWithError("no annots.pdf: the corpus (scripts/fetch-corpus.sh) and qpdf are needed");
        return;
    }
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/orvia-annot-render-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = pattern;
    // Both commands render the same twenty pages at 150 dpi into the same kind of file. The tools
    // replace %d with the page number, and later rounds overwrite the files of the first.
    const std::vector<std::string> command =
        ours ? std::vector<std::string>{BesideBenchmark("../tools/orvia"), "render", path, "--pages", "1-20", "--dpi",
                                        "150", "-o", folder + "/a%d.pgm"}
             : std::vector<std::string>{"mutool", "draw", "-q", "-r", "150", "-c", "gray", "-o", folder + "/a%d.pgm",
                                        path, "1-20"};
    for (auto _ : state) {
        if (RunProcess(command) != 0) {
            state.SkipWithError(ours ? "orvia render failed" : "mutool draw failed or is missing");
            // Leaving the loop instead of the function lets the temporary folder be removed after
            // a failure too.
            break;
        }
    }
    std::error_code error;
    // The error code form does not throw, so leftover files cannot end the benchmark run.
    std::filesystem::remove_all(folder, error);
}

void PdfRenderAnnotsOurs(benchmark::State& state) { PdfRenderAnnots(state, true); }
void PdfRenderAnnotsRef(benchmark::State& state) { PdfRenderAnnots(state, false); }

constexpr int kEditPages = 20;
constexpr int kBuildOperations = 1000000;
// The patterns of the build benchmark: a highlight over several lines, an
// ink stroke of many points, and the operations the two take together.
constexpr int kHighlightLines = 6;
constexpr int kInkPoints = 40;
// q, gs, rg and Q make 4, each line's m l l l h f makes 6, the ink's q w d RG S Q makes 6, and
// each point is one m or l: 4 + 36 + 6 + 40 = 86. The build loops stop at the first multiple of 86
// that reaches a million, 1,000,008 operations after 11,628 rounds.
constexpr int kPatternOperations = 4 + 6 * kHighlightLines + 6 + kInkPoints;
const double kEditColor[] = {0.2, 0.8, 0.3};

// A fresh copy of the book to edit; "" without the book.
std::string EditCopy()
{
    const std::string path = AnnotsBook();
    if (path.empty())
        return path;
    // The same name is used at each call and overwritten. An incremental save appends to the file,
    // so without a new copy each round would open a longer book holding the edits of the round
    // before.
    const std::string copy = BesideBenchmark("..") + "/annots-edit.pdf";
    std::error_code error;
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, error);
    return error ? std::string() : copy;
}

// The reading kit's highlight: a multiplied fill of each quadrilateral.
void DrawHighlight(IDPKAnnotAppearance& a, const double* quads, int count)
{
    a.SaveState();
    a.SetBlendMode(1);
    a.SetFillColor(kEditColor, 3);
    for (int q = 0; q < count; ++q) {
        // A quadrilateral takes eight numbers, an x and a y for each corner.
        const double* p = quads + 8 * q;
        a.MoveTo(p[0], p[1]);
        a.LineTo(p[2], p[3]);
        // The fourth corner comes before the third, because the points are stored top row first
        // and then bottom row, both from left to right. Taken in stored order the outline would
        // cross itself.
        a.LineTo(p[6], p[7]);
        a.LineTo(p[4], p[5]);
        a.ClosePath();
        a.Fill(true);
    }
    a.RestoreState();
}

// The edits and the save; the number of highlights edited, -1 on failure.
int EditOurs(const std::string& path)
{
    CDPKDoc document;
    const std::wstring wide(path.begin(), path.end());
    if (document.Open(wide.c_str(), nullptr, 0) != 1)
        return -1;
    int edited = 0;
    // The pages are held until the save is over, since the edited annotations were reached through
    // them. A null page is stored as well, which is why the release loop tests for it.
    std::vector<IDPKPage*> pages;
    for (int n = 1; n <= kEditPages; ++n) {
        IDPKPage* page = document.GetPage(n);
        pages.push_back(page);
        IDPKAnnotList* list = page != nullptr ? page->GetAnnotList() : nullptr;
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
            IDPKAnnotation* a = list->GetAt(static_cast<unsigned>(i));
            if (a->GetKind() != kDPKAnnotHighlight)
                continue;
            auto* editor = static_cast<IDPKAnnotationEditor*>(a->QueryInterface(kDPKAnnotInterfaceEditor));
            editor->SetColor(3, kEditColor);
            editor->SetContents(L"Edited highlight");
            editor->SetBorderWidth(2);
            // The old appearance is taken away before a new one is begun, the order the appearance
            // benchmark below follows too.
            editor->RemoveAppearance();
            const double* quads = nullptr;
            const int count = static_cast<IDPKTextMarkupAnnotation*>(a->QueryInterface(kDPKAnnotInterfaceTextMarkup))
                                  ->GetQuadPoints(&quads);
            DrawHighlight(*editor->BeginAppearance(), quads, count);
            ++edited;
        }
    }
    // The result counts as a success only when it is 1. The pages are released in either case
    // before the function returns.
    const int saved = document.SaveAnnotations(1);
    for (IDPKPage* page : pages) {
        if (page != nullptr)
            document.ReleasePage(page, 0);
    }
    return saved == 1 ? edited : -1;
}

void PdfAnnotEditSaveOurs(benchmark::State& state)
{
    BenchStartPdfEngine();
    int edited = 0;
    for (auto _ : state) {
        // Copying the book is file work that both sides need, so it is kept out of the measured
        // time.
        state.PauseTiming();
        const std::string copy = EditCopy();
        state.ResumeTiming();
        if (copy.empty()) {
            state.SkipWithError("no annots.pdf: the corpus (scripts/fetch-corpus.sh) and qpdf are needed");
            return;
        }
        edited = EditOurs(copy);
    }
    // The count comes from the last round. The added annotations alone give ten highlights on each
    // of twenty pages, 200 in all.
    if (edited <= 0)
        state.SkipWithError("no highlight edited");
    state.counters["highlights"] = edited;
}

#ifdef ORVIA_HAVE_MUPDF
// Kept outside the fz_try frame's registers for the same reason as MupdfRead.
struct MupdfEdit {
    pdf_document* doc = nullptr;
    int edited = 0;
};

void EditMupdfPages(fz_context* ctx, const std::string& path, MupdfEdit* e)
{
    e->doc = pdf_open_document(ctx, path.c_str());
    const float color[] = {0.2f, 0.8f, 0.3f};
    for (int n = 0; n < kEditPages; ++n) {
        pdf_page* page = pdf_load_page(ctx, e->doc, n);
        for (pdf_annot* a = pdf_first_annot(ctx, page); a != nullptr; a = pdf_next_annot(ctx, a)) {
            if (pdf_annot_type(ctx, a) != PDF_ANNOT_HIGHLIGHT)
                continue;
            pdf_set_annot_color(ctx, a, 3, color);
            pdf_set_annot_contents(ctx, a, "Edited highlight");
            pdf_set_annot_border(ctx, a, 2);
            // Called after the setters, so that the redrawn appearance shows the new colour and
            // border.
            pdf_update_annot(ctx, a);
            ++e->edited;
        }
        fz_drop_page(ctx, &page->super);
    }
    pdf_write_options options = pdf_default_write_options;
    // MuPDF can write back to the file it has open only as an incremental save. The pages may be
    // dropped by now, because the edits live in the document's objects.
    options.do_incremental = 1;
    pdf_save_document(ctx, e->doc, path.c_str(), &options);
}

int EditMupdf(fz_context* ctx, const std::string& path)
{
    MupdfEdit e;
    MupdfEdit* held = &e;
    fz_try(ctx) { EditMupdfPages(ctx, path, held); }
    fz_always(ctx) { pdf_drop_document(ctx, held->doc); }
    // The save is part of the guarded call, so a failed save also turns the count into -1.
    fz_catch(ctx) { held->edited = -1; }
    return held->edited;
}
#endif

void PdfAnnotEditSaveRef(benchmark::State& state)
{
#ifdef ORVIA_HAVE_MUPDF
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
    int edited = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string copy = EditCopy();
        state.ResumeTiming();
        if (copy.empty()) {
            state.SkipWithError("no annots.pdf: the corpus (scripts/fetch-corpus.sh) and qpdf are needed");
            // Leaves the loop rather than the function, so the context is still dropped.
            break;
        }
        edited = EditMupdf(ctx, copy);
    }
    fz_drop_context(ctx);
    if (edited <= 0)
        state.SkipWithError("MuPDF edited no highlight");
    state.counters["highlights"] = edited;
#else
    state.SkipWithError("built without MuPDF");
#endif
}

// The numbers of step i of the patterns: a highlight quadrilateral and an
// ink stroke on an A4 page.
double Coordinate(int i, int k) { return 36.0 + ((i * 7 + k * 13) % 5000) * 0.1037; }

void AnnotAppearanceBuildOurs(benchmark::State& state)
{
    BenchStartPdfEngine();
    PdfFileBuilder b;
    b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    b.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    // One page with one ink annotation that has no appearance yet, the least that gives an editor
    // to draw with. Its Rect covers the page.
    b.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 600 800]/Annots[<</Subtype/Ink/Rect[0 0 600 800]>>]>>");
    const int64_t xref = b.XrefTable(4);
    b.Trailer("/Size 4/Root 1 0 R");
    b.StartXref(xref);
    const std::string bytes = b.Text();
    // Declared before the document so that it outlives it.
    MemoryFileOp file(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    CDPKDoc document;
    IDPKPage* page = document.OpenFromFileOp(&file, 0, 0) == 1 ? document.GetPage(1) : nullptr;
    IDPKAnnotList* list = page != nullptr ? page->GetAnnotList() : nullptr;
    if (list == nullptr || list->GetCount() != 1) {
        state.SkipWithError("no annotation to draw into");
        return;
    }
    auto* editor = static_cast<IDPKAnnotationEditor*>(list->GetAt(0)->QueryInterface(kDPKAnnotInterfaceEditor));
    const double yellow[] = {1, 0.9, 0.1};
    const double dash[] = {3, 2};
    int64_t bytesWritten = 0;
    for (auto _ : state) {
        // Each round starts from no appearance. Otherwise the content of earlier rounds could
        // count towards the length read at the end.
        editor->RemoveAppearance();
        auto* a = static_cast<CDPKAnnotAppearance*>(editor->BeginAppearance());
        int done = 0;
        for (int i = 0; done < kBuildOperations; ++i) {
            // A highlight over kHighlightLines lines: q gs rg, per line
            // m l l l h f, Q.
            a->SaveState();
            a->SetBlendMode(1);
            a->SetFillColor(yellow, 3);
            for (int line = 0; line < kHighlightLines; ++line) {
                const int k = i * kHighlightLines + line;
                a->MoveTo(Coordinate(k, 0), Coordinate(k, 1));
                a->LineTo(Coordinate(k, 2), Coordinate(k, 1));
                a->LineTo(Coordinate(k, 2), Coordinate(k, 3));
                a->LineTo(Coordinate(k, 0), Coordinate(k, 3));
                a->ClosePath();
                a->Fill(true);
            }
            a->RestoreState();
            // An ink stroke of kInkPoints points: q w d RG m l... S Q.
            a->SaveState();
            a->SetLineWidth(1.5);
            a->SetDash(0, dash, 2);
            a->SetStrokeColor(yellow, 3);
            // The first point is the move, so the loop starts at 1 and adds 39 lines to make the
            // forty points.
            a->MoveTo(Coordinate(i, 4), Coordinate(i, 5));
            for (int point = 1; point < kInkPoints; ++point)
                a->LineTo(Coordinate(i + point, 6), Coordinate(i + point, 7));
            a->Stroke();
            a->RestoreState();
            done += kPatternOperations;
        }
        // The input is the same in each round, so the last length stands for all. Set beside the
        // reference's counter, it shows whether the two sides write a similar amount of text.
        bytesWritten = a->ContentLength();
        benchmark::DoNotOptimize(a->Content());
    }
    state.counters["bytes"] = static_cast<double>(bytesWritten);
    document.ReleasePage(page, 0);
}

void AnnotAppearanceBuildRef(benchmark::State& state)
{
#ifdef ORVIA_HAVE_MUPDF
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    int64_t bytesWritten = 0;
    for (auto _ : state) {
        // A new small buffer each round, so its growth is part of the measured time.
        fz_buffer* buf = fz_new_buffer(ctx, 256);
        int done = 0;
        for (int i = 0; done < kBuildOperations; ++i) {
            fz_append_printf(ctx, buf, "q\n");
            fz_append_printf(ctx, buf, "/%s gs\n", "OrviaGS_0");
            fz_append_printf(ctx, buf, "%g %g %g rg\n", 1.0, 0.9, 0.1);
            for (int line = 0; line < kHighlightLines; ++line) {
                // The same numbering as on our side, which keeps the coordinates of the two
                // outputs equal.
                const int k = i * kHighlightLines + line;
                fz_append_printf(ctx, buf, "%g %g m\n", Coordinate(k, 0), Coordinate(k, 1));
                fz_append_printf(ctx, buf, "%g %g l\n", Coordinate(k, 2), Coordinate(k, 1));
                fz_append_printf(ctx, buf, "%g %g l\n", Coordinate(k, 2), Coordinate(k, 3));
                fz_append_printf(ctx, buf, "%g %g l\n", Coordinate(k, 0), Coordinate(k, 3));
                fz_append_printf(ctx, buf, "h\n");
                fz_append_printf(ctx, buf, "f\n");
            }
            fz_append_printf(ctx, buf, "Q\n");
            fz_append_printf(ctx, buf, "q\n");
            fz_append_printf(ctx, buf, "%g w\n", 1.5);
            // The dash pattern 3 2 with phase 0, as SetDash(0, dash, 2) sets on our side.
            fz_append_printf(ctx, buf, "[ %g %g] %g d\n", 3.0, 2.0, 0.0);
            fz_append_printf(ctx, buf, "%g %g %g RG\n", 1.0, 0.9, 0.1);
            fz_append_printf(ctx, buf, "%g %g m\n", Coordinate(i, 4), Coordinate(i, 5));
            for (int point = 1; point < kInkPoints; ++point)
                fz_append_printf(ctx, buf, "%g %g l\n", Coordinate(i + point, 6), Coordinate(i + point, 7));
            fz_append_printf(ctx, buf, "S\n");
            fz_append_printf(ctx, buf, "Q\n");
            done += kPatternOperations;
        }
        unsigned char* data = nullptr;
        // The call returns the length and lends the pointer. The buffer still owns the bytes, so
        // the data is used before the drop.
        bytesWritten = static_cast<int64_t>(fz_buffer_storage(ctx, buf, &data));
        benchmark::DoNotOptimize(data);
        fz_drop_buffer(ctx, buf);
    }
    fz_drop_context(ctx);
    state.counters["bytes"] = static_cast<double>(bytesWritten);
#else
    state.SkipWithError("built without MuPDF");
#endif
}

} // namespace

BENCHMARK(PdfAnnotListOurs)->Name("PdfAnnotList/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PdfAnnotListRef)->Name("PdfAnnotList/ref")->Unit(benchmark::kMillisecond);
// The rendering happens in child processes, whose processor time is not counted as this thread's.
// Wall-clock time is therefore the measure for this pair.
BENCHMARK(PdfRenderAnnotsOurs)->Name("PdfRenderAnnots/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfRenderAnnotsRef)->Name("PdfRenderAnnots/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfAnnotEditSaveOurs)->Name("PdfAnnotEditSave/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PdfAnnotEditSaveRef)->Name("PdfAnnotEditSave/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(AnnotAppearanceBuildOurs)->Name("AnnotAppearanceBuild/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(AnnotAppearanceBuildRef)->Name("AnnotAppearanceBuild/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
