#include "Classes/Settings/SettingDataUpgrade.h"
#include "Classes/Settings/SettingFileFields.h"
#include "tests/support/views/SettingsFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

using SettingDataUpgradeTest = SettingsFixture;

pf::CValue Header(pf::CValue version) { return SettingsFixture::Dict({{u"Version", version}}); }

// The file as the launch leaves it: nine elements under "Version" 11.
void ExpectCurrent(const pf::CValue& file)
{
    ASSERT_EQ(file.Kind(), pf::EValueKind::kArray);
    ASSERT_EQ(file.Count(), 9u);
    EXPECT_EQ(file.At(0), SettingsFixture::Dict({{u"Version", pf::CValue::Integer(11)}}));
}

} // namespace

// The first start: no file, and the launch writes the defaults of the
// device.
TEST_F(SettingDataUpgradeTest, FirstStartWritesTheDefaultsOfTheDevice)
{
    for (const auto profile : {pf::EDeviceProfile::kPhone, pf::EDeviceProfile::kTablet}) {
        UseDevice(profile);
        ::unlink(SettingsFile().c_str());
        EXPECT_TRUE(SettingDataUpgrade().upgrade());
        const pf::CValue file = ReadValue(SettingsFile());
        ExpectCurrent(file);
        EXPECT_EQ(file, SettingOptionsDataOperation().settingsArray());
        const bool tablet = profile == pf::EDeviceProfile::kTablet;
        EXPECT_EQ(file.At(1).Get(u"PageAnimation"), pf::CValue::Integer(tablet ? 0 : 1));
        EXPECT_EQ(file.At(1).Get(u"ColumnMode"), pf::CValue::Integer(tablet ? 1 : 0));
        EXPECT_EQ(file.At(3).Get(u"LineSpacing"), pf::CValue::Real(tablet ? 1.5 : 1.0));
        EXPECT_EQ(Mode(SettingsFile()), 0600);
    }
}

// A current file is not touched, however it spells 11; any other version
// text, or none, is read and written back.
TEST_F(SettingDataUpgradeTest, VersionDecidesWhetherTheFileIsRewritten)
{
    SettingOptionsDataOperation operation;
    operation.settingData()->pageAnimation = 2;
    operation.settingData()->startHelpBar = true;
    const pf::CValue file = operation.settingsArray();
    const struct {
        pf::CValue version;
        const char* reads;
        bool rewritten;
    } cases[] = {
        {pf::CValue::Integer(11), "11", false},   {pf::CValue::Real(11.0), "11", false},
        {pf::CValue::Integer(12), "12", true},    {pf::CValue::Integer(10), "10", true},
        {pf::CValue::Text(u"11"), nullptr, true}, {pf::CValue(), nullptr, true},
    };
    for (const auto& c : cases) {
        file.At(0).Remove(u"Version");
        if (!c.version.IsNull())
            file.At(0).Set(u"Version", c.version);
        WriteValue(SettingsFile(), file);
        const std::string before = Bytes(SettingsFile());
        const std::optional<std::string> version = SettingOptionsDataOperation().readVersion();
        EXPECT_EQ(version.has_value(), c.reads != nullptr);
        if (c.reads) {
            EXPECT_EQ(*version, c.reads);
        }
        EXPECT_TRUE(SettingDataUpgrade().upgrade());
        EXPECT_EQ(Bytes(SettingsFile()) != before, c.rewritten) << (c.reads ? c.reads : "no version");
        if (c.rewritten)
            ExpectCurrent(ReadValue(SettingsFile()));
        // The chain never reads the start help: a converted file loses it.
        EXPECT_EQ(Loaded()->startHelpBar, !c.rewritten);
        EXPECT_EQ(Loaded()->pageAnimation, 2);
    }
    ::unlink(SettingsFile().c_str());
    EXPECT_EQ(SettingOptionsDataOperation().readVersion(), std::optional<std::string>("1.0"));
    EXPECT_EQ(Bytes(SettingsFile()), "") << "made empty";
    EXPECT_FALSE(SettingOptionsDataOperation().readVersion().has_value());
}

// The first layout: one dictionary of four keys.
TEST_F(SettingDataUpgradeTest, FirstVersion)
{
    UseDevice(pf::EDeviceProfile::kTablet);
    WriteValue(SettingsFile(), pf::CValue::Array({Dict({{u"ispagecurlAnimation", pf::CValue::Integer(1)},
                                                        {u"ispagepushAnimation", pf::CValue::Integer(0)},
                                                        {u"isnightmode", pf::CValue::Boolean(true)},
                                                        {u"lightdegree", pf::CValue::Real(0.5)}})}));
    SettingDataUpgrade upgrade;
    EXPECT_TRUE(upgrade.upgrade());
    EXPECT_TRUE(upgrade.upgradeSettingOperation().settingData()->nightMode);
    ExpectCurrent(ReadValue(SettingsFile()));
    BookSettingData expected = *Defaults();
    expected.pageAnimation = 1;
    expected.horizontalGestureMode = 0;
    expected.light = 0.5f;
    EXPECT_EQ(Describe(*Loaded()), Describe(expected));
    std::string bytes = Bytes(SettingsFile());
    for (char& c : bytes)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(bytes.find("night"), std::string::npos) << "the night mode is not stored";

    // Without its brightness the page keeps the default one, not black.
    WriteValue(SettingsFile(), pf::CValue::Array({Dict({{u"ispagecurlAnimation", pf::CValue::Integer(2)}})}));
    EXPECT_TRUE(SettingDataUpgrade().upgrade());
    EXPECT_EQ(Loaded()->light, 1.0f);
    EXPECT_EQ(Loaded()->pageAnimation, 2);
}

