// Draws the application bundle's pictures with Cairo, each at 1x
// ("name.png") and at 2x ("name@2x.png"), from one table of drawings in
// points; the screens add their pictures as rows of the table.
//   DefaultCover.png        the phone's 150 x 200 cover of a book without one
//   DefaultCover~ipad.png   the tablet's 300 x 400 cover
//   secrecy.png             the 32 x 32 lock badge of a protected book
//   Switch*, TurnTo*, SortBy* the library screen's two switches (track, knob, elements)
//   Bookgroup_*             the tablet's group strip (buttons normal and selected, arrows)
//   BookView_*              the reading screen's bars, buttons, slider, chapter line and contents box,
//                           the environment panel, the colour screen's frames and knobs, the crop screen
//   BookMgr*, BarButton, ButtonGroup*, CloseBtn, DeleteBtn  the library's bars and their buttons
//   SwitchToBook*, ToolBar*  the toolbar's shelf/list switch, settings and get-books buttons
//   SelectedBook, NotSelectedBook, BookListNaviShadow  the list's marks and shadow
//   splash                  the start picture
//   BookGroup*              the group table's locks, check mark and add button
//   TableView*              the platform table's delete control (turned and not) and Delete button
//   BookStore*, BookSore*, bookstore_order*  the store's tab pictures, plain and lit ("Clicked")
// The library tints the covers per format and writes title and format over
// them, so they are mid-grey with light and shade only.
//   orvia_app_images OUTDIR
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A closed book's face: a grey board lighter at the top, a darker spine
// band at the left with a highlight, and a thin rim.
void Cover(cairo_t* cr, double w, double h)
{
    cairo_pattern_t* board = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(board, 0, 0.62, 0.62, 0.62);
    cairo_pattern_add_color_stop_rgb(board, 1, 0.48, 0.48, 0.48);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, board);
    cairo_fill(cr);
    cairo_pattern_destroy(board);
    const double spine = w * 0.08;
    cairo_rectangle(cr, 0, 0, spine, h);
    cairo_set_source_rgb(cr, 0.36, 0.36, 0.36);
    cairo_fill(cr);
    cairo_rectangle(cr, spine, 0, w * 0.015, h);
    cairo_set_source_rgb(cr, 0.70, 0.70, 0.70);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    cairo_set_source_rgb(cr, 0.30, 0.30, 0.30);
    cairo_stroke(cr);
}

// A padlock: a gold body with a dark keyhole under a grey shackle.
void Lock(cairo_t* cr, double w, double h)
{
    cairo_set_line_width(cr, w * 0.12);
    cairo_arc(cr, w * 0.5, h * 0.42, w * 0.22, kPi, 2 * kPi);
    cairo_move_to(cr, w * 0.28, h * 0.42);
    cairo_line_to(cr, w * 0.28, h * 0.5);
    cairo_move_to(cr, w * 0.72, h * 0.42);
    cairo_line_to(cr, w * 0.72, h * 0.5);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.58);
    cairo_stroke(cr);
    cairo_rectangle(cr, w * 0.15, h * 0.48, w * 0.7, h * 0.45);
    cairo_set_source_rgb(cr, 0.93, 0.72, 0.18);
    cairo_fill(cr);
    cairo_arc(cr, w * 0.5, h * 0.65, w * 0.07, 0, 2 * kPi);
    cairo_rectangle(cr, w * 0.47, h * 0.65, w * 0.06, h * 0.16);
    cairo_set_source_rgb(cr, 0.20, 0.16, 0.08);
    cairo_fill(cr);
}

// ---- the library screen's switches and group strip ----

void RoundedBox(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// The switch's track: a dark rounded trough.
void SwitchTrack(cairo_t* cr, double w, double h)
{
    RoundedBox(cr, 0.5, 0.5, w - 1, h - 1, h / 2 - 1);
    cairo_set_source_rgb(cr, 0.22, 0.20, 0.18);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.45, 0.42, 0.38);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// The knob: a light rounded cap over one half.
void SwitchKnob(cairo_t* cr, double w, double h)
{
    RoundedBox(cr, 1, 1, w - 2, h - 2, h / 2 - 1);
    cairo_set_source_rgba(cr, 0.95, 0.93, 0.90, 0.55);
    cairo_fill(cr);
}

// Element glyphs: light marks on the track.
void ShelfGlyph(cairo_t* cr, double w, double h)
{
    cairo_set_source_rgb(cr, 0.92, 0.90, 0.86);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            cairo_rectangle(cr, w * 0.25 + col * w * 0.18, h * 0.25 + row * h * 0.28, w * 0.12, h * 0.2);
    cairo_fill(cr);
}

void ListGlyph(cairo_t* cr, double w, double h)
{
    cairo_set_source_rgb(cr, 0.92, 0.90, 0.86);
    for (int row = 0; row < 3; ++row)
        cairo_rectangle(cr, w * 0.25, h * 0.25 + row * h * 0.2, w * 0.5, h * 0.1);
    cairo_fill(cr);
}

void ClockGlyph(cairo_t* cr, double w, double h)
{
    cairo_set_source_rgb(cr, 0.92, 0.90, 0.86);
    cairo_set_line_width(cr, 1.5);
    cairo_arc(cr, w / 2, h / 2, h * 0.3, 0, 2 * kPi);
    cairo_move_to(cr, w / 2, h / 2);
    cairo_line_to(cr, w / 2, h * 0.3);
    cairo_move_to(cr, w / 2, h / 2);
    cairo_line_to(cr, w * 0.62, h / 2);
    cairo_stroke(cr);
}

void LettersGlyph(cairo_t* cr, double w, double h)
{
    cairo_set_source_rgb(cr, 0.92, 0.90, 0.86);
    cairo_set_line_width(cr, 1.5);
    // An "A" and a short bar for the rest of the alphabet.
    cairo_move_to(cr, w * 0.28, h * 0.75);
    cairo_line_to(cr, w * 0.4, h * 0.25);
    cairo_line_to(cr, w * 0.52, h * 0.75);
    cairo_move_to(cr, w * 0.33, h * 0.55);
    cairo_line_to(cr, w * 0.47, h * 0.55);
    cairo_move_to(cr, w * 0.6, h * 0.5);
    cairo_line_to(cr, w * 0.75, h * 0.5);
    cairo_stroke(cr);
}

// A group button's face, darker when selected.
void GroupFace(cairo_t* cr, double w, double h, bool selected)
{
    cairo_pattern_t* face = cairo_pattern_create_linear(0, 0, 0, h);
    const double top = selected ? 0.30 : 0.52, bottom = selected ? 0.20 : 0.38;
    cairo_pattern_add_color_stop_rgb(face, 0, top + 0.08, top, top - 0.06);
    cairo_pattern_add_color_stop_rgb(face, 1, bottom + 0.08, bottom, bottom - 0.06);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, face);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
}
void GroupNormal(cairo_t* cr, double w, double h) { GroupFace(cr, w, h, false); }
void GroupSelected(cairo_t* cr, double w, double h) { GroupFace(cr, w, h, true); }

void Arrow(cairo_t* cr, double w, double h, bool right)
{
    const double tip = right ? w * 0.7 : w * 0.3, back = right ? w * 0.35 : w * 0.65;
    cairo_move_to(cr, back, h * 0.2);
    cairo_line_to(cr, tip, h * 0.5);
    cairo_line_to(cr, back, h * 0.8);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.92, 0.90, 0.86);
    cairo_fill(cr);
}
void ArrowLeft(cairo_t* cr, double w, double h) { Arrow(cr, w, h, false); }
void ArrowRight(cairo_t* cr, double w, double h) { Arrow(cr, w, h, true); }

// A popover's arrow: a white wedge with a faint edge, its base against the
// panel and its tip at the anchor.
void PopoverWedge(cairo_t* cr, double w, double h, bool up)
{
    const double tip = up ? 0 : h, base = up ? h : 0;
    cairo_move_to(cr, 0, base);
    cairo_line_to(cr, w / 2, tip);
    cairo_line_to(cr, w, base);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}
