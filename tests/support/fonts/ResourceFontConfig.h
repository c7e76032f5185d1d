// Points fontconfig at the build's configuration of the resource fonts
// (FONTCONFIG_FILE), so that text drawn by a test looks the same on every
// machine. Call before anything in the process asks fontconfig; the test
// executables define ORVIA_RESOURCE_DIR.
#pragma once

#include <cstdlib>
#include <string>

inline void UseResourceFontConfig()
{
    const std::string file = std::string(ORVIA_RESOURCE_DIR) + "/fonts.conf";
    setenv("FONTCONFIG_FILE", file.c_str(), 1);
}
