/*
 * Drives the shucang store's screens against a test site and checks how they switch tabs, sign in
 * and out, and page through feeds. A test first publishes a public and a private page with Site(),
 * then OpenSite() opens the store and returns the public list. From there it taps rows through
 * DidSelectRow() or hands an account straight to shuCangLogin(), lets the replies arrive, and
 * reads back the row counts, the requests the site recorded and the stored account. The login flag
 * and the account are static, so they are shared by every screen and would carry over from one
 * test to the next without the resets in the fixture.
 */
#include "Classes/BookStore/Screens/BookStoreShucangBookListViewController.h"
#include "Classes/BookStore/Screens/BookStoreShucangPrivateBookListViewController.h"
#include "Classes/BookStore/Screens/BookStoreShucangPublicBookListViewController.h"

#include "Classes/BookStore/Screens/BookStoreHtmlsViewController.h"
#include "Classes/BookStore/Screens/BookStoreShuCangPrivateNavgationViewController.h"
#include "Classes/BookStore/Screens/BookStoreShucangLoginViewController.h"
#include "Classes/BookStore/Screens/BookStoreShucangNavgationViewController.h"
#include "Classes/Settings/SettingBookStoreShucang.h"
#include "support/store/StoreFeedScreens.h"

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

class ShucangScreensTest : public StoreFeedScreensFixture {
protected:
    void SetUp() override
    {
        StoreFeedScreensFixture::SetUp();
        const std::string services = folder.Path() + "/ShucangServices.plist";
        // The file has to exist before ORServices is pointed at it. A failed ASSERT here makes
        // gtest skip the test body, though TearDown() still runs.
        ASSERT_TRUE(site.WriteServicesFile(services));
        ASSERT_TRUE(ORServices::setServicesFile(services));
        // Start signed out with no account: a record or password left by an earlier test would
        // sign the first private request and change which refusal path is taken.
        SettingBookStoreShucang::releaseAllRecords();
        SettingBookStoreShucang::setSettingPassword(u"");
        BookStoreCustomBookMangerViewController::setLoginState(false);
    }
    void TearDown() override
    {
        BookStoreCustomBookMangerViewController::setLoginState(false);
        SettingBookStoreShucang::releaseAllRecords();
        StoreFeedScreensFixture::TearDown();
    }
    // The site: the public page's entries, the private page's (for ann's
    // password "right").
    void Site(std::vector<FeedEntry> publicEntries, std::vector<FeedEntry> privateEntries)
    {
        // The entries are moved into the page, so the total is counted from index.entries and not
        // from the parameter. A total equal to the entries on the page leaves nothing further to
        // load.
        FeedPage index(std::move(publicEntries));
        index.total = int(index.entries.size());
        index.search = "/s/search.php?q={searchTerms}";
        FeedPage mine(std::move(privateEntries));
        mine.total = int(mine.entries.size());
        site.SetShucang("ann", "right", index.Xml(), mine.Xml());
    }
    std::string Url(const std::string& path) const { return site.Url(path); }
    BookStoreShucangPublicBookListViewController& OpenSite()
    {
        // Site() must have run before this. The check is an EXPECT because gtest's ASSERT macros
        // compile only in functions that return void.
        OpenStore(kStoreKindShucang);
        Answered();
        auto* list = Top<BookStoreShucangPublicBookListViewController>();
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // The private list after the switch to its tab.
    BookStoreShucangPrivateBookListViewController& Private()
    {
        // Tab 1 is the private one. The list is taken from the front of its stack, not the top, so
        // it is still found when a tapped row has pushed another screen over it.
        auto* tab = dynamic_cast<CNavigationController*>(visit->ViewControllers()[1].get());
        EXPECT_FALSE(tab->ViewControllers().empty()) << "shown once";
        return *dynamic_cast<BookStoreShucangPrivateBookListViewController*>(tab->ViewControllers().front().get());
    }
    BookStoreShucangLoginViewController* Login() const
    {
        // The login is presented modally inside a navigation controller. A dynamic_cast of null
        // gives null, so this can be called at any moment and returns null while no login is up,
        // which lets RunUntil() use it as a condition.
        auto* wrapper = dynamic_cast<CNavigationController*>(container->PresentedViewController());
        return wrapper ? dynamic_cast<BookStoreShucangLoginViewController*>(wrapper->TopViewController()) : nullptr;
    }
    // Waits out the login's delay.
    bool LoginShown()
    {
        return RunUntil([&] { return Login() != nullptr; });
    }
    static bool Toast(BookStoreBookMangerViewController& screen)
    {
        return screen.View()->ViewWithTag(BookStoreBookMangerViewController::kToastTag) != nullptr;
    }
    // One value for each request to the target, in the order received. The target is compared
    // whole, query included, and "-" marks a request that had no Authorization header, which keeps
    // it apart from one with an empty value.
    std::vector<std::string> Authorizations(const std::string& target) const
    {
        std::vector<std::string> values;
        for (const auto& request : site.Requests())
            if (request.target == target)
                values.push_back(request.HasHeader("Authorization") ? request.Header("Authorization") : "-");
        return values;
    }
    // Counts rows of every sort, links as well as books: two navigation entries and one book give
    // 3.
    static size_t Count(const BookStoreBookMangerViewController& screen)
    {
        return screen.tableViewController()->arrayBooks().size();
    }
};

// Three tabs in the table; the search tab's screen is not built here, so
// the site opens with the public and the private tab.
TEST_F(ShucangScreensTest, TheSiteOpensItsTabs)
{
    Site({BookEntry("b1", "/files/b1.epub")}, {});
    BookStoreShucangPublicBookListViewController& list = OpenSite();
    ASSERT_EQ(visit->arrayViewControllers().size(), 2u);
    EXPECT_NE(dynamic_cast<BookStoreShucangNavgationViewController*>(visit->arrayViewControllers()[0].get()), nullptr);
    auto* mine = dynamic_cast<BookStoreShuCangPrivateNavgationViewController*>(visit->arrayViewControllers()[1].get());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->TabBarItem()->title, CBundle::Main().LocalizedString(u"STRING_BOOKSTORE_SHUCANG_PRIVATE"));
    EXPECT_EQ(list.centerTitle().value_or(u""), CBundle::Main().LocalizedString(u"STRING_BOOKSTORE_SHUCANG_PUBLIC"));
    EXPECT_EQ(site.Targets(), std::vector<std::string>{"/s/index.php"}) << "the private tab asks nothing yet";
    EXPECT_EQ(Count(list), 1u);
    // The feed gives the search address relative to the site. It is stored absolute, with the
    // {searchTerms} placeholder still unfilled.
    EXPECT_EQ(SettingBookStoreShucang::getSearchShucangRequest().value_or(u""),
              FromUTF8(Url("/s/search.php?q={searchTerms}")));
    EXPECT_EQ(list.pageNoCount(), 0) << "the public list is not paged";
    EXPECT_FALSE(list.hasMoreData());
}

