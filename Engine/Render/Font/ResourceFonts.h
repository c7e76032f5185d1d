// The resource font folder ("Resource/Font/" below the engine's resource
// directory): which font name the registry maps to which file there, and which
// free font installed on the system the build links in under that file name.
#pragma once

#include <cstddef>

struct ResourceFontRow {
    const wchar_t* name; // font name as documents and the reader ask for it
    const wchar_t* file; // file name inside the resource font folder
    bool standardName;   // one of the standard PDF font names
    const char* source;  // the installed free font, below /usr/share/fonts/
};

// Typesetting fonts first, then the standard names.
extern const ResourceFontRow kResourceFontRows[];
extern const size_t kResourceFontRowCount;

// The resource folder's path below the engine's resource directory.
constexpr const wchar_t* kResourceFontFolder = L"Resource/Font/";
