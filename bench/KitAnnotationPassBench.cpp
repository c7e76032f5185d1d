// KitAnnotationPass: the document controller's annotation pass over a page
// holding 200 stored annotations of every kind (40 each of highlights,
// underlines, strike-through lines, pencil drawings of 100 points and
// notes) on a 1536 x 2048 fixed reading view at scale 1: the table store's
// query in a file database, the views made and placed by the editing
// controller, and the window drawn into an image context. Against the same
// SELECT run through the sqlite3 C API into plain rows, and the same page
// picture and marks drawn by direct Cairo calls (each note's closed icon, as
// the pass drew it, painted at its place).
//
// The book is the controller tests' word-grid engine with its words spread
// over the page; what is measured is the pass, not an engine's text
// geometry, which the reference has no counterpart for.
#include "Classes/Annotation/DataBase.h"
#include "Classes/Annotation/Views/AnnPencilView.h"
#include "Classes/Annotation/Views/AnnotationController.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "bench/BenchRandom.h"
#include "tests/Classes/Kit/Controller/AnnotatedPagesEngine.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Times bringing 200 stored annotations from a database file to pixels, once through the document
// controller and once through direct sqlite3 and Cairo calls. Both benchmarks share one scene,
// which fills the table and opens a document over an engine that reads it back. Our side repeats a
// pass that drops the views and has them made again, then renders the window. The reference runs
// one untimed pass to record where each mark landed; its timed loop then reads the rows and draws
// the recorded shapes, not the rows.
constexpr double kWidth = 1536;
constexpr double kHeight = 2048;
// There are five kinds, so 5 * kPerKind = 200 is the count that the inserts, the views shown and
// the rows read are each checked against.
constexpr int kPerKind = 40;
constexpr int kPencilPoints = 100;
// The grid's words, 130 x 180 points, spread over the page.
constexpr double kGridScale = 10;

// The word-grid engine whose annotations come from the table store, as a
// VELM book's do, and whose words cover the page.
class TablePagesEngine : public kitcontroller::AnnotatedPagesEngine {
public:
    std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPage(CMKDocPageData* data) override
    {
        // Asks the table store on each call and keeps nothing here, so the query is part of the
        // pass being timed.
        return data ? CMKDataBase::sharedDatabase()->getAnnotationsfromStartPageNumber(data->nPageNumber()) : nullptr;
    }
    std::shared_ptr<std::vector<pf::CRect>> getRectsfromRefContent(const CMKRefContentObject* reference,
                                                                   const pf::CView* pageView, CMKDocPageData* data,
                                                                   const pf::CView* toView) override
    {
        // The base class is given no views, because the scaling has to be applied to its
        // rectangles before they are converted into another view's space.
        auto rects = AnnotatedPagesEngine::getRectsfromRefContent(reference, nullptr, data, nullptr);
        if (!rects)
            return nullptr;
        for (pf::CRect& r : *rects) {
            // Position and width grow by 10 but height only by 10 / 4 = 2.5: a rectangle at (20,
            // 30) of 8 x 12 becomes one at (200, 300) of 80 x 30.
            r = pf::MakeRect(r.origin.x * kGridScale, r.origin.y * kGridScale, r.size.width * kGridScale,
                             r.size.height * kGridScale / 4);
            // Without both views the rectangle stays in the scaled page coordinates.
            if (pageView && toView)
                r = pageView->ConvertRectTo(r, toView);
        }
        return rects;
    }
};

