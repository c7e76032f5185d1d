/*
 * Checks the kit's shared settings: the defaults per device, the folder they create and the fonts,
 * pictures and texts they lead to in the resource bundle. Each test first sets up a KitScope,
 * which stands for the device and its home folder, and then asks for the shared object. That order
 * matters, because the object is built on demand and takes its defaults from the device in force.
 * Once built it is kept, with whatever was changed on it, until it is released.
 */
#include "Classes/Kit/Core/SettingData.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/FontCatalog.h"
#include "Platform/Graphics/Image.h"
#include "support/kit/KitScope.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

// The device decides resolution, margins and spacing.
TEST(SettingDataTest, DefaultsOfEachDevice)
{
    // The Retina tablet doubles the resolution, 132 to 264, but keeps the tablet's margins and
    // spacing, so those must not be scaled by the resolution.
    const struct {
        pf::EDeviceProfile profile;
        int dpi, marginX, marginY;
        float lineSpace, paraSpace;
    } cases[] = {
        {pf::EDeviceProfile::kPhone, 326, 10, 15, 1.0f, 0.5f},
        {pf::EDeviceProfile::kPhoneTall, 326, 10, 15, 1.0f, 0.5f},
        {pf::EDeviceProfile::kTablet, 132, 40, 50, 1.5f, 1.0f},
        {pf::EDeviceProfile::kTabletRetina, 264, 40, 50, 1.5f, 1.0f},
    };
    for (const auto& c : cases) {
        // A new scope per row, set up before the setting is asked for. An object left from the row
        // before would bring its margins along, such as 10 where a tablet expects 40.
        KitScope kit(c.profile);
        const std::shared_ptr<CMKSettingData> s = CMKSettingData::sharedSetting();
        EXPECT_EQ(s->appDPI(), c.dpi);
        EXPECT_EQ(s->nMarginX(), c.marginX);
        EXPECT_EQ(s->nMarginY(), c.marginY);
        EXPECT_FLOAT_EQ(s->lineSpace(), c.lineSpace);
        EXPECT_FLOAT_EQ(s->paraSpace(), c.paraSpace);
    }
}

// What every device shares.
TEST(SettingDataTest, CommonDefaults)
{
    KitScope kit;
    const std::shared_ptr<CMKSettingData> s = CMKSettingData::sharedSetting();
    // These names are not taken from the files: DefaultAnsiFontName belongs to
    // DroidSerif-Regular.ttf.
    EXPECT_EQ(s->defaultAnsiFontFileName(), u"DefaultAnsiFontName");
    EXPECT_EQ(s->defaultGBFontFileName(), u"DefaultGBKFontName");
    // Only the tail is fixed, as the folder in front depends on where the bundle lies; the later
    // starts_with check ties that front part to the kit's resource folder.
    EXPECT_TRUE(s->defaultAnsiFontFilePath().ends_with(u"/Resource/DefaultFonts/DroidSerif-Regular.ttf"));
    EXPECT_TRUE(s->defaultGBFontFilePath().ends_with(u"/Resource/DefaultFonts/DroidSansFallback.ttf"));
    EXPECT_TRUE(s->defaultAnsiFontFilePath().starts_with(CMKSettingData::kitResourceFolder()));
    EXPECT_FLOAT_EQ(s->dScale(), 1.0f);
    EXPECT_FLOAT_EQ(s->firstLineIndent(), 2.0f);
    EXPECT_EQ(s->textAlign(), 3);
    EXPECT_EQ(s->nHyphenationLanguage(), 1);
    EXPECT_EQ(s->blanklineStrategy(), 0);
    EXPECT_TRUE(s->bEnableHorizontalPage());
    EXPECT_FALSE(s->bEnableVerticalPage());
    EXPECT_FALSE(s->bEnableAjustLightDegreeByGesture());
    EXPECT_EQ(s->zoomLevels(), 4);
    EXPECT_FLOAT_EQ(s->zoomAmount(), 0.5f);
    EXPECT_TRUE(s->isShowShadows());
    EXPECT_FLOAT_EQ(s->contentInset(), 4.0f);
    // From here on the values are unset, and each kind shows it in its own way: an empty optional,
    // an invalid image, a null pointer or an empty rectangle. Code that reads them has to use the
    // matching test.
    EXPECT_FALSE(s->backgroundColor().has_value());
    EXPECT_FALSE(s->backgroundImage().IsValid());
    EXPECT_FALSE(s->pagesBreakInfo().has_value());
    EXPECT_EQ(s->highlightStyle(), nullptr);
    EXPECT_EQ(s->boundryRect(), pf::CRect{});
}

