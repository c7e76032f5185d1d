// StoreListPaging: a store list of 1,000 books at 18 a page on a tablet,
// pulled to its end from the test store site (the platform's HTTP server on
// 127.0.0.1, on a run loop of its own thread), every book's cover (a
// 150 x 200 JPEG) fetched, and the screen rendered at 768 x 1024 a screen at
// a time over the rows each page brought.
// Ours: the store list screen of book rows (the library store's recommended
// books, two a row): each page asked through the client and read by its
// parser into the list, the get-more bar pulled at the end of the table,
// the rows' bodies fetching and decoding their covers, the window drawn
// through the view tree once the covers in view are in.
// Ref: libcurl's multi interface fetching the same queries and, per screen,
// the covers in view together; libxml2's SAX2 parser taking the same fields
// and the total; libjpeg decoding each cover once; and the same picture
// drawn by direct Cairo and PangoCairo calls: the title bar's pictures and
// buttons, the rule under it, and each book in view with its background,
// cover scaled into 75 x 100, title, author and publisher lines, button
// picture and separators.
// Both count pages, records, covers decoded, screens and the books drawn.
#include <benchmark/benchmark.h>

#include "Classes/BookStore/Screens/BookListBody.h"
#include "Classes/BookStore/Screens/StoreBookRowsViewController.h"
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
#include "Platform/Views/Controls/ActivityIndicatorView.h"
#include "Platform/Views/Window.h"
#include "bench/BenchStoreSite.h"
#include "support/images/ImageFileBuilder.h"
#include "support/store/StoreSite.h"

#include <cairo.h>
#include <curl/curl.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

constexpr int kPagingBooks = 1000;
constexpr int kPagingPageSize = 18;
// Rounds up, so a short last page still counts: (1000 + 17) / 18 = 56, with 55 pages of 18 and a
// last one of 10.
constexpr int kPagingPages = (kPagingBooks + kPagingPageSize - 1) / kPagingPageSize;
constexpr double kPagingWidth = 768, kPagingHeight = 1024;
// The list's table on the tablet under the title bar, its rows of two books
// and the get-more bar's footer; a book's places in its half of a row.
constexpr double kPagingTableTop = 78, kPagingTableHeight = 1024 - 136, kPagingRow = 150, kPagingFooter = 40;
// Half of kPagingWidth, since a row holds two books side by side. The reference places column 1 at
// this x.
constexpr double kPagingBody = 384;
constexpr int kPagingCoverWidth = 150, kPagingCoverHeight = 200;

std::string PagingCover(int book)
{
    // The multiplication is unsigned and wraps at 32 bits, which spreads consecutive book numbers
    // over the colour range. Book 1 gives 0x9E3779B1, shifted to 0x9E3779, so one checker colour
    // is 0xFF9E3779; book 0 gives plain black. The other colour is the same for the whole list.
    const uint32_t a = 0xFF000000u | uint32_t(book * 2654435761u >> 8 & 0xFFFFFF);
    const testimage::Bytes bytes =
        testimage::EncodeJPEG(testimage::Checker(kPagingCoverWidth, kPagingCoverHeight, a, 0xFFCC9933u));
    return std::string(bytes.begin(), bytes.end());
}

std::string PagingPage(int page, const std::string& origin)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<List><Return Code=\"0\" Message=\"\"/>"
                      "<TotalCount>" +
                      std::to_string(kPagingBooks) + "</TotalCount>";
    // Pages count from 1 and books from 0: page 2 holds books 18 to 35. The min cuts page 56 off
    // at book 999.
    for (int i = (page - 1) * kPagingPageSize; i < std::min(kPagingBooks, page * kPagingPageSize); ++i) {
        const std::string n = std::to_string(i);
        xml += "<Record><Identifier>m" + n + "-4411</Identifier><Title>A title of the library store, volume " + n +
               "</Title><Creator>Author " + n + "</Creator><Publisher>University press</Publisher><CoverUrl>" + origin +
               "/cover/" + n + ".jpg</CoverUrl></Record>";
    }
    return xml + "</List>";
}

