// Reader of a font's 'GSUB' table, limited to what vertical writing needs: the
// single substitutions (lookup type 1) of one feature, typically "vert".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

// One single-substitution subtable as read. Covered glyph j is replaced by
// substitute j; both lists always have the same length. A format-1 subtable
// keeps its delta as well, and its substitutes are the covered glyphs plus the
// delta (modulo 65536), so consumers need not tell the two formats apart.
struct GsubLookupResult {
    int nLookupType = 1;
    int nDelta = 0;
    std::vector<uint32_t> coveredGlyphs;
    std::vector<uint32_t> substitutes;
};

class CGsubTable {
public:
    CGsubTable();
    ~CGsubTable();
    CGsubTable(const CGsubTable&) = delete;
    CGsubTable& operator=(const CGsubTable&) = delete;

    // Loads the face's 'GSUB' table; a face without one leaves the reader empty.
    void Load(FT_Face face);
    // Takes a copy of table bytes the caller already has.
    void LoadBytes(const uint8_t* data, size_t length);

    // Collects the single substitutions of the feature. The script and
    // language tags do not restrict the search. Always 0: the outcome is the
    // result list (empty when nothing was found).
    int Init(const char* scriptTag, const char* languageTag, const char* featureTag);

    const std::vector<std::unique_ptr<GsubLookupResult>>& GetLookupResults() const { return m_results; }
    const std::vector<uint16_t>& GetSelectedLookups() const { return m_selectedLookups; }

    // The substitute of a glyph: results are tried in order and the first one
    // that replaces it by a different glyph wins. True when any result covers
    // the glyph; *substitute is the glyph itself when none replaces it.
    bool Substitute(uint32_t glyph, uint32_t* substitute) const;

    // A font has at most 65535 glyphs; coverage tables claiming far more (huge
    // or repeated ranges in a damaged font) are cut here.
    static constexpr size_t kMaxCollectedGlyphs = size_t(1) << 20;

private:
    void ReadFeature(const uint8_t featureTag[4]);
    void ReadLookups();
    void ReadSingleSubst(size_t offset);
    void ReadCoverage(size_t offset, std::vector<uint32_t>& glyphs);

    bool Has(size_t offset, size_t length) const;
    uint16_t U16(size_t offset) const;

    std::unique_ptr<uint8_t[]> m_table;
    size_t m_length = 0;
    uint16_t m_scriptListOffset = 0;
    uint16_t m_featureListOffset = 0;
    uint16_t m_lookupListOffset = 0;
    std::vector<uint16_t> m_selectedLookups;
    std::vector<std::unique_ptr<GsubLookupResult>> m_results;
    size_t m_collected = 0;
};
