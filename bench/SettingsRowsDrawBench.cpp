// SettingsRowsDraw: 1,000 grouped settings rows (the four positions of a
// group in turn, every other group selected, brown bold labels, the arrow
// and the check mark pictures in turn) drawn on a 768 x 1024 canvas, 69 rows
// a screen in three columns: ours through PublicSettingsCell and its
// UACellBackgroundView as the settings screens draw them; the reference
// through Cairo and PangoCairo drawing the same card paths (arcs at the
// group's ends, a one-colour gradient fill, the rim), the same labels in the
// same font and the same pictures. Both count the rows, labels and pictures
// they drew.
#include "Classes/Settings/PublicSettingsCell.h"
#include "Classes/Settings/UACellBackgroundView.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/View.h"
#include "bench/BenchAgree.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Times the drawing of one fixed list of settings rows in two ways. Rows() works out the place,
// look and text of the rows, and both benchmarks read that list, so a change there moves both
// sides together. SettingsRowsDrawOurs builds and lays out its cells before the timed loop, which
// then only renders the finished view trees. SettingsRowsDrawRef prepares the labels, font and
// pictures beforehand and makes its Cairo and Pango drawing calls inside the loop. Each side draws
// its screens one after another onto a single canvas, where a white ground hides the screen
// before.
constexpr int kWidth = 768;
constexpr int kHeight = 1024;
constexpr int kRows = 1000;
constexpr int kColumns = 3;
// With 23 rows of 44 points from a margin of 10, a column ends at 1022, just inside the canvas
// height of 1024.
constexpr int kPerColumn = 23;
constexpr double kRowHeight = 44;
constexpr double kRowWidth = 236;
constexpr double kPi = 3.14159265358979323846;

// As CardPath reads them, position 1 is the top row of a group, 3 a middle row, 2 the bottom row
// and 0 a row alone with all corners round. An accessory of 1 means the arrow; the reference draws
// the check mark for other values.
struct RowLook {
    int32_t position;
    bool selected;
    int32_t accessory;
    std::u16string text;
    double x, y;
};

std::vector<RowLook> Rows()
{
    std::vector<RowLook> rows;
    for (int i = 0; i < kRows; ++i) {
        const int onScreen = i % (kColumns * kPerColumn);
        // Five rows make one cycle: a group of four (top, two middles, bottom), then a single row.
        // Columns hold 23 rows, so a group can run over from one column or screen to the next.
        const int32_t position = std::vector<int32_t>{1, 3, 3, 2, 0}[size_t(i % 5)];
        // Row 30, for example, is seventh below the head of the second column, so x is 262 and y
        // is 318; 30 / 5 is 6, which is even, so it is not selected, and it gets the arrow.
        rows.push_back({position, (i / 5) % 2 == 1, i % 2 == 0 ? 1 : 3,
                        pf::FromUTF8("Setting row " + std::to_string(i)), 10 + (onScreen / kPerColumn) * 252.0,
                        10 + (onScreen % kPerColumn) * kRowHeight});
    }
    return rows;
}

// The screens of rows: every screen starts on a fresh canvas.
int ScreenOf(int row) { return row / (kColumns * kPerColumn); }

