// The font header: copied from the source except the bounding box, which
// becomes the box of the glyphs actually written, and the magic number,
// which is the format's constant.
#pragma once

#include "Engine/Render/Subset/SubsetBytes.h"
#include "Engine/Render/Subset/SubsetTable.h"

class CSubsetHead : public CSubsetTable {
public:
    void Read(const CByteSpan& table);
    int Build() override;

    int16_t GetIndexToLocFormat() const { return m_indexToLocFormat; }
    void SetIndexToLocFormat(int16_t format) { m_indexToLocFormat = format; }
    void SetBoundingBox(int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax);

private:
    uint32_t m_version = 0;
    uint32_t m_fontRevision = 0;
    uint32_t m_checkSumAdjustment = 0;
    uint16_t m_flags = 0;
    uint16_t m_unitsPerEm = 0;
    uint8_t m_created[8] = {};
    uint8_t m_modified[8] = {};
    int16_t m_xMin = 0, m_yMin = 0, m_xMax = 0, m_yMax = 0;
    uint16_t m_macStyle = 0;
    uint16_t m_lowestRecPPEM = 0;
    int16_t m_fontDirectionHint = 0;
    int16_t m_indexToLocFormat = 0;
    int16_t m_glyphDataFormat = 0;
};