// The public list's rows: the private page's link switches tabs (only on
// the site's own host), a page opens, a feed opens its screen.
TEST_F(ShucangScreensTest, PublicRowsOpenWhatTheyLinkTo)
{
    // Rows 0 and 1 have the same path and differ only in host, so the host alone decides whether a
    // tap switches tabs. Names under .invalid are reserved and never resolve, so no real server
    // answers.
    Site({NavigationEntry("mine", "/s/myshucang.php"),
          NavigationEntry("far", "http://elsewhere.invalid/s/myshucang.php"), WebEntry("page", "/about.html"),
          NavigationEntry("feed", "/s/feed.php?c=1")},
         {});
    site.SetPage("/s/feed.php", FeedPage({BookEntry("b1", "/files/b1.epub")}).Xml());
    BookStoreShucangPublicBookListViewController& list = OpenSite();
    CTableView& table = *list.tableViewController()->tableView();
    ASSERT_EQ(Count(list), 4u);

    list.DidSelectRow(table, CIndexPath{0, 1});
    Settle();
    EXPECT_EQ(visit->SelectedIndex(), 0) << "another host's private page is no switch";
    auto* far = Top<BookStoreShucangBookListViewController>();
    ASSERT_NE(far, nullptr);
    // Each opened screen is popped again, so that the next Top() finds the screen of the next row
    // and not the one left from this row.
    Tab()->Pop(false);
    Settle();

    list.DidSelectRow(table, CIndexPath{0, 2});
    ASSERT_NE(Top<BookStoreHtmlsViewController>(), nullptr);
    EXPECT_EQ(Top<BookStoreHtmlsViewController>()->webRequestUrl(), FromUTF8(Url("/about.html")));
    Tab()->Pop(false);
    Settle();

    list.DidSelectRow(table, CIndexPath{0, 3});
    Answered();
    auto* feed = Top<BookStoreShucangBookListViewController>();
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->getClass(), std::string("shucang"));
    // The link's query survives and the relative address is made absolute, although the page was
    // registered for the path alone.
    EXPECT_EQ(feed->strUrl(), FromUTF8(Url("/s/feed.php?c=1")));
    EXPECT_EQ(Count(*feed), 1u);
    EXPECT_TRUE(feed->isBookList());
    Tab()->Pop(false);
    Settle();

    // Row 0 comes last because it leaves the public tab, on which the other rows push their
    // screens.
    list.DidSelectRow(table, CIndexPath{0, 0});
    Settle();
    EXPECT_EQ(visit->SelectedIndex(), 1);
}

