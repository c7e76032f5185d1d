/*
 * Parses the 36-byte horizontal header and writes it back. The metric count read here tells the
 * 'hmtx' reader where its long entries end, so this table is read first; before Build the count is
 * replaced by the output's glyph count.
 */
#include "Engine/Render/Subset/SubsetHhea.h"

void CSubsetHhea::Read(const CByteSpan& t)
{
    m_version = t.U32BE(0);
    m_ascender = t.I16BE(4);
    m_descender = t.I16BE(6);
    m_lineGap = t.I16BE(8);
    m_advanceWidthMax = t.U16BE(10);
    m_minLeftSideBearing = t.I16BE(12);
    m_minRightSideBearing = t.I16BE(14);
    m_xMaxExtent = t.I16BE(16);
    m_caretSlopeRise = t.I16BE(18);
    m_caretSlopeRun = t.I16BE(20);
    m_caretOffset = t.I16BE(22);
    for (int i = 0; i < 4; ++i)
        m_reserved[i] = t.I16BE(24 + 2 * static_cast<size_t>(i));
    m_metricDataFormat = t.I16BE(32);
    m_numberOfHMetrics = t.U16BE(34);
}

int CSubsetHhea::Build()
{
    m_data.clear();
    m_data.reserve(36);
    PutU32(m_data, m_version);
    for (int16_t v : {m_ascender, m_descender, m_lineGap})
        PutU16(m_data, static_cast<uint16_t>(v));
    PutU16(m_data, m_advanceWidthMax);
    for (int16_t v : {m_minLeftSideBearing, m_minRightSideBearing, m_xMaxExtent, m_caretSlopeRise, m_caretSlopeRun})
        PutU16(m_data, static_cast<uint16_t>(v));
    // These ten bytes must still be written, or the metric format and count after them would move
    // from offsets 32 and 34.
    for (int i = 0; i < 5; ++i) // caretOffset and the four reserved words
        PutU16(m_data, 0);
    PutU16(m_data, static_cast<uint16_t>(m_metricDataFormat));
    PutU16(m_data, m_numberOfHMetrics);
    return 0;
}
