/*
 * Checks which folder the engine takes its resource files from. A root object is first tested
 * alone, for what it stores, what it falls back to and how it cuts its text to a buffer. The later
 * tests go through the engine's global functions: DPKInit sets the root, DPKResourcePath puts it
 * before a relative name, and DPKDestroy takes it away. That state is shared by the whole process,
 * so a test that starts the engine also destroys it.
 */
#include "Engine/PDF/Core/ResourceRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <unistd.h>

#include "Engine/PDF/Core/EngineGlobals.h"

namespace ORVIA_UNITY_ID {

namespace {

std::string WorkingDirectory()
{
    char cwd[4096];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    return std::string(cwd) + "/";
}

TEST(ResourceRootTest, SetRootIsReturnedUnchanged)
{
    CDPKResourceRoot root;
    root.SetRoot("/opt/orvia/");
    char buffer[260];
    root.GetRoot(sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "/opt/orvia/");
}

TEST(ResourceRootTest, EmptyRootIsTheWorkingDirectoryWithASeparator)
{
    CDPKResourceRoot root;
    char buffer[4096];
    root.GetRoot(sizeof buffer, buffer);
    EXPECT_EQ(std::string(buffer), WorkingDirectory());
    // A null root counts as an empty one, so the answer matches that of a fresh object.
    root.SetRoot(nullptr);
    root.GetRoot(sizeof buffer, buffer);
    EXPECT_EQ(std::string(buffer), WorkingDirectory());
}

TEST(ResourceRootTest, GetRootKeepsToTheBuffer)
{
    CDPKResourceRoot root;
    root.SetRoot("/a/long/root/");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    root.GetRoot(5, buffer);
    // The size includes the terminator: 5 leaves room for four characters.
    EXPECT_STREQ(buffer, "/a/l");
    EXPECT_EQ(buffer[5], 'x');
    root.GetRoot(1, buffer);
    EXPECT_STREQ(buffer, "");
    root.GetRoot(0, buffer); // no room at all: nothing written
    root.GetRoot(10, nullptr);
}

TEST(ResourceRootTest, ResourcePathJoinsTheEngineRoot)
{
    EXPECT_EQ(DPKResourcePath("Resource/cmyk2rgb.dat"), ""); // engine not started
    DPKInit(L"/srv/pdf/");
    EXPECT_EQ(DPKResourcePath("Resource/cmyk2rgb.dat"), "/srv/pdf/Resource/cmyk2rgb.dat");
    EXPECT_EQ(DPKResourcePath(nullptr), "");
    DPKDestroy();
    EXPECT_EQ(DPKGetResourceLocator(), nullptr);
}

TEST(ResourceRootTest, RootTooLongForAPathGivesNoPath)
{
    // The root alone is kDPKMaxResourcePath + 2 characters long, over the limit before a name is
    // joined.
    std::string longRoot = "/" + std::string(kDPKMaxResourcePath, 'r') + "/";
    std::wstring wide(longRoot.begin(), longRoot.end());
    DPKInit(wide.c_str());
    EXPECT_EQ(DPKResourcePath("Resource/CMap/GBK-EUC-H"), "");
    DPKDestroy();
}

TEST(ResourceRootTest, WithoutAWorkingDirectoryTheProcessFolderServes)
{
    DPKInit(nullptr);
    EXPECT_EQ(DPKResourcePath("Resource/x"), WorkingDirectory() + "Resource/x");
    DPKDestroy();
}

} // namespace

}  // namespace ORVIA_UNITY_ID
