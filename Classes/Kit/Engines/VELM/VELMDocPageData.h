// The page descriptor of a reflowed VELM page: besides the page number, the
// reflow positions (paragraph and element) of its first and last element.
#pragma once

#include "Classes/Kit/Core/DocPageData.h"

#include <cstdint>

struct CMKFlowPosition {
    uint32_t nParaIndex = 0;
    uint32_t nElemIndex = 0;
    bool operator==(const CMKFlowPosition&) const = default;
};

class CMKVELMDocPageData : public CMKDocPageData {
public:
    const CMKFlowPosition& posStart() const { return m_posStart; }
    void setPosStart(const CMKFlowPosition& v) { m_posStart = v; }
    const CMKFlowPosition& posEnd() const { return m_posEnd; }
    void setPosEnd(const CMKFlowPosition& v) { m_posEnd = v; }

    void copyDatafrom(const CMKDocPageData* source) override
    {
        CMKDocPageData::copyDatafrom(source);
        const auto* flow = dynamic_cast<const CMKVELMDocPageData*>(source);
        m_posStart = flow != nullptr ? flow->m_posStart : CMKFlowPosition();
        m_posEnd = flow != nullptr ? flow->m_posEnd : CMKFlowPosition();
    }

private:
    CMKFlowPosition m_posStart;
    CMKFlowPosition m_posEnd;
};
