/*
 * Checks how the Shucang and OPDS accounts move between memory and their property list files.
 * Saving writes a file, Forget empties the memory as a new launch would, and loadSettings fills it
 * again or falls back to defaults. A Shucang load also fills the shared BookStoreLoadedUserInfo.
 * The values in memory are static and outlive a single test, so they have to be cleared around
 * each one.
 */
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/Settings/SettingBookStoreOPDS.h"
#include "Classes/Settings/SettingBookStoreShucang.h"
#include "Platform/Foundation/Bundle.h"

#include "support/views/SettingsFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// Clears the static records on both sides of a test, so neither an earlier test nor a later one
// sees this one's account. The base fixture is set up first and taken down last, with the clearing
// inside that span.
class SettingBookStoreAccountsTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        Forget();
    }
    void TearDown() override
    {
        Forget();
        SettingsFixture::TearDown();
    }
    // A launch: every value in memory empty again.
    static void Forget()
    {
        // Only memory is emptied; the Shucang file stays, which is what lets a test load it again
        // afterwards.
        SettingBookStoreShucang::releaseAllRecords();
        // The release leaves the password in place, so it is cleared separately, and with ""
        // because an absent value would be ignored. Without this a password from one case would
        // still be there after a failed load in the next.
        SettingBookStoreShucang::setSettingPassword(u"");
        SettingBookStoreOPDS::releaseAllRecords();
        // The login record is emptied too, so a name found there after a load can only have been
        // put there since.
        BookStoreLoadedUserInfo::getCurrentLoadUserInfo().setUserName(u"");
        BookStoreLoadedUserInfo::getCurrentLoadUserInfo().setUserPwd(u"");
    }
    static std::string ShucangFile() { return ORGloble::getUserSettingDataPath() + "/shucangSetting.plist"; }
    static std::string OPDSFile() { return ORGloble::getUserSettingDataPath() + "/OPDSSetting.plist"; }
    static std::u16string DefaultUser()
    {
        return pf::CBundle::Main().LocalizedString(u"STRING_SETTING_BOOKSTORE_DEFAULTCONTENT");
    }
};

} // namespace

// A password outside ASCII is stored as the Base64 of all its UTF-8 bytes,
// comes back whole, and the Basic value built from the loaded account is the
// one built at login.
TEST_F(SettingBookStoreAccountsTest, AShucangAccountSurvivesARelaunch)
{
    const std::u16string user = u"l\u00E9a";
    // The password mixes characters of one, two, three and four UTF-8 bytes, 13 bytes in all but
    // only 8 UTF-16 units, so a length taken from the text would cut it short. It also holds a
    // colon: in a Basic value the first colon ends the user name, and later ones belong to the
    // password.
    const std::u16string password = u"p\u00E4ss:\u4E66\U0001F4DA";
    SettingBookStoreShucang::saveShucangUserName(user, password);
    // Taken before the memory is cleared, to compare with the value built after loading. User,
    // colon and password make 5 + 13 = 18 bytes, hence 24 Base64 characters without padding.
    const std::u16string atLogin = SettingBookStoreShucang::basicAuthorization(user, password);
    EXPECT_EQ(atLogin, u"Basic bMOpYTpww6Rzczrkuabwn5Oa");
    // Reads the file directly rather than through loadSettings, so the stored form is checked by
    // itself: an array of one dictionary, with the user as plain text and the password encoded.
    const pf::CValue stored = ReadValue(ShucangFile());
    ASSERT_EQ(stored.Count(), 1u);
    EXPECT_EQ(stored.At(0).Get(u"user").AsText(), user);
    EXPECT_EQ(stored.At(0).Get(u"password").AsText(), u"cMDrs9U73Eat8S+Axd==");
    // Octal 0600 means that only the file's owner may read and write it.
    EXPECT_EQ(Mode(ShucangFile()), 0600);

    Forget();
    EXPECT_TRUE(SettingBookStoreShucang::loadSettings());
    EXPECT_EQ(SettingBookStoreShucang::getSettingUser(), user);
    EXPECT_EQ(SettingBookStoreShucang::getSettingPassword(), password);
    EXPECT_EQ(SettingBookStoreShucang::basicAuthorization(SettingBookStoreShucang::getSettingUser(),
                                                          SettingBookStoreShucang::getSettingPassword()),
              atLogin);
    // The load hands the account on to the login record as well, with the password already
    // decoded.
    const BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    EXPECT_EQ(login.userName(), user);
    EXPECT_EQ(login.userPwd(), password);
}

