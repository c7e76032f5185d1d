// Character sets of the styled line layouts' CJK typesetting rules: white
// space, ideographs and Latin letters for the CJK-Latin gap, opening marks for
// squeezing, and the marks that vertical writing replaces or turns.
#pragma once

namespace cjk {

constexpr int kIdeographicSpace = 0x3000;
constexpr int kHyphenMinus = 0x2D;
constexpr int kFullWidthBang = 0xFF01;
constexpr int kFullWidthQuestion = 0xFF1F;
constexpr int kFullWidthColon = 0xFF1A;

// Tab, line feed, carriage return, space and the ideographic space.
inline bool IsWhite(int c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20 || c == kIdeographicSpace;
}

inline bool IsSpace(int c)
{
    return c == 0x20 || c == kIdeographicSpace;
}

// Ideographs for the quarter-em gap beside Latin letters and digits.
inline bool IsIdeograph(int c)
{
    return (c >= 0x3400 && c <= 0x4DB5) || (c >= 0x4E00 && c <= 0x9FBB) || (c >= 0xF900 && c <= 0xFA2D) ||
           (c >= 0xFA30 && c <= 0xFA6A) || (c >= 0xFA70 && c <= 0xFAD9) || (c >= 0x20000 && c <= 0x2A6D6) ||
           (c >= 0x2F800 && c <= 0x2FA1D);
}

// Ideographs whose glyph advance decides a font's advance mark; a narrower
// range than the gap rule's.
inline bool IsMarkIdeograph(int c)
{
    return (c >= 0x3400 && c <= 0x4DB5) || (c >= 0x4E00 && c <= 0x9FA5);
}

inline bool IsLatinAlnum(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == 0xC4 || c == 0xE4 ||
           c == 0xD6 || c == 0xF6 || c == 0xDC || c == 0xFC || c == 0xDF;
}

inline bool IsOpeningMark(int c)
{
    return c == 0x201C || c == 0x2018 || c == 0xFF08 || c == 0x300A || c == 0x3010;
}

inline bool IsBangOrQuestion(int c)
{
    return c == kFullWidthBang || c == kFullWidthQuestion;
}

// Curly quotes that vertical writing sets as corner brackets when the font
// has no vertical form: the replacement, or 0.
inline int VerticalQuoteReplacement(int c)
{
    switch (c) {
    case 0x2018:
        return 0x300C;
    case 0x2019:
        return 0x300D;
    case 0x201C:
        return 0x300E;
    case 0x201D:
        return 0x300F;
    default:
        return 0;
    }
}

// Marks turned on their side in vertical writing when the font has no
// vertical form: — … （ ） 《 》 【 】.
inline bool IsSidewaysMark(int c)
{
    return c == 0x2014 || c == 0x2026 || c == 0xFF08 || c == 0xFF09 || c == 0x300A || c == 0x300B || c == 0x3010 ||
           c == 0x3011;
}

// Full-width marks set in the corner of their cell in vertical writing.
inline bool IsCornerPunctuation(int c)
{
    return c == 0x3002 || c == 0xFF0C || c == 0x3001 || c == 0xFF1B || c == kFullWidthQuestion ||
           c == kFullWidthColon || c == kFullWidthBang;
}

// How far a squeezed glyph moves back: the blank it lost is taken from both
// sides in proportion to the leading bearing. A glyph whose ink fills (or
// overflows) its advance has no blank to share and does not move.
inline double SqueezeShift(double fullAdvance, double advance, double bearing, double ink)
{
    const double blank = fullAdvance - ink;
    if (!(blank > 1e-9)) {
        return 0;
    }
    return (fullAdvance - advance) * bearing / blank;
}

} // namespace cjk
