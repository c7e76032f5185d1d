// Horizontal metrics: the source metrics are looked up per glyph; the output
// holds three place-holder metrics and one long metric per output glyph.
#pragma once

#include "Engine/Render/Subset/SubsetBytes.h"
#include "Engine/Render/Subset/SubsetTable.h"

struct SubsetMetric {
    uint16_t advance = 0;
    int16_t lsb = 0;
};

class CSubsetHmtx : public CSubsetTable {
public:
    void Read(const CByteSpan& table, uint16_t numberOfHMetrics, uint16_t numGlyphs);
    int Build() override;

    SubsetMetric GetSourceMetric(uint32_t glyph) const;
    void AppendMetric(uint32_t glyph) { m_output.push_back(GetSourceMetric(glyph)); }
    void ClearOutput() { m_output.clear(); }
    size_t GetOutputCount() const { return m_output.size(); }

private:
    CByteSpan m_source;
    uint16_t m_numberOfHMetrics = 0;
    uint16_t m_numGlyphs = 0;
    std::vector<SubsetMetric> m_output;
};
