/*
 * Reads the naming table into records that own their text, then writes a new table with freshly
 * computed string offsets. Filtering and the replacement of the PostScript name happen in Read, so
 * Build writes the records as they stand.
 */
#include "Engine/Render/Subset/SubsetName.h"

#include <algorithm>

namespace {
constexpr uint16_t kNamePlatformWindows = 3;
constexpr uint16_t kPostScriptName = 6;
constexpr uint8_t kSubsetMark[4] = {'N', '-', 'N', '-'};
} // namespace

void CSubsetName::Read(const CByteSpan& t)
{
    m_records.clear();
    m_format = t.U16BE(0);
    uint16_t count = t.U16BE(2);
    size_t storage = t.U16BE(4);
    size_t kept = 0; // output string offsets are 16-bit
    for (uint16_t i = 0; i < count; ++i) {
        size_t r = 6 + 12 * static_cast<size_t>(i);
        if (!t.Has(r, 12))
            break;
        if (t.U16BE(r) != kNamePlatformWindows)
            continue;
        Record rec;
        rec.platform = t.U16BE(r);
        rec.encoding = t.U16BE(r + 2);
        rec.language = t.U16BE(r + 4);
        rec.nameId = t.U16BE(r + 6);
        size_t length = t.U16BE(r + 8);
        size_t offset = storage + t.U16BE(r + 10);
        // kept adds up the accepted lengths. With 65000 bytes kept, a 600-byte string is dropped,
        // but a later one of 500 bytes still fits.
        if (!t.Has(offset, length) || kept + length > 0xFFFF)
            continue; // outside the table, or beyond what the output can address
        kept += length;
        if (rec.nameId == kPostScriptName) {
            // The length is kept and the rest zeroed: a 20-byte name becomes the four mark bytes
            // and 16 zeros, a 2-byte name just the first two mark bytes.
            rec.text.assign(length, 0);
            std::copy_n(kSubsetMark, std::min<size_t>(length, 4), rec.text.begin());
        } else {
            const CByteSpan text = t.Sub(offset, length);
            rec.text.assign(text.begin(), text.end());
        }
        m_records.push_back(std::move(rec));
    }
}

int CSubsetName::Build()
{
    m_data.clear();
    size_t count = m_records.size();
    PutU16(m_data, m_format);
    PutU16(m_data, static_cast<uint32_t>(count));
    PutU16(m_data, static_cast<uint32_t>(6 + 12 * count));
    // Offsets count from the start of the string area. The second loop must write the texts in
    // this same order, or the records would point at the wrong strings.
    uint32_t offset = 0;
    for (const Record& r : m_records) {
        PutU16(m_data, r.platform);
        PutU16(m_data, r.encoding);
        PutU16(m_data, r.language);
        PutU16(m_data, r.nameId);
        PutU16(m_data, static_cast<uint32_t>(r.text.size()));
        PutU16(m_data, offset);
        offset += static_cast<uint32_t>(r.text.size());
    }
    for (const Record& r : m_records)
        PutBytes(m_data, r.text.data(), r.text.size());
    return 0;
}
