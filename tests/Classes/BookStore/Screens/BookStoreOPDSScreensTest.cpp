#include "Classes/BookStore/Screens/BookStoreOPDSBookListViewController.h"
#include "Classes/BookStore/Screens/BookStoreOPDSNavgationViewController.h"
#include "Classes/BookStore/Screens/BookStoreOPDSPublicBookListViewController.h"

#include "Classes/BookStore/Screens/BookStoreHtmlsViewController.h"
#include "Classes/BookStore/Screens/BookStoreOPDSBookListBody.h"
#include "Classes/BookStore/Screens/BookStoreShuCangCell.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Controls/ImageView.h"
#include "support/images/ImageFileBuilder.h"
#include "support/store/StoreFeedScreens.h"

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// A 2 x 2 PNG, the thumbnail of the catalogue's entries.
std::string OpdsThumbnailPng()
{
    const testimage::Bytes png = testimage::EncodePNG(testimage::Checker(2, 2, 0xffff0000, 0xff00ff00));
    return std::string(png.begin(), png.end());
}

class OPDSScreensTest : public StoreFeedScreensFixture {
protected:
    void SetUp() override
    {
        StoreFeedScreensFixture::SetUp();
        BookStoreLoadedUserInfo::getCurrentLoadUserInfo().setHost(FromUTF8(site.Url("/cat/root.xml")));
    }
    // The catalogue opened on its root list, its feed read.
    BookStoreOPDSPublicBookListViewController& OpenCatalogue(const std::u16string& title = u"Static Shelf")
    {
        OpenStore(kStoreKindOPDS, title);
        Answered();
        auto* root = Top<BookStoreOPDSPublicBookListViewController>();
        EXPECT_NE(root, nullptr);
        return *root;
    }
    // A feed screen for the page at the path, pushed and read.
    BookStoreOPDSBookListViewController& OpenFeed(const std::string& path)
    {
        auto feed = BookStoreOPDSBookListViewController::initWithTitle(u"Fiction");
        feed->setStrUrl(FromUTF8(site.Url(path)));
        feed->setNavController(container.get());
        Tab()->Push(feed, false);
        Settle();
        Answered();
        return *feed;
    }
    static std::vector<std::string> Ids(const BookStoreBookMangerViewController& screen)
    {
        std::vector<std::string> ids;
        for (const auto& record : screen.tableViewController()->arrayBooks())
            ids.push_back(ToUTF8(record.strIdentifier().value_or(u"")));
        return ids;
    }
    int Asked(const std::string& path) const
    {
        int count = 0;
        for (const auto& target : site.Targets())
            count += target == path ? 1 : 0;
        return count;
    }
    // Pages of books b<from> to b<to - 1>.
    static std::vector<FeedEntry> Books(int from, int to)
    {
        std::vector<FeedEntry> books;
        for (int i = from; i < to; ++i)
            books.push_back(BookEntry("b" + std::to_string(i), "/files/b" + std::to_string(i) + ".epub"));
        return books;
    }
    // A pull of the get-more bar as the bar makes it.
    void Pull(BookStoreOPDSBookListViewController& feed)
    {
        if (!feed.hasMoreData())
            return;
        feed.beginDataSourceLoading(*feed.tableViewController()->refreshBar());
        Answered();
    }
};

// The tab: one, titled by the table, holding the root list titled with the
// shop's title, with the container's links.
TEST_F(OPDSScreensTest, TheCatalogueIsOneTab)
{
    site.SetPage("/cat/root.xml", FeedPage({BookEntry("b1", "/files/b1.epub")}).Xml());
    OpenCatalogue(u"My Catalogue");
    ASSERT_EQ(visit->arrayViewControllers().size(), 1u);
    auto* tab = dynamic_cast<BookStoreOPDSNavgationViewController*>(visit->arrayViewControllers()[0].get());
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->IsNavigationBarHidden());
    EXPECT_EQ(tab->TabBarItem()->title, CBundle::Main().LocalizedString(u"STRING_BOOKSTORE_OPDS_PUBLIC"));
    EXPECT_EQ(tab->navController(), container.get());
    auto* root = Top<BookStoreOPDSPublicBookListViewController>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->centerTitle().value_or(u""), u"My Catalogue");
    EXPECT_EQ(root->navController(), container.get());
    EXPECT_EQ(Asked("/cat/root.xml"), 1);
    // The header's back button leaves the shop.
    root->leftButtonClicked();
    Settle();
    EXPECT_EQ(container->TopViewController(), container->ViewControllers().front().get());
}

