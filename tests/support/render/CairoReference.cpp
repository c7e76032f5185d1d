/*
 * Sets up a Cairo context over pixels the caller owns and adds rounded rectangles to a context's
 * path.
 */
#include "support/render/CairoReference.h"

#include <cmath>

cairo_t* CreateFlippedRgb24Context(uint32_t* pixels, int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                                   CAIRO_FORMAT_RGB24, width, height, width * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_surface_destroy(surface);
    cairo_matrix_t flip;
    // Device y becomes height - y: at height 100, user y 0 lands on 100 and y 100 on 0.
    cairo_matrix_init(&flip, 1, 0, 0, -1, 0, height);
    cairo_set_matrix(cr, &flip);
    return cr;
}

void AddRoundedRectPath(cairo_t* cr, double x0, double y0, double x1, double y1, double radius)
{
    const double r = radius;
    // Without the new sub-path the first arc would be joined to an earlier current point; between
    // the later arcs that same joining line forms the straight edges.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
    cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}
