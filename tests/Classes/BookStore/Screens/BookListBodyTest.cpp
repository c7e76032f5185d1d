/*
 * Drives the store's book rows through taps, download events and answers from a local site, then
 * checks their views, records and queue entries. A row is made, given its record and then laid
 * out; the tests lay it out again after changing the record or the search. The effects of a tap
 * are checked at once, while network results need the main loop to run first. The download queue,
 * its library, the detail screen makers and the Cloud login state are shared by the whole process,
 * so the fixture or the test itself puts them back.
 */
#include "Classes/BookStore/Screens/BookListBody.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookStore/BookStoreBookTemporaryInfo.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/Screens/BookStoreCloudPayHtmlViewController.h"
#include "Classes/BookStore/Screens/BookStoreNavigationViewControllerBackDelegate.h"
#include "Classes/BookStore/Screens/BookStoreOPDSBookListBody.h"
#include "Classes/BookStore/Screens/BookStoreOrviaCloudBookMangerViewController.h"
#include "Classes/BookStore/Screens/BookStoreShucangBookListBody.h"
#include "Classes/BookStore/Screens/CloudBookListBody.h"
#include "Classes/BookStore/Screens/CloudLoginClickDelegate.h"
#include "Classes/BookStore/Screens/OrviaBookListBody.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/System/WebView.h"
#include "Platform/Views/Controls/ActivityIndicatorView.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Snapshot.h"
#include "support/images/ImageFileBuilder.h"
#include "support/store/StoreScreensFixture.h"
#include "support/store/TestDownload.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Keeps every path a row asks to open, so a test can count the openings as well as compare the
// path.
struct OpenedBooks : BookStoreNavigationViewControllerBackDelegate {
    std::vector<std::u16string> opened;
    void flipsideViewControllerDidFinish() override {}
    void flipsideViewControllerStartLoading() override {}
    void openBookfromPath(const std::u16string& path) override { opened.push_back(path); }
};

// Every test picture has the same two colours, so the tests tell pictures apart by their pixel
// size.
std::string PngOf(int width, int height)
{
    const testimage::Bytes bytes =
        testimage::EncodePNG(testimage::Checker(width, height, 0xFF336699u, 0xFFCC9933u), testimage::PngKind::kRGB);
    return std::string(bytes.begin(), bytes.end());
}

std::string JpegOf(int width, int height)
{
    const testimage::Bytes bytes = testimage::EncodeJPEG(testimage::Checker(width, height, 0xFF336699u, 0xFFCC9933u));
    return std::string(bytes.begin(), bytes.end());
}

// A PNG signature and header chunk claiming the size, and nothing more.
std::string PngHeaderOnly(uint32_t width, uint32_t height)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    // The length is given because the text starts with zero bytes: read as a plain C string it
    // would end at once and add nothing.
    png += std::string("\0\0\0\x0d", 4) + "IHDR";
    // PNG stores its numbers with the highest byte first: 20000 is 0x4E20 and is written as 00 00
    // 4E 20.
    for (uint32_t v : {width, height})
        for (int shift : {24, 16, 8, 0})
            png += static_cast<char>((v >> shift) & 0xFF);
    // Eight bits per channel, colour type 2 (RGB), then zero for compression, filter and
    // interlace. Four zero bytes follow in the place of the chunk's checksum.
    png += std::string("\x08\x02\0\0\0", 5);
    png += std::string(4, '\0');
    return png;
}

std::shared_ptr<CustomStoreItemInformation> Item(const std::u16string& id, const std::u16string& title,
                                                 const std::u16string& image = u"")
{
    auto item = std::make_shared<CustomStoreItemInformation>();
    item->strIdentifier = id;
    item->strTitle = title;
    item->strAuthor = u"Author of " + title;
    item->strImageUrl = image;
    item->itemtype = 5;
    // A placeholder address: the test that taps the download button puts the site's own address in
    // its place.
    item->strUrl = u"http://127.0.0.1:9/" + id + u".epub";
    return item;
}

std::shared_ptr<CloudBookInformation> CloudBook(const std::u16string& id, const std::u16string& title)
{
    auto book = std::make_shared<CloudBookInformation>();
    book->strIdentifier = id;
    // The two identifiers differ on purpose: a download is requested with this one (u-k1) and an
    // order with the plain one (k1), so the request shows which was sent.
    book->strBookId = u"u-" + id;
    book->strTitle = title;
    book->strCreator = u"Creator";
    book->strPublisher = u"Publisher";
    book->price = 12.5;
    return book;
}

// The library as the queue reaches it: the store values each record took.
struct TitleShelf : IBookStoreLibrary {
    std::vector<std::string> records;
    bool addDownloadBook(const std::u16string& path) override
    {
        // The waiting values are taken at the moment the file joins the library, which ties them
        // to this file and leaves the shared record empty for the next.
        const BookStoreBookTemporaryInfo::Values v = BookStoreBookTemporaryInfo::getBookTemporaryInfo().takeAll();
        // One line for each book, such as "o1.epub O title/Author of O title/-", where "-" stands
        // for a value that was absent.
        records.push_back(ToUTF8(BookSrcData::getFileNameByExt(path).value_or(u"")) + " " +
                          ToUTF8(v.title.value_or(u"-")) + "/" + ToUTF8(v.author.value_or(u"-")) + "/" +
                          ToUTF8(v.publisher.value_or(u"-")));
        return true;
    }
    void didSelectGroupTableViewController(int32_t, const std::u16string&) override {}
};