void PopoverArrowUp(cairo_t* cr, double w, double h) { PopoverWedge(cr, w, h, true); }
void PopoverArrowDown(cairo_t* cr, double w, double h) { PopoverWedge(cr, w, h, false); }

// ---- the reading screen's controls and the contents box ----

// The bars: a dark walnut gradient with a light rim at the top.
void ReadingBar(cairo_t* cr, double w, double h)
{
    cairo_pattern_t* wood = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(wood, 0, 0.30, 0.22, 0.16);
    cairo_pattern_add_color_stop_rgb(wood, 1, 0.16, 0.11, 0.08);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, wood);
    cairo_fill(cr);
    cairo_pattern_destroy(wood);
    cairo_rectangle(cr, 0, 0, w, 1);
    cairo_set_source_rgba(cr, 1, 0.9, 0.8, 0.25);
    cairo_fill(cr);
}

// The panels' paper: warm white, a rounded rim.
void ReadingPaper(cairo_t* cr, double w, double h)
{
    RoundedBox(cr, 0.5, 0.5, w - 1, h - 1, std::min(8.0, h / 3));
    cairo_set_source_rgb(cr, 0.96, 0.93, 0.88);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.62, 0.50, 0.38);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void ReadingButtonFace(cairo_t* cr, double w, double h, double top, double bottom)
{
    cairo_pattern_t* face = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(face, 0, top, top - 0.04, top - 0.10);
    cairo_pattern_add_color_stop_rgb(face, 1, bottom, bottom - 0.05, bottom - 0.12);
    RoundedBox(cr, 0.5, 0.5, w - 1, h - 1, 5);
    cairo_set_source(cr, face);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(face);
    cairo_set_source_rgb(cr, 0.48, 0.33, 0.18);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}
void ReadingButton(cairo_t* cr, double w, double h) { ReadingButtonFace(cr, w, h, 0.97, 0.84); }
void ReadingSegment(cairo_t* cr, double w, double h) { ReadingButtonFace(cr, w, h, 0.95, 0.82); }
void ReadingSegmentLit(cairo_t* cr, double w, double h) { ReadingButtonFace(cr, w, h, 0.86, 0.58); }

// Glyphs of the bars' buttons: light strokes centred in the picture.
void GlyphPen(cairo_t* cr, double width)
{
    cairo_set_source_rgb(cr, 0.93, 0.86, 0.76);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}
void GlyphBack(cairo_t* cr, double w, double h)
{
    GlyphPen(cr, 3);
    cairo_move_to(cr, w * 0.6, h * 0.25);
    cairo_line_to(cr, w * 0.35, h * 0.5);
    cairo_line_to(cr, w * 0.6, h * 0.75);
    cairo_stroke(cr);
}
void GlyphSearch(cairo_t* cr, double w, double h)
{
    GlyphPen(cr, 2.5);
    cairo_arc(cr, w * 0.45, h * 0.45, h * 0.2, 0, 2 * kPi);
    cairo_move_to(cr, w * 0.45 + h * 0.15, h * 0.6);
    cairo_line_to(cr, w * 0.45 + h * 0.32, h * 0.78);
    cairo_stroke(cr);
}
void Ribbon(cairo_t* cr, double w, double h, bool filled)
{
    GlyphPen(cr, 2);
    cairo_move_to(cr, w * 0.38, h * 0.18);
    cairo_line_to(cr, w * 0.62, h * 0.18);
    cairo_line_to(cr, w * 0.62, h * 0.82);
    cairo_line_to(cr, w * 0.5, h * 0.66);
    cairo_line_to(cr, w * 0.38, h * 0.82);
    cairo_close_path(cr);
    if (filled) {
        cairo_set_source_rgb(cr, 0.85, 0.22, 0.16);
        cairo_fill(cr);
    } else {
        cairo_stroke(cr);
    }
}
void GlyphBookMark(cairo_t* cr, double w, double h) { Ribbon(cr, w, h, false); }
void GlyphBookMarkChecked(cairo_t* cr, double w, double h) { Ribbon(cr, w, h, true); }
void GlyphOutline(cairo_t* cr, double w, double h)
{
    GlyphPen(cr, 2.5);
    for (int i = 0; i < 4; ++i) {
        const double y = h * (0.3 + 0.14 * i);
        cairo_move_to(cr, w * 0.28, y);
        cairo_line_to(cr, w * 0.3, y);
        cairo_move_to(cr, w * 0.4, y);
        cairo_line_to(cr, w * 0.72, y);
    }
    cairo_stroke(cr);
}
void GlyphPage(cairo_t* cr, double w, double h, bool flowing)
{
    GlyphPen(cr, 2);
    cairo_rectangle(cr, w * 0.3, h * 0.2, w * 0.4, h * 0.6);
    cairo_stroke(cr);
    GlyphPen(cr, 1.5);
    for (int i = 0; i < 4; ++i) {
        const double y = h * (0.32 + 0.12 * i);
        cairo_move_to(cr, w * 0.36, y);
        cairo_line_to(cr, w * (flowing && i % 2 ? 0.56 : 0.64), y);
    }
    cairo_stroke(cr);
}
void GlyphFixedFlow(cairo_t* cr, double w, double h) { GlyphPage(cr, w, h, false); }
void GlyphFlow(cairo_t* cr, double w, double h) { GlyphPage(cr, w, h, true); }
void Padlock(cairo_t* cr, double w, double h, bool open)
{
    GlyphPen(cr, 2.5);
    cairo_arc(cr, w * 0.5, h * 0.42, w * 0.12, kPi, open ? 1.75 * kPi : 2 * kPi);
    if (!open)
        cairo_line_to(cr, w * 0.62, h * 0.5);
    cairo_move_to(cr, w * 0.38, h * 0.42);
    cairo_line_to(cr, w * 0.38, h * 0.5);
    cairo_stroke(cr);
    cairo_rectangle(cr, w * 0.32, h * 0.5, w * 0.36, h * 0.28);
    cairo_fill(cr);
}
void GlyphLock(cairo_t* cr, double w, double h) { Padlock(cr, w, h, false); }
void GlyphUnlock(cairo_t* cr, double w, double h) { Padlock(cr, w, h, true); }
void GlyphCrops(cairo_t* cr, double w, double h)
{
    GlyphPen(cr, 2.5);
    cairo_move_to(cr, w * 0.35, h * 0.2);
    cairo_line_to(cr, w * 0.35, h * 0.65);
    cairo_line_to(cr, w * 0.8, h * 0.65);
    cairo_move_to(cr, w * 0.2, h * 0.35);
    cairo_line_to(cr, w * 0.65, h * 0.35);
    cairo_line_to(cr, w * 0.65, h * 0.8);
    cairo_stroke(cr);
}
void GlyphBackground(cairo_t* cr, double w, double h)
{
    GlyphPen(cr, 2);
    cairo_arc(cr, w * 0.5, h * 0.5, h * 0.13, 0, 2 * kPi);
    cairo_fill(cr);
    for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4;
        cairo_move_to(cr, w * 0.5 + std::cos(a) * h * 0.2, h * 0.5 + std::sin(a) * h * 0.2);
        cairo_line_to(cr, w * 0.5 + std::cos(a) * h * 0.3, h * 0.5 + std::sin(a) * h * 0.3);
    }
    cairo_stroke(cr);
}
void GlyphSettings(cairo_t* cr, double w, double h)
{
    GlyphPen(cr, 5);
    for (int i = 0; i < 6; ++i) {
        const double a = i * kPi / 3;
        cairo_move_to(cr, w * 0.5 + std::cos(a) * h * 0.18, h * 0.5 + std::sin(a) * h * 0.18);
        cairo_line_to(cr, w * 0.5 + std::cos(a) * h * 0.28, h * 0.5 + std::sin(a) * h * 0.28);
    }
    cairo_stroke(cr);
    GlyphPen(cr, 3);
    cairo_arc(cr, w * 0.5, h * 0.5, h * 0.16, 0, 2 * kPi);
    cairo_stroke(cr);
}
void Curl(cairo_t* cr, double w, double h, bool left)
{
    const double s = left ? 1 : -1, cx = w * 0.5;
    cairo_set_source_rgb(cr, 0.48, 0.33, 0.18);
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx + s * w * 0.2, h * 0.75);
    cairo_curve_to(cr, cx + s * w * 0.25, h * 0.3, cx - s * w * 0.05, h * 0.3, cx - s * w * 0.15, h * 0.45);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - s * w * 0.24, h * 0.3);
    cairo_line_to(cr, cx - s * w * 0.15, h * 0.55);
    cairo_line_to(cr, cx - s * w * 0.02, h * 0.4);
    cairo_close_path(cr);
    cairo_fill(cr);
}
void GlyphUndo(cairo_t* cr, double w, double h)
{
    ReadingButton(cr, w, h);
    Curl(cr, w, h, false);
}
void GlyphRedo(cairo_t* cr, double w, double h)
{
    ReadingButton(cr, w, h);
    Curl(cr, w, h, true);
}
void SliderThumb(cairo_t* cr, double w, double h)
{
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - 1, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.98, 0.95, 0.90);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.60, 0.42, 0.24);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}
void TrackPiece(cairo_t* cr, double w, double h, double r, double g, double b)
{
    RoundedBox(cr, 0.5, 0.5, w - 1, h - 1, h / 2 - 0.5);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_fill(cr);
}
void SliderFill(cairo_t* cr, double w, double h) { TrackPiece(cr, w, h, 0.91, 0.48, 0.14); }
void SliderRest(cairo_t* cr, double w, double h) { TrackPiece(cr, w, h, 0.90, 0.85, 0.81); }
void SliderDark(cairo_t* cr, double w, double h) { TrackPiece(cr, w, h, 0.28, 0.22, 0.18); }
void Disclosure(cairo_t* cr, double w, double h, bool lit)
{
    cairo_arc(cr, w / 2, h / 2, h * 0.28, 0, 2 * kPi);
    cairo_set_source_rgb(cr, lit ? 0.75 : 0.91, lit ? 0.38 : 0.48, lit ? 0.10 : 0.14);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2.5);
    cairo_move_to(cr, w * 0.46, h * 0.36);
    cairo_line_to(cr, w * 0.58, h * 0.5);
    cairo_line_to(cr, w * 0.46, h * 0.64);
    cairo_stroke(cr);
}
void CatalogSection(cairo_t* cr, double w, double h) { Disclosure(cr, w, h, false); }
void CatalogSectionClick(cairo_t* cr, double w, double h) { Disclosure(cr, w, h, true); }
// ---- the library's bars, list marks and start picture ----

