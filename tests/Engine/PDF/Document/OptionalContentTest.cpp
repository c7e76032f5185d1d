/*
 * Checks how CDPKOptionalContent reads layer groups from a catalog and decides what is visible.
 * Each test first defines group dictionaries as indirect objects in a document double, then reads
 * a catalog whose OCGs array and D configuration refer to them by number. After that it looks
 * groups up for their state and parents, or evaluates memberships against the states just read.
 * Groups have to be defined before the read that refers to them.
 */
#include "Engine/PDF/Document/OptionalContent.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Holds the double and one content object for a test. The helpers build the pieces of an
// OCProperties dictionary so that each test spells out only the part it is about.
class OptionalContentTest : public testing::Test {
protected:
    // Group object number with a Name.
    CDPKValue Group(int number, const char* name, std::vector<std::pair<const char*, CDPKValue>> extra = {})
    {
        // Defines the object in the double, so tests may ignore the returned value and refer to
        // the group by PdfRef(number, 0). Defining it does not make it a known group; it must also
        // be listed in the OCGs array given to Read.
        CDPKValue group = doc.IndirectDict(number, 0, {{"Type", doc.NameValue("OCG")}, {"Name", PdfStringOf(name)}});
        for (const auto& entry : extra)
            group.GetDict()->Set(doc.Name(entry.first), entry.second);
        return group;
    }
    // A catalog whose OCProperties list the groups and D.
    bool Read(CDPKValue ocgs, CDPKValue config)
    {
        // Both arguments are passed on as they are, which lets the tests put an integer where an
        // array or a dictionary belongs.
        CDPKValue properties = doc.Dict({{"OCGs", ocgs}, {"D", config}});
        return content.ReadOptionalContent(doc.Dict({{"Type", doc.NameValue("Catalog")}, {"OCProperties", properties}}));
    }
    CDPKValue ViewUsage(const char* state)
    {
        return doc.Dict({{"View", doc.Dict({{"ViewState", doc.NameValue(state)}})}});
    }
    CDPKValue ViewEntry(CDPKValue groups, bool categoryView = true)
    {
        // The Event is View in both cases; categoryView = false changes only the Category, to
        // Print. That gives an entry which matches by event but not by category.
        return doc.Dict({{"Event", doc.NameValue("View")},
                         {"Category", doc.Array({doc.NameValue(categoryView ? "View" : "Print")})},
                         {"OCGs", groups}});
    }
    // The number must belong to a group taken in by the last Read, since the result of the lookup
    // is dereferenced directly.
    bool On(int number) { return content.FindOCGroup(number, 0)->on; }

    CPdfDocumentDouble doc;
    CDPKOptionalContent content;
};

TEST_F(OptionalContentTest, GroupsSortedByObjectNumberWithNames)
{
    Group(12, "Notes");
    // The name passes through a C string, so it must not contain a zero byte; 4E 66 has none,
    // whereas a Latin letter in UTF-16 would end the string early.
    Group(5, "\xFE\xFF\x4E\x66"); // UTF-16BE
    // Only entries given by reference can become groups, because a group is known by its object
    // number. The direct dictionary and the integer are skipped without failing the read, so four
    // entries give two groups.
    ASSERT_TRUE(Read(doc.Array({PdfRef(12, 0), PdfRef(5, 0), doc.Dict({{"Name", PdfStringOf("direct")}}),
                                PdfInteger(3)}),
                     doc.Dict({})));
    ASSERT_EQ(content.GetOCGroupCount(), 2);
    // Object 5 comes first although 12 is listed first.
    EXPECT_EQ(content.GroupAt(0)->objectNumber, 5);
    EXPECT_EQ(content.GroupAt(0)->name, CWideString(L"\u4E66"));
    EXPECT_EQ(content.GroupAt(1)->name, CWideString(L"Notes"));
    EXPECT_TRUE(content.GroupAt(1)->on);
    EXPECT_EQ(content.FindOCGroupIndex(12, 0), 1);
    // The generation must match as well as the number.
    EXPECT_EQ(content.FindOCGroupIndex(12, 1), -1);
    EXPECT_EQ(content.FindOCGroupIndex(6, 0), -1);
}

TEST_F(OptionalContentTest, MalformedPropertiesFail)
{
    // In turn: no OCProperties, one that is no dictionary, and an OCGs that is no array.
    EXPECT_FALSE(content.ReadOptionalContent(doc.Dict({})));
    EXPECT_FALSE(content.ReadOptionalContent(doc.Dict({{"OCProperties", PdfInteger(1)}})));
    EXPECT_FALSE(Read(PdfInteger(1), doc.Dict({})));
    Group(5, "A");
    // Without D the groups were read but the call fails; the caller frees.
    EXPECT_FALSE(Read(doc.Array({PdfRef(5, 0)}), PdfInteger(0)));
    // Freeing must also leave the lookup usable: it answers -1 for group 5, which was found before
    // the failure.
    content.FreeOptionalContentGroups();
    EXPECT_EQ(content.GetOCGroupCount(), 0);
    EXPECT_EQ(content.FindOCGroupIndex(5, 0), -1);
}

