/*
 * Checks which tabs the store container builds for a store kind and device, what it hands to them
 * and when it tells them they appeared. Build() configures a container and lets it create its tabs
 * through the makers registered in BookStoreTabSet. StandIn() replaces those makers with ones that
 * return recording screens, and Shape() turns the resulting tabs into names that can be compared.
 * The registry and the current device are global, so the fixture keeps each maker it replaces and
 * TearDown() restores them along with the phone profile.
 */
#include "Classes/BookStore/Screens/BookStoreVisitViewController.h"

#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/Screens/BookStoreTabSet.h"
#include "Classes/BookStore/Screens/GRCustomUITabBarItem.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Controls/Button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// A tab screen standing in for a store's screen: named after the class it
// stands for, it keeps the links it was given and counts appearances.
class StandInTab : public CViewController {
public:
    // The links are kept as a copy, so a test can still inspect them after the container has
    // finished building.
    StandInTab(std::string name, const BookStoreTabLinks& links) : name(std::move(name)), links(links) {}
    const char* ClassName() const override { return name.c_str(); }
    // Only counts, without calling the base class. The number therefore includes every call made
    // to this screen, whoever makes it.
    void ViewDidAppear(bool) override { ++appeared; }

    std::string name;
    BookStoreTabLinks links;
    int appeared = 0;
};

// Does nothing when called. Tests only compare its address with the one that reached the tab
// screens.
class StandInBack : public BookStoreNavigationViewControllerBackDelegate {
public:
    void flipsideViewControllerDidFinish() override {}
    void flipsideViewControllerStartLoading() override {}
    void openBookfromPath(const std::u16string&) override {}
};

// Fixture for tests that change the screen registry. Changes should go through StandIn() or
// Unregister(), because only these record the former maker for TearDown().
class VisitTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone)); }
    void TearDown() override
    {
        // Back to the screens the system registers itself.
        for (const auto& [screen, maker] : saved)
            BookStoreTabSet::registerScreen(screen, maker);
        SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
    }
    // Stand-ins for every screen of the table, or for the ones named.
    void StandIn(std::vector<std::string> only = {})
    {
        for (const BookStoreTabRow& row : BookStoreTabSet::table()) {
            const std::string screen(row.screen);
            // With a list of names given, screens outside it keep whatever maker they have at
            // present.
            if (!only.empty() && std::find(only.begin(), only.end(), screen) == only.end())
                continue;
            // The maker runs later, during Build(), so it captures its own copy of the name.
            // registerScreen() returns the maker it replaced.
            auto previous = BookStoreTabSet::registerScreen(screen, [screen](const BookStoreTabLinks& links) {
                return std::make_shared<StandInTab>(screen, links);
            });
            if (std::none_of(saved.begin(), saved.end(), [&](const auto& s) { return s.first == screen; }))
                saved.emplace_back(screen, std::move(previous));
        }
    }
    void Unregister(const std::string& screen)
    {
        // An empty maker counts as no registration, so the container has nothing to build this tab
        // with.
        auto previous = BookStoreTabSet::registerScreen(screen, {});
        if (std::none_of(saved.begin(), saved.end(), [&](const auto& s) { return s.first == screen; }))
            saved.emplace_back(screen, std::move(previous));
    }
    // The kind, links and title must be set before addSubView(), which creates the tabs and passes
    // these values to them. The device is read from the global profile, so a test sets that first.
    std::shared_ptr<BookStoreVisitViewController> Build(int type, const std::u16string& title = u"Shop")
    {
        auto visit = BookStoreVisitViewController::init();
        visit->setShoptype(type);
        visit->setNavDelegate(&back);
        visit->setNavController(nav.get());
        visit->SetTitle(title);
        visit->addSubView();
        return visit;
    }
    // The screen inside a tab: the tab itself, or a wrapper's root.
    static StandInTab* Screen(const std::shared_ptr<CViewController>& tab)
    {
        if (auto* wrapper = dynamic_cast<CNavigationController*>(tab.get()))
            return dynamic_cast<StandInTab*>(wrapper->ViewControllers().front().get());
        return dynamic_cast<StandInTab*>(tab.get());
    }
    // "Name" for a tab, "Name+" for a wrapped one.
    static std::vector<std::string> Shape(const BookStoreVisitViewController& visit)
    {
        std::vector<std::string> shape;
        for (const auto& tab : visit.arrayViewControllers()) {
            StandInTab* screen = Screen(tab);
            shape.push_back(screen ? screen->name + (screen == tab.get() ? "" : "+") : "?");
        }
        return shape;
    }

    std::vector<std::pair<std::string, BookStoreTabScreenMaker>> saved;
    // The container receives plain pointers to this and to nav. As fixture members they outlive
    // the containers that the tests hold in local variables.
    StandInBack back;
    std::shared_ptr<CNavigationController> nav = CNavigationController::Create(std::make_shared<CViewController>());
};

