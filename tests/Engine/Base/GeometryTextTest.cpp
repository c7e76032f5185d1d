/*
 * Pins down the text forms of matrices, rectangles and points. Each parser returns the address of
 * its output on success and null on failure, and a failure leaves the output unchanged. The
 * formatters round to three decimals, so a value read back can differ from the one formatted.
 */
#include "Engine/Base/GeometryText.h"

#include "Engine/Base/WideString.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

TEST(GeometryTextTest, ParseFloatMatrix)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        CFloatMatrix m;
    };
    // Brackets are optional, and a doubled opening bracket or space is accepted, but commas are
    // not. In "[1 0 0 1 0 ]" the sixth field is the bracket itself, which is no number.
    const Case cases[] = {
        {L"[1 0 0 1 0 0]", true, {}},
        {L"[[2 0.5 -1 3 10.25 -7]", true, {2, 0.5f, -1, 3, 10.25f, -7}},
        {L"1 2 3 4 5 6", true, {1, 2, 3, 4, 5, 6}},
        {L"1  2 3 4 5 6", true, {1, 2, 3, 4, 5, 6}},
        {L"[1 0 0 1 0]", false, {}},
        {L"[1 0 0 1 0 ]", false, {}},
        {L"1,0,0,1,0,0", false, {}},
        {L"[a b c d e f]", false, {}},
        {L"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        CFloatMatrix out{9, 9, 9, 9, 9, 9};
        CFloatMatrix* result = ParseFloatMatrix(c.text, out);
        if (c.ok) {
            EXPECT_EQ(result, &out);
            EXPECT_EQ(out, c.m);
        } else {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(out, (CFloatMatrix{9, 9, 9, 9, 9, 9}));
        }
    }
    CFloatMatrix out;
    EXPECT_EQ(ParseFloatMatrix(nullptr, out), nullptr);
}

TEST(GeometryTextTest, MatrixAndRectangleTextRoundTrip)
{
    CWideString text;
    FormatFloatMatrix({1, 0, 0, 1, 0, 0}, text);
    EXPECT_STREQ(text.GetString(), L"[1 0 0 1 0 0]");
    FormatFloatMatrix({0.5f, -0.25f, 1.3333f, 2, 100.125f, -3}, text);
    // 1.3333 is cut to three decimals and trailing zeros are dropped, so parsing gives back
    // 1.333f.
    EXPECT_STREQ(text.GetString(), L"[0.5 -0.25 1.333 2 100.125 -3]");
    CFloatMatrix back;
    ASSERT_NE(ParseFloatMatrix(text.GetString(), back), nullptr);
    EXPECT_EQ(back, (CFloatMatrix{0.5f, -0.25f, 1.333f, 2, 100.125f, -3}));

    FormatDoubleRect(CDoubleRect(10, 20, 110, 70), text);
    // The text holds left, top, width and height: 110 - 10 = 100 and 70 - 20 = 50. The parser adds
    // them back to get right and bottom.
    EXPECT_STREQ(text.GetString(), L"10 20 100 50");
    CDoubleRect rect;
    ASSERT_EQ(ParseDoubleRect(text.GetString(), rect), &rect);
    EXPECT_EQ(rect, CDoubleRect(10, 20, 110, 70));

    FormatDoubleRect(CDoubleRect(-1.5, 0, 2.25, -4), text);
    // The width is 2.25 - (-1.5) = 3.75. The height -4 - 0 keeps its sign, so the rectangle is not
    // normalised first.
    EXPECT_STREQ(text.GetString(), L"-1.5 0 3.75 -4");
}

TEST(GeometryTextTest, RectangleAndPointNeedAllTheirNumbers)
{
    CDoubleRect rect(1, 1, 1, 1);
    EXPECT_EQ(ParseDoubleRect(L"1 2 3", rect), nullptr);
    EXPECT_EQ(ParseDoubleRect(nullptr, rect), nullptr);
    EXPECT_EQ(rect, CDoubleRect(1, 1, 1, 1));

    CDoubleVector point(5, 5);
    EXPECT_EQ(ParseDoublePoint(L"7", point), nullptr);
    EXPECT_EQ(ParseDoublePoint(L"", point), nullptr);
    EXPECT_EQ(point, CDoubleVector(5, 5));
    ASSERT_EQ(ParseDoublePoint(L"-2.5 1e2", point), &point);
    EXPECT_EQ(point, CDoubleVector(-2.5, 100));

    CWideString text;
    FormatPointPair(CDoubleVector(1, -2.5), text);
    // Unlike matrices and rectangles, points keep their trailing zeros.
    EXPECT_STREQ(text.GetString(), L"1.000 -2.500");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
