// PdfCMapDecode: 8 MiB of GBK text (Chinese text with ASCII between, made
// from UTF-8 through iconv) decoded code by code to CIDs with the
// predefined GBK-EUC-H, against MuPDF's pdf_decode_cmap and pdf_lookup_cmap
// on its own built-in GBK-EUC-H. Both sum the CIDs, and the sums agree.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <iconv.h>

#include "bench/BenchPdfEngine.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Font/CMap.h"
#include "Engine/PDF/Font/FontTables.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kTextBytes = 8u << 20;

// A paragraph of common characters, punctuation and ASCII, in UTF-8.
const char kParagraph[] =
    "\xe7\xac\xac\xe4\xb8\x80\xe7\xab\xa0 LaTeX \xe6\x8e\x92\xe7\x89\x88\xe7\xb3\xbb\xe7\xbb\x9f\xe7\x9a\x84"
    "\xe5\x9f\xba\xe6\x9c\xac\xe6\xa6\x82\xe5\xbf\xb5\xef\xbc\x8c\xe5\x8c\x85\xe6\x8b\xac\xe6\x96\x87\xe6\xa1\xa3"
    "\xe7\xbb\x93\xe6\x9e\x84\xe3\x80\x81\xe5\xad\x97\xe4\xbd\x93\xe5\x92\x8c\xe6\x95\xb0\xe5\xad\xa6\xe5\x85\xac"
    "\xe5\xbc\x8f (1.2.3)\xe3\x80\x82\xe4\xb8\xad\xe6\x96\x87\xe4\xb9\xa6\xe7\xb1\x8d\xe7\x9a\x84\xe6\x8e\x92\xe7"
    "\x89\x88\xe9\x9c\x80\xe8\xa6\x81\xe8\x80\x83\xe8\x99\x91\xe6\xa0\x87\xe7\x82\xb9\xe3\x80\x81\xe8\xa1\x8c\xe8"
    "\xb7\x9d\xe4\xb8\x8e\xe6\x96\xad\xe8\xa1\x8c\xe8\xa7\x84\xe5\x88\x99\xe3\x80\x82\n";

std::vector<uint8_t> GbkText()
{
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::vector<uint8_t> piece;
    if (cd != iconv_t(-1)) {
        std::vector<char> out(sizeof kParagraph * 2);
        char* in = const_cast<char*>(kParagraph);
        size_t inLeft = std::strlen(kParagraph);
        char* o = out.data();
        size_t outLeft = out.size();
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1))
            piece.assign(out.data(), o);
        iconv_close(cd);
    }
    std::vector<uint8_t> text;
    if (piece.empty())
        return text;
    text.reserve(kTextBytes);
    while (text.size() + piece.size() <= kTextBytes)
        text.insert(text.end(), piece.begin(), piece.end());
    return text;
}

const std::vector<uint8_t>& Text()
{
    static const std::vector<uint8_t> text = GbkText();
    return text;
}

void PdfCMapDecodeOurs(benchmark::State& state)
{
    const std::vector<uint8_t>& text = Text();
    BenchStartPdfEngine();
    CDPKFontTables* tables = CDPKFontTables::Get();
    CDPKCMap* cmap = tables != nullptr ? tables->GetCMap("Adobe-GB1", "GBK-EUC-H", nullptr) : nullptr;
    if (cmap == nullptr || text.empty()) {
        state.SkipWithError(cmap == nullptr ? "no GBK-EUC-H" : "no GBK text");
        DPKShutdownGlobals();
        DPKDestroy();
        return;
    }
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        const uint8_t* p = text.data();
        int left = int(text.size());
        while (left > 0) {
            int used = 0;
            sum += cmap->Decode(p, left, &used);
            p += used;
            left -= used;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["cid_sum"] = double(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    cmap->Release();
    DPKShutdownGlobals();
    DPKDestroy();
}
BENCHMARK(PdfCMapDecodeOurs)->Name("PdfCMapDecode/ours")->Unit(benchmark::kMillisecond);

#ifdef ORVIA_HAVE_MUPDF
void PdfCMapDecodeRef(benchmark::State& state)
{
    const std::vector<uint8_t>& text = Text();
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    if (ctx == nullptr) {
        state.SkipWithError("no MuPDF context");
        return;
    }
    pdf_cmap* cmap = nullptr;
    fz_try(ctx) { cmap = pdf_load_system_cmap(ctx, "GBK-EUC-H"); }
    fz_catch(ctx) { cmap = nullptr; }
    if (cmap == nullptr || text.empty()) {
        state.SkipWithError("no MuPDF GBK-EUC-H");
        fz_drop_context(ctx);
        return;
    }
    uint64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        unsigned char* p = const_cast<unsigned char*>(text.data());
        unsigned char* end = p + text.size();
        while (p < end) {
            unsigned int code = 0;
            const int used = pdf_decode_cmap(cmap, p, end, &code);
            const int cid = pdf_lookup_cmap(cmap, code);
            sum += cid > 0 ? unsigned(cid) : 0;
            p += used > 0 ? used : 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["cid_sum"] = double(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    pdf_drop_cmap(ctx, cmap);
    fz_drop_context(ctx);
}
BENCHMARK(PdfCMapDecodeRef)->Name("PdfCMapDecode/ref")->Unit(benchmark::kMillisecond);
#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
