#include "Engine/Base/EngineFolders.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/Base/ResourceRoot.h"

namespace ORVIA_UNITY_ID {

namespace {

std::wstring Text(const wchar_t* text) { return text != nullptr ? text : L"<null>"; }

TEST(EngineFolders, TheFirstJoinTakesTheFoldersAndTheLastLeaveDropsThem)
{
    EXPECT_EQ(EngineFoldersJoins(), 0);
    EXPECT_EQ(EngineResourceRoot(), nullptr);
    ASSERT_TRUE(EngineFoldersJoin(L"/res", nullptr));
    EXPECT_EQ(Text(EngineResourceRoot()), L"/res/");
    EXPECT_STREQ(EngineResourceRootNarrow(), "/res/");
    EXPECT_EQ(EngineTemporaryFolder(), nullptr);
    EXPECT_EQ(EngineResourcePath(L"Resource/x"), L"/res/Resource/x");

    // A later join keeps the root and brings the temporary folder that was
    // missing; a third one replaces nothing.
    ASSERT_TRUE(EngineFoldersJoin(L"/other/", L"/tmp/a"));
    EXPECT_EQ(Text(EngineResourceRoot()), L"/res/");
    EXPECT_EQ(Text(EngineTemporaryFolder()), L"/tmp/a/");
    ASSERT_TRUE(EngineFoldersJoin(nullptr, L"/tmp/b/"));
    EXPECT_EQ(Text(EngineTemporaryFolder()), L"/tmp/a/");
    EXPECT_EQ(EngineFoldersJoins(), 3);

    EngineFoldersLeave();
    EngineFoldersLeave();
    EXPECT_EQ(Text(EngineResourceRoot()), L"/res/");
    EngineFoldersLeave();
    EXPECT_EQ(EngineResourceRoot(), nullptr);
    EXPECT_EQ(EngineTemporaryFolder(), nullptr);
    EXPECT_EQ(EngineResourcePath(L"Resource/x"), L"");
    // A leave too many changes nothing; the next join is a first one again.
    EngineFoldersLeave();
    EXPECT_EQ(EngineFoldersJoins(), 0);
    ASSERT_TRUE(EngineFoldersJoin(L"", L""));
    const std::string current = CResourceRoot::CurrentDirectory();
    EXPECT_EQ(Text(EngineResourceRoot()), std::wstring(current.begin(), current.end()));
    EXPECT_EQ(EngineTemporaryFolder(), nullptr);
    EngineFoldersLeave();
}

} // namespace

}  // namespace ORVIA_UNITY_ID