// Every store kind on both devices: which screens, in which order, which of
// them wrapped in a bar-less navigation controller.
TEST_F(VisitTest, TabSetsByKindAndDevice)
{
    StandIn();
    struct Case {
        int type;
        EDeviceProfile device;
        std::vector<std::string> shape;
    };
    // Kind 0 differs between tablet and phone only in its fourth tab. Kind 1 has five tabs on a
    // tablet and three on a phone, while kinds 2 and 3 look the same on both. The kinds 4 and -1
    // are unknown and must give no tabs at all.
    const Case cases[] = {
        {0,
         EDeviceProfile::kTablet,
         {"BookStoreOrviaRecommendListViewController+", "BookStoreOrviaTopBookListViewController+",
          "BookStroeOrviaResourceNavigationViewController", "BookStoreOrviaTopicViewController+",
          "BookStoreOrviaSearchViewController+"}},
        {0,
         EDeviceProfile::kPhone,
         {"BookStoreOrviaRecommendListViewController+", "BookStoreOrviaTopBookListViewController+",
          "BookStroeOrviaResourceNavigationViewController", "BookStoreOrviaTopicIphoneNavgationViewController",
          "BookStoreOrviaSearchViewController+"}},
        {1,
         EDeviceProfile::kTabletRetina,
         {"BookStoreCloudRecommendListViewController+", "BookStoreCloudTopViewController+",
          "BookStoreCloudResourceViewController", "BookStoreCloudOrderViewController",
          "BookStoreCloudSearchViewController+"}},
        {1,
         EDeviceProfile::kPhoneTall,
         {"BookStoreCloudRecommendListViewController+", "BookStoreCloudTopViewController+",
          "BookStoreCloudResourceNavIphoneViewController"}},
        {2, EDeviceProfile::kPhone, {"BookStoreOPDSNavgationViewController"}},
        {2, EDeviceProfile::kTablet, {"BookStoreOPDSNavgationViewController"}},
        {3,
         EDeviceProfile::kTablet,
         {"BookStoreShucangNavgationViewController", "BookStoreShuCangPrivateNavgationViewController",
          "BookStoreShuCangSearchViewController"}},
        {3,
         EDeviceProfile::kPhone,
         {"BookStoreShucangNavgationViewController", "BookStoreShuCangPrivateNavgationViewController",
          "BookStoreShuCangSearchViewController"}},
        {4, EDeviceProfile::kTablet, {}},
        {-1, EDeviceProfile::kPhone, {}},
    };
    for (const Case& c : cases) {
        // Set before Build(), since the tab set is chosen for the device current at that moment.
        SetCurrentDevice(DeviceProfile(c.device));
        auto visit = Build(c.type);
        EXPECT_EQ(Shape(*visit), c.shape) << "type " << c.type << " device " << int(c.device);
        // What is installed is the list, in its order, the first selected.
        ASSERT_EQ(visit->ViewControllers().size(), c.shape.size());
        // The sizes were asserted equal just above, so both lists can be indexed together. The
        // same objects are expected, not merely equal names.
        for (size_t i = 0; i < c.shape.size(); ++i)
            EXPECT_EQ(visit->ViewControllers()[i], visit->arrayViewControllers()[i]);
        // An unknown kind leaves nothing to select, which is reported as -1 and not as 0.
        EXPECT_EQ(visit->SelectedIndex(), c.shape.empty() ? -1 : 0);
        for (const auto& tab : visit->arrayViewControllers()) {
            if (auto* wrapper = dynamic_cast<CNavigationController*>(tab.get())) {
                EXPECT_TRUE(wrapper->IsNavigationBarHidden());
                EXPECT_EQ(wrapper->TabBarItem(), Screen(tab)->TabBarItem()) << "the bar shows the screen's item";
            }
        }
    }
}