void SettingsRowsDrawOurs(benchmark::State& state)
{
    const std::vector<RowLook> looks = Rows();
    std::vector<pf::ViewPtr> screens;
    int texts = 0, pictures = 0;
    for (int i = 0; i < kRows; ++i) {
        // Rows come in order, so a new screen is due just when the index passes the last one made:
        // row 69 gives screen 1 while one screen exists.
        if (ScreenOf(i) >= int(screens.size())) {
            screens.push_back(pf::CView::Create(pf::MakeRect(0, 0, kWidth, kHeight)));
            screens.back()->SetBackgroundColor(pf::WhiteColor());
        }
        const RowLook& r = looks[size_t(i)];
        auto cell = PublicSettingsCell::initWithStyle(pf::ETableViewCellStyle::kDefault, "row");
        cell->SetFrame(pf::MakeRect(r.x, r.y, kRowWidth, kRowHeight));
        // Both backgrounds need the position, since the row may be shown selected or not and the
        // card's shape must be the same.
        cell->backgroundView().setPosition(r.position);
        cell->selectedBackgroundView().setIsSelectBackgroundView(true);
        cell->selectedBackgroundView().setPosition(r.position);
        cell->SetBackgroundColor(pf::ClearColor());
        cell->TextLabel().SetText(r.text);
        cell->setAccssoryView(r.accessory);
        cell->SetSelected(r.selected);
        screens.back()->AddSubview(cell);
        ++texts;
        ++pictures;
    }
    // Layout is settled here to keep its cost out of the timed loop.
    for (const auto& screen : screens)
        screen->LayoutIfNeeded();
    pf::BeginImageContext(pf::MakeSize(kWidth, kHeight), true, 1);
    pf::CGraphicsContext& context = *pf::CurrentContext();
    for (auto _ : state) {
        for (const auto& screen : screens)
            screen->RenderInContext(context);
        benchmark::DoNotOptimize(context.Data());
    }
    pf::EndImageContext();
    BenchAgree(state, "rows", kRows, double(looks.size()));
    state.counters["labels"] = texts;
    state.counters["pictures"] = pictures;
    state.counters["screens"] = double(screens.size());
}
BENCHMARK(SettingsRowsDrawOurs)->Name("SettingsRowsDraw/ours")->Unit(benchmark::kMillisecond)->Iterations(20);

// The card of a position, its upper edge one point up for the lower rows.
void CardPath(cairo_t* cr, int32_t position, double x, double y, double w, double h)
{
    const double r = UACellBackgroundView::kCornerRadius;
    // Middle and bottom cards start one point higher, so their upper edge falls on the last point
    // of the row above and the two rims do not lie side by side as a double line.
    const double top = position == 2 || position == 3 ? y - 1 : y;
    const double bottom = y + h, right = x + w;
    cairo_new_path(cr);
    const bool roundTop = position == 0 || position == 1;
    const bool roundBottom = position == 0 || position == 2;
    // The outline runs clockwise on screen from the upper left, as Cairo's angles grow clockwise
    // with y pointing down. cairo_arc joins the current point to the start of its arc with a line,
    // which supplies the straight edges; closing the path adds the left one.
    if (roundTop) {
        cairo_arc(cr, x + r, top + r, r, kPi, 1.5 * kPi);
        cairo_arc(cr, right - r, top + r, r, 1.5 * kPi, 2 * kPi);
    } else {
        cairo_move_to(cr, x, top);
        cairo_line_to(cr, right, top);
    }
    if (roundBottom) {
        cairo_arc(cr, right - r, bottom - r, r, 0, 0.5 * kPi);
        cairo_arc(cr, x + r, bottom - r, r, 0.5 * kPi, kPi);
    } else {
        cairo_line_to(cr, right, bottom);
        cairo_line_to(cr, x, bottom);
    }
    cairo_close_path(cr);
}

