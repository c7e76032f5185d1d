#include "Engine/EPUB/EngineEntry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "Engine/EPUB/Vocabulary.h"
#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

std::wstring CurrentFolder()
{
    const std::string path = std::filesystem::current_path().string() + "/";
    return std::wstring(path.begin(), path.end());
}

TEST(EngineEntry, FirstStartBuildsAndLaterStartsOnlyAnswer)
{
    ASSERT_EQ(InitEPKEngine(L"/res/", L"/work/", nullptr), 0);
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    ASSERT_NE(vocabulary, nullptr);
    EXPECT_STREQ(EPKResourceDirectory(), L"/res/");
    EXPECT_STREQ(EPKWorkingDirectory(), L"/work/");

    // Different folders on a later start change nothing.
    EXPECT_EQ(InitEPKEngine(L"/other/", L"/elsewhere/", nullptr), 0);
    EXPECT_EQ(EPKGetVocabulary(), vocabulary);
    EXPECT_STREQ(EPKResourceDirectory(), L"/res/");

    EXPECT_EQ(UninitEPKEngine(), 0);
    EXPECT_EQ(EPKGetVocabulary(), vocabulary); // one start is still counted
    EXPECT_EQ(UninitEPKEngine(), 0);
    EXPECT_EQ(EPKGetVocabulary(), nullptr);
    EXPECT_EQ(EPKVocabularyState(), 0);
    EXPECT_EQ(EPKResourceDirectory(), nullptr);
    EXPECT_EQ(EPKWorkingDirectory(), nullptr);
}

TEST(EngineEntry, WithoutFoldersTheCurrentDirectoryServesAndNoWorkingFolderIsKept)
{
    for (const wchar_t* none : {static_cast<const wchar_t*>(nullptr), L""}) {
        ASSERT_EQ(InitEPKEngine(none, none, nullptr), 0);
        EXPECT_EQ(EPKResourceDirectory(), CurrentFolder());
        EXPECT_EQ(EPKWorkingDirectory(), nullptr);
        UninitEPKEngine();
    }
}

TEST(EngineEntry, StopWithoutStartLeavesTheNextStartAFirstOne)
{
    EXPECT_EQ(UninitEPKEngine(), 0);
    EXPECT_EQ(EPKGetVocabulary(), nullptr);
    // The count went below zero: this start is a first start (and leaves the
    // count at zero), and so is the next.
    ASSERT_EQ(InitEPKEngine(L"/a/", nullptr, nullptr), 0);
    EXPECT_NE(EPKGetVocabulary(), nullptr);
    ASSERT_EQ(InitEPKEngine(L"/b/", nullptr, nullptr), 0);
    EXPECT_STREQ(EPKResourceDirectory(), L"/b/");
    UninitEPKEngine();
    EXPECT_EQ(EPKGetVocabulary(), nullptr);
}

TEST(EngineEntry, FailedFirstStartIsAnsweredUntilTheLastStop)
{
    const std::filesystem::path home = std::filesystem::current_path();
    {
        // A current directory that no longer exists cannot serve as the
        // resource folder.
        ScratchFolder folder;
        const std::string gone = folder.Join("gone");
        std::filesystem::create_directory(gone);
        ASSERT_EQ(chdir(gone.c_str()), 0);
        std::filesystem::remove(gone);
        EXPECT_EQ(InitEPKEngine(nullptr, L"/work/", nullptr), 1);
        ASSERT_EQ(chdir(home.c_str()), 0);
    }
    EXPECT_EQ(EPKStartStatus(), 1);
    EXPECT_EQ(EPKResourceDirectory(), nullptr);
    // The working folder is still recorded.
    EXPECT_STREQ(EPKWorkingDirectory(), L"/work/");
    // A later start answers the failure, even with a good folder.
    EXPECT_EQ(InitEPKEngine(L"/res/", nullptr, nullptr), 1);
    UninitEPKEngine();
    UninitEPKEngine();
    EXPECT_EQ(EPKStartStatus(), 1); // kept after the stop
    EXPECT_EQ(InitEPKEngine(L"/res/", nullptr, nullptr), 0);
    EXPECT_EQ(EPKStartStatus(), 0);
    UninitEPKEngine();
}

} // namespace

}  // namespace ORVIA_UNITY_ID
