// The page descriptor of a reflowed VELM page: besides the page number, the
// reflow positions (paragraph and element) of its first and last element.
#pragma once

#include "Classes/Kit/Core/DocPageData.h"
#include "Classes/Kit/Core/FlowPosition.h"

#include <cstdint>
#include <memory>
#include <optional>

// What the layout of a reflow page answered: its rows, its first and last
// positions and whether it ends at a break or at either end of the story.
struct CMKFlowRenderResult {
    uint32_t nRowCount = 0;
    CMKFlowPosition posStart;
    CMKFlowPosition posEnd;
    bool bPageBreak = false;
    bool bDocBegin = false;
    bool bDocEnd = false;
    bool operator==(const CMKFlowRenderResult&) const = default;
};

class CMKVELMDocPageData : public CMKDocPageData {
public:
    CMKVELMDocPageData() = default;
    // A copy of source as CMKDocPageData::initWithPageData makes one (every
    // value it does not copy zero), with the reflow positions.
    static std::shared_ptr<CMKVELMDocPageData> initWithPageData(const CMKDocPageData* source)
    {
        auto made = std::shared_ptr<CMKVELMDocPageData>(new CMKVELMDocPageData(CZero{}));
        made->copyDatafrom(source);
        return made;
    }

    const CMKFlowPosition& posStart() const { return m_posStart; }
    void setPosStart(const CMKFlowPosition& v) { m_posStart = v; }
    const CMKFlowPosition& posEnd() const { return m_posEnd; }
    void setPosEnd(const CMKFlowPosition& v) { m_posEnd = v; }

    // The last layout of the page; absent until one was made.
    const std::optional<CMKFlowRenderResult>& renderResult() const { return m_renderResult; }
    void setRenderResult(std::optional<CMKFlowRenderResult> v) { m_renderResult = v; }

    void copyDatafrom(const CMKDocPageData* source) override
    {
        CMKDocPageData::copyDatafrom(source);
        const auto* flow = dynamic_cast<const CMKVELMDocPageData*>(source);
        m_posStart = flow != nullptr ? flow->m_posStart : CMKFlowPosition();
        m_posEnd = flow != nullptr ? flow->m_posEnd : CMKFlowPosition();
        m_renderResult = flow != nullptr ? flow->m_renderResult : std::nullopt;
    }

private:
    explicit CMKVELMDocPageData(CZero zero) : CMKDocPageData(zero) {}

    CMKFlowPosition m_posStart;
    CMKFlowPosition m_posEnd;
    std::optional<CMKFlowRenderResult> m_renderResult;
};
