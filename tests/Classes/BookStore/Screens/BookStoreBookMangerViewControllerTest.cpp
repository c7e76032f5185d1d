#include "Classes/BookStore/Screens/BookStoreBookMangerViewController.h"

#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/Screens/OrviaBookListBody.h"
#include "Classes/BookStore/Screens/StoreBookRowsViewController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Window.h"
#include "support/store/StoreScreensFixture.h"

#include <map>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// A list of the library store's records answering by page: `total`
// books, the page size the client asks for, "Book N" titles.
std::string ListPage(int total, int page, int pageSize, int count = -1)
{
    std::string xml = "<List><Return Code=\"0\"/><TotalCount>" + std::to_string(total) + "</TotalCount>";
    const int first = (page - 1) * pageSize;
    const int last = count >= 0 ? first + count : std::min(total, first + pageSize);
    for (int i = first; i < last; ++i)
        xml += "<Record><Identifier>b" + std::to_string(i) + "</Identifier><Title>Book " + std::to_string(i) +
               "</Title></Record>";
    return xml + "</List>";
}

int PageOf(const std::string& query)
{
    const std::string page = QueryValueAfter(query, "page=");
    return page.empty() ? 0 : std::atoi(page.c_str());
}

// A library whose downloads are a fixed table; what it was asked, in order.
struct CFixedLibrary : IBookStoreLibrary {
    std::map<std::u16string, std::u16string> paths;
    std::vector<std::u16string> asked;
    bool addDownloadBook(const std::u16string&) override { return true; }
    void didSelectGroupTableViewController(int32_t, const std::u16string&) override {}
    std::u16string getDownloadBook(const std::u16string& identifier) override
    {
        asked.push_back(identifier);
        const auto found = paths.find(identifier);
        return found == paths.end() ? std::u16string() : found->second;
    }
};

// The hooks a subclass gets, recorded.
class CHookedList : public StoreBookRowsViewController {
public:
    using StoreBookRowsViewController::StoreBookRowsViewController;
    std::vector<std::string> heard;
    void finishDownloadFile(const CNotification& n) override
    {
        heard.push_back("finished " + ToUTF8(n.object.AsText()));
    }
    void deleteBook(const CNotification& n) override { heard.push_back("deleted " + ToUTF8(n.object.AsText())); }
};

class StoreListBaseTest : public StoreScreensFixture {
protected:
    static constexpr const char* kScript = "/lib/mobile.mvc";

    // A list over the site's library store, its view built, shown by a
    // navigation controller.
    std::shared_ptr<CHookedList> Open()
    {
        auto screen = std::make_shared<CHookedList>(FromUTF8(site.Url("/lib")));
        navigation = CNavigationController::Create(screen);
        screen->setNavController(navigation.get());
        screen->View();
        return screen;
    }
    // Appears and waits for the answer to be read and the overlay down.
    bool Appear(CHookedList& screen)
    {
        screen.ViewDidAppear(false);
        return Settled(screen);
    }
    bool Settled(CHookedList& screen)
    {
        return RunUntil([&] {
            return CHttpClient::Shared().RunningCount() == 0 && screen.baseAlert() && screen.baseAlert()->IsHidden();
        });
    }
    // The content pulled 50 points past its end and let go.
    void Pull(CHookedList& screen)
    {
        CTableView& table = *screen.tableViewController()->tableView();
        table.ReloadData();
        const double end = std::max(0.0, double(table.ContentSize().height) - table.Frame().size.height);
        table.SetContentOffset(MakePoint(0, end + 50));
        screen.DidScroll(table);
        screen.DidEndDragging(table, false);
    }
    std::vector<int> PagesAsked() const
    {
        std::vector<int> pages;
        for (const auto& request : site.Requests())
            if (request.target.find("api=commendlist") != std::string::npos)
                pages.push_back(PageOf(request.target));
        return pages;
    }
    // "main|detail" of the prompt on show, "" when none is.
    static std::string Prompt(const CHookedList& screen)
    {
        if (!screen.errorView() || screen.errorView()->IsHidden())
            return "";
        return ToUTF8(screen.errorView()->errMainTitle()) + "|" + ToUTF8(screen.errorView()->detailTitle());
    }
    static std::string PromptOf(std::u16string_view main, std::u16string_view detail)
    {
        return Localized(main) + "|" + Localized(detail);
    }
    static size_t Books(const CHookedList& screen) { return screen.tableViewController()->arrayBooks().size(); }