class BookListBodyTest : public StoreScreensFixture {
protected:
    void SetUp() override
    {
        StoreScreensFixture::SetUp();
        queue.clearAll();
        queue.setLibrary(shelf);
        // Values left here by an earlier test would otherwise be given to the first book this one
        // adds.
        BookStoreBookTemporaryInfo::getBookTemporaryInfo().resetBookTemporaryInfo();
    }
    void TearDown() override
    {
        queue.clearAll();
        queue.setLibrary(nullptr);
        // The makers are static and may capture a test's local variables by reference, so none may
        // stay registered once the test has returned.
        for (auto kind : {BookListBody::EDetailKind::kOrvia, BookListBody::EDetailKind::kCloud,
                          BookListBody::EDetailKind::kOPDS, BookListBody::EDetailKind::kShucang})
            BookListBody::setDetailScreenMaker(kind, nullptr);
        StoreScreensFixture::TearDown();
    }
    // Builds a row without a record and without laying it out. Whether it is a phone row is read
    // from the current device here, so a test has to choose its device before calling this.
    template <class Body>
    std::shared_ptr<Body> Make(double width = 320, double height = 128)
    {
        auto body = Body::Create(MakeRect(0, 0, width, height));
        body->iphoneBody = !CurrentDevice().IsTablet();
        body->setNavDelegate(&books);
        return body;
    }
    bool CoverSettled(BookListBody& body)
    {
        // The waiting indicator is hidden both when a picture arrives and when the cover fails, so
        // this says only that the request is over.
        return RunUntil([&] { return body.waittingView()->IsHidden(); });
    }
    static bool ShowsDefaultCover(BookListBody& body)
    {
        const CImage shown = body.bookCover()->Image();
        const CImage fallback = CImage::Named(BookListBody::kDefaultCoverName);
        // Compares sizes, not pixels, so a served picture must not have the default cover's size.
        // The highlight must be visible as well, and a missing image counts as no match.
        return shown && fallback && shown.PixelWidth() == fallback.PixelWidth() &&
               shown.PixelHeight() == fallback.PixelHeight() && !body.bookCoverHighlight()->IsHidden();
    }

    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    std::shared_ptr<TitleShelf> shelf = std::make_shared<TitleShelf>();
    OpenedBooks books;
};

TEST_F(BookListBodyTest, LaysOutByDeviceAndFirstLanguage)
{
    // The button's place depends on the device and on the first language only. English and
    // Japanese have widths of their own; French and Chinese share the remaining case, 63 wide and
    // 83 from the right edge.
    const struct {
        EDeviceProfile device;
        const char* language;
        double buttonX, buttonWidth;
    } cases[] = {
        {EDeviceProfile::kTablet, "en", 384 - 120, 100},   {EDeviceProfile::kPhone, "en", 320 - 83, 75},
        {EDeviceProfile::kTablet, "ja", 384 - 120, 100},   {EDeviceProfile::kPhone, "ja", 320 - 110, 100},
        {EDeviceProfile::kPhone, "zh-Hans", 320 - 83, 63}, {EDeviceProfile::kTablet, "fr", 384 - 83, 63},
    };
    for (const auto& c : cases) {
        CDeviceFacts facts = DeviceProfile(c.device);
        // English stands second in each list, so a layout that looked beyond the first entry would
        // give the French row the English button.
        facts.languages = {c.language, "en"};
        SetCurrentDevice(facts);
        const bool tablet = facts.IsTablet();
        const double W = tablet ? 384 : 320, H = tablet ? 150 : 128;
        // m is the distance from the row's bottom to the button's top and t is the top margin. On
        // a phone the button starts at 128 - 45 = 83 and is 45 - 15 = 30 high; on a tablet it
        // starts at 150 - 55 = 95 and is again 30 high.
        const double m = tablet ? 55 : 45, t = tablet ? 25 : 15;
        auto body = Make<BookStoreOPDSBookListBody>(W, H);
        body->setBookInfo(Item(u"id", u"Title"));
        body->initLayout();
        const std::string where = std::string(c.language) + (tablet ? " tablet" : " phone");
        EXPECT_EQ(body->actionButton()->Frame(), MakeRect(c.buttonX, H - m, c.buttonWidth, m - t)) << where;
        EXPECT_EQ(body->bookCover()->Frame(), MakeRect(20, t, 75, 100)) << where;
        EXPECT_EQ(body->bookTitle()->Frame(), MakeRect(105, tablet ? 30 : 20, W - 125, 25)) << where;
        EXPECT_EQ(body->bookAuthor()->Frame(), MakeRect(105, tablet ? 73 : 63, W - 123, 20)) << where;
        EXPECT_EQ(body->bookPublish()->Frame(), MakeRect(105, tablet ? 103 : 93, W - 188, 20)) << where;
        // The highlight reaches 2 beyond the cover at the left, top and bottom, and ends level
        // with it at the right: 18 + 77 = 20 + 75.
        EXPECT_EQ(body->bookCoverHighlight()->Frame(), MakeRect(18, t - 2, 77, 104)) << where;
        EXPECT_EQ(body->progressView()->Frame(), MakeRect(W - 83, H - m, 63, m - t)) << where;
        // The indicator is centred on the cover: 47.5 + 10 = 20 + 75 / 2 across, and t + 40 + 10 =
        // t + 50 down.
        EXPECT_EQ(body->waittingView()->Frame(), MakeRect(47.5, t + 40, 20, 20)) << where;
        EXPECT_EQ(body->clickView()->Frame(), MakeRect(0, 0, W, H)) << where;
    }
}

