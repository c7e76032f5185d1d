// The fixed pages of a fuzzed VELM book through the reading kit: every page
// (the first two) drawn whole into a small buffer and as a part at zoom 4
// under each crop type with parity on, a search for a word of the input, a
// word pick and a range selection at a grid of points, and mark rectangles,
// texts and points from reference positions whose indexes lie beyond their
// runs. Buffers stay within the sizes asked for and every page is given
// back.
#pragma once

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "Classes/Annotation/AnnotationObject.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Classes/Kit/Engines/VELM/VELMFixed.h"
#include "Platform/Foundation/Text.h"
#include "fuzz/FuzzTarget.h"

inline std::u16string KitFixedWordOf(const std::string& input)
{
    std::string word;
    for (char c : input) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0)
            word.push_back(c);
        else if (!word.empty())
            break;
        if (word.size() >= 8)
            break;
    }
    return pf::FromUTF8(word.empty() ? "a" : word);
}

inline void KitFixedDrawPage(CMKVELMFixed& fixed, int32_t page, const std::string& input)
{
    const double seed = static_cast<double>(input.size() % 50);
    for (int32_t type = 0; type <= 2; ++type) {
        CMKBookCropsInfo crops;
        crops.setECropsType(type);
        crops.setIsParityEnabled(true);
        crops.setRcCropsOdd(pf::MakeRect(seed, seed / 2, 100 - seed, 150));
        crops.setRcCropsEven(pf::MakeRect(-seed, 0, 80, 300 - seed * 7));
        fixed.setCropsInfo(&crops);
        auto whole = std::make_shared<CMKVELMDocPageData>();
        whole->setNPageNumber(page);
        whole->setRcPage(pf::MakeRect(0, 0, 30, 40));
        const CMKPageBuffer small = fixed.getPageImageBytes(whole.get());
        // The screen's scale 2 at most doubles the view.
        FUZZ_CHECK(!small || (small.Width() <= 61 && small.Height() <= 81));
        auto part = std::make_shared<CMKVELMDocPageData>();
        part->setNPageNumber(page);
        part->setRcPage(pf::MakeRect(0, 0, 120, 160));
        part->setBDrawPart(true);
        part->setRcPart(pf::MakeRect(10 + seed, 20, 40, 30));
        const CMKPageBuffer piece = fixed.getPageImageBytes(part.get());
        FUZZ_CHECK(!piece || (piece.Width() <= 80 && piece.Height() <= 60));
    }
    fixed.setCropsInfo(nullptr);
}

inline void KitFixedSelect(CMKVELMEngine& engine, CMKVELMFixed& fixed, int32_t page)
{
    auto data = std::make_shared<CMKVELMDocPageData>();
    data->setNPageNumber(page);
    data->setRcPage(pf::MakeRect(0, 0, 150, 210));
    for (int x = 5; x <= 150; x += 36) {
        for (int y = 5; y <= 210; y += 51) {
            pf::CPoint start, end;
            fixed.getWordByPoint(data.get(), pf::MakePoint(x, y), &start, &end, false);
            fixed.hitTestByLine(data.get(), pf::MakePoint(x, y), pf::MakePoint(150 - x, 210 - y));
        }
    }
    fixed.getWordByPoint(data.get(), pf::MakePoint(10, 10), nullptr, nullptr, true);
    fixed.selectTextFromPageStart(data.get(), pf::MakePoint(75, 100));
    fixed.selectTextToPageEnd(data.get(), pf::MakePoint(75, 100));
    // References as stored annotations may hold them: object IDs and
    // indexes that name nothing on the page.
    const uint32_t ids[] = {0, 1, 101, 111, 0x7FFFFFFF, 0xFFFFFFFF};
    for (uint32_t id : ids) {
        auto mark = std::make_shared<CMKAnnHighlightObject>();
        auto reference = std::make_shared<CMKRefContentObject>();
        reference->setStartPos(std::make_shared<CMKRefPosObject>(id, page, 3, 0, 0));
        reference->setEndPos(std::make_shared<CMKRefPosObject>(id, page + 1, 0xFFFFFFF0u, 7, 0xFFFFFFFFu));
        mark->setRefObject(reference);
        engine.getRectsfromRefContent(reference.get(), nullptr, data.get(), nullptr);
        engine.getContentTextforAnnObject(mark);
        engine.getPosfromRefPosObject(reference->endPos().get());
        engine.getRefElemObjIndex({static_cast<int32_t>(id), 0xFFFFFFFFu, 0xFFFFFFFFu}, page);
    }
}

inline void KitFixedDrive(CMKVELMEngine& engine, const std::string& input)
{
    auto* fixed = dynamic_cast<CMKVELMFixed*>(engine.fixedStrategy());
    if (fixed == nullptr)
        return;
    engine.setCurrentStrategy(kMKStrategyFixed);
    const int32_t pages = std::min(engine.totalNumber(), 2);
    for (int32_t page = 1; page <= pages; ++page) {
        KitFixedDrawPage(*fixed, page, input);
        KitFixedSelect(engine, *fixed, page);
        FUZZ_CHECK(!engine.isParsedPage(page));
    }
    pf::CValue search = pf::CValue::Dictionary({{u"title", pf::CValue::Text(KitFixedWordOf(input))}});
    for (int n = 0; n < 3 && !search.Get(u"isEnd").AsBool(); ++n) {
        fixed->searchingFor(search);
        FUZZ_CHECK(!search.Get(u"page").IsNull());
    }
}