    std::shared_ptr<CNavigationController> navigation;
};

} // namespace

// The view's parts by device: the table under the title bar, the get-more
// bar hidden in the table's footer, the prompt's frame before it is shown,
// the list's counters and the screen extents.
TEST_F(StoreListBaseTest, BuildsTheScreenByDevice)
{
    const struct {
        EDeviceProfile device;
        CRect table;
        CRect prompt;
        double horizontal, vertical;
    } cases[] = {
        {EDeviceProfile::kPhone, MakeRect(0, 64, 320, 480 - 64), MakeRect(0, 0, 300, 160), 480, 320},
        {EDeviceProfile::kTablet, MakeRect(0, 78, 768, 1024 - 136), MakeRect(-350, -180, 350, 180), 1024, 768},
    };
    for (const auto& c : cases) {
        UseDevice(c.device);
        const auto screen = Open();
        BookStoreBookListViewController& list = *screen->tableViewController();
        EXPECT_EQ(list.tableView()->Frame(), c.table) << int(c.device);
        EXPECT_EQ(screen->errorView()->Frame(), c.prompt);
        EXPECT_TRUE(list.refreshBar()->IsHidden());
        EXPECT_EQ(list.tableView()->TableFooterView().get(), list.footerView());
        EXPECT_EQ(list.refreshBar()->Superview(), list.footerView());
        EXPECT_EQ(list.refreshBar()->Center(), MakePoint(list.tableView()->Center().x, 40));
        EXPECT_EQ(list.loadedCount(), 1);
        EXPECT_EQ(list.totalBooks(), 0);
        EXPECT_FALSE(list.loading());
        EXPECT_TRUE(screen->visitFailed());
        EXPECT_EQ(list.horizontalScreenWidth(), c.horizontal);
        EXPECT_EQ(list.verticalScreenWidth(), c.vertical);
        EXPECT_EQ(screen->currentOrientation(), BookStoreBookMangerViewController::kPortrait);
        // The title bar above the table in the screen's view.
        const auto& subviews = screen->View()->Subviews();
        ASSERT_GE(subviews.size(), 2u);
        EXPECT_EQ(subviews.back().get(), screen->headerView());
    }
}

// Title-bar texts: the subclass's, or the back and bookshelf texts.
TEST_F(StoreListBaseTest, TitleBarTextsFallBack)
{
    const struct {
        std::optional<std::u16string> left, right;
        std::string wantLeft, wantRight;
    } cases[] = {
        {std::nullopt, std::nullopt, Localized(u"STRING_BACK"), Localized(u"STRING_BACKTO_BOOKSHELF")},
        {u"Up", std::nullopt, "Up", Localized(u"STRING_BACKTO_BOOKSHELF")},
        {std::nullopt, u"Buy", Localized(u"STRING_BACK"), "Buy"},
    };
    for (const auto& c : cases) {
        auto screen = std::make_shared<CHookedList>(FromUTF8(site.Url("/lib")));
        screen->setLeftButtonTitle(c.left);
        screen->setRightButtonTitle(c.right);
        screen->setCenterTitle(u"Picks");
        screen->View();
        EXPECT_EQ(ToUTF8(screen->headerView()->leftButtonTitle().value_or(u"")), c.wantLeft);
        EXPECT_EQ(ToUTF8(screen->headerView()->rightButtonTitle().value_or(u"")), c.wantRight);
        EXPECT_EQ(screen->headerView()->centerTitle(), std::optional<std::u16string>(u"Picks"));
    }
}

