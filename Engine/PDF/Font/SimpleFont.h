// CDPKSimpleFont: fonts whose codes are single bytes (Type1, MMType1, Type1C,
// TrueType, Type3 and dictionaries of any other subtype). Each code has a
// glyph name (from the encoding, BaseEncoding and Differences), Unicode
// values (from ToUnicode, else from the glyph names) and an advance width
// (from Widths, else from the metrics of a standard font).
#pragma once

#include <array>
#include <bitset>
#include <string>

#include "Engine/PDF/Font/Font.h"

class CDPKStdFontWidthTable;

// Charmap tags handed to the font cache with an embedded program.
constexpr int32_t kDPKEncodingTagMacRoman = 0x61726D6E;  // 'armn'
constexpr int32_t kDPKEncodingTagMacExpert = 0x41444245; // 'ADBE'
constexpr int32_t kDPKEncodingTagWinAnsi = 1;
constexpr int32_t kDPKEncodingTagStandard = 0x41444F42; // 'ADOB'
constexpr int32_t kDPKEncodingTagSymbol = 0x73796D62;   // 'symb'
constexpr int32_t kDPKEncodingTagDingbats = 2;

// Font-name aliases: a common name and the standard name it stands for.
struct DPKFontAlias {
    const char* alias;
    const char* standardName;
    // The standard font whose metrics the alias takes.
    const char* metricsName;
};

// The 51 aliases, sorted by alias in byte order.
const DPKFontAlias* DPKGetFontAliases(int* count);
// The alias of exactly this name, null when none.
const DPKFontAlias* DPKFindFontAlias(const std::string& name);

// One of the fourteen standard fonts: metrics in thousandths of text space.
struct DPKStandardFont {
    const char* name;
    int encoding; // DPKBuiltinEncoding
    int16_t ascent;
    int16_t descent;
    int16_t bbox[4]; // left, bottom, right, top
};

// The standard fonts in table order (the order of their width tables).
const DPKStandardFont* DPKGetStandardFonts();

class CDPKSimpleFont : public CDPKFont {
public:
    CDPKSimpleFont(CDPKParser* document, const char* resourceName, CDPKFontProgramMap* programs, int metricsOnly,
                   const CDPKValue& fontValue, const char* baseFont, int fontId, DPKFontKind kind,
                   const CDPKValue& fontDict);
    ~CDPKSimpleFont() override;

    int MapCode(const uint8_t* bytes, int count, uint32_t* code, uint32_t* unicode, int capacity, int* unicodeCount,
                double* advance, double* w1y, double* vx, double* vy, std::string* glyphName,
                uint32_t* glyphIndex) override;
    const double* GetCIDMetrics() const override { return nullptr; }
    // A simple font draws what its encoding names: a ToUnicode of the file
    // changes the text, never the glyphs.
    uint32_t DrawnCharacter(uint32_t code, uint32_t shown) const override;
    bool HasFileWidth(uint32_t code) const override { return code < 256 && m_fileWidths.test(code); }

    // The glyph name of a code, null for none.
    const char* GetGlyphName(int code) const { return code >= 0 && code < 256 ? m_glyphNames[size_t(code)] : nullptr; }
    double GetWidth(int code) const { return code >= 0 && code < 256 ? m_widths[size_t(code)] : 0; }
    bool HasEncoding() const { return m_hasEncoding != 0; }
    int32_t GetEncodingTag() const { return m_encodingTag; }
    const CDPKUnicodeTable* GetToUnicode() const { return m_toUnicode; }

protected:
    // The advance of every code, for a derived font that measures them in
    // another unit.
    std::array<double, 256>& Widths() { return m_widths; }

private:
    void ChooseEncoding(const CDPKValue& fontDict, const DPKStandardFont* standard, CDPKFontProgramMap* programs);
    // Overlays the embedded program's own encoding on the glyph names.
    void TakeProgramEncoding(CDPKFontProgramMap* programs);
    void ApplyDifferences(const CDPKValue& fontDict);
    void FillUnicode(const CDPKValue& fontDict);
    void FillWidths(const CDPKValue& fontDict, const DPKStandardFont* standard);
    void SetWidthsFrom(const CDPKStdFontWidthTable* table);

    std::array<const char*, 256> m_glyphNames{};
    // Names from the program's encoding and Differences; m_glyphNames points
    // into them.
    std::array<std::string, 256> m_ownedNames;
    // The standard table's name where the program's encoding replaced it,
    // for the Unicode of a program name that names no character.
    std::array<const char*, 256> m_tableNames{};
    CDPKUnicodeTable* m_toUnicode = nullptr;
    // The character each code's glyph name stands for (0 for none), taken
    // before a ToUnicode of the file has its say.
    std::array<uint32_t, 256> m_nameCharacters{};
    uint8_t m_hasEncoding = 0;
    int32_t m_encodingTag = 0;
    std::array<double, 256> m_widths{};
    // The codes whose widths the file's Widths give.
    std::bitset<256> m_fileWidths;
    bool m_dingbatNames = false;
    int m_standardIndex = -1; // index of the standard font whose metrics apply
};
