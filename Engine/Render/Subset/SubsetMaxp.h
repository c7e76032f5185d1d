// The maximum profile: copied from the source with the output glyph count.
#pragma once

#include "Engine/Render/Subset/SubsetBytes.h"
#include "Engine/Render/Subset/SubsetTable.h"

class CSubsetMaxp : public CSubsetTable {
public:
    void Read(const CByteSpan& table);
    int Build() override;

    uint16_t GetNumGlyphs() const { return m_fields[0]; }
    void SetNumGlyphs(uint16_t n) { m_fields[0] = n; }

private:
    uint32_t m_version = 0;
    uint16_t m_fields[14] = {}; // numGlyphs to maxComponentDepth
};
