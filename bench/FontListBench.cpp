// FontListSystem: the font list's system section built from the platform's
// catalogue (each installed family's face asked for, opened, its name table
// read through ZFont, then filtered and sorted), against `fc-scan --format
// '%{family}\n'` run as a whole process over the same font files. Both
// count the font files they read.
//
// FontRowsDraw: 200 rows of that section (its families in turn) drawn on a
// 768 x 1024 canvas, each name in its own face at 14 points as the list's
// cells show it (the cell's label drawn), against PangoCairo drawing the
// same names in the same faces at the same places. Both count the rows and
// the characters drawn.
#include "Classes/Settings/FontListController.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/FontCatalog.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Views/View.h"
#include "bench/BenchAgree.h"
#include "bench/BenchProcess.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kCanvasWidth = 768;
constexpr int kCanvasHeight = 1024;
constexpr int kDrawnRows = 200;
constexpr int kRowsPerColumn = 23;
constexpr int kRowColumns = 3;
constexpr double kFontRowHeight = 44;
constexpr double kFontRowWidth = 236;

// The section as the list builds it, untimed: its faces and their files.
struct SystemSection {
    std::vector<std::shared_ptr<ZFont>> fonts;
    std::set<std::string> files;
};

SystemSection BuildSection()
{
    auto list = std::make_shared<FontListController>();
    list->initSysFonts();
    SystemSection section{list->systemFontsArray(), {}};
    return section;
}

// Every file a family of the catalogue stands on, as the list asks for it.
std::set<std::string> FamilyFiles()
{
    const pf::CFontCatalog& catalog = pf::CFontCatalog::Shared();
    std::set<std::string> files;
    for (const std::string& family : catalog.FamilyNames()) {
        if (catalog.FontNamesForFamily(family).empty())
            continue;
        const pf::CFont font = pf::CFont::Named(family, pf::CFont::kSystemFontSize);
        const auto file = catalog.Names().find(font.PostScriptName());
        if (font.IsKnownName() && file != catalog.Names().end())
            files.insert(file->second);
    }
    return files;
}

void FontListSystemOurs(benchmark::State& state)
{
    const std::set<std::string> files = FamilyFiles();
    size_t offered = 0;
    for (auto _ : state) {
        auto list = std::make_shared<FontListController>();
        list->initSysFonts();
        offered = list->systemFontsArray().size();
        benchmark::DoNotOptimize(list->systemFontsArray().data());
    }
    BenchAgree(state, "files", double(files.size()), double(files.size()));
    state.counters["offered"] = double(offered);
}
BENCHMARK(FontListSystemOurs)->Name("FontListSystem/ours")->Unit(benchmark::kMillisecond)->Iterations(10);

void FontListSystemRef(benchmark::State& state)
{
    const std::set<std::string> files = FamilyFiles();
    std::vector<std::string> args = {"fc-scan", "--format", "%{family}\n"};
    args.insert(args.end(), files.begin(), files.end());
    if (files.empty() || RunProcess(args) != 0) {
        state.SkipWithError("fc-scan does not run (the fontconfig package)");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RunProcess(args));
    BenchAgree(state, "files", double(files.size()), double(files.size()));
}
BENCHMARK(FontListSystemRef)->Name("FontListSystem/ref")->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

struct DrawnRow {
    std::u16string name;
    std::string face; // the font the name is drawn in
    double x, y;
};

std::vector<DrawnRow> RowsOf(const SystemSection& section)
{
    std::vector<DrawnRow> rows;
    for (int i = 0; i < kDrawnRows && !section.fonts.empty(); ++i) {
        ZFont& font = *section.fonts[size_t(i) % section.fonts.size()];
        const int onScreen = i % (kRowColumns * kRowsPerColumn);
        const std::u16string name = font.getNotNullDisplayName();
        rows.push_back({name, pf::ToUTF8(font.uiFontName().value_or(name)), 10 + (onScreen / kRowsPerColumn) * 252.0,
                        10 + (onScreen % kRowsPerColumn) * kFontRowHeight});
    }
    return rows;
}

size_t CharactersOf(const std::vector<DrawnRow>& rows)
{
    size_t characters = 0;
    for (const DrawnRow& row : rows)
        characters += row.name.size();
    return characters;
}

