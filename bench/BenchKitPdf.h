// A corpus PDF opened by the reading kit's PDF engine as the reading screen
// opens it, the kit's stores in a scratch home of the process; nil when the
// book does not open.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "BenchPdfEngine.h"
#include "Classes/Kit/Engines/PDF/PDFEngine.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"

inline std::unique_ptr<CMKPDFEngine> BenchOpenKitPdf(const std::string& path)
{
    static ScratchFolder home;
    setenv("ORVIA_HOME", home.Path().c_str(), 1);
    BenchStartPdfEngine();
    auto engine = std::make_unique<CMKPDFEngine>();
    engine->setDocType(kMKDocPDF);
    if (engine->openBookfromPath(pf::FromUTF8(path)) != kMKOpened)
        return nullptr;
    return engine;
}