TEST_F(BookListBodyTest, ALayoutAgainReusesItsNineSubviewsAndOneAction)
{
    auto body = Make<BookStoreOPDSBookListBody>();
    body->setBookInfo(Item(u"a", u"First"));
    body->initLayout();
    std::vector<CView*> first;
    // The nine subviews carry the tags 1 to 9. Their addresses are kept, so the second layout can
    // be shown to reuse the same objects and not equal new ones.
    for (int tag = 1; tag <= 9; ++tag) {
        ASSERT_NE(body->ViewWithTag(tag), nullptr) << tag;
        first.push_back(body->ViewWithTag(tag));
    }
    // The count also catches an added view that has no tag, which the comparison by tag would
    // miss.
    const size_t count = body->Subviews().size();
    body->buttonReadShowStatus = BookListBody::kStateRead;
    body->strBookPath = u"/lib/a.epub";
    // State, path and background are changed between the layouts to show that the reused views
    // take on the new values.
    body->bgcolorDefault = true;
    body->setBookInfo(Item(u"b", u"Second"));
    body->initLayout();
    EXPECT_EQ(body->Subviews().size(), count);
    for (int tag = 1; tag <= 9; ++tag)
        EXPECT_EQ(body->ViewWithTag(tag), first[tag - 1]) << tag;
    EXPECT_EQ(body->bookTitle()->Text(), u"Second");
    EXPECT_EQ(ToBytes(*body->BackgroundColor()), (CColor255{250, 250, 250, 255}));
    // One tap opens the book once, however often the body was laid out.
    body->actionButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    // Comparing the whole list checks the count too: an action registered by both layouts would
    // open the path twice.
    EXPECT_EQ(books.opened, std::vector<std::u16string>{u"/lib/a.epub"});
}

TEST_F(BookListBodyTest, TheButtonShowsItsState)
{
    // Only the reading state turns the title grey and opens the book. The value 7 belongs to no
    // named state and acts like the not-in-library one: the button shows, but with no title of its
    // own.
    const struct {
        int state;
        const char16_t* key; // null: the title is left as it was
        bool grey;
        bool opens;
    } cases[] = {
        {BookListBody::kStateDownload, u"BOOK_STORE_DOWNLOAD", false, false},
        {BookListBody::kStateRead, u"BOOK_STORE_READING", true, true},
        {BookListBody::kStateBuy, u"STRING_BUY", false, false},
        {BookListBody::kStateNotInLibrary, nullptr, false, false},
        {7, nullptr, false, false},
    };
    for (const auto& c : cases) {
        // A new row for each case: on a reused one, the states that leave the title alone would
        // still show the previous case's words.
        auto body = Make<OrviaBookListBody>();
        auto record = std::make_shared<BookInformation>();
        record->strIdentifier = u"o1";
        record->strTitle = u"Library book";
        body->setBookInfo(record);
        body->buttonReadShowStatus = c.state;
        body->strBookPath = u"/lib/o1.velm";
        body->initLayout();
        CButton& button = *body->actionButton();
        EXPECT_FALSE(button.IsHidden()) << c.state;
        EXPECT_TRUE(body->progressView()->IsHidden()) << c.state;
        EXPECT_EQ(button.CurrentTitle(), c.key ? CBundle::Main().LocalizedString(c.key) : u"") << c.state;
        const CColor255 colour = ToBytes(button.CurrentTitleColor());
        const CColor255 expected = c.grey ? CColor255{68, 68, 68, 255} : CColor255{255, 128, 0, 255};
        EXPECT_EQ(colour, expected) << c.state;
        // The delegate is shared by all the cases, so the earlier openings are dropped before the
        // tap is counted.
        books.opened.clear();
        button.SendActionsForControlEvents(kControlEventTouchUpInside);
        EXPECT_EQ(books.opened.size(), c.opens ? 1u : 0u) << c.state;
        // A tap in this store changes no state, not even on a book to download or to buy.
        EXPECT_EQ(body->buttonReadShowStatus, c.state);
        EXPECT_TRUE(queue.startedIdentifiers().empty()) << "the library store starts no download";
    }
}

// The queue tells a body the events of every download it follows; a body
// acts on its own book's only, and one laid out for a book that downloads
// takes the download over.
TEST_F(BookListBodyTest, FollowsOnlyItsOwnBooksDownload)
{
    auto first = Make<BookStoreOPDSBookListBody>();
    auto a = Item(u"urn:a/1", u"A");
    first->setBookInfo(a);
    first->initLayout();
    CTestDownload download = CTestDownload::Add(queue, u"urn:a/1", DownloadSession::kTypeOPDS, nullptr);
    // The queue finds a download by its normalised identifier, not by the raw "urn:a/1". The
    // pointer passed shares ownership of the row but points at its delegate part.
    ASSERT_TRUE(queue.setDelegate(DRMParse::normalizeFileName(u"urn:a/1"),
                                  std::shared_ptr<DRMParseDelegate>(first, first.get())));
    download.Progress(0.25f);
    // Progress goes to the record as well as the bar, so it is not lost when the row is given to
    // another book.
    EXPECT_FLOAT_EQ(a->progress, 0.25f);
    EXPECT_FLOAT_EQ(first->progressView()->Progress(), 0.25f);

    // The body is reused for B: B shows its own state, A's events pass it by.
    auto b = Item(u"urn:b", u"B");
    // The queue still has this row as the delegate of A's download, so the row itself has to tell
    // that the coming events are not for B.
    first->setBookInfo(b);
    first->initLayout();
    EXPECT_FALSE(first->actionButton()->IsHidden()) << "B is not downloading";
    download.Progress(0.5f);
    EXPECT_FLOAT_EQ(b->progress, 0);
    // The bar keeps A's old 0.25 but is hidden, so the stale value is not seen.
    EXPECT_FLOAT_EQ(first->progressView()->Progress(), 0.25f) << "A's progress passed the body by";
    EXPECT_TRUE(first->progressView()->IsHidden());

    // Another body laid out for A takes A's download over.
    auto second = Make<BookStoreOPDSBookListBody>();
    second->setBookInfo(a);
    // Laying out is enough for the takeover: the row finds the running download of its book, shows
    // the bar and becomes the delegate without a tap.
    second->initLayout();
    EXPECT_TRUE(second->actionButton()->IsHidden());
    EXPECT_FALSE(second->progressView()->IsHidden());
    // Both sides are compared as delegate pointers, since a base part may lie at another address
    // than the row itself.
    EXPECT_EQ(download.session->delegate().get(), static_cast<DRMParseDelegate*>(second.get()));
    download.Progress(0.75f);
    EXPECT_FLOAT_EQ(second->progressView()->Progress(), 0.75f);

    download.Finished(u"/caches/urn_a_1.epub");
    EXPECT_EQ(second->buttonReadShowStatus, BookListBody::kStateRead);
    EXPECT_FALSE(second->actionButton()->IsHidden());
    EXPECT_TRUE(second->progressView()->IsHidden());
    EXPECT_EQ(second->actionButton()->CurrentTitle(), CBundle::Main().LocalizedString(u"BOOK_STORE_READING"));
    EXPECT_TRUE(a->bookExist);
    // The finish reaches only the row that took the download over; the first row and B's record
    // keep their state.
    EXPECT_EQ(first->buttonReadShowStatus, BookListBody::kStateDownload) << "B stays downloadable";
    EXPECT_FALSE(b->bookExist);
}

