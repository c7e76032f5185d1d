/*
 * Checks how a bundle finds resources, its version and its localized strings, using a small
 * application folder written to disk. Each test builds its own folder and then points a CBundle at
 * it, so the expected values can be traced to the files its constructor writes. The current device
 * and the main bundle are shared by the whole process; the tests that replace them put them back
 * before ending, so that later tests do not see the replacement.
 */
#include "Platform/Foundation/Bundle.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FileManager.h"

#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// Leaves the plist and dict elements open, so whoever appends entries must also append both
// closing tags.
const char kStringsHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";

// An application folder: Info.plist, an image, a database template, string
// tables in English and Simplified Chinese, and the engine's resource folder.
struct AppFolder {
    ScratchFolder scratch;
    AppFolder()
    {
        // Resource is not listed by itself and comes into being as the parent of Font and
        // GuessLanguage. The check is an EXPECT because gtest's fatal assertions cannot be used in
        // a constructor, so a failure here does not stop the set-up.
        for (const char* folder : {"Database", "en.lproj", "zh-Hans.lproj", "Resource/Font", "Resource/GuessLanguage"})
            EXPECT_EQ(CFileManager::MakeFolder(scratch.Join(folder), true), 0);
        scratch.WriteFile("Info.plist", std::string(kStringsHead) +
                                            "<key>CFBundleVersion</key><string>2.1</string></dict></plist>");
        scratch.WriteFile("shelf.png", "png");
        scratch.WriteFile("Database/BookDatabase_v1_0.sqlite", "db");
        scratch.WriteFile("en.lproj/Localizable.strings",
                          std::string(kStringsHead) + "<key>BUTTON_OK</key><string>OK</string>"
                                                      "<key>ONLY_EN</key><string>English only</string></dict></plist>");
        // The bytes are the UTF-8 form of U+786E U+5B9A, the text the lookups expect. ONLY_EN is
        // absent so that a lookup has to go on to English, and NUMBER is present but holds an
        // integer instead of a string.
        scratch.WriteFile("zh-Hans.lproj/Localizable.strings",
                          std::string(kStringsHead) + "<key>BUTTON_OK</key><string>\xE7\xA1\xAE\xE5\xAE\x9A</string>"
                                                      "<key>NUMBER</key><integer>3</integer></dict></plist>");
        // Written for Chinese only, so English has no table of this name to fall back on.
        scratch.WriteFile("zh-Hans.lproj/Other.strings", "<plist><dict><key>BUTTON_OK</key>"); // damaged
    }
};

