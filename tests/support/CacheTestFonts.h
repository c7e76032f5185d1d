// Small fonts with known glyph boxes for the font cache tests (1000 units per
// em, so a box in font units divided by 1000 is the box in em units). Every
// glyph is a filled rectangle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tinyfont {

// Boxes as {xMin, yMin, xMax, yMax} in font units.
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

// 'A', 'B', space and U+B0A1; named family/style.
std::vector<uint8_t> LatinFont(const std::string& family, const std::string& style = "Regular");
// 'A' (kEuroSign-wide 'A' is not used) and the Euro sign.
std::vector<uint8_t> EuroFont();
// U+4E2D and U+3001, with a 'vert' form of U+3001 when asked.
std::vector<uint8_t> CjkFont(bool verticalForms);
// Glyph 0 drawn (kNotdef), 'A' mapped; no other glyph.
std::vector<uint8_t> NotdefFont();
// 'A' reachable only through a (3,0) symbol charmap at 0xF041, after a first
// (1,0) charmap that maps nothing useful.
std::vector<uint8_t> SymbolFont();
// A tiny bitmap-only font (BDF) of one glyph 'A' at 16 pixels.
std::string BitmapOnlyFont();

std::string AsString(const std::vector<uint8_t>& bytes);

} // namespace tinyfont
