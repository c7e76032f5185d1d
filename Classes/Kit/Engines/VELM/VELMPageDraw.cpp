#include "Classes/Kit/Engines/VELM/VELMPageDraw.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/VELMEngine.h"

#include <cmath>

namespace {

constexpr double kMillimetresPerInch = 25.4;
// The zoom of a render request is against this resolution.
constexpr int kRequestDpi = 96;

} // namespace

bool MKDrawVelmPage(IXEKPage& page, int dpi, CMKPageBlock& pixels, __EK_BITMAPBUFFER_DEV& buffer, std::string& why)
{
    CDoubleRect box;
    if (page.GetPageBox(1, &box) != EngineResult::kOk) {
        why = "has no page box";
        return false;
    }
    const double pixelsPerUnit = page.GetUnit() / kMillimetresPerInch * dpi;
    // A box laid out at a pixel size comes back through single-precision
    // millimetres a few thousandths of a pixel over or under, depending on
    // how the compiler evaluated it: a page asked for at 400 wide must not
    // grow to 401, so the rounding up forgives less than a hundredth.
    constexpr double kLayoutSlack = 0.01;
    const double w = std::ceil((box.right - box.left) * pixelsPerUnit - kLayoutSlack);
    const double h = std::ceil((box.bottom - box.top) * pixelsPerUnit - kLayoutSlack);
    if (!(w >= 1 && h >= 1)) {
        why = "is not drawn: its page box is empty";
        return false;
    }
    if (const std::string refusal = MKPagePixelsRefusal(w, h); !refusal.empty()) {
        why = "is not drawn: " + refusal;
        return false;
    }
    const int width = static_cast<int>(w);
    const int height = static_cast<int>(h);
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    unsigned char* memory = pixels.Reserve(bytes);
    if (memory == nullptr) {
        why = "is not drawn: out of memory";
        return false;
    }
    buffer = __EK_BITMAPBUFFER_DEV{width, height, kBitmapFormatOpaque, width * 4, kRequestDpi, memory};
    if (!pixels.IsWhite(bytes))
        FillOpaqueWhite(buffer);
    pixels.SetWhite(0);
    __EK_RENDEROPTION option;
    option.nDevType = kTargetBitmapBuffer;
    option.pDevTarget = &buffer;
    option.rcView = __EK_BOX{box.left, box.top, box.right, box.bottom};
    option.dScaleX = option.dScaleY = static_cast<double>(dpi) / kRequestDpi;
    // Screen pages: smoothed glyph and path edges and filtered images, as
    // the other formats draw theirs; without them text comes out in hard
    // one-bit glyphs.
    option.nRenderFlags =
        CDrawDevice::kFlagFilterBitmaps | CDrawDevice::kFlagAntiAlias | CDrawDevice::kFlagPathAntiAlias;
    // The page names itself in the request: the document draws the page
    // already held here.
    const int drawn = page.Render(&option, nullptr);
    if (drawn != EngineResult::kOk) {
        why = "could not be drawn (code " + std::to_string(drawn) + ")";
        return false;
    }
    return true;
}