// Dark walnut, lighter at the top: white titles read on it.
void BarWood(cairo_t* cr, double w, double h, double top, double bottom)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, top, top * 0.72, top * 0.5);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom, bottom * 0.72, bottom * 0.5);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}
void NavigationBarFace(cairo_t* cr, double w, double h)
{
    BarWood(cr, w, h, 0.42, 0.24);
    cairo_rectangle(cr, 0, h - 1, w, 1);
    cairo_set_source_rgb(cr, 0.12, 0.08, 0.05);
    cairo_fill(cr);
}
void ToolBarFace(cairo_t* cr, double w, double h)
{
    BarWood(cr, w, h, 0.36, 0.20);
    cairo_rectangle(cr, 0, 0, w, 1);
    cairo_set_source_rgb(cr, 0.55, 0.40, 0.28);
    cairo_fill(cr);
}

// A rounded button face of the given colour, a light rim on top.
void ButtonFace(cairo_t* cr, double w, double h, double r, double g, double b, double alpha)
{
    RoundedBox(cr, 0.5, 0.5, w - 1, h - 1, 5);
    cairo_set_source_rgba(cr, r, g, b, alpha);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}
void BarButtonFace(cairo_t* cr, double w, double h) { ButtonFace(cr, w, h, 0.18, 0.12, 0.08, 0.55); }
void GroupButtonNormal(cairo_t* cr, double w, double h) { ButtonFace(cr, w, h, 0.20, 0.13, 0.08, 0.35); }
void GroupButtonPressed(cairo_t* cr, double w, double h) { ButtonFace(cr, w, h, 0.10, 0.06, 0.04, 0.6); }
void CloseButtonFace(cairo_t* cr, double w, double h) { ButtonFace(cr, w, h, 0.45, 0.38, 0.32, 1); }
void DeleteButtonFace(cairo_t* cr, double w, double h) { ButtonFace(cr, w, h, 0.78, 0.16, 0.12, 1); }

void GroupArrow(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, w, 0);
    cairo_line_to(cr, w / 2, h);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.95, 0.93, 0.90);
    cairo_fill(cr);
}

// The list's marks: an empty ring, or an orange disc with a tick.
void Mark(cairo_t* cr, double w, double h, bool selected)
{
    cairo_arc(cr, w / 2, h / 2, w / 2 - 1.5, 0, 2 * kPi);
    if (selected) {
        cairo_set_source_rgb(cr, 0.93, 0.45, 0.10);
        cairo_fill(cr);
        cairo_move_to(cr, w * 0.27, h * 0.52);
        cairo_line_to(cr, w * 0.44, h * 0.7);
        cairo_line_to(cr, w * 0.74, h * 0.32);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
        return;
    }
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}
void SelectedMark(cairo_t* cr, double w, double h) { Mark(cr, w, h, true); }
void NotSelectedMark(cairo_t* cr, double w, double h) { Mark(cr, w, h, false); }

void ListShadow(cairo_t* cr, double w, double h)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// The toolbar's switch halves: the chosen one lit.
void SwitchHalf(cairo_t* cr, double w, double h, bool selected, void (*glyph)(cairo_t*, double, double))
{
    ButtonFace(cr, w, h, selected ? 0.85 : 0.16, selected ? 0.50 : 0.11, selected ? 0.18 : 0.07, selected ? 1 : 0.7);
    glyph(cr, w, h);
}
void ToShelf(cairo_t* cr, double w, double h) { SwitchHalf(cr, w, h, false, ShelfGlyph); }
void ToShelfSelected(cairo_t* cr, double w, double h) { SwitchHalf(cr, w, h, true, ShelfGlyph); }
void ToList(cairo_t* cr, double w, double h) { SwitchHalf(cr, w, h, false, ListGlyph); }
void ToListSelected(cairo_t* cr, double w, double h) { SwitchHalf(cr, w, h, true, ListGlyph); }

// Settings: a toothed wheel; get-books: an arrow into a tray.
void SettingGlyph(cairo_t* cr, double w, double h)
{
    BarButtonFace(cr, w, h);
    cairo_set_source_rgb(cr, 0.95, 0.93, 0.90);
    cairo_set_line_width(cr, 3);
    for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4;
        cairo_move_to(cr, w / 2 + std::cos(a) * h * 0.2, h / 2 + std::sin(a) * h * 0.2);
        cairo_line_to(cr, w / 2 + std::cos(a) * h * 0.33, h / 2 + std::sin(a) * h * 0.33);
    }
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2);
    cairo_arc(cr, w / 2, h / 2, h * 0.2, 0, 2 * kPi);
    cairo_stroke(cr);
}
void GetBooksGlyph(cairo_t* cr, double w, double h)
{
    BarButtonFace(cr, w, h);
    cairo_set_source_rgb(cr, 0.95, 0.93, 0.90);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, w / 2, h * 0.18);
    cairo_line_to(cr, w / 2, h * 0.62);
    cairo_move_to(cr, w / 2 - 5, h * 0.47);
    cairo_line_to(cr, w / 2, h * 0.62);
    cairo_line_to(cr, w / 2 + 5, h * 0.47);
    cairo_move_to(cr, w * 0.28, h * 0.6);
    cairo_line_to(cr, w * 0.28, h * 0.8);
    cairo_line_to(cr, w * 0.72, h * 0.8);
    cairo_line_to(cr, w * 0.72, h * 0.6);
    cairo_stroke(cr);
}

