// Start-up of the PDF engine for the font targets: once per process, over the
// build's resource folder, so that predefined CMaps named by usecmap and the
// code tables are there.
#pragma once

#include <cstring>
#include <string>

#include "Engine/PDF/Core/EngineGlobals.h"

inline void StartPdfFontEngineOnce()
{
    static const bool started = [] {
        const char* root = ORVIA_RESOURCE_DIR "/../";
        std::wstring wide(root, root + std::strlen(root));
        DPKInit(wide.c_str());
        return true;
    }();
    (void)started;
}
