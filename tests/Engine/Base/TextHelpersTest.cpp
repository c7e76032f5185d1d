/*
 * Tests three small helpers: one that resolves backslash escapes in place, one that searches for
 * the first differing character and one that copies a data record. The first two run through
 * tables of input and result, the last through a sequence of copies into the same destination.
 */
#include "Engine/Base/TextHelpers.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

namespace ORVIA_UNITY_ID {

namespace {

TEST(TextHelpersTest, UnescapeBackslashes)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* result;
    };
    // A backslash takes the next four characters as one hexadecimal code, and a doubled backslash
    // stands for itself, so digits after it stay plain text. With fewer than four characters left,
    // the text ends at the backslash.
    const Case cases[] = {
        {L"\\0041", L"A"},    {L"x\\0041y", L"xAy"},
        {L"\\\\", L"\\"},     {L"a\\\\0041", L"a\\0041"},
        {L"ab\\41", L"ab"},   {L"ab\\414", L"ab"},
        {L"ab\\", L"ab"},     {L"\\4E2D\\6587", L"\u4e2d\u6587"},
        {L"\\zz41", L"A"},   // non-digits count as 0
        {L"a\\0000b", L"a"}, // a zero character ends the text
        {L"plain", L"plain"}, {L"", L""},
    };
    for (const Case& c : cases) {
        CWideString s(c.text);
        UnescapeBackslashes(s);
        EXPECT_STREQ(s.GetString(), c.result) << '"' << c.text << '"';
        // The stored length must shrink together with the text, which the string comparison alone
        // would not notice.
        EXPECT_EQ(s.GetLength(), static_cast<int>(std::wcslen(c.result)));
    }
}

TEST(TextHelpersTest, FindCharNotEqual)
{
    struct Case {
        const char* text;
        int start;
        char c;
        int result;
    };
    // The search includes the start index itself. A start at the end, beyond it or below zero
    // gives -1, as does a null text.
    const Case cases[] = {
        {"   x", 0, ' ', 3},  {"   x", 3, ' ', 3},  {"aaa", 0, 'a', -1}, {"abc", 1, 'a', 1},    {"abc", 3, 'a', -1},
        {"abc", 10, 'a', -1}, {"abc", -1, 'a', -1}, {"", 0, 'a', -1},    {nullptr, 0, 'a', -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindCharNotEqual(c.text, c.start, c.c), c.result) << (c.text ? c.text : "(null)") << " @" << c.start;
}

TEST(TextHelpersTest, CopyDataRecordIsDeep)
{
    CDataRecord source;
    std::wcscpy(source.name, L"cover");
    source.length = 3;
    source.data.reset(new uint8_t[3]{1, 2, 3});

    // The destination starts with other bytes and a greater length, so the copy has to replace
    // both.
    CDataRecord destination;
    destination.length = 5;
    destination.data.reset(new uint8_t[5]{9, 9, 9, 9, 9});
    ASSERT_EQ(CopyDataRecord(source, destination), EngineResult::kOk);
    EXPECT_STREQ(destination.name, L"cover");
    ASSERT_EQ(destination.length, 3);
    ASSERT_NE(destination.data, nullptr);
    EXPECT_NE(destination.data.get(), source.data.get());
    EXPECT_EQ(std::memcmp(destination.data.get(), source.data.get(), 3), 0);
    source.data[0] = 7;
    EXPECT_EQ(destination.data[0], 1);

    // Copying onto itself keeps everything.
    ASSERT_EQ(CopyDataRecord(destination, destination), EngineResult::kOk);
    EXPECT_EQ(destination.length, 3);
    ASSERT_NE(destination.data, nullptr);
    EXPECT_EQ(destination.data[2], 3);

    // A source without bytes leaves the destination without bytes.
    CDataRecord empty;
    std::wcscpy(empty.name, L"none");
    empty.length = 4; // claims bytes it does not have
    ASSERT_EQ(CopyDataRecord(empty, destination), EngineResult::kOk);
    EXPECT_EQ(destination.data, nullptr);
    EXPECT_EQ(destination.length, 0);
    EXPECT_STREQ(destination.name, L"none");

    // An unterminated name is cut at 31 characters.
    CDataRecord longName;
    // Fills the whole array, leaving no room for a terminator.
    std::wmemset(longName.name, L'n', kDataRecordNameSize);
    ASSERT_EQ(CopyDataRecord(longName, destination), EngineResult::kOk);
    EXPECT_EQ(std::wcslen(destination.name), static_cast<size_t>(kDataRecordNameSize - 1));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
