/*
 * Exercises the login screens for the built-in store, user-added library shops, Cloud and Shucang
 * against saved accounts from the store fixture. A helper attaches the delegate, marks the screen
 * as built-in or not, builds the view and then makes the form's rows, after which the tests read
 * or fill the fields. Logging in runs the field checks first; the first failure raises an alert,
 * and a complete form reaches the delegate through the call that belongs to that store. The
 * watcher turns those calls into text, so a test compares whole sequences.
 */
#include "Classes/BookStore/Screens/BookStoreLoginViewController.h"

#include "Classes/BookStore/Screens/BookStoreCloudLoginViewController.h"
#include "Classes/BookStore/Screens/BookStoreOrviaLoginViewController.h"
#include "Classes/BookStore/Screens/BookStoreShucangLoginViewController.h"
#include "Classes/Settings/SettingBookStoreShucang.h"
#include "support/store/StoreScreensFixture.h"

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Each callback writes its own word first, so the two orviaLogin overloads stay apart: three
// arguments give "orvia", with the organisation, and two give "shop".
struct CLoginWatcher : BookStoreLogingViewControllerDelegate {
    std::vector<std::string> calls;
    void cancelLogin() override { calls.push_back("cancel"); }
    void isRememberPassword(bool remember) override { calls.push_back(remember ? "remember" : "forget"); }
    void orviaLogin(const std::u16string& o, const std::u16string& u, const std::u16string& p) override
    {
        calls.push_back("orvia " + ToUTF8(o) + " " + ToUTF8(u) + " " + ToUTF8(p));
    }
    void orviaLogin(const std::u16string& u, const std::u16string& p) override
    {
        calls.push_back("shop " + ToUTF8(u) + " " + ToUTF8(p));
    }
    void cloudLogin(const std::u16string& u, const std::u16string& p) override
    {
        calls.push_back("cloud " + ToUTF8(u) + " " + ToUTF8(p));
    }
    void shuCangLogin(const std::u16string& u, const std::u16string& p) override
    {
        calls.push_back("shucang " + ToUTF8(u) + " " + ToUTF8(p));
    }
    void guestLogin() override { calls.push_back("guest"); }
};

// Holds one watcher per test, shared by the screens that test builds. It lives in the fixture, so
// it outlasts them, and tests clear its calls between steps.
class LoginScreenTest : public StoreScreensFixture {
protected:
    // The screen with its form's rows built, as the table shows them.
    template <typename Screen>
    std::shared_ptr<Screen> Built(std::shared_ptr<Screen> screen, bool builtIn = false)
    {
        // The delegate goes in before the view is built because building already reports the state
        // of the password box; set later, it would miss that report.
        screen->setDelegate(watcher);
        screen->setBuiltInStore(builtIn);
        screen->View();
        // No table is on display to ask for cells, so each row is requested by hand. This is what
        // puts the text fields in place for the tests to read and fill.
        CTableView& table = *screen->formTableView();
        for (int r = 0; r < screen->NumberOfRows(table, 0); ++r)
            screen->CellForRow(table, CIndexPath{0, r});
        return screen;
    }
    std::shared_ptr<CLoginWatcher> watcher = std::make_shared<CLoginWatcher>();
};

} // namespace

// The built-in screen takes the saved account: all three fields, the box
// ticked exactly when a password was saved, its state reported once.
TEST_F(LoginScreenTest, BuiltInPrefillFromTheAccountFile)
{
    for (const bool withPassword : {true, false}) {
        // Both the saved login and the record of calls carry over from the previous pass, so both
        // are emptied before the account is saved again without a password.
        ClearLogin();
        watcher->calls.clear();
        // The save answers 0 on success. An assert is used because the prefill checks below mean
        // nothing without a saved account.
        ASSERT_EQ(SettingOptionsDataOperation().saveOrviaUserSettings(u"org1", u"ann", withPassword ? u"pw" : u""), 0);
        auto screen = Built(BookStoreOrviaLoginViewController::init(), true);
        EXPECT_EQ(screen->NumberOfRows(*screen->formTableView(), 0), 3);
        EXPECT_EQ(screen->hostText()->Text(), u"org1");
        EXPECT_EQ(screen->userNameText()->Text(), u"ann");
        EXPECT_EQ(screen->userPwdText()->Text(), withPassword ? u"pw" : u"");
        EXPECT_TRUE(screen->userPwdText()->IsSecureTextEntry());
        EXPECT_EQ(screen->passwordCheckbox().remenberPassword(), withPassword);
        // Comparing the whole list shows that building the screen reports the box exactly once and
        // makes no other call.
        EXPECT_EQ(watcher->calls, std::vector<std::string>{withPassword ? "remember" : "forget"});
        EXPECT_EQ(ToUTF8(screen->loginName()), Localized(u"STRING_BOOKSTORE_ORVIA"));
        EXPECT_FALSE(screen->guestButton()->IsHidden());
        EXPECT_EQ(screen->shoptype(), 0);
    }
}

