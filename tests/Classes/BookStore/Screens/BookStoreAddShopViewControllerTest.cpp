#include "Classes/BookStore/Screens/BookStoreAddShopViewController.h"

#include "Classes/BookStore/Screens/BookStoreAddOnlineShopController.h"
#include "Classes/BookStore/Screens/BookStoreAddSiteController.h"
#include "Platform/Views/Navigation.h"
#include "support/store/StoreScreensFixture.h"

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

struct CShopTaker : addSiteDelegate {
    std::vector<std::string> added;
    void addShop(const std::u16string& url, int type) override
    {
        added.push_back(ToUTF8(url) + " " + std::to_string(type));
    }
};

class AddShopTest : public StoreScreensFixture {
protected:
    // The kind screen pushed over a root, as the store list pushes it.
    std::shared_ptr<BookStoreAddOnlineShopController> Pushed()
    {
        auto screen = BookStoreAddOnlineShopController::init();
        screen->setAddDelegate(taker);
        navigation = CNavigationController::Create(std::make_shared<CViewController>());
        navigation->Push(screen, false);
        screen->View();
        return screen;
    }
    void Choose(BookStoreAddOnlineShopController& screen, int section, int row)
    {
        screen.DidSelectRow(*screen.storeView(), CIndexPath{section, row});
    }
    std::string Mark(BookStoreAddOnlineShopController& screen, int section, int row)
    {
        auto cell = screen.CellForRow(*screen.storeView(), CIndexPath{section, row});
        return cell->accessory == ETableViewCellAccessory::kCheckmark ? "x" : ".";
    }

    std::shared_ptr<CShopTaker> taker = std::make_shared<CShopTaker>();
    std::shared_ptr<CNavigationController> navigation;
};

} // namespace

// The address check: a scheme put in front when missing, a final "/" when
// shops exist, stored shops refused whatever their case or final "/".
TEST_F(AddShopTest, AddressChecks)
{
    const struct {
        bool shops;
        std::u16string typed;
        std::string url, refusal;
    } cases[] = {
        {false, u"", "", "STRING_BOOKSTORE_ADD_PLACEHOLDER"},
        {false, u"books.test/opds", "http://books.test/opds", ""},
        {false, u"https://books.test/opds", "https://books.test/opds", ""},
        {true, u"books.test/opds", "http://books.test/opds/", ""},
        {true, u"ftp://books.test/x/", "ftp://books.test/x/", ""},
        {true, u"HTTP://Stored.Test/Shop", "", "STRING_BOOKSTORE_EXIST"},
        {true, u"stored.test/shop/", "", "STRING_BOOKSTORE_EXIST"},
        {true, u"http://stored.test/shop2", "http://stored.test/shop2/", ""},
    };
    for (const auto& c : cases) {
        SettingCustomOnlineShop::releaseSharedInstance();
        ::unlink((ORGloble::getUserSettingDataPath() + "/CustomOnlineShop.plist").c_str());
        if (c.shops)
            StoreShop(2, u"http://stored.test/shop", u"S");
        const auto checked = BookStoreAddShopViewController::checkAddress(c.typed);
        EXPECT_EQ(ToUTF8(checked.url.value_or(u"")), c.url) << ToUTF8(c.typed);
        EXPECT_EQ(ToUTF8(checked.refusal), c.refusal) << ToUTF8(c.typed);
    }
}

// Adding before a kind asks for an address; a typed OPDS address goes back
// to the list; a refused one stays with its alert.
TEST_F(AddShopTest, TypedAddresses)
{
    auto screen = Pushed();
    EXPECT_EQ(screen->NumberOfSections(*screen->storeView()), 1);
    EXPECT_EQ(screen->type(), 0);
    screen->actionAddshop();
    EXPECT_EQ(Alerts(), std::vector<std::string>{Localized(u"STRING_BOOKSTORE_ADD") + "|" +
                                                 Localized(u"STRING_BOOKSTORE_ADD_PLACEHOLDER")});
    DismissAlerts();
    Choose(*screen, 0, 2);
    EXPECT_EQ(screen->type(), 2);
    EXPECT_EQ(screen->NumberOfSections(*screen->storeView()), 2);
    auto row = std::dynamic_pointer_cast<BookStoreAddOnlineShopUrlCell>(
        screen->CellForRow(*screen->storeView(), CIndexPath{1, 0}));
    ASSERT_NE(row, nullptr);
    StoreShop(2, u"http://dup.test/", u"D");
    row->textInfoContent().SetText(u"DUP.test");
    screen->actionAddshop();
    EXPECT_EQ(Alerts(), std::vector<std::string>{Localized(u"STRING_BOOKSTORE_ADD") + "|" +
                                                 Localized(u"STRING_BOOKSTORE_EXIST")});
    EXPECT_TRUE(taker->added.empty());
    DismissAlerts();
    row->textInfoContent().SetText(u"new.test/feed");
    screen->actionAddshop();
    EXPECT_EQ(taker->added, std::vector<std::string>{"http://new.test/feed/ 2"});
    EXPECT_EQ(navigation->ViewControllers().size(), 1u) << "back to the list";
}

