/*
 * Checks that the static setters of the public settings class end up in the kit's shared settings
 * object, from which the tests read them back. The font and database setters also act outside that
 * object, on the engines' font registry and the kit's database, and are checked there too. Tests
 * work inside a KitScope; the font test must also start the kit, so that there is a registry, and
 * stop it again. The database test has to detach its handle before closing it.
 */
#include "Classes/Kit/Scene/OrviaKitSetting.h"

#include "Classes/Annotation/DataBase.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Scene/OrviaKit.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"
#include "support/kit/KitScope.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace ORVIA_UNITY_ID {

// Looked up anew on each call, because destroying the kit drops the shared object and a pointer
// kept across that would go on reading the old settings.
std::shared_ptr<CMKSettingData> Settings() { return CMKSettingData::sharedSetting(); }

// The page size follows from the rectangle's size alone: {0, 20} stays in the boundary, while the
// page is the full 320 by 460.
TEST(OrviaKitSettingTest, BoundaryRectSetsThePageSize)
{
    KitScope kit;
    OrviaKitSetting::setViewBoundryRect({{0, 20}, {320, 460}});
    EXPECT_EQ(Settings()->boundryRect(), (pf::CRect{{0, 20}, {320, 460}}));
    EXPECT_EQ(Settings()->pageSize(), (pf::CSize{320, 460}));
}

// A background is applied as a whole. Fields it leaves unset are cleared in the settings, not kept
// from the background before it, as the second half shows.
TEST(OrviaKitSettingTest, BackgroundSetsEveryField)
{
    KitScope kit;
    OrviaKitViewBackground background;
    background.setBacgroundColor(pf::MakeColor(0.1, 0.2, 0.3));
    background.setTextColor(pf::MakeColor(0.9, 0.9, 0.9));
    background.setImageMapType(2);
    background.setIsStretch(true);
    background.setIsNightMode(true);
    OrviaKitSetting::setBackground(background);
    EXPECT_EQ(Settings()->backgroundColor(), pf::MakeColor(0.1, 0.2, 0.3));
    EXPECT_EQ(Settings()->textColor(), pf::MakeColor(0.9, 0.9, 0.9));
    EXPECT_EQ(Settings()->mapStyle(), 2);
    // No image was given to the background, so the settings must hold none, although a map type
    // and stretching are set.
    EXPECT_FALSE(Settings()->backgroundImage().IsValid());
    EXPECT_TRUE(Settings()->bStretch());
    EXPECT_TRUE(Settings()->bNightMode());
    // A background of nothing clears them again.
    OrviaKitSetting::setBackground(OrviaKitViewBackground());
    // The colour is optional: an empty background leaves no value at all, which differs from
    // storing some default colour.
    EXPECT_FALSE(Settings()->backgroundColor().has_value());
    EXPECT_FALSE(Settings()->bNightMode());
}

// The setters all run before the first value is read back, so one that wrote into another's field
// would show up as a wrong value below. A new plain setter needs a line in both halves.
TEST(OrviaKitSettingTest, PlainSetters)
{
    KitScope kit;
    OrviaKitSetting::setViewScale(1.5f);
    OrviaKitSetting::setLineSpacing(1.2f);
    OrviaKitSetting::setParaSpacing(0.8f);
    OrviaKitSetting::setFirstLineIndent(0);
    OrviaKitSetting::setTextAlginType(1);
    OrviaKitSetting::setHyphenationLanguage(4);
    OrviaKitSetting::setBlankLineStrategyType(2);
    OrviaKitSetting::setViewLayout(3);
    OrviaKitSetting::setViewHorizontalEnabled(false);
    OrviaKitSetting::setViewVerticalEnabled(true);
    OrviaKitSetting::setViewDirectionReverse(true);
    OrviaKitSetting::setViewPressPageLeftEnabled(true);
    OrviaKitSetting::setAnimationType(2);
    OrviaKitSetting::setViewDegree(0.6f);
    OrviaKitSetting::setViewDegreeByGesture(true);
    OrviaKitSetting::setPagesBreakEnable(true);
    OrviaKitSetting::setPagesBreakInfo(std::vector<int64_t>{0, 1200, 2400});
    OrviaKitSetting::setCatalogFilePath(u"/c");
    OrviaKitSetting::setSelectTextImagePath(u"/h.png");
    OrviaKitSetting::setMagicGlassImagePath(u"/g.png");
    // One style goes to three of the setters and null to the deleteline setter. Null must be
    // stored as it is, not replaced by a default or by a neighbour's style.
    const auto style = OrviaKitAnnObjectStyle::initStyleWithRed(1, 1, 0, 0.5f, 2);
    OrviaKitSetting::setHighlightStyle(style);
    OrviaKitSetting::setUnderlineStyle(style);
    OrviaKitSetting::setDeletelineStyle(nullptr);
    OrviaKitSetting::setFreehandStyle(style);
    // Holding one pointer is fine here, since nothing in this test destroys the kit.
    const std::shared_ptr<CMKSettingData> s = Settings();
    EXPECT_FLOAT_EQ(s->dScale(), 1.5f);
    EXPECT_FLOAT_EQ(s->lineSpace(), 1.2f);
    EXPECT_FLOAT_EQ(s->paraSpace(), 0.8f);
    EXPECT_FLOAT_EQ(s->firstLineIndent(), 0);
    EXPECT_EQ(s->textAlign(), 1);
    EXPECT_EQ(s->nHyphenationLanguage(), 4);
    EXPECT_EQ(s->blanklineStrategy(), 2);
    EXPECT_EQ(s->viewLayoutType(), 3);
    EXPECT_FALSE(s->bEnableHorizontalPage());
    EXPECT_TRUE(s->bEnableVerticalPage());
    EXPECT_TRUE(s->bDirectionReverse());
    EXPECT_TRUE(s->bEnablePageLelf());
    EXPECT_EQ(s->animationType(), 2);
    EXPECT_FLOAT_EQ(s->viewDegree(), 0.6f);
    EXPECT_TRUE(s->bEnableAjustLightDegreeByGesture());
    EXPECT_TRUE(s->bEnablePagesBreak());
    EXPECT_EQ(s->pagesBreakInfo(), (std::vector<int64_t>{0, 1200, 2400}));
    EXPECT_EQ(s->directoryOfCatalog(), u"/c");
    EXPECT_EQ(s->selectTextImagePath(), u"/h.png");
    EXPECT_EQ(s->selectMagicGlassImagePath(), u"/g.png");
    EXPECT_EQ(s->highlightStyle(), style);
    EXPECT_EQ(s->underlineStyle(), style);
    EXPECT_EQ(s->deletelineStyle(), nullptr);
    EXPECT_EQ(s->freehandStyle(), style);
}

