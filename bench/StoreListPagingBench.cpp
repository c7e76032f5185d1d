// StoreListPaging: a store list of 1,000 books at 18 a page on a tablet,
// pulled to its end from the test store site (the platform's HTTP server on
// 127.0.0.1, on a run loop of its own thread), the screen rendered at
// 768 x 1024 after every page.
// Ours: the store list screen (the library store's recommended books by
// title): each page asked through the client, read by its parser into the
// list, the get-more bar pulled at the end of the table, the window drawn
// through the view tree.
// Ref: libcurl's multi interface fetching the same queries, libxml2's SAX2
// parser taking the same fields and the total, and the same picture drawn
// by direct Cairo and PangoCairo calls: the title bar's pictures and
// buttons, the rule under it, and the rows in view at the end of the list
// (title and hairline each).
// Both count pages, records, renders and the rows drawn.
#include <benchmark/benchmark.h>

#include "Classes/BookStore/Screens/StoreTitleListViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/FontCatalog.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Window.h"
#include "support/store/StoreSite.h"

#include <cairo.h>
#include <curl/curl.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <pango/pangocairo.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

constexpr int kPagingBooks = 1000;
constexpr int kPagingPageSize = 18;
constexpr int kPagingPages = (kPagingBooks + kPagingPageSize - 1) / kPagingPageSize;
constexpr double kPagingWidth = 768, kPagingHeight = 1024;
// The list's table on the tablet under the title bar, its rows and the
// get-more bar's footer.
constexpr double kPagingTableTop = 78, kPagingTableHeight = 1024 - 136, kPagingRow = 44, kPagingFooter = 40;

std::string PagingPage(int page)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<List><Return Code=\"0\" Message=\"\"/>"
                      "<TotalCount>" +
                      std::to_string(kPagingBooks) + "</TotalCount>";
    for (int i = (page - 1) * kPagingPageSize; i < std::min(kPagingBooks, page * kPagingPageSize); ++i) {
        const std::string n = std::to_string(i);
        xml += "<Record><Identifier>m" + n + "-4411</Identifier><Title>A title of the library store, volume " + n +
               "</Title><Creator>Author " + n + "</Creator><CoverUrl>http://library.test/cover/" + n +
               ".jpg</CoverUrl></Record>";
    }
    return xml + "</List>";
}

// The site on a run loop of its own thread, answering each page by its number.
class CPagingSite {
public:
    CPagingSite()
    {
        for (int page = 1; page <= kPagingPages; ++page)
            m_pages.push_back(PagingPage(page));
        std::promise<std::string> origin;
        auto ready = origin.get_future();
        m_thread = std::thread([this, &origin] {
            CSystemClock clock;
            CRunLoop loop(clock);
            StoreSite site(loop);
            site.SetApiAnswerer("/store/mobile.mvc", "commendlist", [this](const std::string& query) {
                const int page = std::atoi(QueryValueAfter(query, "page=").c_str());
                if (page < 1 || page > kPagingPages)
                    return StoreSite::Page{404, "", "text/plain"};
                return StoreSite::Page{200, m_pages[size_t(page - 1)], "text/xml"};
            });
            m_loop = &loop;
            origin.set_value(site.Started() ? site.Origin() : std::string());
            while (!m_stop) {
                loop.RunUntil([this] { return m_stop.load(); }, 1);
                site.ClearRequests();
            }
            m_loop = nullptr;
        });
        m_origin = ready.get();
    }
    ~CPagingSite()
    {
        m_stop = true;
        if (CRunLoop* loop = m_loop)
            loop->Post([] {});
        m_thread.join();
    }
    const std::string& Origin() const { return m_origin; }

private:
    std::vector<std::string> m_pages;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<CRunLoop*> m_loop{nullptr};
    std::string m_origin;
};

CPagingSite& PagingSite()
{
    static CPagingSite site;
    return site;
}

// The rows in view with the list scrolled to its end: the first and the
// count.
std::pair<int, int> PagingRowsInView(int books)
{
    const double content = books * kPagingRow + kPagingFooter;
    const double offset = std::max(0.0, content - kPagingTableHeight);
    const int first = int(offset / kPagingRow);
    const int last = std::min(books - 1, int(std::ceil((offset + kPagingTableHeight) / kPagingRow)) - 1);
    return {first, std::max(0, last - first + 1)};
}

// The rows drawn over the whole pull, screen after screen.
size_t PagingRowsDrawn()
{
    size_t rows = 0;
    for (int page = 1; page <= kPagingPages; ++page)
        rows += size_t(PagingRowsInView(std::min(kPagingBooks, page * kPagingPageSize)).second);
    return rows;
}

