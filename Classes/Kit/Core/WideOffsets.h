// Offsets and lengths between the engines' text, which counts 32-bit
// characters, and the kit's platform text, which counts UTF-16 units: a
// search hit's "matchbegin" and "matchlength", a selection's range. A
// character beyond U+FFFF is one unit to an engine and two to the platform,
// so an engine's offset used as it stands points into the wrong place once a
// page holds one. Every such offset crosses here, counted as the wide-string
// bridge converts (pf::FromWide, pf::ToWide).
#pragma once

#include <cstddef>
#include <string_view>

struct CMKTextRange {
    size_t location = 0;
    size_t length = 0;

    bool operator==(const CMKTextRange&) const = default;
};

// The UTF-16 units the first wideOffset characters of an engine string
// become; an offset past the end counts the whole string.
size_t MKUTF16OffsetOfWide(std::wstring_view wide, size_t wideOffset);
// A range of an engine string as a range of its platform text; cut to the
// string.
CMKTextRange MKUTF16RangeOfWide(std::wstring_view wide, size_t wideLocation, size_t wideLength);
// The engine characters the first offset units of platform text become; an
// offset between the two halves of a surrogate pair stops before the pair's
// character, and one past the end counts the whole text.
size_t MKWideOffsetOfUTF16(std::u16string_view text, size_t offset);
