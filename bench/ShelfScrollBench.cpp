// ShelfScroll: a tablet bookshelf of 1,000 books (120 x 160 JPEG covers on
// disk) scrolled from top to bottom a screen at a time, every screen rendered
// through the view tree, against the same pictures drawn by direct Cairo
// calls from a prepared list of pieces: the wood cuts, rims, glass and
// shadows of each shelf and, per book, the cover (decoded by libjpeg
// beforehand, as the shelf's books keep theirs once read) with its paper
// edge, corners, shadow, highlight and badge. The shelf draws its glass and
// shadow once at the size they are shown and every shelf of the process
// shares that picture; the reference's glass and shadow are prepared at
// that size beforehand too, and drawn unscaled. Both sides count the
// screens they draw and must agree before the timing.
#include "Classes/BookManager/BookShelfViewController.h"

#include "BenchAgree.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Window.h"
#include "tests/support/common/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Times a full scroll through a shelf of books, once through the real view controller and once
// from a flat list of pictures. TheCovers() writes the cover files that both sides read. OurShelf
// sets up window, controller and books and visits each offset once, after which ShelfScrollOurs
// repeats that walk with rendering. BuildPieces turns the same layout into Steps in content
// coordinates, and ShelfScrollRef shifts them by the scroll offset and paints those in view. Both
// sides get their offsets from Screens(), and the two screen counts are compared before either
// side prepares its timed run.
constexpr int kBooks = 1000;
constexpr int kWidth = 768, kHeight = 1024;
constexpr double kTop = 81;           // the shelf view's place under the bars
constexpr double kHeader = 529;       // the table header's height
// Shelves follow each other every 221 points but are 221.5 high, so each reaches half a point
// under the next and no gap shows between them.
constexpr double kRow = 221, kCell = 221.5;
constexpr int kPerRow = 4;

// The covers on disk, written once for both sides.
struct Covers {
    ScratchFolder folder;
    std::vector<std::string> paths;
    Covers()
    {
        for (int i = 0; i < kBooks; ++i) {
            pf::BeginImageContext(pf::MakeSize(120, 160), true, 1);
            pf::CGraphicsContext* c = pf::CurrentContext();
            // The two colours change with i % 9 and i % 7, so the covers repeat only after 63
            // books. The varying parts stay in range: at most 0.9 for red and 0.8 for green.
            c->DrawLinearGradient({{0, pf::MakeColor(0.1 + (i % 9) * 0.1, 0.3, 0.8)},
                                   {1, pf::MakeColor(0.9, 0.2 + (i % 7) * 0.1, 0.1)}},
                                  pf::MakePoint(0, 0), pf::MakePoint(120, 160),
                                  pf::kGradientDrawsBeforeStart | pf::kGradientDrawsAfterEnd);
            std::vector<uint8_t> jpeg;
            pf::EncodeJPEG(pf::ImageFromCurrentImageContext(), 0.8, &jpeg);
            pf::EndImageContext();
            paths.push_back(folder.WriteFile("cover" + std::to_string(i) + ".jpg", jpeg));
        }
    }
};

const Covers& TheCovers()
{
    // Built at the first call and kept until the process ends, so the files are written once and
    // stay on disk for both benchmarks.
    static const Covers covers;
    return covers;
}

// The library screen of the shelf: nothing selected, nothing downloading.
class CQuietLibrary : public BookShelfLibraryScreen {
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
};

// The content offsets of the screens from top to bottom.
std::vector<double> Screens(double minimum, double maximum, double step)
{
    std::vector<double> offsets;
    // The step must be positive or the loop would not end. The maximum is added separately, so the
    // last move may be shorter than a screen; if the minimum is not below the maximum, the result
    // is the maximum alone.
    for (double y = minimum; y < maximum; y += step) {
        offsets.push_back(y);
    }
    offsets.push_back(maximum);
    return offsets;
}