// Each way a list request can end badly: its prompt in place of the
// table, the overlay down, and whether the next appearance asks again.
TEST_F(StoreListBaseTest, PromptTable)
{
    const struct {
        const char* name;
        int status;
        std::string body;
        std::string prompt;
        bool visitFailed;
    } cases[] = {
        {"a network failure", 500, "down",
         PromptOf(u"STRING_ERROR_NETCONNECTION_WLAN_FAILED", u"STRING_ERROR_NETCONNECTION_WLAN_FAILED_DETAIL"), true},
        {"a total of 0", 200, ListPage(0, 1, 10),
         PromptOf(u"STRING_ERROR_SERVER_NO_DATA", u"STRING_ERROR_SERVER_FAILED_DETAIL"), false},
        {"a total without records", 200, ListPage(7, 1, 10, 0),
         PromptOf(u"STRING_ERROR_SERVER_NO_DATA", u"STRING_ERROR_SERVER_FAILED_DETAIL"), false},
        {"an unreadable answer", 200, "<List><Record>",
         PromptOf(u"STRING_ERROR_SERVER_FAILED", u"STRING_ERROR_SERVER_FAILED_DETAIL"), true},
        {"a list", 200, ListPage(3, 1, 10), "", false},
    };
    for (const auto& c : cases) {
        site.SetApiAnswerer(kScript, "commendlist", [&](const std::string&) {
            return StoreSite::Page{c.status, c.body, "text/xml"};
        });
        const auto screen = Open();
        ASSERT_TRUE(Appear(*screen)) << c.name;
        DismissAlerts();
        EXPECT_EQ(Prompt(*screen), c.prompt) << c.name;
        EXPECT_EQ(screen->tableViewController()->View()->IsHidden(), !c.prompt.empty()) << c.name;
        EXPECT_EQ(screen->visitFailed(), c.visitFailed) << c.name;
        EXPECT_TRUE(screen->tableViewController()->tableView()->scrollEnabled) << c.name;
        // No get-more bar over a prompt.
        EXPECT_TRUE(screen->tableViewController()->refreshBar()->IsHidden()) << c.name;
    }
}

// Pages 1 to 3 of 25 books at 10 a page; then the list is complete: the
// bar hides and a further pull asks nothing. A first page holding the
// whole total never fires a get-more.
TEST_F(StoreListBaseTest, PagesToTheTotalThenHidesTheBar)
{
    const struct {
        int total;
        std::vector<int> pages;
    } cases[] = {
        {25, {1, 2, 3}},
        {10, {1}},
    };
    for (const auto& c : cases) {
        site.ClearRequests();
        const int total = c.total;
        site.SetApiAnswerer(kScript, "commendlist", [total](const std::string& query) {
            return StoreSite::Page{200, ListPage(total, PageOf(query), 10), "text/xml"};
        });
        const auto screen = Open();
        ASSERT_TRUE(Appear(*screen));
        BookStoreBookListViewController& list = *screen->tableViewController();
        for (size_t i = 1; i < c.pages.size() + 2; ++i) {
            Pull(*screen);
            ASSERT_TRUE(Settled(*screen));
            EXPECT_TRUE(RunUntil([&] { return !list.loading(); }));
        }
        EXPECT_EQ(PagesAsked(), c.pages) << total;
        EXPECT_EQ(Books(*screen), size_t(total));
        EXPECT_EQ(list.tableView()->NumberOfRows(0), total);
        EXPECT_FALSE(screen->hasMoreData());
        EXPECT_TRUE(list.refreshBar()->IsHidden());
        EXPECT_EQ(Prompt(*screen), "");
        // The base's own rows: the record's title.
        const auto cell =
            screen->BookStoreBookMangerViewController::CellForRow(*list.tableView(), CIndexPath{0, total - 1});
        EXPECT_EQ(ToUTF8(cell->TextLabel().Text()), "Book " + std::to_string(total - 1));
    }
}

