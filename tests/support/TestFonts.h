// Two tiny fonts with known metrics for layout tests (1000 units per em):
//   Latin: ascender 800, descender -200, line height 1000; letters, digits and
//          most ASCII punctuation advance 500 (ink 50..450), space 250,
//          '-' 300, '/' 300; a kerning pair A V of -100.
//   CJK:   ascender 880, descender -120, line height 1000, vertical metrics;
//          ideographs and full-width marks advance 1000 (ink 100..900);
//          '，' '。' '、' ink 100..300 (width 200), '“' '（' ink 600..900;
//          vertical forms (GSUB 'vert') for '，' and '。' only.
#pragma once

#include "support/TinyFont.h"

namespace tinyfont {

CTinyFontBuilder LatinTestFont();
CTinyFontBuilder CjkTestFont();

// Ideographs mapped in the CJK test font.
extern const wchar_t kTestIdeographs[];

} // namespace tinyfont
