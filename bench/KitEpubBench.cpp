// The reading kit's EPUB engine on ubuntu-packaging-guide.epub (Debian's
// ubuntu-packaging-guide-epub, fetched by scripts/fetch-corpus.sh; both
// sides skip without it), on a scale-1 tablet screen at 96 dpi with 16 px
// text (the kit's 10 points at font scale 1.2), no margins and the tablet's
// reading settings (line spacing 1.5, the book's own line-height, paragraph
// spacing 1.0), against MuPDF taking its 72 units for our pixels (as
// EpubRenderLast10 has mutool do) and the book's style sheet as it stands:
//   KitEpubPaginate: the pagination pass over the whole book at 600 x 800
//     (getPagesBreak, a second book counting every chapter's pages), against
//     MuPDF opening the book, laying it out at 600 x 800 with 16 units of
//     text and counting its pages (fz_layout_document, fz_count_pages; no
//     accelerator, the whole book each time). The two page counts, found
//     once before the timing, must agree within 15% (two layout engines
//     with their own default styles: about 770 pages here, 868 MuPDF's); three
//     repetitions, the median counting.
//   KitEpubTurnPages: the book opened and 200 pages forwards from chapter 1
//     through the strategy (next page data, then its image at 640 x 960),
//     against MuPDF opening the book, laying it out at 640 x 960 and drawing
//     its first 200 pages (fz_new_pixmap_from_page).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "BenchAgree.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/EPUB/EPubEngine.h"
#include "Engine/EPUB/EPUBEngine.h"
#include "Engine/Set/EngineSet.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "support/common/Corpus.h"
#include "support/common/ScratchFolder.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kEpubDpi = 96;
// 16 px at 96 dpi: 12 points, the kit's 10-point text at scale 1.2.
constexpr float kEpubFontScale = 1.2f;
constexpr float kEpubTextUnits = 16;
constexpr double kPassWidth = 600, kPassHeight = 800;
constexpr double kTurnWidth = 640, kTurnHeight = 960;
constexpr int kTurnPages = 200;
// The reader's spacing the pairs lay out with: the book asks for a
// line-height of 1.5em on its paragraphs and list items.
constexpr float kEpubLineSpace = 1.5f;
constexpr float kEpubParaSpace = 1.0f;

// The engines started once on a scratch home, the kit's settings on a
// scale-1 screen; the book's path, empty without the corpus.
// The first start of the process sets the engines' resource folder: when
// an earlier pair started them on another folder, the book finds none of
// the build's fonts, draws no text and lays every character out an em
// wide (1,075 pages instead of 756), so the pairs say so and skip.
struct KitEpubBook {
    ScratchFolder folder;
    std::string path;
    bool ok = false;
    bool otherResources = false;

    KitEpubBook()
    {
        setenv("ORVIA_HOME", folder.Join("home").c_str(), 1);
        path = CorpusDocument("ubuntu-packaging-guide.epub");
        const std::wstring resources = std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../";
        ok = !path.empty() && EngineSetStart(resources.c_str(), folder.WidePath().c_str()) == 0;
        if (ok) {
            std::error_code error;
            const CWideString root = XEKGetResourceFolder();
            otherResources =
                root.GetString() == nullptr || !std::filesystem::equivalent(std::filesystem::path(root.GetString()),
                                                                            std::filesystem::path(resources), error);
        }
    }
};

const KitEpubBook& TheKitEpubBook()
{
    static const KitEpubBook book;
    return book;
}

// The kit's settings for a page of the size; false without the book. The
// settings are made afresh: the process's one settings object keeps what
// earlier pairs of the run left in it (another device's spacing, the VELM
// pair's book spacing, a reading screen's fonts and indent), and the pass
// counted anything from 574 to 784 pages of this book by the order the
// pairs happened to run in.
void KitEpubSettings(double width, double height)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    CMKSettingData::releaseSharedSetting();
    const auto settings = CMKSettingData::sharedSetting();
    settings->setLineSpace(kEpubLineSpace);
    settings->setParaSpace(kEpubParaSpace);
    settings->setAppDPI(kEpubDpi);
    settings->setNMarginX(0);
    settings->setNMarginY(0);
    settings->setPageSize(pf::MakeSize(width, height));
}