// The start picture: warm light over walnut, an open book in the middle.
void Splash(cairo_t* cr, double w, double h)
{
    BarWood(cr, w, h, 0.55, 0.22);
    const double cx = w / 2, cy = h * 0.45, bw = w * 0.3, bh = w * 0.36;
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, cx, cy - bh / 2 + 6);
        cairo_curve_to(cr, cx + side * bw * 0.4, cy - bh / 2 - 4, cx + side * bw * 0.8, cy - bh / 2, cx + side * bw,
                       cy - bh / 2 + 4);
        cairo_line_to(cr, cx + side * bw, cy + bh / 2);
        cairo_curve_to(cr, cx + side * bw * 0.8, cy + bh / 2 - 4, cx + side * bw * 0.4, cy + bh / 2 - 8, cx,
                       cy + bh / 2 + 2);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.97, 0.95, 0.90);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.45, 0.32, 0.22);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.72, 0.66, 0.58);
        cairo_set_line_width(cr, 1);
        for (int line = 1; line < 7; ++line) {
            const double y = cy - bh / 2 + 8 + line * bh / 8;
            cairo_move_to(cr, cx + side * 8, y);
            cairo_line_to(cr, cx + side * (bw - 8), y);
        }
        cairo_stroke(cr);
    }
}

// ---- the group table ----

// A small padlock, its shackle closed or swung open, in the body's colour.
void GroupPadlock(cairo_t* cr, double w, double h, double r, double g, double b, bool open)
{
    cairo_set_line_width(cr, w * 0.18);
    const double cx = open ? w * 0.72 : w * 0.5;
    cairo_arc(cr, cx, h * 0.36, w * 0.28, kPi, 2 * kPi);
    cairo_line_to(cr, cx + w * 0.28, open ? h * 0.36 : h * 0.5);
    cairo_move_to(cr, cx - w * 0.28, h * 0.36);
    cairo_line_to(cr, cx - w * 0.28, h * 0.5);
    cairo_set_source_rgb(cr, r * 0.7, g * 0.7, b * 0.7);
    cairo_stroke(cr);
    cairo_rectangle(cr, 0, h * 0.48, w, h * 0.52);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_fill(cr);
}
void GroupLock(cairo_t* cr, double w, double h) { GroupPadlock(cr, w, h, 0.93, 0.72, 0.18, false); }
void GroupLockDark(cairo_t* cr, double w, double h) { GroupPadlock(cr, w, h, 0.40, 0.30, 0.22, false); }
void GroupUnlock(cairo_t* cr, double w, double h) { GroupPadlock(cr, w, h, 0.62, 0.62, 0.62, true); }

void GroupCheckMark(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, w * 0.08, h * 0.55);
    cairo_line_to(cr, w * 0.40, h * 0.88);
    cairo_line_to(cr, w * 0.92, h * 0.12);
    cairo_set_source_rgb(cr, 0.93, 0.45, 0.10);
    cairo_set_line_width(cr, 2.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// The settings rows' accessories in setting brown: a disclosure chevron
// and a check mark, each a stroke through three points.
void BrownStroke(cairo_t* cr, double w, double h, const double (&points)[6], double width)
{
    cairo_move_to(cr, w * points[0], h * points[1]);
    cairo_line_to(cr, w * points[2], h * points[3]);
    cairo_line_to(cr, w * points[4], h * points[5]);
    cairo_set_source_rgb(cr, 122 / 255.0, 83 / 255.0, 45 / 255.0);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}
void SettingsArrow(cairo_t* cr, double w, double h) { BrownStroke(cr, w, h, {0.2, 0.12, 0.75, 0.5, 0.2, 0.88}, 2.2); }
void SettingsCheckMark(cairo_t* cr, double w, double h)
{
    BrownStroke(cr, w, h, {0.1, 0.55, 0.4, 0.85, 0.9, 0.15}, 2.4);
}

// Stretched by caps of 6 and 38: a warm rounded bar.
void GroupAddButton(cairo_t* cr, double w, double h) { ButtonFace(cr, w, h, 0.55, 0.36, 0.20, 1); }
// The detail screen's read button while the book is still downloading.
void DisabledButtonFace(cairo_t* cr, double w, double h) { ButtonFace(cr, w, h, 0.62, 0.60, 0.58, 1); }

// ---- the platform table's delete control ----

// A red disc with a white bar: across for the minus, upright once tapped
// (the row's Delete button showing).
void DeleteDisc(cairo_t* cr, double w, double h, bool turned)
{
    const double r = std::min(w, h) / 2 - 1;
    cairo_arc(cr, w / 2, h / 2, r, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_new_path(cr);
    cairo_arc(cr, w / 2, h / 2, r - 1.5, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.86, 0.16, 0.13);
    cairo_fill(cr);
    const double bar = r * 1.1, thick = std::max(2.0, r * 0.3);
    if (turned)
        cairo_rectangle(cr, w / 2 - thick / 2, h / 2 - bar / 2, thick, bar);
    else
        cairo_rectangle(cr, w / 2 - bar / 2, h / 2 - thick / 2, bar, thick);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}
void DeleteControl(cairo_t* cr, double w, double h) { DeleteDisc(cr, w, h, false); }
void DeleteControlTurned(cairo_t* cr, double w, double h) { DeleteDisc(cr, w, h, true); }
void TableDeleteButton(cairo_t* cr, double w, double h) { ButtonFace(cr, w, h, 0.84, 0.16, 0.13, 1); }

// The reading environments' page backgrounds, tiled by the kit: soft green
// paper and warm parchment, each with faint fibres that meet at the edges.
void PaperFibres(cairo_t* cr, double w, double h, double r, double g, double b)
{
    for (int i = 0; i < 24; ++i) {
        const double y = h * (i + 0.5) / 24;
        cairo_move_to(cr, 0, y);
        for (int x = 0; x <= 16; ++x)
            cairo_line_to(cr, w * x / 16, y + 1.5 * std::sin(2 * M_PI * (x / 16.0) * (1 + i % 3) + i));
        cairo_set_source_rgba(cr, r, g, b, 0.05 + 0.03 * (i % 2));
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    }
}
void GreenPaper(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source_rgb(cr, 0.80, 0.90, 0.78);
    cairo_fill(cr);
    PaperFibres(cr, w, h, 0.35, 0.55, 0.35);
}
void Parchment(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source_rgb(cr, 0.93, 0.87, 0.73);
    cairo_fill(cr);
    PaperFibres(cr, w, h, 0.55, 0.40, 0.20);
}

// The environment panel's theme buttons: a rounded swatch of each paper.
void Swatch(cairo_t* cr, double w, double h, double r, double g, double b)
{
    RoundedBox(cr, 2.5, 2.5, w - 5, h - 5, 6);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.48, 0.33, 0.18);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}
void SwatchDefault(cairo_t* cr, double w, double h) { Swatch(cr, w, h, 247 / 255.0, 244 / 255.0, 240 / 255.0); }
void SwatchParchment(cairo_t* cr, double w, double h) { Swatch(cr, w, h, 0.93, 0.87, 0.73); }
void SwatchGreen(cairo_t* cr, double w, double h) { Swatch(cr, w, h, 0.80, 0.90, 0.78); }
void SwatchNight(cairo_t* cr, double w, double h) { Swatch(cr, w, h, 29 / 255.0, 28 / 255.0, 26 / 255.0); }

// ---- the environment panel, the colour screen and the crop screen ----

// The add button: a warm swatch with a plus.
void SwatchAdd(cairo_t* cr, double w, double h)
{
    Swatch(cr, w, h, 0.99, 0.97, 0.93);
    cairo_set_source_rgb(cr, 0.48, 0.33, 0.18);
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, w / 2, h * 0.28);
    cairo_line_to(cr, w / 2, h * 0.72);
    cairo_move_to(cr, w * 0.28, h / 2);
    cairo_line_to(cr, w * 0.72, h / 2);
    cairo_stroke(cr);
}

