// CropPageImage: the crop screen's page pictures of pages 1-30 of the
// corpus's cplusplus.pdf at the tablet window's size (768 x 1024 on a
// scale-1 tablet), made as the kit makes them for the crop screen (the
// controller's getPageImage: crops off, the page data of the PDF format
// for the size, the page fitted into it, the pixels made into an image),
// against MuPDF's fz_new_pixmap_from_page_number at the same fit. Both
// sides open the book once, outside the timing; skipped without the corpus.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "BenchPdfEngine.h"
#include "Classes/Kit/Core/DocPageData.h"
#include "Classes/Kit/Engines/PDF/PDFEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "support/common/Corpus.h"
#include "support/common/ScratchFolder.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kCropPages = 30;
constexpr int kCropWidth = 768;
constexpr int kCropHeight = 1024;
constexpr char kCropBook[] = "cplusplus.pdf";

void CropPageImageOurs(benchmark::State& state)
{
    const std::string path = CorpusDocument(kCropBook);
    if (path.empty()) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    static ScratchFolder home;
    setenv("ORVIA_HOME", home.Path().c_str(), 1);
    const pf::CDeviceFacts saved = pf::CurrentDevice();
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    BenchStartPdfEngine();
    auto engine = std::make_unique<CMKPDFEngine>();
    engine->setDocType(kMKDocPDF);
    if (engine->openBookfromPath(pf::FromUTF8(path)) != kMKOpened) {
        pf::SetCurrentDevice(saved);
        state.SkipWithError("the kit does not open the corpus book");
        return;
    }
    const pf::CSize size = pf::MakeSize(kCropWidth, kCropHeight);
    int64_t pixels = 0;
    for (auto _ : state) {
        for (int n = 1; n <= kCropPages; ++n) {
            engine->setCropsInfo(nullptr);
            std::shared_ptr<CMKDocPageData> data = CMKDocPageData::sharedWithDocFormat(engine->docType(), size);
            if (!data)
                data = std::make_shared<CMKDocPageData>();
            const pf::CRect rect = pf::MakeRect(0, 0, size.width, size.height);
            data->setNPageNumber(n);
            data->setRcPart(rect);
            data->setRcPage(rect);
            const pf::CImage image = engine->getPageImage(data.get());
            pixels += int64_t(image.PixelWidth()) * image.PixelHeight();
        }
    }
    benchmark::DoNotOptimize(pixels);
    engine->closeBook();
    pf::SetCurrentDevice(saved);
}

#ifdef ORVIA_HAVE_MUPDF
fz_document* CropMupdfOpen(fz_context* ctx, const std::string& path)
{
    fz_document* volatile doc = nullptr;
    fz_try(ctx) { doc = fz_open_document(ctx, path.c_str()); }
    fz_catch(ctx) { doc = nullptr; }
    return doc;
}

// The same fit as the kit: the page's width or height fills the window.
double CropMupdfFit(fz_context* ctx, fz_document* doc, int n)
{
    fz_page* volatile page = nullptr;
    volatile double fit = 1;
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, n);
        const fz_rect bounds = fz_bound_page(ctx, page);
        const double w = bounds.x1 - bounds.x0, h = bounds.y1 - bounds.y0;
        fit = w / h > double(kCropWidth) / kCropHeight ? kCropWidth / w : kCropHeight / h;
    }
    fz_always(ctx) { fz_drop_page(ctx, page); }
    fz_catch(ctx) { fit = 1; }
    return fit;
}

int64_t CropMupdfDraw(fz_context* ctx, fz_document* doc, int n, double fit)
{
    fz_pixmap* volatile pix = nullptr;
    volatile int64_t drawn = 0;
    fz_try(ctx)
    {
        pix = fz_new_pixmap_from_page_number(ctx, doc, n, fz_scale(float(fit), float(fit)), fz_device_rgb(ctx), 0);
        drawn = int64_t(fz_pixmap_width(ctx, pix)) * fz_pixmap_height(ctx, pix);
    }
    fz_always(ctx) { fz_drop_pixmap(ctx, pix); }
    fz_catch(ctx) { drawn = 0; }
    return drawn;
}

void CropPageImageRef(benchmark::State& state)
{
    const std::string path = CorpusDocument(kCropBook);
    fz_context* ctx = path.empty() ? nullptr : fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_document* doc = nullptr;
    if (ctx != nullptr) {
        fz_register_document_handlers(ctx);
        fz_set_warning_callback(ctx, nullptr, nullptr);
        fz_set_error_callback(ctx, nullptr, nullptr);
        doc = CropMupdfOpen(ctx, path);
    }
    if (doc == nullptr) {
        if (ctx != nullptr)
            fz_drop_context(ctx);
        state.SkipWithError("the corpus books are missing, or MuPDF does not open them");
        return;
    }
    // Found once per page outside the timing.
    double fits[kCropPages] = {};
    for (int n = 0; n < kCropPages; ++n)
        fits[n] = CropMupdfFit(ctx, doc, n);
    int64_t pixels = 0;
    for (auto _ : state) {
        for (int n = 0; n < kCropPages; ++n)
            pixels += CropMupdfDraw(ctx, doc, n, fits[n]);
    }
    benchmark::DoNotOptimize(pixels);
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
}
#else
void CropPageImageRef(benchmark::State& state) { state.SkipWithError("MuPDF is not installed"); }
#endif

} // namespace

BENCHMARK(CropPageImageOurs)->Name("CropPageImage/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CropPageImageRef)->Name("CropPageImage/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
