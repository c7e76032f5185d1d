/*
 * Turns a tap on a row's button into a download over a new Shucang client, and leaves the other
 * button states to the base row.
 */
#include "Classes/BookStore/Screens/BookStoreShucangBookListBody.h"

#include "Classes/BookStore/BookStoreBookTemporaryInfo.h"
#include "Classes/BookStore/Clients/BookStoreShucangProtocol.h"
#include "Classes/BookStore/DownloadSession.h"

void BookStoreShucangBookListBody::onClickButton()
{
    if (buttonReadShowStatus != kStateDownload) {
        BookListBody::onClickButton();
        return;
    }
    StartItemDownload(std::make_shared<BookStoreShucangProtocol>(), DownloadSession::kTypeShucang);
    BookStoreBookTemporaryInfo::getBookTemporaryInfo().resetBookTemporaryInfo();
}
