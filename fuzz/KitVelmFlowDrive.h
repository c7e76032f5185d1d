// The reflow pages of a fuzzed VELM book through the reading kit: pages laid
// out forwards and back from positions of the input at scales 0.3 and 7.0
// and spacings 100 and 51, each drawn into a small buffer, word, sentence
// and range hits at a grid of points, a search, and the rectangles of marks
// whose reflow positions lie past the book's end. Buffers stay within the
// sizes asked for, the scale within what the strategy allows, and the
// reader's settings are put back.
#pragma once

#include <memory>
#include <string>

#include "Classes/Annotation/AnnotationObject.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Classes/Kit/Engines/VELM/VELMFlow.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/KitVelmFixedDrive.h"

inline CMKFlowPosition KitFlowStartOf(const std::string& input, size_t salt)
{
    const auto byte = [&](size_t n) { return input.empty() ? 0u : static_cast<uint8_t>(input[(n + salt) % input.size()]); };
    return {byte(0) % 6u, byte(1) * 3u};
}

inline void KitFlowSelect(CMKVELMEngine& engine, CMKVELMFlow& flow, CMKVELMDocPageData* page)
{
    for (int x = 0; x <= 80; x += 27) {
        for (int y = 0; y <= 120; y += 40) {
            pf::CPoint start, end;
            flow.getWordByPoint(page, pf::MakePoint(x, y), &start, &end, false);
            flow.hitTestByLine(page, pf::MakePoint(x, y), pf::MakePoint(80 - x, 120 - y));
        }
    }
    flow.getWordByPoint(page, pf::MakePoint(1, 1), nullptr, nullptr, true);
    flow.selectTextFromPageStart(page, pf::MakePoint(40, 60));
    flow.selectTextToPageEnd(page, pf::MakePoint(40, 60));
    // Marks as stored annotations may hold them: paragraphs and elements
    // the book does not have.
    const uint32_t places[] = {0, 3, 1000, 0x7FFFFFFF, 0xFFFFFFFF};
    for (uint32_t place : places) {
        CMKAnnSimpleTextObject mark;
        mark.setNParaIndex(place);
        mark.setNElemIndex(0xFFFFFFFF - place);
        pf::CRect rect;
        engine.getRectfromAnn(&mark, page, &rect);
        CMKRefContentObject reference;
        reference.setStartPos(std::make_shared<CMKRefPosObject>(0, 1, 0, place, place));
        reference.setEndPos(std::make_shared<CMKRefPosObject>(0, 1, 0, 0xFFFFFFFF, 0xFFFFFFFF));
        engine.getRectsfromRefContent(&reference, nullptr, page, nullptr);
    }
}

inline void KitFlowPaging(CMKVELMFlow& flow, const CMKFlowPosition& start, CMKVELMEngine& engine, bool select)
{
    auto first = std::make_shared<CMKVELMDocPageData>();
    first->setRcPage(pf::MakeRect(0, 0, 80, 120));
    first->setPosStart(start);
    std::shared_ptr<CMKDocPageData> page = flow.getDocPageDatafrom(first.get(), 2);
    for (int n = 0; n < 3 && page != nullptr; ++n) {
        const CMKPageBuffer buffer = flow.getPageImageBytes(page.get());
        // The screen's scale 2 at most doubles the view.
        FUZZ_CHECK(!buffer || (buffer.Width() <= 160 && buffer.Height() <= 240));
        FUZZ_CHECK(flow.dScale() >= CMKVELMFlow::kMinScale && flow.dScale() <= CMKVELMFlow::kMaxScale);
        if (select && n == 0)
            KitFlowSelect(engine, flow, static_cast<CMKVELMDocPageData*>(page.get()));
        page = flow.getDocPageDatafrom(page.get(), 1);
    }
    for (int n = 0; n < 3 && page != nullptr; ++n)
        page = flow.getDocPageDatafrom(page.get(), 0);
}

inline void KitFlowDrive(CMKVELMEngine& engine, const std::string& input)
{
    auto* flow = dynamic_cast<CMKVELMFlow*>(engine.flowStrategy());
    if (flow == nullptr)
        return;
    engine.setCurrentStrategy(kMKStrategyReflow);
    const auto settings = CMKSettingData::sharedSetting();
    const float line = settings->lineSpace(), para = settings->paraSpace();
    const float scales[] = {0.3f, 7.0f};
    const float spacings[] = {CMKVELMFlow::kBookSpacing, 51.0f};
    size_t salt = 0;
    for (float scale : scales) {
        for (float spacing : spacings) {
            settings->setLineSpace(spacing);
            settings->setParaSpace(spacing);
            flow->setDScale(scale);
            // Selections on the first pass only: each lays its page out
            // again, several times.
            KitFlowPaging(*flow, KitFlowStartOf(input, salt), engine, salt == 0);
            ++salt;
        }
    }
    settings->setLineSpace(line);
    settings->setParaSpace(para);
    pf::CValue search = pf::CValue::Dictionary({{u"title", pf::CValue::Text(KitFixedWordOf(input))}});
    for (int n = 0; n < 3 && !search.Get(u"isEnd").AsBool(); ++n)
        flow->searchingFor(search);
    auto fixedPage = std::make_shared<CMKVELMDocPageData>();
    fixedPage->setNPageNumber(1);
    fixedPage->setRcPage(pf::MakeRect(0, 0, 80, 120));
    flow->getPageImageByPoint(fixedPage.get(), pf::MakePoint(10, 10));
    flow->getAnnObjectsfromPage(fixedPage.get());
    engine.setCurrentStrategy(kMKStrategyFixed);
}