// A user-added library shop: two rows, its title, no guest button and the
// login button centred; Cloud and Shucang load their own accounts.
TEST_F(LoginScreenTest, ShopCloudAndShucangScreens)
{
    // This is the shared login object, not a copy: what is set here is what the library shop's
    // screen reads when it is built.
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    login.setUserName(u"ann");
    login.setUserPwd(u"");
    auto shop = BookStoreOrviaLoginViewController::init();
    // Named before the view is built, because the name appears in a label made with the view.
    shop->setLoginName(u"My Library");
    Built(shop);
    EXPECT_EQ(shop->NumberOfRows(*shop->formTableView(), 0), 2);
    EXPECT_EQ(ToUTF8(shop->bookStoreName()->Text()), "My Library");
    EXPECT_TRUE(shop->guestButton()->IsHidden());
    // With the guest button hidden the login button has the footer to itself, so its centre is
    // half the footer's width.
    EXPECT_EQ(shop->loginButton()->Center().x, shop->footView()->Bounds().size.width / 2);
    EXPECT_EQ(shop->userNameText()->Text(), u"ann");
    // The organisation field belongs to the third row, which a user-added shop lacks, so callers
    // must expect null here.
    EXPECT_EQ(shop->hostText(), nullptr);

    // The password is stored in the form getPassword gives, and the screen has to show the plain
    // text again.
    StoreShop(1, u"http://cloud.test/", u"Cloud", u"bob", SettingOptionsDataOperation::getPassword(u"c-pw"));
    // The host picks out the shop stored above. The shared login still holds "ann", so seeing
    // "bob" shows that the account came from that shop's record.
    login.setHost(u"http://cloud.test/");
    auto cloud = Built(BookStoreCloudLoginViewController::init());
    EXPECT_EQ(cloud->shoptype(), 1);
    EXPECT_EQ(cloud->userNameText()->Text(), u"bob");
    EXPECT_EQ(cloud->userPwdText()->Text(), u"c-pw");
    EXPECT_EQ(ToUTF8(cloud->loginName()), Localized(u"STRING_BOOKSTORE_LOGIN"));

    SettingBookStoreShucang::saveShucangUserName(u"carl", u"s-pw");
    // Emptied after saving, so "carl" and his password can come from nowhere but Shucang's own
    // settings.
    ClearLogin();
    auto shucang = Built(BookStoreShucangLoginViewController::init());
    EXPECT_EQ(shucang->shoptype(), 3);
    EXPECT_EQ(shucang->userNameText()->Text(), u"carl");
    EXPECT_EQ(shucang->userPwdText()->Text(), u"s-pw");
    EXPECT_EQ(ToUTF8(shucang->loginName()), Localized(u"STRING_BOOKSTORE_SHUCANG"));
}

