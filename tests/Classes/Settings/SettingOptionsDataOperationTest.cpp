#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/Settings/SettingFileFields.h"
#include "Platform/Foundation/FileManager.h"
#include "tests/support/views/SettingsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using SettingsFileTest = SettingsFixture;

// The file's keys as the file's readers elsewhere expect them, element by
// element: i integer, r real, b boolean, f integer 0 or 1, s string.
struct KeyKind {
    int element;
    const char16_t* key;
    char kind;
};
const KeyKind kFileKeys[] = {
    {1, u"PageAnimation", 'i'},
    {1, u"ReadDirection", 'i'},
    {1, u"HorizontalSwipeFunction", 'i'},
    {1, u"VerticalSwipeFunction", 'i'},
    {1, u"PressPageLeft", 'i'},
    {1, u"LockScreen", 'b'},
    {1, u"LightDegree", 'r'},
    {1, u"ShowStatusBar", 'f'},
    {1, u"ShowStartHelpBar", 'f'},
    {1, u"ShowVideoOutPut", 'f'},
    {1, u"ScreenRemainsLit", 'i'},
    {1, u"PageLayoutMode", 'i'},
    {1, u"ReadingThemeType", 'i'},
    {1, u"ColumnMode", 'i'},
    {1, u"Hyphenation", 'i'},
    {1, u"TurnPageMode", 'f'},
    {2, u"DisplayFileName", 'b'},
    {2, u"DefaultFontName_CN", 's'},
    {2, u"DefaultFontPath_CN", 's'},
    {2, u"DefaultFontName_EN", 's'},
    {2, u"DefaultFontPath_EN", 's'},
    {2, u"LineSpacing", 'r'},
    {2, u"ParaSpacing", 'r'},
    {3, u"FontName_CN", 's'},
    {3, u"FontPath_CN", 's'},
    {3, u"Align", 'i'},
    {3, u"LineSpacing", 'r'},
    {3, u"ParaSpacing", 'r'},
    {3, u"BlankLineStrategy", 'i'},
    {3, u"ParaHeadSpacing", 'i'},
    {4, u"HighlightColorR", 'r'},
    {4, u"HighlightColorG", 'r'},
    {4, u"HighlightColorB", 'r'},
    {4, u"DeletelineColorR", 'r'},
    {4, u"DeletelineColorG", 'r'},
    {4, u"DeletelineColorB", 'r'},
    {4, u"DeletelineStyle", 'i'},
    {4, u"UnderlineColorR", 'r'},
    {4, u"UnderlineColorG", 'r'},
    {4, u"UnderlineColorB", 'r'},
    {4, u"UnderlineStyle", 'i'},
    {4, u"FreehandColorR", 'r'},
    {4, u"FreehandColorG", 'r'},
    {4, u"FreehandColorB", 'r'},
    {4, u"FreehandLineWidth", 'r'},
    {5, u"DisplayFileName", 'b'},
    {5, u"DefaultFontName_CN", 's'},
    {5, u"DefaultFontPath_CN", 's'},
    {6, u"OrviaID", 's'},
    {6, u"Password", 's'},
    {6, u"SyncBookmarks", 'b'},
    {6, u"SyncAnnotations", 'b'},
    {6, u"SyncNotes", 'b'},
    {6, u"SyncFreelines", 'b'},
    {7, u"DisplayFileName", 'b'},
    {7, u"DefaultFontName_CN", 's'},
    {7, u"DefaultFontPath_CN", 's'},
    {7, u"DefaultFontName_EN", 's'},
    {7, u"DefaultFontPath_EN", 's'},
    {7, u"Align", 'i'},
    {7, u"LineSpacing", 'r'},
    {7, u"ParaSpacing", 'r'},
    {7, u"ParaHeadSpacing", 'i'},
    {8, u"TextColorR", 'r'},
    {8, u"TextColorG", 'r'},
    {8, u"TextColorB", 'r'},
    {8, u"TextColorBrightness", 'r'},
    {8, u"TextColorKnobPointX", 'r'},
    {8, u"TextColorKnobPointY", 'r'},
    {8, u"BgColorR", 'r'},
    {8, u"BgColorG", 'r'},
    {8, u"BgColorB", 'r'},
    {8, u"BgColorBrightness", 'r'},
    {8, u"BgColorKnobPointX", 'r'},
    {8, u"BgColorKnobPointY", 'r'},
};