// The shelf on its window, every book placed once (the covers read and
// kept, as on screen), and the content offsets of its screens.
struct OurShelf {
    // The shelf is given a plain pointer to this object. Being the first member, it is destroyed
    // last, after the shelf that points to it.
    CQuietLibrary library;
    std::shared_ptr<pf::CWindow> window;
    std::shared_ptr<BookShelfViewController> shelf;
    std::vector<double> screens;

    OurShelf()
    {
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
        const Covers& covers = TheCovers();
        window = pf::CWindow::Create(pf::MakeRect(0, 0, kWidth, kHeight));
        pf::CApplication::Shared().SetKeyWindow(window);
        shelf = std::make_shared<BookShelfViewController>();
        shelf->setLibraryScreen(&library);
        // The frame and the books are set before View() is first asked for, so the view is made
        // with them in place.
        shelf->rcFrame = pf::MakeRect(0, kTop, kWidth, kHeight - kTop);
        for (int i = 0; i < kBooks; ++i) {
            auto book =
                std::make_shared<BookInfo>(pf::FromUTF8(covers.folder.Join("book" + std::to_string(i) + ".velm")));
            book->setCoverPath(pf::FromUTF8(covers.paths[size_t(i)]));
            shelf->arrForBookBodys.push_back(shelf->makeBookBody(book));
        }
        window->AddSubview(shelf->View());
        shelf->resizeToCurrentUIInterfaceOrientation(pf::EInterfaceOrientation::kPortrait);
        shelf->reloadData();
        pf::CTableView& table = *shelf->shelfTableView();
        // Laid out first, so that the bounds and offset limits read next belong to the filled
        // table.
        window->LayoutIfNeeded();
        screens = Screens(table.MinimumOffset().y, table.MaximumOffset().y, table.Bounds().size.height);
        // The stops are at most one table height apart, so each row comes into view at some stop
        // and gets its covers before the timing starts.
        for (double y : screens) {
            table.SetContentOffset(pf::MakePoint(0, y));
            window->LayoutIfNeeded();
        }
    }
    ~OurShelf()
    {
        // The shelf and window go first, then the shared application that was given the window is
        // reset, so a later OurShelf starts from a clean state.
        shelf.reset();
        window.reset();
        pf::CApplication::Shared().Reset();
    }
};

// The screens each side draws, found once untimed.
double OurScreenCount()
{
    // The temporary shelf is gone at the end of this statement, before a benchmark builds its own;
    // the two would otherwise share one application and key window. The static keeps this costly
    // count to one run per process.
    static const double count = double(OurShelf().screens.size());
    return count;
}

// Declared ahead because ShelfScrollOurs compares its count with this one, while the definition
// needs the reference's geometry further down.
double RefScreenCount();

void ShelfScrollOurs(benchmark::State& state)
{
    if (!BenchAgree(state, "screens", OurScreenCount(), RefScreenCount()))
        return;
    OurShelf our;
    pf::CTableView& table = *our.shelf->shelfTableView();
    pf::BeginImageContext(pf::MakeSize(kWidth, kHeight), true, 1);
    pf::CGraphicsContext& context = *pf::CurrentContext();
    for (auto _ : state) {
        for (double y : our.screens) {
            // The offset must be set before the layout, which places the rows for it, and the
            // layout must be done before the window is rendered.
            table.SetContentOffset(pf::MakePoint(0, y));
            our.window->LayoutIfNeeded();
            our.window->RenderInContext(context);
        }
        benchmark::DoNotOptimize(context.Data());
    }
    pf::EndImageContext();
}

// ---- the prepared pieces ----

cairo_surface_t* Png(const std::string& name)
{
    // The caller owns the surface and hands it to Pieces::Keep. For a file it cannot read, Cairo
    // returns a surface in an error state, not null.
    return cairo_image_surface_create_from_png(pf::CBundle::Main().PathForResource(name, "png").c_str());
}

