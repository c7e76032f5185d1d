/*
 * Keeps the version and fourteen 16-bit fields as an array; the first, the glyph count, bounds
 * 'loca' and 'hmtx' lookups.
 */
#include "Engine/Render/Subset/SubsetMaxp.h"

void CSubsetMaxp::Read(const CByteSpan& t)
{
    m_version = t.U32BE(0);
    for (size_t i = 0; i < 14; ++i)
        m_fields[i] = t.U16BE(4 + 2 * i);
}

int CSubsetMaxp::Build()
{
    m_data.clear();
    m_data.reserve(32);
    PutU32(m_data, m_version);
    for (uint16_t v : m_fields)
        PutU16(m_data, v);
    return 0;
}
