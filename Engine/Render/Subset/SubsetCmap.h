// The source font's Windows character maps, used to find the glyph of a
// character; the subset font itself carries no character map.
#pragma once

#include "Engine/Render/Subset/SubsetBytes.h"
#include "Engine/Render/Subset/SubsetTable.h"

#include <memory>

// Reader of one character-map subtable, searched as the published formats
// define them. Format 14 holds variation sequences and maps nothing here.
class CSubsetCmapSubtable {
public:
    CSubsetCmapSubtable(uint16_t format, const CByteSpan& data) : m_format(format), m_data(data) {}
    uint16_t GetFormat() const { return m_format; }
    // The glyph of a code, 0 when the subtable has none.
    uint32_t Lookup(uint32_t code) const;

private:
    uint32_t LookupFormat2(uint32_t code) const;
    uint32_t LookupFormat4(uint32_t code) const;
    uint32_t LookupFormat10(uint32_t code) const;
    uint32_t LookupFormat12(uint32_t code) const;

    uint16_t m_format;
    CByteSpan m_data; // from the subtable's start to the end of 'cmap'
};

class CSubsetCmap : public CSubsetTable {
public:
    struct Encoding {
        uint16_t platform = 0;
        uint16_t encoding = 0;
        uint32_t offset = 0;
        std::unique_ptr<CSubsetCmapSubtable> reader; // null for other formats
    };

    // False when the map has no platform-3 record or none of a known format;
    // the records found are kept either way.
    bool Read(const CByteSpan& table);
    // The first nonzero glyph from the (3, 1) and (3, 3) records in order.
    uint32_t Lookup(uint32_t character) const;
    size_t GetReaderCount() const;

private:
    uint16_t m_version = 0;
    std::vector<Encoding> m_encodings;
};