// Kinds 0 to 2 are highlight, underline and strike-through, 3 is a pencil drawing and any other
// value a note. The random numbers are drawn from r in a fixed order, so the same seed and the
// same sequence of calls give the same annotations.
std::shared_ptr<CMKAnnotationObject> MakeAnnotation(int kind, int i, BenchRandom& r)
{
    const pf::CColor colours[] = {pf::MakeColor255(255, 239, 113), pf::MakeColor255(185, 233, 78),
                                  pf::MakeColor255(255, 0, 0), pf::MakeColor255(0, 96, 255)};
    const uint32_t words = kitcontroller::WordGrid::kLines * kitcontroller::WordGrid::kWords;
    std::shared_ptr<CMKAnnotationObject> object;
    if (kind < 3) {
        std::shared_ptr<CMKAnnTextBlockObject> mark;
        if (kind == 0) {
            mark = std::make_shared<CMKAnnHighlightObject>();
        } else {
            auto line = kind == 1 ? std::shared_ptr<CMKAnnLineMarkObject>(std::make_shared<CMKAnnUnderlineObject>())
                                  : std::make_shared<CMKAnnCrosslineObject>();
            // Styles run through 1 to 4, so the 40 marks of a line kind hold ten of each.
            line->setStyle(1 + i % 4);
            mark = line;
        }
        const uint32_t first = r.Next() % words;
        // A mark covers one to three words. The end is capped at the last word, so a mark starting
        // on that word covers it alone.
        mark->setRefObject(kitcontroller::WordReference(1, first, std::min(words - 1, first + r.Next() % 3)));
        object = mark;
    } else if (kind == 3) {
        auto pencil = std::make_shared<CMKAnnPencilObject>();
        std::vector<pf::CPoint> points;
        double x = r.Uniform(40, 560), y = r.Uniform(40, 760);
        for (int p = 0; p < kPencilPoints; ++p) {
            // A random walk: each step moves at most 4 along either axis, and the clamp holds it
            // inside the bounds, so a step of 4 from x = 593 ends at 595 and not 597. The starting
            // position itself is not stored.
            x = std::clamp(x + r.Uniform(-4, 4), 5.0, 595.0);
            y = std::clamp(y + r.Uniform(-4, 4), 5.0, 795.0);
            points.push_back(pf::MakePoint(x, y));
        }
        pencil->setArrayPoints(std::move(points));
        pencil->setWidth(2);
        object = pencil;
    } else {
        auto note = std::make_shared<CMKAnnNoteObject>();
        note->setPtPosition(pf::MakePoint(r.Uniform(20, 560), r.Uniform(20, 760)));
        note->setStrContent(u"A note on the page");
        object = note;
    }
    // The reference's SELECT asks for page 1, so an annotation on another page would be missing
    // from its count.
    object->setNPageNumber(1);
    object->setColor(colours[(kind + i) % 4]);
    char time[32];
    // The minute is the kind and, with i below 40, the second is i, so all 200 times differ and
    // sorting by creation time meets no ties. Kind 2 with i = 30 gives 2026-01-03 10:02:30.
    std::snprintf(time, sizeof time, "2026-01-%02d 10:%02d:%02d", 1 + i % 28, kind, i % 60);
    object->setCreatedTime(pf::FromUTF8(time));
    return object;
}

// The table in a file database, the controller over the engine, the page
// drawn; made once.
struct PassScene {
    std::string file = "/tmp/orvia-annot-pass-bench-" + std::to_string(getpid()) + ".db";
    sqlite3* db = nullptr;
    // Handed to the table store along with the connection, and taken by QueryRows as well when the
    // reference reads through the same connection.
    std::mutex lock;
    std::unique_ptr<kitcontroller::ControllerHarness> harness;
    bool ok = false;

    PassScene()
    {
        // A file left by an earlier process with the same id would bring its own rows and upset
        // the counts.
        std::remove(file.c_str());
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
            return;
        // A failed open returns before this line, leaving ok false and the harness null; both
        // benchmarks test ok before they touch the harness.
        const auto table = CMKDataBase::createDatabase(db, &lock);
        table->insertAnnotationsInfo();
        BenchRandom r{102};
        int stored = 0;
        for (int kind = 0; kind < 5; ++kind) {
            for (int i = 0; i < kPerKind; ++i)
                stored += table->insertAnnObject(MakeAnnotation(kind, i, r).get());
        }
        harness = std::make_unique<kitcontroller::ControllerHarness>(std::make_shared<TablePagesEngine>());
        // Points are pixels: the tablet at scale 1.
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
        harness->Open(0, false, pf::MakeSize(kWidth, kHeight));
        // The sharp redraw 0.6 s after the open's draw drops the views and
        // shows them again by a pass of its own; the timed passes start
        // after it, so none of them meets it.
        harness->Wait(1.0);
        // One untimed pass, so that whatever is set up only the first time is in place before the
        // measuring starts.
        Pass();
        // Adds up what the inserts returned; one that returned 0 leaves the sum below 200 and both
        // benchmarks skip.
        ok = stored == 5 * kPerKind;
    }
    ~PassScene()
    {
        // The order matters: the controller and its views go first, then the store is given a null
        // connection and lock, and only then is the connection closed and its file deleted.
        harness.reset();
        CMKDataBase::createDatabase(nullptr, nullptr);
        sqlite3_close(db);
        std::remove(file.c_str());
    }

