/*
 * Makes the small fonts that tests load, either as builders to alter further or as finished font
 * bytes. PlainFont is the common base: the other builder fonts add names, metrics or layout data
 * to it and map rectangles to characters. A glyph has to be added before a kerning pair or a GSUB
 * substitution can name its index, and Build comes last because it writes what the builder holds
 * at that moment. The bitmap font is plain text and uses no builder.
 */
#include "support/fonts/TestFonts.h"

#include <utility>

namespace testfonts {

namespace {

// The advance is 1000 whatever the rectangle, so kLatinA, inked 50..450, still moves the pen a
// full em.
uint16_t AddRect(TrueTypeFontBuilder& b, uint32_t codepoint, const GlyphRect& r)
{
    return b.AddBox(codepoint, 1000, static_cast<int16_t>(r.xMin), static_cast<int16_t>(r.yMin),
                    static_cast<int16_t>(r.xMax), static_cast<int16_t>(r.yMax));
}

TtfGlyph Rect(const GlyphRect& r)
{
    return TtfGlyph::Box(static_cast<int16_t>(r.xMin), static_cast<int16_t>(r.yMin), static_cast<int16_t>(r.xMax),
                         static_cast<int16_t>(r.yMax), 1000);
}

TrueTypeFontBuilder Named(const std::string& family, const std::string& style)
{
    TrueTypeFontBuilder b = PlainFont();
    b.familyName = family;
    b.styleName = style;
    b.postscriptName = family + "-" + style;
    return b;
}

} // namespace

const wchar_t kTestIdeographs[] = L"中文字国人大小天地日月山水火木金土上下左右一二三四五六七八九十";

TrueTypeFontBuilder PlainFont()
{
    TrueTypeFontBuilder b;
    // A new builder already holds a drawn box as glyph 0. Emptying it keeps an unmapped character
    // from drawing that box.
    b.ReplaceGlyph(0, TtfGlyph{});
    b.hinting = false;
    b.ascender = 800;
    b.descender = -200;
    b.lineGap = 0;
    return b;
}

TrueTypeFontBuilder LatinTestFont()
{
    TrueTypeFontBuilder b = PlainFont();
    for (uint32_t c = 0x21; c < 0x7F; ++c) {
        if (c == '-' || c == '/')
            b.AddBox(c, 300, 50, 200, 250, 300);
        else
            b.AddBox(c, 500);
    }
    b.AddEmpty(' ', 250);
    b.AddEmpty('\t', 250);
    for (uint32_t c : {0xC4u, 0xD6u, 0xDCu, 0xDFu, 0xE4u, 0xF6u, 0xFCu, 0xE9u})
        b.AddBox(c, 500);
    // GlyphOf returns 0 for a code not yet mapped, so the pair must follow the loop that adds the
    // letters.
    b.kernPairs.push_back({b.GlyphOf('A'), b.GlyphOf('V'), -100});
    return b;
}

TrueTypeFontBuilder CjkTestFont()
{
    TrueTypeFontBuilder b = PlainFont();
    b.ascender = 880;
    b.descender = -120;
    b.verticalMetrics = true;
    for (const wchar_t* p = kTestIdeographs; *p != 0; ++p)
        b.AddBox(static_cast<uint32_t>(*p), 1000, 100, -50, 900, 800);
    const uint16_t comma = b.AddBox(0xFF0C, 1000, 100, -100, 300, 100);
    const uint16_t stop = b.AddBox(0x3002, 1000, 100, -100, 300, 100);
    b.AddBox(0x3001, 1000, 100, -100, 300, 100);
    // Opening marks are inked at the right of their em and closing marks at the left: 600..900
    // against 100..400.
    b.AddBox(0x201C, 1000, 600, 400, 900, 800);
    b.AddBox(0x201D, 1000, 100, 400, 400, 800);
    b.AddBox(0x2018, 1000, 600, 400, 900, 800);
    b.AddBox(0x2019, 1000, 100, 400, 400, 800);
    b.AddBox(0xFF08, 1000, 600, -100, 900, 800);
    b.AddBox(0xFF09, 1000, 100, -100, 400, 800);
    for (uint32_t c : {0x300Au, 0x300Bu, 0x3010u, 0x3011u, 0x300Cu, 0x300Du, 0x300Eu, 0x300Fu, 0xFF1Bu, 0xFF1Au,
                       0xFF01u, 0xFF1Fu, 0x2014u, 0x2026u})
        b.AddBox(c, 1000, 300, -100, 700, 800);
    b.AddEmpty(0x3000, 1000);
    // Vertical forms of the comma and the full stop, reached only through 'vert'.
    const uint16_t vComma = b.AddGlyph(Rect(kVerticalComma));
    const uint16_t vStop = b.AddGlyph(Rect(kVerticalComma));
    b.extraTables["GSUB"] = GsubBuilder::Vert({{comma, vComma}, {stop, vStop}});
    return b;
}

std::vector<uint8_t> LatinFont(const std::string& family, const std::string& style, uint16_t weightClass)
{
    TrueTypeFontBuilder b = Named(family, style);
    b.weightClass = weightClass;
    AddRect(b, 'A', kLatinA);
    AddRect(b, 'B', kLatinB);
    b.AddEmpty(' ', 250);
    AddRect(b, 0xB0A1, kLatinHangul);
    return b.Build();
}

std::vector<uint8_t> PairCollection()
{
    std::vector<std::vector<uint8_t>> faces;
    // The first element spells out the pair type; the second is bare braces and relies on it.
    for (const auto& [style, advance] : {std::pair<const char*, uint16_t>{"Narrow", 300}, {"Wide", 700}}) {
        TrueTypeFontBuilder b = Named("Pair", style);
        b.AddBox('A', advance, 50, 0, static_cast<int16_t>(advance - 50), 700);
        b.AddBox('B', advance, 50, 0, static_cast<int16_t>(advance - 50), 700);
        b.AddEmpty(' ', 250);
        faces.push_back(b.Build());
    }
    return TrueTypeFontBuilder::Collection(faces);
}

std::vector<uint8_t> EuroFont()
{
    TrueTypeFontBuilder b = Named("Euro Test", "Regular");
    AddRect(b, 'A', kLatinA);
    AddRect(b, 0x20AC, kEuroSign);
    return b.Build();
}

std::vector<uint8_t> CjkFont(bool verticalForms)
{
    TrueTypeFontBuilder b = Named("Cjk Test", "Regular");
    AddRect(b, 0x4E2D, kIdeograph);
    const uint16_t comma = AddRect(b, 0x3001, kIdeographComma);
    if (verticalForms)
        b.extraTables["GSUB"] = GsubBuilder::Vert({{comma, b.AddGlyph(Rect(kVerticalComma))}});
    return b.Build();
}

std::vector<uint8_t> NotdefFont()
{
    TrueTypeFontBuilder b = PlainFont();
    TtfGlyph notdef = Rect(kNotdef);
    // Rect sets 1000. With half of that the box, inked 20..980, reaches past its own advance.
    notdef.advance = 500;
    b.ReplaceGlyph(0, notdef);
    AddRect(b, 'A', kLatinA);
    return b.Build();
}

std::vector<uint8_t> SymbolFont()
{
    TrueTypeFontBuilder b = PlainFont();
    const uint16_t a = b.AddGlyph(Rect(kLatinA));
    // Filling cmapSubtables makes CmapTable ignore codes mapped on the builder, which is why the
    // glyph is added without one.
    b.cmapSubtables = {{1, 1, {{0x20, a}}}, {3, 0, {{0xF041, a}}}};
    return b.Build();
}

std::string BitmapOnlyFont()
{
    // Rows FF, 81, 81, FF are the four lines that BBX announces and draw a hollow box 8 pixels
    // wide. Ascent 14 and descent 2 add up to the 16 pixel size.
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

} // namespace testfonts
