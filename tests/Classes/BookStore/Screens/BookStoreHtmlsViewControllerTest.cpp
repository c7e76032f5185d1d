/*
 * Drives the store's web pages through a simulated web view whose loads the tests finish or fail
 * by hand, with no server behind the loopback addresses. A page gets its title, address and
 * delegate first, and asking for its view then builds the bar and starts the load. The plain page
 * sits under the store's header in a navigation stack, while the payment page is presented as a
 * sheet with its own bar and reports to a cell. Both pass addresses through the same check, which
 * accepts or refuses them by their form.
 */
#include "Classes/BookStore/Screens/BookStoreHtmlsViewController.h"

#include "Classes/BookStore/Screens/BookStoreCloudPayHtmlViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Window.h"
#include "support/views/SettingsFixture.h"

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Counts requests to close the store; the other two reports play no part in these tests.
struct CContainer : BookStoreNavigationViewControllerBackDelegate {
    int closed = 0;
    void flipsideViewControllerDidFinish() override { ++closed; }
    void flipsideViewControllerStartLoading() override {}
    void openBookfromPath(const std::u16string&) override {}
};

// Keeps the page pointers, not just a count, so a test can check both who reported and how many
// times.
struct CCell : BookStoreHtmlViewControllerDelegate {
    std::vector<BookStoreHtmlsViewController*> told;
    void doneViewHtml(BookStoreHtmlsViewController& page) override { told.push_back(&page); }
};

// Expected texts come from the same bundle the screens read, so the comparisons hold in whichever
// language is active.
std::string Localized(std::u16string_view key) { return ToUTF8(CBundle::Main().LocalizedString(key)); }

// Gives each test a phone-sized key window on top of the settings fixture. Teardown runs in
// reverse: the application lets go of the window before the base fixture is taken down.
class StoreWebPageTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        window = CWindow::Create(MakeRect(0, 0, 320, 480));
        CApplication::Shared().SetKeyWindow(window);
    }
    void TearDown() override
    {
        CApplication::Shared().SetKeyWindow(nullptr);
        SettingsFixture::TearDown();
    }
    std::shared_ptr<CWindow> window;
};

} // namespace

// An HTML entry's page: pushed under the store's title bar with Back and
// the bookshelf button, the entry's address loaded, the overlay up until
// the first load ends (and not again); Back pops, the bookshelf closes
// the store.
TEST_F(StoreWebPageTest, AnEntryPageUnderTheStoreBar)
{
    auto root = std::make_shared<CViewController>();
    auto navigation = CNavigationController::Create(root);
    window->SetRootViewController(navigation);
    CContainer container;
    auto page = BookStoreHtmlsViewController::initWithBarStatus(false);
    page->SetTitle(u"About the shop");
    page->setWebRequestUrl(u"http://127.0.0.1:9/about.html");
    page->setNavDelegate(&container);
    navigation->Push(page, false);
    // Asking for the view builds it, and the load of the address set above starts with it. The
    // header, web view and overlay checked below exist from here on.
    page->View();
    ASSERT_NE(page->headerView(), nullptr);
    EXPECT_EQ(ToUTF8(page->headerView()->leftButtonTitle().value_or(u"")), Localized(u"STRING_BACK"));
    EXPECT_EQ(ToUTF8(page->headerView()->rightButtonTitle().value_or(u"")), Localized(u"STRING_BACKTO_BOOKSHELF"));
    EXPECT_EQ(page->headerView()->centerTitle(), std::optional<std::u16string>(u"About the shop"));
    EXPECT_EQ(page->webView()->Frame().origin.y, 0);
    EXPECT_EQ(page->webView()->CurrentUrl(), "http://127.0.0.1:9/about.html");
    ASSERT_NE(page->activityIndicator(), nullptr);
    EXPECT_EQ(page->activityIndicator()->Frame().size, MakeSize(200, 200));
    // Ends the load by hand, which separates the state with the overlay from the state without it.
    page->webView()->FinishLoad();
    EXPECT_EQ(page->activityIndicator(), nullptr);
    // A second load in the same page, begun as a link. The overlay belongs to the first load, so
    // it must still be absent after this one ends.
    page->webView()->Navigate(CUrlRequest{"https://127.0.0.1:9/next.html"}, ENavigationType::kLinkClicked);
    page->webView()->FinishLoad();
    EXPECT_EQ(page->webView()->CurrentUrl(), "https://127.0.0.1:9/next.html");
    EXPECT_EQ(page->activityIndicator(), nullptr);
    // A rotation keeps the page shown.
    page->WillRotateToInterfaceOrientation(EInterfaceOrientation::kLandscapeLeft, 0);
    EXPECT_EQ(page->webView()->CurrentUrl(), "https://127.0.0.1:9/next.html");
    // Two loads are the entry's address and the link; a rotation that reloaded the page would make
    // three.
    EXPECT_EQ(page->webView()->Loads().size(), 2u);

    // The container here just counts the request and leaves the stack alone, so the page is still
    // on top for the Back button to pop.
    page->rightButtonClicked();
    EXPECT_EQ(container.closed, 1);
    page->leftButtonClicked();
    EXPECT_EQ(navigation->TopViewController(), root.get());
}