// The checks in their order, each with its alert and nothing sent; filled
// forms go to the delegate by store.
TEST_F(LoginScreenTest, ChecksThenHandOver)
{
    const std::string user = Localized(u"STRING_SETTING_BOOKSTORE_INPUTUSER");
    const std::string password = Localized(u"STRING_SETTING_BOOKSTORE_INPUTPASSWORD");
    const std::string organisation = Localized(u"STRING_SETTING_BOOKSTORE_INPUTORGANIZATION");
    // The two shop kinds differ in whether an organisation was set on the screen beforehand;
    // neither shows a field for it.
    enum Kind { kBuiltIn, kShop, kShopWithOrganisation, kCloud, kShucang };
    // The rows fix the order of the checks: user name, password, organisation. With all three
    // empty the alert asks for the user; with only "ann" filled in it asks for the password
    // although the organisation is missing too; the organisation's turn comes last.
    const struct {
        Kind kind;
        std::u16string org, name, pw;
        std::string alert, call;
    } cases[] = {
        {kBuiltIn, u"", u"", u"", user, ""},
        {kBuiltIn, u"", u"ann", u"", password, ""},
        {kBuiltIn, u"", u"ann", u"pw", organisation, ""},
        {kBuiltIn, u"o", u"", u"pw", user, ""},
        {kBuiltIn, u"o", u"ann", u"pw", "", "orvia o ann pw"},
        {kShop, u"", u"ann", u"pw", "", "shop ann pw"},
        {kShopWithOrganisation, u"", u"ann", u"pw", "", "orvia known ann pw"},
        {kCloud, u"", u"ann", u"", password, ""},
        {kCloud, u"", u"ann", u"pw", "", "cloud ann pw"},
        {kShucang, u"", u"ann", u"pw", "", "shucang ann pw"},
    };
    for (const auto& c : cases) {
        // Without this a saved account could prefill the form, and each case must depend on its
        // own texts.
        ClearLogin();
        std::shared_ptr<BookStoreLoginViewController> screen;
        if (c.kind == kCloud) {
            screen = Built(BookStoreCloudLoginViewController::init());
        } else if (c.kind == kShucang) {
            screen = Built(BookStoreShucangLoginViewController::init());
        } else {
            auto orvia = BookStoreOrviaLoginViewController::init();
            // A preset organisation changes the call: the same name and password go out as "orvia
            // known ann pw" instead of "shop ann pw".
            if (c.kind == kShopWithOrganisation)
                orvia->setOrganization(u"known");
            screen = Built(orvia, c.kind == kBuiltIn);
        }
        // The field is null on screens without an organisation row, which is the case for all
        // kinds but the built-in one.
        if (screen->hostText())
            screen->hostText()->SetText(c.org);
        screen->userNameText()->SetText(c.name);
        screen->userPwdText()->SetText(c.pw);
        // Cleared after building, since building reports the password box and that would be taken
        // for part of the login.
        watcher->calls.clear();
        DismissAlerts();
        // The Done key logs in as the button does.
        screen->ShouldReturn(*screen->userPwdText());
        EXPECT_EQ(Alerts(), c.alert.empty() ? std::vector<std::string>{} : std::vector<std::string>{"|" + c.alert})
            << ToUTF8(c.name);
        // An empty call in the table means that nothing may be sent, so a form that raised an
        // alert must not reach the delegate as well.
        EXPECT_EQ(watcher->calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
    }
}

// Each tap flips the box and reports it; the guest and back buttons go
// straight to the delegate.
TEST_F(LoginScreenTest, BoxGuestAndBack)
{
    auto screen = Built(BookStoreOrviaLoginViewController::init(), true);
    watcher->calls.clear();
    // Read instead of assumed, so the test holds for either starting state. If the box starts
    // ticked, the two taps report "forget" then "remember".
    const bool first = screen->passwordCheckbox().remenberPassword();
    screen->clickCheckbox();
    screen->clickCheckbox();
    EXPECT_EQ(screen->passwordCheckbox().remenberPassword(), first);
    EXPECT_EQ(watcher->calls, (std::vector<std::string>{first ? "forget" : "remember", first ? "remember" : "forget"}));
    watcher->calls.clear();
    screen->guestButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    screen->headerButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_EQ(watcher->calls, (std::vector<std::string>{"guest", "cancel"}));
}

// The header's button: back on phones, cancel on tablets, wider for
// Japanese.
TEST_F(LoginScreenTest, HeaderButtonByDevice)
{
    // The extra width needs both conditions: a phone in Japanese stays at 50, as does a tablet in
    // English, and a tablet in Japanese gets 75.
    const struct {
        EDeviceProfile profile;
        const char* language;
        double width;
        const char16_t* key;
    } cases[] = {{EDeviceProfile::kPhone, "ja", 50, u"STRING_BACK"},
                 {EDeviceProfile::kTablet, "en", 50, u"STRING_DELETEBOOK_BUTTON_CANCEL"},
                 {EDeviceProfile::kTablet, "ja", 75, u"STRING_DELETEBOOK_BUTTON_CANCEL"}};
    for (const auto& c : cases) {
        CDeviceFacts device = DeviceProfile(c.profile);
        // Device and language go in before the screen is created, because the button's size and
        // title are checked straight after building.
        device.languages = {c.language};
        SetCurrentDevice(device);
        auto screen = Built(BookStoreShucangLoginViewController::init());
        EXPECT_EQ(screen->headerButton()->Frame().size.width, c.width) << c.language;
        EXPECT_EQ(ToUTF8(screen->headerButton()->CurrentTitle()), Localized(c.key));
    }
}

} // namespace ORVIA_UNITY_ID