bool HasKind(const pf::CValue& value, char kind)
{
    switch (kind) {
    case 'i':
        return value.Kind() == pf::EValueKind::kInteger;
    case 'r':
        return value.Kind() == pf::EValueKind::kReal;
    case 'b':
        return value.Kind() == pf::EValueKind::kBoolean;
    case 'f':
        return value.Kind() == pf::EValueKind::kInteger && (value.AsInteger() == 0 || value.AsInteger() == 1);
    case 's':
        return value.Kind() == pf::EValueKind::kText;
    }
    return false;
}

// Every stored field set away from its default, each to a value of its own:
// numbers by their place in the file, flags turned over, texts with letters
// beyond ASCII, font paths alternately under Documents and elsewhere.
void SetEveryField(BookSettingData& data)
{
    int n = 0;
    for (const SettingFileField& field : SettingFileFields()) {
        ++n;
        const std::string number = std::to_string(n);
        std::string text;
        switch (field.kind) {
        case ESettingKind::kInteger:
            text = std::to_string(100 + n);
            break;
        case ESettingKind::kReal:
            text = std::to_string(0.25 * n);
            break;
        case ESettingKind::kBoolean:
        case ESettingKind::kIntegerFlag:
            text = SettingFieldText(field, data) == "true" || SettingFieldText(field, data) == "1" ? "0" : "1";
            break;
        case ESettingKind::kText:
        case ESettingKind::kFontName:
            text = "Zeichen " + number + " \xE5\xAE\x8B";
            break;
        case ESettingKind::kFontPath:
            text = n % 2 ? "/Documents/Resources/Fonts/f" + number + ".ttf" : "/usr/share/fonts/f" + number + ".ttf";
            break;
        }
        ASSERT_TRUE(SetSettingFieldText(field, text, data)) << text;
    }
}

} // namespace

// Nine elements under "Version" 11, each with exactly its keys, each key of
// the kind the layout gives it.
TEST_F(SettingsFileTest, TheFileHoldsEveryKeyWithItsKind)
{
    SettingOptionsDataOperation operation;
    SetEveryField(*operation.settingData());
    ASSERT_EQ(operation.saveSettings(), 0);
    const pf::CValue file = ReadValue(SettingsFile());
    ASSERT_EQ(file.Kind(), pf::EValueKind::kArray);
    ASSERT_EQ(file.Count(), 9u);
    EXPECT_EQ(file.At(0), Dict({{u"Version", pf::CValue::Integer(11)}}));
    std::map<int, size_t> keys;
    for (const KeyKind& expected : kFileKeys) {
        ++keys[expected.element];
        const pf::CValue value = file.At(size_t(expected.element)).Get(expected.key);
        EXPECT_TRUE(HasKind(value, expected.kind))
            << expected.element << " " << pf::ToUTF8(expected.key) << " kind " << int(value.Kind());
    }
    for (int element = 1; element <= 8; ++element)
        EXPECT_EQ(file.At(size_t(element)).Count(), keys[element]) << "element " << element;
}