TEST_F(BookListBodyTest, AFailedDownloadOffersTheDownloadAgain)
{
    // A download can end as failed or as unusable. Both must bring the button back, with or
    // without a message, and the queue is cleared so that s1 can be added afresh.
    for (bool unusable : {false, true}) {
        queue.clearAll();
        auto body = Make<BookStoreShucangBookListBody>();
        body->setBookInfo(Item(u"s1", u"S"));
        body->initLayout();
        CTestDownload download = CTestDownload::Add(queue, u"s1", DownloadSession::kTypeShucang, nullptr);
        // The download was added after the first layout, so the row does not know of it yet. This
        // call finds it, and the layout that follows hides the button.
        ASSERT_TRUE(body->showProgressBar());
        body->initLayout();
        EXPECT_TRUE(body->actionButton()->IsHidden());
        if (unusable)
            download.Unusable(u"no room");
        else
            download.Failed(u"");
        EXPECT_EQ(body->buttonReadShowStatus, BookListBody::kStateDownload) << unusable;
        EXPECT_FALSE(body->actionButton()->IsHidden()) << unusable;
        EXPECT_TRUE(body->progressView()->IsHidden()) << unusable;
        EXPECT_EQ(body->actionButton()->CurrentTitle(), CBundle::Main().LocalizedString(u"BOOK_STORE_DOWNLOAD"));
    }
}

TEST_F(BookListBodyTest, CoverAnswersShowThePictureOrTheDefaultCover)
{
    site.SetPage("/c/good.png", PngOf(30, 40));
    site.SetPage("/c/good.jpg", JpegOf(24, 32));
    site.SetPage("/c/junk", std::string(3000, '\x5a'));
    const std::string jpeg = JpegOf(200, 200);
    // The first third of a JPEG: its signature is right but the picture data ends early, so
    // looking at the signature alone would not reject it.
    site.SetPage("/c/cut.jpg", jpeg.substr(0, jpeg.size() / 3));
    // The header claims 20000 by 20000, which is 400 million pixels, from a file of a few dozen
    // bytes. The claimed size has to be refused, not allocated for.
    site.SetPage("/c/huge.png", PngHeaderOnly(20000, 20000));
    std::string big = PngOf(8, 8);
    // A complete 8 by 8 picture followed by zeros up to 9 MiB, so it is the length of the answer
    // that sets it apart from a good one.
    big.resize(9 * 1024 * 1024, '\0');
    site.SetPage("/c/big.png", big);
    site.SetPage("/c/gone.png", "", 404);
    const struct {
        std::string url;
        int width; // 0: the default cover
    } cases[] = {
        {site.Url("/c/good.png"), 30}, {site.Url("/c/good.jpg"), 24}, {site.Url("/c/junk"), 0},
        {site.Url("/c/cut.jpg"), 0},   {site.Url("/c/huge.png"), 0},  {site.Url("/c/big.png"), 0},
        {site.Url("/c/gone.png"), 0},  {"file:///etc/passwd", 0},     {"", 0},
    };
    // The custom stores and the Cloud store keep the picture in different record types, so every
    // answer is tried through both.
    for (bool custom : {true, false}) {
        for (const auto& c : cases) {
            std::shared_ptr<BookListBody> body;
            std::shared_ptr<CImage> held;
            if (custom) {
                auto item = Item(u"c", u"C", FromUTF8(c.url));
                auto opds = Make<BookStoreOPDSBookListBody>();
                opds->setBookInfo(item);
                opds->initLayout();
                ASSERT_TRUE(CoverSettled(*opds)) << c.url;
                // The record's copy is read only after the indicator has gone; before that it
                // would be empty for a good cover too.
                held = item->imageCover;
                body = opds;
            } else {
                auto record = CloudBook(u"k", u"K");
                record->strCoverUrl = FromUTF8(c.url);
                auto cloud = Make<CloudBookListBody>();
                cloud->setBookInfo(record);
                cloud->initLayout();
                ASSERT_TRUE(CoverSettled(*cloud)) << c.url;
                held = record->imageCover;
                body = cloud;
            }
            if (c.width) {
                EXPECT_EQ(body->bookCover()->Image().PixelWidth(), c.width) << c.url;
                ASSERT_TRUE(held) << c.url;
                EXPECT_EQ(held->PixelWidth(), c.width);
                EXPECT_FALSE(body->bookCoverHighlight()->IsHidden());
            } else {
                EXPECT_TRUE(ShowsDefaultCover(*body)) << c.url;
                EXPECT_FALSE(held) << "nothing of a failed cover is kept: " << c.url;
            }
            // A cover that cannot be shown is replaced quietly, whatever the reason.
            EXPECT_TRUE(Alerts().empty()) << c.url;
        }
    }
}

