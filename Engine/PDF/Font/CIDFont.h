// CDPKCIDFont: composite (Type0) fonts. Codes of one or more bytes become
// CIDs through the encoding CMap; the descendant CIDFont gives the
// character collection, the CID-to-glyph map and the horizontal (W, DW) and
// vertical (W2, DW2) metrics; Unicode comes from ToUnicode, from the
// collection's CID-to-Unicode table, or from the code page of the
// collection.
#pragma once

#include <string>
#include <vector>

#include "Engine/PDF/Font/Font.h"

class CDPKCMap;

class CDPKCIDFont : public CDPKFont {
public:
    // Largest CIDToGIDMap stream read (two bytes per CID).
    static constexpr int64_t kMaxCIDToGIDBytes = 2 * 1024 * 1024;

    struct WidthEntry {
        uint32_t first;
        uint32_t last;
        double advance;
    };
    struct VerticalEntry {
        uint32_t first;
        uint32_t last;
        double w1y;
        double vx;
        double vy;
    };

    CDPKCIDFont(CDPKParser* document, const char* resourceName, CDPKFontProgramMap* programs, int metricsOnly,
                const CDPKValue& fontValue, const char* baseFont, int fontId, const CDPKValue& fontDict);
    ~CDPKCIDFont() override;

    int IsCID() const override { return 1; }
    int IsVertical() const override;
    int MapCode(const uint8_t* bytes, int count, uint32_t* code, uint32_t* unicode, int capacity, int* unicodeCount,
                double* advance, double* w1y, double* vx, double* vy, std::string* glyphName,
                uint32_t* glyphIndex) override;
    // DW, w1y, vy.
    const double* GetCIDMetrics() const override { return m_metrics; }

    bool LoadEncoding(const CDPKValue& type0, const CDPKValue& descendant);

    const CDPKCMap* GetCMap() const { return m_cmap; }
    const CDPKUnicodeTable* GetToUnicode() const { return m_toUnicode; }
    const std::string& GetCollection() const { return m_collection; }
    const std::vector<WidthEntry>& GetWidths() const { return m_widths; }
    const std::vector<VerticalEntry>& GetVerticalMetrics() const { return m_vertical; }
    const std::vector<uint16_t>& GetCIDToGID() const { return m_cidToGid; }
    bool IsKnownCollection() const { return m_knownCollection != 0; }

    // The vertical form of a two-byte GB punctuation code (first byte low),
    // or the code itself.
    static uint32_t VerticalPunctuation(uint32_t code);

private:
    void ReadWidths(const CDPKValue& descendant);
    void ReadVerticalMetrics(const CDPKValue& descendant);
    // Decides m_guessGlyphs and m_macOrder once the encoding, the widths
    // and ToUnicode (with its name in toUnicode) are read.
    void ChooseGlyphGuess(const CDPKValue& toUnicode);
    // A guessed glyph: its Unicode values (the count), glyph index and the
    // code handed to the font cache.
    int GuessGlyph(uint32_t cid, uint32_t* values, uint32_t& glyph, uint32_t& code) const;

    CDPKCMap* m_cmap = nullptr;
    CDPKUnicodeTable* m_toUnicode = nullptr;
    double m_metrics[3] = {1.0, -1.0, 0.88}; // DW, w1y, vy
    std::vector<WidthEntry> m_widths;
    std::vector<VerticalEntry> m_vertical;
    std::vector<uint16_t> m_cidToGid;
    // The character each glyph of the program shows by its own character
    // map, for CIDs of no known collection without a ToUnicode; may be empty.
    std::vector<uint32_t> m_glyphCharacters;
    int32_t m_writingMode = 0;
    uint8_t m_knownCollection = 1;
    // CIDToGIDMap Identity: an embedded TrueType program's glyph is the CID.
    uint8_t m_identityGlyphs = 0;
    // No program, no ToUnicode, CIDs of no collection: glyphs are guessed,
    // in the Macintosh standard order when every width is below it.
    uint8_t m_guessGlyphs = 0;
    uint8_t m_macOrder = 0;
    // ToUnicode names Identity-H or -V: each code is its own character, and
    // a font without its program draws that character.
    uint8_t m_unicodeCodes = 0;
    std::string m_collection;
};
