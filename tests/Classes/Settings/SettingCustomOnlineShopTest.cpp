/*
 * Exercises the stored list of online shops from both sides: tests change it through the static
 * calls of SettingCustomOnlineShop and read the plist back directly, or plant a file and ask the
 * class what it loads. The list is held once per process and read from disk on first use, so the
 * fixture drops it around each test, and dropping it mid-test forces the next call back to the
 * file. In a file the class has saved, element 0 is the version record, so the shop at list index
 * n is file element n + 1.
 */
#include "Classes/Settings/SettingCustomOnlineShop.h"

#include "support/views/SettingsFixture.h"

#include <sys/stat.h>

namespace ORVIA_UNITY_ID {

namespace {

class SettingCustomOnlineShopTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Without this, a list loaded by an earlier test in the same process would answer from
        // memory and this test's file would not be read.
        SettingCustomOnlineShop::releaseSharedInstance();
    }
    void TearDown() override
    {
        SettingCustomOnlineShop::releaseSharedInstance();
        SettingsFixture::TearDown();
    }
    static std::string ShopFile() { return ORGloble::getUserSettingDataPath() + "/CustomOnlineShop.plist"; }
    // Derives the server id and description from the title, so "A" gives "urn:A" and "A shelf",
    // and a test can tell which shop a field came from. The two empty texts leave the new shop
    // without a login.
    static pf::CValue Shop(const std::u16string& url, const std::u16string& title, int64_t type = 2)
    {
        return SettingCustomOnlineShop::makeShop(type, url, u"urn:" + title, u"", u"", title, pf::CData{1, 2, 3},
                                                 title + u" shelf");
    }
    // The "title" of every shop the file holds, after its version record.
    static std::vector<std::u16string> FileTitles()
    {
        const pf::CValue file = ReadValue(ShopFile());
        std::vector<std::u16string> titles;
        // Sits in the helper so that each title check also proves the save put the version record
        // back in front.
        EXPECT_EQ(file.At(0), Dict({{u"Version", pf::CValue::Integer(1)}}));
        for (size_t i = 1; i < file.Count(); ++i)
            titles.push_back(file.At(i).Get(u"title").AsText());
        return titles;
    }
    // A relaunch: the process-wide list is read again from the file.
    static void Relaunch() { SettingCustomOnlineShop::releaseSharedInstance(); }
};

} // namespace

TEST_F(SettingCustomOnlineShopTest, AFreshInstallHasNoShopAndNoToken)
{
    // Even this count triggers the load, which creates the file checked next.
    EXPECT_EQ(SettingCustomOnlineShop::getShopCount(), 0);
    EXPECT_EQ(Bytes(ShopFile()), "") << "made empty by the first load";
    EXPECT_EQ(Mode(ShopFile()), 0600);
    EXPECT_FALSE(SettingCustomOnlineShop::getToken());
    EXPECT_FALSE(SettingCustomOnlineShop::getShopTitle(0));
    Relaunch();
    EXPECT_FALSE(SettingCustomOnlineShop::loadSettings()) << "an empty file reads as none";
}