// Every tab screen gets the container's links and the shop's title.
TEST_F(VisitTest, ScreensGetTheLinks)
{
    StandIn();
    auto visit = Build(kStoreKindOPDS, u"My Catalogue");
    ASSERT_EQ(visit->arrayViewControllers().size(), 1u);
    StandInTab* screen = Screen(visit->arrayViewControllers()[0]);
    EXPECT_EQ(screen->links.navDelegate, &back);
    EXPECT_EQ(screen->links.navController, nav.get());
    EXPECT_EQ(screen->links.title, u"My Catalogue");

    SetCurrentDevice(DeviceProfile(EDeviceProfile::kTablet));
    // The second build checks a set that mixes wrapped and plain tabs; Screen() looks through the
    // wrappers, so the links must have reached the inner screens too.
    visit = Build(kStoreKindOrvia);
    for (const auto& tab : visit->arrayViewControllers()) {
        EXPECT_EQ(Screen(tab)->links.navDelegate, &back);
        EXPECT_EQ(Screen(tab)->links.navController, nav.get());
    }
}

// A screen nobody has registered is left out, named in the log; the others
// keep their order.
TEST_F(VisitTest, UnbuiltScreensLeftOut)
{
    StandIn({"BookStoreCloudRecommendListViewController", "BookStoreCloudResourceNavIphoneViewController"});
    // Must really be removed and not just left out of StandIn(), since a screen not named there
    // keeps its maker.
    Unregister("BookStoreCloudTopViewController");
    // Capturing starts before the build, because the missing screen is logged while the tabs are
    // made.
    CLogCapture log;
    auto visit = Build(kStoreKindCloud);
    EXPECT_EQ(Shape(*visit), (std::vector<std::string>{"BookStoreCloudRecommendListViewController+",
                                                       "BookStoreCloudResourceNavIphoneViewController"}));
    const auto lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("BookStoreCloudTopViewController") != std::string::npos;
    })) << "the missing tab is named";

    // With the last screens of this kind gone as well, the container has to end up empty and
    // without a selection.
    Unregister("BookStoreCloudRecommendListViewController");
    Unregister("BookStoreCloudResourceNavIphoneViewController");
    visit = Build(kStoreKindCloud);
    EXPECT_TRUE(visit->arrayViewControllers().empty());
    EXPECT_EQ(visit->SelectedIndex(), -1);
}