// The mark over the current theme: an orange ring with a tick in a corner.
void ColorCheckMark(cairo_t* cr, double w, double h)
{
    RoundedBox(cr, 1.5, 1.5, w - 3, h - 3, 6);
    cairo_set_source_rgb(cr, 0.93, 0.45, 0.10);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_arc(cr, w - 9, h - 9, 7, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_move_to(cr, w - 13, h - 9);
    cairo_line_to(cr, w - 10, h - 6);
    cairo_line_to(cr, w - 5, h - 12);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
}

// The brightness strip's trough and its two ends: a small and a large sun.
void SliderTrough(cairo_t* cr, double w, double h)
{
    RoundedBox(cr, 0.5, 0.5, w - 1, h - 1, 7);
    cairo_set_source_rgb(cr, 0.90, 0.85, 0.78);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.70, 0.60, 0.48);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}
void Sun(cairo_t* cr, double w, double h, double core)
{
    cairo_set_source_rgb(cr, 0.48, 0.33, 0.18);
    cairo_arc(cr, w / 2, h / 2, core, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.2);
    for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4;
        cairo_move_to(cr, w / 2 + std::cos(a) * (core + 1.5), h / 2 + std::sin(a) * (core + 1.5));
        cairo_line_to(cr, w / 2 + std::cos(a) * (w / 2 - 0.5), h / 2 + std::sin(a) * (h / 2 - 0.5));
    }
    cairo_stroke(cr);
}
void BrightMin(cairo_t* cr, double w, double h) { Sun(cr, w, h, 2); }
void BrightMax(cairo_t* cr, double w, double h) { Sun(cr, w, h, 3.5); }

// The theme area's box on tablets, stretched by caps 6 and 21.
void EnvironmentBox(cairo_t* cr, double w, double h)
{
    RoundedBox(cr, 0.5, 0.5, w - 1, h - 1, 6);
    cairo_set_source_rgb(cr, 0.94, 0.90, 0.83);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.70, 0.60, 0.48);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Two fingers pinching a page: the crop gesture's hint.
void CropGesture(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, w * 0.15 + 0.5, h * 0.1 + 0.5, w * 0.55, h * 0.8);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.48, 0.33, 0.18);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.93, 0.45, 0.10);
    for (const double f : {0.3, 0.7}) {
        cairo_arc(cr, w * (0.2 + f * 0.6), h * f, std::min(w, h) * 0.1, 0, 2 * kPi);
        cairo_fill(cr);
    }
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, w * 0.38, h * 0.3);
    cairo_line_to(cr, w * 0.62, h * 0.7);
    cairo_stroke(cr);
}

// The wheel's rim: a soft ring of shadow round a clear middle.
void CircleShadow(cairo_t* cr, double w, double h)
{
    const double r = std::min(w, h) / 2;
    cairo_pattern_t* ring = cairo_pattern_create_radial(w / 2, h / 2, r - 4, w / 2, h / 2, r);
    cairo_pattern_add_color_stop_rgba(ring, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(ring, 0.5, 0, 0, 0, 0.35);
    cairo_pattern_add_color_stop_rgba(ring, 1, 0, 0, 0, 0);
    cairo_arc(cr, w / 2, h / 2, r, 0, 2 * kPi);
    cairo_set_source(cr, ring);
    cairo_fill(cr);
    cairo_pattern_destroy(ring);
}

// A frame with a shadow, stretched round the preview and the bar: a clear
// middle inside a dark rounded border.
void BorderShadow(cairo_t* cr, double w, double h)
{
    RoundedBox(cr, 1, 1, w - 2, h - 2, 6);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// The triangle under the preview, pointing down to the wheel.
void WheelTriangle(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, w, 0);
    cairo_line_to(cr, w / 2, h);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
}

// The bar's cursor: a small arrow pointing at the bar (drawn pointing up:
// the screen turns it a quarter).
void BarCursor(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, w / 2, 1);
    cairo_line_to(cr, w - 1, h - 1);
    cairo_line_to(cr, 1, h - 1);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.93, 0.45, 0.10);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.48, 0.33, 0.18);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// The knobs: a white ring with a letter-like dot (text) or a filled square
// (background) in the middle.
void KnobRing(cairo_t* cr, double w, double h)
{
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - 2, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}
void TextKnob(cairo_t* cr, double w, double h)
{
    KnobRing(cr, w, h);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2.5);
    cairo_move_to(cr, w * 0.36, h * 0.34);
    cairo_line_to(cr, w * 0.64, h * 0.34);
    cairo_move_to(cr, w / 2, h * 0.34);
    cairo_line_to(cr, w / 2, h * 0.68);
    cairo_stroke(cr);
}
void BackgroundKnob(cairo_t* cr, double w, double h)
{
    KnobRing(cr, w, h);
    cairo_rectangle(cr, w * 0.36, h * 0.36, w * 0.28, h * 0.28);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}

// The picker's button: a small landscape picture.
void ImagePickerGlyph(cairo_t* cr, double w, double h)
{
    RoundedBox(cr, 2.5, 4.5, w - 5, h - 9, 3);
    cairo_set_source_rgb(cr, 0.98, 0.95, 0.90);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.48, 0.33, 0.18);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_move_to(cr, 5, h - 7);
    cairo_line_to(cr, w * 0.4, h * 0.45);
    cairo_line_to(cr, w * 0.6, h * 0.62);
    cairo_line_to(cr, w * 0.75, h * 0.5);
    cairo_line_to(cr, w - 5, h - 7);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.45, 0.62, 0.38);
    cairo_fill(cr);
    cairo_arc(cr, w * 0.7, h * 0.32, 2.5, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.93, 0.45, 0.10);
    cairo_fill(cr);
}

// The crop screen's grey buttons (whole pages, automatic) and its handles.
void CropButtonFace(cairo_t* cr, double w, double h) { ButtonFace(cr, w, h, 0.40, 0.38, 0.36, 1); }
void CropAnchor(cairo_t* cr, double w, double h)
{
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - 1.5, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.85, 0.43, 0.11);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

// ---- the store screens ----

// A store's logo: a rounded plate of the store's colour with an open book.
void StoreLogo(cairo_t* cr, double w, double h, double r, double g, double b)
{
    RoundedBox(cr, 1, 1, w - 2, h - 2, std::min(w, h) / 6);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_fill(cr);
    const double bw = std::min(w * 0.5, h * 0.9), bh = h * 0.5, x = (w - bw) / 2, y = (h - bh) / 2;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, w / 2, y + bh * 0.12);
    cairo_curve_to(cr, w / 2 - bw * 0.2, y, x + bw * 0.1, y, x, y + bh * 0.08);
    cairo_line_to(cr, x, y + bh);
    cairo_curve_to(cr, x + bw * 0.1, y + bh * 0.9, w / 2 - bw * 0.2, y + bh * 0.9, w / 2, y + bh);
    cairo_curve_to(cr, w / 2 + bw * 0.2, y + bh * 0.9, x + bw * 0.9, y + bh * 0.9, x + bw, y + bh);
    cairo_line_to(cr, x + bw, y + bh * 0.08);
    cairo_curve_to(cr, x + bw * 0.9, y, w / 2 + bw * 0.2, y, w / 2, y + bh * 0.12);
    cairo_close_path(cr);
    cairo_fill(cr);
}
void OrviaStoreLogo(cairo_t* cr, double w, double h) { StoreLogo(cr, w, h, 0.85, 0.43, 0.11); }
void ShucangStoreLogo(cairo_t* cr, double w, double h) { StoreLogo(cr, w, h, 0.22, 0.45, 0.66); }
void OpdsStoreLogo(cairo_t* cr, double w, double h) { StoreLogo(cr, w, h, 0.30, 0.56, 0.31); }
void StoreButton(cairo_t* cr, double w, double h) { ButtonFace(cr, w, h, 0.93, 0.90, 0.86, 1); }
void StoreDeepButton(cairo_t* cr, double w, double h) { ButtonFace(cr, w, h, 0.62, 0.36, 0.16, 1); }
void StoreDeepButtonPressed(cairo_t* cr, double w, double h) { ButtonFace(cr, w, h, 0.42, 0.22, 0.09, 1); }
// The back button: a face with a point at its left.
void StoreBackButton(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, 0.5, h / 2);
    cairo_line_to(cr, h / 3, 0.5);
    cairo_line_to(cr, w - 0.5, 0.5);
    cairo_line_to(cr, w - 0.5, h - 0.5);
    cairo_line_to(cr, h / 3, h - 0.5);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.93, 0.90, 0.86);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.4, 0.3, 0.2, 0.6);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}
