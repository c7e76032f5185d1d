/*
 * Pins down how CValue converts between kinds, how it reads absent data and when collections are
 * shared. Reads of the wrong kind give zero, empty or null results instead of failing.
 * Dictionaries and arrays are handles, so a copied CValue sees later changes, while the result of
 * Copy() does not.
 */
#include "Platform/Foundation/Value.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

TEST(ValueTest, ConvertingReadsTable)
{
    struct Case {
        const char* name;
        CValue value;
        bool boolean;
        int64_t integer;
        double real;
        std::u16string text;
    };
    // Integers out of range clamp instead of wrapping: UINT64_MAX and 1e300 both read as
    // INT64_MAX, while 2.75 is cut to 2. Text gives its leading number after spaces, so " 12abc"
    // is 12; "YES" has no digits and reads as 0, yet is true.
    const Case cases[] = {
        {"null", CValue(), false, 0, 0, u""},
        {"true", CValue::Boolean(true), true, 1, 1, u"1"},
        {"eleven", CValue::Integer(11), true, 11, 11, u"11"},
        {"negative", CValue::Integer(-3), true, -3, -3, u"-3"},
        {"max unsigned", CValue::Unsigned(UINT64_MAX), true, INT64_MAX, 18446744073709551615.0, u"18446744073709551615"},
        {"real", CValue::Real(2.75), true, 2, 2.75, u"2.75"},
        {"real huge", CValue::Real(1e300), true, INT64_MAX, 1e300, u"1e+300"},
        {"text number", CValue::Text(u" 12abc"), true, 12, 12, u" 12abc"},
        {"text yes", CValue::Text(u"YES"), true, 0, 0, u"YES"},
        {"date", CValue::Date(0), false, 0, 0, u"1970-01-01 00:00:00 +0000"},
        {"dict", CValue::Dictionary(), false, 0, 0, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.AsBool(), c.boolean) << c.name;
        EXPECT_EQ(c.value.AsInteger(), c.integer) << c.name;
        EXPECT_EQ(c.value.AsReal(), c.real) << c.name;
        EXPECT_EQ(c.value.AsText(), c.text) << c.name;
    }
}

TEST(ValueTest, AbsentKeysReadAsZeroAndNone)
{
    const CValue dict = CValue::Dictionary();
    dict.Set(u"a", CValue::Integer(5));
    EXPECT_EQ(dict.Get(u"a").AsInteger(), 5);
    EXPECT_TRUE(dict.Get(u"missing").IsNull());
    EXPECT_EQ(dict.Get(u"missing").AsInteger(), 0);
    EXPECT_FALSE(dict.Get(u"missing").AsBool());
    EXPECT_TRUE(CValue::Integer(1).Get(u"a").IsNull()); // not a dictionary
    EXPECT_FALSE(CValue::Integer(1).Set(u"a", CValue()));
    // An index past the end of an array gives null, so callers need no bounds check before At.
    EXPECT_TRUE(CValue::Array().At(3).IsNull());
}

TEST(ValueTest, CopiesShareCollectionsAndCopyIsDeep)
{
    const CValue inner = CValue::Array({CValue::Integer(1)});
    const CValue outer = CValue::Dictionary({{u"list", inner}});
    const CValue shared = outer;
    const CValue deep = outer.Copy();
    inner.Append(CValue::Integer(2));
    EXPECT_EQ(shared.Get(u"list").Count(), 2u);
    EXPECT_EQ(deep.Get(u"list").Count(), 1u);
    // Equality compares contents: deep still holds one element where outer now shows two, while a
    // fresh Copy() is equal although it is a separate collection.
    EXPECT_NE(deep, outer);
    EXPECT_EQ(outer.Copy(), outer);
}

TEST(ValueTest, MemoryOnlyKinds)
{
    auto object = std::make_shared<int>(7);
    const CValue v = CValue::Object(object);
    EXPECT_EQ(v.Kind(), EValueKind::kObject);
    EXPECT_EQ(v.ObjectValue(), object);
    EXPECT_EQ(CValue::Rect({1, 2, 3, 4}).RectValue()->width, 3);
    EXPECT_EQ(CValue::Point({5, 6}).PointValue()->y, 6);
    // Wrapping a null pointer gives a null value, not an object value that holds null.
    EXPECT_TRUE(CValue::Object(nullptr).IsNull());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
