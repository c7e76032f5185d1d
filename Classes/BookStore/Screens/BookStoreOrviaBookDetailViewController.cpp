/*
 * Opens the detail of a library-store cell: makeForCell() builds the screen from the cell, and
 * ViewDidLoad() fills it after the shared set-up.
 */
#include "Classes/BookStore/Screens/BookStoreOrviaBookDetailViewController.h"

std::shared_ptr<pf::CViewController> BookStoreOrviaBookDetailViewController::makeForCell(BookListBody& cell)
{
    return makeForRecordCell<BookStoreOrviaBookDetailViewController>(cell);
}

void BookStoreOrviaBookDetailViewController::ViewDidLoad()
{
    BookStoreOrviaCloudCommonedDetailViewController::ViewDidLoad();
    fillFromRecord();
}