void SettingsRowsDrawRef(benchmark::State& state)
{
    const std::vector<RowLook> looks = Rows();
    std::vector<std::string> labels;
    for (const RowLook& r : looks)
        labels.push_back(pf::ToUTF8(r.text));
    const pf::CImage arrow = pf::CImage::Named(PublicSettingsCell::kArrowPicture);
    const pf::CImage check = pf::CImage::Named(PublicSettingsCell::kCheckMarkPicture);
    // This check comes before the Cairo and Pango objects are made, so the early return leaves
    // nothing to release.
    if (!arrow || !check) {
        state.SkipWithError("no accessory pictures (the application bundle)");
        return;
    }
    const pf::CFont font = pf::CFont::BoldSystemFont(15);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoContext* pango = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Gives Pango the font options and resolution of this Cairo target, so that text is measured
    // as it will be drawn.
    pango_cairo_update_context(cr, pango);
    int texts = 0, pictures = 0;
    for (auto _ : state) {
        // Reset at each pass, so the counters report one pass and not the sum of all iterations.
        texts = pictures = 0;
        for (int i = 0; i < kRows; ++i) {
            if (i % (kColumns * kPerColumn) == 0) {
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_paint(cr);
            }
            const RowLook& r = looks[size_t(i)];
            const double fillAlpha = r.selected ? 0.6 : 1;
            const double fr = r.selected ? 236 / 255.0 : 249 / 255.0, fg = r.selected ? 227 / 255.0 : 245 / 255.0,
                         fb = r.selected ? 215 / 255.0 : 240 / 255.0;
            cairo_save(cr);
            CardPath(cr, r.position, r.x, r.y, kRowWidth, kRowHeight);
            cairo_clip(cr);
            // Both stops carry the same colour, so the result is flat, yet the fill still goes
            // through Cairo's gradient drawing.
            cairo_pattern_t* fill = cairo_pattern_create_linear(r.x, r.y, r.x, r.y + kRowHeight);
            cairo_pattern_add_color_stop_rgba(fill, 0, fr, fg, fb, fillAlpha);
            cairo_pattern_add_color_stop_rgba(fill, 1, fr, fg, fb, fillAlpha);
            cairo_set_source(cr, fill);
            cairo_paint(cr);
            cairo_pattern_destroy(fill);
            if (!r.selected) {
                // cairo_clip used up the first path, so the card is traced again for the rim. The
                // clip still holds, so only the inner half of the one-point line shows.
                CardPath(cr, r.position, r.x, r.y, kRowWidth, kRowHeight);
                cairo_set_source_rgb(cr, 0.69, 0.58, 0.49);
                cairo_set_line_width(cr, 1);
                cairo_stroke(cr);
            }
            cairo_restore(cr);
            // The picture at the right end, centred; the label up to it.
            const pf::CImage& picture = r.accessory == 1 ? arrow : check;
            const double pw = r.accessory == 1 ? 9 : 13, ph = 13;
            // For a row at x = 10 with the arrow, px is 10 + 236 - 10 - 9 = 227; the picture is 13
            // high, so it starts 15.5 below the row's top.
            const double px = r.x + kRowWidth - 10 - pw, py = r.y + (kRowHeight - ph) / 2;
            cairo_save(cr);
            cairo_translate(cr, px, py);
            cairo_scale(cr, pw / picture.PixelWidth(), ph / picture.PixelHeight());
            cairo_set_source_surface(cr, picture.Surface(), 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            ++pictures;
            PangoLayout* layout = pango_layout_new(pango);
            const std::string& text = labels[size_t(i)];
            pango_layout_set_text(layout, text.data(), int(text.size()));
            pango_layout_set_font_description(layout, font.Description());
            // Pango measures in units of 1 / PANGO_SCALE. The label gets 207 points beside the
            // arrow and 203 beside the wider check mark; longer text is cut with an ellipsis.
            pango_layout_set_width(layout, int(std::lround((px - r.x - 10) * PANGO_SCALE)));
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical);
            cairo_set_source_rgb(cr, 122 / 255.0, 83 / 255.0, 45 / 255.0);
            cairo_move_to(cr, r.x + 10, r.y + (kRowHeight - logical.height / double(PANGO_SCALE)) / 2);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
            ++texts;
        }
        // Cairo must finish pending drawing before the pixels are read directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    g_object_unref(pango);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    BenchAgree(state, "rows", kRows, double(looks.size()));
    state.counters["labels"] = texts;
    state.counters["pictures"] = pictures;
    // Row 999 lies on screen 14, counted from zero, so this gives 15, the last screen holding 34
    // rows.
    state.counters["screens"] = double(ScreenOf(kRows - 1) + 1);
}
BENCHMARK(SettingsRowsDrawRef)->Name("SettingsRowsDraw/ref")->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

} // namespace ORVIA_UNITY_ID
