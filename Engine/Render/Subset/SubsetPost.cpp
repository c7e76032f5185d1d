/*
 * Reads the fixed 32-byte part of the PostScript table and writes it back under version 3.0. Any
 * glyph name data behind it is left out, as it would describe the source's glyph numbering.
 */
#include "Engine/Render/Subset/SubsetPost.h"

void CSubsetPost::Read(const CByteSpan& t)
{
    m_version = t.U32BE(0);
    m_italicAngle = static_cast<int32_t>(t.U32BE(4));
    m_underlinePosition = t.I16BE(8);
    m_underlineThickness = t.I16BE(10);
    m_isFixedPitch = t.U32BE(12);
    m_minMemType42 = t.U32BE(16);
    m_maxMemType42 = t.U32BE(20);
    m_minMemType1 = t.U32BE(24);
    m_maxMemType1 = t.U32BE(28);
}

int CSubsetPost::Build()
{
    m_data.clear();
    m_data.reserve(32);
    // The source version is not reused: another version could promise name data that is not
    // written.
    PutU32(m_data, 0x00030000);
    PutU32(m_data, static_cast<uint32_t>(m_italicAngle));
    PutU16(m_data, static_cast<uint16_t>(m_underlinePosition));
    PutU16(m_data, static_cast<uint16_t>(m_underlineThickness));
    for (uint32_t v : {m_isFixedPitch, m_minMemType42, m_maxMemType42, m_minMemType1, m_maxMemType1})
        PutU32(m_data, v);
    return 0;
}
