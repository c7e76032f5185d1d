/*
 * Checks the conversions between annotation values and the texts stored for them: colours, points,
 * rectangles and line styles. Writing and reading are tested apart and, for colours, as a round
 * trip. Absent or too short input has a fixed answer for each kind, either no value, a zero value
 * or the solid style. Number texts must not depend on the process locale.
 */
#include "Classes/Annotation/AnnotationParser.h"
#include "Platform/Foundation/Text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>

namespace ORVIA_UNITY_ID {

using namespace pf;

TEST(AnnotationParserText, ColourTexts)
{
    EXPECT_EQ(AnnotationParser::fromColor2NSString(MakeColor(1, 0, 0, 0.5)), u"255 0 0");
    // Channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and then 127, 0.999 gives
    // 254.745 and then 254, 0.0019 gives 0.48 and then 0. Alpha is not written.
    EXPECT_EQ(AnnotationParser::fromColor2NSString(MakeColor(0.5, 0.999, 0.0019, 1)), u"127 254 0");
    EXPECT_EQ(AnnotationParser::fromColor2NSString(std::nullopt), std::nullopt);

    struct Case {
        std::optional<std::u16string> text;
        std::optional<CColor> color;
    };
    // Three parts are needed. Further parts are ignored, so the 9 does not become an alpha, and
    // the colour read is opaque.
    const Case cases[] = {
        {u"255 0 0", MakeColor(1, 0, 0, 1)},
        {u"255 239 113 9", MakeColor(1, 239 / 255.0, 113 / 255.0, 1)},
        {u"255 0", std::nullopt},
        {u"", std::nullopt},
        {std::nullopt, std::nullopt},
        {u"255  0", MakeColor(1, 0, 0, 1)},  // an empty part between two blanks reads as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnnotationParser::fromNSString2Color(c.text), c.color) << (c.text ? ToUTF8(*c.text) : "null");
}

TEST(AnnotationParserText, EveryColourStepSurvivesARoundTrip)
{
    // Because writing cuts the fraction off, a k / 255 that scaled back to slightly less than k
    // would print as k - 1. Trying the 256 steps rules that out.
    for (int k = 0; k <= 255; ++k) {
        const std::u16string text = FromUTF8(std::to_string(k) + " " + std::to_string(k) + " " + std::to_string(k));
        EXPECT_EQ(AnnotationParser::fromColor2NSString(AnnotationParser::fromNSString2Color(text)), text);
    }
}

TEST(AnnotationParserText, PointTexts)
{
    const std::vector<CPoint> points = {{1.005f, -2}, {100.25f, 0.5f}};
    EXPECT_EQ(AnnotationParser::fromPoints2NSString(points), u"1.00 -2.00 100.25 0.50");
    // No points give no text at all, which is not the same as an empty text.
    EXPECT_EQ(AnnotationParser::fromPoints2NSString({}), std::nullopt);

    const auto read = AnnotationParser::fromNSString2Points(u"1.5 2 3 4.25");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, (std::vector<CPoint>{{1.5f, 2}, {3, 4.25f}}));
    // An odd count of numbers rejects the whole text; the complete pair in front is not kept.
    EXPECT_EQ(AnnotationParser::fromNSString2Points(u"1 2 3"), std::nullopt);
    EXPECT_EQ(AnnotationParser::fromNSString2Points(std::nullopt), std::nullopt);

    EXPECT_EQ(AnnotationParser::fromPoint2NSString({3.14159f, 2}), u"3.14 2.00");
    EXPECT_EQ(AnnotationParser::fromNSString2Point(u"3.5 -7"), (CPoint{3.5f, -7}));
    // A lone number gives the zero point, not (3.5, 0).
    EXPECT_EQ(AnnotationParser::fromNSString2Point(u"3.5"), CPoint{});
    EXPECT_EQ(AnnotationParser::fromNSString2Point(std::nullopt), CPoint{});
}

// Points are written with exactly two decimals, rounded as the exact
// conversion rounds: ties and near-ties, signs, zero and large values too.
TEST(AnnotationParserText, PointsPrintAsTheExactTwoDecimalConversion)
{
    const auto exact = [](double value) {
        char buffer[64];
        // to_chars ignores the locale and writes no terminating zero, so the string is built from
        // the end pointer it returns.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr;
        return std::string(buffer, end);
    };
    // 0.125 and 0.375 are exact ties in binary. 2.675 and 1.005 only look like ties: their stored
    // values lie slightly below, so they print as 2.67 and 1.00.
    std::vector<double> values = {0.0, -0.0, 0.125, 0.375, 2.675, 1.005, -0.004, -0.005, 0.995, 99.995, -1e-9,
                                  999999999.995, 1e9, 1e9 + 0.005, 4e15, -123456.785, 1.0 / 3.0, 0.5, 0.015};
    // A fixed seed and wrapping 32-bit arithmetic give the same values on each run, spread from
    // -10000 up to 10000.
    uint32_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1664525u + 1013904223u;
        const double v = (static_cast<double>(state) / 4294967296.0 - 0.5) * 20000.0;
        values.push_back(v);
        values.push_back(static_cast<float>(v));
        // Rounding to three decimals produces many values whose third decimal is 5, right beside a
        // tie.
        values.push_back(std::round(v * 1000.0) / 1000.0);
    }
    for (double v : values) {
        const CPoint point{static_cast<decltype(CPoint{}.x)>(v), 0};
        const std::string printed = ToUTF8(AnnotationParser::fromPoint2NSString(point));
        // The reference converts point.x and not v, so both sides start from the number left after
        // the cast to the coordinate type.
        ASSERT_EQ(printed, exact(point.x) + " 0.00") << v;
    }
}