// The login road of "my books": refused at first without a message, the
// login 1.0 s later; a wrong password refused with the message and the
// saved password forgotten, the login again; the right one lists the
// books, sent with the account's Basic value.
TEST_F(ShucangScreensTest, PrivateListLoginRoad)
{
    Site({}, {BookEntry("m1", "/files/m1.epub"), BookEntry("m2", "/files/m2.epub")});
    // Saved before the store opens, so that the private tab already has an account to sign its
    // very first request with.
    SettingBookStoreShucang::saveShucangUserName(u"ann", u"saved");
    OpenSite();
    visit->SetSelectedIndex(1);
    Answered();
    BookStoreShucangPrivateBookListViewController& mine = Private();
    // The saved account signs the first request.
    EXPECT_EQ(Authorizations("/s/myshucang.php"), std::vector<std::string>{"Basic " + StoreSite::Base64("ann:saved")});
    EXPECT_TRUE(mine.visitFailed());
    EXPECT_FALSE(Toast(mine)) << "the first refusal says nothing";
    EXPECT_EQ(Login(), nullptr) << "not at once";
    ASSERT_TRUE(LoginShown());
    EXPECT_FALSE(mine.firstLoad());
    // The settings are loaded again before the password is read, so the check sees what was
    // stored. A refusal of the saved password does not erase it; only the typed one below does.
    SettingBookStoreShucang::loadSettings();
    EXPECT_EQ(BookStoreLoadedUserInfo::getCurrentLoadUserInfo().userPwd(), u"saved") << "kept";

    // Called directly, in place of typing into the login form and confirming it.
    mine.shuCangLogin(u"ann", u"wrong");
    Answered();
    EXPECT_TRUE(Toast(mine)) << "a typed password refused";
    EXPECT_EQ(BookStoreCustomBookMangerViewController::getLoginState(), false);
    SettingBookStoreShucang::loadSettings();
    EXPECT_EQ(BookStoreLoadedUserInfo::getCurrentLoadUserInfo().userPwd(), u"") << "forgotten";
    // Wait for the old login to go first. LoginShown() would otherwise be satisfied by the one
    // still on screen and prove nothing about a second.
    ASSERT_TRUE(RunUntil([&] { return Login() == nullptr; }));
    ASSERT_TRUE(LoginShown()) << "again";

    // Has to be set before the login, since the answer to that login decides whether "right" stays
    // stored.
    mine.isRememberPassword(true);
    mine.shuCangLogin(u"ann", u"right");
    Answered();
    EXPECT_TRUE(BookStoreCustomBookMangerViewController::getLoginState());
    EXPECT_EQ(Count(mine), 2u);
    EXPECT_FALSE(mine.visitFailed());
    // The earlier requests carried the saved and the wrong password, so only the last value is
    // compared. The size check keeps back() off an empty vector.
    const auto sent = Authorizations("/s/myshucang.php");
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.back(), site.ExpectedAuthorization());
    EXPECT_EQ(Login(), nullptr);
    SettingBookStoreShucang::loadSettings();
    EXPECT_EQ(BookStoreLoadedUserInfo::getCurrentLoadUserInfo().userPwd(), u"right") << "remembered";

    // Back on the tab, the list stays as it is.
    site.ClearRequests();
    // The requests were cleared just before, so an empty target list after the round trip shows
    // that a filled list is not fetched again.
    visit->SetSelectedIndex(0);
    visit->SetSelectedIndex(1);
    Answered();
    EXPECT_TRUE(site.Targets().empty());
    EXPECT_EQ(Count(mine), 2u);
}