TEST_F(OptionalContentTest, OffListThenViewUsage)
{
    Group(5, "A", {{"Usage", ViewUsage("ON")}});
    Group(6, "B", {{"Usage", ViewUsage("OFF")}});
    Group(7, "C");
    // The OFF list is applied first and the usage entries afterwards, so a ViewState overrides
    // OFF. Group 7 is not named in the AS entry and keeps its OFF state.
    ASSERT_TRUE(Read(doc.Array({PdfRef(5, 0), PdfRef(6, 0), PdfRef(7, 0)}),
                     doc.Dict({{"OFF", doc.Array({PdfRef(5, 0), PdfRef(7, 0)})},
                               {"AS", doc.Array({ViewEntry(doc.Array({PdfRef(5, 0), PdfRef(6, 0)}))})}})));
    EXPECT_TRUE(On(5));  // OFF, then ViewState ON
    EXPECT_FALSE(On(6)); // ViewState OFF
    EXPECT_FALSE(On(7)); // OFF only
}

TEST_F(OptionalContentTest, OnlyTheFirstViewEntryCounts)
{
    Group(5, "A", {{"Usage", ViewUsage("OFF")}});
    // The first entry has the View event but the Print category, so it changes nothing and yet
    // ends the search. If the second entry were used, its ViewState OFF would turn the group off.
    ASSERT_TRUE(Read(doc.Array({PdfRef(5, 0)}),
                     doc.Dict({{"AS", doc.Array({ViewEntry(doc.Array({PdfRef(5, 0)}), false),
                                                 ViewEntry(doc.Array({PdfRef(5, 0)}))})}})));
    EXPECT_TRUE(On(5));
}

TEST_F(OptionalContentTest, OrderGivesParents)
{
    for (int n : {5, 6, 7, 8})
        Group(n, "G");
    // An array belongs to the item just before it: 6 and 7 follow group 5 and become its children,
    // while 8 follows a text label, which is no group and so gives no parent.
    CDPKValue order = doc.Array({PdfRef(5, 0), doc.Array({PdfRef(6, 0), PdfRef(7, 0)}), PdfStringOf("Label"),
                                 doc.Array({PdfRef(8, 0)})});
    ASSERT_TRUE(Read(doc.Array({PdfRef(5, 0), PdfRef(6, 0), PdfRef(7, 0), PdfRef(8, 0)}),
                     doc.Dict({{"Order", order}})));
    const DPKOCGroup* g1 = content.FindOCGroup(5, 0);
    EXPECT_EQ(g1->parent, nullptr);
    EXPECT_EQ(content.FindOCGroup(6, 0)->parent, g1);
    EXPECT_EQ(content.FindOCGroup(7, 0)->parent, g1);
    EXPECT_EQ(content.FindOCGroup(8, 0)->parent, nullptr); // after a label
}

TEST_F(OptionalContentTest, VisibilityExpressions)
{
    Group(5, "g1");
    Group(6, "g2");
    Group(7, "on");
    // Object 9 looks like a group but is not listed in OCGs, so expressions must treat it as no
    // group at all.
    CDPKValue notAGroup = doc.IndirectDict(9, 0, {{"Type", doc.NameValue("OCG")}});
    ASSERT_TRUE(Read(doc.Array({PdfRef(5, 0), PdfRef(6, 0), PdfRef(7, 0)}),
                     doc.Dict({{"OFF", doc.Array({PdfRef(5, 0), PdfRef(6, 0)})}})));
    auto name = [&](const char* n) { return doc.NameValue(n); };
    // Operands that are no known group are left out, so Or and And decide by the rest: [And 7 4]
    // is true because 7 is on. Not is false when its operand is unusable, not the opposite of a
    // missing value. Malformed expressions also give false: too short, an unknown operator, or an
    // operator that is no name.
    struct Case {
        const char* name;
        CDPKValue expression;
        bool visible;
    } cases[] = {
        {"Not Or of two off", doc.Array({name("Not"), doc.Array({name("Or"), PdfRef(5, 0), PdfRef(6, 0)})}), true},
        {"Or off and no group", doc.Array({name("Or"), PdfRef(5, 0), PdfRef(9, 0)}), false},
        {"Or on and no group", doc.Array({name("Or"), PdfRef(7, 0), PdfRef(9, 0)}), true},
        {"And on", doc.Array({name("And"), PdfRef(7, 0), PdfInteger(4)}), true},
        {"And on and off", doc.Array({name("And"), PdfRef(7, 0), PdfRef(5, 0)}), false},
        {"Not of off group", doc.Array({name("Not"), PdfRef(5, 0)}), true},
        {"Not of no group", doc.Array({name("Not"), PdfRef(9, 0)}), false},
        {"Not of direct dictionary", doc.Array({name("Not"), doc.Dict({})}), false},
        {"one element", doc.Array({name("And")}), false},
        {"unknown operator", doc.Array({name("Xor"), PdfRef(7, 0)}), false},
        {"operator not a name", doc.Array({PdfRef(7, 0), PdfRef(7, 0)}), false},
    };
    for (const Case& c : cases) {
        // Policy and groups stay at their defaults, so the result comes from the expression.
        DPKOCMembership membership;
        membership.expression = c.expression;
        EXPECT_EQ(content.IsOCMembershipVisible(membership), c.visible) << c.name;
    }
    (void)notAGroup;
}