// The site answering each page by its number, and the covers.
CBenchStoreSite& PagingSite()
{
    // Declared before the site, so it is destroyed after it: the answerer below reads this vector
    // for as long as the site can answer. It is filled once, during the site's setup, and only
    // read afterwards.
    static std::vector<std::string> pages;
    static CBenchStoreSite site([](StoreSite& site) {
        for (int page = 1; page <= kPagingPages; ++page)
            pages.push_back(PagingPage(page, site.Origin()));
        for (int i = 0; i < kPagingBooks; ++i)
            site.SetFile("/cover/" + std::to_string(i) + ".jpg", PagingCover(i), "image/jpeg");
        site.SetApiAnswerer("/store/mobile.mvc", "commendlist", [](const std::string& query) {
            // A missing or non-numeric page reads as 0 and falls into the 404 branch together with
            // numbers past the last page. Only the page number selects the answer; the page size
            // in the query is not looked at.
            const int page = std::atoi(QueryValueAfter(query, "page=").c_str());
            if (page < 1 || page > kPagingPages)
                return StoreSite::Page{404, "", "text/plain"};
            return StoreSite::Page{200, pages[size_t(page - 1)], "text/xml"};
        });
    });
    return site;
}

// Two books share a row, so an odd count still takes a full row: 5 books need 3 rows.
int PagingRows(int books) { return (books + 1) / 2; }

// The end of the list's content, as far as the table scrolls.
double PagingEnd(int books)
{
    // With 18 books there are 9 rows, so 9 * 150 + 40 - 888 = 502. A list shorter than the table
    // gives 0, not a negative offset.
    return std::max(0.0, PagingRows(books) * kPagingRow + kPagingFooter - kPagingTableHeight);
}

// The screens shown after a page: from where the last page left the list
// to its new end, a table's height at a time.
std::vector<double> PagingScreens(int before, int after)
{
    std::vector<double> offsets;
    const double end = PagingEnd(after);
    // Going from 0 to 18 books gives the offsets 0 and 502. Going from 18 to 36 gives 502, 1390
    // and 1852, as the end has moved to 1852. Stopping strictly before the end keeps the end from
    // being listed twice.
    for (double y = before == 0 ? 0 : PagingEnd(before); y < end; y += kPagingTableHeight)
        offsets.push_back(y);
    // The end is added outside the loop, so the result holds at least one offset even if a page
    // brought no new books.
    offsets.push_back(end);
    return offsets;
}

// The rows in view at an offset: the first and one past the last.
std::pair<int, int> PagingRowsInView(int books, double offset)
{
    // Rows partly in view count at both edges: the first is rounded down, the last up. At offset
    // 502 with 18 books, first is 3, and ceil(1390 / 150) = 10 is held to the 9 rows there are,
    // since the last 40 points show the footer.
    const int first = int(offset / kPagingRow);
    const int last = std::min(PagingRows(books), int(std::ceil((offset + kPagingTableHeight) / kPagingRow)));
    // Keeps last from falling below first, so callers can subtract or loop without meeting a
    // negative range.
    return {first, std::max(first, last)};
}

// The books drawn over the whole pull, screen after screen, and the screens.
std::pair<size_t, size_t> PagingExpected()
{
    // Derives the counts both halves have to reach from the same helpers the halves scroll by. The
    // 56 pages make 166 screens: two for the first page, three for each of the 54 full pages after
    // it, and two for the short last one.
    size_t books = 0, screens = 0;
    for (int page = 1; page <= kPagingPages; ++page) {
        const int before = std::min(kPagingBooks, (page - 1) * kPagingPageSize);
        const int after = std::min(kPagingBooks, page * kPagingPageSize);
        for (double y : PagingScreens(before, after)) {
            const auto [first, last] = PagingRowsInView(after, y);
            // The min drops the empty second place when the last row in view holds a single book.
            books += size_t(std::min(after, last * 2) - first * 2);
            ++screens;
        }
    }
    return {books, screens};
}

void PagingReport(benchmark::State& state, size_t pages, size_t records, size_t covers, size_t screens, size_t drawn,
                  bool failed)
{
    // The totals passed in run over all iterations, so the expected numbers are multiplied by the
    // iteration count here and the counters divided by it below. One missing cover or screen in a
    // single iteration is enough to mark the run as failed, because the comparison is exact.
    const size_t n = state.iterations();
    const auto [books, shown] = PagingExpected();
    if (failed || PagingSite().Origin().empty() || pages != n * kPagingPages || records != n * kPagingBooks ||
        covers != n * kPagingBooks || screens != n * shown || drawn != n * books)
        state.SkipWithError("the list was not pulled, read, fetched and drawn whole");
    state.counters["pages"] = double(pages) / double(n);
    state.counters["records"] = double(records) / double(n);
    state.counters["covers"] = double(covers) / double(n);
    state.counters["screens"] = double(screens) / double(n);
    state.counters["books"] = double(drawn) / double(n);
}

