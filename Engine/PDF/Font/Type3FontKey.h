// The key under which a Type 3 font's glyph drawings are kept: the font's
// object number, and for a font given as a direct dictionary (object number
// 0) the dictionary's identity, so that two direct fonts never share glyphs.
#pragma once

#include <cstdint>
#include <utility>

class CDPKFont;

using DPKType3FontKey = std::pair<int32_t, const void*>;

DPKType3FontKey DPKType3KeyOf(const CDPKFont* font);
