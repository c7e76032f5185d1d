#include "Engine/Render/Subset/SubsetHead.h"

void CSubsetHead::Read(const CSubsetSpan& t)
{
    m_version = t.U32(0);
    m_fontRevision = t.U32(4);
    m_checkSumAdjustment = t.U32(8);
    m_magicNumber = t.U32(12);
    m_flags = t.U16(16);
    m_unitsPerEm = t.U16(18);
    for (int i = 0; i < 8; ++i) {
        m_created[i] = t.U8(20 + static_cast<size_t>(i));
        m_modified[i] = t.U8(28 + static_cast<size_t>(i));
    }
    m_xMin = t.I16(36);
    m_yMin = t.I16(38);
    m_xMax = t.I16(40);
    m_yMax = t.I16(42);
    m_macStyle = t.U16(44);
    m_lowestRecPPEM = t.U16(46);
    m_fontDirectionHint = t.I16(48);
    m_indexToLocFormat = t.I16(50);
    m_glyphDataFormat = t.I16(52);
}

void CSubsetHead::SetBoundingBox(int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax)
{
    m_xMin = xMin;
    m_yMin = yMin;
    m_xMax = xMax;
    m_yMax = yMax;
}

int CSubsetHead::Build()
{
    m_data.clear();
    m_data.reserve(54);
    PutU32(m_data, m_version);
    PutU32(m_data, m_fontRevision);
    PutU32(m_data, m_checkSumAdjustment);
    PutU32(m_data, m_magicNumber);
    PutU16(m_data, m_flags);
    PutU16(m_data, m_unitsPerEm);
    PutBytes(m_data, m_created, 8);
    PutBytes(m_data, m_modified, 8);
    PutU16(m_data, static_cast<uint16_t>(m_xMin));
    PutU16(m_data, static_cast<uint16_t>(m_yMin));
    PutU16(m_data, static_cast<uint16_t>(m_xMax));
    PutU16(m_data, static_cast<uint16_t>(m_yMax));
    PutU16(m_data, m_macStyle);
    PutU16(m_data, m_lowestRecPPEM);
    PutU16(m_data, static_cast<uint16_t>(m_fontDirectionHint));
    PutU16(m_data, static_cast<uint16_t>(m_indexToLocFormat));
    PutU16(m_data, static_cast<uint16_t>(m_glyphDataFormat));
    return 0;
}