// The catalogue folder is made among the container's own data, and nothing
// appears in the user's Documents.
TEST(SettingDataTest, CatalogueFolderIsMade)
{
    KitScope kit;
    const std::shared_ptr<CMKSettingData> s = CMKSettingData::sharedSetting();
    const std::string folder = kit.Home().Join("Library/UserData/Outlines");
    // The setting answers UTF-16 while the file manager takes UTF-8, so the expected path is
    // converted for the comparison.
    EXPECT_EQ(s->directoryOfCatalog(), pf::FromUTF8(folder));
    bool isFolder = false;
    // The test itself never creates this folder, so finding it shows that the setting did. The
    // flag tells a folder from a plain file of that name.
    EXPECT_TRUE(pf::CFileManager::Exists(folder, &isFolder));
    EXPECT_TRUE(isFolder);
    EXPECT_FALSE(pf::CFileManager::Exists(kit.Home().Join("Documents/UserData")));
}

// The build's kit bundle holds the selection and magnifier pictures.
TEST(SettingDataTest, PicturesOfTheKitBundle)
{
    KitScope kit;
    const std::shared_ptr<CMKSettingData> s = CMKSettingData::sharedSetting();
    for (const std::u16string& path : {s->selectTextImagePath(), s->selectMagicGlassImagePath()}) {
        EXPECT_TRUE(path.starts_with(CMKSettingData::kitResourceFolder())) << pf::ToUTF8(path);
        EXPECT_TRUE(pf::CFileManager::Exists(pf::ToUTF8(path))) << pf::ToUTF8(path);
    }
}

// The build's kit bundle: the default fonts open as faces, the pictures
// decode at their sizes, and the menu keys have texts.
TEST(SettingDataTest, KitBundleOfTheBuild)
{
    KitScope kit;
    const std::shared_ptr<CMKSettingData> s = CMKSettingData::sharedSetting();
    // Opening the face proves more than the file's existence, since a damaged font would be found
    // on disk but give null here.
    for (const std::u16string& font : {s->defaultAnsiFontFilePath(), s->defaultGBFontFilePath()})
        EXPECT_NE(pf::CFontFace::Open(pf::ToUTF8(font)), nullptr) << pf::ToUTF8(font);
    const pf::CBundle bundle = pf::CBundle::Main().KitBundle();
    EXPECT_TRUE(bundle.Path().ends_with("/OrviaKitResources.bundle"));
    const struct {
        const char* name;
        int width, height;
    } pictures[] = {
        {"BookView_ChangeSelectText", 16, 16},
        {"BookView_Glass", 60, 60},
        {"reflowseperated", 3, 768},
        {"reflowseperated_white", 3, 768},
    };
    for (const auto& p : pictures) {
        const pf::CImage image = pf::CImage::FromFile(bundle.PathForResource(p.name, "png"));
        // Stops the test at a picture that did not decode, because its size would say nothing.
        ASSERT_TRUE(image.IsValid()) << p.name;
        EXPECT_EQ(image.PixelWidth(), p.width) << p.name;
        EXPECT_EQ(image.PixelHeight(), p.height) << p.name;
    }
    // Fixes the language, so the expected texts do not depend on that of the machine running the
    // tests.
    const std::vector<std::string> english = {"en"};
    EXPECT_EQ(bundle.LocalizedString(u"STRING_READING_ANNOTATION_TOOL_COPYTEXT", u"", "Localizable", english), u"Copy");
    EXPECT_EQ(bundle.LocalizedString(u"STRING_READING_ANNOTATION_TOOL_CROSSLINE", u"", "Localizable", english),
              u"Strike Through");
    // A key without a text comes back as itself, so a missing translation shows up as its key on
    // screen.
    EXPECT_EQ(bundle.LocalizedString(u"STRING_NOT_A_KEY", u"", "Localizable", english), u"STRING_NOT_A_KEY");
}

// A second ask answers the same object with the application's changes.
TEST(SettingDataTest, SharedSettingKeepsTheApplicationsValues)
{
    KitScope kit;
    // 27 differs from the phone's 10, so reading it back proves the same object was answered and
    // not a new one with defaults.
    CMKSettingData::sharedSetting()->setNMarginX(27);
    EXPECT_EQ(CMKSettingData::sharedSetting()->nMarginX(), 27);
    EXPECT_TRUE(CMKSettingData::hasSharedSetting());
    CMKSettingData::releaseSharedSetting();
    // Has to be asked before the next sharedSetting call, which builds a new object. That one
    // starts at margin 10 again, so a release loses the application's changes.
    EXPECT_FALSE(CMKSettingData::hasSharedSetting());
    EXPECT_EQ(CMKSettingData::sharedSetting()->nMarginX(), 10);
}

}  // namespace ORVIA_UNITY_ID