TEST_F(BookListBodyTest, ACoverIsAskedForOnceAndAnAnswerForAnotherBookIsIgnored)
{
    site.SetPage("/c/a.png", PngOf(30, 40));
    site.SetPage("/c/b.png", PngOf(50, 60));
    auto body = Make<BookStoreOPDSBookListBody>();
    auto a = Item(u"a", u"A", FromUTF8(site.Url("/c/a.png")));
    body->setBookInfo(a);
    body->initLayout();
    ASSERT_TRUE(CoverSettled(*body));
    ASSERT_TRUE(a->imageCover);
    // Laid out again for the same record: the held picture, no request.
    site.ClearRequests();
    body->initLayout();
    EXPECT_EQ(body->bookCover()->Image().PixelWidth(), 30);
    EXPECT_TRUE(body->waittingView()->IsHidden());
    // The loop is given time to send something; checking straight after the layout would pass even
    // if a request were on its way.
    Settle();
    EXPECT_TRUE(site.Requests().empty());

    // A's cover is asked for, then the body shows B, whose picture is held:
    // A's answer, when it comes, is not B's cover.
    auto fresh = Item(u"a2", u"A2", FromUTF8(site.Url("/c/a.png")));
    body->setBookInfo(fresh);
    body->initLayout();
    auto b = Item(u"b", u"B", FromUTF8(site.Url("/c/b.png")));
    // The two calls make two equal byte strings, so the address of one fits the size of the other,
    // and both live until the end of this statement.
    b->imageCover = std::make_shared<CImage>(CImage::FromData(PngOf(50, 60).data(), PngOf(50, 60).size()));
    body->setBookInfo(b);
    body->initLayout();
    // Waits until A's request has reached the site, then lets its answer arrive. Without both
    // steps the check could pass before there was any answer to ignore.
    ASSERT_TRUE(RunUntil([&] { return !site.Requests().empty(); }));
    Settle();
    // 50 is the width of B's picture; A's late answer would have made it 30.
    EXPECT_EQ(body->bookCover()->Image().PixelWidth(), 50);
    EXPECT_FALSE(fresh->imageCover) << "the answer was not taken for anyone";
}

TEST_F(BookListBodyTest, SavesTheCoverWhereTheLibraryLooksForIt)
{
    site.SetPage("/c/a.png", PngOf(30, 40));
    const std::string caches = ORGloble::getCachesPath();
    const std::string history = ORGloble::getUserHistoryPath();
    // Only a Shucang book has its cover under its store's own folder; OPDS and Cloud covers go to
    // the local books folder.
    const struct {
        std::u16string path;
        std::string folder;
    } cases[] = {
        {FromUTF8(caches + "/OnlineShop/Shucang/Books/EPUB/s1.epub"), history + "/OnlineShop/Shucang/Books/"},
        {FromUTF8(caches + "/OnlineShop/OPDS/Books/EPUB/s1.epub"), history + "/LocalBooks"},
        {FromUTF8(caches + "/OnlineShop/Cloud/Books/PDF/s1.pdf"), history + "/LocalBooks"},
    };
    auto body = Make<BookStoreShucangBookListBody>();
    body->setBookInfo(Item(u"s1", u"S", FromUTF8(site.Url("/c/a.png"))));
    body->initLayout();
    ASSERT_TRUE(CoverSettled(*body));
    for (const auto& c : cases) {
        // The row holds s1 and every path is named s1, so its picture is saved for each of them,
        // whichever store folder the path lies in.
        body->saveCoverImage(c.path);
        const std::string file = ToUTF8(BookSrcData::coverPathOfBook(c.path));
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // file lies under the expected folder.
        EXPECT_EQ(file.rfind(c.folder, 0), 0u) << file;
        const std::string bytes = ScratchFolder::ReadFile(file);
        ASSERT_GT(bytes.size(), 2u) << file;
        // The cover came as a PNG but is written as a JPEG, whose first two bytes are FF D8.
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8") << "a JPEG";
        EXPECT_EQ(CImage::FromFile(file).PixelWidth(), 30);
    }
    // Reused for another book before the queue knew s1's path: s1 is not
    // given the other book's picture.
    body->setBookInfo(Item(u"other", u"O", FromUTF8(site.Url("/c/a.png"))));
    body->initLayout();
    ASSERT_TRUE(CoverSettled(*body));
    const std::u16string path = FromUTF8(caches + "/OnlineShop/OPDS/Books/EPUB/s1.epub");
    body->saveCoverImage(path);
    // This is the same file the second case above wrote with a width of 30, so finding the default
    // cover's width shows that it was replaced and not just left alone.
    EXPECT_EQ(CImage::FromFile(ToUTF8(BookSrcData::coverPathOfBook(path))).PixelWidth(),
              CImage::Named("DefaultCover.png").PixelWidth());
}