// Decodes one cover straight into the memory of a new Cairo surface, without a buffer in between.
// The caller owns the result, which is null if the file cannot be opened.
cairo_surface_t* Jpeg(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return nullptr;
    }
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, file);
    jpeg_read_header(&d, TRUE);
    // Must stand between reading the header, which sets the default colour space, and starting the
    // decoder. Blue, green, red and a filler byte are how RGB24 pixels lie in memory on a
    // little-endian machine, so no conversion is needed.
    d.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&d);
    // The output size is final only once the decoder has started.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(d.output_width), int(d.output_height));
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    while (d.output_scanline < d.output_height) {
        // libjpeg advances output_scanline with each line read, so it serves as the row index.
        // Rows are a stride apart, which may be more than width times four.
        JSAMPROW row = data + size_t(d.output_scanline) * size_t(stride);
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(file);
    // The pixels were written without Cairo's knowledge, so it must be told to drop anything it
    // holds about them.
    cairo_surface_mark_dirty(surface);
    return surface;
}

// One picture region to paint at one place. The surface is only borrowed from Pieces::owned, and
// many steps may point to the same one, as the wood and glass do.
struct Step {
    cairo_surface_t* surface;
    double sx, sy, sw, sh; // source pixels
    double dx, dy, dw, dh; // content points (y from the table's top)
    double alpha;
    bool flipped;
};

// Holds the paint list and the surfaces behind it. Steps are painted in the order they were added,
// so later ones lie on top. Pass it by reference: a copy would release the same surfaces a second
// time.
struct Pieces {
    std::vector<cairo_surface_t*> owned;
    std::vector<Step> steps;
    double contentHeight = 0;

    cairo_surface_t* Keep(cairo_surface_t* s)
    {
        owned.push_back(s);
        return s;
    }
    void Add(cairo_surface_t* s, double dx, double dy, double dw, double dh, double alpha = 1, bool flipped = false,
             double sx = 0, double sy = 0, double sw = -1, double sh = -1)
    {
        // A negative source size stands for the whole width or height of the picture.
        const double w = sw < 0 ? cairo_image_surface_get_width(s) : sw;
        const double h = sh < 0 ? cairo_image_surface_get_height(s) : sh;
        steps.push_back({s, sx, sy, w, h, dx, dy, dw, dh, alpha, flipped});
    }
    // The region of a picture drawn once into a picture of the size it is
    // shown at (whole pixels, the region filling width by height of it).
    cairo_surface_t* AtSize(cairo_surface_t* s, double sw, double sh, double width, double height)
    {
        // The glass, 664 by 31.5 points, gets a surface of 664 by 32 pixels whose last row is only
        // half covered. Steps using it must name 664 by 31.5 as their source region to keep the
        // scale at exactly one.
        cairo_surface_t* sized =
            Keep(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(width)), int(std::ceil(height))));
        cairo_t* cr = cairo_create(sized);
        cairo_scale(cr, width / sw, height / sh);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        // Repeats the edge pixels outwards, so the filter does not blend transparency into the
        // borders of the scaled picture.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, sw, sh);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(sized);
        return sized;
    }
    ~Pieces()
    {
        for (cairo_surface_t* s : owned) {
            cairo_surface_destroy(s);
        }
    }
};

