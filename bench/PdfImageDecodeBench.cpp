// PdfImageDecode: every image XObject of three real documents
// (texproposal.pdf: ICCBased, Indexed and JPEG images with soft masks;
// cplusplus.pdf: RGB; gri.pdf: gray and gray JPEG) decoded to bitmaps, JPEG
// data decoded too, against MuPDF's pdf_load_image and
// fz_get_pixmap_from_image on the same objects.
//
// Both sides have the documents' objects parsed before timing (ours in a
// document double from qpdf's view, MuPDF in its cross-reference table);
// MuPDF's store is emptied before every pass so that it decodes afresh.
// Skipped without the corpus (scripts/fetch-corpus.sh) or qpdf.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Image/Image.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/StdFileStream.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "bench/BenchPdfEngine.h"
#include "support/common/Corpus.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfIndirectObjects.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr const char* kDocuments[] = {"texproposal.pdf", "cplusplus.pdf", "gri.pdf"};

// One document opened as the engine opens it, its objects in a document
// double, and the object numbers of its image XObjects.
struct ImageDocument {
    explicit ImageDocument(const std::string& documentPath)
        : path(documentPath), wide(path.begin(), path.end()), file(wide.c_str())
    {
        if (!file.IsOpen())
            return;
        whole = CDPKFileStream::Create(nullptr, &file, 0, -1, int32_t(file.GetSize()), CDPKValue::Null(), nullptr,
                                       CDPKFileStream::kSmallCapacity);
        if (whole == nullptr)
            return;
        whole->AddRef();
        std::vector<QpdfXrefEntry> entries;
        if (!PutDocumentObjects(path, whole, doc, &entries))
            return;
        resources.Init(&doc, nullptr, nullptr, &cache, false);
        for (const QpdfXrefEntry& entry : entries) {
            CDPKValue value;
            doc.LoadObject(value, entry.number, entry.generation);
            if (IsImageXObject(value))
                images.push_back(entry.number);
        }
    }
    ~ImageDocument()
    {
        resources.Clear();
        cache.Clear();
        doc.Clear();
        if (whole != nullptr)
            whole->Release();
    }
    ImageDocument(const ImageDocument&) = delete;
    ImageDocument& operator=(const ImageDocument&) = delete;

    std::string path;
    std::wstring wide;
    CDPKStdFileStream file;
    CDPKFileStream* whole = nullptr;
    CPdfDocumentDouble doc;
    // Colour spaces given by reference are shared through the document's
    // cache, as when pages are drawn.
    CDPKResourceCache cache{&doc};
    CDPKResources resources;
    std::vector<int> images;
};

struct ImageCorpus {
    ImageCorpus()
    {
        BenchStartPdfEngine();
        for (const char* name : kDocuments) {
            const std::string path = CorpusDocument(name);
            if (path.empty())
                continue;
            auto document = std::make_unique<ImageDocument>(path);
            if (!document->images.empty())
                documents.push_back(std::move(document));
        }
    }
    std::vector<std::unique_ptr<ImageDocument>> documents;
};

const ImageCorpus& Corpus()
{
    static const ImageCorpus corpus;
    return corpus;
}

// Pixels of one image decoded whole; 0 when it does not decode.
int64_t DecodeOurs(ImageDocument& document, int number)
{
    CDPKValue value;
    document.doc.LoadObject(value, number, 0);
    CDPKImage image;
    image.SetResources(&document.resources);
    image.SetSource(value, PdfRef(number, 0));
    if (!image.Load(2))
        return 0;
    image.DecodeAtTargetSize();
    if (image.HoldsDCTData() && !image.DecodeFully())
        return 0;
    return int64_t(image.GetWidth()) * image.GetHeight();
}

void PdfImageDecodeOurs(benchmark::State& state)
{
    const ImageCorpus& corpus = Corpus();
    if (corpus.documents.size() != std::size(kDocuments)) {
        state.SkipWithError("corpus documents or qpdf missing");
        return;
    }
    int64_t pixels = 0;
    for (auto _ : state) {
        pixels = 0;
        for (const auto& document : corpus.documents)
            for (int number : document->images)
                pixels += DecodeOurs(*document, number);
        benchmark::DoNotOptimize(pixels);
    }
    state.counters["pixels"] = double(pixels);
}
BENCHMARK(PdfImageDecodeOurs)->Name("PdfImageDecode/ours")->Unit(benchmark::kMillisecond);

#ifdef ORVIA_HAVE_MUPDF
// Pixels of one image as MuPDF decodes it; 0 when it throws.
int64_t DecodeRef(fz_context* ctx, pdf_document* doc, int number)
{
    pdf_obj* volatile object = nullptr;
    fz_image* volatile image = nullptr;
    fz_pixmap* volatile pixmap = nullptr;
    volatile int64_t pixels = 0;
    fz_try(ctx)
    {
        object = pdf_new_indirect(ctx, doc, number, 0);
        image = pdf_load_image(ctx, doc, object);
        int w = 0, h = 0;
        pixmap = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, &w, &h);
        pixels = int64_t(pixmap->w) * pixmap->h;
    }
    fz_always(ctx)
    {
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_image(ctx, image);
        pdf_drop_obj(ctx, object);
    }
    fz_catch(ctx) { pixels = 0; }
    return pixels;
}

void PdfImageDecodeRef(benchmark::State& state)
{
    const ImageCorpus& corpus = Corpus();
    if (corpus.documents.size() != std::size(kDocuments)) {
        state.SkipWithError("corpus documents or qpdf missing");
        return;
    }
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr) {
        state.SkipWithError("no MuPDF context");
        return;
    }
    fz_set_warning_callback(ctx, nullptr, nullptr);
    fz_register_document_handlers(ctx);
    std::vector<pdf_document*> docs;
    for (const auto& document : corpus.documents) {
        pdf_document* volatile opened = nullptr;
        fz_try(ctx) { opened = pdf_open_document(ctx, document->path.c_str()); }
        fz_catch(ctx) { opened = nullptr; }
        docs.push_back(static_cast<pdf_document*>(opened));
    }
    int64_t pixels = 0;
    for (auto _ : state) {
        fz_empty_store(ctx);
        pixels = 0;
        for (size_t d = 0; d < docs.size(); ++d)
            if (docs[d] != nullptr)
                for (int number : corpus.documents[d]->images)
                    pixels += DecodeRef(ctx, docs[d], number);
        benchmark::DoNotOptimize(pixels);
    }
    for (pdf_document* doc : docs)
        pdf_drop_document(ctx, doc);
    fz_drop_context(ctx);
    state.counters["pixels"] = double(pixels);
}
BENCHMARK(PdfImageDecodeRef)->Name("PdfImageDecode/ref")->Unit(benchmark::kMillisecond);
#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
