// The kit's two default fonts: the names they are registered under with the
// engines, their files in the kit bundle's "Resource/DefaultFonts/", and the
// free fonts installed on the system that the build links in under those
// file names (the resource fonts' row form, ResourceFonts.h).
#pragma once

#include "Engine/Render/Font/ResourceFonts.h"

#include <cstddef>

// The Latin font first, then the Chinese one.
extern const ResourceFontRow kMKDefaultFontRows[];
extern const size_t kMKDefaultFontRowCount;
constexpr size_t kMKDefaultAnsiFontRow = 0;
constexpr size_t kMKDefaultGBFontRow = 1;