// Cancelling the login of "my books" goes back to the public tab.
TEST_F(ShucangScreensTest, CancellingTheLoginReturnsToThePublicTab)
{
    Site({}, {});
    OpenSite();
    visit->SetSelectedIndex(1);
    Answered();
    ASSERT_TRUE(LoginShown());
    // Cancels through the list that asked for the login; it both dismisses the login and moves the
    // selection from tab 1 back to 0.
    Private().cancelLogin();
    Settle();
    EXPECT_EQ(Login(), nullptr);
    EXPECT_EQ(visit->SelectedIndex(), 0);
}

// The logout entry signs out (the site told, the list emptied, the public
// tab shown, the value forgotten); the next visit asks without it and the
// refusal brings the login 1.0 s later, without a message. A logout link
// of another host signs nobody out.
TEST_F(ShucangScreensTest, LogoutEntrySignsOut)
{
    Site({}, {NavigationEntry("out", "/s/logout.php"), NavigationEntry("away", "http://elsewhere.invalid/s/logout.php"),
              BookEntry("m1", "/files/m1.epub")});
    OpenSite();
    visit->SetSelectedIndex(1);
    Answered();
    BookStoreShucangPrivateBookListViewController& mine = Private();
    // Waits until the delayed login has appeared, so that it is not still pending when the account
    // is handed over.
    ASSERT_TRUE(LoginShown());
    mine.shuCangLogin(u"ann", u"right");
    Answered();
    ASSERT_EQ(Count(mine), 3u);
    CTableView& table = *mine.tableViewController()->tableView();

    // The other host's link is tried first, because the site's own logout empties the list and row
    // 1 would be gone.
    mine.DidSelectRow(table, CIndexPath{0, 1});
    Answered();
    EXPECT_TRUE(BookStoreCustomBookMangerViewController::getLoginState()) << "another host";
    // The tap may have pushed a screen for that link. Return to the list only if the stack is
    // deeper than its root.
    if (auto* tab = Tab(); tab && tab->ViewControllers().size() > 1) {
        tab->PopToRoot(false);
        Settle();
    }

    site.ClearRequests();
    mine.DidSelectRow(table, CIndexPath{0, 0});
    Answered();
    // Exactly one request: signing out does not fetch the private page again by itself.
    EXPECT_EQ(site.Targets(), std::vector<std::string>{"/s/logout.php"});
    EXPECT_EQ(Count(mine), 0u);
    EXPECT_EQ(visit->SelectedIndex(), 0);
    EXPECT_FALSE(BookStoreCustomBookMangerViewController::getLoginState());
    // The fallback "x" makes a missing value fail here, so both checks pass only when an empty
    // string is really stored.
    EXPECT_EQ(SettingBookStoreShucang::getPrivateAuthorization().value_or(u"x"), u"");
    EXPECT_EQ(SettingBookStoreShucang::getSettingPassword().value_or(u"x"), u"");

    site.ClearRequests();
    // Unlike the filled list in the login test, the emptied one is requested again when its tab is
    // shown.
    visit->SetSelectedIndex(1);
    Answered();
    EXPECT_EQ(Authorizations("/s/myshucang.php"), std::vector<std::string>{"-"});
    EXPECT_FALSE(Toast(mine));
    ASSERT_TRUE(LoginShown());
}

