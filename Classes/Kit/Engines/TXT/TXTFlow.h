// The reflow strategy of plain-text books, their only one: it draws a
// laid-out page through the text renderer into a pixel buffer, searches the
// file block by block, and turns points of the page view into selections,
// words and highlight rectangles. Points and rectangles exchanged with the
// views are in view points: layout pixels divided by the screen scale, the
// margins added.
#pragma once

#include "Classes/Kit/Core/PageObject.h"
#include "Classes/Kit/Engines/Base/DocStrategy.h"
#include "Classes/Kit/Engines/TXT/TXTDocPageData.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/VELM/VELMEngine.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMKTXTEngine;
class ISimpleBlockProcessor;
class IXEKTextRenderer;

class CMKTXTFlow : public CMKDocFlow {
public:
    // The renderer and processor stay the engine's.
    CMKTXTFlow(IXEKTextRenderer* renderer, ISimpleBlockProcessor* processor, uint32_t total, uint32_t encoding);

    pf::CImage getPageImage(CMKDocPageData* pageData) override;
    // The page's pixels (a page buffer the caller frees with
    // CMKPageBuffer::Free) and their size; null for another descriptor, a
    // size no buffer may have or a failed drawing.
    uint8_t* getPageImageBytes(CMKDocPageData* pageData, int* width, int* height);
    bool renderPageWithDev(__EK_BITMAPBUFFER_DEV* device, const CMKTXTPage* page);

    // One block per call from "offset" (see the engine); a match that runs
    // into the next block is found in this call, and only once.
    void searchingFor(const pf::CValue& search) override;
    // "Current": the page descriptor (an object value holding a
    // CMKDocPageData), "text": the text to mark.
    pf::CValue getRectsfromPosition(const pf::CValue& position) override;
    std::shared_ptr<std::vector<pf::CRect>> getSearchResultRectsFromData(const pf::CValue& data,
                                                                         CMKDocPageData* pageData);

    std::shared_ptr<CMKPageTextObject> hitTestByLine(CMKDocPageData* pageData, pf::CPoint start,
                                                     pf::CPoint end) override;
    std::shared_ptr<CMKPageTextObject> selectTextFromPageStart(CMKDocPageData* pageData, pf::CPoint end) override;
    std::shared_ptr<CMKPageTextObject> selectTextToPageEnd(CMKDocPageData* pageData, pf::CPoint start) override;
    std::shared_ptr<CMKPageTextObject> getWordByPoint(CMKDocPageData* pageData, pf::CPoint point, pf::CPoint* start,
                                                      pf::CPoint* end, bool selectAll) override;

    uint32_t stringEncoding() const { return _eStringEncoding; }

private:
    CMKTXTEngine* Engine() const;
    // One drawing pass over the characters of a processor slot (all of them
    // when both slots have one font); false when the device refuses the
    // buffer.
    bool DrawSlot(__EK_BITMAPBUFFER_DEV* device, const CMKTXTPage& page, int slot, const XEKTextColor& ink);
    std::shared_ptr<CMKPageTextObject> Word(const CMKTXTPage& page, pf::CPoint point, pf::CPoint* start,
                                            pf::CPoint* end);
    std::shared_ptr<CMKPageTextObject> AllLines(const CMKTXTPage& page, pf::CPoint* start, pf::CPoint* end);

    IXEKTextRenderer* _pTextRenderer;
    ISimpleBlockProcessor* _pProcesser;
    uint32_t _eStringEncoding;
};
