#include "Classes/Kit/Scene/OrviaKit.h"

#include "Classes/Kit/Core/DocEngine.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Settings/ZFont.h"
#include "Engine/EPUB/EPUBEngine.h"
#include "Engine/PDF/PDFEngine.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/FontCatalog.h"
#include "support/kit/KitScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

bool Logged(const pf::CLogCapture& log, const std::string& line)
{
    const std::vector<std::string> lines = log.Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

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

// The three engines as the kit leaves them.
void ExpectEnginesStarted(bool started)
{
    EXPECT_EQ(OrviaKit::isStarted(), started);
    EXPECT_EQ(XEKIsInitialized(), started);
    EXPECT_EQ(DPKIsStarted(), started);
    EXPECT_EQ(EPKResourceDirectory() != nullptr, started);
}

// Each case starts from a stopped kit in a container of its own, as the
// application is at launch.
class OrviaKitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(OrviaKit::isStarted()); }
    void TearDown() override
    {
        while (CMKDocEngine::openDocumentCount() > 0)
            CMKDocEngine::documentClosed();
        OrviaKit::destroy();
    }
    KitScope m_kit;
};

TEST_F(OrviaKitTest, Version) { EXPECT_EQ(OrviaKit::version(), u"OrviaKit v1.0.0"); }

// The front end's start: the build's kit bundle and the container's tmp,
// with both default fonts there and registered under the kit's names.
TEST_F(OrviaKitTest, StartsAndStopsWithBothDefaultFonts)
{
    pf::CLogCapture log;
    ASSERT_TRUE(OrviaKit::initialize());
    EXPECT_FALSE(Logged(log, "ansiFont is not exist"));
    EXPECT_FALSE(Logged(log, "gbFont is not exist"));
    ExpectEnginesStarted(true);
    EXPECT_EQ(std::wstring(XEKGetResourceFolder().GetString()), pf::ToWide(CMKSettingData::kitResourceFolder()));
    ASSERT_NE(EPKWorkingDirectory(), nullptr);
    EXPECT_EQ(std::wstring(EPKWorkingDirectory()), pf::ToWide(pf::FromUTF8(m_kit.Home().Join("tmp/"))));

    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    EXPECT_EQ(RegisteredFile(L"DefaultAnsiFontName"), pf::ToWide(settings->defaultAnsiFontFilePath()));
    EXPECT_EQ(RegisteredFile(L"DefaultGBKFontName"), pf::ToWide(settings->defaultGBFontFilePath()));

    OrviaKit::destroy();
    ExpectEnginesStarted(false);
    EXPECT_FALSE(CMKSettingData::hasSharedSetting());
}

// Both default fonts missing: both lines logged, and start-up goes on.
TEST_F(OrviaKitTest, MissingDefaultFontsAreLoggedAndStartUpGoesOn)
{
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    settings->setDefaultAnsiFontFilePath(pf::FromUTF8(m_kit.Home().Join("none/DroidSerif-Regular.ttf")));
    settings->setDefaultGBFontFilePath(pf::FromUTF8(m_kit.Home().Join("none/DroidSansFallback.ttf")));
    pf::CLogCapture log;
    ASSERT_TRUE(OrviaKit::initialize());
    const std::vector<std::string> lines = log.Lines();
    const auto ansi = std::find(lines.begin(), lines.end(), "ansiFont is not exist");
    const auto gb = std::find(lines.begin(), lines.end(), "gbFont is not exist");
    ASSERT_NE(ansi, lines.end());
    ASSERT_NE(gb, lines.end());
    EXPECT_LT(ansi, gb);
    ExpectEnginesStarted(true);
}

// A second start answers yes and touches no engine: one stop stops them all,
// and the folders stay the first start's.
TEST_F(OrviaKitTest, SecondStartTouchesNoEngine)
{
    ASSERT_TRUE(OrviaKit::initialize());
    const std::wstring resources = XEKGetResourceFolder().GetString();
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    settings->setDefaultAnsiFontFilePath(u"/nonexistent/a.ttf");
    pf::CLogCapture log;
    EXPECT_TRUE(OrviaKit::initialize());
    EXPECT_TRUE(OrviaKit::initializeXEK(u"/elsewhere/", u"/elsewhere/tmp/"));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(std::wstring(XEKGetResourceFolder().GetString()), resources);
    OrviaKit::destroyXEK();
    ExpectEnginesStarted(false);
    // A stop too many stops nothing that is not started.
    OrviaKit::destroyXEK();
    ExpectEnginesStarted(false);
}

// A book of the kit still open keeps the engines: the stop is refused and
// logged, and the next stop after the book closed goes through.
TEST_F(OrviaKitTest, OpenBookKeepsTheEnginesStarted)
{
    ASSERT_TRUE(OrviaKit::initialize());
    CMKDocEngine::documentOpened();
    {
        pf::CLogCapture log;
        OrviaKit::destroyXEK();
        EXPECT_TRUE(Logged(log, "the kit keeps its engines started while 1 of its books are open"));
    }
    ExpectEnginesStarted(true);
    // Still started: a start answers yes without a second count.
    EXPECT_TRUE(OrviaKit::initialize());
    CMKDocEngine::documentClosed();
    OrviaKit::destroyXEK();
    ExpectEnginesStarted(false);
}

// When a book first looks a font up, the interface families are registered
// with their files under the names their name tables give: a name only
// that registration makes (no family's nor PostScript name) finds its file.
TEST_F(OrviaKitTest, InterfaceFontsUnderTheirDisplayNames)
{
    ASSERT_TRUE(OrviaKit::initialize());
    const pf::CFontCatalog& catalogue = pf::CFontCatalog::Shared();
    int checked = 0;
    for (const std::string& family : catalogue.FamilyNames()) {
        const pf::CFont font = pf::CFont::Named(family, pf::CFont::kSystemFontSize);
        const auto file = catalogue.Names().find(font.PostScriptName());
        if (!font.IsKnownName() || file == catalogue.Names().end())
            continue;
        const std::shared_ptr<ZFont> record = ZFont::fontWithUIFont(&font, pf::FromUTF8(file->second));
        if (!record || record->isSymbol() || !(record->hasChnFontInfo() || record->hasEngFontInfo()) ||
            !record->displayName())
            continue;
        const std::string name = pf::ToUTF8(*record->displayName());
        if (catalogue.HasFamily(name) || catalogue.FindFont(name) != nullptr)
            continue;
        EXPECT_EQ(RegisteredFile(pf::ToWide(*record->displayName()).c_str()), pf::ToWide(pf::FromUTF8(file->second)))
            << family << " as " << name;
        ++checked;
    }
    // WenQuanYi Zen Hei (a Chinese full name) is a dependency of the build.
    EXPECT_GT(checked, 0);
}

// After destroy the kit starts afresh, with new shared settings.
TEST_F(OrviaKitTest, StartsAgainAfterDestroy)
{
    ASSERT_TRUE(OrviaKit::initialize());
    CMKSettingData::sharedSetting()->setNMarginX(99);
    OrviaKit::destroy();
    ExpectEnginesStarted(false);
    ASSERT_TRUE(OrviaKit::initialize());
    ExpectEnginesStarted(true);
    EXPECT_EQ(CMKSettingData::sharedSetting()->nMarginX(), 10);
}

}  // namespace ORVIA_UNITY_ID
