// The reading kit's VELM reflow strategy on the story book of
// tests/support/velm/VelmReflowBenchBooks.h (DejaVu Sans, 12 points, 96 dpi):
//   KitVelmReflowPages: 200 reflow pages forwards from the start of the book,
//     each the next page's data and then its image at 640 x 960 on a scale-1
//     screen (font scale 1, the kit's margins of 10 by 15 pixels), against
//     MuPDF laying the book's XHTML twin out at the same page size, its CSS
//     given the same page margins (MuPDF's 72 units taken for our 96 dpi
//     pixels, as VelmReflowRender10 does), and drawing its first 200 pages
//     (fz_layout_document, fz_new_pixmap_from_page). Both sides open their
//     book inside the timing, three iterations each; both count the pages
//     they drew and must agree before the timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "BenchAgree.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Classes/Kit/Engines/VELM/VELMFlow.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"
#include "support/velm/VelmReflowBenchBooks.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kFlowPages = 200;
constexpr double kFlowViewWidth = 640;
constexpr double kFlowViewHeight = 960;
constexpr int kFlowMarginX = 10;
constexpr int kFlowMarginY = 15;

struct FlowBook {
    ScratchFolder folder;
    std::string velm;
    std::string xhtml;
    bool ok = false;

    FlowBook()
    {
        setenv("ORVIA_HOME", folder.Join("home").c_str(), 1);
        XEKInitialize(L"" ORVIA_RESOURCE_DIR "/../", folder.WidePath().c_str(), nullptr);
        XEKRegisterFont(L"DejaVu Sans", L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        velm = folder.Join("story.velm");
        xhtml = folder.Join("story.xhtml");
        ok = WriteVelmReflowBenchBook(VelmReflowStoryBook(), velm) == 0 &&
             WriteVelmReflowBenchXhtml(VelmReflowStoryBook(), xhtml) && GiveTwinMargins();
    }

    // The twin's pages get the kit's margins (in MuPDF's units, which stand
    // for our pixels).
    bool GiveTwinMargins()
    {
        std::ifstream in(xhtml, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string html = text.str();
        const size_t style = html.find("<style>");
        if (style == std::string::npos)
            return false;
        html.insert(style + 7, "@page{margin:" + std::to_string(kFlowMarginY) + "pt " + std::to_string(kFlowMarginX) +
                                   "pt}");
        std::ofstream out(xhtml, std::ios::binary | std::ios::trunc);
        out << html;
        return static_cast<bool>(out);
    }
};

const FlowBook& TheFlowBook()
{
    static const FlowBook book;
    return book;
}

// The kit's reading settings of the pair.
void FlowSettings()
{
    pf::CDeviceFacts facts = pf::CurrentDevice();
    facts.screenScale = 1;
    pf::SetCurrentDevice(facts);
    const auto settings = CMKSettingData::sharedSetting();
    settings->setAppDPI(96);
    settings->setNMarginX(kFlowMarginX);
    settings->setNMarginY(kFlowMarginY);
    settings->setLineSpace(CMKVELMFlow::kBookSpacing);
    settings->setParaSpace(CMKVELMFlow::kBookSpacing);
}

// The book opened for reflow and its first pages drawn; the pages drawn,
// -1 when it does not open.
int64_t FlowPagesOurs(const FlowBook& book)
{
    auto engine = std::make_unique<CMKVELMEngine>();
    engine->setDocType(kMKDocVELM);
    auto* flow = book.ok && engine->openBookfromPath(pf::FromUTF8(book.velm)) == kMKOpened
                     ? dynamic_cast<CMKVELMFlow*>(engine->flowStrategy())
                     : nullptr;
    if (flow == nullptr)
        return -1;
    engine->setCurrentStrategy(kMKStrategyReflow);
    flow->setDScale(1.0f);
    int64_t pages = 0;
    auto first = std::make_shared<CMKVELMDocPageData>();
    first->setRcPage(pf::MakeRect(0, 0, kFlowViewWidth, kFlowViewHeight));
    std::shared_ptr<CMKDocPageData> page = flow->getDocPageDatafrom(first.get(), 2);
    for (int n = 0; n < kFlowPages && page != nullptr; ++n) {
        const pf::CImage image = flow->getPageImage(page.get());
        pages += image.IsValid() ? 1 : 0;
        page = n + 1 < kFlowPages ? flow->getDocPageDatafrom(page.get(), 1) : nullptr;
    }
    engine->closeBook();
    return pages;
}

int64_t FlowPagesRefOnce();

// Both sides' pages drawn, found once untimed.
bool FlowAgree(benchmark::State& state, bool ours)
{
    static const int64_t our = [] {
        FlowSettings();
        return FlowPagesOurs(TheFlowBook());
    }();
    static const int64_t ref = FlowPagesRefOnce();
    return BenchAgree(state, "pages", double(ours ? our : ref), double(ours ? ref : our));
}

void KitVelmReflowPagesOurs(benchmark::State& state)
{
    const FlowBook& book = TheFlowBook();
    if (!FlowAgree(state, true))
        return;
    FlowSettings();
    for (auto _ : state) {
        if (FlowPagesOurs(book) <= 0) {
            state.SkipWithError("the book does not open for reflow");
            break;
        }
    }
}

#ifdef ORVIA_HAVE_MUPDF
bool MupdfFlowDrawPage(fz_context* ctx, fz_document* doc, int n)
{
    fz_page* volatile page = nullptr;
    fz_pixmap* volatile pixmap = nullptr;
    volatile bool drawn = false;
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, n);
        pixmap = fz_new_pixmap_from_page(ctx, page, fz_identity, fz_device_bgr(ctx), 1);
        drawn = true;
    }
    fz_always(ctx)
    {
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) { drawn = false; }
    return drawn;
}

