// The PDF engine's start-up for the PDF fuzz targets: once per process, with
// no resource root, so that the window streams run under the file mutex as
// in the engine.
#pragma once

#include "Engine/PDF/Core/EngineGlobals.h"

inline void StartPdfEngineOnce()
{
    static const bool started = [] {
        DPKInit(nullptr);
        return true;
    }();
    (void)started;
}
