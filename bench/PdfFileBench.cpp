// The file parser on a real document of the corpus (scripts/fetch-corpus.sh):
//   PdfLoadAllObjectsMupdf: fullrefman.pdf opened and every object of its
//     table loaded, against MuPDF's pdf_open_document and pdf_load_object for
//     every number;
//   PdfLoadAllObjectsQpdf: the same against qpdf's library (processFile,
//     every object resolved);
//   PdfDecryptStreams: every stream of a copy of gri.pdf that qpdf encrypted
//     with AES-256 (revision 5) opened with the user password and decoded to
//     its end, against MuPDF decoding every stream with the same password.
// Each iteration opens the document anew: loaded objects stay in their
// document. A side of the loading pairs takes about a second, so it runs one
// iteration a time: each side runs five repetitions and the pair's figure is
// the median of each (a single timed iteration, such as a first one with a
// cold file cache, moved the ratio several-fold from run to run). Without the
// corpus (or qpdf, for the encrypted copy) the pairs are skipped.
#include "BenchFile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "bench/BenchPdfEngine.h"
#include "support/common/Corpus.h"
#include "support/pdf/PdfOpenedFile.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#endif
#ifdef ORVIA_HAVE_QPDF
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#endif

namespace ORVIA_UNITY_ID {

namespace {

struct Engine {
    Engine() { BenchStartPdfEngine(); }
    ~Engine() { DPKDestroy(); }
};

void StartEngine()
{
    static Engine engine;
    (void)engine;
}

constexpr int kLoadRepetitions = 5;

std::string Manual() { return CorpusDocument("fullrefman.pdf"); }

// gri.pdf encrypted by qpdf (revision 5, user password "user"), made once
// per run; "" without the corpus or qpdf.
const std::string& EncryptedCopy()
{
    static const std::string path = [] {
        const std::string gri = CorpusDocument("gri.pdf");
        if (gri.empty())
            return std::string();
        const std::string out = "/tmp/orvia-pdf-decrypt-bench-" + std::to_string(getpid()) + ".pdf";
        const std::string command =
            "qpdf --encrypt user owner 256 --force-R5 -- '" + gri + "' '" + out + "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        if (status == -1 || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3))
            return std::string();
        RemoveAtExit(out);
        return out;
    }();
    return path;
}

// Opens path (with password when given) and loads every object of its table;
// with decode, every stream is read to its end. The objects loaded.
int64_t LoadAll(const std::string& path, const char* password, bool decode)
{
    PdfOpenedFile f(path);
    if (!f.parser.IsOk() || (password != nullptr && !f.Authenticate(password)))
        return -1;
    int64_t loaded = 0;
    static uint8_t piece[65536];
    for (int32_t n = 0; n < f.parser.GetSize(); ++n) {
        const CDPKValue v = f.Load(n, f.parser.GetXrefEntry(n)->generation);
        loaded += v.IsNull() ? 0 : 1;
        if (!decode || !v.IsStream())
            continue;
        CDPKByteStream* decoded = static_cast<CDPKStream*>(v.GetObject())->OpenDecoded();
        if (decoded == nullptr)
            continue;
        decoded->Reset();
        int32_t got = 0;
        while (decoded->Read(piece, sizeof piece, &got) != 0)
            benchmark::DoNotOptimize(piece[0]);
        decoded->Restore();
        decoded->Release();
    }
    return loaded;
}

void RunOurs(benchmark::State& state, const std::string& path, const char* password, bool decode)
{
    if (path.empty()) {
        state.SkipWithError("document missing (scripts/fetch-corpus.sh; qpdf for the encrypted copy)");
        return;
    }
    StartEngine();
    int64_t loaded = 0;
    for (auto _ : state) {
        loaded = LoadAll(path, password, decode);
        benchmark::DoNotOptimize(loaded);
    }
    if (loaded < 0)
        state.SkipWithError("the document does not open");
    state.counters["objects"] = double(loaded);
}

void PdfLoadAllObjectsOurs(benchmark::State& state) { RunOurs(state, Manual(), nullptr, false); }
void PdfDecryptStreamsOurs(benchmark::State& state) { RunOurs(state, EncryptedCopy(), "user", true); }

#ifdef ORVIA_HAVE_MUPDF
// Object i loaded (decode: its stream data, when it is a stream); 1 when
// something was loaded. The result lives across fz_try: volatile, as it
// returns through longjmp.
int MupdfLoadOne(fz_context* ctx, pdf_document* doc, int i, bool decode)
{
    volatile int loaded = 0;
    fz_try(ctx)
    {
        if (decode) {
            if (pdf_obj_num_is_stream(ctx, doc, i)) {
                fz_drop_buffer(ctx, pdf_load_stream_number(ctx, doc, i));
                loaded = 1;
            }
        } else {
            pdf_obj* obj = pdf_load_object(ctx, doc, i);
            loaded = obj != nullptr ? 1 : 0;
            pdf_drop_obj(ctx, obj);
        }
    }
    fz_catch(ctx) { loaded = 0; }
    return loaded;
}

// The document at path opened (and authenticated with password when given);
// null when it does not open.
pdf_document* MupdfOpen(fz_context* ctx, const std::string& path, const char* password)
{
    pdf_document* volatile doc = nullptr;
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, path.c_str());
        if (password != nullptr && !pdf_authenticate_password(ctx, doc, password))
            fz_throw(ctx, FZ_ERROR_GENERIC, "password refused");
    }
    fz_catch(ctx)
    {
        pdf_drop_document(ctx, doc);
        doc = nullptr;
    }
    return doc;
}