// The kind rows keep one check mark; switching kinds clears the chosen
// site; the site list is asked for at the first Cloud choice and again
// only while none has arrived. A chosen site is handed on as a Cloud shop.
TEST_F(AddShopTest, KindsAndCloudSites)
{
    site.SetPage("/sites.xml", "<S><Record><ID>1</ID><Title>Alpha</Title><WebAPIURI>" + site.Url("/alpha") +
                                   "</WebAPIURI></Record><Record><ID>2</ID><Title>Beta</Title><WebAPIURI>" +
                                   site.Url("/beta") + "</WebAPIURI></Record></S>");
    auto screen = Pushed();
    Choose(*screen, 0, 0);
    EXPECT_EQ(screen->type(), 1);
    ASSERT_TRUE(RunUntil([&] { return screen->arraySites().size() == 2; }));
    EXPECT_EQ(screen->NumberOfRows(*screen->storeView(), 1), 3);
    EXPECT_EQ(ToUTF8(screen->CellForRow(*screen->storeView(), CIndexPath{1, 2})->TextLabel().Text()),
              Localized(u"STRING_BOOKSTORE_SITELIST_OTHER"));
    screen->actionAddshop();
    EXPECT_EQ(Alerts(), std::vector<std::string>{Localized(u"STRING_BOOKSTORE_ADD") + "|" +
                                                 Localized(u"STRING_BOOKSTORE_SELECTSITE")});
    DismissAlerts();
    Choose(*screen, 1, 1);
    EXPECT_EQ(Mark(*screen, 1, 1), "x");
    Choose(*screen, 0, 2);
    EXPECT_EQ(Mark(*screen, 0, 0) + Mark(*screen, 0, 1) + Mark(*screen, 0, 2), "..x");
    EXPECT_FALSE(screen->lastSite());
    site.ClearRequests();
    Choose(*screen, 0, 0);
    Settle();
    EXPECT_TRUE(site.Requests().empty()) << "sites arrived already";
    EXPECT_EQ(screen->type(), 1);
    Choose(*screen, 1, 0);
    screen->actionAddshop();
    EXPECT_EQ(taker->added, std::vector<std::string>{site.Url("/alpha") + " 1"});
    EXPECT_EQ(navigation->ViewControllers().size(), 1u);
}

// A site list that fails to load: the alert, only the other-site row, and
// the next Cloud choice asks again. That row pushes the typed-address
// screen, which hands on a Cloud shop.
TEST_F(AddShopTest, SiteListFailureAndTheOtherSite)
{
    site.SetPage("/sites.xml", "", 500);
    auto screen = Pushed();
    Choose(*screen, 0, 0);
    ASSERT_TRUE(RunUntil([&] { return !Alerts().empty(); }));
    EXPECT_EQ(Alerts()[0].substr(0, Localized(u"STRING_BOOKSTORE_NETERROR").size()),
              Localized(u"STRING_BOOKSTORE_NETERROR"));
    EXPECT_EQ(screen->NumberOfRows(*screen->storeView(), 1), 1);
    DismissAlerts();
    site.ClearRequests();
    Choose(*screen, 0, 2);
    Choose(*screen, 0, 0);
    ASSERT_TRUE(RunUntil([&] { return !site.Requests().empty(); }));
    DismissAlerts();
    Choose(*screen, 1, 0);
    auto* typed = dynamic_cast<BookStoreAddSiteController*>(navigation->TopViewController());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->type(), 1);
    auto row = std::dynamic_pointer_cast<BookStoreAddOnlineShopUrlCell>(
        typed->CellForRow(*typed->storeView(), CIndexPath{0, 0}));
    row->textInfoContent().SetText(u"cloud.test");
    typed->actionAddshop();
    EXPECT_EQ(taker->added, std::vector<std::string>{"http://cloud.test 1"});
    EXPECT_EQ(navigation->ViewControllers().size(), 1u);
}

} // namespace ORVIA_UNITY_ID
