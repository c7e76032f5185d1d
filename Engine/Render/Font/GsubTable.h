// Reader of a font's 'GSUB' table, limited to what vertical writing needs: the
// single substitutions (lookup type 1) of one feature, typically "vert", as a
// script and language select it. The font cache, the layout font engine and
// the subsetter all take vertical forms from here with the same selection, so
// a page on screen and the font subset embedded for it never disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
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
    // The selection of every vertical-writing caller: Han script, Chinese.
    // A font without a Chinese language system falls back to the script's
    // default one, which is what CJK fonts make their own language.
    static constexpr const char* kVerticalScript = "hani";
    static constexpr const char* kVerticalLanguage = "CHN ";
    static constexpr const char* kVerticalFeature = "vert";

    CGsubTable();
    ~CGsubTable();
    CGsubTable(const CGsubTable&) = delete;
    CGsubTable& operator=(const CGsubTable&) = delete;

    // Loads the face's 'GSUB' table; a face without one leaves the reader empty.
    void Load(FT_Face face);
    // Takes a copy of table bytes the caller already has.
    void LoadBytes(const uint8_t* data, size_t length);

    // Collects the single substitutions of the feature under the script's
    // language system of that tag, else the script's default language system;
    // a script the font does not list is looked for as 'DFLT', and without
    // that the font has the feature for neither. A font with an empty script
    // list (some small or converted fonts) gives the feature wherever it
    // stands in the feature list. Each call starts from empty. Always 0: the
    // outcome is the result list (empty when nothing was found).
    int Init(const char* scriptTag, const char* languageTag, const char* featureTag);
    // Init with the vertical-writing selection above.
    int InitVertical() { return Init(kVerticalScript, kVerticalLanguage, kVerticalFeature); }
    // The face's table read with the vertical-writing selection, as every
    // reader of vertical forms keeps it per face; null without memory.
    static std::unique_ptr<CGsubTable> ReadVerticalForms(FT_Face face);

    const std::vector<std::unique_ptr<GsubLookupResult>>& GetLookupResults() const { return m_results; }
    const std::vector<uint16_t>& GetSelectedLookups() const { return m_selectedLookups; }

    // The glyph's form under the collected feature: results are tried in
    // order and the first one that replaces the glyph by a different glyph
    // wins; the glyph itself when none does. *found (optional) tells whether
    // any result covers the glyph at all.
    uint32_t VerticalForm(uint32_t glyph, bool* found = nullptr) const;

    // A font has at most 65535 glyphs; coverage tables claiming far more (huge
    // or repeated ranges in a damaged font) are cut here.
    static constexpr size_t kMaxCollectedGlyphs = size_t(1) << 20;

private:
    static constexpr size_t kNone = SIZE_MAX;

    void Clear();
    void Select(const char* scriptTag, const char* languageTag, const char* featureTag);
    size_t FindLangSys(size_t script, uint32_t languageTag) const;
    size_t FindScript(uint32_t scriptTag) const;
    void SelectFeaturesOf(size_t langSys, uint32_t featureTag);
    void SelectAllFeatures(uint32_t featureTag);
    void ReadFeature(size_t featureIndex);
    void ReadLookups();
    void ReadSingleSubst(size_t offset);
    void ReadCoverage(size_t offset, std::vector<uint32_t>& glyphs);
    void MakeForms();

    std::vector<uint8_t> m_table;
    uint16_t m_scriptListOffset = 0;
    uint16_t m_featureListOffset = 0;
    uint16_t m_lookupListOffset = 0;
    std::vector<uint16_t> m_selectedLookups;
    std::vector<std::unique_ptr<GsubLookupResult>> m_results;
    size_t m_collected = 0;
    // Covered glyph -> its form, sorted by glyph, made once per Init.
    std::vector<std::pair<uint32_t, uint32_t>> m_forms;
};
