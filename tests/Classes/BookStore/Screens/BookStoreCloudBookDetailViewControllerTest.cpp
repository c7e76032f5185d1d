#include "Classes/BookStore/Screens/BookStoreCloudBookDetailViewController.h"
#include "Classes/BookStore/Screens/BookStoreOrviaBookDetailViewController.h"

#include "Classes/BookStore/BookStoreBookTemporaryInfo.h"
#include "Classes/BookStore/Screens/CloudBookListBody.h"
#include "Classes/BookStore/Screens/OrviaBookListBody.h"
#include "Classes/Settings/SettingCustomOnlineShop.h"
#include "support/store/StoreFeedScreens.h"
#include "support/store/TestDownload.h"

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// A Cloud cell whose buy road is only counted.
class CountingCloudBody final : public CloudBookListBody {
public:
    using CloudBookListBody::CloudBookListBody;
    void onClickButton() override { ++clicks; }
    int clicks = 0;
};

class CloudDetailTest : public StoreFeedScreensFixture {
protected:
    void TearDown() override
    {
        body.reset();
        queue.clearAll();
        StoreFeedScreensFixture::TearDown();
    }
    std::shared_ptr<CloudBookInformation> Book()
    {
        auto book = std::make_shared<CloudBookInformation>();
        book->strIdentifier = u"c1";
        book->strBookId = u"ub-77";
        book->strTitle = u"Cloud Title";
        book->strCreator = u"Cloud Author";
        book->strPublisher = u"Cloud House";
        book->strISBN = u"978-7";
        return book;
    }
    // A Cloud cell in the store's tab (the library store's tabs are not
    // built here: a plain navigation controller stands for one).
    void MakeCell(int state)
    {
        const CDeviceFacts device = CurrentDevice();
        window = CWindow::Create(MakeRect(0, 0, device.screenWidth, device.screenHeight));
        container = CNavigationController::Create(std::make_shared<CViewController>());
        window->SetRootViewController(container);
        container->ViewWillAppear(false);
        container->ViewDidAppear(false);
        // The store's detail makers come with the store's tabs.
        visit = BookStoreVisitViewController::init();
        visit->setShoptype(kStoreKindCloud);
        visit->addSubView();
        body = std::make_shared<CountingCloudBody>(MakeRect(0, 0, 320, 128));
        body->setBookInfo(Book());
        body->buttonReadShowStatus = state;
        body->iphoneBody = true;
        body->setNavController(container.get());
        body->initLayout();
    }
    // The detail the cell opened: pushed on phones, in a sheet on tablets.
    BookStoreCloudBookDetailViewController* Detail() const
    {
        if (auto* sheet = dynamic_cast<CNavigationController*>(container->PresentedViewController()))
            return dynamic_cast<BookStoreCloudBookDetailViewController*>(sheet->TopViewController());
        return dynamic_cast<BookStoreCloudBookDetailViewController*>(container->TopViewController());
    }

    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    std::shared_ptr<CountingCloudBody> body;
};

// The Cloud detail fills its fields and its button from the record and the
// cell, as the library-store detail does.
TEST_F(CloudDetailTest, FillsItsFieldsFromTheRecord)
{
    MakeCell(1);
    body->actionDetail();
    Settle();
    BookStoreCloudBookDetailViewController* detail = Detail();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(ToUTF8(detail->labelTitle()->Text()), "Cloud Title");
    EXPECT_EQ(ToUTF8(detail->labelCreator()->Text()), "Cloud Author");
    EXPECT_EQ(ToUTF8(detail->labelPublisher()->Text()), "Cloud House");
    EXPECT_EQ(ToUTF8(detail->labelISBN()->Text()), "978-7");
    EXPECT_EQ(detail->bookButton()->CurrentTitle(), body->actionButton()->CurrentTitle());
    EXPECT_EQ(detail->buttonReadShowStatus(), 1);
    ASSERT_NE(detail->header(), nullptr);
    EXPECT_EQ(detail->header()->Frame(), MakeRect(0, 20, 568, 44));
}

// "Buy" closes the tablet's sheet and the order starts from the cell once
// it has gone, once.
TEST_F(CloudDetailTest, BuyClosesAndTheCellOrders)
{
    UseDevice(EDeviceProfile::kTablet);
    MakeCell(3);
    body->actionDetail();
    Settle();
    BookStoreCloudBookDetailViewController* detail = Detail();
    ASSERT_NE(detail, nullptr);
    detail->onclickButton();
    EXPECT_TRUE(detail->clickPay());
    EXPECT_EQ(body->clicks, 0) << "not before it has gone";
    Settle();
    EXPECT_EQ(container->PresentedViewController(), nullptr);
    EXPECT_EQ(body->clicks, 1);
}

// A bought book downloads from the detail with its user-book id and the
// saved token; the detail closes, the cell shows the progress, and no title
// is kept for the library.
TEST_F(CloudDetailTest, ABoughtBookDownloadsAndTheDetailCloses)
{
    BookStoreLoadedUserInfo::getCurrentLoadUserInfo().setHost(FromUTF8(site.Url("/cloud")));
    SettingCustomOnlineShop::saveToken(u"tok-9");
    MakeCell(1);
    container->Push(std::make_shared<CViewController>(), false);
    body->actionDetail();
    Settle();
    BookStoreCloudBookDetailViewController* detail = Detail();
    ASSERT_NE(detail, nullptr);
    BookStoreBookTemporaryInfo::getBookTemporaryInfo().resetBookTemporaryInfo();
    detail->onclickButton();
    EXPECT_TRUE(queue.isLoading(u"c1"));
    EXPECT_TRUE(body->actionButton()->IsHidden());
    EXPECT_FALSE(body->progressView()->IsHidden());
    EXPECT_EQ(detail->backStaus(), BookStoreBookDetailViewController::kBackDownloading);
    EXPECT_FALSE(BookStoreBookTemporaryInfo::getBookTemporaryInfo().title().has_value() &&
                 !BookStoreBookTemporaryInfo::getBookTemporaryInfo().title()->empty());
    Answered();
    bool asked = false;
    for (const auto& request : site.Requests())
        asked = asked || (request.target.find("ub-77") != std::string::npos &&
                          request.target.find("tok-9") != std::string::npos);
    EXPECT_TRUE(asked);
    EXPECT_NE(container->TopViewController(), detail) << "closed";
}

// A queue error sets the detail and the cell back to "download".
TEST_F(CloudDetailTest, AQueueErrorResetsBoth)
{
    MakeCell(1);
    CTestDownload download = CTestDownload::Add(queue, u"c1", 2, nullptr);
    body->showProgressBar();
    body->progressView()->SetHidden(false);
    body->actionButton()->SetHidden(true);
    body->actionDetail();
    Settle();
    BookStoreCloudBookDetailViewController* detail = Detail();
    ASSERT_NE(detail, nullptr);
    EXPECT_FALSE(detail->progressDownload()->IsHidden());
    download.Unusable(u"no rights");
    EXPECT_EQ(detail->buttonReadShowStatus(), 1);
    EXPECT_EQ(body->buttonReadShowStatus, 1);
    EXPECT_FALSE(detail->bookButton()->IsHidden());
    EXPECT_TRUE(detail->progressDownload()->IsHidden());
    EXPECT_FALSE(body->actionButton()->IsHidden());
    EXPECT_TRUE(body->progressView()->IsHidden());
}

} // namespace
} // namespace ORVIA_UNITY_ID
