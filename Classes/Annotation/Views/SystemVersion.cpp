/*
 * Two versions are compared by cutting one dot-separated part at a time off the front of each text
 * until a pair differs or both texts run out. The two device checks put the current system version
 * on the left side.
 */
#include "Classes/Annotation/Views/SystemVersion.h"

#include "Platform/Foundation/Device.h"

#include <cstdint>

namespace {

// The next dot-separated part of text as a number; text moves past it.
uint64_t NextPart(std::string_view& text)
{
    uint64_t value = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] != '.'; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            continue;
        // Absurd parts stop growing rather than wrap.
        if (value < UINT64_MAX / 16)
            value = value * 10 + uint64_t(c - '0');
    }
    // The dot goes too when there is one; left in place, it would make the next call read an empty
    // part and get no further.
    text.remove_prefix(i < text.size() ? i + 1 : i);
    return value;
}

} // namespace

int CompareSystemVersions(std::string_view a, std::string_view b)
{
    // A text that has run out gives 0, so "3.2" against "3.2.0" compares 3 with 3, 2 with 2 and 0
    // with 0: equal.
    while (!a.empty() || !b.empty()) {
        const uint64_t x = NextPart(a);
        const uint64_t y = NextPart(b);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool SystemVersionIsBelow(std::string_view version)
{
    return CompareSystemVersions(pf::CurrentDevice().systemVersion, version) < 0;
}

bool SystemVersionIsAbove(std::string_view version)
{
    return CompareSystemVersions(pf::CurrentDevice().systemVersion, version) > 0;
}
