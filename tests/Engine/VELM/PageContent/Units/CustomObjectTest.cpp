/*
 * Checks how a custom object keeps its type/data pairs and writes them as XML. The tests fill an
 * object through Init and SetProperty, run Write through helpers that capture the text and the
 * return code, and compare both exactly. One test makes the writer refuse call after call to tie
 * the failing steps to their codes. The last one works on the property list directly, so that it
 * can hold duplicate types.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/VELM/PageContent/Units/CustomObject.h"
#include "support/velm/VelmFailingWriter.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

std::string Written(const CXEKCustomObject& object, int* result)
{
    return VelmWrittenXml(L"CustomObject", [&](CXMLWriter* writer) { return object.Write(writer); }, result);
}

TEST(CustomObjectTest, WritesNameVersionAndPropertiesInOrder)
{
    // The first case shows a quote being escaped and empty data still giving an attribute; the
    // second shows empty names being written and angle brackets escaped.
    const struct {
        const wchar_t* name;
        const wchar_t* version;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> properties;
        const char* xml;
    } cases[] = {
        {L"Ed", L"2.1", {{L"T", L"a\"b"}, {L"U", L""}},
         "<CustomObject AppName=\"Ed\" AppVersion=\"2.1\"><Property Type=\"T\" Data=\"a&quot;b\"/>"
         "<Property Type=\"U\" Data=\"\"/></CustomObject>"},
        {L"", L"", {{L"", L"<x>"}},
         "<CustomObject AppName=\"\" AppVersion=\"\"><Property Type=\"\" Data=\"&lt;x&gt;\"/></CustomObject>"},
    };
    for (const auto& c : cases) {
        CXEKCustomObject object;
        object.Init(c.name, c.version);
        for (const auto& [type, data] : c.properties)
            ASSERT_EQ(object.SetProperty(type, data), 0);
        // Starts at -1 so that the 0 expected below must come from Write.
        int result = -1;
        EXPECT_EQ(Written(object, &result), c.xml);
        EXPECT_EQ(result, 0);
    }
}

TEST(CustomObjectTest, WithoutPropertiesNothingIsWritten)
{
    CXEKCustomObject object;
    object.Init(L"Ed", L"1");
    int result = -1;
    EXPECT_EQ(Written(object, &result), "<CustomObject/>");
    EXPECT_EQ(result, CXEKCustomObject::kWriteNoProperties);
    EXPECT_EQ(result, 20380142);
    // Adding and then removing the sole property must end in the same refusal as never having had
    // one.
    ASSERT_EQ(object.SetProperty(L"T", L"d"), 0);
    ASSERT_EQ(object.RemoveProperty(L"T"), 0);
    EXPECT_EQ(Written(object, &result), "<CustomObject/>");
    EXPECT_EQ(result, 20380142);
    // The object has no properties here either, so this also shows that the null writer is
    // reported first.
    EXPECT_EQ(object.Write(nullptr), EngineResult::kInvalidArgument);
}

// Every step the writer can refuse: a plain refusal becomes the step's
// location, any other code passes through.
TEST(CustomObjectTest, AStepTheWriterRefusesGivesItsLocation)
{
    CXEKCustomObject object;
    object.Init(L"Ed", L"1");
    ASSERT_EQ(object.SetProperty(L"T", L"d"), 0);
    const auto write = [&](CXMLWriter* writer) { return object.Write(writer); };
    // Position 0 refuses nothing, so this run yields the number of writer calls that the loop then
    // fails one by one.
    const VelmFailingWrite whole = VelmWriteFailingAt(L"CustomObject", 0, write);
    ASSERT_EQ(whole.result, 0);
    std::vector<int> seen;
    for (int n = 1; n <= whole.calls; ++n) {
        const VelmFailingWrite failed = VelmWriteFailingAt(L"CustomObject", n, write);
        // Neighbouring calls may share a code, so only a change is recorded. A code that came back
        // later would be listed twice and break the comparison.
        if (seen.empty() || seen.back() != failed.result)
            seen.push_back(failed.result);
        EXPECT_EQ(VelmWriteFailingAt(L"CustomObject", n, write, 9990042).result, 9990042) << n;
    }
    EXPECT_EQ(seen, (std::vector<int>{20380145, 20380147, 20380152, 20380153, 20380154, 20380155}));
    // What the steps before wrote stays.
    const VelmFailingWrite late = VelmWriteFailingAt(L"CustomObject", whole.calls, write);
    EXPECT_NE(late.text.find("<Property Type=\"T\" Data=\"d\""), std::string::npos) << late.text;
}

TEST(CustomObjectTest, PropertiesByTheirFirstEntry)
{
    CXEKCustomObject object;
    // Not null at the start, so the check below proves that a failed find clears it.
    const wchar_t* data = L"x";
    EXPECT_EQ(object.FindProperty(L"T", &data), 1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(object.RemoveProperty(L"T"), CXEKCustomObject::kRemoveNoProperties);
    EXPECT_EQ(object.RemoveProperty(L"T"), 20380095);
    // Two entries of one type, as a bound element can hold them.
    object.property = new std::vector<XEKPropertyPair*>{new XEKPropertyPair{L"T", L"1"},
                                                        new XEKPropertyPair{L"U", L"2"},
                                                        new XEKPropertyPair{L"T", L"3"}};
    EXPECT_EQ(object.FindProperty(L"T", &data), 0);
    EXPECT_STREQ(data, L"1");
    // Types are compared case-sensitively.
    EXPECT_EQ(object.FindProperty(L"t", &data), 1);
    // Setting changes the first "T" only: entry 0 becomes "9" while entry 2 keeps "3".
    ASSERT_EQ(object.SetProperty(L"T", L"9"), 0);
    const wchar_t* type = nullptr;
    EXPECT_EQ(object.GetProperty(0, &type, &data), 0);
    EXPECT_STREQ(data, L"9");
    EXPECT_EQ(object.GetProperty(2, &type, &data), 0);
    EXPECT_STREQ(data, L"3");
    EXPECT_EQ(object.GetProperty(3, &type, &data), 1);
    EXPECT_EQ(object.RemoveProperty(L"V"), CXEKCustomObject::kRemoveNoMatch);
    EXPECT_EQ(object.RemoveProperty(L"V"), 20380108);
    // Removal takes out both "T" entries, unlike setting, so "U" moves from index 1 to 0.
    EXPECT_EQ(object.RemoveProperty(L"T"), 0);
    ASSERT_EQ(object.GetPropertyCount(), 1);
    EXPECT_EQ(object.GetProperty(0, &type, &data), 0);
    EXPECT_STREQ(type, L"U");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
