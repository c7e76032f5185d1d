/*
 * Reduces the big-endian bytes of a GSUB table to a sorted list of glyph and replacement pairs.
 * Load or LoadBytes comes first, since both replace the stored bytes and drop earlier results.
 * Init then goes from script to language system to feature to lookup numbers, reads the
 * single-substitution subtables of those lookups, and merges them into the list that VerticalForm
 * searches. Offsets in the table are relative to the structure that holds them, so each step adds
 * its own base and checks the range before walking an array.
 */
#include "Engine/Render/Font/GsubTable.h"

#include <algorithm>
#include <new>

#include "Engine/Base/ByteReader.h"

#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace {

constexpr uint32_t kVersion10 = 0x00010000;
constexpr uint32_t kScriptDefault = 0x44464C54; // 'DFLT'
constexpr uint16_t kSingleSubstitution = 1;
// A language system's required-feature index when it has none; as a default
// language system offset it cannot point at a table either.
constexpr uint16_t kNoIndex = 0xFFFF;

// The four bytes of a tag, short tags padded with spaces ("JAN" is 'JAN ').
uint32_t PackTag(const char* tag)
{
    uint32_t packed = 0;
    // Once the tag has ended, the flag stays set and later bytes are not read, so a short string
    // is not overrun. A null tag packs as four spaces.
    bool ended = tag == nullptr;
    for (int i = 0; i < 4; ++i) {
        ended = ended || tag[i] == '\0';
        packed = (packed << 8) | (ended ? uint8_t(' ') : static_cast<uint8_t>(tag[i]));
    }
    return packed;
}

} // namespace

CGsubTable::CGsubTable() = default;
CGsubTable::~CGsubTable() = default;

// Drops what a selection produced but keeps m_table, so Init can run again with other tags on the
// same bytes. Resetting m_collected gives each run the full glyph allowance.
void CGsubTable::Clear()
{
    m_scriptListOffset = m_featureListOffset = m_lookupListOffset = 0;
    m_selectedLookups.clear();
    m_results.clear();
    m_collected = 0;
    m_forms.clear();
}

std::unique_ptr<CGsubTable> CGsubTable::ReadVerticalForms(FT_Face face)
{
    std::unique_ptr<CGsubTable> table(new (std::nothrow) CGsubTable);
    if (table) {
        // A face without the table still yields an object, one whose VerticalForm returns each
        // glyph unchanged; null means only that the object itself could not be allocated.
        table->Load(face);
        table->InitVertical();
    }
    return table;
}

void CGsubTable::Load(FT_Face face)
{
    m_table.clear();
    Clear();
    if (face == nullptr || !FT_IS_SFNT(face)) {
        return;
    }
    FT_ULong length = 0;
    // With a null buffer and length 0 FreeType only reports the table's size; the second call
    // below fetches the bytes.
    if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, nullptr, &length) != 0 || length == 0) {
        return;
    }
    try {
        m_table.resize(length);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, m_table.data(), &length) != 0 || length != m_table.size()) {
        m_table.clear();
    }
}

void CGsubTable::LoadBytes(const uint8_t* data, size_t length)
{
    m_table.clear();
    Clear();
    if (data != nullptr && length != 0) {
        try {
            m_table.assign(data, data + length);
        } catch (const std::bad_alloc&) {
            m_table.clear();
        }
    }
}

int CGsubTable::Init(const char* scriptTag, const char* languageTag, const char* featureTag)
{
    Clear();
    try {
        Select(scriptTag, languageTag, featureTag);
    } catch (const std::bad_alloc&) {
        Clear(); // no vertical forms rather than a part of them
    }
    return 0;
}

void CGsubTable::Select(const char* scriptTag, const char* languageTag, const char* featureTag)
{
    const CByteSpan t(m_table);
    // The header read here is ten bytes: the version, then three 16-bit offsets. Any other version
    // number leaves the results empty.
    if (featureTag == nullptr || !t.Has(0, 10) || t.U32BE(0) != kVersion10) {
        return;
    }
    m_scriptListOffset = t.U16BE(4);
    m_featureListOffset = t.U16BE(6);
    m_lookupListOffset = t.U16BE(8);

    const uint32_t feature = PackTag(featureTag);
    const uint32_t script = PackTag(scriptTag);
    if (m_scriptListOffset == 0 || t.U16BE(m_scriptListOffset) == 0) {
        SelectAllFeatures(feature);
    } else {
        size_t scriptTable = FindScript(script);
        // DFLT is tried only when the script gives no table. A script that is found but has no
        // usable language system selects nothing.
        if (scriptTable == kNone) {
            scriptTable = FindScript(kScriptDefault);
        }
        const size_t langSys = scriptTable == kNone ? kNone : FindLangSys(scriptTable, PackTag(languageTag));
        if (langSys != kNone) {
            SelectFeaturesOf(langSys, feature);
        }
    }
    // The order matters: the selection above fills m_selectedLookups, ReadLookups turns those into
    // m_results, and MakeForms merges the results.
    ReadLookups();
    MakeForms();
}

