/*
 * Fills two font builders with boxes of known size, so that layout tests can work out expected
 * positions by hand. The callers get the builder, not font bytes, and can still change it before
 * building. Glyph numbers follow the order of the Add calls, so inserting a character earlier
 * renumbers the later ones.
 */
#include "support/TestFonts.h"

#include <cwchar>

namespace tinyfont {

const wchar_t kTestIdeographs[] = L"中文字国人大小天地日月山水火木金土上下左右一二三四五六七八九十";

CTinyFontBuilder LatinTestFont()
{
    CTinyFontBuilder b;
    b.ascender = 800;
    b.descender = -200;
    // Glyph 0 is put in by the first Add, so each code c here gets glyph c - 0x20; 'A' is glyph
    // 33.
    for (uint32_t c = 0x21; c < 0x7F; ++c) {
        if (c == '-' || c == '/') {
            b.Add(c, 300, 50, 200, 250, 300);
        } else {
            b.Add(c, 500);
        }
    }
    b.AddEmpty(' ', 250);
    b.AddEmpty('\t', 250);
    for (uint32_t c : {0xC4u, 0xD6u, 0xDCu, 0xDFu, 0xE4u, 0xF6u, 0xFCu, 0xE9u}) {
        b.Add(c, 500);
    }
    // The pair holds characters; Build turns them into glyph numbers.
    b.kernPairs.push_back({{'A', 'V'}, -100});
    return b;
}

CTinyFontBuilder CjkTestFont()
{
    CTinyFontBuilder b;
    b.ascender = 880;
    b.descender = -120;
    b.vertical = true;
    for (const wchar_t* p = kTestIdeographs; *p != 0; ++p) {
        b.Add(static_cast<uint32_t>(*p), 1000, 100, -50, 900, 800);
    }
    const uint16_t comma = b.Add(0xFF0C, 1000, 100, -100, 300, 100);
    const uint16_t stop = b.Add(0x3002, 1000, 100, -100, 300, 100);
    b.Add(0x3001, 1000, 100, -100, 300, 100);
    b.Add(0x201C, 1000, 600, 400, 900, 800);
    b.Add(0x201D, 1000, 100, 400, 400, 800);
    b.Add(0x2018, 1000, 600, 400, 900, 800);
    b.Add(0x2019, 1000, 100, 400, 400, 800);
    b.Add(0xFF08, 1000, 600, -100, 900, 800);
    b.Add(0xFF09, 1000, 100, -100, 400, 800);
    for (uint32_t c : {0x300Au, 0x300Bu, 0x3010u, 0x3011u, 0x300Cu, 0x300Du, 0x300Eu, 0x300Fu, 0xFF1Bu, 0xFF1Au,
                       0xFF01u, 0xFF1Fu, 0x2014u, 0x2026u}) {
        b.Add(c, 1000, 300, -100, 700, 800);
    }
    b.AddEmpty(0x3000, 1000);
    // Vertical forms of the comma and the full stop.
    b.glyphs.push_back(Glyph{0, 1000, false, 600, 500, 900, 900});
    // Code point 0 keeps the vertical forms out of the cmap, so only the substitution below leads
    // to them.
    const uint16_t vComma = static_cast<uint16_t>(b.glyphs.size() - 1);
    b.glyphs.push_back(Glyph{0, 1000, false, 600, 500, 900, 900});
    const uint16_t vStop = static_cast<uint16_t>(b.glyphs.size() - 1);
    b.gsub = CGsubBuilder::Vert({{comma, vComma}, {stop, vStop}});
    return b;
}

} // namespace tinyfont
