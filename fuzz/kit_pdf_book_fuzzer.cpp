// Whole PDF books opened through the reading kit's PDF engine, without a
// password and with "user": information, the catalog built and stopped,
// pages 1-3 rendered small and as parts at zoom 4 under each crop type, a
// search page by page, a word picked and a line selected at a grid of
// points, and positions from fractions. The engine is started once.
//
// No crash, no unbounded allocation, no image for a page outside the book,
// no catalog of more titles than the book has pages.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Engines/Base/DocCatalog.h"
#include "Classes/Kit/Engines/PDF/PDFEngine.h"
#include "Platform/Foundation/Text.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfEngineStart.h"

namespace ORVIA_UNITY_ID {

namespace {

const std::string& KitPdfFuzzFolder()
{
    static const std::string folder = [] {
        const std::string made =
            std::filesystem::temp_directory_path().string() + "/orvia-kit-pdf-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(made + "/home");
        setenv("ORVIA_HOME", (made + "/home").c_str(), 1);
        StartPdfEngineOnce();
        return made;
    }();
    return folder;
}

// A page's whole image and a part of it at zoom 4 under one crop type.
void KitPdfDrivePage(CMKPDFEngine& engine, int32_t page, int32_t cropType)
{
    CMKBookCropsInfo crops;
    crops.setECropsType(cropType);
    crops.setIsParityEnabled(page % 2 == 0);
    crops.setRcCropsOdd(pf::MakeRect(10, -300, 200, 250));
    crops.setRcCropsEven(pf::MakeRect(-5, -50, 90, 40));
    engine.setCropsInfo(&crops);
    auto data = std::make_shared<CMKDocPageData>();
    data->setNPageNumber(page);
    data->setRcPage(pf::MakeRect(0, 0, 60, 80));
    int width = 0, height = 0;
    uint8_t* pixels = engine.getPageImageBytes(data.get(), &width, &height);
    FUZZ_CHECK(pixels == nullptr || (width > 0 && height > 0 && width <= 240 && height <= 320));
    FUZZ_CHECK(pixels == nullptr || (page >= 1 && page <= int64_t(engine.totalPageNumber())));
    CMKPageBuffer::Free(pixels);
    data->setRcPage(pf::MakeRect(0, 0, 240, 320));
    data->setBDrawPart(true);
    data->setRcPart(pf::MakeRect(100, 150, 40, 30));
    pixels = engine.getPageImageBytes(data.get(), &width, &height);
    FUZZ_CHECK(pixels == nullptr || (width > 0 && width <= 160 && height > 0 && height <= 120));
    CMKPageBuffer::Free(pixels);
    engine.getPageSizeToView(page, pf::MakeRect(0, 0, 60, 80), cropType % 2);
    engine.setCropsInfo(nullptr);
}

void KitPdfDriveText(CMKPDFEngine& engine, int32_t page, const std::string& input)
{
    CMKPDFFixed* fixed = engine.pdfFixed();
    if (fixed == nullptr)
        return;
    auto data = std::make_shared<CMKDocPageData>();
    data->setNPageNumber(page);
    data->setRcPage(pf::MakeRect(0, 0, 100, 140));
    for (int x = 0; x <= 100; x += 20) {
        for (int y = 0; y <= 140; y += 28) {
            pf::CPoint start, end;
            fixed->getWordByPoint(data.get(), pf::MakePoint(x, y), &start, &end, false);
            start = pf::MakePoint(x, y);
            end = pf::MakePoint(100 - x, 140 - y);
            fixed->hitTestByLine(data.get(), &start, &end);
        }
    }
    pf::CPoint start, end;
    fixed->getWordByPoint(data.get(), pf::MakePoint(0, 0), &start, &end, true);
    fixed->setDocZoomScale(data.get());
    const pf::CValue search = pf::CValue::Dictionary();
    search.Set(u"title", pf::CValue::TextUTF8(input.size() > 3 ? input.substr(input.size() - 3) : "a"));
    search.Set(u"page", pf::CValue::Integer(page));
    fixed->searchingFor(search);
    const int64_t next = search.Get(u"page").AsInteger();
    FUZZ_CHECK(next >= 1 && next <= std::max<int64_t>(engine.totalPageNumber(), 1));
}

void KitPdfDriveBook(const std::u16string& path, const std::optional<std::u16string>& code, const std::string& input)
{
    CMKPDFEngine engine;
    const int32_t opened = engine.openBookfromPath(path, code);
    FUZZ_CHECK(opened == kMKOpenFailed || opened == kMKOpened || opened == kMKOpenNeedsPassword);
    if (opened != kMKOpened) {
        engine.closeBook();
        return;
    }
    FuzzGatePassed();
    const pf::CValue info = pf::CValue::Dictionary();
    engine.getDocInfo(info);
    FUZZ_CHECK(info.Get(u"number").AsInteger() == int64_t(engine.totalPageNumber()));
    engine.createDocCatalog();
    if (const std::shared_ptr<CMKDocCatalog> catalog = engine.getDocCatalog()) {
        catalog->getOutline();
        FUZZ_CHECK(catalog->titleCount() <= engine.totalPageNumber());
    }
    for (int32_t page = 0; page <= 3; ++page) {
        for (int32_t crop = 0; crop <= 2; ++crop)
            KitPdfDrivePage(engine, page, crop);
        KitPdfDriveText(engine, page, input);
    }
    const pf::CValue position = pf::CValue::Dictionary();
    for (float fraction : {0.0f, 0.5f, 1.0f, -2.0f, 9.0f})
        engine.getPosfromPercent(fraction, position);
    // A catalog thread that may still run at the close.
    engine.performOutlineInBackground();
    engine.closeBook();
    FUZZ_CHECK(engine.getDocCatalog() == nullptr);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = KitPdfFuzzFolder() + "/book.pdf";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::string input(reinterpret_cast<const char*>(data), size);
    KitPdfDriveBook(pf::FromUTF8(path), std::nullopt, input);
    KitPdfDriveBook(pf::FromUTF8(path), std::u16string(u"user"), input);
    std::filesystem::remove(path);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