// Offset of the script table of the tag, or kNone.
size_t CGsubTable::FindScript(uint32_t scriptTag) const
{
    const CByteSpan t(m_table);
    const size_t list = m_scriptListOffset;
    const size_t count = t.U16BE(list);
    if (!t.Has(list + 2, count * 6)) {
        return kNone;
    }
    for (size_t i = 0; i < count; ++i) {
        // A record is a four-byte tag and a two-byte offset from the list's start. With the list
        // at 10, record 2 starts at 10 + 2 + 12 = 24.
        const size_t record = list + 2 + i * 6;
        if (t.U32BE(record) == scriptTag) {
            const size_t script = list + t.U16BE(record + 4);
            return t.Has(script, 4) ? script : kNone;
        }
    }
    return kNone;
}

// Offset of the language system the language selects inside the script
// table: its own record, else the script's default; kNone when neither.
size_t CGsubTable::FindLangSys(size_t script, uint32_t languageTag) const
{
    const CByteSpan t(m_table);
    const size_t count = t.U16BE(script + 2);
    // When the language records run past the table they are skipped and the default is still
    // tried; a matching record with a bad offset ends the search with kNone instead.
    if (t.Has(script + 4, count * 6)) {
        for (size_t i = 0; i < count; ++i) {
            const size_t record = script + 4 + i * 6;
            if (t.U32BE(record) == languageTag) {
                const size_t langSys = script + t.U16BE(record + 4);
                return t.Has(langSys, 6) ? langSys : kNone;
            }
        }
    }
    const uint16_t defaultOffset = t.U16BE(script);
    if (defaultOffset == 0 || defaultOffset == kNoIndex || !t.Has(script + defaultOffset, 6)) {
        return kNone;
    }
    return script + defaultOffset;
}

void CGsubTable::SelectFeaturesOf(size_t langSys, uint32_t featureTag)
{
    const CByteSpan t(m_table);
    const size_t list = m_featureListOffset;
    const size_t featureCount = t.U16BE(list);
    // A language system names features by their index in the feature list, so the tag has to be
    // looked up there. This also means the required feature counts only when it is the one asked
    // for.
    auto take = [&](size_t index) {
        if (index < featureCount && t.U32BE(list + 2 + index * 6) == featureTag) {
            ReadFeature(index);
        }
    };
    const uint16_t required = t.U16BE(langSys + 2);
    if (required != kNoIndex) {
        take(required);
    }
    const size_t count = t.U16BE(langSys + 4);
    if (!t.Has(langSys + 6, count * 2)) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        take(t.U16BE(langSys + 6 + i * 2));
    }
}

void CGsubTable::SelectAllFeatures(uint32_t featureTag)
{
    const CByteSpan t(m_table);
    const size_t list = m_featureListOffset;
    const size_t count = t.U16BE(list);
    for (size_t i = 0; i < count; ++i) {
        if (!t.Has(list + 2 + i * 6, 6)) {
            // A list cut short ends the scan, but features already read stay selected.
            return;
        }
        if (t.U32BE(list + 2 + i * 6) == featureTag) {
            ReadFeature(i);
        }
    }
}

// Appends the lookups of the feature record at the index, each once.
void CGsubTable::ReadFeature(size_t index)
{
    const CByteSpan t(m_table);
    const size_t list = m_featureListOffset;
    const size_t record = list + 2 + index * 6;
    if (!t.Has(record, 6)) {
        return;
    }
    const size_t feature = list + t.U16BE(record + 4);
    if (!t.Has(feature, 4)) {
        return;
    }
    const size_t lookupCount = t.U16BE(feature + 2);
    if (!t.Has(feature + 4, lookupCount * 2)) {
        return;
    }
    for (size_t j = 0; j < lookupCount; ++j) {
        const uint16_t lookup = t.U16BE(feature + 4 + j * 2);
        // The list keeps the order of first mention, and that order later decides which of two
        // competing substitutions wins.
        if (std::find(m_selectedLookups.begin(), m_selectedLookups.end(), lookup) == m_selectedLookups.end()) {
            m_selectedLookups.push_back(lookup);
        }
    }
}

void CGsubTable::ReadLookups()
{
    const CByteSpan t(m_table);
    const size_t list = m_lookupListOffset;
    if (m_selectedLookups.empty() || !t.Has(list, 2)) {
        return;
    }
    const size_t count = t.U16BE(list);
    for (uint16_t index : m_selectedLookups) {
        if (index >= count || !t.Has(list + 2 + index * size_t(2), 2)) {
            // A bad or unsuitable lookup is passed over on its own, so the remaining ones still
            // contribute.
            continue;
        }
        const size_t lookup = list + t.U16BE(list + 2 + index * size_t(2));
        if (!t.Has(lookup, 6) || t.U16BE(lookup) != kSingleSubstitution) {
            continue;
        }
        const size_t subTableCount = t.U16BE(lookup + 4);
        if (!t.Has(lookup + 6, subTableCount * 2)) {
            continue;
        }
        for (size_t s = 0; s < subTableCount; ++s) {
            // Subtable offsets count from the start of the lookup, not from the lookup list.
            ReadSingleSubst(lookup + t.U16BE(lookup + 6 + s * 2));
        }
    }
}

