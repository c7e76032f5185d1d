/*
 * Drives the bookstore list screen from outside, calling its table, login and probe methods
 * directly and then reading back the stored shops, the navigation stack, the presented login and
 * the alerts. Shops go into the custom shop store before the list is opened, and answers are
 * scripted on the fixture's test site before a request is sent. Network work is asynchronous, so a
 * test waits for the list's overlay to go, or lets everything settle, before it checks results.
 * The shop store, the user defaults and the current login are shared state, so tests that loop
 * over cases reset what would carry over.
 */
#include "Classes/BookStore/Screens/BookstoreListViewController.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/Screens/BookStoreListViewCell.h"
#include "Classes/BookStore/Screens/BookStoreNavigationViewController.h"
#include "Classes/BookStore/Screens/BookStoreOrviaLoginViewController.h"
#include "Classes/Settings/RoundedView.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/System/UsageStatistics.h"
#include "support/store/StoreScreensFixture.h"

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Holds the opened store and the helpers that read its list. The list is reached through the
// store, so treat a reference returned by Open() as valid only until the next Open() or until the
// store is reset.
class BookstoreListTest : public StoreScreensFixture {
protected:
    void SetUp() override
    {
        StoreScreensFixture::SetUp();
        // Deleting the Shucang row writes this key. Removing it first means that a value found
        // later was written by the running test.
        ORGloble::userDefaults().Remove(BookstoreListViewController::kShowShuCangKey);
    }
    // A store opened fresh, its list's view built.
    BookstoreListViewController& Open()
    {
        // The assignment releases the fixture's hold on the previously opened store, so a loop
        // that calls Open() for each case starts from a new screen.
        store = BookStoreNavigationViewController::init();
        BookstoreListViewController& list = *store->storeList();
        // Called for its effect, the result being unused: Rows, Mask and Select all dereference
        // the table, which belongs to the built view.
        list.View();
        return list;
    }
    // The rows' titles top to bottom.
    std::vector<std::string> Rows(BookstoreListViewController& list)
    {
        std::vector<std::string> rows;
        CTableView& table = *list.bookstoresTableview();
        for (int r = 0; r < list.NumberOfRows(table, 0); ++r) {
            // The cell is asked of the list itself, not of what the table has on screen, so a
            // change shows without a layout pass. The cast is unchecked and relies on every row
            // using this cell class.
            auto cell = std::static_pointer_cast<BookStoreListViewCell>(list.CellForRow(table, CIndexPath{0, r}));
            rows.push_back(ToUTF8(cell->title().Text()));
        }
        return rows;
    }
    // The selection background's corner mask; 0 for a plain view.
    unsigned Mask(BookstoreListViewController& list, int row)
    {
        auto cell = std::static_pointer_cast<BookStoreListViewCell>(
            list.CellForRow(*list.bookstoresTableview(), CIndexPath{0, row}));
        // The pointer form of dynamic_cast gives null both for a missing background and for one of
        // another class, so either ends as mask 0.
        const auto* rounded = dynamic_cast<const RoundedView*>(cell->selectedBackgroundView().get());
        if (!rounded)
            return 0;
        // Border and radius are checked here, so each caller that asks for a mask of a rounded row
        // verifies them as well.
        EXPECT_EQ(rounded->borderWidth(), 5);
        EXPECT_EQ(rounded->cornerRadius(), 5);
        return rounded->roundedCorners();
    }
    // Rows count from the top, so row 0 is the newest shop, or Shucang when no shop is stored.
    void Select(BookstoreListViewController& list, int row)
    {
        list.DidSelectRow(*list.bookstoresTableview(), CIndexPath{0, row});
    }
    // The login screen presented over the store, if any.
    BookStoreOrviaLoginViewController* Login()
    {
        // The login is the top screen of a navigation controller of its own. Nothing presented,
        // another kind of presented screen and another top screen all give null, so a null result
        // means only that no login is showing.
        auto* wrapper = dynamic_cast<CNavigationController*>(store->PresentedViewController());
        return wrapper ? dynamic_cast<BookStoreOrviaLoginViewController*>(wrapper->TopViewController()) : nullptr;
    }
    std::string ShopXml(const std::string& title, const std::string& image = "")
    {
        // Without an image the ImgUrl element is left out altogether, not sent empty. Title and
        // image go in unescaped, so they must not contain XML markup.
        return "<Shop><ServerId>S9</ServerId><Language Name=\"US\"><Title>" + title + "</Title><Note>n</Note>" +
               (image.empty() ? "" : "<ImgUrl>" + image + "</ImgUrl>") + "</Language></Shop>";
    }
    // Runs a probe to its end: the overlay gone.
    bool Probe(BookstoreListViewController& list, const std::string& url, int kind)
    {
        // The wait depends on addShop having raised the overlay by the time it returns; otherwise
        // the condition would hold at once and the checks would run before the answer.
        list.addShop(FromUTF8(url), kind);
        return RunUntil([&] { return !list.baseAlert(); });
    }

