// The layout engine's character classes, every one in this module: which
// characters are wide (set in the CJK font) and which stand upright in
// vertical lines, CJK ideographs and the Latin letters and digits beside
// them, white space, and the punctuation sets of line breaking, squeezing
// and vertical writing. The tables behind them are generated from Unicode
// data by scripts/gen-layout-char-tables.py (CharClassTables.inc).
#pragma once

namespace charclass {

constexpr int kIdeographicSpace = 0x3000;
constexpr int kHyphenMinus = 0x2D;
constexpr int kFullWidthBang = 0xFF01;
constexpr int kFullWidthQuestion = 0xFF1F;
constexpr int kFullWidthColon = 0xFF1A;

// The scripts Bopomofo, Han, Hangul, Hiragana, Katakana and Yi, East Asian
// Width W and F, and from U+0401 on East Asian Width A.
bool IsWideChar(int c);
// As IsWideChar, except that the corner brackets U+300C..U+300F count only by
// their script (they turn with the line in vertical writing).
bool IsUprightChar(int c);

// CJK unified and compatibility ideographs: the quarter-em gap beside Latin
// letters and digits, and the characters whose glyph advance decides a
// font's advance mark.
bool IsIdeograph(int c);
// A-Z, a-z, 0-9 and Ä ä Ö ö Ü ü ß.
bool IsLatinAlnum(int c);

// Tab, line feed, carriage return, space and the ideographic space.
bool IsWhite(int c);
// Space and the ideographic space: skipped after a line break.
inline bool IsSpace(int c) { return c == 0x20 || c == kIdeographicSpace; }

// “ ‘ （ 《 【: squeezed only against another opening mark, and at a line
// start.
bool IsOpeningMark(int c);
// Full-width punctuation whose advance the layout may compress.
bool IsSqueezable(int c);
// ！ and ？ stand at full width in vertical writing.
inline bool IsBangOrQuestion(int c) { return c == kFullWidthBang || c == kFullWidthQuestion; }

// Closing marks that must not begin a line.
bool IsLineStartForbidden(int c);
// Opening marks and currency signs that must not end a line.
bool IsLineEndForbidden(int c);

// Curly quotes that vertical writing sets as corner brackets when the font
// has no vertical form: the replacement, or 0.
int VerticalQuoteReplacement(int c);
// — … （ ） 《 》 【 】: turned on their side in vertical writing when the
// font has no vertical form.
bool IsSidewaysMark(int c);
// 。 ， 、 ； ？ ： ！ in vertical writing, when the font has no vertical form:
// punctuation mode 0 sets them all in the corner of their cell, mode 1 centres
// them all, mode 2 sets 。 ， 、 in the corner and centres the rest. Any other
// character is neither.
enum class VerticalMarkPlace { kNone, kCorner, kCentred };
VerticalMarkPlace VerticalMarkPlacement(int c, int punctuationMode);

// How a character pair takes the CJK-Latin gap: the ideograph's side, or
// none.
enum class CjkLatinGap { kNone, kAfterIdeograph, kBeforeIdeograph };
// No ideograph comes before this code point: a pair below it takes no gap
// without asking the tables (Latin text asks at every character).
constexpr int kFirstIdeograph = 0x3400;
inline CjkLatinGap GapBetween(int previous, int c)
{
    if (previous < kFirstIdeograph && c < kFirstIdeograph) {
        return CjkLatinGap::kNone;
    }
    if (IsIdeograph(previous) && IsLatinAlnum(c)) {
        return CjkLatinGap::kAfterIdeograph;
    }
    if (IsLatinAlnum(previous) && IsIdeograph(c)) {
        return CjkLatinGap::kBeforeIdeograph;
    }
    return CjkLatinGap::kNone;
}

// The script hint a font engine is given for a text: 1 all below U+0080, 3
// mixed, 2 none below it (also for an absent or empty text).
int ScriptHintOf(const wchar_t* text, int length);

// A slash stays with a Latin-1 character after it (paths, dates, "and/or"):
// no line break between them, whatever the line-breaking algorithm says.
inline bool IsSlashJoin(int previous, int c) { return previous == '/' && c >= 0 && c < 0x100; }
// No justification space goes between a hyphen-minus and a Latin-1
// character after it.
inline bool IsLatin1AfterHyphen(int previous, int c) { return previous == kHyphenMinus && c >= 0 && c < 0x100; }

} // namespace charclass

// The receiver of the two character tests that a font decorator owns.
class CMPCharClass {
public:
    bool IsWideChar(int c) const { return charclass::IsWideChar(c); }
    bool IsUprightChar(int c) const { return charclass::IsUprightChar(c); }
};