bool KitEpubReady(benchmark::State& state, double width, double height)
{
    if (!TheKitEpubBook().ok) {
        state.SkipWithError("ubuntu-packaging-guide.epub is missing: run scripts/fetch-corpus.sh");
        return false;
    }
    if (TheKitEpubBook().otherResources) {
        state.SkipWithError("an earlier pair started the engines on another resource folder: run the pair alone");
        return false;
    }
    KitEpubSettings(width, height);
    return true;
}

std::shared_ptr<CMKEPubEngine> OpenKitEpub()
{
    auto engine = std::make_shared<CMKEPubEngine>();
    engine->setDocType(kMKDocEPUB);
    if (engine->openBookfromPath(pf::FromUTF8(TheKitEpubBook().path)) != kMKOpened)
        return nullptr;
    engine->setFlowScale(kEpubFontScale);
    return engine;
}

// The application's side of the pass: the list it sends is kept.
class KitEpubPassList : public CMKDocEngineDelegate {
public:
    void savePagesBreakInfo(const std::vector<int64_t>& pages) override { list = pages; }
    std::vector<int64_t> list;
};

// One pagination pass over the open book; its pages.
int64_t KitEpubPass(CMKEPubEngine& engine)
{
    KitEpubPassList pass;
    engine.setDelegate(&pass);
    CMKSettingData::sharedSetting()->setBEnablePagesBreak(true);
    engine.getPagesBreak(pf::CValue());
    engine.setDelegate(nullptr);
    return pass.list.empty() ? 0 : pass.list.back();
}

double MupdfEpubPassPages();

// Both sides' page counts, found once untimed (ours with the pass's
// settings in force).
bool KitEpubPassAgree(benchmark::State& state, bool ours)
{
    static const double our = [] {
        if (!TheKitEpubBook().ok || TheKitEpubBook().otherResources)
            return -1.0;
        KitEpubSettings(kPassWidth, kPassHeight);
        const std::shared_ptr<CMKEPubEngine> engine = OpenKitEpub();
        if (engine == nullptr)
            return -1.0;
        const int64_t pages = KitEpubPass(*engine);
        engine->closeBook();
        return double(pages);
    }();
    static const double ref = MupdfEpubPassPages();
    return BenchAgree(state, "pages", ours ? our : ref, ours ? ref : our, 0.15);
}