// Every stored field comes back as it was saved; the fields the file does
// not hold come back at their defaults.
TEST_F(SettingsFileTest, EveryFieldSurvivesSaveAndLoad)
{
    for (const auto profile : {pf::EDeviceProfile::kPhone, pf::EDeviceProfile::kTablet}) {
        UseDevice(profile);
        SettingOptionsDataOperation saving;
        BookSettingData& saved = *saving.settingData();
        SetEveryField(saved);
        saved.nightMode = true;
        saved.padColumnMode = 3;
        saved.strOrviaUser = u"kept in memory";
        saved.velmData->alignType = 2;
        saved.txtData->hyphenationLanguage = 2;
        ASSERT_EQ(saving.saveSettings(), 0);

        const std::shared_ptr<BookSettingData> loaded = Loaded();
        EXPECT_EQ(Describe(*loaded), Describe(saved));
        EXPECT_EQ(loaded->velmData->defaultFontCn->fontPath, pf::FromUTF8(Documents()) + u"/Resources/Fonts/f21.ttf");
        EXPECT_EQ(loaded->velmData->defaultFontCn->fontName, u"Zeichen 20 \u5B8B");
        EXPECT_EQ(loaded->orviaPassword, std::optional<std::u16string>(u"Zeichen 50 \u5B8B"));
        EXPECT_FALSE(loaded->nightMode);
        EXPECT_EQ(loaded->padColumnMode, 0);
        EXPECT_FALSE(loaded->strOrviaUser.has_value());
        EXPECT_EQ(loaded->velmData->alignType, 0);
        EXPECT_EQ(loaded->txtData->hyphenationLanguage, 0);
    }
}

// A font path is stored from the last "/Documents/" on and continues this
// installation's Documents folder from the first one on; other paths stand
// whole, an empty one stays empty.
TEST_F(SettingsFileTest, StoredFontPaths)
{
    const std::u16string documents = pf::FromUTF8(Documents());
    const struct {
        std::u16string path, stored, loaded;
    } cases[] = {
        {documents + u"/Resources/Fonts/a.ttf", u"/Documents/Resources/Fonts/a.ttf",
         documents + u"/Resources/Fonts/a.ttf"},
        {u"/old/Documents/x/Documents/Resources/Fonts/b.ttf", u"/Documents/Resources/Fonts/b.ttf",
         documents + u"/Resources/Fonts/b.ttf"},
        {u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingOptionsDataOperation::getPathRelative(c.path), c.stored);
        SettingOptionsDataOperation operation;
        operation.settingData()->txtData->defaultFont->fontPath = c.path;
        ASSERT_EQ(operation.saveSettings(), 0);
        EXPECT_EQ(ReadValue(SettingsFile()).At(3).Get(u"FontPath_CN"), pf::CValue::Text(c.stored));
        EXPECT_EQ(Loaded()->txtData->defaultFont->fontPath, c.loaded) << pf::ToUTF8(c.path);
    }
    EXPECT_FALSE(SettingOptionsDataOperation::getPathRelative(std::nullopt).has_value());

    // A stored path with two "/Documents/" continues from the first.
    SettingOptionsDataOperation operation;
    pf::CValue file = operation.settingsArray();
    file.At(7).Set(u"DefaultFontPath_EN", pf::CValue::Text(u"/a/Documents/b/Documents/c.ttf"));
    WriteValue(SettingsFile(), file);
    EXPECT_EQ(Loaded()->epubData->defaultFontEn->fontPath, documents + u"/b/Documents/c.ttf");
}

