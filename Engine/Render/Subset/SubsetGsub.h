// The glyph substitution header of the source font and the lookup of a
// glyph's vertical form: script 'hani', language system 'CHN ' (or the
// script's default one), feature 'vert', single substitutions.
#pragma once

#include "Engine/Render/Subset/SubsetBytes.h"

class CSubsetGsub {
public:
    void Read(const CSubsetSpan& table, uint32_t offsetInFont);
    bool IsPresent() const { return !m_table.Empty(); }
    // The vertical form of the glyph, or the glyph itself when there is none.
    uint32_t VerticalForm(uint32_t glyph) const;

private:
    size_t FindLangSys() const;
    bool SubstituteInLookup(size_t lookup, uint32_t glyph, uint32_t* out) const;
    bool SubstituteInSubtable(size_t subtable, uint32_t glyph, uint32_t* out) const;

    CSubsetSpan m_table;
    uint32_t m_version = 0;
    uint16_t m_scriptList = 0;
    uint16_t m_featureList = 0;
    uint16_t m_lookupList = 0;
    uint32_t m_offsetInFont = 0;
};
