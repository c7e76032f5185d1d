// Small fonts with known metrics for the font cache and layout tests (1000
// units per em, so a box in font units divided by 1000 is the box in em
// units). Every glyph is a filled rectangle; glyph 0 has no outline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/fonts/TrueTypeFontBuilder.h"

namespace testfonts {

// Layout fonts, as builders for tests that change a glyph before writing:
//   Latin: ascender 800, descender -200, line height 1000; letters, digits and
//          most ASCII punctuation advance 500 (ink 50..450), space 250,
//          '-' 300, '/' 300; a kerning pair A V of -100.
//   CJK:   ascender 880, descender -120, line height 1000, vertical metrics;
//          ideographs and full-width marks advance 1000 (ink 100..900);
//          '，' '。' '、' ink 100..300 (width 200), '“' '（' ink 600..900;
//          vertical forms (GSUB 'vert') for '，' and '。' only.
TrueTypeFontBuilder LatinTestFont();
TrueTypeFontBuilder CjkTestFont();

// Ideographs mapped in the CJK test font.
extern const wchar_t kTestIdeographs[];

// Font cache fonts. Boxes as {xMin, yMin, xMax, yMax} in font units.
struct GlyphRect {
    int xMin, yMin, xMax, yMax;
};

constexpr GlyphRect kLatinA{50, 0, 450, 700};
constexpr GlyphRect kLatinB{50, 0, 650, 700};
// Glyph of U+B0A1, reachable from the two-byte code 0xA1B0.
constexpr GlyphRect kLatinHangul{100, 0, 300, 300};
constexpr GlyphRect kEuroSign{100, 0, 900, 700};
constexpr GlyphRect kIdeograph{100, -50, 900, 800};
constexpr GlyphRect kIdeographComma{100, -100, 300, 100};
constexpr GlyphRect kVerticalComma{600, 500, 900, 900};
constexpr GlyphRect kNotdef{20, 0, 980, 990};

// 'A', 'B', space and U+B0A1; named family/style, of the OS/2 weight class.
std::vector<uint8_t> LatinFont(const std::string& family, const std::string& style = "Regular",
                               uint16_t weightClass = 400);
// 'A' and the Euro sign.
std::vector<uint8_t> EuroFont();
// U+4E2D and U+3001, with a 'vert' form of U+3001 when asked.
std::vector<uint8_t> CjkFont(bool verticalForms);
// Glyph 0 drawn (kNotdef), 'A' mapped; no other glyph.
std::vector<uint8_t> NotdefFont();
// 'A' reachable only through a (3,0) symbol charmap at 0xF041, after a first
// (1,1) charmap that maps nothing useful.
std::vector<uint8_t> SymbolFont();
// A tiny bitmap-only font (BDF) of one glyph 'A' at 16 pixels.
std::string BitmapOnlyFont();
// A collection of two faces of family "Pair" that only their widths tell
// apart: face 0 "Pair Narrow" sets 'A' and 'B' 300 wide (ink 50..250), face 1
// "Pair Wide" 700 wide (ink 50..650); both ink 0..700 high, space 250.
std::vector<uint8_t> PairCollection();

// A builder with an outline-less glyph 0, no hinting tables, no line gap and
// ascender 800, descender -200: the base of the fonts above, for tests that
// make their own.
TrueTypeFontBuilder PlainFont();

} // namespace testfonts