    // Null until the first Open(), and Login() dereferences it, so a test must open a store before
    // asking for the login.
    std::shared_ptr<BookStoreNavigationViewController> store;
};

} // namespace

// Rows back to front: shops newest first, then Shucang, the library store
// last; the masks of the selection backgrounds and which rows delete.
TEST_F(BookstoreListTest, RowsMasksAndDeletableRows)
{
    const std::string orvia = Localized(u"STRING_BOOKSTORE_ORVIA"), shucang = Localized(u"STRING_BOOKSTORE_SHUCANG");
    // Masks run parallel to the rows. The first row has 9, the last 6, those between 0, and a lone
    // row 15, which is 9 | 6. Three shops without Shucang give four rows and so 9, 0, 0, 6.
    const struct {
        int shops;
        bool shucangDeleted;
        std::vector<std::string> rows;
        std::vector<unsigned> masks;
    } cases[] = {
        {0, false, {shucang, orvia}, {9, 6}},
        {0, true, {orvia}, {15}},
        {1, false, {"S0", shucang, orvia}, {9, 0, 6}},
        {1, true, {"S0", orvia}, {9, 6}},
        {3, false, {"S2", "S1", "S0", shucang, orvia}, {9, 0, 0, 0, 6}},
        {3, true, {"S2", "S1", "S0", orvia}, {9, 0, 0, 6}},
    };
    for (const auto& c : cases) {
        // Shops live in a shared instance as well as in the file. Dropping just one of them could
        // let the previous case's shops back in.
        SettingCustomOnlineShop::releaseSharedInstance();
        ::unlink((ORGloble::getUserSettingDataPath() + "/CustomOnlineShop.plist").c_str());
        // S0 is stored first and so ends lowest among the shops. The single digit built from i
        // limits this naming to ten shops.
        for (int i = 0; i < c.shops; ++i)
            StoreShop(2, u"http://s" + std::u16string(1, char16_t(u'0' + i)) + u".test/",
                      u"S" + std::u16string(1, char16_t(u'0' + i)));
        BookstoreListViewController& list = Open();
        CTableView& table = *list.bookstoresTableview();
        // Shucang sits just above the library store, hence count - 2: with three shops there are
        // five rows and it is row 3. The flag this writes is not cleared between cases, yet the
        // next case expects the row again, so the flag alone does not hide it in a newly opened
        // list.
        if (c.shucangDeleted)
            list.CommitEditingStyle(table, ETableViewCellEditingStyle::kDelete,
                                    CIndexPath{0, list.NumberOfRows(table, 0) - 2});
        EXPECT_EQ(Rows(list), c.rows) << c.shops << c.shucangDeleted;
        // Read again after the possible deletion, because the masks and the last-row rule apply to
        // the rows that remain.
        const int count = list.NumberOfRows(table, 0);
        for (int r = 0; r < count; ++r) {
            EXPECT_EQ(Mask(list, r), c.masks[size_t(r)]) << c.shops << " row " << r;
            EXPECT_EQ(list.EditingStyleForRow(table, CIndexPath{0, r}) == ETableViewCellEditingStyle::kDelete,
                      count >= 2 && r != count - 1)
                << r;
        }
        EXPECT_EQ(list.HeightForRow(table, CIndexPath{0, 0}), 60);
    }
}

