#include "Platform/Foundation/Format.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

TEST(FormatTest, SpecifiersPrintTheirArguments)
{
    const std::u16string name = u"Book";
    EXPECT_EQ(Format(u"%@ has %d pages", {name, 12}), u"Book has 12 pages");

    EXPECT_EQ(Format(u"%i|%u|%x|%X", {-5, 4000000000u, 255, 255}), u"-5|4000000000|ff|FF");
    EXPECT_EQ(Format(u"%ld %lld %llu", {-1L, 9000000000LL, 18446744073709551615ULL}),
              u"-1 9000000000 18446744073709551615");
    EXPECT_EQ(Format(u"%f %.2f %.0f", {1.5, 2.345, 2.5}), u"1.500000 2.35 2");
    EXPECT_EQ(Format(u"%C%s%%", {CFormatArg::Unit{u'\u4E2D'}, "\xC3\xA9"}), u"\u4E2D\u00E9%");
    EXPECT_EQ(Format(u"%2$@ %1$@", {u"a", u"b"}), u"b a");
    EXPECT_EQ(Format(u"%05d|%-4d|%4@", {42, 7, u"x"}), u"00042|7   |   x");
    EXPECT_EQ(Format(u"%@ %@", {7, 0.1}), u"7 0.1");
    // %d is 32 bits wide: the high half of a long argument is not printed.
    EXPECT_EQ(Format(u"%d", {4294967297LL}), u"1");
}

TEST(FormatTest, MismatchesGiveTheMarkerAndALogLine)
{
    struct Case {
        std::u16string format;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"%d", u"(?)"},          // text for an integer
        {u"%@ %@ %@", u"x 1 (?)"}, // missing argument
        {u"%3$@", u"(?)"},        // position beyond the arguments
        {u"%q", u"(?)"},          // unknown conversion
        {u"end %", u"end (?)"},   // cut off
        {u"%f", u"(?)"},          // text for a real
        {u"%s", u"(?)"},          // platform text where UTF-8 is expected
        {u"%99999d", u"(?)"},     // absurd width
    };
    for (const Case& c : cases) {
        CLogCapture capture;
        EXPECT_EQ(Format(c.format, {u"x", 1}), c.expected) << ToUTF8(c.format);
        EXPECT_EQ(capture.Lines().size(), 1u) << ToUTF8(c.format);
    }
    CLogCapture capture;
    EXPECT_EQ(Format(u"%d%%", {5}), u"5%");
    EXPECT_TRUE(capture.Lines().empty());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
