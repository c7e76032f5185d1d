/*
 * Checks reading JSON text into a CValue, writing a CValue as JSON text, and the limits of both. A
 * failure is told by a status, and the output argument is then emptied, so callers never see a
 * stale or half built result.
 */
#include "Platform/Foundation/JsonCodec.h"

#include "Platform/Foundation/FoundationResult.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

TEST(JsonCodecTest, ReadTable)
{
    struct Case {
        const char* text;
        int status;
        CValue expected;
    };
    // An integer too large for the signed type, such as UINT64_MAX, is kept exactly as unsigned
    // instead of becoming a real. The failing rows hold a trailing comma, a UTF-8 lead byte with
    // nothing after it, and half of a surrogate pair.
    const Case cases[] = {
        {"null", kOk, CValue()},
        {"[true, -1, 18446744073709551615, 0.5, \"\\u4e2d\"]", kOk,
         CValue::Array({CValue::Boolean(true), CValue::Integer(-1), CValue::Unsigned(UINT64_MAX), CValue::Real(0.5),
                        CValue::Text(u"\u4E2D")})},
        {"{\"b\":{\"c\":[]},\"a\":1}", kOk,
         CValue::Dictionary({{u"a", CValue::Integer(1)},
                             {u"b", CValue::Dictionary({{u"c", CValue::Array()}})}})},
        {"{\"a\":", kFormatError, CValue()},
        {"", kFormatError, CValue()},
        {"[1,]", kFormatError, CValue()},
        {"\"\xC3\"", kFormatError, CValue()},
        {"\"\\ud800\"", kFormatError, CValue()},
    };
    for (const Case& c : cases) {
        // Starts as 9 so that a reader leaving its output alone on failure would be caught: the
        // failing rows expect a null value.
        CValue value = CValue::Integer(9);
        EXPECT_EQ(ReadJson(c.text, value), c.status) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
}

TEST(JsonCodecTest, DepthIsBounded)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    CValue value;
    EXPECT_EQ(ReadJson(deep, value), kTooDeep);
    // With a limit of 3, three nested arrays pass and the number inside them does not count as a
    // level; a fourth array is too deep.
    EXPECT_EQ(ReadJson("[[[1]]]", value, 3), kOk);
    EXPECT_EQ(ReadJson("[[[[1]]]]", value, 3), kTooDeep);
}

TEST(JsonCodecTest, WriteRoundTripsAndRefusesWhatJsonCannotHold)
{
    const CValue v = CValue::Dictionary({{u"list", CValue::Array({CValue::Integer(INT64_MIN), CValue::Real(0.1)})},
                                         {u"t", CValue::Text(u"q\"\U0001F600")},
                                         {u"n", CValue()}});
    std::string text;
    ASSERT_EQ(WriteJson(v, text), kOk);
    CValue back;
    ASSERT_EQ(ReadJson(text, back), kOk);
    EXPECT_EQ(back, v);
    for (const CValue& bad : {CValue::Data({1}), CValue::Date(0), CValue::Real(NAN),
                              CValue::Text(std::u16string(1, char16_t(0xDC00))), CValue::Point({})}) {
        EXPECT_EQ(WriteJson(CValue::Array({bad}), text), kNotRepresentable);
        // The text still holds the JSON written above when the first bad value comes, so this
        // proves that a refusal clears it. The bad value sits inside an array, so the refusal must
        // come up from below the top level.
        EXPECT_TRUE(text.empty());
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
