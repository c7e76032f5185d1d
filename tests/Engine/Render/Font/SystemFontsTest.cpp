#include "Engine/Render/Font/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Engine/Render/Font/FontRegistry.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"

namespace ORVIA_UNITY_ID {

namespace {

// The registrations handed over, by name.
std::map<std::wstring, std::vector<std::wstring>> g_registered;

int Record(const wchar_t* name, const wchar_t* path)
{
    g_registered[name].push_back(path);
    return 1;
}

// fontconfig set up, for one test, to know only the fonts of a scratch
// folder: five weights of one family, which fontconfig lists in an order of
// its own, and a file of another.
class SystemFontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_registered.clear();
        m_folder.WriteFile("serif-thin.ttf", testfonts::LatinFont("Test Serif", "Thin", 100));
        m_folder.WriteFile("serif-light.ttf", testfonts::LatinFont("Test Serif", "Light", 300));
        m_folder.WriteFile("serif-regular.ttf", testfonts::LatinFont("Test Serif", "Regular"));
        m_folder.WriteFile("serif-bold.ttf", testfonts::LatinFont("Test Serif", "Bold", 700));
        m_folder.WriteFile("serif-black.ttf", testfonts::LatinFont("Test Serif", "Black", 900));
        m_folder.WriteFile("other.ttf", testfonts::LatinFont("Other Face"));
        const std::string conf = m_folder.WriteFile(
            "fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>" +
                              m_folder.Path() + "</dir><cachedir>" + m_folder.Join("cache") +
                              "</cachedir></fontconfig>\n");
        const char* before = std::getenv("FONTCONFIG_FILE");
        m_hadFile = before != nullptr;
        m_fileBefore = before != nullptr ? before : "";
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        ASSERT_TRUE(FcInitReinitialize());
    }
    void TearDown() override
    {
        if (m_hadFile) {
            setenv("FONTCONFIG_FILE", m_fileBefore.c_str(), 1);
        } else {
            unsetenv("FONTCONFIG_FILE");
        }
        FcInitReinitialize();
    }

    ScratchFolder m_folder;
    bool m_hadFile = false;
    std::string m_fileBefore;
};

TEST_F(SystemFontsTest, EachFamilyIsRegisteredOnceUnderItsName)
{
    EXPECT_EQ(RegisterSystemFonts(&Record), 2);
    ASSERT_EQ(g_registered.size(), 2u);
    ASSERT_EQ(g_registered[L"Other Face"].size(), 1u);
    EXPECT_EQ(g_registered[L"Other Face"][0], m_folder.WideJoin("other.ttf"));
    // The family's name stands for its plain face, whichever file fontconfig
    // lists first: a text asking for the family with no weight must not draw
    // bold or light.
    ASSERT_EQ(g_registered[L"Test Serif"].size(), 1u);
    EXPECT_EQ(g_registered[L"Test Serif"][0], m_folder.WideJoin("serif-regular.ttf"));

    EXPECT_EQ(RegisterSystemFonts(SystemFontRegistrar(nullptr)), 0);
}

// Into a registry the listing goes once for its life, whichever engine
// sharing the registry asks again.
TEST_F(SystemFontsTest, ARegistryTakesTheSystemFontsOnce)
{
    CFontRegistry registry;
    EXPECT_EQ(RegisterSystemFonts(&registry), 2);
    CWideString path;
    ASSERT_EQ(registry.FindFontFile(L"Test Serif", path, nullptr), 1);
    EXPECT_EQ(std::wstring(path.GetString()), m_folder.WideJoin("serif-regular.ttf"));
    // A kit's own registration over a system family is not undone by a
    // second listing.
    ASSERT_EQ(registry.RegisterFontFile(L"Test Serif", L"/kit/serif.ttf"), 1);
    EXPECT_EQ(RegisterSystemFonts(&registry), 0);
    ASSERT_EQ(registry.FindFontFile(L"Test Serif", path, nullptr), 1);
    EXPECT_EQ(std::wstring(path.GetString()), L"/kit/serif.ttf");
    EXPECT_EQ(RegisterSystemFonts(static_cast<CFontRegistry*>(nullptr)), 0);
}

TEST_F(SystemFontsTest, FamilyNameFindsItsFile)
{
    EXPECT_EQ(std::wstring(FindSystemFontFile("Other Face").GetString()), m_folder.WideJoin("other.ttf"));
    EXPECT_EQ(std::wstring(FindSystemFontFile("Test Serif:bold").GetString()), m_folder.WideJoin("serif-bold.ttf"));
    EXPECT_EQ(std::wstring(FindSystemFontFile("Test Serif:light").GetString()), m_folder.WideJoin("serif-light.ttf"));
    EXPECT_TRUE(FindSystemFontFile(nullptr).IsEmpty());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