// Deleting the row of a shop removes the stored shop of the mirrored index;
// deleting Shucang records "showShuCang" NO, and the row comes back with
// the next rebuild (a shop added).
TEST_F(BookstoreListTest, DeletionIndexesAndTheShucangRow)
{
    StoreShop(2, u"http://a.test/", u"A");
    StoreShop(2, u"http://b.test/", u"B");
    StoreShop(2, u"http://c.test/", u"C");
    BookstoreListViewController& list = Open();
    CTableView& table = *list.bookstoresTableview();
    // Row and stored index mirror each other: with three shops, index = 3 - 1 - row, so row 2 is
    // index 0. Removing it moves B down to index 0.
    list.CommitEditingStyle(table, ETableViewCellEditingStyle::kDelete, CIndexPath{0, 2}); // A, stored 0
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"C", "B", Localized(u"STRING_BOOKSTORE_SHUCANG"),
                                                    Localized(u"STRING_BOOKSTORE_ORVIA")}));
    EXPECT_EQ(SettingCustomOnlineShop::getShopTitle(0), u"B");
    // The same row number now means another row: with C and B left at rows 0 and 1, row 2 is
    // Shucang.
    list.CommitEditingStyle(table, ETableViewCellEditingStyle::kDelete, CIndexPath{0, 2}); // Shucang
    // shopcount() covers the built-in rows and getShopCount() the stored shops; the table shows
    // their sum. Here that is 1 + 2 = 3 rows, and after the rebuild below 2 + 2 = 4.
    EXPECT_EQ(list.shopcount(), 1);
    EXPECT_EQ(SettingCustomOnlineShop::getShopCount(), 2);
    const CValue shown = ORGloble::userDefaults().Object(BookstoreListViewController::kShowShuCangKey);
    // Checked before the value is read, so that a key that was not written cannot pass for a
    // recorded NO.
    ASSERT_FALSE(shown.IsNull());
    EXPECT_FALSE(shown.AsBool());
    // The library store's row is never deleted.
    list.CommitEditingStyle(table, ETableViewCellEditingStyle::kDelete, CIndexPath{0, 2});
    EXPECT_EQ(Rows(list).size(), 3u);
    list.loadShop();
    EXPECT_EQ(list.shopcount(), 2);
    EXPECT_EQ(Rows(list).size(), 4u);
}

