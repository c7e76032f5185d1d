/*
 * Starts a download when the row's button is in the download state and passes other taps to the
 * base row.
 */
#include "Classes/BookStore/Screens/BookStoreOPDSBookListBody.h"

#include "Classes/BookStore/Clients/BookStoreOPDSProtocol.h"
#include "Classes/BookStore/DownloadSession.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"

void BookStoreOPDSBookListBody::onClickButton()
{
    if (buttonReadShowStatus != kStateDownload) {
        BookListBody::onClickButton();
        return;
    }
    // A new client per tap, built with the host of the login current at that moment.
    StartItemDownload(std::make_shared<BookStoreOPDSProtocol>(BookStoreLoadedUserInfo::getCurrentLoadUserInfo().host()),
                      DownloadSession::kTypeOPDS);
}