TEST_F(BookListBodyTest, EachStoreStartsItsDownloadWithTheBooksOwnValues)
{
    // Both files answer 404: the downloads start as usual, their sessions can be looked at, and
    // then they fail.
    site.SetPage("/books/o.epub", "", 404);
    site.SetPage("/books/s.epub", "", 404);
    // The Cloud store refuses with a code other than 0, so no file name ever comes for this book.
    site.SetApiAnswer("/cloud/bookstore/api.do", "download", "<D><Return Code=\"7\">no</Return></D>");
    const std::string services = folder.Path() + "/ShucangServices.plist";
    ASSERT_TRUE(site.WriteServicesFile(services));
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    login.setHost(FromUTF8(site.Url("/cloud")));
    login.setToken(u"tok");

    auto opds = Make<BookStoreOPDSBookListBody>();
    auto o = Item(u"o1", u"O title");
    o->strUrl = FromUTF8(site.Url("/books/o.epub"));
    opds->setBookInfo(o);
    opds->initLayout();
    opds->actionButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_TRUE(opds->actionButton()->IsHidden());
    EXPECT_FALSE(opds->progressView()->IsHidden());

    // The services file is set before the Shucang button is tapped; the OPDS row above starts its
    // download without it.
    ASSERT_TRUE(ORServices::setServicesFile(services));
    auto shucang = Make<BookStoreShucangBookListBody>();
    auto s = Item(u"sc", u"S title");
    s->strUrl = FromUTF8(site.Url("/books/s.epub"));
    // The type, not the address, decides the file's extension: the address ends in .epub, but type
    // 4 makes the library's file sc.pdf.
    s->itemtype = 4;
    shucang->setBookInfo(s);
    shucang->initLayout();
    shucang->actionButton()->SendActionsForControlEvents(kControlEventTouchUpInside);

    auto cloud = Make<CloudBookListBody>();
    cloud->setBookInfo(CloudBook(u"k1", u"K title"));
    cloud->initLayout();
    cloud->actionButton()->SendActionsForControlEvents(kControlEventTouchUpInside);

    // The list is read before the loop runs again, so all three sessions are still there, in the
    // order of the taps.
    const auto sessions = queue.arrayStartedSessions();
    ASSERT_EQ(sessions.size(), 3u);
    const struct {
        const char16_t* id;
        int32_t type;
        // The custom entries bring their type with them (5 and 4). For the Cloud book it is still
        // 0, because only the answer would tell it.
        int filetype;
    } expected[] = {{u"o1", 3, 5}, {u"sc", 1, 4}, {u"k1", 2, 0}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sessions[i]->strIdentifier, expected[i].id);
        EXPECT_EQ(sessions[i]->type, expected[i].type);
        EXPECT_EQ(sessions[i]->downloadType, DownloadSession::kDownloadDirect);
        EXPECT_EQ(sessions[i]->visitProtocol()->drmParse()->filetype(), expected[i].filetype);
        // The three rows have different classes, so each is cast to the common row class to give
        // the conditional one type, and then to the delegate the session holds.
        EXPECT_EQ(sessions[i]->delegate().get(),
                  static_cast<DRMParseDelegate*>(i == 0   ? static_cast<BookListBody*>(opds.get())
                                                 : i == 1 ? static_cast<BookListBody*>(shucang.get())
                                                          : static_cast<BookListBody*>(cloud.get())));
    }
    // The shared record is left empty: each download holds its values
    // until its record is made (the Cloud book's once its answer names the
    // file, which this one never does).
    const BookStoreBookTemporaryInfo::Values left = BookStoreBookTemporaryInfo::getBookTemporaryInfo().takeAll();
    EXPECT_FALSE(left.title || left.author || left.publisher);
    // Two lines for three downloads: the OPDS and Shucang books are added when they start, while
    // the Cloud book would be added only after an answer naming its file.
    EXPECT_EQ(shelf->records,
              (std::vector<std::string>{"o1.epub O title/Author of O title/-", "sc.pdf S title/Author of S title/-"}));
    // Every start failed at the site (the Cloud store refused the book):
    // each row offers its download again.
    const std::vector<BookListBody*> rows = {opds.get(), shucang.get(), cloud.get()};
    // The failures arrive through the main loop one by one, so the wait is for the state and the
    // visible button of all rows together.
    EXPECT_TRUE(RunUntil([&] {
        return std::all_of(rows.begin(), rows.end(), [](BookListBody* row) {
            return row->buttonReadShowStatus == BookListBody::kStateDownload && !row->actionButton()->IsHidden();
        });
    }));
    const std::vector<std::string> targets = site.Targets();
    EXPECT_NE(
        std::find(targets.begin(), targets.end(), "/cloud/bookstore/api.do?api=download&userBookId=u-k1&token=tok"),
        targets.end());
    EXPECT_NE(std::find(targets.begin(), targets.end(), "/books/o.epub"), targets.end());
    EXPECT_NE(std::find(targets.begin(), targets.end(), "/books/s.epub"), targets.end());
}

// Counts how often the row asks for the login screen.
struct LoginAsked : cloudLoginClickDelegate {
    int shown = 0;
    void showCloudLogin() override { ++shown; }
};

