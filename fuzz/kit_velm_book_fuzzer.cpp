// Whole VELM books opened through the reading kit's VELM engine. The input
// is cut into the parts of a small book (fuzz/KitVelmBookInput.h), packed
// and written to a file, and opened without a password and with "u": the
// reading mode, information and custom items, the cover, the catalog built
// whole on the calling thread, positions from fractions and from page
// descriptors, the media under a grid of points (videos written to the
// caches folder and removed again), the fixed pages and the reflow pages
// (fuzz/KitVelmFlowDrive.h), then a catalog thread started and the book
// closed while it may still run. The engines are started once.
//
// No crash, no leak, no thread left running after a close, no catalog of
// more titles than the book has pages.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "Classes/Kit/Engines/Base/DocCatalog.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/KitVelmBookInput.h"
#include "fuzz/KitVelmFixedDrive.h"
#include "fuzz/KitVelmFlowDrive.h"

namespace ORVIA_UNITY_ID {

namespace {

// The process's scratch folder: the book file, and the container whose
// caches take extracted videos.
const std::string& KitFuzzFolder()
{
    static const std::string folder = [] {
        const std::string made =
            std::filesystem::temp_directory_path().string() + "/orvia-kit-velm-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(made + "/home");
        setenv("ORVIA_HOME", (made + "/home").c_str(), 1);
        XEKInitialize(L"/nonexistent-resources/", nullptr, nullptr);
        return made;
    }();
    return folder;
}

void DrivePositions(CMKVELMEngine& engine, const std::string& input)
{
    const pf::CValue position = pf::CValue::Dictionary();
    const float fractions[] = {0.0f, 0.5f, 1.0f, -3.0f, 7.5f, static_cast<float>(input.size() % 97) / 13.0f};
    for (float fraction : fractions) {
        if (engine.getPosfromPercent(fraction, position)) {
            const int64_t page = position.Get(u"page").AsInteger();
            FUZZ_CHECK(page >= 1 && page <= engine.totalNumber());
        }
    }
    auto data = std::make_shared<CMKVELMDocPageData>();
    for (int32_t page : {1, 2, engine.totalNumber(), engine.totalNumber() + 1, -5}) {
        data->setNPageNumber(page);
        engine.getPositionfromData(data.get(), position);
        engine.gotoPosition(data.get(), pf::CValue::Dictionary({{u"page", pf::CValue::Text(u"2")}}));
    }
}

void DriveMedia(CMKVELMEngine& engine)
{
    auto data = std::make_shared<CMKVELMDocPageData>();
    data->setRcPage(pf::MakeRect(0, 0, 150, 210));
    const int32_t pages = std::min(engine.totalNumber(), 2);
    for (int32_t page = 1; page <= pages; ++page) {
        data->setNPageNumber(page);
        for (int x = 0; x <= 150; x += 25) {
            for (int y = 0; y <= 210; y += 35) {
                const pf::CPoint point = pf::MakePoint(x, y);
                const pf::CValue hit = engine.hitTestObject(data.get(), point);
                if (!hit.IsNull())
                    FUZZ_CHECK(hit.Get(u"type").AsInteger() == 1 || hit.Get(u"type").AsInteger() == 2);
                engine.hitTestObjectBox(data.get(), point);
                if (const std::optional<std::string> file = engine.createVideoDataFile(data.get(), point)) {
                    FUZZ_CHECK(file->rfind(KitFuzzFolder() + "/home/", 0) == 0);
                    std::filesystem::remove(*file);
                }
            }
        }
        FUZZ_CHECK(!engine.isParsedPage(page));
    }
}

void DriveBook(const std::u16string& path, const std::optional<std::u16string>& code, const std::string& input)
{
    {
        CMKVELMEngine engine;
        const int32_t opened = engine.openBookfromPath(path, code);
        FUZZ_CHECK(opened == kMKOpenFailed || opened == kMKOpened || opened == kMKOpenNeedsPassword);
        if (opened != kMKOpened) {
            FUZZ_CHECK(engine.xekDoc() == nullptr);
            engine.closeBook();
            return;
        }
        FuzzGatePassed();
        FUZZ_CHECK(engine.hasFixedStrategy());
        FUZZ_CHECK(engine.getCurrentStrategy() == kMKStrategyFixed || engine.hasReflowStrategy());
        const pf::CValue info = pf::CValue::Dictionary();
        engine.getDocInfo(info);
        FUZZ_CHECK(info.Get(u"number").AsInteger() == engine.totalNumber());
        engine.getCoverData();
        engine.createDocCatalog();
        if (const std::shared_ptr<CMKDocCatalog> catalog = engine.getDocCatalog()) {
            catalog->getOutline();
            FUZZ_CHECK(catalog->titleCount() <= static_cast<size_t>(engine.totalNumber()));
            catalog->getCatalogTextByPercent(0.5f);
        }
        DrivePositions(engine, input);
        DriveMedia(engine);
        KitFixedDrive(engine, input);
        KitFlowDrive(engine, input);
        engine.closeBook();
    }
    // A second open whose catalog thread may still be walking at the close.
    CMKVELMEngine engine;
    if (engine.openBookfromPath(path, code) == kMKOpened) {
        engine.performOutlineInBackground();
        engine.closeBook();
        FUZZ_CHECK(engine.eGenerateOutLine() != kMKCatalogGenerating);
        FUZZ_CHECK(engine.getDocCatalog() == nullptr);
    }
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::vector<uint8_t> bytes = KitVelmBookBytes(input);
    if (bytes.empty())
        return 0;
    const std::string path = KitFuzzFolder() + "/book.velm";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    DriveBook(pf::FromUTF8(path), std::nullopt, input);
    DriveBook(pf::FromUTF8(path), std::u16string(u"u"), input);
    std::filesystem::remove(path);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