void BuildPieces(Pieces& p)
{
    cairo_surface_t* wood = p.Keep(Png("BookShelfBackground2.0"));
    cairo_surface_t* topLeft = p.Keep(Png("BookShelfTopLeftRim2.0"));
    cairo_surface_t* topRight = p.Keep(Png("BookShelfTopRightRim2.0"));
    cairo_surface_t* left = p.Keep(Png("BookShelfLeftRim"));
    cairo_surface_t* right = p.Keep(Png("BookShelfRightRim"));
    cairo_surface_t* glassSource = p.Keep(Png("BookShelfGlass2.0"));
    cairo_surface_t* shadowSource = p.Keep(Png("BookShelfGlassShadow2.0"));
    constexpr double kGlassHeight = 31.5, kShadowHeight = 39;
    cairo_surface_t* glass = p.AtSize(glassSource, cairo_image_surface_get_width(glassSource),
                                      cairo_image_surface_get_height(glassSource), kWidth - 104, kGlassHeight);
    cairo_surface_t* shadow = p.AtSize(shadowSource, cairo_image_surface_get_width(shadowSource),
                                       cairo_image_surface_get_height(shadowSource), kWidth - 104, kShadowHeight);
    cairo_surface_t* highlight = p.Keep(Png("BookBodyHighlight2.0"));
    cairo_surface_t* ply = p.Keep(Png("BookPly2.0"));
    cairo_surface_t* corner = p.Keep(Png("BookPlyConner2.0"));
    cairo_surface_t* bodyShadow = p.Keep(Png("BookBodyShadow2.0"));
    cairo_surface_t* badge = p.Keep(Png("NewBook_Eng"));
    const Covers& covers = TheCovers();
    // The header: wood, line, rims.
    p.Add(wood, 52, 0, kWidth - 104, kHeader, 1, false, 0, 0, 2046, 1058);
    p.Add(topLeft, 39, 0, 13, kHeader);
    p.Add(topRight, kWidth - 52, 0, 13, kHeader);
    // The fixed seed gives the same wood cuts in each run, so timings compare like with like.
    std::mt19937 random(3);
    // Rounds up to whole shelves and adds three without books: 1,000 books give 250 + 3 = 253.
    const int rows = (kBooks + kPerRow - 1) / kPerRow + 3;
    for (int r = 0; r < rows; ++r) {
        const double top = kHeader + r * kRow;
        p.Add(left, 14, top, 38, kCell);
        p.Add(right, kWidth - 52, top, 38, kCell);
        // The first shelf continues the grain where the header's cut ends, at 1058. Later ones
        // start at a random row from 0 to 999, so a cut 442 high ends at 1441 at the most, within
        // the 1500 that the first shelf reaches.
        p.Add(wood, 52, top, kWidth - 104, kCell, 1, false, 0, r == 0 ? 1058 : double(random() % 1000), 2046, 442);
        // The glass starts 190.5 below the shelf's top and ends at 222, one point into the next
        // shelf, whose wood is added later and covers that point. The books come after the glass,
        // so the lowest 7.5 points of a cover stand in front of it.
        p.Add(glass, 52, top + kCell - 31, kWidth - 104, kGlassHeight, 1, false, 0, 0, kWidth - 104, kGlassHeight);
        // The first shelf lies under the header and has no glass above it to cast a shadow.
        if (r > 0) {
            p.Add(shadow, 52, top, kWidth - 104, kShadowHeight, 1, false, 0, 0, kWidth - 104, kShadowHeight);
        }
        for (int c = 0; c < kPerRow && r * kPerRow + c < kBooks; ++c) {
            const double x = 75 + c * 166.0, y = top + 38, w = 120, h = 160;
            p.Add(p.Keep(Jpeg(covers.paths[size_t(r * kPerRow + c)])), x, y, w, h);
            // The paper edge leaves 3.5 points free at each end for the corners: 3.5 + 153 + 3.5
            // is the cover's 160. One corner picture serves both ends, turned upside down for the
            // lower one.
            p.Add(ply, x + w, y + 3.5, 4, h - 7);
            p.Add(corner, x + w, y, 4, 3.5);
            p.Add(corner, x + w, y + h - 3.5, 4, 3.5, 1, true);
            p.Add(bodyShadow, x + w + 4, y, 5.5, h - 2, 0.5);
            p.Add(highlight, x - 2, y - 2, w + 2, h + 4);
            p.Add(badge, x - 7, y - 5, 40, 40);
        }
    }
    p.contentHeight = kHeader + rows * kRow;
}

// The same screens: from the header pulled down to the last shelves.
std::vector<double> RefScreens()
{
    // The row count and content height repeat the sums in BuildPieces and must change with them.
    // Working them out here lets the screens be counted without decoding a single cover.
    const int rows = (kBooks + kPerRow - 1) / kPerRow + 3;
    const double contentHeight = kHeader + rows * kRow;
    const double visible = kHeight - kTop;
    // The content is 529 + 253 * 221 = 56442 high and 943 points show at a time, so offsets run
    // from 389 to 54955. That makes 58 full steps plus the maximum, 59 screens, the last move
    // being 815 points.
    return Screens(389, contentHeight - 544 - visible, visible);
}

