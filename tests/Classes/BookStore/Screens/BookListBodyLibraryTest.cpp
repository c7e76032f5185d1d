// Store books downloaded from their rows through the process's queue into
// the library model, against a store site on 127.0.0.1: an OPDS, a Shucang
// and a Cloud book, started back to back while the Cloud book still waits
// for its answer, each join the library under its own store title, author
// and publisher, and each row turns to reading it.
#include "Classes/AppShell/Global/ORServices.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/BookStore/Screens/BookStoreOPDSBookListBody.h"
#include "Classes/BookStore/Screens/BookStoreShucangBookListBody.h"
#include "Classes/BookStore/Screens/CloudBookListBody.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Views/Controls/Button.h"
#include "support/store/StoreSite.h"
#include "support/views/LibraryModelFixture.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Hands the queue's calls on to the fixture's library model. It keeps only a reference, so the
// queue has to let go of this shelf before the model is torn down.
struct ModelShelf : IBookStoreLibrary {
    explicit ModelShelf(BookSrcData& m) : model(m) {}
    bool addDownloadBook(const std::u16string& path) override { return model.addDownloadBook(path); }
    void didSelectGroupTableViewController(int32_t, const std::u16string&) override {}
    std::u16string getDownloadBook(const std::u16string& identifier) override
    {
        return model.getDownloadBook(identifier);
    }
    BookSrcData& model;
};

class BookListBodyLibraryTest : public LibraryModelFixture {
protected:
    // Members are built in the order they are declared: clock, loop, site. The comma expression
    // installs the loop as the main one just before the site is constructed with it, so moving
    // these fields would break the start-up.
    BookListBodyLibraryTest() : loop(clock), site((SetMainRunLoop(&loop), loop)) {}
    // A destructor's body runs before the members go, so the main loop pointer is cleared while
    // the loop still exists.
    ~BookListBodyLibraryTest() override { SetMainRunLoop(nullptr); }
    static void SetUpTestSuite()
    {
        CHttpClientConfig config;
        config.loopbackOnly = true;
        CHttpClient::SetSharedConfig(config);
    }
    void SetUp() override
    {
        LibraryModelFixture::SetUp();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(site.Started());
        const std::string services = folder.Join("Services.plist");
        ASSERT_TRUE(site.WriteServicesFile(services));
        ASSERT_TRUE(ORServices::setServicesFile(services));
        // The files name nothing of their own: the store's values stay.
        Script().title = u"";
        Script().author = u"";
        Script().publisher = u"";
        Open();
        // The shelf is made after Open() because it binds to the model at once; the scripted texts
        // above are set before it.
        shelf = std::make_shared<ModelShelf>(Model());
        queue.clearAll();
        queue.setLibrary(shelf);
    }
    void TearDown() override
    {
        // The order matters: the downloads go first, then the queue's hold on the shelf, and last
        // the model that the shelf refers to.
        queue.clearAll();
        queue.setLibrary(nullptr);
        ORServices::setServicesFile({});
        LibraryModelFixture::TearDown();
    }
    static std::shared_ptr<CustomStoreItemInformation> Entry(const std::u16string& id, const std::u16string& title,
                                                             const std::string& url)
    {
        auto item = std::make_shared<CustomStoreItemInformation>();
        item->strIdentifier = id;
        item->strTitle = title;
        item->strAuthor = title + u" author";
        // Type 7 files the book under TXT in this test; the Shucang entry is changed to 4 and ends
        // up under PDF.
        item->itemtype = 7;
        item->strUrl = FromUTF8(url);
        return item;
    }
    template <class Body, class Record>
    std::shared_ptr<Body> Row(const std::shared_ptr<Record>& record)
    {
        auto body = Body::Create(MakeRect(0, 0, 320, 128));
        body->iphoneBody = true;
        // The record is set before the layout, which fills the subviews from it.
        body->setBookInfo(record);
        body->initLayout();
        return body;
    }
    std::string Stored(const std::string& relative)
    {
        // Looks the record up by the full path under the caches folder. A missing record gives
        // "none", while a missing field gives "-", so an entry without a publisher reads "OPDS
        // title/OPDS title author/-".
        const std::shared_ptr<BookBaseFullInfo> record =
            Record(FromUTF8(ORGloble::getCachesPath() + "/OnlineShop/" + relative));
        if (!record)
            return "none";
        return ToUTF8(record->title().value_or(u"-")) + "/" + ToUTF8(record->author().value_or(u"-")) + "/" +
               ToUTF8(record->publisher().value_or(u"-"));
    }