TEST_F(OptionalContentTest, ExpressionsDeeperThanTwentyLevelsAreFalse)
{
    Group(7, "on");
    ASSERT_TRUE(Read(doc.Array({PdfRef(7, 0)}), doc.Dict({})));
    // levels Or arrays around [And g g]: the And sits at depth levels.
    auto nest = [&](int levels) {
        // Group 7 is on, so And and each one-operand Or around it are true. A false result can
        // therefore come only from the depth limit.
        CDPKValue expression = doc.Array({doc.NameValue("And"), PdfRef(7, 0), PdfRef(7, 0)});
        for (int i = 0; i < levels; ++i)
            expression = doc.Array({doc.NameValue("Or"), expression});
        return expression;
    };
    // The outermost array has depth 0. With 20 wrappers the And sits at depth 20 and is still
    // evaluated; with 21 it is one level too deep and its false passes up through the Or arrays.
    // 500 levels show that the recursion ends at the limit.
    EXPECT_TRUE(content.EvalOCExpression(nest(20), 0));
    EXPECT_FALSE(content.EvalOCExpression(nest(21), 0));
    EXPECT_FALSE(content.EvalOCExpression(nest(500), 0));
}

TEST_F(OptionalContentTest, MembershipPolicies)
{
    Group(5, "off");
    Group(7, "on");
    ASSERT_TRUE(Read(doc.Array({PdfRef(5, 0), PdfRef(7, 0)}), doc.Dict({{"OFF", doc.Array({PdfRef(5, 0)})}})));
    const DPKOCGroup* off = content.FindOCGroup(5, 0);
    const DPKOCGroup* on = content.FindOCGroup(7, 0);
    // With no groups the two All policies are true and the two Any policies false. The last row
    // uses a policy outside the four codes: the content is shown even though its only group is
    // off, which AnyOn would have hidden.
    struct Case {
        int policy;
        std::vector<const DPKOCGroup*> groups;
        bool visible;
    } cases[] = {
        {kDPKOCAllOn, {on}, true},       {kDPKOCAllOn, {on, off}, false}, {kDPKOCAllOn, {}, true},
        {kDPKOCAnyOn, {on, off}, true},  {kDPKOCAnyOn, {off}, false},     {kDPKOCAnyOn, {}, false},
        {kDPKOCAnyOff, {on, off}, true}, {kDPKOCAnyOff, {on}, false},     {kDPKOCAnyOff, {}, false},
        {kDPKOCAllOff, {off}, true},     {kDPKOCAllOff, {on, off}, false}, {kDPKOCAllOff, {}, true},
        {9, {off}, true},
    };
    for (const Case& c : cases) {
        // The expression is left unset so that policy and groups decide.
        DPKOCMembership membership;
        membership.policy = c.policy;
        membership.groups = c.groups;
        EXPECT_EQ(content.IsOCMembershipVisible(membership), c.visible) << c.policy << " " << c.groups.size();
    }
    auto policyOf = [&](CDPKValue p) { return CDPKOptionalContent::GetOCVisibilityPolicy(doc.Dict({{"P", p}})); };
    EXPECT_EQ(policyOf(doc.NameValue("AllOn")), 0);
    EXPECT_EQ(policyOf(doc.NameValue("AnyOn")), 1);
    EXPECT_EQ(policyOf(doc.NameValue("AnyOff")), 2);
    EXPECT_EQ(policyOf(doc.NameValue("AllOff")), 3);
    // Unknown names and values that are no names fall back to AnyOn, code 1. The integer 0 is not
    // taken as the code for AllOn.
    EXPECT_EQ(policyOf(doc.NameValue("Most")), 1);
    EXPECT_EQ(policyOf(PdfInteger(0)), 1);
}

// Two groups with one object number: only the one the search meets can be
// found.
TEST_F(OptionalContentTest, SameNumberDifferentGenerations)
{
    // These dictionaries have a Name but no Type and are still counted as groups.
    doc.IndirectDict(5, 0, {{"Name", PdfStringOf("a")}});
    doc.IndirectDict(5, 1, {{"Name", PdfStringOf("b")}});
    ASSERT_TRUE(Read(doc.Array({PdfRef(5, 0), PdfRef(5, 1)}), doc.Dict({})));
    ASSERT_EQ(content.GetOCGroupCount(), 2);
    // Adds up the hits instead of naming the generation that is found, because the order of groups
    // with equal numbers is not promised.
    const int found = (content.FindOCGroupIndex(5, 0) >= 0 ? 1 : 0) + (content.FindOCGroupIndex(5, 1) >= 0 ? 1 : 0);
    EXPECT_EQ(found, 1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
