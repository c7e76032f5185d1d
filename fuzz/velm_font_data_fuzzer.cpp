// The data of VELM fonts from hostile documents. The first byte picks what
// the rest is: 0 the text of a width table (widths and vertical metrics both
// read from it), 1 an EU code table file, 2 an "!EFC" embedded font cluster.
//
// Width tables: the widths of codes of every range are asked (a bounded
// number per input), the table is written out as runs and read back, and
// the two must agree; memory follows the text, not the codes it names. EU
// tables: every code of the table and a few characters are looked up.
// Clusters: every font is listed, realised as a face of a font cache and a
// few of its glyphs rendered; programs FreeType refuses fall back to the
// default face.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kMaxQueries = 4096;
constexpr int kMaxFonts = 8;
constexpr int kMaxGlyphs = 4;

CWideString WideOf(const uint8_t* data, size_t size)
{
    std::wstring text(data, data + size);
    for (wchar_t& c : text) {
        if (c == 0)
            c = L' ';
    }
    return CWideString(text.c_str());
}

template <class Value>
size_t Queries(CXEKWidthTable& table, const CXEKCodeRangeMap<Value>* map, bool widths)
{
    if (map == nullptr)
        return 0;
    int asked = 0;
    for (const auto& [first, range] : map->GetRanges()) {
        FUZZ_CHECK(range.last >= first && range.last <= CXEKWidthTable::kMaxCode);
        for (uint32_t code = first; asked < kMaxQueries; ++code, ++asked) {
            if (widths) {
                volatile double w = table.GetWidth(code, 12);
                (void)w;
            } else {
                double a = 0, x = 0, y = 0;
                table.GetVMetrics(code, 12, &a, &x, &y);
            }
            if (code == range.last)
                break;
        }
    }
    return map->GetRangeCount();
}

template <class Value>
bool SameMaps(const CXEKCodeRangeMap<Value>* a, const CXEKCodeRangeMap<Value>* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    // Written runs merge neighbours of one value: compare code by code over
    // the ranges of each, bounded.
    int checked = 0;
    for (const auto& [first, range] : a->GetRanges()) {
        for (uint32_t code : {first, range.last}) {
            const Value* other = b->Find(code);
            if (other == nullptr || !(*other == range.value))
                return false;
            if (++checked > kMaxQueries)
                return true;
        }
    }
    return true;
}

void WidthTable(const uint8_t* data, size_t size)
{
    CXEKWidthTable table;
    table.widths = new CWideString(WideOf(data, size));
    table.vMetrics = new CWideString(WideOf(data, size));
    FUZZ_CHECK(table.FinishLoad() == 0);
    if (table.GetWidthMap() != nullptr && !table.GetWidthMap()->IsEmpty())
        FuzzGatePassed();
    Queries(table, table.GetWidthMap(), true);
    Queries(table, table.GetVMetricsMap(), false);
    CWideString widths, vMetrics;
    table.FormatWidths(widths);
    table.FormatVMetrics(vMetrics);
    CXEKWidthTable again;
    again.widths = new CWideString(widths);
    again.vMetrics = new CWideString(vMetrics);
    FUZZ_CHECK(again.FinishLoad() == 0);
    again.ParseWidths();
    again.ParseVMetrics();
    FUZZ_CHECK(SameMaps(table.GetWidthMap(), again.GetWidthMap()));
    FUZZ_CHECK(SameMaps(table.GetVMetricsMap(), again.GetVMetricsMap()));
    table.RecodeEntry(65, 66);
}

// One scratch resource folder per process; each input replaces the file.
const std::string& TableFolder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/orvia-eu-fuzz-XXXXXX";
        const char* made = mkdtemp(name);
        FUZZ_CHECK(made != nullptr);
        std::filesystem::create_directories(std::string(made) + "/Resource/CodeConvert");
        return std::string(made);
    }();
    return folder;
}

