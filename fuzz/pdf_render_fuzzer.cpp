// A hostile PDF file drawn as pages are drawn: pages 1 and 2, each whole at
// the scale that fits it into a 128 x 128 buffer, through the document's
// render entry. Absurd boxes, units and nesting must end in
// bounded time and memory.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/IDPKPage.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfEngineStart.h"
#include "support/pdf/MemoryFileOp.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kSide = 128;
constexpr int kPages = 2;

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartPdfEngineOnce();
    MemoryFileOp file(std::vector<uint8_t>(data, data + size));
    CDPKDoc document;
    if (document.OpenFromFileOp(&file, 0, 0) != 1)
        return 0;
    FuzzGatePassed();
    document.SetCacheLimit(2);
    std::vector<uint32_t> pixels(kSide * kSide);
    const int pages = std::min(document.GetPageCount(), kPages);
    for (int n = 1; n <= pages; ++n) {
        IDPKPage* page = document.GetPage(n);
        if (page == nullptr)
            continue;
        DPKRect box;
        page->GetBox(kDPKBoxVisibleSize, &box);
        const double width = box.right - box.left;
        const double height = box.top - box.bottom;
        const double unit = page->GetUserScale() * 72;
        const double scale = std::min(kSide / width, kSide / height) * unit;
        if (std::isfinite(scale) && scale > 0) {
            std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
            __EK_BITMAPBUFFER_DEV buffer{kSide,     kSide, kBitmapFormatOpaque,
                                         kSide * 4, 72,    reinterpret_cast<unsigned char*>(pixels.data())};
            DPKRenderRequest request;
            request.page = n;
            request.target = &buffer;
            request.left = box.left;
            request.bottom = box.bottom;
            request.right = box.right;
            request.top = box.top;
            request.xScale = request.yScale = scale;
            document.RenderPage(&request, nullptr);
            // Once more from the recorded items.
            request.xScale = request.yScale = scale / 2;
            document.RenderPage(&request, nullptr);
        }
        document.ReleasePage(page, 0);
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
