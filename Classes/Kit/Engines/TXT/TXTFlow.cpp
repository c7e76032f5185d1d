/*
 * Turns a laid-out plain-text page into pixels. The page descriptor gives a size, which is scaled
 * to the screen; a buffer of that size gets the background from the settings and is wrapped in a
 * device, and the page's character records are drawn over it in one or two font passes. The pixels
 * then go back raw or as an image. The selected font and the text colour are state of one renderer
 * shared by all passes, so the buffer path holds the render lock from sizing to release, while
 * renderPageWithDev takes no lock itself.
 */
#include "Classes/Kit/Engines/TXT/TXTFlow.h"

#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/Lock.h"
#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Engine/Layout/Font/IMPFontEngine.h"
#include "Engine/Layout/Simple/ISimpleBlockProcessor.h"
#include "Engine/TXT/TXTEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// What the kit hands the renderer for a page: a bitmap buffer target,
// glyphs anti-aliased.
constexpr int kTxtFlowTargetBitmap = 1;
constexpr int kTxtFlowRenderFlags = 8;
constexpr float kTxtFlowIdentity[6] = {1, 0, 0, 1, 0, 0};

// A scale that is not above 1, such as 0, counts as 1, so a page is never drawn smaller than its
// size in points.
double TxtFlowScale()
{
    const double scale = pf::CurrentDevice().screenScale;
    return scale > 1 ? scale : 1;
}

} // namespace

CMKTXTFlow::CMKTXTFlow(IXEKTextRenderer* renderer, ISimpleBlockProcessor* processor, uint32_t total, uint32_t encoding)
    : _pTextRenderer(renderer), _pProcesser(processor), _eStringEncoding(encoding)
{
    // Without the cap, a total above 0x7FFFFFFF would turn negative in the cast, and searchingFor
    // compares its block end with this number to tell when it is done.
    setNTotalNumber(static_cast<int32_t>(std::min<uint32_t>(total, 0x7FFFFFFF)));
}

// Null when no engine is set or it is of another type, so callers test the result.
CMKTXTEngine* CMKTXTFlow::Engine() const { return dynamic_cast<CMKTXTEngine*>(docEngine()); }

pf::CImage CMKTXTFlow::getPageImage(CMKDocPageData* pageData)
{
    int width = 0, height = 0;
    uint8_t* pixels = getPageImageBytes(pageData, &width, &height);
    if (pixels == nullptr)
        return {};
    return CMKDocEngineBuilder::generateBMPDatafromBytes(pixels, 0, 0, width, height);
}

uint8_t* CMKTXTFlow::getPageImageBytes(CMKDocPageData* pageData, int* width, int* height)
{
    auto* txt = dynamic_cast<CMKTXTDocPageData*>(pageData);
    if (txt == nullptr)
        return nullptr;
    const std::lock_guard<CMKPlainLock> hold(CMKLock::sharedInstance()->renderPageLock());
    const double scale = TxtFlowScale();
    // The fraction of a pixel is dropped: 100.5 points at scale 3 make 301.5, hence 301 pixels.
    const int64_t w = static_cast<int64_t>(std::trunc(txt->rcPage().size.width * scale));
    const int64_t h = static_cast<int64_t>(std::trunc(txt->rcPage().size.height * scale));
    CMKPageBuffer buffer = CMKPageBuffer::Allocate(w, h);
    if (!buffer)
        return nullptr;
    // Both sizes are written before the drawing, so they can be set even when the result is null;
    // only the returned pointer tells success.
    if (width != nullptr)
        *width = buffer.Width();
    if (height != nullptr)
        *height = buffer.Height();
    CMKDocEngineBuilder::paintSettingsBackground(buffer);
    __EK_BITMAPBUFFER_DEV device{};
    CMKDocEngineBuilder::setBaseDevOption(&device, buffer.Width(), buffer.Height(), buffer.Data());
    if (!renderPageWithDev(&device, txt->pageTextData().get()))
        return nullptr;
    return buffer.Release();
}

bool CMKTXTFlow::DrawSlot(__EK_BITMAPBUFFER_DEV* device, const CMKTXTPage& page, int slot, const XEKTextColor& ink)
{
    // The pass draws with the face the renderer's font engine has selected:
    // the slot's own, so that each glyph comes from the face it was measured
    // on.
    CMKTXTEngine* engine = Engine();
    const std::wstring font = engine != nullptr ? engine->slotFontName(slot) : std::wstring();
    // With one font, or no engine to name any, this single pass has to draw every record whatever
    // its slot.
    const bool oneFont = engine == nullptr || font == engine->slotFontName(1 - slot);
    if (!font.empty() && _pTextRenderer->GetFontEngine() != nullptr)
        _pTextRenderer->GetFontEngine()->SelectFontByName(font.c_str(), engine->dFontSize(), 1, 1);
    // A result other than 0 is a refusal; EndDraw is called on that path too.
    if (_pTextRenderer->BeginDraw(kTxtFlowTargetBitmap, device, kTxtFlowIdentity, kTxtFlowRenderFlags) != 0) {
        _pTextRenderer->EndDraw();
        return false;
    }
    _pTextRenderer->SetTextColor(ink);
    __EK_POS offset;
    CMKDocEngineBuilder::getRenderOffset(&offset);
    for (const __MP_CHARINFO& record : page.charInfoVec) {
        // Tab, line feed and carriage return take up a record but have no glyph to draw.
        if (record.nChar == 9 || record.nChar == 10 || record.nChar == 13)
            continue;
        // Wide records belong to slot 1 and the others to slot 0, so over two passes each record
        // is drawn exactly once.
        if (!oneFont && (record.nWide != 0 ? 1 : 0) != slot)
            continue;
        if (_pTextRenderer->GetProcessor() == nullptr ||
            _pTextRenderer->GetProcessor()->GetLayoutEnumerator() == nullptr)
            break;
        _pTextRenderer->DrawChar(static_cast<uint32_t>(record.nChar),
                                 XEKTextPosition{offset.x + record.x, offset.y + record.y});
    }
    _pTextRenderer->EndDraw();
    return true;
}

bool CMKTXTFlow::renderPageWithDev(__EK_BITMAPBUFFER_DEV* device, const CMKTXTPage* page)
{
    if (device == nullptr || page == nullptr)
        return false;
    // A page whose lines all failed to decode holds no characters and has
    // no layout behind it: it is drawn, blank, as any empty page.
    if (page->charInfoVec.empty())
        return true;
    // Tested after the empty page, which therefore succeeds even without a renderer or layout.
    if (_pTextRenderer == nullptr || _pProcesser == nullptr || _pProcesser->GetLayoutEnumerator() == nullptr)
        return false;
    XEKTextColor ink;
    if (const std::optional<pf::CColor>& color = CMKSettingData::sharedSetting()->textColor()) {
        // Components run from 0 to 1 and are truncated, so 0.5 becomes 127. With no colour set,
        // ink keeps its default.
        ink.alpha = static_cast<int32_t>(color->alpha * 255);
        ink.red = static_cast<int32_t>(color->red * 255);
        ink.green = static_cast<int32_t>(color->green * 255);
        ink.blue = static_cast<int32_t>(color->blue * 255);
    }
    // One font for all characters draws in one pass; two take a pass each.
    // A device that refuses the buffer fails the drawing.
    CMKTXTEngine* engine = Engine();
    if (engine == nullptr || engine->slotFontName(0) == engine->slotFontName(1))
        return DrawSlot(device, *page, 1, ink);
    // If slot 0 is refused, slot 1 is not tried.
    return DrawSlot(device, *page, 0, ink) && DrawSlot(device, *page, 1, ink);
}