// A get-more that fails: the network prompt over the records loaded so
// far, the get-more ended; the next appearance asks for the same page and
// the list goes on from where it was.
TEST_F(StoreListBaseTest, AFailedPullAsksForTheSamePageAtTheNextAppearance)
{
    bool down = false;
    site.SetApiAnswerer(kScript, "commendlist", [&](const std::string& query) {
        if (down)
            return StoreSite::Page{503, "busy", "text/plain"};
        return StoreSite::Page{200, ListPage(25, PageOf(query), 10), "text/xml"};
    });
    const auto screen = Open();
    ASSERT_TRUE(Appear(*screen));
    down = true;
    Pull(*screen);
    ASSERT_TRUE(Settled(*screen));
    BookStoreBookListViewController& list = *screen->tableViewController();
    EXPECT_EQ(Prompt(*screen),
              PromptOf(u"STRING_ERROR_NETCONNECTION_WLAN_FAILED", u"STRING_ERROR_NETCONNECTION_WLAN_FAILED_DETAIL"));
    EXPECT_TRUE(screen->visitFailed());
    EXPECT_FALSE(list.loading());
    EXPECT_EQ(Books(*screen), 10u);
    EXPECT_EQ(list.loadedCount(), 2);

    down = false;
    screen->ViewDidAppear(false);
    EXPECT_FALSE(screen->baseAlert()->IsHidden()) << "the overlay while the page is asked again";
    EXPECT_EQ(Prompt(*screen), "");
    ASSERT_TRUE(Settled(*screen));
    EXPECT_EQ(PagesAsked(), (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(Books(*screen), 20u);
    EXPECT_FALSE(screen->visitFailed());
    Pull(*screen);
    ASSERT_TRUE(Settled(*screen));
    EXPECT_EQ(PagesAsked(), (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(Books(*screen), 25u);
}

// A toast in the middle of the screen's view; a second one while it is up
// is not shown; it goes after its second and the fade, and the next one
// shows.
TEST_F(StoreListBaseTest, ToastsOneAtATime)
{
    const auto screen = Open();
    const auto toasts = [&] {
        std::vector<std::string> shown;
        for (const auto& sub : screen->View()->Subviews())
            if (sub->Tag() == BookStoreBookMangerViewController::kToastTag)
                shown.push_back(ToUTF8(static_cast<CLabel&>(*sub).Text()));
        return shown;
    };
    screen->presentSheetAtMid(u"first");
    screen->presentSheet(u"second", 10);
    EXPECT_EQ(toasts(), std::vector<std::string>{"first"});
    CView& toast = *screen->View()->ViewWithTag(BookStoreBookMangerViewController::kToastTag);
    EXPECT_EQ(toast.Frame().size, MakeSize(200, 50));
    EXPECT_EQ(toast.Center(), MakePoint(MidX(screen->View()->Bounds()), MidY(screen->View()->Bounds())));
    EXPECT_NEAR(toast.Alpha(), 0.8, 1e-6);
    EXPECT_EQ(screen->View()->Subviews().back().get(), &toast) << "in front";
    const double started = clock.Now();
    ASSERT_TRUE(RunUntil([&] { return toasts().empty(); }));
    EXPECT_GE(clock.Now() - started, BookStoreBookMangerViewController::kToastSeconds +
                                         BookStoreBookMangerViewController::kToastFadeSeconds - 0.05);
    screen->presentSheet(u"third", 10);
    EXPECT_EQ(toasts(), std::vector<std::string>{"third"});
}

// A memory warning empties the list of a screen under another one, which
// then reloads from page 1 when it shows again; the screen on show keeps
// its list. Either lets go of a hidden overlay and a hidden prompt.
TEST_F(StoreListBaseTest, MemoryWarningsEmptyAHiddenList)
{
    site.SetApiAnswerer(kScript, "commendlist", [](const std::string& query) {
        return StoreSite::Page{200, ListPage(25, PageOf(query), 10), "text/xml"};
    });
    for (const bool covered : {false, true}) {
        site.ClearRequests();
        const auto screen = Open();
        ASSERT_TRUE(Appear(*screen));
        Pull(*screen);
        ASSERT_TRUE(Settled(*screen));
        ASSERT_EQ(Books(*screen), 20u);
        if (covered)
            navigation->Push(std::make_shared<CViewController>(), false);
        screen->didReceiveMemoryWarning();
        EXPECT_TRUE(screen->ReceiveMemoryWarn());
        EXPECT_EQ(screen->baseAlert(), nullptr) << "the hidden overlay let go";
        EXPECT_EQ(screen->errorView(), nullptr) << "the hidden prompt let go";
        BookStoreBookListViewController& list = *screen->tableViewController();
        EXPECT_EQ(Books(*screen), covered ? 0u : 20u);
        EXPECT_EQ(list.loadedCount(), covered ? 1 : 2);
        EXPECT_EQ(screen->visitFailed(), covered);
        // Back on show: the pop tells it it appeared.
        if (covered)
            navigation->Pop(false);
        else
            screen->ViewDidAppear(false);
        EXPECT_FALSE(screen->ReceiveMemoryWarn());
        if (covered) {
            EXPECT_NE(screen->baseAlert(), nullptr) << "made again";
            ASSERT_TRUE(Settled(*screen));
            EXPECT_EQ(PagesAsked(), (std::vector<int>{1, 2, 1}));
            EXPECT_EQ(Books(*screen), 10u);
        } else {
            Settle();
            EXPECT_EQ(PagesAsked(), (std::vector<int>{1, 2}));
        }
        // A prompt after the warning is made again.
        screen->showNoBooksPrompt(u"m", u"d");
        ASSERT_NE(screen->errorView(), nullptr);
        EXPECT_FALSE(screen->errorView()->IsHidden());
        screen->hidePrompt();
    }
}

// The library lookup: "/" read as "_", the path handed out only when the
// library has one; no identifier or no library: not in the library.
TEST_F(StoreListBaseTest, LooksStoreBooksUpInTheLibrary)
{
    const auto library = std::make_shared<CFixedLibrary>();
    library->paths[u"isbn_978_1"] = u"/books/a.epub";
    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    queue.setLibrary(library);
    const auto screen = Open();
    const struct {
        StoreText identifier;
        bool found;
        std::string path;
    } cases[] = {
        {u"isbn/978/1", true, "/books/a.epub"},
        {u"isbn_978_1", true, "/books/a.epub"},
        {u"isbn/978/2", false, "kept"},
        {std::nullopt, false, "kept"},
    };
    for (const auto& c : cases) {
        std::u16string path = u"kept";
        EXPECT_EQ(screen->isBookExist(c.identifier, &path), c.found) << ToUTF8(c.identifier.value_or(u"nil"));
        EXPECT_EQ(ToUTF8(path), c.path);
        EXPECT_EQ(ToUTF8(screen->getPathByIdentifier(c.identifier)), c.found ? c.path : "");
    }
    EXPECT_EQ(library->asked.front(), u"isbn_978_1");
    queue.setLibrary(nullptr);
    EXPECT_FALSE(screen->isBookExist(u"isbn/978/1", nullptr));
}

// The finished-download and deleted-book notifications reach the hooks;
// the rotation notifications re-read the orientation on tablets.
TEST_F(StoreListBaseTest, NotificationsReachTheHooks)
{
    UseDevice(EDeviceProfile::kTablet);
    const auto screen = Open();
    CNotificationCenter& center = CNotificationCenter::Default();
    center.Post(CNotification{u"finishDownLoadBook", nullptr, CValue::Text(u"b1"), CValue()});
    center.Post(CNotification{u"deleteBook", nullptr, CValue::Text(u"b2"), CValue()});
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"finished b1", "deleted b2"}));
    auto window = CWindow::Create(MakeRect(0, 0, 768, 1024));
    CApplication::Shared().SetKeyWindow(window);
    window->RotateTo(EInterfaceOrientation::kLandscapeLeft);
    center.Post(u"directionChangePostByBookMgr");
    EXPECT_EQ(screen->currentOrientation(), BookStoreBookMangerViewController::kLandscape);
    window->RotateTo(EInterfaceOrientation::kPortrait);
    center.Post(u"directionChange");
    EXPECT_EQ(screen->currentOrientation(), BookStoreBookMangerViewController::kPortrait);
    CApplication::Shared().SetKeyWindow(nullptr);
}

// The concrete list's rows: two books a row on tablets, one on phones; a
// book the library has (its file there) reads, the others are browsed.
TEST_F(StoreListBaseTest, BookRowsByDevice)
{
    const std::string onDisk = folder.WriteFile("b3.epub", "book");
    const auto library = std::make_shared<CFixedLibrary>();
    library->paths[u"b3"] = FromUTF8(onDisk);
    library->paths[u"b4"] = u"/gone/b4.epub";
    BookStoreDownloadingSessions::getCurrentDownloadSessions().setLibrary(library);
    site.SetApiAnswerer(kScript, "commendlist", [](const std::string& query) {
        return StoreSite::Page{200, ListPage(5, PageOf(query), 10), "text/xml"};
    });
    const struct {
        EDeviceProfile device;
        int rows;
        double height;
    } cases[] = {{EDeviceProfile::kPhone, 5, 128}, {EDeviceProfile::kTablet, 3, 150}};
    for (const auto& c : cases) {
        UseDevice(c.device);
        const bool tablet = c.device == EDeviceProfile::kTablet;
        const auto screen = Open();
        ASSERT_TRUE(Appear(*screen));
        CTableView& table = *screen->tableViewController()->tableView();
        ASSERT_EQ(screen->NumberOfRows(table, 0), c.rows);
        EXPECT_EQ(screen->HeightForRow(table, CIndexPath{0, 0}), c.height);
        std::vector<std::string> shown;
        std::vector<int> states;
        for (int r = 0; r < c.rows; ++r) {
            const auto cell = screen->CellForRow(table, CIndexPath{0, r});
            for (int tag : {StoreBookRowsViewController::kFirstBodyTag, StoreBookRowsViewController::kSecondBodyTag}) {
                auto* body = static_cast<OrviaBookListBody*>(cell->ViewWithTag(tag));
                if (!body || body->IsHidden())
                    continue;
                shown.push_back(ToUTF8(body->bookTitle()->Text()));
                states.push_back(body->buttonReadShowStatus);
            }
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"Book 0", "Book 1", "Book 2", "Book 3", "Book 4"})) << tablet;
        EXPECT_EQ(states, (std::vector<int>{0, 0, 0, BookListBody::kStateRead, 0})) << tablet;
    }
    BookStoreDownloadingSessions::getCurrentDownloadSessions().setLibrary(nullptr);
}

// A list answer of 100,000 records and a total past an int: every record
// listed, the table reloaded once for the answer, the count clamped.
TEST_F(StoreListBaseTest, AHugeAnswerIsListedWhole)
{
    std::string xml = "<List><Return Code=\"0\"/><TotalCount>1e12</TotalCount>";
    xml.reserve(100000 * 64);
    for (int i = 0; i < 100000; ++i)
        xml += "<Record><Identifier>b" + std::to_string(i) + "</Identifier><Title>T</Title></Record>";
    xml += "</List>";
    site.SetApiAnswer(kScript, "commendlist", xml);
    const auto screen = Open();
    ASSERT_TRUE(Appear(*screen));
    EXPECT_EQ(Books(*screen), 100000u);
    EXPECT_EQ(screen->tableViewController()->tableView()->NumberOfRows(0), 100000);
    EXPECT_EQ(screen->tableViewController()->totalBooks(), INT_MAX);
    EXPECT_EQ(Prompt(*screen), "");
}

} // namespace ORVIA_UNITY_ID