    // One pass from no views to all shown; the number shown.
    size_t Pass()
    {
        // Views left from the pass before are removed first, so that each pass has to make all of
        // them again.
        if (CMKAnnotationController* shown = harness->controller->annotationController())
            shown->removeAnnotationViewsInView(harness->scene->view->getAnimationView());
        harness->controller->showPagesAnnInfo();
        // The pass runs a set delay after it is asked for, so the wait goes 0.01 beyond that
        // delay; counting sooner would find no views.
        harness->Wait(CMKDocController::kAnnotationPassDelay + 0.01);
        size_t shown = 0;
        const CMKAnnotationController* a = harness->controller->annotationController();
        if (a && a->annViewDictionary()) {
            // Each key holds a list of views, so the sizes are summed. With no controller or no
            // dictionary the count stays 0, which the benchmark reports as an error.
            for (const auto& [key, views] : *a->annViewDictionary())
                shown += views.size();
        }
        return shown;
    }
};

PassScene& TheScene()
{
    static PassScene scene;
    return scene;
}

void KitAnnotationPassOurs(benchmark::State& state)
{
    PassScene& scene = TheScene();
    // The context is begun only when the scene is good, so this early return leaves none open.
    if (!scene.ok || !pf::BeginImageContext(pf::MakeSize(kWidth, kHeight), true, 1)) {
        state.SkipWithError("no scene");
        return;
    }
    pf::CGraphicsContext& context = *pf::CurrentContext();
    for (auto _ : state) {
        // Checked in each iteration, since a pass that showed fewer views would do less work and
        // look faster.
        if (scene.Pass() != 5 * kPerKind) {
            state.SkipWithError("not every annotation shown");
            break;
        }
        // Lays out the new views before drawing, so that they are rendered at their final frames.
        scene.harness->window->LayoutIfNeeded();
        scene.harness->window->RenderInContext(context);
        benchmark::DoNotOptimize(context.Data());
    }
    // Reached after an error too, because the loop is left by break and not by return.
    pf::EndImageContext();
}

// ---- the reference ----

struct Shape {
    // Picks the branch in DrawShapes and with it the fields that count: rects for highlights and
    // line marks, points for pencil drawings, icon and frame for notes. Style matters only to the
    // line marks.
    int type = 0;
    std::vector<pf::CRect> rects;
    std::vector<pf::CPoint> points;
    pf::CColor color{};
    int style = 1;
    pf::CImage icon; // a note's closed icon
    pf::CRect frame{};
};

// The marks as the pass placed them, in the window's points, and the page
// picture under them.
struct Reference {
    std::vector<Shape> shapes;
    pf::CImage page;
    pf::CRect pageFrame{};
    std::string sql;
};

