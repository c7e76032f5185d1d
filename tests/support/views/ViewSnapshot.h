// A view's picture against a PNG file our own code made earlier
// (ORVIA_UPDATE_SNAPSHOTS=1 writes them anew), for the screens' golden
// tests. Header only: the support library links no platform views.
#pragma once

#include "Platform/Graphics/Image.h"
#include "support/render/PageCompare.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

inline ::testing::AssertionResult MatchesViewSnapshot(const pf::CImage& image, const std::string& path)
{
    if (!image.IsValid())
        return ::testing::AssertionFailure() << "no picture for " << path;
    cairo_surface_t* s = image.Surface();
    cairo_surface_flush(s);
    return MatchesSnapshot(ColourOf(cairo_image_surface_get_data(s), image.PixelWidth(), image.PixelHeight(),
                                    cairo_image_surface_get_stride(s)),
                           path);
}