// Version 4 kept one VELM font path and derived the names from it; the
// later steps, which read keys that file does not have, keep what it gave.
TEST_F(SettingDataUpgradeTest, FourthVersionKeepsItsFonts)
{
    const std::u16string documents = pf::FromUTF8(Documents());
    WriteValue(
        SettingsFile(),
        pf::CValue::Array({Header(pf::CValue::Integer(4)),
                           Dict({{u"PageAnimation", pf::CValue::Integer(2)},
                                 {u"LockScreen", pf::CValue::Integer(1)},
                                 {u"ReadingThemeType", pf::CValue::Integer(8)}}),
                           Dict({{u"DefaultFontPath_CN", pf::CValue::Text(u"/Documents/Resources/Fonts/Kai.ttf")}}),
                           Dict({{u"FontPath_CN", pf::CValue::Text(u"/old/Documents/Resources/Fonts/Song.ttc")},
                                 {u"Align", pf::CValue::Integer(1)}})}));
    EXPECT_TRUE(SettingDataUpgrade().upgrade());
    ExpectCurrent(ReadValue(SettingsFile()));
    const std::shared_ptr<BookSettingData> d = Loaded();
    const std::u16string kai = documents + u"/Resources/Fonts/Kai.ttf";
    EXPECT_EQ(d->velmData->defaultFontCn->fontPath, kai);
    EXPECT_EQ(d->velmData->defaultFontCn->fontName, u"Kai");
    EXPECT_EQ(d->velmData->defaultFontEn->fontPath, kai);
    EXPECT_EQ(d->velmData->defaultFontEn->fontName, u"Kai");
    EXPECT_EQ(d->txtData->defaultFont->fontPath, documents + u"/Resources/Fonts/Song.ttc");
    EXPECT_EQ(d->txtData->defaultFont->fontName, u"Song");
    EXPECT_EQ(d->txtData->alignType, 1);
    EXPECT_EQ(d->pageAnimation, 2);
    EXPECT_TRUE(d->lockReadingScreen);
    EXPECT_EQ(d->readingThemeType, 8);
    // Step 5 reads the page layout, which version 4 did not store.
    EXPECT_EQ(d->pageLayoutMode, 0);
    const pf::CValue velm = ReadValue(SettingsFile()).At(2);
    EXPECT_EQ(velm.Get(u"DefaultFontPath_EN"), pf::CValue::Text(u"/Documents/Resources/Fonts/Kai.ttf"));
    EXPECT_EQ(velm.Get(u"DefaultFontName_EN"), pf::CValue::Text(u"Kai"));

    // A system font stands whole and gets no derived name; with a stored
    // name that name is taken.
    WriteValue(SettingsFile(),
               pf::CValue::Array({Header(pf::CValue::Integer(4)), Dict({}),
                                  Dict({{u"DefaultFontPath_CN", pf::CValue::Text(u"/usr/share/fonts/Kai.ttf")}}),
                                  Dict({{u"FontPath_CN", pf::CValue::Text(u"/Documents/Resources/Fonts/Song.ttc")},
                                        {u"FontName_CN", pf::CValue::Text(u"Song Ti")}})}));
    EXPECT_TRUE(SettingDataUpgrade().upgrade());
    const std::shared_ptr<BookSettingData> e = Loaded();
    EXPECT_EQ(e->velmData->defaultFontCn->fontPath, u"/usr/share/fonts/Kai.ttf");
    EXPECT_EQ(e->velmData->defaultFontCn->fontName, u"");
    EXPECT_EQ(e->velmData->defaultFontEn->fontPath, u"/usr/share/fonts/Kai.ttf");
    EXPECT_EQ(e->txtData->defaultFont->fontName, u"Song Ti");
}

