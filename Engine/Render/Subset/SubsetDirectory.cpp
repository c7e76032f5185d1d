/*
 * Reads the table directory of an sfnt font, finds tables by tag, and produces the header fields
 * and checksums for a new font. Read fills both the offset table and the record map, and TableSpan
 * then turns a record into bytes after checking it against the font. The map is ordered by tag, so
 * walking Records() gives ascending tags.
 */
#include "Engine/Render/Subset/SubsetDirectory.h"

#include <bit>
#include <cstring>

void CSubsetOffsetTable::SetTableCount(uint16_t n)
{
    numTables = n;
    uint16_t power = 1, log2 = 0;
    // Finds the largest power of two not above n. For 10 tables, power is 8 and log2 is 3, so
    // searchRange is 128, entrySelector 3 and rangeShift 160 - 128 = 32.
    while (n != 0 && static_cast<uint32_t>(power) * 2 <= n) {
        power = static_cast<uint16_t>(power * 2);
        ++log2;
    }
    if (n == 0) {
        power = 0;
        log2 = 0;
    }
    searchRange = static_cast<uint16_t>(16 * power);
    entrySelector = log2;
    rangeShift = static_cast<uint16_t>(16 * n - searchRange);
}

void CSubsetOffsetTable::Write(std::vector<uint8_t>& out) const
{
    PutU32(out, sfntVersion);
    PutU16(out, numTables);
    PutU16(out, searchRange);
    PutU16(out, entrySelector);
    PutU16(out, rangeShift);
}

bool CSubsetDirectory::Read(const CByteSpan& font, size_t start, CSubsetOffsetTable* offsetTable)
{
    m_records.clear();
    if (!font.Has(start, 12))
        return false;
    offsetTable->sfntVersion = font.U32BE(start);
    offsetTable->numTables = font.U16BE(start + 4);
    offsetTable->searchRange = font.U16BE(start + 6);
    offsetTable->entrySelector = font.U16BE(start + 8);
    offsetTable->rangeShift = font.U16BE(start + 10);
    size_t n = offsetTable->numTables;
    // All records are checked before the first is read, so a failure leaves the map empty,
    // although offsetTable has already been filled.
    if (!font.Has(start + 12, 16 * n))
        return false;
    for (size_t i = 0; i < n; ++i) {
        size_t r = start + 12 + 16 * i;
        SubsetTableRecord rec{font.U32BE(r), font.U32BE(r + 4), font.U32BE(r + 8), font.U32BE(r + 12)};
        m_records[rec.tag] = rec;
    }
    return true;
}

const SubsetTableRecord* CSubsetDirectory::Find(uint32_t tag) const
{
    auto it = m_records.find(tag);
    return it == m_records.end() ? nullptr : &it->second;
}

SubsetTableRecord* CSubsetDirectory::Find(uint32_t tag)
{
    auto it = m_records.find(tag);
    return it == m_records.end() ? nullptr : &it->second;
}

bool CSubsetDirectory::TableSpan(const CByteSpan& font, uint32_t tag, CByteSpan* out) const
{
    *out = {};
    const SubsetTableRecord* rec = Find(tag);
    if (!rec || !font.Has(rec->offset, rec->length))
        return false;
    *out = font.Sub(rec->offset, rec->length);
    return true;
}

uint32_t SubsetChecksum(const uint8_t* data, size_t length)
{
    // A plain loop over whole words, which the compiler vectorises: the glyph
    // data of a large subset is megabytes.
    uint32_t sum = 0;
    const size_t whole = length / 4 * 4;
    for (size_t i = 0; i < whole; i += 4) {
        // memcpy allows data at any alignment, where a cast pointer would not. The sum wraps
        // modulo 2^32.
        uint32_t word;
        std::memcpy(&word, data + i, 4);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap32(word);
        sum += word;
    }
    uint32_t last = 0; // the last word, padded with zeros
    // Leftover bytes fill the word from the top: a single trailing 0x80 adds 0x80000000.
    for (size_t i = whole; i < length; ++i)
        last |= uint32_t(data[i]) << (8 * (3 - (i - whole)));
    return sum + last;
}
