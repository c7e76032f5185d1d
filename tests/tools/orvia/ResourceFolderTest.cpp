/*
 * Covers the lookup of the Resource folder, the choice of the temporary folder and the start of
 * the engine set. The lookup test builds a small tree of real folders in a scratch directory and
 * asks FindResourceRoot for the path that holds Resource, first with no variable and then with one
 * that overrides the other places. The later tests that need resources use the build's own, whose
 * path comes in as the string macro ORVIA_RESOURCE_DIR.
 */
#include "tools/orvia/ResourceFolder.h"

#include "Engine/Set/EngineSet.h"
#include "Engine/VELM/VELMEngine.h"

#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Each mkdir makes one level, so the parent must exist before the call. A failed ASSERT returns
// from this helper alone; the calling test runs on.
void MakeResourceFolder(const std::string& folder)
{
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    ASSERT_EQ(mkdir((folder + "/Font").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder + "/GuessLanguage").c_str(), 0755), 0);
}

TEST(ResourceFolder, TheFolderIsFoundNextToTheBinary)
{
    ScratchFolder scratch;
    const std::string bin = scratch.Join("bin");
    const std::string tools = scratch.Join("build/tools");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(scratch.Join("build").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(tools.c_str(), 0755), 0);
    MakeResourceFolder(bin + "/Resource");
    MakeResourceFolder(scratch.Join("build/Resource"));
    MakeResourceFolder(scratch.Join("Resource"));
    ASSERT_EQ(mkdir(scratch.Join("Incomplete").c_str(), 0755), 0);

    // Roots are compared as text, so ".." stays unresolved: the binary folder build/tools gives
    // build/tools/../, which is where build/Resource lies.
    const struct Case {
        const char* name;
        const char* variable;
        std::string binary;
        std::string builtIn;
        bool found;
        std::string root;
    } cases[] = {
        {"beside", nullptr, bin, "", true, bin + "/"},
        {"parent", nullptr, tools, "", true, tools + "/../"},
        {"built in", nullptr, scratch.Join("nowhere"), scratch.Join("Resource"), true, scratch.Path() + "/"},
        {"none", nullptr, scratch.Join("nowhere"), scratch.Join("Incomplete"), false, ""},
    };
    for (const Case& c : cases) {
        std::string root;
        std::string error;
        EXPECT_EQ(FindResourceRoot(c.variable, c.binary, c.builtIn, root, error), c.found) << c.name;
        EXPECT_EQ(root, c.root) << c.name;
        if (!c.found) {
            EXPECT_NE(error.find(c.binary + "/Resource"), std::string::npos) << error;
            EXPECT_NE(error.find(c.builtIn), std::string::npos) << error;
            EXPECT_NE(error.find("ORVIA_RESOURCE_DIR"), std::string::npos) << error;
        }
    }

    // The variable, when set, is the only place looked at.
    const std::string variable = scratch.Join("build/Resource/");
    std::string root;
    std::string error;
    ASSERT_TRUE(FindResourceRoot(variable.c_str(), bin, "", root, error)) << error;
    EXPECT_EQ(root, scratch.Join("build/"));
    // bin holds a complete Resource, so a fall back to it would show up here as success. build is
    // refused although it contains one, because the variable must name the resource folder itself.
    for (const std::string& wrong : {scratch.Join("Incomplete"), scratch.Join("build"), scratch.Join("missing")}) {
        EXPECT_FALSE(FindResourceRoot(wrong.c_str(), bin, "", root, error)) << wrong;
        EXPECT_EQ(error.rfind("ORVIA_RESOURCE_DIR='" + wrong + "' is not a resource folder", 0), 0u) << error;
    }
}

TEST(ResourceFolder, TheBuildsOwnFolderCounts)
{
    EXPECT_TRUE(IsResourceFolder(ORVIA_RESOURCE_DIR));
    EXPECT_FALSE(IsResourceFolder(ORVIA_RESOURCE_DIR "/Font"));
    EXPECT_FALSE(BinaryFolder(nullptr).empty());
}

TEST(ResourceFolder, TheTemporaryFolderIsTmpdirElseTmp)
{
    EXPECT_EQ(TemporaryFolder("/var/scratch"), "/var/scratch");
    EXPECT_EQ(TemporaryFolder(""), "/tmp");
    EXPECT_EQ(TemporaryFolder(nullptr), "/tmp");
}

// The front end's start is one start of the engine set, held while a
// command runs.
TEST(ResourceFolder, TheEnginesStartThroughTheSet)
{
    // The count is compared with its value before the scope, so the test does not depend on it
    // starting at zero.
    const int before = EngineSetStartCount();
    {
        const CEngineSetStart start(ORVIA_RESOURCE_DIR "/../", "/tmp");
        ASSERT_EQ(start.Status(), 0);
        EXPECT_EQ(EngineSetStartCount(), before + 1);
        EXPECT_TRUE(XEKIsInitialized());
    }
    EXPECT_EQ(EngineSetStartCount(), before);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
