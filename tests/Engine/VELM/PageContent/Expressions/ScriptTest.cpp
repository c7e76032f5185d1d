/*
 * Checks a script resource from two sides: edits go in through the element that EnsureElement
 * returns, and reads come back through CXEKScript. One test writes the script as XML and then
 * provokes refusals, one takes the include list through edits at good and bad positions, and one
 * moves a script into another document's context and reads back the renumbered IDs. Each test
 * builds its own script, but inside a test the steps rest on the state left by the steps before
 * them, so their order matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/PageContent/Expressions/Script.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

std::string Written(CXEKScript& script, int profile, int version, int* result)
{
    return VelmWrittenXml(
        L"Script", [&](CXMLWriter* writer) { return script.EnsureElement()->WriteXML(writer, profile, version); },
        result);
}

std::vector<int32_t> Includes(const CXEKScript& script)
{
    std::vector<int32_t> out;
    for (int i = 0; i < script.GetIncludeCount(); ++i) {
        int32_t id = 0;
        EXPECT_EQ(script.GetInclude(i, &id), 0);
        out.push_back(id);
    }
    return out;
}

} // namespace

TEST(ScriptTest, WritesIdLanguageIncludesAndCode)
{
    CXEKScript script;
    script.id = 4;
    CXEKScriptElement& edit = *script.EnsureElement();
    ASSERT_EQ(edit.AppendInclude(7), 0);
    ASSERT_EQ(edit.AppendInclude(9), 0);
    ASSERT_EQ(edit.SetCode(L"go(1 < 2);"), 0);
    // Starts at -1, so a result that was not written can't pass for the 0 of success.
    int result = -1;
    EXPECT_EQ(Written(script, 16, 0x102, &result),
              "<Script ID=\"4\" LanguageType=\"JavaScript\"><Include RefID=\"7\"/><Include RefID=\"9\"/>"
              "<Code>go(1 &lt; 2);</Code></Script>");
    EXPECT_EQ(result, 0);

    struct Case {
        const char* name;
        int profile;
        int version;
        int language;
        int result;
    };
    // Each row departs from the accepted 16, 0x102 and language 0 in one value, which ties its
    // code to that value.
    const Case cases[] = {
        {"another profile", 1, 0x102, 0, CXEKScriptElement::kBadProfile},
        {"format 1.1", 16, 0x101, 0, CXEKScriptElement::kBadVersion},
        {"another language", 16, 0x102, 1, CXEKScriptElement::kBadLanguage},
    };
    for (const Case& c : cases) {
        edit.SetLanguageType(c.language);
        Written(script, c.profile, c.version, &result);
        EXPECT_EQ(result, c.result) << c.name;
    }
    // Language 0 comes back first, so the 5 is due to the null writer and not to the language of
    // the last row.
    edit.SetLanguageType(0);
    EXPECT_EQ(edit.WriteXML(nullptr, 16, 0x102), 5);
}

TEST(ScriptTest, EditsOfTheIncludeList)
{
    CXEKScript script;
    CXEKScriptElement& edit = *script.EnsureElement();
    EXPECT_EQ(script.GetCode(), nullptr);
    EXPECT_EQ(edit.MoveInclude(0, 1), 1);
    EXPECT_EQ(edit.SetInclude(0, 3), 5);
    EXPECT_EQ(edit.RemoveInclude(0), 5);
    ASSERT_EQ(edit.AppendInclude(1), 0);
    ASSERT_EQ(edit.AddInclude(9, 3), 0); // past the end: appended
    // Inserting at 1 pushes the 3 back: {1, 3} becomes {1, 2, 3}.
    ASSERT_EQ(edit.AddInclude(1, 2), 0);
    EXPECT_EQ(Includes(script), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(edit.MoveInclude(1, 1), 5);
    EXPECT_EQ(edit.MoveInclude(0, 3), 5);
    // The 3 moves from index 2 to the front and the others slide back one place.
    EXPECT_EQ(edit.MoveInclude(2, 0), 0);
    EXPECT_EQ(Includes(script), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(edit.SetInclude(1, 8), 0);
    EXPECT_EQ(edit.RemoveInclude(3), 5);
    EXPECT_EQ(edit.RemoveInclude(0), 0);
    EXPECT_EQ(Includes(script), (std::vector<int32_t>{8, 2}));
    int32_t id = 0;
    EXPECT_EQ(script.GetInclude(2, &id), 5);

    EXPECT_EQ(script.QueryInterface(68), static_cast<IXEKScript*>(&script));
    EXPECT_EQ(script.QueryInterface(146), static_cast<IXEKScriptEditor*>(&edit));
    EXPECT_EQ(edit.QueryInterface(68), static_cast<IXEKScript*>(&script));
    EXPECT_EQ(script.GetResourceKind(), 11);
}

TEST(ScriptTest, CopyFollowsTheIdMap)
{
    CXEKScript script;
    script.id = 5;
    ASSERT_EQ(script.EnsureElement()->AppendInclude(7), 0);
    ASSERT_EQ(script.EnsureElement()->AppendInclude(0), 0);
    ASSERT_EQ(script.EnsureElement()->AppendInclude(30), 0);
    CXEKDocContext target(L"/tmp/");
    // 11 is the highest ID taken in the target: 7 maps to 12, and the script's own ID 5 then gets
    // the next one, 13.
    CXEKIDMap* map = target.AttachMaxUnitID(11);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->Add(7), 12);
    script.EnsureElement()->SetContext(&target, nullptr);
    // 0 names nothing and stays; an ID the map does not know is kept.
    EXPECT_EQ(Includes(script), (std::vector<int32_t>{12, 0, 30}));
    EXPECT_EQ(script.id, 13);
    EXPECT_EQ(script.GetContext(), &target);
}

}  // namespace ORVIA_UNITY_ID