// What each row opens: the built-in login, Shucang's tab bar, an OPDS
// shop's tab bar without login (not animated from 5.0 on), a library
// shop's login with its account, a Cloud shop's tab bar with its account.
TEST_F(BookstoreListTest, EachSelection)
{
    // getPassword gives the form in which the shop store keeps a password. The checks below expect
    // the plain p1 and p2 in the login after a selection, so selecting a shop has to turn it back.
    StoreShop(0, u"http://lib.test/", u"Lib", u"ann", SettingOptionsDataOperation::getPassword(u"p1"));
    StoreShop(1, u"http://cloud.test/", u"Cloud", u"bob", SettingOptionsDataOperation::getPassword(u"p2"));
    StoreShop(2, u"http://opds.test/", u"Opds");
    // Rows: Opds, Cloud, Lib, Shucang, library store.
    BookstoreListViewController& list = Open();
    // One shared object that each selection refills. The reference is taken once and read again
    // after every step.
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();

    // Planted so that the empty name expected below proves a reset; without it the name might have
    // been empty all along.
    login.setUserName(u"stale");
    Select(list, 0);
    ASSERT_EQ(store->ViewControllers().size(), 2u);
    auto* visit = dynamic_cast<BookStoreVisitViewController*>(store->TopViewController());
    ASSERT_NE(visit, nullptr);
    EXPECT_EQ(visit->shoptype(), 2);
    EXPECT_EQ(ToUTF8(visit->Title()), "Opds");
    EXPECT_EQ(visit->arrayViewControllers().size(), 1u) << "the catalogue's tab";
    EXPECT_EQ(visit->navController(), store.get());
    // The cast picks the delegate base of the store, whose address can differ from that of the
    // whole object when there are several bases.
    EXPECT_EQ(visit->navDelegate(), static_cast<BookStoreNavigationViewControllerBackDelegate*>(store.get()));
    EXPECT_EQ(login.host(), u"http://opds.test/");
    EXPECT_EQ(login.userName(), u"") << "cleared at every selection";
    EXPECT_EQ(Login(), nullptr);
    // Returns to the list without animation, so the next selection starts from a stack holding
    // just the list.
    store->PopToRoot(false);

    Select(list, 1);
    visit = dynamic_cast<BookStoreVisitViewController*>(store->TopViewController());
    ASSERT_NE(visit, nullptr);
    EXPECT_EQ(visit->shoptype(), 1);
    EXPECT_EQ(list.selecttype(), 1);
    EXPECT_EQ(login.userName(), u"bob");
    EXPECT_EQ(login.userPwd(), u"p2");
    store->PopToRoot(false);

    Select(list, 2);
    // A library shop presents its login over the store and pushes nothing, which is why this step
    // ends with cancelLogin() and not with a pop. The account is already filled in before anyone
    // signs in.
    ASSERT_NE(Login(), nullptr);
    EXPECT_FALSE(Login()->builtInStore());
    EXPECT_EQ(ToUTF8(Login()->loginName()), "Lib");
    EXPECT_EQ(login.userName(), u"ann");
    EXPECT_EQ(login.userPwd(), u"p1");
    EXPECT_FALSE(list.builtInStore());
    list.cancelLogin();
    // Lets the dismissal finish, since Login() reads whatever the store still has presented.
    Settle();
    EXPECT_EQ(Login(), nullptr);

    Select(list, 3);
    visit = dynamic_cast<BookStoreVisitViewController*>(store->TopViewController());
    ASSERT_NE(visit, nullptr);
    EXPECT_EQ(visit->shoptype(), 3);
    // The library shop selected before had set a host, so an empty one shows that Shucang replaces
    // it.
    EXPECT_EQ(login.host(), u"");
    store->PopToRoot(false);

    Select(list, 4);
    ASSERT_NE(Login(), nullptr);
    EXPECT_TRUE(Login()->builtInStore());
    EXPECT_TRUE(list.builtInStore());
    EXPECT_EQ(Login()->NumberOfRows(*Login()->formTableView(), 0), 3);
}