TEST(AnnotationParserText, RectTexts)
{
    EXPECT_EQ(AnnotationParser::fromRect2NSString(MakeRect(1, 2.5, 30, 0.126)), u"1.00 2.50 30.00 0.13");
    EXPECT_EQ(AnnotationParser::fromNSString2Rect(u"1 2.5 30 4"), MakeRect(1, 2.5, 30, 4));
    EXPECT_EQ(AnnotationParser::fromNSString2Rect(std::nullopt), MakeRect(0, 0, 0, 0));
}

TEST(AnnotationParserText, DecimalPointWhateverTheLocale)
{
    // A null locale only queries. The answer is copied because a later setlocale call may
    // overwrite the storage it points to.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no German locale";
    // German number formatting would write 1,50 here.
    EXPECT_EQ(AnnotationParser::fromPoint2NSString({1.5f, 2}), u"1.50 2.00");
    EXPECT_EQ(AnnotationParser::fromNSString2Point(u"1.5 2.25"), (CPoint{1.5f, 2.25f}));
    // The locale belongs to the whole process, so it is put back for later tests. The checks above
    // are EXPECTs, which do not return early and skip this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(AnnotationParserText, LineStyleNames)
{
    const char16_t* names[] = {u"Solid", u"Dash", u"Dot", u"DotDash"};
    for (int32_t style = 1; style <= 4; ++style) {
        EXPECT_EQ(AnnotationParser::fromLineStyle2NSString(style), names[style - 1]);
        EXPECT_EQ(AnnotationParser::fromNSString2LineStyle(names[style - 1]), style);
    }
    EXPECT_EQ(AnnotationParser::fromLineStyle2NSString(0), std::nullopt);
    EXPECT_EQ(AnnotationParser::fromLineStyle2NSString(5), std::nullopt);
    // Names are matched with their case, and an unknown or absent name reads as solid.
    EXPECT_EQ(AnnotationParser::fromNSString2LineStyle(u"dash"), kMKAnnLineStyleSolid);
    EXPECT_EQ(AnnotationParser::fromNSString2LineStyle(std::nullopt), kMKAnnLineStyleSolid);
}

}  // namespace ORVIA_UNITY_ID