void PagingReport(benchmark::State& state, size_t pages, size_t records, size_t renders, size_t rows, bool failed)
{
    const size_t n = state.iterations();
    if (failed || PagingSite().Origin().empty() || pages != n * kPagingPages || records != n * kPagingBooks ||
        renders != n * kPagingPages || rows != n * PagingRowsDrawn())
        state.SkipWithError("the list was not pulled, read and drawn whole");
    state.counters["pages"] = double(pages) / double(n);
    state.counters["records"] = double(records) / double(n);
    state.counters["renders"] = double(renders) / double(n);
    state.counters["rows"] = double(rows) / double(n);
}

void BM_StoreListPaging_ours(benchmark::State& state)
{
    const std::string& origin = PagingSite().Origin();
    const CDeviceFacts saved = CurrentDevice();
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kTablet));
    const LogSink previous = SetLogSink([](ELogLevel, std::string_view) {});
    CSystemClock clock;
    CRunLoop loop(clock);
    SetMainRunLoop(&loop);
    CHttpClientConfig config;
    config.loopbackOnly = true;
    CHttpClient::SetSharedConfig(config);
    auto window = CWindow::Create(MakeRect(0, 0, kPagingWidth, kPagingHeight));
    benchmark::DoNotOptimize(&CFontCatalog::Shared());
    BeginImageContext(MakeSize(kPagingWidth, kPagingHeight), true, 1);
    CGraphicsContext& context = *CurrentContext();
    size_t pages = 0, records = 0, renders = 0, rows = 0;
    bool failed = origin.empty();
    for (auto _ : state) {
        auto screen = StoreTitleListViewController::init(FromUTF8(origin + "/store"));
        window->AddSubview(screen->View());
        BookStoreBookListViewController& list = *screen->tableViewController();
        CTableView& table = *list.tableView();
        const auto pageIn = [&](size_t before) {
            const bool in = loop.RunUntil(
                [&] { return list.arrayBooks().size() > before && CHttpClient::Shared().RunningCount() == 0; }, 30);
            loop.RunOnce();
            failed |= !in;
            ++pages;
            // The screen as it shows at the end of the list.
            table.SetContentOffset(
                MakePoint(0, std::max(0.0, double(table.ContentSize().height) - double(table.Frame().size.height))));
            window->LayoutIfNeeded();
            window->RenderInContext(context);
            ++renders;
            rows += table.VisibleCells().size();
            return in;
        };
        screen->ViewDidAppear(false);
        bool more = pageIn(0);
        while (more && screen->hasMoreData()) {
            const size_t before = list.arrayBooks().size();
            table.SetContentOffset(MakePoint(0, double(table.ContentSize().height) - table.Frame().size.height + 50));
            screen->DidScroll(table);
            screen->DidEndDragging(table, false);
            more = pageIn(before);
        }
        records += list.arrayBooks().size();
        benchmark::DoNotOptimize(context.Data());
        screen->View()->RemoveFromSuperview();
    }
    EndImageContext();
    SetMainRunLoop(nullptr);
    SetLogSink(previous);
    SetCurrentDevice(saved);
    PagingReport(state, pages, records, renders, rows, failed);
}

// The reference's plain records, filled by SAX2 events.
struct PagingBook {
    std::string identifier, title;
};
struct PagingSax {
    std::vector<PagingBook> books;
    std::string text;
    long total = -1;
    bool inRecord = false;
};

void PagingStart(void* user, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                 const xmlChar**)
{
    auto* s = static_cast<PagingSax*>(user);
    s->text.clear();
    if (std::strcmp(reinterpret_cast<const char*>(localname), "Record") == 0) {
        s->books.emplace_back();
        s->inRecord = true;
    }
}

void PagingEnd(void* user, const xmlChar* localname, const xmlChar*, const xmlChar*)
{
    auto* s = static_cast<PagingSax*>(user);
    const char* name = reinterpret_cast<const char*>(localname);
    if (std::strcmp(name, "TotalCount") == 0)
        s->total = std::strtol(s->text.c_str(), nullptr, 10);
    else if (std::strcmp(name, "Record") == 0)
        s->inRecord = false;
    else if (s->inRecord && std::strcmp(name, "Identifier") == 0)
        s->books.back().identifier = s->text;
    else if (s->inRecord && std::strcmp(name, "Title") == 0)
        s->books.back().title = s->text;
    s->text.clear();
}

void PagingCharacters(void* user, const xmlChar* text, int length)
{
    static_cast<PagingSax*>(user)->text.append(reinterpret_cast<const char*>(text), size_t(length));
}

