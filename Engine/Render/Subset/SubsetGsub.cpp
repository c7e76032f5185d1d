/*
 * Finds a glyph's vertical form by walking the OpenType GSUB table in place. Read just stores the
 * span and its header values; VerticalForm then goes from script to language system, feature,
 * lookup and subtable, with FindLangSys and the two Substitute methods each covering one stretch.
 * Offsets are 16-bit and count from the start of the enclosing structure, so each step adds to a
 * base found before. A structure that is cut short or of another kind is skipped or ends the
 * search; there is no error result.
 */
#include "Engine/Render/Subset/SubsetGsub.h"

namespace {
constexpr uint32_t kVersion10 = 0x00010000;
constexpr uint32_t kScriptHani = SubsetTag('h', 'a', 'n', 'i');
constexpr uint32_t kLangChn = SubsetTag('C', 'H', 'N', ' ');
constexpr uint32_t kFeatureVert = SubsetTag('v', 'e', 'r', 't');
constexpr uint16_t kNoDefault = 0xFFFF;
constexpr uint16_t kSingleSubstitution = 1;
constexpr size_t kNotFound = SIZE_MAX;
} // namespace

void CSubsetGsub::Read(const CSubsetSpan& table, uint32_t offsetInFont)
{
    m_table = table;
    m_offsetInFont = offsetInFont;
    m_version = table.U32(0);
    m_scriptList = table.U16(4);
    m_featureList = table.U16(6);
    m_lookupList = table.U16(8);
}

// Offset of the language system to use inside the table, or kNotFound.
size_t CSubsetGsub::FindLangSys() const
{
    const CSubsetSpan& t = m_table;
    size_t scripts = m_scriptList;
    uint16_t count = t.U16(scripts);
    for (uint16_t i = 0; i < count; ++i) {
        size_t rec = scripts + 2 + 6 * static_cast<size_t>(i);
        if (!t.Has(rec, 6))
            return kNotFound;
        // Script records are 6 bytes, a 4-byte tag and a 2-byte offset, and the first 'hani'
        // record decides the result: no later script is tried.
        if (t.U32(rec) != kScriptHani)
            continue;
        size_t script = scripts + t.U16(rec + 4);
        if (!t.Has(script, 4))
            return kNotFound;
        uint16_t langCount = t.U16(script + 2);
        for (uint16_t j = 0; j < langCount; ++j) {
            size_t lrec = script + 4 + 6 * static_cast<size_t>(j);
            // A language record outside the table is passed over, so the script's default system
            // can still be used.
            if (t.Has(lrec, 6) && t.U32(lrec) == kLangChn)
                return script + t.U16(lrec + 4);
        }
        uint16_t def = t.U16(script);
        return (def == 0 || def == kNoDefault) ? kNotFound : script + def;
    }
    return kNotFound;
}

// Searches the coverage list for the glyph. Its position k there is also its index in a format 2
// replacement array. On false, *out is left untouched.
bool CSubsetGsub::SubstituteInSubtable(size_t sub, uint32_t glyph, uint32_t* out) const
{
    const CSubsetSpan& t = m_table;
    if (!t.Has(sub, 6))
        return false;
    uint16_t format = t.U16(sub);
    size_t coverage = sub + t.U16(sub + 2);
    if (t.U16(coverage) != 1) // only glyph-list coverage
        return false;
    uint16_t glyphs = t.U16(coverage + 2);
    for (uint16_t k = 0; k < glyphs; ++k) {
        size_t at = coverage + 4 + 2 * static_cast<size_t>(k);
        if (!t.Has(at, 2))
            return false;
        if (t.U16(at) != glyph)
            continue;
        // Format 1 adds one delta modulo 65536, so a large delta acts as a negative one: glyph 100
        // with delta 0xFFFE gives 65634, masked to 98.
        if (format == 1) {
            *out = (glyph + t.U16(sub + 4)) & 0xFFFF;
            return true;
        }
        // k is checked against the array's own count as well as the table end, because the
        // coverage list may be longer than the array.
        if (format == 2 && k < t.U16(sub + 4) && t.Has(sub + 6 + 2 * static_cast<size_t>(k), 2)) {
            *out = t.U16(sub + 6 + 2 * static_cast<size_t>(k));
            return true;
        }
        return false;
    }
    return false;
}

bool CSubsetGsub::SubstituteInLookup(size_t lookupIndex, uint32_t glyph, uint32_t* out) const
{
    const CSubsetSpan& t = m_table;
    size_t list = m_lookupList;
    if (lookupIndex >= t.U16(list) || !t.Has(list + 2 + 2 * lookupIndex, 2))
        return false;
    size_t lookup = list + t.U16(list + 2 + 2 * lookupIndex);
    if (!t.Has(lookup, 6) || t.U16(lookup) != kSingleSubstitution)
        return false;
    uint16_t subtables = t.U16(lookup + 4);
    for (uint16_t s = 0; s < subtables; ++s) {
        size_t rec = lookup + 6 + 2 * static_cast<size_t>(s);
        if (!t.Has(rec, 2))
            return false;
        // Subtable offsets count from the lookup. The first subtable that replaces the glyph wins.
        if (SubstituteInSubtable(lookup + t.U16(rec), glyph, out))
            return true;
    }
    return false;
}

uint32_t CSubsetGsub::VerticalForm(uint32_t glyph) const
{
    // Read does no validation, so the check for an empty table or another version sits here.
    if (m_table.Empty() || m_version != kVersion10)
        return glyph;
    const CSubsetSpan& t = m_table;
    size_t langSys = FindLangSys();
    if (langSys == kNotFound || !t.Has(langSys, 6))
        return glyph;
    uint16_t featureIndices = t.U16(langSys + 4);
    size_t features = m_featureList;
    for (uint16_t i = 0; i < featureIndices; ++i) {
        size_t idx = langSys + 6 + 2 * static_cast<size_t>(i);
        if (!t.Has(idx, 2))
            return glyph;
        uint16_t featureIndex = t.U16(idx);
        size_t rec = features + 2 + 6 * static_cast<size_t>(featureIndex);
        if (featureIndex >= t.U16(features) || !t.Has(rec, 6) || t.U32(rec) != kFeatureVert)
            continue;
        size_t feature = features + t.U16(rec + 4);
        uint16_t lookups = t.U16(feature + 2);
        for (uint16_t l = 0; l < lookups; ++l) {
            size_t at = feature + 4 + 2 * static_cast<size_t>(l);
            // A cut-off lookup list ends this feature only; the next feature index is still tried.
            if (!t.Has(at, 2))
                break;
            uint32_t replaced = 0;
            // The first replacement is final: its result is not fed through further lookups.
            if (SubstituteInLookup(t.U16(at), glyph, &replaced))
                return replaced;
        }
    }
    return glyph;
}
