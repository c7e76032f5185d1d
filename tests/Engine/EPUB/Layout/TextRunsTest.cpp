/*
 * Checks the character and text helpers that prepare runs for layout: the charset class of a
 * character, word separators, case transforms and list markers. Capitalizing rests on the
 * separators, since a letter is raised when a separator or the start of a word comes before it.
 * The transforms work in place on a buffer with a length, so the tests pass writable strings.
 */
#include "Engine/EPUB/Layout/TextRuns.h"

#include <string>

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

std::wstring Wide(const CWideString& text)
{
    std::wstring out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += text[static_cast<uint32_t>(i)];
    return out;
}

} // namespace

TEST(TextRuns, CharsetClass)
{
    // The values sit on both sides of each border: 134 begins at 0x0780, ends after 0x1CFF and
    // begins again at 0x2DE0.
    struct Case {
        wchar_t ch;
        int cls;
    } cases[] = {{L'A', 0},   {0x077F, 0}, {0x0780, 134}, {0x1CFF, 134}, {0x1D00, 0},
                 {0x2014, 0}, {0x2DDF, 0}, {0x2DE0, 134}, {0x4E2D, 134}, {0x3002, 134}};
    for (const Case& c : cases)
        EXPECT_EQ(EPKCharsetClass(c.ch), c.cls) << std::hex << static_cast<int>(c.ch);
}

TEST(TextRuns, WordSeparators)
{
    const std::wstring separators = L" \t\n\r\f~!@#$%^&*()_|`1234567890-=\\{}[]:\";'<>?,./";
    for (wchar_t ch : separators)
        EXPECT_TRUE(EPKIsWordSeparator(ch)) << int(ch);
    // Plus is deliberately absent from the separators above, although digits and minus are there.
    // NUL is no separator either.
    for (wchar_t ch : std::wstring(L"+aZ\u00e9\u3000"))
        EXPECT_FALSE(EPKIsWordSeparator(ch)) << int(ch);
    EXPECT_FALSE(EPKIsWordSeparator(0));
}

TEST(TextRuns, Transforms)
{
    // The apostrophe, the hyphen and the digit 3 separate words, so "3rd" becomes "3Rd", while
    // plus does not, so the y of "x+y" stays small. With start false the first letter continues an
    // earlier word and is kept. Letters outside ASCII, such as U+00E9, keep their case.
    struct Case {
        const wchar_t* in;
        int mode;
        bool start;
        const wchar_t* out;
    } cases[] = {
        {L"o'neil-smith jr", EPKTransformMode::kCapitalize, true, L"O'Neil-Smith Jr"},
        {L"3rd x+y", EPKTransformMode::kCapitalize, true, L"3Rd X+y"},
        {L"abc def", EPKTransformMode::kCapitalize, false, L"abc Def"},
        {L"\u00e9t\u00e9 mixed Case", EPKTransformMode::kUppercase, false, L"\u00e9T\u00e9 MIXED CASE"},
        {L"MiXeD \u00c9", EPKTransformMode::kLowercase, false, L"mixed \u00c9"},
    };
    for (const Case& c : cases) {
        std::wstring text = c.in;
        TransformText(text.data(), static_cast<int>(text.size()), c.mode, c.start);
        EXPECT_EQ(text, c.out) << c.mode;
    }
    // The scan stops at the length and at a NUL.
    std::wstring text = L"ab\0cd";
    // Built from the bare literal the string would end at its NUL; the length of 5 keeps "cd",
    // which must stay small.
    text = std::wstring(L"ab\0cd", 5);
    TransformText(text.data(), 5, EPKTransformMode::kUppercase, false);
    EXPECT_EQ(text, std::wstring(L"AB\0cd", 5));
    text = L"abcd";
    TransformText(text.data(), 2, EPKTransformMode::kUppercase, false);
    EXPECT_EQ(text, L"ABcd");

    EXPECT_TRUE(TransformChangesText(L"ABC d", 5, EPKTransformMode::kUppercase));
    EXPECT_FALSE(TransformChangesText(L"ABC 1", 5, EPKTransformMode::kUppercase));
    EXPECT_FALSE(TransformChangesText(L"abc", 3, EPKTransformMode::kLowercase));
    // For kCapitalize "ABC" counts as changed though it has no small letter, while text without
    // letters does not.
    EXPECT_TRUE(TransformChangesText(L"ABC", 3, EPKTransformMode::kCapitalize));
    EXPECT_FALSE(TransformChangesText(L"123", 3, EPKTransformMode::kCapitalize));
}

TEST(TextRuns, ListMarkers)
{
    // A marker is five characters wide in each case, so a number out of range gives five spaces
    // and not a longer text. Bullets ignore the number. Lower roman is blank at 11 while upper
    // roman still has a sign for 12; letters end at 26, and decimals leave out 0 and 100.
    struct Case {
        int type;
        int n;
        const wchar_t* text;
    } cases[] = {
        {EPKListStyle::kDisc, 1, L"  \u2022  "},
        {EPKListStyle::kCircle, 500, L"  \u25e6  "},
        {EPKListStyle::kSquare, 0, L"  \u25aa  "},
        {EPKListStyle::kLowerRoman, 3, L"  \u2172. "},
        {EPKListStyle::kLowerRoman, 11, L"     "},
        {EPKListStyle::kUpperRoman, 12, L"  \u216b. "},
        {EPKListStyle::kLowerGreek, 2, L"  \u03b2. "},
        {EPKListStyle::kLowerLatin, 26, L"  z. "},
        {EPKListStyle::kUpperLatin, 27, L"     "},
        {EPKListStyle::kDecimal, 7, L"  7. "},
        {EPKListStyle::kDecimal, 42, L" 42. "},
        {EPKListStyle::kDecimal, 100, L"     "},
        {EPKListStyle::kDecimal, 0, L"     "},
        {EPKListStyle::kDecimalLeadingZero, 7, L" 07. "},
        {EPKListStyle::kNone, 1, L"     "},
        {EPKListStyle::kArmenian, 1, L"     "},
        {EPKListStyle::kGeorgian, 1, L"     "},
    };
    for (const Case& c : cases) {
        CWideString marker = ListMarkerText(c.type, c.n);
        EXPECT_EQ(marker.GetLength(), 5);
        EXPECT_EQ(Wide(marker), c.text) << c.type << " " << c.n;
        // Blank means the five spaces, not an empty string.
        EXPECT_EQ(EPKIsBlankMarker(marker), std::wstring(c.text) == L"     ");
    }
}

}  // namespace ORVIA_UNITY_ID