// A Shucang feed: the first page for everybody; a pull while logged out
// asks for the login and, once signed in, loads the page without another
// pull; a page without next link ends the list.
TEST_F(ShucangScreensTest, FeedPagesNeedTheLogin)
{
    Site({NavigationEntry("feed", "/s/f1.php")}, {});
    // Two pages of one book each. The first links on to /s/f2.php and the second links nowhere, so
    // the list has to end at 2 rows.
    FeedPage first{{BookEntry("b1", "/files/b1.epub")}, "/s/f2.php", 2, 1};
    FeedPage second{{BookEntry("b2", "/files/b2.epub")}, "", 2, 1};
    site.SetPage("/s/f1.php", first.Xml());
    site.SetPage("/s/f2.php", second.Xml());
    BookStoreShucangPublicBookListViewController& list = OpenSite();
    list.DidSelectRow(*list.tableViewController()->tableView(), CIndexPath{0, 0});
    Answered();
    auto* feed = Top<BookStoreShucangBookListViewController>();
    ASSERT_NE(feed, nullptr);
    ASSERT_EQ(Count(*feed), 1u);
    EXPECT_TRUE(feed->hasMoreData());

    // Called with the refresh bar, as a pull on the list would do.
    feed->beginDataSourceLoading(*feed->tableViewController()->refreshBar());
    Settle();
    // Here the feed screen itself presents the login, whereas Login() looks at the container, so
    // the wrapper is fetched by hand.
    auto* wrapper = dynamic_cast<CNavigationController*>(feed->PresentedViewController());
    ASSERT_NE(wrapper, nullptr) << "the login first";
    EXPECT_NE(dynamic_cast<BookStoreShucangLoginViewController*>(wrapper->TopViewController()), nullptr);
    EXPECT_EQ(Count(*feed), 1u);

    feed->shuCangLogin(u"ann", u"right");
    Answered();
    EXPECT_TRUE(BookStoreCustomBookMangerViewController::getLoginState());
    EXPECT_EQ(Count(*feed), 2u) << "loaded without another pull";
    EXPECT_EQ(feed->tableViewController()->loadedCount(), 2);
    EXPECT_FALSE(feed->tableViewController()->loading());
    EXPECT_FALSE(feed->hasMoreData());
    EXPECT_TRUE(feed->tableViewController()->refreshBar()->IsHidden());
    site.ClearRequests();
    // With no next page left, asking for more must return without sending a request.
    feed->loadTask();
    Answered();
    EXPECT_TRUE(site.Targets().empty());
}

// A failed login from a feed screen forgets what was typed, says so and
// leaves the pull; the value covers every UTF-8 byte of user and password.
TEST_F(ShucangScreensTest, TheLoginExchangeAndItsBasicValue)
{
    Site({NavigationEntry("feed", "/s/f1.php")}, {});
    site.SetPage("/s/f1.php", FeedPage({BookEntry("b1", "/files/b1.epub")}, "/s/f2.php").Xml());
    BookStoreShucangPublicBookListViewController& list = OpenSite();
    list.DidSelectRow(*list.tableViewController()->tableView(), CIndexPath{0, 0});
    Answered();
    auto* feed = Top<BookStoreShucangBookListViewController>();
    ASSERT_NE(feed, nullptr);
    // Marks a pull as under way, so that the failed login has one to end.
    feed->tableViewController()->setLoading(true);
    site.ClearRequests();
    feed->shuCangLogin(u"Zoë", u"pässwörd✓");
    // Checked before the answer arrives, as the value is already set when shuCangLogin() returns.
    // The text is 13 characters, 3 for the user, the colon and 9 for the password, but 4 + 1 + 13
    // = 18 bytes in UTF-8. Encoding by character count would drop the last 5 bytes.
    EXPECT_EQ(ToUTF8(SettingBookStoreShucang::getPrivateAuthorization().value_or(u"")),
              "Basic " + StoreSite::Base64("Zo\xc3\xab:p\xc3\xa4ssw\xc3\xb6rd\xe2\x9c\x93"));
    Answered();
    // A single request means the refused login is not retried. Its header must equal the stored
    // value, byte for byte.
    ASSERT_EQ(site.Requests().size(), 1u);
    EXPECT_EQ(site.Requests()[0].Header("Authorization"),
              "Basic " + StoreSite::Base64("Zo\xc3\xab:p\xc3\xa4ssw\xc3\xb6rd\xe2\x9c\x93"));
    EXPECT_FALSE(BookStoreCustomBookMangerViewController::getLoginState());
    EXPECT_EQ(SettingBookStoreShucang::getSettingUser().value_or(u"x"), u"");
    EXPECT_EQ(SettingBookStoreShucang::getSettingPassword().value_or(u"x"), u"");
    EXPECT_TRUE(Toast(*feed));
    EXPECT_FALSE(feed->tableViewController()->loading()) << "the pull ended";
    // The finished exchange is let go, so the screen holds no protocol object after the refusal.
    EXPECT_EQ(feed->visitProtocol(), nullptr);
}

} // namespace
} // namespace ORVIA_UNITY_ID
