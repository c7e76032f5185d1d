/*
 * Adapts the custom-store detail to Shucang books. makeForCell() builds the screen from a list
 * cell, onActionButton() starts downloads through a Shucang client, and makeLinkList() turns a
 * link into a Shucang feed list.
 */
#include "Classes/BookStore/Screens/BookStoreShucangBookDetailViewController.h"

#include "Classes/BookStore/Clients/BookStoreShucangProtocol.h"
#include "Classes/BookStore/DownloadSession.h"
#include "Classes/BookStore/Screens/BookStoreShucangBookListViewController.h"

std::shared_ptr<pf::CViewController> BookStoreShucangBookDetailViewController::makeForCell(BookListBody& cell)
{
    return makeForEntryCell<BookStoreShucangBookDetailViewController, BookStoreShucangBookListViewController>(cell);
}

void BookStoreShucangBookDetailViewController::onActionButton()
{
    if (buttonReadShowStatus() == BookListBody::kStateDownload) {
        // Each download gets a new protocol client, and the return keeps the base class from
        // handling the same tap; states other than download go to the base.
        startPlainDownload(std::make_shared<BookStoreShucangProtocol>(), DownloadSession::kTypeShucang);
        return;
    }
    BookStoreCustomBookDetailViewController::onActionButton();
}

std::shared_ptr<pf::CViewController>
BookStoreShucangBookDetailViewController::makeLinkList(const CustomStoreLinkInformation& link)
{
    return makeFeedList<BookStoreShucangBookListViewController>(link);
}
