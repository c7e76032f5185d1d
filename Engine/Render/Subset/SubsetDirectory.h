// The sfnt offset table and table directory: read from the source font and
// rebuilt for the subset font.
#pragma once

#include "Engine/Render/Subset/SubsetBytes.h"

#include <map>

class CSubsetOffsetTable {
public:
    uint32_t sfntVersion = 0;
    uint16_t numTables = 0;
    uint16_t searchRange = 0;
    uint16_t entrySelector = 0;
    uint16_t rangeShift = 0;

    // Sets numTables and the binary-search fields for n tables.
    void SetTableCount(uint16_t n);
    void Write(std::vector<uint8_t>& out) const;
};

struct SubsetTableRecord {
    uint32_t tag = 0;
    uint32_t checksum = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

class CSubsetDirectory {
public:
    void Clear() { m_records.clear(); }
    bool IsEmpty() const { return m_records.empty(); }
    // Reads numTables records at `start` (the offset table of the font in
    // use); a repeated tag keeps the last record. False when the records do
    // not lie inside the font.
    bool Read(const CByteSpan& font, size_t start, CSubsetOffsetTable* offsetTable);
    const SubsetTableRecord* Find(uint32_t tag) const;
    SubsetTableRecord* Find(uint32_t tag);
    // The table's bytes; false when the font lacks the table or its record
    // points outside the font.
    bool TableSpan(const CByteSpan& font, uint32_t tag, CByteSpan* out) const;
    const std::map<uint32_t, SubsetTableRecord>& Records() const { return m_records; }

private:
    std::map<uint32_t, SubsetTableRecord> m_records;
};

// Sum of the bytes as big-endian 32-bit words, the last one padded with zeros.
uint32_t SubsetChecksum(const uint8_t* data, size_t length);
