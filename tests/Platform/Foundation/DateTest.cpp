/*
 * Checks CDate and CDateFormatter against one fixed instant, written as text, read back and
 * shifted between zones. CDate::Now reads whatever clock SetProcessClock installed, so the clock
 * test drives time by hand and uninstalls its clock at the end. The formatter tests pair a pattern
 * with a named zone, and run the conversion both ways, from date to text and from text to date.
 */
#include "Platform/Foundation/Date.h"

#include "Platform/Foundation/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// 2013-05-17 08:09:10 UTC
constexpr double kMay17 = 1368778150;

TEST(DateTest, DescriptionIsUtcToTheSecond)
{
    // Fractions are dropped downwards, not towards zero: -0.5 belongs to the second that began at
    // -1, so it prints 23:59:59 of the day before, while kMay17 + 0.999 still prints second 10.
    const struct {
        double seconds;
        std::u16string text;
    } cases[] = {
        {0, u"1970-01-01 00:00:00 +0000"},
        {kMay17, u"2013-05-17 08:09:10 +0000"},
        {kMay17 + 0.999, u"2013-05-17 08:09:10 +0000"},
        {-2208988800.0, u"1900-01-01 00:00:00 +0000"},
        {-0.5, u"1969-12-31 23:59:59 +0000"},
        {253402300799.0, u"9999-12-31 23:59:59 +0000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDate(c.seconds).Description(), c.text) << c.seconds;
    // Texts order as the dates.
    EXPECT_LT(CDate(-2208988800.0).Description(), CDate(kMay17).Description());
}

TEST(DateTest, NowComesFromTheProcessClock)
{
    CVirtualClock clock(kMay17);
    // The process keeps a pointer to this local clock, so it must be taken out again before the
    // test returns.
    SetProcessClock(&clock);
    EXPECT_EQ(CDate::Now().Description(), u"2013-05-17 08:09:10 +0000");
    clock.Advance(60);
    EXPECT_EQ(CDate::Now().Description(), u"2013-05-17 08:10:10 +0000");
    // A virtual clock pacing a real user's session keeps its time for the
    // timers and gives the wall clock's dates.
    clock.SetWallDates(true);
    // Taken once and compared twice, here and after the clock is uninstalled; the tolerance of 5
    // seconds covers the time the test itself takes.
    const double wall = static_cast<double>(std::time(nullptr));
    EXPECT_NEAR(CDate::Now().SecondsSince1970(), wall, 5);
    EXPECT_EQ(clock.Now(), kMay17 + 60);
    clock.SetWallDates(false);
    EXPECT_EQ(CDate::Now().Description(), u"2013-05-17 08:10:10 +0000");
    SetProcessClock(nullptr);
    EXPECT_NEAR(CDate::Now().SecondsSince1970(), wall, 5);
}

TEST(DateTest, FormattersUseTheirOwnZone)
{
    const char* tzBefore = std::getenv("TZ");
    // Copied into a string because the pointer from getenv may not outlive later changes to the
    // environment. The marker tells an unset variable from an empty one.
    const std::string tzSaved = tzBefore ? tzBefore : "<unset>";
    // Each row prints the same instant. Shanghai is eight hours ahead, so 08:09:10 becomes
    // 16:09:10; New York is on daylight time in May, hence -0400 and 04:09:10. The quoted T is a
    // literal, and the two spaces in the fifth pattern are kept as they are.
    const struct {
        std::u16string_view pattern;
        const char* zone;
        std::u16string text;
    } cases[] = {
        {u"yyyy-MM-dd HH:mm:ss Z", "UTC", u"2013-05-17 08:09:10 +0000"},
        {u"yyyy-MM-dd HH:mm:ss Z", "Asia/Shanghai", u"2013-05-17 16:09:10 +0800"},
        {u"yyyy-MM-dd HH:mm:ss Z", "America/New_York", u"2013-05-17 04:09:10 -0400"},
        {u"yyyy-MM-dd'T'HH:mm:ss", "Asia/Shanghai", u"2013-05-17T16:09:10"},
        {u"yyyy/MM/dd  HH:mm", "GMT+02:00", u"2013/05/17  10:09"},
        {u"HH:mm", "UTC", u"08:09"},
    };
    for (const auto& c : cases) {
        CDateFormatter formatter(c.pattern, c.zone);
        ASSERT_TRUE(formatter.IsValid()) << c.zone;
        EXPECT_EQ(formatter.Format(CDate(kMay17)), c.text) << c.zone;
    }
    // Nothing touched the process's zone.
    const char* tzAfter = std::getenv("TZ");
    EXPECT_EQ(tzAfter ? tzAfter : "<unset>", tzSaved);
    EXPECT_FALSE(CDateFormatter(u"yyyy", "Not/AZone").IsValid());
    // An unknown zone must not quietly fall back to another one: the formatter can still be called
    // but gives empty text.
    EXPECT_EQ(CDateFormatter(u"yyyy", "Not/AZone").Format(CDate(kMay17)), u"");
}

TEST(DateTest, ParsingIsStrict)
{
    CDateFormatter utc(u"yyyy-MM-dd HH:mm:ss", "UTC");
    CDateFormatter shanghai(u"yyyy-MM-dd HH:mm:ss", "Asia/Shanghai");
    // Rows hold references to the two formatters above, which therefore have to outlive the table.
    // The seconds of a row that must not parse are never compared.
    const struct {
        const CDateFormatter& formatter;
        std::u16string_view text;
        bool parses;
        double seconds;
    } cases[] = {
        {utc, u"2013-05-17 08:09:10", true, kMay17},
        {shanghai, u"2013-05-17 16:09:10", true, kMay17},
        {utc, u"2013-05-17 08:09:10 +0000", false, 0}, // text left over
        {utc, u"2013-05-17T08:09:10", false, 0},       // another literal
        {utc, u"2013-02-30 08:09:10", false, 0},       // no such day
        {utc, u"2013-05-17 25:09:10", false, 0},       // no such hour
        {utc, u"2013-05-17", false, 0},                // cut short
        {utc, u" 2013-05-17 08:09:10", false, 0},
        {utc, u"", false, 0},
    };
    for (const auto& c : cases) {
        const std::optional<CDate> date = c.formatter.Parse(c.text);
        ASSERT_EQ(date.has_value(), c.parses) << std::string(c.text.begin(), c.text.end());
        if (date) {
            EXPECT_EQ(date->SecondsSince1970(), c.seconds);
        }
    }
    // What a formatter writes it reads back.
    CDateFormatter stored(u"yyyy-MM-dd HH:mm:ss Z", "Asia/Shanghai");
    // The zone is part of the pattern, so 16:09:10 +0800 leads back to the same instant. This
    // holds exactly because kMay17 is a whole second; the pattern has no place for a fraction.
    const std::optional<CDate> again = stored.Parse(stored.Format(CDate(kMay17)));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->SecondsSince1970(), kMay17);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