void EUTable(const uint8_t* data, size_t size)
{
    const std::string& folder = TableFolder();
    {
        FILE* file = std::fopen((folder + "/Resource/CodeConvert/EUtoGBK.dat").c_str(), "wb");
        FUZZ_CHECK(file != nullptr);
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    CXEKEUCodeTable table;
    const std::wstring root(folder.begin(), folder.end());
    table.SetResourceRoot(root.c_str());
    FUZZ_CHECK(table.GetCount() == int(size / 12));
    if (table.GetCount() > 0)
        FuzzGatePassed();
    for (size_t i = 0; i + 4 <= size && i < 12 * size_t(kMaxQueries); i += 12) {
        const uint32_t code = uint32_t(std::strtoul(std::string(data + i, data + i + 4).c_str(), nullptr, 16));
        volatile uint32_t gbk = table.Lookup(code);
        (void)gbk;
    }
    for (wchar_t c : {L'A', L' ', L'$', wchar_t(0x4E2D), wchar_t(0x3001), wchar_t(0x7F)}) {
        volatile wchar_t e = table.EncodeChar(c);
        (void)e;
    }
}

IFontRegistry* DefaultFonts()
{
    static CFontRegistry* registry = [] {
        auto* r = new CFontRegistry();
        r->RegisterFontFile(L"Arial", L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        return r;
    }();
    return registry;
}

void ReadBitmap(const XEKGlyphBitmap& bitmap)
{
    if (bitmap.buffer == nullptr)
        return;
    FUZZ_CHECK(bitmap.width >= 0 && bitmap.rows >= 0 && bitmap.pitch >= bitmap.width);
    volatile uint8_t sum = 0;
    for (int y = 0; y < bitmap.rows; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            sum = uint8_t(sum + bitmap.buffer[size_t(y) * size_t(bitmap.pitch) + size_t(x)]);
    (void)sum;
}

void Cluster(const uint8_t* data, size_t size)
{
    CEosDynamicMemoryStream stream;
    if (size > 0 && stream.Open(kEosOpenWrite) == 0) {
        stream.Write(data, int64_t(size));
        stream.Close();
    }
    auto file = std::make_unique<CEFCIndexFile>();
    if (file->Read(&stream) != 0)
        return;
    CXEKFontFile cluster;
    FUZZ_CHECK(cluster.LoadIndexFile(std::move(file)) == 0);
    FuzzGatePassed();
    CXEKFontCache cache;
    cache.SetRegistry(DefaultFonts());
    FUZZ_CHECK(cache.Open() == 0);
    const int fonts = int(std::min<uint32_t>(cluster.GetFontCount(), kMaxFonts));
    for (int n = 1; n <= fonts; ++n) {
        const XEKCodeMapView* view = cluster.GetCodeMap(n);
        int32_t count = 0;
        if (view == nullptr) {
            FUZZ_CHECK(cluster.GetCodes(n, nullptr, &count) != 0);
            continue;
        }
        FUZZ_CHECK(cluster.GetCodes(n, nullptr, &count) == 0 && uint32_t(count) == XEKCodeMapCount(view));
        XEKFontRequest request;
        request.key = n;
        request.size = 16;
        if (cache.OpenMemoryFace(n, L"Cluster", view->program, int(view->programSize), view) != 0)
            cache.AddFallbackKey(n);
        for (uint32_t i = 0; i < kMaxGlyphs && i < XEKCodeMapCount(view) + 1; ++i) {
            const int character = i < XEKCodeMapCount(view) ? int(XEKCodeMapCodeAt(view, i)) : 'A';
            XEKGlyphBitmap bitmap;
            if (cache.CharBitmap(request, character, CFloatMatrix(), (i & 1) == 0, i == 2, 0, &bitmap, nullptr,
                                 nullptr) == 0)
                ReadBitmap(bitmap);
            CXEKFontCache::FreeGlyphBitmap(&bitmap);
        }
        if (XEKCodeMapCount(view) > 0)
            FUZZ_CHECK(cluster.RemapCode(n, XEKCodeMapCodeAt(view, 0), 0x10FFFF) == 0);
    }
    cache.Close();
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* rest = data + 1;
    const size_t left = size - 1;
    switch (data[0] % 3) {
    case 0:
        WidthTable(rest, left);
        break;
    case 1:
        EUTable(rest, left);
        break;
    default:
        Cluster(rest, left);
        break;
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