// Gives the file registered under a name, or an empty string when there is no registry or the
// lookup leaves the path unset. The lookup's own result is not used, and the family is only there
// to fill the parameter.
std::wstring RegisteredFile(const wchar_t* name)
{
    CWideString path;
    const wchar_t* family = nullptr;
    if (CFontRegistry* registry = XEKGetFontRegistry())
        registry->FindFontFile(name, path, &family);
    return path.GetString();
}

// A font setter without a path changes nothing; with the empty name it
// stores the font but registers nothing; with a name it registers it.
TEST(OrviaKitSettingTest, DefaultFontSetters)
{
    KitScope kit;
    // Starting the kit brings up the engines and with them the font registry; without it the
    // lookups below would find nothing.
    ASSERT_TRUE(OrviaKit::initialize());
    // Copies of the paths, taken before the setters below overwrite them.
    const std::u16string gb = Settings()->defaultGBFontFilePath();
    const std::u16string ansi = Settings()->defaultAnsiFontFilePath();

    // No path means that the name is ignored as well: both default names must survive.
    OrviaKitSetting::setGBKFont(u"KitTestGB", std::nullopt);
    OrviaKitSetting::setAnsiFont(u"KitTestAnsi", std::nullopt);
    EXPECT_EQ(Settings()->defaultGBFontFileName(), u"DefaultGBKFontName");
    EXPECT_EQ(Settings()->defaultAnsiFontFileName(), u"DefaultAnsiFontName");

    // The two default files are crossed over, GB getting the Ansi file and the other way round, so
    // a setter that kept its old path is noticed if the files differ.
    OrviaKitSetting::setGBKFont(u"KitTestGB", ansi);
    OrviaKitSetting::setAnsiFont(u"KitTestAnsi", gb);
    EXPECT_EQ(Settings()->defaultGBFontFilePath(), ansi);
    EXPECT_EQ(Settings()->defaultAnsiFontFilePath(), gb);
    EXPECT_EQ(RegisteredFile(L"KitTestGB"), pf::ToWide(ansi));
    EXPECT_EQ(RegisteredFile(L"KitTestAnsi"), pf::ToWide(gb));

    // The setting moves on to the gb file, but the registry still has the ansi file under
    // KitTestGB: the empty name neither adds an entry nor touches an earlier one.
    OrviaKitSetting::setGBKFont(u"", gb);
    EXPECT_EQ(Settings()->defaultGBFontFileName(), u"");
    EXPECT_EQ(Settings()->defaultGBFontFilePath(), gb);
    EXPECT_EQ(RegisteredFile(L"KitTestGB"), pf::ToWide(ansi));
    // The started engines outlive the test unless stopped here, and other tests of the kit expect
    // to begin with it stopped.
    OrviaKit::destroy();
}

// The kit works in a database that the application opens, locks and closes. The test plays the
// application with an in-memory database and a mutex of its own.
TEST(OrviaKitSettingTest, DataBaseIsTheApplications)
{
    KitScope kit;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    std::mutex lock;
    OrviaKitSetting::setDataBase(db, &lock);
    // The kit's table is made in the application's database.
    EXPECT_TRUE(CMKDataBase::sharedDatabase()->isExistsTable(CMKDataBase::kTableName));
    // Detach before closing: the kit was given plain pointers to the handle and to the local
    // mutex, and both end with this test.
    OrviaKitSetting::setDataBase(nullptr, nullptr);
    // The table was in the application's database, so without it the kit no longer finds one.
    EXPECT_FALSE(CMKDataBase::sharedDatabase()->isExistsTable(CMKDataBase::kTableName));
    sqlite3_close(db);
}

}  // namespace ORVIA_UNITY_ID