// The root list: a row per entry whatever its kind, thumbnails arriving
// later; HTML entries open their page, feeds their feed screen; books and
// entries whose link was dropped open nothing. Feeds and pages stay out of
// the second list.
TEST_F(OPDSScreensTest, EntryListRowsAndSelection)
{
    site.SetPage("/img/t.png", OpdsThumbnailPng());
    FeedEntry dropped = WebEntry("w2", "file:///etc/passwd");
    site.SetPage("/cat/root.xml", FeedPage({NavigationEntry("n1", "fiction.xml"), WebEntry("w1", "/about.html"),
                                            BookEntry("b1", "/files/b1.epub", "/img/t.png"), dropped})
                                      .Xml());
    BookStoreOPDSPublicBookListViewController& root = OpenCatalogue();
    EXPECT_EQ(Ids(root), (std::vector<std::string>{"n1", "w1", "b1", "w2"}));
    EXPECT_EQ(root.tableViewController()->arrayBookSets().size(), 2u) << "the book and the entry without link";
    EXPECT_FALSE(root.visitFailed());
    CTableView& table = *root.tableViewController()->tableView();
    ASSERT_EQ(root.NumberOfRows(table, 0), 4);
    auto cell = std::dynamic_pointer_cast<BookStoreShuCangCell>(root.CellForRow(table, CIndexPath{0, 2}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(ToUTF8(cell->TextLabel().Text()), "Book b1");
    EXPECT_EQ(ToUTF8(cell->DetailTextLabel()->Text()), "A book");
    EXPECT_EQ(cell->accessory, ETableViewCellAccessory::kDisclosureIndicator);
    Answered();
    EXPECT_EQ(cell->ImageView().Image().PixelWidth(), 2) << "shown when it came";
    // The entry keeps its thumbnail: rows filled again ask nothing.
    root.CellForRow(table, CIndexPath{0, 2});
    root.CellForRow(table, CIndexPath{0, 2});
    Answered();
    EXPECT_EQ(Asked("/img/t.png"), 1);
    EXPECT_EQ(root.HeightForRow(table, CIndexPath{0, 0}), 60);

    root.DidSelectRow(table, CIndexPath{0, 2});
    root.DidSelectRow(table, CIndexPath{0, 3});
    EXPECT_EQ(Tab()->ViewControllers().size(), 1u) << "a book and a dropped link open nothing";

    root.DidSelectRow(table, CIndexPath{0, 1});
    auto* page = Top<BookStoreHtmlsViewController>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->webRequestUrl(), FromUTF8(site.Url("/about.html")));
    EXPECT_EQ(ToUTF8(page->Title()), "Page w1");
    Tab()->Pop(false);
    Settle();

    site.SetPage("/cat/fiction.xml", FeedPage({BookEntry("b9", "/files/b9.epub")}).Xml());
    root.DidSelectRow(table, CIndexPath{0, 0});
    Answered();
    auto* feed = Top<BookStoreOPDSBookListViewController>();
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->strUrl(), FromUTF8(site.Url("/cat/fiction.xml")));
    EXPECT_EQ(feed->centerTitle().value_or(u""), u"Feed n1");
    EXPECT_EQ(feed->navController(), container.get());
    EXPECT_EQ(Ids(*feed), std::vector<std::string>{"b9"});
    // Its back button goes one level back, not out of the shop.
    feed->leftButtonClicked();
    Settle();
    EXPECT_EQ(Tab()->TopViewController(), &root);
    EXPECT_EQ(container->TopViewController(), visit.get());
}

