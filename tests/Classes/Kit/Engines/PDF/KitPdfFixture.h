// The PDF engine started for one kit test, the kit's state in a scratch
// home, and books written into a scratch folder and opened by a new engine.
#pragma once

#include "Classes/Kit/Engines/PDF/PDFEngine.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"
#include "support/kit/KitPdfBooks.h"
#include "support/kit/KitScope.h"
#include "support/pdf/PdfEngineScope.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

class KitPdfTest : public ::testing::Test {
protected:
    // The book written as name and opened by a new engine; the open's
    // result in *result.
    std::unique_ptr<CMKPDFEngine> Open(const std::string& bytes, int32_t* result,
                                       const std::optional<std::u16string>& code = std::nullopt,
                                       const std::string& name = "book.pdf")
    {
        return OpenPath(folder.WriteFile(name, bytes), result, code);
    }
    std::unique_ptr<CMKPDFEngine> OpenPath(const std::string& path, int32_t* result,
                                           const std::optional<std::u16string>& code = std::nullopt)
    {
        auto engine = std::make_unique<CMKPDFEngine>();
        engine->setDocType(kMKDocPDF);
        *result = engine->openBookfromPath(pf::FromUTF8(path), code);
        return engine;
    }

    KitScope kit;
    PdfEngineScope pdf{ORVIA_PDF_RESOURCE_ROOT};
    ScratchFolder folder;
};

// Page 1 of the text book: 200 x 100, "Hello world, again" on a baseline at
// y 80 from x 10 (characters 5 wide at size 10).
inline PdfTestPage KitPdfTextPage(const std::string& text = "(Hello world, again) Tj")
{
    PdfTestPage page("BT /F1 10 Tf 10 80 Td " + text + " ET");
    return page;
}
