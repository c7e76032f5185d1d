#include "Engine/Render/Font/FontNameLookup.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/Render/Font/FontRegistry.h"

namespace ORVIA_UNITY_ID {

namespace {

// File names no asked name contains, so that the registry's last resort
// (a file whose name is part of the asked name) answers none of them.
class FontNameLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_registry.RegisterFontFile(L"Arial", L"/f/a1.ttf"), 1);
        FontRegistration bold;
        bold.name = L"Arial Bold";
        bold.path = L"/f/a2.ttf";
        bold.family = L"Arial";
        bold.style = kFontStyleBold;
        ASSERT_EQ(m_registry.RegisterFont(&bold), 1);
        ASSERT_EQ(m_registry.RegisterFontFile(L"Song", L"/f/a3.ttf"), 1);
        ASSERT_EQ(m_registry.RegisterFontFile(L"TimesNewRoman", L"/f/a4.ttf"), 1);
        const wchar_t* aliases[] = {L"Ming"};
        FontRegistration ming;
        ming.name = L"PMingLiU";
        ming.path = L"/f/a5.ttf";
        ming.aliases = aliases;
        ming.aliasCount = 1;
        ASSERT_EQ(m_registry.RegisterFont(&ming), 1);
        m_registry.AddSubstitution(L"Helv", L"Arial");
        m_registry.AddSubstitution(L"Gone", L"Missing");
    }

    CFontRegistry m_registry;
};

TEST_F(FontNameLookupTest, StepsAnswerInOrderAsTheOptionsAllow)
{
    constexpr int kSub = kLookupSubstitution;
    constexpr int kLoose = kLookupLooseNames;
    struct Case {
        const wchar_t* name;
        int options;
        int style;
        FontLookupStep from;
        FontLookupStep step;
        const wchar_t* path;
        const wchar_t* foundName;
        int styleLeft;
    };
    const Case cases[] = {
        {L"Arial", 0, 0, kByName, kByName, L"/f/a1.ttf", L"Arial", 0},
        {L"arial", 0, kFontStyleBold, kByName, kByName, L"/f/a2.ttf", L"arial", 0},
        {L"Arial", kSub | kLoose, kFontStyleBoldItalic, kByName, kByName, L"/f/a2.ttf", L"Arial", kFontStyleItalic},
        // A substitute only when asked for, with the style asked.
        {L"Helv", kSub, kFontStyleBold, kByName, kBySubstitute, L"/f/a2.ttf", L"Arial", 0},
        {L"Helv", kLoose, kFontStyleBold, kByName, kLookupNone, L"", L"", kFontStyleBold},
        // A substitute without a file is named in the failure.
        {L"Gone", kSub, 0, kByName, kLookupNone, L"", L"Missing", 0},
        {L"Gone", kLoose, 0, kByName, kLookupNone, L"", L"", 0},
        // "Family-Style" names: the style word gives the bits.
        {L"TimesNewRomanPS-BoldMT", kLoose, 0, kByName, kByFamilyWord, L"/f/a4.ttf", L"TimesNewRoman", 1},
        {L"TimesNewRoman-Italic", kLoose, 0, kByName, kByFamilyWord, L"/f/a4.ttf", L"TimesNewRoman", 2},
        {L"TimesNewRoman-Light", kLoose, 3, kByName, kByFamilyWord, L"/f/a4.ttf", L"TimesNewRoman", 3},
        {L"TimesNewRomanPS-BoldMT", kSub, 0, kByName, kLookupNone, L"", L"", 0},
        // A family inside the name, but never for names with "Arial".
        {L"XYZ+Ming-Light", kLoose, 0, kByName, kByFamilyInName, L"/f/a5.ttf", L"PMingLiU", 0},
        {L"XYZ+Arial,Ming", kLoose, 0, kByName, kLookupNone, L"", L"", 0},
        // Going on after a step whose file did not open.
        {L"Song", kLoose, 0, kByFamilyWord, kByFamilyWord, L"/f/a3.ttf", L"Song", 0},
        {L"Arial", kSub, 0, kBySubstitute, kLookupNone, L"", L"", 0},
        {L"Unknown", kSub | kLoose, 0, kByName, kLookupNone, L"", L"", 0},
        {L"", kSub | kLoose, 0, kByName, kLookupNone, L"", L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CWideString(c.name).GetMultiByte(1));
        FontFileOfName found;
        found.path = L"stale";
        EXPECT_EQ(FindFontFileOfName(&m_registry, c.name, c.options, c.style, c.from, &found), c.step);
        EXPECT_EQ(found.step, c.step);
        EXPECT_EQ(std::wstring(found.path.GetString()), c.path);
        EXPECT_EQ(std::wstring(found.name.GetString()), c.foundName);
        EXPECT_EQ(found.style, c.styleLeft);
    }
    FontFileOfName found;
    EXPECT_EQ(FindFontFileOfName(nullptr, L"Arial", 0, 0, kByName, &found), kLookupNone);
    EXPECT_EQ(FindFontFileOfName(&m_registry, nullptr, 0, 0, kByName, &found), kLookupNone);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
