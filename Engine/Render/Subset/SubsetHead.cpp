/*
 * Parses the 54-byte font header into fields and writes it back in the same order. Between Read
 * and Build, the subsetter replaces the bounding box and the 'loca' format, so both setters have
 * to run before Build to have an effect.
 */
#include "Engine/Render/Subset/SubsetHead.h"

namespace {

// The same in every font; a damaged source's value is not carried over.
constexpr uint32_t kMagicNumber = 0x5F0F3CF5;

} // namespace

void CSubsetHead::Read(const CByteSpan& t)
{
    // Bytes 12 to 15, the magic number, are skipped here because Build writes the constant
    // instead.
    m_version = t.U32BE(0);
    m_fontRevision = t.U32BE(4);
    m_checkSumAdjustment = t.U32BE(8);
    m_flags = t.U16BE(16);
    m_unitsPerEm = t.U16BE(18);
    for (int i = 0; i < 8; ++i) {
        // The two dates are copied as raw bytes, since nothing here needs their value.
        m_created[i] = t.U8(20 + static_cast<size_t>(i));
        m_modified[i] = t.U8(28 + static_cast<size_t>(i));
    }
    m_xMin = t.I16BE(36);
    m_yMin = t.I16BE(38);
    m_xMax = t.I16BE(40);
    m_yMax = t.I16BE(42);
    m_macStyle = t.U16BE(44);
    m_lowestRecPPEM = t.U16BE(46);
    m_fontDirectionHint = t.I16BE(48);
    m_indexToLocFormat = t.I16BE(50);
    m_glyphDataFormat = t.I16BE(52);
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
    // Clearing first lets Build run again without appending to earlier output.
    m_data.clear();
    m_data.reserve(54);
    PutU32(m_data, m_version);
    PutU32(m_data, m_fontRevision);
    PutU32(m_data, m_checkSumAdjustment);
    PutU32(m_data, kMagicNumber);
    PutU16(m_data, m_flags);
    PutU16(m_data, m_unitsPerEm);
    PutBytes(m_data, m_created, 8);
    PutBytes(m_data, m_modified, 8);
    // The casts to unsigned keep the two's complement bits: -200 is written as 0xFF38.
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