void CGsubTable::ReadSingleSubst(size_t offset)
{
    const CByteSpan t(m_table);
    if (!t.Has(offset, 6)) {
        return;
    }
    const uint16_t format = t.U16BE(offset);
    if (format == 1) {
        auto result = std::make_unique<GsubLookupResult>();
        result->nDelta = t.I16BE(offset + 4);
        ReadCoverage(offset + t.U16BE(offset + 2), result->coveredGlyphs);
        result->substitutes.reserve(result->coveredGlyphs.size());
        for (uint32_t glyph : result->coveredGlyphs) {
            // The cast makes the sum wrap at 16 bits: glyph 5 with delta -7 gives 65534.
            // Substitutes are built from the glyphs actually read, so both lists match even when
            // the coverage was cut short.
            result->substitutes.push_back(static_cast<uint16_t>(glyph + static_cast<uint32_t>(result->nDelta)));
        }
        m_results.push_back(std::move(result));
    } else if (format == 2) {
        const size_t glyphCount = t.U16BE(offset + 4);
        if (!t.Has(offset + 6, glyphCount * 2)) {
            return;
        }
        auto result = std::make_unique<GsubLookupResult>();
        ReadCoverage(offset + t.U16BE(offset + 2), result->coveredGlyphs);
        // Covered glyph j takes substitute j: a subtable whose two lists
        // differ in length (a damaged font, or a coverage that could not be
        // read whole) pairs nothing reliably and is left out.
        if (result->coveredGlyphs.size() != glyphCount) {
            return;
        }
        result->substitutes.reserve(glyphCount);
        for (size_t i = 0; i < glyphCount; ++i) {
            result->substitutes.push_back(t.U16BE(offset + 6 + i * 2));
        }
        m_results.push_back(std::move(result));
    }
}

void CGsubTable::ReadCoverage(size_t offset, std::vector<uint32_t>& glyphs)
{
    const CByteSpan t(m_table);
    if (!t.Has(offset, 4)) {
        return;
    }
    const uint16_t format = t.U16BE(offset);
    const size_t count = t.U16BE(offset + 2);
    if (format == 1) {
        if (!t.Has(offset + 4, count * 2)) {
            return;
        }
        // m_collected runs on across all coverage tables of one Init, so the limit bounds their
        // total and not each table.
        for (size_t i = 0; i < count && m_collected < kMaxCollectedGlyphs; ++i, ++m_collected) {
            glyphs.push_back(t.U16BE(offset + 4 + i * 2));
        }
    } else if (format == 2) {
        if (!t.Has(offset + 4, count * 6)) {
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            const uint32_t start = t.U16BE(offset + 4 + i * 6);
            const uint32_t end = t.U16BE(offset + 4 + i * 6 + 2);
            // The 32-bit counter matters: a 16-bit one would wrap at an end of 65535 and not leave
            // the loop. A range of 10 to 12 adds three glyphs, and one whose start exceeds its end
            // adds none.
            for (uint32_t g = start; g <= end && m_collected < kMaxCollectedGlyphs; ++g, ++m_collected) {
                glyphs.push_back(g);
            }
        }
    }
}

// Resolves every covered glyph once, so that a lookup is a binary search
// however many subtables the feature has. Covered glyphs are 16-bit.
void CGsubTable::MakeForms()
{
    // Substitutes are 16-bit values, so this marker cannot be mistaken for one.
    constexpr uint32_t kUncovered = UINT32_MAX;
    std::vector<uint32_t> forms(0x10000, kUncovered);
    size_t covered = 0;
    for (const auto& result : m_results) {
        for (size_t j = 0; j < result->coveredGlyphs.size(); ++j) {
            uint32_t& form = forms[result->coveredGlyphs[j] & 0xFFFF];
            covered += form == kUncovered ? 1 : 0;
            // An entry may be overwritten only while it still maps the glyph to itself. If three
            // results map 7 to 7, to 9 and to 12, the form goes from 7 to 9 and stays there.
            if (form == kUncovered || form == result->coveredGlyphs[j]) {
                form = result->substitutes[j];
            }
        }
    }
    m_forms.reserve(covered);
    // Walking the glyphs in ascending order leaves m_forms sorted, which the binary search in
    // VerticalForm depends on.
    for (uint32_t glyph = 0; glyph < forms.size(); ++glyph) {
        if (forms[glyph] != kUncovered) {
            m_forms.emplace_back(glyph, forms[glyph]);
        }
    }
}

uint32_t CGsubTable::VerticalForm(uint32_t glyph, bool* found) const
{
    const auto it = std::lower_bound(m_forms.begin(), m_forms.end(), glyph,
                                     [](const auto& entry, uint32_t g) { return entry.first < g; });
    // A glyph that is covered but maps to itself counts as found, so the flag can be true while
    // the returned glyph is unchanged.
    const bool covered = it != m_forms.end() && it->first == glyph;
    if (found != nullptr) {
        *found = covered;
    }
    return covered ? it->second : glyph;
}