// The built-in login: the account saved first (the password only when the
// box is ticked), the sign-in with device information to the base + the
// organisation code; a token pushes the library store's tab bar and sends
// usage event 0. A rejection clears the saved password and keeps the code
// as the host.
TEST_F(BookstoreListTest, BuiltInLoginAnswers)
{
    // The rejected case has the box ticked, so the missing password at its end comes from the
    // rejection and not from the box.
    const struct {
        bool remember;
        std::string answer;
        bool accepted;
    } cases[] = {{true, "<token>T-1</token>", true},
                 {false, "<token>T-2</token>", true},
                 {true, "<Return Code=\"5\" Message=\"bad password\"/>", false}};
    for (const auto& c : cases) {
        site.SetApiAnswer("/lib/abc/mobile.mvc", "signin", c.answer);
        // Requests, alerts and usage events are compared by exact content or number below, so what
        // the previous case left must go first.
        site.ClearRequests();
        DismissAlerts();
        CUsageStatistics::Reset();
        BookstoreListViewController& list = Open();
        Select(list, list.NumberOfRows(*list.bookstoresTableview(), 0) - 1);
        // Must be set before the login call, which saves the account, and with it the password or
        // not, before the request goes out.
        list.isRememberPassword(c.remember);
        // The three-argument form takes the organisation code first and serves the built-in store.
        // A shop the user added has its own address and uses the form with user and password
        // alone.
        list.orviaLogin(u"abc", u"ann", u"secret");
        SettingOptionsDataOperation account;
        EXPECT_TRUE(list.baseAlert());
        ASSERT_TRUE(RunUntil([&] { return !list.baseAlert(); }));
        ASSERT_EQ(site.Requests().size(), 1u);
        // rfind with position 0 can match only at the start, so this is a prefix test. The rest of
        // the query, with the device information, is left open.
        EXPECT_EQ(site.Requests()[0].target.rfind("/lib/abc/mobile.mvc?api=signin&uid=ann", 0), 0u)
            << site.Requests()[0].target;
        BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
        const CValue saved = ReadValue(AccountFile());
        if (c.accepted) {
            // The opening tag is 7 characters long, so the 3 characters from offset 7 are the
            // token itself, T-1 in the first case.
            EXPECT_EQ(SettingCustomOnlineShop::getToken(), FromUTF8(c.answer.substr(7, 3)));
            auto* visit = dynamic_cast<BookStoreVisitViewController*>(store->TopViewController());
            ASSERT_NE(visit, nullptr);
            EXPECT_EQ(visit->shoptype(), 0);
            EXPECT_EQ(CUsageStatistics::Events().size(), 1u);
            // Success replaces the bare code with the full address, base plus abc. After a
            // rejection the host is still just abc.
            EXPECT_EQ(login.host(), FromUTF8(site.Url("/lib/abc")));
            EXPECT_EQ(Bytes(AccountFile()).find(c.remember ? "c2VjcmV0" : "@@") != std::string::npos, c.remember);
            EXPECT_TRUE(Alerts().empty());
        } else {
            // One screen on the stack means that no tab bar was pushed and the user is still at
            // the list.
            EXPECT_EQ(store->ViewControllers().size(), 1u);
            EXPECT_EQ(login.host(), u"abc");
            EXPECT_EQ(Bytes(AccountFile()).find("c2VjcmV0"), std::string::npos) << "the password is cleared";
            EXPECT_NE(Bytes(AccountFile()).find("abc"), std::string::npos);
            // An alert is recorded as its title, a bar and its message. The message here is the
            // one the server put in its answer.
            EXPECT_EQ(Alerts(), std::vector<std::string>{Localized(u"STRING_BOOKSTORE_LOGINFAILED") + "|bad password"});
        }
    }
}

// The guest signs in with the services file's account at the guest host;
// a user-added library shop signs in plainly at its own address and keeps
// its user, and its Base64 password only with the box ticked.
TEST_F(BookstoreListTest, GuestAndShopLogins)
{
    site.SetApiAnswer("/guest/mobile.mvc", "signin", "<token>G</token>");
    BookstoreListViewController& list = Open();
    list.guestLogin();
    ASSERT_TRUE(RunUntil([&] { return !list.baseAlert(); }));
    ASSERT_EQ(site.Requests().size(), 1u);
    EXPECT_EQ(site.Requests()[0].target.rfind("/guest/mobile.mvc?api=signin&uid=reader", 0), 0u);
    EXPECT_EQ(SettingCustomOnlineShop::getToken(), u"G");

    // Both passes start from a shop stored with an old user and password. The user must change in
    // each; the password is replaced when the box is ticked and emptied when it is not, so the old
    // one does not survive.
    for (const bool remember : {true, false}) {
        SettingCustomOnlineShop::releaseSharedInstance();
        ::unlink((ORGloble::getUserSettingDataPath() + "/CustomOnlineShop.plist").c_str());
        StoreShop(0, FromUTF8(site.Url("/shop/")), u"Lib", u"old", u"b2xk");
        site.SetApiAnswer("/shop/mobile.mvc", "signin", "<token>S</token>");
        BookstoreListViewController& shops = Open();
        // The shop just stored is the newest and so row 0. Selecting it tells the list which shop
        // the login below belongs to.
        Select(shops, 0);
        shops.isRememberPassword(remember);
        shops.orviaLogin(u"ann", u"pw");
        ASSERT_TRUE(RunUntil([&] { return !shops.baseAlert(); }));
        EXPECT_EQ(SettingCustomOnlineShop::getShopUser(0), u"ann");
        EXPECT_EQ(SettingCustomOnlineShop::getShopPwd(0), remember ? u"cHc=" : u"") << remember;
        auto* visit = dynamic_cast<BookStoreVisitViewController*>(store->TopViewController());
        ASSERT_NE(visit, nullptr);
        EXPECT_EQ(visit->shoptype(), 0);
    }
}