// Files the Shucang account cannot come from load the defaults: the default
// user text, the password as it was (empty at launch), false; one and two
// elements are accounts.
TEST_F(SettingBookStoreAccountsTest, DamagedShucangFilesLoadTheDefaults)
{
    // The stored password cHc= is the Base64 of "pw", the value expected below wherever this
    // account loads.
    const std::string account =
        "<dict><key>user</key><string>u</string><key>password</key><string>cHc=</string></dict>";
    // The cases separate files that are refused from files that load with gaps. "Cut short" keeps
    // 30 characters of the account, ending right after the user's "u" and before its closing tag.
    // "Ten megabytes" is 10 << 20 = 10485760 opening brackets. In "two elements" the second, empty
    // dictionary does not disturb the account in the first.
    const struct {
        const char* name;
        std::optional<std::string> bytes; // none: no file
        bool loads;
    } cases[] = {
        {"missing", std::nullopt, false},
        {"empty", "", false},
        {"not a property list", "shucang", false},
        {"a dictionary", "<plist>" + account + "</plist>", false},
        {"no element", "<plist><array/></plist>", false},
        {"three elements", "<plist><array>" + account + account + account + "</array></plist>", false},
        {"element 0 of another kind", "<plist><array><string>u</string></array></plist>", false},
        {"cut short", "<plist><array>" + account.substr(0, 30), false},
        {"ten megabytes", std::string(10 << 20, '<'), false},
        {"one element", "<plist><array>" + account + "</array></plist>", true},
        {"two elements", "<plist><array>" + account + "<dict/></array></plist>", true},
        {"no keys", "<plist><array><dict/></array></plist>", true},
        {"a password that is no Base64",
         "<plist><array><dict><key>password</key><string>\xC3\xA4!</string></dict>"
         "</array></plist>",
         true},
    };
    for (const auto& c : cases) {
        // Memory and file are both reset for each case, so no result can come from the case
        // before; removing a file that is not there does no harm.
        Forget();
        std::remove(ShucangFile().c_str());
        if (c.bytes)
            WriteBytes(ShucangFile(), *c.bytes);
        EXPECT_EQ(SettingBookStoreShucang::loadSettings(), c.loads) << c.name;
        // A file that loads without a user gives an empty text, not the default user text, which
        // is kept for refused files. The expected user is found by searching the case's own bytes.
        if (c.loads) {
            EXPECT_EQ(SettingBookStoreShucang::getSettingUser(), c.bytes->find("u</string>") != std::string::npos
                                                                     ? std::optional<std::u16string>(u"u")
                                                                     : std::u16string())
                << c.name;
        } else {
            EXPECT_EQ(SettingBookStoreShucang::getSettingUser(), DefaultUser()) << c.name;
        }
        // An absent password and an empty one count alike here. Text that is no Base64 gives an
        // empty password without making the load fail.
        EXPECT_EQ(SettingBookStoreShucang::getSettingPassword().value_or(u""),
                  c.loads && c.bytes->find("cHc=") != std::string::npos ? u"pw" : u"")
            << c.name;
    }
    // If the lookup gave back its own key, both sides of the comparisons above would still match;
    // this rules that out.
    EXPECT_NE(DefaultUser(), u"STRING_SETTING_BOOKSTORE_DEFAULTCONTENT") << "the string tables have the text";
    // The file is the last case's, written by the test itself and followed only by a load.
    EXPECT_EQ(Mode(ShucangFile()), 0600);
}

