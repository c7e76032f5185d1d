// ListScroll: the library list of 10,000 books (PNG covers and reading
// records on disk) scrolled from top to bottom a screen at a time on a
// tablet, every screen rendered through the view tree: each row built reads
// its cover file and asks the library model for the book's reading record.
// Against the same rows' queries through the sqlite3 C API (the book's id,
// its reading record) and the same picture drawn from the query results by
// direct Cairo and PangoCairo calls: row backgrounds, the cover read from
// its file and scaled into its frame with its border, title, author and
// publisher, the badge's ring and percentage, the search row.
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/BooksListViewController.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/FontCatalog.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Window.h"
#include "bench/BenchLibrary.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Shared by the library writer and both benchmarks. ListLibrary puts this many books on disk once,
// then each benchmark lists them, works out its scroll offsets with Screens before timing starts,
// and inside the timed loop visits each offset in turn. ListScrollOurs moves the table and renders
// the window; ListScrollRef calls DrawRow for the rows that cross the screen. The library's ok
// flag has to be true before either of them starts.
constexpr int kBooks = 10000;
constexpr int kWidth = 768, kHeight = 943; // the list's view under the tablet's bar
// Heights of the search row and of one book row. Row i starts at kSearchRow + i * kRow, so row 6
// starts at 110 + 6 * 133 = 908, the last one to begin on the first screen of 943.
constexpr double kSearchRow = 110, kRow = 133;

// The container's database holding the books, a PNG cover each and a
// reading record for every other one.
struct ListLibrary : CBenchLibrary {
    // Creates the covers folder before the loop because WriteCover writes straight into it. All
    // books and records go in through one Write call, and its result decides ok together with the
    // row count.
    ListLibrary() : CBenchLibrary("list")
    {
        pf::CFileManager::MakeFolder(home + "/covers", true);
        const bool committed = Write([this] {
            for (int i = 0; i < kBooks; ++i) {
                const std::string path = home + "/Documents/book" + std::to_string(i) + ".pdf";
                const std::string cover = home + "/covers/book" + std::to_string(i) + ".png";
                WriteCover(cover, i);
                BookBaseFullInfo book(pf::FromUTF8(path));
                book.setTitle(pf::FromUTF8("Title of book " + std::to_string(i)));
                book.setAuthor(pf::FromUTF8("Author " + std::to_string(i % 500)));
                book.setPublisher(pf::FromUTF8("Publisher " + std::to_string(i % 40)));
                book.setGroupID(kLocalGroupID);
                char date[40];
                // The time is kBooks - i seconds past 10:00 with whole hours dropped, so it falls
                // as i grows, within an hour. Book 0 gives 10000 seconds, which is 166 minutes and
                // 40 seconds, and is stored as 10:46:40; book 3600 gets the same time.
                std::snprintf(date, sizeof date, "2020-01-01 10:%02d:%02d +0000", (kBooks - i) / 60 % 60,
                              (kBooks - i) % 60);
                book.setDate(pf::FromUTF8(date));
                book.setTotalNo(200);
                book.setCoverPath(pf::FromUTF8(cover));
                database->insertFileInfo(book);
                if (i % 2 == 0) {
                    BookHistoryInfo history(pf::FromUTF8(path));
                    // Pages run from 1 to 199 and stay below the total of 200. Book 100 is on page
                    // 101, book 198 on page 199, and book 398 is back on page 1.
                    history.curPageNo = 1 + i % 199;
                    history.readingMode = 0;
                    history.date = u"2021-01-01 10:00:00 +0000";
                    database->insertFileHistory(history);
                }
            }
        });
        // Checking the count as well as the commit means a partly filled library stops both
        // benchmarks instead of giving them less to draw.
        ok = committed && database->getFileInfoCount() == kBooks;
    }

    // Paints a diagonal gradient whose end colours depend on i % 9 and i % 7, so the pictures
    // repeat every 63 books. The red stop runs from 0.1 to 0.9 and the green from 0.2 to 0.8. At
    // 75 by 100 a cover fits its frame in CoverFrame exactly, without scaling.
    static void WriteCover(const std::string& path, int i)
    {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 75, 100);
        cairo_t* cr = cairo_create(s);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 75, 100);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.1 + (i % 9) * 0.1, 0.3, 0.8);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.9, 0.2 + (i % 7) * 0.1, 0.1);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
        cairo_destroy(cr);
        cairo_surface_write_to_png(s, path.c_str());
        cairo_surface_destroy(s);
    }

    bool ok = false;
};

// Built on the first call and kept for the process, so whichever benchmark runs first pays for
// writing the files, ahead of its timed loop, and the other one reuses them.
ListLibrary& Library()
{
    static ListLibrary library;
    return library;
}