// A damaged or huge shop file opens as no shops: the built-in rows only.
TEST_F(BookstoreListTest, DamagedShopFilesOpenAsNoShops)
{
    const std::string file = ORGloble::getUserSettingDataPath() + "/CustomOnlineShop.plist";
    // Three kinds of damage: a file cut off in the middle of a tag, 10 MiB that is not XML at all,
    // and a well-formed list whose entries are a string, a number and an array where dictionaries
    // belong.
    const std::string damaged[] = {
        "<?xml version=\"1.0\"?><plist><array><dict><key>Version</key><integer>1</integer></dict><dict><key>Url",
        std::string(10 * 1024 * 1024, 'x'),
        "<plist><array><string>no version</string><integer>3</integer><array/></array></plist>",
    };
    for (const std::string& bytes : damaged) {
        // The instance in memory must go before the list is opened, or the shops could come from
        // it and the damaged bytes would not be read.
        SettingCustomOnlineShop::releaseSharedInstance();
        WriteBytes(file, bytes);
        BookstoreListViewController& list = Open();
        // Two rows are Shucang and the library store. The message is cut to 40 bytes because one
        // sample is 10 MiB long.
        EXPECT_EQ(Rows(list).size(), 2u) << bytes.substr(0, 40);
        // Row 0 is Shucang when no shop is stored. Opening it shows that the list still works
        // after the bad file.
        Select(list, 0);
        EXPECT_EQ(dynamic_cast<BookStoreVisitViewController*>(store->TopViewController())->shoptype(), 3);
    }
}