void BM_StoreListPaging_ours(benchmark::State& state)
{
    const std::string& origin = PagingSite().Origin();
    CBenchStoreMain main;
    CRunLoop& loop = main.loop;
    auto window = CWindow::Create(MakeRect(0, 0, kPagingWidth, kPagingHeight));
    // Reaches the shared font catalog before timing starts, so whatever its first use costs stays
    // out of the measured loop.
    benchmark::DoNotOptimize(&CFontCatalog::Shared());
    // One opaque image context at scale 1 serves every iteration. The reference to it taken below
    // is used until EndImageContext, which therefore comes after the loop.
    BeginImageContext(MakeSize(kPagingWidth, kPagingHeight), true, 1);
    CGraphicsContext& context = *CurrentContext();
    size_t pages = 0, records = 0, covers = 0, screens = 0, drawn = 0;
    bool failed = origin.empty();
    for (auto _ : state) {
        auto screen = StoreBookRowsViewController::init(FromUTF8(origin + "/store"));
        window->AddSubview(screen->View());
        BookStoreBookListViewController& list = *screen->tableViewController();
        CTableView& table = *list.tableView();
        // The bodies in view, once their covers are in.
        const auto bodiesInView = [&] {
            std::vector<BookListBody*> bodies;
            // Looks the cells up anew on every call, so the result follows the table as it scrolls
            // and lays out. A row's two bodies are found by tag, which is what the static_cast
            // relies on. Hidden bodies are left out, so they neither hold up the wait nor add to
            // the drawn count.
            for (const auto& [path, cell] : table.VisibleCells()) {
                for (int tag :
                     {StoreBookRowsViewController::kFirstBodyTag, StoreBookRowsViewController::kSecondBodyTag})
                    if (auto* body = static_cast<BookListBody*>(cell->ViewWithTag(tag)); body && !body->IsHidden())
                        bodies.push_back(body);
            }
            return bodies;
        };
        const auto show = [&](double y) {
            // The order matters: the new offset must be laid out before the wait, because the wait
            // looks at the cells that are visible by then.
            table.SetContentOffset(MakePoint(0, y));
            window->LayoutIfNeeded();
            // A body counts as ready once its waiting view exists and is hidden; one without a
            // waiting view yet still holds the wait. Running out of time marks the run as failed,
            // but the screen is still rendered and counted.
            failed |= !loop.RunUntil(
                [&] {
                    for (BookListBody* body : bodiesInView())
                        if (!body->waittingView() || !body->waittingView()->IsHidden())
                            return false;
                    return true;
                },
                30);
            // Lays out again, since the loop has run in between and the views may have changed,
            // and only then renders.
            window->LayoutIfNeeded();
            window->RenderInContext(context);
            ++screens;
            drawn += bodiesInView().size();
        };
        const auto pageIn = [&](size_t before) {
            // Waits for both the list to have grown past its old size and the shared client to
            // have nothing running. The growth test alone could pass while requests are still
            // under way; the idle test alone could pass before the page was asked for.
            const bool in = loop.RunUntil(
                [&] { return list.arrayBooks().size() > before && CHttpClient::Shared().RunningCount() == 0; }, 30);
            loop.RunOnce();
            failed |= !in;
            ++pages;
            // The list's size is read after the wait, so the offsets run from the old end to the
            // end that includes the new page.
            for (double y : PagingScreens(int(before), int(list.arrayBooks().size())))
                show(y);
            return in;
        };
        // The screen is driven by hand: appearing comes before the wait for the first page, for
        // which any book at all is enough.
        screen->ViewDidAppear(false);
        bool more = pageIn(0);
        while (more && screen->hasMoreData()) {
            // The size is taken before the pull, as pageIn recognises the new page by the list
            // growing beyond it.
            const size_t before = list.arrayBooks().size();
            // Scrolls 50 points past the end, the footer's 40 and 10 more: with 18 books to 552
            // where the end is 502. The scroll and the end of the drag are then reported to the
            // screen in the order a finger would cause them.
            table.SetContentOffset(MakePoint(0, PagingEnd(int(before)) + kPagingFooter + 10));
            screen->DidScroll(table);
            screen->DidEndDragging(table, false);
            // A wait that runs out returns false and ends the pull, so a stalled list does not
            // loop on.
            more = pageIn(before);
        }
        records += list.arrayBooks().size();
        // Counts the pictures held by the records after the whole pull, not the ones seen on
        // screens, so a book shown on two screens counts once.
        for (const StoreListRecord& record : list.arrayBooks())
            covers += record.book() && record.book()->imageCover ? 1 : 0;
        benchmark::DoNotOptimize(context.Data());
        // The window outlives the iteration; without this the next screen would be added on top of
        // this one.
        screen->View()->RemoveFromSuperview();
    }
    EndImageContext();
    PagingReport(state, pages, records, covers, screens, drawn, failed);
}

