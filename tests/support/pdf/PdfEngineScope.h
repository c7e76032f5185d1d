// Starts the PDF engine for one test with the given resource root (a folder
// that holds "Resource/", ending with '/') and shuts it down afterwards,
// dropping every engine-wide table so the next test loads its own.
#pragma once

#include <string>

#include "Engine/PDF/Core/EngineGlobals.h"

class PdfEngineScope {
public:
    explicit PdfEngineScope(const std::string& root)
    {
        std::wstring wide(root.begin(), root.end());
        DPKInit(wide.c_str());
    }
    PdfEngineScope(const PdfEngineScope&) = delete;
    PdfEngineScope& operator=(const PdfEngineScope&) = delete;
    ~PdfEngineScope()
    {
        DPKShutdownGlobals();
        DPKDestroy();
    }
};

// The build's resource root: the folder above ORVIA_RESOURCE_DIR.
#define ORVIA_PDF_RESOURCE_ROOT ORVIA_RESOURCE_DIR "/../"