void StoreCheckbox(cairo_t* cr, double w, double h, bool ticked)
{
    RoundedBox(cr, 1.5, 2.5, w - 3, w - 3, 3);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.55, 0.42, 0.32);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    if (!ticked)
        return;
    cairo_move_to(cr, w * 0.25, h * 0.5);
    cairo_line_to(cr, w * 0.45, h * 0.7);
    cairo_line_to(cr, w * 0.8, h * 0.28);
    cairo_set_source_rgb(cr, 0.85, 0.43, 0.11);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}
void StoreCheckboxOn(cairo_t* cr, double w, double h) { StoreCheckbox(cr, w, h, true); }
void StoreCheckboxOff(cairo_t* cr, double w, double h) { StoreCheckbox(cr, w, h, false); }
// The error prompt's panel: light paper inside a grey rim.
void StoreErrorBorder(cairo_t* cr, double w, double h)
{
    RoundedBox(cr, 1, 1, w - 2, h - 2, 10);
    cairo_set_source_rgb(cr, 0.99, 0.98, 0.97);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.71, 0.70, 0.70);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}
// The store book rows' action button: a light face.
void StoreCellButton(cairo_t* cr, double w, double h) { ButtonFace(cr, w, h, 0.98, 0.96, 0.93, 1); }

// ---- the help pages ----
// Each help picture is a dark page with a few plain panels standing for its
// hints, and a close mark where the help's close area lies: a round cross on
// the first two pictures, a wide "start" bar on the third.

void HelpPage(cairo_t* cr, double w, double h, int page, double cx, double cy, double cw, double ch)
{
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(shade, 0, 0.16, 0.12, 0.09);
    cairo_pattern_add_color_stop_rgb(shade, 1, 0.06, 0.05, 0.04);
    cairo_set_source(cr, shade);
    cairo_paint(cr);
    cairo_pattern_destroy(shade);
    // The hint panels: one more on each page.
    for (int i = 0; i <= page; ++i) {
        const double y = h * (0.12 + 0.16 * i);
        RoundedBox(cr, w * 0.1, y, w * 0.8, h * 0.1, 10);
        cairo_set_source_rgba(cr, 0.96, 0.9, 0.8, 0.85);
        cairo_fill(cr);
    }
    if (page < 2) {
        const double r = std::min(cw, ch) / 2 - 4;
        const double x = cx + cw / 2, y = cy + ch / 2;
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 0.83, 0.47, 0.19);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, std::max(2.0, r / 5));
        cairo_move_to(cr, x - r / 2, y - r / 2);
        cairo_line_to(cr, x + r / 2, y + r / 2);
        cairo_move_to(cr, x + r / 2, y - r / 2);
        cairo_line_to(cr, x - r / 2, y + r / 2);
        cairo_stroke(cr);
        return;
    }
    RoundedBox(cr, cx + 4, cy + 4, cw - 8, ch - 8, 12);
    cairo_set_source_rgb(cr, 0.83, 0.47, 0.19);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, cx + cw / 2 - ch / 6, cy + ch / 3);
    cairo_line_to(cr, cx + cw / 2 + ch / 5, cy + ch / 2);
    cairo_line_to(cr, cx + cw / 2 - ch / 6, cy + 2 * ch / 3);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The close areas the help places over these pictures.
void HelpPhone0(cairo_t* cr, double w, double h) { HelpPage(cr, w, h, 0, 240, 410, 50, 50); }
void HelpPhone1(cairo_t* cr, double w, double h) { HelpPage(cr, w, h, 1, 240, 410, 50, 50); }
void HelpPhone2(cairo_t* cr, double w, double h) { HelpPage(cr, w, h, 2, 20, 280, 280, 80); }
void HelpTallPhone0(cairo_t* cr, double w, double h) { HelpPage(cr, w, h, 0, 240, 498, 50, 50); }
void HelpTallPhone1(cairo_t* cr, double w, double h) { HelpPage(cr, w, h, 1, 240, 498, 50, 50); }
void HelpTallPhone2(cairo_t* cr, double w, double h) { HelpPage(cr, w, h, 2, 20, 320, 280, 80); }
void HelpTabletV0(cairo_t* cr, double w, double h) { HelpPage(cr, w, h, 0, 678, 944, 60, 60); }
void HelpTabletV1(cairo_t* cr, double w, double h) { HelpPage(cr, w, h, 1, 678, 944, 60, 60); }
void HelpTabletV2(cairo_t* cr, double w, double h) { HelpPage(cr, w, h, 2, 160, 590, 450, 120); }
void HelpTabletH0(cairo_t* cr, double w, double h) { HelpPage(cr, w, h, 0, 814, 688, 60, 60); }
void HelpTabletH1(cairo_t* cr, double w, double h) { HelpPage(cr, w, h, 1, 814, 688, 60, 60); }
void HelpTabletH2(cairo_t* cr, double w, double h) { HelpPage(cr, w, h, 2, 280, 460, 450, 120); }

// ---- the store's tab pictures ----

// A tab's glyph in the bar's grey, or lit in the store's orange while its
// tab is selected.
enum class TabGlyphKind { kRecommend, kTop, kResource, kTopic, kSearch, kOrder, kPublic, kMine };