TEST_F(BookListBodyTest, ACloudBookIsBoughtThroughThePayPage)
{
    site.SetApiAnswer("/cloud/bookstore/api.do", "orderbook",
                      "<O><Return Code=\"0\"/><PayUrl>https://pay.test/k1</PayUrl></O>");
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    login.setHost(FromUTF8(site.Url("/cloud")));
    login.setToken(u"tok");
    auto root = std::make_shared<CViewController>();
    auto nav = CNavigationController::Create(root);
    // Asking for the view loads the controller before the row presents anything from it.
    nav->View();
    LoginAsked asked;
    auto body = Make<CloudBookListBody>();
    auto book = CloudBook(u"k1", u"K title");
    body->setBookInfo(book);
    body->setNavController(nav.get());
    body->setLoginDelegate(&asked);
    // The state is set before the layout, because the price label belongs to a book that is for
    // sale.
    body->buttonReadShowStatus = BookListBody::kStateBuy;
    body->initLayout();
    ASSERT_NE(body->labelPrice(), nullptr);
    // The price always shows two decimals: 12.5 becomes 12.50.
    EXPECT_EQ(body->labelPrice()->Text(), u"12.50");
    EXPECT_EQ(body->labelPrice()->Frame().origin.y, body->actionButton()->Frame().origin.y - 40);
    body->initLayout();
    int prices = 0;
    // Counts the labels by their text and leaves the button out. The cast is tested before the
    // text is read, so views that are no labels add 0.
    for (const auto& view : body->Subviews())
        prices += view.get() != body->actionButton() && dynamic_cast<CLabel*>(view.get()) &&
                  static_cast<CLabel*>(view.get())->Text() == u"12.50";
    EXPECT_EQ(prices, 1) << "one price label after a second layout";

    // Logged out: the login, no order.
    BookStoreOrviaCloudBookMangerViewController::setLoginState(false);
    body->actionButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_EQ(asked.shown, 1);
    // The status is still the one for covers: the tap asked for the login and went no further.
    EXPECT_EQ(body->protocolStatus(), CloudBookListBody::kStatusCovers);

    BookStoreOrviaCloudBookMangerViewController::setLoginState(true);
    // Earlier requests are dropped, so the order found below can only come from the tap that
    // follows.
    site.ClearRequests();
    body->actionButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    // The order is under way as soon as the tap returns, before the site has answered.
    EXPECT_EQ(body->protocolStatus(), CloudBookListBody::kStatusOrdering);
    // The row shows another book before the answer: the page keeps the
    // ordered book's title.
    body->setBookInfo(CloudBook(u"k2", u"Other"));
    body->initLayout();
    ASSERT_TRUE(RunUntil([&] { return nav->PresentedViewController() != nullptr; }));
    const std::vector<std::string> targets = site.Targets();
    // The order names the book by its plain identifier, k1, where a download would send u-k1.
    EXPECT_NE(std::find(targets.begin(), targets.end(), "/cloud/bookstore/api.do?api=orderbook&metaId=k1&token=tok"),
              targets.end());
    // The pay page is presented inside a navigation controller of its own, whose bar is hidden.
    auto* sheet = dynamic_cast<CNavigationController*>(nav->PresentedViewController());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->IsNavigationBarHidden());
    EXPECT_EQ(sheet->modalPresentationStyle, EModalPresentationStyle::kFormSheet);
    const auto page = body->payPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(sheet->TopViewController(), page.get());
    EXPECT_EQ(page->Title(), u"K title");
    // The web view is created together with the page's view, so the view is asked for before the
    // web view is used.
    page->View();
    ASSERT_NE(page->webView(), nullptr);
    EXPECT_EQ(page->webView()->CurrentUrl(), "https://pay.test/k1");
    // Closing the page is what moves the row from ordering to paid.
    page->finish();
    EXPECT_EQ(body->protocolStatus(), CloudBookListBody::kStatusPaid);
    EXPECT_TRUE(Alerts().empty());
    // The login state is static and the fixture does not reset it, so the test logs out again
    // itself.
    BookStoreOrviaCloudBookMangerViewController::setLoginState(false);
}

TEST_F(BookListBodyTest, AFailedOrderIsShownAndACoverFailureIsNot)
{
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    // The site has no API answer under this host, so the order fails, and the missing cover fails
    // alongside it.
    login.setHost(FromUTF8(site.Url("/nowhere")));
    login.setToken(u"tok");
    BookStoreOrviaCloudBookMangerViewController::setLoginState(true);
    auto body = Make<CloudBookListBody>();
    auto book = CloudBook(u"k1", u"K");
    book->strCoverUrl = FromUTF8(site.Url("/c/missing.png"));
    body->setBookInfo(book);
    body->buttonReadShowStatus = BookListBody::kStateBuy;
    body->initLayout();
    body->actionButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    ASSERT_TRUE(RunUntil([&] { return !Alerts().empty(); }));
    // The first alert may come before the cover's answer. Waiting on gives the cover its chance to
    // raise a second one.
    Settle();
    ASSERT_EQ(Alerts().size(), 1u) << "the cover's failure shows no alert";
    // Only the part before the bar is compared, against the network error text.
    EXPECT_EQ(Alerts()[0].substr(0, Alerts()[0].find('|')), Localized(u"STRING_BOOKSTORE_NETERROR"));
    EXPECT_TRUE(ShowsDefaultCover(*body));
    // The book can still be bought after the failed order.
    EXPECT_EQ(body->buttonReadShowStatus, BookListBody::kStateBuy);
    BookStoreOrviaCloudBookMangerViewController::setLoginState(false);
}

TEST_F(BookListBodyTest, APayAddressThatIsNoWebPageIsNotLoaded)
{
    // The order itself succeeds with code 0; only the scheme of the address makes it unfit for the
    // web view.
    site.SetApiAnswer("/cloud/bookstore/api.do", "orderbook",
                      "<O><Return Code=\"0\"/><PayUrl>javascript:alert(1)</PayUrl></O>");
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    login.setHost(FromUTF8(site.Url("/cloud")));
    BookStoreOrviaCloudBookMangerViewController::setLoginState(true);
    auto nav = CNavigationController::Create(std::make_shared<CViewController>());
    nav->View();
    auto body = Make<CloudBookListBody>();
    body->setBookInfo(CloudBook(u"k1", u"K"));
    body->setNavController(nav.get());
    body->buttonReadShowStatus = BookListBody::kStateBuy;
    body->initLayout();
    body->actionButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    ASSERT_TRUE(RunUntil([&] { return body->payPage() != nullptr; }));
    body->payPage()->View();
    // The page is still made and presented, but its web view has been given no address.
    EXPECT_EQ(body->payPage()->webView()->CurrentUrl(), "");
    BookStoreOrviaCloudBookMangerViewController::setLoginState(false);
}

