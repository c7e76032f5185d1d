// Reading view snapshots against PNG files our own code made earlier
// (tests/data/Classes/Kit/Views; ORVIA_UPDATE_SNAPSHOTS=1 writes them anew).
#pragma once

#include "Platform/Graphics/Image.h"
#include "support/render/PageCompare.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

namespace kitviews {

inline ::testing::AssertionResult MatchesGolden(const pf::CImage& image, const std::string& name)
{
    if (!image.IsValid())
        return ::testing::AssertionFailure() << "no picture for " << name;
    cairo_surface_t* s = image.Surface();
    cairo_surface_flush(s);
    const ColourPicture picture = ColourOf(cairo_image_surface_get_data(s), image.PixelWidth(), image.PixelHeight(),
                                           cairo_image_surface_get_stride(s));
    return MatchesSnapshot(picture, std::string(ORVIA_TEST_DATA_DIR) + "/Classes/Kit/Views/" + name + ".png");
}

} // namespace kitviews
