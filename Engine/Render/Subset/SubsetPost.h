// The PostScript table, always written as version 3.0: no glyph names.
#pragma once

#include "Engine/Render/Subset/SubsetBytes.h"
#include "Engine/Render/Subset/SubsetTable.h"

class CSubsetPost : public CSubsetTable {
public:
    void Read(const CByteSpan& table);
    int Build() override;

private:
    uint32_t m_version = 0;
    int32_t m_italicAngle = 0;
    int16_t m_underlinePosition = 0;
    int16_t m_underlineThickness = 0;
    uint32_t m_isFixedPitch = 0;
    uint32_t m_minMemType42 = 0, m_maxMemType42 = 0, m_minMemType1 = 0, m_maxMemType1 = 0;
};
