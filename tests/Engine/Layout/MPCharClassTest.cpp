#include "Engine/Layout/MPCharClass.h"

#include <gtest/gtest.h>

namespace {

TEST(MPCharClass, WideAndUpright)
{
    struct Case {
        int ch;
        bool wide;
        bool upright;
    } cases[] = {
        {0x4E2D, true, true},   // Han
        {0x3042, true, true},   // Hiragana
        {0xAC00, true, true},   // Hangul
        {0xFF0C, true, true},   // full-width comma
        {0x2014, true, true},   // em dash, ambiguous width
        {0x0430, true, true},   // Cyrillic a, ambiguous width
        {0x20000, true, true},  // Han beyond the BMP
        {0x300C, true, false},  // corner brackets turn with the line
        {0x300F, true, false},
        {0x3005, true, true},   // ideographic iteration mark: Han script
        {0x0041, false, false},
        {0x00E9, false, false}, // ambiguous width, but below U+0400
        {0x03B1, false, false},
        {0xA900, false, false},
        {0xFF61, false, false}, // half-width ideographic full stop
        {-1, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWideChar(c.ch), c.wide) << std::hex << c.ch;
        EXPECT_EQ(IsUprightChar(c.ch), c.upright) << std::hex << c.ch;
    }
}

} // namespace