// The reference's plain records, filled by SAX2 events, and their covers.
struct PagingBook {
    std::string identifier, title, creator, publisher, cover;
    // Owned, but not released by a destructor: the vector copies the bare pointer as it grows. The
    // benchmark destroys the pictures itself at the end of an iteration.
    cairo_surface_t* picture = nullptr;
};
// One of these lives through a whole pull and is handed to the parser for page after page, so
// books grows across pages. The total stays -1 until a TotalCount has been read.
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
    // Clearing at the start of an element drops whitespace or text gathered before it, so that a
    // field holds only its own characters.
    s->text.clear();
    if (std::strcmp(reinterpret_cast<const char*>(localname), "Record") == 0) {
        s->books.emplace_back();
        s->inRecord = true;
    }
}

void PagingElementEnd(void* user, const xmlChar* localname, const xmlChar*, const xmlChar*)
{
    auto* s = static_cast<PagingSax*>(user);
    const char* name = reinterpret_cast<const char*>(localname);
    if (std::strcmp(name, "TotalCount") == 0) {
        s->total = std::strtol(s->text.c_str(), nullptr, 10);
    } else if (std::strcmp(name, "Record") == 0) {
        s->inRecord = false;
    } else if (s->inRecord) {
        // There is a last book here, because inRecord is set only after one was added. An element
        // whose name matches none of the five fields is passed over.
        PagingBook& book = s->books.back();
        for (auto [field, value] : {std::pair{"Identifier", &book.identifier}, std::pair{"Title", &book.title},
                                    std::pair{"Creator", &book.creator}, std::pair{"Publisher", &book.publisher},
                                    std::pair{"CoverUrl", &book.cover}})
            if (std::strcmp(name, field) == 0)
                *value = s->text;
    }
    s->text.clear();
}

void PagingCharacters(void* user, const xmlChar* text, int length)
{
    // Appends because libxml2 may deliver the text of one element in several calls, for instance
    // around an entity. The text is not null-terminated, so the length is needed.
    static_cast<PagingSax*>(user)->text.append(reinterpret_cast<const char*>(text), size_t(length));
}

size_t PagingKeep(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    // libcurl takes any other number than the bytes it offered as a write error and aborts the
    // transfer.
    return size * count;
}

struct PagingJpegError {
    // Must stay the first member: the error handler gets a pointer to the manager and casts it
    // back to the whole struct to reach the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default handler ends the process. Jumping
// back into PagingDecode turns a broken picture into a null result.
void PagingJpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<PagingJpegError*>(info->err)->jump, 1); }

// A JPEG decoded by libjpeg into a Cairo surface; null when it is no JPEG.
cairo_surface_t* PagingDecode(const std::string& bytes)
{
    jpeg_decompress_struct d;
    PagingJpegError error;
    // jpeg_std_error fills in the whole manager, so the own handler has to be set after it or it
    // would be overwritten.
    d.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = PagingJpegFailed;
    cairo_surface_t* surface = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&d);
        if (surface)
            cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&d, TRUE);
    // Set after the header is read, which chooses a default, and before decompression starts,
    // which fixes the format. On a little-endian machine this byte order is that of Cairo's RGB24
    // pixels, so rows need no conversion. The constant is an extension of libjpeg-turbo.
    d.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&d);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(d.output_width), int(d.output_height));
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    while (d.output_scanline < d.output_height) {
        // Decodes straight into the surface's memory. Rows are stepped by Cairo's stride, not by
        // width times 4, and jpeg_read_scanlines moves output_scanline on, which ends the loop.
        JSAMPROW row = data + size_t(d.output_scanline) * size_t(stride);
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    // Tells Cairo that the pixels were changed behind its back, so that it does not go on using
    // anything it kept about the surface.
    cairo_surface_mark_dirty(surface);
    return surface;
}

