// Cairo called directly, the reference the platform's drawing contexts are
// compared and timed against.
#pragma once

#include <cairo.h>

#include <cstdint>

// A context over opaque RGB24 pixels of the caller with the y axis flipped
// (user space from the bottom left, y up); destroying it releases the
// surface too.
cairo_t* CreateFlippedRgb24Context(uint32_t* pixels, int width, int height);
// A rectangle with arcs of the radius at its corners, clockwise from the top
// right corner in a y-down space.
void AddRoundedRectPath(cairo_t* cr, double x0, double y0, double x1, double y1, double radius);
