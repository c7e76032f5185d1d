// A compact font format writer for tests: one font of box glyphs with a
// format-0 charset, either name-keyed (glyph names in the string index, a
// Private dictionary of its own) or CID-keyed (Adobe-Identity-0, one font
// dictionary selected for every glyph, the charset giving each glyph's CID).
// The bytes are a bare program, as a FontFile3 of subtype Type1C or
// CIDFontType0C holds it, or the 'CFF ' table of an OpenType font
// (TrueTypeFontBuilder's extraTables). FreeType opens what it builds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CffGlyph {
    std::string name; // name-keyed fonts
    uint16_t cid = 0; // CID-keyed fonts
    uint16_t advance = 600;
    int16_t x0 = 50, y0 = 0, x1 = 450, y1 = 700; // the box; x0 == x1 draws nothing
};

class CffFontBuilder {
public:
    std::string fontName = "BoxCff";
    bool cidKeyed = false;

    // Glyph 0 (.notdef, CID 0, no outline) exists from the start; returns
    // the new glyph's index.
    uint16_t Add(const CffGlyph& glyph);
    uint16_t AddBox(const std::string& name, int16_t top, uint16_t advance = 600);
    uint16_t AddCidBox(uint16_t cid, int16_t top, uint16_t advance = 600);
    size_t GlyphCount() const { return m_glyphs.size(); }

    std::vector<uint8_t> Build() const;

private:
    std::vector<CffGlyph> m_glyphs{CffGlyph{".notdef", 0, 500, 0, 0, 0, 0}};
};