// The library screen of the list: nothing selected, nothing downloading.
class CQuietLibrary : public BooksListLibraryScreen {
public:
    void openBook(const std::shared_ptr<BookInfo>&, pf::CView*) override {}
    void showBookInfoDetail(const std::shared_ptr<BookInfo>&, pf::CView*) override {}
    void deleteBook(const std::shared_ptr<BookInfo>&) override {}
    void addBooksToOperationArray(const std::shared_ptr<BookInfo>&) override {}
    void removeBooksFromOperationArray(const std::shared_ptr<BookInfo>&) override {}
    int getOperationState() override { return 0; }
    bool inOperationArray(const std::shared_ptr<BookInfo>&) override { return false; }
    bool isDownloading(const std::shared_ptr<BookInfo>&) override { return false; }
    const pf::CViewController* curBookMgrContententViewController() const override { return nullptr; }
    void displayBooksByGroupID(int) override {}
    pf::ViewPtr searchBar() override { return nullptr; }
    pf::ViewPtr switchBettweenShelfAndList() override { return nullptr; }
    pf::ViewPtr switchBettweenTimeAndABC() override { return nullptr; }
    std::u16string getDisplayTitle(const BookInfo& book) override { return book.title().value_or(u""); }
    void deleteBookSelection() override {}
    std::optional<int32_t> currentGroupID() override { return kLocalGroupID; }
    std::optional<std::u16string> lastSelectedPath() override { return std::nullopt; }
    std::weak_ptr<pf::ISearchBarDelegate> searchBarDelegate() override { return {}; }
    void didSelectSortingType(int) override {}
    void toggleBookShelforBookList(int) override {}
};

// The offsets of the screens from top to bottom.
std::vector<double> Screens(double minimum, double maximum, double step)
{
    std::vector<double> offsets;
    for (double y = minimum; y < maximum; y += step)
        offsets.push_back(y);
    offsets.push_back(maximum);
    return offsets;
}

void ListScrollOurs(benchmark::State& state)
{
    ListLibrary& library = Library();
    if (!library.ok) {
        state.SkipWithError("library not written");
        return;
    }
    // The device and the container's home are process-wide settings, so they are put in place
    // before the model and the views are created.
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    ORGloble::setContainerHome(library.home);
    auto model = std::make_shared<BookSrcData>();
    model->useDatabase(library.database);
    // Handed to the list by address. Being declared before the window and the list, it is
    // destroyed after them.
    CQuietLibrary screen;
    auto window = pf::CWindow::Create(pf::MakeRect(0, 0, kWidth, kHeight));
    auto list = std::make_shared<BooksListViewController>();
    list->setLibraryScreen(&screen);
    list->setBooksrcdata(model);
    list->setArrSrcData(std::make_shared<BookInfoList>(model->getBooksByGroupID(kLocalGroupID)));
    list->View()->SetFrame(pf::MakeRect(0, 0, kWidth, kHeight));
    window->AddSubview(list->View());
    list->reloadData();
    pf::CTableView& table = *list->tableview();
    // The table is filled and laid out before its offset limits are read, so that they reflect all
    // its rows.
    window->LayoutIfNeeded();
    const std::vector<double> screens = Screens(table.MinimumOffset().y, table.MaximumOffset().y, kHeight);
    // The system's font catalogue is read once a process, at launch, as the
    // reference's font map is made before its timing.
    benchmark::DoNotOptimize(&pf::CFontCatalog::Shared());
    pf::BeginImageContext(pf::MakeSize(kWidth, kHeight), true, 1);
    // The drawing context belongs to the Begin/End pair around the loop, so this reference must
    // not be used after EndImageContext.
    pf::CGraphicsContext& context = *pf::CurrentContext();
    for (auto _ : state) {
        for (double y : screens) {
            table.SetContentOffset(pf::MakePoint(0, y));
            // Layout comes between the move and the drawing so that the rows for the new offset
            // are in place when the window is rendered.
            window->LayoutIfNeeded();
            window->RenderInContext(context);
        }
        benchmark::DoNotOptimize(context.Data());
    }
    pf::EndImageContext();
    state.counters["screens"] = double(screens.size());
    state.counters["rows"] = double(table.NumberOfRows(1));
}
BENCHMARK(ListScrollOurs)->Name("ListScroll/ours")->Unit(benchmark::kMillisecond)->Iterations(1);

// One book as the reference needs it, with path and cover both absolute. DrawRow cuts the
// documents folder off the path again for its query.
struct Row {
    std::string path, title, author, publisher, cover;
    int total = 0;
};

struct Frame {
    double x, y, w, h;
};