// A catalogue whose root holds only books lists them as plain rows.
TEST_F(OPDSScreensTest, RootOfBooksIsPlainRows)
{
    site.SetPage("/cat/root.xml", FeedPage(Books(0, 3)).Xml());
    BookStoreOPDSPublicBookListViewController& root = OpenCatalogue();
    CTableView& table = *root.tableViewController()->tableView();
    ASSERT_EQ(root.NumberOfRows(table, 0), 3);
    EXPECT_NE(std::dynamic_pointer_cast<BookStoreShuCangCell>(root.CellForRow(table, CIndexPath{0, 0})), nullptr);
    root.DidSelectRow(table, CIndexPath{0, 0});
    EXPECT_EQ(Tab()->ViewControllers().size(), 1u);
}

// 45 results at 20 a page are three pages: two pulls load pages 2 and 3,
// then the bar hides and a further pull asks nothing.
TEST_F(OPDSScreensTest, PagingByTheOpenSearchCount)
{
    site.SetPage("/root.xml", "");
    site.SetPage("/cat/f1.xml", FeedPage(Books(0, 20), "f2.xml", 45).Xml());
    site.SetPage("/cat/f2.xml", FeedPage(Books(20, 40), "f3.xml", 45).Xml());
    site.SetPage("/cat/f3.xml", FeedPage(Books(40, 45), "", 45).Xml());
    site.SetPage("/cat/root.xml", FeedPage().Xml());
    OpenCatalogue();
    BookStoreOPDSBookListViewController& feed = OpenFeed("/cat/f1.xml");
    EXPECT_EQ(feed.pageNoCount(), 3);
    EXPECT_EQ(feed.currentPageNo(), 1);
    EXPECT_EQ(Ids(feed).size(), 20u);
    EXPECT_TRUE(feed.hasMoreData());
    Pull(feed);
    EXPECT_EQ(feed.currentPageNo(), 2);
    EXPECT_EQ(Ids(feed).size(), 40u);
    EXPECT_FALSE(feed.tableViewController()->loading()) << "the page's count ended the pull";
    Pull(feed);
    EXPECT_EQ(feed.currentPageNo(), 3);
    ASSERT_EQ(Ids(feed).size(), 45u);
    EXPECT_EQ(Ids(feed).front(), "b0");
    EXPECT_EQ(Ids(feed).back(), "b44");
    EXPECT_FALSE(feed.hasMoreData());
    EXPECT_TRUE(feed.tableViewController()->refreshBar()->IsHidden());
    site.ClearRequests();
    feed.loadTask();
    Answered();
    EXPECT_TRUE(site.Targets().empty());
    EXPECT_EQ(Ids(feed).size(), 45u);
}

// A failed page leaves the page number (the bar stays); the next pull asks
// the same link and the list gets the page once.
TEST_F(OPDSScreensTest, AFailedPageIsAskedAgain)
{
    site.SetPage("/cat/root.xml", FeedPage().Xml());
    site.SetPage("/cat/f1.xml", FeedPage(Books(0, 20), "f2.xml", 40).Xml());
    site.SetPage("/cat/f2.xml", "gone", 500);
    OpenCatalogue();
    BookStoreOPDSBookListViewController& feed = OpenFeed("/cat/f1.xml");
    Pull(feed);
    EXPECT_TRUE(feed.visitFailed());
    EXPECT_EQ(feed.currentPageNo(), 1);
    EXPECT_TRUE(feed.hasMoreData());
    EXPECT_FALSE(feed.tableViewController()->loading());
    EXPECT_FALSE(feed.errorView()->IsHidden()) << "the network prompt";
    EXPECT_EQ(Ids(feed).size(), 20u) << "the records stay";
    site.SetPage("/cat/f2.xml", FeedPage(Books(20, 40), "", 40).Xml());
    site.ClearRequests();
    Pull(feed);
    EXPECT_EQ(site.Targets(), std::vector<std::string>{"/cat/f2.xml"});
    EXPECT_EQ(feed.currentPageNo(), 2);
    EXPECT_EQ(Ids(feed).size(), 40u);
    EXPECT_FALSE(feed.visitFailed());
}

