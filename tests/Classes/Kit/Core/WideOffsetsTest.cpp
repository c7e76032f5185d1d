#include "Classes/Kit/Core/WideOffsets.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/PageObject.h"
#include "Platform/Foundation/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ORVIA_UNITY_ID {

// "a", U+20000, "b", U+4E2D, U+1F600: wide offsets 0..5 against 0, 1, 3, 4, 5, 7.
const std::wstring kWide = L"a\U00020000b\u4E2D\U0001F600";
const std::u16string kText = u"a\U00020000b\u4E2D\U0001F600";

TEST(WideOffsets, OffsetsBothWays)
{
    const size_t units[] = {0, 1, 3, 4, 5, 7};
    for (size_t wide = 0; wide <= kWide.size(); ++wide) {
        EXPECT_EQ(MKUTF16OffsetOfWide(kWide, wide), units[wide]) << wide;
        EXPECT_EQ(MKWideOffsetOfUTF16(kText, units[wide]), wide) << wide;
    }
    // Past the end counts everything; inside a pair stops before it.
    EXPECT_EQ(MKUTF16OffsetOfWide(kWide, 99), kText.size());
    EXPECT_EQ(MKWideOffsetOfUTF16(kText, 99), kWide.size());
    EXPECT_EQ(MKWideOffsetOfUTF16(kText, 2), 1u);
    EXPECT_EQ(MKWideOffsetOfUTF16(kText, 6), 4u);
}

TEST(WideOffsets, RangesOfSearchHits)
{
    const struct {
        size_t location, length;
        CMKTextRange expected;
    } cases[] = {
        {0, 1, {0, 1}},
        {1, 1, {1, 2}},   // U+20000 alone
        {2, 2, {3, 2}},
        {3, 2, {4, 3}},   // U+4E2D and U+1F600
        {4, 9, {5, 2}},   // cut to the string
        {7, 1, {7, 0}},   // beyond it
    };
    for (const auto& c : cases) {
        const CMKTextRange range = MKUTF16RangeOfWide(kWide, c.location, c.length);
        EXPECT_EQ(range, c.expected) << c.location << "+" << c.length;
        // The range picks the same characters out of the platform text.
        const std::wstring wide = kWide.substr(std::min(c.location, kWide.size()), c.length);
        EXPECT_EQ(kText.substr(range.location, range.length), pf::FromWide(wide));
    }
}

// Values that are no character come back from the bridge as one U+FFFD unit
// and are counted so.
TEST(WideOffsets, NonCharactersCountAsTheBridgeMakesThem)
{
    const std::wstring wide = {L'x', wchar_t(0xD800), wchar_t(0x110000), L'y'};
    const std::u16string bridged = pf::FromWide(wide);
    ASSERT_EQ(bridged.size(), 4u);
    EXPECT_EQ(MKUTF16OffsetOfWide(wide, 4), bridged.size());
    EXPECT_EQ(MKUTF16RangeOfWide(wide, 3, 1), (CMKTextRange{3, 1}));
    // An unpaired surrogate of platform text is one character.
    EXPECT_EQ(MKWideOffsetOfUTF16(std::u16string(1, char16_t(0xDC00)) + u"z", 2), 2u);
}

// A character beyond the basic plane crosses the bridge whole, both ways,
// and a fixed page's character cell keeps it.
TEST(WideOffsets, CharacterBeyondTheBasicPlaneRoundTrips)
{
    const std::u16string text = u"\u7B2C\U00020000\u7AE0";
    wchar_t* wide = CMKDocEngine::allocWCharWithString(text);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::wstring(wide), L"\u7B2C\U00020000\u7AE0");
    EXPECT_EQ(CMKDocEngineBuilder::WCharArrayToNSString(wide), text);

    FixedTextInfo cell;
    cell.wChar = static_cast<uint32_t>(wide[1]);
    EXPECT_EQ(cell.wChar, 0x20000u);
    EXPECT_EQ(pf::FromWide(std::wstring(1, wchar_t(cell.wChar))), u"\U00020000");
    CMKDocEngine::deallocWChar(wide);
}

}  // namespace ORVIA_UNITY_ID