void FontRowsDrawOurs(benchmark::State& state)
{
    // The list's own cells of the section, in the table's grouped width.
    auto list = std::make_shared<FontListController>();
    list->initSysFonts();
    auto table = pf::CTableView::Create(pf::MakeRect(0, 0, kCanvasWidth, kCanvasHeight), pf::ETableViewStyle::kGrouped);
    const SystemSection section{list->systemFontsArray(), {}};
    const std::vector<DrawnRow> rows = RowsOf(section);
    if (rows.empty()) {
        state.SkipWithError("no installed family");
        return;
    }
    std::vector<std::shared_ptr<pf::CTableViewCell>> cells;
    std::vector<pf::ViewPtr> screens;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i % (kRowColumns * kRowsPerColumn) == 0) {
            screens.push_back(pf::CView::Create(pf::MakeRect(0, 0, kCanvasWidth, kCanvasHeight)));
            screens.back()->SetBackgroundColor(pf::WhiteColor());
        }
        const int row = int(i % section.fonts.size());
        auto cell = list->CellForRow(*table, {FontListController::kSystemSection, row});
        cell->SetFrame(pf::MakeRect(rows[i].x, rows[i].y, kFontRowWidth, kFontRowHeight));
        cell->LayoutIfNeeded();
        // The row's name as the cell shows it: its label, placed where the
        // cell places it.
        const pf::CRect at = cell->TextLabel().Frame();
        auto label = pf::CLabel::Create(
            pf::MakeRect(at.origin.x + rows[i].x, at.origin.y + rows[i].y, at.size.width, at.size.height));
        label->SetStyle(cell->TextLabel().Style());
        label->SetBackgroundColor(cell->TextLabel().BackgroundColor());
        label->SetText(cell->TextLabel().Text());
        screens.back()->AddSubview(label);
        cells.push_back(cell);
    }
    pf::BeginImageContext(pf::MakeSize(kCanvasWidth, kCanvasHeight), true, 1);
    pf::CGraphicsContext& context = *pf::CurrentContext();
    size_t drawn = 0;
    for (auto _ : state) {
        drawn = 0;
        for (const auto& screen : screens) {
            screen->RenderInContext(context);
            drawn += screen->Subviews().size();
        }
        benchmark::DoNotOptimize(context.Data());
    }
    pf::EndImageContext();
    BenchAgree(state, "rows", double(drawn), double(rows.size()));
    state.counters["characters"] = double(CharactersOf(rows));
}
BENCHMARK(FontRowsDrawOurs)->Name("FontRowsDraw/ours")->Unit(benchmark::kMillisecond)->Iterations(20);

void FontRowsDrawRef(benchmark::State& state)
{
    const std::vector<DrawnRow> rows = RowsOf(BuildSection());
    if (rows.empty()) {
        state.SkipWithError("no installed family");
        return;
    }
    std::vector<std::string> texts;
    std::vector<pf::CFont> fonts;
    for (const DrawnRow& row : rows) {
        texts.push_back(pf::ToUTF8(row.name));
        fonts.push_back(pf::CFont::Named(row.face, FontListController::kSystemNameSize));
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCanvasWidth, kCanvasHeight);
    cairo_t* cr = cairo_create(surface);
    PangoContext* pango = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_update_context(cr, pango);
    size_t drawn = 0;
    for (auto _ : state) {
        drawn = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i % (kRowColumns * kRowsPerColumn) == 0) {
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_paint(cr);
            }
            PangoLayout* layout = pango_layout_new(pango);
            pango_layout_set_text(layout, texts[i].data(), int(texts[i].size()));
            pango_layout_set_font_description(layout, fonts[i].Description());
            pango_layout_set_width(layout, int(std::lround((kFontRowWidth - 20) * PANGO_SCALE)));
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical);
            cairo_set_source_rgb(cr, 122 / 255.0, 83 / 255.0, 45 / 255.0);
            cairo_move_to(cr, rows[i].x + 10, rows[i].y + (kFontRowHeight - logical.height / double(PANGO_SCALE)) / 2);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
            ++drawn;
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    g_object_unref(pango);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    BenchAgree(state, "rows", double(drawn), double(rows.size()));
    state.counters["characters"] = double(CharactersOf(rows));
}
BENCHMARK(FontRowsDrawRef)->Name("FontRowsDraw/ref")->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

} // namespace ORVIA_UNITY_ID
