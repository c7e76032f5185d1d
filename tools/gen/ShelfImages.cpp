// Draws the bookshelf's pictures with Cairo into the application bundle,
// each at 1x ("name.png") and 2x ("name@2x.png") but the wood, which is one
// picture cut by rectangles of its pixels:
//   BookShelfBackground2.0.png    2048 x 1500 pixels of wood grain
//   rims, glass, shadows, corners the shelf's frame pieces
//   badges, marks, pause sign      the pieces over a book's cover
//   OrangeButton*, TrashCan        the clear button of recent books
//   orvia_shelf_images OUTDIR
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

void Rgb(cairo_t* cr, int r, int g, int b, double a = 1)
{
    cairo_set_source_rgba(cr, r / 255.0, g / 255.0, b / 255.0, a);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Warm wood with long wavy grain lines; the rows of the shelf are cut from
// anywhere in it, so the grain runs along the whole width.
void Wood(cairo_t* cr, double w, double h)
{
    Rgb(cr, 176, 120, 70);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1.5);
    for (int line = 0; line < int(h / 6); ++line) {
        const double y0 = line * 6 + 3;
        const double shade = 0.5 + 0.5 * std::sin(line * 1.7);
        Rgb(cr, 120 + int(30 * shade), 78 + int(20 * shade), 40, 0.35);
        cairo_move_to(cr, 0, y0);
        for (double x = 0; x <= w; x += 32) {
            cairo_line_to(cr, x, y0 + 2.2 * std::sin(x / 140.0 + line * 0.9));
        }
        cairo_stroke(cr);
    }
}

// A side rim: dark wood shaded towards the outer edge.
void Rim(cairo_t* cr, double w, double h, bool left)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(left ? 0 : w, 0, left ? w : 0, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.28, 0.16, 0.08);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.50, 0.31, 0.16);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}
void LeftRim(cairo_t* cr, double w, double h) { Rim(cr, w, h, true); }
void RightRim(cairo_t* cr, double w, double h) { Rim(cr, w, h, false); }

// The board's glass front: a bright top edge over a translucent pane.
void Glass(cairo_t* cr, double w, double h)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 0.15, 0.85, 0.9, 0.92, 0.6);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.45, 0.30, 0.18, 0.9);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Black fading down to nothing.
void Shadow(cairo_t* cr, double w, double h)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.6);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Black fading right: the shadow a book casts beside its paper edge.
void SideShadow(cairo_t* cr, double w, double h)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.7);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// The navigation bar's top corner: black with its outer corner rounded off.
void Corner(cairo_t* cr, double w, double h)
{
    Rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_arc_negative(cr, h, h, h, 3 * kPi / 2, kPi);
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
}

void OrangeButton(cairo_t* cr, double w, double h, double light)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, 1.0 * light, 0.62 * light, 0.25 * light);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.91 * light, 0.42 * light, 0.10 * light);
    RoundedRect(cr, 0, 0, w, h, 5);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}
void Orange(cairo_t* cr, double w, double h) { OrangeButton(cr, w, h, 1); }
void OrangePressed(cairo_t* cr, double w, double h) { OrangeButton(cr, w, h, 0.8); }

