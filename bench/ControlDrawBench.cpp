// ControlDraw: a 1240 x 1754 page of 1,000 form controls (check boxes,
// radio groups, text fields with text, list boxes and drop-down lists, in
// turn on a 20 x 50 grid), each drawn from its model and its bound value:
// ours through the controls' Draw on the drawing device (with the render
// flags `orvia render` sets); the reference
// through Cairo and PangoCairo drawing the same boxes, bevels, marks and
// texts in the same font.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "bench/BenchScreenDevice.h"
#include "support/render/PixelTarget.h"
#include "support/velm/VelmFormFields.h"

namespace ORVIA_UNITY_ID {

namespace {

// Draws a grid of 1,000 form controls, one full page per iteration. On our side MakeControls
// builds the models once, a document context supplies fonts and bound values, and the timed loop
// only calls Draw with a matrix that moves each control to its cell. The reference has no models:
// it repeats the same geometry as literal Cairo calls, chosen by the same i % 5. The two switches
// therefore mirror each other, and a change to a size, position, item or bound value in one has to
// be made in the other.
constexpr int kWidth = 1240;
constexpr int kHeight = 1754;
constexpr int kColumns = 20;
constexpr int kRows = 50;
// 20 columns of 62 fill the width of 1240 exactly, and 50 rows of 35 take 1750 of the 1754. A
// control of 56 x 28 leaves a gap of 6 across and 7 down, so neighbours do not touch.
constexpr double kCellW = 62;
constexpr double kCellH = 35;
constexpr double kBoxW = 56;
constexpr double kBoxH = 28;
// Text size in control units; the document's points factor makes units of
// points here.
constexpr double kTextUnits = 9;

// Makes a new object on each call, so no two controls point at the same border. Check boxes and
// text fields get appearance 1, and the reference bevels those; both kinds of list get 2, and the
// reference draws them flat.
CXEKTextAppearance* Border(int appearance)
{
    auto* border = new CXEKTextAppearance();
    border->lineWidth = 1;
    border->appearance = appearance;
    border->color.SetRGB(80, 80, 80);
    return border;
}

CXEKControlAppearance* White()
{
    auto* fill = new CXEKControlAppearance();
    fill->color.value = new CColorValue();
    fill->color.value->SetRGB(255, 255, 255);
    return fill;
}

CXEKControlTextStyle* Style()
{
    auto* style = new CXEKControlTextStyle();
    style->font = L"DejaVu Sans";
    style->size = float(kTextUnits);
    return style;
}

// The row height of 12 is what places the reference's second text: "Apple" at y + 1 and "Pear" at
// y + 13.
CXEKListItems* Items()
{
    auto* items = new CXEKListItems();
    items->itemHeight = 12;
    items->item = new std::vector<CXEKListItem*>{new CXEKListItem{L"Apple", L"a"}, new CXEKListItem{L"Pear", L"p"}};
    return items;
}

// Makes 200 controls of each kind. The 20 columns are a multiple of 5, so a column holds a single
// kind from top to bottom: column 7, for example, is all text fields since 7 % 5 = 2. The order in
// the list is the grid order, and the draw loop works out each cell from the index alone.
std::vector<std::unique_ptr<CXEKFormControl>> MakeControls(CXEKDocContext& context)
{
    std::vector<std::unique_ptr<CXEKFormControl>> controls;
    for (int i = 0; i < kColumns * kRows; ++i) {
        std::unique_ptr<CXEKFormControl> control;
        switch (i % 5) {
        case 0: {
            auto* box = new CXEKCheckBox();
            box->uiBoundary = CDoubleRect(2, 2, 26, 26);
            box->uiBorder = Border(1);
            box->uiBackground = White();
            box->shape = 3;
            box->mark = 0;
            // Equal to the value bound to f:choice, so the box draws as checked; the reference
            // always draws the mark.
            box->onValue = L"a";
            control.reset(box);
            break;
        }
        case 1: {
            auto* group = new CXEKRadioGroup();
            group->radio = new std::vector<CXEKRadio*>();
            for (int r = 0; r < 2; ++r) {
                auto* radio = new CXEKRadio();
                radio->SetParent(group);
                radio->width = radio->height = 24;
                // The second button sits 28 to the right. Its circle spans 2 to 22 inside a
                // 24-unit square, so its centre is 28 + 12 = 40 across and 2 + 12 = 14 down with
                // radius 10, the numbers the reference uses.
                radio->pos = CDoubleVector(r * 28.0, 2);
                radio->uiBoundary = CDoubleRect(2, 2, 22, 22);
                radio->uiBorder = Border(1);
                radio->uiBackground = White();
                // The bound value is "a", so the first button is the selected one and the second
                // stays empty.
                radio->value = r == 0 ? L"a" : L"p";
                group->radio->push_back(radio);
            }
            control.reset(group);
            break;
        }
        case 2: {
            auto* field = new CXEKTextField();
            field->uiBoundary = CDoubleRect(0, 0, kBoxW, kBoxH);
            field->uiBorder = Border(1);
            field->uiBackground = White();
            field->textStyle = Style();
            control.reset(field);
            break;
        }
        case 3: {
            auto* list = new CXEKListBox();
            list->uiBoundary = CDoubleRect(0, 0, kBoxW, kBoxH);
            list->inputFieldBorder = Border(2);
            list->inputFieldBackground = White();
            list->textStyle = Style();
            list->items = Items();
            control.reset(list);
            break;
        }
        default: {
            auto* list = new CXEKDropdownList();
            list->uiBoundary = CDoubleRect(0, 0, kBoxW, kBoxH);
            list->inputFieldBorder = Border(2);
            list->inputFieldBackground = White();
            list->textStyle = Style();
            list->items = Items();
            control.reset(list);
            break;
        }
        }
        control->SetContext(&context);
        control->width = kBoxW;
        control->height = kBoxH;
        // Text fields read one shared value and the other four kinds another, so two entries in
        // the form fields serve all 1,000 controls.
        control->binding = i % 5 == 2 ? L"f:text" : L"f:choice";
        controls.push_back(std::move(control));
    }
    return controls;
}

void ControlDrawOurs(benchmark::State& state)
{
    // The font cache is given a pointer to this registry, so it is declared before the context and
    // outlives it.
    CFontRegistry registry;
    registry.RegisterFontFile(L"DejaVu Sans", L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    CXEKDocContext context(L"/tmp/");
    context.SetFontHost(XEKFontCacheHost());
    // Comes before the font cache is fetched and given its registry; keep this order.
    context.CreateFontManager();
    context.GetFontCache()->SetRegistry(&registry);
    // A point is 25.4 / 72, about 0.353 mm. With this as the unit, a text size of 9 is 9 control
    // units.
    context.SetUnit(25.4 / 72);
    VelmFormFields forms;
    forms.values[L"f:text"] = L"Form text";
    forms.values[L"f:choice"] = L"a";
    context.formFields = &forms;
    auto controls = MakeControls(context);
    PixelTarget target(kWidth, kHeight);
    CDrawDevice device;
    // A device that does not attach skips the loop; the controls are still
    // taken off the context below.
    if (!AttachScreenDevice(device, &target.buffer))
        state.SkipWithError("no device");
    for (auto _ : state) {
        for (int i = 0; i < kColumns * kRows; ++i) {
            CFloatMatrix matrix;
            // Only the translation changes from control to control. Control 27 is in column 7, row
            // 1, and lands at (434, 35).
            matrix.e = float((i % kColumns) * kCellW);
            matrix.f = float((i / kColumns) * kCellH);
            controls[size_t(i)]->Draw(&device, matrix, nullptr);
        }
    }
    device.DetachTarget();
    // The controls hold a pointer to the context, so they are taken off it while both still exist.
    for (auto& control : controls)
        control->SetContext(nullptr);
}

void Rgb(cairo_t* cr, int r, int g, int b) { cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0); }

// The box of a control with a bevelled border, as the device draws it.
void CairoBox(cairo_t* cr, double l, double t, double r, double b, bool bevel)
{
    cairo_rectangle(cr, l, t, r - l, b - t);
    Rgb(cr, 255, 255, 255);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    Rgb(cr, 80, 80, 80);
    cairo_stroke(cr);
    if (!bevel)
        return;
    Rgb(cr, 167, 167, 167);
    cairo_move_to(cr, l + 1, b - 1);
    cairo_line_to(cr, l + 1, t + 1);
    cairo_line_to(cr, r - 1, t + 1);
    cairo_stroke(cr);
    Rgb(cr, 255, 255, 255);
    cairo_move_to(cr, r - 1, t + 1);
    cairo_line_to(cr, r - 1, b - 1);
    cairo_line_to(cr, l + 1, b - 1);
    cairo_stroke(cr);
}

// One layout serves every text, and setting the text discards the previous line breaks. The colour
// is set here because the box drawing before it leaves another one behind. The point given is the
// top left corner of the text, not its baseline.
void CairoText(cairo_t* cr, PangoLayout* layout, const char* text, double x, double y)
{
    pango_layout_set_text(layout, text, -1);
    Rgb(cr, 0, 0, 0);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

void ControlDrawRef(benchmark::State& state)
{
    PixelTarget target(kWidth, kHeight);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(target.pixels.data()), CAIRO_FORMAT_RGB24, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
    pango_layout_set_font_description(layout, font);
    // The control's width of 56 less one unit at each side, which matches the texts starting at x
    // + 1.
    pango_layout_set_width(layout, int(54 * PANGO_SCALE));
    for (auto _ : state) {
        for (int i = 0; i < kColumns * kRows; ++i) {
            const double x = (i % kColumns) * kCellW;
            const double y = (i / kColumns) * kCellH;
            // A clip can only shrink, so each control saves the state and restores it at the end.
            // Without that, the first cell's clip would hide all the others.
            cairo_save(cr);
            cairo_rectangle(cr, x, y, kBoxW, kBoxH);
            cairo_clip(cr);
            switch (i % 5) {
            case 0:
                CairoBox(cr, x + 2, y + 2, x + 26, y + 26, true);
                Rgb(cr, 0, 0, 0);
                // The mark stays two units inside the box of 2 to 26: it starts halfway down the
                // left side, reaches the bottom a third of the way across the 20 units, and rises
                // to the top right corner.
                cairo_move_to(cr, x + 4, y + 14);
                cairo_line_to(cr, x + 4 + 20 / 3.0, y + 24);
                cairo_line_to(cr, x + 24, y + 4);
                cairo_stroke(cr);
                break;
            case 1:
                for (int r = 0; r < 2; ++r) {
                    const double cx = x + r * 28 + 12;
                    const double cy = y + 14;
                    // The path is empty at this point because cairo_stroke and cairo_fill clear
                    // it. With a current point left over, cairo_arc would first draw a line from
                    // it to the circle.
                    cairo_arc(cr, cx, cy, 10, 0, 2 * M_PI);
                    Rgb(cr, 255, 255, 255);
                    cairo_fill_preserve(cr);
                    Rgb(cr, 80, 80, 80);
                    cairo_stroke(cr);
                    if (r == 0) {
                        Rgb(cr, 0, 0, 0);
                        cairo_arc(cr, cx, cy, 8, 0, 2 * M_PI);
                        cairo_fill(cr);
                    }
                }
                break;
            case 2:
                CairoBox(cr, x, y, x + kBoxW, y + kBoxH, true);
                CairoText(cr, layout, "Form text", x + 1, y + 8);
                break;
            case 3:
                CairoBox(cr, x, y, x + kBoxW, y + kBoxH, false);
                CairoText(cr, layout, "Apple", x + 1, y + 1);
                CairoText(cr, layout, "Pear", x + 1, y + 13);
                break;
            default:
                CairoBox(cr, x, y, x + kBoxW, y + kBoxH, false);
                CairoText(cr, layout, "Apple", x + 1, y + 8);
                // The drop-down button is a 24-unit square from 30 to 54, and its arrow is centred
                // on 42, from 38 to 46 across.
                cairo_rectangle(cr, x + 30, y + 2, 24, 24);
                Rgb(cr, 220, 220, 220);
                cairo_fill_preserve(cr);
                Rgb(cr, 0, 0, 0);
                cairo_stroke(cr);
                cairo_move_to(cr, x + 38, y + 14);
                cairo_line_to(cr, x + 42, y + 18);
                cairo_line_to(cr, x + 46, y + 14);
                cairo_close_path(cr);
                cairo_fill(cr);
                break;
            }
            cairo_restore(cr);
        }
        cairo_surface_flush(surface);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

// The iteration count is fixed at five on both sides instead of being chosen by the library from
// the time taken.
BENCHMARK(ControlDrawOurs)->Name("ControlDraw/ours")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ControlDrawRef)->Name("ControlDraw/ref")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace ORVIA_UNITY_ID
