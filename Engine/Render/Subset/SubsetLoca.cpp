/*
 * Answers where a source glyph's data lies and writes the offset list of the output font. The
 * source format is kept apart from the output format, so GetRange still decodes correctly after
 * SetFormat has switched the output to long offsets.
 */
#include "Engine/Render/Subset/SubsetLoca.h"

void CSubsetLoca::Read(const CByteSpan& table, int16_t indexToLocFormat, uint16_t numGlyphs)
{
    m_source = table;
    m_sourceFormat = indexToLocFormat;
    m_format = indexToLocFormat;
    m_numGlyphs = numGlyphs;
    m_offsets.clear();
}

bool CSubsetLoca::GetRange(uint32_t glyph, uint32_t glyfLength, uint32_t* start, uint32_t* end) const
{
    *start = *end = 0;
    if (glyph >= m_numGlyphs)
        return false;
    uint32_t a, b;
    // A range needs the glyph's entry and the next one. Short entries hold half the offset: for
    // glyph 5, entries 50 and 80 at bytes 10 and 12 give the range 100 to 160.
    if (m_sourceFormat == 0) {
        if (!m_source.Has(2 * static_cast<size_t>(glyph), 4))
            return false;
        a = 2u * m_source.U16BE(2 * static_cast<size_t>(glyph));
        b = 2u * m_source.U16BE(2 * static_cast<size_t>(glyph) + 2);
    } else {
        if (!m_source.Has(4 * static_cast<size_t>(glyph), 8))
            return false;
        a = m_source.U32BE(4 * static_cast<size_t>(glyph));
        b = m_source.U32BE(4 * static_cast<size_t>(glyph) + 4);
    }
    if (b < a || b > glyfLength)
        return false;
    *start = a;
    *end = b;
    return true;
}

int CSubsetLoca::Build()
{
    m_data.clear();
    if (m_format == 0) {
        m_data.reserve(2 * m_offsets.size() + 2);
        // Halving is lossless only for even offsets up to 0x1FFFE; BuildOutput chooses the long
        // format otherwise.
        for (uint32_t o : m_offsets)
            PutU16(m_data, o / 2);
        while (m_data.size() % 4 != 0)
            m_data.push_back(0);
    } else {
        m_data.reserve(4 * m_offsets.size());
        for (uint32_t o : m_offsets)
            PutU32(m_data, o);
    }
    return 0;
}
