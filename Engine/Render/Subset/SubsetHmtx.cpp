/*
 * Looks up a source glyph's advance and left side bearing, collects them in output order, and
 * writes them as long metrics behind fixed place-holders.
 */
#include "Engine/Render/Subset/SubsetHmtx.h"

namespace {
constexpr uint16_t kPlaceholderAdvance = 256;
constexpr int16_t kPlaceholderLsb = 2;
// Has to equal CSubsetGlyf::kFirstOutputGlyph, because BuildOutput announces that many metrics
// plus one per glyph record.
constexpr int kPlaceholders = 3;
} // namespace

void CSubsetHmtx::Read(const CByteSpan& table, uint16_t numberOfHMetrics, uint16_t numGlyphs)
{
    m_source = table;
    m_numberOfHMetrics = numberOfHMetrics;
    m_numGlyphs = numGlyphs;
    m_output.clear();
}

// Metrics the table is too short to hold read as 0.
SubsetMetric CSubsetHmtx::GetSourceMetric(uint32_t glyph) const
{
    SubsetMetric m;
    if (glyph < m_numberOfHMetrics) {
        m.advance = m_source.U16BE(4 * static_cast<size_t>(glyph));
        m.lsb = m_source.I16BE(4 * static_cast<size_t>(glyph) + 2);
    } else if (glyph < m_numGlyphs) {
        // Glyphs past the long metrics share the last advance and store just a bearing. With 3
        // long metrics, glyph 5 takes its advance at byte 8 and its bearing at 12 + 2 * 2 = 16.
        // The test keeps the subtraction from wrapping when there are none.
        if (m_numberOfHMetrics > 0)
            m.advance = m_source.U16BE(4 * (static_cast<size_t>(m_numberOfHMetrics) - 1));
        m.lsb = m_source.I16BE(4 * static_cast<size_t>(m_numberOfHMetrics) +
                               2 * (static_cast<size_t>(glyph) - m_numberOfHMetrics));
    }
    return m;
}

int CSubsetHmtx::Build()
{
    m_data.clear();
    m_data.reserve(4 * (kPlaceholders + m_output.size()));
    for (int i = 0; i < kPlaceholders; ++i) {
        PutU16(m_data, kPlaceholderAdvance);
        PutU16(m_data, static_cast<uint16_t>(kPlaceholderLsb));
    }
    for (const SubsetMetric& m : m_output) {
        PutU16(m_data, m.advance);
        PutU16(m_data, static_cast<uint16_t>(m.lsb));
    }
    return 0;
}