    CSystemClock clock;
    CRunLoop loop;
    StoreSite site;
    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    std::shared_ptr<ModelShelf> shelf;
};

TEST_F(BookListBodyLibraryTest, BooksStartedBackToBackJoinTheLibraryWithTheirOwnValues)
{
    site.SetPage("/f/op1.txt", "an OPDS book");
    site.SetPage("/f/sh1.pdf", "%PDF-1.4 a Shucang book");
    site.SetApiAnswer("/cloud/bookstore/api.do", "download",
                      "<D><Return Code=\"0\"/><DownloadUrl>files/cl1.txt</DownloadUrl><FileType>TXT</FileType></D>");
    // The answer names a relative address, files/cl1.txt, which is fetched below the login host.
    // That host ends in /cloud, so the page has to be served at /cloud/files/cl1.txt.
    site.SetPage("/cloud/files/cl1.txt", "a Cloud book");
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    login.setHost(FromUTF8(site.Url("/cloud")));
    login.setToken(u"tok");

    auto cloudBook = std::make_shared<CloudBookInformation>();
    cloudBook->strIdentifier = u"cl1";
    cloudBook->strBookId = u"ub1";
    cloudBook->strTitle = u"Cloud title";
    cloudBook->strCreator = u"Cloud author";
    cloudBook->strPublisher = u"Cloud press";
    auto cloud = Row<CloudBookListBody>(cloudBook);
    auto opdsEntry = Entry(u"op1", u"OPDS title", site.Url("/f/op1.txt"));
    auto opds = Row<BookStoreOPDSBookListBody>(opdsEntry);
    // The site serves no TXT books.
    auto shucangEntry = Entry(u"sh1", u"Shucang title", site.Url("/f/sh1.pdf"));
    shucangEntry->itemtype = 4;
    auto shucang = Row<BookStoreShucangBookListBody>(shucangEntry);

    // The Cloud book waits for its answer while the other two start.
    cloud->actionButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    opds->actionButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    shucang->actionButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    // The loop has not been run since the taps, so it is the tap itself that hides the button, not
    // an answer from the site.
    for (BookListBody* body : {static_cast<BookListBody*>(cloud.get()), static_cast<BookListBody*>(opds.get()),
                               static_cast<BookListBody*>(shucang.get())})
        EXPECT_TRUE(body->actionButton()->IsHidden());

    // The downloads may end in any order, so the wait is for all three rows and nothing is checked
    // between them.
    ASSERT_TRUE(loop.RunUntil(
        [&] {
            return cloud->buttonReadShowStatus == BookListBody::kStateRead &&
                   opds->buttonReadShowStatus == BookListBody::kStateRead &&
                   shucang->buttonReadShowStatus == BookListBody::kStateRead;
        },
        20));
    // Each line pairs a file with its own store's texts; values taken from the wrong download
    // would show up here as another book's title.
    EXPECT_EQ(Stored("Cloud/Books/TXT/cl1.txt"), "Cloud title/Cloud author/Cloud press");
    EXPECT_EQ(Stored("OPDS/Books/TXT/op1.txt"), "OPDS title/OPDS title author/-");
    EXPECT_EQ(Stored("Shucang/Books/PDF/sh1.pdf"), "Shucang title/Shucang title author/-");
    // Finished downloads leave the queue's list of started ones.
    EXPECT_TRUE(queue.startedIdentifiers().empty());
    EXPECT_TRUE(opdsEntry->bookExist);
    // Each row reads its book from where the library keeps it.
    const std::string caches = ORGloble::getCachesPath();
    EXPECT_EQ(ToUTF8(cloud->strBookPath), caches + "/OnlineShop/Cloud/Books/TXT/cl1.txt");
    EXPECT_EQ(ToUTF8(opds->strBookPath), caches + "/OnlineShop/OPDS/Books/TXT/op1.txt");
    EXPECT_EQ(ToUTF8(shucangEntry->strBookPath.value_or(u"")), caches + "/OnlineShop/Shucang/Books/PDF/sh1.pdf");
    EXPECT_TRUE(shucangEntry->bookExist);
}

} // namespace
} // namespace ORVIA_UNITY_ID