cairo_surface_t* PagingPicture(const char* name)
{
    const std::string path = CBundle::Main().PathForResource(name, "");
    // For a file it cannot read, Cairo returns a surface in an error state and not null, so the
    // result can be passed to cairo_surface_destroy in either case.
    return cairo_image_surface_create_from_png(path.c_str());
}

// A picture scaled into a frame.
void PagingPaint(cairo_t* cr, cairo_surface_t* picture, double x, double y, double w, double h)
{
    const double pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
    // Guards the divisions below against a picture without size.
    if (pw <= 0 || ph <= 0)
        return;
    cairo_save(cr);
    // Moving before scaling keeps x and y in the caller's units. A 150 x 200 cover in a 75 x 100
    // frame is scaled by 0.5 both ways.
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / pw, h / ph);
    cairo_set_source_surface(cr, picture, 0, 0);
    // The filter belongs to the source pattern, so it has to be set after the source has been
    // chosen; a new source would come with the default one.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    // Brings back the caller's source colour as well as the transform, so text drawn after a
    // picture keeps the colour set before it.
    cairo_restore(cr);
}

// A line of text in a frame, vertically centred, ellipsized at its end.
void PagingText(cairo_t* cr, PangoLayout* layout, const std::string& text, const CFont& font, double x, double y,
                double w, double h, bool centred)
{
    pango_layout_set_text(layout, text.data(), int(text.size()));
    pango_layout_set_font_description(layout, font.Description());
    // Pango measures in units of 1/PANGO_SCALE. The width set here is what ellipsizing and
    // centring work against.
    pango_layout_set_width(layout, int(w * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, centred ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
    int lw = 0, lh = 0;
    pango_layout_get_pixel_size(layout, &lw, &lh);
    cairo_move_to(cr, x, y + (h - lh) / 2);
    pango_cairo_show_layout(cr, layout);
}

// Loads the pictures when constructed and frees them when destroyed. Pass it by reference: a copy
// would free the same surfaces a second time.
struct PagingPictures {
    cairo_surface_t* bar = PagingPicture("Bookstore_BookStoreNavgationBarForipad.png");
    cairo_surface_t* back = PagingPicture("bookstoreback.png");
    cairo_surface_t* button = PagingPicture("bookstorebutton.png");
    cairo_surface_t* action = PagingPicture("BookStoreBookListButton.png");
    cairo_surface_t* frame = PagingPicture("BookBodyHighlight2.0.png");
    ~PagingPictures()
    {
        for (cairo_surface_t* picture : {bar, back, button, action, frame})
            cairo_surface_destroy(picture);
    }
};

// One book in its half of a row.
void PagingDrawBook(cairo_t* cr, PangoLayout* layout, const PagingPictures& pictures, const PagingBook& book, double x,
                    double top, bool odd)
{
    const CFont title = CFont::BoldSystemFont(19), line = CFont::BoldSystemFont(15);
    // Painted first, since the fill covers the book's whole half row, including the part of a
    // neighbour's separator that reaches into it.
    cairo_rectangle(cr, x, top, kPagingBody, kPagingRow);
    if (odd)
        cairo_set_source_rgb(cr, 250 / 255.0, 250 / 255.0, 250 / 255.0);
    else
        cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    if (book.picture)
        PagingPaint(cr, book.picture, x + 20, top + 25, 75, 100);
    // Goes over the cover and sticks out by 2 points at the left, top and bottom, while both end
    // at x + 95.
    PagingPaint(cr, pictures.frame, x + 18, top + 23, 77, 104);
    cairo_set_source_rgb(cr, 0.01569, 0.01569, 0.01569);
    PagingText(cr, layout, book.title, title, x + 105, top + 30, kPagingBody - 125, 25, false);
    cairo_set_source_rgb(cr, 0.5372, 0.3961, 0.3165);
    PagingText(cr, layout, book.creator, line, x + 105, top + 73, kPagingBody - 123, 20, false);
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    PagingText(cr, layout, book.publisher, line, x + 105, top + 103, kPagingBody - 188, 20, false);
    // Painted after the text: it begins at x + 264, whereas the publisher's frame reaches to x +
    // 301, so it lies over the end of a long publisher line.
    PagingPaint(cr, pictures.action, x + kPagingBody - 120, top + kPagingRow - 55, 100, 30);
    // The 2-point line is centred on the edge, so half of it falls into the next book. Books are
    // drawn left to right and top to bottom, and the next background covers that half, leaving 1
    // point visible between books.
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgb(cr, 0.816, 0.816, 0.816);
    cairo_move_to(cr, x + kPagingBody, top);
    cairo_line_to(cr, x + kPagingBody, top + kPagingRow);
    cairo_move_to(cr, x, top + kPagingRow);
    cairo_line_to(cr, x + kPagingBody, top + kPagingRow);
    cairo_stroke(cr);
}

// Runs the multi handle until its transfers end; a failed one fails the run.
void PagingRunMulti(CURLM* multi, bool& failed)
{
    // Starts at 1 so that the transfers are driven at least once; curl_multi_perform then sets the
    // real number.
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        // Sleeps until a socket is ready or a second has passed, so the loop does not spin while
        // the server works.
        if (running > 0)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    int queued = 0;
    // Results have to be read while the handles are still attached, so callers remove them only
    // after this returns. An HTTP error status is not a failed transfer here; the page loop checks
    // the status, and a cover answer that is no JPEG fails in decoding.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued))
        failed |= message->msg == CURLMSG_DONE && message->data.result != CURLE_OK;
}

// Fetches the covers of the books in view that have none yet, all at once,
// and decodes each.
void PagingFetchCovers(CURLM* multi, std::vector<PagingBook>& books, int first, int last, size_t& covers, bool& failed)
{
    struct Fetch {
        CURL* easy;
        std::string body;
        size_t book;
    };
    // Each Fetch sits on the heap because libcurl keeps the address of its body. Growing the
    // vector moves the pointers but leaves the bodies in place.
    std::vector<std::unique_ptr<Fetch>> fetches;
    for (int i = first; i < last; ++i) {
        // Successive screens overlap: with 18 books, offset 0 shows rows 0 to 5 and offset 502
        // rows 3 to 8. Skipping the books that have a picture makes each cover fetched and counted
        // once.
        if (books[size_t(i)].picture)
            continue;
        auto fetch = std::make_unique<Fetch>(Fetch{curl_easy_init(), {}, size_t(i)});
        curl_easy_setopt(fetch->easy, CURLOPT_URL, books[size_t(i)].cover.c_str());
        // Keeps a proxy set in the environment from being used for the loopback site.
        curl_easy_setopt(fetch->easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(fetch->easy, CURLOPT_WRITEFUNCTION, PagingKeep);
        curl_easy_setopt(fetch->easy, CURLOPT_WRITEDATA, &fetch->body);
        curl_multi_add_handle(multi, fetch->easy);
        fetches.push_back(std::move(fetch));
    }
    if (!fetches.empty())
        PagingRunMulti(multi, failed);
    for (const auto& fetch : fetches) {
        // A handle has to leave the multi handle before it is cleaned up. The body belongs to the
        // Fetch, so it can still be decoded afterwards.
        curl_multi_remove_handle(multi, fetch->easy);
        curl_easy_cleanup(fetch->easy);
        books[fetch->book].picture = PagingDecode(fetch->body);
        failed |= !books[fetch->book].picture;
        covers += books[fetch->book].picture ? 1 : 0;
    }
}

void BM_StoreListPaging_ref(benchmark::State& state)
{
    const std::string& origin = PagingSite().Origin();
    xmlSAXHandler sax{};
    // Without this mark libxml2 treats the handler as a SAX1 one and does not call the two
    // namespace-aware element handlers set below.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = PagingStart;
    sax.endElementNs = PagingElementEnd;
    sax.characters = PagingCharacters;
    const std::string head = origin + "/store/mobile.mvc?api=commendlist&page=";
    // The 18 is kPagingPageSize written out as text; change both together.
    const std::string tail = "&pagesize=18&token=QXRT70859MW";
    // Pictures, texts, surface and handles are made ahead of the timed loop and shared by the
    // iterations.
    const PagingPictures pictures;
    const std::string backText = ToUTF8(CBundle::Main().LocalizedString(u"STRING_BACK"));
    const std::string shelfText = ToUTF8(CBundle::Main().LocalizedString(u"STRING_BACKTO_BOOKSHELF"));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(kPagingWidth), int(kPagingHeight));
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    const CFont buttonFont = CFont::BoldSystemFont(14);
    // Pages and covers go through the same multi handle, whose connection cache lets later
    // requests reuse open connections.
    CURLM* multi = curl_multi_init();
    CURL* easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, PagingKeep);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    size_t pages = 0, records = 0, covers = 0, screens = 0, drawn = 0;
    bool failed = origin.empty() || cairo_surface_status(pictures.bar) != CAIRO_STATUS_SUCCESS;
    for (auto _ : state) {
        PagingSax parsed;
        // The page count has no bound of its own: the loop ends by the total read from the site or
        // by a failure.
        for (int page = 1; !failed; ++page) {
            const std::string url = head + std::to_string(page) + tail;
            // PagingKeep appends, so without this the new page would follow the old one in the
            // buffer and no longer parse.
            body.clear();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_multi_add_handle(multi, easy);
            PagingRunMulti(multi, failed);
            // The handle has finished but stays attached until removed, and it must be free before
            // it can be added for the next page.
            curl_multi_remove_handle(multi, easy);
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            failed |= status != 200;
            ++pages;
            // Taken before the parse, which appends the page's records to the same vector.
            const int before = int(parsed.books.size());
            failed |= xmlSAXUserParseMemory(&sax, &parsed, body.data(), int(body.size())) != 0;
            const int books = int(parsed.books.size());
            for (double y : PagingScreens(before, books)) {
                const auto [first, last] = PagingRowsInView(books, y);
                // Runs before anything of the screen is drawn, so the books in view have their
                // pictures when PagingDrawBook asks for them.
                PagingFetchCovers(multi, parsed.books, first * 2, std::min(books, last * 2), covers, failed);
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_paint(cr);
                cairo_save(cr);
                // Rows are cut at the table's edges. At offset 502 the first row is row 3, whose
                // top is 78 + 450 - 502 = 26, so 52 points of it would otherwise show above the
                // table.
                cairo_rectangle(cr, 0, kPagingTableTop, kPagingWidth, kPagingTableHeight);
                cairo_clip(cr);
                for (int r = first; r < last; ++r) {
                    const double top = kPagingTableTop + r * kPagingRow - y;
                    for (int column = 0; column < 2 && r * 2 + column < books; ++column) {
                        PagingDrawBook(cr, layout, pictures, parsed.books[size_t(r * 2 + column)], column * kPagingBody,
                                       top, r % 2 == 1);
                        ++drawn;
                    }
                }
                // Lifts the clip, since the title bar lies outside the table.
                cairo_restore(cr);
                // The rule and the title bar over the list.
                cairo_rectangle(cr, 0, kPagingTableTop, 1024, 1);
                cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
                cairo_fill(cr);
                PagingPaint(cr, pictures.bar, 0, 21, kPagingWidth, 58);
                PagingPaint(cr, pictures.back, 52, 35, 50, 30);
                // This black serves both button texts: the PagingPaint between them saves and
                // restores the source.
                cairo_set_source_rgb(cr, 0, 0, 0);
                PagingText(cr, layout, backText, buttonFont, 52, 35, 50, 30, true);
                PagingPaint(cr, pictures.button, 666, 35, 50, 30);
                PagingText(cr, layout, shelfText, buttonFont, 666, 35, 50, 30, true);
                cairo_surface_flush(surface);
                ++screens;
            }
            // After page 55 there are 990 books of 1000 and the loop goes on; after page 56 there
            // are 1000 and it stops. A page without a total ends the loop too, as there is nothing
            // to count towards.
            if (parsed.total < 0 || books >= parsed.total)
                break;
        }
        records += parsed.books.size();
        // The records go with the iteration but do not free their surfaces, so this has to come
        // before parsed is destroyed.
        for (PagingBook& book : parsed.books)
            if (book.picture)
                cairo_surface_destroy(book.picture);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    PagingReport(state, pages, records, covers, screens, drawn, failed);
}

} // namespace

// Real time is used because much of the work and waiting happens outside this thread's CPU time,
// with the server on a thread of its own.
BENCHMARK(BM_StoreListPaging_ours)->Name("StoreListPaging/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreListPaging_ref)->Name("StoreListPaging/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ORVIA_UNITY_ID
