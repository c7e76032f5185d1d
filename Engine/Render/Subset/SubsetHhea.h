// The horizontal header: copied from the source with the caret offset and
// reserved words cleared and one long metric per output glyph.
#pragma once

#include "Engine/Render/Subset/SubsetBytes.h"
#include "Engine/Render/Subset/SubsetTable.h"

class CSubsetHhea : public CSubsetTable {
public:
    void Read(const CByteSpan& table);
    int Build() override;

    uint16_t GetNumberOfHMetrics() const { return m_numberOfHMetrics; }
    void SetNumberOfHMetrics(uint16_t n) { m_numberOfHMetrics = n; }

private:
    uint32_t m_version = 0;
    int16_t m_ascender = 0, m_descender = 0, m_lineGap = 0;
    uint16_t m_advanceWidthMax = 0;
    int16_t m_minLeftSideBearing = 0, m_minRightSideBearing = 0, m_xMaxExtent = 0;
    int16_t m_caretSlopeRise = 0, m_caretSlopeRun = 0, m_caretOffset = 0;
    int16_t m_reserved[4] = {};
    int16_t m_metricDataFormat = 0;
    uint16_t m_numberOfHMetrics = 0;
};