double RefScreenCount() { return double(RefScreens().size()); }

void ShelfScrollRef(benchmark::State& state)
{
    if (!BenchAgree(state, "screens", RefScreenCount(), OurScreenCount()))
        return;
    Pieces pieces;
    // Reads and decodes all the pictures here, outside the timed loop.
    BuildPieces(pieces);
    cairo_surface_t* navShadow = pieces.Keep(Png("BookMgrNaviShadow2.0"));
    cairo_surface_t* navCorner = pieces.Keep(Png("BookMgrNaviConner2.0"));
    const double visible = kHeight - kTop;
    const std::vector<double> screens = RefScreens();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        for (double offset : screens) {
            cairo_save(cr);
            // Keeps pieces that are partly scrolled out from painting over the area above the
            // table.
            cairo_rectangle(cr, 0, kTop, kWidth, visible);
            cairo_clip(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
            for (const Step& s : pieces.steps) {
                const double y = kTop + s.dy - offset;
                // Skips steps that lie wholly above the table or below the canvas; those cut by an
                // edge are kept and left to the clip.
                if (y + s.dh <= kTop || y >= kHeight) {
                    continue;
                }
                cairo_pattern_t* pattern = cairo_pattern_create_for_surface(s.surface);
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
                cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
                cairo_matrix_t m;
                const double ky = s.flipped ? -s.sh / s.dh : s.sh / s.dh;
                const double oy = s.flipped ? s.sy + s.sh : s.sy;
                // A pattern matrix maps from the canvas to the picture, so the scale is source
                // size over shown size. At the left edge, dx, it gives sx. When flipped, ky is
                // negative and the upper edge reads sy + sh, so the picture is walked from bottom
                // to top.
                cairo_matrix_init(&m, s.sw / s.dw, 0, 0, ky, s.sx - s.dx * s.sw / s.dw, oy - y * ky);
                cairo_pattern_set_matrix(pattern, &m);
                cairo_set_source(cr, pattern);
                cairo_rectangle(cr, s.dx, y, s.dw, s.dh);
                if (s.alpha < 1) {
                    // Cairo has no fill with an alpha, so the rectangle becomes a clip and the
                    // paint fills it. The inner save and restore stop that clip from narrowing the
                    // table's own for the steps that follow.
                    cairo_save(cr);
                    cairo_clip(cr);
                    cairo_paint_with_alpha(cr, s.alpha);
                    cairo_restore(cr);
                } else {
                    cairo_fill(cr);
                }
                // Releases only this reference; the context holds its own until another source is
                // set.
                cairo_pattern_destroy(pattern);
            }
            cairo_restore(cr);
            // Over the table: the bar's shadow and the two corners.
            for (const auto& [surface2, x, w, h, mirror] :
                 {std::tuple{navShadow, 0.0, double(kWidth), 40.0, false}, std::tuple{navCorner, 0.0, 39.5, 20.5, false},
                  std::tuple{navCorner, kWidth - 39.5, 39.5, 20.5, true}}) {
                cairo_save(cr);
                // The right corner reuses the left one's picture. Its origin moves to the far
                // edge, 728.5 + 39.5 = 768, and the negative scale then draws leftwards from
                // there.
                cairo_translate(cr, mirror ? x + w : x, kTop);
                cairo_scale(cr, (mirror ? -w : w) / cairo_image_surface_get_width(surface2),
                            h / cairo_image_surface_get_height(surface2));
                cairo_set_source_surface(cr, surface2, 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
            }
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

// One iteration is a whole scroll from top to bottom, so the reported time is for all the screens
// together and not for one.
BENCHMARK(ShelfScrollOurs)->Name("ShelfScroll/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ShelfScrollRef)->Name("ShelfScroll/ref")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace ORVIA_UNITY_ID
