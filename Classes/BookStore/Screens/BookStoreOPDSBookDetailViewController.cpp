/*
 * Takes over just the download state of the book's button and leaves its other states to the base
 * class, while supplying the OPDS list type for cells and links.
 */
#include "Classes/BookStore/Screens/BookStoreOPDSBookDetailViewController.h"

#include "Classes/BookStore/Clients/BookStoreOPDSProtocol.h"
#include "Classes/BookStore/DownloadSession.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/BookStore/Screens/BookStoreOPDSBookListViewController.h"

std::shared_ptr<pf::CViewController> BookStoreOPDSBookDetailViewController::makeForCell(BookListBody& cell)
{
    return makeForEntryCell<BookStoreOPDSBookDetailViewController, BookStoreOPDSBookListViewController>(cell);
}

void BookStoreOPDSBookDetailViewController::onActionButton()
{
    if (buttonReadShowStatus() == BookListBody::kStateDownload) {
        // The host is read from the current login at the tap, and each download gets its own
        // client.
        startPlainDownload(
            std::make_shared<BookStoreOPDSProtocol>(BookStoreLoadedUserInfo::getCurrentLoadUserInfo().host()),
            DownloadSession::kTypeOPDS);
        // Returning here keeps the base class from handling the same tap again.
        return;
    }
    BookStoreCustomBookDetailViewController::onActionButton();
}

std::shared_ptr<pf::CViewController>
BookStoreOPDSBookDetailViewController::makeLinkList(const CustomStoreLinkInformation& link)
{
    return makeFeedList<BookStoreOPDSBookListViewController>(link);
}