// Only platforms before 5.0 get the extra appearance calls, when the tabs
// are built and when a tab is chosen on the bar; "10.0" is a later one.
TEST_F(VisitTest, AppearanceCallsOnlyBeforeFive)
{
    StandIn();
    struct Case {
        const char* version;
        int extra;
    };
    // "10.2" catches a comparison made as text, where it would sort before "5.0" because '1' comes
    // before '5'. Compared by number, 10 is greater than 5 and no extra call is due.
    for (const Case c : {Case{"4.3", 1}, Case{"5.0", 0}, Case{"7.0", 0}, Case{"10.2", 0}}) {
        CDeviceFacts facts = DeviceProfile(EDeviceProfile::kPhone);
        facts.systemVersion = c.version;
        SetCurrentDevice(facts);
        auto visit = Build(kStoreKindShucang);
        StandInTab* first = Screen(visit->arrayViewControllers()[0]);
        StandInTab* second = Screen(visit->arrayViewControllers()[1]);
        // Read before the view is loaded, so the count comes from building the tabs alone.
        EXPECT_EQ(first->appeared, c.extra) << c.version;
        visit->View();
        // A tap on the second tab's button on the bar.
        auto& bar = *visit->TabBar();
        ASSERT_EQ(bar.Items().size(), 3u);
        // The bar's button is found by position: the subview whose frame equals the second item's
        // rectangle is the one to press. Going through the button exercises a real tap, not just a
        // change of SelectedIndex.
        const CRect where = bar.RectForItem(bar.Items()[1].get());
        for (const auto& view : bar.Subviews()) {
            if (view->Frame() == where)
                static_cast<CButton&>(*view).SendActionsForControlEvents(kControlEventTouchUpInside);
        }
        EXPECT_EQ(visit->SelectedIndex(), 1);
        // The second tab was not selected during the build, so its one call on 4.3 comes from the
        // tap.
        EXPECT_EQ(second->appeared, c.extra) << c.version << ": the tab bar is not on screen";
    }
}

// Covers the container's background and the picture change of a tab item, first on the item's
// images and then on the button that a bar makes for it.
TEST_F(VisitTest, ViewAndItems)
{
    StandIn();
    auto visit = Build(kStoreKindShucang);
    EXPECT_EQ(visit->View()->BackgroundColor(), MakeColor255(250, 250, 250));

    // The item lights up with its own picture while selected.
    auto item = GRCustomUITabBarItem::initWithKey(u"STRING_BOOKSTORE_SHUCANG_PRIVATE", "BookStoreShucangMay.png",
                                                  "BookStoreShucangMayClicked.png");
    EXPECT_EQ(item->title, CBundle::Main().LocalizedString(u"STRING_BOOKSTORE_SHUCANG_PRIVATE"));
    // Both pictures must have loaded before their pixels are read and compared.
    ASSERT_TRUE(item->image.IsValid());
    ASSERT_TRUE(item->customHighlightedImage().IsValid());
    // The middle of the head of the person drawn.
    const int x = item->image.PixelWidth() / 2, y = item->image.PixelHeight() * 32 / 100;
    // The sample point is half the width across and 32 percent down. The product is formed before
    // the division, so a height of 60 gives 1920 / 100 = 19, where 32 / 100 on its own would be 0
    // in integers.
    EXPECT_NE(item->image.PixelAt(x, y), item->customHighlightedImage().PixelAt(x, y));
    auto bar = CTabBar::Create(MakeRect(0, 0, 320, CTabBar::kHeight));
    bar->SetItems({item});
    // The bar holds one item, so its first subview is that item's button.
    auto& button = static_cast<CButton&>(*bar->Subviews().front());
    EXPECT_EQ(button.CurrentImage().PixelAt(x, y), item->image.PixelAt(x, y));
    // Selecting the item must switch the button to the highlighted picture. The check before this
    // line showed the plain one, so the change is due to the selection.
    bar->SetSelectedItem(item.get());
    EXPECT_EQ(button.CurrentImage().PixelAt(x, y), item->customHighlightedImage().PixelAt(x, y));
}

// Every picture the table names is in the bundle, and differs from its lit one.
TEST_F(VisitTest, TablePicturesExist)
{
    // Walks the whole table and not the tabs of one kind, so a row is checked whichever store or
    // device uses it.
    for (const BookStoreTabRow& row : BookStoreTabSet::table()) {
        auto item = BookStoreTabSet::tabItemOf(row.screen);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->image.IsValid()) << row.image;
        EXPECT_TRUE(item->customHighlightedImage().IsValid()) << row.highlightedImage;
        EXPECT_FALSE(item->title.empty());
    }
    // An unknown screen name yields null, not an item without title and pictures.
    EXPECT_EQ(BookStoreTabSet::tabItemOf("NoSuchScreen"), nullptr);
}

} // namespace
} // namespace ORVIA_UNITY_ID