TEST(BundleTest, ResourcesByNameTypeAndSubfolder)
{
    AppFolder app;
    // The trailing slash is there on purpose: the path reported afterwards must come without it.
    const CBundle bundle(app.scratch.Path() + "/");
    EXPECT_EQ(bundle.Path(), app.scratch.Path());
    // Name and type are joined with a dot, so "shelf" with "png" finds the same file as
    // "shelf.png", and a folder such as Resource counts as a resource too. Seen from Database,
    // "../shelf" with "png" would land on a file that exists, so that row tests the path rule and
    // not a missing file.
    const struct {
        const char* name;
        const char* type;
        const char* subfolder;
        std::string found;
    } cases[] = {
        {"shelf", "png", "", app.scratch.Join("shelf.png")},
        {"shelf.png", "", "", app.scratch.Join("shelf.png")},
        {"BookDatabase_v1_0", "sqlite", "Database", app.scratch.Join("Database/BookDatabase_v1_0.sqlite")},
        {"Resource", "", "", app.scratch.Join("Resource")},
        {"shelf", "jpg", "", ""},
        {"missing", "png", "", ""},
        {"", "png", "", ""},
        // Nothing outside the bundle.
        {"../shelf", "png", "Database", ""},
        {"shelf", "png", "..", ""},
        {"/etc/passwd", "", "", ""},
        {"shelf", "png/..", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bundle.PathForResource(c.name, c.type, c.subfolder), c.found) << c.name << "." << c.type;
    EXPECT_EQ(CBundle().PathForResource("shelf", "png"), "");
}

TEST(BundleTest, VersionAndKitBundle)
{
    AppFolder app;
    const CBundle bundle(app.scratch.Path());
    EXPECT_EQ(bundle.Version(), u"2.1");
    EXPECT_EQ(CBundle(app.scratch.Join("Database")).Version(), u"");
    // Without a kit bundle folder the engine's resources are the application's own.
    EXPECT_EQ(bundle.KitBundle().ResourcePath(), app.scratch.Path());
    // Created only after the first KitBundle call on the same object, so the next call must look
    // at the disk again instead of keeping its earlier answer.
    ASSERT_EQ(CFileManager::MakeFolder(app.scratch.Join("OrviaKitResources.bundle"), false), 0);
    EXPECT_EQ(bundle.KitBundle().ResourcePath(), app.scratch.Join("OrviaKitResources.bundle"));
}

TEST(BundleTest, LocalizedStringsFallBackToEnglishThenTheDefaultThenTheKey)
{
    AppFolder app;
    const CBundle bundle(app.scratch.Path());
    const std::vector<std::string> chinese = {"zh-Hans", "en"};
    // No fr.lproj folder exists, so this list shows that zh-Hans in second place is passed over:
    // BUTTON_OK gives the English "OK", not the Chinese text.
    const std::vector<std::string> french = {"fr", "zh-Hans"};
    const struct {
        const char* name;
        std::u16string_view key;
        std::u16string_view defaultValue;
        std::string_view table;
        // A reference, so the language lists must outlive the table of cases.
        const std::vector<std::string>& languages;
        std::u16string expected;
    } cases[] = {
        {"first language", u"BUTTON_OK", u"", "", chinese, u"\u786E\u5B9A"},
        {"english next", u"ONLY_EN", u"", "", chinese, u"English only"},
        // Only the first preferred language counts, then English.
        {"second language skipped", u"BUTTON_OK", u"", "", french, u"OK"},
        {"default value", u"MISSING", u"Fallback", "", chinese, u"Fallback"},
        {"empty default is the key", u"MISSING", u"", "", chinese, u"MISSING"},
        {"not text", u"NUMBER", u"", "", chinese, u"NUMBER"},
        {"damaged table", u"BUTTON_OK", u"", "Other", chinese, u"BUTTON_OK"},
        {"no such table", u"BUTTON_OK", u"", "None", chinese, u"BUTTON_OK"},
        {"table outside", u"BUTTON_OK", u"", "../en.lproj/Localizable", chinese, u"BUTTON_OK"},
    };
    // The "../en.lproj/Localizable" row names a table that does exist and holds BUTTON_OK; getting
    // the key back instead of "OK" shows that the table name may not step out of its language
    // folder.
    for (const auto& c : cases)
        EXPECT_EQ(bundle.LocalizedString(c.key, c.defaultValue, c.table, c.languages), c.expected) << c.name;

    // The device's languages choose by default.
    const CDeviceFacts saved = CurrentDevice();
    // Starts from a copy of the current facts so that only the languages differ during the check.
    CDeviceFacts facts = saved;
    facts.languages = {"zh-Hans"};
    SetCurrentDevice(facts);
    EXPECT_EQ(bundle.LocalizedString(u"BUTTON_OK"), u"\u786E\u5B9A");
    // Reached even if the EXPECT above fails, since EXPECT does not leave the test.
    SetCurrentDevice(saved);
}

TEST(BundleTest, MainBundleIsTheResourceRootUnlessInstalled)
{
    // The test build finds the build's resource folder.
    const CBundle found = CBundle::Main();
    // Fatal, because the remaining checks compare against this bundle's path.
    ASSERT_TRUE(found.IsValid());
    EXPECT_TRUE(IsResourceFolder(found.Path() + "/Resource"));
    AppFolder app;
    CBundle::SetMain(CBundle(app.scratch.Path()));
    EXPECT_EQ(CBundle::Main().Version(), u"2.1");
    // Installing a default-constructed bundle removes the override, and Main goes back to the
    // folder it found at first. Without this, Main would keep naming this test's scratch folder.
    CBundle::SetMain(CBundle());
    EXPECT_EQ(CBundle::Main().Path(), found.Path());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