TEST_F(BookListBodyTest, SearchMarksTheFieldsOfItsType)
{
    // Which of title, author and publisher carry a marked run.
    const struct {
        int type;
        bool title, author, publisher;
    } cases[] = {
        {kSearchTitle, true, false, false},     {kSearchAuthor, false, true, false},
        {kSearchPublisher, false, false, true}, {kSearchAll, true, true, true},
        {kSearchAbstract, false, false, false},
    };
    auto search = std::make_shared<SearchInfo>();
    search->searching = true;
    // "ook" occurs in the title, the author and the publisher alike, so the type of the search
    // alone decides which of them is marked.
    search->searchText = u"ook";
    for (const auto& c : cases) {
        search->searchType = c.type;
        auto body = Make<OrviaBookListBody>();
        auto record = std::make_shared<BookInformation>();
        record->strTitle = u"A book";
        record->strCreator = u"Brook";
        record->strPublisher = u"Nook house";
        body->setBookInfo(record);
        body->currentSearchInfo = search;
        body->initLayout();
        EXPECT_EQ(!body->bookTitle()->TextRuns().empty(), c.title) << c.type;
        EXPECT_EQ(!body->bookAuthor()->TextRuns().empty(), c.author) << c.type;
        EXPECT_EQ(!body->bookPublish()->TextRuns().empty(), c.publisher) << c.type;
        if (c.title) {
            // Positions count from 0: in "A book" the first "ook" starts at 3.
            EXPECT_EQ(body->bookTitle()->TextRuns()[0].start, 3u);
        }
        // One search object serves all the rows, so a row that changed its type while laying out
        // would spoil the next one.
        EXPECT_EQ(search->searchType, c.type) << "the next row is searched the same way";
    }
    // Custom stores: the title and the type's word.
    search->searchType = kSearchTitle;
    auto custom = Make<BookStoreOPDSBookListBody>();
    auto item = Item(u"i", u"Notebook");
    item->itemtype = 4;
    custom->setBookInfo(item);
    custom->currentSearchInfo = search;
    custom->initLayout();
    // In "Notebook" the match starts at 5, after "Noteb".
    EXPECT_EQ(custom->bookTitle()->TextRuns().at(0).start, 5u);
    // A custom entry has no publisher to show, so that line carries the book's type: the localised
    // word during a search, the plain "PDF" without one.
    EXPECT_EQ(custom->bookPublish()->Text(), CBundle::Main().LocalizedString(u"BOOKTYPE_PDF"));
    search->searching = false;
    custom->initLayout();
    EXPECT_EQ(custom->bookPublish()->Text(), u"PDF");
}

TEST_F(BookListBodyTest, ATapOpensTheDetailScreenTheStoreScreensSupply)
{
    for (EDeviceProfile device : {EDeviceProfile::kPhone, EDeviceProfile::kTablet}) {
        UseDevice(device);
        auto root = std::make_shared<CViewController>();
        auto nav = CNavigationController::Create(root);
        nav->View();
        std::vector<BookListBody*> asked;
        // The maker captures the local list by reference. The next device's pass registers new
        // makers before any tap, so the old list is never used again.
        BookListBody::setDetailScreenMaker(BookListBody::EDetailKind::kOPDS, [&](BookListBody& body) {
            asked.push_back(&body);
            return std::make_shared<CViewController>();
        });
        BookListBody::setDetailScreenMaker(BookListBody::EDetailKind::kOrvia, [&](BookListBody& body) {
            asked.push_back(&body);
            return std::make_shared<CViewController>();
        });
        auto opds = Make<BookStoreOPDSBookListBody>();
        opds->setBookInfo(Item(u"d", u"D"));
        opds->setNavController(nav.get());
        opds->initLayout();
        opds->clickView()->SendActionsForControlEvents(kControlEventTouchUpInside);
        // An OPDS book is pushed on phone and tablet alike; the library store's book below depends
        // on the device.
        EXPECT_EQ(nav->ViewControllers().size(), 2u) << "pushed";
        auto orvia = Make<OrviaBookListBody>();
        orvia->setBookInfo(std::make_shared<BookInformation>());
        orvia->setNavController(nav.get());
        orvia->initLayout();
        orvia->clickView()->SendActionsForControlEvents(kControlEventTouchUpInside);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1], orvia.get());
        if (device == EDeviceProfile::kTablet) {
            ASSERT_NE(nav->PresentedViewController(), nullptr);
            // On a tablet the detail screen comes up as a form sheet over the list, and the
            // navigation stack does not grow.
            EXPECT_EQ(nav->PresentedViewController()->modalPresentationStyle, EModalPresentationStyle::kFormSheet);
        } else {
            // The stack holds the root, the OPDS screen and this one. The phone's pushed screen is
            // also given the detail title.
            EXPECT_EQ(nav->ViewControllers().size(), 3u);
            EXPECT_EQ(nav->ViewControllers().back()->Title(), CBundle::Main().LocalizedString(u"BOOKLIST_BOOK_DETAIL"));
        }
        // The Shucang kind has no maker here: nothing opens.
        auto shucang = Make<BookStoreShucangBookListBody>();
        shucang->setBookInfo(Item(u"e", u"E"));
        shucang->setNavController(nav.get());
        shucang->initLayout();
        shucang->clickView()->SendActionsForControlEvents(kControlEventTouchUpInside);
        // Still two: the tap on a kind without a maker calls neither of the other makers.
        EXPECT_EQ(asked.size(), 2u);
    }
}

TEST_F(BookListBodyTest, DrawsItsSeparators)
{
    for (bool last : {false, true}) {
        auto body = Make<BookStoreOPDSBookListBody>(200, 128);
        body->setBookInfo(Item(u"x", u"X"));
        body->lastView = last;
        body->initLayout();
        const CImage image = SnapshotView(*body);
        ASSERT_TRUE(image);
        const CColor255 right = image.PixelAt(199, 10);
        const CColor255 bottom = image.PixelAt(10, 127);
        EXPECT_EQ(bottom.red, 208) << last;
        // The last row leaves out only the separator at the right, where the white ground (255)
        // shows; the bottom one is drawn in both cases.
        EXPECT_EQ(right.red, last ? 255 : 208) << last;
    }
}

} // namespace
} // namespace ORVIA_UNITY_ID