// A file of eight elements (written before the custom colours) is read and
// gets the default colours appended at once; a shorter file is left as it
// is, so no colour dictionary stands where a later read takes the TXT or
// PDF record.
TEST_F(SettingsFileTest, OnlyAnEightElementFileGetsTheCustomColours)
{
    SettingOptionsDataOperation saving;
    SetEveryField(*saving.settingData());
    const pf::CValue full = saving.settingsArray();

    pf::CValue eight = pf::CValue::Array();
    for (size_t i = 0; i < 8; ++i)
        eight.Append(full.At(i).Copy());
    WriteValue(SettingsFile(), eight);
    const std::shared_ptr<BookSettingData> loaded = Loaded();
    EXPECT_EQ(loaded->pageAnimation, saving.settingData()->pageAnimation);
    EXPECT_EQ(loaded->epubData->paraSpacing, saving.settingData()->epubData->paraSpacing);
    EXPECT_EQ(loaded->customReadingColor->bgColor->brightness, 0.6f) << "the model keeps its own colours";
    EXPECT_EQ(loaded->customReadingColor->textColor->knobX, 122.5f);
    const pf::CValue rewritten = ReadValue(SettingsFile());
    ASSERT_EQ(rewritten.Count(), 9u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(rewritten.At(i), full.At(i)) << i;
    EXPECT_EQ(rewritten.At(8), SettingOptionsDataOperation::defaultCustomColorElement());
    EXPECT_EQ(rewritten.At(8).Get(u"BgColorG"), pf::CValue::Real(0.756863f));
    EXPECT_EQ(Mode(SettingsFile()), 0600);

    for (const size_t count : {2u, 6u, 7u}) {
        pf::CValue shorter = pf::CValue::Array();
        for (size_t i = 0; i < count; ++i)
            shorter.Append(full.At(i).Copy());
        WriteValue(SettingsFile(), shorter);
        const std::string before = Bytes(SettingsFile());
        const std::shared_ptr<BookSettingData> read = Loaded();
        EXPECT_EQ(read->pageAnimation, saving.settingData()->pageAnimation);
        EXPECT_EQ(Bytes(SettingsFile()), before) << count << " elements";
    }

    // Nine elements: the stored colours are read.
    WriteValue(SettingsFile(), full);
    EXPECT_EQ(Loaded()->customReadingColor->bgColor->brightness,
              saving.settingData()->customReadingColor->bgColor->brightness);
}

// How one stored value reads: numbers of another kind or not finite count
// as absent; the sync switches and the lock are on only for the integer 1
// (which <true/> reads as); a missing brightness keeps its default instead
// of darkening the page; the keys read only when present keep their field.
TEST_F(SettingsFileTest, HowStoredValuesRead)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const pf::CValue absent;
    const struct {
        int element;
        const char16_t* key;
        pf::CValue stored;
        const char* field;
        const char* reads;
    } cases[] = {
        {6, u"SyncNotes", pf::CValue::Integer(2), "account.SyncNotes", "false"},
        {6, u"SyncNotes", pf::CValue::Boolean(true), "account.SyncNotes", "true"},
        {6, u"SyncNotes", pf::CValue::Integer(1), "account.SyncNotes", "true"},
        {6, u"SyncNotes", pf::CValue::Text(u"1"), "account.SyncNotes", "false"},
        {1, u"LockScreen", pf::CValue::Integer(2), "general.LockScreen", "false"},
        {1, u"LockScreen", pf::CValue::Boolean(true), "general.LockScreen", "true"},
        {1, u"LightDegree", absent, "general.LightDegree", "1"},
        {1, u"LightDegree", pf::CValue::Real(nan), "general.LightDegree", "1"},
        {1, u"LightDegree", pf::CValue::Real(inf), "general.LightDegree", "1"},
        {1, u"LightDegree", pf::CValue::Text(u"0.5"), "general.LightDegree", "1"},
        {1, u"LightDegree", pf::CValue::Real(0.25), "general.LightDegree", "0.25"},
        {1, u"LightDegree", pf::CValue::Integer(0), "general.LightDegree", "0"},
        {1, u"PageAnimation", pf::CValue::Text(u"2"), "general.PageAnimation", "0"},
        {1, u"PageAnimation", pf::CValue::Real(2.7), "general.PageAnimation", "2"},
        {1, u"PageAnimation", pf::CValue::Real(-1e30), "general.PageAnimation", "-2147483648"},
        {1, u"PageAnimation", pf::CValue::Boolean(true), "general.PageAnimation", "1"},
        {1, u"ShowStatusBar", pf::CValue::Integer(5), "general.ShowStatusBar", "1"},
        {1, u"TurnPageMode", absent, "general.TurnPageMode", "0"},
        {2, u"LineSpacing", absent, "VELM.LineSpacing", "1"},
        {2, u"DefaultFontName_CN", pf::CValue::Integer(3), "VELM.DefaultFontName_CN", ""},
        {3, u"Align", absent, "TXT.Align", "3"},
        {3, u"Align", pf::CValue::Real(nan), "TXT.Align", "3"},
        {3, u"LineSpacing", absent, "TXT.LineSpacing", "0"},
        {3, u"LineSpacing", pf::CValue::Real(1e300), "TXT.LineSpacing", "0"},
        {7, u"Align", absent, "EPUB.Align", "4"},
        {8, u"BgColorBrightness", absent, "colours.BgColorBrightness", "0.6"},
        {8, u"BgColorR", pf::CValue::Data({1, 2}), "colours.BgColorR", "0"},
    };
    for (const auto& c : cases) {
        const pf::CValue file = SettingOptionsDataOperation().settingsArray();
        if (c.stored.IsNull())
            file.At(size_t(c.element)).Remove(c.key);
        else
            file.At(size_t(c.element)).Set(c.key, c.stored);
        WriteValue(SettingsFile(), file);
        const SettingFileField* field = FindSettingFileField(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        EXPECT_EQ(SettingFieldText(*field, *Loaded()), c.reads) << c.field << " stored kind " << int(c.stored.Kind());
    }

    // An absent account text stays absent in the model and is stored as "".
    const pf::CValue file = SettingOptionsDataOperation().settingsArray();
    file.At(6).Remove(u"OrviaID");
    WriteValue(SettingsFile(), file);
    SettingOptionsDataOperation operation;
    EXPECT_FALSE(operation.loadSettings()->orviaID.has_value());
    ASSERT_EQ(operation.saveSettings(), 0);
    EXPECT_EQ(ReadValue(SettingsFile()).At(6).Get(u"OrviaID"), pf::CValue::Text(u""));
}

// Damage never stops a load: what cannot be read leaves the defaults, and
// the next save writes a whole file.
TEST_F(SettingsFileTest, DamagedFilesLeaveTheDefaults)
{
    const pf::CValue good = SettingOptionsDataOperation().settingsArray();
    pf::CValue wrongKinds = pf::CValue::Array({good.At(0).Copy()});
    for (const pf::CValue& junk :
         {pf::CValue::Text(u"general"), pf::CValue::Integer(3), pf::CValue::Array(), pf::CValue::Boolean(true),
          pf::CValue::Real(1), pf::CValue::Data({0}), pf::CValue::Date(0), pf::CValue::Text(u"colours")})
        wrongKinds.Append(junk);
    pf::CValue thirty = good.Copy();
    while (thirty.Count() < 30)
        thirty.Append(Dict({{u"PageAnimation", pf::CValue::Integer(2)}}));
    std::string wrongKindsXml, thirtyXml;
    ASSERT_EQ(pf::WritePlist(wrongKinds, wrongKindsXml), 0);
    ASSERT_EQ(pf::WritePlist(thirty, thirtyXml), 0);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a property list", "setting"},
        {"a dictionary", "<plist><dict><key>Version</key><integer>11</integer></dict></plist>"},
        {"no element", "<plist><array/></plist>"},
        {"elements of other kinds", wrongKindsXml},
        {"thirty elements", thirtyXml},
        {"cut short", thirtyXml.substr(0, thirtyXml.size() / 2)},
        {"ten megabytes", std::string(10 << 20, '<')},
    };
    const std::string defaults = Describe(*Defaults());
    for (const auto& c : cases) {
        WriteBytes(SettingsFile(), c.bytes);
        SettingOptionsDataOperation operation;
        EXPECT_EQ(Describe(*operation.loadSettings()), defaults) << c.name;
        ASSERT_EQ(operation.saveSettings(), 0);
        EXPECT_EQ(ReadValue(SettingsFile()), good) << c.name;
    }
}