// A page that never finishes keeps its overlay; one that fails too.
TEST_F(StoreWebPageTest, APageThatNeverLoadsKeepsTheOverlay)
{
    auto page = BookStoreHtmlsViewController::initWithBarStatus(false);
    page->setWebRequestUrl(u"http://127.0.0.1:9/slow");
    page->View();
    EXPECT_TRUE(page->webView()->IsLoading());
    page->webView()->FailLoad(CHttpError{});
    // Asserted before use because the overlay pointer is null once a page has loaded; here it must
    // survive the failure and still be visible.
    ASSERT_NE(page->activityIndicator(), nullptr);
    EXPECT_FALSE(page->activityIndicator()->IsHidden());
}

// Only web addresses load: a script, a file or another scheme is refused,
// asked by the store or by a link in the page.
TEST_F(StoreWebPageTest, OnlyWebAddressesLoad)
{
    // Schemes match without regard to case, both for accepting and refusing. The last two rows
    // show that an empty address and a bare scheme with no host are refused as well.
    const struct {
        const char* url;
        bool loads;
    } cases[] = {
        {"http://127.0.0.1:9/a", true},
        {"HTTPS://127.0.0.1:9/a", true},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"data:text/html,<b>x</b>", false},
        {"ftp://127.0.0.1/a", false},
        {"", false},
        {"http:", false},
    };
    for (const auto& c : cases) {
        auto page = BookStoreHtmlsViewController::initWithBarStatus(false);
        page->setWebRequestUrl(FromUTF8(c.url));
        page->View();
        // A refused address leaves the web view with no address at all, and an accepted one is
        // kept as written, capital HTTPS included.
        EXPECT_EQ(page->webView()->CurrentUrl(), c.loads ? c.url : "") << c.url;
        EXPECT_EQ(page->loadAddress(FromUTF8(c.url)), c.loads) << c.url;
        // Ends the load started above, so that the loading state read after the link can come from
        // the link alone.
        page->webView()->FinishLoad();
        page->webView()->Navigate(CUrlRequest{c.url}, ENavigationType::kLinkClicked);
        EXPECT_EQ(page->webView()->IsLoading(), c.loads) << "a link to " << c.url;
    }
}

// The payment page: a modal sheet in a bar-less navigation controller, its
// own bar with the title and Done; Done closes it and tells the cell once.
TEST_F(StoreWebPageTest, ThePaymentPageTellsTheCellOnce)
{
    UseDevice(EDeviceProfile::kTablet);
    // Replaces the fixture's phone window; the member is reassigned so that teardown and the key
    // window deal with the tablet one.
    window = CWindow::Create(MakeRect(0, 0, 768, 1024));
    CApplication::Shared().SetKeyWindow(window);
    auto store = CNavigationController::Create(std::make_shared<CViewController>());
    window->SetRootViewController(store);
    CCell cell;
    auto pay = BookStoreCloudPayHtmlViewController::initWithBarStatus(true);
    pay->setDelegate(&cell);
    pay->SetTitle(u"A Book");
    auto sheet = CNavigationController::Create(pay);
    // The page draws its own bar, so the navigation controller's bar would be a second one above
    // it.
    sheet->SetNavigationBarHidden(true);
    sheet->modalPresentationStyle = EModalPresentationStyle::kFormSheet;
    store->PresentViewController(sheet, false);
    EXPECT_TRUE(pay->loadAddress(u"https://127.0.0.1:9/pay?order=1"));
    // Refused after a good address has loaded: the call returns false and the page keeps the
    // payment address, as the next line checks.
    EXPECT_FALSE(pay->loadAddress(u"javascript:document.forms[0].submit()"));
    EXPECT_EQ(pay->webView()->CurrentUrl(), "https://127.0.0.1:9/pay?order=1");
    EXPECT_TRUE(pay->htmlNavgationBarStaus());
    // With its own bar the web view starts below it, whereas the page under the store header
    // starts at y 0. The flag passed to initWithBarStatus decides between the two and also leaves
    // headerView null.
    EXPECT_EQ(pay->webView()->Frame().origin.y, BookStoreHtmlsViewController::kOwnBarHeight);
    EXPECT_EQ(pay->headerView(), nullptr);
    ASSERT_NE(pay->doneButton(), nullptr);
    // Built at (660, 12.5), it keeps its right margin as the sheet sizes the page.
    EXPECT_EQ(pay->doneButton()->Frame().size, MakeSize(52, 30));
    EXPECT_EQ(pay->doneButton()->Frame().origin.y, 12.5);
    EXPECT_EQ(pay->doneButton()->AutoresizingMask(), unsigned(kAutoresizingFlexibleLeftMargin));
    EXPECT_EQ(ToUTF8(pay->doneButton()->Title(kControlStateNormal)), Localized(u"STRING_DONE"));
    EXPECT_EQ(ToUTF8(pay->titleLabel()->Text()), "A Book");
    EXPECT_EQ(store->PresentedViewController(), sheet.get());

    pay->doneButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    // A second finish after the tap. The cell must still have been told once, so the page has to
    // remember that it is done.
    pay->finish();
    EXPECT_EQ(cell.told, std::vector<BookStoreHtmlsViewController*>{pay.get()});
    EXPECT_EQ(store->PresentedViewController(), nullptr);
}

} // namespace ORVIA_UNITY_ID
