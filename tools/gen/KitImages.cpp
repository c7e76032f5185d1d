// Draws the pictures of the reading kit's bundle with Cairo:
//   BookView_ChangeSelectText.png  the selection handle, a 16 x 16 knob
//   BookView_Glass.png             the magnifier's 60 x 60 frame, clear inside
//   reflowseperated.png            the 3 x 768 column separator of two-page reflow
//   reflowseperated_white.png      the same for dark pages
//   TextAnnotation.png             the annotation list's 29 x 25 text mark: dark
//                                  lines on white paper (the list tints it)
//   FreelineAnnotation.png         the list's 29 x 25 drawing: a dark stroke on
//                                  white (the list tints the stroke)
//   remarkSmall.png                the 29 x 25 closed note
//   BookView_NavigationButton.png  the 53 x 31 back and edit buttons
//   orvia_kit_images OUTDIR
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// One picture: the surface drawn by draw and written as OUTDIR/name.
template <class Draw>
bool Write(const std::string& folder, const char* name, int width, int height, Draw draw)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    const std::string path = folder + "/" + name;
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!written)
        std::fprintf(stderr, "orvia_kit_images: cannot write %s\n", path.c_str());
    return written;
}

// A blue knob with a white rim and a lighter top, the handle a reader drags.
void Handle(cairo_t* cr)
{
    cairo_arc(cr, 8, 8, 7.5, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_pattern_t* body = cairo_pattern_create_linear(0, 2, 0, 14);
    cairo_pattern_add_color_stop_rgb(body, 0, 0.40, 0.62, 0.98);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.10, 0.36, 0.82);
    cairo_arc(cr, 8, 8, 6, 0, 2 * kPi);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
}

// A grey ring with a light edge inside; the centre stays clear for the
// magnified page.
void Glass(cairo_t* cr)
{
    cairo_set_line_width(cr, 4);
    cairo_arc(cr, 30, 30, 27.5, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.47);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1);
    cairo_arc(cr, 30, 30, 25, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    cairo_stroke(cr);
    // A gloss over the upper half.
    cairo_pattern_t* gloss = cairo_pattern_create_linear(0, 5, 0, 30);
    cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0);
    cairo_arc(cr, 30, 30, 24.5, kPi, 2 * kPi);
    cairo_close_path(cr);
    cairo_set_source(cr, gloss);
    cairo_fill(cr);
    cairo_pattern_destroy(gloss);
}

// A line that fades out towards both ends, darkest in the middle column.
void Separator(cairo_t* cr, double grey, double strength)
{
    const double alphas[] = {0.45, 1.0, 0.45};
    for (int x = 0; x < 3; ++x) {
        cairo_pattern_t* fade = cairo_pattern_create_linear(0, 0, 0, 768);
        cairo_pattern_add_color_stop_rgba(fade, 0, grey, grey, grey, 0);
        cairo_pattern_add_color_stop_rgba(fade, 0.2, grey, grey, grey, strength * alphas[x]);
        cairo_pattern_add_color_stop_rgba(fade, 0.8, grey, grey, grey, strength * alphas[x]);
        cairo_pattern_add_color_stop_rgba(fade, 1, grey, grey, grey, 0);
        cairo_rectangle(cr, x, 0, 1, 768);
        cairo_set_source(cr, fade);
        cairo_fill(cr);
        cairo_pattern_destroy(fade);
    }
}

// A white card with three dark lines of "text"; the list darkens the paper
// or draws a band in the annotation's colour over it.
void TextMark(cairo_t* cr)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, 29, 25);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
    const double widths[] = {23, 19, 21};
    for (int i = 0; i < 3; ++i) {
        cairo_rectangle(cr, 3, 5 + i * 6, widths[i], 3);
        cairo_fill(cr);
    }
}

// A dark freehand loop on white; the list lightens it to the drawing's colour.
void Freeline(cairo_t* cr)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, 29, 25);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 3, 18);
    cairo_curve_to(cr, 8, 2, 13, 4, 14, 13);
    cairo_curve_to(cr, 15, 22, 22, 20, 26, 6);
    cairo_stroke(cr);
}

// A yellow note with a folded corner and ruled lines.
void Remark(cairo_t* cr)
{
    cairo_move_to(cr, 1.5, 1.5);
    cairo_line_to(cr, 27.5, 1.5);
    cairo_line_to(cr, 27.5, 17);
    cairo_line_to(cr, 20, 23.5);
    cairo_line_to(cr, 1.5, 23.5);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1.0, 0.86, 0.25);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.62, 0.48, 0.10);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_move_to(cr, 27.5, 17);
    cairo_line_to(cr, 20, 17);
    cairo_line_to(cr, 20, 23.5);
    cairo_stroke(cr);
    for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, 5, 6.5 + i * 4);
        cairo_line_to(cr, 23, 6.5 + i * 4);
    }
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
}

// A rounded light-brown button face.
void NavigationButton(cairo_t* cr)
{
    const double r = 5, w = 53, h = 31;
    cairo_new_sub_path(cr);
    cairo_arc(cr, w - r - 0.5, r + 0.5, r, -kPi / 2, 0);
    cairo_arc(cr, w - r - 0.5, h - r - 0.5, r, 0, kPi / 2);
    cairo_arc(cr, r + 0.5, h - r - 0.5, r, kPi / 2, kPi);
    cairo_arc(cr, r + 0.5, r + 0.5, r, kPi, 1.5 * kPi);
    cairo_close_path(cr);
    cairo_pattern_t* face = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(face, 0, 0.99, 0.97, 0.93);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.90, 0.84, 0.76);
    cairo_set_source(cr, face);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(face);
    cairo_set_source_rgb(cr, 0.69, 0.58, 0.49);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvia_kit_images OUTDIR\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = Write(folder, "BookView_ChangeSelectText.png", 16, 16, Handle);
    ok = Write(folder, "BookView_Glass.png", 60, 60, Glass) && ok;
    ok = Write(folder, "reflowseperated.png", 3, 768, [](cairo_t* cr) { Separator(cr, 0.35, 0.6); }) && ok;
    ok = Write(folder, "reflowseperated_white.png", 3, 768, [](cairo_t* cr) { Separator(cr, 0.95, 0.5); }) && ok;
    ok = Write(folder, "TextAnnotation.png", 29, 25, TextMark) && ok;
    ok = Write(folder, "FreelineAnnotation.png", 29, 25, Freeline) && ok;
    ok = Write(folder, "remarkSmall.png", 29, 25, Remark) && ok;
    ok = Write(folder, "BookView_NavigationButton.png", 53, 31, NavigationButton) && ok;
    return ok ? 0 : 1;
}