Reference MakeReference(PassScene& scene)
{
    Reference out;
    // Fills the view dictionary that the loop below walks, whatever state the scene was left in.
    scene.Pass();
    pf::CWindow& window = *scene.harness->window;
    const CMKAnnotationController* a = scene.harness->controller->annotationController();
    CMKDocPageView* page = scene.harness->scene->view->getAnimationView()->imageViewLeft();
    // With no page data the picture stays empty, and the benchmark then skips.
    out.page = page->docPageData() ? scene.harness->engine->getPageImage(page->docPageData().get()) : pf::CImage();
    out.pageFrame = page->Superview()->ConvertRectTo(page->Frame(), &window);
    for (const auto& [key, views] : *a->annViewDictionary()) {
        for (const auto& view : views) {
            const std::shared_ptr<CMKAnnotationObject>& object = view->dataObject();
            if (!object)
                continue;
            Shape s;
            s.type = object->nType();
            s.color = object->color().value_or(pf::BlackColor());
            // The annotation's geometry is in the coordinates of the view's parent, so the parent
            // does the converting into window points.
            pf::CView* parent = view->Superview();
            if (auto line = std::dynamic_pointer_cast<CMKAnnLineMarkObject>(object))
                s.style = line->style();
            if (s.type == kMKAnnTypeNote) {
                s.frame = parent->ConvertRectTo(view->Frame(), &window);
                // Taken here, outside the timing, so the reference pays for painting a finished
                // picture and not for drawing the icon.
                s.icon = pf::SnapshotView(*view);
            }
            // Each value holds either a rectangle or a point; anything else is passed over.
            for (const CMKGeometryValue& v : object->dataArray()) {
                if (const pf::CRect* r = std::get_if<pf::CRect>(&v))
                    s.rects.push_back(parent->ConvertRectTo(*r, &window));
                else if (const pf::CPoint* p = std::get_if<pf::CPoint>(&v))
                    s.points.push_back(parent->ConvertPointTo(*p, &window));
            }
            out.shapes.push_back(std::move(s));
        }
    }
    out.sql = "SELECT * FROM FileAnnotationsInfo WHERE FileID = -1 AND ((StartPageNum = 1 OR PageNum = 1) AND "
              "(Type != 3)) ORDER BY CreateTime DESC";
    return out;
}

using Cell = std::variant<std::monostate, int64_t, double, std::string>;

// Replaces the contents of rows with the query's result and returns the row count. A failed
// prepare returns 0, which the caller sees as a wrong count.
size_t QueryRows(sqlite3* db, std::mutex& lock, const std::string& sql, std::vector<std::vector<Cell>>& rows)
{
    rows.clear();
    // Held until the function returns, so the whole query runs under the lock.
    const std::lock_guard<std::mutex> guard(lock);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The row starts with every cell empty. The reference to it holds only until the next
        // emplace_back, which may move the rows.
        std::vector<Cell>& row = rows.emplace_back(size_t(columns));
        for (int c = 0; c < columns; ++c) {
            // SQLite types each value and not the column, so the type is asked for again in every
            // row.
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER: row[size_t(c)] = sqlite3_column_int64(statement, c); break;
            case SQLITE_FLOAT: row[size_t(c)] = sqlite3_column_double(statement, c); break;
            case SQLITE_TEXT:
                // The length comes from SQLite, so text with a zero byte inside is copied whole.
                row[size_t(c)] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                                             size_t(sqlite3_column_bytes(statement, c)));
                break;
            // NULL and blob values leave the cell empty.
            default: break;
            }
        }
    }
    sqlite3_finalize(statement);
    return rows.size();
}

