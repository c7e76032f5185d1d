// The PDF twin of a generated VELM book with an outline, written with Cairo's
// PDF surface for the reference side of the outline pairs: `pages` pages of
// one filled square each and `entries` outline entries in chapters of ten,
// entry k going to page k % pages + 1, as the book builder lays them out.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>

inline bool WriteOutlineTwin(const std::string& path, int pages, int entries)
{
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 210, 297);
    cairo_t* cr = cairo_create(surface);
    for (int p = 0; p < pages; ++p) {
        cairo_rectangle(cr, 10, 10, 50, 50);
        cairo_fill(cr);
        cairo_show_page(cr);
    }
    int chapter = CAIRO_PDF_OUTLINE_ROOT;
    for (int k = 0; k < entries; ++k) {
        const std::string title = "Entry " + std::to_string(k);
        const std::string link = "page=" + std::to_string(k % pages + 1);
        const int id = cairo_pdf_surface_add_outline(surface, k % 10 == 0 ? CAIRO_PDF_OUTLINE_ROOT : chapter,
                                                     title.c_str(), link.c_str(), CAIRO_PDF_OUTLINE_FLAG_OPEN);
        if (k % 10 == 0)
            chapter = id;
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}