// A text the reader took in with a character XML cannot carry (a control
// character, half a surrogate pair) is saved with U+FFFD in its place: the
// file stays writable, where the save would otherwise fail for good.
TEST_F(SettingsFileTest, TextsTheFileCannotCarryAreMended)
{
    const pf::CValue file = SettingOptionsDataOperation().settingsArray();
    WriteValue(SettingsFile(), file);
    std::string bytes = Bytes(SettingsFile());
    const std::string key = "<key>FontName_CN</key>\n\t\t<string>";
    const size_t at = bytes.find(key);
    ASSERT_NE(at, std::string::npos) << bytes;
    bytes.insert(at + key.size(), "So\x15ng");
    WriteBytes(SettingsFile(), bytes);
    SettingOptionsDataOperation operation;
    EXPECT_EQ(operation.loadSettings()->txtData->defaultFont->fontName, u"So\u0015ng");
    operation.settingData()->orviaID = std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xFFFE), u'\u0001'};
    ASSERT_EQ(operation.saveSettings(), 0);
    const pf::CValue saved = ReadValue(SettingsFile());
    EXPECT_EQ(saved.At(3).Get(u"FontName_CN"), pf::CValue::Text(u"So\uFFFDng"));
    EXPECT_EQ(saved.At(6).Get(u"OrviaID"), pf::CValue::Text(u"a\uFFFDb\uFFFD\uFFFD"));
    ASSERT_EQ(operation.saveOrviaUserSettings(u"org\u0002", std::u16string{char16_t(0xDC00)} + u"user", u"pw\u0003"), 0);
    EXPECT_EQ(ReadValue(AccountFile()).At(0).Get(u"user"), pf::CValue::Text(u"\uFFFDuser"));
    operation.loadOrviaUerInfo();
    EXPECT_EQ(BookStoreLoadedUserInfo::getCurrentLoadUserInfo().userPwd(), std::optional<std::u16string>(u"pw\u0003"));
    BookStoreLoadedUserInfo::getCurrentLoadUserInfo().setUserPwd(u"");
    BookStoreLoadedUserInfo::getCurrentLoadUserInfo().setHost(u"");
    BookStoreLoadedUserInfo::getCurrentLoadUserInfo().setUserName(u"");
}

