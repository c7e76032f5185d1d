// Glyph locations: ranges of source glyphs inside 'glyf', and the output
// offsets of the glyphs written.
#pragma once

#include "Engine/Render/Subset/SubsetBytes.h"
#include "Engine/Render/Subset/SubsetTable.h"

class CSubsetLoca : public CSubsetTable {
public:
    void Read(const CByteSpan& table, int16_t indexToLocFormat, uint16_t numGlyphs);
    int Build() override;

    // The glyph's byte range in a 'glyf' table of glyfLength bytes; false
    // (an empty range) for a glyph outside the font, a range running
    // backwards, or entries or data outside their tables.
    bool GetRange(uint32_t glyph, uint32_t glyfLength, uint32_t* start, uint32_t* end) const;

    int16_t GetFormat() const { return m_format; }
    void SetFormat(int16_t format) { m_format = format; }
    // Output offsets: one per output glyph, then the end of the last glyph.
    void SetOutputOffsets(std::vector<uint32_t> offsets) { m_offsets = std::move(offsets); }

private:
    CByteSpan m_source;
    int16_t m_sourceFormat = 0;
    int16_t m_format = 0;
    uint16_t m_numGlyphs = 0;
    std::vector<uint32_t> m_offsets;
};
