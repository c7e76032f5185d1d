#include "Classes/Kit/Core/WideOffsets.h"

namespace {

// The bridge makes a surrogate pair of a character beyond the basic plane
// and one unit (itself, or U+FFFD for a value that is no character) of
// anything else.
size_t UnitsOfWideChar(wchar_t c)
{
    const auto v = static_cast<uint32_t>(c);
    return v >= 0x10000 && v <= 0x10FFFF ? 2 : 1;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

size_t MKUTF16OffsetOfWide(std::wstring_view wide, size_t wideOffset)
{
    const size_t end = wideOffset < wide.size() ? wideOffset : wide.size();
    size_t units = 0;
    for (size_t i = 0; i < end; ++i)
        units += UnitsOfWideChar(wide[i]);
    return units;
}

CMKTextRange MKUTF16RangeOfWide(std::wstring_view wide, size_t wideLocation, size_t wideLength)
{
    const size_t begin = wideLocation < wide.size() ? wideLocation : wide.size();
    const size_t length = wideLength < wide.size() - begin ? wideLength : wide.size() - begin;
    CMKTextRange range;
    range.location = MKUTF16OffsetOfWide(wide, begin);
    range.length = MKUTF16OffsetOfWide(wide.substr(begin), length);
    return range;
}

size_t MKWideOffsetOfUTF16(std::u16string_view text, size_t offset)
{
    const size_t end = offset < text.size() ? offset : text.size();
    size_t characters = 0;
    size_t i = 0;
    while (i < end) {
        const bool pair = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
        if (pair && i + 2 > end)
            break;
        i += pair ? 2 : 1;
        ++characters;
    }
    return characters;
}