// The tablet row's cover rule.
Frame CoverFrame(double w, double h)
{
    if (h > w && w * 100 / h < 75)
        return {(115 - w * 100 / h) / 2 + 10, 16, w * 100 / h, 100};
    return {30, (133 - h * 75 / w) / 2, 75, h * 75 / w};
}

// A NULL column becomes an empty string, since std::string cannot be built from a null pointer.
// The text belongs to the statement and lasts only until its next step, so callers copy it at
// once.
const char* Text(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The caller owns the layout returned; passing it to Show gives that ownership up. Text wider than
// the width ends in an ellipsis. Pango copies the font description, so a temporary font is enough.
PangoLayout* Line(PangoContext* pango, const std::string& text, const pf::CFont& font, double width)
{
    PangoLayout* layout = pango_layout_new(pango);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    pango_layout_set_font_description(layout, font.Description());
    pango_layout_set_width(layout, int(width * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    return layout;
}

// Centres the text vertically in the given height and draws it in the current source colour, so
// the colour must be set first. It releases the layout, which must not be used afterwards.
void Show(cairo_t* cr, PangoLayout* layout, double x, double y, double height)
{
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    cairo_move_to(cr, x, y + (height - h) / 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// Prepared once by ListScrollRef, which also finalizes them. DrawRow leaves both reset, ready for
// the next row.
struct Queries {
    sqlite3_stmt* fileID = nullptr;
    sqlite3_stmt* history = nullptr;
};

// One book row at its top: the database asked for the reading record, the
// cover read from its file.
void DrawRow(cairo_t* cr, PangoContext* pango, const Queries& q, const Row& row, int index, double top,
             const std::string& documents)
{
    // Relies on the path starting with the documents folder, as ListScrollRef builds it. What
    // remains is the form the FilePath column holds.
    const std::string relative = row.path.substr(documents.size());
    sqlite3_bind_text(q.fileID, 1, relative.c_str(), -1, SQLITE_TRANSIENT);
    // A path that is not found leaves -1, and the record query still runs with it, so the number
    // of queries per row stays the same.
    int id = -1;
    if (sqlite3_step(q.fileID) == SQLITE_ROW)
        id = sqlite3_column_int(q.fileID, 0);
    // SQLite refuses new bindings on a statement that has been stepped but not reset, so without
    // this the next row could not bind its path.
    sqlite3_reset(q.fileID);
    bool read = false;
    int page = 0;
    sqlite3_bind_int(q.history, 1, id);
    if (sqlite3_step(q.history) == SQLITE_ROW) {
        read = true;
        page = sqlite3_column_int(q.history, 0);
    }
    sqlite3_reset(q.history);

    cairo_rectangle(cr, 0, top, kWidth, kRow);
    const double grey = index % 2 ? 1.0 : 247 / 255.0;
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, top + kRow - 1, kWidth, 1);
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_fill(cr);
    cairo_surface_t* cover = cairo_image_surface_create_from_png(row.cover.c_str());
    const double w = cairo_image_surface_get_width(cover), h = cairo_image_surface_get_height(cover);
    // A PNG that cannot be read gives an error surface of size 0. The row is then drawn without a
    // cover, which also avoids dividing by zero in CoverFrame; destroying such a surface is still
    // allowed.
    if (w > 0 && h > 0) {
        const Frame frame = CoverFrame(w, h);
        cairo_save(cr);
        cairo_translate(cr, frame.x, top + frame.y);
        cairo_scale(cr, frame.w / w, frame.h / h);
        cairo_set_source_surface(cr, cover, 0, 0);
        // The filter belongs to the source pattern, so it can only be set after the surface has
        // become the source.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        // Moved in by half a unit so the one-unit stroke stays inside the frame: at x = 30 it
        // covers 30 to 31.
        cairo_rectangle(cr, frame.x + 0.5, top + frame.y + 0.5, frame.w - 1, frame.h - 1);
        cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    cairo_surface_destroy(cover);
    cairo_set_source_rgb(cr, 0, 0, 0);
    Show(cr, Line(pango, row.title, pf::CFont::BoldSystemFont(20), kWidth - 430), 130, top + 22, 28);
    cairo_set_source_rgb(cr, 90 / 255.0, 90 / 255.0, 90 / 255.0);
    Show(cr, Line(pango, row.author, pf::CFont::SystemFont(15), kWidth - 430), 130, top + 58, 22);
    cairo_set_source_rgb(cr, 120 / 255.0, 120 / 255.0, 120 / 255.0);
    Show(cr, Line(pango, row.publisher, pf::CFont::SystemFont(15), kWidth - 430), 130, top + 86, 22);
    // The badge: a ring, the read part, the percentage or "NEW".
    const double cx = kWidth - 160 + 35, cy = top + 30 + 35, radius = 31;
    cairo_set_line_width(cr, 4);
    // Drawing the text leaves a current point behind, and cairo_arc would join it to the ring with
    // a straight line.
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 220 / 255.0, 220 / 255.0, 220 / 255.0);
    cairo_stroke(cr);
    // Page 1 counts as nothing read, a total of 0 is never divided by, and the result stops at 1.
    // Page 101 of 200 gives 0.505, an arc from the top of the ring to just past its bottom, and
    // the caption 50%, as the fraction is cut off.
    const double fraction = read && row.total > 0 && page != 1 ? std::fmin(1.0, double(page) / row.total) : 0;
    if (fraction > 0) {
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, radius, -M_PI / 2, -M_PI / 2 + 2 * M_PI * fraction);
        cairo_set_source_rgb(cr, 232 / 255.0, 120 / 255.0, 30 / 255.0);
        cairo_stroke(cr);
    }
    // A book with a record but no progress shows 0%, while NEW is kept for books without a record.
    const std::string caption = read ? std::to_string(int(fraction * 100)) + "%" : "NEW";
    PangoLayout* badge = Line(pango, caption, pf::CFont::BoldSystemFont(17), 70);
    pango_layout_set_alignment(badge, PANGO_ALIGN_CENTER);
    cairo_set_source_rgb(cr, 90 / 255.0, 90 / 255.0, 90 / 255.0);
    Show(cr, badge, kWidth - 160, top + 30, 70);
}

void ListScrollRef(benchmark::State& state)
{
    ListLibrary& library = Library();
    sqlite3* db = nullptr;
    // A failed sqlite3_open can still hand back a handle, so the error path closes it; closing a
    // null handle does nothing.
    if (!library.ok || sqlite3_open(library.file.c_str(), &db) != SQLITE_OK) {
        state.SkipWithError("library not written");
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    const std::string documents = library.home + "/Documents/";
    // The group's rows, listed once as the list is given them.
    std::vector<Row> rows;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT FilePath, Title, Author, Publisher, CoverPath, TotalPageCount FROM FileInfo "
                       "WHERE GroupID = 1 ORDER BY DateAdded DESC",
                       -1, &list, nullptr);
    while (list && sqlite3_step(list) == SQLITE_ROW) {
        Row row;
        row.path = documents + Text(list, 0);
        row.title = Text(list, 1);
        row.author = Text(list, 2);
        row.publisher = Text(list, 3);
        row.cover = Text(list, 4);
        // Covers stored with a relative path are resolved against the container's Library folder;
        // absolute ones are used as they are.
        if (!row.cover.empty() && row.cover[0] != '/')
            row.cover = library.home + "/Library/" + row.cover;
        row.total = sqlite3_column_int(list, 5);
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(list);
    Queries q;
    sqlite3_prepare_v2(db, "SELECT FileID FROM FileInfo WHERE FilePath = ?", -1, &q.fileID, nullptr);
    sqlite3_prepare_v2(db, "SELECT LastPageNumber FROM FileHistoryInfo WHERE FileID = ?", -1, &q.history, nullptr);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoContext* pango = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_update_context(cr, pango);
    const double content = kSearchRow + kRow * double(rows.size()) + 44;
    const std::vector<double> screens = Screens(0, content - kHeight, kHeight);
    for (auto _ : state) {
        for (double y : screens) {
            cairo_set_source_rgb(cr, 235 / 255.0, 230 / 255.0, 226 / 255.0);
            cairo_paint(cr);
            cairo_save(cr);
            cairo_translate(cr, 0, -y);
            if (y < kSearchRow) {
                cairo_rectangle(cr, 100, 43, 350, 44);
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_fill(cr);
            }
            // The first row at least partly visible. At y = 943, (943 - 110) / 133 is 6.26, so
            // drawing starts with row 6, whose top at 908 lies above the screen. On the first
            // screen the value is negative and becomes 0.
            const int first = std::max(0, int((y - kSearchRow) / kRow));
            for (int i = first; i < int(rows.size()) && kSearchRow + i * kRow < y + kHeight; ++i)
                DrawRow(cr, pango, q, rows[size_t(i)], i, kSearchRow + i * kRow, documents);
            cairo_restore(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.counters["screens"] = double(screens.size());
    state.counters["rows"] = double(rows.size());
    g_object_unref(pango);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Statements must be finalized before the connection, since sqlite3_close refuses to close
    // while any are open.
    sqlite3_finalize(q.fileID);
    sqlite3_finalize(q.history);
    sqlite3_close(db);
}
BENCHMARK(ListScrollRef)->Name("ListScroll/ref")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

}  // namespace ORVIA_UNITY_ID
