// The EPUB engine's start-up for the EPUB fuzz targets: once per process,
// with the fuzzers' scratch folder as its working folder.
#pragma once

#include <string>

#include "Engine/EPUB/EngineEntry.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"

inline void StartEpubEngineOnce()
{
    static const bool started = [] {
        const std::wstring work = WidePath(FuzzScratchFolder());
        return InitEPKEngine(L"/", work.c_str(), nullptr) == 0;
    }();
    FUZZ_CHECK(started);
}
