/*
 * Tests reading and writing of time texts. Both parsers share one checker that runs a table of
 * cases, and the formatters are compared on the same durations. The parsers differ in scale: one
 * turns seconds into milliseconds, the other keeps the number as written.
 */
#include "Engine/Base/TimeText.h"

#include "Engine/Base/WideString.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

// When ok is false, value and indefinite are not looked at.
struct ParseCase {
    const wchar_t* text;
    bool ok;
    double value;
    bool indefinite;
};

void CheckParser(CDuration* (*parse)(const wchar_t*, CDuration&), const ParseCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const ParseCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        // The preset -1 reveals a parser that writes to its output although it fails. On success
        // the parser returns the address of this same object.
        CDuration out{-1, false};
        CDuration* result = parse(c.text, out);
        if (!c.ok) {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(out.value, -1);
            continue;
        }
        EXPECT_EQ(result, &out);
        EXPECT_DOUBLE_EQ(out.value, c.value);
        EXPECT_EQ(out.indefinite, c.indefinite);
    }
}

TEST(TimeTextTest, ParseTimeValueGivesMilliseconds)
{
    const ParseCase cases[] = {
        {L"1.5s", true, 1500, false},       {L"250ms", true, 250, false},     {L"2", true, 2000, false},
        {L"  0.25", true, 250, false},      {L"3min", true, 3000, false}, // any other unit counts as seconds
        {L"indefinite", true, 0, true},     {L"  indefinite", true, 0, true}, {L"abc", false, 0, false},
        {L"indefinitely", false, 0, false}, {L"", false, 0, false},
    };
    CheckParser(ParseTimeValue, cases, std::size(cases));
    CDuration out;
    EXPECT_EQ(ParseTimeValue(nullptr, out), nullptr);
}

TEST(TimeTextTest, ParseTimeSecondsReadsTheDecimalNumber)
{
    const ParseCase cases[] = {
        {L"1.5", true, 1.5, false},     {L" -2e1", true, -20, false}, {L"12s", true, 12, false},
        {L"indefinite", true, 0, true}, {L"never", false, 0, false},
    };
    CheckParser(ParseTimeSeconds, cases, std::size(cases));
    CDuration out;
    EXPECT_EQ(ParseTimeSeconds(nullptr, out), nullptr);
}

TEST(TimeTextTest, Formatting)
{
    struct Case {
        CDuration d;
        const wchar_t* seconds;
        const wchar_t* milliseconds;
    };
    // The second formatter changes its form at 100: 99.5 stays "99.5ms", while 100 becomes "0.1",
    // in seconds and without a unit. An indefinite duration is written as the word, whatever its
    // value.
    const Case cases[] = {
        {{50, false}, L"50", L"50ms"},
        {{1500, false}, L"1500", L"1.5"},
        {{100, false}, L"100", L"0.1"},
        {{99.5, false}, L"99.5", L"99.5ms"},
        {{-50, false}, L"-50", L"-50ms"},
        {{0, false}, L"0", L"0ms"},
        {{0, true}, L"indefinite", L"indefinite"},
    };
    for (const Case& c : cases) {
        CWideString out;
        FormatTimeSeconds(c.d, out);
        EXPECT_STREQ(out.GetString(), c.seconds) << c.d.value;
        // The same string is used again, so the formatter must replace the earlier text and not
        // append to it.
        FormatTimeMilliseconds(c.d, out);
        EXPECT_STREQ(out.GetString(), c.milliseconds) << c.d.value;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
