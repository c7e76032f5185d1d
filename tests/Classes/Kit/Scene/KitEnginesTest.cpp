#include "Classes/Kit/Scene/KitEngines.h"

#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Set/EngineSet.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "support/kit/KitVelmBooks.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace ORVIA_UNITY_ID {

const std::u16string kResources = pf::FromUTF8(ORVIA_RESOURCE_DIR "/../");
const char16_t kFontPath[] = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

CMKDefaultFonts Fonts() { return {u"Kit Ansi Default", kFontPath, u"Kit GB Default", kFontPath}; }

// The file the engines' shared font registry has for a name; empty for none.
std::wstring RegisteredFile(const wchar_t* name)
{
    CFontRegistry* registry = XEKGetFontRegistry();
    if (registry == nullptr)
        return {};
    CWideString path;
    const wchar_t* family = nullptr;
    registry->FindFontFile(name, path, &family);
    return path.GetString();
}

// The kit's start is one start of the engine set, the set the front end and
// the tests' engine scopes start as well: held once however often the kit
// starts, with the default fonts under their names, and given back by the
// kit's stop.
TEST(KitEnginesTest, OneStartOfTheSetHeldOnce)
{
    ScratchFolder folder;
    const int before = EngineSetStartCount();
    CMKEngineStart start;
    int checks = 0;
    ASSERT_TRUE(start.start(kResources, pf::FromUTF8(folder.Path()), Fonts(), [&] { ++checks; }));
    EXPECT_TRUE(start.isStarted());
    EXPECT_EQ(EngineSetStartCount(), before + 1);
    EXPECT_EQ(RegisteredFile(L"Kit Ansi Default"), pf::ToWide(kFontPath));
    EXPECT_EQ(RegisteredFile(L"Kit GB Default"), pf::ToWide(kFontPath));
    EXPECT_TRUE(start.start(u"/elsewhere/", u"/elsewhere/tmp/", Fonts(), [&] { ++checks; }));
    EXPECT_EQ(EngineSetStartCount(), before + 1);
    EXPECT_EQ(checks, 1);
    {
        const KitVelmEngineScope tests;
        ASSERT_EQ(tests.Started(), 0);
        EXPECT_EQ(EngineSetStartCount(), before + 2);
    }
    EXPECT_EQ(EngineSetStartCount(), before + 1);
    start.stop();
    EXPECT_FALSE(start.isStarted());
    EXPECT_EQ(EngineSetStartCount(), before);
    // A stop without a start gives nothing back.
    start.stop();
    EXPECT_EQ(EngineSetStartCount(), before);
}

// A start the set refuses is logged and holds nothing; the next call starts
// anew.
TEST(KitEnginesTest, AFailedStartIsLoggedAndTriedAnew)
{
    const int before = EngineSetStartCount();
    CMKEngineStart start;
    const std::filesystem::path home = std::filesystem::current_path();
    {
        // No resource folder, and a current directory that no longer exists
        // to stand for it.
        ScratchFolder folder;
        const std::string gone = folder.Join("gone");
        std::filesystem::create_directory(gone);
        ASSERT_EQ(chdir(gone.c_str()), 0);
        std::filesystem::remove(gone);
        pf::CLogCapture log;
        const bool started = start.start(u"", u"", Fonts());
        ASSERT_EQ(chdir(home.c_str()), 0);
        EXPECT_FALSE(started);
        EXPECT_EQ(log.Lines(),
                  std::vector<std::string>{"the kit's engines do not start (code 1); no engine is left started"});
    }
    EXPECT_FALSE(start.isStarted());
    EXPECT_EQ(EngineSetStartCount(), before);
    EXPECT_FALSE(XEKIsInitialized());
    ASSERT_TRUE(start.start(kResources, u"", Fonts()));
    EXPECT_EQ(EngineSetStartCount(), before + 1);
    start.stop();
    EXPECT_EQ(EngineSetStartCount(), before);
}

}  // namespace ORVIA_UNITY_ID