void TrashCan(cairo_t* cr, double w, double h)
{
    Rgb(cr, 255, 255, 255);
    cairo_rectangle(cr, w * 0.2, h * 0.15, w * 0.6, h * 0.1);
    cairo_rectangle(cr, w * 0.4, h * 0.05, w * 0.2, h * 0.1);
    cairo_fill(cr);
    cairo_move_to(cr, w * 0.25, h * 0.3);
    cairo_line_to(cr, w * 0.75, h * 0.3);
    cairo_line_to(cr, w * 0.68, h * 0.95);
    cairo_line_to(cr, w * 0.32, h * 0.95);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void Mark(cairo_t* cr, double w, double h, bool ticked)
{
    cairo_arc(cr, w / 2, h / 2, w / 2 - 1.5, 0, 2 * kPi);
    Rgb(cr, ticked ? 40 : 255, ticked ? 140 : 255, ticked ? 230 : 255, ticked ? 1 : 0.35);
    cairo_fill_preserve(cr);
    Rgb(cr, 255, 255, 255);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    if (ticked) {
        cairo_set_line_width(cr, 2.5);
        cairo_move_to(cr, w * 0.28, h * 0.52);
        cairo_line_to(cr, w * 0.44, h * 0.68);
        cairo_line_to(cr, w * 0.74, h * 0.34);
        cairo_stroke(cr);
    }
}
void Unselected(cairo_t* cr, double w, double h) { Mark(cr, w, h, false); }
void Selected(cairo_t* cr, double w, double h) { Mark(cr, w, h, true); }

// A ribbon over the top-left corner of a cover.
void Ribbon(cairo_t* cr, double w, double h, int r, int g, int b)
{
    cairo_move_to(cr, 0, h * 0.45);
    cairo_line_to(cr, w * 0.45, 0);
    cairo_line_to(cr, w * 0.8, 0);
    cairo_line_to(cr, 0, h * 0.8);
    cairo_close_path(cr);
    Rgb(cr, r, g, b);
    cairo_fill(cr);
    Rgb(cr, 255, 255, 255);
    cairo_arc(cr, w * 0.31, h * 0.31, w * 0.06, 0, 2 * kPi);
    cairo_fill(cr);
}
void NewBook(cairo_t* cr, double w, double h) { Ribbon(cr, w, h, 214, 40, 40); }
void NewBookEng(cairo_t* cr, double w, double h) { Ribbon(cr, w, h, 220, 60, 30); }

void Pause(cairo_t* cr, double w, double h)
{
    cairo_arc(cr, w / 2, h / 2, w / 2 - 1, 0, 2 * kPi);
    Rgb(cr, 0, 0, 0, 0.6);
    cairo_fill(cr);
    Rgb(cr, 255, 255, 255);
    cairo_rectangle(cr, w * 0.34, h * 0.28, w * 0.1, h * 0.44);
    cairo_rectangle(cr, w * 0.56, h * 0.28, w * 0.1, h * 0.44);
    cairo_fill(cr);
}

// Gloss over the cover: light at the spine fading across.
void Highlight(cairo_t* cr, double w, double h)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(p, 0.12, 1, 1, 1, 0.05);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Pages seen from the side: pale lines.
void Ply(cairo_t* cr, double w, double h)
{
    Rgb(cr, 236, 232, 222);
    cairo_paint(cr);
    Rgb(cr, 190, 184, 170);
    for (double x = 1; x < w; x += 1.5) {
        cairo_rectangle(cr, x, 0, 0.5, h);
    }
    cairo_fill(cr);
}

// The paper edge's top corner: paper below the diagonal.
void PlyCorner(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    Rgb(cr, 236, 232, 222);
    cairo_fill(cr);
}

struct Picture {
    const char* name; // without ".png"
    double width, height;
    void (*draw)(cairo_t*, double, double);
    bool onlyOneScale = false;
};

constexpr Picture kPictures[] = {
    {"BookShelfBackground2.0", 2048, 1500, Wood, true},
    {"BookShelfTopLeftRim2.0", 13, 64, LeftRim},
    {"BookShelfTopRightRim2.0", 13, 64, RightRim},
    {"BookShelfLeftRim", 38, 222, LeftRim},
    {"BookShelfRightRim", 38, 222, RightRim},
    {"BookShelfGlass2.0", 1024, 32, Glass},
    {"BookShelfGlassShadow2.0", 1024, 39, Shadow},
    {"BookMgrNaviConner2.0", 40, 21, Corner},
    {"BookMgrNaviShadow2.0", 1024, 40, Shadow},
    {"OrangeButton", 73, 29, Orange},
    {"OrangeButtonPressed", 73, 29, OrangePressed},
    {"TrashCan", 20, 20, TrashCan},
    {"BookUnselected", 26, 26, Unselected},
    {"BookSelected", 26, 26, Selected},
    {"NewBook", 40, 40, NewBook},
    {"NewBook_Eng", 40, 40, NewBookEng},
    {"BookShelf_pause", 40, 40, Pause},
    {"BookBodyHighlight2.0", 122, 164, Highlight},
    {"BookPly2.0", 4, 20, Ply},
    {"BookPlyConner2.0", 4, 4, PlyCorner},
    {"BookBodyShadow2.0", 6, 20, SideShadow},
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
        std::fprintf(stderr, "orvia_shelf_images: cannot write %s\n", path.c_str());
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvia_shelf_images OUTDIR\n");
        return 2;
    }
    bool ok = true;
    for (const Picture& picture : kPictures) {
        ok = Write(argv[1], picture, 1) && ok;
        if (!picture.onlyOneScale)
            ok = Write(argv[1], picture, 2) && ok;
    }
    return ok ? 0 : 1;
}