void TabGlyph(cairo_t* cr, double w, double h, TabGlyphKind kind, bool lit)
{
    if (lit)
        cairo_set_source_rgb(cr, 0.85, 0.43, 0.11);
    else
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_set_line_width(cr, 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) * 0.42;
    switch (kind) {
    case TabGlyphKind::kRecommend: // a five-pointed star
        for (int i = 0; i < 10; ++i) {
            const double a = -kPi / 2 + i * kPi / 5, d = i % 2 ? r * 0.45 : r;
            if (i == 0)
                cairo_move_to(cr, cx + d * std::cos(a), cy + d * std::sin(a));
            else
                cairo_line_to(cr, cx + d * std::cos(a), cy + d * std::sin(a));
        }
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case TabGlyphKind::kTop: // three bars of a ranking, the first highest
        cairo_rectangle(cr, w * 0.15, h * 0.45, w * 0.2, h * 0.4);
        cairo_rectangle(cr, w * 0.4, h * 0.15, w * 0.2, h * 0.7);
        cairo_rectangle(cr, w * 0.65, h * 0.6, w * 0.2, h * 0.25);
        cairo_fill(cr);
        break;
    case TabGlyphKind::kResource: // a pile of three books
        for (int i = 0; i < 3; ++i)
            cairo_rectangle(cr, w * (0.18 + 0.04 * (i % 2)), h * (0.2 + 0.22 * i), w * 0.6, h * 0.16);
        cairo_fill(cr);
        break;
    case TabGlyphKind::kTopic: // a card with a headline and text lines
        RoundedBox(cr, w * 0.15, h * 0.15, w * 0.7, h * 0.7, 3);
        cairo_stroke(cr);
        cairo_rectangle(cr, w * 0.25, h * 0.25, w * 0.5, h * 0.12);
        cairo_fill(cr);
        for (int i = 0; i < 3; ++i) {
            cairo_move_to(cr, w * 0.27, h * (0.5 + 0.1 * i));
            cairo_line_to(cr, w * 0.73, h * (0.5 + 0.1 * i));
        }
        cairo_stroke(cr);
        break;
    case TabGlyphKind::kSearch: // a magnifier
        cairo_arc(cr, w * 0.43, h * 0.43, r * 0.55, 0, 2 * kPi);
        cairo_move_to(cr, w * 0.43 + r * 0.4, h * 0.43 + r * 0.4);
        cairo_line_to(cr, w * 0.85, h * 0.85);
        cairo_stroke(cr);
        break;
    case TabGlyphKind::kOrder: // a receipt
        cairo_move_to(cr, w * 0.22, h * 0.12);
        cairo_line_to(cr, w * 0.78, h * 0.12);
        cairo_line_to(cr, w * 0.78, h * 0.88);
        cairo_line_to(cr, w * 0.5, h * 0.78);
        cairo_line_to(cr, w * 0.22, h * 0.88);
        cairo_close_path(cr);
        cairo_stroke(cr);
        for (int i = 0; i < 3; ++i) {
            cairo_move_to(cr, w * 0.32, h * (0.3 + 0.14 * i));
            cairo_line_to(cr, w * 0.68, h * (0.3 + 0.14 * i));
        }
        cairo_stroke(cr);
        break;
    case TabGlyphKind::kPublic: // a house with a door
        cairo_move_to(cr, w * 0.12, h * 0.5);
        cairo_line_to(cr, cx, h * 0.14);
        cairo_line_to(cr, w * 0.88, h * 0.5);
        cairo_stroke(cr);
        cairo_rectangle(cr, w * 0.24, h * 0.48, w * 0.52, h * 0.38);
        cairo_stroke(cr);
        cairo_rectangle(cr, w * 0.44, h * 0.62, w * 0.12, h * 0.24);
        cairo_fill(cr);
        break;
    case TabGlyphKind::kMine: // a person: head and shoulders
        cairo_arc(cr, cx, h * 0.32, r * 0.38, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_arc(cr, cx, h * 0.95, r * 0.85, kPi, 2 * kPi);
        cairo_fill(cr);
        break;
    }
}
void TabRecommend(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kRecommend, false); }
void TabRecommendLit(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kRecommend, true); }
void TabTop(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kTop, false); }
void TabTopLit(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kTop, true); }
void TabResource(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kResource, false); }
void TabResourceLit(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kResource, true); }
void TabTopic(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kTopic, false); }
void TabTopicLit(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kTopic, true); }
void TabSearch(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kSearch, false); }
void TabSearchLit(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kSearch, true); }
void TabOrder(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kOrder, false); }
void TabOrderLit(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kOrder, true); }
void TabPublic(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kPublic, false); }
void TabPublicLit(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kPublic, true); }
void TabMine(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kMine, false); }
void TabMineLit(cairo_t* cr, double w, double h) { TabGlyph(cr, w, h, TabGlyphKind::kMine, true); }

struct Picture {
    const char* name; // without ".png"
    double width, height;
    void (*draw)(cairo_t*, double, double);
};

