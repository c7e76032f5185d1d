#include "Classes/Kit/Core/DefaultFonts.h"

// The build reads this table too (cmake/ResourceFolder.cmake, as it reads the
// resource fonts' table) and links each source under its file name into the
// build's "Resource/DefaultFonts/": keep one row per line in exactly this
// form. A serif face for Latin text, and the one installed face that covers
// Chinese.
const ResourceFontRow kMKDefaultFontRows[] = {
    {L"DefaultAnsiFontName", L"DroidSerif-Regular.ttf", false, "truetype/dejavu/DejaVuSerif.ttf"},
    {L"DefaultGBKFontName", L"DroidSansFallback.ttf", false, "truetype/wqy/wqy-zenhei.ttc"},
};

const size_t kMKDefaultFontRowCount = sizeof kMKDefaultFontRows / sizeof kMKDefaultFontRows[0];
