/*
 * Handles the detail's button according to the state it shows. A download registers a session for
 * a new cloud client, sends the request and closes the detail; a purchase is only noted in
 * m_clickPay, and ViewDidDisappear passes it to the list cell. Other states go to the base class.
 */
#include "Classes/BookStore/Screens/BookStoreCloudBookDetailViewController.h"

#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/Clients/BookStoreCloudProtocol.h"
#include "Classes/BookStore/DRMParse.h"
#include "Classes/BookStore/DownloadSession.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/Settings/SettingCustomOnlineShop.h"
#include "Platform/Foundation/Device.h"

std::shared_ptr<pf::CViewController> BookStoreCloudBookDetailViewController::makeForCell(BookListBody& cell)
{
    return makeForRecordCell<BookStoreCloudBookDetailViewController>(cell);
}

void BookStoreCloudBookDetailViewController::ViewDidLoad()
{
    BookStoreOrviaCloudCommonedDetailViewController::ViewDidLoad();
    // The fields and the button as the library-store detail fills them.
    fillFromRecord();
}

void BookStoreCloudBookDetailViewController::onclickButton()
{
    const auto book = record();
    switch (buttonReadShowStatus()) {
    case BookListBody::kStateDownload: {
        // Without a record nothing starts and the detail stays open.
        if (!book)
            return;
        // The new state goes to this button and to the list cell behind it before the request is
        // sent, so both agree when the detail closes.
        showState(BookListBody::kStateDownload, true);
        mirrorOnCell(BookListBody::kStateDownload, true);
        auto client =
            std::make_shared<BookStoreCloudProtocol>(BookStoreLoadedUserInfo::getCurrentLoadUserInfo().host());
        if (client->drmParse())
            client->drmParse()->setStrAction(u"");
        // Registered before downloadBook, so the session is in place by the time the request can
        // answer.
        BookStoreDownloadingSessions::getCurrentDownloadSessions().addDownloadSession(
            strIdentifier(), DownloadSession::kTypeCloud, DownloadSession::kDownloadDirect, client, downloadDelegate());
        // No title is kept for the library: the record is named after the
        // file, as a download from this screen always was.
        const auto* cloud = dynamic_cast<const CloudBookInformation*>(book.get());
        // A record of another type leaves the book id unset; the cast doesn't fail loudly.
        client->downloadBook(cloud ? cloud->strBookId : StoreText(), SettingCustomOnlineShop::getToken());
        setBackStaus(kBackDownloading);
        closeDetail(true);
        return;
    }
    case BookListBody::kStateBuy:
        m_clickPay = true;
        // The sheet goes now; a pushed detail orders when the user leaves it.
        if (pf::CurrentDevice().IsTablet())
            closeDetail(true);
        return;
    default:
        BookStoreOrviaCloudCommonedDetailViewController::onclickButton();
    }
}

void BookStoreCloudBookDetailViewController::ViewDidDisappear(bool animated)
{
    BookStoreOrviaCloudCommonedDetailViewController::ViewDidDisappear(animated);
    // Runs at every disappearance, so one without a purchase click, or without a cell to order
    // from, does nothing.
    if (!m_clickPay || !bookBody())
        return;
    // Cleared before the cell is called, so one click can't order twice if the detail disappears
    // again.
    m_clickPay = false;
    bookBody()->onClickButton();
}
