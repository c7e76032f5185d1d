/*
 * Drives an OPDS store cell and the book detail it opens, and checks that the two stay in step on
 * record, button, progress and download. The fixture serves a root feed and opens the store on it;
 * a test then makes a record with Item, lays it out with MakeCell and usually taps it with Open,
 * which hands back the pushed detail. Cell and detail meet in one download queue, where a download
 * is looked up by the record's identifier. Requests to open a book end in DetailContainer, which
 * only notes them. The last test calls makeForCell directly, without any navigation.
 */
#include "Classes/BookStore/Screens/BookStoreCustomBookDetailViewController.h"
#include "Classes/BookStore/Screens/BookStoreOPDSBookDetailViewController.h"
#include "Classes/BookStore/Screens/BookStoreShucangBookDetailViewController.h"

#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookStore/Screens/BookStoreOPDSBookListBody.h"
#include "Classes/BookStore/Screens/BookStoreOPDSBookListViewController.h"
#include "Classes/BookStore/Screens/BookStoreShucangBookListBody.h"
#include "Classes/BookStore/Screens/BookStoreShucangBookListViewController.h"
#include "support/images/ImageFileBuilder.h"
#include "support/store/StoreFeedScreens.h"
#include "support/store/TestDownload.h"

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Makes a repeatable byte stream, so a test can serve a book and later call this again with the
// same size to compare the saved file, without keeping a copy.
std::string DetailBookBytes(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 4051;
    for (char& c : bytes) {
        // Unsigned arithmetic wraps at 32 bits, which the sequence relies on. From the seed 4051
        // the first step gives 3461927702, whose top byte, 206 (0xCE), becomes the first
        // character.
        x = x * 1664525 + 1013904223;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// The picture is square, and its width serves as its fingerprint: tests give different sources
// different widths (4 for the cell's cover, 6 for the fetched one) and then read PixelWidth to
// tell which one is shown.
std::string DetailPng(int width)
{
    const testimage::Bytes png = testimage::EncodePNG(testimage::Checker(width, width, 0xff0000ff, 0xffffffff));
    return std::string(png.begin(), png.end());
}

// Records what the container is asked to do.
class DetailContainer final : public BookStoreNavigationViewControllerBackDelegate {
public:
    void flipsideViewControllerDidFinish() override { calls.push_back("close"); }
    void flipsideViewControllerStartLoading() override {}
    // The path is kept in the entry, so one string comparison checks both that a book was opened
    // and which one.
    void openBookfromPath(const std::u16string& path) override { calls.push_back("open " + ToUTF8(path)); }
    std::vector<std::string> calls;
};

// Holds the cell and its detail by shared pointer, so a test may still compare addresses or read
// state after the detail has left the tab. The container is declared before the cell that gets its
// raw pointer, so it is destroyed after the fixture's hold on that cell.
class CustomDetailTest : public StoreFeedScreensFixture {
protected:
    void SetUp() override
    {
        StoreFeedScreensFixture::SetUp();
        // The host and its page are put in place before OpenStore, so the catalogue has a feed to
        // load when the store opens.
        BookStoreLoadedUserInfo::getCurrentLoadUserInfo().setHost(FromUTF8(site.Url("/cat/root.xml")));
        site.SetPage("/cat/root.xml", FeedPage().Xml());
        OpenStore(kStoreKindOPDS, u"Shelf");
        Answered();
    }
    void TearDown() override
    {
        detail.reset();
        body.reset();
        // The queue is a shared object that outlives the fixture; a download left in it would
        // still be there for the next test.
        queue.clearAll();
        StoreFeedScreensFixture::TearDown();
    }
    // An OPDS book cell laid out as a list lays it out, in the catalogue's tab.
    void MakeCell(std::shared_ptr<CustomStoreItemInformation> item, int state = 1)
    {
        body = BookStoreOPDSBookListBody::Create(MakeRect(0, 0, 320, 128));
        body->setBookInfo(std::move(item));
        // The state is set before initLayout. In these tests 1 makes the detail's button start a
        // download, while 2 gives it the reading title and makes it open the book.
        body->buttonReadShowStatus = state;
        body->iphoneBody = true;
        body->setNavController(Tab());
        body->setNavDelegate(&container);
        body->initLayout();
    }
    static std::shared_ptr<CustomStoreItemInformation> Item(const std::string& id)
    {
        auto item = std::make_shared<CustomStoreItemInformation>();
        item->strIdentifier = FromUTF8(id);
        item->strTitle = u"Title " + FromUTF8(id);
        item->strAuthor = u"Author";
        // Kind 5 is the one that leads to a book detail; the last test shows 2 leading to a feed
        // list and 3 to a web page.
        item->itemtype = 5;
        return item;
    }
    // The cell's tap: the detail pushed on the tab.
    BookStoreOPDSBookDetailViewController& Open()
    {
        body->actionDetail();
        Settle();
        // Takes the last controller on the tab's stack, so it must run after Settle. The cast
        // gives null if something other than an OPDS detail was pushed.
        detail = std::dynamic_pointer_cast<BookStoreOPDSBookDetailViewController>(Tab()->ViewControllers().back());
        EXPECT_NE(detail, nullptr);
        return *detail;
    }
    // The fixture's reference is dropped only after the pop has settled, so the detail is still
    // alive while it closes.
    void Close()
    {
        Tab()->PopToRoot(false);
        Settle();
        detail.reset();
    }
    // A missing view counts as not shown, so an EXPECT_FALSE on this accepts both a hidden view
    // and a null one.
    bool Shown(CView* view) const { return view && !view->IsHidden(); }

    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    DetailContainer container;
    std::shared_ptr<BookStoreOPDSBookListBody> body;
    std::shared_ptr<BookStoreOPDSBookDetailViewController> detail;
};

// The cell's tap opens the detail with the cell's record; the fields, the
// button for the cell's state; an entry without content hides the abstract,
// without cover address shows the cell's cover; links list and open feeds.
TEST_F(CustomDetailTest, OpensWithTheCellsRecord)
{
    auto item = Item("b1");
    item->strUrl = FromUTF8(site.Url("/files/b1.epub"));
    auto link = std::make_shared<CustomStoreLinkInformation>();
    link->strTitle = u"More by the author";
    link->strUrl = FromUTF8(site.Url("/cat/author.xml"));
    item->arrayLinks.push_back(link);
    MakeCell(item, 2);
    // The record has no cover address, so the 4-pixel picture set here is the only source for the
    // width checked below.
    body->bookCover()->SetImage(CImage::FromData(DetailPng(4).data(), DetailPng(4).size()));
    BookStoreOPDSBookDetailViewController& shown = Open();
    EXPECT_EQ(shown.bookBody(), body);
    EXPECT_EQ(shown.strIdentifier(), u"b1");
    EXPECT_EQ(shown.strUrl(), FromUTF8(site.Url("/files/b1.epub")));
    EXPECT_EQ(shown.filetype(), 5);
    EXPECT_EQ(ToUTF8(shown.labelTitle()->Text()), "Title b1");
    EXPECT_EQ(ToUTF8(shown.labelCreator()->Text()), "Author");
    EXPECT_EQ(shown.labelFormat()->Text(), body->bookPublish()->Text());
    EXPECT_EQ(shown.buttonReadShowStatus(), 2);
    EXPECT_EQ(shown.actionButton()->CurrentTitle(), CBundle::Main().LocalizedString(u"BOOK_STORE_READING"));
    EXPECT_TRUE(Shown(shown.actionButton()));
    EXPECT_FALSE(Shown(shown.progressDownload()));
    EXPECT_FALSE(Shown(shown.webAbstract())) << "no content";
    EXPECT_EQ(shown.imageCover()->Image().PixelWidth(), 4) << "the cell's cover";
    EXPECT_EQ(shown.netSession(), nullptr) << "nothing fetched";
    ASSERT_EQ(shown.arrayLinks().size(), 1u);
    EXPECT_EQ(shown.NumberOfRows(*shown.tableLink(), 0), 1);
    EXPECT_EQ(shown.TitleForHeader(*shown.tableLink(), 0), u"") << "phones show no header";

    site.SetPage("/cat/author.xml", FeedPage({BookEntry("b2", "/files/b2.epub")}).Xml());
    shown.DidSelectRow(*shown.tableLink(), CIndexPath{0, 0});
    Answered();
    auto* feed = Top<BookStoreOPDSBookListViewController>();
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->strUrl(), FromUTF8(site.Url("/cat/author.xml")));
    EXPECT_EQ(feed->centerTitle().value_or(u""), u"More by the author");
}

// With content the abstract shows; with a cover address the cover is
// fetched (junk gives the default cover).
TEST_F(CustomDetailTest, ContentAndCoverAddress)
{
    site.SetPage("/img/c.png", DetailPng(6));
    site.SetPage("/img/junk.png", "not a picture");
    // A width of -1 means the default cover is expected; its real width is read from the bundled
    // image instead of being written here.
    struct Case {
        const char* cover;
        int width;
    };
    for (const Case c : {Case{"/img/c.png", 6}, Case{"/img/junk.png", -1}}) {
        auto item = Item("b1");
        item->strContent = u"<p>A <b>good</b> book</p>";
        item->strCoverUrl = FromUTF8(site.Url(c.cover));
        MakeCell(item);
        BookStoreOPDSBookDetailViewController& shown = Open();
        EXPECT_TRUE(Shown(shown.webAbstract()));
        ASSERT_NE(shown.netSession(), nullptr) << c.cover;
        Answered();
        const int expected = c.width > 0 ? c.width : CImage::Named("bookstore_defaultcover.png").PixelWidth();
        EXPECT_EQ(shown.imageCover()->Image().PixelWidth(), expected) << c.cover;
        EXPECT_FALSE(Shown(shown.activityIndicator()));
        // Going back to the root lets the next pass push a fresh detail for its own cell.
        Close();
    }
}

// A download from the detail: the button gives way to the bar on both, the
// detail stays; the book joins the library under its own title, its cover
// written beside it, and both turn to "read".
TEST_F(CustomDetailTest, DownloadsFromTheDetail)
{
    site.SetPage("/files/b1.epub", DetailBookBytes(200000));
    site.SetPage("/img/c.png", DetailPng(6));
    auto item = Item("b1");
    item->strUrl = FromUTF8(site.Url("/files/b1.epub"));
    item->strCoverUrl = FromUTF8(site.Url("/img/c.png"));
    MakeCell(item);
    BookStoreOPDSBookDetailViewController& shown = Open();
    // Lets the requests made on opening, the cover's among them, be answered before the download
    // starts.
    Answered();
    shown.onActionButton();
    EXPECT_FALSE(Shown(shown.actionButton()));
    EXPECT_TRUE(Shown(shown.progressDownload()));
    EXPECT_FALSE(Shown(body->actionButton()));
    EXPECT_TRUE(Shown(body->progressView()));
    EXPECT_EQ(shown.backStaus(), BookStoreBookDetailViewController::kBackDownloading);
    EXPECT_TRUE(queue.isLoading(u"b1"));
    // The book leaves the queue when its download ends; the assertion stops the test here if that
    // does not happen, since the checks below need the finished file.
    ASSERT_TRUE(RunUntil([&] { return !queue.isLoading(u"b1"); }));
    Settle();
    EXPECT_EQ(Tab()->TopViewController(), &shown) << "the detail stays";
    EXPECT_EQ(shown.buttonReadShowStatus(), 2);
    EXPECT_TRUE(Shown(shown.actionButton()));
    EXPECT_EQ(shown.actionButton()->CurrentTitle(), CBundle::Main().LocalizedString(u"BOOK_STORE_READING"));
    EXPECT_FALSE(Shown(shown.progressDownload()));
    ASSERT_FALSE(body->strBookPath.empty());
    EXPECT_EQ(ScratchFolder::ReadFile(ToUTF8(body->strBookPath)), DetailBookBytes(200000));
    ASSERT_FALSE(library->added.empty());
    const std::string cover = ScratchFolder::ReadFile(ToUTF8(BookSrcData::coverPathOfBook(body->strBookPath)));
    // The server sent a PNG, so JPEG start bytes show that the cover was converted on its way to
    // disk. A missing file that reads as empty fails the comparison too.
    EXPECT_EQ(cover.substr(0, 3), "\xff\xd8\xff") << "a JPEG cover beside the book";
}

// A download running when the detail opens: the bar with the cell's value
// and no button; progress reaches both; the detail closed hands the
// download back, the cell shows it and its end.
TEST_F(CustomDetailTest, ARunningDownloadIsFollowedAndHandedBack)
{
    auto item = Item("run1");
    MakeCell(item);
    // The download is queued under the same identifier as the record, which is how the cell and
    // the detail find it.
    CTestDownload download = CTestDownload::Add(queue, u"run1", 3, nullptr);
    ASSERT_TRUE(body->showProgressBar());
    body->progressView()->SetHidden(false);
    body->actionButton()->SetHidden(true);
    // The cell is put by hand into the look of a running download. The detail must open at this
    // 0.25, as no progress has been reported through the queue yet.
    body->progressView()->SetProgress(0.25);
    BookStoreOPDSBookDetailViewController& shown = Open();
    EXPECT_TRUE(Shown(shown.progressDownload()));
    EXPECT_FLOAT_EQ(shown.progressDownload()->Progress(), 0.25f);
    EXPECT_FALSE(Shown(shown.actionButton()));
    download.Progress(0.5f);
    EXPECT_FLOAT_EQ(shown.progressDownload()->Progress(), 0.5f);
    EXPECT_FLOAT_EQ(body->progressView()->Progress(), 0.5f);

    Close();
    EXPECT_TRUE(Shown(body->progressView()));
    EXPECT_FALSE(Shown(body->actionButton()));
    // With the detail gone, this step can reach the screen only through the cell, so a move from
    // 0.5 to 0.75 proves the hand-back.
    download.Progress(0.75f);
    EXPECT_FLOAT_EQ(body->progressView()->Progress(), 0.75f) << "the cell follows again";
}

// "Read" closes the detail first; the book opens once it has gone, with the
// cell's path.
TEST_F(CustomDetailTest, ReadOpensTheBookAfterTheDetailHasGone)
{
    MakeCell(Item("b1"), 2);
    body->strBookPath = u"/books/b1.epub";
    BookStoreOPDSBookDetailViewController& shown = Open();
    Tab()->ViewDidAppear(false);
    shown.onActionButton();
    EXPECT_EQ(shown.backStaus(), BookStoreBookDetailViewController::kBackOpenBook);
    EXPECT_TRUE(container.calls.empty()) << "not before it has gone";
    Settle();
    EXPECT_NE(Tab()->TopViewController(), &shown);
    // Comparing the whole list also proves that the book was opened once only and that no "close"
    // was recorded.
    EXPECT_EQ(container.calls, std::vector<std::string>{"open /books/b1.epub"});
    EXPECT_EQ(body->buttonReadShowStatus, 2);
}

// Feeds and pages laid out as book cells open what they link to; a link the
// readers dropped opens nothing; the Shucang cell opens the Shucang detail.
TEST_F(CustomDetailTest, WhatACellTapOpensByEntryKind)
{
    struct Case {
        int itemtype;
        const char* url;
        const char* opens;
    };
    // The "-" stands for a null result, meaning that the tap has nothing to open.
    const Case cases[] = {
        {2, "/cat/f.xml", "BookStoreOPDSBookListViewController"},
        {3, "/page.html", "BookStoreHtmlsViewController"},
        {2, "", "-"},
        {5, "/files/x.epub", "BookStoreOPDSBookDetailViewController"},
    };
    for (const Case& c : cases) {
        auto item = Item("e");
        item->itemtype = c.itemtype;
        if (*c.url)
            item->strUrl = FromUTF8(site.Url(c.url));
        MakeCell(item);
        // Only the controller is made, not pushed, so its class name is enough to tell which
        // screen was chosen.
        auto opened = BookStoreOPDSBookDetailViewController::makeForCell(*body);
        EXPECT_EQ(opened ? std::string(opened->ClassName()) : "-", c.opens) << c.itemtype << c.url;
    }
    // The record is built by the same Item helper, so the different detail class comes from the
    // Shucang types and not from the entry's data.
    auto shucang = BookStoreShucangBookListBody::Create(MakeRect(0, 0, 320, 128));
    shucang->setBookInfo(Item("s1"));
    auto opened = BookStoreShucangBookDetailViewController::makeForCell(*shucang);
    ASSERT_NE(opened, nullptr);
    EXPECT_STREQ(opened->ClassName(), "BookStoreShucangBookDetailViewController");
}

} // namespace
} // namespace ORVIA_UNITY_ID