// A write that cannot be made is reported to the caller and leaves the
// model as it was.
TEST_F(SettingsFileTest, AFailedWriteIsReported)
{
    ASSERT_EQ(pf::CFileManager::MakeFolder(SettingsFile(), true), 0);
    SettingOptionsDataOperation operation;
    operation.settingData()->pageAnimation = 2;
    EXPECT_NE(operation.saveSettings(), 0);
    EXPECT_NE(operation.resetSettings(), 0);
    EXPECT_EQ(operation.settingData()->pageAnimation, 1);
    EXPECT_EQ(Describe(*operation.loadSettings()), Describe(*Defaults()));
}

// Both files hold a password: they are the user's alone, also when an
// earlier one was made readable by others.
TEST_F(SettingsFileTest, TheFilesAreTheUsersAlone)
{
    SettingOptionsDataOperation operation;
    operation.loadSettings();
    EXPECT_EQ(Mode(SettingsFile()), 0600) << "made empty by the load";
    EXPECT_EQ(Bytes(SettingsFile()), "");
    ASSERT_EQ(operation.saveSettings(), 0);
    EXPECT_EQ(Mode(SettingsFile()), 0600);
    ASSERT_EQ(::chmod(SettingsFile().c_str(), 0644), 0);
    ASSERT_EQ(operation.saveSettings(), 0);
    EXPECT_EQ(Mode(SettingsFile()), 0600);

    operation.loadOrviaUerInfo();
    EXPECT_EQ(Mode(AccountFile()), 0600);
    ASSERT_EQ(::chmod(AccountFile().c_str(), 0666), 0);
    ASSERT_EQ(operation.saveOrviaUserSettings(u"org", u"user", u"secret"), 0);
    EXPECT_EQ(Mode(AccountFile()), 0600);
}

