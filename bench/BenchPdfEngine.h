// The PDF engine started on the build's resource folder (the CMaps, the
// DeviceCMYK table). The engine keeps the folder of its first start until
// its last stop, and several pairs hold it started until the program ends:
// a start without a folder by one of them would leave every later pair that
// needs a resource (PdfCMapDecode, CmykClutConvert) without it, depending
// only on the order the pairs run in.
#pragma once

#include <string>

#include "Engine/PDF/Core/EngineEntry.h"

inline int BenchStartPdfEngine()
{
    const std::string root = ORVIA_RESOURCE_DIR "/../";
    const std::wstring wide(root.begin(), root.end());
    return DPKInit(wide.c_str());
}