void SetColor(cairo_t* cr, const pf::CColor& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

void DrawShapes(cairo_t* cr, cairo_pattern_t* page, const Reference& ref)
{
    // Indexed by style - 1. Style 1 has a count of 0, which Cairo takes as a solid line; style 3
    // draws 2 and skips 5.
    const double dashes[4][4] = {{0}, {8, 4}, {2, 5}, {8, 4, 2, 4}};
    const int dashCounts[4] = {0, 2, 2, 4};
    // 132 / 72, about 1.83 points.
    const double width = 1.0 / 72 * 132;
    cairo_set_source(cr, page);
    cairo_paint(cr);
    for (const Shape& s : ref.shapes) {
        // Clip, dash, line cap and scale are undone after each shape, so none of them carries over
        // to the next.
        cairo_save(cr);
        if (s.type == kMKAnnTypeHighlight) {
            for (const pf::CRect& r : s.rects) {
                cairo_save(cr);
                cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
                cairo_clip(cr);
                // The bare page is painted again inside the clip, so where two highlights overlap
                // the later one replaces the earlier and the colours do not build up.
                cairo_set_source(cr, page);
                cairo_paint(cr);
                // Darken keeps the lower value of each channel: white paper under (255, 239, 113)
                // takes that colour, while black text stays black.
                cairo_set_operator(cr, CAIRO_OPERATOR_DARKEN);
                SetColor(cr, s.color);
                cairo_paint(cr);
                cairo_restore(cr);
            }
        } else if (s.type == kMKAnnTypePencil && !s.points.empty()) {
            SetColor(cr, s.color);
            cairo_set_line_width(cr, width);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_move_to(cr, s.points[0].x, s.points[0].y);
            for (size_t i = 1; i < s.points.size(); ++i)
                cairo_line_to(cr, s.points[i].x, s.points[i].y);
            cairo_stroke(cr);
        } else if (s.type == kMKAnnTypeNote && s.icon) {
            cairo_translate(cr, s.frame.origin.x, s.frame.origin.y);
            // Maps the icon's pixels onto its frame: a 64-pixel icon in a 32-point frame is drawn
            // at a scale of 0.5.
            cairo_scale(cr, s.frame.size.width / s.icon.PixelWidth(), s.frame.size.height / s.icon.PixelHeight());
            cairo_set_source_surface(cr, s.icon.Surface(), 0, 0);
            cairo_paint(cr);
        } else {
            SetColor(cr, s.color);
            cairo_set_line_width(cr, width);
            // Keeps the index within the four dash patterns whatever style was recorded.
            const int style = std::clamp(s.style, 1, 4);
            cairo_set_dash(cr, dashes[style - 1], dashCounts[style - 1], 0);
            for (const pf::CRect& r : s.rects) {
                // For a rectangle at y = 300 with height 30, an underline runs at 330 and a
                // strike-through at 315.
                const double y =
                    s.type == kMKAnnTypeUnderline ? r.origin.y + r.size.height : r.origin.y + r.size.height / 2;
                cairo_move_to(cr, r.origin.x, y);
                cairo_line_to(cr, r.origin.x + r.size.width, y);
            }
            // One stroke draws the lines of all the mark's rectangles together.
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
}

void KitAnnotationPassRef(benchmark::State& state)
{
    PassScene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("no scene");
        return;
    }
    // Runs a pass and takes the snapshots before the loop, so none of that is timed.
    const Reference ref = MakeReference(scene);
    if (ref.shapes.size() != 5 * kPerKind || !ref.page) {
        state.SkipWithError("the pass showed too few annotations");
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(kWidth), int(kHeight));
    cairo_t* cr = cairo_create(surface);
    // The page picture scaled into the page view's frame, as the view draws it.
    cairo_pattern_t* page = cairo_pattern_create_for_surface(ref.page.Surface());
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, ref.page.PixelWidth() / ref.pageFrame.size.width,
                            ref.page.PixelHeight() / ref.pageFrame.size.height);
    // A pattern's matrix maps from the drawing to the picture, so it scales by pixels over points,
    // and the translation added last is applied first. With a frame at x = 100, 768 points wide,
    // and a picture of 1536 pixels, window x = 110 gives (110 - 100) * 2 = 20.
    cairo_matrix_translate(&m, -ref.pageFrame.origin.x, -ref.pageFrame.origin.y);
    cairo_pattern_set_matrix(page, &m);
    std::vector<std::vector<Cell>> rows;
    for (auto _ : state) {
        // The rows are read for their cost and their count; the drawing below uses the recorded
        // shapes.
        if (QueryRows(scene.db, scene.lock, ref.sql, rows) != 5 * kPerKind) {
            state.SkipWithError("wrong count");
            break;
        }
        // Covers the previous iteration's drawing.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        DrawShapes(cr, page, ref);
        // Cairo requires pending drawing to be flushed before the surface's memory is read
        // directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_pattern_destroy(page);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

// No iteration count is set, so the library may enter each function several times while it looks
// for one. The shared scene is still built once, but the reference's recorded shapes are made
// again on each entry.
BENCHMARK(KitAnnotationPassOurs)->Name("KitAnnotationPass/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(KitAnnotationPassRef)->Name("KitAnnotationPass/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