// The stored password form: Base64 of the UTF-8 bytes, padded, and back; a
// form that is no Base64 or no UTF-8 gives "".
TEST_F(SettingsFileTest, StoredPasswordForm)
{
    const struct {
        std::optional<std::u16string> password;
        std::u16string stored;
    } cases[] = {
        {std::nullopt, u""},
        {u"", u""},
        {u"a", u"YQ=="},
        {u"abc", u"YWJj"},
        {u"p\u00E4ssw\u00F6rd\u5BC6\u7801", u"cMOkc3N3w7ZyZOWvhueggQ=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingOptionsDataOperation::getPassword(c.password), c.stored);
        EXPECT_EQ(SettingOptionsDataOperation::getOriginalPassword(c.stored), c.password.value_or(u""));
    }
    for (const std::u16string bad : {u"!!!!", u"//4=", u"YWJj\u20AC"})
        EXPECT_EQ(SettingOptionsDataOperation::getOriginalPassword(bad), u"") << pf::ToUTF8(bad);
    EXPECT_EQ(SettingOptionsDataOperation::getOriginalPassword(std::nullopt), u"");
}

// The account file: one dictionary, loaded into the shared login record;
// a file of another shape changes nothing.
TEST_F(SettingsFileTest, AccountFile)
{
    BookStoreLoadedUserInfo& info = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    const auto reset = [&info] {
        info.setHost(u"");
        info.setUserName(u"");
        info.setUserPwd(u"");
    };
    reset();
    SettingOptionsDataOperation operation;
    operation.loadOrviaUerInfo();
    EXPECT_EQ(Bytes(AccountFile()), "") << "a missing file is made empty";
    EXPECT_EQ(info.host(), std::optional<std::u16string>(u""));

    const std::u16string password = u"p\u00E4ssw\u00F6rd\u5BC6\u7801";
    ASSERT_EQ(operation.saveOrviaUserSettings(u"lib.example", u"\u5F20\u4E09", password), 0);
    EXPECT_EQ(ReadValue(AccountFile()),
              pf::CValue::Array({Dict({{u"organization", pf::CValue::Text(u"lib.example")},
                                       {u"user", pf::CValue::Text(u"\u5F20\u4E09")},
                                       {u"password", pf::CValue::Text(u"cMOkc3N3w7ZyZOWvhueggQ==")}})}));
    operation.loadOrviaUerInfo();
    EXPECT_EQ(info.host(), std::optional<std::u16string>(u"lib.example"));
    EXPECT_EQ(info.userName(), std::optional<std::u16string>(u"\u5F20\u4E09"));
    EXPECT_EQ(info.userPwd(), std::optional<std::u16string>(password));

    // A failed login saves the account again without its password.
    ASSERT_EQ(operation.saveOrviaUserSettings(u"lib.example", u"\u5F20\u4E09", u""), 0);
    operation.loadOrviaUerInfo();
    EXPECT_EQ(info.userPwd(), std::optional<std::u16string>(u""));

    const pf::CValue one = ReadValue(AccountFile()).At(0);
    for (const pf::CValue& shape : {pf::CValue::Array({one, one}), pf::CValue::Array(), pf::CValue::Dictionary(),
                                    pf::CValue::Array({pf::CValue::Text(u"lib.example")})}) {
        info.setHost(u"untouched");
        WriteValue(AccountFile(), shape);
        operation.loadOrviaUerInfo();
        EXPECT_EQ(info.host(), std::optional<std::u16string>(u"untouched"))
            << int(shape.Kind()) << " " << shape.Count();
    }
    reset();
}

// The reset writes the defaults of the device; clearing the history
// changes nothing of the settings.
TEST_F(SettingsFileTest, ResetWritesTheDefaults)
{
    UseDevice(pf::EDeviceProfile::kTablet);
    SettingOptionsDataOperation operation;
    SetEveryField(*operation.settingData());
    ASSERT_EQ(operation.saveSettings(), 0);
    operation.clearAllHistory();
    EXPECT_NE(Describe(*Loaded()), Describe(*Defaults()));
    ASSERT_EQ(operation.resetSettings(), 0);
    EXPECT_EQ(Describe(*operation.settingData()), Describe(*Defaults()));
    EXPECT_EQ(ReadValue(SettingsFile()), SettingOptionsDataOperation().settingsArray());
    EXPECT_EQ(ReadValue(SettingsFile()).At(1).Get(u"PageAnimation"), pf::CValue::Integer(0));
}

}  // namespace ORVIA_UNITY_ID