// Next links that point back at pages already read, or pages without
// one, end the list whatever the count says: nothing is read twice.
TEST_F(OPDSScreensTest, LoopingAndMissingNextLinksEndTheList)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, FeedPage>> pages;
        size_t entries;
    };
    const Case cases[] = {
        {"a page linking to itself", {{"/cat/a.xml", FeedPage(Books(0, 2), "a.xml", 100, 2)}}, 2},
        {"two pages linking to each other",
         {{"/cat/a.xml", FeedPage(Books(0, 2), "b.xml", 100, 2)},
          {"/cat/b.xml", FeedPage(Books(2, 4), "a.xml", 100, 2)}},
         4},
        {"a middle page without next",
         {{"/cat/a.xml", FeedPage(Books(0, 2), "b.xml", 100, 2)}, {"/cat/b.xml", FeedPage(Books(2, 4), "", 100, 2)}},
         4},
    };
    site.SetPage("/cat/root.xml", FeedPage().Xml());
    OpenCatalogue();
    for (const Case& c : cases) {
        for (const auto& [path, page] : c.pages)
            site.SetPage(path, page.Xml());
        site.ClearRequests();
        BookStoreOPDSBookListViewController& feed = OpenFeed("/cat/a.xml");
        for (int pull = 0; pull < 5; ++pull) {
            feed.loadTask();
            Answered();
        }
        EXPECT_EQ(Ids(feed).size(), c.entries) << c.name;
        EXPECT_FALSE(feed.hasMoreData()) << c.name;
        for (const auto& [path, page] : c.pages)
            EXPECT_EQ(Asked(path), 1) << c.name << " " << path;
        Tab()->Pop(false);
        Settle();
    }
}

// A feed whose first entries are feeds turns to book cells at its first
// book; its feeds are laid out as book cells too. A phone has one body a
// row, a tablet two (the second hidden on an odd last row), each with the
// entry's downloaded state.
TEST_F(OPDSScreensTest, BookModeLayoutOnBothDevices)
{
    library->paths[u"b1"] = u"/books/b1.epub";
    const std::vector<FeedEntry> entries = {NavigationEntry("n0", "n0.xml"), BookEntry("b1", "/files/b1.epub"),
                                            BookEntry("b2", "/files/b2.epub")};
    site.SetPage("/cat/root.xml", FeedPage().Xml());
    site.SetPage("/cat/mixed.xml", FeedPage(entries).Xml());
    for (EDeviceProfile device : {EDeviceProfile::kPhone, EDeviceProfile::kTablet}) {
        UseDevice(device);
        const bool tablet = device == EDeviceProfile::kTablet;
        OpenCatalogue();
        BookStoreOPDSBookListViewController& feed = OpenFeed("/cat/mixed.xml");
        ASSERT_TRUE(feed.isBookList());
        EXPECT_EQ(feed.getClass(), std::string("opds"));
        CTableView& table = *feed.tableViewController()->tableView();
        EXPECT_EQ(feed.NumberOfRows(table, 0), tablet ? 2 : 3);
        EXPECT_EQ(feed.HeightForRow(table, CIndexPath{0, 0}), tablet ? 150 : 128);
        auto first = feed.CellForRow(table, CIndexPath{0, 0});
        auto* body = dynamic_cast<BookStoreOPDSBookListBody*>(first->ViewWithTag(11));
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(ToUTF8(body->bookInfo()->strIdentifier.value_or(u"")), "n0") << "the feed as a book cell";
        EXPECT_EQ(body->buttonReadShowStatus, 1);
        if (tablet) {
            auto* right = dynamic_cast<BookStoreOPDSBookListBody*>(first->ViewWithTag(12));
            ASSERT_NE(right, nullptr);
            EXPECT_FALSE(right->IsHidden());
            EXPECT_EQ(ToUTF8(right->bookInfo()->strIdentifier.value_or(u"")), "b1");
            EXPECT_EQ(right->buttonReadShowStatus, 2) << "in the library";
            EXPECT_EQ(right->strBookPath, u"/books/b1.epub");
            EXPECT_EQ(right->Frame().origin.x, std::floor(table.Bounds().size.width / 2));
            auto last = feed.CellForRow(table, CIndexPath{0, 1});
            EXPECT_TRUE(last->ViewWithTag(12)->IsHidden()) << "no fourth entry";
            EXPECT_FALSE(last->ViewWithTag(11)->IsHidden());
        } else {
            auto second = feed.CellForRow(table, CIndexPath{0, 1});
            auto* book = dynamic_cast<BookStoreOPDSBookListBody*>(second->ViewWithTag(11));
            ASSERT_NE(book, nullptr);
            EXPECT_EQ(book->buttonReadShowStatus, 2);
            EXPECT_TRUE(book->iphoneBody);
            EXPECT_TRUE(book->bgcolorDefault) << "odd rows";
        }
        container->PopToRoot(false);
        Settle();
    }
}

