// Character tests of the layout engine: which characters are wide (set in the
// CJK font) and which stand upright in vertical lines.
#pragma once

// The scripts Bopomofo, Han, Hangul, Hiragana, Katakana and Yi, East Asian
// Width W and F, and from U+0401 on East Asian Width A.
bool IsWideChar(int ch);
// As IsWideChar, except that the corner brackets U+300C..U+300F count only by
// their script (they turn with the line in vertical writing).
bool IsUprightChar(int ch);

// The receiver of the two tests that a font decorator owns.
class CMPCharClass {
public:
    bool IsWideChar(int ch) const { return ::IsWideChar(ch); }
    bool IsUprightChar(int ch) const { return ::IsUprightChar(ch); }
};