// A shop is known by its "Url": adding it again replaces the entry where it
// stands; deleting keeps the others' order; every change is in the file.
TEST_F(SettingCustomOnlineShopTest, AddReplaceAndDeleteWriteThrough)
{
    SettingCustomOnlineShop::addShop(Shop(u"http://a.test/opds", u"A"));
    SettingCustomOnlineShop::addShop(Shop(u"http://b.test/opds", u"B"));
    // Carries type 0 where the first entry had 2, so the check of the type below shows that the
    // whole entry is replaced, not only its title.
    SettingCustomOnlineShop::addShop(Shop(u"http://a.test/opds", u"A2", 0));
    EXPECT_EQ(FileTitles(), (std::vector<std::u16string>{u"A2", u"B"}));
    EXPECT_EQ(SettingCustomOnlineShop::getShopTitle(0), u"A2");
    EXPECT_EQ(SettingCustomOnlineShop::getShopInfo(0).type, 0);
    SettingCustomOnlineShop::addShop(Shop(u"http://A.test/opds", u"C"));
    EXPECT_EQ(SettingCustomOnlineShop::getShopCount(), 3) << "the Url compares with case";

    // The list is now A2, B, C, so index 1 removes B.
    SettingCustomOnlineShop::deleteShopByIndex(1);
    EXPECT_EQ(FileTitles(), (std::vector<std::u16string>{u"A2", u"C"}));
    const std::string before = Bytes(ShopFile());
    // Two shops remain, so 2 is the first index past the end; -1 covers the other side.
    for (int outside : {-1, 2, 1000}) {
        SettingCustomOnlineShop::deleteShopByIndex(outside);
        SettingCustomOnlineShop::setShopUser(u"x", outside);
        SettingCustomOnlineShop::setShopPwd(u"eA==", outside);
        SettingCustomOnlineShop::setShopInfo(ShopInfo{}, outside);
        EXPECT_FALSE(SettingCustomOnlineShop::getShopUrl(outside)) << outside;
        EXPECT_FALSE(SettingCustomOnlineShop::getShopUser(outside)) << outside;
        const ShopInfo empty = SettingCustomOnlineShop::getShopInfo(outside);
        EXPECT_FALSE(empty.image || empty.title || empty.description || empty.server || empty.type) << outside;
    }
    EXPECT_EQ(Bytes(ShopFile()), before) << "nothing written for an index outside the list";

    Relaunch();
    EXPECT_EQ(SettingCustomOnlineShop::getShopCount(), 2);
    EXPECT_EQ(SettingCustomOnlineShop::getShopUrl(1), u"http://A.test/opds");
    const ShopInfo info = SettingCustomOnlineShop::getShopInfo(1);
    EXPECT_EQ(info.image, (pf::CData{1, 2, 3}));
    EXPECT_EQ(info.title, u"C");
    EXPECT_EQ(info.description, u"C shelf");
    EXPECT_EQ(info.type, 2);
    EXPECT_FALSE(info.server) << "the server field stays empty";
}

// A login's user and password, and a new description, replace one value
// and carry every other key over.
TEST_F(SettingCustomOnlineShopTest, ChangesKeepTheOtherKeys)
{
    SettingCustomOnlineShop::addShop(Shop(u"http://lib.test", u"Lib", 0));
    SettingCustomOnlineShop::setShopUser(u"reader", 0);
    // The plain text contains +, / and =, which Base64 uses itself, so the round trip would fail
    // if the encoded and plain forms were confused.
    SettingCustomOnlineShop::setShopPwd(SettingOptionsDataOperation::getPassword(u"p+w/d="), 0);
    Relaunch();
    EXPECT_EQ(SettingCustomOnlineShop::getShopUser(0), u"reader");
    EXPECT_EQ(SettingOptionsDataOperation::getOriginalPassword(SettingCustomOnlineShop::getShopPwd(0)), u"p+w/d=");
    EXPECT_EQ(SettingCustomOnlineShop::getShopServerId(0), u"urn:Lib");
    EXPECT_EQ(SettingCustomOnlineShop::getShopTitle(0), u"Lib");

    // Image and description are left unset on purpose: the save below must keep their keys, with
    // an empty text for the description, or the count of 8 would drop.
    ShopInfo info;
    info.title = u"Library";
    info.server = u"srv-9";
    info.type = 2; // not used: the entry keeps its kind
    SettingCustomOnlineShop::setShopInfo(info, 0);
    Relaunch();
    const pf::CValue stored = ReadValue(ShopFile()).At(1);
    EXPECT_EQ(stored.Get(u"Type"), pf::CValue::Integer(0));
    EXPECT_EQ(stored.Get(u"Url").AsText(), u"http://lib.test");
    EXPECT_EQ(stored.Get(u"User").AsText(), u"reader");
    EXPECT_EQ(stored.Get(u"Server").AsText(), u"srv-9");
    EXPECT_EQ(stored.Get(u"title").AsText(), u"Library");
    EXPECT_EQ(stored.Get(u"description").AsText(), u"");
    EXPECT_EQ(stored.Get(u"image").Kind(), pf::EValueKind::kData);
    EXPECT_EQ(stored.Count(), 8u);
}

