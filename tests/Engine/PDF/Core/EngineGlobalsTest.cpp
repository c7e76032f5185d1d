#include "Engine/PDF/Core/EngineGlobals.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Core/CIDToUnicode.h"
#include "Engine/PDF/Core/CodeTable.h"
#include "Engine/PDF/Core/ResourceRoot.h"
#include "Engine/Render/Font/FontRegistry.h"

namespace ORVIA_UNITY_ID {

namespace {

TEST(EngineGlobalsTest, StartUpIsCounted)
{
    ASSERT_EQ(DPKFileMutex, nullptr);
    DPKInit(L"/first/");
    MutexHandle mutex = DPKFileMutex;
    CDPKResourceLocator* locator = DPKGetResourceLocator();
    ASSERT_NE(mutex, nullptr);
    ASSERT_NE(locator, nullptr);

    // A second start keeps what the first made, root included.
    DPKInit(L"/second/");
    EXPECT_EQ(DPKFileMutex, mutex);
    EXPECT_EQ(DPKGetResourceLocator(), locator);
    EXPECT_EQ(DPKResourcePath("R"), "/first/R");

    DPKDestroy();
    EXPECT_EQ(DPKFileMutex, mutex);
    DPKDestroy();
    EXPECT_EQ(DPKFileMutex, nullptr);
    EXPECT_EQ(DPKGetResourceLocator(), nullptr);
    // One shutdown too many is harmless.
    DPKDestroy();
    EXPECT_EQ(DPKFileMutex, nullptr);
}

TEST(EngineGlobalsTest, WorkingDirectoryIsConvertedInTheLocaleCodePage)
{
    // Tests run under C.UTF-8: the root's bytes are its UTF-8 form.
    DPKInit(L"/b\u00FCcher/\u4E66/");
    EXPECT_EQ(DPKResourcePath("R"), "/b\xC3\xBC"
                                    "cher/\xE4\xB9\xA6/R");
    DPKDestroy();
}

TEST(EngineGlobalsTest, HostHooksAreNullUntilInstalled)
{
    EXPECT_EQ(DPKPasswordProvider.load(), nullptr);
    EXPECT_EQ(DPKFeatureCallback.load(), nullptr);
}

TEST(EngineGlobalsTest, ShutdownFreesTheSharedTablesAndTheyComeBack)
{
    DPKInit(L"/nowhere/");
    CDPKCIDToUnicode* service = CDPKCIDToUnicode::Get();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(CDPKCIDToUnicode::Get(), service);
    ASSERT_NE(CDPKCodeConverter::Get(), nullptr);
    ASSERT_NE(CDPKDocEncodingConverter::Get(), nullptr);

    DPKShutdownGlobals();
    // Made afresh by their next user.
    EXPECT_NE(CDPKCIDToUnicode::Get(), nullptr);
    EXPECT_NE(CDPKCodeConverter::Get(), nullptr);
    DPKShutdownGlobals();
    DPKShutdownGlobals();
    DPKDestroy();
}

// The font registry lives from the first start-up to the last shutdown;
// fonts registered through DPKSetSetting are found by name.
TEST(EngineGlobalsTest, FontRegistryAndSettings)
{
    EXPECT_EQ(DPKGetFontRegistry(), nullptr);
    EXPECT_FALSE(DPKIsStarted());
    EXPECT_EQ(DPKInit(nullptr), 0);
    CFontRegistry* registry = DPKGetFontRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(DPKInit(L"/second/", nullptr, nullptr), 0);
    EXPECT_EQ(DPKGetFontRegistry(), registry);
    EXPECT_EQ(DPKSetSetting(L"Reader Sans", L"/fonts/reader-sans.ttf"), 0);
    CWideString path;
    EXPECT_EQ(registry->FindFontFile(L"Reader Sans", path, nullptr), 1);
    EXPECT_EQ(std::wstring(path.GetString()), L"/fonts/reader-sans.ttf");
    EXPECT_EQ(DPKSetSetting(nullptr, nullptr), 0);
    EXPECT_EQ(DPKDestroy(), 0);
    EXPECT_TRUE(DPKIsStarted());
    EXPECT_EQ(DPKDestroy(), 0);
    EXPECT_EQ(DPKGetFontRegistry(), nullptr);
    // Without a started engine the setting goes nowhere.
    EXPECT_EQ(DPKSetSetting(L"Reader Sans", L"/fonts/reader-sans.ttf"), 0);
}

// A font source registers through DPKSetSetting when the registry is first
// asked, not when it is handed over; a stopped engine takes none.
TEST(EngineGlobalsTest, FontSourceRunsOnTheFirstLookup)
{
    static int sourceRuns;
    sourceRuns = 0;
    void (*source)() = [] {
        DPKSetSetting(L"Reader Serif", L"/fonts/reader-serif.ttf");
        ++sourceRuns;
    };
    EXPECT_EQ(DPKSetFontSource(source), kDPKNotStarted);
    ASSERT_EQ(DPKInit(nullptr), 0);
    EXPECT_EQ(DPKSetFontSource(source), 0);
    EXPECT_EQ(sourceRuns, 0);
    CWideString path;
    EXPECT_EQ(DPKGetFontRegistry()->FindFontFile(L"Reader Serif", path, nullptr), 1);
    EXPECT_EQ(std::wstring(path.GetString()), L"/fonts/reader-serif.ttf");
    EXPECT_EQ(sourceRuns, 1);
    // A source that never ran goes with the engine.
    EXPECT_EQ(DPKSetFontSource(source), 0);
    EXPECT_EQ(DPKDestroy(), 0);
    EXPECT_EQ(sourceRuns, 1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
