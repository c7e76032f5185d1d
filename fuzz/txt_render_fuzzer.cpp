// A TXT book from any bytes through the reading kit's TXT engine as the front
// end renders it: the coding detected, its first two pages laid out at 200 by
// 240 px with the resource fonts in both slots ("Arial" for most characters,
// "SimHei" for wide ones) and drawn into page buffers, a pass a slot.
//
// Every page starts where the last one ended, moves on, stays inside the
// file, its glyph origins are numbers and it draws.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Classes/Kit/Engines/TXT/TXTFlow.h"
#include "Engine/Set/EngineSet.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 240;

const std::string& TxtRenderFolder()
{
    static const std::string folder = [] {
        const std::string made =
            std::filesystem::temp_directory_path().string() + "/orvia-txt-render-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(made + "/home");
        setenv("ORVIA_HOME", (made + "/home").c_str(), 1);
        const std::string root = ORVIA_RESOURCE_DIR "/../";
        // Started for the life of the process, as the kit keeps it.
        if (EngineSetStart(std::wstring(root.begin(), root.end()).c_str(), nullptr) != 0) {
            std::fprintf(stderr, "txt_render: the engines do not start\n");
            std::abort();
        }
        XEKRegisterFont(L"DefaultGBKFontName", L"" ORVIA_RESOURCE_DIR "/DefaultFonts/DroidSansFallback.ttf");
        // Pages in pixels, as the front end draws them: a screen of scale 1.
        pf::CDeviceFacts device = pf::CurrentDevice();
        device.screenScale = 1;
        pf::SetCurrentDevice(device);
        const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
        settings->setNMarginX(10);
        settings->setNMarginY(10);
        settings->setDefaultGBFontFileName(u"SimHei");
        return made;
    }();
    return folder;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::string path = TxtRenderFolder() + "/book.txt";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CMKTXTEngine engine;
    if (engine.openBookfromPath(pf::FromUTF8(path)) != kMKOpened)
        return 0;
    engine.setFlowScale(static_cast<float>(12.5 / CMKTXTEngine::kBaseFontSize));
    engine.updateBookSettings();
    engine.setAnsiFont(u"Arial");
    auto at = std::make_shared<CMKTXTDocPageData>();
    at->setRcPage(pf::MakeRect(0, 0, kWidth, kHeight));
    at->setStartOffset(engine.fileStartPos());
    at->setCurrentOffset(engine.fileStartPos());
    for (int number = 0; number < 2 && engine.canPageNext(at.get()); ++number) {
        std::shared_ptr<CMKTXTDocPageData> page = engine.getPageDownPageData(at.get());
        if (page == nullptr)
            break;
        FUZZ_CHECK(page->startOffset() == std::max(at->currentOffset(), engine.fileStartPos()));
        FUZZ_CHECK(page->currentOffset() > page->startOffset());
        FUZZ_CHECK(page->currentOffset() <= engine.totalFileLength());
        FUZZ_CHECK(page->pageTextData() != nullptr);
        for (const __MP_CHARINFO& record : page->pageTextData()->charInfoVec)
            FUZZ_CHECK(std::isfinite(record.x) && std::isfinite(record.y));
        int width = 0, height = 0;
        uint8_t* pixels = engine.txtFlow()->getPageImageBytes(page.get(), &width, &height);
        FUZZ_CHECK(pixels != nullptr && width == kWidth && height == kHeight);
        CMKPageBuffer::Free(pixels);
        FuzzGatePassed();
        at = page;
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