void KitEpubPaginateOurs(benchmark::State& state)
{
    if (!KitEpubReady(state, kPassWidth, kPassHeight) || !KitEpubPassAgree(state, true))
        return;
    KitEpubSettings(kPassWidth, kPassHeight);
    const std::shared_ptr<CMKEPubEngine> engine = OpenKitEpub();
    if (engine == nullptr) {
        state.SkipWithError("the book does not open");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(KitEpubPass(*engine));
    engine->closeBook();
}

void KitEpubTurnPagesOurs(benchmark::State& state)
{
    if (!KitEpubReady(state, kTurnWidth, kTurnHeight))
        return;
    int64_t drawn = 0;
    for (auto _ : state) {
        const std::shared_ptr<CMKEPubEngine> engine = OpenKitEpub();
        if (engine == nullptr) {
            state.SkipWithError("the book does not open");
            return;
        }
        auto first = std::make_shared<CMKEPubDocPageData>();
        first->setRcPage(pf::MakeRect(0, 0, kTurnWidth, kTurnHeight));
        first->setNPageNumber(1);
        first->setNPageNumberOfChapter(1);
        std::shared_ptr<CMKDocPageData> page = first;
        for (int n = 0; n < kTurnPages && page != nullptr; ++n) {
            const pf::CImage image = engine->getPageImage(page.get());
            drawn += image.IsValid() ? 1 : 0;
            page = n + 1 < kTurnPages ? engine->getDocPageDatafrom(page.get(), 1) : nullptr;
        }
        engine->closeBook();
    }
    state.counters["pages"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
    if (drawn == 0)
        state.SkipWithError("nothing was drawn");
}

#ifdef ORVIA_HAVE_MUPDF
// The book opened and laid out at the size; null when it cannot be.
fz_document* MupdfEpubLaidOut(fz_context* ctx, double width, double height, int* count)
{
    fz_document* volatile doc = nullptr;
    volatile int pages = -1;
    fz_try(ctx)
    {
        doc = fz_open_document(ctx, TheKitEpubBook().path.c_str());
        fz_layout_document(ctx, doc, static_cast<float>(width), static_cast<float>(height), kEpubTextUnits);
        pages = fz_count_pages(ctx, doc);
    }
    fz_catch(ctx) { pages = -1; }
    *count = pages;
    if (pages < 0) {
        fz_drop_document(ctx, doc);
        return nullptr;
    }
    return doc;
}

bool MupdfEpubDrawPage(fz_context* ctx, fz_document* doc, int n)
{
    fz_page* volatile page = nullptr;
    fz_pixmap* volatile pixmap = nullptr;
    volatile bool done = false;
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, n);
        pixmap = fz_new_pixmap_from_page(ctx, page, fz_identity, fz_device_bgr(ctx), 1);
        done = true;
    }
    fz_always(ctx)
    {
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) { done = false; }
    return done;
}

void MupdfEpubPages(benchmark::State& state, bool draw)
{
    if (!TheKitEpubBook().ok) {
        state.SkipWithError("ubuntu-packaging-guide.epub is missing: run scripts/fetch-corpus.sh");
        return;
    }
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr) {
        state.SkipWithError("no context");
        return;
    }
    fz_register_document_handlers(ctx);
    int64_t pages = 0;
    for (auto _ : state) {
        int count = 0;
        fz_document* doc = draw ? MupdfEpubLaidOut(ctx, kTurnWidth, kTurnHeight, &count)
                                : MupdfEpubLaidOut(ctx, kPassWidth, kPassHeight, &count);
        if (doc == nullptr) {
            state.SkipWithError("MuPDF cannot lay the book out");
            break;
        }
        if (draw) {
            for (int n = 0; n < count && n < kTurnPages; ++n)
                pages += MupdfEpubDrawPage(ctx, doc, n) ? 1 : 0;
        } else {
            pages = count;
        }
        fz_drop_document(ctx, doc);
    }
    fz_drop_context(ctx);
    state.counters["pages"] =
        draw ? static_cast<double>(pages) / static_cast<double>(state.iterations()) : static_cast<double>(pages);
}

double MupdfEpubPassPages()
{
    if (!TheKitEpubBook().ok)
        return -1;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr)
        return -1;
    fz_register_document_handlers(ctx);
    int count = -1;
    if (fz_document* doc = MupdfEpubLaidOut(ctx, kPassWidth, kPassHeight, &count))
        fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    return count;
}

void KitEpubPaginateRef(benchmark::State& state)
{
    if (KitEpubPassAgree(state, false))
        MupdfEpubPages(state, false);
}
void KitEpubTurnPagesRef(benchmark::State& state) { MupdfEpubPages(state, true); }
#else
double MupdfEpubPassPages() { return -1; }
void KitEpubPaginateRef(benchmark::State& state) { state.SkipWithError("MuPDF is not installed"); }
void KitEpubTurnPagesRef(benchmark::State& state) { state.SkipWithError("MuPDF is not installed"); }
#endif

} // namespace

BENCHMARK(KitEpubPaginateOurs)
    ->Name("KitEpubPaginate/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3);
BENCHMARK(KitEpubPaginateRef)
    ->Name("KitEpubPaginate/ref")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3);
BENCHMARK(KitEpubTurnPagesOurs)->Name("KitEpubTurnPages/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitEpubTurnPagesRef)->Name("KitEpubTurnPages/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
