/*
 * Builds small fonts in memory, each shaped for one lookup case. Most functions fill a builder
 * with rectangles, then pass the built bytes through a step that supplies extra tables such as the
 * name or the character map. The bitmap font is plain text instead, which can be turned into bytes
 * or back without a file.
 */
#include "support/CacheTestFonts.h"

#include "support/SfntTables.h"
#include "support/TinyFont.h"

namespace tinyfont {

namespace {

// Returns the new glyph's index, which substitution and character map tables need to refer to it.
// The advance is 1000 units, one em, whatever the box.
uint16_t AddRect(CTinyFontBuilder& b, uint32_t codepoint, const GlyphRect& r)
{
    return b.Add(codepoint, 1000, r.xMin, r.yMin, r.xMax, r.yMax);
}

} // namespace

std::vector<uint8_t> LatinFont(const std::string& family, const std::string& style)
{
    CTinyFontBuilder b;
    AddRect(b, 'A', kLatinA);
    AddRect(b, 'B', kLatinB);
    b.AddEmpty(' ', 250);
    AddRect(b, 0xB0A1, kLatinHangul);
    return WithTables(b.Build(), {{"name", NameTable(family, style)}});
}

std::vector<uint8_t> EuroFont()
{
    CTinyFontBuilder b;
    AddRect(b, 'A', kLatinA);
    AddRect(b, 0x20AC, kEuroSign);
    return WithTables(b.Build(), {{"name", NameTable("Euro Test", "Regular")}});
}

std::vector<uint8_t> CjkFont(bool verticalForms)
{
    CTinyFontBuilder b;
    AddRect(b, 0x4E2D, kIdeograph);
    const uint16_t comma = AddRect(b, 0x3001, kIdeographComma);
    if (verticalForms) {
        Glyph vertical;
        vertical.codepoint = 0;
        vertical.advance = 1000;
        vertical.xMin = kVerticalComma.xMin;
        vertical.yMin = kVerticalComma.yMin;
        vertical.xMax = kVerticalComma.xMax;
        vertical.yMax = kVerticalComma.yMax;
        b.glyphs.push_back(vertical);
        // The index is taken after the push, when the upright form is the last glyph; the rule
        // then turns the comma into it.
        b.gsub = CGsubBuilder::Vert({{comma, static_cast<uint16_t>(b.glyphs.size() - 1)}});
    }
    return WithTables(b.Build(), {{"name", NameTable("Cjk Test", "Regular")}});
}

std::vector<uint8_t> NotdefFont()
{
    CTinyFontBuilder b;
    Glyph notdef;
    notdef.codepoint = 0;
    notdef.xMin = kNotdef.xMin;
    notdef.yMin = kNotdef.yMin;
    notdef.xMax = kNotdef.xMax;
    notdef.yMax = kNotdef.yMax;
    // Pushed ahead of 'A' because glyph order sets the index.
    b.glyphs.push_back(notdef);
    AddRect(b, 'A', kLatinA);
    return b.Build();
}

std::vector<uint8_t> SymbolFont()
{
    CTinyFontBuilder b;
    const uint16_t a = AddRect(b, 'A', kLatinA);
    CmapSubtable mac;
    mac.platform = 1;
    mac.encoding = 1;
    mac.map = {{0x20, a}};
    CmapSubtable symbol;
    symbol.platform = 3;
    symbol.encoding = 0;
    // 0xF041 is 0xF000 + 0x41, the code of 'A' moved into the private range that symbol fonts use.
    symbol.map = {{0xF041, a}};
    return WithTables(b.Build(), {{"cmap", CmapTable({mac, symbol})}});
}

std::string BitmapOnlyFont()
{
    // Each bitmap row is one hex byte for 8 pixels: FF is a full row and 81 sets only the two
    // ends, so the glyph is a hollow box. BBX promises four rows and STARTPROPERTIES three
    // entries; keep the counts in step.
    return "STARTFONT 2.1\n"
           "FONT -test-bitmap-medium-r-normal--16-160-75-75-c-80-iso10646-1\n"
           "SIZE 16 75 75\n"
           "FONTBOUNDINGBOX 8 16 0 -2\n"
           "STARTPROPERTIES 3\n"
           "FONT_ASCENT 14\n"
           "FONT_DESCENT 2\n"
           "DEFAULT_CHAR 65\n"
           "ENDPROPERTIES\n"
           "CHARS 1\n"
           "STARTCHAR A\n"
           "ENCODING 65\n"
           "SWIDTH 500 0\n"
           "DWIDTH 8 0\n"
           "BBX 8 4 0 0\n"
           "BITMAP\n"
           "FF\n"
           "81\n"
           "81\n"
           "FF\n"
           "ENDCHAR\n"
           "ENDFONT\n";
}

std::string AsString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace tinyfont