size_t PagingKeep(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

cairo_surface_t* PagingPicture(const char* name)
{
    const std::string path = CBundle::Main().PathForResource(name, "");
    return cairo_image_surface_create_from_png(path.c_str());
}

// A picture scaled into a frame.
void PagingPaint(cairo_t* cr, cairo_surface_t* picture, double x, double y, double w, double h)
{
    const double pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
    if (pw <= 0 || ph <= 0)
        return;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / pw, h / ph);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

// A line of text in a frame, vertically centred, ellipsized at its end.
void PagingText(cairo_t* cr, PangoLayout* layout, const std::string& text, const CFont& font, double x, double y,
                double w, double h, bool centred)
{
    pango_layout_set_text(layout, text.data(), int(text.size()));
    pango_layout_set_font_description(layout, font.Description());
    pango_layout_set_width(layout, int(w * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, centred ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
    int lw = 0, lh = 0;
    pango_layout_get_pixel_size(layout, &lw, &lh);
    cairo_move_to(cr, x, y + (h - lh) / 2);
    pango_cairo_show_layout(cr, layout);
}

void BM_StoreListPaging_ref(benchmark::State& state)
{
    const std::string& origin = PagingSite().Origin();
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = PagingStart;
    sax.endElementNs = PagingEnd;
    sax.characters = PagingCharacters;
    const std::string head = origin + "/store/mobile.mvc?api=commendlist&page=";
    const std::string tail = "&pagesize=18&token=QXRT70859MW";
    cairo_surface_t* bar = PagingPicture("Bookstore_BookStoreNavgationBarForipad.png");
    cairo_surface_t* back = PagingPicture("bookstoreback.png");
    cairo_surface_t* button = PagingPicture("bookstorebutton.png");
    const std::string backText = ToUTF8(CBundle::Main().LocalizedString(u"STRING_BACK"));
    const std::string shelfText = ToUTF8(CBundle::Main().LocalizedString(u"STRING_BACKTO_BOOKSHELF"));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(kPagingWidth), int(kPagingHeight));
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    const CFont rowFont = CFont::BoldSystemFont(20), buttonFont = CFont::BoldSystemFont(14);
    CURLM* multi = curl_multi_init();
    CURL* easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, PagingKeep);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    size_t pages = 0, records = 0, renders = 0, rows = 0;
    bool failed = origin.empty() || cairo_surface_status(bar) != CAIRO_STATUS_SUCCESS;
    for (auto _ : state) {
        PagingSax parsed;
        for (int page = 1; !failed; ++page) {
            const std::string url = head + std::to_string(page) + tail;
            body.clear();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_multi_add_handle(multi, easy);
            int running = 1;
            while (running > 0) {
                if (curl_multi_perform(multi, &running) != CURLM_OK)
                    break;
                if (running > 0)
                    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued))
                failed |= message->msg == CURLMSG_DONE && message->data.result != CURLE_OK;
            curl_multi_remove_handle(multi, easy);
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            failed |= status != 200;
            ++pages;
            failed |= xmlSAXUserParseMemory(&sax, &parsed, body.data(), int(body.size())) != 0;
            // The screen at the end of the list.
            const int books = int(parsed.books.size());
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            const auto [first, count] = PagingRowsInView(books);
            const double offset = std::max(0.0, books * kPagingRow + kPagingFooter - kPagingTableHeight);
            cairo_save(cr);
            cairo_rectangle(cr, 0, kPagingTableTop, kPagingWidth, kPagingTableHeight);
            cairo_clip(cr);
            for (int r = first; r < first + count; ++r) {
                const double top = kPagingTableTop + r * kPagingRow - offset;
                cairo_rectangle(cr, 0, top, kPagingWidth, kPagingRow);
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_fill(cr);
                cairo_rectangle(cr, 0, top + kPagingRow - 1, kPagingWidth, 1);
                cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
                cairo_fill(cr);
                cairo_set_source_rgb(cr, 0, 0, 0);
                PagingText(cr, layout, parsed.books[size_t(r)].title, rowFont, 10, top, kPagingWidth - 20, kPagingRow,
                           false);
            }
            cairo_restore(cr);
            ++renders;
            rows += size_t(count);
            // The rule and the title bar over the list.
            cairo_rectangle(cr, 0, kPagingTableTop, 1024, 1);
            cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
            cairo_fill(cr);
            PagingPaint(cr, bar, 0, 21, kPagingWidth, 58);
            PagingPaint(cr, back, 52, 35, 50, 30);
            cairo_set_source_rgb(cr, 0, 0, 0);
            PagingText(cr, layout, backText, buttonFont, 52, 35, 50, 30, true);
            PagingPaint(cr, button, 666, 35, 50, 30);
            PagingText(cr, layout, shelfText, buttonFont, 666, 35, 50, 30, true);
            cairo_surface_flush(surface);
            if (parsed.total < 0 || books >= parsed.total)
                break;
        }
        records += parsed.books.size();
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    for (cairo_surface_t* picture : {bar, back, button})
        cairo_surface_destroy(picture);
    PagingReport(state, pages, records, renders, rows, failed);
}

} // namespace

BENCHMARK(BM_StoreListPaging_ours)->Name("StoreListPaging/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreListPaging_ref)->Name("StoreListPaging/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ORVIA_UNITY_ID