// The roots probed shops are stored under, by kind.
TEST(BookstoreListRoots, ByKind)
{
    // Kind 2 keeps the address whole, kind 1 drops everything from bookstore/ on, and kind 0 drops
    // the page name and its query. In the last case the query holds a slash: cutting at the last
    // slash of the whole address would leave mobile.mvc?api=getlogo&r=a/ in the root.
    const struct {
        int kind;
        std::u16string url, root;
    } cases[] = {
        {2, u"http://h.test/opds/root.xml", u"http://h.test/opds/root.xml"},
        {1, u"http://h.test/c/bookstore/api.do?api=getlogo", u"http://h.test/c/"},
        {1, u"http://h.test/bookstore/api.do?api=getlogo", u"http://h.test/"},
        {0, u"http://h.test/lib/mobile.mvc?api=getlogo&token=X", u"http://h.test/lib/"},
        {0, u"http://h.test/lib/mobile.mvc?api=getlogo&r=a/b", u"http://h.test/lib/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BookstoreListViewController::shopRoot(c.kind, c.url), c.root) << ToUTF8(c.url);
    // Kind 3, the type Shucang's tab bar reports, has no root to store under, so the result is
    // empty.
    EXPECT_FALSE(BookstoreListViewController::shopRoot(3, u"http://h.test/"));
}

// Probing: an OPDS catalogue stored under its whole address with the
// OPDS text for what it lacks; a Cloud shop under its root with the logo
// it names; probing the same root again replaces it in place.
TEST_F(BookstoreListTest, ProbesStoreAndReplaceShops)
{
    site.SetPage("/cat/opds", "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Free</title>"
                              "</feed>");
    const std::string logo(2000, 'L');
    // The page lies under /c/ while the answer names /logo.png. The logo is found only if that
    // path is joined to the shop's root and not to the host's.
    site.SetPage("/c/logo.png", logo);
    site.SetApiAnswer("/c/bookstore/api.do", "getlogo",
                      "<E><ShopId>7</ShopId><Language Name=\"US\"><Title>Cloudy</Title><ImgUrl>/logo.png</ImgUrl>"
                      "</Language></E>");
    BookstoreListViewController& list = Open();
    ASSERT_TRUE(Probe(list, site.Url("/cat/opds"), 2));
    ASSERT_EQ(SettingCustomOnlineShop::getShopCount(), 1);
    EXPECT_EQ(SettingCustomOnlineShop::getShopUrl(0), FromUTF8(site.Url("/cat/opds")));
    const ShopInfo opds = SettingCustomOnlineShop::getShopInfo(0);
    EXPECT_EQ(opds.title, u"Free");
    EXPECT_EQ(ToUTF8(opds.description.value_or(u"")), Localized(u"STRING_ONLINESHOP_OPDS"));
    EXPECT_EQ(opds.type, 2);

    ASSERT_TRUE(Probe(list, site.Url("/c"), 1));
    ASSERT_EQ(SettingCustomOnlineShop::getShopCount(), 2);
    // The address was probed without a final slash, but the stored root has one. The OPDS address
    // above stays exactly as it was typed.
    EXPECT_EQ(SettingCustomOnlineShop::getShopUrl(1), FromUTF8(site.Url("/c/")));
    const ShopInfo cloud = SettingCustomOnlineShop::getShopInfo(1);
    EXPECT_EQ(cloud.title, u"Cloudy");
    ASSERT_TRUE(cloud.image);
    EXPECT_EQ(cloud.image->size(), logo.size());
    EXPECT_EQ(Rows(list).front(), "Cloudy") << "the newest shop on top";

    // The second probe spells the address with a final slash. Both spellings come to the same
    // root, which is how the shop is recognised; it keeps index 1 and takes the new title.
    site.SetApiAnswer("/c/bookstore/api.do", "getlogo",
                      "<E><ShopId>7</ShopId><Language Name=\"US\"><Title>Renamed</Title></Language></E>");
    ASSERT_TRUE(Probe(list, site.Url("/c/"), 1));
    ASSERT_EQ(SettingCustomOnlineShop::getShopCount(), 2) << "replaced in place";
    EXPECT_EQ(SettingCustomOnlineShop::getShopTitle(1), u"Renamed");
    EXPECT_TRUE(Alerts().empty());
}

// Hostile answers: each ends the wait with an alert and stores nothing; a
// logo too big, not on the web, or answered with an error page is stored
// as no logo.
TEST_F(BookstoreListTest, HostileProbes)
{
    site.SetPage("/html", "<html><body>Welcome</body></html>");
    site.SetPage("/missing", "gone", 404);
    site.SetApiAnswer("/nolang/mobile.mvc", "getlogo", "<Shop><ServerId>S</ServerId></Shop>");
    site.SetApiAnswer("/fail/mobile.mvc", "getlogo", "<Shop><Return Code=\"8\" Message=\"closed\"/></Shop>");
    const std::string add = Localized(u"STRING_BOOKSTORE_ADD");
    // An empty message means that only the title is compared. A server that cannot be reached
    // properly, here a 404, has a title of its own; an answer without usable shop data comes under
    // the title for adding a shop.
    const struct {
        std::string path;
        int kind;
        std::string alertTitle, message;
    } cases[] = {
        {"/html", 2, add, Localized(u"STRING_BOOKSTORE_NOTOPDSSITE")},
        {"/missing", 2, Localized(u"STRING_BOOKSTORE_NETERROR"), ""},
        {"/nolang", 0, add, ""},
        {"/fail", 0, add, "closed"},
    };
    BookstoreListViewController& list = Open();
    for (const auto& c : cases) {
        DismissAlerts();
        ASSERT_TRUE(Probe(list, site.Url(c.path), c.kind)) << c.path;
        const auto alerts = Alerts();
        ASSERT_EQ(alerts.size(), 1u) << c.path;
        // The extra character takes in the bar after the title, so a longer title with the same
        // beginning does not match.
        EXPECT_EQ(alerts[0].substr(0, c.alertTitle.size() + 1), c.alertTitle + "|") << c.path;
        if (!c.message.empty()) {
            EXPECT_EQ(alerts[0], c.alertTitle + "|" + c.message);
        }
        EXPECT_EQ(SettingCustomOnlineShop::getShopCount(), 0) << c.path;
    }
    // Clears the last failure's alert, so the empty list checked at the end speaks for the three
    // logo shops alone.
    DismissAlerts();
    // 1,048,577 bytes, a single byte more than 1 MiB.
    site.SetPage("/big.png", std::string(1024 * 1024 + 1, 'B'));
    const struct {
        std::string path, image;
    } logos[] = {{"/bigshop", site.Url("/big.png")},
                 {"/fileshop", "file:///etc/passwd"},
                 {"/goneshop", site.Url("/no-such-logo.png")}};
    for (const auto& l : logos) {
        site.SetApiAnswer(l.path + "/mobile.mvc", "getlogo", ShopXml("Shop" + l.path, l.image));
        ASSERT_TRUE(Probe(list, site.Url(l.path), 0));
    }
    ASSERT_EQ(SettingCustomOnlineShop::getShopCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const ShopInfo info = SettingCustomOnlineShop::getShopInfo(i);
        // No logo may be stored either as an absent image or as an empty one, and both are
        // accepted.
        EXPECT_TRUE(!info.image || info.image->empty()) << i;
    }
    // A bad logo costs the shop nothing else: it is still stored under its root, in the order of
    // probing, and without an alert.
    EXPECT_EQ(SettingCustomOnlineShop::getShopUrl(0), FromUTF8(site.Url("/bigshop/")));
    EXPECT_TRUE(Alerts().empty());
}

// Leaving the store drops what is still asked: the answer, when it comes,
// stores nothing and shows nothing; a list that has gone is not touched.
TEST_F(BookstoreListTest, AnswersAfterLeavingTouchNothing)
{
    site.SetApiAnswer("/late/mobile.mvc", "getlogo", ShopXml("Late"));
    site.SetApiAnswer("/lib/abc/mobile.mvc", "signin", "<token>T</token>");
    BookstoreListViewController& list = Open();
    // Two requests of different kinds are left open together, a shop probe and a sign-in, so
    // leaving has to drop both.
    list.addShop(FromUTF8(site.Url("/late")), 0);
    list.orviaLogin(u"abc", u"ann", u"pw");
    EXPECT_TRUE(list.baseAlert());
    list.leftButtonClicked();
    EXPECT_FALSE(list.baseAlert());
    EXPECT_FALSE(list.visitProtocol());
    EXPECT_FALSE(list.localshopProtocol());
    // Gives the scripted answers time to arrive. Checking earlier would pass merely because
    // nothing had come in yet.
    Settle();
    EXPECT_EQ(SettingCustomOnlineShop::getShopCount(), 0);
    // The sign-in would have pushed a tab bar, so a single screen shows that its token was
    // ignored.
    EXPECT_EQ(store->ViewControllers().size(), 1u);
    EXPECT_TRUE(Alerts().empty());

    BookstoreListViewController& again = Open();
    again.addShop(FromUTF8(site.Url("/late")), 0);
    // Here the list goes away with its store while the probe is still open. The reference must not
    // be used from this point on, so the check reads the shared shop store instead.
    store.reset();
    Settle();
    EXPECT_EQ(SettingCustomOnlineShop::getShopCount(), 0);
}

} // namespace ORVIA_UNITY_ID
