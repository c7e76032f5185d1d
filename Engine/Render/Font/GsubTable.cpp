#include "Engine/Render/Font/GsubTable.h"

#include <algorithm>
#include <cstring>

#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

CGsubTable::CGsubTable() = default;
CGsubTable::~CGsubTable() = default;

void CGsubTable::Load(FT_Face face)
{
    m_table.reset();
    m_length = 0;
    if (face == nullptr || !FT_IS_SFNT(face)) {
        return;
    }
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, nullptr, &length) != 0 || length == 0) {
        return;
    }
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length]);
    if (!bytes) {
        return;
    }
    if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, bytes.get(), &length) != 0) {
        return;
    }
    m_table = std::move(bytes);
    m_length = length;
}

void CGsubTable::LoadBytes(const uint8_t* data, size_t length)
{
    m_table.reset();
    m_length = 0;
    if (data == nullptr || length == 0) {
        return;
    }
    m_table.reset(new uint8_t[length]);
    std::memcpy(m_table.get(), data, length);
    m_length = length;
}

bool CGsubTable::Has(size_t offset, size_t length) const
{
    return offset <= m_length && length <= m_length - offset;
}

uint16_t CGsubTable::U16(size_t offset) const
{
    return static_cast<uint16_t>((m_table[offset] << 8) | m_table[offset + 1]);
}

int CGsubTable::Init(const char* /*scriptTag*/, const char* /*languageTag*/, const char* featureTag)
{
    if (!m_table || featureTag == nullptr || !Has(0, 10)) {
        return 0;
    }
    static const uint8_t kVersion10[4] = {0, 1, 0, 0};
    if (std::memcmp(m_table.get(), kVersion10, 4) != 0) {
        return 0;
    }
    m_scriptListOffset = U16(4);
    m_featureListOffset = U16(6);
    m_lookupListOffset = U16(8);

    uint8_t tag[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && featureTag[i] != '\0'; ++i) {
        tag[i] = static_cast<uint8_t>(featureTag[i]);
    }
    ReadFeature(tag);
    ReadLookups();
    return 0;
}

void CGsubTable::ReadFeature(const uint8_t featureTag[4])
{
    const size_t list = m_featureListOffset;
    if (!Has(list, 2)) {
        return;
    }
    const size_t count = U16(list);
    for (size_t i = 0; i < count; ++i) {
        const size_t record = list + 2 + i * 6;
        if (!Has(record, 6)) {
            return;
        }
        if (std::memcmp(m_table.get() + record, featureTag, 4) != 0) {
            continue;
        }
        const size_t feature = list + U16(record + 4);
        if (!Has(feature, 4)) {
            continue;
        }
        const size_t lookupCount = U16(feature + 2);
        if (!Has(feature + 4, lookupCount * 2)) {
            continue;
        }
        for (size_t j = 0; j < lookupCount; ++j) {
            const uint16_t index = U16(feature + 4 + j * 2);
            if (std::find(m_selectedLookups.begin(), m_selectedLookups.end(), index) == m_selectedLookups.end()) {
                m_selectedLookups.push_back(index);
            }
        }
    }
}

void CGsubTable::ReadLookups()
{
    const size_t list = m_lookupListOffset;
    if (m_selectedLookups.empty() || !Has(list, 2)) {
        return;
    }
    const size_t count = U16(list);
    for (uint16_t index : m_selectedLookups) {
        if (index >= count || !Has(list + 2 + index * 2u, 2)) {
            continue;
        }
        const size_t lookup = list + U16(list + 2 + index * 2u);
        if (!Has(lookup, 6)) {
            continue;
        }
        if (U16(lookup) != 1) {
            continue;
        }
        const size_t subTableCount = U16(lookup + 4);
        if (!Has(lookup + 6, subTableCount * 2)) {
            continue;
        }
        for (size_t s = 0; s < subTableCount; ++s) {
            ReadSingleSubst(lookup + U16(lookup + 6 + s * 2));
        }
    }
}

void CGsubTable::ReadSingleSubst(size_t offset)
{
    if (!Has(offset, 6)) {
        return;
    }
    const uint16_t format = U16(offset);
    if (format == 1) {
        auto result = std::make_unique<GsubLookupResult>();
        result->nDelta = static_cast<int16_t>(U16(offset + 4));
        ReadCoverage(offset + U16(offset + 2), result->coveredGlyphs);
        result->substitutes.reserve(result->coveredGlyphs.size());
        for (uint32_t glyph : result->coveredGlyphs) {
            result->substitutes.push_back(static_cast<uint16_t>(glyph + static_cast<uint32_t>(result->nDelta)));
        }
        m_results.push_back(std::move(result));
    } else if (format == 2) {
        const size_t glyphCount = U16(offset + 4);
        if (!Has(offset + 6, glyphCount * 2)) {
            return;
        }
        auto result = std::make_unique<GsubLookupResult>();
        ReadCoverage(offset + U16(offset + 2), result->coveredGlyphs);
        // Covered glyph j takes substitute j: a subtable whose two lists
        // differ in length (a damaged font, or a coverage that could not be
        // read whole) pairs nothing reliably and is left out.
        if (result->coveredGlyphs.size() != glyphCount) {
            return;
        }
        result->substitutes.reserve(glyphCount);
        for (size_t i = 0; i < glyphCount; ++i) {
            result->substitutes.push_back(U16(offset + 6 + i * 2));
        }
        m_results.push_back(std::move(result));
    }
}

void CGsubTable::ReadCoverage(size_t offset, std::vector<uint32_t>& glyphs)
{
    if (!Has(offset, 4)) {
        return;
    }
    const uint16_t format = U16(offset);
    const size_t count = U16(offset + 2);
    if (format == 1) {
        if (!Has(offset + 4, count * 2)) {
            return;
        }
        for (size_t i = 0; i < count && m_collected < kMaxCollectedGlyphs; ++i, ++m_collected) {
            glyphs.push_back(U16(offset + 4 + i * 2));
        }
    } else if (format == 2) {
        if (!Has(offset + 4, count * 6)) {
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            const uint32_t start = U16(offset + 4 + i * 6);
            const uint32_t end = U16(offset + 4 + i * 6 + 2);
            for (uint32_t g = start; g <= end && m_collected < kMaxCollectedGlyphs; ++g, ++m_collected) {
                glyphs.push_back(g);
            }
        }
    }
}

bool CGsubTable::Substitute(uint32_t glyph, uint32_t* substitute) const
{
    bool found = false;
    uint32_t current = glyph;
    for (const auto& result : m_results) {
        if (result->coveredGlyphs.size() != result->substitutes.size()) {
            continue;
        }
        const auto it = std::find(result->coveredGlyphs.begin(), result->coveredGlyphs.end(), glyph);
        if (it == result->coveredGlyphs.end()) {
            continue;
        }
        found = true;
        current = result->substitutes[static_cast<size_t>(it - result->coveredGlyphs.begin())];
        if (current != glyph) {
            break;
        }
    }
    if (substitute != nullptr) {
        *substitute = current;
    }
    return found;
}
