// A TXT book from any bytes: decoded as a book file is (encoding guessed,
// line ends made uniform), its first two pages laid out at 200 by 240 px and
// drawn into a page buffer through the text renderer.
//
// Every page starts where the last one ended, holds at least one character
// and no more than the text has left, and its glyph origins are numbers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/TXT/TxtFile.h"
#include "Engine/TXT/TxtRender.h"
#include "Engine/VELM/Binding/EngineStart.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 240;

CTxtRender& Renderer()
{
    static CTxtRender* render = [] {
        auto* made = new CTxtRender();
        TxtRenderOptions options;
        options.pageWidth = kWidth;
        options.pageHeight = kHeight;
        options.fontSize = 12;
        const std::string root = ORVIA_RESOURCE_DIR "/../";
        // Started for the life of the process, as the renderer is kept.
        if (XEKInitialize(std::wstring(root.begin(), root.end()).c_str(), nullptr, nullptr) != 0) {
            std::fprintf(stderr, "txt_render: the VELM engine does not start\n");
            std::abort();
        }
        std::string error;
        if (made->Open(options, &error) != 0) {
            std::fprintf(stderr, "txt_render: %s\n", error.c_str());
            std::abort();
        }
        return made;
    }();
    return *render;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    CTxtRender& render = Renderer();
    CWideString text;
    FUZZ_CHECK(DecodeTxtBytes(data, size, text, nullptr));
    render.SetText(text);
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFFFFFFFF);
    __EK_BITMAPBUFFER_DEV buffer{kWidth, kHeight, kBitmapFormatOpaque, kWidth * 4, 96,
                                 reinterpret_cast<unsigned char*>(pixels.data())};
    size_t start = 0;
    for (int number = 0; number < 2 && start < render.TextLength(); ++number) {
        TxtPage page;
        std::string error;
        if (render.LayoutPage(start, page, &error) != 0)
            break;
        FUZZ_CHECK(page.start == start);
        FUZZ_CHECK(page.count >= 1 && page.count <= render.TextLength() - start);
        for (const __MP_CHARINFO& record : page.records)
            FUZZ_CHECK(std::isfinite(record.x) && std::isfinite(record.y));
        FUZZ_CHECK(render.DrawPage(page, buffer, &error) == 0);
        FuzzGatePassed();
        start += page.count;
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