constexpr Picture kPictures[] = {
    {"DefaultCover", 150, 200, Cover},
    {"DefaultCover~ipad", 300, 400, Cover},
    {"secrecy", 32, 32, Lock},
    // The library screen's shelf/list and time/title switches.
    {"SwitchBackGround", 80, 30, SwitchTrack},
    {"SwitchElement", 40, 30, SwitchKnob},
    {"TurnToBookShelf", 40, 30, ShelfGlyph},
    {"TurnToBookList", 40, 30, ListGlyph},
    {"SortByTime", 40, 30, ClockGlyph},
    {"SortByABC", 40, 30, LettersGlyph},
    // The tablet's group strip.
    {"Bookgroup_header", 73, 44, GroupNormal},
    {"Bookgroup_header_selected", 73, 44, GroupSelected},
    {"Bookgroup_body", 69, 44, GroupNormal},
    {"Bookgroup_body_selected", 69, 44, GroupSelected},
    {"Bookgroup_footer", 72, 44, GroupNormal},
    {"Bookgroup_footer_selected", 72, 44, GroupSelected},
    {"Bookgroup_left", 39, 30, ArrowLeft},
    {"Bookgroup_right", 39, 30, ArrowRight},
    // The reading screen's bars, buttons, slider and chapter line, and the
    // contents box's frame, tabs and disclosure buttons.
    {"BookView_NaviagtionView", 320, 44, ReadingBar},
    {"BookView_NaviagtionBottomView", 320, 49, ReadingBar},
    {"BookView_SettingsBottom", 320, 45, ReadingBar},
    {"BookView_SettingTop", 320, 65, ReadingBar},
    {"BookView_SettingMiddle", 320, 120, ReadingPaper},
    {"BookView_SettingScreen", 40, 40, ReadingPaper},
    {"BookView_NavigationButton", 53, 31, ReadingButton},
    {"BookView_BackButton", 50, 34, GlyphBack},
    {"BookView_Search", 44, 34, GlyphSearch},
    {"BookView_BookMark", 44, 34, GlyphBookMark},
    {"BookView_BookMarkChecked", 44, 34, GlyphBookMarkChecked},
    {"BookView_Outline", 44, 44, GlyphOutline},
    {"BookView_FixedFlow", 44, 44, GlyphFixedFlow},
    {"BookView_Flow", 44, 44, GlyphFlow},
    {"BookView_LockScreen", 44, 44, GlyphLock},
    {"BookView_unLockScreen", 44, 44, GlyphUnlock},
    {"BookView_Crops", 44, 44, GlyphCrops},
    {"BookView_BackGroundSetting", 44, 44, GlyphBackground},
    {"BookView_Settings", 44, 44, GlyphSettings},
    {"BookView_Undo", 62, 31, GlyphUndo},
    {"BookView_Redo", 62, 31, GlyphRedo},
    {"BookView_SliderThumbImage", 24, 24, SliderThumb},
    {"BookView_SliderMinImage", 21, 9, SliderFill},
    {"BookView_SliderMaxImage", 21, 9, SliderRest},
    {"BookView_SliderTrack", 19, 9, SliderFill},
    {"BookView_SliderDarkImage", 19, 9, SliderDark},
    {"BookView_CatalogSection", 45, 45, CatalogSection},
    {"BookView_CatalogSectionClick", 45, 45, CatalogSectionClick},
    {"BookView_SegmentControl_Left", 91, 34, ReadingSegment},
    {"BookView_SegmentControl_Left_Highlight", 91, 34, ReadingSegmentLit},
    {"BookView_SegmentControl_Center", 91, 34, ReadingSegment},
    {"BookView_SegmentControl_Center_Highlight", 91, 34, ReadingSegmentLit},
    {"BookView_SegmentControl_Right", 91, 34, ReadingSegment},
    {"BookView_SegmentControl_Right_Highlight", 91, 34, ReadingSegmentLit},
    // The library's bars, the list's marks and the start picture.
    {"BookMgrNavigationBar", 16, 45, NavigationBarFace},
    {"BookMgrToolBar", 16, 44, ToolBarFace},
    {"BarButton", 40, 30, BarButtonFace},
    {"ButtonGroupStateNormal", 40, 36, GroupButtonNormal},
    {"ButtonGroupStatePressed", 40, 36, GroupButtonPressed},
    {"ButtonGroupArrow", 12, 8, GroupArrow},
    {"CloseBtn", 40, 30, CloseButtonFace},
    {"DeleteBtn", 40, 30, DeleteButtonFace},
    {"SelectedBook", 22, 22, SelectedMark},
    {"NotSelectedBook", 22, 22, NotSelectedMark},
    {"BookListNaviShadow", 4, 5, ListShadow},
    {"SwitchToBookShelf", 40, 30, ToShelf},
    {"SwitchToBookShelfSelected", 40, 30, ToShelfSelected},
    {"SwitchToBookList", 40, 30, ToList},
    {"SwitchToBookListSelected", 40, 30, ToListSelected},
    {"ToolBarSetting", 36, 30, SettingGlyph},
    {"ToolBarGetBooks", 36, 30, GetBooksGlyph},
    {"splash", 320, 460, Splash},
    // Popover arrows (down for a panel above its anchor, up for one below).
    {"BookView_Arrow", 36, 13, PopoverArrowDown},
    {"BookView_ArrowUp", 36, 13, PopoverArrowUp},
    {"PopoverArrow", 36, 13, PopoverArrowUp},
    // The settings look: the title strip and the paper bodies under it.
    {"BigNavigationBar", 320, 46, ReadingBar},
    {"BookshelfTableViewBackground", 40, 40, ReadingPaper},
    {"BookView_TableViewBackground", 40, 40, ReadingPaper},
    {"BookView_ColorWheelBackground", 40, 40, ReadingPaper},
    // The settings rows' disclosure arrow and check mark.
    {"BookView_AccessoryView", 9, 13, SettingsArrow},
    {"BookView_CheckMark", 13, 13, SettingsCheckMark},
    // The green and parchment reading environments.
    {"BookView_GreenBackground", 128, 128, GreenPaper},
    {"BookView_Parchment", 128, 128, Parchment},
    // The environment panel's theme buttons.
    {"BookView_DefaultColor", 44, 44, SwatchDefault},
    {"BookView_BackgroundColor_Parchment", 44, 44, SwatchParchment},
    {"BookView_BackgroundColor_Green", 44, 44, SwatchGreen},
    {"BookView_BackgroundColor_Black", 44, 44, SwatchNight},
    {"BookView_BackgroundColor_Add", 44, 44, SwatchAdd},
    {"BookView_ColorCheckMark", 41, 41, ColorCheckMark},
    {"BookView_SliderBackground", 40, 44, SliderTrough},
    {"BookView_BrightMin", 14, 14, BrightMin},
    {"BookView_BrightMax", 20, 20, BrightMax},
    {"BookView_EnvironmentBackground", 40, 50, EnvironmentBox},
    {"BookView_CropGesture", 59, 45, CropGesture},
    {"BookView_CropGesture_iPhone", 51, 28, CropGesture},
    // The custom colour screen: the wheel's rim, the frames, the bar's
    // cursor, the knobs and the picker's button.
    {"BookView_circleShadow", 247, 247, CircleShadow},
    {"BookView_bolder&shadow", 20, 20, BorderShadow},
    {"BookView_ColorWheelTriangle", 20, 10, WheelTriangle},
    {"BookView_cursor", 12, 10, BarCursor},
    {"BookView_fontColorNobSelected", 33, 33, TextKnob},
    {"BookView_bgColorNobSelected", 33, 33, BackgroundKnob},
    {"BookView_ImagePickerButton", 30, 30, ImagePickerGlyph},
    // The crop screen's buttons and handles.
    {"BookView_CropButton", 40, 30, CropButtonFace},
    {"BookView_Anchor", 20, 20, CropAnchor},
    // The group table: locks, the check mark and the add-group button.
    {"BookGroupLock", 10, 14, GroupLock},
    {"BookGroupLock_dark", 10, 14, GroupLockDark},
    {"BookGroupUnlock", 10, 14, GroupUnlock},
    {"BookGroupCheckMark", 12, 13, GroupCheckMark},
    {"BookGroupAddGroupButton", 13, 77, GroupAddButton},
    // The detail screen: the disabled read button, the tablet's title bar.
    {"DisabledBtn", 40, 30, DisabledButtonFace},
    {"Navigationbar", 322, 44, NavigationBarFace},
    // The platform table's delete control and its Delete button.
    {"TableViewDeleteControl", 22, 22, DeleteControl},
    {"TableViewDeleteControlTurned", 22, 22, DeleteControlTurned},
    {"TableViewDeleteButton", 40, 30, TableDeleteButton},
    // The store screens: logos, bars, buttons, the login box and the error
    // prompt's panel.
    {"OrviaLogo_iPad", 120, 60, OrviaStoreLogo},
    {"OrviaLogo_iPhone", 60, 40, OrviaStoreLogo},
    {"ShucangLogo_iPad", 120, 60, ShucangStoreLogo},
    {"ShucangLogo_iPhone", 60, 40, ShucangStoreLogo},
    {"opds_iPad", 120, 60, OpdsStoreLogo},
    {"opds_iPhone", 60, 40, OpdsStoreLogo},
    {"Bookstore_BookStoreNavgationBar", 320, 44, NavigationBarFace},
    {"Bookstore_BookStoreNavgationBarForipad", 768, 58, NavigationBarFace},
    {"bookstoreback", 50, 30, StoreBackButton},
    {"bookstorebutton", 50, 30, StoreButton},
    {"BookStore_DeepColorButton", 40, 30, StoreDeepButton},
    {"bookbuttonstoreclicked", 40, 30, StoreDeepButtonPressed},
    {"BookStore_CheckboxSelected", 20, 22, StoreCheckboxOn},
    {"BookStore_CheckboxUnselected", 20, 22, StoreCheckboxOff},
    {"BookStoreErrorViewBorder", 300, 160, StoreErrorBorder},
    // The store book rows: the cover of a book without one and the action
    // button (the cover's frame is the shelf's).
    {"bookstore_defaultcover", 75, 100, Cover},
    {"BookStoreBookListButton", 63, 30, StoreCellButton},
    // The help: three pictures for each screen, with their close marks.
    {"iPhoneHelpPic0", 320, 460, HelpPhone0},
    {"iPhoneHelpPic1", 320, 460, HelpPhone1},
    {"iPhoneHelpPic2", 320, 460, HelpPhone2},
    {"iPhone5HelpPic0", 320, 548, HelpTallPhone0},
    {"iPhone5HelpPic1", 320, 548, HelpTallPhone1},
    {"iPhone5HelpPic2", 320, 548, HelpTallPhone2},
    {"iPadHelpPic_V0", 768, 1024, HelpTabletV0},
    {"iPadHelpPic_V1", 768, 1024, HelpTabletV1},
    {"iPadHelpPic_V2", 768, 1024, HelpTabletV2},
    {"iPadHelpPic_H0", 1024, 768, HelpTabletH0},
    {"iPadHelpPic_H1", 1024, 768, HelpTabletH1},
    {"iPadHelpPic_H2", 1024, 768, HelpTabletH2},
    // The store's tab pictures, each with the lit one of its selected tab
    // ("BookSoreTopic" is the name the screens ask for).
    {"BookStoreRemond", 30, 30, TabRecommend},
    {"BookStoreRemondClicked", 30, 30, TabRecommendLit},
    {"BookStoreTop", 30, 30, TabTop},
    {"BookStoreTopClicked", 30, 30, TabTopLit},
    {"BookStoreResource", 30, 30, TabResource},
    {"BookStoreResourceClicked", 30, 30, TabResourceLit},
    {"BookSoreTopic", 30, 30, TabTopic},
    {"BookSoreTopicClicked", 30, 30, TabTopicLit},
    {"BookStoreSearch", 30, 30, TabSearch},
    {"BookStoreSearchClicked", 30, 30, TabSearchLit},
    {"bookstore_order", 30, 30, TabOrder},
    {"bookstore_orderClicked", 30, 30, TabOrderLit},
    {"BookStoreShucangMain", 30, 30, TabPublic},
    {"BookStoreShucangMainClicked", 30, 30, TabPublicLit},
    {"BookStoreShucangMay", 30, 30, TabMine},
    {"BookStoreShucangMayClicked", 30, 30, TabMineLit},
};

bool Write(const std::string& folder, const Picture& picture, int scale)
{
    const int width = static_cast<int>(std::lround(picture.width * scale));
    const int height = static_cast<int>(std::lround(picture.height * scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    picture.draw(cr, picture.width, picture.height);
    cairo_destroy(cr);
    const std::string path = folder + "/" + picture.name + (scale == 2 ? "@2x" : "") + ".png";
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!written)
        std::fprintf(stderr, "orvia_app_images: cannot write %s\n", path.c_str());
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvia_app_images OUTDIR\n");
        return 2;
    }
    bool ok = true;
    for (const Picture& picture : kPictures)
        ok = Write(argv[1], picture, 1) && Write(argv[1], picture, 2) && ok;
    return ok ? 0 : 1;
}