// "finishDownLoadBook" and "deleteBook" move the first entry of the book
// (the library says where its file is); a feed still in entry mode
// ignores both.
TEST_F(OPDSScreensTest, DownloadedStateFollowsTheLibrary)
{
    site.SetPage("/cat/root.xml", FeedPage().Xml());
    site.SetPage("/cat/books.xml", FeedPage({BookEntry("twin", "/files/a.epub"), BookEntry("twin", "/files/b.epub"),
                                             BookEntry("other", "/files/c.epub")})
                                       .Xml());
    site.SetPage("/cat/feeds.xml", FeedPage({NavigationEntry("twin", "x.xml")}).Xml());
    OpenCatalogue();
    BookStoreOPDSBookListViewController& books = OpenFeed("/cat/books.xml");
    const auto post = [](const char16_t* name, const std::u16string& id) {
        CNotificationCenter::Default().Post(CNotification{name, nullptr, CValue::Text(id), CValue()});
    };
    library->paths[u"twin"] = u"/books/twin.epub";
    post(u"finishDownLoadBook", u"twin");
    EXPECT_TRUE(books.itemAt(0)->bookExist);
    EXPECT_EQ(books.itemAt(0)->strBookPath.value_or(u""), u"/books/twin.epub");
    EXPECT_FALSE(books.itemAt(1)->bookExist) << "only the first";
    post(u"finishDownLoadBook", u"nobody");
    EXPECT_FALSE(books.itemAt(2)->bookExist);
    library->paths.clear();
    post(u"deleteBook", u"twin");
    EXPECT_FALSE(books.itemAt(0)->bookExist);

    BookStoreOPDSBookListViewController& feeds = OpenFeed("/cat/feeds.xml");
    ASSERT_FALSE(feeds.isBookList());
    library->paths[u"twin"] = u"/books/twin.epub";
    post(u"finishDownLoadBook", u"twin");
    EXPECT_FALSE(feeds.itemAt(0)->bookExist) << "entry mode";
}

// An unreachable catalogue shows the network prompt and asks again when
// the list appears again.
TEST_F(OPDSScreensTest, AFailedRootIsAskedAgainOnAppearing)
{
    site.SetPage("/cat/root.xml", "down", 503);
    BookStoreOPDSPublicBookListViewController& root = OpenCatalogue();
    EXPECT_TRUE(root.visitFailed());
    EXPECT_FALSE(root.errorView()->IsHidden());
    site.SetPage("/cat/root.xml", FeedPage(Books(0, 1)).Xml());
    root.ViewDidAppear(false);
    Answered();
    EXPECT_FALSE(root.visitFailed());
    EXPECT_EQ(Ids(root), std::vector<std::string>{"b0"});
    site.ClearRequests();
    root.ViewDidAppear(false);
    Answered();
    EXPECT_TRUE(site.Targets().empty()) << "read already";
}

} // namespace
} // namespace ORVIA_UNITY_ID