// Setters ignore an absent value; clearing is setting ""; the release
// empties all but the password.
TEST_F(SettingBookStoreAccountsTest, SettersAndRelease)
{
    SettingBookStoreShucang::setSettingUser(u"u");
    SettingBookStoreShucang::setSettingPassword(u"p");
    SettingBookStoreShucang::setSearchShucangRequest(u"http://s.test/s?q={searchTerms}");
    SettingBookStoreShucang::setSearchSubclassRequest(u"http://s.test/c?q={searchTerms}");
    SettingBookStoreShucang::setPrivateAuthorization(u"Basic dTpw");
    SettingBookStoreShucang::setSettingUser(std::nullopt);
    SettingBookStoreShucang::setPrivateAuthorization(std::nullopt);
    EXPECT_EQ(SettingBookStoreShucang::getSettingUser(), u"u");
    EXPECT_EQ(SettingBookStoreShucang::getPrivateAuthorization(), u"Basic dTpw");
    // Clearing leaves a value that is present but empty, whereas after the release below the
    // getter returns no value at all.
    SettingBookStoreShucang::setPrivateAuthorization(u"");
    EXPECT_EQ(SettingBookStoreShucang::getPrivateAuthorization(), u"");
    SettingBookStoreShucang::releaseAllRecords();
    EXPECT_FALSE(SettingBookStoreShucang::getSettingUser());
    EXPECT_FALSE(SettingBookStoreShucang::getSearchShucangRequest());
    EXPECT_FALSE(SettingBookStoreShucang::getSearchSubclassRequest());
    EXPECT_FALSE(SettingBookStoreShucang::getPrivateAuthorization());
    EXPECT_EQ(SettingBookStoreShucang::getSettingPassword(), u"p");
    // Both conversions turn an absent password into an empty text, so their results need no check
    // for absence.
    EXPECT_EQ(SettingBookStoreShucang::getPassword(std::nullopt), u"");
    EXPECT_EQ(SettingBookStoreShucang::getOriginalPassword(std::nullopt), u"");

    SettingBookStoreOPDS::setPrivateAuthorization(u"Basic eDp5");
    SettingBookStoreOPDS::setSearchOPDSRequest(u"http://o.test/{searchTerms}");
    SettingBookStoreOPDS::setPrivateAuthorization(std::nullopt);
    EXPECT_EQ(SettingBookStoreOPDS::getPrivateAuthorization(), u"Basic eDp5");
    SettingBookStoreOPDS::releaseAllRecords();
    EXPECT_FALSE(SettingBookStoreOPDS::getPrivateAuthorization());
    EXPECT_FALSE(SettingBookStoreOPDS::getSearchOPDSRequest());
}

// The OPDS file holds exactly one element with the user; anything else
// loads the default user text.
TEST_F(SettingBookStoreAccountsTest, OPDSSettingsFile)
{
    EXPECT_FALSE(SettingBookStoreOPDS::loadSettings()) << "no file yet";
    EXPECT_EQ(SettingBookStoreOPDS::getSettingUser(), DefaultUser());
    // A failed load does not write the defaults to disk.
    EXPECT_EQ(Bytes(OPDSFile()), "");
    SettingBookStoreOPDS::setSettingUser(u"\u8BFB\u8005");
    SettingBookStoreOPDS::saveSettings();
    // The whole value is compared, so an extra key or a second element would fail too. Unlike the
    // Shucang password, the user is stored as plain text.
    EXPECT_EQ(ReadValue(OPDSFile()), pf::CValue::Array({Dict({{u"user", pf::CValue::Text(u"\u8BFB\u8005")}})}));
    EXPECT_EQ(Mode(OPDSFile()), 0600);
    SettingBookStoreOPDS::releaseAllRecords();
    EXPECT_TRUE(SettingBookStoreOPDS::loadSettings());
    EXPECT_EQ(SettingBookStoreOPDS::getSettingUser(), u"\u8BFB\u8005");

    // Two elements are refused here, although the Shucang file may have them.
    WriteValue(OPDSFile(), pf::CValue::Array({Dict({}), Dict({})}));
    EXPECT_FALSE(SettingBookStoreOPDS::loadSettings()) << "two elements";
    EXPECT_EQ(SettingBookStoreOPDS::getSettingUser(), DefaultUser());
    // A single dictionary without a user still loads and gives an empty user; the default text
    // appears only when the file is refused.
    WriteValue(OPDSFile(), pf::CValue::Array({Dict({})}));
    EXPECT_TRUE(SettingBookStoreOPDS::loadSettings());
    EXPECT_EQ(SettingBookStoreOPDS::getSettingUser(), u"");
}

} // namespace ORVIA_UNITY_ID