// Version 5 (elements 0 to 5) keeps its line colours and PDF font and gets
// the default account block, EPUB record and custom colours.
TEST_F(SettingDataUpgradeTest, FifthVersion)
{
    SettingOptionsDataOperation source;
    BookSettingData& s = *source.settingData();
    s.highlightAnnotaionLine->lineColor->colorG = 0.25f;
    s.deleteAnnotationline->lineStyle = 3;
    s.freehandAnnotationLine->lineWidth = 4.5f;
    s.pdfData->defaultFont->fontPath = pf::FromUTF8(Documents()) + u"/Resources/Fonts/P.ttf";
    s.pdfData->defaultFont->fontName = u"P Font";
    s.orviaID = u"someone";
    s.epubData->alignType = 2;
    s.customReadingColor->textColor->colorR = 0.1f;
    const pf::CValue full = source.settingsArray();
    pf::CValue five = pf::CValue::Array({Header(pf::CValue::Integer(5))});
    for (size_t i = 1; i <= 5; ++i)
        five.Append(full.At(i).Copy());
    WriteValue(SettingsFile(), five);
    EXPECT_TRUE(SettingDataUpgrade().upgrade());
    ExpectCurrent(ReadValue(SettingsFile()));
    BookSettingData expected = *Defaults();
    *expected.highlightAnnotaionLine->lineColor = *s.highlightAnnotaionLine->lineColor;
    expected.deleteAnnotationline->lineStyle = 3;
    expected.freehandAnnotationLine->lineWidth = 4.5f;
    *expected.pdfData->defaultFont = *s.pdfData->defaultFont;
    EXPECT_EQ(Describe(*Loaded()), Describe(expected));
}

// Version 10 keeps the status bar, video output and idle time; the start
// help and the page-turn switch, which no step reads, take their defaults.
TEST_F(SettingDataUpgradeTest, TenthVersion)
{
    SettingOptionsDataOperation source;
    BookSettingData& s = *source.settingData();
    s.showStatusBar = true;
    s.showVideoOutputBar = true;
    s.screenRemainsLit = 2;
    s.startHelpBar = true;
    s.turnPageMode = false;
    const pf::CValue file = source.settingsArray();
    file.At(0).Set(u"Version", pf::CValue::Integer(10));
    file.ArrayItems()->pop_back();
    WriteValue(SettingsFile(), file);
    EXPECT_TRUE(SettingDataUpgrade().upgrade());
    const std::shared_ptr<BookSettingData> d = Loaded();
    EXPECT_TRUE(d->showStatusBar);
    EXPECT_TRUE(d->showVideoOutputBar);
    EXPECT_EQ(d->screenRemainsLit, 2);
    EXPECT_FALSE(d->startHelpBar);
    EXPECT_TRUE(d->turnPageMode);
}

// A newer version goes through the chain like an older one: every field the
// steps read survives, the rest takes its default.
TEST_F(SettingDataUpgradeTest, TwelfthVersionIsWrittenBackAsEleven)
{
    UseDevice(pf::EDeviceProfile::kTablet);
    SettingOptionsDataOperation source;
    BookSettingData& s = *source.settingData();
    s.pageAnimation = 2;
    s.readDirection = 1;
    s.light = 0.4f;
    s.hyphenationLanguage = 3;
    s.velmData->defaultFontEn->fontName = u"Latin";
    s.velmData->defaultFontEn->fontPath = pf::FromUTF8(Documents()) + u"/Resources/Fonts/L.ttf";
    s.txtData->firstLineIndentId = 0;
    s.epubData->lineSpacing = 2.0f;
    s.syncNotes = false;
    s.customReadingColor->bgColor->colorB = 0.9f;
    s.turnPageMode = false;
    const pf::CValue file = source.settingsArray();
    file.At(0).Set(u"Version", pf::CValue::Integer(12));
    WriteValue(SettingsFile(), file);
    EXPECT_TRUE(SettingDataUpgrade().upgrade());
    ExpectCurrent(ReadValue(SettingsFile()));
    BookSettingData expected = *source.settingData();
    *expected.customReadingColor = *Defaults()->customReadingColor;
    expected.turnPageMode = true;
    EXPECT_EQ(Describe(*Loaded()), Describe(expected));

    // Keys of other names than the layout's read as nothing.
    WriteValue(SettingsFile(),
               pf::CValue::Array({Header(pf::CValue::Integer(5)), Dict({{u"lightdegree", pf::CValue::Real(0.5)},
                                                                        {u"pageanimation", pf::CValue::Integer(2)}})}));
    EXPECT_TRUE(SettingDataUpgrade().upgrade());
    EXPECT_EQ(Loaded()->pageAnimation, 0);
    EXPECT_EQ(Loaded()->light, 1.0f) << "a missing brightness keeps its default";
    EXPECT_EQ(Loaded()->verticalGestureMode, 0);
}

// A process killed at any point of a save leaves the old file or the new
// one, never a part: the file always reads as a whole current array.
TEST_F(SettingDataUpgradeTest, AKilledSaveLeavesAWholeFile)
{
    SettingOptionsDataOperation first;
    ASSERT_EQ(first.saveSettings(), 0);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SettingOptionsDataOperation saving;
            for (int n = 0;; ++n) {
                saving.settingData()->pageAnimation = n % 3;
                saving.settingData()->orviaID = std::u16string(size_t(n % 500), u'x');
                saving.saveSettings();
            }
        }
        ::usleep(useconds_t(300 + 700 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        const pf::CValue file = ReadValue(SettingsFile());
        ExpectCurrent(file);
        EXPECT_EQ(file.At(1).Count(), 16u) << "round " << round;
    }
}

}  // namespace ORVIA_UNITY_ID