// The twin laid out at the page size, then its first pages drawn; -1 when
// it cannot be laid out.
int64_t MupdfFlowPages(fz_context* ctx, const std::string& path)
{
    fz_document* volatile doc = nullptr;
    volatile int count = -1;
    fz_try(ctx)
    {
        doc = fz_open_document(ctx, path.c_str());
        fz_layout_document(ctx, doc, static_cast<float>(kFlowViewWidth), static_cast<float>(kFlowViewHeight), 16);
        count = fz_count_pages(ctx, doc);
    }
    fz_catch(ctx) { count = -1; }
    int64_t drawn = count < 0 ? -1 : 0;
    for (int n = 0; n < count && n < kFlowPages; ++n)
        drawn += MupdfFlowDrawPage(ctx, doc, n) ? 1 : 0;
    fz_drop_document(ctx, doc);
    return drawn;
}

int64_t FlowPagesRefOnce()
{
    const FlowBook& book = TheFlowBook();
    fz_context* ctx = book.ok ? fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT) : nullptr;
    if (ctx == nullptr)
        return -1;
    fz_register_document_handlers(ctx);
    const int64_t drawn = MupdfFlowPages(ctx, book.xhtml);
    fz_drop_context(ctx);
    return drawn;
}

void KitVelmReflowPagesRef(benchmark::State& state)
{
    const FlowBook& book = TheFlowBook();
    if (!FlowAgree(state, false))
        return;
    fz_context* ctx = book.ok ? fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT) : nullptr;
    if (ctx == nullptr) {
        state.SkipWithError("no context");
        return;
    }
    fz_register_document_handlers(ctx);
    for (auto _ : state) {
        if (MupdfFlowPages(ctx, book.xhtml) < 0) {
            state.SkipWithError("the twin cannot be laid out");
            break;
        }
    }
    fz_drop_context(ctx);
}
#else
int64_t FlowPagesRefOnce() { return -1; }
void KitVelmReflowPagesRef(benchmark::State& state) { state.SkipWithError("MuPDF is not installed"); }
#endif

} // namespace

BENCHMARK(KitVelmReflowPagesOurs)
    ->Name("KitVelmReflowPages/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(KitVelmReflowPagesRef)
    ->Name("KitVelmReflowPages/ref")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace ORVIA_UNITY_ID