// Element 0 is skipped whatever it holds; a later element that is no
// dictionary is damage and skipped too; a second load reads the file again
// instead of listing every shop twice.
TEST_F(SettingCustomOnlineShopTest, TheFirstElementIsSkippedWhateverItHolds)
{
    // Element 0 is a valid shop here, so only its position can explain why it is missing. One and
    // Two, at file elements 1 and 3, become list indexes 0 and 1.
    WriteValue(ShopFile(), pf::CValue::Array({Shop(u"http://zero.test", u"Zero"), Shop(u"http://one.test", u"One"),
                                              pf::CValue::Text(u"junk"), Shop(u"http://two.test", u"Two")}));
    EXPECT_TRUE(SettingCustomOnlineShop::loadSettings());
    EXPECT_TRUE(SettingCustomOnlineShop::loadSettings());
    ASSERT_EQ(SettingCustomOnlineShop::getShopCount(), 2);
    EXPECT_EQ(SettingCustomOnlineShop::getShopTitle(0), u"One");
    EXPECT_EQ(SettingCustomOnlineShop::getShopTitle(1), u"Two");
}

TEST_F(SettingCustomOnlineShopTest, DamagedFilesLoadNoShop)
{
    // The cases fail at different depths: bytes that do not parse, a well-formed plist whose root
    // is no array, and arrays with no dictionary after element 0.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a property list", "CustomOnlineShop"},
        {"a dictionary", "<plist><dict><key>Version</key><integer>1</integer></dict></plist>"},
        {"cut short", "<plist><array><dict><key>Version</key><integer>1</in"},
        {"ten megabytes", std::string(10 << 20, '<')},
        {"no element", "<plist><array/></plist>"},
        {"only the version", "<plist><array><dict><key>Version</key><integer>1</integer></dict></array></plist>"},
        {"elements of other kinds",
         "<plist><array><integer>1</integer><string>a</string><true/><data>AA==</data></array></plist>"},
    };
    for (const auto& c : cases) {
        // Drops the shop added in the previous round; otherwise the count would be 1 from memory
        // and the planted bytes would go unread.
        Relaunch();
        WriteBytes(ShopFile(), c.bytes);
        EXPECT_EQ(SettingCustomOnlineShop::getShopCount(), 0) << c.name;
        EXPECT_FALSE(SettingCustomOnlineShop::getShopTitle(0)) << c.name;
        // Saving after a failed load must replace the damaged content completely, leaving a
        // version record and this one shop.
        SettingCustomOnlineShop::addShop(Shop(u"http://a.test", u"A"));
        EXPECT_EQ(FileTitles(), std::vector<std::u16string>{u"A"}) << c.name;
    }
}

// The library store's token lives in memory only: never in the file, gone
// after a relaunch.
TEST_F(SettingCustomOnlineShopTest, TheTokenIsNeverWritten)
{
    SettingCustomOnlineShop::saveToken(u"TOKEN-42");
    EXPECT_EQ(SettingCustomOnlineShop::getToken(), u"TOKEN-42");
    // Forces a save while the token is in memory; without a write, searching the file for it would
    // prove nothing.
    SettingCustomOnlineShop::addShop(Shop(u"http://a.test", u"A"));
    EXPECT_EQ(Bytes(ShopFile()).find("TOKEN-42"), std::string::npos);
    Relaunch();
    EXPECT_FALSE(SettingCustomOnlineShop::getToken());
    EXPECT_EQ(SettingCustomOnlineShop::getShopCount(), 1);
}

// The file holds Base64 passwords: the user's alone, also after a wider
// mode; a text XML cannot carry is saved mended rather than failing every
// later save.
TEST_F(SettingCustomOnlineShopTest, TheFileIsTheUsersAloneAndAlwaysWritable)
{
    SettingCustomOnlineShop::addShop(Shop(u"http://a.test", u"A"));
    EXPECT_EQ(Mode(ShopFile()), 0600);
    ASSERT_EQ(::chmod(ShopFile().c_str(), 0644), 0);
    SettingCustomOnlineShop::addShop(Shop(u"http://b.test", std::u16string(u"B\u0001") + char16_t(0xD800)));
    EXPECT_EQ(Mode(ShopFile()), 0600);
    EXPECT_EQ(FileTitles(), (std::vector<std::u16string>{u"A", u"B\uFFFD\uFFFD"}));
    // One more save after the mended title shows that the stored text does not block later writes.
    SettingCustomOnlineShop::addShop(Shop(u"http://c.test", u"C"));
    EXPECT_EQ(FileTitles().size(), 3u);
}

} // namespace ORVIA_UNITY_ID
