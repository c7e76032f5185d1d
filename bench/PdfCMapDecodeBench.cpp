// PdfCMapDecode: 8 MiB of GBK text decoded code by code to CIDs with the
// predefined GBK-EUC-H, against MuPDF's pdf_decode_cmap and pdf_lookup_cmap
// on its own built-in GBK-EUC-H. The text varies as a book's does (made
// from UTF-8 through iconv): paragraphs of ideographs drawn from the whole
// unified block GBK holds, full-width punctuation, and ASCII words and
// numbers between, so every range of the map is looked up, not one
// paragraph repeated. Both count the codes and sum the CIDs, and must agree
// before the timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <iconv.h>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Font/CMap.h"
#include "Engine/PDF/Font/FontTables.h"
#include "Platform/Foundation/Text.h"
#include "bench/BenchAgree.h"
#include "bench/BenchPdfEngine.h"
#include "bench/BenchRandom.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kTextBytes = 8u << 20;

// A paragraph: clauses of ideographs (U+4E00-U+9FA5, all in GBK) ended by
// full-width marks, now and then an ASCII word or number.
std::u16string Paragraph(BenchRandom& random)
{
    static const char16_t marks[] = {0xFF0C, 0x3001, 0xFF1B, 0xFF1A, 0x3002, 0xFF01, 0xFF1F, 0x201C, 0x201D};
    static const char16_t* const words[] = {u"LaTeX", u"PDF",     u"Unicode", u"font",
                                            u"2024",  u"(1.2.3)", u"ISO",     u"x86_64"};
    std::u16string text;
    const int clauses = 2 + static_cast<int>(random.Next() % 8);
    for (int c = 0; c < clauses; ++c) {
        const int length = 3 + static_cast<int>(random.Next() % 20);
        for (int i = 0; i < length; ++i)
            text += static_cast<char16_t>(0x4E00 + random.Next() % (0x9FA6 - 0x4E00));
        if (random.Next() % 4 == 0) {
            text += u' ';
            text += words[random.Next() % std::size(words)];
            text += u' ';
        }
        text += marks[random.Next() % std::size(marks)];
    }
    text += u'\n';
    return text;
}

std::vector<uint8_t> GbkText()
{
    std::vector<uint8_t> text;
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == iconv_t(-1))
        return text;
    BenchRandom random{20260101};
    text.reserve(kTextBytes + 4096);
    std::vector<char> out(1 << 16);
    while (text.size() < kTextBytes) {
        std::u16string paragraphs;
        while (paragraphs.size() < 5000)
            paragraphs += Paragraph(random);
        std::string piece = pf::ToUTF8(paragraphs);
        char* in = piece.data();
        size_t inLeft = piece.size();
        char* o = out.data();
        size_t outLeft = out.size();
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
            text.clear();
            break;
        }
        text.insert(text.end(), out.data(), o);
    }
    iconv_close(cd);
    // Cut at a paragraph's end, within the size.
    while (!text.empty() && (text.size() > kTextBytes || text.back() != '\n'))
        text.pop_back();
    return text;
}

const std::vector<uint8_t>& Text()
{
    static const std::vector<uint8_t> text = GbkText();
    return text;
}

// The codes decoded and the sum of their CIDs.
struct CMapResult {
    double codes = -1, sum = -1;
};

CMapResult DecodeOurs(CDPKCMap* cmap, const std::vector<uint8_t>& text)
{
    uint64_t sum = 0, codes = 0;
    const uint8_t* p = text.data();
    int left = int(text.size());
    while (left > 0) {
        int used = 0;
        sum += cmap->Decode(p, left, &used);
        ++codes;
        p += used;
        left -= used;
    }
    return {double(codes), double(sum)};
}

CMapResult OnceRef();

// Both sides' results, found once untimed.
bool CMapAgree(benchmark::State& state, bool ours)
{
    static const CMapResult our = [] {
        BenchStartPdfEngine();
        CDPKFontTables* tables = CDPKFontTables::Get();
        CDPKCMap* cmap = tables != nullptr ? tables->GetCMap("Adobe-GB1", "GBK-EUC-H", nullptr) : nullptr;
        CMapResult result;
        if (cmap != nullptr && !Text().empty()) {
            result = DecodeOurs(cmap, Text());
            cmap->Release();
        }
        DPKShutdownGlobals();
        DPKDestroy();
        return result;
    }();
    static const CMapResult ref = OnceRef();
    const CMapResult& mine = ours ? our : ref;
    const CMapResult& theirs = ours ? ref : our;
    return BenchAgree(state, "codes", mine.codes, theirs.codes) && BenchAgree(state, "cid_sum", mine.sum, theirs.sum);
}

void PdfCMapDecodeOurs(benchmark::State& state)
{
    if (!CMapAgree(state, true))
        return;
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
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeOurs(cmap, text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    cmap->Release();
    DPKShutdownGlobals();
    DPKDestroy();
}
BENCHMARK(PdfCMapDecodeOurs)->Name("PdfCMapDecode/ours")->Unit(benchmark::kMillisecond);

#ifdef ORVIA_HAVE_MUPDF
CMapResult DecodeRef(pdf_cmap* cmap, const std::vector<uint8_t>& text)
{
    uint64_t sum = 0, codes = 0;
    unsigned char* p = const_cast<unsigned char*>(text.data());
    unsigned char* end = p + text.size();
    while (p < end) {
        unsigned int code = 0;
        const int used = pdf_decode_cmap(cmap, p, end, &code);
        const int cid = pdf_lookup_cmap(cmap, code);
        sum += cid > 0 ? unsigned(cid) : 0;
        ++codes;
        p += used > 0 ? used : 1;
    }
    return {double(codes), double(sum)};
}

// MuPDF's GBK-EUC-H in a context of its own.
struct MupdfCMap {
    MupdfCMap() : ctx(fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED))
    {
        if (ctx == nullptr)
            return;
        fz_var(cmap);
        fz_try(ctx) { cmap = pdf_load_system_cmap(ctx, "GBK-EUC-H"); }
        fz_catch(ctx) { cmap = nullptr; }
    }
    ~MupdfCMap()
    {
        if (cmap != nullptr)
            pdf_drop_cmap(ctx, cmap);
        if (ctx != nullptr)
            fz_drop_context(ctx);
    }
    MupdfCMap(const MupdfCMap&) = delete;
    MupdfCMap& operator=(const MupdfCMap&) = delete;
    fz_context* ctx;
    pdf_cmap* cmap = nullptr;
};

CMapResult OnceRef()
{
    const MupdfCMap mupdf;
    return mupdf.cmap != nullptr && !Text().empty() ? DecodeRef(mupdf.cmap, Text()) : CMapResult{};
}

void PdfCMapDecodeRef(benchmark::State& state)
{
    if (!CMapAgree(state, false))
        return;
    const std::vector<uint8_t>& text = Text();
    const MupdfCMap mupdf;
    if (mupdf.cmap == nullptr || text.empty()) {
        state.SkipWithError("no MuPDF GBK-EUC-H");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeRef(mupdf.cmap, text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(PdfCMapDecodeRef)->Name("PdfCMapDecode/ref")->Unit(benchmark::kMillisecond);
#else
CMapResult OnceRef() { return {}; }
#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