// Opens path with MuPDF and loads every object (decode: every stream's data
// instead); the objects loaded, -1 when the document does not open.
int64_t MupdfLoadAll(fz_context* ctx, const std::string& path, const char* password, bool decode)
{
    pdf_document* doc = MupdfOpen(ctx, path, password);
    if (doc == nullptr)
        return -1;
    int64_t loaded = 0;
    const int count = pdf_xref_len(ctx, doc);
    for (int i = 1; i < count; ++i)
        loaded += MupdfLoadOne(ctx, doc, i, decode);
    pdf_drop_document(ctx, doc);
    return loaded;
}

void RunMupdf(benchmark::State& state, const std::string& path, const char* password, bool decode)
{
    if (path.empty()) {
        state.SkipWithError("document missing (scripts/fetch-corpus.sh; qpdf for the encrypted copy)");
        return;
    }
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr) {
        state.SkipWithError("no MuPDF context");
        return;
    }
    fz_register_document_handlers(ctx);
    fz_set_warning_callback(ctx, nullptr, nullptr);
    fz_set_error_callback(ctx, nullptr, nullptr);
    int64_t loaded = 0;
    for (auto _ : state) {
        loaded = MupdfLoadAll(ctx, path, password, decode);
        benchmark::DoNotOptimize(loaded);
    }
    fz_drop_context(ctx);
    if (loaded < 0)
        state.SkipWithError("MuPDF does not open the document");
    state.counters["objects"] = double(loaded);
}

void PdfLoadAllObjectsMupdfRef(benchmark::State& state) { RunMupdf(state, Manual(), nullptr, false); }
void PdfDecryptStreamsRef(benchmark::State& state) { RunMupdf(state, EncryptedCopy(), "user", true); }
BENCHMARK(PdfLoadAllObjectsMupdfRef)
    ->Name("PdfLoadAllObjectsMupdf/ref")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kLoadRepetitions);
BENCHMARK(PdfDecryptStreamsRef)->Name("PdfDecryptStreams/ref")->Unit(benchmark::kMillisecond);
#endif

#ifdef ORVIA_HAVE_QPDF
void PdfLoadAllObjectsQpdfRef(benchmark::State& state)
{
    const std::string path = Manual();
    if (path.empty()) {
        state.SkipWithError("document missing (scripts/fetch-corpus.sh)");
        return;
    }
    int64_t loaded = 0;
    try {
        for (auto _ : state) {
            QPDF pdf;
            pdf.setSuppressWarnings(true);
            pdf.processFile(path.c_str());
            int64_t n = 0;
            for (QPDFObjectHandle& object : pdf.getAllObjects())
                n += object.getTypeCode() != ::ot_null ? 1 : 0;
            loaded = n;
            benchmark::DoNotOptimize(loaded);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["objects"] = double(loaded);
}
BENCHMARK(PdfLoadAllObjectsQpdfRef)
    ->Name("PdfLoadAllObjectsQpdf/ref")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kLoadRepetitions);
#endif

BENCHMARK(PdfLoadAllObjectsOurs)
    ->Name("PdfLoadAllObjectsMupdf/ours")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kLoadRepetitions);
BENCHMARK(PdfLoadAllObjectsOurs)
    ->Name("PdfLoadAllObjectsQpdf/ours")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kLoadRepetitions);
BENCHMARK(PdfDecryptStreamsOurs)->Name("PdfDecryptStreams/ours")->Unit(benchmark::kMillisecond);

} // namespace

}  // namespace ORVIA_UNITY_ID
